// Reader and writer of the engine's files: model files (".mdl", ".mdlwf") with the styles,
// answer lists, descriptions, groups, initial case and source of a model, and case files
// (".cas") with the state of one run. The stream object owns the model's styles,
// enumerations and descriptions for as long as its engine runs.
#pragma once

#include "QorEngine/model/uEngineStream.h"
#include "QorEngine/model/uModelDefinitions.h"
#include "common/StringList.h"
#include "common/SysUtils.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TDataCase;
class TGraph;
class TGroup;
class TInterface;
class TmodGroups;
class TNode;
class TPathItem;
class TSourceTreeNode;
class TSourceTreeNodes;

// The summary of a case file.
class TCasusInfo : public TObject {
public:
    const QString& Version() const { return FVersion; }
    void SetVersion(const QString& Value) { FVersion = Value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    TDateTime DateCreate() const { return FDateCreate; }
    void SetDateCreate(TDateTime Value) { FDateCreate = Value; }
    TDateTime DateEnter() const { return FDateEnter; }
    void SetDateEnter(TDateTime Value) { FDateEnter = Value; }
    const QString& ID() const { return FID; }
    void SetID(const QString& Value) { FID = Value; }
    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& Value) { FUserName = Value; }
    bool Locked() const { return FLocked; }
    void SetLocked(bool Value) { FLocked = Value; }
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& Value) { FFileName = Value; }

private:
    QString FVersion;
    QString FName;
    TDateTime FDateCreate = 0;
    TDateTime FDateEnter = 0;
    QString FID;
    QString FUserName;
    bool FLocked = false;
    QString FFileName;
};

class TStateIOStream {
public:
    TStateIOStream();
    ~TStateIOStream();
    TStateIOStream(const TStateIOStream&) = delete;
    TStateIOStream& operator=(const TStateIOStream&) = delete;

    // --- definitions of the loaded model ---
    const std::vector<std::unique_ptr<TFontX>>& Styles() const { return FStyles; }
    const std::vector<std::unique_ptr<TEnumeration>>& Enumerations() const { return FEnumerations; }
    const std::vector<std::unique_ptr<TDataDescription>>& DataDescriptions() const
    {
        return FDataDescriptions;
    }
    // Appends and takes over (for writers that build a model in memory).
    TFontX* AddStyle(std::unique_ptr<TFontX> Style);
    TEnumeration* AddEnumeration(std::unique_ptr<TEnumeration> Enumeration);
    TDataDescription* AddDataDescription(std::unique_ptr<TDataDescription> Description);
    TFontX* GetStyleByIndex(int AIndex) const;
    TEnumeration* GetEnumerationByIndex(int AIndex) const;
    TDataDescription* GetDataDescriptionByIndex(int AIndex) const;
    int GetNewStyleIndex() { return ++FStyleIndex; }
    int GetNewDataDescriptionIndex() { return ++FDataDescriptionIndex; }
    int GetNewEnumIndex() { return ++FEnumIndex; }
    // Frees every style, enumeration and description.
    void ClearCache();
    // Adds what every model has when it lacks it: the styles "Standard text" and "Standard
    // title", the answer list No/Yes and the eight standard descriptions ("Text" ... "Dataset").
    void EnsureStandardDefinitions();

    // --- settings ---
    const QString& Directory() const { return FDirectory; }
    void SetDirectory(const QString& Value) { FDirectory = Value; }
    const QString& ModuleName() const { return FModuleName; }
    void SetModuleName(const QString& Value) { FModuleName = Value; }
    const QString& CasusID() const { return FCasusID; }
    void SetCasusID(const QString& Value) { FCasusID = Value; }
    bool IsWorkFlow() const { return FIsWorkFlow; }
    void SetIsWorkFlow(bool Value) { FIsWorkFlow = Value; }
    bool IncludeMediaStreams() const { return FIncludeMediaStreams; }
    void SetIncludeMediaStreams(bool Value) { FIncludeMediaStreams = Value; }
    int DPI() const { return FDPI; }
    // 96 gives the factor 1, another value DPI / 96 × 1.01.
    void SetDPI(int Value);
    double DPIFactor() const { return FDPIFactor; }
    const QString& CachedCasusFileName() const { return FCachedCasusFileName; }
    void SetCachedCasusFileName(const QString& Value) { FCachedCasusFileName = Value; }
    const QString& CasusFileName() const { return FCasusFileName; }
    void SetCasusFileName(const QString& Value) { FCasusFileName = Value; }
    bool HasMark() const { return FMark; }

    QString GetModelExtension() const;
    // Directory/ModuleName + the extension.
    QString ModelFileName() const;
    QString MediaFileName(const QString& Name, TMediaInterfaceComp MediaType) const;

    // --- model files ---
    // Source, SourceTree and Groups may be none.
    void LoadModel(TStringList* Source, TSourceTreeNodes* SourceTree, TmodGroups* Groups,
                   TDataCase* DataCase);
    void KoppelDataInterfaces(TDataCase* DataCase, TmodGroups* Groups);
    // name=value lines of the header of a model file (MainModel) or a case file.
    void LoadMetaData(TStringList& List, const QString& FileName, bool MainModel);
    void SaveModel(const TStringList* Source, const TSourceTreeNodes* SourceTree, TmodGroups* Groups,
                   TDataCase* DataCase);
    QByteArray SaveModelToStream(const TStringList* Source, const TSourceTreeNodes* SourceTree,
                                 TmodGroups* Groups, TDataCase* DataCase);
    void SaveStreamToFile(const QByteArray& Sections, const QString& FileName);

