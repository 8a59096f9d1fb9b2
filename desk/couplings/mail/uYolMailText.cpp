/*
 * Takes the program's mail text apart into header fields and body lines, and builds the bytes of a
 * finished mail. ParseMailText reads the leading header lines and cleans the addresses;
 * BuildMimeMessage later joins headers, text and attachments with the encoders above it. Values
 * bound for a header line go through OneLine, since a line break in them would begin a new header.
 * Nothing is remembered between calls, so the functions can be used in any order.
 */
#include "desk/couplings/mail/uYolMailText.h"

#include "common/Win1252.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace {

// The text with the first occurrence of Key (any case) removed.
QString RemoveFirst(const QString& Line, const QString& Key)
{
    const qsizetype at = Line.indexOf(Key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return Line;
    QString out = Line;
    out.remove(at, Key.size());
    return out;
}

QByteArray QuotedPrintable(const QByteArray& Text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(Text.size() + Text.size() / 8);
    const QList<QByteArray> lines = Text.split('\n');
    for (qsizetype l = 0; l < lines.size(); ++l) {
        QByteArray line = lines[l];
        // Dropping the CR makes "\n" and "\r\n" input come out alike, since the loop writes its
        // own CRLF between lines.
        if (line.endsWith('\r'))
            line.chop(1);
        int column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const uchar ch = uchar(line[i]);
            const bool last = i == line.size() - 1;
            QByteArray piece;
            // A blank or tab at the end of a line is escaped because transport may strip it, and
            // "=" because it starts an escape: it becomes "=3D".
            if ((ch >= 33 && ch <= 126 && ch != '=') || ((ch == ' ' || ch == '\t') && !last))
                piece = QByteArray(1, char(ch));
            else {
                const char esc[] = {'=', hex[ch >> 4], hex[ch & 15]};
                piece = QByteArray(esc, 3);
            }
            // 75 leaves room for the "=" of the soft break within 76 characters. The piece is
            // tested whole, so an escape is never split: at column 73 a three-character escape
            // would reach 76 and goes to the next line.
            if (column + piece.size() > 75) {
                out += "=\r\n";
                column = 0;
            }
            out += piece;
            column += int(piece.size());
        }
        if (l < lines.size() - 1)
            out += "\r\n";
    }
    return out;
}

QByteArray Base64Lines(const QByteArray& Data)
{
    const QByteArray b64 = Data.toBase64();
    QByteArray out;
    // Two bytes of line break per 76 characters is size / 38, plus 2 for a last short line. For
    // 100 bytes there are 136 characters on two lines, 140 bytes in all, and 141 are reserved.
    out.reserve(b64.size() + b64.size() / 38 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        out += b64.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

bool PrintableAscii(const QString& Value)
{
    for (QChar ch : Value)
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7e)
            return false;
    return true;
}

QStringList SplitList(const QString& Value)
{
    QStringList out;
    for (const QString& entry : Value.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
        if (!entry.trimmed().isEmpty())
            out << entry.trimmed();
    return out;
}

// "Name: a, b" folded after a comma before the line grows past 76 characters.
QByteArray AddressHeader(const QByteArray& Name, const QString& List)
{
    QByteArray out = Name + ':';
    qsizetype column = out.size();
    const QStringList entries = SplitList(List);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArray entry = OneLine(entries[i]).toUtf8() + (i + 1 < entries.size() ? "," : "");
        // The comma counts as part of the entry. The blank written before each entry also marks a
        // folded line as a continuation, and the first entry is never folded away from the header
        // name.
        if (i > 0 && column + 1 + entry.size() > 76) {
            out += "\r\n";
            column = 0;
        }
        out += ' ' + entry;
        column += 1 + entry.size();
    }
    return out + "\r\n";
}

} // namespace

