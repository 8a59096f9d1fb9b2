// The typed parts of a model besides its statements: data descriptions, enumerations
// (answer lists), interfaces (questions and couplings), text styles and groups (one
// question screen each). The model reader creates them; the data case binds them.
#pragma once

#include "common/StringList.h"
#include "common/TSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TData;
class TDataCase;
class TGraph;
class TNode;

// --- data descriptions and enumerations --------------------------------------

enum TDataType {
    dtElement,
    dtString,
    dtInteger,
    dtBoolean,
    dtSetOfString,
    dtSetOfInteger,
    dtDate,
    dtTime,
    dtDateTime,
    dtBlob,
    dtGraph
};

// The type word ("Element", "String", ...).
QString DataTypeWord(TDataType DataType);

class TEnumeration {
public:
    TEnumeration();

    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value) { FMultiSelect = Value; }
    int Order() const { return FOrder; }
    void SetOrder(int Value) { FOrder = Value; }
    int Index() const { return FIndex; }
    void SetIndex(int Value) { FIndex = Value; }
    // name=value per answer: the name is stored in the data item, the value is shown.
    TStringList& NameValueList() { return FNameValueList; }
    const TStringList& NameValueList() const { return FNameValueList; }
    const QList<int>& IsDefaultValue() const { return FIsDefaultValue; }

    void Add(const QString& AName, const QString& AValue, bool Default);
    void Clear();
    int Count() const { return FNameValueList.Count(); }
    // Out of range: Error 1041 with 0, the index and Count - 1.
    QString GetName(int Index) const;
    QString GetValue(int Index) const;
    bool GetDefault(int Index) const;
    void SetName(int Index, const QString& Value);
    // An empty value removes the entry together with its default flag.
    void SetValue(int Index, const QString& Value);
    void SetDefault(int Index, bool Value);
    // The value of the first entry whose name equals Name ignoring case; empty when none.
    QString ValueByName(const QString& Name) const;
    // The name of the first entry whose value equals Value exactly; empty when none.
    QString NameByValue(const QString& Value) const;
    // Fills Items (emptied first) with the names in order.
    void GetItems(TStringList& Items) const;

private:
    void CheckIndex(int Index) const;

    bool FMultiSelect = false;
    int FOrder = 0;
    int FIndex = -1;
    TStringList FNameValueList;
    QList<int> FIsDefaultValue;
};

class TDataDescription {
public:
    TDataDescription();
    TDataDescription(const TDataDescription&) = delete;
    TDataDescription& operator=(const TDataDescription&) = delete;

