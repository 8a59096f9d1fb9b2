// File and folder helpers on real files in temporary folders.
#include "common/qorlibFiles.h"

#include "common/UserInteraction.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// Runs the naming, copying, deleting and text file helpers against real files. Each fixture case
// works in its own temporary folder, which goes away with the fixture; P makes a full path in it
// and Touch puts a one-byte file there. Steps within a case build on each other, since the files
// left by one step decide the next expected name or result. Cases that take write permission from
// a folder give it back at the end, or the temporary folder could not be cleaned up. The cases on
// names alone use no fixture.
class QorLibFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString P(const QString& name) const { return FDir.filePath(name); }
    // A failed ASSERT in a helper leaves only the helper; the calling test is marked as failed but
    // runs on.
    void Touch(const QString& name) { ASSERT_TRUE(WriteFileBytes(P(name), "x")); }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(QorLibFiles, UniqueNamesWithACounter)
{
    // A free name comes back unchanged; a counter is added only when the file exists.
    EXPECT_EQ(FreeFileNameFor(P("brief.docx")), P("brief.docx"));
    Touch("brief.docx");
    EXPECT_EQ(FreeFileNameFor(P("brief.docx")), P("brief (1).docx"));
    Touch("brief (1).docx");
    EXPECT_EQ(FreeFileNameFor(P("brief.docx")), P("brief (2).docx"));
    // A name that already carries a counter.
    EXPECT_EQ(FreeFileNameFor(P("brief (3).docx")), P("brief (3).docx"));
    Touch("brief (3).docx");
    // Counting goes on from the number in the name, so the result is (4) and not "brief (3)
    // (1).docx".
    EXPECT_EQ(FreeFileNameFor(P("brief (3).docx")), P("brief (4).docx"));
    // Here (1) is taken, and (2) is the first free number after it even though (3) exists.
    EXPECT_EQ(FreeFileNameFor(P("brief (1).docx")), P("brief (2).docx"));
}

TEST_F(QorLibFiles, UniqueNamesFollowTheFormWithoutBlank)
{
    Touch("nota.pdf");
    Touch("nota(1).pdf");
    Touch("nota(2).pdf");
    // The files already there have no blank before the counter, and the new name takes over that
    // form.
    EXPECT_EQ(FreeFileNameFor(P("nota.pdf")), P("nota(3).pdf"));
    // A counter in a folder name is not the file's counter.
    ASSERT_TRUE(QDir().mkpath(P("map (2)")));
    EXPECT_EQ(FreeFileNameFor(P("map (2)/a.txt")), P("map (2)/a.txt"));
}

TEST_F(QorLibFiles, UniqueNamesOverSeveralExtensions)
{
    Touch("rapport.pdf");
    // Taken when either extension exists; without KeepExt no extension is appended.
    EXPECT_EQ(MakeUniqueFileName(P("rapport"), {".doc", ".pdf"}, false), P("rapport (1)"));
    Touch("rapport (1).doc");
    // The name without its extension is tested against both listed extensions: "rapport" is taken
    // by the .pdf, "rapport (1)" by the .doc, so (2) is free. KeepExt then puts .docx back.
    EXPECT_EQ(MakeUniqueFileName(P("rapport.docx"), {".doc", ".pdf"}, true), P("rapport (2).docx"));
    EXPECT_EQ(MakeUniqueFileName(P("vrij.docx"), {".doc", ".pdf"}, true), P("vrij.docx"));
}

