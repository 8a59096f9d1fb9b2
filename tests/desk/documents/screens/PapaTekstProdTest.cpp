// The text production base form on the fixture database: a Word run end to end with the
// real tag translator (parts, pieces, loops, tags), the print data and the multi-document
// list, the docupdate check, failing runs, printing through a stand-in LibreOffice and one
// real LibreOffice round trip of an RTF template.
#include "desk/documents/screens/uPapaTekstProd.h"
#include "desk/documents/uWordFill.h"
#include "platform/uDesktopOpener.h"
#include "platform/uLibreOffice.h"
#include "tests/desk/documents/DocxFixture.h"
#include "tests/desk/documents/TranslatorTestBase.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressBar>
#include <QStandardPaths>

using namespace docxfixture;
using namespace testsupport;

namespace {

// Puts the outcome of the <if:...> conditions in the hands of the test: names in Valid hold, all
// others do not. GenerateDocument is empty because the tests call RunWordFill themselves.
class TTestTekstProd : public TfrmPapaTekstProd {
public:
    using TfrmPapaTekstProd::TfrmPapaTekstProd;
    QStringList Valid;
    // Keeps the order and the repeats, so a test can pin how often a condition is evaluated.
    QStringList Asked;

protected:
    bool IsValid(const QString& Name) override
    {
        Asked << Name;
        return Valid.contains(Name);
    }
    void GenerateDocument(const QString&) override {}
};

// The returned pointer owns the tree. A caller has to keep it for as long as it uses the root
// node, which is why the tests hold it in a variable.
TXmlDocPtr Xml(const QString& Text)
{
    TXMLParseError error;
    return ParseXMLSafely(Text.toUtf8(), error, "UTF-8");
}

// Dumps without indentation, so the result can be compared with a string on one line. The content
// belongs to the buffer, so it is copied into a QString before the buffer is freed. Node must not
// be null, as its document is read from it.
QString XmlText(xmlNodePtr Node)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, Node->doc, Node, 0, 0);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// Templates go into sjablonen and results into doel, both under a temporary folder. The form gets
// its company, subject, process and area from the fixture database, and what it opens on the
// desktop ends up in FOpened.
class PapaTekstProdTest : public TranslatorTest {
public:
    // A skip or fatal failure in the base set-up only returns from that function, so it has to be
    // tested here before Mod() is used.
    void SetUp() override
    {
        TranslatorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(FDir.isValid());
        // Only the template folder is made. The target folder stays absent, so a run has to create
        // its own path, as with doel/sub/brief 1.docx.
        QDir().mkpath(Path("sjablonen"));
        FForm = std::make_unique<TTestTekstProd>(Mod());
        FForm->resize(520, 210);
        FForm->SetBronDirectory(Path("sjablonen"));
        FForm->SetDoelDirectory(Path("doel"));
        FForm->SetBedrijfID(fixture::Bedrijf);
        FForm->SetSubjectID(fixture::SubjectBedrijf);
        FForm->SetProcesID(fixture::ProcesLopend);
        FForm->SetHuidigGebied(fixture::GebiedCentrum);
        // Replaces the opener for the whole process, so a run starts no desktop program. The
        // lambda holds this fixture, so it may not outlive it.
        SetDocumentOpener([this](const QUrl& url) {
            FOpened << url.toLocalFile();
            return true;
        });
    }
    // The opener goes first, as it points into this fixture. The form follows before the base
    // TearDown, because it works on the module of the base.
    void TearDown() override
    {
        SetDocumentOpener(nullptr);
        FForm.reset();
        TranslatorTest::TearDown();
    }
    QString Path(const char* Name) const { return FDir.path() + u'/' + QLatin1String(Name); }
    // Finds the label by its object name, so txtStatus has to stay the name in the form.
    QString StatusText() const { return FForm->findChild<QLabel*>(QStringLiteral("txtStatus"))->text(); }
    // Reads the file back through TWordFillDocument; in the resulting text each paragraph ends
    // with \r, which the expected values below rely on.
    QString Tekst(const QString& Docx)
    {
        TWordFillDocument doc;
        doc.Open(Docx);
        return doc.DocumentText();
    }
    // A stand-in LibreOffice recording its arguments; PDFs are a fixed one-page file.
    std::unique_ptr<TLibreOffice> StandIn()
    {
        // This is the page the script hands out for each PDF conversion. Ending the painter
        // completes the file before anything can copy it.
        QPdfWriter writer(Path("vast.pdf"));
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("brief"));
        painter.end();
        QFile script(Path("soffice"));
        script.open(QIODevice::WriteOnly);
        // The script adds each argument to args.txt on a line of its own. It remembers the
        // previous argument to catch the values after --outdir and --convert-to, cuts the format
        // at the colon and takes the last argument as input. So pdf:writer_pdf_Export with
        // brief.txt puts the fixed PDF at brief.pdf in the output folder. For another format it
        // copies the input unchanged under the new extension, so that input must already have the
        // wanted contents.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + Path("args.txt").toUtf8() +
                     "'\nout=; fmt=; prev=; last=\nfor a in \"$@\"; do\n"
                     "  case \"$prev\" in --outdir) out=\"$a\";; --convert-to) fmt=\"${a%%:*}\";; esac\n"
                     "  prev=\"$a\"; last=\"$a\"\ndone\nbase=$(basename \"$last\"); base=\"${base%.*}\"\n"
                     "if [ \"$fmt\" = pdf ]; then cp '" +
                     Path("vast.pdf").toUtf8() +
                     "' \"$out/$base.pdf\"; else cp \"$last\" \"$out/$base.$fmt\"; fi\n");
        // Flushes the script and gives up the write handle; Linux refuses to execute a file that
        // is still open for writing.
        script.close();
        QFile::setPermissions(Path("soffice"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto office = std::make_unique<TLibreOffice>(Path("soffice"));
        // Keeps the profile inside the temporary folder, apart from that of the user who runs the
        // tests.
        office->SetProfileFolder(Path("profiel"));
        return office;
    }

    // Declared first and so destroyed last, after the form that works with files in it.
    QTemporaryDir FDir;
    std::unique_ptr<TTestTekstProd> FForm;
    QStringList FOpened;
};
TRANSLATOR_SUITE(PapaTekstProdTest);

