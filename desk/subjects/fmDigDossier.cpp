/*
 * Runs the company dossier window: picking a tree node shows its page, and UpdateUI fills the page
 * in front from the database. The subject, company and process numbers must be set before
 * Initialize, which picks the start page, prunes the tree by the user's rights and has
 * CheckToonVraagInfo look up FGes_BedrijfID, the key of the history queries. UpdateUI then fills
 * pages on demand, and Finalize saves the remarks and the tree's state. The check box
 * chkToonAanvraagInfo decides between current and history rows on the overview, persons and
 * documents pages. FEventsOff keeps the tree and product list handlers quiet while code changes
 * those widgets.
 */
#include "desk/subjects/fmDigDossier.h"

#include "common/Clock.h"
#include "common/StringList.h"
#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/couplings/screens/fmSquitXOManualMode.h"
#include "desk/main/fmZaakOverzicht.h"
#include "desk/subjects/uSubjectRegels.h"
#include "domain/dmData.h"
#include "domain/dmHistory.h"
#include "ui_fmDigDossier.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace subjectregels;

namespace {

// A null field becomes empty text, so the isEmpty tests below treat null and blank alike.
QString Tekst(const QVariant& V)
{
    return V.isNull() ? QString() : V.toString();
}

} // namespace

// The parts object is no widget itself, so the active window serves as the parent.
void TDossierOnderdelen::ToonSxoBericht(int SubjectID)
{
    ToonSquitXOManualMode(SubjectID, QApplication::activeWindow());
}

// Types other than 1 and 2 leave both flags false, an ordinary user. The sort column is not read
// here: WerknemerSortering keeps its 0 until the caller sets it.
TDossierGebruiker LeesGebruikerSoort(TOraBaseDatabase& Db, int GebruikerID)
{
    TDossierGebruiker g;
    g.ID = GebruikerID;
    const int soort = Db.GetInteger(
        Format(QStringLiteral("SELECT GEBRUIKERTYPE FROM GEBRUIKER WHERE GEBRUIKERID=%d"), GebruikerID), 0);
    g.IsAdmin = soort == 1;
    g.IsInkijk = soort == 2;
    return g;
}

// Without Onderdelen a plain TDossierOnderdelen is made, whose frames stay empty. FOnderdelen is
// therefore never null and the methods below use it without a check.
TsfmBedrijfOverzicht::TsfmBedrijfOverzicht(TmodData& Data, TDossierGebruiker Gebruiker,
                                           std::shared_ptr<TDossierOnderdelen> Onderdelen, QWidget* Parent)
    : TsfmDigDossierParent(Data, Parent), ui(std::make_unique<Ui::TsfmBedrijfOverzicht>()),
      FGebruiker(Gebruiker),
      FOnderdelen(Onderdelen ? std::move(Onderdelen) : std::make_shared<TDossierOnderdelen>())
{
    ui->setupUi(this);
    // The hidden columns carry the rows' keys (a width of 0 would still show them).
    ui->lstvWerknemers->setColumnHidden(5, true);
    ui->lstvWerknemers->setColumnHidden(6, true);
    ui->lstvLeges->setColumnHidden(5, true);
    // A list from the parts object takes the place of the page's spacer; with null the spacer
    // stays and keeps the layout. removeItem only takes the spacer out of the layout without
    // freeing it, hence the delete, and the pointer is cleared so that the form holds no dangling
    // one.
    if (QWidget* documenten = FOnderdelen->MaakDocumentenLijst(ui->tabDocumenten)) {
        ui->laytabDocumenten->insertWidget(1, documenten, 1);
        ui->laytabDocumenten->removeItem(ui->sptabDocumenten);
        delete ui->sptabDocumenten;
        ui->sptabDocumenten = nullptr;
    }
    // The case overview takes the data module, so it is made here, above the page's spacer.
    sfmZaakOverzicht1 = new TsfmZaakOverzicht(FData, ui->tabZaak);
    sfmZaakOverzicht1->setObjectName(QStringLiteral("sfmZaakOverzicht1"));
    ui->laytabZaak->insertWidget(1, sfmZaakOverzicht1, 1);
    ui->laytabZaak->removeItem(ui->sptabZaak);
    delete ui->sptabZaak;
    ui->sptabZaak = nullptr;
    // The product choice matters to the persons page (4) alone. For another page nothing is
    // needed, as UpdateUI reads the choice when page 4 comes in front.
    connect(ui->cbxProduktlijst, &QComboBox::currentIndexChanged, this, [this] {
        if (!FEventsOff && ActivePage() == 4)
            UpdateUI(FSubjectID, FBedrijfID);
    });
    // Qt also sends this signal with a null item, when the tree loses its current node. A node
    // whose text has no page gives a negative number and leaves the page as it is.
    connect(ui->tvDossier, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item) {
        if (FEventsOff || !Item)
            return;
        const int pagina = PaginaVanKnoop(Item->text(0), true);
        if (pagina >= 0)
            ShowPage(pagina);
    });
    connect(ui->chkToonAanvraagInfo, &QCheckBox::clicked, this,
            [this] { ChkClick(ui->chkToonAanvraagInfo); });
    connect(ui->chkToonAanvraagInfoVergunning, &QCheckBox::clicked, this,
            [this] { ChkClick(ui->chkToonAanvraagInfoVergunning); });
    // activated fires on a choice by the user and not on setCurrentIndex, so filling the list in
    // RefreshOverzicht does not ask to hand over the processes.
    connect(ui->cbxGebruiker, &QComboBox::activated, this, [this] { cbxGebruikerChange(); });
    connect(ui->cmdAanpassen, &QPushButton::clicked, this, [this] {
        if (OnChangeRequest)
            OnChangeRequest();
    });
    connect(ui->cmdSxoBericht, &QPushButton::clicked, this, [this] {
        // It changes the company: not for view-only users.
        if (!FGebruiker.IsInkijk)
            FOnderdelen->ToonSxoBericht(FSubjectID);
    });
}