    bool NotNull() const { return FNotNull; }
    void SetNotNull(bool Value) { FNotNull = Value; }
    int InputLength() const { return FInputLength; }
    void SetInputLength(int Value) { FInputLength = Value; }
    int Minimum() const { return FMinimum; }
    void SetMinimum(int Value) { FMinimum = Value; }
    int Maximum() const { return FMaximum; }
    void SetMaximum(int Value) { FMaximum = Value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    const QString& StringMask() const { return FStringMask; }
    void SetStringMask(const QString& Value) { FStringMask = Value; }
    TEnumeration* Enumeration() const { return FEnumeration; }
    // Holds the enumeration (not owned unless this description made it with NewEnumeration).
    void SetEnumeration(TEnumeration* Value);
    int Index() const { return FIndex; }
    void SetIndex(int Value) { FIndex = Value; }
    int EnumerationIndex() const { return FEnumerationIndex; }
    void SetEnumerationIndex(int Value) { FEnumerationIndex = Value; }
    bool IsReadOnly() const { return FIsReadOnly; }
    void SetIsReadOnly(bool Value) { FIsReadOnly = Value; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }
    const QString& BaseTypeS() const { return FBaseTypeS; }
    // A type word (any case) also sets BaseType; another word keeps BaseType.
    void SetBaseTypeS(const QString& Value);
    TDataType BaseType() const { return FBaseType; }
    void SetBaseType(TDataType Value);
    const QString& MaskError() const { return FMaskError; }
    void SetMaskError(const QString& Value) { FMaskError = Value; }
    bool LocalDataType() const { return FLocalDataType; }
    void SetLocalDataType(bool Value) { FLocalDataType = Value; }

    // A fresh empty enumeration, owned by this description and held.
    TEnumeration* NewEnumeration();
    // Drops the held enumeration without freeing it.
    void ClearEnumeration();

private:
    bool FNotNull = false;
    int FInputLength = 0;
    int FMinimum = 0;
    int FMaximum = 0;
    QString FName;
    QString FStringMask;
    TEnumeration* FEnumeration = nullptr;
    int FIndex = -1;
    int FEnumerationIndex = -1;
    bool FIsReadOnly = false;
    int FPrecision = 0;
    QString FBaseTypeS;
    TDataType FBaseType = dtElement;
    QString FMaskError;
    bool FLocalDataType = false;
    // The enumerations this description made itself; the model reader owns the others.
    std::vector<std::unique_ptr<TEnumeration>> FOwnedEnumerations;
};

// --- interfaces --------------------------------------------------------------

enum TInterfaceType {
    itWin32,
    itHTML,
    itDatabase,
    itText,
    itFixed,
    itXML,
    itWorkflow,
    itMatchingMatrix,
    itMatchingResult,
    itEmail,
    itSOAP,
    itGrid,
    itSOAPServer
};
using TInterfaceTypes = TSet<TInterfaceType>;

// The kind word used in generated interface names ("win32", "textoutput", ...).
QString InterfaceTypeWord(TInterfaceType InterfaceType);
// Bits 0 to 15 of the set, and back.
int InterfaceTypesToInt(TInterfaceTypes Types);
TInterfaceTypes IntToInterfaceTypes(int N);

enum TRWType { rwWrite, rwRead, rwReadOnce, rwReadFirst, rwWriteOnStop, rwWriteOnLock };
enum TScreenMode { smClear, smAddBottom, smAddTop, smXXXFixed, smXXXInsert };
enum TMediaInterfaceComp { mcNone, mcJPG, mcBMP, mcGIF, mcAVI };
enum TGridFieldType {
    gftLabel,
    gftMemo,
    gftEdit,
    gftNumerical,
    gftRadioButton,
    gftCheckBox,
    gftDate,
    gftLinkLabel,
    gftCombobox
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

// A text style of the model. It carries the font's attributes as plain values; only the
// screens turn it into a platform font.
class TFontX {
public:
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    int Size() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value) { FStyle = Value; }
    // The colour as the original platform wrote it: 0x00BBGGRR, black is 0.
    int Color() const { return FColor; }
    void SetColor(int Value) { FColor = Value; }
    int Index() const { return FIndex; }
    void SetIndex(int Value) { FIndex = Value; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& Value) { FCaption = Value; }
    int FontHeight() const { return FFontHeight; }
    void SetFontHeight(int Value) { FFontHeight = Value; }

private:
    QString FName = QStringLiteral("arial");
    int FSize = 10;
    TFontStyles FStyle;
    int FColor = 0;
    int FIndex = -1;
    QString FCaption;
    int FFontHeight = 0;
};

class TInterface : public TObject {
public:
    TInterface() = default;
    TInterface(const TInterface&) = delete;
    TInterface& operator=(const TInterface&) = delete;
    ~TInterface() override = default;
    // The class name the model files store ("TUIInterface", "TDBInterface", ...).
    virtual QString ClassName() const { return QStringLiteral("TInterface"); }