QString CleanAddressList(const QString& Value)
{
    // A text with neither an "@" nor the [NONE] marker holds no address and gives an empty list.
    if (!Value.contains(u'@') && !Value.contains(QLatin1String("[NONE]"), Qt::CaseInsensitive))
        return QString();
    QString v = Value;
    v.remove(QStringLiteral("[NONE],"), Qt::CaseInsensitive);
    v.remove(QStringLiteral("[NONE]"), Qt::CaseInsensitive);
    v.remove(QRegularExpression(QStringLiteral("\\s")));
    // Duplicates are found without regard to case and the first spelling stays: "[NONE],A@x, a@X"
    // becomes "A@x".
    QStringList seen;
    for (const QString& entry : v.split(u',', Qt::SkipEmptyParts)) {
        bool twice = false;
        for (const QString& s : seen)
            twice = twice || s.compare(entry, Qt::CaseInsensitive) == 0;
        if (!twice)
            seen << entry;
    }
    return seen.join(u',');
}

QString StripAddressList(const QString& Value)
{
    QString v = Value;
    while (!v.isEmpty() && (v.back().isSpace() || v.back() == u',' || v.back() == u'.' || v.back() == u';'))
        v.chop(1);
    return v;
}

QStringList SplitAddressList(const QString& Value)
{
    return SplitList(Value);
}

TYolMailHeader ParseMailText(const QString& AMessage)
{
    static const QRegularExpression header(
        QStringLiteral("^(noconfirm|confirm|from|email|onderwerp|cc|bcc)[:=]?"),
        QRegularExpression::CaseInsensitiveOption);
    TYolMailHeader h;
    if (AMessage.isEmpty())
        return h;
    QStringList lines = AMessage.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // A text ending in a line break has no further (empty) line.
    if (AMessage.endsWith(u'\n'))
        lines.removeLast();
    qsizetype i = 0;
    // The first line that matches no header word ends the header block and is itself the first
    // body line, even when it is blank. When a header word is repeated, the later line wins.
    for (; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QRegularExpressionMatch m = header.match(line);
        if (!m.hasMatch())
            break;
        const QString key = m.captured(1).toLower();
        if (key == QLatin1String("email"))
            h.To = CleanAddressList(RemoveFirst(line, QStringLiteral("email:")).trimmed());
        else if (key == QLatin1String("cc"))
            h.Cc = CleanAddressList(RemoveFirst(line, QStringLiteral("cc:")).trimmed());
        else if (key == QLatin1String("bcc"))
            h.Bcc = CleanAddressList(RemoveFirst(line, QStringLiteral("bcc:")).trimmed());
        else if (key == QLatin1String("onderwerp"))
            h.Subject = RemoveFirst(line, QStringLiteral("onderwerp:")).trimmed();
        else if (key == QLatin1String("from")) {
            if (line.contains(u'@'))
                h.From = RemoveFirst(line, QStringLiteral("from:")).trimmed();
        } else {
            const QString lower = line.toLower();
            // An unknown value after "confirm=" leaves this default in place, and it also
            // overrides an earlier confirm line.
            h.Confirmation = vmcBoth;
            if (lower.contains(QLatin1String("noconfirm")))
                h.Confirmation = vmcNone;
            else if (lower.contains(QLatin1String("confirm="))) {
                const QString v = RemoveFirst(line, QStringLiteral("confirm=")).trimmed().toLower();
                if (v == QLatin1String("outlook"))
                    h.Confirmation = vmcOutlook;
                else if (v == QLatin1String("yol"))
                    h.Confirmation = vmcYol;
                else if (v == QLatin1String("none"))
                    h.Confirmation = vmcNone;
            }
        }
    }
    h.Body = lines.mid(i);
    return h;
}

