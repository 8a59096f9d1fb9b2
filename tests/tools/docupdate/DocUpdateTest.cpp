// The document module on both backends: every action word on a real document folder, the
// start checks, the replacement from "docreplace4", the borders of the status handling and
// names or files from outside that must not reach past the two folders.
#include "tests/tools/docupdate/DocUpdateTestSupport.h"

#include "common/Clock.h"

#include <csignal>
#include <sys/resource.h>

using namespace docupdatetest;

namespace {

class DocUpdate : public DocUpdateFixture {};

struct ActionCase {
    const char* Name;
    QStringList Docs;   // name=content in the document folder
    QStringList Update; // name=content in "docupdate"
    TXMLDocumentActie Actie;
    bool Result;
    QStringList Expected; // name=content in the document folder afterwards; "name=" for gone
    const char* Shown;    // a part of a message or melding
};

TEST_P(DocUpdate, CarriesOutEveryActionWord)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    OpenDatabase();
    const QString today = FormatDateTime(QStringLiteral("yyyy mm dd"), Now());
    const auto A = [](const char* actie, const char* naam, const char* zoek = "", const char* vervang = "") {
        TXMLDocumentActie a;
        a.nummer = 1;
        a.Actie = QString::fromUtf8(actie);
        a.DocumentNaam = QString::fromUtf8(naam);
        a.ZoekTekst = QString::fromUtf8(zoek);
        a.Vervanging = QString::fromUtf8(vervang);
        return a;
    };
    const std::vector<ActionCase> cases{
        {"nieuw in capitals",
         {},
         {"brief.rtf=nieuw", "brief.doc=doc"},
         A("NIEUW", "brief"),
         true,
         {"brief.rtf=nieuw", "brief.doc=doc"},
         "' gelukt."},
        {"nieuw keeps the original",
         {"brief.rtf=oud"},
         {"brief.rtf=nieuw"},
         A("nieuw", "brief"),
         true,
         {"brief.rtf=nieuw", QStringLiteral("orgineel van %1 brief.rtf=oud").arg(today)},
         "Kopieren van bestand"},
        {"nieuw without a file",
         {},
         {},
         A("nieuw", "brief"),
         true,
         {"brief.rtf="},
         "Waarschuwing; document brief niet gevonden"},
        {"controleerbestaan on an existing document",
         {"brief.rtf=oud"},
         {"brief.rtf=nieuw", "brief.txt=tekst"},
         A("controleerbestaan", "brief"),
         true,
         {"brief.rtf=oud", "brief.txt=tekst"},
         "brief.txt' gelukt."},
        {"kopie",
         {"brief.txt=bron"},
         {},
         A("kopie", "x", "brief", "brief2"),
         true,
         {"brief2.txt=bron"},
         "gelukt."},
        {"kopie onto an existing name",
         {"brief.rtf=bron", "brief2.rtf=eigen"},
         {},
         A("kopie", "x", "brief", "brief2"),
         true,
         {"brief2.rtf=eigen"},
         ""},
        {"kopie without its source",
         {},
         {},
         A("kopie", "x", "brief", "brief2"),
         true,
         {"brief2.doc="},
         "Waarschuwing; document brief.doc niet gevonden, had wel gemoeten"},
        {"erase bare",
         {"brief=x", "brief.rtf=blijft"},
         {},
         A("erase", "brief"),
         true,
         {"brief=", "brief.rtf=blijft"},
         ""},
        {"erase jov", {"brief.jov=x"}, {}, A("erase", "brief"), true, {"brief.jov="}, ""},
        {"erase rtf",
         {"brief.rtf=x", "brief.txt=blijft"},
         {},
         A("erase", "brief"),
         true,
         {"brief.rtf=", "brief.txt=blijft"},
         ""},
        {"erase txt", {"brief.txt=x"}, {}, A("erase", "brief"), true, {"brief.txt="}, ""},
        {"erase doc", {"brief.doc=x"}, {}, A("erase", "brief"), true, {"brief.doc="}, ""},
        {"erase docx", {"brief.docx=x"}, {}, A("erase", "brief"), true, {"brief.docx="}, ""},
        {"vervang every occurrence, case kept",
         {"brief.txt=heer Heer heer"},
         {},
         A("vervang", "brief", "heer", "mevrouw"),
         true,
         {"brief.txt=mevrouw Heer mevrouw"},
         ""},
        {"extra behind the first",
         {"brief.txt=groet groet"},
         {},
         A("extra", "brief", "groet", ", Jan"),
         true,
         {"brief.txt=groet, Jan groet"},
         ""},
        {"verwijder the first",
         {"brief.txt=a oud b oud"},
         {},
         A("verwijder", "brief", " oud", ""),
         true,
         {"brief.txt=a b oud"},
         ""},
        {"extra without a match",
         {"brief.txt=tekst"},
         {},
         A("extra", "brief", "groet", "x"),
         true,
         {"brief.txt=tekst"},
         "Kan de extra tekst in '"},
        {"verwijder without a match",
         {"brief.txt=tekst"},
         {},
         A("verwijder", "brief", "groet"),
         true,
         {"brief.txt=tekst"},
         "Kan de verwijdering in '"},
        {"vervang of a missing document",
         {},
         {},
         A("vervang", "brief", "a", "b"),
         true,
         {},
         "' is niet gevonden, kan de aanpassing daarom niet doen!"},
        {"vervang in a document that does not read",
         {"brief.rtf={\\rtf1 {\\b heer}"},
         {},
         A("vervang", "brief", "heer", "mevrouw"),
         false,
         {"brief.rtf={\\rtf1 {\\b heer}"},
         "brief.rtf' niet lezen: 1 groep(en) niet gesloten"},
        {"vervang beside a LibreOffice lock",
         {"brief.txt=heer", ".~lock.brief.txt#=x"},
         {},
         A("vervang", "brief", "heer", "mevrouw"),
         false,
         {"brief.txt=heer"},
         "is geopend in een ander programma"},
        {"an unknown word",
         {},
         {},
         A("replace", "brief"),
         true,
         {},
         "Interne fout, actie is niet herkend (replace)"},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        DeleteFolder(FDocs);
        DeleteFolder(FUpdate);
        QDir().mkpath(FDocs);
        QDir().mkpath(FUpdate);
        for (const QString& d : c.Docs)
            WriteText(FDocs + d.section(u'=', 0, 0), d.section(u'=', 1));
        for (const QString& d : c.Update)
            WriteText(FUpdate + d.section(u'=', 0, 0), d.section(u'=', 1));
        FRecorder->Shown.clear();
        Meldingen.clear();
        Opened.clear();
        EXPECT_EQ(Doc().RunAction(c.Actie), c.Result);
        for (const QString& e : c.Expected) {
            const QString path = FDocs + e.section(u'=', 0, 0);
            if (e.section(u'=', 1).isEmpty())
                EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
            else
                EXPECT_EQ(Read(path), e.section(u'=', 1)) << path.toStdString();
        }
        const QString shown = QString::fromUtf8(c.Shown);
        const bool noMatch = shown.startsWith(QLatin1String("Kan de "));
        EXPECT_TRUE(shown.isEmpty() || FRecorder->Has(shown) || Meldingen.join(u'\n').contains(shown))
            << FRecorder->All().toStdString() << "\n"
            << Meldingen.join(u'\n').toStdString();
        // A find without a match shows the document, as the word processor was made visible.
        EXPECT_EQ(Opened.size(), noMatch ? 1 : 0);
    }
}

