// Reader of the screen description: one statement a line, words and name=value pairs,
// values bare or in double quotes (with \" and \\ inside).
#include "QorEngine/model/uScreenDescription.h"

#include "QorEngine/language/uModelCompiler.h"
#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/qorlib.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <memory>

namespace {

// One split line, the form in which text passes from SplitStatement to TReader. Words keep their
// order and case, and the first one decides which method handles the line. Values are keyed by
// lower-case name, so their order in the text is lost and a name given twice keeps its last value.
struct TStatement {
    QStringList Words;
    QMap<QString, QString> Values;
};

// statement -> word { word | name "=" value } ; "#" starts a comment outside quotes.
bool SplitStatement(const QString& Line, TStatement& Statement, QString& Error)
{
    // Each round of the loop reads one word or one name=value pair. On an error the statement may
    // already be partly filled, so the caller has to drop it when this returns false.
    int i = 0;
    const int n = Line.size();
    while (i < n) {
        // A carriage return counts as space too, so lines that end in CR LF read the same as lines
        // that end in LF.
        while (i < n && Line[i].isSpace())
            ++i;
        // A # is seen as a comment only where a new word would start. In color=#FF0000 it belongs
        // to the value, and in a#b it stays part of the word.
        if (i >= n || Line[i] == u'#')
            break;
        QString word;
        while (i < n && !Line[i].isSpace() && Line[i] != u'=')
            word += Line[i++];
        // The = must follow the name directly. With "left = 5" the word "left" ends at the space,
        // and the = then starts a round with an empty word, which gives "value without a name".
        if (i < n && Line[i] == u'=') {
            ++i;
            QString value;
            if (i < n && Line[i] == u'"') {
                ++i;
                bool closed = false;
                while (i < n) {
                    if (Line[i] == u'\\' && i + 1 < n && (Line[i + 1] == u'"' || Line[i + 1] == u'\\')) {
                        value += Line[i + 1];
                        i += 2;
                    } else if (Line[i] == u'"') {
                        ++i;
                        closed = true;
                        break;
                    } else {
                        value += Line[i++];
                    }
                }
                if (!closed) {
                    Error = QStringLiteral("quote not closed");
                    return false;
                }
            } else {
                // A bare value runs to the next space, so it may hold = or # itself. It may also
                // be empty: "text=" stores an empty string, which still counts as a given setting.
                while (i < n && !Line[i].isSpace())
                    value += Line[i++];
            }
            if (word.isEmpty()) {
                Error = QStringLiteral("value without a name");
                return false;
            }
            Statement.Values.insert(word.toLower(), value);
        } else if (!word.isEmpty()) {
            Statement.Words << word;
        }
    }
    return true;
}

// The words that start a question, all in lower case because Statement looks them up with a
// lower-case head. The word is also stored as the component name of the question, so an entry here
// is more than a keyword.
const QStringList& QuestionKinds()
{
    static const QStringList kinds = {
        "edit",     "memo",       "numedit",        "label",           "linklabel",
        "checkbox", "radiogroup", "listbox",        "combobox",        "picture",
        "datetime", "multilist",  "checkmultilist", "multiradiogroup", "listlabel"};
    return kinds;
}

// Translates the type word of an item without regard to case; "string" and "text" mean the same.
// Type is left untouched when the word is unknown.
bool TypeOf(const QString& Word, TDataType& Type)
{
    static const QMap<QString, TDataType> types = {
        {"string", dtString}, {"text", dtString},       {"number", dtInteger}, {"boolean", dtBoolean},
        {"date", dtDate},     {"datetime", dtDateTime}, {"time", dtTime},      {"memo", dtBlob},
        {"dataset", dtGraph}, {"list", dtSetOfString}};
    const auto found = types.constFind(Word.toLower());
    if (found == types.constEnd())
        return false;
    Type = *found;
    return true;
}

// Goes by the part after the last dot of the file name, in either case, so "photo.old.JPG" is
// mcJPG. The content of the file is not looked at.
bool MediaTypeOf(const QString& FileName, TMediaInterfaceComp& Type)
{
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    if (suffix == u"jpg" || suffix == u"jpeg")
        Type = mcJPG;
    else if (suffix == u"bmp")
        Type = mcBMP;
    else if (suffix == u"gif")
        Type = mcGIF;
    else
        return false;
    return true;
}

// Turns #RRGGBB into a number with blue in the high byte and red in the low one. #FF8000 is read
// as 0xFF8000: blue 00 goes up, green 8000 stays, red FF comes down, and the result is 0x0080FF.
bool ReadColor(const QString& Text, int& Bgr)
{
    if (!Text.startsWith(u'#') || Text.size() != 7)
        return false;
    bool ok = false;
    const int rgb = Text.mid(1).toInt(&ok, 16);
    if (!ok)
        return false;
    Bgr = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    return true;
}

// A number, or a date for the limits of a date item.
bool ReadLimit(const QString& Text, int& Value)
{
    bool ok = false;
    // The number is tried first, so a text of digits alone is a plain number and never reaches the
    // date reading. A failed toInt leaves 0 in Value, also when the date fails after it.
    Value = Text.toInt(&ok);
    if (ok)
        return true;
    TDateTime date = 0;
    if (!TryTextToDate(Text, date))
        return false;
    // The cast keeps only the whole part of the date value, since limits are held as int.
    Value = static_cast<int>(date);
    return true;
}

// Carries out the statements in the order they come. Styles, items and screens take effect at
// once, and a screen stays current for the questions below it. Handler statements are only
// collected, and Finish works them off once all screens are there. A faulty statement is reported
// and left, and the next one is still read. The data case, groups, stream and error list are
// references, so they must outlive the reader.
class TReader {
public:
    TReader(const QString& MediaFolder, TDataCase& DataCase, TmodGroups& Groups, TStateIOStream& Stream,
            QStringList& Errors)
        : FMediaFolder(MediaFolder), FDataCase(DataCase), FGroups(Groups), FStream(Stream), FErrors(Errors)
    {}

