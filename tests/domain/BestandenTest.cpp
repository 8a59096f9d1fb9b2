// Files and folders: subject and person folders with and without a trailing separator, bare
// file names and the ones refused, opening by forced viewer or by the desktop's opener, the
// wait for a locked document, the digest of a file, template subject lines and the guarded
// removal of document folders.
#include "common/Exception.h"
#include "tests/domain/DomainUserTestBase.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Runs the file and folder functions behind Mod() against real files in a temporary folder, with
// roots and viewers taken from settings that a test writes before the call. SetUp puts a recorder
// in the place of the desktop's opener, so FOpened shows what would have gone to the desktop and
// in which order; TearDown takes it out again. Questions to the user are answered from the queue
// in FUser, or by an interaction object that a test installs itself.
class BestandenTest : public DomainUserTest {
protected:
    void SetUp() override
    {
        DomainUserTest::SetUp();
        // A skip or fatal failure ends only the base's SetUp, not this one, so it is checked here
        // before the opener is replaced.
        if (IsSkipped() || HasFatalFailure())
            return;
        TmodDataParent::SetDocumentOpener([this](void*, const QString& file) {
            FOpened << file;
            return true;
        });
    }
    void TearDown() override
    {
        // The opener is set on the class and its lambda holds this fixture, so it must go first; a
        // later call would write into a destroyed FOpened.
        TmodDataParent::SetDocumentOpener(nullptr);
        DomainUserTest::TearDown();
    }
    // Returns the path so that calls can be nested. EXPECT is used because ASSERT works only in
    // functions that return void.
    QString Make(const QString& path, const QByteArray& data = "inhoud")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(WriteFileBytes(path, data));
        return path;
    }
    QTemporaryDir FTemp;
    QStringList FOpened;
};
DOMAIN_SUITE(BestandenTest);

TEST_P(BestandenTest, SubjectAndPersonFoldersWithAndWithoutTrailingSeparator)
{
    for (const char* root : {"/data/docs", "/data/docs/"}) {
        SCOPED_TRACE(root);
        SetSetting("doelbestanden", root);
        // The pp folder fits id / 1000 + 1 in whole numbers: 999 gives 0 + 1, 1000 gives 1 + 1 and
        // 12345 gives 12 + 1.
        EXPECT_EQ(Mod().GetPersoonMap(1, 999), QStringLiteral("/data/docs/pp1/p999/"));
        EXPECT_EQ(Mod().GetPersoonMap(1, 1000), QStringLiteral("/data/docs/pp2/p1000/"));
        EXPECT_EQ(Mod().GetPersoonMap(1, 12345), QStringLiteral("/data/docs/pp13/p12345/"));
        EXPECT_EQ(Mod().GetSubjectPath(fixture::SubjectBedrijf), QStringLiteral("/data/docs/1/"));
    }
    // Each subject in the folder of its own area.
    SetSetting("doelbestanden", "/noord", fixture::GebiedNoord);
    EXPECT_EQ(Mod().GetSubjectPath(fixture::SubjectPersoon), QStringLiteral("/noord/2/"));
    EXPECT_EQ(Mod().GetPersoonMap(fixture::GebiedNoord, 5), QStringLiteral("/noord/pp1/p5/"));
    // An empty root gets no separator: the result is the relative 1/, not /1/ at the top of the
    // file system.
    SetSetting("doelbestanden", "");
    EXPECT_EQ(Mod().GetSubjectPath(fixture::SubjectBedrijf), QStringLiteral("1/"));
}

