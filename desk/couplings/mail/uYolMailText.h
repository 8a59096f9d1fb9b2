// The mail window's logic without widgets: the header lines at the top of a mail text, the
// address lists, the sender rule, the MIME text that goes to the server and the file of an
// unsent mail.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

enum TYolMailConfimation { vmcBoth, vmcOutlook, vmcYol, vmcNone };

// What the header lines of a mail text set; Body is the rest of the text, line by line.
struct TYolMailHeader {
    QString To, Cc, Bcc, Subject, From;
    TYolMailConfimation Confirmation = vmcBoth;
    QStringList Body;
};

// Consumes the header lines from the top of AMessage.
TYolMailHeader ParseMailText(const QString& AMessage);
// An address list of a header line: "[NONE]" removed, blanks removed, each entry once.
QString CleanAddressList(const QString& Value);
// Trailing blanks, commas, full stops and semicolons stripped.
QString StripAddressList(const QString& Value);
// The entries of a comma list, blanks trimmed, empty ones left out.
QStringList SplitAddressList(const QString& Value);

// A sender named by the mail text counts only when it is one the installation sends as: the
// user's own address, the area's afzender, or one of the allowed senders (a list separated
// by commas, semicolons or blanks). Compared without regard to case.
bool IsAllowedSender(const QString& From, const QString& UserAddress, const QString& Afzender,
                     const QString& AllowedList);

// A header value on one line: line breaks and other control characters become blanks, so
// that no value can add a header line.
QString OneLine(const QString& Value);
// The value as it goes into a header: plain when it is printable ASCII, else RFC 2047
// encoded words (UTF-8, base64) that fold within the line length.
QByteArray EncodeHeaderValue(const QString& Value);

struct TMailAttachment {
    QString FileName; // the name the receiver sees
    QByteArray Data;
};

struct TMailMessage {
    QString From;
    QString To, Cc; // comma lists
    QString Subject;
    QStringList Body;
    QList<TMailAttachment> Attachments;
};

// The mail as it goes over the wire: CRLF lines, the text quoted-printable in UTF-8, the
// attachments base64. Bcc is left out of the text (it is only in the envelope).
QByteArray BuildMimeMessage(const TMailMessage& Mail);

// The unsent-mail file's bytes: Windows-1252 when every character fits, else UTF-8 with a
// byte-order mark, so that no character is lost.
QByteArray QorMailBytes(const QString& Text);
// The unsent-mail file of a target document: its extension replaced by ".qormail".
QString QorMailFileName(const QString& DoelDocument);
