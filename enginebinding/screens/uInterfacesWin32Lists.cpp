// The kinds of the question renderer with option lists: radio group, list box, combo box,
// multi list, check multi list and list label.
#include "QorEngine/model/uVarModelMethods.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "enginebinding/screens/uInterfacesWin32.h"
#include "enginebinding/screens/uQuestionControls.h"
#include "enginebinding/screens/uSelectList.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Shows questions whose answer is picked from options as Qt controls, and writes the pick back
// into the data. For the kinds that take input, Run builds and places the control, fills a
// TSelectList with options from an enumeration or a source dataset, and copies it into the widget.
// CheckData reads the widget back, returns a message when the answer is refused and otherwise
// stores it; SetData then sets the status and frees the control, so it has to come last. The
// checkable list works on dataset rows instead of a TSelectList, and the list label only paints
// lines. Between Run and CheckData the state lives in the widget itself, so the order of its lines
// must not change.
QString ItemName(const TData* Data)
{
    return Data ? Data->Name() : QString();
}

// Returns -1 for missing data, so that the log lines can be written without a check of their own.
int ItemIndex(const TData* Data)
{
    return Data ? Data->Index() : -1;
}

// The radio group: a frame of radio buttons, one per option, stacked.
class TRadioGroupX : public QGroupBox {
public:
    explicit TRadioGroupX(QWidget* Parent) : QGroupBox(Parent), FButtons(new QButtonGroup(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->setSpacing(0);
    }
    void AddOption(const QString& Text)
    {
        // A radio caption takes "&" as a mnemonic; doubled it shows as itself.
        auto* button = new QRadioButton(ReplaceEvery(Text, QStringLiteral("&"), QStringLiteral("&&")), this);
        // The id is the number of buttons before this one is added, so ids run 0, 1, 2 and equal
        // the option's position. SetItemIndex, Text and CheckData rely on that.
        FButtons->addButton(button, FButtons->buttons().size());
        layout()->addWidget(button);
    }
    // QButtonGroup gives -1 when no button is checked, which CheckData takes as no answer.
    int ItemIndex() const { return FButtons->checkedId(); }
    void SetItemIndex(int Index)
    {
        // An index without a button is ignored and leaves the current choice as it is.
        if (QAbstractButton* button = FButtons->button(Index))
            button->setChecked(true);
    }
    int Count() const { return static_cast<int>(FButtons->buttons().size()); }
    QString Text(int Index) const
    {
        // Undoes the doubling of AddOption: "R&B" is held as "R&&B" and comes back as "R&B".
        // CheckData needs the plain text, because an enumeration answer is looked up by it.
        QAbstractButton* button = FButtons->button(Index);
        return button ? ReplaceEvery(button->text(), QStringLiteral("&&"), QStringLiteral("&")) : QString();
    }
    QRadioButton* Button(int Index) const { return qobject_cast<QRadioButton*>(FButtons->button(Index)); }

private:
    QButtonGroup* FButtons;
};

// The paint box of the list label: bullets of the lines at 3 × the font size apart.
class TListPaintBox : public QWidget {
public:
    // Items is borrowed and read again at each repaint, so it has to stay alive as long as this
    // widget can paint.
    TListPaintBox(QWidget* Parent, const TStringList* Items, int PointSize)
        : QWidget(Parent), FItems(Items), FPointSize(PointSize)
    {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setFont(font());
        const QFontMetrics metrics(font());
        // drawText takes a baseline, hence the ascent on top of the line offset. At point size 10
        // the lines start at 0, 30 and 60 pixels; Run of the list label sizes the widget with the
        // same factor of 3.
        for (int a = 0; a < FItems->Count(); ++a)
            painter.drawText(25, FPointSize * 3 * a + metrics.ascent(),
                             QStringLiteral("• ") + FItems->Strings(a));
    }

private:
    const TStringList* FItems;
    int FPointSize;
};

} // namespace

