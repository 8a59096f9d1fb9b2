#include "desk/subjects/fmDigDossier.h"

#include "common/Clock.h"
#include "common/StringList.h"
#include "common/SysUtils.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/main/fmZaakOverzicht.h"
#include "desk/subjects/uSubjectRegels.h"
#include "domain/dmData.h"
#include "domain/dmHistory.h"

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

struct TPaginaDef {
    const char* Naam;
    const char* Caption;
};

// The page of the case overview ("tabZaak").
constexpr int PaginaZaak = 19;

const TPaginaDef Paginas[] = {
    {"tabOverzichtVergunning", "Overzicht - vergunning"},
    {"tabOverzicht", "Overzicht"},
    {"tabDocumenten", "Documenten"},
    {"tabBedrijf", "Bedrijf"},
    {"tabWerknemers", "Leidinggevenden"},
    {"tabLokaliteiten", "Lokaliteiten"},
    {"tabTerrassen", "Terrassen"},
    {"tabAutomaten", "Automaten"},
    {"tabBeschrijving", "Beschrijving"},
    {"tabOpeningstijden", "Openingstijden"},
    {"tabSchenkTijden", "Schenktijden"},
    {"tabPolitieteam", "Politieteam"},
    {"tabVergunningen", "Vergunningen"},
    {"tabOntheffingen", "Ontheffingen"},
    {"tabLOD", "LOD"},
    {"tabLeges", "Leges"},
    {"tabMeldingen", "Meldingen"},
    {"tabBijzonderheden", "Bijzonderheden"},
    {"tabExtraInfo", "Extra Info"},
    {"tabZaak", "Zaak"},
    {"tabGeschiedenis", "Geschiedenis"},
    {"tabBibob", "Bibob"},
    {"tabHandhaving", "Handhaving"},
    {"tabPandeigenaar", "Pandeigenaar"},
    {"tabToezicht", "Toezicht"},
    {"tabBezwaarBeroep", "Bezwaar en beroep"},
    {"tabBestuurlijkeMaatregelen", "Bestuurlijke Maatregelen"},
    {"tabGeenToegang", "Geen Toegang"},
};

QLabel* PlainLabel(QWidget* Parent, const QString& Naam, const QString& Tekst, int X, int Y, int W = 260)
{
    auto* l = new QLabel(Tekst, Parent);
    l->setObjectName(Naam);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(X, Y, W, 18);
    return l;
}

QString Tekst(const QVariant& V)
{
    return V.isNull() ? QString() : V.toString();
}

QTreeWidget* Lijst(QWidget* Parent, const QString& Naam, const QStringList& Koppen, const QRect& Plaats)
{
    auto* l = new QTreeWidget(Parent);
    l->setObjectName(Naam);
    l->setRootIsDecorated(false);
    l->setHeaderLabels(Koppen);
    l->setGeometry(Plaats);
    return l;
}

} // namespace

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

