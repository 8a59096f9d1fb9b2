// The exchange module over the fixture database: context, the read and write paths of the
// dispatch, pouring and copying, the formatters, the reader helpers, the savepoint of a
// write and the refusal of rows of another subject.
#include "tests/QorEngine/InterviewHost.h"
#include "tests/enginebinding/BindingTestBase.h"

#include "common/UserInteraction.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uQorXml.h"

using namespace testsupport;

namespace {

// Serialises a node and its subtree at level 0 without formatting, so no indentation gets in and
// the result can be compared as one exact string.
QString XmlOf(xmlNodePtr Node)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, Node->doc, Node, 0, 0);
    // xmlBufferContent points into the buffer, so the text is copied into the QString before the
    // buffer is freed.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// Template with one graph: the import node is the one that gets poured, the extra node is there to
// be left alone. The fields hold the word "template", so a value that was not overwritten is
// recognisable.
const QString Gebieden = BindingTest::Dataset(
    QStringLiteral("gebieden"), QStringLiteral("gebied"),
    {{QStringLiteral("import"), {"gebiedid", "naam", "code"}}, {QStringLiteral("extra"), {"vast"}}},
    QStringLiteral("template"));

} // namespace

// Drives the exchange module in both directions: DataToEngine pours database rows into copies of a
// template dataset, DataFromEngine hands an engine dataset to the reader of its kind. Mod() gives
// the module and FHelper its formatter; both depend on the subject chosen with SetSubjectID. The
// smaller building blocks, such as node reading, column updates and the ownership check, are also
// called directly, because readers are put together from them.
class Exchange : public BindingTest {};
BINDING_SUITE(Exchange);

TEST_P(Exchange, SubjectDerivesCompanySubPersonAndArea)
{
    // The ids expected after choosing a subject, where -1 means there is none. The unknown subject
    // 999 raises no error but gives no company, no person and area 1.
    struct TCase {
        int Subject, Bedrijf, SubPersoon, Gebied;
    } cases[] = {{fixture::SubjectBedrijf, fixture::Bedrijf, -1, fixture::GebiedCentrum},
                 {fixture::SubjectPersoon, -1, fixture::SubPersoon, fixture::GebiedNoord},
                 {999, -1, -1, 1}};
    for (const TCase& c : cases) {
        Mod().SetSubjectID(c.Subject);
        EXPECT_EQ(Mod().BedrijfID(), c.Bedrijf) << c.Subject;
        EXPECT_EQ(Mod().SubPersoonID(), c.SubPersoon) << c.Subject;
        EXPECT_EQ(Mod().HuidigGebied(), c.Gebied) << c.Subject;
        // The helper has to follow the module's change of subject, since it reports the company
        // too.
        EXPECT_EQ(FHelper->BedrijfID(), c.Bedrijf);
    }
    // An area that no longer exists counts as area 1.
    Exec(
        QStringLiteral("UPDATE SUBJECT SET GEBIEDNR = 77 WHERE SUBJECTID = %1").arg(fixture::SubjectPersoon));
    // The loop ended on subject 999, so the person is chosen again; choosing the subject is what
    // derives the area from the changed row.
    Mod().SetSubjectID(fixture::SubjectPersoon);
    EXPECT_EQ(Mod().HuidigGebied(), 1);
}

TEST_P(Exchange, AListKindFillsTheImportNodeOfACopyOfTheTemplatePerRow)
{
    // The one graph in the template serves as a mould: two areas give two graphs, and the template
    // graph itself does not remain as a third.
    const QString result = Mod().DataToEngine(QStringLiteral("gebieden"), Gebieden);
    ASSERT_EQ(Rows(result), 2);
    EXPECT_EQ(Cell(result, 0, "import", "gebiedid"), QString::number(fixture::GebiedCentrum));
    EXPECT_EQ(Cell(result, 1, "import", "naam"), "Noord");
    // No element for it in the record: emptied; the other nodes keep the template's values.
    EXPECT_EQ(Cell(result, 1, "import", "code"), "");
    EXPECT_EQ(Cell(result, 1, "extra", "vast"), "template");
    std::unique_ptr<TVarModel> m = StringToVarModel(result);
    // Poured rows carry the status new, although they come from existing database rows.
    EXPECT_EQ(m->GraphRef(1).TupleStatus, tsNew);
    EXPECT_EQ(m->GraphRef(1).Name, "gebied");
}

