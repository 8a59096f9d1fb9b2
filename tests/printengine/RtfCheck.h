// A small RTF checker for the print engine's tests: the text is one group that opens with
// "{\rtf", every group closes, nothing follows the last one, and escaped braces and
// backslashes count as text.
#pragma once

#include <QString>

inline bool RtfBalanced(const QString& Rtf, QString* Why = nullptr)
{
    auto fail = [&](const QString& Text) {
        if (Why)
            *Why = Text;
        return false;
    };
    if (!Rtf.startsWith(QLatin1String("{\\rtf")))
        return fail(QStringLiteral("does not start with {\\rtf"));
    int depth = 0;
    qsizetype closedAt = -1;
    for (qsizetype i = 0; i < Rtf.size(); ++i) {
        const QChar c = Rtf[i];
        if (c == u'\\') {
            ++i; // the next character is escaped or starts a control word
            continue;
        }
        if (closedAt >= 0 && !c.isSpace())
            return fail(QStringLiteral("text after the document's group at %1").arg(i));
        if (c == u'{')
            ++depth;
        else if (c == u'}') {
            if (--depth < 0)
                return fail(QStringLiteral("a group closed that was never opened at %1").arg(i));
            if (depth == 0)
                closedAt = i;
        }
    }
    if (depth != 0)
        return fail(QStringLiteral("%1 group(s) left open").arg(depth));
    return true;
}

#define EXPECT_RTF_BALANCED(text)                                                                            \
    do {                                                                                                     \
        QString why_;                                                                                        \
        EXPECT_TRUE(RtfBalanced(text, &why_)) << why_.toStdString() << "\n" << QString(text).toStdString();  \
    } while (0)
