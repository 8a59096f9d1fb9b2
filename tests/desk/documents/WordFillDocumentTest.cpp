// The Word filling on real DOCX packages made here: tags split over runs, conditional
// pieces over paragraphs and cells, table removal with renumbered markers, parts carried
// over with their image and numbering, loops, usedot, and the broken input that must end
// with a clear error while the template stays as it was.
#include "common/UserInteraction.h"
#include "desk/documents/uWordFill.h"
#include "tests/desk/documents/DocxFixture.h"

#include <gtest/gtest.h>

using namespace docxfixture;

namespace {

// The root that DoLoop walks belongs to the returned document, so a test must hold the pointer for
// as long as it passes that root on. Parse details stay in the local error object and are not
// reported.
TXmlDocPtr PrintsXml(const QString& Text)
{
    TXMLParseError error;
    return ParseXMLSafely(Text.toUtf8(), error, "UTF-8");
}

// A test gets its own temporary folder, which serves as template folder and as output folder at
// once. Fill saves under one fixed name, so after two fills in a test Out shows only the last one.
class WordFillDocxTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and makes the test framework skip the test body, so no
        // test goes on without a folder.
        ASSERT_TRUE(FDir.isValid());
        FUI = std::make_shared<THeadlessUserInteraction>();
        // The fixture keeps its own pointer to the interaction, so that a test can read which
        // messages the filling gave.
        SetUserInteraction(FUI);
    }
    // Puts a new interaction in place, so that messages recorded by one test do not carry over to
    // whatever runs next in the process.
    void TearDown() override { SetUserInteraction(std::make_shared<THeadlessUserInteraction>()); }

    QString Path(const QString& Name) const { return FDir.path() + u'/' + Name; }
    // Answers the full path, so that the call can stand directly as the source argument of Fill or
    // Open.
    QString Make(const QString& Name, const TDocx& D)
    {
        Write(Path(Name), D);
        return Path(Name);
    }
    // Opens, runs Work, saves to "uit.docx" and answers the saved document's text.
    QString Fill(const QString& Source, const std::function<void(TWordFillDocument&)>& Work)
    {
        TWordFillDocument doc;
        doc.Open(Source);
        Work(doc);
        doc.Save(Path(QStringLiteral("uit.docx")));
        // A second document reads the result, so the compared text has gone through saving and
        // opening. In that text a paragraph ends with \r, also inside a table cell.
        TWordFillDocument back;
        back.Open(Path(QStringLiteral("uit.docx")));
        return back.DocumentText();
    }
    QString Out(const QString& Part = QStringLiteral("word/document.xml"))
    {
        // The namespace must be written out, because the parameter Part hides the function of the
        // same name.
        return docxfixture::Part(Path(QStringLiteral("uit.docx")), Part);
    }

    QTemporaryDir FDir;
    std::shared_ptr<THeadlessUserInteraction> FUI;
};

