// The handler base of the question renderer and its kinds without option lists.
#include "enginebinding/screens/uInterfacesWin32.h"

#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/dmGroups.h"
#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/controls/uColors.h"
#include "common/controls/uNumEdit.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "enginebinding/screens/uQuestionControls.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

namespace {

// Accepts a null item and yields an empty string, so log lines and messages can be built without
// testing FData first.
QString ItemName(const TData* Data)
{
    return Data ? Data->Name() : QString();
}

// -1 stands for "no data item", since a real item may have index 0.
int ItemIndex(const TData* Data)
{
    return Data ? Data->Index() : -1;
}

} // namespace

// --- TInterfaceTypeWin32Generator ----------------------------------------------------------

TInterfaceTypeWin32Generator::TInterfaceTypeWin32Generator(QScrollArea* Screen) : FAScreen(Screen)
{
    QorAssert(Screen != nullptr, QStringLiteral("Screen must be assigned"));
    // The handlers registered together share one Screen, so only the first one constructed finds
    // it without a widget and makes the content; the others reuse it. Resizing by the scroll area
    // is switched off because GrowScreen sets the content's size itself, starting from 1 x 1.
    if (!Screen->widget()) {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("ScreenContent"));
        content->resize(1, 1);
        Screen->setWidget(content);
        Screen->setWidgetResizable(false);
    }
}

TInterfaceTypeWin32Generator::~TInterfaceTypeWin32Generator() = default;

QWidget* TInterfaceTypeWin32Generator::ScreenContent() const
{
    return FAScreen->widget();
}

// Looks only at the direct children of the content widget, which is why PlaceControl makes sure a
// control is parented there.
QWidget* TInterfaceTypeWin32Generator::FindControl() const
{
    for (QObject* child : ScreenContent()->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // The isValid test matters for tag 0: a widget without a Tag property returns an invalid
        // variant, whose toInt is also 0 and would match.
        if (widget && widget->property("Tag").isValid() && widget->property("Tag").toInt() == FUniqueTag)
            return widget;
    }
    return nullptr;
}

// Deletes at once instead of through deleteLater, so the next FindControl no longer sees the
// control. Without a control this does nothing. FUniqueTag must still be that of the question
// meant.
void TInterfaceTypeWin32Generator::FreeControl()
{
    delete FindControl();
}

void TInterfaceTypeWin32Generator::DeleteInput()
{
    FreeControl();
}

void TInterfaceTypeWin32Generator::ClearOutput()
{
    // The search starts again after each deletion, because deleting a widget changes the children
    // list that the inner loop walks. Children that are not widgets are passed over and stay.
    while (true) {
        QWidget* first = nullptr;
        for (QObject* child : ScreenContent()->children())
            if ((first = qobject_cast<QWidget*>(child)))
                break;
        if (!first)
            break;
        delete first;
    }
    // GrowScreen never shrinks the content, so the size has to be reset here; otherwise the scroll
    // range of the old questions would remain.
    ScreenContent()->resize(1, 1);
}

QFont TInterfaceTypeWin32Generator::QuestionFont() const
{
    QFont font;
    font.setFamilies(FontFamilies(FFont.Name()));
    // A pixel size makes the text follow FPixelsPerInch; a point size would be scaled by Qt with
    // the resolution of the screen instead.
    font.setPixelSize(FontPixelSize(FFont.Size(), FPixelsPerInch));
    font.setBold(FFont.Style().Contains(fsBold));
    font.setItalic(FFont.Style().Contains(fsItalic));
    font.setUnderline(FFont.Style().Contains(fsUnderline));
    font.setStrikeOut(FFont.Style().Contains(fsStrikeOut));
    return font;
}

QColor TInterfaceTypeWin32Generator::ScreenColor() const
{
    return ScreenContent()->palette().color(ScreenContent()->backgroundRole());
}

// QRect::right() is left + width - 1, so adding 11 leaves a margin of 10 pixels. A control at left
// 20 with width 100 has right 119 and asks for a content width of 130. The maximum with the
// present size keeps room for controls placed earlier.
void TInterfaceTypeWin32Generator::GrowScreen(QWidget* Control)
{
    QWidget* content = ScreenContent();
    const QRect r = Control->geometry();
    content->resize(qMax(content->width(), r.right() + 11), qMax(content->height(), r.bottom() + 11));
}

