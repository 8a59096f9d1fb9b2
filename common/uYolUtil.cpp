/*
 * Stand-alone routines that handle files, Base64 content, and the texts of names, postcodes and
 * addresses. They keep no state between calls and hand results back by return value or through
 * reference parameters. Two of them lean on a neighbour: writing Base64 to a file first goes
 * through the strict decoder, and the name-usage rules build their double surnames with the
 * joining helper. Failures are reported in two ways: some routines raise, while the delete and
 * copy routines return false, so a caller has to know which kind it is using.
 */
#include "common/uYolUtil.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/SysUtils.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <filesystem>
#include <system_error>

void CheckLogFile(const QString& Folder, const QString& FileName)
{
    // With an error_code the call reports failure here instead of throwing, so that the Dutch
    // message below can be raised with the system's reason inside it.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(Folder.toStdString()), error);
    if (error || !QFileInfo(Folder).isDir()) {
        const QString reason = error ? QString::fromLocal8Bit(error.message().c_str())
                                     : QStringLiteral("Geen map: %1").arg(Folder);
        throw Exception(Format("uYolUtil.CheckLogFile: Kan pad niet maken: %s", Folder), EOSError(reason));
    }
    const QString file = AddBackslash(Folder) + FileName;
    if (QFileInfo::exists(file)) {
        QString path, name, ext;
        SplitFileName(file, path, name, ext);
        // The time uses dashes because Windows allows no colon in a file name. For example,
        // "run.log" becomes "run 2024.03.05 14-07-09.log".
        const QString moved =
            path + name + FormatDateTime(QStringLiteral(" yyyy.mm.dd hh-nn-ss"), Now()) + ext;
        // QFile::rename never overwrites, so a second call within the same second finds the name
        // taken and raises.
        if (!QFile::rename(file, moved))
            throw Exception(Format("uYolUtil.CheckLogFile: Kan bestand niet hernoemen: %s", file));
    }
    SaveStringToFileUtf8NoBom(file, QString());
}

bool DeleteFileOrMoveAside(const QString& FileName, bool MoveAside)
{
    if (!QFileInfo::exists(FileName))
        return true;
    if (QFile::remove(FileName))
        return true;
    if (MoveAside) {
        QString path, name, ext;
        SplitFileName(FileName, path, name, ext);
        const QString old = path + name + QStringLiteral(".old");
        // The rename below fails while its target exists, so the previous ".old" has to go first;
        // at most one old copy is kept.
        QFile::remove(old);
        QFile::rename(FileName, old);
    }
    // False even when the move worked: the result tells about the delete, not about whether the
    // name is free again.
    return false;
}

bool CopyFileWithErrorText(const QString& Source, const QString& Dest, QString& ErrorText)
{
    ErrorText.clear();
    try {
        if (!QFileInfo(Source).isFile()) {
            ErrorText = Format("Bronbestand niet gevonden (%s)", Source);
            return false;
        }
        // Removing Dest would remove the only copy.
        if (SameFile(Source, Dest)) {
            ErrorText =
                Format("Kan bestand '%s' niet kopieren naar '%s', zij zijn namelijk gelijk", Source, Dest);
            return false;
        }
        // QFile::copy refuses an existing target, so Dest must be removed before it. The checks on
        // Source come earlier, so a missing source never costs the existing Dest.
        if (QFileInfo::exists(Dest) && !QFile::remove(Dest)) {
            ErrorText = Format("Kan bestand '%s' niet vegen, wellicht is het in gebruik.", Dest);
            return false;
        }
        if (!QFile::copy(Source, Dest)) {
            ErrorText = Format("Kan bestand '%s' niet kopieren naar '%s, controleer de paden, en of het "
                               "doelbestand niet 'readonly' is",
                               Source, Dest);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        ErrorText = QString::fromUtf8(e.what());
        return false;
    }
}

QString FileToBase64(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(Format("Cannot open file \"%s\". %s", FileName, file.errorString()));
    return QString::fromLatin1(file.readAll().toBase64());
}

QByteArray DecodeBase64Strict(const QString& Base64Text)
{
    QByteArray compact = Base64Text.toLatin1();
    compact.replace(' ', QByteArray()).replace('\t', QByteArray()).replace('\r', QByteArray());
    compact.replace('\n', QByteArray()); // MIME Base64 may be broken into lines
    // Tested on the original text, because toLatin1 cannot represent every character and its
    // result is then no proof of what was passed in.
    bool ascii = true;
    for (QChar c : Base64Text)
        ascii = ascii && c.unicode() < 128;
    // Without the abort option Qt skips invalid characters and decodes the rest. The result tests
    // true on success, not on content, so an empty text gives an empty array and does not raise.
    auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!ascii || !result)
        throw EConvertError(QStringLiteral("Ongeldige Base64-tekst."));
    return *result;
}

