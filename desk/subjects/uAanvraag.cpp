// The intake window over its model: every widget shows a value of the model of the same name,
// every change goes back into the model, which refreshes, and the window shows it again.
#include "desk/subjects/uAanvraag.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "desk/documents/screens/uTekstProduktie.h"
#include "desk/main/fmMain.h"
#include "domain/dmData.h"
#include "ui_uAanvraag.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <cmath>

namespace {

// Pairs a widget with its model value through member pointers, which are applied to ui and FModel
// at the point of use.
struct TTekstVeld {
    QLineEdit* Ui::frmAanvraag::*Widget;
    TAanvraagTekst TmodAanvraag::*Waarde;
};

// Verbind, Neem and Toon all loop over this table, so a row added here is connected, read and
// shown without further code.
const TTekstVeld TekstVelden[] = {
    {&Ui::frmAanvraag::txtHandelsNaam, &TmodAanvraag::txtHandelsNaam},
    {&Ui::frmAanvraag::txtReden, &TmodAanvraag::txtReden},
    {&Ui::frmAanvraag::txtTelefoon, &TmodAanvraag::txtTelefoon},
    {&Ui::frmAanvraag::txtEmail, &TmodAanvraag::txtEmail},
    {&Ui::frmAanvraag::txtStraatNaam, &TmodAanvraag::txtStraatNaam},
    {&Ui::frmAanvraag::txtStraatNummer, &TmodAanvraag::txtStraatNummer},
    {&Ui::frmAanvraag::txtStraatLetter, &TmodAanvraag::txtStraatLetter},
    {&Ui::frmAanvraag::txtBedrijfPostcodeCijfer, &TmodAanvraag::txtBedrijfPostcodeCijfer},
    {&Ui::frmAanvraag::txtBedrijfPostcodeLetter, &TmodAanvraag::txtBedrijfPostcodeLetter},
    {&Ui::frmAanvraag::txtPlaats, &TmodAanvraag::txtPlaats},
    {&Ui::frmAanvraag::txtKadaster, &TmodAanvraag::txtKadaster},
    {&Ui::frmAanvraag::txtPostStraatnaam, &TmodAanvraag::txtPostStraatnaam},
    {&Ui::frmAanvraag::txtPostStraatNummer, &TmodAanvraag::txtPostStraatNummer},
    {&Ui::frmAanvraag::txtPostStraatToevoeging, &TmodAanvraag::txtPostStraatToevoeging},
    {&Ui::frmAanvraag::txtPostPostcodeCijfer, &TmodAanvraag::txtPostPostcodeCijfer},
    {&Ui::frmAanvraag::txtPostPostcodeLetter, &TmodAanvraag::txtPostPostcodeLetter},
    {&Ui::frmAanvraag::txtPostPlaats, &TmodAanvraag::txtPostPlaats},
    {&Ui::frmAanvraag::txtPostbus, &TmodAanvraag::txtPostbus},
    {&Ui::frmAanvraag::txtPostbusPostcodeCijfer, &TmodAanvraag::txtPostbusPostcodeCijfer},
    {&Ui::frmAanvraag::txtPostbusPostcodeLetter, &TmodAanvraag::txtPostbusPostcodeLetter},
    {&Ui::frmAanvraag::txtPostbusPlaats, &TmodAanvraag::txtPostbusPlaats},
};

struct TKeuzeVeld {
    QComboBox* Ui::frmAanvraag::*Widget;
    TAanvraagKeuze TmodAanvraag::*Waarde;
};

// Neem and Toon use this table, but the signals are connected by name in Verbind, because the
// boxes react differently. A new box needs a connection there as well.
const TKeuzeVeld KeuzeVelden[] = {
    {&Ui::frmAanvraag::cbxSubjectSoort, &TmodAanvraag::cbxSubjectSoort},
    {&Ui::frmAanvraag::cbxRedenAanvraag, &TmodAanvraag::cbxRedenAanvraag},
    {&Ui::frmAanvraag::cbxAanvraagVoornaam, &TmodAanvraag::cbxAanvraagVoornaam},
    {&Ui::frmAanvraag::cbxAanvraagTussenvoegsel, &TmodAanvraag::cbxAanvraagTussenvoegsel},
    {&Ui::frmAanvraag::cbxAanvraagAchternaam, &TmodAanvraag::cbxAanvraagAchternaam},
    {&Ui::frmAanvraag::cbxGeslacht, &TmodAanvraag::cbxGeslacht},
    {&Ui::frmAanvraag::cbxStadsdeel, &TmodAanvraag::cbxStadsdeel},
};

struct TLabelVeld {
    QLabel* Ui::frmAanvraag::*Widget;
    TAanvraagLabel TmodAanvraag::*Waarde;
};

// Labels go one way, from the model to the window; Neem does not read them.
const TLabelVeld LabelVelden[] = {
    {&Ui::frmAanvraag::lblStraatNaam, &TmodAanvraag::lblStraatNaam},
    {&Ui::frmAanvraag::lblStraatNummer, &TmodAanvraag::lblStraatNummer},
    {&Ui::frmAanvraag::lblPostStraatnaam, &TmodAanvraag::lblPostStraatnaam},
    {&Ui::frmAanvraag::lblPostStraatNummer, &TmodAanvraag::lblPostStraatNummer},
    {&Ui::frmAanvraag::lblPostbus, &TmodAanvraag::lblPostbus},
    {&Ui::frmAanvraag::lblAfspraak, &TmodAanvraag::lblAfspraak},
    {&Ui::frmAanvraag::lblAfspraakVan, &TmodAanvraag::lblAfspraakVan},
    {&Ui::frmAanvraag::lblAfspraakTot, &TmodAanvraag::lblAfspraakTot},
    {&Ui::frmAanvraag::lblRedenAanvraag, &TmodAanvraag::lblRedenAanvraag},
    {&Ui::frmAanvraag::lblReden, &TmodAanvraag::lblReden},
};

// The check boxes are found by object name, which must equal the name in TmodAanvraag::Produkten.
// An unknown name gives null, and the callers use the result without testing it.
QCheckBox* ProduktBox(Ui::frmAanvraag& U, const QString& Naam)
{
    return U.gbxProcessen->findChild<QCheckBox*>(Naam);
}

// Takes the fraction of the day, rounded to whole minutes: 0.40625 is 585 minutes, so 9:45. The
// remainder turns 1440, reached by rounding up just before midnight, into 0:00, since QTime has no
// hour 24.
QTime AlsTijd(TDateTime Waarde)
{
    const int minuten = int(std::lround((Waarde - std::floor(Waarde)) * 24 * 60)) % (24 * 60);
    return QTime(minuten / 60, minuten % 60);
}

// The reverse of AlsTijd, without a date part: 9:45 is 585 / 1440 = 0.40625. Seconds are dropped.
TDateTime AlsWaarde(const QTime& Tijd)
{
    return (Tijd.hour() * 60 + Tijd.minute()) / (24.0 * 60.0);
}

} // namespace