TEST(QorLibFileNames, SplitAndCheck)
{
    QString path, name, ext;
    // The name splits at the last dot, so "brief.v2" stays whole, and the path keeps its closing
    // slash.
    SplitFileName("/tmp/a.b/brief.v2.docx", path, name, ext);
    EXPECT_EQ(path, "/tmp/a.b/");
    EXPECT_EQ(name, "brief.v2");
    EXPECT_EQ(ext, ".docx");
    SplitFileName("geenext", path, name, ext);
    EXPECT_EQ(path, "");
    EXPECT_EQ(name, "geenext");
    EXPECT_EQ(ext, "");
    // A dot in a folder name does not start an extension.
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");

    // Each unwanted character becomes one underscore, so the length stays the same.
    EXPECT_EQ(MakeFileNameSafe("a<b>c:d\"e/f\\g|h?i*j'k.pdf"), "a_b_c_d_e_f_g_h_i_j_k.pdf");
    // "." and ".." name folders, so their dots are replaced too; "..pdf" below is an ordinary name
    // and is kept.
    EXPECT_EQ(MakeFileNameSafe(".."), "__");
    EXPECT_EQ(MakeFileNameSafe("."), "_");
    EXPECT_EQ(MakeFileNameSafe("a\nb\x01.txt"), "a_b_.txt");
    EXPECT_EQ(MakeFileNameSafe("..pdf"), "..pdf");
    // This variant replaces with "#" and leaves the apostrophe alone. For an empty name it returns
    // the message text itself as the result.
    EXPECT_EQ(MakeFileNameValid("a:b*c'd"), "a#b#c'd");
    EXPECT_EQ(MakeFileNameValid(""), "Value is empty");

    QString v = "ok.txt";
    EXPECT_EQ(CheckFileNameValue(v, true), "");
    v = "a?b:c";
    EXPECT_EQ(CheckFileNameValue(v, false), "Character '?' in value is not valid");
    EXPECT_EQ(v, "a?b:c");
    // With true the value is repaired in place, yet the message is still returned and names only
    // the first bad character. All of them are replaced: a?b:c becomes a_b_c.
    EXPECT_EQ(CheckFileNameValue(v, true), "Character '?' in value is not valid");
    EXPECT_EQ(v, "a_b_c");
    v.clear();
    // An empty value has nothing to repair, so true does not help.
    EXPECT_EQ(CheckFileNameValue(v, true), "Value is empty");
}

TEST(QorLibFileNames, FileInFolderStaysInside)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("docs");
    ASSERT_TRUE(QDir().mkpath(root + "/sub"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("outside")));
    // Two links inside root point outside it. A check on the text of the name alone would accept
    // both.
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), root + "/away"));
    // The target of this link does not exist. Writing through it would create the file outside
    // root, so a missing target must not count as harmless.
    ASSERT_TRUE(QFile::link(dir.filePath("outside/nothing.txt"), root + "/dangling.txt"));
    // An empty Error means the name is accepted. The folder "new" does not exist, so acceptance
    // does not depend on the file or its folder being there.
    const struct {
        const char* Name;
        bool Subfolders;
        const char* Error;
    } cases[] = {
        {"brief.rtf", false, ""},
        {"sub/brief.rtf", true, ""},
        {"new/brief.rtf", true, ""},
        {"sub/brief.rtf", false, "Character '/' in value is not valid"},
        {"", true, "Value is empty"},
        {"..", false, "Name '..' is not valid"},
        {".", false, "Name '.' is not valid"},
        {"sub/../../x", true, "Name 'sub/../../x' is not valid"},
        {"/etc/passwd", true, "Name '/etc/passwd' is not valid"},
        {"sub//x", true, "Name 'sub//x' is not valid"},
        {"a\\b", false, "Character '\\' in value is not valid"},
        {"sub/a:b", true, "Character ':' in value is not valid"},
        {"away/x.txt", true, "Name 'away/x.txt' leads outside its folder"},
        {"away", false, "Name 'away' leads outside its folder"},
        {"dangling.txt", false, "Name 'dangling.txt' leads outside its folder"},
    };
    for (const auto& c : cases) {
        // Starts with a marker text to show that path is written in both outcomes: the full path
        // on success, empty on refusal.
        QString path = QStringLiteral("unchanged");
        EXPECT_EQ(CheckFileInFolder(root, QString::fromLatin1(c.Name), c.Subfolders, path), c.Error)
            << c.Name;
        EXPECT_EQ(path, *c.Error ? QString() : root + u'/' + QString::fromLatin1(c.Name)) << c.Name;
    }
}