TEST_F(WordFillDocxTest, TagsAcrossRunsKeepTheFormattingOfTheirFirstRun)
{
    const QString longValue = QString(250, u'x');
    TDocx d;
    // The first tag is cut in three: its bracket ends the bold run, "bedrijf." is the plain run
    // and "naam>" opens the italic one. After filling, the bold run holds the value and the italic
    // run keeps only " en".
    d.Body = QStringLiteral(
                 "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Aan &lt;</w:t></w:r><w:r><w:t>bedrijf.</w:t></w:r>"
                 "<w:r><w:rPr><w:i/></w:rPr><w:t>naam> en</w:t></w:r></w:p>") +
             P(QStringLiteral("<lang> <bedrijf.naam>")) + P(QStringLiteral("<tekens>|<regels>|<vast>"));
    const QString source = Make(QStringLiteral("in.docx"), d);
    QStringList asked;
    const QString text = Fill(source, [&](TWordFillDocument& doc) {
        // The count is of occurrences, not of different names: one tag in the first paragraph, two
        // in the second and three in the third make 6, though bedrijf.naam is in there twice.
        EXPECT_EQ(doc.ReplaceTags(
                      [&](const QString& tag) {
                          asked << tag;
                          // The name is added to the list before this test, so the size is 1 only
                          // on the very first call. The second request for the same tag answers
                          // "ander", which must not turn up in the text.
                          if (tag == QLatin1String("bedrijf.naam"))
                              return asked.size() == 1 ? QStringLiteral("Café <Het> & Zo")
                                                       : QStringLiteral("ander");
                          if (tag == QLatin1String("lang"))
                              return longValue;
                          // The value looks like a tag that also stands in this paragraph. It must
                          // stay as literal text, while the real <vast> further on becomes V.
                          if (tag == QLatin1String("tekens"))
                              return QStringLiteral("<vast>");
                          // A line feed inside a value comes back as \r in the document text, so
                          // "een\ntwee" reads as "een\rtwee".
                          if (tag == QLatin1String("regels"))
                              return QStringLiteral("een\ntwee");
                          return QStringLiteral("V");
                      },
                      false),
                  6);
    });
    // Every occurrence is asked for, in order; a repeated tag keeps the first value, and a
    // value is never read as a tag again.
    EXPECT_EQ(asked, (QStringList{"bedrijf.naam", "lang", "bedrijf.naam", "tekens", "regels", "vast"}));
    EXPECT_EQ(text, QStringLiteral("Aan Café <Het> & Zo en\r") + longValue +
                        QStringLiteral(" Café <Het> & Zo\r<vast>|een\rtwee|V\r"));
    const QString xml = Out();
    // The value stands in the bold run where the tag began.
    EXPECT_TRUE(xml.contains(
        QStringLiteral("<w:b/></w:rPr><w:t xml:space=\"preserve\">Aan Café &lt;Het&gt; &amp; Zo</w:t>")))
        << xml.toStdString();
    // The remainder starts with a space, which Word drops from a text element unless xml:space is
    // "preserve".
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:i/></w:rPr><w:t xml:space=\"preserve\"> en</w:t>")));
}

TEST_F(WordFillDocxTest, HeaderOfTheFirstSectionIsFilledAndFootersAreLeft)
{
    TDocx d;
    d.Body = P(QStringLiteral("<a>"));
    // The ids rIdH and rIdF must be the same as in the relationships below, since that is the only
    // link from the section to its header and footer parts.
    d.SectPr = QStringLiteral("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
                              "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/></w:sectPr>");
    d.DocumentRels = QStringLiteral(
        "<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/header\" Target=\"header1.xml\"/><Relationship Id=\"rIdF\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
        "Target=\"footer1.xml\"/>");
    // The tag is handed over in two pieces, so joining a split tag is tested for the header as
    // well as for the body.
    d.Parts[QStringLiteral("word/header1.xml")] =
        QStringLiteral("<w:hdr %1>%2</w:hdr>").arg(QLatin1String(W), P(QStringList{"Kop <", "a>"})).toUtf8();
    d.Parts[QStringLiteral("word/footer1.xml")] =
        QStringLiteral("<w:ftr %1>%2</w:ftr>").arg(QLatin1String(W), P(QStringLiteral("Voet <a>"))).toUtf8();
    const QString text = Fill(Make(QStringLiteral("in.docx"), d), [](TWordFillDocument& doc) {
        auto t = [](const QString&) { return QStringLiteral("waarde"); };
        // The flag chooses between header (true) and body (false). Three parts hold the tag, yet
        // either call counts 1: neither call touches the other's part, and the footer is filled by
        // none.
        EXPECT_EQ(doc.ReplaceTags(t, true), 1);
        EXPECT_EQ(doc.ReplaceTags(t, false), 1);
    });
    EXPECT_EQ(text, QStringLiteral("waarde\r"));
    EXPECT_TRUE(Out(QStringLiteral("word/header1.xml")).contains(QStringLiteral(">Kop waarde<")));
    EXPECT_TRUE(Out(QStringLiteral("word/footer1.xml")).contains(QStringLiteral("Voet &lt;a&gt;")));
}