// --- TInterfaceTypeWin32ListGenerator ------------------------------------------------------

void TInterfaceTypeWin32ListGenerator::FillSelectList(TEnumeration* AEnumeration, TSelectList& List,
                                                      TVarModel* Current, const QString& Shown)
{
    ::FillSelectList(OptionContext(), AEnumeration, List, Current, Shown);
}

// The "::" picks the free function; without it the name would find this member again. The free
// function leaves read-only data alone, so callers need no check for that.
void TInterfaceTypeWin32ListGenerator::StoreSelection(const TSelectList& List)
{
    ::StoreSelection(OptionContext(), Enumeration(), List);
}

// Forwards to the free function of the same name, which appends one row to Target and leaves the
// rows already there.
void TInterfaceTypeWin32ListGenerator::CopyFirstGraph(TVarModel& Target, TVarModel& Source)
{
    ::CopyFirstGraph(Target, Source);
}

// Fills List so that line i is option i, with the current answer selected. For a graph the options
// are rows of the source dataset, otherwise the values of the enumeration in their own order.
void TInterfaceTypeWin32ListGenerator::FillOptions(TGroup* Group, TSelectList& List)
{
    List.Clear();
    if (IsGraph()) {
        // Declared outside the call so that a dataset which ShownDataset puts in it stays alive
        // while FillSelectList reads it.
        std::unique_ptr<TVarModel> parsed;
        FillSelectList(Enumeration(), List, ShownDataset(Group, parsed), ShownValue(Group));
        return;
    }
    // Left open: without an enumeration no options are shown.
    TEnumeration* enumeration = Enumeration();
    if (!enumeration)
        return;
    for (int i = 0; i < enumeration->Count(); ++i)
        List.Add(enumeration->GetValue(i));
    // The data holds the name of an entry while the list shows its value, so the selection is
    // looked up by name. The index fits the list because one line was added for each entry.
    const int chosen = EnumerationSelection(enumeration, ShownValue(Group));
    if (chosen >= 0)
        List.SetSelected(chosen, true);
}

// The reverse of FillOptions. It uses FData unchecked outside the graph case, so callers have to
// test it first.
void TInterfaceTypeWin32ListGenerator::WriteOption(const TSelectList& Chosen)
{
    if (IsGraph()) {
        StoreSelection(Chosen);
        return;
    }
    TEnumeration* enumeration = Enumeration();
    const int index = Chosen.ItemIndex();
    // No selection, or an index outside the list, becomes an empty text, so Strings is not called
    // with a bad index.
    const QString text = index >= 0 && index < Chosen.Count() ? Chosen.Strings(index) : QString();
    // Turns the shown value back into the name that EnumerationSelection compares with on the next
    // Run.
    FData->SetValue(enumeration ? enumeration->NameByValue(text) : QString());
    FData->SetEditedValue(FData->Value());
}

// --- radio group ---------------------------------------------------------------------------

TInterfaceRadioGroupInput::TInterfaceRadioGroupInput(QScrollArea* Screen)
    : TInterfaceTypeWin32ListGenerator(Screen)
{
    Create();
}

TInterfaceRadioGroupInput::~TInterfaceRadioGroupInput()
{
    Destroy();
}

void TInterfaceRadioGroupInput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("radiogroup");
    FHasInput = true;
}

void TInterfaceRadioGroupInput::DoneGenerator() {}

