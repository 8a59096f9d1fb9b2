// The main window's trays and subject lists: the tray buttons with their titles and icons,
// FillList for a tray or list code, the product filters, the fast filter, sorting and the
// row colours of the alarm phases.
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/controls/uWaitCursor.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "desk/main/fmMain.h"
#include "desk/subjects/list/uSubjectLijst.h"
#include "domain/dmData.h"
#include "domain/dmProcesControl.h"
#include "ui_fmMain.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {

// One row ties a tray together: Button is the object name by which BakButton finds the widget,
// Tray the code that goes to FillList and into the button's "Tag", Titel the text for the title
// bar, and IconBase the first of three consecutive images for TrayIcon. IconBase must therefore be
// a multiple of three.
struct TBak {
    const char* Button;
    int Tray;
    const char* Titel;
    int IconBase;
};

// In display order.
const TBak Bakken[] = {
    {"cmdAanvraag", 1, "Aanvraag", 0},
    {"cmdControle", 2, "Controle", 3},
    {"cmdHercontrole", 3, "Hercontrole", 3},
    {"cmdOpgevraagdAdvies", 4, "Opgevraagd advies", 3},
    {"cmdRappel", 5, "Rappel", 6},
    {"cmdVoornemenWeigeren", 6, "Voornemen weigeren van vergunning", 9},
    {"cmdVoornemenIntrekken", 7, "Voornemen intrekken van vergunning", 9},
    {"cmdVoornemenLOD", 8, "Voornemen last onder dwangsom", 9},
    {"cmdOvertreding", 12, "Overtreding", 12},
    {"cmdWeigeren", 9, "Weigeren van vergunning", 12},
    {"cmdIntrekken", 10, "Intrekken van vergunning", 12},
    {"cmdLOD", 11, "Last onder dwangsom", 12},
    {"cmdPostKamer", 13, "Postkamer", 15},
};

// Gives nullptr for a code outside the table, such as the list codes 991 to 994, so callers with
// an arbitrary code must test the result.
const TBak* BakOf(int Tray)
{
    for (const TBak& b : Bakken)
        if (b.Tray == Tray)
            return &b;
    return nullptr;
}

// The tray images, 24 by 24, three per group: empty, holding only overdue work, holding
// work in time.
QIcon TrayIcon(int Index)
{
    // Each image is drawn once and then shared by all buttons that show the same index.
    static QHash<int, QIcon> cache;
    auto it = cache.find(Index);
    if (it != cache.end())
        return *it;
    static const QColor groups[] = {QColor(52, 101, 164), QColor(78, 154, 6), QColor(206, 92, 0),
                                    QColor(117, 80, 123), QColor(164, 0, 0),  QColor(85, 87, 83)};
    // The index carries two values: 7 gives group 7 / 3 = 2 and state 7 % 3 = 1, the third colour
    // with papers and a red dot.
    const QColor colour = groups[(Index / 3) % 6];
    const int state = Index % 3;
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (state > 0) {
        // Papers in the tray.
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 3.5, 11, 12));
        p.drawLine(QPointF(8.5, 6.5), QPointF(15.5, 6.5));
        p.drawLine(QPointF(8.5, 9.5), QPointF(15.5, 9.5));
    }
    QPainterPath tray;
    tray.moveTo(1.5, 12.5);
    tray.lineTo(22.5, 12.5);
    tray.lineTo(20.5, 21.5);
    tray.lineTo(3.5, 21.5);
    tray.closeSubpath();
    // An empty tray is a pale one; a tray with work has the full colour of its group.
    const QColor body =
        state == 0 ? QColor::fromHsv(colour.hsvHue(), colour.hsvSaturation() / 3, 225) : colour;
    p.setPen(QPen(body.darker(150), 1));
    p.setBrush(body);
    p.drawPath(tray);
    if (state > 0) {
        p.setPen(QPen(Qt::white, 1));
        // State 1 gets a red dot, state 2 a green one.
        p.setBrush(state == 1 ? QColor(220, 30, 30) : QColor(40, 170, 60));
        p.drawEllipse(QRectF(15.5, 0.5, 8, 8));
    }
    // Painting ends before the pixmap goes into the icon, so that the icon takes a finished image
    // with no painter active on it.
    p.end();
    return *cache.insert(Index, QIcon(pm));
}

void SetTrayImage(QToolButton& Button, int Index)
{
    Button.setIcon(TrayIcon(Index));
    // A QIcon cannot tell which index it was drawn from, so the index is kept on the button beside
    // it.
    Button.setProperty("ImageIndex", Index);
}

