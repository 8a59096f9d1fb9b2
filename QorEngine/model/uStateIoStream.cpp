// Model files: the header, the styles, answer lists and descriptions, the groups with their
// interfaces and the source with its tree. The data-case section and the case files are in
// uStateIoStreamCase.cpp.
#include "QorEngine/model/uStateIoStream.h"

#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "common/UserInteraction.h"
#include "common/qorlib.h"
#include "common/uLog.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// These captions are keys as well as labels. EnsureStandardDefinitions compares them to decide
// whether a style is there, and ReadUIPart falls back on the first one. With a changed caption, a
// model saved under the old one would get an extra style on loading.
const QString StandardTextCaption = QStringLiteral("Standard text");
const QString StandardTitleCaption = QStringLiteral("Standard title");

// The whole file, or a read error in the platform's words.
QByteArray ReadWholeFile(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(Format("Cannot open file \"%s\". %s", FileName, file.errorString()));
    return file.readAll();
}

// The versions must be equal: a newer section is refused as well as an older one. The caller
// passes the error, so the message tells which section did not fit.
void CheckVersion(const QString& Found, TEngineError Error)
{
    if (Found != EngineTechnicalVersion)
        RaiseEngineError(Error, Found, EngineTechnicalVersion);
}

// Count is one past the last valid ordinal, which is why callers pass the last enumerator plus
// one, such as rwWriteOnLock + 1. An enumerator added at the end of an enum needs the matching
// call changed too, or its stored value is refused here. The cast comes after the range test, so
// no value outside the enum gets through.
template <typename E> E ReadEnum(TEngineReader& R, int Count)
{
    const qint32 v = R.ReadInteger();
    if (v < 0 || v >= Count)
        throw EReadError(Format("Invalid property value %d", v));
    return static_cast<E>(v);
}

// The common part of an interface record after the three data indexes.
void WriteCommonPart(TEngineWriter& W, const TInterface& I)
{
    // The fields carry no names in the stream, so their order is the format. ReadCommonPart takes
    // them in exactly this order, and SkipTextOutputRecord counts on it as well.
    W.WriteInteger(I.Preference());
    W.WriteInteger(I.Index());
    W.WriteString(I.Name());
    W.WriteString(I.Bron());
    W.WriteString(I.Elements());
    W.WriteString(I.InformationSourceID());
    W.WriteString(I.Extra());
    W.WriteExtension();
    W.WriteInteger(I.EnvironmentCount());
    for (int i = 0; i < I.EnvironmentCount(); ++i)
        W.WriteString(I.GetEnvironment(i));
    W.WriteInteger(I.RWType());
    W.WriteInteger(I.InterfaceType());
    W.WriteString(I.InterfaceComp());
}

void ReadCommonPart(TEngineReader& R, TInterface& I)
{
    I.SetPreference(R.ReadInteger());
    I.SetIndex(R.ReadInteger());
    I.SetName(R.ReadString());
    I.SetBron(R.ReadString());
    I.SetElements(R.ReadString());
    I.SetInformationSourceID(R.ReadString());
    I.SetExtra(R.ReadString());
    R.SkipExtension();
    // An interface stored without environments gets "default", so it has at least one after
    // loading. The next save then writes that name as an ordinary environment.
    const qint32 environments = R.ReadCount();
    for (qint32 i = 0; i < environments; ++i)
        I.AddEnvironment(R.ReadSharedString());
    if (environments <= 0)
        I.AddEnvironment(QStringLiteral("default"));
    I.SetRWType(ReadEnum<TRWType>(R, rwWriteOnLock + 1));
    I.SetInterfaceType(ReadEnum<TInterfaceType>(R, itSOAPServer + 1));
    // Two component names are adapted here. "interbase" keeps its name but makes the interface a
    // database one, overriding the type set just above, so this test has to stay after
    // SetInterfaceType. "linkedlabel" becomes "linklabel" and is saved that way from then on.
    QString comp = R.ReadSharedString();
    if (comp == u"interbase")
        I.SetInterfaceType(itDatabase);
    else if (comp == u"linkedlabel")
        comp = QStringLiteral("linklabel");
    I.SetInterfaceComp(comp);
}

// The texts of a stored source tree by their stored bytes. Names, operators and separators
// repeat all over a tree: each distinct ANSI text is decoded and looked up in the tree once,
// later records find it with a probe or two.
class TStoredTextCache {
public:
    // The cache holds addresses of strings that SharedText returned, so it depends on the tree
    // keeping those strings in place while nodes are added. It is made for one reading of one tree
    // and must not outlive that tree.
    explicit TStoredTextCache(TSourceTreeNodes& Tree) : FTree(Tree) {}

    const QString& Text(const TEngineReader::TRawString& Raw)
    {
        // The key is made of the bytes without the tag. The same bytes under another string tag
        // could spell another text, so those forms go straight to the tree. The size test also has
        // to come before the length is narrowed to 32 bits.
        if (Raw.Bytes == 0 || (Raw.Tag != vaString && Raw.Tag != vaLString) || Raw.Bytes > UINT32_MAX)
            return FTree.SharedText(Raw.Decoded());
        const auto bytes = quint32(Raw.Bytes);
        const quint32 hash = TStoredTextTable<const QString*>::Hash(Raw.Data, bytes);
        if (const QString* const* found = FTexts.Find(Raw.Data, bytes, hash))
            return **found;
        // Text is a reference to the tree's own string, not a copy. A copy would be gone on
        // return, while its address stayed behind in the table.
        const QString& text = FTree.SharedText(Raw.Decoded());
        FTexts.Add(Raw.Data, bytes, hash, &text);
        return text;
    }

private:
    TSourceTreeNodes& FTree;
    TStoredTextTable<const QString*> FTexts;
};

// An integer of tag 2, 3 or 4 at P, as ReadInteger reads it; false for any other form.
Q_ALWAYS_INLINE bool SmallInteger(const unsigned char*& P, const unsigned char* End, qint32& Value)
{
    // P moves on success only, so after false it still points at the tag. The sizes tested below
    // count the tag byte: an 8-bit integer needs 2 bytes, a 16-bit one 3 and a 32-bit one 5. The
    // bytes 3, 0x2C, 0x01 give 0x012C, which is 300, and move P by 3.
    if (P == End)
        return false;
    switch (*P) {
    case vaInt8:
        if (End - P < 2)
            return false;
        // The signed cast extends the sign: a stored byte 0xFF is -1, not 255.
        Value = static_cast<qint8>(P[1]);
        P += 2;
        return true;
    case vaInt16:
        if (End - P < 3)
            return false;
        Value = qFromLittleEndian<qint16>(P + 1);
        P += 3;
        return true;
    case vaInt32:
        if (End - P < 5)
            return false;
        Value = qFromLittleEndian<qint32>(P + 1);
        P += 5;
        return true;
    default: return false;
    }
}

