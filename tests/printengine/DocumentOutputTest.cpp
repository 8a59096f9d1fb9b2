// The filler's choice of files (letter or mail, variants, usedot, extensions, unique names),
// its two questions under offscreen, and the output step: saved, converted and put into a
// Word template by real LibreOffice, printed through QPrinter, with LibreOffice missing or
// hanging, and a document the desktop does not open.
#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/uDocXPackage.h"
#include "platform/uLibreOffice.h"
#include "printengine/fmMailOrLetter.h"
#include "tests/printengine/PrintEngineTestBase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPdfDocument>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace testsupport;

namespace {

// The fixed moment behind the 20240402 in the expected target names.
const TDateTime OutputNow = EncodeDateTime(2024, 4, 2, 10, 30, 0, 0);

// Answers the questions as a test sets them and records what was asked.
class TScriptedKeuzes : public TUitvoerKeuzes {
public:
    bool VraagMail() override
    {
        // Counted as well as answered, so that a test can tell "not asked" from "asked, and the
        // answer was no".
        ++MailQuestions;
        return Mail;
    }
    int KiesVariant(const QStringList& Lines) override
    {
        VariantLines = Lines;
        return Variant;
    }
    bool Mail = false;
    // An index into the offered lines: 0 is the first, "Standaard", and -1 stands for a cancelled
    // choice.
    int Variant = 0;
    int MailQuestions = 0;
    QStringList VariantLines;
};

// Runs Act on the first shown dialog of type T once it shows (the dialog runs its own loop).
template <class T> void WhenShown(std::function<void(T*)> Act)
{
    // Has to be called before the dialog is opened, because opening it blocks the caller; the
    // timer then fires inside the dialog's own loop. If no such dialog appears, the timer keeps
    // running and would act on a later one of the same type.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, Act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<T*>(w); d && d->isVisible()) {
                // Stopped before Act, which may handle events itself and would otherwise be
                // started a second time. The timer is deleted later because this code still runs
                // inside its signal.
                timer->stop();
                timer->deleteLater();
                // Act may close the dialog, so the loop over the windows is left right after it.
                Act(d);
                return;
            }
    });
    timer->start();
}