// Defined here and not in the header, because unique_ptr can only delete the Ui class where its
// full definition is known.
TsfmBedrijfOverzicht::~TsfmBedrijfOverzicht() = default;

QTreeWidget& TsfmBedrijfOverzicht::Tree() const
{
    return *ui->tvDossier;
}

QStackedWidget& TsfmBedrijfOverzicht::Pages() const
{
    return *ui->pgcDossier;
}

QWidget* TsfmBedrijfOverzicht::Page(int Index) const
{
    return ui->pgcDossier->widget(Index);
}

// Searches the window's children by object name and gives nullptr when there is no such label.
// Callers use the result at once, so each name passed must exist in the form; renaming a label
// there breaks the code at run time, not when compiling.
QLabel* TsfmBedrijfOverzicht::Waarde(const QString& Naam) const
{
    return findChild<QLabel*>(Naam);
}

int TsfmBedrijfOverzicht::ActivePage() const
{
    return ui->pgcDossier->currentIndex();
}

// The user's right for one page, from the code "bt" plus the page number: page 12 asks for "bt12".
// Callers read -1 as no access, 0 as view only and 1 as allowed to change. An error while reading
// is logged and counts as -1, so a failed lookup closes the page instead of opening it.
int TsfmBedrijfOverzicht::Recht(int Pagina)
{
    try {
        return FData.GebruikerHasCode(QStringLiteral("bt") + QString::number(Pagina));
    } catch (const std::exception& e) {
        Log().AddLog(ltError, QString::fromLocal8Bit(e.what()));
        return -1;
    }
}

// Black for current rows, HistorieKleur for the snapshot. It reads one of the two check boxes,
// which works because ChkClick and CheckToonVraagInfo keep them equal.
QColor TsfmBedrijfOverzicht::Kleur() const
{
    return ui->chkToonAanvraagInfo->isChecked() ? QColor(Qt::black) : HistorieKleur;
}

// The sort column is a user setting and may lie outside the list, so it is clamped: in a list of 7
// columns a setting of 9 sorts on column 6, and -1 on column 0.
void TsfmBedrijfOverzicht::SorteerPersonen(QTreeWidget& List)
{
    List.sortItems(std::clamp(FWerknemerSort, 0, List.columnCount() - 1), Qt::AscendingOrder);
}