// A source node record in its usual form (integers of up to 32 bits, a text of the one-byte
// kind, no extension pairs) read straight from the bytes, with the checks of the general
// reading; false leaves the record, read or faulty in any other way, to the general reading.
bool ReadUsualNodeRecord(TEngineReader& R, qint32& Line, TSourceTreeNodeType& Type,
                         TEngineReader::TRawString& Text, qint32& Children)
{
    // The record is walked with a local pointer, and the reader itself moves in the Skip at the
    // end. After false it therefore still stands at the start of the record, where the general
    // reading begins anew. Line and Text may have been filled by then; the caller sets them again.
    const auto* start = reinterpret_cast<const unsigned char*>(R.Current());
    const unsigned char* end = start + R.Remaining();
    const unsigned char* p = start;
    qint32 position = 0;
    qint32 type = 0;
    if (p == end || *p++ != vaList)
        return false;
    // The position is read to get past it and then dropped, as in the general reading. The type is
    // tested here because it is cast further down without another look.
    if (!SmallInteger(p, end, Line) || !SmallInteger(p, end, position) || !SmallInteger(p, end, type) ||
        type < 0 || type >= SourceTreeNodeTypeCount)
        return false;
    // A short string is its tag, one length byte and then the characters. Subtracting the 2
    // leading bytes from what is left, before comparing, keeps the test within the buffer. Text
    // then points into the reader's bytes without copying them, so it has to be used while that
    // buffer stands.
    if (end - p < 2 || p[0] != vaString || end - p - 2 < p[1])
        return false;
    Text = {vaString, reinterpret_cast<const char*>(p + 2), p[1]};
    p += 2 + p[1];
    // These three bytes are an extension count of zero, written as an 8-bit integer, and the end
    // of the list. A record that does carry extension pairs fails here and is read the general
    // way.
    if (end - p < 3 || p[0] != vaInt8 || p[1] != 0 || p[2] != vaNull)
        return false;
    p += 3;
    // A child takes at least one byte, so a count above the number of bytes left cannot be right
    // and goes to the general reading. A negative count passes; the caller treats it as no
    // children.
    if (!SmallInteger(p, end, Children) || Children > end - p)
        return false;
    Type = static_cast<TSourceTreeNodeType>(type);
    R.Skip(p - start);
    return true;
}

// The record of the retired text-output class: read past and dropped.
void SkipTextOutputRecord(TEngineReader& R)
{
    // The caller has already read the list begin and the class name. These five integers are the
    // three data indexes, the preference and the index; the five strings after them are the name
    // up to the extra text, as in WriteCommonPart.
    for (int i = 0; i < 5; ++i)
        R.ReadInteger();
    for (int i = 0; i < 5; ++i)
        R.ReadString();
    R.SkipExtension();
    const qint32 environments = R.ReadCount();
    for (qint32 i = 0; i < environments; ++i)
        R.ReadString();
    // The two integers stand where the read-write type and the interface type are in the common
    // part. The first of the four strings after them is the component name, the other three belong
    // to the class itself.
    R.ReadInteger();
    R.ReadInteger();
    for (int i = 0; i < 4; ++i)
        R.ReadString();
    R.SkipExtension();
    // The list end is taken here because ReadInterface returns right after this call and does not
    // reach its own ReadListEnd. Without it the next record would start one item too early.
    R.ReadListEnd();
}

} // namespace

// --- object ------------------------------------------------------------------------

TStateIOStream::TStateIOStream() = default;

TStateIOStream::~TStateIOStream()
{
    ClearCache();
}

// The lists own their objects, so pointers obtained from the Add and Get methods are dead after
// this. Interfaces keep such pointers to their styles and must not use them any more. The
// highest-index counters are left alone; ReadEnvironment sets them back to zero.
void TStateIOStream::ClearCache()
{
    // Descriptions hold enumerations, so they go first.
    FDataDescriptions.clear();
    FEnumerations.clear();
    FStyles.clear();
}

// Takes over the style and returns a pointer that stays good until ClearCache: when the vector
// grows it moves the owners, not the styles. FStyleIndex follows the highest index seen, so after
// indexes 3, 7 and 5 it is 7. The index has to be read before the move empties Style, which may
// not be null.
TFontX* TStateIOStream::AddStyle(std::unique_ptr<TFontX> Style)
{
    FStyleIndex = std::max(FStyleIndex, Style->Index());
    FStyles.push_back(std::move(Style));
    return FStyles.back().get();
}

// Works as AddStyle does. An enumeration must be added before a description that refers to it is
// read, since ReadDataDescription looks it up at once.
TEnumeration* TStateIOStream::AddEnumeration(std::unique_ptr<TEnumeration> Enumeration)
{
    FEnumIndex = std::max(FEnumIndex, Enumeration->Index());
    FEnumerations.push_back(std::move(Enumeration));
    return FEnumerations.back().get();
}

TDataDescription* TStateIOStream::AddDataDescription(std::unique_ptr<TDataDescription> Description)
{
    FDataDescriptionIndex = std::max(FDataDescriptionIndex, Description->Index());
    FDataDescriptions.push_back(std::move(Description));
    return FDataDescriptions.back().get();
}

// Searches from the front, so with duplicate indexes the one added first wins. No match gives
// nullptr, which ReadUIPart replaces with the standard text style.
TFontX* TStateIOStream::GetStyleByIndex(int AIndex) const
{
    for (const auto& s : FStyles)
        if (s->Index() == AIndex)
            return s.get();
    return nullptr;
}

TEnumeration* TStateIOStream::GetEnumerationByIndex(int AIndex) const
{
    for (const auto& e : FEnumerations)
        if (e->Index() == AIndex)
            return e.get();
    return nullptr;
}

TDataDescription* TStateIOStream::GetDataDescriptionByIndex(int AIndex) const
{
    for (const auto& d : FDataDescriptions)
        if (d->Index() == AIndex)
            return d.get();
    return nullptr;
}

// Sizes are stored for 96 dpi, where the factor is exactly 1. Elsewhere one percent is added on
// top of the ratio: 120 dpi gives 120 / 96 * 1.01 = 1.2625.
void TStateIOStream::SetDPI(int Value)
{
    FDPI = Value;
    FDPIFactor = Value == 96 ? 1.0 : Value / 96.0 * 1.01;
}

// Turns a stored size into a screen size. At 120 dpi a stored 100 becomes 126.25 and is rounded to
// 126.
int TStateIOStream::ScaledIn(int Value) const
{
    if (FDPI == 96)
        return Value;
    return static_cast<int>(std::nearbyint(Value * FDPIFactor));
}

// The reverse of ScaledIn, used when saving. At 120 dpi, 126 / 1.2625 is 99.8, which rounds back
// to the stored 100. With a factor above 1 the rounding error of at most a half shrinks on the way
// back, so loading and saving again does not make sizes drift.
int TStateIOStream::ScaledOut(int Value) const
{
    if (FDPI == 96)
        return Value;
    return static_cast<int>(std::nearbyint(Value / FDPIFactor));
}

QString TStateIOStream::GetModelExtension() const
{
    return FIsWorkFlow ? QStringLiteral(".mdlwf") : QStringLiteral(".mdl");
}

// SaveModel, LoadModel and the version error of the header all take their file name from here.
// Directory, module name and the workflow flag must therefore be set before a model is loaded or
// saved.
QString TStateIOStream::ModelFileName() const
{
    return AddBackslash(FDirectory) + FModuleName + GetModelExtension();
}

// The module name is put directly before the media name, without a separator: module "Loan" with
// picture "logo" of type mcJPG gives "Loanlogo.jpg" in the model's directory. The extension
// follows from the type and is not part of Name. Type mcNone has no file and gives an empty
// string.
QString TStateIOStream::MediaFileName(const QString& Name, TMediaInterfaceComp MediaType) const
{
    QString ext;
    switch (MediaType) {
    case mcNone: return QString();
    case mcJPG: ext = QStringLiteral(".jpg"); break;
    case mcBMP: ext = QStringLiteral(".bmp"); break;
    case mcGIF: ext = QStringLiteral(".gif"); break;
    case mcAVI: ext = QStringLiteral(".avi"); break;
    }
    return AddBackslash(FDirectory) + FModuleName + Name + ext;
}

