// Dates with month and day names in English, Dutch, French or German, for the
// engine's datetext; languages are known by Windows locale identifiers (LCIDs).
#pragma once

#include "common/SysUtils.h"

#include <QString>

// "en-us" 1033, "nl-nl" 1043, "fr-fr" 1036, "de-de" 1031 (exact); others the user's default.
int LanguageCodeToLCID(const QString& Code);
// The reverse; empty for any other value.
QString LCIDToLanguageCode(int LCID);
// The LCID of the four whose language is that of the default locale; 0 for other languages.
int UserDefaultLCID();

class TDateTimeTranslator {
public:
    // Selects the language of the user's default LCID (none when it is not one of the four).
    TDateTimeTranslator();

    // The LCID of the selected language; 0 while none is selected.
    int OutputLanguage() const;
    // Another LCID leaves no language selected and raises.
    void SetOutputLanguage(int LCID);

    // The kernel's date format with the names of the output language (while no language
    // is selected, the names of the process-wide settings).
    QString FormatDateTime(const QString& Format, TDateTime DateTime) const;

private:
    int FOutputLanguage = 0; // 1 English, 2 Dutch, 3 French, 4 German
};