// The common step of the Run methods: it gives a new control its position, identity, font and hint
// and makes it visible. Fleft, FTop, FWidth and FHeight are read here, so a Run that adjusts them
// must do so before the call. A font set on the control earlier is overwritten.
void TInterfaceTypeWin32Generator::PlaceControl(const QString& Prefix, QWidget* Control, TGroup* Group)
{
    // Comes first, so that a Run which reads the shown value after placing its control works with
    // the prepared value. Earlier groups are only displayed and skip this.
    if (IsCurrent(Group))
        PrepareDataValue();
    const TPlacement p = PlaceRect(Fleft, FTop, FWidth, FHeight, Group ? Group->VerticalDelta() : 0);
    Control->setObjectName(ControlName(Prefix, FUniqueTag));
    // This property is the link between Run and the later calls: CheckData and FreeControl reach
    // the control only through its tag.
    Control->setProperty("Tag", FUniqueTag);
    // Reparenting hides a widget and resets its window flags, so it is done only when the parent
    // differs.
    if (Control->parentWidget() != ScreenContent())
        Control->setParent(ScreenContent());
    Control->setGeometry(p.Left, p.Top, p.Width, p.Height);
    Control->setFont(QuestionFont());
    if (!FHint.isEmpty())
        Control->setToolTip(InsertVariables(FHint, false, Group ? Group->GetNode() : nullptr));
    // Must follow setGeometry, as the needed size is taken from the control's geometry.
    GrowScreen(Control);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    Control->show();
}

// A null Group counts as not current and therefore gives the edited value. CheckData stores an
// accepted answer as the edited value too, so that the question still shows it once its group is
// no longer the current one.
QString TInterfaceTypeWin32Generator::ShownValue(TGroup* Group) const
{
    if (!FData)
        return QString();
    return IsCurrent(Group) ? FData->Value() : FData->EditedValue();
}

// Ownership differs by case: in the current group the model stays with the data item and Parsed is
// left untouched, otherwise Parsed owns the result. The caller must keep Parsed alive as long as
// it uses the returned pointer, and must expect null without a data item.
TVarModel* TInterfaceTypeWin32Generator::ShownDataset(TGroup* Group, std::unique_ptr<TVarModel>& Parsed) const
{
    if (!FData)
        return nullptr;
    if (IsCurrent(Group))
        return FData->VarModel();
    Parsed = StringToVarModel(FData->EditedValue());
    return Parsed.get();
}

void TInterfaceTypeWin32Generator::ApplyState(QWidget* Control, TGroup* Group, bool Sunken)
{
    const bool enabled = !IsReadOnly() && IsCurrent(Group);
    Control->setEnabled(enabled);
    QPalette palette = Control->palette();
    // The colour is chosen from one palette group but written with the setColor overload that
    // fills all groups, so it holds whether Qt draws the widget as active, inactive or disabled.
    const QColor text = enabled ? palette.color(QPalette::Active, QPalette::WindowText)
                                : palette.color(QPalette::Disabled, QPalette::Text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::WindowText, text);
    Control->setPalette(palette);
    if (!Sunken)
        return;
    // QLineEdit is not a QFrame and has only a frame switch, so it loses its frame when disabled;
    // controls derived from QFrame, such as the memo, change from sunken to plain.
    if (auto* edit = qobject_cast<QLineEdit*>(Control))
        edit->setFrame(enabled);
    else if (auto* frame = qobject_cast<QFrame*>(Control))
        frame->setFrameShadow(enabled ? QFrame::Sunken : QFrame::Plain);
}

// Variables are inserted first, so line break marks that arrive inside a variable's value go
// through ExpandNewLines as well.
QString TInterfaceTypeWin32Generator::ExpandText(const QString& Text, TGroup* Group)
{
    return ExpandNewLines(InsertVariables(Text, false, Group ? Group->GetNode() : nullptr));
}

// The Run methods that need data call this before they create a widget, so an early return leaves
// nothing on the screen.
bool TInterfaceTypeWin32Generator::WithoutData(const QString& Word)
{
    if (FData)
        return false;
    UserInteraction().MessageDlg(Format("%s zonder data!", Word), mtError, {mbOK});
    return true;
}