    // The caller passes only statements with at least one word. FLine is set first because Error
    // takes the line number from it.
    void Statement(int Line, const TStatement& S)
    {
        FLine = Line;
        const QString head = S.Words.value(0).toLower();
        if (head == u"style")
            Style(S);
        else if (head == u"item")
            Item(S);
        else if (head == u"screen")
            Screen(S);
        else if (head == u"handler")
            Handler(S);
        else if (QuestionKinds().contains(head))
            Question(S);
        else
            Error(Format("unknown statement '%s'", S.Words.value(0)));
    }

    // Call this once, after the last statement. The handlers need the finished screens, as
    // MakeFixed compares them with all questions of the node; this also lets a handler line stand
    // above its screen line.
    void Finish()
    {
        // Screen set the node while the group was still empty; here it is set again with the
        // questions in place.
        for (TGroup* group : FNewGroups)
            group->SetNode(group->GetNode());
        for (auto it = FHandlers.constBegin(); it != FHandlers.constEnd(); ++it)
            MakeFixed(it.key(), it.value());
    }

private:
    void Error(const QString& Message) { FErrors << Format("line %d: %s", FLine, Message); }

    // Checks names only and stops at the first unknown one, so a line with two wrong names gives
    // one message. Callers do this before they change anything.
    bool Known(const TStatement& S, const QStringList& Keys)
    {
        for (auto it = S.Values.constBegin(); it != S.Values.constEnd(); ++it)
            if (!Keys.contains(it.key())) {
                Error(Format("unknown setting '%s'", it.key()));
                return false;
            }
        return true;
    }