TEST_P(DocUpdate, CopyWithBackupKeepsEveryVersionAndNeverLosesTheLetter)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    const QString backup =
        QStringLiteral("orgineel van ") + FormatDateTime(QStringLiteral("yyyy mm dd"), Now());
    const QString letter = FDocs + QStringLiteral("brief.rtf");
    WriteText(letter, QStringLiteral("oud"));
    WriteText(FUpdate + QStringLiteral("een.rtf"), QStringLiteral("een"));
    WriteText(FUpdate + QStringLiteral("twee.rtf"), QStringLiteral("twee"));
    const auto backups = [&] {
        QStringList found;
        for (const QString& name : QDir(FDocs).entryList(QDir::Files, QDir::Name))
            if (name != QLatin1String("brief.rtf")) {
                EXPECT_TRUE(name.startsWith(backup) && name.endsWith(QLatin1String(" brief.rtf")))
                    << name.toStdString();
                found << Read(FDocs + name);
            }
        found.sort();
        return found;
    };

    // Two updates of one letter on one day: each earlier version keeps a backup of its own.
    EXPECT_TRUE(Doc().CopyWithBackup(FUpdate + QStringLiteral("een.rtf"), letter));
    EXPECT_EQ(Read(FDocs + backup + QStringLiteral(" brief.rtf")), QStringLiteral("oud"));
    EXPECT_TRUE(Doc().CopyWithBackup(FUpdate + QStringLiteral("twee.rtf"), letter));
    EXPECT_EQ(Read(letter), QStringLiteral("twee"));
    EXPECT_EQ(backups(), (QStringList{QStringLiteral("een"), QStringLiteral("oud")}));

    // A copy that fails (a folder where the new letter should come from) leaves the letter
    // and no half-written file beside it.
    QDir().mkpath(FUpdate + QStringLiteral("map.rtf"));
    Meldingen.clear();
    EXPECT_FALSE(Doc().CopyWithBackup(FUpdate + QStringLiteral("map.rtf"), letter));
    EXPECT_TRUE(Meldingen.join(u'\n').contains(QStringLiteral("niet kopieren naar '") + letter))
        << Meldingen.join(u'\n').toStdString();
    EXPECT_EQ(Read(letter), QStringLiteral("twee"));
    EXPECT_EQ(backups(), (QStringList{QStringLiteral("een"), QStringLiteral("oud")}));
    EXPECT_EQ(QDir(FDocs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 3);
}