TEST_F(WordFillDocxTest, ConditionalPiecesGoOverParagraphsAndCells)
{
    TDocx d;
    // Three situations in one body: "weg" runs from the first paragraph into the third, "blijft"
    // lies within one paragraph, and "cel" starts in a paragraph but ends inside the first cell of
    // a table. The start tag is written "Weg" and its end tag "weg", and they still have to match.
    d.Body = P(QStringList{"Begin <if:", "Weg>een"}) + P(QStringLiteral("midden")) +
             P(QStringLiteral("twee</if:weg> eind")) + P(QStringLiteral("<if:blijft>houden</if:blijft>")) +
             P(QStringLiteral("voor <if:cel>tabel")) +
             Table({QStringLiteral("cel</if:cel> rest"), QStringLiteral("tweede rij")});
    QStringList asked;
    const QString text = Fill(Make(QStringLiteral("in.docx"), d), [&](TWordFillDocument& doc) {
        // The callback answers whether a piece may stay; false removes the piece together with its
        // tags. The name arrives in lower case, as "weg" in the list of questions shows.
        doc.DeleteInvalidPiece([&](const QString& name) {
            asked << name;
            return name == QLatin1String("blijft");
        });
    });
    // What is left of the first and third paragraph becomes one paragraph, hence the two spaces in
    // "Begin  eind". A piece that stays keeps its tags in the text. The piece ending in a cell
    // takes only that cell's text up to the end tag, so the table and its second row remain.
    EXPECT_EQ(text, QStringLiteral("Begin  eind\r<if:blijft>houden</if:blijft>\rvoor \r rest\rtweede rij\r"));
    // Each pass starts again from the top and asks again.
    EXPECT_EQ(asked, (QStringList{"weg", "blijft", "cel", "blijft"}));
    EXPECT_TRUE(Out().contains(QStringLiteral("<w:tbl>")));
}

TEST_F(WordFillDocxTest, PieceOverAWholeTableRemovesIt)
{
    TDocx d;
    // The tags stand in paragraphs before and after the table, so the piece covers the table
    // completely, unlike a piece that ends within a cell.
    d.Body = P(QStringLiteral("<if:x>")) + Table({QStringLiteral("a"), QStringLiteral("b")}) +
             P(QStringLiteral("</if:x>")) + P(QStringLiteral("na"));
    const QString text = Fill(Make(QStringLiteral("in.docx"), d), [](TWordFillDocument& doc) {
        doc.DeleteInvalidPiece([](const QString&) { return false; });
    });
    // The two paragraphs that held the tags merge into a single empty one, which is the leading
    // \r.
    EXPECT_EQ(text, QStringLiteral("\rna\r"));
    EXPECT_FALSE(Out().contains(QStringLiteral("<w:tbl>")));
}

TEST_F(WordFillDocxTest, TableMarkerRemovesItsTableAndRenumbersTheRest)
{
    TDocx d;
    // Piece "b" names table 3 as the template was written; after table 2 has gone it is 2.
    d.Body = Table({QStringLiteral("een")}) + Table({QStringLiteral("twee")}) +
             Table({QStringLiteral("drie")}) + Table({QStringLiteral("vier <is:table>4</is:table>")}) +
             P(QStringLiteral("<if:a><is:table>2</is:table></if:a>")) +
             P(QStringLiteral("<if:b><is:table>3</is:table></if:b>"));
    // Both pieces are refused, which is what makes their markers act. Piece "a" takes out "twee";
    // "drie" then stands second, and piece "b" must still hit it and not "vier".
    const QString text = Fill(Make(QStringLiteral("in.docx"), d), [](TWordFillDocument& doc) {
        doc.DeleteInvalidPiece([](const QString&) { return false; });
    });
    // Tables "een" and "vier" are left. The marker inside "vier" is part of no piece, so its text
    // disappears but its table stays. The last two \r are the paragraphs of the pieces, now empty.
    EXPECT_EQ(text, QStringLiteral("een\rvier \r\r\r"));
}