    // A missing key is no error: Value keeps what the caller put in it, which is how defaults such
    // as size 10 work. A value that is given but is not a number is reported and returns false.
    bool Integer(const TStatement& S, const QString& Key, int& Value)
    {
        if (!S.Values.contains(Key))
            return true;
        bool ok = false;
        Value = S.Values.value(Key).toInt(&ok);
        if (!ok)
            Error(Format("%s is no number: '%s'", Key, S.Values.value(Key)));
        return ok;
    }

    // style NAME [font=F] [size=N] [bold] [italic] [underline] [strikeout] [color=#RRGGBB]
    void Style(const TStatement& S)
    {
        if (S.Words.size() < 2) {
            Error(QStringLiteral("style without a name"));
            return;
        }
        if (!Known(S, {"font", "size", "color"}))
            return;
        auto style = std::make_unique<TFontX>();
        // The name is taken with its case, so style=Title on a question does not find a style
        // declared as "title".
        style->SetCaption(S.Words[1]);
        style->SetName(S.Values.value(QStringLiteral("font"), QStringLiteral("arial")));
        int size = 10;
        if (!Integer(S, QStringLiteral("size"), size))
            return;
        style->SetSize(size);
        TFontStyles styles;
        // Words 0 and 1 are "style" and the name, so the flags start at 2.
        for (int i = 2; i < S.Words.size(); ++i) {
            const QString w = S.Words[i].toLower();
            if (w == u"bold")
                styles.Include(fsBold);
            else if (w == u"italic")
                styles.Include(fsItalic);
            else if (w == u"underline")
                styles.Include(fsUnderline);
            else if (w == u"strikeout")
                styles.Include(fsStrikeOut);
            else {
                Error(Format("unknown style word '%s'", S.Words[i]));
                return;
            }
        }
        style->SetStyle(styles);
        // Without a color setting the style gets 0, which is black.
        int color = 0;
        if (S.Values.contains(QStringLiteral("color")) &&
            !ReadColor(S.Values.value(QStringLiteral("color")), color)) {
            Error(Format("color is no #RRGGBB: '%s'", S.Values.value(QStringLiteral("color"))));
            return;
        }
        style->SetColor(color);
        // The index is asked for only after all checks, so a rejected line takes none.
        style->SetIndex(FStream.GetNewStyleIndex());
        // The stream takes over the style and FStyles keeps a plain pointer to it. A second style
        // of the same name replaces the entry for later questions; earlier questions keep the
        // style they were given.
        FStyles.insert(S.Words[1], FStream.AddStyle(std::move(style)));
    }

    // The data items of a dotted name in iteration 0: "graph.node.data", "node.data" or, inside
    // a screen, "data" of the screen's node.
    TData* FindItem(const QString& Path)
    {
        const QStringList parts = Path.split(u'.');
        // Inside a screen a single name is looked up in that screen's node alone, with no search
        // through other nodes when it is not there.
        if (parts.size() == 1 && FNode)
            return FNode->GetDataByName(parts[0]);
        for (int g = 0; g < FDataCase.GraphCount(); ++g) {
            TGraph* graph = FDataCase.GetGraph(g);
            if (graph->Iteration() != 0)
                continue;
            // Only a name of three parts fixes the graph. With "node.data" the graphs are tried in
            // order, and the first one whose node has that data item wins.
            if (parts.size() == 3 && graph->Name() != parts[0])
                continue;
            // For a single name outside a screen the index is -1, and value() then gives an empty
            // node name instead of failing as operator[] would.
            if (TNode* node = graph->GetNodeByName(parts.value(parts.size() - 2)))
                if (TData* data = node->GetDataByName(parts.last()))
                    return data;
        }
        return nullptr;
    }