    int Index() const { return FIndex; }
    void SetIndex(int Value);
    TInterfaceType InterfaceType() const { return FInterfaceType; }
    void SetInterfaceType(TInterfaceType Value);
    TData* Data() const { return FData; }
    void SetData(TData* Value);
    const QString& Name() const { return FName; }
    void SetName(const QString& Value);
    const QString& InterfaceComp() const { return FInterfaceComp; }
    void SetInterfaceComp(const QString& Value);
    TDataCase* DataCase() const { return FDataCase; }
    void SetDataCase(TDataCase* Value) { FDataCase = Value; }
    int Preference() const { return FPreference; }
    void SetPreference(int Value);
    int DataIndex() const { return FDataIndex; }
    void SetDataIndex(int Value) { FDataIndex = Value; }
    int NodeIndex() const { return FNodeIndex; }
    void SetNodeIndex(int Value) { FNodeIndex = Value; }
    int GraphIndex() const { return FGraphIndex; }
    void SetGraphIndex(int Value) { FGraphIndex = Value; }
    const QString& Bron() const { return FBron; }
    void SetBron(const QString& Value);
    const QString& Elements() const { return FElements; }
    void SetElements(const QString& Value);
    TRWType RWType() const { return FRWType; }
    void SetRWType(TRWType Value);
    TStringList& Environmentlist() { return FEnvironmentlist; }
    const TStringList& Environmentlist() const { return FEnvironmentlist; }
    const QString& InformationSourceID() const { return FInformationSourceID; }
    void SetInformationSourceID(const QString& Value) { FInformationSourceID = Value; }
    bool ExecuteAfterWait() const { return FExecuteAfterWait; }
    void SetExecuteAfterWait(bool Value) { FExecuteAfterWait = Value; }
    const QString& Extra() const { return FExtra; }
    void SetExtra(const QString& Value) { FExtra = Value; }
    const QString& FullName() const { return FFullName; }
    void SetFullName(const QString& Value) { FFullName = Value; }
    int Iteration() const { return FIteration; }
    void SetIteration(int Value) { FIteration = Value; }
    bool Changed() const { return FChanged; }
    void SetChanged(bool Value) { FChanged = Value; }

    // Environments in which the interface is active; compared ignoring case.
    void AddEnvironment(const QString& Environment);
    bool HasEnvironment(const QString& Environment) const;
    void RemoveEnvironment(const QString& Environment);
    int EnvironmentCount() const { return FEnvironmentlist.Count(); }
    QString GetEnvironment(int Index) const { return FEnvironmentlist.Strings(Index); }

protected:
    bool FExecuteAfterWait = false;

private:
    template <typename T> void Change(T& Field, const T& Value)
    {
        if (Field != Value) {
            Field = Value;
            FChanged = true;
        }
    }

    int FIndex = 0;
    TInterfaceType FInterfaceType = itWin32;
    TData* FData = nullptr;
    QString FName;
    QString FInterfaceComp;
    TDataCase* FDataCase = nullptr;
    int FPreference = 0;
    int FDataIndex = -1;
    int FNodeIndex = -1;
    int FGraphIndex = -1;
    QString FBron;
    QString FElements;
    TRWType FRWType = rwRead;
    TStringList FEnvironmentlist;
    QString FInformationSourceID;
    QString FExtra;
    QString FFullName;
    int FIteration = 0;
    bool FChanged = false;
};

// An on-screen element: caption or question text, position, style and media.
class TUIInterface : public TInterface {
public:
    QString ClassName() const override { return QStringLiteral("TUIInterface"); }

    int Top() const { return FTop; }
    // Above 3500 the top is logged and set to 50.
    void SetTop(int Value);
    int Left() const { return FLeft; }
    void SetLeft(int Value) { FLeft = Value; }
    int Height() const { return FHeight; }
    // Above 2500 the height is logged and set to 125.
    void SetHeight(int Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& Value) { FHint = Value; }
    const QString& Text() const { return FText; }
    void SetText(const QString& Value) { FText = Value; }
    // The picture or film, none until set.
    const QByteArray* Media() const { return FMedia.get(); }
    TFontX* Style() const { return FStyle; }
    void SetStyle(TFontX* Value);
    TMediaInterfaceComp MediaType() const { return FMediaType; }
    void SetMediaType(TMediaInterfaceComp Value) { FMediaType = Value; }
    bool MediaLoaded() const { return FMediaLoaded; }
    void SetMediaLoaded(bool Value) { FMediaLoaded = Value; }
    int StyleIndex() const { return FStyleIndex; }
    void SetStyleIndex(int Value) { FStyleIndex = Value; }
    const QString& MediaName() const { return FMediaName; }
    void SetMediaName(const QString& Value) { FMediaName = Value; }
    // True when no data item is bound.
    bool IsJustControl() const { return Data() == nullptr; }