TOptionContext TInterfaceTypeWin32Generator::OptionContext() const
{
    TOptionContext context;
    context.Data = FData;
    // The handler's own case takes precedence; the case of the data item is the fallback, and both
    // may be absent.
    context.DataCase = FDataCase ? FDataCase : (FData ? FData->DataCase() : nullptr);
    context.Bron = FBron;
    context.Elements = FElements;
    context.Name = FName;
    return context;
}

// An empty result means the answer is accepted, which is also the outcome without a description.
// The check box passes its checked state as Answered, so a required check box has to be ticked.
QString TInterfaceTypeWin32Generator::RequiredMessage(bool Answered) const
{
    if (Answered || !Description() || !Description()->NotNull())
        return QString();
    return Format("Value of %s may not be empty", ItemName(FData));
}

// --- edit ----------------------------------------------------------------------------------

TInterfaceStringInput::TInterfaceStringInput(QScrollArea* Screen) : TInterfaceTypeWin32Generator(Screen)
{
    // Called from the concrete class because virtual calls made while a base constructor runs do
    // not reach the overrides of a derived class; only from here on can InitGenerator resolve to
    // this class.
    Create();
}

TInterfaceStringInput::~TInterfaceStringInput()
{
    // The counterpart of Create: it has to run in this destructor, since DoneGenerator of this
    // class can no longer be reached once the base destructor has started.
    Destroy();
}

void TInterfaceStringInput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("edit");
    // True for the kinds whose control takes an answer; label, link label and picture set it to
    // false.
    FHasInput = true;
}

void TInterfaceStringInput::DoneGenerator() {}

TInterfaceRequest TInterfaceStringInput::Run(TGroup* AGroup)
{
    if (WithoutData(QStringLiteral("edit")))
        return irWait;
    auto* edit = new QLineEdit(ScreenContent());
    const int length = Description() ? Description()->InputLength() : 0;
    // 32767 is the default limit of QLineEdit and applies when the description gives no positive
    // length. The limit is set before setText, which cuts the text to it.
    edit->setMaxLength(length > 0 ? length : 32767);
    PlaceControl(QStringLiteral("edit"), edit, AGroup);
    Log().AddLog(ltDebug, Format("Edit %s", edit->objectName()));
    QString shown = ShownValue(AGroup);
    // IsNumber is true only with a description, so Description() needs no further test here.
    if (IsNumber())
        shown = EditNumberText(shown, Description()->Precision(),
                               FDataCase ? FDataCase->FormatSettings() : FormatSettings());
    edit->setText(shown);
    // setText leaves the cursor at the end, which would scroll a long value to its tail; position
    // 0 shows its beginning.
    edit->setCursorPosition(0);
    ApplyState(edit, AGroup, true);
    Log().AddLog(ltDebug, Format("Edit %s created for data: %d: %s", edit->objectName(), ItemIndex(FData),
                                 ItemName(FData)));
    return irWait;
}

// Without a control for this tag there is nothing to check and the answer passes. A rejected text
// is not stored: the data item keeps its old value while the control keeps what was typed, so it
// can be corrected.
QString TInterfaceStringInput::CheckData()
{
    auto* edit = qobject_cast<QLineEdit*>(FindControl());
    if (!edit)
        return QString();
    QorAssert(FData != nullptr, QStringLiteral("TInterfaceStringInput.CheckData: no data"));
    const QString text = edit->text();
    const QString message = ValidateInputValue(text, nullptr);
    if (message.isEmpty()) {
        FData->SetValue(text);
        FData->SetEditedValue(text);
    }
    return message;
}

// The control is deleted here, so CheckData must have taken the answer before; what is still only
// in the control is lost.
void TInterfaceStringInput::SetData()
{
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}

// --- memo ----------------------------------------------------------------------------------

TInterfaceMemoInput::TInterfaceMemoInput(QScrollArea* Screen) : TInterfaceTypeWin32Generator(Screen)
{
    Create();
}

TInterfaceMemoInput::~TInterfaceMemoInput()
{
    Destroy();
}

void TInterfaceMemoInput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("memo");
    FHasInput = true;
}

void TInterfaceMemoInput::DoneGenerator() {}

