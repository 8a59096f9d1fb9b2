/*
 * Makes documents for a case from templates and mapping files, with helpers around them for file
 * names, an MD5 hash, an XSL transformation, text outputs and the persistent folder's GUID. The
 * functions that take file names turn them into paths with CheckFileInFolder; a name that is
 * refused is logged and ends the call. generatedoc reads a mapping into a model of markers,
 * fragments, rows, columns and texts, fills a second model with the case's text outputs, saves
 * that as an XML dump and runs a stylesheet over it. Unique names, GUIDs given when the mapping is
 * read, tie the filled items to their model items.
 */
#include "QorEngine/functions/uExternalMethodTextProduction.h"

#include "QorEngine/generators/uDocXGenerator.h"
#include "QorEngine/generators/uReportCreator.h"
#include "QorEngine/generators/uTextGenerator.h"
#include "QorEngine/generators/urtfgenerator.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "QorEngine/runtime/uNamePaths.h"
#include "common/Win1252.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/uQorXml.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <functional>
#include <tuple>

// XSLT matches elements by this text and not by their prefix, so a change here leaves stylesheets
// written for the old value without a match. It serves as a name; nothing is fetched from it.
const char* const QorDocNamespace = "http://qor.jovik.nl/schemas/qordoc";

namespace {

// Used by generatetext, generatedoc and the two GUID functions; the other functions here return
// quietly without a case. The callers use FDatacase right after this call, so it has to leave by
// an exception.
void RaiseNoDataCase()
{
    RaiseEngineError(TEngineError::e1022NoDataCase);
}

// CheckParameterCount is given the highest index and not the number of arguments: three arguments
// give 2, none gives -1. The cast comes before the subtraction, so an empty list gives -1 even
// where size() is unsigned.
int HighIndex(const TQorParameters& Parameters)
{
    return static_cast<int>(Parameters.size()) - 1;
}

// Throws EFileError when the file cannot be opened, so callers that want a missing file logged
// instead test isFile() before they come here.
QByteArray ReadFileBytes(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(Format("Cannot read file %s: %s", FileName, file.errorString()));
    return file.readAll();
}

// Replaces the file in one step, so that a failed write leaves no half document.
void WriteFileBytes(const QString& FileName, const QByteArray& Data)
{
    // QSaveFile creates no folders, so the path is made first.
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    QSaveFile file(FileName);
    // The tests stop at the first failure: after a short write commit() is not reached, and
    // QSaveFile drops its temporary file while the old target stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(Data) != Data.size() || !file.commit())
        throw EFileError(Format("Cannot write file %s: %s", FileName, file.errorString()));
}

// The XSL report, the result of xsltransform and the dump of generatedoc get this mark; the other
// text documents and the result of runtime.xsl are written without it.
QByteArray Utf8WithBom(const QString& Text)
{
    return QByteArray("\xEF\xBB\xBF") + Text.toUtf8();
}

// The platform's default decoding of a text file: a byte-order mark decides, else the
// system code page.
QString DecodeWithBom(const QByteArray& Bytes)
{
    // The mark is cut off, three bytes here and two below, so that it does not become a character
    // of the text and so part of the MD5 hash.
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Bytes.mid(3));
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(Bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                            : QStringDecoder::Utf16BE);
        return decoder(Bytes.mid(2));
    }
    // UTF-8 without a mark ends up here as well, and each of its multi-byte characters then
    // becomes several characters.
    return Win1252Decode(Bytes);
}

// Lower case lets the choice of generator ignore how the name was typed: 'Letter.RTF' gives
// '.rtf'.
QString LowerExt(const QString& FileName)
{
    return ExtractFileExt(FileName).toLower();
}

QString ChangeExt(const QString& FileName, const QString& Ext)
{
    // The extension includes its dot, so 'letter.pdf' with '.rtf' becomes 'letter.rtf'. A name
    // without an extension just gets Ext added.
    const QString ext = ExtractFileExt(FileName);
    return FileName.left(FileName.size() - ext.size()) + Ext;
}

// The qualified name of an element as the file writes it ("qordoc:marker").
QString QualifiedName(xmlNodePtr Node)
{
    // The prefix is taken as written and its namespace is not looked at. A mapping that binds
    // another prefix to the same namespace therefore does not match the 'qordoc:' names that
    // ReadMappings asks for.
    const QString local = QString::fromUtf8(reinterpret_cast<const char*>(Node->name));
    if (Node->ns && Node->ns->prefix)
        return QString::fromUtf8(reinterpret_cast<const char*>(Node->ns->prefix)) + u':' + local;
    return local;
}

// The element children of Node with that qualified name, in document order.
std::vector<xmlNodePtr> Children(xmlNodePtr Node, const char* Name)
{
    std::vector<xmlNodePtr> result;
    // Looks at direct children only, so an element nested deeper than the expected level is left
    // out.
    for (xmlNodePtr c = Node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && QualifiedName(c) == QLatin1String(Name))
            result.push_back(c);
    return result;
}

void ReadMappingText(xmlNodePtr Node, TQorText* Text)
{
    Text->SetTextType(GetXMLAttribute(Node, QStringLiteral("type")));
    Text->SetStyle(GetXMLAttribute(Node, QStringLiteral("style")));
    // The content of the element is the name of a text output, not text to print: FillMappings
    // compares it with the holders' descriptions.
    Text->SetName(GetXMLNodeText(Node));
}

// Returns the first match, still owned by the list, or null when there is none. The cast of the
// null pointer is needed because both returns must deduce the same type.
template <typename List> auto* FindByUniqueName(const List& Items, const QString& UniqueName)
{
    for (const auto& item : Items)
        if (item->UniqueName() == UniqueName)
            return item.get();
    return static_cast<typename List::value_type::element_type*>(nullptr);
}

