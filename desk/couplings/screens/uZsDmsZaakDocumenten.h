// TfrmZsDmsZaakDocumenten: the documents the ZS-DMS system announced and that still wait in
// ZSDMSZAAKHASDOC, for one outside case or for all; a document can be opened and an
// announcement deleted. The work is in uZsDmsZaakDocumentenLogic.
#pragma once

#include "desk/couplings/screens/uFailedFORequestsLogic.h"
#include "desk/couplings/screens/uZsDmsZaakDocumentenLogic.h"

#include <QDialog>
#include <functional>
#include <memory>

class QTreeWidget;
class TmodDataParent;
namespace Ui {
class TfrmZsDmsZaakDocumenten;
}

class TfrmZsDmsZaakDocumenten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZsDmsZaakDocumenten(TmodDataParent& AData, QWidget* Parent = nullptr);
    ~TfrmZsDmsZaakDocumenten() override;

    void LoadZaak(const QString& ExterneZaaksleutel);
    void LoadAll();

    TZsDmsZaakDocumentenLogic& Logic() { return FLogic; }
    QTreeWidget* lstvDocumenten() const;

    void cmdOpenenClick();
    void cmdVerwijderenClick();

protected:
    void done(int Result) override;

private:
    void Toon();
    int Geselecteerd() const;
    void Veilig(const std::function<void()>& Work);

    std::unique_ptr<Ui::TfrmZsDmsZaakDocumenten> ui;
    TZsDmsZaakDocumentenLogic FLogic;
};

// The failed-requests screen's way in: the form shown modally.
class TZsDmsZaakDocumentenVenster : public TZaakDocumentenVenster {
public:
    explicit TZsDmsZaakDocumentenVenster(TfrmZsDmsZaakDocumenten& Form) : FForm(Form) {}
    void ToonZaak(const QString& ExterneZaaksleutel) override;
    void ToonAlle() override;

private:
    TfrmZsDmsZaakDocumenten& FForm;
};
