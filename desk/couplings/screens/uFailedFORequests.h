// TfrmFailedFORequests: the administrator's list of parked outside requests with their first
// reason; a request can be shown, run again, deleted, or (debug mode) read from a file, and
// the ZS-DMS documents of its case shown. The work is in uFailedFORequestsLogic.
#pragma once

#include "desk/couplings/screens/uFailedFORequestsLogic.h"

#include <QDialog>
#include <functional>
#include <memory>

class QTreeWidget;
class TmodData;
class TmodDataParent;
class TmodInstance;
namespace Ui {
class TfrmFailedFORequests;
}

class TfrmFailedFORequests : public QDialog {
    Q_OBJECT
public:
    TfrmFailedFORequests(TmodInstance& AInstance, TmodDataParent& ADataParent, TmodData& AData,
                         QWidget* Parent = nullptr);
    ~TfrmFailedFORequests() override;

    TFailedFORequestsLogic& Logic() { return FLogic; }
    QTreeWidget* lstvAanvragen() const;
    // The open dialog of "Verwerk bestand"; tests put in their own choice.
    void SetBestandKiezer(std::function<QString(QWidget*)> Kiezer) { FBestandKiezer = std::move(Kiezer); }
    // The information window of the double click; tests read it instead.
    void SetBerichtVenster(std::function<void(const QString& Caption, const QStringList& Regels)> Venster)
    {
        FBerichtVenster = std::move(Venster);
    }

    void FormShow();
    void VerversLijst();
    void cmdVerwerkenClick();
    void cmdVerwijderenClick();
    void cmdSluitenClick();
    void cmdVerwerkBestandClick();
    void cmdToonDocumentenClick();
    void lstvAanvragenDblClick();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void VulLijst();
    // The selected row's FOFOUTBERICHTID; -1 without a selection.
    int GeselecteerdID() const;
    void Veilig(const std::function<void()>& Work);

    std::unique_ptr<Ui::TfrmFailedFORequests> ui;
    TFailedFORequestsLogic FLogic;
    std::function<QString(QWidget*)> FBestandKiezer;
    std::function<void(const QString&, const QStringList&)> FBerichtVenster;
};