// Items reordered as the unique names of Order go; items whose name is not there are dropped.
template <typename List, typename OrderList> void SortByUniqueNames(List& Items, const OrderList& Order)
{
    // Several items may share one unique name, as the copies of one model item do; they stay
    // together in their old order. With the order A, B the items B1, A1, B2 become A1, B1, B2.
    List sorted;
    for (const auto& model : Order)
        for (auto& item : Items)
            if (item && item->UniqueName() == model->UniqueName())
                sorted.push_back(std::move(item));
    Items = std::move(sorted);
}

} // namespace

// --- the mapping model ------------------------------------------------------------------

TQorText::TQorText(TObject* AOwner)
{
    // A text belongs to either a fragment or a column, and only that one pointer is set here;
    // Fragment() and Column() must be used accordingly. A null owner fails both casts and ends in
    // the exception too.
    if (auto* fragment = dynamic_cast<TQorFragment*>(AOwner))
        FFragment = fragment;
    else if (auto* column = dynamic_cast<TQorColumn*>(AOwner))
        FColumn = column;
    else
        throw Exception(QStringLiteral("Owner is not the right class"));
    FUniqueName = NewGuidStr();
}

// The new GUID is a default: an item of the mapping model keeps it, while a copy in the filled
// model has it replaced by the name of its example.
TQorColumn::TQorColumn(TQorRow* ARow) : FUniqueName(NewGuidStr()), FRow(ARow) {}

TQorText* TQorColumn::AddText()
{
    // The vector holds pointers, so the address returned here stays valid when the vector grows;
    // the column remains the owner.
    FTexts.push_back(std::make_unique<TQorText>(this));
    return FTexts.back().get();
}

namespace {

void CopyText(const TQorText* From, TQorText* To)
{
    // The unique name is copied along, since GetTextByName uses it to see that a place is already
    // taken. The owner is not copied: the new text keeps the fragment or column it was made in.
    To->SetIsFirstInFragment(From->IsFirstInFragment());
    To->SetTextType(From->TextType());
    To->SetStyle(From->Style());
    To->SetUniqueName(From->UniqueName());
    To->SetName(From->Name());
    To->SetValue(From->Value());
}

} // namespace

// Adds without looking for an existing text of that name. The caller has to pick a column that
// lacks it, as GetFirstAvailableColumn does.
TQorText* TQorColumn::CreateTextByName(const TQorText* ExampleText)
{
    TQorText* text = AddText();
    CopyText(ExampleText, text);
    return text;
}

TQorText* TQorColumn::GetTextByName(const QString& UniqueName) const
{
    return FindByUniqueName(FTexts, UniqueName);
}

TQorRow::TQorRow(TQorFragment* AFragment) : FUniqueName(NewGuidStr()), FFragment(AFragment) {}

TQorColumn* TQorRow::AddColumn()
{
    FColumns.push_back(std::make_unique<TQorColumn>(this));
    return FColumns.back().get();
}

TQorColumn* TQorRow::CreateColumnByName(const QString& UniqueName)
{
    TQorColumn* column = AddColumn();
    column->SetUniqueName(UniqueName);
    return column;
}

TQorColumn* TQorRow::GetColByName(const QString& UniqueName) const
{
    return FindByUniqueName(FColumns, UniqueName);
}

TQorFragment::TQorFragment(TQorMarker* AMarker) : FUniqueName(NewGuidStr()), FMarker(AMarker) {}

TQorText* TQorFragment::AddText()
{
    FTexts.push_back(std::make_unique<TQorText>(this));
    return FTexts.back().get();
}

TQorRow* TQorFragment::AddRow()
{
    FRows.push_back(std::make_unique<TQorRow>(this));
    return FRows.back().get();
}

// Adds without a test for duplicates, like the column's version; GetFirstAvailableFragment finds a
// fragment where the text is still absent.
TQorText* TQorFragment::CreateTextByName(const TQorText* ExampleText)
{
    TQorText* text = AddText();
    CopyText(ExampleText, text);
    return text;
}

TQorRow* TQorFragment::CreateRowByName(const QString& UniqueName)
{
    TQorRow* row = AddRow();
    row->SetUniqueName(UniqueName);
    return row;
}

TQorText* TQorFragment::GetTextByName(const QString& UniqueName) const
{
    return FindByUniqueName(FTexts, UniqueName);
}

TQorRow* TQorFragment::GetRowByName(const QString& UniqueName) const
{
    return FindByUniqueName(FRows, UniqueName);
}

void TQorFragment::Sort(const TQorFragment* OrgFragment)
{
    // Copies carry the unique names of their model items, so the model's fragment can give the
    // order. Texts unknown to it are dropped.
    SortByUniqueNames(FTexts, OrgFragment->Texts());
}

TQorMarker::TQorMarker() : FUniqueName(NewGuidStr()) {}

TQorFragment* TQorMarker::AddFragment()
{
    FFragments.push_back(std::make_unique<TQorFragment>(this));
    return FFragments.back().get();
}

TQorFragment* TQorMarker::AddFragment(const QString& UniqueName)
{
    TQorFragment* fragment = AddFragment();
    fragment->SetUniqueName(UniqueName);
    return fragment;
}

// Copies the identity, type and style but no rows or texts: the copy starts empty and is filled
// value by value.
TQorFragment* TQorMarker::CreateNewFragment(const TQorFragment* ExampleFragment)
{
    TQorFragment* fragment = AddFragment(ExampleFragment->UniqueName());
    fragment->SetFragmentType(ExampleFragment->FragmentType());
    fragment->SetStyle(ExampleFragment->Style());
    return fragment;
}

// Unlike the other lookups by name, a miss here adds an empty fragment under that name, so the
// result is never null and the marker may change.
TQorFragment* TQorMarker::GetFragmentByName(const QString& UniqueName)
{
    if (TQorFragment* found = FindByUniqueName(FFragments, UniqueName))
        return found;
    return AddFragment(UniqueName);
}

