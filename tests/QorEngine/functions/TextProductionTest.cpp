// The text-production functions run by compiled models through the engine facade, on real
// templates and stylesheets written by the tests: HTML, text, RTF and DOCX letters, the
// document mapping of generatedoc with its dump, XSLT over the case's files, the folder
// listing and the MD5 digest, the persistent document folder across a save and a resume,
// and the refusals of names and stylesheets that reach outside the case's folders.
#include "QorEngine/functions/uExternalMethodTextProduction.h"
#include "QorEngine/runtime/dmEngine.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "QorEngine/runtime/uQorEngine.h"
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "common/qorxmllib.h"
#include "tests/QorEngine/CaseFixture.h"
#include "tests/QorEngine/EngineRun.h"
#include "tests/QorEngine/InterviewHost.h"
#include "tests/QorEngine/ZipFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates missing folders and replaces earlier content. The file is closed on return, so the code
// under test can read it at once. The assertion is fatal for this function only; the calling test
// goes on.
void WriteFile(const QString& FileName, const QByteArray& Data)
{
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    QFile f(FileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(FileName);
    f.write(Data);
}

QByteArray ReadFile(const QString& FileName)
{
    QFile f(FileName);
    // The marker text keeps a file that cannot be opened apart from an empty one when contents are
    // compared.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under a folder, relative to it, sorted.
QStringList FilesUnder(const QString& Folder)
{
    QStringList files;
    // Hidden files are included, so a stray temporary file would show up. Links to folders are not
    // followed, so a linked folder adds no entries.
    QDirIterator it(Folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(Folder).relativeFilePath(it.next());
    // The iterator promises no order; sorting makes the list comparable with a fixed one.
    files.sort();
    return files;
}

// Body goes in as markup and is not escaped, so callers must pass complete paragraphs, as
// DocxParagraph makes them.
QByteArray DocxPart(const QString& Body)
{
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
                "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>") +
            Body + QStringLiteral("</w:body></w:document>"))
        .toUtf8();
}

// Escapes the text, so a template tag such as <var ...> is stored as characters within the w:t
// element and not as an element of the document XML. The preserve attribute keeps blanks at the
// ends.
QString DocxParagraph(const QString& Text)
{
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>")
        .arg(XMLEscapeText(Text));
}

// Writes the two entries these tests need: the content types and the main document part.
void WriteDocx(const QString& FileName, const QString& Body)
{
    WriteZip(
        FileName,
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
          "ContentType=\"application/xml\"/></Types>"},
         {"word/document.xml", DocxPart(Body)}});
}

// The engine's temporary folders under a per-user folder of the test's own.
struct TDataHome {
    QTemporaryDir Dir;
    // Read by its member initialiser before the constructor body changes the variable, so the
    // destructor can put the old value back. An object of this type must exist before an engine
    // run starts and outlive it.
    QByteArray Old = qgetenv("XDG_DATA_HOME");
    TDataHome() { qputenv("XDG_DATA_HOME", QFile::encodeName(Dir.path())); }
    ~TDataHome() { qputenv("XDG_DATA_HOME", Old); }
};

// k runs from 0 to 2, which gives three iterations of addresses with the cities stad0, stad1 and
// stad2. ^name in the text of textoutput is replaced by the value of name. The final ask keeps the
// run waiting in main.start, where the test reads the variables.
const char* const LetterModel = R"(model letters;
graph main;
begin
  node start;
  var name, k, html, txt, rtf, docx, md5, md5same, f0, f4, f5, fx, done;
  begin
    name := '<Tom> & Jerry';
    k := 0;
    repeat callnext addresses; k := k + 1 until k = 3;
    textoutput('Owner', 'eigenaar café ^name', 'John Doe');
    html := generatetext('brief.htm', 'brief.htm');
    txt := generatetext('brief.txt', 'brief.txt');
    rtf := generatetext('brief.pdf', 'templates\brief.rtf');
    docx := generatetext('brief.docx', 'brief.docx');
    md5 := compute_md5('fox.txt');
    md5same := compute_md5('accents.txt');
    f0 := sessionfilename(0);
    f4 := sessionfilename(4);
    f5 := sessionfilename(5);
    fx := sessionfilename('x');
    ask done
  end;
end.
graph addresses;
begin
  node place;
  var city;
  begin
    city := 'stad' + k
  end;
end.
)";

} // namespace