// --- styles, answer lists, descriptions ----------------------------------------------

void TStateIOStream::WriteStyle(TEngineWriter& W, const TFontX& Style)
{
    W.WriteListBegin();
    W.WriteString(Style.Caption());
    W.WriteString(Style.Name());
    W.WriteInteger(Style.Index());
    W.WriteInteger(Style.Size());
    W.WriteBoolean(Style.Style().Contains(fsBold));
    W.WriteBoolean(Style.Style().Contains(fsItalic));
    W.WriteBoolean(Style.Style().Contains(fsUnderline));
    W.WriteInteger(Style.Color());
    W.WriteInteger(Style.FontHeight());
    W.WriteExtension();
    W.WriteListEnd();
}

// The style comes back unregistered. ReadEnvironment hands it to AddStyle, which also brings the
// highest index up to date.
std::unique_ptr<TFontX> TStateIOStream::ReadStyle(TEngineReader& R)
{
    auto style = std::make_unique<TFontX>();
    R.ReadListBegin();
    style->SetCaption(R.ReadString());
    style->SetName(R.ReadString());
    style->SetIndex(R.ReadInteger());
    style->SetSize(R.ReadInteger());
    TFontStyles styles;
    if (R.ReadBoolean())
        styles.Include(fsBold);
    if (R.ReadBoolean())
        styles.Include(fsItalic);
    if (R.ReadBoolean())
        styles.Include(fsUnderline);
    style->SetStyle(styles);
    style->SetColor(R.ReadInteger());
    style->SetFontHeight(R.ReadInteger());
    R.SkipExtension();
    R.ReadListEnd();
    return style;
}

void TStateIOStream::WriteEnumeration(TEngineWriter& W, const TEnumeration& Enumeration)
{
    W.WriteListBegin();
    W.WriteInteger(Enumeration.Index());
    W.WriteInteger(Enumeration.Count());
    for (int i = 0; i < Enumeration.Count(); ++i) {
        W.WriteString(Enumeration.GetValue(i));
        W.WriteString(Enumeration.GetName(i));
        W.WriteExtension();
    }
    W.WriteExtension();
    W.WriteListEnd();
}

std::unique_ptr<TEnumeration> TStateIOStream::ReadEnumeration(TEngineReader& R)
{
    auto enumeration = std::make_unique<TEnumeration>();
    R.ReadListBegin();
    enumeration->SetIndex(R.ReadInteger());
    const qint32 count = R.ReadCount();
    for (qint32 i = 0; i < count; ++i) {
        // The record has the value before the name, while Add is given the name first. The two
        // reads need their own statements: C++ does not fix the order in which arguments are
        // evaluated, so reading inside the call could swap the two.
        const QString value = R.ReadString();
        const QString name = R.ReadString();
        R.SkipExtension();
        enumeration->Add(name, value, false);
    }
    R.SkipExtension();
    R.ReadListEnd();
    return enumeration;
}

void TStateIOStream::WriteDataDescription(TEngineWriter& W, const TDataDescription& D)
{
    W.WriteListBegin();
    W.WriteInteger(D.Index());
    W.WriteInteger(D.BaseType());
    // A bound enumeration is asked for its current index; without one, the index the description
    // holds itself is written.
    W.WriteInteger(D.Enumeration() ? D.Enumeration()->Index() : D.EnumerationIndex());
    W.WriteInteger(D.InputLength());
    W.WriteBoolean(D.IsReadOnly());
    W.WriteString(D.MaskError());
    W.WriteInteger(D.Maximum());
    W.WriteInteger(D.Minimum());
    W.WriteString(D.Name());
    W.WriteBoolean(D.NotNull());
    W.WriteInteger(D.Precision());
    W.WriteString(D.StringMask());
    W.WriteInteger(D.LocalDataType() ? 1 : 0);
    W.WriteExtension();
    W.WriteListEnd();
}

std::unique_ptr<TDataDescription> TStateIOStream::ReadDataDescription(TEngineReader& R)
{
    auto d = std::make_unique<TDataDescription>();
    R.ReadListBegin();
    d->SetIndex(R.ReadInteger());
    d->SetBaseType(ReadEnum<TDataType>(R, dtGraph + 1));
    // This lookup works because the enumerations come before the descriptions in the environment
    // section. An index that matches none is no error: the description is left without an
    // enumeration.
    const qint32 enumIndex = R.ReadInteger();
    if (TEnumeration* e = GetEnumerationByIndex(enumIndex))
        d->SetEnumeration(e);
    d->SetInputLength(R.ReadInteger());
    d->SetIsReadOnly(R.ReadBoolean());
    d->SetMaskError(R.ReadString());
    d->SetMaximum(R.ReadInteger());
    d->SetMinimum(R.ReadInteger());
    d->SetName(R.ReadString());
    d->SetNotNull(R.ReadBoolean());
    d->SetPrecision(R.ReadInteger());
    d->SetStringMask(R.ReadString());
    d->SetLocalDataType(R.ReadInteger() == 1);
    R.SkipExtension();
    R.ReadListEnd();
    return d;
}

// Adds what is missing and can be called again without making duplicates. ReadEnvironment calls it
// after the stored definitions are in, so that definitions from the file are found first and new
// indexes are handed out with the stored ones already counted.
void TStateIOStream::EnsureStandardDefinitions()
{
    const auto hasStyle = [this](const QString& caption) {
        for (const auto& s : FStyles)
            if (s->Caption() == caption)
                return true;
        return false;
    };
    if (!hasStyle(StandardTextCaption)) {
        auto style = std::make_unique<TFontX>();
        style->SetCaption(StandardTextCaption);
        style->SetName(QStringLiteral("arial"));
        style->SetSize(10);
        style->SetColor(0);
        style->SetIndex(GetNewStyleIndex());
        FStyles.push_back(std::move(style));
    }
    if (!hasStyle(StandardTitleCaption)) {
        auto style = std::make_unique<TFontX>();
        style->SetCaption(StandardTitleCaption);
        style->SetName(QStringLiteral("arial"));
        style->SetSize(11);
        style->SetStyle({fsBold});
        style->SetColor(0);
        style->SetIndex(GetNewStyleIndex());
        FStyles.push_back(std::move(style));
    }
    // The yes/no list is added when there is no list at all, not when this particular one is
    // missing. After this step there is at least one enumeration, which the call of front()
    // further down relies on.
    if (FEnumerations.empty()) {
        auto e = std::make_unique<TEnumeration>();
        e->SetIndex(GetNewEnumIndex());
        e->Add(QStringLiteral("0"), QStringLiteral("No"), false);
        e->Add(QStringLiteral("1"), QStringLiteral("Yes"), false);
        FEnumerations.push_back(std::move(e));
    }
    static const std::pair<const char*, TDataType> standard[] = {
        {"Text", dtString}, {"Number", dtInteger},    {"OnOff", dtBoolean}, {"List", dtSetOfString},
        {"Date", dtDate},   {"DateTime", dtDateTime}, {"Memo", dtBlob},     {"Dataset", dtGraph}};
    for (const auto& [name, type] : standard) {
        const QString text = QString::fromLatin1(name);
        bool found = false;
        for (const auto& d : FDataDescriptions)
            if (d->Name() == text) {
                // A description with a standard name gets the standard base type back, whatever
                // was stored; its other settings stay. The loop goes on after a match, so
                // duplicates of the name are set right too.
                d->SetBaseType(type);
                found = true;
            }
        if (found)
            continue;
        auto d = std::make_unique<TDataDescription>();
        d->SetName(text);
        d->SetIndex(GetNewDataDescriptionIndex());
        d->SetBaseType(type);
        d->SetIsReadOnly(false);
        if (type == dtString)
            d->SetInputLength(255);
        // These two types get the first list in the model. That is the yes/no list when the model
        // had none, and otherwise whichever list was stored first.
        if (type == dtSetOfString || type == dtGraph)
            d->SetEnumeration(FEnumerations.front().get());
        FDataDescriptions.push_back(std::move(d));
    }
}