TInterfaceRequest TInterfaceRadioGroupInput::Run(TGroup* AGroup)
{
    if (WithoutData(QStringLiteral("Radiogroup")))
        return irWait;
    auto* group = new TRadioGroupX(ScreenContent());
    group->setFlat(true);
    // Read once and only used for the height; for a graph the number of option rows is used
    // instead.
    const int entries = Enumeration() ? Enumeration()->Count() : 0;
    PlaceControl(QStringLiteral("rg"), group, AGroup);
    TSelectList options;
    FillOptions(AGroup, options);
    for (int i = 0; i < options.Count(); ++i)
        group->AddOption(options.Strings(i));
    if (options.ItemIndex() >= 0)
        group->SetItemIndex(options.ItemIndex());
    // The width stays as PlaceControl left it. Without a configured height each option takes 21
    // pixels, so four options give 84. GrowScreen comes after this, when the group has its final
    // height.
    group->resize(group->width(), RadioGroupHeight(FHeight, IsGraph() ? options.Count() : entries));
    GrowScreen(group);
    ApplyState(group, AGroup, true);
    Log().AddLog(ltDebug, Format("Radiogroup created for data: %d: %s", ItemIndex(FData), ItemName(FData)));
    return irWait;
}

QString TInterfaceRadioGroupInput::CheckData()
{
    // TRadioGroupX has no Q_OBJECT macro, so qobject_cast could not tell it from a plain
    // QGroupBox; dynamic_cast can.
    auto* group = dynamic_cast<TRadioGroupX*>(FindControl());
    if (!group || !FData)
        return QStringLiteral("Input niet gevonden");
    const int chosen = group->ItemIndex();
    const QString message = RequiredMessage(chosen >= 0);
    // When nothing is chosen the method ends here with or without a message, and the data keeps
    // the value it had.
    if (!message.isEmpty() || chosen < 0)
        return message;
    // Rebuilds the option list from the captions, in button order, so that the chosen id is also
    // the line number that WriteOption and StoreSelection expect.
    TSelectList list;
    for (int i = 0; i < group->Count(); ++i)
        list.Add(group->Text(i));
    list.SetSelected(chosen, true);
    WriteOption(list);
    return QString();
}

void TInterfaceRadioGroupInput::SetData()
{
    // CheckData reads the answer from the control, so it has to run before the control is freed
    // here.
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}

// --- list box ------------------------------------------------------------------------------

TInterfaceListInput::TInterfaceListInput(QScrollArea* Screen) : TInterfaceTypeWin32ListGenerator(Screen)
{
    Create();
}

TInterfaceListInput::~TInterfaceListInput()
{
    Destroy();
}

void TInterfaceListInput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("listbox");
    FHasInput = true;
}

void TInterfaceListInput::DoneGenerator() {}

TInterfaceRequest TInterfaceListInput::Run(TGroup* AGroup)
{
    if (WithoutData(QStringLiteral("List")))
        return irWait;
    auto* list = new QListWidget(ScreenContent());
    // Several lines can only be chosen for a graph, where each selected line becomes a row. An
    // enumeration answer holds one name, so there the list allows one selection.
    list->setSelectionMode(IsGraph() ? QAbstractItemView::MultiSelection
                                     : QAbstractItemView::SingleSelection);
    PlaceControl(QStringLiteral("lb"), list, AGroup);
    TSelectList options;
    FillOptions(AGroup, options);
    AssignToListBox(options, *list);
    list->scrollToTop();
    // Uses the number of items actually in the widget, so it has to follow AssignToListBox. Four
    // items without a configured height give 83 pixels.
    list->resize(list->width(), ListBoxHeight(FHeight, list->count()));
    GrowScreen(list);
    ApplyState(list, AGroup, true);
    Log().AddLog(ltDebug, Format("Listbox created for data: %d: %s", ItemIndex(FData), ItemName(FData)));
    return irWait;
}

QString TInterfaceListInput::CheckData()
{
    auto* list = qobject_cast<QListWidget*>(FindControl());
    if (!list || !FData)
        return QStringLiteral("Input niet gevonden");
    QorAssert(Description() != nullptr, QStringLiteral("TInterfaceListInput.CheckData: no description"));
    TSelectList chosen;
    AssignFromListbox(chosen, *list);
    const QString message = RequiredMessage(chosen.ItemIndex() >= 0);
    // The required message goes first, also for read-only data. An empty selection that is
    // allowed, or read-only data, ends here without writing.
    if (!message.isEmpty() || chosen.ItemIndex() < 0 || IsReadOnly())
        return message;
    WriteOption(chosen);
    return QString();
}