TEST_P(DocUpdate, ConfirmationNoClosesWithoutChangeAndStatusBordersAreDecided)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    OpenDatabase();
    WriteText(FDocs + QStringLiteral("brief.txt"), QStringLiteral("heer"));
    WriteUpdate(QStringLiteral("a.xml"), QStringLiteral("4.5"),
                Actie(0, QStringLiteral("erase"), QStringLiteral("brief")) +
                    Actie(-2, QStringLiteral("erase"), QStringLiteral("brief")) +
                    Actie(1, QStringLiteral("vervang"), QStringLiteral("brief"), QStringLiteral("heer"),
                          QStringLiteral("mevrouw"), QStringLiteral("ja")) +
                    Actie(2, QStringLiteral("extra"), QStringLiteral("brief"), QStringLiteral("heer"),
                          QStringLiteral(" Jansen"), {}, QStringLiteral("bezig")));
    FRecorder->Answers << mrNo;
    QStringList statuses;
    FRecorder->OnQuestion = [&](const QString& text) {
        EXPECT_EQ(text, QStringLiteral("Actie 1\n Wilt u deze wijziging laten doorvoeren?"));
        // The actions without a number were passed over before it; it is taken.
        statuses << Status(QStringLiteral("a.xml"), 0) << Status(QStringLiteral("a.xml"), 1);
    };
    QStringList list;
    EXPECT_TRUE(Doc().StartUpdate(list));
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("bezig"), QStringLiteral("bezig")}));
    // No changed nothing; the action an interrupted run left "bezig" was done again.
    EXPECT_EQ(Read(FDocs + QStringLiteral("brief.txt")), QStringLiteral("heer Jansen"));
    EXPECT_FALSE(QFileInfo::exists(FUpdate + QStringLiteral("a.xml")));
    EXPECT_TRUE(FRecorder->Has(QStringLiteral("Alle updates zijn verwerkt"), mtInformation));
    EXPECT_EQ(Doc().LatestVersionNumber(), QStringLiteral("4.5"));
}

