// The Word filler on real .docx files made with libzip: tags split over runs, values with
// line breaks and bold marks, hidden blocks over paragraphs and tables, loops inside one
// text, over runs and over paragraphs, and the refusals (entries outside the template,
// unpaired loop and block tags, a part that is no XML).
#include "QorEngine/generators/uDocXGenerator.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "common/qorxmllib.h"
#include "tests/QorEngine/CaseFixture.h"
#include "tests/QorEngine/InterviewHost.h"
#include "tests/QorEngine/ZipFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds small Word packages in temporary folders, runs TDocXGenerator over them and compares what
// lands in the target. The helpers make paragraphs, runs and tables as WordprocessingML strings,
// and TDocxCase joins them with a fixture case, a source path and a target path. A test first sets
// values or loop iterations, then writes the template, calls Convert, and reads the result back as
// paragraph texts or raw bytes. The expected texts lean on fixture values: main.start.b gives
// "two", main.second.c "see", main.start.a "1" and sub.n.v "orig" outside a loop.
const char* const ContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";

// Only a w:document root gets a w:body around its content; a header root such as w:hdr holds its
// paragraphs directly.
QByteArray Part(const QString& Body, const char* Root = "w:document")
{
    // Root and body go in through one arg call, so a "%1" inside Body stays text and is not filled
    // in a second time.
    const QString wrapped =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><%1 "
                       "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">%2</%1>")
            .arg(QLatin1String(Root), QLatin1String(Root) == QLatin1String("w:document")
                                          ? QStringLiteral("<w:body>") + Body + QStringLiteral("</w:body>")
                                          : Body);
    return wrapped.toUtf8();
}

// A run of literal text (escaped here, so tags can be written plainly).
QString R(const QString& Text, const QString& Props = QString())
{
    // Without xml:space="preserve" the blanks at a run's edges would not be guaranteed to count,
    // and several expected texts depend on them. Escaping turns "<var" into "&lt;var", so the XML
    // parser sees a template tag as text and not as an element.
    return QStringLiteral("<w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r>")
        .arg(Props, XMLEscapeText(Text));
}
// Runs must already be XML, since nothing is escaped here. Props comes first because w:pPr has to
// precede the runs of a paragraph.
QString P(const QString& Runs, const QString& Props = QString())
{
    return QStringLiteral("<w:p>%1%2</w:p>").arg(Props, Runs);
}
QString P1(const QString& Text)
{
    return P(R(Text));
}
// One row with one cell. The argument should hold at least one paragraph, as a Word cell may not
// be without one.
QString Table(const QString& CellParagraphs)
{
    return QStringLiteral("<w:tbl><w:tr><w:tc>%1</w:tc></w:tr></w:tbl>").arg(CellParagraphs);
}

// One conversion with its own folders and case. XDG_DATA_HOME belongs to the whole process, so
// each instance saves the value it finds and puts it back at its end. Two instances may overlap
// only when the later one ends first, as stack variables do; otherwise the wrong value would be
// restored.
struct TDocxCase {
    QTemporaryDir Dir;
    QTemporaryDir Data;
    QByteArray OldData;
    TCaseFixture F;
    // Declared after F so that it is destroyed first: it is given a pointer to F.Case.
    TDocXGenerator G;