// Prepares the window for the subject without filling a page; that takes a later UpdateUI. The
// tree is addressed by position here (nodes 0, 1 and 3), so it must still be unpruned at that
// moment.
void TsfmBedrijfOverzicht::Initialize()
{
    TsfmDigDossierParent::Initialize();
    const bool toonRp = FData.Ini().InstellingByName(QStringLiteral("toon_rechtspersoon"), FHuidigGebied) !=
                        QLatin1String("nee");
    Waarde(QStringLiteral("lblOverzichtRechtspersoon"))->setVisible(toonRp);
    Waarde(QStringLiteral("txtOverzichtRechtspersoon"))->setVisible(toonRp);
    FWerknemerSort = FGebruiker.WerknemerSortering;
    // Selecting nodes, deleting them and filling the product list below would each start a page
    // refresh halfway through the set-up. The guard turns the handlers on again on every way out,
    // an exception included.
    FEventsOff = true;
    const auto aan = qScopeGuard([this] { FEventsOff = false; });
    ui->tvDossier->topLevelItem(3)->setExpanded(true);
    FOnderdelen->InitializeDocumenten(FSubjectID, FHuidigGebied);
    // The last argument is the right to delete: with "Alleen_vrg_vegen_adm" on "ja" only an
    // administrator has it, with another value everyone does. A right of 0 on page 12 makes the
    // list view only.
    FOnderdelen->InitializeVergunningen(
        FStatischArchief, Recht(12) == 0,
        FData.Ini().InstellingByName(QStringLiteral("aanpassen_vergunning_digdos"), FHuidigGebied) ==
            QLatin1String("ja"),
        FData.Ini().InstellingByName(QStringLiteral("Alleen_vrg_vegen_adm"), FHuidigGebied) !=
                QLatin1String("ja") ||
            FGebruiker.IsAdmin);
    FGeschiedenisIDLijst.clear();
    // The memo is emptied below while the stored remarks are not read yet. The flag stays false
    // until LaadBijzonderheden runs, so that Finalize does not write the empty memo over the
    // stored text.
    FBijzonderhedenGeUpdate = false;
    Log().AddLog(ltDebug, QStringLiteral("Clear bijzonderheden"));
    ui->memBijzonderheden->clear();
    ui->memBijzonderheden->setReadOnly(Recht(17) == 0 || FStatischArchief);
    ui->tvDossier->topLevelItem(3)->setExpanded(FData.DefaultBedrijfUitgeklapt());
    // The page and the tree node are both set by hand, because with FEventsOff on, selecting the
    // node does not switch the page.
    if (FData.Ini().InstellingByName(QStringLiteral("overzicht_met_vergunning"), FHuidigGebied) ==
        QLatin1String("ja")) {
        ui->pgcDossier->setCurrentIndex(0);
        ui->tvDossier->setCurrentItem(ui->tvDossier->topLevelItem(0));
    } else {
        ui->pgcDossier->setCurrentIndex(1);
        ui->tvDossier->setCurrentItem(ui->tvDossier->topLevelItem(1));
    }
    ui->cbxProduktlijst->clear();
    TStringList produkten;
    FData.GetProduktTypeListForSubject(produkten, FSubjectID, false);
    for (int i = 0; i < produkten.Count(); ++i)
        ui->cbxProduktlijst->addItem(produkten[i]);
    if (ui->cbxProduktlijst->count() > 0)
        ui->cbxProduktlijst->setCurrentIndex(0);
    // Comes after the lines that use fixed node positions, since removing a top-level node shifts
    // those behind it.
    Prune();
    CheckToonVraagInfo();
    ui->cmdAanpassen->setEnabled(!FGebruiker.IsInkijk);
}

// Goes from the last node to the first, so that a deletion does not move the nodes still to be
// visited. It must run with FEventsOff on: deleting the current node makes Qt select another one,
// which would otherwise open a page.
void TsfmBedrijfOverzicht::Prune()
{
    for (int i = ui->tvDossier->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* n = ui->tvDossier->topLevelItem(i);
        if (!PruneNode(n))
            delete n;
    }
}

// False when the node is to go; children first.
bool TsfmBedrijfOverzicht::PruneNode(QTreeWidgetItem* Node)
{
    // Backwards for the same reason as in Prune. The node itself is judged on its own text and not
    // on the children left: a parent can stay without children, and one that goes takes its
    // remaining children with it.
    for (int i = Node->childCount() - 1; i >= 0; --i)
        if (!PruneNode(Node->child(i)))
            delete Node->child(i);
    const bool evenementen = FData.Ini().UserSetting().Evenementen();
    // The node is renamed before KnoopBlijft judges it, so the new text decides whether it stays.
    // ShowPage and the selection handler also find the page by this text.
    if (Node->text(0).toLower() == QLatin1String("extra info") && evenementen)
        Node->setText(0, QStringLiteral("Evenementen"));
    // The company's legal form matters to the "Schenktijden" node alone, so the query is run for
    // that node only. An empty or non-numeric answer leaves -1.
    int vorm = -1;
    if (Node->text(0) == QLatin1String("Schenktijden"))
        vorm = StrToIntDef(
            FData.Db().GetText(Format(
                QStringLiteral("select ondernemingsvormnr from bedrijf where bedrijfid = %d"), FBedrijfID)),
            -1);
    return KnoopBlijft(Node->text(0), true, vorm, [this](int P) { return Recht(P); });
}