bool IsAllowedSender(const QString& From, const QString& UserAddress, const QString& Afzender,
                     const QString& AllowedList)
{
    const QString from = From.trimmed();
    if (from.isEmpty())
        return false;
    QStringList allowed =
        AllowedList.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    // Added after the split, so these two are compared whole. Empty entries are skipped below, and
    // the comparison takes the full address, ignoring case.
    allowed << UserAddress.trimmed() << Afzender.trimmed();
    for (const QString& a : allowed)
        if (!a.isEmpty() && a.compare(from, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString OneLine(const QString& Value)
{
    QString out = Value;
    // Each character is replaced by one blank and not removed, so words on both sides of a line
    // break stay apart.
    for (QChar& ch : out)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f || ch == QChar(0x2028) || ch == QChar(0x2029))
            ch = u' ';
    return out;
}

QByteArray EncodeHeaderValue(const QString& Value)
{
    const QString v = OneLine(Value);
    // A very long plain value would pass SMTP's line limit of 998: it goes in folded words.
    if (PrintableAscii(v) && v.size() <= 900)
        return v.toLatin1();
    // Whole characters per word: at most 39 bytes, 52 base64 characters, 64 in all, so that
    // even the first line with its header name stays within 78.
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        // Readers ignore the folding between two encoded words, so the pieces join again without
        // an extra blank.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < v.size(); ++i) {
        // A surrogate pair is taken as one character; converted separately, its halves would not
        // give valid UTF-8.
        qsizetype n = v[i].isHighSurrogate() && i + 1 < v.size() ? 2 : 1;
        const QByteArray bytes = v.mid(i, n).toUtf8();
        // Flushing before the limit is passed keeps characters whole: thirteen three-byte
        // characters fill the 39 bytes exactly, and the fourteenth starts a new word.
        if (chunk.size() + bytes.size() > 39)
            flush();
        chunk += bytes;
        i += n - 1;
    }
    flush();
    return out;
}

// Writes no Bcc line; blind recipients have to be given to the SMTP envelope by the caller.
QByteArray BuildMimeMessage(const TMailMessage& Mail)
{
    QByteArray m;
    m += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    m += "From: " + OneLine(Mail.From).toUtf8() + "\r\n";
    m += AddressHeader("To", Mail.To);
    // Tested on the split list, so a Cc of separators alone does not give an empty header.
    if (!SplitAddressList(Mail.Cc).isEmpty())
        m += AddressHeader("Cc", Mail.Cc);
    if (!Mail.Subject.isEmpty())
        m += "Subject: " + EncodeHeaderValue(Mail.Subject) + "\r\n";
    // The part after the "@" of the sender; without one the id ends in "localhost".
    const QString domain = Mail.From.section(u'@', 1).trimmed();
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::Id128).toLatin1() + '@' +
         (domain.isEmpty() ? QByteArray("localhost") : OneLine(domain).toUtf8()) + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    const QByteArray text = QuotedPrintable(Mail.Body.join(u'\n').toUtf8());
    const QByteArray textHead = "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n";
    if (Mail.Attachments.isEmpty()) {
        m += textHead + "\r\n" + text + "\r\n";
        return m;
    }
    // The encoded text cannot contain this: in quoted-printable an "=" is followed by a hex digit
    // or a line break, never by "_", and base64 has no "_" at all.
    const QByteArray boundary = "=_yol_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "This is a multi-part message in MIME format.\r\n";
    m += "--" + boundary + "\r\n" + textHead + "\r\n" + text + "\r\n";
    for (const TMailAttachment& a : Mail.Attachments) {
        QByteArray name = EncodeHeaderValue(a.FileName);
        // Backslashes go first; the other way round, those added before the quotes would be
        // doubled.
        name.replace('\\', "\\\\").replace('"', "\\\"");
        m += "--" + boundary + "\r\n";
        m += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
        m += Base64Lines(a.Data);
    }
    m += "--" + boundary + "--\r\n";
    return m;
}

QByteArray QorMailBytes(const QString& Text)
{
    // One character outside Windows-1252 is enough to write the whole text as UTF-8, with a byte
    // order mark in front to show it.
    for (QChar ch : Text)
        if (Win1252ByteOf(ch) < 0)
            return QByteArray("\xEF\xBB\xBF") + Text.toUtf8();
    return Win1252Encode(Text);
}

QString QorMailFileName(const QString& DoelDocument)
{
    const QFileInfo fi(DoelDocument);
    // Only the last suffix is replaced, the extra 1 being its dot: "brief.v2.eml" gives
    // "brief.v2.qormail", and "brief" gives "brief.qormail".
    const QString base = fi.suffix().isEmpty()
                             ? DoelDocument
                             : DoelDocument.left(DoelDocument.size() - fi.suffix().size() - 1);
    return base + QStringLiteral(".qormail");
}