// The widgets must exist before they are adjusted and connected, so setupUi comes first and
// Verbind last. The model's values are not shown yet; that happens in showEvent.
TfrmAanvraag::TfrmAanvraag(TmodData& Data, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::frmAanvraag>()), FData(Data), FModel(Data)
{
    ui->setupUi(this);
    // Shows characters that look like markup literally instead of letting Qt interpret them as
    // rich text.
    for (QLabel* l : findChildren<QLabel*>())
        l->setTextFormat(Qt::PlainText);
    // Four positions that take digits only and may stay empty.
    ui->txtBedrijfPostcodeCijfer->setInputMask(QStringLiteral("0000;"));
    ui->txtPostPostcodeCijfer->setInputMask(QStringLiteral("0000;"));
    ui->txtPostbusPostcodeCijfer->setInputMask(QStringLiteral("0000;"));
    // Two letters, turned into capitals as they are typed.
    for (QLineEdit* e :
         {ui->txtBedrijfPostcodeLetter, ui->txtPostPostcodeLetter, ui->txtPostbusPostcodeLetter})
        e->setInputMask(QStringLiteral(">AA;"));
    // A name typed and confirmed with Enter does not join the lists; the model decides that.
    for (QComboBox* c : {ui->cbxAanvraagVoornaam, ui->cbxAanvraagTussenvoegsel, ui->cbxAanvraagAchternaam})
        c->setInsertPolicy(QComboBox::NoInsert);
    FBriefMaker = [this](TmodAanvraag& Model, const QString& Document) {
        MaakBriefMetTekstProductie(FData, Model, Document, this);
    };
    Verbind();
}