// Serves both a click in the tree and a call from code. After a click the current node already
// matches and the search is skipped; after a call the first node with this page is selected.
void TsfmBedrijfOverzicht::ShowPage(int Pagina)
{
    ui->pgcDossier->setCurrentIndex(Pagina);
    if (QTreeWidgetItem* huidig = ui->tvDossier->currentItem();
        !huidig || PaginaVanKnoop(huidig->text(0), true) != Pagina) {
        // Without this, selecting the node would call ShowPage again from the handler. The guard
        // puts the flag on false and not back to its former value, so ShowPage must not be called
        // from a stretch that has FEventsOff on itself.
        FEventsOff = true;
        const auto aan = qScopeGuard([this] { FEventsOff = false; });
        for (QTreeWidgetItemIterator it(ui->tvDossier); *it; ++it)
            if (PaginaVanKnoop((*it)->text(0), true) == Pagina) {
                ui->tvDossier->setCurrentItem(*it);
                break;
            }
    }
    UpdateUI(FSubjectID, FBedrijfID);
}

// Stores the numbers first, as the refresh methods read the fields and not the arguments. Only the
// page in front is filled; the others follow when they are shown.
void TsfmBedrijfOverzicht::UpdateUI(int SubjectID, int BedrijfID)
{
    FSubjectID = SubjectID;
    FBedrijfID = BedrijfID;
    FOnderdelen->SetSubject(SubjectID, FHuidigGebied);
    const int pagina = ActivePage();
    // Once the no access page (27) is in front nothing is filled, until ShowPage brings another
    // page forward.
    if (pagina < 0 || pagina >= PaginaGeenToegang)
        return;
    // Checked again here although the tree is pruned, because ShowPage can be called with a page
    // that has no node left.
    if (Recht(pagina) == -1) {
        ui->pgcDossier->setCurrentIndex(PaginaGeenToegang);
        return;
    }
    switch (pagina) {
    case 0: RefreshOverzichtVergunning(); break;
    case 1: RefreshOverzicht(); break;
    case 3:
    case 17: RefreshBedrijf(); break;
    case 4:
        // The product number stands behind the last "=" of the item's text: "Horeca=12" gives 12.
        // An empty list gives 0.
        UpdateUIPersonenList(ui->cbxProduktlijst->currentText().section(u'=', -1).toInt(),
                             *ui->lstvWerknemers, FGes_BedrijfID, ui->chkToonAanvraagInfo->isChecked());
        break;
    case 2: {
        const bool actueel = ui->chkToonAanvraagInfo->isChecked();
        // With current rows the history number is passed as -1, so the list gets one source: the
        // live rows or the snapshot.
        FOnderdelen->UpdateDocumenten(SubjectID, actueel ? -1 : FGes_BedrijfID, actueel, FStatischArchief);
        break;
    }
    case 15: UpdateUILegesList(*ui->lstvLeges); break;
    case PaginaZaak:
        // The subject and area go in before UpdateUI, which takes only the kind of overview.
        sfmZaakOverzicht1->SetSubjectID(SubjectID);
        sfmZaakOverzicht1->SetHuidigGebied(FHuidigGebied);
        sfmZaakOverzicht1->ResetColumns(FHuidigGebied);
        sfmZaakOverzicht1->UpdateUI(zotSubject);
        break;
    default: break; // the pages other screens fill stand empty
    }
}

// Reads the remarks again even if they were loaded before, unlike RefreshBedrijf, because a step
// may have changed them.
void TsfmBedrijfOverzicht::UpdateUIFromSender()
{
    UpdateUI(FSubjectID, FBedrijfID);
    LaadBijzonderheden();
}

void TsfmBedrijfOverzicht::LaadBijzonderheden()
{
    ui->memBijzonderheden->setPlainText(BijzonderhedenLezen(FData.GetBijzonderheden(FSubjectID)));
    // From here on Finalize writes the memo back, so set this only after the stored text is in it.
    FBijzonderhedenGeUpdate = true;
}

