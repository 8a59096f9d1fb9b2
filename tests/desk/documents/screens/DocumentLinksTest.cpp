// The five links of a produced document to its record, on the fixture database, both
// backends: the kind named by islinked, the template-name check, the last record chosen,
// the columns written and the errors of a missing case.
#include "common/qordblib.h"
#include "desk/documents/uDocumentLinks.h"
#include "tests/domain/DomainTestBase.h"

#include <libxml/tree.h>

using namespace testsupport;

namespace {

// The tests go through two inputs of MakeDocumentLink: a node made by Link and a target made by
// Target. Each call then writes straight to the fixture database, and the tests read the columns
// back with Text.
class DocumentLinkKindsTest : public DomainTest {
public:
    // The returned node lies inside the tree held by FDoc, and every call puts a new tree there.
    // Use a node only until the next Link call; two nodes can't be held side by side.
    xmlNodePtr Link(const QString& Xml)
    {
        TXMLParseError error;
        FDoc = ParseXMLSafely(Xml.toUtf8(), error, "UTF-8");
        return xmlDocGetRootElement(FDoc.get());
    }
    // The template is Besluit.docx and the produced file Besluit_20240101.docx, so a test can tell
    // which of the two names was compared and which was stored. Pass -1 or 0 for a target without
    // a case.
    TDocumentLinkTarget Target(int Zaak = fixture::ZaakAfgerond)
    {
        TDocumentLinkTarget t;
        t.ZaakNr = Zaak;
        t.BedrijfID = fixture::Bedrijf;
        t.BronDocument = QStringLiteral("/sjablonen/Besluit.docx");
        t.DoelDocument = QStringLiteral("/doel/1/Besluit_20240101.docx");
        return t;
    }
    // Only EDocumentLinkError becomes text; another exception leaves the helper and fails the
    // test. An empty result therefore means that the call ended normally, not that something was
    // written.
    QString Error(const QString& Kind, xmlNodePtr Node, const TDocumentLinkTarget& T)
    {
        try {
            MakeDocumentLink(Db(), Kind, Node, T);
        } catch (const EDocumentLinkError& e) {
            return e.Message();
        }
        return {};
    }
    // Keeps the parsed tree alive while a test uses the node that Link returned.
    TXmlDocPtr FDoc;
};
DOMAIN_SUITE(DocumentLinkKindsTest);

TEST_P(DocumentLinkKindsTest, TheKindIsTheFirstNamed)
{
    // The position in the text does not decide: bibob stands first here and vergunning wins, and
    // on the next line handhaving wins from ontheffing in the same way.
    EXPECT_EQ(DocumentLinkKind(QStringLiteral("bibob,vergunning")), QStringLiteral("vergunning"));
    EXPECT_EQ(DocumentLinkKind(QStringLiteral("ontheffing handhaving")), QStringLiteral("handhaving"));
    // A text without a known kind gives an empty kind, not an error.
    EXPECT_EQ(DocumentLinkKind(QStringLiteral("niets")), QString());
    EXPECT_EQ(DocumentLinkIsLinked(
                  Link(QStringLiteral("<l><tdocumenten><islinked>bibob</islinked></tdocumenten></l>"))),
              QStringLiteral("bibob"));
    // With both elements present the value under tdocument is the one returned. It comes back as
    // it stands, since "a" is not the name of a kind.
    EXPECT_EQ(DocumentLinkIsLinked(
                  Link(QStringLiteral("<l><tdocument><islinked>a</islinked></"
                                      "tdocument><tdocumenten><islinked>b</islinked></tdocumenten></l>"))),
              QStringLiteral("a"));
}

TEST_P(DocumentLinkKindsTest, EachKindWritesItsLastRecord)
{
    // The date in 2000 makes permit 50 lose from the fixture's own permit on the same case.
    Exec(QStringLiteral("INSERT INTO VERGUNNING (VERGUNNINGID, ZAAKNR, VERLENINGDATUM) VALUES (50, %1, %2)")
             .arg(fixture::ZaakAfgerond)
             .arg(DateTimeToSQL(EncodeDate(2000, 1, 1), Db().DatabaseType())));
    // Here the lower id has the later date: 60 is of 2024 and 61 of 2023. A choice by highest id
    // would take 61 and fail the check below. The BIBOB rows 70 and 71 are laid out the same way.
    Exec(
        QStringLiteral(
            "INSERT INTO AANHANGSEL (AANHANGSELID, ZAAKNR, VERLENINGDATUM) VALUES (60, %1, %2), (61, %1, %3)")
            .arg(fixture::ZaakAfgerond)
            .arg(DateTimeToSQL(EncodeDate(2024, 2, 1), Db().DatabaseType()),
                 DateTimeToSQL(EncodeDate(2023, 2, 1), Db().DatabaseType())));
    Exec(QStringLiteral("INSERT INTO BIBOB (BIBOBID, BEDRIJFNR, DATUM) VALUES (70, %1, %2), (71, %1, %3)")
             .arg(fixture::Bedrijf)
             .arg(DateTimeToSQL(EncodeDate(2024, 3, 1), Db().DatabaseType()),
                  DateTimeToSQL(EncodeDate(2022, 3, 1), Db().DatabaseType())));
    Exec(QStringLiteral("INSERT INTO HANDHDEF (HANDHDEFID) VALUES (8), (9)"));
    // Row 81 is the latest of all but has definition 9, and row 82 has the highest id but an older
    // date. Only a choice by definition 8 first and date second ends at row 80.
    Exec(QStringLiteral(
             "INSERT INTO HANDHAVING (HANDHAVINGID, BEDRIJFNR, HANDHDEF, DATUM) VALUES (80, %1, 8, %2), "
             "(81, %1, 9, %3), (82, %1, 8, %4)")
             .arg(fixture::Bedrijf)
             .arg(DateTimeToSQL(EncodeDate(2024, 1, 1), Db().DatabaseType()),
                  DateTimeToSQL(EncodeDate(2024, 6, 1), Db().DatabaseType()),
                  DateTimeToSQL(EncodeDate(2023, 1, 1), Db().DatabaseType())));
    Exec(QStringLiteral(
             "INSERT INTO ONTHEFFING (ONTHEFFINGID, SUBJECTNR, TYPEONTHEFFINGNR, ZAAKNR, DATUMVERLENING) "
             "VALUES (90, %1, 1, %2, %3)")
             .arg(fixture::SubjectBedrijf)
             .arg(fixture::ZaakAfgerond)
             .arg(DateTimeToSQL(EncodeDate(2024, 1, 1), Db().DatabaseType())));
    // Two forms are stored. The PAD of VERGUNNING and AANHANGSEL gets the bare file name, while
    // DOCUMENT of BIBOB and HANDHAVING and the PAD of ONTHEFFING get the full path.
    const QString naam = QStringLiteral("Besluit_20240101.docx");
    const QString pad = QStringLiteral("/doel/1/Besluit_20240101.docx");
    // Another template name changes nothing.
    MakeDocumentLink(Db(), QStringLiteral("vergunning"),
                     Link(QStringLiteral("<l><documentname>ander</documentname></l>")), Target());
    EXPECT_EQ(
        Text(QStringLiteral("SELECT PAD FROM VERGUNNING WHERE VERGUNNINGID = %1").arg(fixture::Vergunning)),
        QString());
    // BESLUIT matches the template Besluit.docx, so the comparison ignores case and does not need
    // the extension.
    MakeDocumentLink(Db(), QStringLiteral("vergunning"),
                     Link(QStringLiteral("<l><documentname>BESLUIT</documentname></l>")), Target());
    EXPECT_EQ(
        Text(QStringLiteral("SELECT PAD FROM VERGUNNING WHERE VERGUNNINGID = %1").arg(fixture::Vergunning)),
        naam);
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM VERGUNNING WHERE VERGUNNINGID = 50")), QString());

    MakeDocumentLink(Db(), QStringLiteral("aanhangsel"),
                     Link(QStringLiteral("<l><documentname>besluit</documentname></l>")), Target());
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM AANHANGSEL WHERE AANHANGSELID = 60")), naam);
    // A named appendix needs no case.
    MakeDocumentLink(
        Db(), QStringLiteral("aanhangsel"),
        Link(QStringLiteral("<l><aanhangselnr>61</aanhangselnr><documentname>besluit</documentname></l>")),
        Target(-1));
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM AANHANGSEL WHERE AANHANGSELID = 61")), naam);

    // Neither a template name nor a case is given: without documentname there is nothing to
    // compare, and the record is found through the company.
    MakeDocumentLink(Db(), QStringLiteral("bibob"), Link(QStringLiteral("<l/>")), Target(-1));
    EXPECT_EQ(Text(QStringLiteral("SELECT DOCUMENT FROM BIBOB WHERE BIBOBID = 70")), pad);
    EXPECT_EQ(Text(QStringLiteral("SELECT DOCUMENT FROM BIBOB WHERE BIBOBID = 71")), QString());

    // The name besluit.rtf matches a .docx template, so a differing extension does not count. The
    // id element holds the HANDHDEF to look in, not a HANDHAVINGID.
    MakeDocumentLink(Db(), QStringLiteral("handhaving"),
                     Link(QStringLiteral("<l><documentname>besluit.rtf</documentname><id>8</id></l>")),
                     Target(-1));
    EXPECT_EQ(Text(QStringLiteral("SELECT DOCUMENT FROM HANDHAVING WHERE HANDHAVINGID = 80")), pad);
    EXPECT_EQ(Text(QStringLiteral("SELECT DOCUMENT FROM HANDHAVING WHERE HANDHAVINGID = 81")), QString());
    EXPECT_EQ(Text(QStringLiteral("SELECT DOCUMENT FROM HANDHAVING WHERE HANDHAVINGID = 82")), QString());

    MakeDocumentLink(Db(), QStringLiteral("ontheffing"),
                     Link(QStringLiteral("<l><documentname>besluit</documentname></l>")), Target());
    EXPECT_EQ(Text(QStringLiteral("SELECT PAD FROM ONTHEFFING WHERE ONTHEFFINGID = 90")), pad);
}

TEST_P(DocumentLinkKindsTest, AMissingCaseIsAnError)
{
    // The name matches the template on purpose. With another name the call could end quietly, as
    // in the test above, before the case number is looked at.
    xmlNodePtr node = Link(QStringLiteral("<l><documentname>besluit</documentname></l>"));
    EXPECT_EQ(Error(QStringLiteral("vergunning"), node, Target(-1)),
              QStringLiteral("VerwijzingNaarVergunning: geen zaaknummer gevonden!"));
    // Zero counts as no case just as -1 does.
    EXPECT_EQ(Error(QStringLiteral("aanhangsel"), node, Target(0)),
              QStringLiteral("VerwijzingNaarAanhangsel: geen zaaknr gevonden!"));
    EXPECT_EQ(Error(QStringLiteral("ontheffing"), node, Target(-1)),
              QStringLiteral("VerwijzingNaarOntheffing: een zaaknummer is verplicht!"));
    // A case without such a record changes nothing.
    EXPECT_EQ(Error(QStringLiteral("ontheffing"), node, Target(fixture::ZaakLopend)), QString());
    // An unknown kind is passed over without an error, even when the case is missing too.
    EXPECT_EQ(Error(QStringLiteral("onbekend"), node, Target(-1)), QString());
}

} // namespace
