// TmodInstance: the state of the logged-in user's work (user, department, product
// types, view flags). The domain data modules derive from it, so the program-wide
// data module also holds this state.
#pragma once

#include "common/qorversion.h"
#include "common/uProduktType.h"

#include <QObject>
#include <QString>
#include <utility>

class TmodInstance : public QObject {
    Q_OBJECT

public:
    explicit TmodInstance(QObject* AOwner = nullptr);

    // The handler of the module's creation; empty here. Derived modules call the
    // inherited one first. CreateDataModule runs it once the object is complete.
    virtual void DataModuleCreate() {}

    TQorVersionInfo* QorVersionInfo() const { return FQorVersionInfo; }

    // The module validates nothing: its owners set the values at login and when the
    // user switches product type or department.
    TCurrentProduktTypes CurrentProduktType() const { return FCurrentProduktType; }
    void SetCurrentProduktType(TCurrentProduktTypes Value) { FCurrentProduktType = Value; }
    int CurrentProduktTypeID() const { return FCurrentProduktTypeID; }
    void SetCurrentProduktTypeID(int Value) { FCurrentProduktTypeID = Value; }
    bool DebugConfig() const { return FDebugConfig; }
    void SetDebugConfig(bool Value) { FDebugConfig = Value; }
    bool DebugMode() const { return FDebugMode; }
    void SetDebugMode(bool Value) { FDebugMode = Value; }
    bool FilterInStatusBak() const { return FFilterInStatusBak; }
    void SetFilterInStatusBak(bool Value) { FFilterInStatusBak = Value; }
    int Gebruikernummer() const { return FGebruikernummer; }
    void SetGebruikernummer(int Value) { FGebruikernummer = Value; }
    QString LastSelectedDirectory() const { return FLastSelectedDirectory; }
    void SetLastSelectedDirectory(const QString& Value) { FLastSelectedDirectory = Value; }
    int ProductTypeNR() const { return FProductTypeNR; }
    void SetProductTypeNR(int Value) { FProductTypeNR = Value; }
    bool ShowAllBedrijven() const { return FShowAllBedrijven; }
    void SetShowAllBedrijven(bool Value) { FShowAllBedrijven = Value; }
    QString SpecInkijk() const { return FSpecInkijk; }
    void SetSpecInkijk(const QString& Value) { FSpecInkijk = Value; }
    int AfdelingNR() const { return FAfdelingNR; }
    void SetAfdelingNR(int Value) { FAfdelingNR = Value; }

protected:
    TQorVersionInfo* FQorVersionInfo; // a child of the module
    TCurrentProduktTypes FCurrentProduktType;
    int FCurrentProduktTypeID = 0;
    bool FDebugConfig = false;
    bool FDebugMode = false;
    bool FFilterInStatusBak = false;
    int FGebruikernummer = 0;
    QString FLastSelectedDirectory;
    int FProductTypeNR = 0;
    bool FShowAllBedrijven = false;
    QString FSpecInkijk;
    int FAfdelingNR = 0;
};

// Makes a data module and then runs its DataModuleCreate, as the original's form
// loader did after construction. Owned by the parent given, else by the caller.
template <typename T, typename... A> T* CreateDataModule(A&&... Args)
{
    T* module = new T(std::forward<A>(Args)...);
    module->DataModuleCreate();
    return module;
}