TEST_F(WordFillDocxTest, BrokenPiecesAndMarkersGiveClearErrors)
{
    // One broken body with the exact message it must give. In order: an end tag without a start, a
    // marker whose content is no number, a number higher than the count of tables, and a marker
    // outside a piece that is never closed.
    struct TCase {
        QString Body;
        QString Error;
    } cases[] = {
        {P(QStringLiteral("tekst</if:zonder>")),
         QStringLiteral("Error in TfrmPapaTekstProd.DeleteInvalidPiece: starttag 'zonder' niet gevonden")},
        {P(QStringLiteral("<if:t><is:table>x</is:table></if:t>")),
         QStringLiteral("Kan in Word-document het cijfer in <if:table>XX</if:table> niet vinden (x)")},
        {P(QStringLiteral("<if:t><is:table>7</is:table></if:t>")),
         QStringLiteral("Tabel 7 uit het stuk 't' staat niet in het document (0 tabellen)")},
        {P(QStringLiteral("los <is:table>3 zonder eind")),
         QStringLiteral("Tabelmarkering zonder nummer of zonder </is:table>: '<is:table>3 zonder eind'")},
    };
    for (const TCase& c : cases) {
        TDocx d;
        d.Body = c.Body;
        const QString source = Make(QStringLiteral("kapot.docx"), d);
        // The bytes are taken before the document is opened, so a change made by opening, by the
        // failed call or by saving would show in the comparison below.
        const QByteArray before = Bytes(source);
        TWordFillDocument doc;
        doc.Open(source);
        try {
            // Answering false matters for the second and third case: their markers are acted on
            // because the piece around them is to be removed.
            doc.DeleteInvalidPiece([](const QString&) { return false; });
            // Reached only when no error was thrown; the expected message tells which case it was.
            ADD_FAILURE() << c.Error.toStdString();
        } catch (const EWordFillError& e) {
            EXPECT_EQ(e.Message(), c.Error);
        }
        // The document can still be saved; the template is untouched.
        doc.Save(Path(QStringLiteral("uit.docx")));
        EXPECT_EQ(Bytes(source), before);
    }
}