void TInterfaceListInput::SetData()
{
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}

// --- combo box -----------------------------------------------------------------------------

TInterfaceComboboxInput::TInterfaceComboboxInput(QScrollArea* Screen)
    : TInterfaceTypeWin32ListGenerator(Screen)
{
    Create();
}

TInterfaceComboboxInput::~TInterfaceComboboxInput()
{
    Destroy();
}

void TInterfaceComboboxInput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("combobox");
    FHasInput = true;
}

void TInterfaceComboboxInput::DoneGenerator() {}

TInterfaceRequest TInterfaceComboboxInput::Run(TGroup* AGroup)
{
    if (WithoutData(QStringLiteral("Combobox")))
        return irWait;
    auto* combo = new QComboBox(ScreenContent());
    combo->setEditable(false);
    PlaceControl(QStringLiteral("cb"), combo, AGroup);
    TSelectList options;
    FillOptions(AGroup, options);
    for (int i = 0; i < options.Count(); ++i)
        combo->addItem(options.Strings(i));
    // A QComboBox makes its first item current as soon as one is added. Setting the index
    // explicitly, also when it is -1, takes that back, so an unanswered question does not look
    // answered with the first option.
    combo->setCurrentIndex(options.ItemIndex());
    ApplyState(combo, AGroup, false);
    Log().AddLog(ltDebug, Format("Combobox created for data: %d: %s", ItemIndex(FData), ItemName(FData)));
    return irWait;
}

QString TInterfaceComboboxInput::CheckData()
{
    auto* combo = qobject_cast<QComboBox*>(FindControl());
    if (!combo || !FData)
        return QStringLiteral("Input niet gevonden");
    const int chosen = combo->currentIndex();
    const QString message = RequiredMessage(chosen >= 0);
    // Unlike the radio group and the list box, an allowed empty choice does not stop here. It goes
    // on to WriteOption, so an earlier answer is replaced.
    if (!message.isEmpty() || IsReadOnly())
        return message;
    TSelectList list;
    for (int i = 0; i < combo->count(); ++i)
        list.Add(combo->itemText(i));
    // With currentIndex -1 no line is selected and WriteOption receives a list without a choice.
    if (chosen >= 0)
        list.SetSelected(chosen, true);
    WriteOption(list);
    return QString();
}

void TInterfaceComboboxInput::SetData()
{
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}

// --- multi list ----------------------------------------------------------------------------

TInterfaceMultiListInput::TInterfaceMultiListInput(QScrollArea* Screen)
    : TInterfaceTypeWin32ListGenerator(Screen)
{
    Create();
}

TInterfaceMultiListInput::~TInterfaceMultiListInput()
{
    Destroy();
}

void TInterfaceMultiListInput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("multilist");
    FHasInput = true;
}

void TInterfaceMultiListInput::DoneGenerator() {}

// Fills the list with FillSelectList directly instead of through FillOptions, so there is no
// branch for a plain enumeration answer. The matching StoreSelection in CheckData likewise stores
// a dataset.
TInterfaceRequest TInterfaceMultiListInput::Run(TGroup* AGroup)
{
    if (WithoutData(QStringLiteral("MultiList")))
        return irWait;
    auto* list = new QListWidget(ScreenContent());
    // Lets Qt measure one item and use that size for the others, which saves work in long lists.
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    PlaceControl(QStringLiteral("multilist"), list, AGroup);
    TSelectList options;
    std::unique_ptr<TVarModel> parsed;
    FillSelectList(Enumeration(), options, ShownDataset(AGroup, parsed), ShownValue(AGroup));
    AssignToListBox(options, *list);
    list->scrollToTop();
    ApplyState(list, AGroup, true);
    Log().AddLog(ltDebug, Format("MultiList created for data: %d: %s", ItemIndex(FData), ItemName(FData)));
    return irWait;
}

