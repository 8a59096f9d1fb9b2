/*
 * Supplies the question widgets that a stock Qt control does not cover: a grid of radio buttons
 * with one choice per row, a link label, a picture or animation with an optional link, and the
 * copying between a select list and a list box. The grid keeps its captions and chosen columns
 * apart from its buttons, so the lists are filled first and Draw then builds the buttons from
 * them. A click updates the stored column before the owner's callback runs. Label and picture
 * clicks go to the owner's handler if set, otherwise to OpenLink, which uses one opener shared by
 * the whole program.
 */
#include "enginebinding/screens/uQuestionControls.h"

#include "common/Exception.h"
#include "common/SysUtils.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "enginebinding/screens/uInterfacesWin32Rules.h"
#include "enginebinding/screens/uSelectList.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QEvent>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A function-local static is built on first use, so the opener can be set or called at any moment
// without depending on initialisation order.
TLinkOpener& Opener()
{
    static TLinkOpener opener;
    return opener;
}

// The chosen column of a row, kept as the line's object.
class TChosenColumn : public TObject {
public:
    explicit TChosenColumn(int Column) : Value(Column) {}
    // Zero-based index into FCheckList. A value outside that range, such as -1, checks no button
    // when the rows are drawn.
    int Value;
};

} // namespace

// Replaces the opener for every later OpenLink call; an empty one brings back QDesktopServices.
void SetLinkOpener(TLinkOpener Value)
{
    Opener() = std::move(Value);
}

// Returns true when the opener reports success. A blank link returns false without a log entry,
// while a refused link and a failed opening are both logged as errors.
bool OpenLink(const QString& Link, const QString& DefaultDir)
{
    if (Link.trimmed().isEmpty())
        return false;
    const QString target = LinkTarget(Link, DefaultDir);
    if (target.isEmpty()) {
        Log().AddLog(ltError, Format("Link '%s' refused: only web addresses and documents in the case's "
                                     "document folder are opened",
                                     Link));
        return false;
    }
    // The opener gets the target that LinkTarget returned, not the link text as it was passed in.
    const bool opened = Opener() ? Opener()(target) : QDesktopServices::openUrl(QUrl(target));
    if (!opened)
        Log().AddLog(ltError, Format("Could not open link '%s'", target));
    return opened;
}

// --- TMultiRadioGroupList ------------------------------------------------------------------

TMultiRadioGroupList::TMultiRadioGroupList(QWidget* Owner) : QFrame(Owner) {}

TMultiRadioGroupList::~TMultiRadioGroupList() = default;

void TMultiRadioGroupList::AddItem(const QString& Caption, int Column)
{
    FInternalList.AddObject(Caption, new TChosenColumn(Column));
}

// Throws unless Index names an existing row. With 3 rows, index 3 gives "Index out of bounds (3 >
// 2)"; an empty list rejects every index.
void TMultiRadioGroupList::CheckIndex(int Index) const
{
    if (Index < 0)
        throw Exception(Format("Index out of bounds (%d < 0)", Index));
    if (Index >= Count())
        throw Exception(Format("Index out of bounds (%d > %d)", Index, Count() - 1));
}

// A row without a stored column object reads as -1, the same as no choice.
int TMultiRadioGroupList::GetValues(int Index) const
{
    CheckIndex(Index);
    const auto* chosen = static_cast<const TChosenColumn*>(FInternalList.Objects(Index));
    return chosen ? chosen->Value : -1;
}

// Stores the column first and then checks the matching button, if Draw has made it. Buttons lie
// row by row in one list: with 3 columns, row 2 and value 1 give position 2 * 3 + 1 = 7. Checking
// a button that was off emits toggled, so the owner's click callback runs here too.
void TMultiRadioGroupList::SetValues(int Index, int Value)
{
    CheckIndex(Index);
    if (auto* chosen = static_cast<TChosenColumn*>(FInternalList.Objects(Index)))
        chosen->Value = Value;
    else
        FInternalList.SetObjects(Index, new TChosenColumn(Value));
    const int columns = FCheckList.Count();
    const int position = Index * columns + Value;
    if (Value >= 0 && Value < columns && position < FRadioButtonList.size())
        FRadioButtonList[position]->setChecked(true);
}