TEST_P(DocUpdate, StatusListCountsTheOpenActions)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    WriteUpdate(QStringLiteral("a.xml"), QStringLiteral("4.9"),
                Actie(1, QStringLiteral("nieuw"), QStringLiteral("brief")) +
                    Actie(2, QStringLiteral("Vervang"), QStringLiteral("memo"), {}, {}, {},
                          QStringLiteral("gesloten")) +
                    Actie(3, QStringLiteral("replace"), QStringLiteral("x")));
    WriteText(FProgram + QStringLiteral("docreplace4/nieuw.rtf"), QStringLiteral("x"));
    QStringList list;
    EXPECT_EQ(Doc().SchrijfStatus(list), QString());
    EXPECT_EQ(list,
              (QStringList{QStringLiteral("Alle documenten worden verplaatst naar de submap pre4_documenten, "
                                          "en vervangen door nieuwe documenten"),
                           QStringLiteral("1: nieuw document \"brief\" (open)"),
                           QStringLiteral("2: vervanging van stuk tekst in document \"memo\" (gesloten)"),
                           QStringLiteral("3: onbekende actie 'replace' \"x\" (open)")}));
    EXPECT_EQ(Doc().AantalMeldingen(), 2);
}

TEST_P(DocUpdate, StartChecks)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    QString name;
    // An update file that cannot be written is named.
    WriteUpdate(QStringLiteral("a.xml"), QStringLiteral("4.9"),
                Actie(1, QStringLiteral("nieuw"), QStringLiteral("b")));
    Unwritable(FUpdate + QStringLiteral("a.xml"));
    EXPECT_FALSE(Doc().XMLBeschrijfbaar(name));
    EXPECT_EQ(name, FUpdate + QStringLiteral("a.xml"));
    MakeUnwritable(FUpdate + QStringLiteral("a.xml"), false);
    name.clear();
    EXPECT_TRUE(Doc().XMLBeschrijfbaar(name));
    EXPECT_TRUE(name.isEmpty());

    // No updates at all is the normal outcome between releases: an information box.
    const struct {
        bool Folder, Jovik;
        TMsgDlgType Type;
        const char* Text;
    } cases[] = {
        {true, true, mtInformation, "Kan de geen xml-bestanden in '"},
        {false, true, mtInformation, "' niet vinden, er zijn kennelijk geen updates?"},
        {false, false, mtError,
         "Dit programma staat niet in dezelfde directory als Jovik, neem contact op met uw "
         "applicatiebeheerder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        DeleteFolder(FUpdate);
        if (c.Folder)
            QDir().mkpath(FUpdate);
        if (!c.Jovik)
            QFile::remove(FProgram + QStringLiteral("Jovik_ora"));
        FRecorder->Shown.clear();
        EXPECT_FALSE(Doc().XMLBeschrijfbaar(name));
        ASSERT_EQ(FRecorder->Shown.size(), 1) << FRecorder->All().toStdString();
        EXPECT_EQ(FRecorder->Shown[0].first, c.Type);
        EXPECT_TRUE(FRecorder->Shown[0].second.contains(QString::fromUtf8(c.Text)));
    }
    // A full "docreplace4" is enough.
    WriteText(FProgram + QStringLiteral("docreplace4/nieuw.rtf"), QStringLiteral("x"));
    EXPECT_TRUE(Doc().XMLBeschrijfbaar(name));
}