TEST_P(BestandenTest, BareFileNamesAndTheNamesRefused)
{
    SetSetting("doelbestanden", "/data/docs");
    // What precedes the last slash, backslash or drive colon is dropped, though on Linux the last
    // two are ordinary characters in a file name.
    for (const char* name :
         {"brief.docx", "/home/jan/brief.docx", "C:\\Documenten\\brief.docx", "D:brief.docx"})
        EXPECT_EQ(Mod().GetSubjectFileName(fixture::SubjectBedrijf, name),
                  QStringLiteral("/data/docs/1/brief.docx"))
            << name;
    // Reduced to their last part, /data/docs/1/.. and map\.. leave only the two dots and map/
    // leaves nothing. The last two names hold a control character.
    for (const QString& name :
         {QStringLiteral(""), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("/data/docs/1/.."),
          QStringLiteral("map\\.."), QStringLiteral("map/"), QStringLiteral("brief\n.docx"),
          QStringLiteral("a\x01.doc")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(Mod().GetSubjectFileName(fixture::SubjectBedrijf, name), EFileError);
    }
}

TEST_P(BestandenTest, ForcedViewersAndTheDesktopOpener)
{
    // The viewer writes what it received into a pipe; reading waits for it.
    const QString fifo = FTemp.filePath("viewer.fifo");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // The script prints its argument count and first argument, so a name split at its spaces would
    // show a count above 1. Its opening of the pipe blocks until there is a reader, so
    // OpenDocument has to return without waiting for the viewer to end.
    const QString viewer =
        Make(FTemp.filePath("viewer.sh"),
             QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '%1'\n").arg(fifo).toUtf8());
    QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetSetting("pdf_viewer", viewer);
    SetSetting("forceer_openen_pdf", "ja");
    // The spaces and the semicolon would mean something to a shell, and the upper-case extension
    // must still select the pdf settings.
    const QString file = FTemp.filePath("brief met spaties; echo x.PDF");
    EXPECT_TRUE(Mod().OpenDocument(1, nullptr, file));
    // Without O_NONBLOCK this open would hang if the viewer never started; the waiting is left to
    // poll, which gives up after 20 seconds.
    const int fd = open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    pollfd p{fd, POLLIN, 0};
    QByteArray got;
    while (poll(&p, 1, 20000) > 0) {
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Zero means that the script has closed its end, so the text is complete.
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    close(fd);
    EXPECT_EQ(QString::fromUtf8(got), QStringLiteral("1|") + file);
    EXPECT_TRUE(FOpened.isEmpty());

    // The setting is compared exactly; other types and unset viewers go to the desktop's opener.
    SetSetting("forceer_openen_pdf", "Ja");
    SetSetting("forceer_openen_tif", "ja");
    SetSetting("tif_viewer", FTemp.filePath("bestaat-niet"));
    EXPECT_TRUE(Mod().OpenDocument(1, nullptr, "/x/a.pdf"));
    EXPECT_TRUE(Mod().OpenDocument(1, nullptr, "/x/b.docx"));
    EXPECT_TRUE(Mod().OpenDocument(1, nullptr, "/x/c.msg"));
    EXPECT_EQ(FOpened, (QStringList{"/x/a.pdf", "/x/b.docx", "/x/c.msg"}));
    // A viewer that cannot be started is reported, not passed to another program.
    EXPECT_FALSE(Mod().OpenDocument(1, nullptr, "/x/d.TIFF"));
    // Still three: d.TIFF fell under the tif settings in spite of its capitals and second F, and
    // was not handed to the desktop's opener.
    EXPECT_EQ(FOpened.size(), 3);
}

// Answers the dialog once with Retry after the office suite has closed the document.
class TClosesTheDocument : public TUserInteraction {
public:
    explicit TClosesTheDocument(QString lock) : FLock(std::move(lock)) {}
    TModalResult MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons buttons) override
    {
        Texts << text;
        EXPECT_TRUE(buttons.Contains(mbRetry) && buttons.Contains(mbCancel));
        // The lock disappears while the question is open, so the check after Retry finds the
        // document free.
        QFile::remove(FLock);
        return mrRetry;
    }
    QString FLock;
    QStringList Texts;
};

TEST_P(BestandenTest, LockedDocumentsAskUntilFreeOrCancelled)
{
    EXPECT_FALSE(Mod().DocIsAccessible(FTemp.filePath("ontbreekt.docx")));
    const QString doc = Make(FTemp.filePath("brief.docx"));
    EXPECT_TRUE(Mod().DocIsAccessible(doc));
    EXPECT_TRUE(FUser->Messages().isEmpty());

    // LibreOffice marks an open document with a file beside it named .~lock. plus the document's
    // name plus #.
    const QString lock = Make(FTemp.filePath(".~lock.brief.docx#"));
    FUser->QueueAnswer(mrCancel);
    EXPECT_FALSE(Mod().DocIsAccessible(doc));
    ASSERT_EQ(FUser->Messages().size(), 1);
    EXPECT_TRUE(FUser->Messages()[0].contains(
        QStringLiteral(
            "Het document %1 is in gebruik. Sluit het programma waarin het geopend is af en probeer het "
            "nogmaals.")
            .arg(doc)))
        << FUser->Messages()[0].toStdString();

    const QString rtf = Make(FTemp.filePath("brief.rtf"));
    auto closes = std::make_shared<TClosesTheDocument>(Make(FTemp.filePath(".~lock.brief.rtf#")));
    SetUserInteraction(closes);
    EXPECT_TRUE(Mod().DocIsAccessible(rtf));
    ASSERT_EQ(closes->Texts.size(), 1);
    EXPECT_TRUE(closes->Texts[0].contains(QStringLiteral("Sluit LibreOffice af")));
    // The lock of brief.docx is still there, so a check looks at its own document's lock and does
    // not clear others.
    EXPECT_TRUE(QFile::exists(lock));
}

TEST_P(BestandenTest, DigestOfTheRawBytesAndSubjectLinesOfTemplates)
{
    EXPECT_EQ(Mod().GetMD5(FTemp.filePath("ontbreekt")), QString());
    EXPECT_EQ(Mod().GetMD5(Make(FTemp.filePath("abc.txt"), "abc")),
              QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    // Bytes that are no text still count, each one.
    const QString bin = Make(FTemp.filePath("a.bin"), QByteArray("\x00\xff\r\n", 4));
    const QString before = Mod().GetMD5(bin);
    // FF and FE are both invalid in UTF-8; read as text they could become the same replacement
    // character and give equal digests.
    Make(bin, QByteArray("\x00\xfe\r\n", 4));
    EXPECT_NE(Mod().GetMD5(bin), before);
    // Here only the carriage return is gone, which a reader that translates line ends would not
    // notice.
    Make(bin, QByteArray("\x00\xff\n", 3));
    EXPECT_NE(Mod().GetMD5(bin), before);

    Exec(QStringLiteral(
        "INSERT INTO DOCUMENTBESCHRIJVING (NAAM, GEBIEDNR, ONDERWERP) VALUES ('Brief.docx', 1, "
        "'Uw aanvraag')"));
    Exec(QStringLiteral(
        "INSERT INTO DOCUMENTBESCHRIJVING (NAAM, GEBIEDNR, ONDERWERP) VALUES ('twee.docx', 1, 'A')"));
    Exec(QStringLiteral(
        "INSERT INTO DOCUMENTBESCHRIJVING (NAAM, GEBIEDNR, ONDERWERP) VALUES ('twee.docx', 2, 'B')"));
    EXPECT_EQ(Mod().GetOnderwerp("brief.DOCX"), QStringLiteral("Uw aanvraag"));
    // Two areas hold different lines for this name and the call gives no area, so neither is
    // chosen.
    EXPECT_EQ(Mod().GetOnderwerp("twee.docx"), QString());
    EXPECT_EQ(Mod().GetOnderwerp("geen.docx"), QString());
}

TEST_P(BestandenTest, FoldersAreRemovedOnlyStrictlyBelowAnAbsoluteRoot)
{
    const QString root = FTemp.filePath("docs");
    // Cutting the last part turns the file's path into its folder, without a trailing separator.
    const QString subject = Make(root + "/1/brief.docx").section(u'/', 0, -2);
    const QString outside = Make(FTemp.filePath("elders/blijft.txt")).section(u'/', 0, -2);
    QFile::link(outside, root + "/link");

    struct Case {
        QString Setting;
        QString Folder;
    };
    // The cases are an empty, relative or bare / root, the root itself, a folder beside it, one
    // reached through .., a relative folder, and a root equal to the subject's folder.
    for (const Case& c : {Case{"", subject}, Case{"docs", subject}, Case{"/", subject}, Case{"//", subject},
                          Case{root, root}, Case{root + "/", root}, Case{root, outside},
                          Case{root, root + "/../elders"}, Case{root, "1"}, Case{root + "/1", subject}}) {
        SCOPED_TRACE((c.Setting + " -> " + c.Folder).toStdString());
        SetSetting("doelbestanden", c.Setting);
        EXPECT_THROW(Mod().DeleteDocumentFolder(1, c.Folder), EFileError);
        EXPECT_TRUE(QFile::exists(subject + "/brief.docx"));
        EXPECT_TRUE(QFile::exists(outside + "/blijft.txt"));
    }
    SetSetting("doelbestanden", root);
    // A link below the root is not followed.
    EXPECT_FALSE(Mod().DeleteDocumentFolder(1, root + "/link"));
    EXPECT_TRUE(QFile::exists(outside + "/blijft.txt"));
    // A folder that does not exist gives false, whereas the forbidden ones above raise.
    EXPECT_FALSE(Mod().DeleteDocumentFolder(1, root + "/2"));
    EXPECT_TRUE(Mod().DeleteDocumentFolder(1, subject + "/"));
    EXPECT_FALSE(QFile::exists(subject));
    EXPECT_TRUE(QDir(root).exists());
}

} // namespace