// The order of the three lists matters: descriptions refer to enumerations by index, and the
// reader resolves that index while it reads the description. Each list is preceded by its count.
void TStateIOStream::WriteEnvironment(TEngineWriter& W)
{
    W.WriteSectionStart();
    W.WriteInteger(static_cast<qint64>(FStyles.size()));
    for (const auto& s : FStyles)
        WriteStyle(W, *s);
    W.WriteInteger(static_cast<qint64>(FEnumerations.size()));
    for (const auto& e : FEnumerations)
        WriteEnumeration(W, *e);
    W.WriteInteger(static_cast<qint64>(FDataDescriptions.size()));
    for (const auto& d : FDataDescriptions)
        WriteDataDescription(W, *d);
    W.WriteListEnd();
}

// Reads the styles, lists and descriptions that the groups section refers to by index, so it has
// to run before ReadGroups. The objects are added to the lists as they stand; nothing is cleared
// here.
void TStateIOStream::ReadEnvironment(TEngineReader& R)
{
    CheckVersion(R.ReadSectionStart(), TEngineError::e1031EnvironmentVersion);
    // Starting from zero, the Add calls below leave the highest index of this file in the counter,
    // not one from a model loaded earlier.
    FStyleIndex = 0;
    const qint32 styles = R.ReadCount();
    for (qint32 i = 0; i < styles; ++i)
        AddStyle(ReadStyle(R));
    FEnumIndex = 0;
    const qint32 enumerations = R.ReadCount();
    for (qint32 i = 0; i < enumerations; ++i)
        AddEnumeration(ReadEnumeration(R));
    FDataDescriptionIndex = 0;
    const qint32 descriptions = R.ReadCount();
    for (qint32 i = 0; i < descriptions; ++i)
        AddDataDescription(ReadDataDescription(R));
    R.ReadListEnd();
    EnsureStandardDefinitions();
}

// --- groups and interfaces -----------------------------------------------------------

void TStateIOStream::WriteUIPart(TEngineWriter& W, TUIInterface& I)
{
    // Position and size are scaled back to 96 dpi, so the file does not depend on the screen it
    // was saved on.
    W.WriteInteger(ScaledOut(I.Height()));
    W.WriteString(I.Hint());
    W.WriteInteger(ScaledOut(I.Left()));
    W.WriteString(I.MediaName());
    W.WriteInteger(I.MediaType());
    if (I.MediaType() != mcNone) {
        // The media lies beside the model; an existing file is left as it is.
        const QString mediaFile = MediaFileName(I.MediaName(), I.MediaType());
        // This string is present only under the flag, and nothing in the record tells that it is
        // there. Reading must use the same setting of FIncludeMediaStreams, or it takes the path
        // for the style index that comes next.
        if (FIncludeMediaStreams)
            W.WriteString(mediaFile);
        if (I.Media() && !QFileInfo::exists(mediaFile)) {
            QFile out(mediaFile);
            // A write that stores fewer bytes than the media holds, as on a full disk, counts as a
            // failure too.
            if (!out.open(QIODevice::WriteOnly) || out.write(*I.Media()) != I.Media()->size())
                throw EFileError(Format("Cannot create file \"%s\". %s", mediaFile, out.errorString()));
        }
    }
    W.WriteInteger(I.Style() ? I.Style()->Index() : -1);
    W.WriteString(I.Text());
    W.WriteInteger(ScaledOut(I.Top()));
    W.WriteInteger(ScaledOut(I.Width()));
    W.WriteExtension();
}

void TStateIOStream::ReadUIPart(TEngineReader& R, TUIInterface& I)
{
    // The four measures are kept as stored until the whole part has been read, because they lie
    // scattered between the other fields. They are scaled together at the end.
    const qint32 height = R.ReadInteger();
    I.SetHint(R.ReadString());
    const qint32 left = R.ReadInteger();
    I.SetMediaName(R.ReadString());
    I.SetMediaType(ReadEnum<TMediaInterfaceComp>(R, mcAVI + 1));
    if (I.MediaType() != mcNone) {
        const QString mediaFile =
            FIncludeMediaStreams ? R.ReadString() : MediaFileName(I.MediaName(), I.MediaType());
        QFile file(mediaFile);
        // A media file that is missing or cannot be opened does not stop the load. The interface
        // goes on without media, and because its type becomes mcNone, a later save stores it that
        // way.
        if (!mediaFile.isEmpty() && file.open(QIODevice::ReadOnly))
            I.NewMedia() = file.readAll();
        else
            I.SetMediaType(mcNone);
    }
    const qint32 styleIndex = R.ReadInteger();
    TFontX* style = GetStyleByIndex(styleIndex);
    // Also covers -1, which is written for an interface without a style. EnsureStandardDefinitions
    // has made sure that a style with this caption exists, provided the environment was read
    // first.
    if (!style)
        for (const auto& s : FStyles)
            if (s->Caption() == StandardTextCaption) {
                style = s.get();
                break;
            }
    I.SetStyle(style);
    I.SetText(R.ReadString());
    const qint32 top = R.ReadInteger();
    const qint32 width = R.ReadInteger();
    R.SkipExtension();
    I.SetLeft(ScaledIn(left));
    I.SetTop(ScaledIn(top));
    I.SetWidth(ScaledIn(width));
    I.SetHeight(ScaledIn(height));
}