// Finds the first copy of a fragment that does not yet hold the given text, or null. That is how
// repeated outputs spread over copies. Take a fragment with the texts T1 and T2 and two values for
// each: T1 puts its first value in copy 1 and its second in copy 2, then T2 finds room in copy 1
// and next in copy 2. Values are thus paired by their order of arrival, not by their iteration
// number.
TQorFragment* TQorMarker::GetFirstAvailableFragment(const QString& FragmentUniqueName,
                                                    const QString& TextUniqueName)
{
    for (const auto& fragment : FFragments) {
        if (fragment->UniqueName() != FragmentUniqueName)
            continue;
        Log().AddLog(ltDebug, QStringLiteral("document: found a possible fragment"));
        if (!fragment->GetTextByName(TextUniqueName)) {
            Log().AddLog(ltDebug, QStringLiteral("document: found it indeed"));
            return fragment.get();
        }
    }
    return nullptr;
}

// The example fragment comes from the mapping model, while the search and the new copy are in this
// marker of the filled model.
TQorFragment* TQorMarker::GetFirstAvailableFragmentCreateIfNecessary(const TQorFragment* ExampleFragment,
                                                                     const QString& TextUniqueName)
{
    if (TQorFragment* found = GetFirstAvailableFragment(ExampleFragment->UniqueName(), TextUniqueName))
        return found;
    Log().AddLog(ltDebug, QStringLiteral("document: no available fragment, creating one"));
    return CreateNewFragment(ExampleFragment);
}

// The table counterpart of GetFirstAvailableFragment. Text is a model text, whose column, row and
// fragment give the three unique names to look for; the result is a column of this marker that
// matches all three and still lacks the text, or null. The text must sit in a column, or the
// assertion fails.
TQorColumn* TQorMarker::GetFirstAvailableColumn(const TQorText* Text)
{
    TQorColumn* model = Text->Column();
    QorAssert(model != nullptr, QStringLiteral("Assertion failed: a table text without a column"));
    const TQorRow* row = model->Row();
    const TQorFragment* fragment = row->Fragment();
    for (const auto& f : FFragments) {
        if (f->UniqueName() != fragment->UniqueName())
            continue;
        for (const auto& r : f->Rows()) {
            if (r->UniqueName() != row->UniqueName())
                continue;
            for (const auto& c : r->Columns())
                if (c->UniqueName() == model->UniqueName() && !c->GetTextByName(Text->UniqueName())) {
                    Log().AddLog(ltDebug, QStringLiteral("document: found it indeed"));
                    return c.get();
                }
        }
    }
    return nullptr;
}

// When each matching column is taken, a further copy of the whole fragment is made, not a further
// row. A one-row table with two columns and two values for each therefore ends as two copies of
// the table, each with one pair of values.
TQorColumn* TQorMarker::GetFirstAvailableColumnCreateIfNecessary(const TQorText* Text)
{
    if (TQorColumn* found = GetFirstAvailableColumn(Text))
        return found;
    Log().AddLog(ltDebug, QStringLiteral("document: no available fragment, creating one"));
    const TQorColumn* model = Text->Column();
    const TQorRow* ownRow = model->Row();
    const TQorFragment* fragment = ownRow->Fragment();
    TQorFragment* copy = CreateNewFragment(fragment);
    // The rows and columns are created without texts, so that a later text from another column of
    // the same row finds its place in this copy and does not start another.
    for (const auto& r : fragment->Rows()) {
        TQorRow* row = copy->CreateRowByName(r->UniqueName());
        for (const auto& c : ownRow->Columns())
            row->CreateColumnByName(c->UniqueName());
    }
    // Neither lookup can miss, because the loop has just created the text's own row with that
    // row's columns.
    return copy->GetRowByName(ownRow->UniqueName())->GetColByName(model->UniqueName());
}

// Orders the fragments of the marker alone; the texts inside a fragment are sorted by
// TQorFragment::Sort.
void TQorMarker::Sort(const TQorMarker* OrgMarker)
{
    SortByUniqueNames(FFragments, OrgMarker->Fragments());
}

TQorMarker* TDocumentMappings::AddMarker()
{
    FMarkers.push_back(std::make_unique<TQorMarker>());
    return FMarkers.back().get();
}

// Takes over the unique name and the name but not the fragments, so a marker of the filled model
// starts empty.
TQorMarker* TDocumentMappings::AddMarker(const TQorMarker* ExampleMarker)
{
    TQorMarker* marker = AddMarker();
    marker->SetUniqueName(ExampleMarker->UniqueName());
    marker->SetName(ExampleMarker->Name());
    return marker;
}

TQorMarker* TDocumentMappings::GetMarkerByName(const QString& UniqueName) const
{
    return FindByUniqueName(FMarkers, UniqueName);
}

// --- texts for the model-editing tools --------------------------------------------------

#define QOR_TEXTS QOR_METHOD_HELP_TEXTS

// generatetext and generatedoc have no texts of their own.
QOR_TEXTS(TQorEMTP_generatetext, "", "")
QOR_TEXTS(TQorEMTP_generatedoc, "", "")
QOR_TEXTS(
    TQorEMTP_sessionfilename,
    "Return name of INDEXth generated file for the current case. \r\nThis function is mainly useful for "
    "attaching generated reports to an email.",
    "var i, name, names;\r\nbegin\r\n   i := 0;\r\n   name := sessionfilename(i);\r\n   while name <> '' "
    "do\r\n   begin\r\n      names := names + ';' + name;\r\n      i := i + 1;\r\n      name := "
    "sessionfilename(i);\r\n   end;\r\nend;")
QOR_TEXTS(TQorEMTP_ComputeMD5, "Compute an MD5 hash of a file.",
          "a := compute_md5('ageneratedfile'); Result: 9E107D9D372BB6826BD81D3542A419D6")
QOR_TEXTS(
    TQorEMTP_TransformXSLT,
    "Transform INPUT FILENAME with XSL STYLESHEET to generate OUTPUT FILENAME.\r\nINPUT FILENAME is a file "
    "generated earlier.\r\nAll files should be UTF8 encoded.",
    "xsltransform('input.xml', 'transform.xslt', 'output.xml');")