TInterfaceRequest TInterfaceMemoInput::Run(TGroup* AGroup)
{
    if (WithoutData(QStringLiteral("Memo")))
        return irWait;
    auto* memo = new QPlainTextEdit(ScreenContent());
    PlaceControl(QStringLiteral("memo"), memo, AGroup);
    Log().AddLog(ltDebug, Format("Memo %s", memo->objectName()));
    QString text = ExpandText(ShownValue(AGroup), AGroup);
    // Follows the expansion, so that line breaks brought in by variables are converted too.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Set before the length handler is connected, so the limit acts on later changes and not on
    // this first text.
    memo->setPlainText(text);
    const int length = Description() ? Description()->InputLength() : 0;
    if (length > 0) {
        // The platform edit has no length limit; typing or a paste beyond it is cut.
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, length] {
            const QString all = memo->toPlainText();
            if (all.size() <= length)
                return;
            QTextCursor cursor = memo->textCursor();
            // The position is read before setPlainText, which resets the cursor. With a limit of
            // 10, a paste that makes 14 characters and leaves the cursor at 14 is cut to 10 with
            // the cursor at 10.
            const int position = qMin(cursor.position(), length);
            // Emits textChanged again; the nested call finds the text within the limit and
            // returns, which ends the recursion. It also clears the undo history.
            memo->setPlainText(all.left(length));
            cursor = memo->textCursor();
            cursor.setPosition(position);
            memo->setTextCursor(cursor);
        });
    }
    ApplyState(memo, AGroup, true);
    Log().AddLog(ltDebug, Format("Memo %s created for data: %d: %s", memo->objectName(), ItemIndex(FData),
                                 ItemName(FData)));
    return irWait;
}

// Unlike the line edit, a missing control is reported as a message here. The text is converted by
// MemoText first, so the form that is validated is the form that is stored.
QString TInterfaceMemoInput::CheckData()
{
    auto* memo = qobject_cast<QPlainTextEdit*>(FindControl());
    if (!memo || !FData)
        return QStringLiteral("Input niet gevonden");
    const QString text = MemoText(memo->toPlainText());
    const QString message = ValidateInputValue(text, nullptr);
    if (message.isEmpty()) {
        FData->SetValue(text);
        // Read back from the item, so the edited value follows whatever SetValue made of the text.
        FData->SetEditedValue(FData->Value());
    }
    return message;
}

void TInterfaceMemoInput::SetData()
{
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}

// --- numedit -------------------------------------------------------------------------------

TInterfaceNumericInput::TInterfaceNumericInput(QScrollArea* Screen) : TInterfaceTypeWin32Generator(Screen)
{
    Create();
}

TInterfaceNumericInput::~TInterfaceNumericInput()
{
    Destroy();
}

void TInterfaceNumericInput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("numedit");
    FHasInput = true;
}

void TInterfaceNumericInput::DoneGenerator() {}

TInterfaceRequest TInterfaceNumericInput::Run(TGroup* AGroup)
{
    if (WithoutData(QStringLiteral("Numedit")))
        return irWait;
    auto* edit = new TQorNumEdit(ScreenContent());
    TDataDescription* description = Description();
    edit->SetPrecision(description ? description->Precision() : 0);
    if (description) {
        edit->SetMinValue(description->Minimum());
        edit->SetMaxValue(description->Maximum());
        // The length limit belongs to the line edit inside the number edit, so TQorNumEdit must
        // contain a QLineEdit child.
        if (description->InputLength() > 0)
            edit->findChild<QLineEdit*>()->setMaxLength(description->InputLength());
    }
    PlaceControl(QStringLiteral("edit"), edit, AGroup);
    edit->SetValue(StrToFloatLenient(ShownValue(AGroup)));
    // Sunken is false, so only the enabled state and the colours change and the frame is left
    // alone.
    ApplyState(edit, AGroup, false);
    Log().AddLog(ltDebug, Format("NumEdit created for data: %d: %s", ItemIndex(FData), ItemName(FData)));
    return irWait;
}