TsfmBedrijfOverzicht::TsfmBedrijfOverzicht(TmodData& Data, TDossierGebruiker Gebruiker,
                                           std::shared_ptr<TDossierOnderdelen> Onderdelen, QWidget* Parent)
    : TsfmDigDossierParent(Data, Parent), FGebruiker(Gebruiker),
      FOnderdelen(Onderdelen ? std::move(Onderdelen) : std::make_shared<TDossierOnderdelen>())
{
    setObjectName(QStringLiteral("sfmBedrijfOverzicht1"));
    setToolTip(QStringLiteral("Het digitale dossier"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tvDossier = new QTreeWidget(this);
    tvDossier->setObjectName(QStringLiteral("tvDossier"));
    tvDossier->setHeaderHidden(true);
    tvDossier->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvDossier->setFixedWidth(190);
    pgcDossier = new QStackedWidget(this);
    pgcDossier->setObjectName(QStringLiteral("pgcDossier"));
    layout->addWidget(tvDossier);
    layout->addWidget(pgcDossier, 1);
    BouwPaginas();
    BouwBoom();
    connect(tvDossier, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item) {
        if (FEventsOff || !Item)
            return;
        const int pagina = PaginaVanKnoop(Item->text(0), true);
        if (pagina >= 0)
            ShowPage(pagina);
    });
    connect(chkToonAanvraagInfo, &QCheckBox::clicked, this, [this] { ChkClick(chkToonAanvraagInfo); });
    connect(chkToonAanvraagInfoVergunning, &QCheckBox::clicked, this,
            [this] { ChkClick(chkToonAanvraagInfoVergunning); });
    connect(cbxGebruiker, &QComboBox::activated, this, [this] { cbxGebruikerChange(); });
    connect(cmdAanpassen, &QPushButton::clicked, this, [this] {
        if (OnChangeRequest)
            OnChangeRequest();
    });
    connect(cmdSxoBericht, &QPushButton::clicked, this, [this] { FOnderdelen->ToonSxoBericht(FSubjectID); });
}

void TsfmBedrijfOverzicht::BouwPaginas()
{
    for (const TPaginaDef& p : Paginas) {
        auto* page = new QWidget(pgcDossier);
        page->setObjectName(QString::fromLatin1(p.Naam));
        page->setProperty("Caption", QString::fromLatin1(p.Caption));
        auto* titel = PlainLabel(page, page->objectName() + QStringLiteral("Titel"),
                                 QString::fromLatin1(p.Caption), 8, 4, 400);
        QFont f = titel->font();
        f.setBold(true);
        titel->setFont(f);
        pgcDossier->addWidget(page);
    }
    // Overview.
    QWidget* ov = Page(1);
    const QStringList rijen = {QStringLiteral("Handelsnaam"),
                               QStringLiteral("Straat"),
                               QStringLiteral("Plaats"),
                               QStringLiteral("Rechtspersoon"),
                               QStringLiteral("Contactpersoon"),
                               QStringLiteral("(Mobiele) nummer"),
                               QStringLiteral("Aantal betrokkenen"),
                               QStringLiteral("Documenten"),
                               QStringLiteral("Soort"),
                               QStringLiteral("Status"),
                               QStringLiteral("Terras"),
                               QStringLiteral("Behandelaar")};
    const QStringList namen = {QStringLiteral("Handelsnaam"),
                               QStringLiteral("Straat"),
                               QStringLiteral("Plaats"),
                               QStringLiteral("Rechtspersoon"),
                               QStringLiteral("Contactpersoon"),
                               QStringLiteral("Nummer"),
                               QStringLiteral("AantalBetrokkenen"),
                               QStringLiteral("Documenten"),
                               QStringLiteral("Soort"),
                               QStringLiteral("Status"),
                               QStringLiteral("Terras"),
                               QStringLiteral("Gebruiker")};
    int y = 28;
    for (int i = 0; i < rijen.size(); ++i, y += 22) {
        PlainLabel(ov, QStringLiteral("lblOverzicht") + namen[i], rijen[i], 8, y, 140);
        if (namen[i] == QLatin1String("Gebruiker")) {
            cbxGebruiker = new QComboBox(ov);
            cbxGebruiker->setObjectName(QStringLiteral("cbxGebruiker"));
            cbxGebruiker->setGeometry(150, y - 2, 220, 22);
        } else
            PlainLabel(ov, QStringLiteral("txtOverzicht") + namen[i], QString(), 150, y, 400);
    }
    PlainLabel(ov, QStringLiteral("lblOverzichtOpschorting"), QStringLiteral("Opschorting tot"), 8, y, 140);
    PlainLabel(ov, QStringLiteral("txtOverzichtOpschorting"), QString(), 150, y, 200);
    chkToonAanvraagInfo = new QCheckBox(QStringLiteral("Toon informatie zoals gebruikt in aanvraag"), ov);
    chkToonAanvraagInfo->setObjectName(QStringLiteral("chkToonAanvraagInfo"));
    chkToonAanvraagInfo->setGeometry(400, 28, 320, 20);

    // Permit overview.
    QWidget* pv = Page(0);
    pnlAanvraag = new QWidget(pv);
    pnlAanvraag->setObjectName(QStringLiteral("pnlAanvraag"));
    pnlAanvraag->setGeometry(0, 24, 330, 200);
    PlainLabel(pnlAanvraag, QStringLiteral("lblAanvraagNaam"), QStringLiteral("Naam"), 8, 4, 60);
    PlainLabel(pnlAanvraag, QStringLiteral("txtAanvraagNaam"), QString(), 70, 4);
    PlainLabel(pnlAanvraag, QStringLiteral("lblAanvraagStraat"), QStringLiteral("Straat"), 8, 26, 60);
    PlainLabel(pnlAanvraag, QStringLiteral("txtAanvraagStraat"), QString(), 70, 26);
    lstvVergunningen = Lijst(pnlAanvraag, QStringLiteral("lstvVergunningen"),
                             {QStringLiteral("Vergunning aanvraag"), QStringLiteral("Registratienummer")},
                             QRect(8, 50, 316, 140));
    auto* rechts = new QWidget(pv);
    rechts->setObjectName(QStringLiteral("pnlVergunning"));
    rechts->setGeometry(340, 24, 330, 60);
    PlainLabel(rechts, QStringLiteral("lblVergunningNaam"), QStringLiteral("Naam"), 8, 4, 60);
    PlainLabel(rechts, QStringLiteral("txtVergunningNaam"), QString(), 70, 4);
    PlainLabel(rechts, QStringLiteral("lblVergunningStraat"), QStringLiteral("Straat"), 8, 26, 60);
    PlainLabel(rechts, QStringLiteral("txtVergunningStraat"), QString(), 70, 26);
    chkToonAanvraagInfoVergunning =
        new QCheckBox(QStringLiteral("Toon informatie zoals gebruikt in aanvraag"), pv);
    chkToonAanvraagInfoVergunning->setObjectName(QStringLiteral("chkToonAanvraagInfoVergunning"));
    chkToonAanvraagInfoVergunning->setGeometry(340, 90, 320, 20);
    auto* lijst2 = new QWidget(pv);
    lijst2->setObjectName(QStringLiteral("sfmVergunningenLijst2"));
    lijst2->setGeometry(340, 115, 330, 100);

    // Company page with the remarks it shares with the remarks page.
    QWidget* bp = Page(3);
    cmdAanpassen = new QPushButton(QStringLiteral("Aanpassen"), bp);
    cmdAanpassen->setObjectName(QStringLiteral("cmdAanpassen"));
    cmdAanpassen->setGeometry(8, 28, 100, 26);
    cmdSxoBericht = new QPushButton(QStringLiteral("SXO bericht"), bp);
    cmdSxoBericht->setObjectName(QStringLiteral("cmdSxoBericht"));
    cmdSxoBericht->setGeometry(116, 28, 100, 26);
    cmdSxoBericht->setVisible(false);
    memBijzonderheden = new QPlainTextEdit(Page(17));
    memBijzonderheden->setObjectName(QStringLiteral("memBijzonderheden"));
    memBijzonderheden->setGeometry(8, 28, 500, 160);

    QWidget* wp = Page(4);
    cbxProduktlijst = new QComboBox(wp);
    cbxProduktlijst->setObjectName(QStringLiteral("cbxProduktlijst"));
    cbxProduktlijst->setGeometry(8, 26, 240, 22);
    lstvWerknemers = Lijst(wp, QStringLiteral("lstvWerknemers"),
                           {QStringLiteral("Naam"), QStringLiteral("Voornaam"), QStringLiteral("Telefoon"),
                            QStringLiteral("Mobiel"), QStringLiteral("Rol"), QString(), QString()},
                           QRect(8, 52, 640, 160));
    lstvWerknemers->header()->resizeSection(5, 0);
    lstvWerknemers->header()->resizeSection(6, 0);
    connect(cbxProduktlijst, &QComboBox::currentIndexChanged, this, [this] {
        if (!FEventsOff && ActivePage() == 4)
            UpdateUI(FSubjectID, FBedrijfID);
    });
    lstvLeges =
        Lijst(Page(15), QStringLiteral("lstvLeges"),
              {QStringLiteral("Vergunning"), QStringLiteral("Soort"), QStringLiteral("Periode"),
               QStringLiteral("Bedrag"), QStringLiteral("Betaald"), QString(), QStringLiteral("Zaak")},
              QRect(8, 26, 640, 160));
    lstvLeges->header()->resizeSection(5, 0);
    sfmZaakOverzicht1 = new TsfmZaakOverzicht(FData, Page(PaginaZaak));
    sfmZaakOverzicht1->setObjectName(QStringLiteral("sfmZaakOverzicht1"));
    sfmZaakOverzicht1->setGeometry(8, 26, 800, 220);
    PlainLabel(Page(PaginaGeenToegang), QStringLiteral("lblGeenToegang"),
               QStringLiteral("U heeft geen toegang tot deze informatie"), 8, 28, 400);
}

void TsfmBedrijfOverzicht::BouwBoom()
{
    const auto root = [this](const char* T) {
        auto* n = new QTreeWidgetItem(tvDossier, {QString::fromUtf8(T)});
        return n;
    };
    const auto kind = [](QTreeWidgetItem* P, const char* T) {
        new QTreeWidgetItem(P, {QString::fromUtf8(T)});
    };
    root("Overzicht - vergunning");
    root("Overzicht");
    root("Documenten");
    QTreeWidgetItem* bedrijf = root("Bedrijf");
    for (const char* t : {"Betrokkenen", "Lokaliteiten", "Terrassen", "Automaten", "Beschrijving",
                          "Openingstijden", "Schenktijden", "Politieteam"})
        kind(bedrijf, t);
    QTreeWidgetItem* verg = root("Vergunningen");
    for (const char* t : {"Vergunningen", "Ontheffingen", "LOD", "Leges", "Meldingen"})
        kind(verg, t);
    for (const char* t : {"Memo", "Extra info", "Besluit", "Geschiedenis", "Bibob", "Handhaving",
                          "Pandeigenaar", "Toezicht", "Bezwaar en beroep", "Bestuurlijke maatregelen"})
        root(t);
}

QWidget* TsfmBedrijfOverzicht::Page(int Index) const
{
    return pgcDossier->widget(Index);
}

QLabel* TsfmBedrijfOverzicht::Waarde(const QString& Naam) const
{
    return findChild<QLabel*>(Naam);
}

int TsfmBedrijfOverzicht::ActivePage() const
{
    return pgcDossier->currentIndex();
}

int TsfmBedrijfOverzicht::Recht(int Pagina)
{
    try {
        return FData.GebruikerHasCode(QStringLiteral("bt") + QString::number(Pagina));
    } catch (const std::exception& e) {
        Log().AddLog(ltError, QString::fromLocal8Bit(e.what()));
        return -1;
    }
}

QColor TsfmBedrijfOverzicht::Kleur() const
{
    return chkToonAanvraagInfo->isChecked() ? QColor(Qt::black) : HistorieKleur;
}

void TsfmBedrijfOverzicht::SorteerPersonen(QTreeWidget& List)
{
    List.sortItems(std::clamp(FWerknemerSort, 0, List.columnCount() - 1), Qt::AscendingOrder);
}

void TsfmBedrijfOverzicht::Initialize()
{
    TsfmDigDossierParent::Initialize();
    const bool toonRp = FData.Ini().InstellingByName(QStringLiteral("toon_rechtspersoon"), FHuidigGebied) !=
                        QLatin1String("nee");
    Waarde(QStringLiteral("lblOverzichtRechtspersoon"))->setVisible(toonRp);
    Waarde(QStringLiteral("txtOverzichtRechtspersoon"))->setVisible(toonRp);
    FWerknemerSort = FGebruiker.WerknemerSortering;
    FEventsOff = true;
    const auto aan = qScopeGuard([this] { FEventsOff = false; });
    tvDossier->topLevelItem(3)->setExpanded(true);
    FOnderdelen->InitializeDocumenten(FSubjectID, FHuidigGebied);
    FOnderdelen->InitializeVergunningen(
        FStatischArchief, Recht(12) == 0,
        FData.Ini().InstellingByName(QStringLiteral("aanpassen_vergunning_digdos"), FHuidigGebied) ==
            QLatin1String("ja"),
        FData.Ini().InstellingByName(QStringLiteral("Alleen_vrg_vegen_adm"), FHuidigGebied) !=
                QLatin1String("ja") ||
            FGebruiker.IsAdmin);
    FGeschiedenisIDLijst.clear();
    FBijzonderhedenGeUpdate = false;
    Log().AddLog(ltDebug, QStringLiteral("Clear bijzonderheden"));
    memBijzonderheden->clear();
    memBijzonderheden->setReadOnly(Recht(17) == 0 || FStatischArchief);
    tvDossier->topLevelItem(3)->setExpanded(FData.DefaultBedrijfUitgeklapt());
    if (FData.Ini().InstellingByName(QStringLiteral("overzicht_met_vergunning"), FHuidigGebied) ==
        QLatin1String("ja")) {
        pgcDossier->setCurrentIndex(0);
        tvDossier->setCurrentItem(tvDossier->topLevelItem(0));
    } else {
        pgcDossier->setCurrentIndex(1);
        tvDossier->setCurrentItem(tvDossier->topLevelItem(1));
    }
    cbxProduktlijst->clear();
    TStringList produkten;
    FData.GetProduktTypeListForSubject(produkten, FSubjectID, false);
    for (int i = 0; i < produkten.Count(); ++i)
        cbxProduktlijst->addItem(produkten[i]);
    if (cbxProduktlijst->count() > 0)
        cbxProduktlijst->setCurrentIndex(0);
    Prune();
    CheckToonVraagInfo();
    cmdAanpassen->setEnabled(!FGebruiker.IsInkijk);
}

void TsfmBedrijfOverzicht::Prune()
{
    for (int i = tvDossier->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* n = tvDossier->topLevelItem(i);
        if (!PruneNode(n))
            delete n;
    }
}

// False when the node is to go; children first.
bool TsfmBedrijfOverzicht::PruneNode(QTreeWidgetItem* Node)
{
    for (int i = Node->childCount() - 1; i >= 0; --i)
        if (!PruneNode(Node->child(i)))
            delete Node->child(i);
    const bool evenementen = FData.Ini().UserSetting().Evenementen();
    if (Node->text(0).toLower() == QLatin1String("extra info") && evenementen)
        Node->setText(0, QStringLiteral("Evenementen"));
    int vorm = -1;
    if (Node->text(0) == QLatin1String("Schenktijden"))
        vorm = StrToIntDef(
            FData.Db().GetText(Format(
                QStringLiteral("select ondernemingsvormnr from bedrijf where bedrijfid = %d"), FBedrijfID)),
            -1);
    return KnoopBlijft(Node->text(0), true, vorm, [this](int P) { return Recht(P); });
}

void TsfmBedrijfOverzicht::ShowPage(int Pagina)
{
    pgcDossier->setCurrentIndex(Pagina);
    if (QTreeWidgetItem* huidig = tvDossier->currentItem();
        !huidig || PaginaVanKnoop(huidig->text(0), true) != Pagina) {
        FEventsOff = true;
        const auto aan = qScopeGuard([this] { FEventsOff = false; });
        for (QTreeWidgetItemIterator it(tvDossier); *it; ++it)
            if (PaginaVanKnoop((*it)->text(0), true) == Pagina) {
                tvDossier->setCurrentItem(*it);
                break;
            }
    }
    UpdateUI(FSubjectID, FBedrijfID);
}

void TsfmBedrijfOverzicht::UpdateUI(int SubjectID, int BedrijfID)
{
    FSubjectID = SubjectID;
    FBedrijfID = BedrijfID;
    FOnderdelen->SetSubject(SubjectID, FHuidigGebied);
    const int pagina = ActivePage();
    if (pagina < 0 || pagina >= PaginaGeenToegang)
        return;
    if (Recht(pagina) == -1) {
        pgcDossier->setCurrentIndex(PaginaGeenToegang);
        return;
    }
    switch (pagina) {
    case 0: RefreshOverzichtVergunning(); break;
    case 1: RefreshOverzicht(); break;
    case 3:
    case 17: RefreshBedrijf(); break;
    case 4:
        UpdateUIPersonenList(cbxProduktlijst->currentText().section(u'=', -1).toInt(), *lstvWerknemers,
                             FGes_BedrijfID, chkToonAanvraagInfo->isChecked());
        break;
    case 15: UpdateUILegesList(*lstvLeges); break;
    case PaginaZaak:
        sfmZaakOverzicht1->SetSubjectID(SubjectID);
        sfmZaakOverzicht1->SetHuidigGebied(FHuidigGebied);
        sfmZaakOverzicht1->ResetColumns(FHuidigGebied);
        sfmZaakOverzicht1->UpdateUI(zotSubject);
        break;
    default: break; // the pages other screens fill stand empty
    }
}

void TsfmBedrijfOverzicht::UpdateUIFromSender()
{
    UpdateUI(FSubjectID, FBedrijfID);
    LaadBijzonderheden();
}

void TsfmBedrijfOverzicht::LaadBijzonderheden()
{
    memBijzonderheden->setPlainText(BijzonderhedenLezen(FData.GetBijzonderheden(FSubjectID)));
    FBijzonderhedenGeUpdate = true;
}

void TsfmBedrijfOverzicht::RefreshBedrijf()
{
    if (!FBijzonderhedenGeUpdate)
        LaadBijzonderheden();
}

void TsfmBedrijfOverzicht::CheckToonVraagInfo()
{
    FGes_BedrijfID = FData.IsInAanvraag(FSubjectID, true);
    {
        const QSignalBlocker b1(chkToonAanvraagInfo), b2(chkToonAanvraagInfoVergunning);
        const TVinkjes v = BepaalVinkjes(
            FGes_BedrijfID, FData.Ini().InstellingByName(QStringLiteral("overzicht_met_vergunning"),
                                                         FHuidigGebied) == QLatin1String("ja"));
        chkToonAanvraagInfo->setVisible(v.Zichtbaar);
        chkToonAanvraagInfo->setChecked(v.Aangevinkt);
        chkToonAanvraagInfoVergunning->setVisible(v.Zichtbaar);
        chkToonAanvraagInfoVergunning->setChecked(v.Aangevinkt);
    }
}

void TsfmBedrijfOverzicht::ChkClick(QCheckBox* Box)
{
    const bool aan = Box->isChecked();
    {
        const QSignalBlocker b1(chkToonAanvraagInfo), b2(chkToonAanvraagInfoVergunning);
        chkToonAanvraagInfo->setChecked(aan);
        chkToonAanvraagInfoVergunning->setChecked(aan);
    }
    if (Recht(0) != -1)
        RefreshOverzichtVergunning();
    if (Recht(1) != -1)
        RefreshOverzicht();
    UpdateUI(FSubjectID, FBedrijfID);
}

void TsfmBedrijfOverzicht::RefreshOverzicht()
{
    QWidget* ov = Page(1);
    for (QLabel* l : ov->findChildren<QLabel*>())
        if (l->objectName().startsWith(QLatin1String("txtOverzicht")))
            l->clear();
    QLabel* aantalKop = Waarde(QStringLiteral("lblOverzichtAantalBetrokkenen"));
    aantalKop->setText(QStringLiteral("Aantal betrokkenen"));
    if (FData.Ini().InstellingByName(QStringLiteral("front_office_koppeling"), FHuidigGebied) ==
        QLatin1String("ja"))
        aantalKop->setText(QStringLiteral("Nummer Front Office"));
    if (FData.Ini().InstellingByName(QStringLiteral("zsdms_service_aan"), FHuidigGebied) ==
        QLatin1String("ja"))
        aantalKop->setText(QStringLiteral("Extern Zaaksysteem"));
    Waarde(QStringLiteral("lblOverzichtOpschorting"))->setVisible(false);
    Waarde(QStringLiteral("txtOverzichtOpschorting"))->setVisible(false);

    TOraBaseDatabase& db = FData.Db();
    int produkt = 0;
    {
        const QSignalBlocker b(cbxGebruiker);
        cbxGebruiker->setEnabled(Recht(1) == 1 && !FStatischArchief);
        cbxGebruiker->clear();
        TQueryHandle g = db.OpenQuery(QStringLiteral(
            "SELECT GEBRUIKERID, NAAM FROM GEBRUIKER WHERE NAAM IS NOT NULL ORDER BY NAAM, GEBRUIKERID"));
        for (; !g->Eof(); g->Next())
            cbxGebruiker->addItem(g->Value(1).toString(), g->Value(0).toInt());
        TQueryHandle q = db.OpenQuery(Format(
            QStringLiteral("SELECT PRODUKTTYPENR, GEBRUIKERNR, OPSCHORTING FROM PROCES WHERE PROCESID = %d"),
            FProcesID));
        cbxGebruiker->setCurrentIndex(-1);
        FVorigeGebruiker = -1;
        if (!q->IsEmpty()) {
            produkt = q->Value(0).toInt();
            cbxGebruiker->setCurrentIndex(cbxGebruiker->findData(q->Value(1).toInt()));
            FVorigeGebruiker = cbxGebruiker->currentIndex();
            if (!q->Value(2).isNull()) {
                const TDateTime ops = QDateTimeToDateTime(q->Value(2).toDateTime());
                if (ops >= Now()) {
                    Waarde(QStringLiteral("lblOverzichtOpschorting"))->setVisible(true);
                    QLabel* t = Waarde(QStringLiteral("txtOverzichtOpschorting"));
                    t->setVisible(true);
                    t->setText(q->Value(2).toDateTime().date().toString(QStringLiteral("dd-MM-yyyy")));
                }
            }
        }
    }
    const bool huidig = chkToonAanvraagInfo->isChecked();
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
            const QString nr = f("STRAATNUMMER");
            Waarde(QStringLiteral("txtOverzichtStraat"))
                ->setText(!nr.isEmpty() && nr != QLatin1String("0")
                              ? f("STRAAT")
                              : (f("STRAATNAAM") + u' ' + f("STRAATLETTER")).trimmed());
            Waarde(QStringLiteral("txtOverzichtPlaats"))->setText(f("PLAATS"));
            Waarde(QStringLiteral("txtOverzichtRechtspersoon"))->setText(f("HANDELSNAAM"));
            Waarde(QStringLiteral("txtOverzichtContactpersoon"))->setText(f("AANVRAAGNAAM"));
            QString nummer = f("MOBIELNUMMER");
            if (!f("MOBIELNUMMER").trimmed().isEmpty() && !f("TELEFOONNUMMER").trimmed().isEmpty())
                nummer += QStringLiteral(" / ");
            nummer += f("TELEFOONNUMMER");
            Waarde(QStringLiteral("txtOverzichtNummer"))->setText(nummer);
        }
    }
    QString aantal, docs, soort;
    if (huidig) {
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

void TsfmBedrijfOverzicht::RefreshOverzichtVergunning()
{
    TOraBaseDatabase& db = FData.Db();
    TQueryHandle s =
        db.OpenQuery(Format(QStringLiteral("select * from subject where subjectID = %d"), FSubjectID));
    const auto f = [&s](const char* N) { return Tekst(s->FieldByName(QString::fromLatin1(N))); };
    const bool aanvraag = !s->IsEmpty() && f("ISINAANVRAAG") == QLatin1String("1");
    const auto zet = [this](const char* N, const QString& T, const QColor& K) {
        QLabel* l = Waarde(QString::fromLatin1(N));
        l->setText(T);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, K);
        l->setPalette(p);
    };
    pnlAanvraag->setVisible(aanvraag);
    FOnderdelen->VulVergunningen(FGes_BedrijfID, false);
    lstvVergunningen->clear();
    if (s->IsEmpty())
        return;
    if (aanvraag) {
        zet("txtAanvraagNaam", f("NAAM"), HistorieKleur);
        zet("txtAanvraagStraat", f("STRAAT"), HistorieKleur);
        zet("txtVergunningNaam", f("ORG_NAAM"), HistorieKleur);
        zet("txtVergunningStraat", f("STRAAT"), HistorieKleur);
        s.Close();
        TQueryHandle p = db.OpenQuery(
            Format(QStringLiteral(
                       "select produkttypenr, zaaknr from proces where procesid in (select procesnr from "
                       "state where "
                       "entity = %d and edgenr not in (select edgeid from edge where startstepnr is null))"),
                   FSubjectID));
        for (; !p->Eof(); p->Next()) {
            auto* row = new QTreeWidgetItem(lstvVergunningen);
            row->setText(0, FData.GetProduktType(p->Value(0).toInt()));
            row->setText(1,
                         p->Value(1).isNull() ? QString() : FData.GetRegistratieNummer(p->Value(1).toInt()));
        }
    } else {
        zet("txtVergunningNaam", f("ORG_NAAM"), Qt::black);
        zet("txtVergunningStraat", f("STRAAT"), Qt::black);
    }
}