QString TInterfaceMultiListInput::CheckData()
{
    auto* list = qobject_cast<QListWidget*>(FindControl());
    if (!list || !FData)
        return QStringLiteral("Input niet gevonden");
    QorAssert(Description() != nullptr, QStringLiteral("TInterfaceMultiListInput.CheckData: no description"));
    TSelectList chosen;
    AssignFromListbox(chosen, *list);
    // A selected item answers the question, not a focused one.
    const QString message = RequiredMessage(chosen.ItemIndex() >= 0);
    if (!message.isEmpty())
        return message;
    // An empty selection that is allowed is stored too, so clearing the lines also clears an
    // earlier answer. Read-only data is skipped inside StoreSelection.
    StoreSelection(chosen);
    return QString();
}

void TInterfaceMultiListInput::SetData()
{
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}

// --- check multi list ----------------------------------------------------------------------

TInterfaceCheckMultiListInput::TInterfaceCheckMultiListInput(QScrollArea* Screen)
    : TInterfaceTypeWin32ListGenerator(Screen)
{
    Create();
}

TInterfaceCheckMultiListInput::~TInterfaceCheckMultiListInput()
{
    Destroy();
}

void TInterfaceCheckMultiListInput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("checkmultilist");
    FHasInput = true;
    // The flag tells the click handler whether the check box has already toggled the item. It
    // starts false, so the first click on a text toggles.
    FDoNotChangeAnyMore = false;
}

void TInterfaceCheckMultiListInput::DoneGenerator() {}