    // item PATH type=T [precision=N] [length=N] [min=X] [max=X] [readonly] [required]
    //      [mask=REGEX] [maskerror=TEXT] [enumeration="name=value|name=value"]
    void Item(const TStatement& S)
    {
        if (S.Words.size() < 2) {
            Error(QStringLiteral("item without a name"));
            return;
        }
        if (!Known(S, {"type", "precision", "length", "min", "max", "mask", "maskerror", "enumeration"}))
            return;
        TData* data = FindItem(S.Words[1]);
        if (!data) {
            Error(Format("unknown data item '%s'", S.Words[1]));
            return;
        }
        // The description stays in this unique_ptr until the line has passed all checks, so a
        // faulty line leaves the item with the description it had.
        auto description = std::make_unique<TDataDescription>();
        description->SetName(S.Words[1]);
        TDataType type = dtString;
        if (!TypeOf(S.Values.value(QStringLiteral("type"), QStringLiteral("string")), type)) {
            Error(Format("unknown type '%s'", S.Values.value(QStringLiteral("type"))));
            return;
        }
        description->SetBaseType(type);
        description->SetBaseTypeS(DataTypeWord(type));
        // Settings that are not given are stored as 0, so min=0 and no min at all give the same
        // description.
        int precision = 0, length = 0, minimum = 0, maximum = 0;
        if (!Integer(S, QStringLiteral("precision"), precision) ||
            !Integer(S, QStringLiteral("length"), length))
            return;
        // Both limits go through ReadLimit rather than Integer, because they may be dates. The
        // first one that cannot be read ends the statement.
        for (const auto& [key, target] :
             {std::pair{QStringLiteral("min"), &minimum}, {QStringLiteral("max"), &maximum}})
            if (S.Values.contains(key) && !ReadLimit(S.Values.value(key), *target)) {
                Error(Format("%s is no number or date: '%s'", key, S.Values.value(key)));
                return;
            }
        description->SetPrecision(precision);
        description->SetInputLength(length);
        description->SetMinimum(minimum);
        description->SetMaximum(maximum);
        for (int i = 2; i < S.Words.size(); ++i) {
            const QString w = S.Words[i].toLower();
            if (w == u"readonly")
                description->SetIsReadOnly(true);
            else if (w == u"required")
                description->SetNotNull(true);
            else {
                Error(Format("unknown item word '%s'", S.Words[i]));
                return;
            }
        }
        description->SetStringMask(S.Values.value(QStringLiteral("mask")));
        description->SetMaskError(S.Values.value(QStringLiteral("maskerror")));
        if (S.Values.contains(QStringLiteral("enumeration"))) {
            auto enumeration = std::make_unique<TEnumeration>();
            enumeration->SetIndex(FStream.GetNewEnumIndex());
            // "1=Yes|2=No" gives two answers, 1 with Yes and 2 with No. Empty entries are not
            // skipped, so an empty enumeration or a trailing | is reported as an answer that is
            // not name=value.
            for (const QString& entry : S.Values.value(QStringLiteral("enumeration")).split(u'|')) {
                const int eq = entry.indexOf(u'=');
                // This covers both a missing = (-1) and an empty name (0). Only the first =
                // divides, so "a=b=c" is the answer a with the value b=c.
                if (eq <= 0) {
                    Error(Format("answer '%s' is not name=value", entry));
                    return;
                }
                enumeration->Add(entry.left(eq), entry.mid(eq + 1), false);
            }
            // The stream gets the enumeration only when every entry was read. The description
            // refers to it by pointer and by index, and both are taken from the held object.
            TEnumeration* held = FStream.AddEnumeration(std::move(enumeration));
            description->SetEnumeration(held);
            description->SetEnumerationIndex(held->Index());
        }
        description->SetIndex(FStream.GetNewDataDescriptionIndex());
        TDataDescription* held = FStream.AddDataDescription(std::move(description));
        // The data case lists the same object that the stream took over, so there is one
        // description and not a copy.
        FDataCase.AllDataDescriptions().push_back(held);
        // Every iteration's copy of the item follows its description.
        for (TData* copy : FDataCase.DataList().count(data->Index()) ? FDataCase.DataList().at(data->Index())
                                                                     : std::vector<TData*>{data})
            copy->SetDescription(held);
    }