QString TInterfaceNumericInput::CheckData()
{
    auto* edit = qobject_cast<TQorNumEdit*>(FindControl());
    if (!edit || !FData)
        return QStringLiteral("Input niet gevonden");
    // The number is turned back into text with the format settings of the case, or the general
    // ones without a case, and is validated and stored in that form.
    const QString text =
        FloatToStr(edit->Value(), FDataCase ? FDataCase->FormatSettings() : FormatSettings());
    const QString message = ValidateInputValue(text, nullptr);
    if (message.isEmpty()) {
        FData->SetValue(text);
        FData->SetEditedValue(text);
    }
    return message;
}

void TInterfaceNumericInput::SetData()
{
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}

// --- label ---------------------------------------------------------------------------------

TInterfaceLabelOutput::TInterfaceLabelOutput(QScrollArea* Screen) : TInterfaceTypeWin32Generator(Screen)
{
    Create();
}

TInterfaceLabelOutput::~TInterfaceLabelOutput()
{
    Destroy();
}

void TInterfaceLabelOutput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("label");
    FHasInput = false;
}

void TInterfaceLabelOutput::DoneGenerator() {}

// Works without a data item as well, in which case it shows the question's own text. The expanded
// text goes only into the caption and is not written back to the item.
TInterfaceRequest TInterfaceLabelOutput::Run(TGroup* AGroup)
{
    auto* label = new QLabel(ScreenContent());
    // Plain text: an "&" shows as itself, no mnemonic.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceControl(QStringLiteral("label"), label, AGroup);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, ScreenColor());
    palette.setColor(QPalette::WindowText, ColorToQColor(FFont.Color()));
    label->setPalette(palette);
    QString caption;
    if (!FData) {
        caption = ExpandText(FText, AGroup);
    } else if (IsCurrent(AGroup)) {
        const TDataCase* dataCase = FDataCase ? FDataCase : FData->DataCase();
        // In the current group the item is first reset to its original value. An inferred value is
        // kept, and so is any value while the case is going back.
        if (FData->Status() != dsInferred && !(dataCase && dataCase->GoingBack()))
            FData->SetValue(FData->OriginalValue());
        caption = ExpandText(FData->Value(), AGroup);
    } else {
        caption = ExpandText(FData->EditedValue(), AGroup);
    }
    // Applied after expansion, to the final caption. Without a data item IsNumber is false and the
    // text stays as it is.
    if (IsNumber())
        caption = LabelNumberText(caption, Description()->Precision());
    caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    label->setText(caption);
    Log().AddLog(ltDebug, Format("Label created: %s", FText));
    return irWait;
}

// Output only, so there is nothing to validate and the empty message lets the question pass.
QString TInterfaceLabelOutput::CheckData()
{
    return QString();
}

void TInterfaceLabelOutput::SetData()
{
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}

// --- link label ----------------------------------------------------------------------------

TInterfaceLinkLabelOutput::TInterfaceLinkLabelOutput(QScrollArea* Screen)
    : TInterfaceTypeWin32Generator(Screen)
{
    Create();
}

TInterfaceLinkLabelOutput::~TInterfaceLinkLabelOutput()
{
    Destroy();
}

void TInterfaceLinkLabelOutput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("linklabel");
    FHasInput = false;
}

void TInterfaceLinkLabelOutput::DoneGenerator() {}

TInterfaceRequest TInterfaceLinkLabelOutput::Run(TGroup* AGroup)
{
    auto* label = new TURLLabel(ScreenContent());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceControl(QStringLiteral("label"), label, AGroup);
    // Starts from the font PlaceControl has set and adds the underline; done before that call, it
    // would be overwritten.
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, ScreenColor());
    palette.setColor(QPalette::WindowText, ColorToQColor(FFont.Color()));
    label->setPalette(palette);
    // Shows the item's value as it stands, without the reset to the original value that the plain
    // label does.
    QString caption = ExpandText(FData ? ShownValue(AGroup) : FText, AGroup);
    label->setText(caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // For this kind the hint holds the link target, with its variables filled in.
    const QString link = ExpandText(FHint, AGroup);
    const TDataCase* dataCase = FDataCase ? FDataCase : (FData ? FData->DataCase() : nullptr);
    label->SetURL(link);
    label->SetDefaultDir(dataCase ? dataCase->DocumentFolder() : QString());
    // Replaces the tooltip PlaceControl made from the hint by the folder followed by the link.
    // DefaultDir is read back from the label, so SetDefaultDir has to come first.
    label->setToolTip(label->DefaultDir() + link);
    Log().AddLog(ltDebug, Format("Label created: %s", FText));
    return irWait;
}

