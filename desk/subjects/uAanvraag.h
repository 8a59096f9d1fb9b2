// TfrmAanvraag ("Aanvraag"): the window of the application intake. It shows the values of its
// intake model (TmodAanvraag) and hands each change back; "&OK" processes the intake as one
// unit, makes the confirmation letter and commits.
#pragma once

#include "desk/subjects/intake/dmAanvraag.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class frmAanvraag;
}
class TmodData;
class TfrmMain;

class TfrmAanvraag : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAanvraag(TmodData& Data, QWidget* Parent = nullptr);
    ~TfrmAanvraag() override;

    TmodAanvraag& Model() { return FModel; }
    int SubjectId() const { return FModel.SubjectId; }
    void SetSubjectId(int Value) { FModel.SubjectId = Value; }

    // Makes the confirmation letter of the template for the model's subject; by default the
    // text production form (tests put in their own).
    using TBriefMaker = std::function<void(TmodAanvraag& Model, const QString& Document)>;
    void SetBriefMaker(TBriefMaker Maker) { FBriefMaker = std::move(Maker); }

    // Writes every value of the model into the window.
    void Toon();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void Verbind();
    void Neem();
    void Wijzig();
    void cmdOKClick();
    void MaakBrief();

    std::unique_ptr<Ui::frmAanvraag> ui;
    TmodData& FData;
    TmodAanvraag FModel;
    TBriefMaker FBriefMaker;
    bool FToont = false;
    bool FBezig = false;
};

// The letter through the text production form.
void MaakBriefMetTekstProductie(TmodData& Data, TmodAanvraag& Model, const QString& Document,
                                QWidget* Parent);

// Installs the intake as the main window's "Start aanvraag" form (one window for the run).
void InstallAanvraagFormulier(TfrmMain& Main);
