// The small controls of the question renderer: a panel of radio-button rows with a
// click-all row, a label and a picture that open their link, and the copies between a
// select list and a list box. They hold no case data and know nothing of the engine.
#pragma once

#include "common/StringList.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <functional>
#include <memory>

class QListWidget;
class QMouseEvent;
class QMovie;
class QRadioButton;
class QScrollArea;
class TSelectList;

using TControlNotifyEvent = std::function<void(QObject* Sender)>;
// Sender, the press or release, and where it happened.
using TControlMouseEvent = std::function<void(QObject* Sender, QMouseEvent* Event)>;

// --- opening links ---------------------------------------------------------------------

// Hands an address or a file: address to the desktop; true when that worked.
using TLinkOpener = std::function<bool(const QString& Target)>;
// None restores the default, the desktop's opener (QDesktopServices).
void SetLinkOpener(TLinkOpener Opener);
// Opens Link (a web address, or a file inside DefaultDir) through the opener; anything
// else is refused and logged. A blank link does nothing. True when a target was opened.
bool OpenLink(const QString& Link, const QString& DefaultDir);

// --- TMultiRadioGroupList ------------------------------------------------------------------

class TMultiRadioGroupList : public QFrame {
    Q_OBJECT
public:
    explicit TMultiRadioGroupList(QWidget* Owner = nullptr);
    ~TMultiRadioGroupList() override;

    // The row captions; each line's chosen column is kept beside it (SetValues, GetValues).
    TStringList& Items() { return FInternalList; }
    // The column captions.
    TStringList& CheckList() { return FCheckList; }
    // Appends a row with its chosen column.
    void AddItem(const QString& Caption, int Column);
    int Count() const { return FInternalList.Count(); }
    // "Index out of bounds (%d < 0)" / "Index out of bounds (%d > %d)".
    int GetValues(int Index) const;
    void SetValues(int Index, int Value);
    // Builds the click-all row, the scroll box and a row of radio buttons per item.
    void Draw();
    QColor ClickAllPanelColor() const;
    void SetClickAllPanelColor(const QColor& Value);

    // The row buttons, row after row (row r, column c at r × columns + c).
    const QList<QRadioButton*>& RadioButtons() const { return FRadioButtonList; }
    // The click-all buttons in column order.
    const QList<QRadioButton*>& ClickAllButtons() const { return FClickAllButtons; }
    QRadioButton* CurrentRadioButton() const { return FCurrentRadioButton; }
    void SetOnRadioButtonClick(TControlNotifyEvent Value) { FOnRadioButtonClick = std::move(Value); }
    void SetOnMyMouseDown(TControlMouseEvent Value) { FOnMyMouseDown = std::move(Value); }
    void SetOnMyMouseUp(TControlMouseEvent Value) { FOnMyMouseUp = std::move(Value); }

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CheckIndex(int Index) const;
    void Clear();
    void DoResize();
    void RadioButtonClick(QRadioButton* Button);
    void ClickAll(int Column);
    void PassMouse(QWidget* Control);

    TStringList FInternalList{true};
    TStringList FCheckList;
    QList<QRadioButton*> FRadioButtonList;
    QList<QRadioButton*> FClickAllButtons;
    QFrame* FClickAllPanel = nullptr;
    QScrollArea* FScrollbox = nullptr;
    QRadioButton* FCurrentRadioButton = nullptr;
    TControlNotifyEvent FOnRadioButtonClick;
    TControlMouseEvent FOnMyMouseDown;
    TControlMouseEvent FOnMyMouseUp;
    bool FDrawing = false;
};

// --- TURLLabel -----------------------------------------------------------------------------

class TURLLabel : public QLabel {
    Q_OBJECT
public:
    explicit TURLLabel(QWidget* Owner = nullptr);

    const QString& URL() const { return FURL; }
    void SetURL(const QString& Value) { FURL = Value; }
    const QString& DefaultDir() const { return FDefaultDir; }
    void SetDefaultDir(const QString& Value) { FDefaultDir = Value; }
    void SetOnLeftMouseClick(TControlNotifyEvent Value) { FOnLeftMouseClick = std::move(Value); }

protected:
    void mousePressEvent(QMouseEvent* Event) override;

private:
    QString FURL;
    QString FDefaultDir;
    TControlNotifyEvent FOnLeftMouseClick;
};

// --- TURLImage -----------------------------------------------------------------------------

class TURLImage : public QFrame {
    Q_OBJECT
public:
    explicit TURLImage(QWidget* Owner = nullptr);
    ~TURLImage() override;

    QLabel* Image() const { return FImage; }
    const QString& URL() const { return FURL; }
    // The hand cursor when the link is not blank.
    void SetURL(const QString& Value);
    const QString& DefaultDir() const { return FDefaultDir; }
    void SetDefaultDir(const QString& Value) { FDefaultDir = Value; }
    bool DrawBorder() const;
    void SetDrawBorder(bool Value);
    void SetOnLeftMouseClick(TControlNotifyEvent Value) { FOnLeftMouseClick = std::move(Value); }
    void SetOnMyMouseDown(TControlMouseEvent Value) { FOnMyMouseDown = std::move(Value); }
    void SetOnMyMouseUp(TControlMouseEvent Value) { FOnMyMouseUp = std::move(Value); }

    // Shows a still picture; false when the bytes are no picture.
    bool SetPicture(const QByteArray& Bytes);
    // Plays an animated GIF once and stops on its last frame; false when it is none.
    bool SetAnimation(const QByteArray& Bytes);
    QMovie* Movie() const { return FMovie.get(); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ImageClick();

    QLabel* FImage = nullptr;
    QString FURL;
    QString FDefaultDir;
    TControlNotifyEvent FOnLeftMouseClick;
    TControlMouseEvent FOnMyMouseDown;
    TControlMouseEvent FOnMyMouseUp;
    std::unique_ptr<QByteArray> FMovieBytes;
    std::unique_ptr<QMovie> FMovie;
};

// --- select list and list box --------------------------------------------------------------

// Empties the selection, copies the items and selects the list box's selected items.
void AssignFromListbox(TSelectList& List, const QListWidget& ListBox);
// Copies the lines into the list box, unselects all, no current item, then selects the
// list's selected positions in selection order.
void AssignToListBox(const TSelectList& List, QListWidget& ListBox);