TEST_P(PapaTekstProdTest, WordRunFillsTheTemplateEndToEnd)
{
    TDocx header;
    header.Body = P(QStringLiteral("Gemeente Jovik"));
    Write(Path("sjablonen/header.docx"), header);
    // Set for the area the form was given in SetUp; it makes the <header> part resolve to
    // header.docx, which needs no conversion.
    SetSetting(QStringLiteral("gebruik_van_docx_extensie"), QStringLiteral("ja"), fixture::GebiedCentrum);
    TDocx d;
    // The tag <bedrijf.naam> is spread over three runs, of which only the first is bold, so it is
    // found only when the text of the runs is joined. That paragraph is raw XML, so its opening <
    // has to become &lt;, and the replace works on that literal alone. The piece weg runs over two
    // paragraphs, and the loop has its tags in paragraphs of their own.
    d.Body =
        P(QStringLiteral("<header>")) +
        QStringLiteral("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Aan <bed</w:t></w:r><w:r><w:t>rijf.</w:t></w:r>"
                       "<w:r><w:t>naam></w:t></w:r></w:p>")
            .replace(QLatin1String("<bed"), QLatin1String("&lt;bed")) +
        P(QStringLiteral("<if:geldig>blijft <gt></if:geldig>")) + P(QStringLiteral("<if:weg>weg")) +
        P(QStringLiteral("ook weg</if:weg>")) + P(QStringLiteral("<loop://regels>")) +
        P(QStringLiteral("- <loop://regels/naam>")) + P(QStringLiteral("</loop://regels>"));
    Write(Path("sjablonen/brief.docx"), d);
    const QByteArray before = Bytes(Path("sjablonen/brief.docx"));
    TXmlDocPtr items =
        Xml(QStringLiteral("<regels><regel><naam>een</naam></regel><regel><naam>twee</naam></regel>"
                           "<regel><naam>drie</naam></regel></regels>"));
    // Puts the three regel elements under regels in the print data, where the //regels of the loop
    // finds them.
    FForm->AddXMLInfo(xmlDocGetRootElement(items.get()), QStringLiteral("regels"));
    FForm->Valid = QStringList{QStringLiteral("geldig")};

    ASSERT_TRUE(FForm->RunWordFill(Path("sjablonen/brief.docx"), Path("doel/sub/brief 1.docx")));
    const QString naam = T(QStringLiteral("bedrijf.naam"));
    // With an empty name the comparison below would also pass if the tag were simply dropped.
    ASSERT_FALSE(naam.isEmpty());
    // The two paragraphs of weg shrink to one empty paragraph, the first lone \r. The loop then
    // repeats what stands between its tags, \r- een\r for the first item and likewise for twee and
    // drie, and the last \r ends the paragraph of the closing tag.
    EXPECT_EQ(Tekst(Path("doel/sub/brief 1.docx")),
              QStringLiteral("Gemeente Jovik\rAan ") + naam +
                  QStringLiteral("\rblijft >\r\r\r- een\r\r- twee\r\r- drie\r\r"));
    // The value lands in the run where the tag began and takes over its bold.
    EXPECT_TRUE(Part(Path("doel/sub/brief 1.docx"), QStringLiteral("word/document.xml"))
                    .contains(QStringLiteral("<w:b/></w:rPr><w:t xml:space=\"preserve\">Aan ") + naam));
    // Pins the order of evaluation as well: geldig is asked again after weg, so a change in how
    // pieces are looked up shows here.
    EXPECT_EQ(FForm->Asked, (QStringList{"geldig", "weg", "geldig"}));
    EXPECT_EQ(StatusText(), QStringLiteral("Doelbestand (brief 1.docx) is gegenereerd"));
    EXPECT_EQ(FOpened, QStringList{Path("doel/sub/brief 1.docx")});
    // The run works on a copy; the template must stay the same byte for byte.
    EXPECT_EQ(Bytes(Path("sjablonen/brief.docx")), before);
    const auto* bar = FForm->findChild<QProgressBar*>(QStringLiteral("pgbWord"));
    EXPECT_EQ(bar->value(), bar->maximum());
    // Only when the variable is set, a picture of the form is saved to the path it holds.
    if (qEnvironmentVariableIsSet("JOVIK_GRAB"))
        FForm->grab().save(qEnvironmentVariable("JOVIK_GRAB"));
}