    void SetMedia(const QByteArray& AMedia, TMediaInterfaceComp MediaType);
    // Replaces the media by an empty one and returns it for filling.
    QByteArray& NewMedia();

private:
    int FTop = 0;
    int FLeft = 0;
    int FHeight = 0;
    int FWidth = 0;
    QString FHint;
    QString FText;
    std::unique_ptr<QByteArray> FMedia;
    TFontX* FStyle = nullptr;
    TMediaInterfaceComp FMediaType = mcNone;
    bool FMediaLoaded = false;
    int FStyleIndex = -1;
    QString FMediaName;
};

class TGridItem {
public:
    int ColumnWidth() const { return FColumnWidth; }
    void SetColumnWidth(int Value) { FColumnWidth = Value; }
    TGridFieldType GridFieldType() const { return FGridFieldType; }
    void SetGridFieldType(TGridFieldType Value) { FGridFieldType = Value; }
    const QString& ColumnName() const { return FColumnName; }
    void SetColumnName(const QString& Value) { FColumnName = Value; }
    const QString& DataName() const { return FDataName; }
    void SetDataName(const QString& Value) { FDataName = Value; }
    const QString& URL() const { return FURL; }
    void SetURL(const QString& Value) { FURL = Value; }
    TDataDescription* DataDescription() const { return FDataDescription; }
    void SetDataDescription(TDataDescription* Value) { FDataDescription = Value; }

private:
    int FColumnWidth = 100;
    TGridFieldType FGridFieldType = gftLabel;
    QString FColumnName;
    QString FDataName;
    QString FURL;
    TDataDescription* FDataDescription = nullptr;
};

// A grid over a dataset variable, one column per item.
class TGridInterface : public TUIInterface {
public:
    QString ClassName() const override { return QStringLiteral("TGridInterface"); }