TEST(TextProduction, AModelFillsHtmlTextRtfAndDocxTemplates)
{
    // Declared before run, so the redirected folder stays in force until the engine has been
    // destroyed.
    TDataHome home;
    QTemporaryDir dir;
    const QString name = WriteModel(dir.path(), LetterModel);
    WriteFile(dir.filePath("brief.htm"),
              "<html><p><var name=main.start.name /></p><ul><loop graph=addresses><li>"
              "<var name=addresses.place.city /></li></loop></ul><p><textfragment "
              "name=owner /></p></html>\r\n");
    WriteFile(dir.filePath("brief.txt"),
              "<t>Beste <var name=main.start.name />,<loop graph=addresses> <var name=addresses.place.city "
              "/></loop></t>\r\n");
    // The model names this template with a backslash, templates\brief.rtf, and must find it in the
    // subfolder. In this format the tags enclose sample text (x, c and f) that the values replace.
    WriteFile(dir.filePath("templates/brief.rtf"),
              "{\\rtf1\\ansi Beste <var name=main.start.name>x</var>,<loop graph=addresses> [<var "
              "name=addresses.place.city>c</var>]</loop> <textfragment name=owner>f</textfragment>}\r\n");
    WriteDocx(dir.filePath("brief.docx"), DocxParagraph("Beste <var name=main.start.name></var>") +
                                              DocxParagraph("<loop graph=addresses>[<var "
                                                            "name=addresses.place.city></var>]</loop>"));
    // The documents of the run go to a folder named after the case, case1. The two input files
    // must be there before the start, because the model computes their digests while it runs.
    const QString docs = dir.filePath("documents/case1/");
    WriteFile(docs + "fox.txt", "The quick brown fox\r\njumps over the lazy dog");
    // Accented letters count as "?", whichever they are.
    WriteFile(docs + "accents.txt", Win1252Encode(QStringLiteral("caf\u00e9 \u00e8\r\n")));

    TLogCapture log({ltError, ltDebug});
    TRun run(dir.path(), name);
    ASSERT_TRUE(run.Start()) << qPrintable(run.Engine.LastError());
    // The run has halted at the ask, so the assignments before it are done and their files
    // written.
    EXPECT_EQ(run.Group(), "main.start");

    // HTML: values escaped, the loop once per iteration, the fragment found by its lower-case name.
    const QString html = QString::fromUtf8(ReadFile(docs + "brief.htm"));
    EXPECT_TRUE(html.contains("&lt;Tom&gt; &amp; Jerry")) << qPrintable(html);
    // Only the loop body repeats: one <li> in the template becomes three for the three iterations
    // of addresses.
    EXPECT_EQ(html.count("<li>"), 3) << qPrintable(html);
    for (const char* city : {"stad0", "stad1", "stad2"})
        EXPECT_TRUE(html.contains(QLatin1String(city))) << city;
    EXPECT_TRUE(html.contains("eigenaar café &lt;Tom&gt; &amp; Jerry")) << qPrintable(html);
    EXPECT_FALSE(ReadFile(docs + "brief.htm").startsWith("\xEF\xBB\xBF"))
        << "UTF-8 without a byte-order mark";
    // generatetext answers with the text it wrote, so the variable and the file must agree.
    EXPECT_EQ(run.Value("main", "start", "html"), html);

    // Plain text: the value as typed (the filler's layout drops the blanks around texts).
    const QString txt = QString::fromUtf8(ReadFile(docs + "brief.txt"));
    EXPECT_EQ(txt, "\r\n<t>Beste <Tom> & Jerry,stad0stad1stad2\r\n</t>\r\n");

    // RTF for a ".pdf" target: the RTF is written under the template's extension, the PDF creator is
    // missing, and the answer is the document.
    const QByteArray rtf = ReadFile(docs + "brief.rtf");
    EXPECT_EQ(rtf, "{\\rtf1\\ansi Beste <Tom> & Jerry, [stad0] [stad1] [stad2] eigenaar caf\\u233G <Tom> & "
                   "Jerry}\r\n");
    EXPECT_EQ(run.Value("main", "start", "rtf").toLatin1(), rtf);
    EXPECT_FALSE(QFile::exists(docs + "brief.pdf"));
    EXPECT_TRUE(log.Contains("Cannot find pdf-generator "));

    // DOCX: the answer stays empty, the document is filled.
    EXPECT_EQ(run.Value("main", "start", "docx"), "");
    const QString body = QString::fromUtf8(ReadEntry(docs + "brief.docx", "word/document.xml"));
    EXPECT_TRUE(body.contains("Beste &lt;Tom&gt; &amp; Jerry")) << qPrintable(body);
    // The loop tags and the var between them stand in one paragraph, and the three results join up
    // without a break.
    EXPECT_TRUE(body.contains("[stad0][stad1][stad2]")) << qPrintable(body);

    // The digest of the lines with CR LF after each (computed apart from this code).
    EXPECT_EQ(run.Value("main", "start", "md5"), "DC7F48A103B20D1152232C93E72E4D15");
    EXPECT_EQ(run.Value("main", "start", "md5same"), "CCF6D099B433425EDA6F91CF78D2D0B3");

    // The folder by name: accents.txt, brief.docx, brief.htm, brief.rtf, brief.txt, fox.txt.
    EXPECT_EQ(run.Value("main", "start", "f0"), "accents.txt");
    EXPECT_EQ(run.Value("main", "start", "f4"), "brief.txt");
    EXPECT_EQ(run.Value("main", "start", "f5"), "fox.txt");
    EXPECT_EQ(run.Value("main", "start", "fx"), "");
}

