// The subject list of the search window and the trays: one row per subject with sixteen
// columns (the caption and fifteen sub-items), its icon and alarm phase, the filler
// VulLijstMetBedrijven, and the mapping between list columns and sort orders.
#pragma once

#include "common/SysUtils.h"
#include "common/qorlib.h"
#include "desk/subjects/list/uSortOrder.h"

#include <QIcon>
#include <QString>
#include <QTreeWidgetItem>
#include <vector>

class QTreeWidget;
class TOraQuery;
class TmodDataParent;

enum TAlarmFase { afNul, afLaag, afMiddel, afHoog };

// Sub-item indexes (column minus one) the callers read.
inline constexpr int SubItemSubjectID = 4;
inline constexpr int SubItemProcesID = 5;
inline constexpr int SubItemSoort = 6;
inline constexpr int SubItemDeadlineStap = 7;
inline constexpr int SubItemMelding = 9;
inline constexpr int SubItemAlarmFase = 14;
inline constexpr int SubjectLijstKolommen = 16;

// The data role holding a row's image index.
inline constexpr int ImageIndexRole = Qt::UserRole + 1;

TAlarmFase GetAlarmFase(int Dagen, bool KorteTermijn);
TAlarmFase GetAlarmFaseDeadlines(TDateTime Step, TDateTime End);
TColor GetAlarmFaseColor(TAlarmFase AlarmFase);

// The settings under which list texts compare: those of the engine's data exchange, so
// that numbers and dates in list cells order by value whatever the program's formats.
const TFormatSettings& InvariantFormatSettings();

// A list row: sorts by the lower-cased texts of the view's sort column, compared naturally.
class TSubjectItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& Other) const override;
};

// The text colour of a list row: its alarm phase's (sub-item 14) when the row carries all
// fifteen sub-items, else black.
QColor BakRijKleur(const QModelIndex& Index);

// The row images: a pair (normal, alarm) per subject type, type 1 first; 6 and 7 for a
// subject without a type.
QIcon SubjectImage(int Index);
int SubjectImageIndex(const QVariant& SubjectTypeNr, TAlarmFase Fase);

// Fills Lijst from the open dataset (all its records, in its order) inside one update of
// the view; DoeOrg shows the last confirmed name, phone, contact and kind. Reselects the
// subject that was selected. Data gives the area-1 settings, area and district names and
// whether the events view applies.
void VulLijstMetBedrijven(TOraQuery& Subject, QTreeWidget& Lijst, bool ClearLijst, bool DoeOrg,
                          TmodDataParent& Data);