void TStateIOStream::WriteInterface(TEngineWriter& W, TInterface& I)
{
    W.WriteListBegin();
    // The class name leads the record because ReadInterface has to create the right object before
    // it can know which fields follow.
    W.WriteString(I.ClassName());
    // A bound item names itself; an unbound interface keeps the indexes it was loaded with.
    if (const TData* d = I.Data()) {
        const TNode* n = d->Node();
        const TGraph* g = n ? n->Graph() : nullptr;
        W.WriteInteger(d->Index());
        W.WriteInteger(n ? n->Index() : -1);
        W.WriteInteger(g ? g->Index() : -1);
    } else {
        W.WriteInteger(I.DataIndex());
        W.WriteInteger(I.NodeIndex());
        W.WriteInteger(I.GraphIndex());
    }
    WriteCommonPart(W, I);
    // The grid has to be tested before TUIInterface. A grid is a TUIInterface as well, so the
    // general branch would accept it and its columns would not be written. ReadInterface keeps the
    // same order for the same reason.
    if (auto* grid = dynamic_cast<TGridInterface*>(&I)) {
        WriteUIPart(W, *grid);
        W.WriteInteger(grid->AddAllowed() ? 1 : 0);
        W.WriteInteger(grid->ColumnNames() ? 1 : 0);
        W.WriteInteger(grid->DeleteAllowed() ? 1 : 0);
        W.WriteExtension();
        W.WriteInteger(grid->Count());
        for (int c = 0; c < grid->Count(); ++c) {
            const TGridItem* item = grid->Item(c);
            W.WriteString(item->ColumnName());
            W.WriteString(item->DataName());
            W.WriteInteger(item->ColumnWidth());
            W.WriteInteger(item->GridFieldType());
            // The URL and the index of the data description travel together as one extension pair,
            // with -1 for no description.
            W.WriteExtension(
                {{item->URL(), item->DataDescription() ? item->DataDescription()->Index() : -1}});
        }
    } else if (auto* ui = dynamic_cast<TUIInterface*>(&I)) {
        WriteUIPart(W, *ui);
    } else if (auto* db = dynamic_cast<TDBInterface*>(&I)) {
        W.WriteString(db->DBConnection());
        W.WriteString(db->SQL().Text());
        W.WriteString(db->Filter());
        W.WriteExtension();
    } else if (auto* mail = dynamic_cast<TEmailInterface*>(&I)) {
        W.WriteString(mail->ServerDescription());
        W.WriteExtension();
    } else if (auto* xml = dynamic_cast<TXMLInterface*>(&I)) {
        W.WriteString(xml->XPath());
        W.WriteString(xml->XMLSource());
        W.WriteExtension();
    } else if (auto* matrix = dynamic_cast<TMatrixInterface*>(&I)) {
        W.WriteString(matrix->MatrixName());
        W.WriteExtension();
    } else if (auto* result = dynamic_cast<TMatrixResultInterface*>(&I)) {
        W.WriteInteger(result->Ranking());
        W.WriteExtension();
    } else if (auto* flow = dynamic_cast<TWorkFlowInterface*>(&I)) {
        W.WriteString(flow->Code());
        W.WriteString(flow->Model());
        W.WriteString(flow->Roles());
        W.WriteString(flow->States());
        W.WriteString(flow->Description());
        W.WriteInteger(flow->Count());
        for (int e = 0; e < flow->Count(); ++e) {
            const TWorkflowEdge* edge = flow->GetEdges(e);
            W.WriteString(edge->Code());
            W.WriteString(edge->Condition());
            W.WriteString(edge->Target());
            W.WriteInteger(edge->Deadline());
            W.WriteString(edge->DLMessage());
            W.WriteExtension();
        }
        W.WriteExtension();
    }
    W.WriteListEnd();
}

std::unique_ptr<TInterface> TStateIOStream::ReadInterface(TEngineReader& R)
{
    R.ReadListBegin();
    const QString className = R.ReadSharedString();
    // Null means that the record was read past and there is nothing to add. ReadGroupFromStream
    // passes it on to AddInterface and counts the index only when an interface comes back.
    if (className == u"TTextOutputInterface") {
        SkipTextOutputRecord(R);
        return nullptr;
    }
    std::unique_ptr<TInterface> I = CreateInterfaceOfClass(className);
    // An unknown class has to end the load. Records do not tell their length, so without knowing
    // the fields of the class there is no way to find the start of the next record.
    if (!I)
        throw EReadError(Format("Unknown interface class '%s' in the model file", className));
    I->SetDataIndex(R.ReadInteger());
    I->SetNodeIndex(R.ReadInteger());
    I->SetGraphIndex(R.ReadInteger());
    ReadCommonPart(R, *I);
    if (auto* grid = dynamic_cast<TGridInterface*>(I.get())) {
        ReadUIPart(R, *grid);
        grid->SetAddAllowed(R.ReadInteger() == 1);
        grid->SetColumnNames(R.ReadInteger() == 1);
        grid->SetDeleteAllowed(R.ReadInteger() == 1);
        R.SkipExtension();
        const qint32 columns = R.ReadCount();
        for (qint32 c = 0; c < columns; ++c) {
            TGridItem* item = grid->Add();
            item->SetColumnName(R.ReadString());
            item->SetDataName(R.ReadString());
            item->SetColumnWidth(R.ReadInteger());
            item->SetGridFieldType(ReadEnum<TGridFieldType>(R, gftCombobox + 1));
            const TExtensionPairs pairs = R.ReadExtension();
            // A column without a pair keeps the URL and description it was created with. With a
            // pair, an index that matches no description, normally the stored -1, sets the
            // description to null.
            if (!pairs.isEmpty()) {
                item->SetURL(pairs.first().first);
                item->SetDataDescription(GetDataDescriptionByIndex(static_cast<int>(pairs.first().second)));
            }
        }
    } else if (auto* ui = dynamic_cast<TUIInterface*>(I.get())) {
        ReadUIPart(R, *ui);
    } else if (auto* db = dynamic_cast<TDBInterface*>(I.get())) {
        db->SetDBConnection(R.ReadString());
        db->SQL().SetText(R.ReadString());
        db->SetFilter(R.ReadString());
        R.SkipExtension();
    } else if (auto* mail = dynamic_cast<TEmailInterface*>(I.get())) {
        mail->SetServerDescription(R.ReadString());
        R.SkipExtension();
    } else if (auto* xml = dynamic_cast<TXMLInterface*>(I.get())) {
        xml->SetXPath(R.ReadString());
        xml->SetXMLSource(R.ReadString());
        R.SkipExtension();
    } else if (auto* matrix = dynamic_cast<TMatrixInterface*>(I.get())) {
        matrix->SetMatrixName(R.ReadString());
        R.SkipExtension();
    } else if (auto* result = dynamic_cast<TMatrixResultInterface*>(I.get())) {
        result->SetRanking(R.ReadInteger());
        R.SkipExtension();
    } else if (auto* flow = dynamic_cast<TWorkFlowInterface*>(I.get())) {
        flow->SetCode(R.ReadString());
        flow->SetModel(R.ReadString());
        flow->SetRoles(R.ReadString());
        flow->SetStates(R.ReadString());
        flow->SetDescription(R.ReadString());
        const qint32 edges = R.ReadCount();
        for (qint32 e = 0; e < edges; ++e) {
            TWorkflowEdge* edge = flow->Add();
            edge->SetCode(R.ReadString());
            edge->SetCondition(R.ReadString());
            edge->SetTarget(R.ReadString());
            edge->SetDeadline(R.ReadInteger());
            edge->SetDLMessage(R.ReadString());
            R.SkipExtension();
        }
        R.SkipExtension();
    }
    R.ReadListEnd();
    // Filling the fields above is loading, not editing, so the interface starts out unchanged.
    I->SetChanged(false);
    // A nameless interface gets its class name followed by a random number from 0 up to
    // 2147483646. The name differs from load to load until the model is saved with it.
    if (I->Name().isEmpty())
        I->SetName(I->ClassName() + QString::number(QRandomGenerator::global()->bounded(2147483647)));
    return I;
}

void TStateIOStream::WriteToGroupStream(TEngineWriter& W, TGroup& Group)
{
    W.WriteListBegin();
    W.WriteInteger(Group.Index());
    W.WriteInteger(Group.IntInterfaceTypes());
    W.WriteString(Group.Description());
    W.WriteInteger(Group.ScreenMode());
    W.WriteInteger(Group.MenuIndent());
    W.WriteString(Group.Name());
    W.WriteExtension();
    W.WriteListEnd();
    // The list of the group's own fields is already closed here. The count and the interfaces
    // follow outside it, which is why ReadGroupFromStream reads the list end before the count.
    W.WriteInteger(Group.InterfaceCount());
    for (int i = 0; i < Group.InterfaceCount(); ++i)
        WriteInterface(W, *Group.GetInterface(i));
}

