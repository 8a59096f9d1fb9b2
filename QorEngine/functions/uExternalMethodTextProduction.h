// The text-production functions of the model language: documents filled from templates into
// the case's document folder, text fragments collected for those templates, XSLT over files
// of that folder, the folder's files listed and hashed, and the case's persistent document
// folder. generatedoc fills a mapping model (markers, fragments, rows, columns and texts
// named after text fragments) and turns it into a document with the template's stylesheet.
#pragma once

#include "QorEngine/functions/uExternalMethod.h"

#include <QString>
#include <memory>
#include <vector>

class TmodGroups;
class TQorColumn;
class TQorFragment;
class TQorMarker;
class TQorRow;

// --- the mapping model of generatedoc ---------------------------------------------------

// One place of a mapping that shows a text fragment; owned by a fragment or by a column.
class TQorText : public TObject {
public:
    // AOwner is the TQorFragment or the TQorColumn that holds the text.
    explicit TQorText(TObject* AOwner);

    const QString& Value() const { return FValue; }
    void SetValue(const QString& Value) { FValue = Value; }
    // The text-fragment identifier it shows.
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    const QString& UniqueName() const { return FUniqueName; }
    void SetUniqueName(const QString& Value) { FUniqueName = Value; }
    const QString& TextType() const { return FTextType; }
    void SetTextType(const QString& Value) { FTextType = Value; }
    const QString& Style() const { return FStyle; }
    void SetStyle(const QString& Value) { FStyle = Value; }
    bool IsFirstInFragment() const { return FIsFirstInFragment; }
    void SetIsFirstInFragment(bool Value) { FIsFirstInFragment = Value; }
    // Exactly one of the two is set.
    TQorFragment* Fragment() const { return FFragment; }
    TQorColumn* Column() const { return FColumn; }

private:
    QString FValue;
    QString FName;
    QString FUniqueName;
    QString FTextType;
    QString FStyle;
    bool FIsFirstInFragment = false;
    TQorFragment* FFragment = nullptr;
    TQorColumn* FColumn = nullptr;
};

using TQorTexts = std::vector<std::unique_ptr<TQorText>>;

class TQorColumn : public TObject {
public:
    explicit TQorColumn(TQorRow* ARow);
    TQorText* AddText();
    // A new text copying the example's flag, type, style, unique name, name and value.
    TQorText* CreateTextByName(const TQorText* ExampleText);
    TQorText* GetTextByName(const QString& UniqueName) const;
    void Clear() { FTexts.clear(); }

    const TQorTexts& Texts() const { return FTexts; }
    const QString& UniqueName() const { return FUniqueName; }
    void SetUniqueName(const QString& Value) { FUniqueName = Value; }
    TQorRow* Row() const { return FRow; }

private:
    TQorTexts FTexts;
    QString FUniqueName;
    TQorRow* FRow;
};

class TQorRow : public TObject {
public:
    explicit TQorRow(TQorFragment* AFragment);
    TQorColumn* AddColumn();
    TQorColumn* CreateColumnByName(const QString& UniqueName);
    TQorColumn* GetColByName(const QString& UniqueName) const;
    void ClearColumns() { FColumns.clear(); }

    const std::vector<std::unique_ptr<TQorColumn>>& Columns() const { return FColumns; }
    const QString& UniqueName() const { return FUniqueName; }
    void SetUniqueName(const QString& Value) { FUniqueName = Value; }
    TQorFragment* Fragment() const { return FFragment; }

private:
    std::vector<std::unique_ptr<TQorColumn>> FColumns;
    QString FUniqueName;
    TQorFragment* FFragment;
};

