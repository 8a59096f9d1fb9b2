// The print job file: files written for requests compared byte for byte with the expected
// files beside this test, the reader giving the request back, and the requests the format
// cannot carry or a reader must refuse. The description comes from the fixture database.
#include "common/Exception.h"
#include "desk/documents/uPrintJob.h"
#include "tests/desk/documents/TranslatorTestBase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace testsupport;

namespace {

QByteArray Expected(const char* name)
{
    QFile file(QStringLiteral(QT_TESTCASE_SOURCEDIR "/desk/documents/printjobs/") + QLatin1String(name));
    // EXPECT and not ASSERT, because googletest's ASSERT returns without a value and so cannot be
    // used in a function that returns one.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The returned pointer owns the whole tree. A request holds bare node pointers into it, so the
// caller must keep the document alive until the last Write.
TXmlDocPtr Xml(const char* text)
{
    TXMLParseError error;
    TXmlDocPtr doc = ParseXMLSafely(QByteArray(text), error, "UTF-8");
    EXPECT_TRUE(doc) << text;
    return doc;
}

// Each test starts with the same request, for the fixture's business and process 17, aimed at a
// temporary folder of its own. Tests change FRequest and then call Write.
class PrintJobTest : public TranslatorTest {
public:
    void SetUp() override
    {
        TranslatorTest::SetUp();
        ASSERT_TRUE(FDir.isValid());
        FRequest.DoelDirectory = FDir.path();
        FRequest.SubjectID = fixture::SubjectBedrijf;
        FRequest.BedrijfID = fixture::Bedrijf;
        FRequest.ProcesID = 17;
    }
    QString Write(const QString& document, const QStringList& signalList = {})
    {
        return WritePrintJob(Db(), FRequest, document, fixture::Medewerker, signalList);
    }
    // Hidden files count as well, so a leftover under a name starting with a dot would be noticed.
    QStringList Files() const { return QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir FDir;
    TPrintJobRequest FRequest;
};
TRANSLATOR_SUITE(PrintJobTest);

TEST_P(PrintJobTest, MinimumFileHasTwelveLines)
{
    const QString path = Write("brief.rtf");
    // The file name is built from the process number, a blank, the document's name and ".prn".
    EXPECT_EQ(path, FDir.path() + "/17 brief.rtf.prn");
    EXPECT_EQ(Read(path), Expected("minimum.prn"));
    EXPECT_EQ(Read(path).count("\r\n"), 12);

    const TPrintJob job = TPrintJob::LoadFromFile(path);
    EXPECT_EQ(job.SubjectID, 1);
    EXPECT_EQ(job.BedrijfID, 1);
    // Nothing set the sub-person, and -1 is how its absence survives writing and reading.
    EXPECT_EQ(job.SubPersoonID, -1);
    EXPECT_EQ(job.ProcesID, 17);
    EXPECT_EQ(job.Gebruikernummer, fixture::Medewerker);
    EXPECT_EQ(job.Document, "brief.rtf");
    EXPECT_TRUE(job.DocMultiple.isEmpty());
    EXPECT_TRUE(job.Signals.isEmpty());
    // Without XMLInfo the print data is still a complete document with an empty root, so PrintData
    // can parse it.
    EXPECT_EQ(job.PrintXML, "<prints></prints>");
    EXPECT_TRUE(job.PrintData());
}

TEST_P(PrintJobTest, DescriptionMultipleDocumentsAndSignals)
{
    Ins("DOCUMENTBESCHRIJVING", {"NAAM", "GEBIEDNR", "BESCHRIJVING"},
        {"brief.rtf", 1, "Besluit op aanvraag"});
    // The request keeps only a pointer to this list, so it has to live as long as the writes
    // below. "a=x" is split at the equals sign and comes back as the pair a and x.
    TStringList multiple;
    multiple.Add("a=x");
    multiple.Add("b=y");
    FRequest.DocMultiple = &multiple;
    FRequest.SubjectID = fixture::SubjectPersoon;
    FRequest.BedrijfID = -1;
    FRequest.SubPersoonID = fixture::SubPersoon;
    FRequest.ProcesID = -1;
    FRequest.StartedMRUFilename = "dh.mdlwf";
    const QString path = Write("Brief.rtf", {"vergunning_verleend", "extra"});
    // A missing process is not left out of the name: the -1 is written as it is.
    EXPECT_EQ(path, FDir.path() + "/-1 Brief.rtf.prn");
    EXPECT_EQ(Read(path), Expected("multiple.prn"));

    const TPrintJob job = TPrintJob::LoadFromFile(path);
    // The row is called "brief.rtf" and the document "Brief.rtf", so the lookup ignores letter
    // case.
    EXPECT_EQ(job.Beschrijving, "Besluit op aanvraag");
    EXPECT_EQ(job.DocMultiple, (QList<QPair<QString, QString>>{{"a", "x"}, {"b", "y"}}));
    EXPECT_EQ(job.Signals, (QStringList{"vergunning_verleend", "extra"}));
    EXPECT_EQ(job.StartedMRUFilename, "dh.mdlwf");
    EXPECT_EQ(job.SubPersoonID, 1);

    // A description is only taken from exactly one row of that name.
    Ins("DOCUMENTBESCHRIJVING", {"NAAM", "GEBIEDNR", "BESCHRIJVING"}, {"BRIEF.rtf", 2, "Andere"});
    // "BRIEF.rtf" of area 2 now matches as well. With two candidates the description stays empty
    // instead of being picked by area or order.
    EXPECT_EQ(TPrintJob::LoadFromFile(Write("Brief.rtf")).Beschrijving, "");
}

TEST_P(PrintJobTest, LinkDocumentAddedOnEveryWrite)
{
    TXmlDocPtr prints =
        Xml("<prints><bedrijf/><aanvraag><item><naam>Café De Hoek</naam><bedrag>12.50</bedrag>"
            "</item></aanvraag></prints>");
    TXmlDocPtr link = Xml("<doc><id>5</id><soort a=\"1 &amp; 2\">brief</soort></doc>");
    // Both nodes belong to the documents above. Writing changes the prints tree itself, as the
    // count of its children further down shows.
    FRequest.XMLInfo = xmlDocGetRootElement(prints.get());
    FRequest.LinkDoc = xmlDocGetRootElement(link.get());
    // A name given with a path: the file takes only the name, line 8 the whole text.
    const QString first = Write("/srv/sjablonen/besluit.rtf");
    // Both writes give the same path, so the second replaces the first file. Its print data then
    // holds the link record twice, once from each write.
    const QString second = Write("/srv/sjablonen/besluit.rtf");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second, FDir.path() + "/17 besluit.rtf.prn");
    EXPECT_EQ(Files(), QStringList{"17 besluit.rtf.prn"});
    EXPECT_EQ(Read(second), Expected("linkdoc-twice.prn"));
    // The link records stay in the print data.
    EXPECT_EQ(xmlChildElementCount(xmlDocGetRootElement(prints.get())), 4u);

    const TPrintJob job = TPrintJob::LoadFromFile(second);
    EXPECT_EQ(job.Document, "/srv/sjablonen/besluit.rtf");
    TXmlDocPtr data = job.PrintData();
    ASSERT_TRUE(data);
    // Both sides go through PrintJobXML, so the comparison is of the same written form and not of
    // the way each tree was built.
    EXPECT_EQ(PrintJobXML(xmlDocGetRootElement(data.get())), PrintJobXML(xmlDocGetRootElement(prints.get())));

    // Slash and backslash both count as separators, and the last of either kind ends the path:
    // "a/b\c.doc" leaves "c.doc". The folder may end in a slash or not.
    EXPECT_EQ(TPrintJob::FileName("/doel", 3, "C:\\sjablonen\\brief.rtf"), "/doel/3 brief.rtf.prn");
    EXPECT_EQ(TPrintJob::FileName("/doel/", 3, "a/b\\c.doc"), "/doel/3 c.doc.prn");
}

TEST_P(PrintJobTest, TextOutsideTheCodePageAndLinesThatReadSignals)
{
    // The text has characters outside the file's code page and a line that reads just like the
    // marker before the signals. Both must come back unchanged, and the real signal must still be
    // the only one.
    TXmlDocPtr link = Xml("<doc>\n  <tekst>Ω en 😀 en €\nsignals:\nnog</tekst>\n</doc>");
    FRequest.LinkDoc = reinterpret_cast<xmlNodePtr>(link.get()); // the document node
    FRequest.ForceTargetFolder = "/srv/uit";
    const QString path = Write("brief.rtf", {"bijlage"});
    EXPECT_EQ(Read(path), Expected("outside-codepage.prn"));

    const TPrintJob job = TPrintJob::LoadFromFile(path);
    EXPECT_EQ(job.ForceTargetFolder, "/srv/uit");
    EXPECT_EQ(job.Beschrijving, "");
    EXPECT_EQ(job.Signals, QStringList{"bijlage"});
    TXmlDocPtr data = job.PrintData();
    ASSERT_TRUE(data);
    // From the root "prints" to the link record and then to "doc". The element functions of
    // libxml2 skip the blank text between the tags.
    xmlNodePtr doc = xmlFirstElementChild(xmlFirstElementChild(xmlDocGetRootElement(data.get())));
    ASSERT_TRUE(doc);
    EXPECT_EQ(GetXMLNodeText(xmlFirstElementChild(doc)), QString::fromUtf8("Ω en 😀 en €\nsignals:\nnog"));

    // Header lines cannot hold such text: the request is refused and nothing is written.
    QFile::remove(path);
    for (const QString& document : {QString::fromUtf8("brief Ω.rtf"), QStringLiteral("twee\nregels.rtf")}) {
        try {
            Write(document);
            FAIL() << "no error";
        } catch (const EPrintJobError& e) {
            EXPECT_TRUE(e.Message().startsWith("Printopdracht niet geschreven: regel 8 bevat een teken"))
                << e.Message().toStdString();
        }
    }
    EXPECT_THROW(Write("brief.rtf", {QString::fromUtf8("signaal Ω")}), EPrintJobError);
    EXPECT_TRUE(Files().isEmpty());
}

TEST_P(PrintJobTest, PrintDataSetAsAWholeDocument)
{
    TXmlDocPtr prints = Xml("<!--over\ntwee regels--><prints><![CDATA[a < b]]><leeg></leeg></prints>");
    TXmlDocPtr link = Xml("<doc/>");
    // Here the document node is passed, not the root element. The link record must still land
    // inside "prints", not after it.
    FRequest.XMLInfo = reinterpret_cast<xmlNodePtr>(prints.get());
    FRequest.LinkDoc = xmlDocGetRootElement(link.get());
    const TPrintJob job = TPrintJob::LoadFromFile(Write("brief.rtf"));
    // The line break in the comment has become a blank, the CDATA section plain escaped text and
    // the empty pair of tags a single tag, so the data fits on one line.
    EXPECT_EQ(job.PrintXML,
              "<!--over twee regels--><prints>a &lt; b<leeg/><linkdoc><doc/></linkdoc></prints>");
    EXPECT_TRUE(job.PrintData());
}

TEST_P(PrintJobTest, MultipleDocumentsTheFormatCannotCarry)
{
    TPrintJob job;
    job.DocMultiple = {{"a:b", "x"}};
    EXPECT_THROW(job.Lines(), EPrintJobError);
    job.DocMultiple = {{"a;b", "x"}};
    EXPECT_THROW(job.Lines(), EPrintJobError);
    job.DocMultiple = {{"a", "x;y"}};
    EXPECT_THROW(job.Lines(), EPrintJobError);
    // A colon in the second half is allowed, because the reader splits at the first one: "a:x:y;"
    // gives a and "x:y". In the first half it would move the split, and a semicolon anywhere would
    // end the entry early.
    job.DocMultiple = {{"a", "x:y"}, {"b", ""}};
    EXPECT_EQ(job.Lines()[9], "a:x:y;b:;");
}

TEST_P(PrintJobTest, ReaderRules)
{
    // Builds the bytes as they stand in a file: one byte per character and a CR LF after every
    // line, also the last.
    auto content = [](QStringList lines) {
        QByteArray data;
        for (const QString& line : lines)
            data += line.toLatin1() + "\r\n";
        return data;
    };
    const QStringList good = {"",          "Café",     "1",         "2",         "3",        "4",
                              "5",         "m",        "brief.rtf", "a:x;b;c:y", "<prints>", "<x/>",
                              "</prints>", "signals:", "een",       "twee"};
    const TPrintJob job = TPrintJob::FromContent(content(good), "test");
    EXPECT_EQ(job.ProcesID, 4);
    // Every entry closed by ";" splits at its first ":"; the unclosed rest is ignored.
    EXPECT_EQ(job.DocMultiple, (QList<QPair<QString, QString>>{{"a", "x"}, {"b", ""}}));
    EXPECT_EQ(job.PrintXML, "<prints>\n<x/>\n</prints>");
    EXPECT_EQ(job.Signals, (QStringList{"een", "twee"}));

    // Lines 2 to 5 are whole numbers.
    for (int line = 2; line <= 5; ++line)
        for (const char* bad : {"3a", "", " 3", "$1F", "1.0"}) {
            // A fresh copy each time, so that exactly one line is wrong and the reported number
            // must be that line's.
            QStringList lines = good;
            lines[line] = QString::fromLatin1(bad);
            try {
                TPrintJob::FromContent(content(lines), "fout.prn");
                ADD_FAILURE() << line << " " << bad;
            } catch (const EPrintJobError& e) {
                EXPECT_EQ(
                    e.Message(),
                    QStringLiteral("Ongeldige printopdracht fout.prn: regel %1 is geen geheel getal (%2)")
                        .arg(line)
                        .arg(QString::fromLatin1(bad)));
            }
        }
    // Without the line "signals:", or with print data that is no prints document, the request fails.
    QStringList noSignals = good.mid(0, 13);
    // The first thirteen lines end at the closing tag of the print data, so the marker and the
    // signals are both absent.
    EXPECT_THROW(TPrintJob::FromContent(content(noSignals), "x"), EPrintJobError);
    QStringList notPrints = good;
    // Both tags change together: the data stays well-formed, and the refusal is about the name of
    // the root.
    notPrints[10] = "<andere>";
    notPrints[12] = "</andere>";
    EXPECT_THROW(TPrintJob::FromContent(content(notPrints), "x"), EPrintJobError);
    QStringList broken = good;
    // Without the closing tag the data is not well-formed, which is the other way to fail.
    broken.removeAt(12);
    EXPECT_THROW(TPrintJob::FromContent(content(broken), "x"), EPrintJobError);
    // A file that cannot be read is a file error, kept apart from the error for bad content.
    EXPECT_THROW(TPrintJob::LoadFromFile(FDir.path() + "/bestaat niet.prn"), EFileError);
}

TEST_P(PrintJobTest, MissingFolderFailsAndLeavesNothing)
{
    FRequest.DoelDirectory = FDir.path() + "/ontbreekt";
    try {
        Write("brief.rtf");
        FAIL() << "no error";
    } catch (const EFileError& e) {
        // Compared up to the colon only; what follows is the reason for the failure.
        EXPECT_TRUE(e.Message().startsWith("Kan printopdracht " + FDir.path() +
                                           "/ontbreekt/17 brief.rtf.prn niet "
                                           "opslaan: "))
            << e.Message().toStdString();
    }
    // The target folder is not created on the way: a wrong folder in the request shows up as an
    // error.
    EXPECT_FALSE(QDir(FRequest.DoelDirectory).exists());
    EXPECT_TRUE(Files().isEmpty());
}

} // namespace