TInterfaceRequest TInterfaceCheckMultiListInput::Run(TGroup* AGroup)
{
    if (WithoutData(QStringLiteral("MultiList")))
        return irWait;
    auto* list = new QListWidget(ScreenContent());
    PlaceControl(QStringLiteral("checkmultilist"), list, AGroup);
    std::unique_ptr<TVarModel> parsed;
    // Row i of the result becomes item i of the widget. CheckData collects the checks in that
    // order and StoreChecks writes them back by position, so the items must not be sorted or
    // filtered in between.
    const TCheckRows rows = CheckMultiRows(ShownDataset(AGroup, parsed), FElements);
    for (int i = 0; i < rows.Texts.size(); ++i) {
        // Passing the list as parent also appends the item, so no addItem follows.
        auto* item = new QListWidgetItem(rows.Texts[i], list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(rows.Checked[i] ? Qt::Checked : Qt::Unchecked);
    }
    list->scrollToTop();
    // A click on the check box toggles it and sets the flag; a click on the text toggles the
    // item on mouse-up.
    QObject::connect(list, &QListWidget::itemChanged, list,
                     [this](QListWidgetItem*) { FDoNotChangeAnyMore = true; });
    // Connected after the rows are filled, so that setting the first check states does not raise
    // the flag. A click on the check box gives itemChanged first and then itemClicked, which finds
    // the flag set and does not toggle a second time.
    QObject::connect(list, &QListWidget::itemClicked, list, [this](QListWidgetItem* Item) {
        if (!FDoNotChangeAnyMore && Item)
            Item->setCheckState(Item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // Reset last, because the setCheckState above fires itemChanged itself and raises the flag
        // again. Reset any earlier, it would stay raised and the next click on a text would do
        // nothing.
        FDoNotChangeAnyMore = false;
    });
    ApplyState(list, AGroup, true);
    Log().AddLog(ltDebug,
                 Format("CheckMultiList created for data: %d: %s", ItemIndex(FData), ItemName(FData)));
    return irWait;
}

QString TInterfaceCheckMultiListInput::CheckData()
{
    auto* list = qobject_cast<QListWidget*>(FindControl());
    if (!list || !FData)
        return QStringLiteral("Input niet gevonden");
    QorAssert(Description() != nullptr,
              QStringLiteral("TInterfaceCheckMultiListInput.CheckData: no description"));
    QList<bool> checked;
    bool any = false;
    for (int i = 0; i < list->count(); ++i) {
        checked << (list->item(i)->checkState() == Qt::Checked);
        any = any || checked.last();
    }
    // The checks are stored before the required test, so they are in the data even when a message
    // is returned.
    StoreChecks(FData, FElements, checked);
    return RequiredMessage(any);
}

void TInterfaceCheckMultiListInput::SetData()
{
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}

// --- list label ----------------------------------------------------------------------------

TInterfaceMultiListLabel::TInterfaceMultiListLabel(QScrollArea* Screen)
    : TInterfaceTypeWin32ListGenerator(Screen)
{
    Create();
}

TInterfaceMultiListLabel::~TInterfaceMultiListLabel()
{
    Destroy();
}

void TInterfaceMultiListLabel::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("listlabel");
    // The label takes no answer; CheckData accepts it without looking at the control.
    FHasInput = false;
    FMyItems = std::make_unique<TStringList>();
    FPaintBox = nullptr;
}

void TInterfaceMultiListLabel::DoneGenerator()
{
    // Only the handler's own lines go. Labels already on the screen paint from their own copies.
    FMyItems.reset();
}

TInterfaceRequest TInterfaceMultiListLabel::Run(TGroup* AGroup)
{
    // The lines live in the handler; each list label keeps its own copy so that an
    // earlier one still paints after the next question was loaded.
    auto* scrollBox = new QScrollArea(ScreenContent());
    scrollBox->setFrameShape(QFrame::NoFrame);
    // The paint box is as wide as the box; only its height scrolls.
    scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PlaceControl(QStringLiteral("scrollbox"), scrollBox, AGroup);
    // Allocated separately because the paint box keeps only a pointer to it. It is deleted on the
    // destroyed signal, which comes when the TListPaintBox part is already gone and can no longer
    // paint from it.
    auto* lines = new TStringList;
    FMyItems->Clear();
    if (IsGraph()) {
        TSelectList options;
        // Only the texts are used, so no enumeration, current dataset or shown value is passed.
        // Without an enumeration FillSelectList goes straight to the source dataset.
        FillSelectList(nullptr, options, nullptr, QString());
        for (int i = 0; i < options.Count(); ++i)
            FMyItems->Add(options.Strings(i));
    }
    *lines = *FMyItems;
    // Falls back to 10 for an unset font size; at 0 the lines would be painted over each other and
    // the box would have no height.
    const int pointSize = FFont.Size() > 0 ? FFont.Size() : 10;
    auto* paintBox = new TListPaintBox(ScreenContent(), lines, pointSize);
    PlaceControl(QStringLiteral("paintbox"), paintBox, AGroup);
    paintBox->setProperty("Tag", 0);
    QPalette palette = paintBox->palette();
    // paintEvent fills its background with the Window colour of the palette, so this makes the
    // label blend in with the screen.
    palette.setColor(QPalette::Window, ScreenColor());
    paintBox->setPalette(palette);
    paintBox->setAutoFillBackground(true);
    scrollBox->setWidget(paintBox);
    // The paint box has to keep the size set below. If the area resized it to the viewport, longer
    // lists would be cut off instead of scrolled.
    scrollBox->setWidgetResizable(false);
    paintBox->move(0, 0);
    // The height follows the spacing in paintEvent: four lines at size 10 give 120 pixels. The
    // viewport width is used, so this has to come after the scroll box is placed.
    paintBox->resize(scrollBox->viewport()->width(), pointSize * lines->Count() * 3);
    // The copy of the lines goes with the paint box.
    QObject::connect(paintBox, &QObject::destroyed, [lines] { delete lines; });
    FScrollBox = scrollBox;
    FPaintBox = paintBox;
    Log().AddLog(ltDebug, Format("listlabel created: %s", FName));
    return irWait;
}

QString TInterfaceMultiListLabel::CheckData()
{
    return QString();
}

void TInterfaceMultiListLabel::SetData()
{
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}