// Removes the widgets but keeps the captions, the columns and the choices, so Draw can build the
// grid again. The two button lists are emptied along with the panels because those panels own the
// buttons, and the null pointers tell the other methods that nothing is drawn.
void TMultiRadioGroupList::Clear()
{
    FRadioButtonList.clear();
    FClickAllButtons.clear();
    delete FClickAllPanel;
    delete FScrollbox;
    FClickAllPanel = nullptr;
    FScrollbox = nullptr;
}

void TMultiRadioGroupList::PassMouse(QWidget* Control)
{
    Control->installEventFilter(this);
}

// Reports presses and releases of the watched controls to the owner without consuming them: the
// base class returns false, so a radio button still reacts to the mouse itself.
bool TMultiRadioGroupList::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonPress && FOnMyMouseDown)
        FOnMyMouseDown(Watched, static_cast<QMouseEvent*>(Event));
    else if (Event->type() == QEvent::MouseButtonRelease && FOnMyMouseUp)
        FOnMyMouseUp(Watched, static_cast<QMouseEvent*>(Event));
    return QFrame::eventFilter(Watched, Event);
}

void TMultiRadioGroupList::Draw()
{
    // Keeps resizeEvent from placing buttons while the grid is half built; DoResize runs once at
    // the end instead.
    FDrawing = true;
    Clear();
    // The layout survives Clear, so a second Draw reuses it; deleted widgets drop out of it by
    // themselves.
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    if (!layout) {
        layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

    FClickAllPanel = new QFrame(this);
    FClickAllPanel->setObjectName(QStringLiteral("ClickAllPanel"));
    // 18 high, or as high as its buttons need with this font.
    FClickAllPanel->setFixedHeight(qMax(18, QRadioButton(QStringLiteral("X")).sizeHint().height() + 2));
    PassMouse(FClickAllPanel);
    for (int c = 0; c < FCheckList.Count(); ++c) {
        // Qt reads a single "&" in a button text as a shortcut mark, so it is doubled to show as a
        // plain character.
        auto* button = new QRadioButton(
            ReplaceEvery(FCheckList.Strings(c), QStringLiteral("&"), QStringLiteral("&&")), FClickAllPanel);
        // DoResize reads this tag back to find the column the button stands above.
        button->setProperty("Tag", c);
        button->move(0, 2);
        button->adjustSize();
        PassMouse(button);
        // Uses clicked rather than toggled, so pressing a header button that is already on applies
        // its column to all rows again.
        connect(button, &QRadioButton::clicked, this, [this, c] { ClickAll(c); });
        FClickAllButtons << button;
    }
    layout->addWidget(FClickAllPanel);

    FScrollbox = new QScrollArea(this);
    FScrollbox->setFrameShape(QFrame::NoFrame);
    // The scroll area leaves the size of its content alone, which is why the rows are given their
    // width by hand here and in DoResize.
    FScrollbox->setWidgetResizable(false);
    FScrollbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has no parent yet; setWidget below hands it to the scroll area, which deletes it together
    // with the rows.
    auto* rows = new QWidget;
    const int columns = FCheckList.Count();
    for (int r = 0; r < Count(); ++r) {
        // Each row below the earlier ones.
        auto* row = new QFrame(rows);
        row->setGeometry(0, r * 25, width(), 25);
        row->setProperty("Tag", r);
        PassMouse(row);
        auto* caption = new QLabel(u' ' + FInternalList.Strings(r), row);
        caption->setTextFormat(Qt::PlainText);
        caption->move(0, 4);
        caption->setObjectName(QStringLiteral("caption"));
        const int chosen = GetValues(r);
        for (int c = 0; c < columns; ++c) {
            // Radio buttons with the same parent exclude each other, so giving each row its own
            // frame is what allows one choice per row.
            auto* button = new QRadioButton(row);
            button->setProperty("Tag", c);
            // Set before the signal is connected, so restoring a stored choice does not count as a
            // click.
            button->setChecked(c == chosen);
            button->move(0, 4);
            button->adjustSize();
            PassMouse(button);
            // toggled also fires for the button that loses its check; that half is ignored, so one
            // change of choice gives one call.
            connect(button, &QRadioButton::toggled, this, [this, button](bool On) {
                if (On)
                    RadioButtonClick(button);
            });
            FRadioButtonList << button;
        }
    }
    rows->resize(width(), Count() * 25);
    FScrollbox->setWidget(rows);
    layout->addWidget(FScrollbox);
    layout->activate();
    FDrawing = false;
    DoResize();
}

// Captions take the left half and the columns share the rest. At width 400 with 4 columns, first
// is 200 and step is 50, so the buttons stand at 200, 250, 300 and 350. Without columns it returns
// early, which also avoids dividing by zero.
void TMultiRadioGroupList::DoResize()
{
    const int columns = FCheckList.Count();
    if (columns == 0)
        return;
    const int first = width() / 2;
    const int step = (width() - first) / columns;
    for (int k = 0; k < FRadioButtonList.size(); ++k)
        FRadioButtonList[k]->move(first + (k % columns) * step, FRadioButtonList[k]->y());
    for (QRadioButton* button : FClickAllButtons)
        button->move(first + (button->property("Tag").toInt() % columns) * step, button->y());
    if (FScrollbox && FScrollbox->widget()) {
        QWidget* rows = FScrollbox->widget();
        rows->resize(width(), Count() * 25);
        for (QObject* child : rows->children())
            if (auto* row = qobject_cast<QFrame*>(child))
                row->resize(rows->width(), 25);
        for (QLabel* caption : rows->findChildren<QLabel*>(QStringLiteral("caption")))
            caption->resize(qMax(1, first), 17);
    }
}

void TMultiRadioGroupList::resizeEvent(QResizeEvent* Event)
{
    QFrame::resizeEvent(Event);
    if (!FDrawing)
        DoResize();
}

// Turns the button's position in the list back into row and column: with 3 columns, position 7 is
// row 2, column 1. The choice is stored before the callback runs, so the owner already reads the
// new value through GetValues. A button not in the list is ignored.
void TMultiRadioGroupList::RadioButtonClick(QRadioButton* Button)
{
    const int columns = FCheckList.Count();
    const int p = static_cast<int>(FRadioButtonList.indexOf(Button));
    if (p < 0 || columns == 0)
        return;
    if (auto* chosen = static_cast<TChosenColumn*>(FInternalList.Objects(p / columns)))
        chosen->Value = p % columns;
    else
        FInternalList.SetObjects(p / columns, new TChosenColumn(p % columns));
    if (FOnRadioButtonClick)
        FOnRadioButtonClick(Button);
}

// Gives every row the same column. setChecked reaches RadioButtonClick through toggled, but emits
// nothing on a button already checked, hence the direct call; either way the owner's callback runs
// once per row.
void TMultiRadioGroupList::ClickAll(int Column)
{
    const int columns = FCheckList.Count();
    for (int k = 0; k < FRadioButtonList.size(); ++k)
        if (k % columns == Column) {
            // Checking counts as the button's click, also when it was checked already.
            if (FRadioButtonList[k]->isChecked())
                RadioButtonClick(FRadioButtonList[k]);
            else
                FRadioButtonList[k]->setChecked(true);
        }
}

QColor TMultiRadioGroupList::ClickAllPanelColor() const
{
    return FClickAllPanel ? FClickAllPanel->palette().color(QPalette::Window) : QColor(Qt::white);
}

// Has no effect until Draw has made the panel, and each Draw makes a new one, so the colour has to
// be set after drawing.
void TMultiRadioGroupList::SetClickAllPanelColor(const QColor& Value)
{
    if (!FClickAllPanel)
        return;
    QPalette palette = FClickAllPanel->palette();
    palette.setColor(QPalette::Window, Value);
    FClickAllPanel->setPalette(palette);
    // Without this a child widget does not paint its own window colour and the parent would show
    // through.
    FClickAllPanel->setAutoFillBackground(true);
}

// --- TURLLabel -----------------------------------------------------------------------------

TURLLabel::TURLLabel(QWidget* Owner) : QLabel(Owner)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    // Markup in the caption is shown as typed instead of being rendered.
    setTextFormat(Qt::PlainText);
}