TfrmAanvraag::~TfrmAanvraag() = default;

// Every showing starts the model afresh, so one window can serve several intakes. The subject has
// to be set before the window is shown.
void TfrmAanvraag::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Cleared before Toon, which keeps the OK button disabled while it is set.
    FBezig = false;
    FModel.Initialize();
    Toon();
}

// Most handlers follow one pattern: Neem brings the model up to date, the model acts, Toon shows
// the outcome. Signals such as textEdited, activated and clicked come only from the user; those
// that also fire when Toon sets a widget are held back by FToont.
void TfrmAanvraag::Verbind()
{
    for (const TTekstVeld& v : TekstVelden)
        connect(ui.get()->*v.Widget, &QLineEdit::textEdited, this, [this] { Wijzig(); });
    for (QComboBox* c : {ui->cbxSubjectSoort, ui->cbxRedenAanvraag, ui->cbxGeslacht, ui->cbxStadsdeel})
        connect(c, &QComboBox::activated, this, [this] { Wijzig(); });
    // These boxes can be chosen from as well as typed in, so both signals are needed. Toon's own
    // changes fire editTextChanged too, but Wijzig returns during those.
    for (QComboBox* c : {ui->cbxAanvraagVoornaam, ui->cbxAanvraagTussenvoegsel}) {
        connect(c, &QComboBox::activated, this, [this] { Wijzig(); });
        connect(c, &QComboBox::editTextChanged, this, [this] { Wijzig(); });
    }
    // A surname picked from the list is passed with its index, a typed one below with -1, which
    // lets the model tell the two apart. Neem goes first so that the model works with the current
    // state of the other fields.
    connect(ui->cbxAanvraagAchternaam, &QComboBox::activated, this, [this](int Index) {
        Neem();
        FModel.WijzigAchternaam(ui->cbxAanvraagAchternaam->currentText(), Index);
        Toon();
    });
    // Toon changes this text itself. Without the test that change would reach the model as a typed
    // surname and start Toon again from within itself.
    connect(ui->cbxAanvraagAchternaam, &QComboBox::editTextChanged, this, [this](const QString& Tekst) {
        if (FToont)
            return;
        Neem();
        FModel.WijzigAchternaam(Tekst, -1);
        Toon();
    });
    // Fires on Enter or when the field loses focus, so the model handles the finished first name
    // here and not each keystroke.
    connect(ui->cbxAanvraagVoornaam->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        Neem();
        FModel.VoornaamVerlaten();
        Toon();
    });
    // The position in this list is the number given to KiesSubject, and Toon uses the same order
    // for rgSubject.ItemIndex. Both lists must change together.
    const QList<QRadioButton*> soorten = {ui->rbSubjectBedrijf, ui->rbSubjectPersoon, ui->rbSubjectEvenement};
    for (int i = 0; i < soorten.size(); ++i)
        connect(soorten[i], &QRadioButton::clicked, this, [this, i] {
            Neem();
            FModel.KiesSubject(i);
            Toon();
        });
    // Uses clicked because setChecked in Toon does not emit it, whereas toggled would fire there
    // too.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             ui->rbAfspraakbevestiging, ui->rbOntvangsbevestiging, ui->chkTerras, ui->chkKeepInfo})
        connect(b, &QAbstractButton::clicked, this, [this] { Wijzig(); });
    for (const TmodAanvraag::TProdukt& p : TmodAanvraag::Produkten())
        connect(ProduktBox(*ui, QString::fromLatin1(p.Naam)), &QCheckBox::clicked, this,
                [this] { Wijzig(); });
    // The appointment date enters the model only here, as midnight of the chosen day; Neem leaves
    // it out. Setting the minimum or the date in Toon also fires this signal, hence the test.
    connect(ui->dtpAfspraak, &QDateEdit::dateChanged, this, [this](const QDate& Datum) {
        if (FToont)
            return;
        Neem();
        FModel.dtpAfspraak.Value = QDateTimeToDateTime(QDateTime(Datum, QTime(0, 0)));
        FModel.Refresh();
        Toon();
    });
    for (QTimeEdit* t : {ui->dtpAfspraakVan, ui->dtpAfspraakTot})
        connect(t, &QTimeEdit::timeChanged, this, [this] {
            if (!FToont)
                Wijzig();
        });
    // Only the tab index is stored; changing tabs needs no refresh of the model.
    connect(ui->pgcAdres, &QTabWidget::currentChanged, this, [this](int Index) {
        if (!FToont)
            FModel.pgcAdres = Index;
    });
    connect(ui->pgcAdres, &QWidget::customContextMenuRequested, this, [this](const QPoint& Punt) {
        QMenu menu(this);
        QAction* pref = menu.addAction(QStringLiteral("Maak dit adres het favoriete adres"));
        pref->setObjectName(QStringLiteral("mnuPrefAdres"));
        // The menu returns null when it is dismissed, and then nothing changes.
        if (menu.exec(ui->pgcAdres->mapToGlobal(Punt)) == pref) {
            Neem();
            FModel.pgcAdres = ui->pgcAdres->currentIndex();
            FModel.MaakPrefAdres();
            Toon();
        }
    });
    // The argument tells the model which address to fill: false from this button, true from the
    // one of the postal address.
    connect(ui->cmdStratenTabel, &QPushButton::clicked, this, [this] {
        Neem();
        FModel.ZoekStraat(false);
        Toon();
    });
    connect(ui->cmdStratenTabelPost, &QPushButton::clicked, this, [this] {
        Neem();
        FModel.ZoekStraat(true);
        Toon();
    });
    connect(ui->cmdLeidinggevende, &QPushButton::clicked, this, [this] {
        Neem();
        FModel.ZoekLeidinggevende();
        Toon();
    });
    connect(ui->cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(ui->cmdAnnuleren, &QPushButton::clicked, this, &QDialog::reject);
}

