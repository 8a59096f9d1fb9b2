/*
 * Runs LibreOffice as a child process to convert documents, and draws PDF pages on a printer.
 * Convert does the central work: it finds the program, prepares the profile folder, takes the lock
 * beside that folder, runs the program and checks that the new file exists. ConvertTo wraps it in
 * a temporary folder and a rename. Print first makes a PDF where needed and hands that to
 * PrintPdf. Failed checks raise ELibreOfficeError with a Dutch text for the user.
 */
#include "platform/uLibreOffice.h"

#include "common/SysUtils.h"
#include "common/uLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the "extension:filter name" pair that --convert-to takes, so "DOCX" becomes "docx:MS Word
// 2007 XML". The part before the colon must equal the extension Convert looks for afterwards. An
// unknown kind raises before the program is started.
QString Filter(const QString& Kind)
{
    const QString f = Kind.toLower();
    if (f == QLatin1String("docx"))
        return QStringLiteral("docx:MS Word 2007 XML");
    if (f == QLatin1String("doc"))
        return QStringLiteral("doc:MS Word 97");
    if (f == QLatin1String("dot"))
        return QStringLiteral("dot:MS Word 97 Vorlage");
    if (f == QLatin1String("rtf"))
        return QStringLiteral("rtf:Rich Text Format");
    if (f == QLatin1String("pdf"))
        return QStringLiteral("pdf:writer_pdf_Export");
    throw ELibreOfficeError(Format("Omzetten naar %s wordt niet ondersteund", Kind));
}

// A profile of the user's own: the program's data folder, else the user's cache or runtime
// folder; never one fixed path, which another user could make first.
QString DefaultProfileFolder()
{
    for (const auto location :
         {QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation, QStandardPaths::RuntimeLocation}) {
        const QString base = QStandardPaths::writableLocation(location);
        // A location the system cannot give is skipped. When none is left the answer is empty,
        // which PrepareProfileFolder refuses at the first conversion.
        if (!base.isEmpty())
            return base + QStringLiteral("/libreoffice-profiel");
    }
    return {};
}

// The profile made, or checked, as a plain folder of this user that only the user may enter:
// LibreOffice keeps settings and recent documents there.
void PrepareProfileFolder(const QString& Folder)
{
    if (Folder.isEmpty())
        throw ELibreOfficeError(
            QStringLiteral("Er is geen eigen map van de gebruiker voor het profiel van LibreOffice"));
    const QByteArray path = QFile::encodeName(Folder);
    // Only the parent folders are made here. The last one is left to mkdir, so that it has mode
    // 0700 from the moment it exists; one that exists already is accepted and checked below.
    QDir().mkpath(QFileInfo(Folder).absolutePath());
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw ELibreOfficeError(Format("Kan de map %s voor het profiel van LibreOffice niet maken: %s",
                                       Folder, QString::fromLocal8Bit(std::strerror(errno))));
    // O_NOFOLLOW refuses a symbolic link and O_DIRECTORY a plain file. Owner and mode are then
    // read and set through the descriptor, so they concern the very folder that was opened, even
    // if its name is given to another meanwhile. Mode 0755 & 077 leaves 055, so such a folder is
    // narrowed to 0700.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    const bool own = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
                     ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    if (fd >= 0)
        ::close(fd);
    // Raised after the close, so a refused folder leaves no open descriptor behind.
    if (!own)
        throw ELibreOfficeError(Format(
            "Het profiel van LibreOffice (%s) is geen eigen map van de gebruiker en wordt niet gebruikt",
            Folder));
}

} // namespace

TLibreOffice::TLibreOffice(const QString& Program)
    : FProgram(Program.trimmed().isEmpty() ? QStringLiteral("soffice") : Program.trimmed())
{
    // This only works out the name; the folder is made in Convert, so SetProfileFolder can still
    // choose another one first.
    FProfileFolder = DefaultProfileFolder();
}

QString TLibreOffice::ProgramPath() const
{
    QString path;
    // A name with a slash is taken as a path and not looked up in the PATH. A bare name is
    // searched again at each call, so a program installed later is found without a new object.
    if (FProgram.contains(u'/')) {
        const QFileInfo fi(FProgram);
        if (fi.isFile() && fi.isExecutable())
            path = fi.absoluteFilePath();
    } else {
        path = QStandardPaths::findExecutable(FProgram);
    }
    if (path.isEmpty())
        throw ELibreOfficeError(Format(
            "LibreOffice is niet gevonden (%s). Installeer LibreOffice (libreoffice-writer-nogui) of laat "
            "de instelling ms_word naar het programma wijzen.",
            FProgram));
    return path;
}

