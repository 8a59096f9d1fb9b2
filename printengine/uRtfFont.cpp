/*
 * Finds and rewrites font numbers in RTF source by scanning the text, without building a document
 * model. A caller first asks for the Normal font of two whole RTF texts and then renumbers the
 * body taken from one of them to match the other. The order matters, because a body without its
 * style sheet no longer tells which font its Normal style used.
 */
#include "printengine/uRtfFont.h"

#include "common/SysUtils.h"
#include "common/uLog.h"

#include <QRegularExpression>

namespace {

void Debug(const QString& Text)
{
    Log().AddLog(ltDebug, Text);
}

} // namespace

int TRtfFont::GetNormalFont(const QString& Rtf)
{
    const qsizetype sheet = Rtf.indexOf(QLatin1String("\\stylesheet"));
    if (sheet < 0) {
        Debug(QStringLiteral("Normal font number: -1."));
        return -1;
    }
    Debug(Format(QStringLiteral("Start stylesheet: pos %d; i.e.: %s"), int(sheet + 1), Rtf.mid(sheet, 250)));
    // The style sheet's group ends where its depth falls back below its own.
    qsizetype sheetEnd = Rtf.size();
    {
        int depth = 0;
        // The scan starts inside the style sheet's group at depth 0, so the brace that takes the
        // depth to -1 closes that group. Escaped braces and backslashes are jumped over as pairs,
        // since they are text.
        for (qsizetype i = sheet; i < Rtf.size(); ++i) {
            if (Rtf[i] == u'\\' && i + 1 < Rtf.size() &&
                (Rtf[i + 1] == u'{' || Rtf[i + 1] == u'}' || Rtf[i + 1] == u'\\')) {
                ++i;
                continue;
            }
            if (Rtf[i] == u'{')
                ++depth;
            else if (Rtf[i] == u'}' && --depth < 0) {
                sheetEnd = i;
                break;
            }
        }
    }
    QString normal;
    qsizetype pos = sheet;
    while (true) {
        // Each style is taken from a "{" to the next "}", and the search stops at the first one
        // containing "Normal;" or at the end of the style sheet.
        const qsizetype open = Rtf.indexOf(u'{', pos);
        if (open < 0 || open >= sheetEnd)
            break;
        const qsizetype close = Rtf.indexOf(u'}', open);
        if (close < 0)
            break;
        const QString style = Rtf.mid(open, close - open + 1);
        Debug(QStringLiteral("Style: ") + style);
        if (style.contains(QLatin1String("Normal;"))) {
            normal = style;
            Debug(QStringLiteral("Normal style: ") + style);
            break;
        }
        pos = close + 1;
    }
    int result = -1;
    if (!normal.isEmpty()) {
        // In "{\ql \f1\fs24 Normal;}" only the 1 matches: "\fs24" has a letter after "\f". Two
        // matches are ambiguous and leave the result at -1.
        static const QRegularExpression font(QStringLiteral("(?<=\\\\f)\\d+(?=\\D)"));
        QRegularExpressionMatchIterator it = font.globalMatch(normal);
        int count = 0;
        int found = -1;
        while (it.hasNext()) {
            found = it.next().captured(0).toInt();
            ++count;
        }
        if (count == 1)
            result = found;
        else
            Debug(Format(QStringLiteral("Expected to find one match to %s in style (%s), but found %d."),
                         font.pattern(), normal, count));
    }
    Debug(Format(QStringLiteral("Normal font number: %d."), result));
    return result;
}

QString TRtfFont::ChangeFontnumber(const QString& Rtf, int FromNr, int ToNr)
{
    Debug(Format(QStringLiteral("Change font number %d to %d."), FromNr, ToNr));
    // The lookahead keeps longer numbers whole: changing 1 to 3 turns "\f1\fs24" into "\f3\fs24"
    // but leaves "\f12 " alone.
    const QRegularExpression font(QStringLiteral("(?<=\\\\f)%1(?=\\D)").arg(FromNr));
    QString result = Rtf;
    result.replace(font, QString::number(ToNr));
    Debug(Format(QStringLiteral("Result after ChangeFontnumber: %s."), result));
    return result;
}
