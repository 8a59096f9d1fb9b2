// The rules of the on-screen question renderer that need no widget: where a control stands,
// how numbers, labels and dates are written, which options a list offers and how a choice
// goes back into the case's datasets, and which links may be opened. The handlers call
// them; the tests call them directly.
#pragma once

#include "common/SysUtils.h"

#include <QList>
#include <QString>
#include <QStringList>

class TData;
class TDataCase;
class TEnumeration;
class TSelectList;
class TVarModel;

// --- placement -----------------------------------------------------------------------

struct TPlacement {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// The question's rectangle on the screen: 0 means not set (left 10, top 10 below the
// group's offset, width 100, height 21).
TPlacement PlaceRect(int Left, int Top, int Width, int Height, int VerticalDelta);
// Prefix followed by the unique tag in decimal ("edit200007").
QString ControlName(const QString& Prefix, int UniqueTag);
// The unique tag of a question: its index, or iteration × 100000 + index above iteration 0.
int UniqueTagOf(int Index, int Iteration);
// Heights the self-sizing kinds set after placement.
int RadioGroupHeight(int Height, int EnumerationCount);
int ListBoxHeight(int Height, int ItemCount);
int DateEditHeight(int Height);
// A picture is at least 10 by 10.
int PictureSide(int Side);

// --- texts ---------------------------------------------------------------------------

// Every "\n" (the two characters) becomes CR LF.
QString ExpandNewLines(const QString& Text);
// A number shown in an edit: read as a number, written with at most Precision decimals,
// trailing zeros removed; an empty value stays empty and text that is no number stays as it is.
QString EditNumberText(const QString& Value, int Precision, const TFormatSettings& Settings);
// A label caption of a number item: read leniently, written again unless it reads as 0.
QString LabelNumberText(const QString& Caption, int Precision);
// "1" or, upper-cased, "TRUE".
bool CheckBoxChecked(const QString& Value);
// The memo's text written back: a CR LF after each line.
QString MemoText(const QString& PlainText);
// A date format of the format settings ("dd-mm-yyyy", "d/m/yy") as a Qt display format.
QString QtDateFormat(const QString& ShortDateFormat, QChar DateSeparator);
// Font families to try for a model's font name (Windows names mapped to the fonts here).
QStringList FontFamilies(const QString& FontName);
// A font's pixel size for a point size at the engine's pixels per inch.
int FontPixelSize(int PointSize, int PixelsPerInch);

// --- options -------------------------------------------------------------------------

// What a handler knows of the question when it fills or stores an option list.
struct TOptionContext {
    TData* Data = nullptr;
    TDataCase* DataCase = nullptr;
    QString Bron;
    QString Elements;
    // The question's name, for the messages.
    QString Name;
};

// "node.data": split at the first "."; without a dot the node is empty.
void SplitField(const QString& Field, QString& NodeName, QString& DataName);
// The name part (before the first "=") and the value part of an elements text.
QString ElementsName(const QString& Elements);
QString ElementsValue(const QString& Elements);
// True when the source text asks for type mode ("::datatype::=").
bool IsTypeMode(const QString& Bron);

// The first entry whose name equals the shown value, -1 when none.
int EnumerationSelection(const TEnumeration* Enumeration, const QString& Shown);
// The source data item of a source-mode list, none when the case has none.
TData* FindSource(const TOptionContext& Context);
// Fills List with the options and the chosen ones from Current (the data item's dataset as
// shown, none without one) and Shown (the shown value).
void FillSelectList(const TOptionContext& Context, TEnumeration* Enumeration, TSelectList& List,
                    TVarModel* Current, const QString& Shown);
// Writes the selection back into the data item as dataset text.
void StoreSelection(const TOptionContext& Context, TEnumeration* Enumeration, const TSelectList& List);
// Appends to Target a row with the name and iteration of Source's first row, normal and
// visible, holding every node of Source's current row with its data.
void CopyFirstGraph(TVarModel& Target, TVarModel& Source);

// --- check multi list and multi radio group ------------------------------------------

struct TCheckRows {
    QStringList Texts;
    QList<bool> Checked;
};
// The rows of a check multi list from the data item's own dataset (Algorithm of the kind).
TCheckRows CheckMultiRows(TVarModel* Dataset, const QString& Elements);
// Writes the checks back; failures are ignored.
void StoreChecks(TData* Data, const QString& Elements, const QList<bool>& Checked);

struct TRadioRows {
    QStringList Captions;
    QList<int> Values;
};
// The rows of a multi radio group; without a dataset the two dummy rows.
TRadioRows MultiRadioRows(TVarModel* Dataset, const QString& Elements);
// Writes the chosen columns back (-1 for none); failures are ignored.
void StoreMultiRadio(TData* Data, const QString& Elements, const QList<int>& Values);

// --- links ---------------------------------------------------------------------------

// What a link of a link label or picture may open: an http or https address as it is, or
// the file: address of an existing regular file (not a program) inside DefaultDir. Empty
// when the link is refused.
QString LinkTarget(const QString& Link, const QString& DefaultDir);