    TDocxCase()
    {
        // The working folders go under a per-user folder of the test's own.
        OldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(Data.path()));
        F.Case.SetIndex(QStringLiteral("17"));
        G.SetDataCase(&F.Case);
        G.SetSourceFileName(Dir.filePath(QStringLiteral("template.docx")));
        // The folder "out" is not made here, so a successful Convert has to create it itself.
        G.SetTargetFileName(Dir.filePath(QStringLiteral("out/result.docx")));
    }
    ~TDocxCase() { qputenv("XDG_DATA_HOME", OldData); }

    // More is added behind the two standard entries. A test that needs a package without
    // word/document.xml must call WriteZip itself.
    void Template(const QString& Body, const std::vector<std::pair<QByteArray, QByteArray>>& More = {})
    {
        std::vector<std::pair<QByteArray, QByteArray>> entries = {{"[Content_Types].xml", ContentTypes},
                                                                  {"word/document.xml", Part(Body)}};
        entries.insert(entries.end(), More.begin(), More.end());
        WriteZip(G.SourceFileName(), entries);
    }
    QByteArray Result(const char* Name = "word/document.xml") { return ReadEntry(G.TargetFileName(), Name); }

    // The text of each paragraph of the result's body, runs joined.
    QStringList Paragraphs(const char* Name = "word/document.xml")
    {
        TXMLParseError error;
        TXmlDocPtr doc = ParseXMLSafely(Result(Name), error);
        QStringList result;
        // A part that does not parse gives a marker text that no test expects, so the comparison
        // fails with a readable message instead of a null document being walked.
        if (!doc)
            return {QStringLiteral("<no xml>")};
        // A std::function, because the lambda calls itself for tables, rows and cells.
        std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr n) {
            for (xmlNodePtr c = n->children; c; c = c->next) {
                if (c->type != XML_ELEMENT_NODE)
                    continue;
                // The walk does not go below a paragraph. A paragraph nested in another one
                // therefore gives no entry of its own; its text is part of the outer entry.
                if (xmlStrcmp(c->name, BAD_CAST "p") == 0)
                    result << GetXMLNodeText(c);
                else
                    walk(c);
            }
        };
        walk(xmlDocGetRootElement(doc.get()));
        return result;
    }

    // Puts iterations 1 to Iterations of the graph in the path and gives the first data of its
    // first node the value "v" plus the iteration number. For "sub" that is sub.n.v, for "main" it
    // is main.start.a. The base value stays as it was, which is what tags outside a loop show.
    void InPath(const char* Graph, int Iterations)
    {
        for (int k = 1; k <= Iterations; ++k) {
            TGraph* g = F.Case.GetGraphByName(QString::fromLatin1(Graph), k);
            g->SetStatus(gsInPath);
            TData* v = g->GetNode(0)->GetData(0);
            v->SetValue(QStringLiteral("v%1").arg(k));
            v->SetStatus(dsInferred);
        }
    }
    QStringList LeftInWorkFolder() const
    {
        // A folder that was never made also gives an empty list, so the check holds whether
        // Convert cleaned up or never got that far.
        return QDir(Data.filePath(QStringLiteral("tempdoccreate")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

} // namespace

TEST(DocxGenerator, TagsSplitOverRunsInDocumentAndHeaders)
{
    TDocxCase t;
    // The var tag is cut into three runs and partly in capitals, so it is found only if runs are
    // joined and case is ignored. <x> is no known tag and stays as text; a fragment with an
    // unknown name disappears together with its placeholder "weg".
    t.Template(P(R("Naam: <VA") + R("r NAME=main.st") + R("art.b>dummy</var> en <x> blijft")) +
                   P1("<textfragment name=nosuch>weg</textfragment>rest"),
               {{"word/header1.xml", Part(P1("kop <var name=main.second.c>x</var>"), "w:hdr")},
                {"word/styles.xml", "<styles/>"}});
    t.G.Convert();
    EXPECT_EQ(t.Paragraphs(), QStringList({"Naam: two en <x> blijft", "rest"}));
    EXPECT_EQ(t.Paragraphs("word/header1.xml"), QStringList({"kop see"}));
    // Compared byte for byte: a part without tags to fill must not even be reformatted.
    EXPECT_EQ(t.Result("word/styles.xml"), "<styles/>");
    EXPECT_EQ(t.Result("[Content_Types].xml"), ContentTypes);
    EXPECT_FALSE(t.Result().contains("qorguid"));
    EXPECT_FALSE(t.Result().contains("qorpleaseremove"));
    // Nothing is left beside the target or in the working folder.
    EXPECT_EQ(QDir(t.Dir.filePath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"result.docx"}));
    EXPECT_EQ(t.LeftInWorkFolder(), QStringList());
}

TEST(DocxGenerator, AnElementInsideATextIsPartOfThatText)
{
    // No word processor writes a paragraph inside a text element; a damaged template may.
    // Writing the outer text replaces what it holds, so the inner nodes are never read after.
    TDocxCase t;
    // Written out by hand, because R escapes its text and so cannot hold elements.
    t.Template(QStringLiteral(
                   "<w:p><w:r><w:t xml:space=\"preserve\">Naam: &lt;var name=main.start.b&gt;x&lt;/var&gt;"
                   "<w:p><w:r><w:t>binnen &lt;var name=main.second.c&gt;y&lt;/var&gt;</w:t></w:r></w:p>"
                   " eind</w:t></w:r></w:p>") +
               P1("daarna <var name=main.start.b>z</var>"));
    t.G.Convert();
    // Two entries, not three: the inner paragraph's text ends up inside the outer one, between
    // "two" and " eind".
    EXPECT_EQ(t.Paragraphs(), QStringList({"Naam: twobinnen see eind", "daarna two"}));
}

TEST(DocxGenerator, AHiddenParagraphInsideAHiddenParagraphGoesWithIt)
{
    // A damaged part nests paragraphs; both hidden, the inner goes first, then the outer.
    TDocxCase t;
    t.Template(P1("voor") + P1("<block switch=main.start.b value=ander>") + QStringLiteral("<w:p><w:p>") +
               R("weg binnen") + QStringLiteral("</w:p>") + R("weg buiten") + QStringLiteral("</w:p>") +
               P1("</block>") + P1("na"));
    t.G.Convert();
    // The switch value is "two", not "ander", so the block is hidden. The empty entry is the
    // paragraph that held the end tag.
    EXPECT_EQ(t.Paragraphs(), QStringList({"voor", "", "na"}));
}

TEST(DocxGenerator, LineBreaksSplitParagraphsAndMarksFormatRuns)
{
    TDocxCase t;
    // The C++ literal holds a backslash and the letter n, two characters, and the filler must read
    // them as a line break.
    t.F.C->SetValue(QStringLiteral("regel een\\nregel twee"));
    t.F.B->SetValue(QStringLiteral("een <b>vet</b> woord en <u>onder</u>"));
    const QString props = QStringLiteral("<w:pPr><w:jc w:val=\"center\"/></w:pPr>");
    t.Template(P(R("A: <var name=main.second.c></var>."), props) + P1("<var name=main.start.b></var>"));
    t.G.Convert();
    // The text after the tag follows the last line of the value, so the full stop stands behind
    // "regel twee".
    EXPECT_EQ(t.Paragraphs(), QStringList({"A: regel een", "regel twee.", "een vet woord en onder"}));
    const QString xml = QString::fromUtf8(t.Result());
    // Two, because the paragraph made for the second line must carry the centring of the one it
    // was split from.
    EXPECT_EQ(xml.count("<w:jc w:val=\"center\"/>"), 2);
    // Inserted runs and paragraphs must use the namespace of the root and not declare it again.
    EXPECT_EQ(xml.count("xmlns:w="), 1);
    EXPECT_TRUE(xml.contains("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">vet</w:t></w:r>"))
        << qPrintable(xml);
    EXPECT_TRUE(xml.contains("<w:r><w:t xml:space=\"preserve\"> woord en </w:t></w:r>")) << qPrintable(xml);
    EXPECT_TRUE(xml.contains("<w:rPr><w:u w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\">onder</w:t>"))
        << qPrintable(xml);
}

TEST(DocxGenerator, ControlCharactersOfAValueNeverBreakThePart)
{
    TDocxCase t;
    // XML 1.0 allows none of these four characters, not even as a character reference. One left in
    // would make the part unreadable, so they are dropped and the letters around them close up.
    t.F.C->SetValue(QString("a") + QChar(0x01) + "b" + QChar(0x0B) + "c" + QChar(0x0C) + "d" + QChar(0xFFFE) +
                    "e");
    t.Template(P1("<var name=main.second.c></var>"));
    t.G.Convert();
    EXPECT_EQ(t.Paragraphs(), QStringList({"abcde"}));
}

TEST(DocxGenerator, HiddenBlocksRemoveParagraphsJoinTextAndTables)
{
    TDocxCase t;
    // "!TWO" hides its block because the comparison ignores case: the value is "two", and the mark
    // turns the match round. A switch on data that does not exist hides too. "begin " and " einde"
    // each keep their own blank, hence the two blanks in the joined paragraph.
    t.Template(P1("voor") + P1("<block switch=main.start.b value=ander>") + P1("weg 1") + P1("weg 2") +
               P1("</block>") + P1("begin <BLOCK switch=main.start.b value=!TWO>verborgen") + P1("ook weg") +
               P1("nog</block> einde") + P1("<block switch=main.start.b value=two>zichtbaar</block>") +
               Table(P1("cel <block switch=main.start.nosuch>geheim") + P1("</block>")) +
               Table(P1("<block switch=main.start.nosuch>a") + P1("b")) + P1("</block>na"));
    t.G.Convert();
    // The paragraph of an end tag stays; a cell keeps its paragraph, a table wholly hidden goes.
    EXPECT_EQ(t.Paragraphs(), QStringList({"voor", "", "begin  einde", "zichtbaar", "cel ", "na"}));
    EXPECT_EQ(QString::fromUtf8(t.Result()).count("<w:tbl>"), 1);
}

TEST(DocxGenerator, UnpairedTagsFailAndKeepTheEarlierTarget)
{
    const struct {
        const char* Body;
        const char* Message;
    } cases[] = {
        {"a</block>", "too many endblocks (1th)"},
        {"<block switch=main.start.b value=two>open", "too many beginblocks"},
        {"<loop graph=sub>x</loop></loop>", "found an end loop, but no start. (2th endloop)"},
    };
    for (const auto& c : cases) {
        TDocxCase t;
        QDir().mkpath(t.Dir.filePath("out"));
        QFile old(t.G.TargetFileName());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        // Closed before the conversion, so that "earlier" is really on disk when Convert runs.
        old.close();
        t.Template(P1(QString::fromLatin1(c.Body)));
        try {
            t.G.Convert();
            ADD_FAILURE() << c.Body;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        QFile check(t.G.TargetFileName());
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        // A failed conversion must leave the target as it was, with no half-written file next to
        // it.
        EXPECT_EQ(check.readAll(), "earlier");
        EXPECT_EQ(
            QDir(t.Dir.filePath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList({"result.docx"}));
        EXPECT_EQ(t.LeftInWorkFolder(), QStringList());
    }
}

TEST(DocxGenerator, UnsafeEntriesAndBrokenParts)
{
    {
        TDocxCase t;
        t.Template(P1("x"), {{"../evil", "bad"}});
        try {
            t.G.Convert();
            ADD_FAILURE() << "entry outside the template accepted";
        } catch (const EFileError& e) {
            EXPECT_TRUE(e.Message().contains("../evil")) << qPrintable(e.Message());
        }
        // Both places "../evil" could reach: from a folder inside tempdoccreate it lands in
        // tempdoccreate, from tempdoccreate itself one level higher.
        EXPECT_FALSE(QFile::exists(t.Data.filePath("tempdoccreate/evil")));
        EXPECT_FALSE(QFile::exists(t.Data.filePath("evil")));
        EXPECT_FALSE(QFile::exists(t.G.TargetFileName()));
        EXPECT_EQ(t.LeftInWorkFolder(), QStringList());
    }
    {
        TDocxCase t;
        TLogCapture log({ltError});
        t.Template(P1("<var name=main.start.b>x</var>"), {{"word/footer1.xml", "<w:ftr>not closed"}});
        t.G.Convert();
        // One unreadable part does not stop the others: the document is filled and the footer is
        // copied byte for byte.
        EXPECT_EQ(t.Paragraphs(), QStringList({"two"}));
        EXPECT_EQ(t.Result("word/footer1.xml"), "<w:ftr>not closed");
        EXPECT_TRUE(log.Contains("DocX: word/footer1.xml of " + t.G.SourceFileName() +
                                 " is no well-formed XML; kept unchanged"));
    }
    {
        TDocxCase t;
        // A package without word/document.xml is refused with the same exception as a source file
        // that does not exist.
        WriteZip(t.G.SourceFileName(), {{"[Content_Types].xml", ContentTypes}});
        EXPECT_THROW(t.G.Convert(), EAssertionFailed);
        TDocxCase none;
        none.G.SetSourceFileName(none.Dir.filePath("missing.docx"));
        EXPECT_THROW(none.G.Convert(), EAssertionFailed);
    }
}

TEST(DocxGenerator, LoopsInOneTextAndOverRuns)
{
    TDocxCase t;
    t.InPath("sub", 3);
    t.F.Case.GetGraphByName(QStringLiteral("row"), 1)->SetStatus(gsTouched);
    // The third paragraph has its loop tags in separate runs, so whole runs are copied, italics
    // included. The unknown graph writes nothing inside one text, while the touched graph over
    // runs loses its tags and keeps its body once.
    t.Template(
        P1("[<loop graph=sub><var name=sub.n.v></var>;</loop>] <var name=sub.n.v></var>") +
        P1("(<loop graph=row>x</loop>)(<loop graph=nosuch>gone</loop>)") +
        P(R("<loop graph=sub>") + R("<var name=sub.n.v></var>", "<w:rPr><w:i/></w:rPr>") + R("|</loop>!")) +
        P(R("<loop graph=row>") + R("kept") + R("</loop>.")));
    t.G.Convert();
    // A touched graph counts inside one text, not over several nodes.
    EXPECT_EQ(t.Paragraphs(), QStringList({"[v1;v2;v3;] orig", "(x)()", "v1|v2|v3|!", "kept."}));
    const QString xml = QString::fromUtf8(t.Result());
    EXPECT_EQ(xml.count("<w:i/>"), 3);
    // Still four paragraphs: a loop over runs repeats runs inside its paragraph and never the
    // paragraph itself.
    EXPECT_EQ(xml.count("<w:p>"), 4);
}

TEST(DocxGenerator, ALoopStartingInARunNestedInTheEndTagsRun)
{
    // A damaged part: the loop's start stands in a run nested inside the run of its end tag.
    // Splitting the end run replaced the start's text node, which was then read after its free.
    TDocxCase t;
    t.InPath("sub", 2);
    t.Template(QStringLiteral(
        "<w:p><w:r><w:t>a</w:t><w:p><w:r><w:t>[&lt;loop graph=sub&gt;</w:t></w:r></w:p>"
        "<w:t>&lt;var name=sub.n.v&gt;&lt;/var&gt;</w:t><w:t>;&lt;/loop&gt;]</w:t></w:r></w:p>"));
    t.G.Convert();
    TXMLParseError error;
    // The checks are loose on purpose of the layout: the part must parse, no loop tag may remain
    // and the first iteration's value must be there.
    EXPECT_TRUE(ParseXMLSafely(t.Result(), error)) << error.Reason.toStdString();
    // What a nested paragraph repeats is the damage's; the tags are resolved.
    EXPECT_FALSE(t.Paragraphs().join(u'|').contains(QStringLiteral("loop")));
    EXPECT_TRUE(t.Paragraphs().join(u'|').contains(QStringLiteral("v1;")));
}

TEST(DocxGenerator, LoopsOverParagraphsRepeatParagraphsAndTables)
{
    TDocxCase t;
    t.InPath("sub", 3);
    t.Template(P1("kop <loop graph=sub>eerste <var name=sub.n.v></var>") +
               P1("midden <var name=sub.n.v></var>") + Table(P1("cel <var name=sub.n.v></var>")) +
               P1("slot</loop> na <var name=sub.n.v></var>"));
    t.G.Convert();
    // Each round's last piece "slot" shares a paragraph with the next round's first piece
    // "eerste", since the body starts and ends in mid-paragraph. Three rounds of three paragraphs
    // plus the closing one make ten.
    EXPECT_EQ(t.Paragraphs(),
              QStringList({"kop eerste v1", "midden v1", "cel v1", "sloteerste v2", "midden v2", "cel v2",
                           "sloteerste v3", "midden v3", "cel v3", "slot na orig"}));
}

TEST(DocxGenerator, DatasetLoopInsideGraphLoop)
{
    TDocxCase t;
    TVarModel model;
    for (int row = 0; row < 3; ++row) {
        // Row 1 is invisible, so a loop over the three rows must give r0 and r2 only.
        model.AddGraph(QStringLiteral("row"), tsNormal, row == 1 ? tvInvisible : tvVisible, -1);
        model.AddNode(QStringLiteral("fields"));
        model.AddData(QStringLiteral("x"), QStringLiteral("r%1").arg(row));
    }
    // A dataset is kept as the text form of a model in an ordinary data value.
    t.F.Ds->SetValue(VarModelToString(&model));
    t.InPath("main", 2);
    t.Template(P1("<loop graph=main>i<var name=main.start.a></var>: ") +
               P1("<loop dataset=ds>[<var name=ds.fields.x></var>]</loop> <var name=main.start.a></var>") +
               P1("</loop>uit <var name=main.start.a></var>"));
    t.G.Convert();
    // The dataset loop runs again in full for each round of main, and main.start.a follows the
    // round even right behind the inner loop. After the outer loop it is back to "1".
    EXPECT_EQ(t.Paragraphs(), QStringList({"iv1: ", "[r0][r2] v1", "iv2: ", "[r0][r2] v2", "uit 1"}));
}

TEST(DocxGenerator, BracketNumberingOnlyWhenAsked)
{
    const QString body = P1("[n1.intro] Inleiding") + P(R("[N2") + R(".sub] Deel")) + P1("[n2] Tweede [a1]") +
                         P1("[r2][n2] Opnieuw") +
                         P1("[n1] Slot, zie [n2.sub-] en [n1.intro-], [n1.none-] [x1]");
    TDocxCase plain;
    plain.Template(body);
    plain.G.Convert();
    EXPECT_EQ(plain.Paragraphs().first(), "[n1.intro] Inleiding");

    TDocxCase t;
    t.G.SetDoRenumRefs(true);
    t.Template(body);
    t.G.Convert();
    // [N2.sub] is found over two runs and in capitals, and gives 1.1. [r2] sets level two back and
    // writes "1.0", directly followed by the "1.1" of [n2]. A name with a minus repeats the number
    // stored for it, so [n2.sub-] is still 1.1; the unknown [n1.none-] gives nothing, and [x1] is
    // no numbering token and stays.
    EXPECT_EQ(t.Paragraphs(), QStringList({"1 Inleiding", "1.1 Deel", "1.2 Tweede ", "1.01.1 Opnieuw",
                                           "2 Slot, zie 1.1 en 1,  [x1]"}));
}
