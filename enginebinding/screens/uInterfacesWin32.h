// The on-screen question renderer: fifteen interface handlers, one per kind of question,
// that make a control on the engine screen (a scroll area) for each question of a shown
// group, fill it from the case, check and take the answer back and free the control. A
// question's control is found again by its Tag (a property) and named prefix + tag.
#pragma once

#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uInterfacesClass.h"
#include "enginebinding/screens/uInterfacesWin32Rules.h"

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QString>
#include <memory>

class QFont;
class QScrollArea;
class QWidget;
class TEnumeration;
class TmodGroups;
class TSelectList;
class TStringList;
class TVarModel;

class TInterfaceTypeWin32Generator : public TInterfaceUITypeGenerator {
public:
    // "Screen must be assigned" without a screen.
    explicit TInterfaceTypeWin32Generator(QScrollArea* Screen);
    ~TInterfaceTypeWin32Generator() override;

    void DeleteInput() override;
    void ClearOutput() override;

    QScrollArea* AScreen() const { return FAScreen; }
    // The widget inside the scroll area that holds the controls.
    QWidget* ScreenContent() const;
    // The engine's pixels per inch, which scale the model's fonts.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
    // The first control on the screen with the question's unique tag; none when absent.
    QWidget* FindControl() const;

protected:
    void PlaceControl(const QString& Prefix, QWidget* Control, TGroup* Group);
    void FreeControl();
    QFont QuestionFont() const;
    bool IsCurrent(TGroup* Group) const { return Group && Group->IsCurrentGroup(); }
    // The value in the current group, the edited value in an earlier one.
    QString ShownValue(TGroup* Group) const;
    // The dataset as shown: the cached one in the current group, else parsed from the edited
    // value into Parsed.
    TVarModel* ShownDataset(TGroup* Group, std::unique_ptr<TVarModel>& Parsed) const;
    // Enabled only when not read-only and in the current group; text colour and frame follow.
    void ApplyState(QWidget* Control, TGroup* Group, bool Sunken);
    QString ExpandText(const QString& Text, TGroup* Group);
    // Without a data item: the error dialog "%s zonder data!" and true.
    bool WithoutData(const QString& Word);
    TDataDescription* Description() const { return FData ? FData->Description() : nullptr; }
    bool IsReadOnly() const { return Description() && Description()->IsReadOnly(); }
    bool IsGraph() const { return Description() && Description()->BaseType() == dtGraph; }
    bool IsNumber() const { return Description() && Description()->BaseType() == dtInteger; }
    TEnumeration* Enumeration() const { return Description() ? Description()->Enumeration() : nullptr; }
    TOptionContext OptionContext() const;
    // "Value of %s may not be empty" when the description requires an answer.
    QString RequiredMessage(bool Answered) const;
    QColor ScreenColor() const;
    // The screen content grows to hold every placed control.
    void GrowScreen(QWidget* Control);

    QScrollArea* FAScreen;
    int FPixelsPerInch = 96;
};

// The base of the kinds with option lists.
class TInterfaceTypeWin32ListGenerator : public TInterfaceTypeWin32Generator {
public:
    using TInterfaceTypeWin32Generator::TInterfaceTypeWin32Generator;

    // The options of the question with their selection (from a dataset or the enumeration).
    void FillSelectList(TEnumeration* AEnumeration, TSelectList& List, TVarModel* Current,
                        const QString& Shown);
    // The selection back into the data item as dataset text.
    void StoreSelection(const TSelectList& List);
    static void CopyFirstGraph(TVarModel& Target, TVarModel& Source);

protected:
    // Items and selection for the radio group, list box and combo box: from the dataset
    // (dtGraph) or the enumeration; without either, none.
    void FillOptions(TGroup* Group, TSelectList& List);
    // The answer of an option kind: the entry name of the chosen text, or the dataset.
    void WriteOption(const TSelectList& Chosen);
};

// "edit": a line edit.
class TInterfaceStringInput : public TInterfaceTypeWin32Generator {
public:
    explicit TInterfaceStringInput(QScrollArea* Screen);
    ~TInterfaceStringInput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
};

// "memo": a multi-line edit.
class TInterfaceMemoInput : public TInterfaceTypeWin32Generator {
public:
    explicit TInterfaceMemoInput(QScrollArea* Screen);
    ~TInterfaceMemoInput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
};

