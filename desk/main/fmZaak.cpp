#include "desk/main/fmZaak.h"

#include "desk/main/uZaakOverzicht.h"
#include "ui_fmZaak.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>

namespace {
QPointer<TfrmZaak> TheWindow;
}

TfrmZaak* frmZaak()
{
    return TheWindow;
}

void SetFrmZaak(TfrmZaak* Window)
{
    TheWindow = Window;
}

TfrmZaak::TfrmZaak(TmodDataParent& Data, QWidget* Parent) : QDialog(Parent), ui(new Ui::TfrmZaak), FData(Data)
{
    ui->setupUi(this);
    // Not modal in Qt's sense: that would block the subject window "Open adres" opens.
    setWindowModality(Qt::NonModal);
    connect(ui->btnSluiten, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnOpenAdres, &QPushButton::clicked, this, &TfrmZaak::btnOpenAdresClick);
}

TfrmZaak::~TfrmZaak()
{
    Deblokkeer(false);
}

void TfrmZaak::Vul(int ZaakID, int SubjectID, bool OpenAdres)
{
    const TZaakVenster v = LeesZaakVenster(FData, ZaakID, SubjectID, OpenAdres);
    // A case that is not found shows nothing of the case shown before.
    FSubjectID = v.SubjectID;
    resize(width(), v.Hoogte);
    ui->grpPublicatie->setVisible(v.Publicatie);
    ui->btnOpenAdres->setVisible(v.OpenAdres);
    ui->btnOpenAdres->setEnabled(v.OpenAdres);
    ui->lblZelfdeSubject->setVisible(v.ZelfdeSubject);
    ui->lblProdukttype->setText(v.Produkttype);
    ui->lblRegistratienummer->setText(v.Registratienummer);
    ui->lblReden->setText(v.Reden);
    ui->lblTermijnen->setText(v.Termijnen);
    ui->lblWijzeKenbaar->setText(v.WijzeKenbaar);
    ui->lblBesluit->setText(v.Besluit);
    ui->memBijzonderheid->setPlainText(v.Bijzonderheid);
    ui->memToelichting->setPlainText(v.Toelichting);
    ui->lblPublicatie->setText(v.PublicatieStatus);
    ui->pnlPublicatie->setVisible(v.PublicatiePanel);
    ui->edtDocumentnummer->setText(v.Documentnummer);
    ui->edtDossiernummer->setText(v.Dossiernummer);
    ui->edtPublicatiedatum->setText(v.Publicatiedatum);
}

void TfrmZaak::ShowZaak(int ZaakID, int SubjectID, bool OpenAdres, QWidget* Herkomst)
{
    Vul(ZaakID, SubjectID, OpenAdres);
    FHerkomst = Herkomst ? Herkomst->window() : QApplication::activeWindow();
    Blokkeer();
    // exec() would make the window application-modal; a loop of its own waits the same way.
    QPointer<TfrmZaak> self(this);
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    loop.exec(QEventLoop::DialogExec);
    if (self)
        Deblokkeer(false);
}

// Blocks input to every window open now, as a modal window would. Windows opened later
// (the subject "Open adres" opens) stay usable.
void TfrmZaak::Blokkeer()
{
    FGeblokkeerd.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            FGeblokkeerd.append(w);
    qApp->installEventFilter(this);
}

void TfrmZaak::Deblokkeer(bool BehalveHerkomst)
{
    QList<QPointer<QWidget>> blijft;
    if (BehalveHerkomst)
        for (const QPointer<QWidget>& w : FGeblokkeerd)
            if (w && w == FHerkomst)
                blijft.append(w);
    FGeblokkeerd = blijft;
    if (FGeblokkeerd.isEmpty() && qApp)
        qApp->removeEventFilter(this);
}

bool TfrmZaak::Geblokkeerd(const QWidget* Window) const
{
    for (const QPointer<QWidget>& w : FGeblokkeerd)
        if (w && w == Window)
            return true;
    return false;
}

bool TfrmZaak::eventFilter(QObject* Object, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Close:
        if (auto* w = qobject_cast<QWidget*>(Object); w && Geblokkeerd(w->window())) {
            Event->ignore();
            return true;
        }
        break;
    default: break;
    }
    return QDialog::eventFilter(Object, Event);
}

void TfrmZaak::btnOpenAdresClick()
{
    if (FOnOpenBedrijf)
        FOnOpenBedrijf(FSubjectID);
    // The user went on to the case's subject: only the window the case came from stays blocked.
    Deblokkeer(true);
    if (QWidget* w = QApplication::activeWindow(); w && w != this)
        w->raise();
}