// The row colour: the alarm phase's, read only from a row that carries all fifteen
// sub-items; other rows are black.
class TBakDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        // The base class fills the palette from the model and must run first, or it would
        // overwrite the colour set below.
        QStyledItemDelegate::initStyleOption(Option, Index);
        Option->palette.setColor(QPalette::Text, BakRijKleur(Index));
    }
};

} // namespace

// Finds the button by object name among the window's children; nullptr when the code has no table
// row or the form has no such button.
QToolButton* TfrmMain::BakButton(int Tray) const
{
    const TBak* b = BakOf(Tray);
    return b ? findChild<QToolButton*>(QString::fromLatin1(b->Button)) : nullptr;
}

// Needs the form's widgets to exist, and is meant to run once: a second call would connect the
// lambdas again and every click would be handled twice.
void TfrmMain::SetupBakken()
{
    FBakButtons.clear();
    for (const TBak& b : Bakken) {
        QToolButton* button = BakButton(b.Tray);
        // Every table row needs its button in the form; a debug build stops here when a name does
        // not match.
        Q_ASSERT(button);
        button->setProperty("Tag", b.Tray);
        SetTrayImage(*button, b.IconBase);
        connect(button, &QToolButton::clicked, this, [this, button] { BakjeClick(button); });
        FBakButtons.push_back(button);
    }
    QTreeWidget& lijst = *ui->lstvBak;
    lijst.setItemDelegate(new TBakDelegate(&lijst));
    // The view's own sorting stays off. A header click goes to lstvBakColumnClick instead, and
    // FillList sorts once after the rows are in.
    lijst.setSortingEnabled(false);
    lijst.setUniformRowHeights(true);
    // Hidden columns are 1 wide and carry data.
    lijst.header()->setMinimumSectionSize(0);
    // Column 0 is the item's own text, so sub-item n sits in column n + 1. The minimum section
    // size has to be lowered beforehand, or the header would not accept a width of 1.
    for (int c : {SubItemSubjectID + 1, SubItemProcesID + 1, 12, 13, 14, 15})
        lijst.setColumnWidth(c, 1);
    // With the view's sorting off the header is set up by hand; sectionClicked is only emitted by
    // clickable sections.
    lijst.header()->setSectionsClickable(true);
    lijst.header()->setSortIndicatorShown(true);
    lijst.header()->setSortIndicator(0, Qt::AscendingOrder);
    connect(lijst.header(), &QHeaderView::sectionClicked, this, [this](int c) { lstvBakColumnClick(c); });
    connect(&lijst, &QTreeWidget::itemDoubleClicked, this, [this] { lstvBakDblClick(); });
    connect(ui->pnlBakjeTitel, &QPushButton::clicked, this, [this] { pnlBakjeTitelClick(); });
    connect(ui->cbxFastFilter, &QComboBox::activated, this, [this] { cbxFastFilterChange(); });
    for (const TFilterAction& f : FilterActions()) {
        QAction* a = Action(f.Name);
        connect(a, &QAction::triggered, this, [this, a] { ProcesChange(a); });
    }
    // The four lists: title, the trays released, the list filled, the action checked.
    const std::pair<QAction*, int> lijsten[] = {{ui->acBedrijvenZonderVergunning, 991},
                                                {ui->acBedrijvenMetVergunning, 992},
                                                {ui->acWerkbak, 993},
                                                {ui->acExterneBinnenkomst, 994}};
    for (const auto& [action, code] : lijsten)
        connect(action, &QAction::triggered, this, [this, action = action, code = code] {
            SetBakTitel(code);
            ResetBakButtons(nullptr);
            FillList(code);
            // Triggering a checkable action that was already on switches it off, so it is set
            // again at the end. setChecked does not emit triggered, so this handler is not entered
            // twice.
            action->setChecked(true);
        });
    connect(ui->acShowAlleBedrijven, &QAction::triggered, this, [this](bool Checked) {
        for (TmodInstance* m : DataModules())
            m->SetShowAllBedrijven(Checked);
        FillList(FLastStatus);
    });
    connect(ui->acBedrijfOpen, &QAction::triggered, this, [this] { lstvBakDblClick(); });
}

void TfrmMain::ShowFailure(const std::exception& E)
{
    // The project's own exception carries a QString message; other exceptions only have what(),
    // which is read in the local 8-bit encoding.
    const auto* e = dynamic_cast<const Exception*>(&E);
    const QString text = e ? e->Message() : QString::fromLocal8Bit(E.what());
    Log().AddLog(ltError, text);
    UserInteraction().ShowError(text);
}