    // --- case files ---
    // CasusID becomes the case's Index; then the save to CasusFileName.
    bool SaveCase(TDataCase* DataCase);
    // Through FileName.tmp renamed over FileName; false (and logged) when it failed, the
    // previous file then stays as it was.
    bool SaveCase(TDataCase* DataCase, const QString& FileName);
    void SaveCase(TDataCase* DataCase, QIODevice& AStream);
    void LoadCase(TDataCase* DataCase, TmodGroups* Groups, const QString& CaseFileName);
    // A new summary of a case file; raises for a missing or foreign file.
    std::unique_ptr<TCasusInfo> LoadMetaCasus(const QString& FileName);

    // --- records (offered for tools and tests) ---
    void WriteDataCase(TEngineWriter& W, TDataCase* DataCase);
    void ReadDataCase(TEngineReader& R, TDataCase* DataCase, TmodGroups* Groups);
    void WriteStyle(TEngineWriter& W, const TFontX& Style);
    std::unique_ptr<TFontX> ReadStyle(TEngineReader& R);
    void WriteEnumeration(TEngineWriter& W, const TEnumeration& Enumeration);
    std::unique_ptr<TEnumeration> ReadEnumeration(TEngineReader& R);
    void WriteDataDescription(TEngineWriter& W, const TDataDescription& Description);
    std::unique_ptr<TDataDescription> ReadDataDescription(TEngineReader& R);
    // A group record with its interface records.
    void WriteToGroupStream(TEngineWriter& W, TGroup& Group);
    // Result: the highest interface Index (at least 1), or -1 when no interface is bound to data.
    std::unique_ptr<TGroup> ReadGroupFromStream(TEngineReader& R, int& Result);
    // A node record with its subtree, written and read without recursion.
    void WriteSourceNodeToStream(TEngineWriter& W, const TSourceTreeNode* Node);
    // Appends the stored subtree under Parent (as the root when Parent is none).
    void ReadSourceNodeFromStream(TEngineReader& R, TSourceTreeNodes& Tree, TSourceTreeNode* Parent);

private:
    // The five sections of a model file.
    void WriteModelHeader(TEngineWriter& W, TDataCase* DataCase);
    void WriteEnvironment(TEngineWriter& W);
    void WriteGroups(TEngineWriter& W, TmodGroups* Groups);
    void WriteSource(TEngineWriter& W, const TStringList* Source, const TSourceTreeNodes* SourceTree);
    void ReadModelHeader(TEngineReader& R);
    void ReadEnvironment(TEngineReader& R);
    void ReadGroups(TEngineReader& R, TmodGroups& Groups);
    void ReadSource(TEngineReader& R, TStringList& Source, TSourceTreeNodes& SourceTree);
    void WriteInterface(TEngineWriter& W, TInterface& AInterface);
    // None for a record of a retired class that is read past.
    std::unique_ptr<TInterface> ReadInterface(TEngineReader& R);
    void WriteUIPart(TEngineWriter& W, TUIInterface& AInterface);
    void ReadUIPart(TEngineReader& R, TUIInterface& AInterface);
    void WritePathItem(TEngineWriter& W, const TPathItem& Item);
    void ReadPathItem(TEngineReader& R, TDataCase* DataCase, const std::function<TGroup*(int)>& GroupByIndex,
                      const std::function<TNode*(TGraph*, int)>& NodeByIndex);
    void WriteCaseHeader(TEngineWriter& W, TDataCase* DataCase, qint64 TargetSize);
    // The sections of a whole model or case file. A summary read keeps them (KeepForLoad) for
    // the load that follows it: when the file still holds the same bytes, that load takes them
    // instead of inflating and checking the same stream again.
    QByteArray InflateFile(const QString& FileName, bool KeepForLoad);
    // The kept sections of FileName when Packed is what they were inflated from, else null.
    QByteArray TakeInflated(const QString& FileName, const QByteArray& Packed, bool KeepForLoad);
    // The model's sections; with Inflation, they are still being inflated while this reads.
    void ReadModel(TEngineReader& R, TStringList* Source, TSourceTreeNodes* SourceTree, TmodGroups* Groups,
                   TDataCase* DataCase, TStreamInflation* Inflation);
    // A screen position as stored (at 96 DPI) and back.
    int ScaledIn(int Value) const;
    int ScaledOut(int Value) const;

    std::vector<std::unique_ptr<TFontX>> FStyles;
    std::vector<std::unique_ptr<TEnumeration>> FEnumerations;
    std::vector<std::unique_ptr<TDataDescription>> FDataDescriptions;
    int FStyleIndex = 0;
    int FDataDescriptionIndex = 0;
    int FEnumIndex = 0;
    QString FDirectory;
    QString FModuleName;
    QString FCasusID;
    bool FIsWorkFlow = false;
    bool FIncludeMediaStreams = false;
    int FDPI = 96;
    double FDPIFactor = 1.0;
    QString FCachedCasusFileName;
    QString FCasusFileName;
    bool FMark = false;
    struct TInflatedFile {
        QString FileName;
        QByteArray Packed;
        QByteArray Sections;
    };
    // At most two: the model's and the case's, read for their summaries by a start.
    std::vector<TInflatedFile> FInflated;
};