void TURLLabel::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(Event);
        return;
    }
    if (FOnLeftMouseClick)
        FOnLeftMouseClick(this);
    else
        OpenLink(FURL, FDefaultDir);
}

// --- TURLImage -----------------------------------------------------------------------------

TURLImage::TURLImage(QWidget* Owner) : QFrame(Owner)
{
    setFrameShape(QFrame::NoFrame);
    setCursor(Qt::ArrowCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FImage = new QLabel(this);
    FImage->setObjectName(QStringLiteral("Image"));
    FImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FImage->setCursor(Qt::ArrowCursor);
    // The label covers the frame and receives the mouse events, so the frame has to watch it to
    // notice clicks.
    FImage->installEventFilter(this);
    layout->addWidget(FImage);
}

TURLImage::~TURLImage()
{
    // The label shows frames of the movie; stop it before either goes.
    if (FMovie)
        FMovie->stop();
}

void TURLImage::SetURL(const QString& Value)
{
    FURL = Value;
    const Qt::CursorShape shape = FURL.trimmed().isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor;
    setCursor(shape);
    // The label has a cursor of its own, which would hide a change made on the frame alone.
    FImage->setCursor(shape);
}

bool TURLImage::DrawBorder() const
{
    return frameShape() == QFrame::Box;
}

void TURLImage::SetDrawBorder(bool Value)
{
    setFrameShape(Value ? QFrame::Box : QFrame::NoFrame);
}

// Bytes that do not decode as an image return false and leave the label as it was.
bool TURLImage::SetPicture(const QByteArray& Bytes)
{
    const QImage image = QImage::fromData(Bytes);
    if (image.isNull())
        return false;
    FImage->setPixmap(QPixmap::fromImage(image));
    return true;
}

bool TURLImage::SetAnimation(const QByteArray& Bytes)
{
    // QMovie reads frames from the buffer while it plays, so the bytes are kept in a member
    // instead of being left to the caller's array.
    FMovieBytes = std::make_unique<QByteArray>(Bytes);
    auto buffer = new QBuffer(FMovieBytes.get(), this);
    auto movie = std::make_unique<QMovie>(buffer, QByteArrayLiteral("gif"));
    if (!movie->isValid())
        return false;
    FMovie = std::move(movie);
    QMovie* m = FMovie.get();
    // Once through, then the last frame stays.
    connect(m, &QMovie::frameChanged, this, [m](int Frame) {
        // Frames count from 0: with 5 frames the movie pauses at frame 4. A frameCount of 0 means
        // the count is unknown, and then the movie is not paused here.
        if (m->frameCount() > 0 && Frame >= m->frameCount() - 1)
            m->setPaused(true);
    });
    FImage->setMovie(m);
    m->start();
    return true;
}

bool TURLImage::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FImage) {
        if (Event->type() == QEvent::MouseButtonPress && FOnMyMouseDown)
            FOnMyMouseDown(FImage, static_cast<QMouseEvent*>(Event));
        if (Event->type() == QEvent::MouseButtonRelease) {
            if (FOnMyMouseUp)
                FOnMyMouseUp(FImage, static_cast<QMouseEvent*>(Event));
            // The link follows on release of the left button, after the owner's mouse-up callback,
            // and only if the pointer is still over the label; dragging off it before letting go
            // cancels the click.
            if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton &&
                FImage->rect().contains(static_cast<QMouseEvent*>(Event)->position().toPoint()))
                ImageClick();
        }
    }
    return QFrame::eventFilter(Watched, Event);
}

// An owner's handler takes precedence and also runs when no URL is set.
void TURLImage::ImageClick()
{
    if (FOnLeftMouseClick)
        FOnLeftMouseClick(this);
    else if (!FURL.trimmed().isEmpty())
        OpenLink(FURL, FDefaultDir);
}

// --- select list and list box --------------------------------------------------------------

void AssignFromListbox(TSelectList& List, const QListWidget& ListBox)
{
    List.Clear();
    for (int i = 0; i < ListBox.count(); ++i)
        List.Add(ListBox.item(i)->text());
    for (int i = 0; i < ListBox.count(); ++i)
        if (ListBox.item(i)->isSelected())
            List.SetSelected(i, true);
}

void AssignToListBox(const TSelectList& List, QListWidget& ListBox)
{
    ListBox.clear();
    ListBox.addItems(List.ToQStringList());
    ListBox.clearSelection();
    // Setting the current row can change the selection, so it comes before the stored positions
    // are selected. Positions outside the list box are skipped.
    ListBox.setCurrentRow(-1);
    for (int p : List.SelectedList())
        if (p >= 0 && p < ListBox.count())
            ListBox.item(p)->setSelected(true);
}