QOR_TEXTS(
    TQorEMTP_TextOutput,
    "Add a textfragment to the list of fragments. This list is used for the production of "
    "documents\r\nThe parameters are IDENTIFIER, used for the list, it has a VALUE, and when designing one "
    "can use DUMMY VALUE",
    "textoutput('owner', '^firstname ^lastname', 'John Doe');")
QOR_TEXTS(TQorEMTP_SetPersistentDocGuid,
          "Set the GUID of the persistent document folder of the case. The persistent folder holds the "
          "documents that are uploaded and generated, beyond the current session and beyond this model. "
          "Usually the GUID comes from the database of the host program. The folder is created under the "
          "persistent document path of the host program, or else under the folder of the model.",
          "a := setpersistentdocguid('0F8FAD5B-D9CB-469F-A165-70867728950E');")
QOR_TEXTS(TQorEMTP_GetPersistentDocGuid,
          "Returns the GUID of the persistent document folder of the case. The persistent folder holds the "
          "documents that are uploaded and generated, beyond the current session and beyond this model. "
          "Until one is set with setpersistentdocguid the result is empty.",
          "a := getpersistentdocguid(); Result: 0F8FAD5B-D9CB-469F-A165-70867728950E")

#undef QOR_TEXTS

// --- generatetext -----------------------------------------------------------------------

void TQorEMTP_generatetext::Initialize()
{
    FIndex = 101;
    FParameterCount = QorParameterCount({2});
    FParameterPreference = {vtVariable, vtVariable};
}

// The extension of the template picks the generator, and the extension of the target decides
// whether a PDF is made afterwards. Names that are refused and templates that are missing are
// logged and leave Result as it came in, while file errors raise EFileError.
void TQorEMTP_generatetext::Execute(const TQorParameters& Parameters, QString& Result)
{
    if (!FDatacase)
        RaiseNoDataCase();
    // During an update of the case nothing is generated, and the arguments are not even counted.
    if (FDatacase->Updating())
        return;
    CheckParameterCount(HighIndex(Parameters));
    // Index 0 holds the template and index 1 the document to make.
    const QString target = Parameters[1];
    QString source = Parameters[0];
    // Lets a model name a template in a subfolder with either separator: 'letters\intro.rtf'
    // becomes 'letters/intro.rtf'.
    source.replace(u'\\', u'/');

    // The template lies in the model's folder, and the document directly in the case's own.
    QString templ;
    // The result is an error text, empty when the name is accepted; the full path comes back in
    // the last argument. The flag allows subfolders here and is false for the document below.
    QString error = CheckFileInFolder(FDatacase->Directory(), source, true, templ);
    if (!error.isEmpty()) {
        Log().AddLog(ltError, Format("Generatetext.Execute: invalid template name '%s' (%s)", source, error));
        return;
    }
    Log().AddLog(ltDebug, Format("Generatetext.Execute: starting with %s", templ));
    const QString templExt = LowerExt(templ);
    // A missing '.xsl' template is not stopped here: its path goes on to the report creator.
    if (!QFileInfo(templ).isFile() && templExt != QLatin1String(".xsl")) {
        Log().AddLog(ltError, Format("Generatetext.Execute: file '%s' not found", templ));
        return;
    }
    const QString folder = FDatacase->DocumentFolder();
    QString targetPath;
    error = CheckFileInFolder(folder, target, false, targetPath);
    if (!error.isEmpty()) {
        Log().AddLog(ltError, Format("Generatetext.Execute: invalid filename '%s' (%s)", target, error));
        return;
    }
    // The folder and the name are joined without a separator, so DocumentFolder() must end in one.
    QString output = folder + target;
    const bool pdf = LowerExt(target) == QLatin1String(".pdf");
    // The PDF is made from an intermediate document that has the template's own format: target
    // 'letter.pdf' with template 'intro.docx' is first saved as 'letter.docx' and then converted.
    if (pdf)
        output = ChangeExt(output, ExtractFileExt(templ));
    QDir().mkpath(folder);

    if (templExt == QLatin1String(".rtf")) {
        TQorRTFGenerator generator;
        generator.SetDataCase(FDatacase);
        generator.SetDemo(false);
        generator.SetDoRenumRefs(FDoRenumRefs);
        // RTF is read and written as Windows-1252, so both sides must keep the same code page or
        // accented letters would change.
        generator.Text().SetText(Win1252Decode(ReadFileBytes(templ)));
        Log().AddLog(ltDebug, Format("Generatetext.Execute: loaded %s", templ));
        generator.Convert(true);
        // Anything but rcFilled ends the call with an error text in Result, which the model can
        // test, and before the PDF step. A document left under the same name by an earlier run is
        // deleted, so it cannot be taken for the new one.
        if (generator.ConvertStatus() != rcFilled) {
            // Neither the error document nor the bare template may pass for the letter.
            const QString kind = generator.ConvertStatus() == rcErrorDocument
                                     ? QStringLiteral("error document")
                                     : QStringLiteral("template unconverted");
            Result = Format("Error; generatetext: %s not filled (%s): %s", templ, kind,
                            generator.ConvertMessage());
            Log().AddLog(ltError, Result);
            TryDeleteFile(output);
            return;
        }
        Log().AddLog(ltDebug, Format("Generatetext.Execute: converted %s", templ));
        Result = generator.Text().Text();
        WriteFileBytes(output, Win1252Encode(Result));
        Log().AddLog(ltDebug, Format("Generatetext.Execute: saved %s", output));
    } else if (templExt == QLatin1String(".docx")) {
        // This generator is given file names instead of text: it gets the template and the output
        // path, and Result is not set on this branch.
        TDocXGenerator generator;
        generator.SetDataCase(FDatacase);
        generator.HTG()->SetGroups(FGroups);
        generator.SetSourceFileName(templ);
        generator.SetTargetFileName(output);
        generator.SetDoRenumRefs(FDoRenumRefs);
        Log().AddLog(ltDebug, Format("Generatetext.Execute: converting %s", templ));
        generator.Convert();
        Log().AddLog(ltDebug, Format("Generatetext.Execute: saved %s", output));
    } else if (templExt == QLatin1String(".xsl")) {
        CallHome();
        TReportCreator report;
        report.SetDatacase(FDatacase);
        TStringList lines;
        // The report arrives as lines, which become both the Result and the content of the file.
        report.StartExtraction(FGroups, FDatacase->ModelName(), QString(), templ, lines);
        Result = lines.Text();
        WriteFileBytes(output, Utf8WithBom(Result));
    } else {
        // Takes each extension not handled above. The template is read as UTF-8 and the document
        // written as UTF-8 without a byte-order mark.
        TTextGenerator generator;
        generator.SetDataCase(FDatacase);
        generator.SetGroups(FGroups);
        // Values are escaped as HTML, except in a plain-text document.
        generator.SetEscapeValues(templExt != QLatin1String(".txt"));
        LoadFileLinesUtf8(templ, *generator.Text());
        Log().AddLog(ltDebug, Format("Generatetext.Execute: loaded %s", templ));
        generator.Convert();
        Log().AddLog(ltDebug, Format("Generatetext.Execute: converted %s", templ));
        Result = generator.Text()->Text();
        WriteFileBytes(output, Result.toUtf8());
        Log().AddLog(ltDebug, Format("Generatetext.Execute: saved %s", folder + target));
    }

    // Past this point the intermediate document is already on disk; what follows only adds the
    // PDF.
    if (!pdf)
        return;
    const QString pdfFile = folder + target;
    CallHome();
    if (!FPDFCreatorExe.isEmpty() && QFileInfo(FPDFCreatorExe).isFile()) {
        // Each argument gets the paths in its own place; no shell reads the line.
        QStringList arguments = SplitCommandLine(FPDFCreatorParameters);
        // The paths are put in after the split, so one that contains a space stays a single
        // argument. Parameters such as '-i %s -o %t' give four arguments, with the intermediate
        // document in the second and the PDF in the fourth.
        for (QString& a : arguments) {
            a.replace(QLatin1String("%s"), output);
            a.replace(QLatin1String("%t"), pdfFile);
        }
        // An older PDF is removed first, so that a converter that fails does not leave it there as
        // if it were the new one.
        TryDeleteFile(pdfFile);
        Log().AddLog(ltDebug, Format("executing %s %s", FPDFCreatorExe, arguments.join(u' ')));
        ShellExecuteWait(FPDFCreatorExe, arguments, true, false, false);
    } else {
        // Without a converter the intermediate document stays in the folder under the template's
        // extension and no PDF is made; the log alone tells of it.
        Log().AddLog(ltError, Format("Cannot find pdf-generator %s", FPDFCreatorExe));
    }
}