// When filling fails, the answer must be the error text, the same text must be logged, and a
// document left from an earlier call must not stay behind as if it were the result.
TEST(TextProduction, FailedRtfFillIsNeverTakenForTheDocument)
{
    auto interaction = std::make_shared<THeadlessUserInteraction>();
    SetUserInteraction(interaction);
    QTemporaryDir dir;
    TCaseFixture f;
    // Directory and index come first: SetDocumentFolder with empty arguments derives the folder
    // documents/7/ from them.
    f.Case.SetDirectory(dir.path());
    f.Case.SetIndex(QStringLiteral("7"));
    f.Case.SetDocumentFolder(QString(), QString());
    TQorExternalMethods methods;
    methods.AddMethod<TQorEMTP_generatetext>();
    auto fill = [&](const QString& Target, const QString& Source) {
        // Already in evaluator order, last argument first: the source template and then the
        // target.
        std::vector<QString> args{Source, Target};
        QString result;
        methods.Find(QStringLiteral("generatetext"), &f.Case)->Execute(args, result);
        return result;
    };
    const QString docs = dir.filePath("documents/7/");
    // Written once, before the loop. The first failing template must remove it, and the second
    // must not create it anew.
    WriteFile(docs + "old.rtf", "an earlier letter");
    // One block start and no block end, which is what the counts 1 and 0 in the expected message
    // refer to.
    WriteFile(dir.filePath("unbalanced.rtf"), "{\\rtf1 <block switch=a value=1>x}");
    // 2100 nested groups exceed the limit of 2000 named in the message. The braces are balanced,
    // so the depth is the only thing to object to.
    WriteFile(dir.filePath("deep.rtf"), QByteArray(2100, '{') + QByteArray(2100, '}'));
    const struct {
        const char* Template;
        const char* Answer;
    } cases[] = {
        {"unbalanced.rtf",
         "(error document): Number of 'block starts (1)' and 'block ends (0)' are not equal!"},
        {"deep.rtf", "(template unconverted): RTF groups are nested deeper than 2000 levels"},
    };
    TLogCapture log({ltError});
    for (const auto& c : cases) {
        const QString answer = fill(QStringLiteral("old.rtf"), QString::fromLatin1(c.Template));
        // The answer names the template with its full path and then carries the reason from the
        // failed step.
        EXPECT_EQ(answer, "Error; generatetext: " + dir.filePath(c.Template) + " not filled " + c.Answer);
        EXPECT_TRUE(log.Contains(answer));
        EXPECT_FALSE(QFile::exists(docs + "old.rtf")) << c.Template;
    }
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
}

namespace {

// Makes three "item" fragments but only one "title" and one "owner", so the mapping has to cope
// with identifiers of unequal counts. With four arguments textoutput takes the identifier from the
// second, hence "owner" and not "ignored". STYLESHEET is replaced by a real file name before the
// model is written.
const char* const MappedModel = R"(model mapped;
graph main;
begin
  node start;
  var k, dump, none, done;
  begin
    k := 0;
    repeat callnext items; k := k + 1 until k = 3;
    textoutput('title', 'A & <B>', 'dummy');
    textoutput('ignored', 'owner', 'Jansen', 'dummy');
    dump := generatedoc('letter.v1', 'letter.txt', 'HTML');
    none := generatedoc('nosuch', 'x.txt', 'html');
    xsltransform('letter_v1.dump\.xml', 'STYLESHEET', 'titles.txt');
    ask done
  end;
end.
graph items;
begin
  node item;
  var n;
  begin
    n := k;
    textoutput('item', 'regel ^n', '')
  end;
end.
)";

// The items table has two cells, item and owner. Since item has three fragments the table is
// copied three times, and owner can fill only the first copy. The "unused" marker asks for "Title"
// and is expected to come out empty.
const char* const Mapping = R"(<?xml version="1.0" encoding="UTF-8"?>
<qordoc:root xmlns:qordoc="http://qor.jovik.nl/schemas/qordoc">
  <qordoc:marker name="head">
    <qordoc:fragment type="para" style="h1"><qordoc:text type="t" style="b">title</qordoc:text></qordoc:fragment>
  </qordoc:marker>
  <qordoc:marker name="items">
    <qordoc:fragment type="table" style="grid">
      <qordoc:row><qordoc:col><qordoc:text type="c">item</qordoc:text></qordoc:col>
        <qordoc:col><qordoc:text type="c">owner</qordoc:text></qordoc:col></qordoc:row>
    </qordoc:fragment>
  </qordoc:marker>
  <qordoc:marker name="unused"><qordoc:fragment type="para"><qordoc:text>Title</qordoc:text></qordoc:fragment></qordoc:marker>