std::unique_ptr<TGroup> TStateIOStream::ReadGroupFromStream(TEngineReader& R, int& Result)
{
    auto group = std::make_unique<TGroup>();
    R.ReadListBegin();
    group->SetIndex(R.ReadInteger());
    group->SetIntInterfaceTypes(R.ReadInteger());
    group->SetDescription(R.ReadString());
    group->SetScreenMode(ReadEnum<TScreenMode>(R, smXXXInsert + 1));
    group->SetMenuIndent(R.ReadInteger());
    group->SetName(R.ReadString());
    R.SkipExtension();
    R.ReadListEnd();
    const qint32 interfaces = R.ReadCount();
    // An interface record takes more than 16 bytes: what is left bounds the room made first.
    group->ReserveInterfaces(static_cast<int>(std::min<qint64>(interfaces, R.Remaining() / 16)));
    // Result tells ReadGroups two things: -1 means that the group has no data interfaces and is to
    // be dropped, another value is the highest interface index. Indexes 4 and 9 give 9, and a
    // group that is kept gives at least 1.
    int highest = 1;
    for (qint32 i = 0; i < interfaces; ++i)
        if (TInterface* added = group->AddInterface(ReadInterface(R)))
            highest = std::max(highest, added->Index());
    Result = group->DataInterfaceCount() > 0 ? highest : -1;
    return group;
}

void TStateIOStream::WriteGroups(TEngineWriter& W, TmodGroups* Groups)
{
    W.WriteSectionStart();
    // Without groups, three zero counts are written, for the two environment lists and the groups.
    // ReadGroups then reads an ordinary section that happens to be empty.
    if (!Groups) {
        W.WriteInteger(0);
        W.WriteInteger(0);
        W.WriteInteger(0);
        W.WriteListEnd();
        return;
    }
    const TStringList& environments = Groups->Environmentlist();
    W.WriteInteger(environments.Count());
    for (int i = 0; i < environments.Count(); ++i)
        W.WriteString(environments.Strings(i));
    const TStringList& hasEnvironments = Groups->HasEnvironmentlist();
    W.WriteInteger(hasEnvironments.Count());
    for (int i = 0; i < hasEnvironments.Count(); ++i)
        W.WriteString(hasEnvironments.Strings(i));
    W.WriteInteger(Groups->GroupCount());
    for (int g = 0; g < Groups->GroupCount(); ++g)
        WriteToGroupStream(W, *Groups->GetGroup(g));
    W.WriteListEnd();
}

void TStateIOStream::ReadGroups(TEngineReader& R, TmodGroups& Groups)
{
    CheckVersion(R.ReadSectionStart(), TEngineError::e1032GroupsVersion);
    // The old groups are cleared after the version check, so a section of the wrong version leaves
    // them as they were.
    Groups.ClearCache();
    TStringList& environments = Groups.Environmentlist();
    environments.Clear();
    const qint32 environmentCount = R.ReadCount();
    for (qint32 i = 0; i < environmentCount; ++i)
        environments.Add(R.ReadString());
    TStringList& hasEnvironments = Groups.HasEnvironmentlist();
    hasEnvironments.Clear();
    const qint32 hasEnvironmentCount = R.ReadCount();
    for (qint32 i = 0; i < hasEnvironmentCount; ++i)
        hasEnvironments.Add(R.ReadString());
    const qint32 groups = R.ReadCount();
    for (qint32 g = 0; g < groups; ++g) {
        int result = -1;
        std::unique_ptr<TGroup> group = ReadGroupFromStream(R, result);
        // The group has been read to its end by now, so skipping it leaves the reader at the next
        // one. The user gets a message and the load goes on.
        if (result == -1) {
            UserInteraction().ShowMessage(QStringLiteral("empty group! \r\n") + group->Name());
            continue;
        }
        Groups.AddGroup(std::move(group));
        // Keeps the next free id above the ids in use: a group whose highest index is 9 raises it
        // to at least 10, and a later group with lower indexes does not bring it down again.
        Groups.SetNewInterfaceId(std::max(Groups.NewInterfaceId(), result + 1));
    }
    R.ReadListEnd();
}

// --- source ------------------------------------------------------------------------

void TStateIOStream::WriteSourceNodeToStream(TEngineWriter& W, const TSourceTreeNode* Node)
{
    // Each record is followed by its child count and then its children: a pre-order walk.
    std::vector<const TSourceTreeNode*> stack{Node};
    while (!stack.empty()) {
        const TSourceTreeNode* n = stack.back();
        stack.pop_back();
        W.WriteListBegin();
        W.WriteInteger(n->Line());
        W.WriteInteger(n->Index());
        W.WriteInteger(n->NodeType());
        W.WriteString(n->Text());
        W.WriteExtension();
        W.WriteListEnd();
        W.WriteInteger(n->Count());
        // Children go on the stack last one first, so that they come off in their own order: of A,
        // B and C, A is on top. The subtree of A is then written out before B is reached. The
        // explicit stack also keeps a deep tree from using up the call stack.
        for (int i = n->Count() - 1; i >= 0; --i)
            stack.push_back(n->GetItem(i));
    }
}

// Rebuilds the tree from the pre-order records without recursion. The 14 bytes used below are the
// smallest record: list begin 1, three integers of 2 each, an empty text 2, an empty extension 2,
// list end 1 and the child count 2.
void TStateIOStream::ReadSourceNodeFromStream(TEngineReader& R, TSourceTreeNodes& Tree,
                                              TSourceTreeNode* Parent)
{
    // A node record takes at least 14 bytes, so the rest of the stream bounds the node count.
    Tree.Reserve(Tree.Count() + static_cast<int>(std::min<qint64>(R.Remaining() / 14, INT_MAX / 2)));
    TStoredTextCache texts(Tree);
    // Parents waiting for children, with the number still to come.
    std::vector<std::pair<TSourceTreeNode*, qint32>> open;
    bool first = true;
    while (first || !open.empty()) {
        TSourceTreeNode* parent = first ? Parent : open.back().first;
        // The count goes down before the child is read, and the entry is removed when its last
        // child is due; parent was copied first, so it stays usable. With a root of two children,
        // the first brings the count to 1. Entries for its own children then lie above the root
        // and are finished first, after which the second child brings the root to 0.
        if (!first && --open.back().second == 0)
            open.pop_back();
        first = false;
        qint32 line = 0;
        TSourceTreeNodeType type{};
        TEngineReader::TRawString text{};
        // The child count comes before the children, so each child array is made once.
        qint32 children = 0;
        // After false the reader has not moved, so the general reading starts at the same record.
        // Faulty records also come this way and get their error from the ordinary read calls.
        if (!ReadUsualNodeRecord(R, line, type, text, children)) {
            R.ReadListBegin();
            line = R.ReadInteger();
            R.ReadInteger(); // the position, which the tree gives each node again in the same order
            type = ReadEnum<TSourceTreeNodeType>(R, SourceTreeNodeTypeCount);
            text = R.ReadRawString();
            R.SkipExtension();
            R.ReadListEnd();
            children = R.ReadCount();
        }
        // The child count is passed along as the room to reserve, so a negative one is raised to
        // zero. Such a node is then treated as having no children.
        TSourceTreeNode* node = Tree.AddShared(parent, texts.Text(text), type, std::max(children, 0));
        node->SetLine(static_cast<quint32>(line));
        if (children > 0)
            open.emplace_back(node, children);
    }
}