// --- sessionfilename, compute_md5 -------------------------------------------------------

void TQorEMTP_sessionfilename::Initialize()
{
    FIndex = 102;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

// Returns the name at a zero-based index in the case's document folder. An index that is negative
// or past the end leaves Result as it came in, and the loop in the help text stops on an empty
// name.
void TQorEMTP_sessionfilename::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(HighIndex(Parameters));
    const int n = StrToIntOrMinus1(Parameters[0]);
    if (n < 0 || !FDatacase)
        return;
    // By name, so that an index names the same file every time.
    QStringList names =
        QDir(FDatacase->DocumentFolder())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Names that start with a dot are taken out before counting. With '.lock', 'a.rtf' and 'b.rtf'
    // in the folder, index 0 gives 'a.rtf', 1 gives 'b.rtf' and 2 gives nothing.
    names.erase(
        std::remove_if(names.begin(), names.end(), [](const QString& s) { return s.startsWith(u'.'); }),
        names.end());
    if (n < names.size())
        Result = names.at(n);
}

void TQorEMTP_ComputeMD5::Initialize()
{
    FIndex = 103;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtVariable};
}

// Hashes the text of a file and not its raw bytes. The text is decoded, passed through a string
// list and reduced to ASCII first, so the hash can differ from that of a tool that reads the file
// byte by byte. The file must lie directly in the case's document folder.
void TQorEMTP_ComputeMD5::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(HighIndex(Parameters));
    if (!FDatacase)
        return;
    const QString name = Parameters[0];
    QString file;
    const QString error = CheckFileInFolder(FDatacase->DocumentFolder(), name, false, file);
    if (!error.isEmpty()) {
        Log().AddLog(ltError, Format("compute_md5: invalid filename '%s' (%s)", name, error));
        return;
    }
    if (!QFileInfo(file).isFile()) {
        Log().AddLog(ltError, Format("Could not find file %s to calculate MD5 hash", file));
        return;
    }
    TStringList lines;
    lines.SetText(DecodeWithBom(ReadFileBytes(file)));
    const QString text = lines.Text();
    // The buffer starts filled with question marks and the loop overwrites only the ASCII places,
    // so an 'é' is hashed as '?'. It counts in UTF-16 units, so a character outside the basic
    // plane gives two of them.
    QByteArray bytes(text.size(), '?');
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() < 128)
            bytes[i] = char(text[i].unicode());
    // The result is always 32 upper-case hexadecimal digits, which matters to a model that
    // compares it as text.
    Result = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

// --- xsltransform -----------------------------------------------------------------------

void TQorEMTP_TransformXSLT::Initialize()
{
    FIndex = 104;
    FIsProcedure = true;
    FParameterCount = QorParameterCount({3});
    FParameterPreference = {vtVariable, vtVariable, vtVariable};
}