// The children of the given root are copied, not the root itself, so x never appears. Items added
// under one name are collected in one element: 1 and 2 from first, then 3 from second. Without a
// name they come directly under prints. The same trees are used again in later calls, which works
// only because their nodes are not moved.
TEST_P(PapaTekstProdTest, PrintDataCollectsEngineExports)
{
    TXmlDocPtr first = Xml(QStringLiteral("<x><item><a>1</a></item><item><a>2</a></item></x>"));
    TXmlDocPtr second = Xml(QStringLiteral("<x><item><a>3</a></item></x>"));
    FForm->AddXMLInfo(xmlDocGetRootElement(first.get()), QStringLiteral("graaf"));
    FForm->AddXMLInfo(xmlDocGetRootElement(second.get()), QStringLiteral("graaf"));
    FForm->AddXMLInfo(xmlDocGetRootElement(second.get()), QStringLiteral("ander"));
    FForm->AddXMLInfo(xmlDocGetRootElement(first.get()), QString());
    EXPECT_EQ(XmlText(FForm->XMLInfo()),
              QStringLiteral(
                  "<prints><bedrijf/><graaf><item><a>1</a></item><item><a>2</a></item><item><a>3</a>"
                  "</item></graaf><ander><item><a>3</a></item></ander><item><a>1</a></item><item><a>2</a>"
                  "</item></prints>"));
    // Drops what was collected; the next addition starts again from prints with an empty bedrijf.
    // A null node with a name then still gives an empty element.
    FForm->SetXMLInfo(nullptr);
    FForm->AddXMLInfo(nullptr, QStringLiteral("leeg"));
    EXPECT_EQ(XmlText(FForm->XMLInfo()), QStringLiteral("<prints><bedrijf/><leeg/></prints>"));
    FForm->SetXMLInfo(nullptr);
    FForm->AddXMLInfo(xmlDocGetRootElement(second.get()), QString());
    EXPECT_EQ(XmlText(FForm->XMLInfo()), QStringLiteral("<prints><bedrijf/><item><a>3</a></item></prints>"));
    // A graph name that is no element name cannot enter the print data.
    EXPECT_THROW(FForm->AddXMLInfo(nullptr, QStringLiteral("a><b")), Exception);
}