// A repeatable unit of a marker: texts, and for the types "table" and "list" rows too.
class TQorFragment : public TObject {
public:
    explicit TQorFragment(TQorMarker* AMarker);
    TQorText* AddText();
    TQorRow* AddRow();
    TQorText* CreateTextByName(const TQorText* ExampleText);
    TQorRow* CreateRowByName(const QString& UniqueName);
    TQorText* GetTextByName(const QString& UniqueName) const;
    TQorRow* GetRowByName(const QString& UniqueName) const;
    // The texts in the order of OrgFragment's texts (by unique name); others are dropped.
    void Sort(const TQorFragment* OrgFragment);
    void ClearTexts() { FTexts.clear(); }
    void ClearRows() { FRows.clear(); }

    const TQorTexts& Texts() const { return FTexts; }
    const std::vector<std::unique_ptr<TQorRow>>& Rows() const { return FRows; }
    const QString& UniqueName() const { return FUniqueName; }
    void SetUniqueName(const QString& Value) { FUniqueName = Value; }
    const QString& FragmentType() const { return FFragmentType; }
    void SetFragmentType(const QString& Value) { FFragmentType = Value; }
    const QString& Style() const { return FStyle; }
    void SetStyle(const QString& Value) { FStyle = Value; }
    TQorMarker* Marker() const { return FMarker; }

private:
    TQorTexts FTexts;
    std::vector<std::unique_ptr<TQorRow>> FRows;
    QString FUniqueName;
    QString FFragmentType;
    QString FStyle;
    TQorMarker* FMarker;
};

// A place in the target document.
class TQorMarker : public TObject {
public:
    TQorMarker();
    TQorFragment* AddFragment();
    TQorFragment* AddFragment(const QString& UniqueName);
    // A new fragment with the example's type, style and unique name.
    TQorFragment* CreateNewFragment(const TQorFragment* ExampleFragment);
    // Found, or added.
    TQorFragment* GetFragmentByName(const QString& UniqueName);
    // The first fragment of that unique name without a text of TextUniqueName; none when all have one.
    TQorFragment* GetFirstAvailableFragment(const QString& FragmentUniqueName, const QString& TextUniqueName);
    TQorFragment* GetFirstAvailableFragmentCreateIfNecessary(const TQorFragment* ExampleFragment,
                                                             const QString& TextUniqueName);
    // For a text of the model that stands in a column: the first column of that unique name,
    // in a row and a fragment of the unique names of the text's own, that has no such text yet.
    TQorColumn* GetFirstAvailableColumn(const TQorText* Text);
    // The same; when none, a new copy of the text's fragment with its rows and columns.
    TQorColumn* GetFirstAvailableColumnCreateIfNecessary(const TQorText* Text);
    // The fragments in the order of OrgMarker's fragments (by unique name); others are dropped.
    void Sort(const TQorMarker* OrgMarker);
    void Clear() { FFragments.clear(); }

    const std::vector<std::unique_ptr<TQorFragment>>& Fragments() const { return FFragments; }
    const QString& UniqueName() const { return FUniqueName; }
    void SetUniqueName(const QString& Value) { FUniqueName = Value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }

private:
    std::vector<std::unique_ptr<TQorFragment>> FFragments;
    QString FUniqueName;
    QString FName;
};

class TDocumentMappings : public TObject {
public:
    TQorMarker* AddMarker();
    // With the example's unique name and name, without fragments.
    TQorMarker* AddMarker(const TQorMarker* ExampleMarker);
    TQorMarker* GetMarkerByName(const QString& UniqueName) const;
    void Clear() { FMarkers.clear(); }
    const std::vector<std::unique_ptr<TQorMarker>>& Markers() const { return FMarkers; }

private:
    std::vector<std::unique_ptr<TQorMarker>> FMarkers;
};

// The namespace of the mapping file and the dump; the stylesheets use the same.
extern const char* const QorDocNamespace;

// --- the functions ----------------------------------------------------------------------

// Base of generatetext and generatedoc.
template <typename T> class TQorEMTP_generating : public TQorExternalMethodOf<T> {
public:
    // None here, so question labels in templates come out empty.
    TmodGroups* Groups() const { return FGroups; }
    void SetGroups(TmodGroups* Value) { FGroups = Value; }

protected:
    TmodGroups* FGroups = nullptr;
};