void TStateIOStream::WriteSource(TEngineWriter& W, const TStringList* Source,
                                 const TSourceTreeNodes* SourceTree)
{
    W.WriteSectionStart();
    W.WriteString(Source ? Source->Text() : QString());
    const TSourceTreeNode* root = SourceTree ? SourceTree->RootNode() : nullptr;
    if (root) {
        WriteSourceNodeToStream(W, root);
    } else {
        // An empty tree is stored as a lone file node.
        W.WriteListBegin();
        W.WriteInteger(0);
        W.WriteInteger(0);
        W.WriteInteger(snFile);
        W.WriteString(QString());
        W.WriteExtension();
        W.WriteListEnd();
        // The child count follows the closed record, as it does for a node of a real tree. Without
        // it the reader would look for the count in the end of the section.
        W.WriteInteger(0);
    }
    W.WriteListEnd();
}

void TStateIOStream::ReadSource(TEngineReader& R, TStringList& Source, TSourceTreeNodes& SourceTree)
{
    CheckVersion(R.ReadSectionStart(), TEngineError::e1038SourceVersion);
    // The text comes before the tree, as WriteSource stores them. The first node record is added
    // under the present root of SourceTree, the others under the nodes read before them.
    Source.SetText(R.ReadString());
    ReadSourceNodeFromStream(R, SourceTree, SourceTree.RootNode());
    R.ReadListEnd();
}

// --- the model file ------------------------------------------------------------------

void TStateIOStream::WriteModelHeader(TEngineWriter& W, TDataCase* DataCase)
{
    W.WriteSectionStart();
    W.WriteString(DataCase->Version());
    W.WriteBoolean(DataCase->Locked());
    W.WriteDate(DataCase->DateCreate());
    W.WriteDate(DataCase->DateEnter());
    // LoadMetaData reads this integer into afterDates, and the empty string after the name as the
    // source. Both have to stay in place, although no value of the data case goes into them.
    W.WriteInteger(0);
    W.WriteString(DataCase->Name());
    W.WriteString(QString());
    W.WriteString(DataCase->UserName());
    // The index of the data case travels as the text of an extension pair, where LoadMetaData
    // finds it.
    W.WriteExtension({{DataCase->Index(), 0}});
    for (int i = 0; i < 4; ++i)
        W.WriteInteger(0);
    W.WriteListEnd();
}

void TStateIOStream::ReadModelHeader(TEngineReader& R)
{
    const QString version = R.ReadSectionStart();
    // A version that does not fit is reported with the name of the model file, without its
    // directory, and both versions. This comes before the other fields, which may be laid out
    // differently in another version.
    if (version != EngineTechnicalVersion)
        RaiseEngineError(TEngineError::e1037ModelVersion, QFileInfo(ModelFileName()).fileName(), version,
                         EngineTechnicalVersion);
    // The values are dropped, but they have to be read one by one in the order of WriteModelHeader
    // to reach the environment section. LoadMetaData is the method that hands them out.
    R.ReadString();
    R.ReadBoolean();
    R.ReadDate();
    R.ReadDate();
    R.ReadInteger();
    R.ReadString();
    R.ReadString();
    R.ReadString();
    R.SkipExtension();
    for (int i = 0; i < 4; ++i)
        R.ReadInteger();
    R.ReadListEnd();
}

QByteArray TStateIOStream::SaveModelToStream(const TStringList* Source, const TSourceTreeNodes* SourceTree,
                                             TmodGroups* Groups, TDataCase* DataCase)
{
    // The header takes its version, dates and names from the data case, so that one is required.
    // Groups, Source and SourceTree may be null and are then stored as empty sections.
    if (!DataCase)
        throw Exception(QStringLiteral("datacase not assigned"));
    TEngineWriter W;
    WriteModelHeader(W, DataCase);
    Log().AddLog(ltDebug, QStringLiteral("Saving Environment"));
    WriteEnvironment(W);
    Log().AddLog(ltDebug, QStringLiteral("Saving Groups"));
    WriteGroups(W, Groups);
    Log().AddLog(ltDebug, QStringLiteral("Saving Datacase"));
    WriteDataCase(W, DataCase);
    Log().AddLog(ltDebug, QStringLiteral("Saving Source"));
    WriteSource(W, Source, SourceTree);
    // The move hands over the buffer without copying the whole model. The writer is not used after
    // this.
    return std::move(W.Buffer());
}

void TStateIOStream::SaveStreamToFile(const QByteArray& Sections, const QString& FileName)
{
    const QByteArray packed = CompressEngineStream(Sections);
    // QSaveFile writes to a temporary file and puts it in place of the old one at commit. If
    // opening, writing or committing fails, the earlier model file is still there.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(packed) != packed.size() || !file.commit())
        throw EFileError(Format("Cannot create file \"%s\". %s", FileName, file.errorString()));
}

void TStateIOStream::SaveModel(const TStringList* Source, const TSourceTreeNodes* SourceTree,
                               TmodGroups* Groups, TDataCase* DataCase)
{
    // The sections are complete in memory before the model file is touched, so an error while
    // building them leaves that file alone. Media files may already have been created by
    // WriteUIPart at that point.
    SaveStreamToFile(SaveModelToStream(Source, SourceTree, Groups, DataCase), ModelFileName());
}

void TStateIOStream::LoadModel(TStringList* Source, TSourceTreeNodes* SourceTree, TmodGroups* Groups,
                               TDataCase* DataCase)
{
    const QString fileName = ModelFileName();
    if (!QFileInfo::exists(fileName))
        RaiseEngineError(TEngineError::e1036ModelMissing, fileName);
    const QByteArray packed = ReadWholeFile(fileName);
    // LoadMetaData may have inflated this same file shortly before. Those sections are taken out
    // of the store and used, provided the packed bytes are still equal. They were inflated whole,
    // so there is no running inflation to pass to ReadModel.
    QByteArray kept = TakeInflated(fileName, packed, false);
    if (!kept.isNull()) {
        TEngineReader R(std::move(kept));
        ReadModel(R, Source, SourceTree, Groups, DataCase, nullptr);
        return;
    }
    // The later sections inflate while the first are read. A fault of the stream comes first,
    // as when it was inflated whole before reading, whatever the reading met after it.
    TStreamInflation inflation(packed);
    // The reader draws on the running inflation, so it is declared after it and is destroyed
    // before it.
    TEngineReader R(inflation);
    try {
        ReadModel(R, Source, SourceTree, Groups, DataCase, &inflation);
    } catch (...) {
        // If the stream itself is faulty, the error from Finish takes the place of the one caught.
        // If it is sound, the rethrow below passes on the original reading error.
        inflation.Finish();
        throw;
    }
}