// Unpacks the whole package into a temporary folder and reads one part. A part that is missing
// gives an empty array, on which a contains() check simply fails.
QByteArray ZipEntry(const QString& Docx, const QString& Entry)
{
    QTemporaryDir dir;
    UnpackDocX(Docx, dir.path());
    QFile f(dir.path() + u'/' + Entry);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A Word template by hand: "Kop", the word doemaarhier, "Voet".
void WriteTemplateDocx(const QString& Path)
{
    QTemporaryDir dir;
    // ASSERT_TRUE leaves only this lambda when it fails, so the parts after it are still written
    // and the test itself goes on.
    auto put = [&](const QString& Name, const QByteArray& Text) {
        QDir().mkpath(QFileInfo(dir.path() + u'/' + Name).path());
        QFile f(dir.path() + u'/' + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    };
    // The content type of the main part is the template one, which sets a .dotx apart from an
    // ordinary .docx.
    put(QStringLiteral("[Content_Types].xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
        "Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml\"/></"
        "Types>");
    put(QStringLiteral("_rels/.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>");
    // The word doemaarhier has a paragraph to itself between the two fixed texts. The template
    // tests expect the letter in that place and the word gone.
    put(QStringLiteral("word/document.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        "<w:p><w:r><w:t>Kop van de gemeente</w:t></w:r></w:p><w:p><w:r><w:t>doemaarhier</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>Voet van de gemeente</w:t></w:r></w:p></w:body></w:document>");
    PackDocX(dir.path(),
             {QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
              QStringLiteral("word/document.xml")},
             Path);
}

// Surrounds the filler with predictable parts: a fixed clock for the dates in names, scripted
// answers instead of dialogs, and a headless interaction that collects messages. A test writes its
// source pieces and settings, names the source, lets MaakNamenBestanden work out both paths, and
// then calls GenerateDocument with the result.
class PrintOutputTest : public PrintEngineTest {
public:
    void SetUp() override
    {
        PrintEngineTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so this one
        // has to check for itself whether there is a module to work with.
        if (!FMod)
            return;
        SetClock(std::make_shared<TFixedClock>(OutputNow));
        FKeuzes = std::make_shared<TScriptedKeuzes>();
        SetUitvoerKeuzes(FKeuzes);
        FHeadless = std::make_shared<THeadlessUserInteraction>();
        // The empty sink drops the log lines; the tests read what was said through Messages().
        FHeadless->SetLogSink([](const QString&) {});
        SetUserInteraction(FHeadless);
        FFiller->SetZaakNr(fixture::ZaakLopend);
        FFiller->SetProdukttypenr(1);
    }
    void TearDown() override
    {
        // The factory is set for the whole process, so one left by a print test would also serve
        // the tests that follow.
        SetPrinterFactory(nullptr);
        // A test may have given its interaction a sink that refers to its own local variables, and
        // those are gone by now. A new one takes its place before the base class cleans up.
        SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
        PrintEngineTest::TearDown();
    }
    // Also for settings the schema does not deliver (ms_word, executemacro, the macro's).
    void Setting(const QString& Name, const QString& Value)
    {
        if (Int(QStringLiteral("SELECT COUNT(*) FROM INSTELLING WHERE NAAM = '%1'").arg(Name)) == 0) {
            // COALESCE makes the first number 1 when the table is empty.
            const int id = Int(QStringLiteral("SELECT COALESCE(MAX(INSTELLINGID), 0) + 1 FROM INSTELLING"));
            // Both places of %2 are filled by the same arg(), so the name serves as description
            // too. It goes into the SQL as it is and must not contain a quote.
            Exec(QStringLiteral(
                     "INSERT INTO INSTELLING (INSTELLINGID, NAAM, BESCHRIJVING, WAARDE, TYPEWAARDE, PAPAID) "
                     "VALUES (%1, '%2', '%2', '', 'string', -1)")
                     .arg(id)
                     .arg(Name));
            // The row for the area gets a number composed of both: area 2 and setting 57 would
            // give 200057. This stays unique as long as setting numbers remain below 100000.
            Exec(QStringLiteral(
                     "INSERT INTO GEBIEDINST (GEBIEDINSTID, GEBIEDNR, INSTELLINGNR, WAARDE) VALUES (%1, %2, "
                     "%3, '')")
                     .arg(fixture::GebiedCentrum * 100000 + id)
                     .arg(fixture::GebiedCentrum)
                     .arg(id));
        }
        SetSetting(Name, Value, fixture::GebiedCentrum);
        Db().CommitRetaining();
    }
    // A stand-in LibreOffice: a shell script of the test's own.
    QString FakeOffice(const QString& Script)
    {
        const QString path = FDir.filePath(QStringLiteral("nep-soffice"));
        QFile f(path);
        // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n" + Script + "\n").toUtf8());
        // Closed by hand, so that the script is written out and free to be run before its path is
        // handed over.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    std::shared_ptr<TScriptedKeuzes> FKeuzes;
    std::shared_ptr<THeadlessUserInteraction> FHeadless;
};
PRINTENGINE_SUITE(PrintOutputTest);

TEST_P(PrintOutputTest, NamesFromSettingsAndFiles)
{
    struct Case {
        const char* Label;
        QStringList Files;
        // Laid over the defaults that the loop puts back for each case, so a case names only what
        // differs.
        QList<QPair<QString, QString>> Settings;
        bool AskMail;
        // The answer that waits in case the question is asked. "both, not asked" sets it to true
        // while expecting the letter, which shows that it is then ignored.
        bool AnswerMail;
        int Variant;
        // Relative to the source folder. For a variant it is the chosen file, while the target
        // keeps the plain name: brief__lang.rtf still gives brief_20240402.rtf.
        QString Bron;
        QString Doel; // in the subject's folder
        int MailQuestions;
        QString UsedDot;
    };
    const QString rtf = RtfDoc(QStringLiteral("x"));
    // A target is the base name, the date and an extension. A letter stays .rtf unless
    // produceer_rtf is "nee", executemacro is "ja" or the source holds a usedot; then it is .doc,
    // or .docx with gebruik_van_docx_extensie. A mail is .msg, or .txt with usesmtp.
    const QList<Case> cases = {
        {"letter only", {"brief.rtf"}, {}, true, false, 0, "brief.rtf", "brief_20240402.rtf", 0, ""},
        {"both, asked, mail",
         {"brief.rtf", "brief.txt"},
         {},
         true,
         true,
         0,
         "brief.txt",
         "brief_20240402.msg",
         1,
         ""},
        {"both, asked, letter",
         {"brief.rtf", "brief.txt"},
         {},
         true,
         false,
         0,
         "brief.rtf",
         "brief_20240402.rtf",
         1,
         ""},
        {"both, not asked",
         {"brief.rtf", "brief.txt"},
         {},
         false,
         true,
         0,
         "brief.rtf",
         "brief_20240402.rtf",
         0,
         ""},
        {"text only", {"brief.txt"}, {}, true, false, 0, "brief.txt", "brief_20240402.msg", 0, ""},
        {"text only, smtp",
         {"brief.txt"},
         {{"usesmtp", "ja"}},
         true,
         false,
         0,
         "brief.txt",
         "brief_20240402.txt",
         0,
         ""},
        {"word target",
         {"brief.rtf"},
         {{"produceer_rtf", "nee"}},
         false,
         false,
         0,
         "brief.rtf",
         "brief_20240402.doc",
         0,
         ""},
        {"docx target",
         {"brief.rtf"},
         {{"produceer_rtf", "nee"}, {"gebruik_van_docx_extensie", "ja"}},
         false,
         false,
         0,
         "brief.rtf",
         "brief_20240402.docx",
         0,
         ""},
        {"macro",
         {"brief.rtf"},
         {{"executemacro", "ja"}},
         false,
         false,
         0,
         "brief.rtf",
         "brief_20240402.doc",
         0,
         ""},
        {"usedot",
         {"usedot.rtf"},
         {},
         false,
         false,
         0,
         "usedot.rtf",
         "usedot_20240402.doc",
         0,
         "C:\\sjablonen\\a.dot"},
        {"usedot overridden",
         {"usedot.rtf"},
         {{"overschrijf_usedot", "b.dotx"}},
         false,
         false,
         0,
         "usedot.rtf",
         "usedot_20240402.doc",
         0,
         "b.dotx"},
        {"variants, standard",
         {"brief.rtf", "brief__kort.rtf", "brief__lang.rtf"},
         {},
         false,
         false,
         0,
         "brief.rtf",
         "brief_20240402.rtf",
         0,
         ""},
        {"variants, lang",
         {"brief.rtf", "brief__kort.rtf", "brief__lang.rtf"},
         {},
         false,
         false,
         2,
         "brief__lang.rtf",
         "brief_20240402.rtf",
         0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // Files of the case before would change the choice: a brief.txt left behind would turn a
        // plain letter into a question about mail.
        QDir(Bron()).removeRecursively();
        QDir().mkpath(Bron());
        // Only usedot.rtf gets the mark. The backslashes are escaped twice, once for C++ and once
        // for RTF, so the file holds C:\\sjablonen\\a.dot and the name read from it is
        // C:\sjablonen\a.dot.
        for (const QString& f : c.Files)
            WritePiece(f, f == QLatin1String("usedot.rtf")
                              ? RtfDoc(QStringLiteral("<usedot>C:\\\\sjablonen\\\\a.dot</usedot>x"))
                              : rtf);
        // Settings live in the database and outlast a case, so all five go back to their defaults
        // first: produceer_rtf to "ja" and the others to empty.
        for (const char* s :
             {"usesmtp", "produceer_rtf", "gebruik_van_docx_extensie", "executemacro", "overschrijf_usedot"})
            Setting(QLatin1String(s), QLatin1String(s) == QLatin1String("produceer_rtf") ? "ja" : "");
        for (const auto& s : c.Settings)
            Setting(s.first, s.second);
        FKeuzes->Mail = c.AnswerMail;
        FKeuzes->Variant = c.Variant;
        FKeuzes->MailQuestions = 0;
        FKeuzes->VariantLines.clear();
        // The filler is always asked for the .rtf, also where only brief.txt exists; finding the
        // text file instead is part of what is tested.
        FFiller->SetBronDocument(QFileInfo(c.Files.first()).completeBaseName() + QStringLiteral(".rtf"));
        FFiller->MaakNamenBestanden(QString(), c.AskMail, QString());
        EXPECT_EQ(FFiller->BronDocument(), Bron() + c.Bron);
        EXPECT_EQ(FFiller->DoelDocument(), SubjectFolder() + c.Doel);
        EXPECT_EQ(FKeuzes->MailQuestions, c.MailQuestions);
        EXPECT_EQ(FFiller->UsedDotFile(), c.UsedDot);
        // Only the variant cases have three files. The standard comes first, and the other lines
        // are the part of the name after the double underscore.
        if (c.Files.size() == 3) {
            EXPECT_EQ(FKeuzes->VariantLines, (QStringList{"Standaard", "kort", "lang"}));
        }
    }
    // Two runs a day: the second target counts on; a file of any of the six kinds counts.
    QDir().mkpath(SubjectFolder());
    // From here on the files, settings and answer of the last case still count: three variants,
    // with lang chosen. Another case at the end of the table would change what the checks below
    // start from. The existing file is a .pdf, yet it makes the .rtf target move on to "(1)".
    WriteFile(SubjectFolder() + QStringLiteral("brief_20240402.pdf"), QStringLiteral("x"));
    FFiller->SetBronDocument(QStringLiteral("brief.rtf"));
    FFiller->MaakNamenBestanden(QString(), false, QString());
    EXPECT_EQ(FFiller->DoelDocument(), SubjectFolder() + "brief_20240402 (1).rtf");
    // A forced folder and a given name.
    FFiller->SetBronDocument(QStringLiteral("brief.rtf"));
    FFiller->MaakNamenBestanden(QStringLiteral("brief"), false, FDir.filePath(QStringLiteral("elders")));
    // No number is added here although the subject's folder has a brief_20240402.pdf: names are
    // compared within the folder the target goes to.
    EXPECT_EQ(FFiller->DoelDocument(), FDir.filePath(QStringLiteral("elders/brief_20240402.rtf")));
    // A cancelled variant stops in words of its own.
    FKeuzes->Variant = -1;
    FFiller->SetBronDocument(QStringLiteral("brief.rtf"));
    try {
        FFiller->MaakNamenBestanden(QString(), false, QString());
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(MessageOf(e), "Er is geen variant van brief.rtf gekozen; er is geen document gemaakt");
    }
    // Neither an RTF nor a Word file.
    FFiller->SetBronDocument(QStringLiteral("geen.rtf"));
    try {
        FFiller->MaakNamenBestanden(QString(), false, QString());
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // The .rtf was asked for, but the message names the .doc, with the full path of the source
        // folder.
        EXPECT_EQ(MessageOf(e), Bron() + "geen.doc niet gevonden");
    }
}

// A plain TEST, since UseDotIn works on the text alone and needs no filler or database.
TEST(PrintUseDot, SecondPairCountsAndEscapesGo)
{
    // A name counts only between a start mark and an end mark that follows it, so a missing end
    // and a pair in the wrong order both give an empty name. With two pairs, b.dot is taken.
    struct Case {
        const char* Text;
        const char* Dot;
    } cases[] = {
        {"x<usedot>a.dot</usedot>y", "a.dot"},
        {"<usedot>a.dot</usedot> en <usedot>b.dot</usedot>", "b.dot"},
        {"<usedot>zonder eind", ""},
        {"</usedot>a<usedot>", ""},
        {"niets", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UseDotIn(QLatin1String(c.Text)), QLatin1String(c.Dot)) << c.Text;
}

TEST_P(PrintOutputTest, ReadUseDotUnescapesAndTakesTheOverride)
{
    // The file holds C:\\dot, a line break and \\brief.dot. A bare line break is no text in RTF
    // and falls away, and each double backslash becomes one, which leaves C:\dot\brief.dot.
    WritePiece(QStringLiteral("u.rtf"),
               QStringLiteral("{\\rtf1 <usedot>C:\\\\dot\r\n\\\\brief.dot</usedot>}"));
    EXPECT_EQ(FFiller->ReadUseDot(Bron() + "u.rtf"), "C:\\dot\\brief.dot");
    // A missing source gives an empty name and no error.
    EXPECT_EQ(FFiller->ReadUseDot(Bron() + "ontbreekt.rtf"), "");
    Setting(QStringLiteral("overschrijf_usedot"), QStringLiteral("ander.dotx"));
    EXPECT_EQ(FFiller->ReadUseDot(Bron() + "u.rtf"), "ander.dotx");
    // a yes/no value names no template
    Setting(QStringLiteral("overschrijf_usedot"), QStringLiteral("nee"));
    EXPECT_EQ(FFiller->ReadUseDot(Bron() + "u.rtf"), "C:\\dot\\brief.dot");
}

TEST_P(PrintOutputTest, BothDialogsAsTheUserAnswersThem)
{
    QWidget main;
    main.resize(800, 600);
    main.show();
    TDialoogKeuzes keuzes(&main);
    QString grabbed;
    // Set up before VraagMail, which does not return until the form is closed; the checks and the
    // click run while it waits.
    WhenShown<TfrmMailOrLetter>([&](TfrmMailOrLetter* form) {
        EXPECT_EQ(form->windowTitle(), "Brief of e-mail?");
        // Grabbed before the click, because the click closes the form.
        form->grab().save(FDir.filePath(QStringLiteral("brief-of-email.png")));
        grabbed = FDir.filePath(QStringLiteral("brief-of-email.png"));
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btnEmail")), Qt::LeftButton);
    });
    EXPECT_TRUE(keuzes.VraagMail());
    WhenShown<TfrmMailOrLetter>([&](TfrmMailOrLetter* form) {
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btnBrief")), Qt::LeftButton);
    });
    EXPECT_FALSE(keuzes.VraagMail());
    WhenShown<TfrmSelectVariant>([&](TfrmSelectVariant* form) {
        EXPECT_EQ(form->windowTitle(), "selecteer een document");
        EXPECT_EQ(form->List()->currentRow(), 0);
        form->grab().save(FDir.filePath(QStringLiteral("variant.png")));
        QListWidgetItem* lang = form->List()->item(2);
        // The rectangle is in coordinates of the viewport, so the mouse events go to the viewport
        // and not to the list itself. Row 2 is "lang", the number expected from KiesVariant.
        const QRect r = form->List()->visualItemRect(lang);
        // a double click is a press, a release and the double click
        QTest::mouseClick(form->List()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(form->List()->viewport(), Qt::LeftButton, {}, r.center());
    });
    EXPECT_EQ(keuzes.KiesVariant({"Standaard", "kort", "lang"}), 2);
    // Closing the form without a choice has to give -1, the value that the filler takes as
    // cancelled.
    WhenShown<TfrmSelectVariant>([&](TfrmSelectVariant* form) { form->reject(); });
    EXPECT_EQ(keuzes.KiesVariant({"Standaard", "kort"}), -1);
    // When the variable names an existing folder, the pictures outlive the temporary one.
    // QFile::copy does not overwrite, so pictures of an earlier run have to be removed first.
    if (const QString keep = qEnvironmentVariable("JOVIK_KEEP_GRABS"); !keep.isEmpty()) {
        QFile::copy(FDir.filePath(QStringLiteral("brief-of-email.png")), keep + "/brief-of-email.png");
        QFile::copy(FDir.filePath(QStringLiteral("variant.png")), keep + "/variant.png");
    }
}

TEST_P(PrintOutputTest, MailGoesToTheMailWindow)
{
    WritePiece(QStringLiteral("mail.txt"), QStringLiteral("Beste <subject.naam>"));
    Setting(QStringLiteral("usesmtp"), QStringLiteral("ja"));
    FFiller->SetBronDocument(QStringLiteral("mail.txt"));
    FFiller->MaakNamenBestanden(QString(), true, QString());
    ASSERT_TRUE(FFiller->GenerateDocument(FFiller->BronDocument(), QString()));
    ASSERT_EQ(FMails.size(), 1);
    EXPECT_TRUE(FMails[0].DontOpen);
    EXPECT_EQ(FMails[0].SubjectID, fixture::SubjectBedrijf);
    EXPECT_EQ(FMails[0].ZaakID, fixture::ZaakLopend);
    // The field in the source has been filled in by the time the mail window gets the text.
    EXPECT_EQ(FMails[0].Text, "Beste Caf\u00e9 De Hoek");
    EXPECT_EQ(FMails[0].Target, SubjectFolder() + "mail_20240402.txt");
    // The mail window has the text, so the .txt target must not be opened on the desktop as well.
    EXPECT_TRUE(FOpened.isEmpty());
    // Without a coupled mail window nothing claims to be sent.
    SetMailVensterFactory(nullptr);
    EXPECT_THROW(FFiller->GenerateDocument(FFiller->BronDocument(), QString()), ETekstproductie);
}

TEST_P(PrintOutputTest, RtfTargetOpenedUnlessAnArchiveTakesIt)
{
    WritePiece(QStringLiteral("brief.rtf"), RtfDoc(QStringLiteral("x")));
    FFiller->SetDoSave(false);
    // MaakNamenBestanden replaces the bare source name with a full path, so each run sets the bare
    // name again. Earlier targets stay in the folder, and each run therefore gets a new name to
    // check for.
    auto make = [&] {
        FOpened.clear();
        FFiller->SetBronDocument(QStringLiteral("brief.rtf"));
        FFiller->MaakNamenBestanden(QString(), false, QString());
        EXPECT_TRUE(FFiller->GenerateDocument(FFiller->BronDocument(), QString()));
        EXPECT_TRUE(QFileInfo::exists(FFiller->DoelDocument()));
    };
    make();
    EXPECT_EQ(FOpened, QStringList{FFiller->DoelDocument()});
    Setting(QStringLiteral("corsa_koppeling"), QStringLiteral("ja"));
    Setting(QStringLiteral("corsa_doc_open"), QStringLiteral("nee"));
    make();
    EXPECT_TRUE(FOpened.isEmpty());
    // Switched off before the next coupling is tried, so that the empty list below can be due to
    // that coupling alone.
    Setting(QStringLiteral("corsa_koppeling"), QStringLiteral("nee"));
    Setting(QStringLiteral("squit_koppeling_aan"), QStringLiteral("ja"));
    Setting(QStringLiteral("squit_doc_plaatsen_in_sxo"), QStringLiteral("ja"));
    make();
    EXPECT_TRUE(FOpened.isEmpty());
    // Off again as well, which leaves SetDontOpen as the only reason not to open the document.
    Setting(QStringLiteral("squit_koppeling_aan"), QStringLiteral("nee"));
    FFiller->SetDontOpen(true);
    make();
    EXPECT_TRUE(FOpened.isEmpty());
}

TEST_P(PrintOutputTest, DocumentThatDoesNotOpenIsToldOnce)
{
    QStringList shown;
    // Replaces the empty sink of SetUp, so that the lines can be compared exactly as they are
    // told.
    FHeadless->SetLogSink([&](const QString& Line) { shown << Line; });
    SetDocumentOpener([](const QUrl&) { return false; });
    WritePiece(QStringLiteral("brief.rtf"), RtfDoc(QStringLiteral("x")));
    FFiller->SetDoSave(false);
    // Both roads that open an RTF letter: the word processor's (open_word_met_ole) and the shell's.
    for (const char* ole : {"ja", "nee"}) {
        SCOPED_TRACE(ole);
        Setting(QStringLiteral("open_word_met_ole"), QLatin1String(ole));
        // Each round starts with an empty list. Comparing the whole list then catches a second
        // message as well as a missing one.
        shown.clear();
        FFiller->SetBronDocument(QStringLiteral("brief.rtf"));
        FFiller->MaakNamenBestanden(QString(), false, QString());
        ASSERT_TRUE(FFiller->GenerateDocument(FFiller->BronDocument(), QString()));
        EXPECT_TRUE(QFileInfo::exists(FFiller->DoelDocument()));
        EXPECT_EQ(shown, QStringList{"Error: Kan het document " + FFiller->DoelDocument() + " niet openen."});
    }
    // A file that is not there is not handed to the desktop at all.
    SetDocumentOpener([this](const QUrl& Url) {
        // This opener would succeed and leave a trace, so an empty FOpened shows that it was not
        // called.
        FOpened << Url.toLocalFile();
        return true;
    });
    shown.clear();
    const QString weg = FDir.filePath(QStringLiteral("weg.rtf"));
    FFiller->OpenInWord(weg, false);
    EXPECT_EQ(shown, QStringList{"Error: Kan het document " + weg + " niet openen."});
    EXPECT_TRUE(FOpened.isEmpty());
}

TEST_P(PrintOutputTest, WithoutLibreOfficeConversionShowsItAndKeepsTheRtf)
{
    WritePiece(QStringLiteral("brief.rtf"), RtfDoc(QStringLiteral("x")));
    // The letter is made as RTF and converted afterwards, so a failing conversion still leaves a
    // usable document: GenerateDocument returns true and the target keeps its .rtf name.
    Setting(QStringLiteral("converteer_rtf_naar_doc"), QStringLiteral("ja"));
    const QString missing = FDir.filePath(QStringLiteral("geen/soffice"));
    Setting(QStringLiteral("ms_word"), missing);
    FFiller->SetDoSave(false);
    FFiller->SetDontOpen(true);
    FFiller->SetBronDocument(QStringLiteral("brief.rtf"));
    FFiller->MaakNamenBestanden(QString(), false, QString());
    ASSERT_TRUE(FFiller->GenerateDocument(FFiller->BronDocument(), QString()));
    EXPECT_TRUE(FFiller->DoelDocument().endsWith(QLatin1String(".rtf")));
    EXPECT_TRUE(QFileInfo::exists(FFiller->DoelDocument()));
    EXPECT_EQ(
        FHeadless->Messages(),
        QStringList{"Converteren .rtf -> .doc mislukt. Originele foutmelding: Kan niet converteren, omdat "
                    "LibreOffice niet op de locatie staat waar de instelling naar verwijst: " +
                    missing});
    // Printing without it fails the document.
    FFiller->SetDoPrint(true);
    try {
        FFiller->GenerateDocument(FFiller->BronDocument(), QString());
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // A failed print throws where a failed conversion only gave a message. Just the end of the
        // text is compared, which leaves open what is put in front of it.
        EXPECT_TRUE(MessageOf(e).endsWith("Kan niet printen, omdat LibreOffice niet op de locatie staat waar "
                                          "de instelling naar verwijst: " +
                                          missing))
            << MessageOf(e).toStdString();
    }
}

TEST_P(PrintOutputTest, HangingLibreOfficeIsStoppedInTime)
{
    WritePiece(QStringLiteral("brief.rtf"), RtfDoc(QStringLiteral("x")));
    // With a Word target the letter has to pass through LibreOffice, so a program that hangs stops
    // the whole document and not just an extra step.
    Setting(QStringLiteral("produceer_rtf"), QStringLiteral("nee"));
    // With exec, sleep takes the place of the shell, so stopping the process ends the sleep too.
    auto office = std::make_unique<TLibreOffice>(FakeOffice(QStringLiteral("exec sleep 30")));
    // Told in whole seconds, so 1500 ms appears as 1 in the message.
    office->SetTimeoutMs(1500);
    office->SetProfileFolder(FDir.filePath(QStringLiteral("profiel")));
    FFiller->SetLibreOffice(std::move(office));
    FFiller->SetDoSave(false);
    FFiller->SetBronDocument(QStringLiteral("brief.rtf"));
    FFiller->MaakNamenBestanden(QString(), false, QString());
    QElapsedTimer timer;
    timer.start();
    try {
        FFiller->GenerateDocument(FFiller->BronDocument(), QString());
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(MessageOf(e).contains(QLatin1String("langer dan 1 seconden")))
            << MessageOf(e).toStdString();
    }
    // Far above the time-out of 1.5 seconds for slow machines, yet well below the 30 seconds that
    // the script would sleep.
    EXPECT_LT(timer.elapsed(), 15000);
    // The temporary RTF of the Word road is gone, no target was made.
    EXPECT_TRUE(FilesIn(SubjectFolder()).isEmpty()) << FilesIn(SubjectFolder()).join(u'|').toStdString();
}

// --- Real LibreOffice ---------------------------------------------------------------------

class PrintOfficeTest : public PrintOutputTest {
public:
    void SetUp() override
    {
        PrintOutputTest::SetUp();
        // The same check as in the base class, whose return does not end this SetUp.
        if (!FMod)
            return;
        // Looks along PATH; on a machine without LibreOffice these tests are skipped and do not
        // fail.
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            GTEST_SKIP() << "soffice not installed";
        auto office = std::make_unique<TLibreOffice>();
        // A profile of its own keeps the test apart from a LibreOffice the user has open, as a
        // second start on the same profile is passed on to the running program.
        office->SetProfileFolder(FDir.filePath(QStringLiteral("profiel")));
        FFiller->SetLibreOffice(std::move(office));
        FFiller->SetDoSave(false);
    }
};
// One backend is enough: LibreOffice does not look at the database.
INSTANTIATE_TEST_SUITE_P(Backends, PrintOfficeTest, ::testing::Values(dbSQLite),
                         testsupport::BackendNamePrinter());

TEST_P(PrintOfficeTest, RtfLetterToDocxAndDocWithAwkwardNames)
{
    // Blanks, both kinds of quotes, $( ), a semicolon and an ampersand: a shell would act on each
    // of them. The name has to reach LibreOffice as one argument and come back unchanged in the
    // target; the folder below has blanks and quotes too.
    const QString name = QStringLiteral("brief \"o'k\" $(x);&");
    WritePiece(name + QStringLiteral(".rtf"), RtfDoc(QStringLiteral("Geachte <subject.naam>")));
    Setting(QStringLiteral("converteer_rtf_naar_doc"), QStringLiteral("ja"));
    for (const char* ext : {".docx", ".doc"}) {
        SCOPED_TRACE(ext);
        Setting(QStringLiteral("gebruik_van_docx_extensie"),
                QLatin1String(ext) == QLatin1String(".docx") ? "ja" : "nee");
        FFiller->SetBronDocument(name + QStringLiteral(".rtf"));
        FFiller->MaakNamenBestanden(QString(), false, FDir.filePath(QStringLiteral("doel map 'x'")));
        // Kept now, because GenerateDocument changes DoelDocument to the converted file.
        const QString rtf = FFiller->DoelDocument();
        ASSERT_TRUE(FFiller->GenerateDocument(FFiller->BronDocument(), QString()));
        EXPECT_TRUE(FHeadless->Messages().isEmpty()) << FHeadless->Messages().join(u'\n').toStdString();
        // The last four characters are ".rtf"; they give way to the extension of this round.
        EXPECT_EQ(FFiller->DoelDocument(), rtf.left(rtf.size() - 4) + QLatin1String(ext));
        EXPECT_FALSE(QFileInfo::exists(rtf)) << "the RTF is removed";
        QFile f(FFiller->DoelDocument());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(4);
        // A .docx is a zip, so its text can be looked up. A .doc is only recognised by its first
        // four bytes.
        if (QLatin1String(ext) == QLatin1String(".docx"))
            EXPECT_TRUE(ZipEntry(FFiller->DoelDocument(), QStringLiteral("word/document.xml"))
                            .contains("Geachte Caf\xc3\xa9 De Hoek"));
        else
            EXPECT_EQ(head, QByteArray("\xd0\xcf\x11\xe0", 4)) << "a Word 97 file";
        // FOpened grows over both rounds, so just its last entry belongs to this one. On an empty
        // list value() gives an empty string, and the check fails without a crash.
        EXPECT_EQ(FOpened.value(FOpened.size() - 1), FFiller->DoelDocument());
    }
}

TEST_P(PrintOfficeTest, LetterInAWordTemplateWithCustomProperties)
{
    // The letter names the template by a Windows path in another folder; it is found by its file
    // name among the sources.
    WriteTemplateDocx(Bron() + QStringLiteral("huisstijl.dotx"));
    WritePiece(
        QStringLiteral("brief.rtf"),
        RtfDoc(QStringLiteral("<usedot>C:\\\\sjablonen\\\\huisstijl.dotx</usedot>Geachte <subject.naam>")));
    Setting(QStringLiteral("gebruik_van_docx_extensie"), QStringLiteral("ja"));
    Setting(QStringLiteral("executemacro"), QStringLiteral("ja"));
    Setting(QStringLiteral("macroname"), QStringLiteral("Opmaak"));
    FFiller->SetBronDocument(QStringLiteral("brief.rtf"));
    FFiller->MaakNamenBestanden(QString(), false, QString());
    ASSERT_EQ(FFiller->DoelDocument(), SubjectFolder() + "brief_20240402.docx");
    ASSERT_TRUE(FFiller->GenerateDocument(FFiller->BronDocument(), QString()));
    EXPECT_TRUE(FHeadless->Messages().isEmpty()) << FHeadless->Messages().join(u'\n').toStdString();
    const QString body =
        QString::fromUtf8(ZipEntry(FFiller->DoelDocument(), QStringLiteral("word/document.xml")));
    const qsizetype kop = body.indexOf(QLatin1String("Kop van de gemeente"));
    const qsizetype brief = body.indexOf(QStringLiteral("Geachte Caf\u00e9 De Hoek"));
    const qsizetype voet = body.indexOf(QLatin1String("Voet van de gemeente"));
    // indexOf gives -1 for a text that is absent, so this chain holds only if all three are there
    // and in this order.
    EXPECT_TRUE(kop >= 0 && brief > kop && voet > brief) << body.toStdString();
    EXPECT_FALSE(body.contains(QLatin1String("doemaarhier")));
    EXPECT_FALSE(body.contains(QLatin1String("usedot")));
    const QString custom =
        QString::fromUtf8(ZipEntry(FFiller->DoelDocument(), QStringLiteral("docProps/custom.xml")));
    // The closing "<" fixes the end of the value, so a longer number that starts with the same
    // digits does not pass.
    EXPECT_TRUE(
        custom.contains(QStringLiteral("name=\"BEDRIJFID\"><vt:lpwstr>Jovik%1<").arg(fixture::Bedrijf)))
        << custom.toStdString();
    EXPECT_TRUE(custom.contains(QStringLiteral("name=\"BEDRIJFNAAM\"><vt:lpwstr>Caf\u00e9 De Hoek<")));
    EXPECT_TRUE(
        custom.contains(QStringLiteral("name=\"DOCUMENTNAAM\"><vt:lpwstr>") + FFiller->DoelDocument()));
    // The properties are a separate part of the package. It needs a content type here and a
    // relationship in _rels/.rels, or a reader of the document will not find it.
    EXPECT_TRUE(ZipEntry(FFiller->DoelDocument(), QStringLiteral("[Content_Types].xml"))
                    .contains("/docProps/custom.xml"));
    EXPECT_TRUE(
        ZipEntry(FFiller->DoelDocument(), QStringLiteral("_rels/.rels")).contains("docProps/custom.xml"));
    EXPECT_EQ(FilesIn(SubjectFolder()), QStringList{"brief_20240402.docx"}) << "the temporary RTF is gone";
    EXPECT_EQ(FOpened, QStringList{FFiller->DoelDocument()});
    // A template that is not there: said, and the letter is made without it.
    WritePiece(QStringLiteral("brief.rtf"), RtfDoc(QStringLiteral("<usedot>weg.dotx</usedot>Los")));
    // With the macro off, the usedot mark alone still asks for a Word target, and the extension
    // setting from above keeps it a .docx that ZipEntry can open.
    Setting(QStringLiteral("executemacro"), QStringLiteral(""));
    FFiller->SetBronDocument(QStringLiteral("brief.rtf"));
    FFiller->MaakNamenBestanden(QString(), false, QString());
    ASSERT_TRUE(FFiller->GenerateDocument(FFiller->BronDocument(), QString()));
    EXPECT_EQ(FHeadless->Messages(), QStringList{"dotfile (weg.dotx) not found, ignoring"});
    EXPECT_TRUE(ZipEntry(FFiller->DoelDocument(), QStringLiteral("word/document.xml")).contains("Los"));
}

TEST_P(PrintOfficeTest, DotTemplateIsConvertedFirstAndTheLetterSavedAsDoc)
{
    // The .dotx is written outside the source folder, and only the .dot made from it goes in. The
    // filler thus has just the old format to work with.
    WriteTemplateDocx(FDir.filePath(QStringLiteral("huisstijl.dotx")));
    TLibreOffice office;
    office.SetProfileFolder(FDir.filePath(QStringLiteral("profiel")));
    office.ConvertTo(FDir.filePath(QStringLiteral("huisstijl.dotx")),
                     Bron() + QStringLiteral("huisstijl.dot"));
    WritePiece(QStringLiteral("brief.rtf"),
               RtfDoc(QStringLiteral("<usedot>huisstijl.dot</usedot>Geachte heer")));
    FFiller->SetBronDocument(QStringLiteral("brief.rtf"));
    FFiller->MaakNamenBestanden(QString(), false, QString());
    // The usedot mark asks for a Word target, and without gebruik_van_docx_extensie that is a
    // .doc.
    ASSERT_EQ(FFiller->DoelDocument(), SubjectFolder() + "brief_20240402.doc");
    ASSERT_TRUE(FFiller->GenerateDocument(FFiller->BronDocument(), QString()));
    EXPECT_TRUE(FHeadless->Messages().isEmpty()) << FHeadless->Messages().join(u'\n').toStdString();
    EXPECT_EQ(FilesIn(SubjectFolder()), QStringList{"brief_20240402.doc"});
    // read back through LibreOffice: the template's text around the letter
    const QString back = FDir.filePath(QStringLiteral("terug.docx"));
    // A .doc cannot be unpacked like a zip, so it is turned into a .docx to read its text.
    office.ConvertTo(FFiller->DoelDocument(), back);
    const QString body = QString::fromUtf8(ZipEntry(back, QStringLiteral("word/document.xml")));
    const qsizetype kop = body.indexOf(QLatin1String("Kop van de gemeente"));
    const qsizetype brief = body.indexOf(QLatin1String("Geachte heer"));
    const qsizetype voet = body.indexOf(QLatin1String("Voet van de gemeente"));
    EXPECT_TRUE(kop >= 0 && brief > kop && voet > brief) << body.toStdString();
}

TEST_P(PrintOfficeTest, DocOnlyImportPieceIsConvertedIntoTheLetter)
{
    WritePiece(QStringLiteral("stuk.rtf"), RtfDoc(QStringLiteral("Het ingevoegde stuk")));
    TLibreOffice office;
    office.SetProfileFolder(FDir.filePath(QStringLiteral("profiel")));
    office.ConvertTo(Bron() + QStringLiteral("stuk.rtf"), Bron() + QStringLiteral("stuk.doc"));
    // The RTF served only to make a real .doc. With it gone, the import has just the .doc to go
    // by, and the stuk.rtf found below must have been made by the filler.
    QFile::remove(Bron() + QStringLiteral("stuk.rtf"));
    WritePiece(QStringLiteral("brief.rtf"), RtfDoc(QStringLiteral("Begin <import:stuk> eind")));
    FFiller->SetDontOpen(true);
    FFiller->SetBronDocument(QStringLiteral("brief.rtf"));
    FFiller->MaakNamenBestanden(QString(), false, QString());
    ASSERT_TRUE(FFiller->GenerateDocument(FFiller->BronDocument(), QString()));
    EXPECT_TRUE(QFileInfo::exists(Bron() + QStringLiteral("stuk.rtf")));
    // The letter itself keeps its .rtf target, so the imported text can be looked up in the file
    // as it stands.
    const QString out = ReadFile(FFiller->DoelDocument());
    EXPECT_TRUE(out.contains(QLatin1String("Het ingevoegde stuk"))) << out.toStdString();
    EXPECT_RTF_BALANCED(out);
}

TEST_P(PrintOfficeTest, PrintToAPdfFileThroughQPrinter)
{
    const QString pdf = FDir.filePath(QStringLiteral("afdruk \"1\".pdf"));
    // The name is captured by value, so the factory does not depend on the local variable.
    // TearDown takes the factory away again.
    SetPrinterFactory([pdf] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    WritePiece(QStringLiteral("brief.rtf"), RtfDoc(QStringLiteral("Geachte <subject.naam>")));
    FFiller->SetDoPrint(true);
    FFiller->SetDontOpen(true);
    FFiller->SetBronDocument(QStringLiteral("brief.rtf"));
    FFiller->MaakNamenBestanden(QString(), false, QString());
    ASSERT_TRUE(FFiller->GenerateDocument(FFiller->BronDocument(), QString()));
    EXPECT_TRUE(QFileInfo::exists(FFiller->DoelDocument())) << "the document stays";
    EXPECT_TRUE(FOpened.isEmpty());
    QPdfDocument doc;
    // Loading it shows that the file was finished, under a name with a blank and quotes.
    ASSERT_EQ(doc.load(pdf), QPdfDocument::Error::None);
    ASSERT_EQ(doc.pageCount(), 1);
    // The pages are drawn as images: the letter's text shows as dark pixels near the top.
    const QImage page = doc.render(0, QSize(595, 842));
    int dark = 0;
    // The first 200 of the 842 rows are roughly the top quarter of the page, where the single line
    // of the letter stands. A pixel counts as dark when its grey value is in the lower half, below
    // 128.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 50);
}

} // namespace