bool SaveBase64ToFile(const QString& Base64Text, const QString& FileName)
{
    // Decoding comes before the file is opened, so bad text raises with the target untouched.
    // QSaveFile then writes to a temporary file that replaces the target only in commit.
    const QByteArray data = DecodeBase64Strict(Base64Text);
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EFileError(
            Format(QStringLiteral("Kan bestand '%s' niet schrijven: %s"), FileName, file.errorString()));
    return QFileInfo::exists(FileName);
}

// A text that is just one Ch counts as having both ends and stays as it is.
void EncloseInChar(QString& S, QChar Ch)
{
    if (S.isEmpty())
        return;
    if (!S.startsWith(Ch))
        S.prepend(Ch);
    if (!S.endsWith(Ch))
        S.append(Ch);
}

void StripColonAmpEnds(QString& S)
{
    const auto isEnd = [](QChar c) { return c == ':' || c == '&'; };
    if (!S.isEmpty() && isEnd(S.front()))
        S.remove(0, 1);
    // Tested for empty again, since S may have been a lone ":" that the first step removed. Only
    // one character goes per end: ":&x:" becomes "&x".
    if (!S.isEmpty() && isEnd(S.back()))
        S.chop(1);
}

QString FloatToDotStr(double Value)
{
    QString s = Format("%8.2f", Value).replace(',', '.');
    // Zeros are stripped only behind a point, so that 100 keeps its own: "100.00" becomes "100."
    // and then "100". The final Trim removes the padding of the width 8.
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
    }
    if (s.isEmpty())
        s = QStringLiteral("0");
    if (s.endsWith('.'))
        s.chop(1);
    return Trim(s);
}