void TStateIOStream::ReadModel(TEngineReader& R, TStringList* Source, TSourceTreeNodes* SourceTree,
                               TmodGroups* Groups, TDataCase* DataCase, TStreamInflation* Inflation)
{
    // The sections follow each other in the order SaveModelToStream wrote them. The environment
    // has to come before the groups, as interfaces look up their styles and descriptions by index
    // while they are read.
    ReadModelHeader(R);
    ReadEnvironment(R);

    std::unique_ptr<TmodGroups> ownGroups;
    // A caller that wants no groups still needs the section read, because the data case lies
    // behind it and is read with groups at hand. The temporary groups disappear when this method
    // returns.
    if (!Groups) {
        ownGroups = std::make_unique<TmodGroups>();
        ownGroups->SetStateIO(this);
        Groups = ownGroups.get();
    }
    ReadGroups(R, *Groups);

    // The cached case file goes before the ordinary one. The choice is made before the test for
    // existence, so a cached name whose file is gone leads to the model's own start state, not to
    // the other file.
    const QString caseFile = !FCachedCasusFileName.isEmpty() ? FCachedCasusFileName : FCasusFileName;
    if (!caseFile.isEmpty() && QFileInfo::exists(caseFile)) {
        LoadCase(DataCase, Groups, caseFile);
        // The model's own start state is only read past.
        TDataCase throwaway;
        TmodGroups throwawayGroups;
        // FMark has to stay as LoadCase left it. It is kept over the reading of the start state,
        // which is read merely to get to the source section.
        const bool mark = FMark;
        ReadDataCase(R, &throwaway, &throwawayGroups);
        FMark = mark;
    } else {
        ReadDataCase(R, DataCase, Groups);
    }

    // The source is the last section, so it can be left unread without upsetting anything after
    // it. Both the text and the tree are needed; with one of them null, neither is filled.
    if (Source && SourceTree)
        ReadSource(R, *Source, *SourceTree);
    // Nothing read is used before the stream has passed its check.
    if (Inflation)
        Inflation->Finish();
    if (Source && SourceTree)
        DataCase->SetSourceTree(SourceTree);
    // Summaries read before this load that it did not take are of no further use.
    FInflated.clear();
}

QByteArray TStateIOStream::TakeInflated(const QString& FileName, const QByteArray& Packed, bool KeepForLoad)
{
    for (auto it = FInflated.begin(); it != FInflated.end(); ++it) {
        if (it->FileName != FileName)
            continue;
        QByteArray sections;
        // The file name alone does not prove that the file is the same. If it was written again
        // since, the packed bytes differ, the old entry is dropped and the caller gets a null
        // array, which tells it to inflate.
        if (it->Packed == Packed)
            sections = it->Sections;
        // Erasing makes the iterator invalid, so the sections are taken out first and the loop is
        // left right after. With KeepForLoad the entry goes back at the end, which makes it the
        // newest for the limit in InflateFile.
        FInflated.erase(it);
        if (!sections.isNull() && KeepForLoad)
            FInflated.push_back({FileName, Packed, sections});
        return sections;
    }
    return {};
}

QByteArray TStateIOStream::InflateFile(const QString& FileName, bool KeepForLoad)
{
    // The file is read again even when its sections are in store, because TakeInflated has to
    // compare with what is on disk now. What is saved is the inflating, not the reading.
    const QByteArray packed = ReadWholeFile(FileName);
    QByteArray sections = TakeInflated(FileName, packed, KeepForLoad);
    if (!sections.isNull())
        return sections;
    sections = DecompressEngineStream(packed);
    if (KeepForLoad) {
        // No more than two files are kept, since the inflated sections of a model can be large.
        // After summaries of A, B and C, A has been removed and B and C are left.
        if (FInflated.size() >= 2)
            FInflated.erase(FInflated.begin());
        FInflated.push_back({FileName, packed, sections});
    }
    return sections;
}

void TStateIOStream::KoppelDataInterfaces(TDataCase* DataCase, TmodGroups* Groups)
{
    if (!DataCase || !Groups)
        return;
    // Binding adds no node to a graph that is there.
    TNodeByIndex nodes;
    // Links the loaded interfaces to the items of the data case, by name if there is one and
    // otherwise by the stored indexes. The data case must be filled by then. The node lookup is
    // shared by all groups, so a graph met before need not be searched afresh.
    for (int g = 0; g < Groups->GroupCount(); ++g) {
        TGroup* group = Groups->GetGroup(g);
        group->SetGraph(nullptr);
        for (int i = 0; i < group->InterfaceCount(); ++i) {
            TInterface* I = group->GetInterface(i);
            bool bound = false;
            // A name takes precedence over stored indexes. If it is found, the indexes are renewed
            // from the item, so they agree with this data case. If not, the data is set to null
            // and the old indexes stay; the interface still counts as handled and is marked
            // unchanged.
            if (!I->FullName().isEmpty()) {
                TData* d = DataCase->GetDataByName(I->FullName(), 0);
                I->SetData(d);
                if (d) {
                    TNode* n = d->Node();
                    TGraph* graph = n ? n->Graph() : nullptr;
                    group->SetNode(n);
                    I->SetDataIndex(d->Index());
                    I->SetNodeIndex(n ? n->Index() : -1);
                    I->SetGraphIndex(graph ? graph->Index() : -1);
                }
                bound = true;
            } else if (I->GraphIndex() != -1) {
                TGraph* graph = DataCase->GetGraphByIndex(I->GraphIndex(), 0);
                TNode* node = nullptr;
                if (graph && I->NodeIndex() != -1) {
                    node = nodes.Find(graph, I->NodeIndex());
                    group->SetGraph(graph);
                }
                if (node && I->DataIndex() != -1) {
                    group->SetNode(node);
                    I->SetData(node->GetDataByIndex(I->DataIndex()));
                    bound = true;
                }
            }
            if (bound)
                I->SetChanged(false);
        }
    }
}

void TStateIOStream::LoadMetaData(TStringList& List, const QString& FileName, bool MainModel)
{
    List.Clear();
    if (!QFileInfo::exists(FileName))
        RaiseEngineError(TEngineError::e1035FileMissing, FileName);
    // The sections are kept because the same file is often loaded after its summary has been
    // shown; LoadModel then need not inflate it again.
    TEngineReader R(InflateFile(FileName, true));
    // A copy of the settings with a point as decimal separator makes the dates read the same
    // whatever the user's locale. The global settings are not changed.
    TFormatSettings dotted = FormatSettings();
    dotted.DecimalSeparator = u'.';
    // The version is reported and not checked, so a summary can also be made of a file that
    // LoadModel would refuse.
    const QString technical = R.ReadSectionStart();
    List.Add("technicalversion=" + technical);
    const QString version = R.ReadString();
    Log().AddLog(ltDebug, Format("Reading version %s from file %s", version, FileName));
    List.Add("version=" + version);
    List.Add(QStringLiteral("locked=") + (R.ReadBoolean() ? "true" : "false"));
    List.Add("datecreate=" + FloatToStr(R.ReadDate(), dotted));
    List.Add("dateenter=" + FloatToStr(R.ReadDate(), dotted));
    const qint32 afterDates = R.ReadInteger();
    List.Add("name=" + R.ReadString());
    List.Add("source=" + R.ReadString());
    List.Add("username=" + R.ReadString());
    // Files other than the main model have one more integer at this place. MainModel must match
    // the kind of file, or the extension after it is read from the wrong position.
    if (!MainModel)
        R.ReadInt64();
    // In the present format the index is the text of the first extension pair. For another
    // technical version, or when there are no pairs, the integer read after the dates is given as
    // the index.
    if (technical == EngineTechnicalVersion) {
        const TExtensionPairs pairs = R.ReadExtension();
        if (!pairs.isEmpty()) {
            List.Add("index=" + pairs.first().first);
            return;
        }
    }
    List.Add("index=" + QString::number(afterDates));
}