    bool AddAllowed() const { return FAddAllowed; }
    void SetAddAllowed(bool Value) { FAddAllowed = Value; }
    bool ColumnNames() const { return FColumnNames; }
    void SetColumnNames(bool Value) { FColumnNames = Value; }
    bool DeleteAllowed() const { return FDeleteAllowed; }
    void SetDeleteAllowed(bool Value) { FDeleteAllowed = Value; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TGridItem* Item(int Index) const;

    TGridItem* Add();
    void Delete(int Index);
    void Clear() { FItems.clear(); }

private:
    bool FAddAllowed = false;
    bool FColumnNames = false;
    bool FDeleteAllowed = false;
    std::vector<std::unique_ptr<TGridItem>> FItems;
};

// Fixed data exchange; also the class of the SOAP and SOAP-server kinds.
class TFixedInterface : public TInterface {
public:
    QString ClassName() const override { return QStringLiteral("TFixedInterface"); }
    const QString& Mapping() const { return FMapping; }
    void SetMapping(const QString& Value) { FMapping = Value; }

private:
    QString FMapping;
};

class TEmailInterface : public TInterface {
public:
    QString ClassName() const override { return QStringLiteral("TEmailInterface"); }
    const QString& ServerDescription() const { return FServerDescription; }
    void SetServerDescription(const QString& Value) { FServerDescription = Value; }

private:
    QString FServerDescription;
};

class TXMLInterface : public TInterface {
public:
    QString ClassName() const override { return QStringLiteral("TXMLInterface"); }
    const QString& XPath() const { return FXPath; }
    void SetXPath(const QString& Value) { FXPath = Value; }
    const QString& XMLSource() const { return FXMLSource; }
    void SetXMLSource(const QString& Value) { FXMLSource = Value; }

private:
    QString FXPath;
    QString FXMLSource;
};

class TDBInterface : public TInterface {
public:
    QString ClassName() const override { return QStringLiteral("TDBInterface"); }
    const QString& DBConnection() const { return FDBConnection; }
    void SetDBConnection(const QString& Value) { FDBConnection = Value; }
    TStringList& SQL() { return FSQL; }
    const TStringList& SQL() const { return FSQL; }
    const QString& Filter() const { return FFilter; }
    void SetFilter(const QString& Value) { FFilter = Value; }

private:
    QString FDBConnection;
    TStringList FSQL;
    QString FFilter;
};

class TMatrixInterface : public TInterface {
public:
    TMatrixInterface() { FExecuteAfterWait = true; }
    QString ClassName() const override { return QStringLiteral("TMatrixInterface"); }
    const QString& MatrixName() const { return FMatrixName; }
    void SetMatrixName(const QString& Value) { FMatrixName = Value; }

private:
    QString FMatrixName;
};

class TMatrixResultInterface : public TInterface {
public:
    QString ClassName() const override { return QStringLiteral("TMatrixResultInterface"); }
    int Ranking() const { return FRanking; }
    void SetRanking(int Value) { FRanking = Value; }

private:
    int FRanking = 0;
};

class TWorkflowEdge {
public:
    const QString& Condition() const { return FCondition; }
    void SetCondition(const QString& Value) { FCondition = Value; }
    const QString& Code() const { return FCode; }
    void SetCode(const QString& Value) { FCode = Value; }
    int Deadline() const { return FDeadline; }
    void SetDeadline(int Value) { FDeadline = Value; }
    const QString& Target() const { return FTarget; }
    void SetTarget(const QString& Value) { FTarget = Value; }
    const QString& DLMessage() const { return FDLMessage; }
    void SetDLMessage(const QString& Value) { FDLMessage = Value; }

private:
    QString FCondition;
    QString FCode;
    int FDeadline = 0;
    QString FTarget;
    QString FDLMessage;
};

class TWorkFlowInterface : public TInterface {
public:
    QString ClassName() const override { return QStringLiteral("TWorkFlowInterface"); }
    const QString& Code() const { return FCode; }
    void SetCode(const QString& Value) { FCode = Value; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    const QString& Model() const { return FModel; }
    void SetModel(const QString& Value) { FModel = Value; }
    const QString& Roles() const { return FRoles; }
    void SetRoles(const QString& Value) { FRoles = Value; }
    const QString& States() const { return FStates; }
    void SetStates(const QString& Value) { FStates = Value; }

    TWorkflowEdge* Add();
    int Count() const { return static_cast<int>(FConditonList.size()); }
    // None out of range.
    TWorkflowEdge* GetEdges(int Index) const;
    void Delete(int Index);
    void Clear() { FConditonList.clear(); }

private:
    QString FCode;
    QString FDescription;
    QString FModel;
    QString FRoles;
    QString FStates;
    std::vector<std::unique_ptr<TWorkflowEdge>> FConditonList;
};

// An interface of the class that serves the kind (none for itText), not yet named.
std::unique_ptr<TInterface> CreateInterfaceOfType(TInterfaceType InterfaceType);
// An interface of a stored class name; none for an unknown name.
std::unique_ptr<TInterface> CreateInterfaceOfClass(const QString& ClassName);

// --- groups ------------------------------------------------------------------

// One question screen: its interfaces in screen order, owned by the group.
class TGroup {
public:
    TGroup();
    ~TGroup();
    TGroup(const TGroup&) = delete;
    TGroup& operator=(const TGroup&) = delete;