// Copies the widgets into the model without refreshing it. During Toon it does nothing, because
// the widgets are then partly old and partly new and would overwrite values not shown yet.
void TfrmAanvraag::Neem()
{
    if (FToont)
        return;
    for (const TTekstVeld& v : TekstVelden)
        (FModel.*v.Waarde).Text = (ui.get()->*v.Widget)->text();
    for (const TKeuzeVeld& v : KeuzeVelden) {
        QComboBox* c = ui.get()->*v.Widget;
        TAanvraagKeuze& k = FModel.*v.Waarde;
        // An editable box may hold a text that is not in its list, so its text counts; for a fixed
        // box the index does, with -1 for no choice.
        if (c->isEditable())
            k.SetText(c->currentText());
        else
            k.SetItemIndex(c->currentIndex());
    }
    for (const TmodAanvraag::TProdukt& p : TmodAanvraag::Produkten())
        (FModel.*p.Vinkje).Checked = ProduktBox(*ui, QString::fromLatin1(p.Naam))->isChecked();
    FModel.rbAfspraakbevestiging.Checked = ui->rbAfspraakbevestiging->isChecked();
    FModel.rbOntvangsbevestiging.Checked = ui->rbOntvangsbevestiging->isChecked();
    FModel.chkTerras.Checked = ui->chkTerras->isChecked();
    FModel.chkKeepInfo.Checked = ui->chkKeepInfo->isChecked();
    FModel.dtpAfspraakVan.Value = AlsWaarde(ui->dtpAfspraakVan->time());
    FModel.dtpAfspraakTot.Value = AlsWaarde(ui->dtpAfspraakTot->time());
    FModel.pgcAdres = ui->pgcAdres->currentIndex();
}