class TQorEMTP_generatetext : public TQorEMTP_generating<TQorEMTP_generatetext> {
public:
    QOR_METHOD_TEXTS("generatetext", "Target\r\nSource")
    bool DoRenumRefs() const { return FDoRenumRefs; }
    void SetDoRenumRefs(bool Value) { FDoRenumRefs = Value; }
    // The PDF creator and its arguments: "%s" stands for the document, "%t" for the PDF.
    const QString& PDFCreatorExe() const { return FPDFCreatorExe; }
    void SetPDFCreatorExe(const QString& Value) { FPDFCreatorExe = Value; }
    const QString& PDFCreatorParameters() const { return FPDFCreatorParameters; }
    void SetPDFCreatorParameters(const QString& Value) { FPDFCreatorParameters = Value; }

private:
    bool FDoRenumRefs = false;
    QString FPDFCreatorExe;
    QString FPDFCreatorParameters;
};

class TQorEMTP_generatedoc : public TQorEMTP_generating<TQorEMTP_generatedoc> {
public:
    QOR_METHOD_TEXTS("generatedoc", "TemplateName\r\nOutputFilename\r\nOutputFormat")

    // The mapping document's markers, fragments and texts.
    static std::unique_ptr<TDocumentMappings> ReadMappings(const QByteArray& MappingXml);
    // The mapping filled with the case's text fragments, as dump text.
    QString FillMappings(const QByteArray& MappingXml);
    static QString WriteMappings(const TDocumentMappings& Mappings);

private:
    void PlaceFragmentText(TDocumentMappings& Filled, const TQorMarker* Marker, const TQorText* Text,
                           const QString& Value);
    void PlaceTableText(TDocumentMappings& Filled, const TQorMarker* Marker, const TQorText* Text,
                        const QString& Value);
    QString CreateDump(const QString& MappingFile, const QString& DumpFile);
    void RunRuntimeXsl(const QString& DumpFile, const QString& Stylesheet, const QString& OutputFile);
};

class TQorEMTP_sessionfilename : public TQorExternalMethodOf<TQorEMTP_sessionfilename> {
public:
    QOR_METHOD_TEXTS("sessionfilename", "Index")
    bool DoRenumRefs() const { return FDoRenumRefs; }
    void SetDoRenumRefs(bool Value) { FDoRenumRefs = Value; }

private:
    bool FDoRenumRefs = false;
};

class TQorEMTP_ComputeMD5 : public TQorExternalMethodOf<TQorEMTP_ComputeMD5> {
public:
    QOR_METHOD_TEXTS("compute_md5", "Filename")
};

class TQorEMTP_TransformXSLT : public TQorExternalMethodOf<TQorEMTP_TransformXSLT> {
public:
    QOR_METHOD_TEXTS("xsltransform", "Input filename\r\nXSL stylesheet\r\nOutput filename")
};

class TQorEMTP_TextOutput : public TQorExternalMethodOf<TQorEMTP_TextOutput> {
public:
    QOR_METHOD_TEXTS("textoutput", "Identifier\r\nValue\r\nDummy value")
};

class TQorEMTP_SetPersistentDocGuid : public TQorExternalMethodOf<TQorEMTP_SetPersistentDocGuid> {
public:
    QOR_METHOD_TEXTS("setpersistentdocguid", "New Guid")
    const QString& PersistentFolder() const { return FPersistentFolder; }
    void SetPersistentFolder(const QString& Value) { FPersistentFolder = Value; }

private:
    QString FPersistentFolder;
};

class TQorEMTP_GetPersistentDocGuid : public TQorExternalMethodOf<TQorEMTP_GetPersistentDocGuid> {
public:
    QOR_METHOD_TEXTS("getpersistentdocguid", "")
};