    // Each entry's text is its interface's Index; the objects are the interfaces.
    const TStringList& Interfaces() const { return FInterfaces; }
    int Index() const { return FIndex; }
    void SetIndex(int Value) { FIndex = Value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    TInterfaceTypes InterfaceTypes() const { return FInterfaceTypes; }
    void SetInterfaceTypes(TInterfaceTypes Value);
    int IntInterfaceTypes() const { return FIntInterfaceTypes; }
    void SetIntInterfaceTypes(int Value);
    TGraph* Graph() const { return FGraph; }
    void SetGraph(TGraph* Value) { FGraph = Value; }
    int DataInterfaceCount() const { return FDataInterfaceCount; }
    TScreenMode ScreenMode() const { return FScreenMode; }
    void SetScreenMode(TScreenMode Value) { FScreenMode = Value; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    int MenuIndent() const { return FMenuIndent; }
    void SetMenuIndent(int Value) { FMenuIndent = Value; }
    // The node of the first bound data item, found once and held.
    TNode* GetNode();
    TNode* Node() { return GetNode(); }
    void SetNode(TNode* Value) { FNode = Value; }
    bool IsCurrentGroup() const { return FIsCurrentGroup; }
    void SetIsCurrentGroup(bool Value) { FIsCurrentGroup = Value; }
    int VerticalDelta() const { return FVerticalDelta; }
    void SetVerticalDelta(int Value) { FVerticalDelta = Value; }
    int Order() const { return FOrder; }
    void SetOrder(int Value) { FOrder = Value; }

    // A new interface of the kind's class named kind word + a random number; not added.
    // None for itText.
    std::unique_ptr<TInterface> NewInterface(TInterfaceType InterfaceType);
    // The group takes the interface over; returns it (none for none).
    TInterface* AddInterface(std::unique_ptr<TInterface> AInterface);
    // Index -1 appends.
    TInterface* InsertInterface(int Index, std::unique_ptr<TInterface> AInterface);
    // At OldInterface's position; appended when OldInterface is not in the group.
    TInterface* InsertInterface(const TInterface* OldInterface, std::unique_ptr<TInterface> AInterface);
    // Frees the last interface with that Index; nothing when none matches.
    void DeleteInterface(int InterfaceIndex, bool CleanIfEmpty = false);
    void Clear();
    void RefreshInterfaceIndexList();
    int InterfaceCount() const { return FInterfaces.Count(); }
    // Room for Count interfaces in all, for a reader that knows how many follow.
    void ReserveInterfaces(int Count) { FInterfaces.Reserve(Count); }
    TInterface* GetInterface(int Index) const;
    TInterface* GetInterfaceByIndex(int InterfaceIndex) const;
    TInterface* GetInterfaceByDataIndex(int DataIndex) const;
    TUIInterface* GetUIInterfaceByDataIndex(int DataIndex) const;
    bool HasData(const TData* AData) const;
    // The first on-screen "label" before the first on-screen question.
    TUIInterface* GetTitle() const;
    // The label directly after the question of that data index, when it is bound to no data.
    TUIInterface* GetQuestionLabelByDataIndex(int DataIndex) const;
    // Moves the set that starts with OwnedInterface (it and the following interfaces bound to
    // the same data item or to none) to NewIndex.
    void MoveInterfaceSet(TInterface* OwnedInterface, int NewIndex);
    // Moves Source from this group to targetgroup at the position Target.Preference.
    void MoveTo(TGroup* targetgroup, TInterface* Source, TInterface* Target);

    // Takes an interface out of the group without freeing it.
    std::unique_ptr<TInterface> TakeInterface(int Position);

private:
    int PositionOf(const TInterface* AInterface) const;
    TInterface* InsertAt(int Position, std::unique_ptr<TInterface> AInterface);

    TStringList FInterfaces{true};
    int FIndex = -1;
    QString FName;
    TInterfaceTypes FInterfaceTypes;
    int FIntInterfaceTypes = 0;
    TGraph* FGraph = nullptr;
    int FDataInterfaceCount = 0;
    TScreenMode FScreenMode = smClear;
    QString FDescription;
    int FMenuIndent = -1;
    TNode* FNode = nullptr;
    bool FIsCurrentGroup = false;
    int FVerticalDelta = 0;
    int FOrder = 0;
};
