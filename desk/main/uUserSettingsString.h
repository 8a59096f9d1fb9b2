// The per-user settings string of the main window (GEBRUIKER.INSTELLING): 54 fixed
// positions of filters, sort order, start list, column widths and window preferences.
// Reading never fails: empty, short or garbled fields give their defaults.
#pragma once

#include "desk/subjects/list/uSortOrder.h"

#include <QString>
#include <array>
#include <vector>

// One product filter of the main window: its action, caption, product types and its
// place in the settings string (group 0 to 2 for A to C, the bit in that group).
struct TFilterAction {
    const char* Name;
    const char* Caption;
    std::vector<int> ProduktTypes;
    int Groep;
    int Bit;
};
// The eighteen filters in the order of the menu "Filter".
const std::vector<TFilterAction>& FilterActions();

// The nine stored column widths: the list columns they belong to, in string order.
inline constexpr std::array<int, 9> StoredWidthColumns = {0, 1, 2, 3, 4, 7, 8, 9, 10};

struct TUserSettingsString {
    std::array<int, 3> Groepen = {0, 0, 0}; // product filter groups A, B and C (0..63)
    bool ToonAlleSubjecten = false;         // position 7 "T"
    TSortOrder SortOrder = soNaam;
    int WerknemerSortering = 0;
    QChar StartLijst = u'O'; // "Z", "M", "E" or anything else
    bool Maximized = false;
    // -1 where the field is no whole number: that column keeps its width.
    std::array<int, 9> Breedtes = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int FastFilterIndex = 0;
    bool DossierUitgeklapt = true;
    bool Werkbakken = false;
    int BedrijfDigDosHeight = 0;
    int SubPersoonDigDosHeight = 0;
    bool BedrijfMaximized = false;
    bool SubPersoonMaximized = false;
    bool Evenementen = false;
    bool DrankEnHoreca = false;

    bool FilterOn(const TFilterAction& Filter) const { return (Groepen[Filter.Groep] & Filter.Bit) != 0; }
    void SetFilter(const TFilterAction& Filter, bool On);
};

// The value limited to 0..Maximum as decimal text, left-padded with "0" to Width.
QString PadNumber(int Value, int Maximum, int Width);

// The letter of a sort order in the string, and back (any other letter is soNaam).
QChar SortOrderLetter(TSortOrder Order);
TSortOrder SortOrderFromLetter(QChar Letter);
// The list code a start list letter opens: 992 "M", 991 "Z", 994 "E"; 0 for the default
// (tray 1 when the trays are shown, else list 993).
int StartLijstCode(QChar Letter);

// A string from before the third filter group gets "00" at position 5.
QString UpgradeUserSettingsString(const QString& Text);
TUserSettingsString ReadUserSettingsString(const QString& Text);
QString WriteUserSettingsString(const TUserSettingsString& Settings);
// Positions 53 and 54 belong to the users screen: Built with those two taken from the
// string stored now, so that a change made there meanwhile stays.
QString KeepUsersScreenFlags(const QString& Built, const QString& Stored);