</qordoc:root>
)";

// Every text of the dump, as the stylesheet reads it, each followed by "|".
const char* const TextsStylesheet =
    R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:q="http://qor.jovik.nl/schemas/qordoc">
  <xsl:output method="text"/>
  <xsl:template match="/"><xsl:for-each select="//q:text"><xsl:value-of select="."/>|</xsl:for-each></xsl:template>
</xsl:stylesheet>
)";

// A stylesheet in the program's folder, removed again at the end.
struct TProgramStylesheet {
    // The process number keeps test programs that run at the same time from the same folder off
    // each other's file.
    QString Name = QStringLiteral("textproduction-%1.xsl").arg(QCoreApplication::applicationPid());
    // Uses Name, so it has to stay declared after it: members are initialised in the order of
    // declaration.
    QString Path = QCoreApplication::applicationDirPath() + u'/' + Name;
    explicit TProgramStylesheet(const QByteArray& Text) { WriteFile(Path, Text); }
    ~TProgramStylesheet() { QFile::remove(Path); }
};

} // namespace

TEST(TextProduction, GeneratedocFillsTheMappingAndTransformsTheDump)
{
    QTemporaryDir dir;
    // The sheet must be on disk, and its name known, before the model text is completed and run.
    TProgramStylesheet style(TextsStylesheet);
    const QString name = WriteModel(
        dir.path(), QString::fromLatin1(MappedModel).replace(QLatin1String("STYLESHEET"), style.Name));
    // The model asks for letter.v1; the dot becomes an underscore in the folder name. The format
    // 'HTML' likewise finds the lower-case html folder.
    const QString templ = dir.filePath("templates/letter_v1/");
    WriteFile(templ + "mappings.xml", Mapping);
    WriteFile(templ + "html/runtime.xsl", TextsStylesheet);

    TLogCapture log({ltError});
    TRun run(dir.path(), name);
    ASSERT_TRUE(run.Start()) << qPrintable(run.Engine.LastError());

    // The k-th fragment of an identifier lands in the k-th copy of its unit; values escaped twice
    // as text, and once more by the writer.
    const QString uri = QStringLiteral("http://qor.jovik.nl/schemas/qordoc");
    // Builds one copy of the mapped table as the dump writes it. A null Owner stands for a cell
    // without a fragment, which becomes an empty col with no text element in it.
    auto row = [](const char* Item, const char* Owner) {
        const QString owner =
            Owner ? QStringLiteral(
                        "<qordoc:col><qordoc:text style=\"\" type=\"c\">%1</qordoc:text></qordoc:col>")
                        .arg(QLatin1String(Owner))
                  : QStringLiteral("<qordoc:col/>");
        return QStringLiteral(
                   "<qordoc:fragment style=\"grid\" type=\"table\"><qordoc:row><qordoc:col><qordoc:text "
                   "style=\"\" type=\"c\">%1</qordoc:text></qordoc:col>%2</qordoc:row></qordoc:fragment>")
            .arg(QLatin1String(Item), owner);
    };
    // Traces the escaping: & becomes &amp;, then &amp;amp; and, through the writer, &amp;amp;amp;.
    // In the same way < ends as &amp;amp;lt;. The fragments without special characters show no
    // change.
    const QString dump =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<qordoc:root xmlns:qordoc=\"%1\" xmlns=\"%1\">"
            "<qordoc:marker name=\"head\"><qordoc:fragment style=\"h1\" type=\"para\"><qordoc:text "
            "style=\"b\" type=\"t\">A &amp;amp;amp; &amp;amp;lt;B&amp;amp;gt;</qordoc:text>"
            "</qordoc:fragment></qordoc:marker><qordoc:marker name=\"items\">")
            .arg(uri) +
        row("regel 0", "Jansen") + row("regel 1", nullptr) + row("regel 2", nullptr) +
        QStringLiteral("</qordoc:marker><qordoc:marker name=\"unused\"/></qordoc:root>\r\n");
    EXPECT_EQ(run.Value("main", "start", "dump"), dump);
    const QString docs = dir.filePath("documents/case1/");
    // The file starts with the UTF-8 byte-order mark; the answer in the variable is the same text
    // without it.
    EXPECT_EQ(ReadFile(docs + "letter_v1.dump.xml"), "\xEF\xBB\xBF" + dump.toUtf8());
    // Reading the dump as XML takes off one level of escaping, so one &amp; fewer is left than in
    // the dump. The empty cells hold no text element and add no "|" of their own.
    EXPECT_EQ(ReadFile(docs + "letter.txt"), "A &amp;amp; &amp;lt;B&amp;gt;|regel 0|Jansen|regel 1|regel 2|");

    // A template without a mapping file writes nothing.
    EXPECT_EQ(run.Value("main", "start", "none"), "");
    EXPECT_TRUE(log.Contains("Generatetext.Execute: file '" + dir.filePath("templates/nosuch/mappings.xml") +
                             "' not found"));
    // Without a mapping generatedoc stops before the target is written; the run itself goes on to
    // the next statement.
    EXPECT_FALSE(QFile::exists(docs + "x.txt"));

    // xsltransform: the dump (its name without the backslash) through the program's stylesheet.
    EXPECT_EQ(ReadFile(docs + "titles.txt"), "\xEF\xBB\xBF"
                                             "A &amp;amp; &amp;lt;B&amp;gt;|regel 0|Jansen|regel 1|regel 2|");
}

