// The interface handler framework: the engine never draws a question or exchanges data
// itself; every interface of a group is served by a handler the host registers. These are
// the three base classes and the contract every concrete handler meets.
#pragma once

#include "QorEngine/model/uModelDefinitions.h"
#include "common/StringList.h"

#include <QString>

class TData;
class TDataCase;
class TDataDescription;
class TGroup;
class TInterface;
class TNode;

enum TInterfaceRequest { irWait, irPass, irFail };

class TInterfaceTypeGenerator : public TObject {
public:
    // Subclasses call Create() from their constructor as its last step (InitGenerator is
    // virtual, so the base constructor cannot call it).
    TInterfaceTypeGenerator() = default;
    ~TInterfaceTypeGenerator() override = default;
    TInterfaceTypeGenerator(const TInterfaceTypeGenerator&) = delete;
    TInterfaceTypeGenerator& operator=(const TInterfaceTypeGenerator&) = delete;

    // Sets IsEditor and HasInput false, then InitGenerator.
    void Create();
    // DoneGenerator; subclasses call it from their destructor as its first step.
    void Destroy();

    virtual void InitGenerator() = 0;
    virtual void DoneGenerator() = 0;
    // Empty when the entered value is acceptable, else the message to show.
    virtual QString CheckData();
    virtual void LoadInterfaceData(TInterface* InterfaceData);
    virtual void WriteInterfaceData(TInterface* InterfaceData);
    virtual TInterfaceRequest Run(TGroup* AGroup) = 0;
    virtual void SetData() {}

    // ^name references filled from the data case unless in editor mode (or forced).
    QString InsertVariables(const QString& RawText, bool ForceTranslation, TNode* ANode);
    QString InsertVariablesForSQL(const QString& RawText, bool ForceTranslation, TNode* ANode);
    // Reconciles the loaded data item's value and edited value before it is drawn.
    void PrepareDataValue();

    TInterfaceType InterfaceType() const { return FInterfaceType; }
    void SetInterfaceType(TInterfaceType Value) { FInterfaceType = Value; }
    bool IsEditor() const { return FIsEditor; }
    void SetIsEditor(bool Value) { FIsEditor = Value; }
    bool HasInput() const { return FHasInput; }
    void SetHasInput(bool Value) { FHasInput = Value; }
    int UniqueTag() const { return FUniqueTag; }
    void SetUniqueTag(int Value) { FUniqueTag = Value; }
    const QString& Bron() const { return FBron; }
    void SetBron(const QString& Value) { FBron = Value; }
    TData* Data() const { return FData; }
    // Not SetData: that name is the virtual operation that takes the value back.
    void SetDataItem(TData* Value) { FData = Value; }
    TDataCase* DataCase() const { return FDataCase; }
    void SetDataCase(TDataCase* Value) { FDataCase = Value; }
    const QString& Elements() const { return FElements; }
    void SetElements(const QString& Value) { FElements = Value; }
    const QString& Extra() const { return FExtra; }
    void SetExtra(const QString& Value) { FExtra = Value; }
    const QString& InterfaceComp() const { return FInterfaceComp; }
    void SetInterfaceComp(const QString& Value) { FInterfaceComp = Value; }
    int InterfaceIndex() const { return FInterfaceIndex; }
    void SetInterfaceIndex(int Value) { FInterfaceIndex = Value; }
    TRWType RWType() const { return FRWtype; }
    void SetRWType(TRWType Value) { FRWtype = Value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }

protected:
    TInterfaceType FInterfaceType = itWin32;
    bool FIsEditor = false;
    bool FHasInput = false;
    int FUniqueTag = 0;
    QString FBron;
    TData* FData = nullptr;
    TDataCase* FDataCase = nullptr;
    QString FElements;
    QString FExtra;
    QString FInterfaceComp;
    int FInterfaceIndex = 0;
    TRWType FRWtype = rwRead;
    QString FName;
};

// The base of on-screen handlers: layout and style from the interface, and the
// validation of typed input against the data description.
class TInterfaceUITypeGenerator : public TInterfaceTypeGenerator {
public:
    void LoadInterfaceData(TInterface* InterfaceData) override;
    void WriteInterfaceData(TInterface* InterfaceData) override;
    // Removes the control made for the loaded interface.
    virtual void DeleteInput() {}
    // Removes everything this kind of handler has drawn.
    virtual void ClearOutput() {}

    // Empty when Value is acceptable for Description (or the data item's description).
    QString ValidateInputValue(const QString& Value, TDataDescription* Description);
    // MaskError with ^name and then ^waarde replaced.
    static QString FormatMaskError(const QString& MaskError, const QString& Name, const QString& Value);

    // The style's font attributes (the screens make a platform font of them).
    const TFontX& Font() const { return FFont; }
    int Top() const { return FTop; }
    int Left() const { return Fleft; }
    int Height() const { return FHeight; }
    int Width() const { return FWidth; }
    const QString& FontClassname() const { return FFontClassname; }
    const QString& StringMask() const { return FStringMask; }
    const QString& MaskError() const { return FMaskError; }
    const QString& Hint() const { return FHint; }
    const QString& Text() const { return FText; }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int Value) { FTabOrder = Value; }

protected:
    TFontX FFont;
    int FTop = 0;
    int Fleft = 0;
    int FHeight = 0;
    QString FFontClassname;
    int FWidth = 0;
    QString FStringMask;
    QString FMaskError;
    QString FHint;
    QString FText;
    int FTabOrder = 0;
};

// The base of fixed handlers that exchange data with the host program.
class TInterfaceFixedTypeGenerator : public TInterfaceTypeGenerator {
public:
    void LoadInterfaceData(TInterface* InterfaceData) override;
    void WriteInterfaceData(TInterface* InterfaceData) override;
    virtual QString GetTemplateXMl() = 0;
    QString TemplateXMl() { return GetTemplateXMl(); }
    virtual void GetParamList(TStringList& ParamList) = 0;

    const QString& Mapping() const { return FMapping; }
    void SetMapping(const QString& Value) { FMapping = Value; }

protected:
    QString FMapping;
};
