// Fonts of RTF pieces: the font of the style "Normal" and renumbering one font to another,
// so that a piece taken from its own file uses the fonts of the document it goes into.
#pragma once

#include <QString>

class TRtfFont {
public:
    // The font number of the style sheet's "Normal" style; -1 when there is none or its
    // group names no single font.
    static int GetNormalFont(const QString& Rtf);
    // Every "\f" + FromNr not followed by a further digit becomes "\f" + ToNr (also for -1).
    static QString ChangeFontnumber(const QString& Rtf, int FromNr, int ToNr);
};