// Refused names and missing files are logged and end the call, whereas malformed XML and a failing
// stylesheet raise an exception that names the file.
void TQorEMTP_TransformXSLT::Execute(const TQorParameters& Parameters, QString&)
{
    CheckParameterCount(HighIndex(Parameters));
    if (!FDatacase)
        return;
    // Arguments arrive last first: for the call in the help text 'input.xml' is at index 2,
    // 'transform.xslt' at 1 and 'output.xml' at 0.
    QString inputName = Parameters[2];
    QString styleName = Parameters[1];
    QString outputName = Parameters[0];
    // Backslashes are removed and not turned into slashes, so 'a\b.xml' is looked up as 'ab.xml'.
    for (QString* s : {&inputName, &styleName, &outputName})
        s->remove(u'\\');
    const QString folder = FDatacase->DocumentFolder();
    QString input;
    QString style;
    QString output;
    // One loop checks the three names, each against its own base. Input and output must lie
    // directly in the case's document folder; the stylesheet belongs to the program's folder and
    // may be in a subfolder. All paths are known before a file is read, so a bad output name stops
    // the call early.
    for (const auto& [name, path, base, sub] :
         {std::tuple{inputName, &input, folder, false},
          std::tuple{styleName, &style, QCoreApplication::applicationDirPath(), true},
          std::tuple{outputName, &output, folder, false}}) {
        const QString error = CheckFileInFolder(base, name, sub, *path);
        if (!error.isEmpty()) {
            Log().AddLog(ltError,
                         Format("TQorEMTP_TransformXSLT.Execute: invalid filename '%s' (%s)", name, error));
            return;
        }
    }
    Log().AddLog(ltDebug, Format("TQorEMTP_TransformXSLT.Execute: starting with %s, %s, resulting in %s",
                                 input, style, output));
    for (const QString& path : {input, style})
        if (!QFileInfo(path).isFile()) {
            Log().AddLog(ltError, Format("TQorEMTP_TransformXSLT.Execute: file '%s' not found", path));
            return;
        }
    TQorXml document;
    if (!document.LoadXML(QString::fromUtf8(ReadFileBytes(input))))
        throw Exception(Format("TQorEMTP_TransformXSLT.Execute: %s: %s", input, document.Error()));
    QString result;
    try {
        // The stylesheet reaches no file and no address of its own.
        result = document.XslTransform(QString::fromUtf8(ReadFileBytes(style)));
    } catch (const Exception& e) {
        // Raised again with the path of the stylesheet in front, since the message of the
        // transformation alone would not tell which file was at fault.
        throw Exception(Format("TQorEMTP_TransformXSLT.Execute: %s: %s", style, e.Message()));
    }
    WriteFileBytes(output, Utf8WithBom(result));
}

// --- textoutput -------------------------------------------------------------------------

void TQorEMTP_TextOutput::Initialize()
{
    FIndex = 106;
    FIsProcedure = true;
    FParameterCount = QorParameterCount({3, 4});
    FParameterPreference = {vtValue, vtValue, vtValue};
}

// Translates a text with the values the case has now and puts it on the path list under the
// identifier. Later changes of those values do not alter the stored text.
void TQorEMTP_TextOutput::Execute(const TQorParameters& Parameters, QString&)
{
    CheckParameterCount(HighIndex(Parameters));
    if (!FDatacase)
        return;
    // With four arguments the last three count.
    const QString identifier = Parameters[2];
    // Without a current graph the node is null, and both TranslateText and AddToPathList are
    // called with that.
    TGraph* graph = FDatacase->CurrentGraph();
    TNode* node = graph ? graph->CurrentNode() : nullptr;
    QString text;
    // Index 1 is the VALUE of the help text; the DUMMY VALUE at index 0 is not used here.
    TranslateText(Parameters[1], FDatacase, false, text, node);
    FDatacase->AddToPathList(node, identifier, text);
}

// --- the persistent document GUID -------------------------------------------------------

void TQorEMTP_SetPersistentDocGuid::Initialize()
{
    FIndex = 107;
    FParameterCount = QorParameterCount({1});
    FParameterPreference = {vtValue};
}

void TQorEMTP_SetPersistentDocGuid::Execute(const TQorParameters& Parameters, QString& Result)
{
    CheckParameterCount(HighIndex(Parameters));
    if (!FDatacase)
        RaiseNoDataCase();
    // Only the form of a GUID is taken: the folder it names is emptied later.
    FDatacase->SetPersistentDocGUID(Parameters[0]);
    // Read back from the case and not copied from the argument, so that the model sees what was
    // really stored.
    Result = FDatacase->PersistentDocGUID();
    CallHome();
    // The folder too is set from the stored GUID, not from the argument. The functions that ask
    // for DocumentFolder() take their place for documents from the case, so this call should
    // precede them.
    FDatacase->SetDocumentFolder(FDatacase->PersistentDocGUID(), FPersistentFolder);
}

void TQorEMTP_GetPersistentDocGuid::Initialize()
{
    FIndex = 108;
    FParameterCount = QorParameterCount({0});
}

void TQorEMTP_GetPersistentDocGuid::Execute(const TQorParameters& Parameters, QString& Result)
{
    if (!FDatacase)
        RaiseNoDataCase();
    // No argument is allowed here, so the index passed on is -1.
    CheckParameterCount(HighIndex(Parameters));
    Result = FDatacase->PersistentDocGUID();
}

// --- generatedoc ------------------------------------------------------------------------

void TQorEMTP_generatedoc::Initialize()
{
    FIndex = 105;
    FParameterCount = QorParameterCount({3});
    FParameterPreference = {vtVariable, vtVariable, vtVariable};
}