    // screen GRAPH.NODE [mode=clear|addbottom|addtop] [title=TEXT]
    void Screen(const TStatement& S)
    {
        // The current screen is dropped before any check. If this statement fails, the questions
        // below it report "question outside a screen" instead of landing on the screen before it.
        FGroup = nullptr;
        FNode = nullptr;
        if (S.Words.size() < 2 || !S.Words[1].contains(u'.')) {
            Error(QStringLiteral("screen needs graph.node"));
            return;
        }
        if (!Known(S, {"mode"}))
            return;
        // The part before the first dot is the graph and everything after it the node. The whole
        // text is also the name of the group, and MakeFixed finds the group by that name.
        const QString graphName = S.Words[1].section(u'.', 0, 0);
        const QString nodeName = S.Words[1].section(u'.', 1);
        TGraph* graph =
            FDataCase.HasGraphByName(graphName, 0) ? FDataCase.GetGraphByName(graphName, 0) : nullptr;
        TNode* node = graph ? graph->GetNodeByName(nodeName) : nullptr;
        if (!node) {
            Error(Format("unknown node '%s'", S.Words[1]));
            return;
        }
        const QString mode = S.Values.value(QStringLiteral("mode"), QStringLiteral("clear")).toLower();
        TScreenMode screenMode = smClear;
        if (mode == u"addbottom")
            screenMode = smAddBottom;
        else if (mode == u"addtop")
            screenMode = smAddTop;
        else if (mode != u"clear") {
            Error(Format("unknown mode '%s'", mode));
            return;
        }
        // A group that was there before this description is replaced, and only now that the
        // statement has passed its checks. A group made by this reader is kept, so a node may have
        // several screens, and the pointers in FNewGroups stay valid for Finish.
        if (TGroup* old = FGroups.GetGroupByName(S.Words[1]); old && !FNewGroups.contains(old))
            FGroups.DeleteGroup(old);
        auto group = std::make_unique<TGroup>();
        group->SetIndex(FGroups.GenerateGroupID());
        group->SetName(S.Words[1]);
        group->SetDescription(nodeName);
        group->SetScreenMode(screenMode);
        group->SetInterfaceTypes({itWin32});
        group->SetGraph(graph);
        group->SetNode(node);
        // The plain pointer is taken before the move, after which FGroups holds the group and the
        // local unique_ptr is empty.
        FGroup = group.get();
        FNode = node;
        FNewGroups << FGroup;
        FGroups.AddGroup(std::move(group));
    }