TEST_F(QorLibFiles, CopyFileChecked)
{
    QString error;
    // The missing source is reported by its own message, before anything happens to the target.
    EXPECT_FALSE(CopyFileChecked(P("geen"), P("doel"), error));
    EXPECT_EQ(error, QString("Kan bestand '%1' niet kopieren naar '%2': het bronbestand bestaat niet.")
                         .arg(P("geen"), P("doel")));

    ASSERT_TRUE(WriteFileBytes(P("bron.txt"), "nieuw"));
    ASSERT_TRUE(WriteFileBytes(P("doel.txt"), "oud"));
    EXPECT_TRUE(CopyFileChecked(P("bron.txt"), P("doel.txt"), error));
    // The text left by the failed call above must be cleared on success.
    EXPECT_EQ(error, "");
    EXPECT_EQ(ReadFileBytes(P("doel.txt")), "nieuw");

    // The same file written another way is refused and left alone.
    const QString other = FDir.path() + "/./sub/../bron.txt";
    // The folder has to exist, because the system resolves "sub/.." only through a real folder.
    ASSERT_TRUE(QDir().mkpath(P("sub")));
    // The two paths differ as text but name one file. Clearing the target before copying would
    // destroy the source.
    EXPECT_FALSE(CopyFileChecked(P("bron.txt"), other, error));
    EXPECT_EQ(error, QString("Kan bestand '%1' niet kopieren naar '%2', zij zijn namelijk gelijk")
                         .arg(P("bron.txt"), other));
    EXPECT_EQ(ReadFileBytes(P("bron.txt")), "nieuw");

    // A target that cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(P("ro")));
    ASSERT_TRUE(WriteFileBytes(P("ro/doel.txt"), "oud"));
    // Removing a file needs write permission on its folder, not on the file, so the folder is made
    // read-only.
    QFile::setPermissions(P("ro"), QFile::ReadOwner | QFile::ExeOwner);
    // This probe really deletes the file when it can, as for root. The refusal cannot be tested
    // then, and the block below is skipped.
    const bool removable = QFile(P("ro/doel.txt")).remove(); // root may still remove it
    if (!removable) {
        EXPECT_FALSE(CopyFileChecked(P("bron.txt"), P("ro/doel.txt"), error));
        EXPECT_EQ(error,
                  QString("Kan bestand '%1' niet vegen, wellicht is het in gebruik. \rSluit het programma "
                          "'%1' en probeer het opnieuw")
                      .arg(P("ro/doel.txt")));
        EXPECT_EQ(ReadFileBytes(P("ro/doel.txt")), "oud");
    }
    QFile::setPermissions(P("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A missing target folder is not created; the copy fails with the general message.
    EXPECT_FALSE(CopyFileChecked(P("bron.txt"), P("geenmap/doel.txt"), error));
    EXPECT_EQ(error,
              QString("Kan bestand '%1' niet kopieren naar '%2', controleer de paden, en of het doelbestand "
                      "niet 'readonly' is")
                  .arg(P("bron.txt"), P("geenmap/doel.txt")));
}

TEST_F(QorLibFiles, CopyFileOrShowErrorShowsTheText)
{
    // Collects messages instead of showing them, and the empty sink keeps them out of the log.
    auto headless = std::make_shared<THeadlessUserInteraction>();
    headless->SetLogSink([](const QString&) {});
    SetUserInteraction(headless);
    // The last argument only silences the message; the result is false either way.
    EXPECT_FALSE(CopyFileOrShowError(P("geen"), P("doel"), true));
    EXPECT_TRUE(headless->Messages().isEmpty());
    EXPECT_FALSE(CopyFileOrShowError(P("geen"), P("doel"), false));
    ASSERT_EQ(headless->Messages().size(), 1);
    EXPECT_TRUE(headless->Messages()[0].contains("het bronbestand bestaat niet."))
        << headless->Messages()[0].toStdString();
    // Takes this instance out again, so that messages of later tests do not end up in it.
    SetUserInteraction(nullptr);
}

TEST_F(QorLibFiles, CopyToUserFolder)
{
    ASSERT_TRUE(WriteFileBytes(P("sjabloon.docx"), "v1"));
    const QString target = P("werk");
    // The folder "werk" does not exist yet, so the copy has to create it. With a target given, the
    // folder name "x" plays no part in the path.
    EXPECT_EQ(CopyFileToUserFolder(P("sjabloon.docx"), "x", target), target + "/sjabloon.docx");
    EXPECT_EQ(ReadFileBytes(target + "/sjabloon.docx"), "v1");
    ASSERT_TRUE(WriteFileBytes(P("sjabloon.docx"), "v2"));
    // A closing slash on the target must not lead to a double slash in the result.
    EXPECT_EQ(CopyFileToUserFolder(P("sjabloon.docx"), "x", target + "/"), target + "/sjabloon.docx");
    EXPECT_EQ(ReadFileBytes(target + "/sjabloon.docx"), "v2"); // overwritten
    // Copying a file onto itself keeps it.
    EXPECT_EQ(CopyFileToUserFolder(target + "/sjabloon.docx", "x", target), target + "/sjabloon.docx");
    EXPECT_EQ(ReadFileBytes(target + "/sjabloon.docx"), "v2");
    // A missing source gives back its own path, not an empty text; CopyFileToUserFolderOnce below
    // answers the same case with an empty one.
    EXPECT_EQ(CopyFileToUserFolder(P("geen.docx"), "x", target), P("geen.docx"));
    // A failed copy is reported, not answered with a path to a stale file.
    ASSERT_TRUE(QDir().mkpath(target + "/bezet.docx/inhoud"));
    ASSERT_TRUE(WriteFileBytes(P("bezet.docx"), "x"));
    EXPECT_EQ(CopyFileToUserFolder(P("bezet.docx"), "x", target), "");

    ASSERT_TRUE(WriteFileBytes(P("eenmaal.txt"), "eerste"));
    EXPECT_EQ(CopyFileToUserFolderOnce(P("eenmaal.txt"), "x", target), target + "/eenmaal.txt");
    // The source changes between the two calls, so that a second copy would show in the content.
    ASSERT_TRUE(WriteFileBytes(P("eenmaal.txt"), "tweede"));
    EXPECT_EQ(CopyFileToUserFolderOnce(P("eenmaal.txt"), "x", target), target + "/eenmaal.txt");
    EXPECT_EQ(ReadFileBytes(target + "/eenmaal.txt"), "eerste"); // not copied again
    EXPECT_EQ(CopyFileToUserFolderOnce(P("nergens.txt"), "x", target), "");
}

TEST_F(QorLibFiles, UserAppFolder)
{
    // Test mode sends the standard locations to a separate place, which keeps the real data folder
    // of the user out of this test.
    QStandardPaths::setTestModeEnabled(true);
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = GetUserAppFolder("tempdoccreate");
    EXPECT_EQ(folder, base + "/tempdoccreate/");
    EXPECT_TRUE(QDir(folder).exists());
    ASSERT_TRUE(WriteFileBytes(P("doc.rtf"), "rtf"));
    // Without a target the named folder under the user's data location is used.
    EXPECT_EQ(CopyFileToUserFolder(P("doc.rtf"), "tempdoccreate", ""), folder + "doc.rtf");
    EXPECT_EQ(ReadFileBytes(folder + "doc.rtf"), "rtf");
    QDir(folder).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
}

TEST_F(QorLibFiles, DeletingFilesAndFolders)
{
    ASSERT_TRUE(QDir().mkpath(P("boom/sub/diep")));
    ASSERT_TRUE(QDir().mkpath(P("buiten")));
    // The set covers both cases of the extension, a file that does not match, two deeper levels, a
    // hidden file and a file outside the tree.
    for (const char* f : {"boom/a.tmp", "boom/b.TMP", "boom/c.doc", "boom/sub/d.tmp", "boom/sub/diep/e.tmp",
                          "boom/.verborgen", "buiten/behouden.tmp"})
        Touch(f);
    // A link into another folder is removed, never followed.
    ASSERT_TRUE(QFile::link(P("buiten"), P("boom/link")));

    DeleteFilesInFolder(P("boom"), "*.tmp", false);
    EXPECT_FALSE(QFile::exists(P("boom/a.tmp")));
    EXPECT_FALSE(QFile::exists(P("boom/b.TMP"))); // masks ignore case
    EXPECT_TRUE(QFile::exists(P("boom/c.doc")));
    EXPECT_TRUE(QFile::exists(P("boom/sub/d.tmp"))); // "sub" does not match the mask

    EXPECT_FALSE(IsFolderEmpty(P("boom/sub")));
    // A folder that does not exist counts as empty.
    EXPECT_TRUE(IsFolderEmpty(P("bestaat-niet")));
    ASSERT_TRUE(QDir().mkpath(P("leeg/kind")));
    EXPECT_FALSE(IsFolderEmpty(P("leeg"))); // an empty subfolder is something
    EXPECT_TRUE(IsFolderEmpty(P("leeg/kind")));

    // The hidden file and the link must go as well, or the folder itself could not be removed.
    EXPECT_TRUE(DeleteFolder(P("boom")));
    EXPECT_FALSE(QFileInfo::exists(P("boom")));
    EXPECT_TRUE(QFile::exists(P("buiten/behouden.tmp")));
    // Deleting a folder that is already gone is reported as false.
    EXPECT_FALSE(DeleteFolder(P("boom")));
    DeleteFilesInFolder("", "*.*", true); // never the working folder
}

TEST_F(QorLibFiles, DeleteFolderFailsWhenSomethingStays)
{
    ASSERT_TRUE(QDir().mkpath(P("vast/ro")));
    Touch("vast/ro/blijft.txt");
    // Without write permission on "ro" its file cannot be removed, and so neither can the folders
    // above it.
    QFile::setPermissions(P("vast/ro"), QFile::ReadOwner | QFile::ExeOwner);
    // Asks the system instead of trying to delete, because the file is still needed at the end.
    // For root access succeeds and the block is skipped.
    const bool canRemove =
        QFile(P("vast/ro/blijft.txt")).exists() && access(P("vast/ro").toLocal8Bit(), W_OK) == 0;
    if (!canRemove) {
        EXPECT_FALSE(DeleteFolder(P("vast")));
        EXPECT_TRUE(QFile::exists(P("vast/ro/blijft.txt")));
    }
    QFile::setPermissions(P("vast/ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(TryDeleteFile(P("vast/ro/blijft.txt")));
    EXPECT_FALSE(TryDeleteFile(P("vast/ro/blijft.txt")));
}

TEST_F(QorLibFiles, TextFiles)
{
    SaveStringToFileUtf8NoBom(P("u.txt"), QString::fromUtf8("één\r\ntwee"));
    // The é takes two bytes, no byte order mark comes first, and the line break is written
    // unchanged.
    EXPECT_EQ(ReadFileBytes(P("u.txt")), "\xC3\xA9\xC3\xA9n\r\ntwee");
    SaveStringToFile(P("a.txt"), QString::fromUtf8("café €"));
    // The ANSI form has one byte per character: é is E9 and € is 80.
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "caf\xE9 \x80");

    TStringList lines;
    lines.Add("blijft");
    LoadFileLinesUtf8(P("bestaat-niet.txt"), lines);
    // A missing file leaves the list as it was.
    EXPECT_EQ(lines.Count(), 1);
    ASSERT_TRUE(WriteFileBytes(P("bom.txt"), "\xEF\xBB\xBFr\xC3\xA9gel 1\nregel 2\n"));
    LoadFileLinesUtf8(P("bom.txt"), lines);
    // Loading replaces the old line and drops the byte order mark, and the last line break adds no
    // empty third line.
    EXPECT_EQ(lines.ToQStringList(), QStringList({QString::fromUtf8("régel 1"), "regel 2"}));

    // A file that cannot be written raises and leaves what was there.
    EXPECT_THROW(SaveStringToFile(P("geenmap/x.txt"), "x"), EFileError);
    // A folder with that name cannot be opened for writing.
    ASSERT_TRUE(QDir().mkpath(P("dir.txt")));
    EXPECT_THROW(SaveStringToFileUtf8NoBom(P("dir.txt"), "x"), EFileError);
}

TEST(QorLibFileNames, MimeTypes)
{
    // None of these files exists: the type follows from the extension alone, without regard to
    // case, and an unknown one falls back to plain bytes.
    EXPECT_EQ(GetFileMimeType("brief.pdf"), "application/pdf");
    EXPECT_EQ(GetFileMimeType("/x/BRIEF.DOCX"),
              "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    EXPECT_EQ(GetFileMimeType("a.txt"), "text/plain");
    EXPECT_EQ(GetFileMimeType("zonder"), "application/octet-stream");
}