QString DoubleAmpersands(const QString& Text)
{
    QString s = Text;
    return s.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Input must not be the same variable as one of the outputs, which are cleared before it is read.
void NormalizePostcodeString(const QString& Input, QString& Cijfers, QString& Letters, QString& Postcode,
                             bool WithSpace, bool Strict)
{
    // Surplus digits and letters are matched outside the groups and so dropped: "12345abc" gives
    // "1234" and "AB". Partial and empty input match too, which suits a postcode that is still
    // incomplete.
    static const QRegularExpression lenient(QStringLiteral("^([0-9]{0,4})[0-9]* ?([a-zA-Z]{0,2})[a-zA-Z]*$"));
    static const QRegularExpression strict(QStringLiteral("^([0-9]{4}) ?([a-zA-Z]{2})$"));
    Cijfers.clear();
    Letters.clear();
    Postcode.clear();
    const QRegularExpressionMatch match = (Strict ? strict : lenient).match(Trim(Input));
    if (!match.hasMatch()) {
        if (Strict)
            throw Exception(Format("NormalizePostcodeString: input is geen geldige postcode (%s)", Input));
        return;
    }
    Cijfers = match.captured(1);
    Letters = UpperCase(match.captured(2));
    // The blank only between two parts, so that no postcode is a lone or trailing blank.
    const bool blank = WithSpace && !Cijfers.isEmpty() && !Letters.isEmpty();
    Postcode = Cijfers + (blank ? QStringLiteral(" ") : QString()) + Letters;
}

// Case-sensitive, and not a full inverse of IndexToGeslacht: an empty or unknown code gives 0,
// which comes back as "O".
int GeslachtToIndex(const QString& Code)
{
    if (Code == QLatin1String("M"))
        return 1;
    if (Code == QLatin1String("V"))
        return 2;
    return 0;
}

QString IndexToGeslacht(int Index)
{
    switch (Index) {
    case 1: return QStringLiteral("M");
    case 2: return QStringLiteral("V");
    default: return QStringLiteral("O");
    }
}

QString JoinDoubleName(const QString& Surname, const QString& Prefix, const QString& OtherSurname)
{
    return Surname + '-' + (Prefix.isEmpty() ? OtherSurname : Prefix + ' ' + OtherSurname);
}

// The prefix of the leading name stays in OutVoorvoegsel; only the second name's prefix goes
// inside the double surname. With own "van" + "Berg" and partner "de" + "Vries", "V" gives
// "Vries-van Berg" with prefix "de". An unknown code empties both outputs. The surname is assigned
// before the prefix, so the outputs may be the variables passed as Achternaam and Voorvoegsel.
void ApplyNaamgebruik(const QString& Achternaam, const QString& Voorvoegsel, const QString& PartnerAchternaam,
                      const QString& PartnerVoorvoegsel, const QString& Naamgebruik, QString& OutAchternaam,
                      QString& OutVoorvoegsel)
{
    if (Naamgebruik.isEmpty() || Naamgebruik == QLatin1String("E")) {
        OutAchternaam = Achternaam;
        OutVoorvoegsel = Voorvoegsel;
    } else if (Naamgebruik == QLatin1String("P")) {
        OutAchternaam = PartnerAchternaam;
        OutVoorvoegsel = PartnerVoorvoegsel;
    } else if (Naamgebruik == QLatin1String("N")) {
        OutAchternaam = JoinDoubleName(Achternaam, PartnerVoorvoegsel, PartnerAchternaam);
        OutVoorvoegsel = Voorvoegsel;
    } else if (Naamgebruik == QLatin1String("V")) {
        OutAchternaam = JoinDoubleName(PartnerAchternaam, Voorvoegsel, Achternaam);
        OutVoorvoegsel = PartnerVoorvoegsel;
    } else {
        OutAchternaam.clear();
        OutVoorvoegsel.clear();
    }
}

// Geslacht is searched for a capital letter, not compared, so "O", an empty text and lower case
// all give the neutral title.
void MakeAanhef(const QString& NamePart1, const QString& NamePart2, const QString& Geslacht,
                QString& Briefhoofd, QString& Aanhef)
{
    QString title;
    if (Geslacht.contains('M'))
        title = QStringLiteral("heer ");
    else if (Geslacht.contains('V'))
        title = QStringLiteral("mevrouw ");
    else
        title = QStringLiteral("heer/mevrouw ");
    // The join trimmed as a whole: an empty prefix leaves no double blank.
    Aanhef = title + Trim(Trim(NamePart1) + ' ' + NamePart2);
    Briefhoofd = Geslacht.contains('V') ? Aanhef : QStringLiteral("de ") + Aanhef;
}

QString JoinWithCommas(const QString& A, const QString& B, const QString& C, const QString& D,
                       const QString& E)
{
    // Character code of the comma; the blank (32) lies below it, so one limit covers both parts of
    // the separator.
    constexpr int kComma = 44;
    QString s = Trim(B + ' ' + C);
    // Trimming after every join, not once at the end, keeps an empty part from leaving ", , " in
    // the middle: "Dorpsweg 1", "", "Utrecht", "", "NL" gives "Dorpsweg 1, Utrecht, NL".
    s = TrimCharsUpTo(A + QStringLiteral(", ") + s, kComma);
    s = TrimCharsUpTo(s + QStringLiteral(", ") + D, kComma);
    return TrimCharsUpTo(s + QStringLiteral(", ") + E, kComma);
}

QString MakeFullName(const QString& P1, const QString& P2, const QString& P3, const QString& P4)
{
    // The inner Trim removes the blank of an empty prefix, so "J." and "Jansen" are joined by one
    // blank.
    return Trim((P4.isEmpty() ? P1 : P4) + ' ' + Trim(P2 + ' ' + P3));
}

QString MakeStraat(const QString& Straatnaam, int Huisnummer, const QString& Toevoeging, bool ForSQL)
{
    const QString street = Straatnaam.left(49);
    // A house number of zero or less is left out. The cut covers number and addition together: 12
    // with "achterhuis" becomes "12 achterh".
    const QString number =
        Trim((Huisnummer > 0 ? IntToStr(Huisnummer) : QString()) + ' ' + Toevoeging).left(10);
    // The parts add up to the limit: 49 + 1 + 10 = 60. Quoting follows the cut so that a doubled
    // quote is never split, which means the quoted text can be longer than 60.
    const QString line = Trim(street + ' ' + number).left(60);
    return ForSQL ? QuoteSQLText(line, 0) : line;
}