    // KIND [ITEM] [left= top= width= height=] [text=] [hint=] [elements=] [source=]
    //      [extra="line|line"] [style=NAME] [media=FILE] [name=]
    void Question(const TStatement& S)
    {
        // Also reached when the last screen statement failed, since that clears FGroup.
        if (!FGroup) {
            Error(QStringLiteral("question outside a screen"));
            return;
        }
        if (!Known(S, {"left", "top", "width", "height", "text", "hint", "elements", "source", "extra",
                       "style", "media", "name"}))
            return;
        const QString kind = S.Words[0].toLower();
        // Nothing joins the screen until AddInterface at the end, so each early return below
        // simply drops the question.
        auto question = std::make_unique<TUIInterface>();
        const int index = FGroups.GenerateInterfaceID();
        question->SetIndex(index);
        question->SetInterfaceType(itWin32);
        question->SetInterfaceComp(kind);
        question->AddEnvironment(QStringLiteral("default"));
        question->SetRWType(rwRead);
        if (S.Words.size() > 2) {
            Error(Format("unexpected '%s'", S.Words[2]));
            return;
        }
        // With an item the question is tied to its data and takes the name of the data. Without
        // one, as for a label, the name is made from kind and index: a label with index 12 becomes
        // "label12". A name setting goes before both.
        if (S.Words.size() == 2) {
            TData* data = FindItem(S.Words[1]);
            if (!data) {
                Error(Format("unknown data item '%s'", S.Words[1]));
                return;
            }
            question->SetData(data);
            question->SetDataIndex(data->Index());
            // The indices repeat what the data pointer leads to; -1 stands for data without a node
            // or graph.
            question->SetNodeIndex(data->Node() ? data->Node()->Index() : -1);
            question->SetGraphIndex(data->Node() && data->Node()->Graph() ? data->Node()->Graph()->Index()
                                                                          : -1);
            question->SetName(S.Values.value(QStringLiteral("name"), data->Name()));
        } else {
            question->SetName(S.Values.value(QStringLiteral("name"), kind + QString::number(index)));
        }
        // Positions and sizes that are not given are 0. Evaluation stops at the first bad one, so
        // a line reports one wrong number at a time.
        int left = 0, top = 0, width = 0, height = 0;
        if (!Integer(S, QStringLiteral("left"), left) || !Integer(S, QStringLiteral("top"), top) ||
            !Integer(S, QStringLiteral("width"), width) || !Integer(S, QStringLiteral("height"), height))
            return;
        question->SetLeft(left);
        question->SetTop(top);
        question->SetWidth(width);
        question->SetHeight(height);
        question->SetText(S.Values.value(QStringLiteral("text")));
        question->SetHint(S.Values.value(QStringLiteral("hint")));
        question->SetElements(S.Values.value(QStringLiteral("elements")));
        question->SetBron(S.Values.value(QStringLiteral("source")));
        TStringList extra;
        // "a|b" becomes two lines, and empty parts are left out, so "a||b" gives the same two.
        for (const QString& line : S.Values.value(QStringLiteral("extra")).split(u'|', Qt::SkipEmptyParts))
            extra.Add(line);
        question->SetExtra(extra.Count() ? extra.Text() : QString());
        const QString styleName = S.Values.value(QStringLiteral("style"));
        TFontX* style = FGroups.StandardText();
        if (!styleName.isEmpty()) {
            // value() gives a null pointer for an unknown name. FStyles holds only styles read so
            // far, so a style has to be declared above the questions that use it.
            style = FStyles.value(styleName);
            if (!style) {
                Error(Format("unknown style '%s'", styleName));
                return;
            }
        }
        question->SetStyle(style);
        if (S.Values.contains(QStringLiteral("media"))) {
            const QString fileName = S.Values.value(QStringLiteral("media"));
            TMediaInterfaceComp type = mcNone;
            if (!MediaTypeOf(fileName, type)) {
                Error(Format("media '%s' is no .jpg, .bmp or .gif file", fileName));
                return;
            }
            // A relative name is taken from the media folder, an absolute one as it is.
            QFile file(QFileInfo(fileName).isAbsolute() ? fileName : FMediaFolder + u'/' + fileName);
            if (!file.open(QIODevice::ReadOnly)) {
                Error(Format("cannot read media '%s'", file.fileName()));
                return;
            }
            // The whole content goes into the question, under a name made from its index: question
            // 7 gets "_media7".
            question->SetMedia(file.readAll(), type);
            question->SetMediaName(QStringLiteral("_media%1").arg(index));
            question->SetMediaLoaded(true);
        }
        // Preferences count from 1 in the order of the lines. The count must be read before the
        // question is added, or the first one would get 2.
        question->SetPreference(FGroup->InterfaceCount() + 1);
        question->SetChanged(false);
        FGroup->AddInterface(std::move(question));
    }

    // What a handler line says about one item, kept until Finish. Line is stored because FLine has
    // moved on by the time MakeFixed reports an error.
    struct THandlerItem {
        int Line = 0;
        QString Component;
        TRWType RW = rwWrite;
        QString Bron;
        QString Elements;
    };