TEST_P(DocUpdate, CheckFor4ReplacesTheDocumentsOnceOnly)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    OpenDatabase();
    WriteText(FDocs + QStringLiteral("oud.rtf"), QStringLiteral("oud"));
    WriteText(FDocs + QStringLiteral("brief.rtf"), QStringLiteral("brief 3"));
    WriteText(FProgram + QStringLiteral("docreplace4/brief.rtf"), QStringLiteral("brief 4"));
    WriteText(FProgram + QStringLiteral("docreplace4/nieuw.rtf"), QStringLiteral("nieuw 4"));
    // With the folder of the old documents there already nothing moves.
    QDir().mkpath(FDocs + QStringLiteral("pre4_documents"));
    const QString before = DumpFolder(FDocs) + DumpFolder(FProgram);
    EXPECT_FALSE(Doc().CheckFor4());
    EXPECT_EQ(DumpFolder(FDocs) + DumpFolder(FProgram), before);

    QDir(FDocs).rmdir(QStringLiteral("pre4_documents"));
    EXPECT_TRUE(Doc().CheckFor4());
    EXPECT_EQ(DumpFolder(FDocs),
              QStringLiteral("brief.rtf brief 4\nnieuw.rtf nieuw 4\npre4_documents <map>\n"
                             "pre4_documents/brief.rtf brief 3\npre4_documents/oud.rtf oud"));
    EXPECT_FALSE(QFileInfo::exists(FProgram + QStringLiteral("docreplace4")));
    EXPECT_EQ(Doc().LatestVersionNumber(), QStringLiteral("4.0"));
}

TEST_P(DocUpdate, NamesFromOutsideStayInsideTheFolders)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    OpenDatabase();
    const QString root = FFixture->Test().TempPath() + u'/';
    WriteText(root + QStringLiteral("x.rtf"), QStringLiteral("buiten"));
    WriteText(root + QStringLiteral("x"), QStringLiteral("buiten"));
    WriteText(FUpdate + QStringLiteral("../x.rtf"), QStringLiteral("buiten"));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("x.rtf"), FDocs + QStringLiteral("link.rtf")));
    const auto A = [](const QString& actie, const QString& naam, const QString& zoek = {},
                      const QString& vervang = {}) {
        TXMLDocumentActie a;
        a.nummer = 1;
        a.Actie = actie;
        a.DocumentNaam = naam;
        a.ZoekTekst = zoek;
        a.Vervanging = vervang;
        return a;
    };
    const std::vector<TXMLDocumentActie> cases{
        A(QStringLiteral("nieuw"), QStringLiteral("../x")),
        A(QStringLiteral("erase"), QStringLiteral("../x")),
        A(QStringLiteral("erase"), root + QStringLiteral("x")),
        A(QStringLiteral("erase"), QStringLiteral("..")),
        A(QStringLiteral("erase"), QStringLiteral("link")),
        A(QStringLiteral("vervang"), QStringLiteral("../x"), QStringLiteral("buiten"),
          QStringLiteral("binnen")),
        A(QStringLiteral("vervang"), QStringLiteral("link"), QStringLiteral("buiten"),
          QStringLiteral("binnen")),
        A(QStringLiteral("kopie"), QStringLiteral("b"), QStringLiteral("../x"), QStringLiteral("y")),
        A(QStringLiteral("kopie"), QStringLiteral("b"), QStringLiteral("link"), QStringLiteral("sub/y")),
    };
    // The database beside them may change its own files.
    const auto dump = [&] {
        return DumpFolder(FDocs) + DumpFolder(FProgram) + Read(root + QStringLiteral("x")) +
               Read(root + QStringLiteral("x.rtf"));
    };
    const QString before = dump();
    for (const TXMLDocumentActie& a : cases) {
        SCOPED_TRACE((a.Actie + u' ' + a.DocumentNaam + u' ' + a.ZoekTekst).toStdString());
        Meldingen.clear();
        EXPECT_FALSE(Doc().RunAction(a));
        EXPECT_TRUE(Meldingen.join(u'\n').contains(QStringLiteral("geen geldige documentnaam")) ||
                    Meldingen.join(u'\n').contains(QStringLiteral("verwijst naar een plaats buiten de map")))
            << Meldingen.join(u'\n').toStdString();
        EXPECT_EQ(dump(), before);
    }
}