void TsfmBedrijfOverzicht::RefreshBedrijf()
{
    // Loads once per Initialize: going to another page and back must not replace text the user has
    // typed but not saved yet.
    if (!FBijzonderhedenGeUpdate)
        LaadBijzonderheden();
}

// The one place that sets FGes_BedrijfID. Run it again when the subject's application may have
// started or ended, and before UpdateUI, or the history queries use the old number.
void TsfmBedrijfOverzicht::CheckToonVraagInfo()
{
    FGes_BedrijfID = FData.IsInAanvraag(FSubjectID, true);
    {
        const QSignalBlocker b1(ui->chkToonAanvraagInfo), b2(ui->chkToonAanvraagInfoVergunning);
        const TVinkjes v = BepaalVinkjes(
            FGes_BedrijfID, FData.Ini().InstellingByName(QStringLiteral("overzicht_met_vergunning"),
                                                         FHuidigGebied) == QLatin1String("ja"));
        ui->chkToonAanvraagInfo->setVisible(v.Zichtbaar);
        ui->chkToonAanvraagInfo->setChecked(v.Aangevinkt);
        ui->chkToonAanvraagInfoVergunning->setVisible(v.Zichtbaar);
        ui->chkToonAanvraagInfoVergunning->setChecked(v.Aangevinkt);
    }
}

// The two boxes stand for one choice, so the clicked one is copied to both.
void TsfmBedrijfOverzicht::ChkClick(QCheckBox* Box)
{
    const bool aan = Box->isChecked();
    {
        const QSignalBlocker b1(ui->chkToonAanvraagInfo), b2(ui->chkToonAanvraagInfoVergunning);
        ui->chkToonAanvraagInfo->setChecked(aan);
        ui->chkToonAanvraagInfoVergunning->setChecked(aan);
    }
    // Both overviews are redrawn, also the one not in front, as far as the user may see them.
    // UpdateUI then takes care of the page in front, such as the persons list.
    if (Recht(0) != -1)
        RefreshOverzichtVergunning();
    if (Recht(1) != -1)
        RefreshOverzicht();
    UpdateUI(FSubjectID, FBedrijfID);
}