    // handler GRAPH.NODE.ITEM component=C [rw=write|read|readonce|readfirst] [bron=B] [elements=E]
    // The item goes to the named handler instead of onto a screen ("YOL", "yolcomm", ...).
    void Handler(const TStatement& S)
    {
        // Exactly two dots are asked for, as the parts become the keys below. Whether node and
        // item exist is found out only in MakeFixed.
        if (S.Words.size() < 2 || S.Words[1].count(u'.') != 2) {
            Error(QStringLiteral("handler needs graph.node.item"));
            return;
        }
        if (!Known(S, {"component", "rw", "bron", "elements"}))
            return;
        THandlerItem h;
        h.Line = FLine;
        h.Component = S.Values.value(QStringLiteral("component"));
        if (h.Component.isEmpty()) {
            Error(QStringLiteral("handler without component"));
            return;
        }
        static const QMap<QString, TRWType> kinds = {{QStringLiteral("write"), rwWrite},
                                                     {QStringLiteral("read"), rwRead},
                                                     {QStringLiteral("readonce"), rwReadOnce},
                                                     {QStringLiteral("readfirst"), rwReadFirst}};
        const QString rw = S.Values.value(QStringLiteral("rw"), QStringLiteral("write")).toLower();
        // Needed before value(), which would turn an unknown word into a default TRWType without
        // any error.
        if (!kinds.contains(rw)) {
            Error(Format("unknown rw '%s'", rw));
            return;
        }
        h.RW = kinds.value(rw);
        h.Bron = S.Values.value(QStringLiteral("bron"));
        h.Elements = S.Values.value(QStringLiteral("elements"));
        // "g.n.age" is stored under "g.n" and then "age". The first key has the form of a group
        // name. A second line for the same item replaces the first.
        FHandlers[S.Words[1].section(u'.', 0, 1)][S.Words[1].section(u'.', 2)] = h;
    }

    // The node's screen becomes a group of handler items: every item it asks must be named.
    void MakeFixed(const QString& GroupName, const QMap<QString, THandlerItem>& Items)
    {
        // Items is never empty, as an entry of FHandlers comes into being together with its first
        // item. first() is the first by item name, so the message may point to a line that is not
        // the topmost of the node.
        FLine = Items.first().Line;
        TGroup* group = FGroups.GetGroupByName(GroupName);
        if (!group) {
            Error(Format("node '%s' asks nothing", GroupName));
            return;
        }
        // Only questions with data count here. The two loops below then demand that asked items
        // and handler items are the same set: asking name and age with a handler for age alone is
        // an error, and so is a handler for an item not asked. All this comes before the group is
        // touched, so an error leaves the screen as it was.
        QStringList asked;
        for (int i = 0; i < group->InterfaceCount(); ++i)
            if (TInterface* edit = group->GetInterface(i); edit->Data())
                asked << edit->Data()->Name();
        for (const QString& item : asked)
            if (!Items.contains(item)) {
                Error(Format("node '%s' asks '%s' on a screen beside its handler items", GroupName, item));
                return;
            }
        for (auto it = Items.constBegin(); it != Items.constEnd(); ++it)
            if (!asked.contains(it.key())) {
                FLine = it.value().Line;
                Error(Format("node '%s' does not ask '%s'", GroupName, it.key()));
                return;
            }
        TDataDescription* datasetType = nullptr;
        std::vector<std::unique_ptr<TInterface>> edits;
        // The group is emptied from the front, which keeps the order. The old questions live on in
        // edits until the end of the method, because the new ones copy from them.
        while (group->InterfaceCount() > 0)
            edits.push_back(group->TakeInterface(0));
        for (auto& edit : edits) {
            // Labels, pictures and other questions without data have no place in a handler group
            // and vanish with edits.
            if (!edit->Data())
                continue;
            const THandlerItem& h = Items.value(edit->Data()->Name());
            auto fixed = std::make_unique<TFixedInterface>();
            // Index and name carry over from the question that is replaced, so the new item keeps
            // its identity.
            fixed->SetIndex(edit->Index());
            fixed->SetName(edit->Name());
            fixed->SetInterfaceType(itFixed);
            fixed->SetInterfaceComp(h.Component);
            fixed->AddEnvironment(QStringLiteral("default"));
            fixed->SetRWType(h.RW);
            fixed->SetBron(h.Bron);
            // Without an elements setting the path is built from the item name: "age" gives
            // "//yol/age".
            fixed->SetElements(h.Elements.isEmpty() ? QStringLiteral("//yol/") + edit->Data()->Name()
                                                    : h.Elements);
            fixed->SetData(edit->Data());
            fixed->SetDataIndex(edit->DataIndex());
            fixed->SetNodeIndex(edit->NodeIndex());
            fixed->SetGraphIndex(edit->GraphIndex());
            // The data exchange handler passes whole datasets.
            if (h.Component.compare(u"yolcomm", Qt::CaseInsensitive) == 0) {
                // Made at the first yolcomm item and shared by the others of this node; a node
                // without such items adds no description to the stream.
                if (!datasetType) {
                    auto description = std::make_unique<TDataDescription>();
                    description->SetName(QStringLiteral("Dataset"));
                    description->SetBaseType(dtGraph);
                    description->SetIndex(FStream.GetNewDataDescriptionIndex());
                    datasetType = FStream.AddDataDescription(std::move(description));
                }
                // This replaces the description an item statement gave, wherever that line stood,
                // because handlers are worked off after all statements.
                edit->Data()->SetDescription(datasetType);
            }
            group->AddInterface(std::move(fixed));
        }
        // From here on the group is marked for fixed items only; the itWin32 that Screen set is
        // gone.
        group->SetInterfaceTypes({itFixed});
    }