// Fills the mapping of a template with the case's text outputs and lets a stylesheet turn that
// into the document. Result is the XML of the filled mapping, not the final document.
void TQorEMTP_generatedoc::Execute(const TQorParameters& Parameters, QString& Result)
{
    if (!FDatacase)
        RaiseNoDataCase();
    if (FDatacase->Updating())
        return;
    CheckParameterCount(HighIndex(Parameters));
    // The last argument of the call is at index 0, so the order is template, output name, format.
    QString templ = Parameters[2];
    const QString outputName = Parameters[1];
    const QString format = Parameters[0].toLower();
    // Dots and separators become underscores, so the name stays one folder directly under
    // 'templates': 'letters/intro.v2' is looked up as 'letters_intro_v2'. The names of these
    // folders must follow that form.
    for (QChar& c : templ)
        if (c == u'.' || c == u'/' || c == u'\\')
            c = u'_';

    const QString templates = AddBackslash(FDatacase->Directory()) + QStringLiteral("templates");
    QString templFolder;
    QString error = CheckFileInFolder(templates, templ, false, templFolder);
    if (!error.isEmpty()) {
        Log().AddLog(ltError, Format("Generatedoc.Execute: invalid template name '%s' (%s)", templ, error));
        return;
    }
    const QString mappingFile = templFolder + QStringLiteral("/mappings.xml");
    Log().AddLog(ltDebug, Format("Generatetext.Execute: starting with %s", mappingFile));
    if (!QFileInfo(mappingFile).isFile()) {
        Log().AddLog(ltError, Format("Generatetext.Execute: file '%s' not found", mappingFile));
        return;
    }
    const QString folder = FDatacase->DocumentFolder();
    QString output;
    error = CheckFileInFolder(folder, outputName, false, output);
    // An empty format keeps the template's own folder for the stylesheet; otherwise 'HTML' is
    // looked up as the subfolder 'html', so these folders need lower-case names where the file
    // system tells case apart.
    QString formatFolder = templFolder;
    if (error.isEmpty() && !format.isEmpty())
        error = CheckFileInFolder(templFolder, format, false, formatFolder);
    // One test covers both the output name and the format, and it comes before the dump, so a
    // refused name leaves no files behind.
    if (!error.isEmpty()) {
        Log().AddLog(ltError, Format("Generatedoc.Execute: invalid filename '%s' or format '%s' (%s)",
                                     outputName, format, error));
        return;
    }
    // The dump has to be on disk first, because RunRuntimeXsl loads it from there. For the
    // template 'invoice' it is 'invoice.dump.xml' in the case's document folder.
    Result = CreateDump(mappingFile, folder + templ + QStringLiteral(".dump.xml"));
    const QString stylesheet = formatFolder + QStringLiteral("/runtime.xsl");
    // A format without a 'runtime.xsl' is no error: the call then ends with the dump and no output
    // document.
    if (QFileInfo(stylesheet).isFile())
        RunRuntimeXsl(folder + templ + QStringLiteral(".dump.xml"), stylesheet, output);
}

QString TQorEMTP_generatedoc::CreateDump(const QString& MappingFile, const QString& DumpFile)
{
    CallHome();
    const QString dump = FillMappings(ReadFileBytes(MappingFile));
    WriteFileBytes(DumpFile, Utf8WithBom(dump));
    return dump;
}

void TQorEMTP_generatedoc::RunRuntimeXsl(const QString& DumpFile, const QString& Stylesheet,
                                         const QString& OutputFile)
{
    // An old document must not stand in for one that failed.
    TryDeleteFile(OutputFile);
    // The dump is loaded from its file, so the stylesheet works on exactly what a maintainer can
    // open and inspect afterwards.
    TQorXml dump;
    if (!dump.Load(DumpFile))
        throw Exception(Format("Generatedoc.Execute: %s: %s", DumpFile, dump.Error()));
    QString text;
    try {
        // In the library itself, with no file or address within the stylesheet's reach.
        text = dump.XslTransform(QString::fromUtf8(ReadFileBytes(Stylesheet)));
    } catch (const Exception& e) {
        throw Exception(Format("Generatedoc.Execute: %s: %s", Stylesheet, e.Message()));
    }
    WriteFileBytes(OutputFile, text.toUtf8());
}