// The common handler for a change that needs no model action of its own beyond a refresh.
void TfrmAanvraag::Wijzig()
{
    if (FToont)
        return;
    Neem();
    FModel.Refresh();
    Toon();
}

// Copies the whole model into the widgets. FToont stays set from the first change to the last,
// since many of these setters emit the signals connected in Verbind.
void TfrmAanvraag::Toon()
{
    FToont = true;
    setWindowTitle(FModel.Caption);
    const QList<QRadioButton*> soorten = {ui->rbSubjectBedrijf, ui->rbSubjectPersoon, ui->rbSubjectEvenement};
    // An index outside 0..2 leaves the radio buttons as they are.
    if (FModel.rgSubject.ItemIndex >= 0 && FModel.rgSubject.ItemIndex < soorten.size())
        soorten[FModel.rgSubject.ItemIndex]->setChecked(true);
    ui->gbxNaam->setTitle(FModel.gbxNaam.Caption);
    ui->lblWarning->setVisible(FModel.lblWarning.Visible);
    for (const TTekstVeld& v : TekstVelden) {
        QLineEdit* e = ui.get()->*v.Widget;
        const TAanvraagTekst& t = FModel.*v.Waarde;
        // Runs after each keystroke, and setText moves the cursor to the end. Skipping equal texts
        // lets the user type in the middle of a field.
        if (e->text() != t.Text)
            e->setText(t.Text);
        e->setEnabled(t.Enabled);
        e->setVisible(t.Visible);
        // A field with an input mask takes its length from the mask, so the model's length applies
        // only to the others.
        if (t.MaxLength > 0 && e->inputMask().isEmpty())
            e->setMaxLength(t.MaxLength);
    }
    for (const TKeuzeVeld& v : KeuzeVelden) {
        QComboBox* c = ui.get()->*v.Widget;
        const TAanvraagKeuze& k = FModel.*v.Waarde;
        QStringList huidig;
        for (int i = 0; i < c->count(); ++i)
            huidig.append(c->itemText(i));
        // The list is refilled only when its items differ, which spares a rebuild at each
        // keystroke.
        if (huidig != k.Items) {
            c->clear();
            c->addItems(k.Items);
        }
        // Setting the index puts that item's text, or nothing for -1, into an editable box. The
        // model's text therefore has to follow, or a typed name that is not in the list would be
        // lost.
        c->setCurrentIndex(k.ItemIndex);
        if (c->isEditable() && c->currentText() != k.Text)
            c->setEditText(k.Text);
        c->setEnabled(k.Enabled);
        c->setVisible(k.Visible);
    }
    for (const TLabelVeld& v : LabelVelden) {
        QLabel* l = ui.get()->*v.Widget;
        const TAanvraagLabel& t = FModel.*v.Waarde;
        // An empty style sheet takes the red away again once the model no longer marks the label.
        l->setStyleSheet(t.Rood ? QStringLiteral("color: red;") : QString());
        l->setVisible(t.Visible);
        l->setEnabled(t.Enabled);
    }
    for (const TmodAanvraag::TProdukt& p : TmodAanvraag::Produkten()) {
        QCheckBox* b = ProduktBox(*ui, QString::fromLatin1(p.Naam));
        const TAanvraagVinkje& v = FModel.*p.Vinkje;
        b->setChecked(v.Checked);
        b->setEnabled(v.Enabled);
        b->setVisible(v.Visible);
    }
    ui->pgcAdres->setTabText(0, FModel.tabBedrijfsAdres.Caption);
    ui->pgcAdres->setTabText(1, FModel.tabPostAdres.Caption);
    ui->pgcAdres->setTabText(2, FModel.tabPostbus.Caption);
    ui->pgcAdres->setCurrentIndex(FModel.pgcAdres);
    ui->cmdStratenTabel->setVisible(FModel.cmdStratenTabel.Visible);
    ui->cmdStratenTabelPost->setVisible(FModel.cmdStratenTabelPost.Visible);
    ui->cmdStratenTabel->setEnabled(FModel.HeeftZoekStraat());
    ui->cmdStratenTabelPost->setEnabled(FModel.HeeftZoekStraat());
    ui->cmdLeidinggevende->setEnabled(FModel.HeeftZoekPersoon());
    ui->rbAfspraakbevestiging->setChecked(FModel.rbAfspraakbevestiging.Checked);
    ui->rbOntvangsbevestiging->setChecked(FModel.rbOntvangsbevestiging.Checked);
    const QDateTime afspraak = DateTimeToQDateTime(FModel.dtpAfspraak.Value);
    // The minimum goes before the date, because the widget does not take a date below the minimum
    // still in force. Without a MinDate the present minimum stays.
    if (FModel.dtpAfspraak.MinDate > 0)
        ui->dtpAfspraak->setMinimumDate(DateTimeToQDateTime(FModel.dtpAfspraak.MinDate).date());
    ui->dtpAfspraak->setDate(afspraak.date());
    ui->dtpAfspraak->setVisible(FModel.dtpAfspraak.Visible);
    ui->dtpAfspraakVan->setTime(AlsTijd(FModel.dtpAfspraakVan.Value));
    ui->dtpAfspraakVan->setVisible(FModel.dtpAfspraakVan.Visible);
    ui->dtpAfspraakTot->setTime(AlsTijd(FModel.dtpAfspraakTot.Value));
    ui->dtpAfspraakTot->setVisible(FModel.dtpAfspraakTot.Visible);
    ui->chkTerras->setChecked(FModel.chkTerras.Checked);
    ui->chkKeepInfo->setChecked(FModel.chkKeepInfo.Checked);
    ui->chkKeepInfo->setEnabled(FModel.chkKeepInfo.Enabled);
    ui->cmdOK->setEnabled(FModel.cmdOK.Enabled && !FBezig);
    FToont = false;
}