    // Group name to item name to handler item. Being sorted maps, they are worked off by name and
    // not by line.
    QMap<QString, QMap<QString, THandlerItem>> FHandlers;
    QString FMediaFolder;
    TDataCase& FDataCase;
    TmodGroups& FGroups;
    TStateIOStream& FStream;
    QStringList& FErrors;
    // The line Error reports. Statement sets it for each line, and MakeFixed sets it back to the
    // stored line of a handler.
    int FLine = 0;
    QMap<QString, TFontX*> FStyles;
    // The current screen and its node, set and cleared together by Screen. Both are plain pointers
    // to objects held elsewhere.
    TGroup* FGroup = nullptr;
    TNode* FNode = nullptr;
    // The groups made by this reader, used by Screen to tell them from older ones and by Finish to
    // set their nodes again.
    QList<TGroup*> FNewGroups;
};

} // namespace

// Reads the text line by line and applies each statement to the data case, groups and stream.
// False means that at least one error was added, not that nothing was changed: the statements
// without errors have taken effect.
bool ApplyScreenDescription(const QString& Text, const QString& MediaFolder, const TCompiledModel& Model,
                            TDataCase& DataCase, TmodGroups& Groups, TStateIOStream& Stream,
                            QStringList& Errors)
{
    (void)Model;
    // The list may already hold errors from earlier work, so success is measured by growth and not
    // by emptiness.
    const int before = static_cast<int>(Errors.size());
    TReader reader(MediaFolder, DataCase, Groups, Stream, Errors);
    // The standard styles are there before the named ones.
    Stream.EnsureStandardDefinitions();
    const QStringList lines = Text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        TStatement statement;
        QString error;
        if (!SplitStatement(lines[i], statement, error)) {
            Errors << Format("line %d: %s", i + 1, error);
            continue;
        }
        // An empty line or a pure comment has neither words nor values and is passed over. Values
        // without a word, as in "left=5" alone, have no statement to belong to.
        if (statement.Words.isEmpty()) {
            if (!statement.Values.isEmpty())
                Errors << Format("line %d: statement without a word", i + 1);
            continue;
        }
        reader.Statement(i + 1, statement);
    }
    // Runs also after errors, so handler mistakes are reported in the same pass as the others.
    reader.Finish();
    return Errors.size() == before;
}