TEST_P(PapaTekstProdTest, MultiDocumentListAndDocUpdate)
{
    FForm->AddDocMultiple(QStringLiteral("zonder dubbele punt"));
    EXPECT_EQ(FForm->DocMultiple().Count(), 0);
    FForm->AddDocMultiple(QStringLiteral("brief:bijlage.docx"));
    // The entry splits at the first colon and loses its last extension, so the name is kaart and
    // the value plan:a.
    FForm->AddDocMultiple(QStringLiteral("kaart:plan:a.rtf"));
    EXPECT_EQ(FForm->HasDocMultiple(QStringLiteral("brief")), QStringLiteral("bijlage"));
    EXPECT_EQ(FForm->HasDocMultiple(QStringLiteral("kaart")), QStringLiteral("plan:a"));
    FForm->AddDocMultiple(QStringLiteral("brief:ander.txt"));
    EXPECT_EQ(FForm->HasDocMultiple(QStringLiteral("brief")), QStringLiteral("ander"));
    // A name with nothing after the colon removes its entry. The earlier brief:ander.txt had
    // replaced the value without adding one, so only kaart is left and the count is 1.
    FForm->AddDocMultiple(QStringLiteral("brief:"));
    EXPECT_EQ(FForm->HasDocMultiple(QStringLiteral("brief")), QString());
    EXPECT_EQ(FForm->DocMultiple().Count(), 1);

    // The folder beside the test program is shared by the test processes: one backend uses it.
    if (GetParam() != dbSQLite)
        return;
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/docupdate");
    // Clears what an interrupted earlier run may have left, which would spoil the first check.
    QDir(folder).removeRecursively();
    EXPECT_FALSE(FForm->HasDocUpdate());
    QDir().mkpath(folder);
    // The temporary QFile creates an empty file and closes it at the end of the statement. This
    // file shows that a filled folder is not enough: update.xml has to be there.
    QFile(folder + QStringLiteral("/x.txt")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(FForm->HasDocUpdate());
    QFile(folder + QStringLiteral("/update.xml")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(FForm->HasDocUpdate());
    QDir(folder).removeRecursively();
}

TEST_P(PapaTekstProdTest, FailingRunsReportAndKeepWhatTheyCan)
{
    // A damaged template: the run cannot start and no target appears.
    QFile junk(Path("sjablonen/kapot.docx"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("geen zip");
    junk.close();
    // Written out instead of EXPECT_THROW because the message is checked too; ADD_FAILURE covers a
    // run that returns normally.
    try {
        FForm->RunWordFill(Path("sjablonen/kapot.docx"), Path("doel/kapot.docx"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("StartWordDocument doet het niet"));
    }
    EXPECT_FALSE(QFile::exists(Path("doel/kapot.docx")));
    // An RTF template without LibreOffice: the reason comes along, and no target appears.
    QFile rtf(Path("sjablonen/brief.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write("{\\rtf1 brief}");
    rtf.close();
    FForm->SetLibreOffice(std::make_unique<TLibreOffice>(Path("geen/soffice")));
    try {
        FForm->RunWordFill(Path("sjablonen/brief.rtf"), Path("doel/brief.rtf"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("StartWordDocument doet het niet"));
        // Fatal, since the next check dereferences the inner exception.
        ASSERT_TRUE(e.InnerException());
        EXPECT_TRUE(
            e.InnerException()->Message().startsWith(QStringLiteral("LibreOffice is niet gevonden (")));
    }
    EXPECT_FALSE(QFile::exists(Path("doel/brief.rtf")));
    // A broken piece: the error reaches the caller and the document is still saved.
    TDocx d;
    // A closing tag without its opening tag, with a valid tag in front of it.
    d.Body = P(QStringLiteral("<gt> tekst</if:los>"));
    Write(Path("sjablonen/stuk.docx"), d);
    try {
        FForm->RunWordFill(Path("sjablonen/stuk.docx"), Path("doel/stuk.docx"));
        ADD_FAILURE();
    } catch (const EWordFillError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Error in TfrmPapaTekstProd.DeleteInvalidPiece: starttag 'los' niet "
                                 "gevonden"));
    }
    // Even <gt> is still there: the pieces are handled before the tags, so the error came before
    // anything was replaced.
    EXPECT_EQ(Tekst(Path("doel/stuk.docx")), QStringLiteral("<gt> tekst</if:los>\r"));
}

TEST_P(PapaTekstProdTest, TextTemplatesAndPrintingThroughTheStandIn)
{
    QFile txt(Path("sjablonen/brief.txt"));
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    // The byte E9 is é in Windows-1252 but not valid UTF-8 here, so reading or writing in the
    // wrong encoding changes the result.
    txt.write("Waarde <gt>\r\n<if:weg>niet</if:weg>caf\xe9\r\n");
    txt.close();
    FForm->SetLibreOffice(StandIn());
    QPrinter printer;
    // Printing goes to a file, so the test needs no real printer and can count the pages
    // afterwards.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Path("geprint.pdf"));
    FForm->SetPrinter(&printer);
    FForm->SetDocPrint(true);
    ASSERT_TRUE(FForm->RunWordFill(Path("sjablonen/brief.txt"), Path("doel/brief.txt")));
    // Windows-1252 in, Windows-1252 out.
    EXPECT_EQ(Bytes(Path("doel/brief.txt")), QByteArray("Waarde >\r\ncaf\xe9\r\n"));
    QFile args(Path("args.txt"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // Each call adds its arguments and ends with the input file, so the last line names the file
    // converted last. Skipping empty parts drops the one after the final line break.
    const QStringList list = QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(list.contains(QStringLiteral("pdf:writer_pdf_Export")));
    EXPECT_EQ(list.last(), Path("doel/brief.txt"));
    QPdfDocument printed;
    ASSERT_EQ(printed.load(Path("geprint.pdf")), QPdfDocument::Error::None);
    // The single page is that of the fixed PDF, which shows that the converted file was what went
    // to the printer.
    EXPECT_EQ(printed.pageCount(), 1);
}

TEST_P(PapaTekstProdTest, DocPartsAreConvertedBeforeInsertion)
{
    // Without gebruik_van_docx_extensie the part is header.doc, which LibreOffice converts.
    TDocx header;
    header.Body = P(QStringLiteral("Gemeente Jovik"));
    Write(Path("sjablonen/header.doc"), header);
    TDocx d;
    d.Body = P(QStringLiteral("<header>")) + P(QStringLiteral("tekst"));
    Write(Path("sjablonen/brief.docx"), d);
    FForm->SetLibreOffice(StandIn());
    ASSERT_TRUE(FForm->RunWordFill(Path("sjablonen/brief.docx"), Path("doel/brief.docx")));
    EXPECT_EQ(Tekst(Path("doel/brief.docx")), QStringLiteral("Gemeente Jovik\rtekst\r"));
    QFile args(Path("args.txt"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList list = QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Positions 4 and 5 are fixed by the four arguments that come before them. The filter name
    // contains spaces and still takes one line, since it was passed as one argument.
    EXPECT_EQ(list.mid(4, 2), (QStringList{"--convert-to", "docx:MS Word 2007 XML"}));
    EXPECT_EQ(list.last(), Path("sjablonen/header.doc"));
}

TEST_P(PapaTekstProdTest, RtfTemplateThroughTheRealLibreOffice)
{
    if (GetParam() != dbSQLite)
        GTEST_SKIP() << "one LibreOffice run is enough";
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    QFile rtf(Path("sjablonen/brief.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    // The spaces after \b and \b0 only end those control words and are not text. With the piece
    // weg gone, the second paragraph is therefore exactly einde.
    rtf.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Beste <gt> klant\\par\\b <if:weg>weg</if:weg>\\b0 "
              "einde\\par}");
    rtf.close();
    auto office = std::make_unique<TLibreOffice>();
    office->SetProfileFolder(Path("profiel"));
    FForm->SetLibreOffice(std::move(office));
    ASSERT_TRUE(FForm->RunWordFill(Path("sjablonen/brief.rtf"), Path("doel/brief.rtf")));
    // Read back: LibreOffice turns the filled RTF into a DOCX again.
    TLibreOffice back;
    back.SetProfileFolder(Path("profiel"));
    back.ConvertTo(Path("doel/brief.rtf"), Path("terug.docx"));
    EXPECT_EQ(Tekst(Path("terug.docx")), QStringLiteral("Beste > klant\reinde\r"));
}

} // namespace