void TfrmMain::SetBakTitel(int Status)
{
    QString titel;
    switch (Status) {
    case 991: titel = QStringLiteral("Subjecten zonder vergunning"); break;
    case 992: titel = QStringLiteral("Subjecten met vergunning"); break;
    case 993: titel = QStringLiteral("Lopende zaken"); break;
    case 994: titel = QStringLiteral("Frontoffice"); break;
    default:
        if (const TBak* b = BakOf(Status))
            titel = QString::fromUtf8(b->Titel);
        else
            return;
    }
    ui->pnlBakjeTitel->setText(titel);
}

// Leaves only Button checked; nullptr releases them all, as the four lists do. setChecked does not
// emit clicked, so no list is filled from here.
void TfrmMain::ResetBakButtons(QAbstractButton* Button)
{
    for (QToolButton* b : FBakButtons) {
        // An exclusive button cannot be released while it is the checked one.
        b->setAutoExclusive(false);
        b->setChecked(b == Button);
        b->setAutoExclusive(true);
    }
}

// The tray code comes from the "Tag" set in SetupBakken. Title and buttons change before the list
// is filled, so they show the chosen tray even when filling fails.
void TfrmMain::BakjeClick(QAbstractButton* Button)
{
    const int tray = Button->property("Tag").toInt();
    SetBakTitel(tray);
    ResetBakButtons(Button);
    ui->acBedrijvenZonderVergunning->setChecked(false);
    ui->acBedrijvenMetVergunning->setChecked(false);
    try {
        FillList(tray);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Fills the list for a tray (1 to 13) or list code (991 to 994), then sorts, counts and refreshes
// the tray icons. Errors are passed on to the caller after the scratch tables have been cleared.
void TfrmMain::FillList(int Status)
{
    TWaitCursor wait;
    // Recorded before loading, so that a later filter change or column click repeats this list
    // even if the load fails.
    FLastStatus = Status;
    FFilledLists << QString::number(Status);
    QTreeWidget& lijst = *ui->lstvBak;
    // The scratch tables' rows are the list's own work: ended with the list, else the
    // connection would keep its transaction and stop seeing what other users commit (their
    // locks among them). Work of a caller still pending stays the caller's.
    const bool eigenWerk = !YolDatabase().HasPendingChanges();
    const auto clearGtts = [this, eigenWerk] {
        FmodData->ClearGTTs();
        if (eigenWerk)
            YolDatabase().CommitRetaining();
    };
    try {
        if (Status == 13)
            FOptions.Services.LijstKoppelingen->VulPostkamer(lijst);
        else {
            QString sql;
            switch (Status) {
            case 991: sql = FmodData->ActivateSubjectLijst(false); break;
            case 992: sql = FmodData->ActivateSubjectLijst(true); break;
            case 993: sql = FmodData->ActivateLopendeZakenLijst(); break;
            case 994: sql = FmodData->ActivateExterneBron(); break;
            default:
                // A negative code leaves sql empty: no rows are loaded, and those present are
                // merely sorted and counted again.
                if (Status >= 0)
                    sql = FmodData->ActivateBedrijfStatusList(Status);
            }
            if (!sql.isEmpty()) {
                TQueryHandle q = YolDatabase().OpenQuery(sql);
                VulLijstMetBedrijven(*q, lijst, true, Status == 991 || Status == 992, *FmodData);
            }
        }
        // FKolom counts sub-items, so -1 means column 0. The sort is repeated after each fill
        // because new rows arrive in query order.
        const int column = FKolom + 1;
        if (column >= 0 && column < lijst.columnCount()) {
            lijst.header()->setSortIndicator(column, Qt::AscendingOrder);
            lijst.sortItems(column, Qt::AscendingOrder);
        }
        // A selected current row that starts below the middle is brought to the centre: with a
        // viewport 400 high, a top of 250 scrolls and one of 150 does not.
        if (QTreeWidgetItem* row = lijst.currentItem(); row && row->isSelected()) {
            const QRect r = lijst.visualItemRect(row);
            if (r.top() > lijst.viewport()->height() / 2)
                lijst.scrollToItem(row, QAbstractItemView::PositionAtCenter);
        }
        const int n = lijst.topLevelItemCount();
        FpnlCount->setText(n == 0   ? QStringLiteral("Geen subjecten")
                           : n == 1 ? QStringLiteral("1 Subject")
                                    : Format(QStringLiteral("%d Subjecten"), n));
    } catch (...) {
        clearGtts();
        throw;
    }
    clearGtts();
    // Outside the try block, so a failure here does not clear the scratch tables a second time.
    UpdateBakIcons();
}

void TfrmMain::UpdateBakIcons()
{
    // isHidden is true only for a group that was explicitly hidden, so the icons are also set
    // while the window itself is not yet shown.
    if (ui->grpBakken->isHidden() || !YolDatabase().Connected())
        return;
    TmodProcesControl& control = FmodData->ProcesControl();
    const int gebruiker = FmodData->Gebruikernummer();
    // The queries give a count in column 0 and the tray code in column 1; trays with a count of
    // zero are left out.
    const auto trays = [](const QString& Sql) {
        QSet<int> result;
        for (TQueryHandle q = YolDatabase().OpenQuery(Sql); !q->Eof(); q->Next())
            if (q->Value(0).toInt() > 0)
                result.insert(q->Value(1).toInt());
        return result;
    };
    const QSet<int> alle = trays(control.GetSQLStateList(gebruiker));
    const QSet<int> opTijd = trays(control.GetSQLStateListDeadline(gebruiker));
    for (QToolButton* b : FBakButtons) {
        const int tray = b->property("Tag").toInt();
        const TBak* bak = BakOf(tray);
        // The two sets add up to the state. For Controle with base 3: no work gives 3, work that
        // is in alle only gives 4, and work that is also in opTijd gives 5. BakOf cannot fail
        // here, as each Tag came from the table.
        SetTrayImage(*b, bak->IconBase + (alle.contains(tray) ? 1 : 0) + (opTijd.contains(tray) ? 1 : 0));
    }
}

// Finds the filter by the action's object name, adds or removes its product types in both data
// modules, drops the fast filter and fills the current list again.
void TfrmMain::ProcesChange(QAction* Filter)
{
    const bool on = Filter->isChecked();
    for (const TFilterAction& f : FilterActions()) {
        if (Filter->objectName() != QLatin1String(f.Name))
            continue;
        // The cast gives both pointers one type, which the braced list needs. Each module's set is
        // read, changed and written back, so types belonging to other filters are kept.
        for (TmodDataParent* m : {FmodDataParent, static_cast<TmodDataParent*>(FmodData)}) {
            TCurrentProduktTypes types = m->CurrentProduktType();
            for (int t : f.ProduktTypes) {
                // Codes above 39 never reach the set: 39 is handled, 40 is skipped.
                if (t > 39)
                    continue;
                if (on)
                    types.Include(static_cast<TCurrentProduktType>(t));
                else
                    types.Exclude(static_cast<TCurrentProduktType>(t));
            }
            m->SetCurrentProduktType(types);
        }
    }
    {
        // The combo goes back to its first entry without telling its listeners; the block ends
        // with this scope.
        const QSignalBlocker block(ui->cbxFastFilter);
        ui->cbxFastFilter->setCurrentIndex(0);
    }
    for (TmodDataParent* m : {FmodDataParent, static_cast<TmodDataParent*>(FmodData)})
        m->SetFastFilter(-1);
    try {
        FillList(FLastStatus);
        UpdateBakIcons();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    SetBakTitel(FLastStatus);
}

void TfrmMain::cbxFastFilterChange()
{
    // An entry without data reads as 0, and a negative value is raised to 0.
    const int fast = qMax(0, ui->cbxFastFilter->currentData().toInt());
    for (TmodDataParent* m : {FmodDataParent, static_cast<TmodDataParent*>(FmodData)})
        m->SetFastFilter(fast);
    try {
        FillList(FLastStatus);
        UpdateBakIcons();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    SetBakTitel(FLastStatus);
}

void TfrmMain::lstvBakColumnClick(int Column)
{
    const QString caption = ui->lstvBak->headerItem()->text(Column);
    // The column is found through its caption, not its position. FillList adds 1 to the result and
    // always sorts ascending, so a second click on the same header does not reverse the order.
    FKolom = SortOrderToKolom(SortOrderOfCaption(caption));
    try {
        FillList(FLastStatus);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void TfrmMain::pnlBakjeTitelClick()
{
    ui->lstvBak->clearSelection();
    // Clearing the selection leaves the current item in place, so that is reset separately.
    ui->lstvBak->setCurrentItem(nullptr);
}