QString TLibreOffice::Convert(const QString& Source, const QString& Format, const QString& OutDir) const
{
    // Program and source are checked before anything is created on disk.
    const QString program = ProgramPath();
    if (!QFileInfo(Source).isFile())
        throw ELibreOfficeError(::Format("Het bestand %s bestaat niet", Source));
    PrepareProfileFolder(FProfileFolder);
    QDir().mkpath(OutDir);
    const QStringList args = {QStringLiteral("--headless"),
                              QStringLiteral("--norestore"),
                              QStringLiteral("--nologo"),
                              QStringLiteral("-env:UserInstallation=") +
                                  QUrl::fromLocalFile(FProfileFolder).toString(),
                              QStringLiteral("--convert-to"),
                              Filter(Format),
                              QStringLiteral("--outdir"),
                              OutDir,
                              QFileInfo(Source).absoluteFilePath()};
    // The program picks the output name itself: the source's name with its last extension
    // replaced. For "brief.v2.doc" to "PDF" that is "brief.v2.pdf", hence completeBaseName and the
    // lower case.
    const QString result = OutDir + u'/' + QFileInfo(Source).completeBaseName() + u'.' + Format.toLower();
    // An older result has to go first, otherwise the existence check at the end could take it for
    // the outcome of this run.
    QFile::remove(result);
    // One LibreOffice per profile at a time: a second instance on the same profile hands its
    // work to the first or ends with code 1. Conversions of other processes of this user wait
    // their turn.
    QLockFile profileLock(FProfileFolder + QStringLiteral(".lock"));
    // With 0 a lock does not expire by age. Qt's default of 30 seconds is shorter than a
    // conversion may take.
    profileLock.setStaleLockTime(0);
    // The lock is held until this method returns or raises. Waiting for it and running the program
    // each have the full time-out, so with 120000 ms a call can last some four minutes.
    if (!profileLock.tryLock(FTimeoutMs))
        throw ELibreOfficeError(
            ::Format("LibreOffice is langer dan %d seconden bezet door een andere omzetting; "
                     "%s is niet omgezet",
                     FTimeoutMs / 1000, Source));
    Log().AddLog(ltDebug, ::Format("LibreOffice: %s %s", program, args.join(u' ')));
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    // Error output is merged in, so the messages below can quote it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(10000))
        throw ELibreOfficeError(
            ::Format("LibreOffice (%s) kon niet worden gestart: %s", program, process.errorString()));
    if (!process.waitForFinished(FTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        throw ELibreOfficeError(
            ::Format("LibreOffice deed er langer dan %d seconden over om %s om te zetten en is "
                     "afgebroken",
                     FTimeoutMs / 1000, Source));
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw ELibreOfficeError(::Format("LibreOffice kon %s niet omzetten naar %s (afsluitcode %d): %s",
                                         Source, Format, process.exitCode(), output));
    // Exit code 0 alone is not enough; success also needs the file to be there.
    if (!QFileInfo(result).isFile())
        throw ELibreOfficeError(
            ::Format("LibreOffice heeft %s niet omgezet naar %s: %s", Source, Format, output));
    return result;
}

void TLibreOffice::ConvertTo(const QString& Source, const QString& Target) const
{
    const QFileInfo target(Target);
    QDir().mkpath(target.absolutePath());
    // The work folder lies beside the target, so the final rename stays on one file system and
    // replaces an existing target in one step. It is removed on every way out.
    QTemporaryDir work(target.absolutePath() + QStringLiteral("/.omzetten-XXXXXX"));
    if (!work.isValid())
        throw ELibreOfficeError(Format("Kan geen tijdelijke map maken voor %s", Target));
    // Named as the target, so LibreOffice's result carries the target's name.
    const QString copy = work.path() + QStringLiteral("/bron/") + target.completeBaseName() + u'.' +
                         QFileInfo(Source).suffix();
    // The copy goes in "bron", apart from the output, so a conversion to the same extension does
    // not remove its own source. For brief.pdf made from x.doc, the copy is bron/brief.doc and the
    // result brief.pdf in the work folder.
    QDir().mkpath(QFileInfo(copy).absolutePath());
    if (!QFile::copy(Source, copy))
        throw ELibreOfficeError(Format("Kan %s niet kopiëren", Source));
    const QString made = Convert(copy, target.suffix(), work.path());
    if (std::rename(QFile::encodeName(made).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw ELibreOfficeError(Format("Kan %s niet schrijven", Target));
}

void TLibreOffice::Print(const QString& Source, QPrinter& Printer) const
{
    // Must outlive PrintPdf, because the converted PDF lies in it.
    QTemporaryDir work;
    if (!work.isValid())
        throw ELibreOfficeError(Format("Kan geen tijdelijke map maken voor %s", Source));
    const QString pdf = QFileInfo(Source).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0
                            ? Source
                            : Convert(Source, QStringLiteral("pdf"), work.path());
    PrintPdf(pdf, Printer);
}

void PrintPdf(const QString& Pdf, QPrinter& Printer)
{
    QPdfDocument doc;
    if (doc.load(Pdf) != QPdfDocument::Error::None || doc.pageCount() < 1)
        throw ELibreOfficeError(Format("Het PDF-bestand %s kan niet worden gelezen", Pdf));
    QPainter painter;
    if (!painter.begin(&Printer))
        throw ELibreOfficeError(Format("De printer %s kan niet worden gebruikt", Printer.printerName()));
    // The cap limits the memory for a page image. An A4 page of 595 x 842 points at 300 dpi is
    // 2479 x 3508 pixels; at 600 dpi it would take four times as much.
    const int dpi = std::min(Printer.resolution(), 300);
    for (int i = 0; i < doc.pageCount(); ++i) {
        // Starting the painter already opened the first page, so a new one is asked for from the
        // second on.
        if (i > 0)
            Printer.newPage();
        const QSizeF points = doc.pagePointSize(i);
        const QSize pixels = (points * dpi / 72.0).toSize();
        const QImage image = doc.render(i, pixels);
        const QRect area = painter.viewport();
        // Fits the image to the printable area in either direction, keeping its proportions and
        // starting at the top left. This also enlarges a 300 dpi image on a finer printer.
        QSize fit = pixels.scaled(area.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(area.topLeft(), fit), image);
    }
    painter.end();
}