// Processes the intake as one unit, then makes the letter, commits and closes the window. A
// failure of the unit keeps the window open with the entered data for another attempt; a failure
// of the letter does not stop the rest.
void TfrmAanvraag::cmdOKClick()
{
    if (FBezig) // a second press while the first one runs
        return;
    FBezig = true;
    ui->cmdOK->setEnabled(false);
    // Lets the disabled button be painted before the work begins. It may also deliver a waiting
    // click, which is why FBezig is set first.
    QCoreApplication::processEvents();
    // Takes the latest input and refreshes once more, so the processing works on what the window
    // shows now.
    Neem();
    FModel.Refresh();
    // Kept because undoing the database work does not undo changes in the model's memory; the
    // handler below puts it back.
    const int subjectVoor = FModel.SubjectId;
    try {
        // One unit: a failure leaves every row as it was and the window open.
        FData.AsOneUnit(QStringLiteral("jovik_aanvraag"), [&] { FModel.VerwerkAanvraag(); });
    } catch (const std::exception& E) {
        // The case number comes from outside this unit and is not given back when it is undone, so
        // the log records that it stays unused.
        if (!FModel.VmrkZaaksleutel.isEmpty())
            Log().AddLog(ltError, Format(QStringLiteral("Aanvraag teruggedraaid; zaaknummer %s van het "
                                                        "zakenmagazijn blijft ongebruikt."),
                                         FModel.VmrkZaaksleutel));
        FModel.SubjectId = subjectVoor;
        // Cleared before Toon so that the OK button becomes available again.
        FBezig = false;
        Toon();
        UserInteraction().ShowError(QString::fromUtf8(E.what()));
        return;
    }
    // Comes after the unit, so trouble with the letter cannot undo the intake: MaakBrief reports
    // exceptions itself and returns normally.
    MaakBrief();
    FData.Db().CommitRetaining();
    FBezig = false;
    accept();
}