TEST_P(DocUpdate, BadUpdateFilesStopTheRunAndStayReadable)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    OpenDatabase();
    WriteText(FDocs + QStringLiteral("brief.txt"), QStringLiteral("heer"));
    const QString bomb = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE documenten [\n<!ENTITY a \"heer heer heer heer heer heer "
        "heer\">\n"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">\n]>\n"
        "<documenten versie=\"4.9\"><document nummer=\"1\"><naam>brief</naam><actie>vervang</actie>"
        "<zoektekst>heer</zoektekst><vervanging>&c;</vervanging><status>open</status></document></"
        "documenten>\n");
    const struct {
        const char* Name;
        QString Text;
        const char* Melding;
    } cases[] = {
        {"malformed", QStringLiteral("<documenten><document nummer=\"1\"><status>open</status></documenten>"),
         "is geen geldig XML-bestand (regel "},
        // Refused by the parser, or for its DOCTYPE.
        {"entity bomb", bomb, "docupdate/a.xml' "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteText(FUpdate + QStringLiteral("a.xml"), c.Text);
        Meldingen.clear();
        QStringList list;
        EXPECT_FALSE(Doc().StartUpdate(list));
        EXPECT_TRUE(Meldingen.join(u'\n').contains(QString::fromUtf8(c.Melding)))
            << Meldingen.join(u'\n').toStdString();
        EXPECT_EQ(Read(FUpdate + QStringLiteral("a.xml")), c.Text);
        EXPECT_EQ(Read(FDocs + QStringLiteral("brief.txt")), QStringLiteral("heer"));
    }

    // A status save that fails half-way leaves the file as it was.
    WriteUpdate(QStringLiteral("a.xml"), QStringLiteral("4.9"),
                Actie(1, QStringLiteral("vervang"), QStringLiteral("brief"), QStringLiteral("heer"),
                      QStringLiteral("mevrouw")));
    const QByteArray text = ReadFileBytes(FUpdate + QStringLiteral("a.xml"));
    TXMLDocumentActie actie;
    bool taken = true;
    Meldingen.clear();
    {
        const auto old = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit small{rlim_t(text.size() / 2), limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        taken = Doc().TakeNextOpenAction(actie);
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, old);
    }
    EXPECT_FALSE(taken);
    EXPECT_TRUE(Meldingen.join(u'\n').contains(QStringLiteral("Kan de status niet opslaan in '")))
        << Meldingen.join(u'\n').toStdString();
    EXPECT_EQ(ReadFileBytes(FUpdate + QStringLiteral("a.xml")), text);
    EXPECT_EQ(QDir(FUpdate).entryList(QDir::Files), QStringList{QStringLiteral("a.xml")});
    EXPECT_EQ(Status(QStringLiteral("a.xml"), 1), QStringLiteral("open"));
}

TEST_P(DocUpdate, AnActionFileInAnotherEncodingIsSavedInUtf8AndStaysReadable)
{
    JOVIK_REQUIRE_FIXTURE(FFixture);
    // "+AOk-" is UTF-7 for an e with an acute accent.
    WriteText(FUpdate + QStringLiteral("a.xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n<documenten versie=\"4.9\">\n"
                             "<document nummer=\"1\"><naam>brief</naam><actie>nieuw</actie>"
                             "<beschrijving>Caf+AOk-</beschrijving><status>open</status></document>\n"
                             "</documenten>\n"));
    TXMLDocumentActie actie;
    ASSERT_TRUE(Doc().TakeNextOpenAction(actie));
    EXPECT_EQ(actie.nummer, 1);
    EXPECT_EQ(actie.Beschrijving, QStringLiteral("Caf\u00e9"));
    const QString saved = Read(FUpdate + QStringLiteral("a.xml"));
    EXPECT_TRUE(saved.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("Caf\u00e9"))) << saved.toStdString();
    EXPECT_EQ(Status(QStringLiteral("a.xml"), 1), QStringLiteral("bezig"));
    EXPECT_TRUE(Doc().WriteActionStatus(1, true));
    EXPECT_EQ(Status(QStringLiteral("a.xml"), 1), QStringLiteral("gesloten"));
}

INSTANTIATE_TEST_SUITE_P(Backends, DocUpdate, ::testing::ValuesIn(AllBackends()), BackendNamePrinter());

} // namespace