TEST(TextProduction, PersistentDocumentFolderSurvivesSaveAndResume)
{
    QTemporaryDir dir;
    // The run halts at q after the GUID has been set. Only the second node writes a document, so
    // the letter is made in the resumed run and tests the restored folder.
    const QString name = WriteModel(dir.path(), QStringLiteral(R"(model persist;
graph main;
begin
  node first;
  var before, g, q;
  begin
    before := getpersistentdocguid();
    g := setpersistentdocguid('0F8FAD5B-D9CB-469F-A165-70867728950E');
    ask q;
    goto second
  end;
  node second;
  var again, letter, done;
  begin
    again := getpersistentdocguid();
    letter := generatetext('na.txt', 'na.txt');
    ask done
  end;
end.
)"));
    WriteFile(dir.filePath("na.txt"), "<t>na <var name=main.first.q /></t>\r\n");
    const QString guid = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
    {
        // The first run sits in a block of its own, so its engine is gone before the second one
        // opens the same case.
        TRun run(dir.path(), name);
        ASSERT_TRUE(run.Start()) << qPrintable(run.Engine.LastError());
        EXPECT_EQ(run.Group(), "main.first");
        EXPECT_EQ(run.Value("main", "first", "before"), "");
        EXPECT_EQ(run.Value("main", "first", "g"), guid);
        // The document folder now carries the GUID in place of the case name.
        EXPECT_EQ(run.Engine.DataCase()->DocumentFolder(), dir.filePath("documents/" + guid + "/"));
        run.Engine.Stop(true);
    }
    {
        TRun run(dir.path(), name);
        // Put in place before Start, so the answer is at hand when the first page is shown again;
        // Next then submits it.
        run.Screen.Answers[QStringLiteral("q")] = QStringLiteral("later");
        ASSERT_TRUE(run.Start()) << qPrintable(run.Engine.LastError());
        // Checked before Next: the GUID has come back with the saved case and was not set again by
        // the model.
        EXPECT_EQ(run.Engine.DataCase()->PersistentDocGUID(), guid);
        run.Engine.Next();
        EXPECT_EQ(run.Group(), "main.second") << qPrintable(run.Engine.LastError());
        EXPECT_EQ(run.Value("main", "second", "again"), guid);
        EXPECT_TRUE(
            QString::fromUtf8(ReadFile(dir.filePath("documents/" + guid + "/na.txt"))).contains("na later"));
        // The folder named after the case must stay without the letter, which shows that the GUID
        // folder took its place and was not added to it.
        EXPECT_FALSE(QFile::exists(dir.filePath("documents/case1/na.txt")));
    }
}

namespace {

struct TBadInputCase {
    // First member, because Model and Docs are initialised from it. Its destructor removes the
    // whole tree.
    QTemporaryDir Root;
    QString Model = Root.filePath("model");
    QString Docs = Root.filePath("model/documents/7/");
    TCaseFixture F;
    TQorExternalMethods Methods;

    // Lays out a model folder with a usable template and an input document, and next to it a file
    // outside the model folder that no call may read or change. The document folder is set after
    // directory and index, from which it is derived.
    TBadInputCase()
    {
        F.Case.SetDirectory(Model);
        F.Case.SetIndex(QStringLiteral("7"));
        F.Case.SetDocumentFolder(QString(), QString());
        // Needed only to collect the method classes. They are registered again in Methods, so the
        // tests can call them without a running model.
        TmodEngine engine;
        TQorEngine::AddMethods(&engine);
        for (int i = 0; i < engine.ExternalMethods().Count(); ++i)
            Methods.AddMethod(engine.ExternalMethods().MethodClass(i));
        WriteFile(Model + "/ok.htm", "<p>ok</p>\r\n");
        WriteFile(Docs + "in.xml", "<a>in</a>");
        WriteFile(Root.filePath("outside/secret.txt"), "secret");
    }
    // Takes the arguments in the author's order and reverses them for Execute. Exceptions from the
    // method pass through, so tests can check them.
    QString Call(const QString& Name, QStringList Arguments)
    {
        std::reverse(Arguments.begin(), Arguments.end());
        const std::vector<QString> parameters(Arguments.begin(), Arguments.end());
        QString result;
        Methods.Find(Name, &F.Case)->Execute(parameters, result);
        return result;
    }
};

} // namespace

TEST(TextProduction, NamesThatReachOutsideTheCaseFoldersAreRefused)
{
    TBadInputCase t;
    EXPECT_EQ(t.Methods.Count(), 75);
    // The two links have plain names without a slash. A test of the characters alone would accept
    // link.txt, so the refusal has to come from where the name leads.
    ASSERT_TRUE(QFile::link(t.Root.filePath("outside/secret.txt"), t.Docs + "link.txt"));
    ASSERT_TRUE(QFile::link(t.Root.filePath("outside"), t.Docs + "out"));
    // The stylesheet really exists in the program's folder, so the refusal of "../" plus its name
    // concerns the name and not a missing file.
    TProgramStylesheet style(TextsStylesheet);
    const struct {
        const char* Function;
        QStringList Arguments;
        // The complete log line. It names the function, the value as given and the rule it broke.
        QString Line;
    } cases[] = {
        {"generatetext",
         {"x.htm", "missing.htm"},
         "Generatetext.Execute: file '" + t.Model + "/missing.htm' not found"},
        {"generatetext",
         {"../x.htm", "ok.htm"},
         "Generatetext.Execute: invalid filename '../x.htm' (Character '/' in value is not valid)"},
        {"generatetext",
         {"..", "ok.htm"},
         "Generatetext.Execute: invalid filename '..' (Name '..' is not valid)"},
        {"generatetext",
         {t.Root.filePath("abs.htm"), "ok.htm"},
         "Generatetext.Execute: invalid filename '" + t.Root.filePath("abs.htm") +
             "' (Character '/' in value is not valid)"},
        {"generatetext",
         {"a\\b.htm", "ok.htm"},
         "Generatetext.Execute: invalid filename 'a\\b.htm' (Character '\\' in value is not valid)"},
        {"generatetext",
         {"link.txt", "ok.htm"},
         "Generatetext.Execute: invalid filename 'link.txt' (Name 'link.txt' leads outside its folder)"},
        {"generatetext",
         {"x.htm", "../outside/secret.txt"},
         "Generatetext.Execute: invalid template name '../outside/secret.txt' (Name '../outside/secret.txt' "
         "is "
         "not valid)"},
        {"generatetext",
         {"x.htm", t.Root.filePath("outside/secret.txt")},
         "Generatetext.Execute: invalid template name '" + t.Root.filePath("outside/secret.txt") +
             "' (Name '" + t.Root.filePath("outside/secret.txt") + "' is not valid)"},
        {"compute_md5",
         {"link.txt"},
         "compute_md5: invalid filename 'link.txt' (Name 'link.txt' leads outside its folder)"},
        {"compute_md5",
         {"out/secret.txt"},
         "compute_md5: invalid filename 'out/secret.txt' (Character '/' in value is not valid)"},
        {"xsltransform",
         {"in.xml", style.Name, "../../x.xml"},
         "TQorEMTP_TransformXSLT.Execute: invalid filename '../../x.xml' (Character '/' in value is not "
         "valid)"},
        {"xsltransform",
         {"in.xml", "../" + style.Name, "x.xml"},
         "TQorEMTP_TransformXSLT.Execute: invalid filename '../" + style.Name + "' (Name '../" + style.Name +
             "' is not valid)"},
        {"generatedoc",
         {"t", "../o.txt", "html"},
         "Generatedoc.Execute: invalid filename '../o.txt' or format 'html' (Character '/' in value is not "
         "valid)"},
        {"generatedoc",
         {"t", "o.txt", "../../x"},
         "Generatedoc.Execute: invalid filename 'o.txt' or format '../../x' (Character '/' in value is not "
         "valid)"},
    };
    // Gives generatedoc a template it can find; otherwise a missing mapping file could be what it
    // reports.
    WriteFile(t.Model + "/templates/t/mappings.xml", Mapping);
    for (const auto& c : cases) {
        // A new capture for each row, so a line logged for an earlier row cannot satisfy a later
        // one.
        TLogCapture log({ltError});
        // A refused name gives an empty answer and a log line. No exception reaches the caller,
        // unlike setpersistentdocguid below.
        EXPECT_EQ(t.Call(QLatin1String(c.Function), c.Arguments), "") << c.Function;
        EXPECT_TRUE(log.Contains(c.Line)) << qPrintable(c.Line) << "\n" << qPrintable(log.Lines().join('\n'));
    }
    try {
        t.Call("setpersistentdocguid", {"../../model"});
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Ongeldige document-GUID '../../model'");
    }
    // The refused GUID must leave the document folder as it was.
    EXPECT_EQ(t.F.Case.DocumentFolder(), t.Docs);
    // The full list of files, so any output written by a refused call would show, inside or
    // outside the model folder. The link to a file is listed; the linked folder is not entered.
    EXPECT_EQ(FilesUnder(t.Root.path()),
              QStringList({"model/documents/7/in.xml", "model/documents/7/link.txt", "model/ok.htm",
                           "model/templates/t/mappings.xml", "outside/secret.txt"}));
    EXPECT_EQ(ReadFile(t.Root.filePath("outside/secret.txt")), "secret");
}

TEST(TextProduction, BrokenTemplatesAndStylesheetsThatReachOutFailClearly)
{
    TBadInputCase t;
    // Begins with the signature of a zip entry but holds no archive, so looking at the first bytes
    // is not enough to reject it.
    WriteFile(t.Model + "/broken.docx", "PK\x03\x04 this is no zip");
    try {
        t.Call("generatetext", {"x.docx", "broken.docx"});
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Could not open template ")) << qPrintable(e.Message());
    }
    EXPECT_FALSE(QFile::exists(t.Docs + "x.docx"));

    // Neither a file nor an address is within a stylesheet's reach.
    const QString file = t.Root.filePath("outside/secret.txt");
    // Three ways out of a stylesheet: document() on a local file, document() on a web address and
    // xsl:include of a local file.
    const QByteArray reaching[] = {
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template "
        "match=\"/\"><xsl:copy-of select=\"document('" +
            file.toUtf8() + "')\"/></xsl:template></xsl:stylesheet>",
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template "
        "match=\"/\"><xsl:copy-of "
        "select=\"document('http://127.0.0.1:9/x.xml')\"/></xsl:template></xsl:stylesheet>",
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:include "
        "href=\"" +
            file.toUtf8() + "\"/></xsl:stylesheet>",
    };
    for (const QByteArray& sheet : reaching) {
        // Lives for one pass: the sheet is written here and removed before the next one takes its
        // name.
        TProgramStylesheet style(sheet);
        try {
            t.Call("xsltransform", {"in.xml", style.Name, "out.xml"});
            ADD_FAILURE() << "no error for " << sheet.constData();
        } catch (const Exception& e) {
            // The message carries the function and the full path of the stylesheet before the
            // error from the XSLT step.
            EXPECT_TRUE(
                e.Message().startsWith("TQorEMTP_TransformXSLT.Execute: " + style.Path + ": Error in XSLT: "))
                << qPrintable(e.Message());
        }
        EXPECT_FALSE(QFile::exists(t.Docs + "out.xml"));

        WriteFile(t.Model + "/templates/t/mappings.xml", Mapping);
        // The same sheet is tried once more as the runtime stylesheet of generatedoc, which looks
        // in the folder of the format, here rtf.
        WriteFile(t.Model + "/templates/t/rtf/runtime.xsl", sheet);
        // Written anew in each pass, since the failing call below is expected to remove it.
        WriteFile(t.Docs + "o.rtf", "an earlier document");
        EXPECT_THROW(t.Call("generatedoc", {"t", "o.rtf", "rtf"}), Exception);
        EXPECT_FALSE(QFile::exists(t.Docs + "o.rtf")) << "an old document does not pass for the new one";
    }

    // Through the engine: the run stops with the error as its last error.
    QTemporaryDir dir;
    TDataHome home;
    const QString name = WriteModel(dir.path(), QStringLiteral(R"(model broken;
graph main;
begin
  node n;
  var d;
  begin
    d := generatetext('x.docx', 'broken.docx')
  end;
end.
)"));
    WriteFile(dir.filePath("broken.docx"), "no zip at all");
    TRun run(dir.path(), name);
    // Within a run the exception does not reach the caller: Start answers false and the message is
    // found in LastError.
    EXPECT_FALSE(run.Start());
    EXPECT_TRUE(run.Engine.LastError().startsWith("Could not open template "))
        << qPrintable(run.Engine.LastError());
}

// The order of registration is fixed as well as the set of names, so adding, removing or moving a
// function means changing the expected list here.
TEST(TextProduction, TheLibraryHoldsAllFunctionsInItsOrder)
{
    TmodEngine engine;
    TQorEngine::AddMethods(&engine);
    QStringList names;
    for (int i = 0; i < engine.ExternalMethods().Count(); ++i)
        names << engine.ExternalMethods().MethodClass(i)->Name;
    const QString expected = QStringLiteral(
        "years months days dayofweek datetext texttodate age daysbetween weeksbetween monthsbetween now "
        "nowtime "
        "firstofmonth firstofyear lastofmonth addyears addmonths adddays fv pv rate nper pmt round trunc "
        "absolute max "
        "min percentage inlegalwords inwords infinancialwords inlegalfinancialwords copystring trim "
        "uppercase "
        "titlecase lowercase generatetext generatedoc textoutput sessionfilename compute_md5 xsltransform "
        "graphtodataset getvaluefromcallingnode deleterow count sort renamedataset resetdataset getusername "
        "getfullname getcaseindex getcasename setcasename pos regexmatch regexallmatches graphcount "
        "latestiteration "
        "length initvar editedvalue nodeinpath eleventest replacestring runprocess numtostring "
        "getparambyname "
        "sequence power createguid getpersistentdocguid setpersistentdocguid");
    EXPECT_EQ(names.join(u' '), expected);
    EXPECT_EQ(names.size(), 75);

    // Kinds and counts of the eight.
    const struct {
        const char* Name;
        int Index;
        bool Procedure;
        // A set of allowed counts: textoutput accepts 3 or 4, which as bits is 8 + 16 = 24.
        TQorParameterCount Counts;
    } eight[] = {
        {"generatetext", 101, false, QorParameterCount({2})},
        {"sessionfilename", 102, false, QorParameterCount({1})},
        {"compute_md5", 103, false, QorParameterCount({1})},
        {"xsltransform", 104, true, QorParameterCount({3})},
        {"generatedoc", 105, false, QorParameterCount({3})},
        {"textoutput", 106, true, QorParameterCount({3, 4})},
        {"setpersistentdocguid", 107, false, QorParameterCount({1})},
        {"getpersistentdocguid", 108, false, QorParameterCount({0})},
    };
    // An empty case is enough, because the methods are looked up and questioned but not executed.
    TDataCase dataCase;
    for (const auto& e : eight) {
        TQorExternalMethod* m = engine.ExternalMethods().Find(QLatin1String(e.Name), &dataCase);
        ASSERT_NE(m, nullptr) << e.Name;
        EXPECT_EQ(m->Index(), e.Index) << e.Name;
        EXPECT_EQ(m->IsProcedure(), e.Procedure) << e.Name;
        EXPECT_EQ(m->ParameterCount(), e.Counts) << e.Name;
    }
}

TEST(TextProduction, EdgesOfTheCaseFolderAndTheMapping)
{
    TBadInputCase t;
    // Nothing is done while the case is being updated, not even the count test.
    t.F.Case.SetUpdating(true);
    // Wrong argument counts pass quietly while the case is updating; the same kind of call throws
    // once updating has ended, as the line after the reset shows.
    EXPECT_EQ(t.Call("generatetext", {}), "");
    EXPECT_EQ(t.Call("generatedoc", {"a"}), "");
    t.F.Case.SetUpdating(false);
    EXPECT_THROW(t.Call("generatetext", {"a"}), EQorEMParameter);

    // A folder that does not exist lists nothing.
    t.F.Case.SetIndex(QStringLiteral("8"));
    // Repeated after each change of the index, since the folder is worked out at this call. Index
    // 8 has no folder on disk; index 7 brings back the one from the constructor.
    t.F.Case.SetDocumentFolder(QString(), QString());
    EXPECT_EQ(t.Call("sessionfilename", {"0"}), "");
    t.F.Case.SetIndex(QStringLiteral("7"));
    t.F.Case.SetDocumentFolder(QString(), QString());

    {
        TLogCapture log({ltError});
        // Both input names are missing; the document is reported, the target is not made and
        // nothing is thrown.
        t.Call("xsltransform", {"nosuch.xml", "nosuch.xsl", "out.xml"});
        EXPECT_TRUE(
            log.Contains("TQorEMTP_TransformXSLT.Execute: file '" + t.Docs + "nosuch.xml' not found"));
        EXPECT_FALSE(QFile::exists(t.Docs + "out.xml"));
    }

    // A missing report stylesheet leaves the case report untransformed.
    const QString report = t.Call("generatetext", {"report.xml", "report.xsl"});
    EXPECT_TRUE(report.contains("<")) << qPrintable(report);
    EXPECT_TRUE(ReadFile(t.Docs + "report.xml").startsWith("\xEF\xBB\xBF<"));

    // Dots and slashes of a template name become "_"; a mapping that is no XML fills nothing.
    WriteFile(t.Model + "/templates/a_b_c/mappings.xml", "<qordoc:root>not closed");
    TLogCapture log({ltError});
    // The answer is a dump with an empty root. That dump is still written to a file, but with an
    // empty format no o.txt follows.
    EXPECT_EQ(t.Call("generatedoc", {"a.b/c", "o.txt", ""}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<qordoc:root "
              "xmlns:qordoc=\"http://qor.jovik.nl/schemas/"
              "qordoc\" xmlns=\"http://qor.jovik.nl/schemas/qordoc\"/>\r\n");
    EXPECT_TRUE(QFile::exists(t.Docs + "a_b_c.dump.xml"));
    EXPECT_FALSE(QFile::exists(t.Docs + "o.txt"));
    // Exactly one matching line, so the faulty mapping is reported once and not again by a later
    // step.
    EXPECT_TRUE(log.Lines().filter("document: the mapping is no well-formed XML").size() == 1)
        << qPrintable(log.Lines().join('\n'));
}