// An empty document name means there is no letter to make. The clean-up at the end runs in each
// case: letter made, none needed, or failed with a reported error.
void TfrmAanvraag::MaakBrief()
{
    try {
        const QString document = FModel.BereidBriefVoor();
        if (!document.isEmpty() && FBriefMaker)
            FBriefMaker(FModel, document);
    } catch (const std::exception& E) {
        UserInteraction().ShowError(QStringLiteral("Programma zei : \n") + QString::fromUtf8(E.what()));
        UserInteraction().ShowError(QStringLiteral(
            "Helaas kon het document niet gemaakt worden, het programma gaat desondanks door"));
    }
    FModel.RuimBriefOp();
}

// Derives the process, person, company and area from the model's subject and hands them to the
// text production window before GenerateDocument, which comes last because it works with these
// settings.
void MaakBriefMetTekstProductie(TmodData& Data, TmodAanvraag& Model, const QString& Document, QWidget* Parent)
{
    TfrmTekstProduktie tekst(Data, Parent);
    const int subject = Model.SubjectId;
    tekst.SetProcesID(Data.GetAnyProcesID(subject));
    tekst.SetSubjectID(subject);
    tekst.SetSubPersoonID(Data.GetSubPersoonIDFromSubjectID(subject));
    tekst.SetBedrijfID(Data.GetBedrijfIDFromSubjectID(subject));
    tekst.SetHuidigGebied(Data.GetGebiedID(subject));
    tekst.SetGebruikerID(Data.Gebruikernummer());
    tekst.SetStartedMRUFilename(QString());
    // Starts with an XML document holding just an empty "prints" root. The root node belongs to
    // the document, and the document passes to the window with the move, so prints must not be
    // used after that.
    TXmlDocPtr prints(xmlNewDoc(BAD_CAST "1.0"));
    xmlDocSetRootElement(prints.get(), xmlNewDocNode(prints.get(), nullptr, BAD_CAST "prints", nullptr));
    tekst.SetXMLInfo(std::move(prints));
    tekst.GenerateDocument(Document);
}

// Registers the handler that opens the intake window. It keeps a reference to Main, which
// therefore has to outlive it.
void InstallAanvraagFormulier(TfrmMain& Main)
{
    QPointer<TfrmAanvraag> venster;
    Main.SetActieFormulier(QStringLiteral("acStartAanvraag"),
                           [&Main, venster](TActieContext& Context) mutable {
                               // The window is created at the first use and kept for later ones,
                               // with Main as its parent. If it has been destroyed in between, the
                               // QPointer is null and a new one is made.
                               if (!venster)
                                   venster = new TfrmAanvraag(Main.modData(), &Main);
                               // Must precede exec, which shows the window and so initialises the
                               // model. A subject number of 0 or less is passed as -1, meaning no
                               // existing subject.
                               venster->SetSubjectId(Context.SubjectID > 0 ? Context.SubjectID : -1);
                               // True only when cmdOKClick reached accept; cancelling gives false.
                               return venster->exec() == QDialog::Accepted;
                           });
}