QString TInterfaceLinkLabelOutput::CheckData()
{
    return QString();
}

void TInterfaceLinkLabelOutput::SetData()
{
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}

// --- check box -----------------------------------------------------------------------------

TInterfaceCheckBoxInput::TInterfaceCheckBoxInput(QScrollArea* Screen) : TInterfaceTypeWin32Generator(Screen)
{
    Create();
}

TInterfaceCheckBoxInput::~TInterfaceCheckBoxInput()
{
    Destroy();
}

void TInterfaceCheckBoxInput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("checkbox");
    FHasInput = true;
}

void TInterfaceCheckBoxInput::DoneGenerator() {}

TInterfaceRequest TInterfaceCheckBoxInput::Run(TGroup* AGroup)
{
    if (WithoutData(QStringLiteral("Checkbox")))
        return irWait;
    auto* box = new QCheckBox(ScreenContent());
    PlaceControl(QStringLiteral("rb"), box, AGroup);
    box->setChecked(CheckBoxChecked(ShownValue(AGroup)));
    ApplyState(box, AGroup, false);
    Log().AddLog(ltDebug, Format("Radiobutton created for data: %d: %s", ItemIndex(FData), ItemName(FData)));
    return irWait;
}

QString TInterfaceCheckBoxInput::CheckData()
{
    auto* box = qobject_cast<QCheckBox*>(FindControl());
    if (!box || !FData)
        return QStringLiteral("Input niet gevonden");
    // Stored before the required check, unlike the text kinds: an unticked required box leaves "0"
    // in the item and still returns the message.
    FData->SetValue(box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    FData->SetEditedValue(FData->Value());
    return RequiredMessage(box->isChecked());
}

void TInterfaceCheckBoxInput::SetData()
{
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}

// --- picture -------------------------------------------------------------------------------

TInterfacePictureOutput::TInterfacePictureOutput(QScrollArea* Screen) : TInterfaceTypeWin32Generator(Screen)
{
    Create();
}

TInterfacePictureOutput::~TInterfacePictureOutput()
{
    Destroy();
}

void TInterfacePictureOutput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("picture");
    FHasInput = false;
    // LoadInterfaceData and Run use FMedia without testing it, so this must have run before
    // either, and neither may be called after DoneGenerator.
    FMedia = std::make_unique<QByteArray>();
    FMediaType = mcNone;
}

void TInterfacePictureOutput::DoneGenerator()
{
    FMedia.reset();
}

// One handler serves one picture question after another, so the old media is cleared first;
// otherwise an interface without media would show the previous picture. The bytes are copied by
// value, so Run does not depend on the interface still holding them.
void TInterfacePictureOutput::LoadInterfaceData(TInterface* InterfaceData)
{
    TInterfaceTypeWin32Generator::LoadInterfaceData(InterfaceData);
    FMedia->clear();
    FMediaType = mcNone;
    if (auto* ui = dynamic_cast<TUIInterface*>(InterfaceData)) {
        if (ui->Media())
            *FMedia = *ui->Media();
        FMediaType = ui->MediaType();
    }
}

TInterfaceRequest TInterfacePictureOutput::Run(TGroup* AGroup)
{
    auto* image = new TURLImage(ScreenContent());
    image->SetDrawBorder(false);
    QPalette palette = image->palette();
    palette.setColor(QPalette::Window, ScreenColor());
    image->setPalette(palette);
    // Adjusted before PlaceControl, which reads both fields for the geometry.
    FWidth = PictureSide(FWidth);
    FHeight = PictureSide(FHeight);
    PlaceControl(QStringLiteral("img"), image, AGroup);
    image->SetURL(ExpandText(FHint, AGroup));
    const TDataCase* dataCase = FDataCase ? FDataCase : (FData ? FData->DataCase() : nullptr);
    image->SetDefaultDir(dataCase ? dataCase->DocumentFolder() : QString());
    if (!FMedia->isEmpty()) {
        Log().AddLog(ltDebug, Format("size of picture: %d", static_cast<int>(FMedia->size())));
        // A GIF goes through the animation path, bitmaps and JPEGs are set as a still picture. For
        // the remaining types the control stays on the screen without an image but with its link.
        switch (FMediaType) {
        case mcBMP:
        case mcJPG: image->SetPicture(*FMedia); break;
        case mcGIF: image->SetAnimation(*FMedia); break;
        case mcNone:
        case mcAVI: break;
        }
    }
    Log().AddLog(ltDebug, QStringLiteral("Picture created"));
    return irWait;
}