// A part with an image, a style of its own and a numbered list.
TDocx PartWithImageAndList(const QString& Title)
{
    TDocx d;
    // The body points outside itself in three ways: a style id, the image relationship rIdImg and
    // list number 1. None of these means anything without the parts below, so inserting this body
    // elsewhere has to bring them along. The title is escaped, so that one with a tag in it, such
    // as "Beste <naam>,", is text and not markup.
    d.Body = QStringLiteral(
                 "<w:p><w:pPr><w:pStyle w:val=\"Bijlagekop\"/></w:pPr><w:r><w:t>%1</w:t></w:r>"
                 "<w:r><w:drawing><a:blip xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                 "r:embed=\"rIdImg\"/></w:drawing></w:r></w:p>"
                 "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                 "<w:r><w:t>punt</w:t></w:r></w:p>")
                 .arg(XMLEscape(Title));
    // The target is relative to the word folder, so media/image1.png is the part stored below as
    // word/media/image1.png.
    d.DocumentRels =
        QStringLiteral("<Relationship Id=\"rIdImg\" "
                       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                       "image\" Target=\"media/image1.png\"/>");
    d.ContentTypes = QStringLiteral("<Default Extension=\"png\" ContentType=\"image/png\"/>");
    d.Parts[QStringLiteral("word/media/image1.png")] = Png();
    // The heading style is based on a second one, Kop, so copying only the style named in the body
    // would leave its base undefined.
    d.Parts[QStringLiteral("word/styles.xml")] =
        QStringLiteral(
            "<w:styles %1><w:style w:type=\"paragraph\" w:styleId=\"Bijlagekop\"><w:name "
            "w:val=\"Bijlagekop\"/><w:basedOn w:val=\"Kop\"/></w:style><w:style w:type=\"paragraph\" "
            "w:styleId=\"Kop\"><w:name w:val=\"Kop\"/></w:style></w:styles>")
            .arg(QLatin1String(W))
            .toUtf8();
    // List 1 points to abstract definition 0. Two copies of this part use the same two numbers, so
    // they clash on insertion unless renumbered.
    d.Parts[QStringLiteral("word/numbering.xml")] =
        QStringLiteral("<w:numbering %1><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt "
                       "w:val=\"decimal\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId "
                       "w:val=\"0\"/></w:num></w:numbering>")
            .arg(QLatin1String(W))
            .toUtf8();
    return d;
}

TEST_F(WordFillDocxTest, HeaderAndImportPartsAreInsertedWithImageStyleAndNumbering)
{
    // The files are found by name: <header> leads to header.docx and <import:bijlage> to
    // bijlage.docx, with the extension passed to InsertDocumentParts.
    Write(Path(QStringLiteral("header.docx")), PartWithImageAndList(QStringLiteral("Briefhoofd")));
    Write(Path(QStringLiteral("bijlage.docx")), PartWithImageAndList(QStringLiteral("Bijlage")));
    TDocx d;
    QStringList filler;
    for (int i = 0; i < 12; ++i)
        filler << QStringLiteral("woord%1").arg(i);
    d.Body = P(QStringLiteral("<header>")) + P(filler.join(u' ')) + P(QStringLiteral("Zie <import:bijlage>"));
    // The target has style Kop of its own but is given no numbering part here, so the insertion
    // must add that part, its relationship and its content type.
    d.Parts[QStringLiteral("word/styles.xml")] =
        QStringLiteral("<w:styles %1><w:style w:type=\"paragraph\" w:styleId=\"Kop\"><w:name "
                       "w:val=\"Kop\"/></w:style></w:styles>")
            .arg(QLatin1String(W))
            .toUtf8();
    const QString text = Fill(Make(QStringLiteral("in.docx"), d), [&](TWordFillDocument& doc) {
        doc.InsertDocumentParts(FDir.path(), QStringLiteral(".docx"));
    });
    // The <header> paragraph gives way to the inserted part without leaving an empty line. For the
    // import the text before the tag stays as the paragraph "Zie ", and the part follows below it.
    EXPECT_EQ(text, QStringLiteral("Briefhoofd\rpunt\r") + filler.join(u' ') +
                        QStringLiteral("\rZie \rBijlage\rpunt\r"));
    const QString rels = Out(QStringLiteral("word/_rels/document.xml.rels"));
    // Both parts bring a picture called image1.png. The counter in the prefix gives them different
    // names, so the second does not overwrite the first.
    EXPECT_TRUE(rels.contains(QStringLiteral("Target=\"media/import1_image1.png\""))) << rels.toStdString();
    EXPECT_TRUE(rels.contains(QStringLiteral("Target=\"media/import2_image1.png\"")));
    EXPECT_TRUE(rels.contains(QStringLiteral("relationships/numbering\" Target=\"numbering.xml\"")));
    EXPECT_EQ(PartBytes(Path(QStringLiteral("uit.docx")), QStringLiteral("word/media/import1_image1.png")),
              Png());
    EXPECT_TRUE(Out(QStringLiteral("[Content_Types].xml")).contains(QStringLiteral("numbering+xml")));
    // Each part's list keeps a numbering of its own; styles come once, the target's own kept.
    const QString numbering = Out(QStringLiteral("word/numbering.xml"));
    EXPECT_TRUE(numbering.contains(QStringLiteral("w:numId=\"1\"")));
    EXPECT_TRUE(numbering.contains(QStringLiteral("w:numId=\"2\"")));
    // A second list definition is not enough: the paragraph from the second part must also point
    // to it, or both lists would count on as one.
    EXPECT_TRUE(Out().contains(QStringLiteral("<w:numId w:val=\"2\"/>")));
    const QString styles = Out(QStringLiteral("word/styles.xml"));
    // Bijlagekop comes in with both parts and Kop is in the target as well, so without a check on
    // the id they would appear two and three times.
    EXPECT_EQ(styles.count(QStringLiteral("w:styleId=\"Bijlagekop\"")), 1);
    EXPECT_EQ(styles.count(QStringLiteral("w:styleId=\"Kop\"")), 1);
}

TEST_F(WordFillDocxTest, PartNamesStayInsideTheTemplateFolder)
{
    // Only the last piece of a path is used, whether it is written with backslashes and a drive
    // letter or with slashes. The folder may be given with or without a slash at the end.
    EXPECT_EQ(ResolveTemplateName(QStringLiteral("/sjablonen"), QStringLiteral("C:\\Brieven\\kop.dot")),
              QStringLiteral("/sjablonen/kop.dot"));
    EXPECT_EQ(ResolveTemplateName(QStringLiteral("/sjablonen/"), QStringLiteral("/etc/kop.docx")),
              QStringLiteral("/sjablonen/kop.docx"));
    // A step up is refused and not cut away: "a/../b.docx" ends in a harmless name and must throw
    // all the same. A name with nothing in it throws too.
    for (const char* bad : {"..", "..\\..\\geheim.docx", "a/../b.docx", ""})
        EXPECT_THROW(ResolveTemplateName(QStringLiteral("/sjablonen"), QLatin1String(bad)), EWordFillError)
            << bad;
    // A missing part is an error that names it.
    TDocx d;
    d.Body = P(QStringLiteral("<footer2>"));
    TWordFillDocument doc;
    doc.Open(Make(QStringLiteral("in.docx"), d));
    try {
        doc.InsertDocumentParts(FDir.path(), QStringLiteral(".docx"));
        ADD_FAILURE();
    } catch (const EWordFillError& e) {
        // Only the start of the message is compared; what follows the bracket is left open.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Het onderdeel footer2 (")))
            << e.Message().toStdString();
    }
}

TEST_F(WordFillDocxTest, LoopRepeatsParagraphsAndRowsPerItemInOrder)
{
    // 45000 is 15-03-2023.
    TXmlDocPtr prints = PrintsXml(QStringLiteral(
        "<prints><bedrijf/><regels><regel><naam>een</naam><begindatum>45000</begindatum></regel>"
        "<regel "
        "naam=\"twee\"><verandering>m*</verandering></regel><regel><naam>drie</naam></regel></regels></"
        "prints>"));
    TDocx d;
    // Three blocks: one with its tags in separate paragraphs, one that starts in the first cell of
    // a row and ends in the second, and one whose path finds nothing in the data.
    d.Body =
        P(QStringLiteral("voor")) + P(QStringList{"<loop:", "//regels>"}) +
        P(QStringLiteral("<loop://regels/naam>: <loop://regels/begindatum> <loop://regels/verandering>")) +
        P(QStringLiteral("</loop://regels>")) + P(QStringLiteral("tussen")) +
        QStringLiteral("<w:tbl><w:tr><w:tc>%1</w:tc><w:tc>%2</w:tc></w:tr></w:tbl>")
            .arg(P(QStringLiteral("<loop://regels><loop://regels/naam>")),
                 P(QStringLiteral("x</loop://regels>"))) +
        P(QStringLiteral("<loop://leeg>weg</loop://leeg>na"));
    const QString text = Fill(Make(QStringLiteral("in.docx"), d), [&](TWordFillDocument& doc) {
        int loops = 0;
        // One call works out one block and answers false when none is left. The block without
        // items counts too, which makes 3.
        while (doc.DoLoop(xmlDocGetRootElement(prints.get())))
            ++loops;
        EXPECT_EQ(loops, 3);
    });
    // A name is read from a child element (een, drie) or from an attribute (twee), and a missing
    // field becomes empty text, so "drie" keeps only its colon and two spaces. The value "m*"
    // turns into "m²". The empty lines come from the paragraphs of the block's own tags: one
    // before each item and one after the last. The block without items vanishes and leaves "na".
    EXPECT_EQ(text, QStringLiteral("voor\r\reen: 15-03-2023 \r\rtwee:  m²\r\rdrie:  \r\rtussen\r"
                                   "een\rx\rtwee\rx\rdrie\rx\rna\r"));
    // The row is repeated, not its cells.
    EXPECT_EQ(Out().count(QStringLiteral("<w:tr>")), 3);
    EXPECT_EQ(Out().count(QStringLiteral("<w:tc>")), 6);
}

TEST_F(WordFillDocxTest, LoopInsideOneParagraph)
{
    TXmlDocPtr prints =
        PrintsXml(QStringLiteral("<prints><n><i><v>1</v></i><i><v>2</v></i><i><v>3</v></i></n></prints>"));
    TDocx d;
    // The items are the children of the node the block names. A field path leaves the item's own
    // element out: //n/v reads v within each i. The end tag is in another piece than the start
    // tag, yet the items follow one another without a paragraph break.
    d.Body = P(QStringList{"Nummers: ", "<loop://n>[<loop://n/v>]", "</loop://n> klaar"});
    const QString text = Fill(Make(QStringLiteral("in.docx"), d), [&](TWordFillDocument& doc) {
        EXPECT_TRUE(doc.DoLoop(xmlDocGetRootElement(prints.get())));
        EXPECT_FALSE(doc.DoLoop(xmlDocGetRootElement(prints.get())));
    });
    EXPECT_EQ(text, QStringLiteral("Nummers: [1][2][3] klaar\r"));
}

TEST_F(WordFillDocxTest, BrokenLoopsEndWithAnErrorNamingTheBlock)
{
    TXmlDocPtr prints = PrintsXml(QStringLiteral("<prints><n><i/></n></prints>"));
    // A start tag in capitals must be reported and not passed over, and a block that never ends
    // must not swallow the rest of the document. Both messages quote the tag, so that it can be
    // found in the template.
    struct TCase {
        QString Body;
        QString Error;
    } cases[] = {
        {P(QStringLiteral("<LOOP://n>x</loop://n>")),
         QStringLiteral("Loop '<LOOP://n>' moet beginnen met <loop:// in kleine letters")},
        {P(QStringLiteral("<loop://n>x zonder eind")),
         QStringLiteral("Loop '<loop://n>' heeft geen eindtag </loop:...>")},
    };
    for (const TCase& c : cases) {
        TDocx d;
        d.Body = c.Body;
        TWordFillDocument doc;
        doc.Open(Make(QStringLiteral("in.docx"), d));
        try {
            // The answer of DoLoop is not used, since the call has to end in an exception; getting
            // past it is the failure.
            doc.DoLoop(xmlDocGetRootElement(prints.get()));
            ADD_FAILURE() << c.Error.toStdString();
        } catch (const EWordFillError& e) {
            EXPECT_EQ(e.Message(), c.Error);
        }
    }
}

TEST_F(WordFillDocxTest, UseDotBuildsTheLetterOnItsTemplate)
{
    TDocx dot;
    // The paragraph "doemaarhier" is the place in the template where the letter goes; the
    // paragraphs before and after it stay around the letter.
    dot.Body = P(QStringLiteral("Gemeente Briefpapier")) + P(QStringLiteral("doemaarhier")) +
               P(QStringLiteral("Met vriendelijke groet"));
    Write(Path(QStringLiteral("brief.docx")), dot);
    TDocx d = PartWithImageAndList(QStringLiteral("Beste <naam>,"));
    // The tag holds a full Windows path, but the file lies in the test folder, so only its last
    // piece, brief.docx, can lead to it.
    d.Body = P(QStringLiteral("<usedot>C:\\Sjablonen\\brief.docx</usedot>")) + d.Body;
    const QString text = Fill(Make(QStringLiteral("in.docx"), d), [&](TWordFillDocument& doc) {
        EXPECT_TRUE(doc.ApplyUseDot(FDir.path(), QString()));
    });
    // The empty second line is the paragraph that held the usedot tag. <naam> is still there,
    // because building on a template fills no tags.
    EXPECT_EQ(text, QStringLiteral("Gemeente Briefpapier\r\rBeste <naam>,\rpunt\rMet vriendelijke groet\r"));
    // The letter is inserted into the template, not the other way round, so it is the letter's
    // picture that gets the import prefix.
    EXPECT_TRUE(Out(QStringLiteral("word/_rels/document.xml.rels"))
                    .contains(QStringLiteral("media/import1_image1.png")));
    EXPECT_TRUE(FUI->Messages().isEmpty());
}

TEST_F(WordFillDocxTest, UseDotWithoutItsTemplateGoesOnWithThePlainDocument)
{
    TDocx d;
    d.Body = P(QStringLiteral("<usedot>weg.docx</usedot>")) + P(QStringLiteral("tekst"));
    const QString text = Fill(Make(QStringLiteral("in.docx"), d), [&](TWordFillDocument& doc) {
        EXPECT_FALSE(doc.ApplyUseDot(FDir.path(), QString()));
    });
    // Nothing is changed when the template is missing: even the usedot tag remains in the text.
    EXPECT_EQ(text, QStringLiteral("<usedot>weg.docx</usedot>\rtekst\r"));
    EXPECT_EQ(FUI->Messages(), QStringList{QStringLiteral("dotfile (weg.docx) not found, ignoring")});
    // The setting's full path overrides the document's name; a missing one is named.
    FUI->ClearMessages();
    d.Body = P(QStringLiteral("<usedot>weg.docx</usedot>")) + P(QStringLiteral("tekst"));
    TWordFillDocument over;
    over.Open(Make(QStringLiteral("in3.docx"), d));
    EXPECT_FALSE(over.ApplyUseDot(FDir.path(), QStringLiteral("/elders/brief.dotx")));
    // The message gives the path as it was passed in and does not mention weg.docx, so the
    // document's own name is not tried as a second choice.
    EXPECT_EQ(FUI->Messages(),
              QStringList{QStringLiteral("dotfile (/elders/brief.dotx) not found, ignoring")});
    // A name that climbs out of the folder is refused.
    d.Body = P(QStringLiteral("<usedot>../brief.docx</usedot>"));
    TWordFillDocument doc;
    doc.Open(Make(QStringLiteral("in2.docx"), d));
    // Here an exception is expected, whereas a template that is merely missing gives a message and
    // the answer false.
    EXPECT_THROW(doc.ApplyUseDot(FDir.path(), QString()), EWordFillError);
}

TEST_F(WordFillDocxTest, DamagedPackagesAreRefused)
{
    QFile junk(Path(QStringLiteral("kapot.docx")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The data starts with the signature of a zip entry but no archive follows, so looking at the
    // first bytes alone would let it through.
    junk.write("PK\x03\x04 geen zip");
    junk.close();
    TDocx d;
    // The package itself is complete here, but the body breaks off inside a text element, so the
    // failure comes from the XML and not from the zip.
    d.Body = QStringLiteral("<w:p><w:r><w:t>open");
    Write(Path(QStringLiteral("halfxml.docx")), d);
    // An unreadable archive, broken XML and a file that does not exist must fail in Open already,
    // with the same kind of message.
    for (const char* name : {"kapot.docx", "halfxml.docx", "bestaatniet.docx"}) {
        TWordFillDocument doc;
        try {
            doc.Open(Path(QLatin1String(name)));
            ADD_FAILURE() << name;
        } catch (const EWordFillError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("is geen leesbaar Word-document")))
                << e.Message().toStdString();
        }
    }
}

TEST_F(WordFillDocxTest, TextTemplatesFollowTheSameRules)
{
    TWordFillDocument doc;
    // Plain text instead of a package, with the same tags and pieces. Its lines end in \r\n and
    // come out with \n.
    doc.OpenText(QStringLiteral("Aan <naam>\r\n<if:x>weg</if:x>rest\r\n"));
    doc.DeleteInvalidPiece([](const QString&) { return false; });
    // The value goes in as it is: & is not escaped as it would be in a package, and <Piet> is not
    // taken for a new tag.
    doc.ReplaceTags([](const QString&) { return QStringLiteral("Jan & <Piet>"); }, false);
    EXPECT_EQ(doc.PlainText(), QStringLiteral("Aan Jan & <Piet>\nrest\n"));
}

} // namespace