TEST_P(Exchange, ReadsThatGiveNoRowsNoWriterOrNoDataset)
{
    // Created before the reads so that it collects their error lines for the comparison below.
    TLogCapture capture({ltError});
    // No process: the conditions list is empty, and so is the dataset (not the template row).
    Mod().SetProcesID(-1);
    const QString voorwaarden = Dataset("v", "voorwaarde", {{"import", {"voorwaardeid"}}});
    EXPECT_EQ(Rows(Mod().DataToEngine(QStringLiteral("voorwaarden"), voorwaarden)), 0);
    // A kind whose writer comes later, and a name nobody knows: unchanged and logged.
    const QString vergunningen = Dataset("v", "vergunning", {{"import", {"vergunningid"}}}, "x");
    EXPECT_EQ(Mod().DataToEngine(QStringLiteral("vergunningen"), vergunningen), vergunningen);
    EXPECT_EQ(Mod().DataToEngine(QStringLiteral("onbekend"), vergunningen), vergunningen);
    // Two lines for two failures: the list without rows above is an ordinary result and logs
    // nothing.
    EXPECT_EQ(capture.Lines(),
              (QStringList{"DataToEngine failed: vergunningen", "DataToEngine failed: onbekend"}));
    // Input that is no dataset.
    for (const QString& bad : {QString(), QStringLiteral("geen dataset")})
        EXPECT_EQ(Mod().DataToEngine(QStringLiteral("gebieden"), bad), "") << bad.toStdString();
    // No template row to pour into.
    EXPECT_THROW(
        Mod().DataToEngine(QStringLiteral("gebieden"), QStringLiteral("<dataset name=\"g\"></dataset>")),
        EXmlMotorError);
    // The total number of registered kinds; adding or removing a kind means changing this number.
    EXPECT_EQ(Mod().DataKinds().size(), 62u);
}

TEST_P(Exchange, TheExportCarriesVisibleRowsWithAnExportNodeOnly)
{
    TVarModel model;
    model.SetName(QStringLiteral("ds"));
    // Adds a graph with one node and two fields, one holding markup characters and one empty.
    // AddNode and AddData name no parent, so the order of the calls decides where things land.
    const auto row = [&](const char* name, TTupleVisibility vis, const char* node) {
        model.AddGraph(QString::fromLatin1(name), tsNormal, vis, -1);
        model.AddNode(QString::fromLatin1(node));
        model.AddData(QStringLiteral("waarde"), QString::fromLatin1(name) + QStringLiteral("<&>"));
        model.AddData(QStringLiteral("leeg"), QString());
    };
    // The second row differs from the first in its visibility and the third in its node name, so
    // each of the two conditions is tested separately.
    row("zichtbaar", tvVisible, "export");
    row("verborgen", tvInvisible, "export");
    row("andere", tvVisible, "import");
    // The document owns the root once it is attached, so the node needs no freeing of its own.
    TXmlDocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr root = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "export", nullptr);
    xmlDocSetRootElement(doc.get(), root);
    TmodXmlMotorImportExport::CopyModelToExport(model, root);
    // The graph's name becomes the element and its fields sit directly beneath it, without an
    // export level between. Markup is escaped and an empty field becomes an empty element.
    EXPECT_EQ(XmlOf(root),
              "<export><zichtbaar><waarde>zichtbaar&lt;&amp;&gt;</waarde><leeg/></zichtbaar></export>");
}