QString TInterfacePictureOutput::CheckData()
{
    return QString();
}

// Only removes the control; in contrast to the other kinds here, the status of a data item is left
// unchanged.
void TInterfacePictureOutput::SetData()
{
    FreeControl();
}

// --- datetime ------------------------------------------------------------------------------

TInterfaceDateTimeInput::TInterfaceDateTimeInput(QScrollArea* Screen) : TInterfaceTypeWin32Generator(Screen)
{
    Create();
}

TInterfaceDateTimeInput::~TInterfaceDateTimeInput()
{
    Destroy();
}

void TInterfaceDateTimeInput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("datetime");
    FHasInput = true;
}

void TInterfaceDateTimeInput::DoneGenerator() {}

TInterfaceRequest TInterfaceDateTimeInput::Run(TGroup* AGroup)
{
    if (WithoutData(QStringLiteral("DateEdit")))
        return irWait;
    const QString shown = ShownValue(AGroup);
    Log().AddLog(ltDebug, Format("TInterfaceDateTimeInput.Run %s; value %s", FName, shown));
    const TFormatSettings& settings = FDataCase ? FDataCase->FormatSettings() : FormatSettings();
    auto* edit = new QDateEdit(ScreenContent());
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QtDateFormat(settings.ShortDateFormat, settings.DateSeparator));
    Log().AddLog(ltDebug, Format("Initial %s created", FName));
    // Must precede PlaceControl, which takes the height from this field.
    FHeight = DateEditHeight(FHeight);
    PlaceControl(QStringLiteral("datetimepicker"), edit, AGroup);
    Log().AddLog(ltDebug, Format("%s StandardProperties set", edit->objectName()));
    TDateTime date = 0;
    QDate shownDate = TryStrToDate(shown, date, settings) ? DateTimeToQDate(date) : QDate();
    // A value that does not parse with these settings falls back to the date given by Date().
    // CheckData reads whatever the control shows, so that date becomes the answer if the user
    // leaves it.
    edit->setDate(shownDate.isValid() ? shownDate : DateTimeToQDate(Date()));
    ApplyState(edit, AGroup, false);
    Log().AddLog(ltDebug, Format("Datetimepicker %s", edit->objectName()));
    Log().AddLog(ltDebug, Format("Datetimepicker %s created for data: %d: %s", edit->objectName(),
                                 ItemIndex(FData), ItemName(FData)));
    return irWait;
}

QString TInterfaceDateTimeInput::CheckData()
{
    auto* edit = qobject_cast<QDateEdit*>(FindControl());
    if (!edit || !FData)
        return QStringLiteral("Input niet gevonden");
    const TFormatSettings& settings = FDataCase ? FDataCase->FormatSettings() : FormatSettings();
    // Uses the same choice of settings as Run, so the stored text can be parsed again when the
    // question is shown later.
    const QString text = DateToStr(QDateToDateTime(edit->date()), settings);
    const QString message = ValidateInputValue(text, nullptr);
    // A read-only item is validated but not written, which keeps the fallback date of Run from
    // replacing its value.
    if (message.isEmpty() && !IsReadOnly()) {
        FData->SetValue(text);
        FData->SetEditedValue(text);
    }
    return message;
}

void TInterfaceDateTimeInput::SetData()
{
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}

// --- multi radio group ---------------------------------------------------------------------

TInterfaceMultiRadioGroupListInput::TInterfaceMultiRadioGroupListInput(QScrollArea* Screen)
    : TInterfaceTypeWin32Generator(Screen)
{
    Create();
}

TInterfaceMultiRadioGroupListInput::~TInterfaceMultiRadioGroupListInput()
{
    Destroy();
}