void TsfmBedrijfOverzicht::RefreshOverzicht()
{
    QWidget* ov = Page(1);
    // Emptied first, so that a company without a row does not keep the values of the one shown
    // before.
    for (QLabel* l : ov->findChildren<QLabel*>())
        if (l->objectName().startsWith(QLatin1String("txtOverzicht")))
            l->clear();
    QLabel* aantalKop = Waarde(QStringLiteral("lblOverzichtAantalBetrokkenen"));
    aantalKop->setText(QStringLiteral("Aantal betrokkenen"));
    if (FData.Ini().InstellingByName(QStringLiteral("front_office_koppeling"), FHuidigGebied) ==
        QLatin1String("ja"))
        aantalKop->setText(QStringLiteral("Nummer Front Office"));
    // Comes after the front office test and so wins when both settings are "ja".
    if (FData.Ini().InstellingByName(QStringLiteral("zsdms_service_aan"), FHuidigGebied) ==
        QLatin1String("ja"))
        aantalKop->setText(QStringLiteral("Extern Zaaksysteem"));
    // Hidden by default; it appears below only for a suspension that has not ended.
    Waarde(QStringLiteral("lblOverzichtOpschorting"))->setVisible(false);
    Waarde(QStringLiteral("txtOverzichtOpschorting"))->setVisible(false);

    TOraBaseDatabase& db = FData.Db();
    int produkt = 0;
    {
        const QSignalBlocker b(ui->cbxGebruiker);
        // Handing over processes takes the right to change (1), not just to view, and is closed in
        // the static archive.
        ui->cbxGebruiker->setEnabled(Recht(1) == 1 && !FStatischArchief);
        ui->cbxGebruiker->clear();
        TQueryHandle g = db.OpenQuery(QStringLiteral(
            "SELECT GEBRUIKERID, NAAM FROM GEBRUIKER WHERE NAAM IS NOT NULL ORDER BY NAAM, GEBRUIKERID"));
        for (; !g->Eof(); g->Next())
            ui->cbxGebruiker->addItem(g->Value(1).toString(), g->Value(0).toInt());
        TQueryHandle q = db.OpenQuery(Format(
            QStringLiteral("SELECT PRODUKTTYPENR, GEBRUIKERNR, OPSCHORTING FROM PROCES WHERE PROCESID = %d"),
            FProcesID));
        // A combo box selects its first item by itself when filled. Reset to none, or a missing
        // process would seem to belong to the first user in the list.
        ui->cbxGebruiker->setCurrentIndex(-1);
        FVorigeGebruiker = -1;
        if (!q->IsEmpty()) {
            produkt = q->Value(0).toInt();
            // findData gives -1 for a user who is not in the list, for instance one without a
            // name, and the box then stays blank. The index is kept as the choice that
            // cbxGebruikerChange compares with and falls back to.
            ui->cbxGebruiker->setCurrentIndex(ui->cbxGebruiker->findData(q->Value(1).toInt()));
            FVorigeGebruiker = ui->cbxGebruiker->currentIndex();
            if (!q->Value(2).isNull()) {
                const TDateTime ops = QDateTimeToDateTime(q->Value(2).toDateTime());
                // Compared with the time included: a suspension until today 00:00 is no longer
                // shown at 09:00, one until tomorrow 00:00 is.
                if (ops >= Now()) {
                    Waarde(QStringLiteral("lblOverzichtOpschorting"))->setVisible(true);
                    QLabel* t = Waarde(QStringLiteral("txtOverzichtOpschorting"));
                    t->setVisible(true);
                    t->setText(q->Value(2).toDateTime().date().toString(QStringLiteral("dd-MM-yyyy")));
                }
            }
        }
    }
    // From here on this choice picks the table and key: BEDRIJF with FBedrijfID, or GES_BEDRIJF
    // with FGes_BedrijfID.
    const bool huidig = ui->chkToonAanvraagInfo->isChecked();
    const QColor kleur = Kleur();
    for (QLabel* l : ov->findChildren<QLabel*>())
        if (l->objectName().startsWith(QLatin1String("txtOverzicht"))) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, kleur);
            l->setPalette(p);
        }
    {
        TQueryHandle b =
            huidig
                ? db.OpenQuery(Format(QStringLiteral("SELECT * FROM BEDRIJF WHERE BEDRIJFID=%d"), FBedrijfID))
                : db.OpenQuery(Format(QStringLiteral("SELECT * FROM GES_BEDRIJF WHERE GES_BEDRIJFID=%d"),
                                      FGes_BedrijfID));
        if (!b->IsEmpty()) {
            const auto f = [&b](const char* N) { return Tekst(b->FieldByName(QString::fromLatin1(N))); };
            Waarde(QStringLiteral("txtOverzichtHandelsnaam"))->setText(f("NAAM"));
            // With a house number, STRAAT is shown as it stands. With an empty number or "0" the
            // address is built from the street name and letter: "Kade" and "B" give "Kade B", and
            // without a letter trimmed() removes the space left over.
            const QString nr = f("STRAATNUMMER");
            Waarde(QStringLiteral("txtOverzichtStraat"))
                ->setText(!nr.isEmpty() && nr != QLatin1String("0")
                              ? f("STRAAT")
                              : (f("STRAATNAAM") + u' ' + f("STRAATLETTER")).trimmed());
            Waarde(QStringLiteral("txtOverzichtPlaats"))->setText(f("PLAATS"));
            Waarde(QStringLiteral("txtOverzichtRechtspersoon"))->setText(f("HANDELSNAAM"));
            Waarde(QStringLiteral("txtOverzichtContactpersoon"))->setText(f("AANVRAAGNAAM"));
            QString nummer = f("MOBIELNUMMER");
            // The separator goes in only when both numbers are filled, so a single number stands
            // without a loose slash.
            if (!f("MOBIELNUMMER").trimmed().isEmpty() && !f("TELEFOONNUMMER").trimmed().isEmpty())
                nummer += QStringLiteral(" / ");
            nummer += f("TELEFOONNUMMER");
            Waarde(QStringLiteral("txtOverzichtNummer"))->setText(nummer);
        }
    }
    QString aantal, docs, soort;
    if (huidig) {
        // Counts persons and not roles: someone with two roles at the subject counts once. Roles 0
        // and 1 do not count.
        aantal = QString::number(db.GetInteger(
            Format(QStringLiteral(
                       "SELECT COUNT(PERSOONID) FROM PERSOON WHERE PERSOONID IN (SELECT PERSOONNR FROM "
                       "ROLPERSOON WHERE SUBJECTNR = %d AND ROLNR<>0 AND ROLNR<>1)"),
                   FSubjectID),
            0));
        docs = QString::number(FData.GetTotalDocumenten(FSubjectID));
        soort = db.GetText(Format(
            QStringLiteral("select subjectsoort as soort from subject where subjectid = %d"), FSubjectID));
    } else {
        aantal = QString::number(FData.History().GetTotalWerknemers(FGes_BedrijfID));
        docs = QString::number(db.GetInteger(
            Format(QStringLiteral("select count(ges_documentid) from ges_document where ges_bedrijfnr = %d"),
                   FGes_BedrijfID),
            0));
        soort = db.GetText(
            Format(QStringLiteral("select org_subjectsoort as soort from subject where subjectid = %d"),
                   FSubjectID));
    }
    // An external case key then takes the place of the count. With a snapshot (FGes_BedrijfID 0 or
    // higher) it comes from the cases without a decision, highest zaakid first; without one, all
    // cases of the subject qualify.
    if (FData.Ini().OntvangtExterneAanvragen()) {
        // The original server sorts NULL first when descending; both backends are told so.
        aantal =
            FGes_BedrijfID >= 0
                ? db.GetText(
                      Format(QStringLiteral("select externezaaksleutel from zaak where subjectnr = %d and "
                                            "besluitdd is null order by zaakid desc"),
                             FSubjectID))
                : db.GetText(Format(QStringLiteral("select externezaaksleutel from zaak where subjectnr = %d "
                                                   "order by besluitdd desc nulls first"),
                                    FSubjectID));
    }
    Waarde(QStringLiteral("txtOverzichtAantalBetrokkenen"))->setText(aantal);
    Waarde(QStringLiteral("txtOverzichtDocumenten"))->setText(docs);
    Waarde(QStringLiteral("txtOverzichtSoort"))->setText(soort);
    // produkt is still 0 here when the process was not found.
    Waarde(QStringLiteral("txtOverzichtStatus"))->setText(FData.GetStatus(FSubjectID, produkt));
    const int terras =
        huidig
            ? db.GetInteger(
                  Format(QStringLiteral("SELECT COUNT(*) FROM TERRAS WHERE BEDRIJFNR = %d"), FBedrijfID), 0)
            : db.GetInteger(Format(QStringLiteral("SELECT COUNT(*) FROM GES_TERRAS WHERE GES_BEDRIJFNR = %d"),
                                   FGes_BedrijfID),
                            0);
    Waarde(QStringLiteral("txtOverzichtTerras"))
        ->setText(terras >= 1 ? QStringLiteral("Terras aanwezig") : QStringLiteral("Geen terras aanwezig"));
}

