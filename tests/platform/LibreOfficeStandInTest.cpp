// The LibreOffice layer against a stand-in program that records its arguments and writes
// what LibreOffice would: conversion into the target's name, printing a PDF on a printer,
// a run that outlasts its time-out, a failing run and a missing program.
#include "platform/uDesktopOpener.h"
#include "platform/uLibreOffice.h"

#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Each test works in a fresh temporary folder with a two-page PDF and a small RTF. StandIn adds a
// shell script that plays soffice, Office wraps that script in a TLibreOffice, and Args reads back
// what the script was given. The script looks for its PDF beside itself and writes args.txt there
// too, so all of these have to stay in FDir.
class LibreOfficeStandInTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // Two pages, for the print.
        QPdfWriter writer(Path("vast.pdf"));
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("een"));
        writer.newPage();
        painter.drawText(100, 100, QStringLiteral("twee"));
        painter.end();
        Put("brief.rtf", "{\\rtf1 brief}");
    }
    QString Path(const char* Name) const { return FDir.path() + u'/' + QLatin1String(Name); }
    void Put(const char* Name, const QByteArray& Data)
    {
        // f closes when it leaves scope. For the script this matters: it must be complete and no
        // longer open for writing when it is started, as Linux refuses to run a file that is still
        // being written.
        QFile f(Path(Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Data);
    }
    // The stand-in: records its arguments, then Body.
    QString StandIn(const QByteArray& Body)
    {
        // The loop remembers the previous argument to pick up the values after --outdir and
        // --convert-to, and cuts the filter name: "docx:MS Word 2007 XML" leaves docx. The last
        // argument is the source, so ".../bron/Brief 1.rtf" gives the base "Brief 1". Each run
        // overwrites args.txt.
        const QByteArray script =
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + Path("args.txt").toUtf8() +
            "'\n"
            "out=; fmt=; prev=; last=\n"
            "for a in \"$@\"; do\n"
            "  case \"$prev\" in --outdir) out=\"$a\";; --convert-to) fmt=\"${a%%:*}\";; esac\n"
            "  prev=\"$a\"; last=\"$a\"\n"
            "done\n"
            "base=$(basename \"$last\"); base=\"${base%.*}\"\n" +
            Body + "\n";
        Put("soffice", script);
        QFile::setPermissions(Path("soffice"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return Path("soffice");
    }
    // An empty list means the script did not run since args.txt was last removed. Arguments are
    // split on line ends and empty ones are dropped, so an empty argument would not be counted.
    QStringList Args() const
    {
        QFile f(Path("args.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    TLibreOffice Office(const QString& Program)
    {
        TLibreOffice office(Program);
        office.SetProfileFolder(Path("profiel"));
        return office;
    }

    QTemporaryDir FDir;
};

const QByteArray Converts =
    "if [ \"$fmt\" = pdf ]; then cp \"$(dirname \"$0\")/vast.pdf\" \"$out/$base.pdf\"; "
    "else cp \"$last\" \"$out/$base.$fmt\"; fi\necho \"convert $last\"";

TEST_F(LibreOfficeStandInTest, ConvertsIntoTheTargetWithItsOwnProfile)
{
    const TLibreOffice office = Office(StandIn(Converts));
    // The folder uit does not exist yet, so the conversion has to make it. The target's base name
    // differs from the source's on purpose: the output is named after the file the program is
    // given.
    office.ConvertTo(Path("brief.rtf"), Path("uit/Brief 1.docx"));
    QFile result(Path("uit/Brief 1.docx"));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("{\\rtf1 brief}"));
    const QStringList args = Args();
    // Three switches, the profile, --convert-to with its value, --outdir with its folder, and the
    // source: 3 + 1 + 2 + 2 + 1 = 9.
    ASSERT_EQ(args.size(), 9);
    EXPECT_EQ(args.mid(0, 3), (QStringList{"--headless", "--norestore", "--nologo"}));
    EXPECT_EQ(args[3], QStringLiteral("-env:UserInstallation=file://") + Path("profiel"));
    EXPECT_EQ(args.mid(4, 2), (QStringList{"--convert-to", "docx:MS Word 2007 XML"}));
    EXPECT_EQ(args[6], QStringLiteral("--outdir"));
    // The name with its blank is one argument; nothing else is left in the target folder.
    EXPECT_TRUE(args[8].endsWith(QStringLiteral("/bron/Brief 1.rtf"))) << args[8].toStdString();
    EXPECT_EQ(QDir(Path("uit")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Brief 1.docx")});
}

// The default profile lies in the user's own data folder, only the user may enter it, and one
// that is no plain folder of the user's own is not used.
TEST_F(LibreOfficeStandInTest, TheDefaultProfileIsAFolderOfTheUsersOwn)
{
    // Puts the variable back at the end of the test, also when an ASSERT returns early. The two
    // members are initialised before the constructor's body runs, so they hold the old state and
    // not the new path; FWasSet tells an unset variable from an empty one.
    struct TDataHome {
        explicit TDataHome(const QString& path) { qputenv("XDG_DATA_HOME", path.toUtf8()); }
        ~TDataHome()
        {
            if (FWasSet)
                qputenv("XDG_DATA_HOME", FSaved);
            else
                qunsetenv("XDG_DATA_HOME");
        }
        const QByteArray FSaved = qgetenv("XDG_DATA_HOME");
        const bool FWasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    } dataHome(Path("data"));
    // lstat looks at the path itself and not at what a link points to. The mask drops the file
    // type and keeps the permission bits; -1 means that there is nothing there.
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const QString program = StandIn(Converts);
    const TLibreOffice office(program);
    const QString profile = office.ProfileFolder();
    EXPECT_TRUE(profile.startsWith(Path("data") + u'/')) << profile.toStdString();
    office.ConvertTo(Path("brief.rtf"), Path("uit/brief.docx"));
    EXPECT_EQ(mode(profile), 0700);
    ASSERT_GE(Args().size(), 4);
    EXPECT_EQ(Args()[3], QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString());

    // One left open to others by an earlier run is closed again.
    ASSERT_EQ(::chmod(QFile::encodeName(profile).constData(), 0777), 0);
    office.ConvertTo(Path("brief.rtf"), Path("uit/brief.docx"));
    EXPECT_EQ(mode(profile), 0700);

    // A link in its place is not followed.
    QDir().mkpath(Path("elders"));
    ASSERT_TRUE(QDir(profile).removeRecursively());
    ASSERT_TRUE(QFile::link(Path("elders"), profile));
    // Without the old args.txt, an empty Args() below proves that the program was not started for
    // this conversion.
    QFile::remove(Path("args.txt"));
    try {
        office.ConvertTo(Path("brief.rtf"), Path("uit/brief2.docx"));
        ADD_FAILURE();
    } catch (const ELibreOfficeError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("geen eigen map van de gebruiker")))
            << e.Message().toStdString();
    }
    EXPECT_TRUE(Args().isEmpty());
    EXPECT_TRUE(QDir(Path("elders")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(LibreOfficeStandInTest, PrintsThePagesOfItsPdfOnThePrinter)
{
    const TLibreOffice office = Office(StandIn(Converts));
    // Output to a PDF file needs no real printer and leaves pages that can be counted.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Path("geprint.pdf"));
    office.Print(Path("brief.rtf"), printer);
    EXPECT_TRUE(Args().contains(QStringLiteral("pdf:writer_pdf_Export")));
    QPdfDocument printed;
    ASSERT_EQ(printed.load(Path("geprint.pdf")), QPdfDocument::Error::None);
    EXPECT_EQ(printed.pageCount(), 2);
}

TEST_F(LibreOfficeStandInTest, FailuresGiveTheirErrorAndNoTarget)
{
    // The message gives whole seconds, so 300 ms reads as 0. With exec, sleep takes the shell's
    // place, and stopping the process leaves no child behind. The last body ends with code 0 but
    // writes no file, which has to count as a failure too.
    struct TCase {
        QByteArray Body;
        int Timeout;
        QString Error;
    } cases[] = {
        {"exec sleep 30", 300, QStringLiteral("LibreOffice deed er langer dan 0 seconden over om")},
        {"echo kapot document; exit 3", 10000, QStringLiteral("(afsluitcode 3): kapot document")},
        {"echo niets gedaan", 10000, QStringLiteral("niet omgezet naar docx: niets gedaan")},
    };
    for (const TCase& c : cases) {
        TLibreOffice office = Office(StandIn(c.Body));
        office.SetTimeoutMs(c.Timeout);
        try {
            office.ConvertTo(Path("brief.rtf"), Path("uit/brief.docx"));
            ADD_FAILURE() << c.Body.constData();
        } catch (const ELibreOfficeError& e) {
            EXPECT_TRUE(e.Message().contains(c.Error)) << e.Message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(Path("uit/brief.docx")));
    }
}

TEST_F(LibreOfficeStandInTest, MissingProgramIsNamed)
{
    // One is a path to a file that is not there, the other a bare name. Both have to come back in
    // the message exactly as they were given.
    for (const QString& program : {Path("nergens/soffice"), QStringLiteral("soffice-bestaat-niet")}) {
        const TLibreOffice office = Office(program);
        try {
            office.ConvertTo(Path("brief.rtf"), Path("uit/brief.docx"));
            ADD_FAILURE();
        } catch (const ELibreOfficeError& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("LibreOffice is niet gevonden (%1). Installeer LibreOffice "
                                     "(libreoffice-writer-nogui) of laat de instelling ms_word naar "
                                     "het programma wijzen.")
                          .arg(program));
        }
        EXPECT_FALSE(QFile::exists(Path("uit/brief.docx")));
    }
}

TEST_F(LibreOfficeStandInTest, DocumentsOpenThroughTheReplaceableOpener)
{
    QUrl opened;
    SetDocumentOpener([&](const QUrl& url) {
        opened = url;
        return true;
    });
    EXPECT_TRUE(OpenDocument(Path("brief.rtf")));
    // The opener refers to the local variable opened, so it is taken away before that variable is
    // gone.
    SetDocumentOpener(nullptr);
    EXPECT_EQ(opened, QUrl::fromLocalFile(Path("brief.rtf")));
}

} // namespace