void TInterfaceMultiRadioGroupListInput::InitGenerator()
{
    FInterfaceType = itWin32;
    FInterfaceComp = QStringLiteral("multiradiogroup");
    FHasInput = true;
}

void TInterfaceMultiRadioGroupListInput::DoneGenerator() {}

TInterfaceRequest TInterfaceMultiRadioGroupListInput::Run(TGroup* AGroup)
{
    if (WithoutData(QStringLiteral("MultiRadioGroupList")))
        return irWait;
    auto* list = new TMultiRadioGroupList(ScreenContent());
    list->setFrameShape(QFrame::NoFrame);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Window, ScreenColor());
    list->setPalette(palette);
    PlaceControl(QStringLiteral("multiradiogroup"), list, AGroup);
    // Each line of FExtra becomes one radio column, and CheckData uses the number of lines as the
    // upper bound for a choice.
    TStringList columns;
    columns.SetText(FExtra);
    list->CheckList() = columns;
    // Declared here so that a dataset parsed for an earlier group lives until MultiRadioRows has
    // read it.
    std::unique_ptr<TVarModel> parsed;
    const TRadioRows rows = MultiRadioRows(ShownDataset(AGroup, parsed), FElements);
    // Captions and Values are parallel lists and must have the same length. Columns are set before
    // the rows, and Draw follows once both are complete.
    for (int r = 0; r < rows.Captions.size(); ++r)
        list->AddItem(rows.Captions[r], rows.Values[r]);
    list->Draw();
    list->SetClickAllPanelColor(QColor(245, 228, 156));
    ApplyState(list, AGroup, false);
    Log().AddLog(ltDebug,
                 Format("TMultiRadioGroupList created for data: %d: %s", ItemIndex(FData), ItemName(FData)));
    return irWait;
}

QString TInterfaceMultiRadioGroupListInput::CheckData()
{
    auto* list = dynamic_cast<TMultiRadioGroupList*>(FindControl());
    if (!list || !FData)
        return QStringLiteral("Input niet gevonden");
    QorAssert(Description() != nullptr,
              QStringLiteral("TInterfaceMultiRadioGroupListInput.CheckData: no description"));
    QList<int> values;
    for (int r = 0; r < list->Count(); ++r) {
        const int value = list->GetValues(r);
        // -1 means that no column is chosen. With three columns the values 0 to 2 are kept, while
        // 3 or a negative value becomes -1.
        values << (value >= 0 && value < list->CheckList().Count() ? value : -1);
    }
    // Takes one entry per row in list order, including rows without a choice, so positions still
    // match the rows. No required-answer check follows, and the method returns an empty message.
    StoreMultiRadio(FData, FElements, values);
    return QString();
}

void TInterfaceMultiRadioGroupListInput::SetData()
{
    if (FData)
        FData->SetStatus(dsInterfacedWait);
    FreeControl();
}

// --- registration --------------------------------------------------------------------------

void RegisterWin32Handlers(TmodGroups& Groups, QScrollArea* Screen, int PixelsPerInch)
{
    const QString kind = QStringLiteral("win32");
    // The constructors run in this order on the same Screen, and the first of them prepares the
    // content widget for the rest. The order here is also the order of registration.
    TInterfaceTypeWin32Generator* handlers[] = {
        new TInterfaceStringInput(Screen),         new TInterfaceMemoInput(Screen),
        new TInterfaceNumericInput(Screen),        new TInterfaceLabelOutput(Screen),
        new TInterfacePictureOutput(Screen),       new TInterfaceCheckBoxInput(Screen),
        new TInterfaceRadioGroupInput(Screen),     new TInterfaceListInput(Screen),
        new TInterfaceLinkLabelOutput(Screen),     new TInterfaceComboboxInput(Screen),
        new TInterfaceDateTimeInput(Screen),       new TInterfaceMultiListInput(Screen),
        new TInterfaceCheckMultiListInput(Screen), new TInterfaceMultiRadioGroupListInput(Screen),
        new TInterfaceMultiListLabel(Screen)};
    for (TInterfaceTypeWin32Generator* handler : handlers) {
        // Set before the handler is handed over, so it never works with the default of 96 when
        // another resolution was given.
        handler->SetPixelsPerInch(PixelsPerInch);
        Groups.RegisterHandler(kind, handler);
    }
}