// "numedit": a number edit with a spin button.
class TInterfaceNumericInput : public TInterfaceTypeWin32Generator {
public:
    explicit TInterfaceNumericInput(QScrollArea* Screen);
    ~TInterfaceNumericInput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
};

// "label": a word-wrapped label.
class TInterfaceLabelOutput : public TInterfaceTypeWin32Generator {
public:
    explicit TInterfaceLabelOutput(QScrollArea* Screen);
    ~TInterfaceLabelOutput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
};

// "linklabel": a label that opens its link.
class TInterfaceLinkLabelOutput : public TInterfaceTypeWin32Generator {
public:
    explicit TInterfaceLinkLabelOutput(QScrollArea* Screen);
    ~TInterfaceLinkLabelOutput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
};

// "checkbox": a check box without caption.
class TInterfaceCheckBoxInput : public TInterfaceTypeWin32Generator {
public:
    explicit TInterfaceCheckBoxInput(QScrollArea* Screen);
    ~TInterfaceCheckBoxInput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
};

// "radiogroup": one radio button per option.
class TInterfaceRadioGroupInput : public TInterfaceTypeWin32ListGenerator {
public:
    explicit TInterfaceRadioGroupInput(QScrollArea* Screen);
    ~TInterfaceRadioGroupInput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
};

// "listbox": a list of the options.
class TInterfaceListInput : public TInterfaceTypeWin32ListGenerator {
public:
    explicit TInterfaceListInput(QScrollArea* Screen);
    ~TInterfaceListInput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
};

// "combobox": a drop-down list of the options.
class TInterfaceComboboxInput : public TInterfaceTypeWin32ListGenerator {
public:
    explicit TInterfaceComboboxInput(QScrollArea* Screen);
    ~TInterfaceComboboxInput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
};

// "picture": the question's picture, opening its link.
class TInterfacePictureOutput : public TInterfaceTypeWin32Generator {
public:
    explicit TInterfacePictureOutput(QScrollArea* Screen);
    ~TInterfacePictureOutput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
    void LoadInterfaceData(TInterface* InterfaceData) override;

private:
    std::unique_ptr<QByteArray> FMedia;
    TMediaInterfaceComp FMediaType = mcNone;
};

// "datetime": a date edit with a calendar.
class TInterfaceDateTimeInput : public TInterfaceTypeWin32Generator {
public:
    explicit TInterfaceDateTimeInput(QScrollArea* Screen);
    ~TInterfaceDateTimeInput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
};

// "multilist": a list with several choices.
class TInterfaceMultiListInput : public TInterfaceTypeWin32ListGenerator {
public:
    explicit TInterfaceMultiListInput(QScrollArea* Screen);
    ~TInterfaceMultiListInput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
};

// "checkmultilist": a list of check boxes over the item's own dataset.
class TInterfaceCheckMultiListInput : public TInterfaceTypeWin32ListGenerator {
public:
    explicit TInterfaceCheckMultiListInput(QScrollArea* Screen);
    ~TInterfaceCheckMultiListInput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
    bool DoNotChangeAnyMore() const { return FDoNotChangeAnyMore; }

private:
    // Set by a click on an item's check box, so that the mouse-up does not toggle it again.
    bool FDoNotChangeAnyMore = false;
};

// "multiradiogroup": a row of radio buttons per row of the item's dataset.
class TInterfaceMultiRadioGroupListInput : public TInterfaceTypeWin32Generator {
public:
    explicit TInterfaceMultiRadioGroupListInput(QScrollArea* Screen);
    ~TInterfaceMultiRadioGroupListInput() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
};

// "listlabel": the dataset's options as a painted list of bullets.
class TInterfaceMultiListLabel : public TInterfaceTypeWin32ListGenerator {
public:
    explicit TInterfaceMultiListLabel(QScrollArea* Screen);
    ~TInterfaceMultiListLabel() override;
    void InitGenerator() override;
    void DoneGenerator() override;
    QString CheckData() override;
    TInterfaceRequest Run(TGroup* AGroup) override;
    void SetData() override;
    const TStringList* MyItems() const { return FMyItems.get(); }

private:
    std::unique_ptr<TStringList> FMyItems;
    QPointer<QWidget> FScrollBox;
    QPointer<QWidget> FPaintBox;
};

// Registers the fifteen handlers on Screen under "win32", in the order the step frame adds
// them; the groups module owns them from then on.
void RegisterWin32Handlers(TmodGroups& Groups, QScrollArea* Screen, int PixelsPerInch = 96);