TEST_P(Exchange, Formatters)
{
    // 5 March 2024 14:30 as a date, nine-oh-five as a time, hundredths and NULL.
    Exec(QStringLiteral("UPDATE SUBJECT SET MISCDD = %1, DDDEADLINESTEP = %2 WHERE SUBJECTID = 1")
             .arg(DateTimeToSQL(EncodeDateTime(2024, 3, 5, 14, 30, 0, 0), dtOracle),
                  DateTimeToSQL(EncodeDateTime(1899, 12, 30, 9, 5, 0, 0), dtOracle)));
    // The constants 1250, 1200 and 5 and the NULL supply the cases for the hundredths formatter
    // without needing table rows.
    TQueryHandle q = Db().OpenQuery(
        QStringLiteral("SELECT MISCDD, DDDEADLINESTEP, NAAM, SUBJECTSOORT, 1250 AS A, 1200 AS B, 5 AS C, "
                       "GEBIEDNR, CAST(NULL AS INTEGER) AS N FROM SUBJECT WHERE SUBJECTID = 1"));
    const TmodXmlMotorHelper& h = *FHelper;
    // FieldValue drops the time of 14:30; ForceTimeValue below takes just that part from the same
    // column.
    EXPECT_EQ(h.FieldValue(*q, "MISCDD"), "5-3-2024");
    // Hours have no leading zero, minutes do.
    EXPECT_EQ(h.ForceTimeValue(*q, "DDDEADLINESTEP"), "9:05");
    EXPECT_EQ(h.ForceTimeValue(*q, "MISCDD"), "14:30");
    EXPECT_EQ(h.FieldValue(*q, "GEBIEDNR"), "1");
    EXPECT_EQ(h.FieldValue(*q, "N"), "");
    EXPECT_EQ(h.ForceTimeValue(*q, "N"), "");
    EXPECT_EQ(h.FieldValue(*q, "NAAM"), "Café De Hoek");
    // A misspelt column raises, so it cannot be mistaken for an empty value.
    EXPECT_THROW(h.FieldValue(*q, "GEENVELD"), EDatabaseError);
    // 1250 / 100 becomes 12.5 and 1200 / 100 becomes 12, without trailing zeros, while 5 keeps its
    // zeros as 0.05. NULL gives "0" here, unlike FieldValue, which gives an empty text.
    const std::pair<const char*, const char*> div100[] = {
        {"A", "12.5"}, {"B", "12"}, {"C", "0.05"}, {"N", "0"}};
    for (const auto& [field, text] : div100)
        EXPECT_EQ(h.FieldIntegerValueDiv100(*q, field), text) << field;
    // Days count from 1, Sunday, to 7, Saturday; the numbers just outside, 0 and 8, give an empty
    // text.
    EXPECT_EQ(TmodXmlMotorHelper::IntToDag(1), "zondag");
    EXPECT_EQ(TmodXmlMotorHelper::IntToDag(7), "zaterdag");
    EXPECT_EQ(TmodXmlMotorHelper::IntToDag(0), "");
    EXPECT_EQ(TmodXmlMotorHelper::IntToDag(8), "");
    // The invariant settings whatever the program's.
    EXPECT_EQ(FormatDateTime(h.FormatSettings().ShortDateFormat, EncodeDate(2024, 3, 5), h.FormatSettings()),
              "5-3-2024");
    EXPECT_EQ(Mod().FormatSettings().DecimalSeparator, u'.');
}

TEST_P(Exchange, ReadNodeTextAndReadNodeDate)
{
    TQorXml xml;
    // The ampersand is escaped twice: the XML parser undoes one layer and leaves "Tom &amp;
    // Jerry", and ReadNodeText undoes the second.
    ASSERT_TRUE(xml.LoadXML(QStringLiteral("<r><a>Tom &amp;amp; Jerry</a><b>regel1\nregel2\n</b><c/>"
                                           "<d>5-3-2024</d><e>5-3-2024 14:30</e><f>morgen</f></r>")));
    const auto node = [&](const char* name) {
        return TmodXmlMotorImportExport::ChildNamed(xml.DocumentElement(), name);
    };
    EXPECT_EQ(Mod().ReadNodeText(node("a")), "Tom & Jerry");
    // Line feeds become CR LF and the line break at the end is dropped.
    EXPECT_EQ(Mod().ReadNodeText(node("b")), "regel1\r\nregel2");
    EXPECT_EQ(Mod().ReadNodeText(node("c")), "");
    // A missing node reads like an empty one, so callers can pass the result of ChildNamed without
    // checking it first.
    EXPECT_EQ(Mod().ReadNodeText(nullptr), "");
    EXPECT_EQ(Mod().ReadNodeDate(node("d")), EncodeDate(2024, 3, 5));
    // The time is a fraction of a day, hence the comparison for doubles.
    EXPECT_DOUBLE_EQ(Mod().ReadNodeDate(node("e")), EncodeDateTime(2024, 3, 5, 14, 30, 0, 0));
    // Unreadable text gives 0, the same as a missing node, and raises nothing.
    EXPECT_EQ(Mod().ReadNodeDate(node("f")), 0);
    EXPECT_EQ(Mod().ReadNodeDate(nullptr), 0);
}