void TsfmBedrijfOverzicht::cbxGebruikerChange()
{
    const int index = cbxGebruiker->currentIndex();
    if (index == FVorigeGebruiker || index < 0)
        return;
    if (UserInteraction().MessageDlg(
            QStringLiteral("Weet u zeker dat u alle processen wilt overdragen aan ") +
                cbxGebruiker->currentText() + u'?',
            mtConfirmation, {mbYes, mbNo}) == mrYes) {
        FData.UpdateGebruikerOnSubject(cbxGebruiker->currentData().toInt(), FSubjectID);
        FVorigeGebruiker = index;
    } else {
        const QSignalBlocker b(cbxGebruiker);
        cbxGebruiker->setCurrentIndex(FVorigeGebruiker);
    }
}

void TsfmBedrijfOverzicht::CheckDebugMode()
{
    const bool debug = FData.DebugMode();
    QTreeWidgetItem* last = tvDossier->topLevelItemCount() > 0
                                ? tvDossier->topLevelItem(tvDossier->topLevelItemCount() - 1)
                                : nullptr;
    const bool heeft = last && last->text(0) == QLatin1String("Debug");
    if (debug && !heeft)
        new QTreeWidgetItem(tvDossier, {QStringLiteral("Debug")});
    else if (!debug && heeft)
        delete last;
    const bool sxo = debug && FData.Ini().InstellingByName(QStringLiteral("squit_koppeling_aan"),
                                                           FHuidigGebied) == QLatin1String("ja");
    cmdSxoBericht->setVisible(sxo);
    cmdSxoBericht->setEnabled(sxo);
}

void TsfmBedrijfOverzicht::Finalize()
{
    if (tvDossier->topLevelItemCount() > 3 && tvDossier->topLevelItem(3)->text(0) == QLatin1String("Bedrijf"))
        FData.SetDefaultBedrijfUitgeklapt(tvDossier->topLevelItem(3)->isExpanded());
    if (FBijzonderhedenGeUpdate)
        FData.SaveBijzonderheden(FSubjectID, BijzonderhedenOpslaan(memBijzonderheden->toPlainText()));
    else
        Log().AddLog(ltDebug, QStringLiteral("Geen bijzonderheden"));
    FOnderdelen->Finalize();
    FGeschiedenisIDLijst.clear();
    TsfmDigDossierParent::Finalize();
}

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