// Shows the subject's names and its permits. During an application both blocks are in the history
// colour and the list shows the processes; otherwise the application panel is hidden and the
// permit block is black.
void TsfmBedrijfOverzicht::RefreshOverzichtVergunning()
{
    TOraBaseDatabase& db = FData.Db();
    TQueryHandle s =
        db.OpenQuery(Format(QStringLiteral("select * from subject where subjectID = %d"), FSubjectID));
    // Reads from the open query s, so it may not be used after s.Close() below.
    const auto f = [&s](const char* N) { return Tekst(s->FieldByName(QString::fromLatin1(N))); };
    // The empty test comes first, so that no field is read from a query without a row.
    const bool aanvraag = !s->IsEmpty() && f("ISINAANVRAAG") == QLatin1String("1");
    const auto zet = [this](const char* N, const QString& T, const QColor& K) {
        QLabel* l = Waarde(QString::fromLatin1(N));
        l->setText(T);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, K);
        l->setPalette(p);
    };
    ui->pnlAanvraag->setVisible(aanvraag);
    FOnderdelen->VulVergunningen(FGes_BedrijfID, false);
    // Emptied before the early return, so that an unknown subject does not show the previous one's
    // permits.
    ui->lstvVergunningen->clear();
    if (s->IsEmpty())
        return;
    if (aanvraag) {
        zet("txtAanvraagNaam", f("NAAM"), HistorieKleur);
        zet("txtAanvraagStraat", f("STRAAT"), HistorieKleur);
        zet("txtVergunningNaam", f("ORG_NAAM"), HistorieKleur);
        zet("txtVergunningStraat", f("STRAAT"), HistorieKleur);
        s.Close();
        // Leaves out processes that stand on an edge without a start step.
        TQueryHandle p = db.OpenQuery(
            Format(QStringLiteral(
                       "select produkttypenr, zaaknr from proces where procesid in (select procesnr from "
                       "state where "
                       "entity = %d and edgenr not in (select edgeid from edge where startstepnr is null))"),
                   FSubjectID));
        for (; !p->Eof(); p->Next()) {
            auto* row = new QTreeWidgetItem(ui->lstvVergunningen);
            row->setText(0, FData.GetProduktType(p->Value(0).toInt()));
            // A process without a case keeps its row, with the registration number blank.
            row->setText(1,
                         p->Value(1).isNull() ? QString() : FData.GetRegistratieNummer(p->Value(1).toInt()));
        }
    } else {
        zet("txtVergunningNaam", f("ORG_NAAM"), Qt::black);
        zet("txtVergunningStraat", f("STRAAT"), Qt::black);
    }
}