TEST_P(Exchange, UpdateColumnByKind)
{
    // A fixed "now", because the unreadable date further down is replaced by the current time.
    auto clock = std::make_shared<TFixedClock>(EncodeDateTime(2025, 1, 2, 8, 15, 0, 0));
    SetClock(clock);
    const auto naam = [&] { return Text(QStringLiteral("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = 1")); };
    // The third argument is a maximum length: 5 cuts "Abcdefg" to "Abcde", while the 0 used next
    // does not cut.
    Mod().UpdateColumn("SUBJECT", "NAAM", 5, ckText, "Abcdefg", 1);
    EXPECT_EQ(naam(), "Abcde");
    Mod().UpdateColumn("SUBJECT", "NAAM", 0, ckText, "A &amp; B", 1);
    EXPECT_EQ(naam(), "A & B");
    // An empty text is stored as NULL; the count with IS NULL shows that, where reading the text
    // could not tell the two apart.
    Mod().UpdateColumn("SUBJECT", "NAAM", 0, ckText, "", 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM SUBJECT WHERE SUBJECTID = 1 AND NAAM IS NULL")), 1);

    Mod().UpdateColumn("SUBJECT", "GEBIEDNR", 0, ckNumber, "2", 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT GEBIEDNR FROM SUBJECT WHERE SUBJECTID = 1")), 2);
    Mod().UpdateColumn("SUBJECT", "GEBIEDNR", 0, ckNumber, "", 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM SUBJECT WHERE SUBJECTID = 1 AND GEBIEDNR IS NULL")),
              1);
    // Caught by hand rather than with EXPECT_THROW because the message counts: it names table and
    // column in lower case and quotes the value.
    try {
        Mod().UpdateColumn("SUBJECT", "GEBIEDNR", 0, ckNumber, "12a", 1);
        ADD_FAILURE() << "12a went in";
    } catch (const EXmlMotorError& e) {
        EXPECT_EQ(e.Message(), "Error in subject.gebiednr: '12a' is no number");
    }

    // Reads the column with its time, so that it shows whether a date column keeps the 14:30; it
    // runs the query anew at every call.
    const auto miscdd = [&] {
        return FormatDateTime(
            QStringLiteral("d-m-yyyy h:nn"),
            FieldValueToDateTime(
                Db().OpenQuery(QStringLiteral("SELECT MISCDD FROM SUBJECT WHERE SUBJECTID = 1"))->Value(0)));
    };
    Mod().UpdateColumn("SUBJECT", "MISCDD", 0, ckDate, "5-3-2024 14:30", 1);
    EXPECT_EQ(miscdd(), "5-3-2024 14:30");
    Mod().UpdateColumn("SUBJECT", "MISCDD", 0, ckDate, "geen datum", 1);
    // "geen datum" becomes the clock's time, whereas ReadNodeDate turns unreadable text into 0. An
    // empty text, tested next, becomes NULL.
    EXPECT_EQ(miscdd(), "2-1-2025 8:15");
    Mod().UpdateColumn("SUBJECT", "MISCDD", 0, ckDate, "", 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM SUBJECT WHERE SUBJECTID = 1 AND MISCDD IS NULL")), 1);

    // A failing statement shows itself and raises.
    auto ui = std::make_shared<THeadlessUserInteraction>();
    // Collects the messages in a list, so the text shown for the failing statement can be checked.
    SetUserInteraction(ui);
    // The failure does two things: it shows a message and it still raises, so a caller's unit of
    // work can stop.
    EXPECT_THROW(Mod().UpdateColumn("SUBJECT", "GEENKOLOM", 0, ckText, "x", 1), EDatabaseError);
    ASSERT_EQ(ui->Messages().size(), 1);
    // The statement is shown with the parameter :waarde in place of the value, and with the row id
    // written out.
    EXPECT_TRUE(ui->Messages().first().contains(
        "SQL FAILED:\nUPDATE SUBJECT SET GEENKOLOM = :waarde WHERE SUBJECTID = 1"))
        << ui->Messages().first().toStdString();
    // Takes the test's object out again, so messages after this test do not end up in it.
    SetUserInteraction(nullptr);
}

TEST_P(Exchange, UpdateColumnFromNodeAndRemoveNodeSpaces)
{
    TQorXml xml;
    ASSERT_TRUE(
        xml.LoadXML(QStringLiteral("<bedrijf><naam>De Hoek</naam><postcode>1234 AB</postcode></bedrijf>")));
    xmlNodePtr record = xml.DocumentElement();
    // Changes the element in the document itself and finds it whatever the capitals: POSTCODE
    // matches <postcode>.
    Mod().RemoveNodeSpaces(record, "POSTCODE");
    EXPECT_EQ(GetXMLNodeText(TmodXmlMotorImportExport::ChildNamed(record, "postcode")), "1234AB");
    Mod().UpdateColumnFromNode("SUBJECT", "NAAM", 80, ckText, record, 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = 1")), "De Hoek");
    // No element of that name: nothing happens.
    Mod().UpdateColumnFromNode("SUBJECT", "PLAATS", 50, ckText, record, 1);
    // A missing element leaves the column alone, unlike an empty text, which would store NULL.
    EXPECT_NE(Text(QStringLiteral("SELECT PLAATS FROM SUBJECT WHERE SUBJECTID = 1")), "");
}

TEST_P(Exchange, AWriteIsOneUnitAndRefusesWhatItCannotStore)
{
    // Kept to compare with after the failed write.
    const QString before = Text(QStringLiteral("SELECT BESCHRIJVING FROM GEBIED WHERE GEBIEDID = 2"));
    // The reader a record kind brings: a text column, then a number column of each record.
    Mod().DataKind(QStringLiteral("gebieden"))->Reader = [this](xmlNodePtr root) {
        // The records are the direct children of the root and their fields lie directly below
        // them, the shape the export gives them.
        for (xmlNodePtr r = root->children; r; r = r->next) {
            const int id =
                StrToIntOrMinus1(Mod().ReadNodeText(TmodXmlMotorImportExport::ChildNamed(r, "gebiedid")));
            Mod().UpdateColumn("GEBIED", "BESCHRIJVING", 40, ckText,
                               Mod().ReadNodeText(TmodXmlMotorImportExport::ChildNamed(r, "naam")), id);
            Mod().UpdateColumn("SUBJECT", "GEBIEDNR", 0, ckNumber,
                               Mod().ReadNodeText(TmodXmlMotorImportExport::ChildNamed(r, "code")), 1);
        }
    };
    // Writes one record for area 2: naam goes to the area's description and code to the subject's
    // area number. The node has to be called "export", since other nodes are not passed on to the
    // reader.
    const auto write = [&](const QString& naam, const QString& code) {
        TVarModel m;
        m.SetName("gebieden");
        m.AddGraph("gebied", tsNormal, tvVisible, 0);
        m.AddNode("export");
        m.AddData("gebiedid", "2");
        m.AddData("naam", naam);
        m.AddData("code", code);
        Mod().DataFromEngine(QStringLiteral("gebieden"), VarModelToString(&m));
    };
    // "12a" fails naming the field, and the name written before it in the same write is undone.
    try {
        // The name is stored first and the number fails after it, so there is something to undo.
        write("Zuid", "12a");
        ADD_FAILURE() << "12a went in";
    } catch (const EXmlMotorError& e) {
        EXPECT_TRUE(e.Message().contains("subject.gebiednr")) << e.Message().toStdString();
    }
    EXPECT_EQ(Text(QStringLiteral("SELECT BESCHRIJVING FROM GEBIED WHERE GEBIEDID = 2")), before);

    // Markup, quotes and non-ASCII characters survive the way to the database and back.
    const QString odd = QStringLiteral("<b>\"Tom\" & 'Jerry'</b> ë€ ☕");
    // The code is a valid number this time, so both columns go through.
    write(odd, "1");
    // Commits first, so the two checks below read the text as it stands after a commit.
    Db().CommitRetaining();
    EXPECT_EQ(Text(QStringLiteral("SELECT BESCHRIJVING FROM GEBIED WHERE GEBIEDID = 2")), odd);
    EXPECT_EQ(Cell(Mod().DataToEngine(QStringLiteral("gebieden"), Gebieden), 1, "import", "naam"), odd);

    // A text that is no dataset is refused and writes nothing; an empty one has nothing to write.
    EXPECT_THROW(
        Mod().DataFromEngine(QStringLiteral("gebieden"), QStringLiteral("<dataset name=\"x\"><graph")),
        EXmlMotorError);
    // An empty text raises nothing, while the broken dataset above raises.
    EXPECT_NO_THROW(Mod().DataFromEngine(QStringLiteral("gebieden"), QString()));
    // A kind without a reader does nothing.
    EXPECT_NO_THROW(Mod().DataFromEngine(QStringLiteral("stadsdelen"), Gebieden));
}

TEST_P(Exchange, RowsOfAnotherSubjectAreRefused)
{
    Mod().SetSubjectID(fixture::SubjectBedrijf);
    EXPECT_NO_THROW(Mod().RequireOwnRow("LOKALITEIT", fixture::Lokaliteit, "BEDRIJFNR", Mod().BedrijfID()));
    EXPECT_NO_THROW(Mod().RequireOwnRow("LOKALITEIT", -1, "BEDRIJFNR", Mod().BedrijfID()));
    // An id of -1 and one without a row both pass; the call raises when an existing row has
    // another owner, as with 42 below. Passing therefore does not prove that the row exists.
    EXPECT_NO_THROW(Mod().RequireOwnRow("LOKALITEIT", 999, "BEDRIJFNR", Mod().BedrijfID()));
    EXPECT_THROW(Mod().RequireOwnRow("LOKALITEIT", fixture::Lokaliteit, "BEDRIJFNR", 42), EXmlMotorError);
}