// Builds the model in the order of the file. XML that is not well-formed is logged, and that or
// another root element gives an empty model and not null, so the caller goes on and writes a dump
// with an empty root.
std::unique_ptr<TDocumentMappings> TQorEMTP_generatedoc::ReadMappings(const QByteArray& MappingXml)
{
    auto model = std::make_unique<TDocumentMappings>();
    TXMLParseError error;
    TXmlDocPtr doc = ParseXMLSafely(MappingXml, error);
    if (!doc) {
        Log().AddLog(ltError, Format("document: the mapping is no well-formed XML (line %d, pos %d): %s",
                                     error.Line, error.Pos, error.Reason));
        return model;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (!root || QualifiedName(root) != QLatin1String("qordoc:root"))
        return model;
    for (xmlNodePtr m : Children(root, "qordoc:marker")) {
        TQorMarker* marker = model->AddMarker();
        marker->SetName(GetXMLAttribute(m, QStringLiteral("name")));
        for (xmlNodePtr f : Children(m, "qordoc:fragment")) {
            TQorFragment* fragment = marker->AddFragment();
            fragment->SetFragmentType(GetXMLAttribute(f, QStringLiteral("type")));
            // Rows count only for the types 'table' and 'list', compared with case; in a fragment
            // of another type they are ignored. Direct texts are read for every type further on.
            if (fragment->FragmentType() == QLatin1String("table") ||
                fragment->FragmentType() == QLatin1String("list")) {
                // Declared outside the row loop, so just one text of the whole table carries the
                // mark, not the first of each row or column.
                bool first = true;
                for (xmlNodePtr r : Children(f, "qordoc:row")) {
                    TQorRow* row = fragment->AddRow();
                    for (xmlNodePtr c : Children(r, "qordoc:col")) {
                        TQorColumn* column = row->AddColumn();
                        for (xmlNodePtr t : Children(c, "qordoc:text")) {
                            TQorText* text = column->AddText();
                            text->SetIsFirstInFragment(first);
                            first = false;
                            ReadMappingText(t, text);
                        }
                    }
                }
            }
            fragment->SetStyle(GetXMLAttribute(f, QStringLiteral("style")));
            // A separate flag for the direct texts: a table that also has texts of its own gets a
            // marked text in both groups.
            bool first = true;
            for (xmlNodePtr t : Children(f, "qordoc:text")) {
                TQorText* text = fragment->AddText();
                text->SetIsFirstInFragment(first);
                first = false;
                ReadMappingText(t, text);
            }
        }
    }
    return model;
}

// Goes through the texts of the mapping and places each matching output in a second model; the
// mapping model itself stays unchanged. An output without a text of that name is not placed, and a
// text without an output leaves nothing in the dump.
QString TQorEMTP_generatedoc::FillMappings(const QByteArray& MappingXml)
{
    TTextFragmentHolders holders;
    CollectTextOutputs(FDatacase, holders);
    const std::unique_ptr<TDocumentMappings> model = ReadMappings(MappingXml);
    TDocumentMappings filled;
    // All markers are copied before any text is placed. The place functions look them up without a
    // test for null, and a marker that gets no text still appears in the dump, in the order of the
    // mapping.
    for (const auto& marker : model->Markers())
        filled.AddMarker(marker.get());

    // Calls Place once for every output whose description equals the text's name, in the order of
    // the holders. Three outputs named 'owner' thus give three placements of that text, which
    // spread over three copies of its fragment.
    auto each = [&holders](const TQorText* Text, const std::function<void(const QString&)>& Place) {
        for (const auto& holder : holders) {
            if (holder->Description() != Text->Name())
                continue;
            Log().AddLog(ltDebug, Format("document: textoutput %s %d with value %s", holder->Description(),
                                         holder->Iteration(), holder->Value()));
            Place(holder->Value());
        }
    };
    for (const auto& marker : model->Markers())
        for (const auto& fragment : marker->Fragments()) {
            for (const auto& text : fragment->Texts())
                each(text.get(), [&](const QString& Value) {
                    PlaceFragmentText(filled, marker.get(), text.get(), Value);
                });
            for (const auto& row : fragment->Rows())
                for (const auto& column : row->Columns())
                    for (const auto& text : column->Texts())
                        each(text.get(), [&](const QString& Value) {
                            PlaceTableText(filled, marker.get(), text.get(), Value);
                        });
        }
    return WriteMappings(filled);
}

// Text and Marker belong to the mapping model and Filled receives the copy. For texts directly in
// a fragment; a text in a column goes through PlaceTableText, since its Fragment() is not set.
void TQorEMTP_generatedoc::PlaceFragmentText(TDocumentMappings& Filled, const TQorMarker* Marker,
                                             const TQorText* Text, const QString& Value)
{
    Log().AddLog(ltDebug, Format("document: found it in marker %s, %s", Marker->Name(), Text->Name()));
    TQorMarker* target = Filled.GetMarkerByName(Marker->UniqueName());
    TQorFragment* fragment =
        target->GetFirstAvailableFragmentCreateIfNecessary(Text->Fragment(), Text->UniqueName());
    // From here on the value is XML text and no longer the plain output; code that takes it from
    // the filled model must allow for that.
    fragment->CreateTextByName(Text)->SetValue(XMLEscape(Value));
}

void TQorEMTP_generatedoc::PlaceTableText(TDocumentMappings& Filled, const TQorMarker* Marker,
                                          const TQorText* Text, const QString& Value)
{
    Log().AddLog(ltDebug, Format("document: found it in marker %s, %s", Marker->Name(), Text->Name()));
    TQorMarker* target = Filled.GetMarkerByName(Marker->UniqueName());
    // The column may belong to a copy of the table made just now, which then also holds empty
    // columns that other texts can fill later.
    TQorColumn* column = target->GetFirstAvailableColumnCreateIfNecessary(Text);
    column->CreateTextByName(Text)->SetValue(XMLEscape(Value));
}

// Writes markers, fragments, rows, columns and texts as nested elements. The unique names stay out
// of the XML: they serve only to match the two models in memory.
QString TQorEMTP_generatedoc::WriteMappings(const TDocumentMappings& Mappings)
{
    InitXmlLibrary();
    // The document owns its nodes and namespaces and frees them at the end, also when an exception
    // passes, so the raw node pointers below need no cleanup but must not outlive it.
    TXmlDocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr root = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "root", nullptr);
    xmlDocSetRootElement(doc.get(), root);
    // The same namespace is declared twice, with the prefix and as the default, and the root is
    // then tied to the prefixed one. The elements below use it too, so they come out as
    // 'qordoc:marker' and so on.
    xmlNsPtr ns = xmlNewNs(root, BAD_CAST QorDocNamespace, BAD_CAST "qordoc");
    xmlNewNs(root, BAD_CAST QorDocNamespace, nullptr);
    xmlSetNs(root, ns);
    auto element = [ns](xmlNodePtr Parent, const char* Name) {
        return xmlNewChild(Parent, ns, BAD_CAST Name, nullptr);
    };
    auto attribute = [](xmlNodePtr Node, const char* Name, const QString& Value) {
        // The temporary UTF-8 bytes live until the end of this statement, which is enough because
        // xmlNewProp makes its own copy.
        xmlNewProp(Node, BAD_CAST Name, BAD_CAST Value.toUtf8().constData());
    };
    auto text = [&](xmlNodePtr Parent, const TQorText* T) {
        xmlNodePtr node = element(Parent, "text");
        attribute(node, "style", T->Style());
        attribute(node, "type", T->TextType());
        // Stored escaped: the value that arrives escaped once reads escaped twice.
        SetNodeTextEscaped(node, T->Value());
    };
    for (const auto& marker : Mappings.Markers()) {
        xmlNodePtr m = element(root, "marker");
        attribute(m, "name", marker->Name());
        for (const auto& fragment : marker->Fragments()) {
            xmlNodePtr f = element(m, "fragment");
            attribute(f, "style", fragment->Style());
            attribute(f, "type", fragment->FragmentType());
            // Direct texts come before the rows, whatever their order was in the mapping file,
            // since the model keeps the two in separate lists.
            for (const auto& t : fragment->Texts())
                text(f, t.get());
            for (const auto& row : fragment->Rows()) {
                xmlNodePtr r = element(f, "row");
                for (const auto& column : row->Columns()) {
                    xmlNodePtr c = element(r, "col");
                    for (const auto& t : column->Texts())
                        text(c, t.get());
                }
            }
        }
    }
    // The library allocates this buffer and the caller must release it with xmlFree. The text is
    // copied into a QString first, by its size and not up to a terminating zero.
    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &out, &size, "UTF-8");
    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(out), size);
    xmlFree(out);
    TStringList lines;
    lines.SetText(xml);
    return lines.Text();
}