// Hands the subject's processes to the chosen user after a confirmation. Choosing the same user
// again does nothing; on "no" the box goes back to the former user. FVorigeGebruiker is a position
// in the list and stays valid because RefreshOverzicht sets it anew whenever it refills the list.
void TsfmBedrijfOverzicht::cbxGebruikerChange()
{
    const int index = ui->cbxGebruiker->currentIndex();
    if (index == FVorigeGebruiker || index < 0)
        return;
    if (UserInteraction().MessageDlg(
            QStringLiteral("Weet u zeker dat u alle processen wilt overdragen aan ") +
                ui->cbxGebruiker->currentText() + u'?',
            mtConfirmation, {mbYes, mbNo}) == mrYes) {
        FData.UpdateGebruikerOnSubject(ui->cbxGebruiker->currentData().toInt(), FSubjectID);
        FVorigeGebruiker = index;
    } else {
        const QSignalBlocker b(ui->cbxGebruiker);
        ui->cbxGebruiker->setCurrentIndex(FVorigeGebruiker);
    }
}

// Can be called repeatedly: the "Debug" node is added or removed only when its presence differs
// from the mode. It is looked for at the end of the tree, so it must remain the last top-level
// node.
void TsfmBedrijfOverzicht::CheckDebugMode()
{
    const bool debug = FData.DebugMode();
    QTreeWidgetItem* last = ui->tvDossier->topLevelItemCount() > 0
                                ? ui->tvDossier->topLevelItem(ui->tvDossier->topLevelItemCount() - 1)
                                : nullptr;
    const bool heeft = last && last->text(0) == QLatin1String("Debug");
    if (debug && !heeft)
        new QTreeWidgetItem(ui->tvDossier, {QStringLiteral("Debug")});
    else if (!debug && heeft)
        delete last;
    // The message button needs both debug mode and the Squit coupling; a view-only user sees it
    // greyed out.
    const bool sxo = debug && FData.Ini().InstellingByName(QStringLiteral("squit_koppeling_aan"),
                                                           FHuidigGebied) == QLatin1String("ja");
    ui->cmdSxoBericht->setVisible(sxo);
    ui->cmdSxoBericht->setEnabled(sxo && !FGebruiker.IsInkijk);
}

void TsfmBedrijfOverzicht::Finalize()
{
    // Pruning may have removed "Bedrijf" or put another node in its place, so position and text
    // are both checked before its state is kept as the default.
    if (ui->tvDossier->topLevelItemCount() > 3 &&
        ui->tvDossier->topLevelItem(3)->text(0) == QLatin1String("Bedrijf"))
        FData.SetDefaultBedrijfUitgeklapt(ui->tvDossier->topLevelItem(3)->isExpanded());
    // Without a load the memo is merely empty, and saving it would wipe the stored remarks.
    if (FBijzonderhedenGeUpdate)
        FData.SaveBijzonderheden(FSubjectID, BijzonderhedenOpslaan(ui->memBijzonderheden->toPlainText()));
    else
        Log().AddLog(ltDebug, QStringLiteral("Geen bijzonderheden"));
    FOnderdelen->Finalize();
    FGeschiedenisIDLijst.clear();
    TsfmDigDossierParent::Finalize();
}

// OnKeyDown gets the key first, if one is set. Only a key it does not mark as handled goes on to
// the parent class.
void TsfmBedrijfOverzicht::keyPressEvent(QKeyEvent* Event)
{
    bool handled = false;
    if (OnKeyDown)
        OnKeyDown(Event->key(), handled);
    if (handled)
        Event->accept();
    else
        TsfmDigDossierParent::keyPressEvent(Event);
}
