// The RTF filler on real template files: split tags put back together, values escaped for RTF,
// blocks, graph and dataset loops, the error document of unbalanced blocks and nested loops,
// article and reference numbering, and conversion errors shown to the user.
#include "QorEngine/generators/urtfgenerator.h"
#include "QorEngine/model/uModelDefinitions.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "tests/QorEngine/CaseFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Braces outside control symbols balance, close one top-level group and nothing follows it.
bool WellFormedRtf(const QString& Rtf)
{
    if (!Rtf.startsWith(QLatin1String("{\\rtf1")))
        return false;
    int depth = 0;
    for (qsizetype i = 0; i < Rtf.size(); ++i) {
        const QChar c = Rtf[i];
        if (c == u'\\') {
            ++i;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            if (--depth < 0)
                return false;
            if (depth == 0)
                return Rtf.mid(i + 1).trimmed().isEmpty();
        }
    }
    return false;
}

struct TRtfCase {
    TCaseFixture F;
    TQorRTFGenerator Gen;
    QTemporaryDir Dir;

    TRtfCase() { Gen.SetDataCase(&F.Case); }

    // Writes the template as the word processor would (Windows-1252), reads it back the way
    // generatetext does, converts it and answers the result without the final line break.
    QString Fill(const QString& Template)
    {
        const QString path = Dir.filePath(QStringLiteral("template.rtf"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Win1252Encode(Template));
        out.close();
        QFile in(path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        Gen.Text().SetText(Win1252Decode(in.readAll()));
        Gen.Convert(true);
        QString result = Gen.Text().Text();
        if (result.endsWith(QLatin1String("\r\n")))
            result.chop(2);
        return result;
    }

    // Graph "row" in the path at iterations 0..Count-1, x holding "x<iteration>".
    void RowIterations(int Count)
    {
        for (int n = 0; n < Count; ++n) {
            TGraph* g = n == 0 ? F.Row : F.Case.CopyGraphIteration(F.Row, n);
            g->SetStatus(gsInPath);
            TData* x = g->GetNode(0)->GetDataByName(QStringLiteral("x"));
            x->SetValue(QStringLiteral("x%1").arg(n));
            x->SetStatus(dsInferred);
        }
    }

    // Dataset ds with one row per value of x; rows listed in Hidden are invisible.
    void Dataset(const QStringList& Xs, std::initializer_list<int> Hidden = {})
    {
        TVarModel model;
        model.SetName(QStringLiteral("ds"));
        for (int row = 0; row < Xs.size(); ++row) {
            const bool hidden = std::find(Hidden.begin(), Hidden.end(), row) != Hidden.end();
            model.AddGraph(QStringLiteral("row"), tsNormal, hidden ? tvInvisible : tvVisible, -1);
            model.AddNode(QStringLiteral("fields"));
            model.AddData(QStringLiteral("x"), Xs[row]);
        }
        F.Ds->SetValue(VarModelToString(&model));
    }
};

QString Rtf(const QString& Body)
{
    return QStringLiteral("{\\rtf1\\ansi ") + Body + u'}';
}

} // namespace

TEST(RtfGenerator, TemplateWithoutTagsComesOutUnchangedButForOptionalHyphens)
{
    TRtfCase t;
    const QString body = QStringLiteral(
        "{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}{\\*\\generator Msftedit 5.41;}\\pard\\f0\\fs22 "
        "Caf\\u233G \\'e9t\\'e9 it's \\{brace\\} back\\\\slash~x\\~y\\par\r\n"
        "a > b\\par\r\nlast line");
    const QString hyphenated = QString(body).replace(QLatin1String("line"), QLatin1String("li\\-ne"));
    EXPECT_EQ(t.Fill("{\\rtf1\\ansi " + hyphenated + "}\r\ntrailing"),
              "{\\rtf1\\ansi " + body + "}\r\ntrailing");
}

TEST(RtfGenerator, LoneLiteralBracesAreTextNotGroups)
{
    // "\{" alone was read as a group that never closed, and the output got a "}" of its own;
    // so was a group whose end a cut-short hex escape took.
    TRtfCase t;
    for (const QString& body : {QStringLiteral("a \\{ b"), QStringLiteral("{\\b x \\} y} z"),
                                QStringLiteral("\\tP\\{P"), QStringLiteral("c:\\\\{\\i dir}"),
                                // a hex escape cut short keeps the group's end
                                QStringLiteral("{\\'}"), QStringLiteral("{\\'\\}}")})
        EXPECT_EQ(t.Fill(Rtf(body)), Rtf(body)) << body.toStdString();
    // A backslash before a line break is one symbol (a paragraph's end, written as CR LF):
    // kept from inside a split tag, it keeps its line break and never takes the group's end.
    EXPECT_EQ(t.Fill(Rtf("{<\\\n>}")), Rtf("{\\\r\n}"));
    // So is any other symbol: "\~" stays whole after the split tag around it goes.
    EXPECT_EQ(t.Fill(Rtf("{<\\~>}")), Rtf("{\\~}"));
}

TEST(RtfGenerator, SplitTagsAreJoinedAndReplacedOnce)
{
    TRtfCase t;
    const struct {
        const char* Body;
        const char* Expected;
    } cases[] = {
        // a bold control word inside the tag stays in the output
        {"Naam: <var na\\b me=main.start.b>dummy</var> eind", "Naam: two\\b  eind"},
        {"Naam: <var {\\b name=main.start.b}>dummy</var> eind", "Naam: two{\\b } eind"},
        // wrapped over lines, and the closing tag split as well
        {"<var\r\n name=main.start.b>x<{\\i /var}>.", "two{\\i }."},
        // a quoted attribute value may hold braces and blanks
        {"<block switch=main.start.b value='t{w o}'>hidden</block>shown", "shown"},
        // a value whose quote never closes in its group cannot take the group's end with it: the
        // tag runs to the first ">" and hides what follows, the group stays closed
        {"{\\b <var name=main.start.b value='t{w o} </var>.} a", "{\\b }"},
        // a piece with a comma is no part of a tag: the tag's first piece goes, the rest stays
        {"a <x {\\i b,c}> d", "a {\\i b,c}> d"},
        // a new paragraph ends a tag too
        {"a <x \\par b> d", "a \\par b> d"},
        // a self-closed var reads the "/" as part of its name and hides up to the next closing tag
        {"<var name=main.start.b/>lost</var>kept", "kept"},
        // left-out text keeps its group braces, so the output stays balanced
        {"{\\b <var name=main.start.b>dummy} </var>.", "{\\b two}."},
        {"a<block switch=main.start.a value=2>{\\b weg\\par}</block>b", "a{}b"},
        // other tags are removed, an unfinished one at the end as well
        {"a<p>b<unfinished", "ab"},
    };
    for (const auto& c : cases) {
        const QString out = t.Fill(Rtf(c.Body));
        EXPECT_EQ(out, Rtf(c.Expected)) << c.Body;
        EXPECT_TRUE(WellFormedRtf(out)) << c.Body;
    }
}

TEST(RtfGenerator, ValuesAndFragmentsAreEscapedForRtf)
{
    TRtfCase t;
    const struct {
        QString Value;
        QString Expected;
    } cases[] = {
        {"Grote {Markt} 1\\2", "Grote \\{Markt\\} 1\\\\2"},
        {"}}{\\b\\fs80 groot", "\\}\\}\\{\\\\b\\\\fs80 groot"},
        {QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac"), "Caf\\u233G \\u8364G"},
        {"een\\ntwee", "een\\par\r\ntwee"},
        {"een\r\ntwee\ndrie", "een\\par\r\ntwee\\par\r\ndrie"},
        {"letterlijk \\par", "letterlijk \\\\par"},
    };
    for (const auto& c : cases) {
        t.F.C->SetValue(c.Value);
        const QString out = t.Fill(Rtf("[<var name=main.second.c>x</var>]"));
        EXPECT_EQ(out, Rtf(u'[' + c.Expected + u']')) << qPrintable(c.Value);
        EXPECT_TRUE(WellFormedRtf(out)) << qPrintable(out);
    }

    t.F.Case.AddToPathList(t.F.Start, QStringLiteral("Slot"), QStringLiteral("{groet}\\nmet \\b"));
    const QString out = t.Fill(Rtf("<textfragment name=SLOT>x</textfragment>"));
    EXPECT_EQ(out, Rtf("\\{groet\\}{\\par}met \\\\b"));
    EXPECT_TRUE(WellFormedRtf(out));
}

TEST(RtfGenerator, BlocksShowOrHideTheirContent)
{
    TRtfCase t;
    const char* body = "<block switch=main.start.a value=1>[een]</block>"
                       "<block switch=main.start.a value=2>[twee <var name=main.start.b>x</var>"
                       "<block switch=main.start.a value=1>[binnen]</block>]</block>"
                       "<block switch=main.start.b value='!two'>[niet]</block>"
                       "<block switch=main.start.i condition='x > 1 and x < 3'>[twee]</block>";
    EXPECT_EQ(t.Fill(Rtf(body)), Rtf("[een][twee]"));
}

TEST(RtfGenerator, UnbalancedBlocksGiveTheErrorDocument)
{
    const QString document = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}"
        "{\\*\\generator Msftedit "
        "5.41.21.2510;}\\viewkind4\\uc1\\pard\\sa200\\sl276\\slmult1\\lang19\\f0\\fs22"
        "\\par %1}");
    const struct {
        const char* Body;
        const char* Message;
    } cases[] = {
        {"<block switch=a value=1>1<BLOCK switch=a value=1>2<block switch=a value=1>3</block></block>",
         "Number of 'block starts (3)' and 'block ends (2)' are not equal!"},
        {"<block switch=a value=1>1</block></block><block switch=a value=1></block>",
         "I passed 'block start' 1 but then I found too many 'block ends'!"},
    };
    for (const auto& c : cases) {
        TRtfCase t;
        EXPECT_EQ(t.Fill(Rtf(c.Body)), document.arg(QString::fromLatin1(c.Message))) << c.Body;
    }
}

TEST(RtfGenerator, GraphLoopWritesItsBodyPerIteration)
{
    TRtfCase t;
    t.RowIterations(3);
    EXPECT_EQ(t.Fill(Rtf("{\\b kop}<loop graph=row>[<var name=row.fields.x>v</var>]</loop> eind")),
              Rtf("{\\b kop}[x0][x1][x2] eind"));

    // a loop that starts and ends in different groups still gives balanced braces
    const struct {
        const char* Body;
        const char* Expected;
    } groups[] = {
        {"{\\b <loop graph=row>}[x]</loop>.", "{\\b }[x]{}[x]{}[x]."},
        {"<loop graph=row>{\\b [x]</loop>}.", "{\\b [x]}{\\b [x]}{\\b [x]}."},
    };
    for (const auto& c : groups) {
        const QString out = t.Fill(Rtf(c.Body));
        EXPECT_EQ(out, Rtf(c.Expected)) << c.Body;
        EXPECT_TRUE(WellFormedRtf(out)) << c.Body;
    }

    // a graph without an iteration in the path: the body once, outside any loop
    TRtfCase none;
    EXPECT_EQ(none.Fill(Rtf("<loop graph=nosuch>[body]</loop> eind")), Rtf("[body] eind"));
}

TEST(RtfGenerator, DatasetLoopSkipsInvisibleRows)
{
    TRtfCase t;
    t.Dataset({"een", "twee", "{drie}"}, {1});
    const char* body = "<loop dataset=ds>[<var name=ds.fields.x>v</var>"
                       "<block switch=ds.fields.x value=een>!</block>]</loop> eind";
    const QString out = t.Fill(Rtf(body));
    EXPECT_EQ(out, Rtf("[een!][\\{drie\\}] eind"));
    EXPECT_TRUE(WellFormedRtf(out));

    // nothing to loop over writes no body at all, not even its values
    for (const QStringList& rows : {QStringList(), QStringList{"verborgen"}}) {
        TRtfCase empty;
        empty.Dataset(rows, {0});
        EXPECT_EQ(empty.Fill(Rtf("a<loop dataset=ds>[<var name=main.start.b>v</var>]</loop>b")), Rtf("ab"));
    }
}

TEST(RtfGenerator, NestedLoopsAreReported)
{
    TRtfCase t;
    t.RowIterations(2);
    t.Dataset({"een"});
    const QString out = t.Fill(Rtf("<loop graph=row>[<loop dataset=ds>x</loop>]</loop>"));
    EXPECT_TRUE(out.endsWith(
        "\\par The loop <loop dataset=ds> starts inside the loop <loop graph=row>: loops cannot be nested!}"))
        << qPrintable(out);
    EXPECT_TRUE(WellFormedRtf(out));

    // loops one after the other are fine
    EXPECT_EQ(t.Fill(Rtf("<loop graph=row>[<var name=row.fields.x>v</var>]</loop>"
                         "<loop dataset=ds>(<var name=ds.fields.x>v</var>)</loop>")),
              Rtf("[x0][x1](een)"));
}

TEST(RtfGenerator, ArticlesAndReferencesAreNumbered)
{
    const struct {
        const char* Body;
        const char* Expected;
    } cases[] = {
        {"[n1] a [n2.def] b [n1] c [n2.def-]", "1 a 1.1 b 2 c 1.1"},
        {"[n1][n2][n3.x][n2][a][a.y][n1][a] [n3.x-] [a.y-] [n2.none-]", "11.11.1.11.2ab2a 1.1.1 b "},
        {"[r1][n1] [r2]", "1 1.0"},
        // not numbering tokens: kept as written
        {"[n0] [aanvraag] [b] [n1 x] [x-] [r1.a-]", "[n0] [aanvraag] [b] [n1 x] [x-] [r1.a-]"},
        {"Artikel .. Aanvraag en Artikel .. Besluit; zie artikel ... (Besluit) en ... (Onbekend)",
         "Artikel 1 Aanvraag en Artikel 2 Besluit; zie artikel 2 (Besluit) en Referentie artikel niet "
         "gevonden (Onbekend)"},
    };
    for (const auto& c : cases) {
        TRtfCase t;
        t.Gen.SetDoRenumRefs(true);
        EXPECT_EQ(t.Fill(Rtf(c.Body)), Rtf(c.Expected)) << c.Body;
    }
    TRtfCase off;
    EXPECT_EQ(off.Fill(Rtf("[n1] .. ")), Rtf("[n1] .. "));
}

TEST(RtfGenerator, ConversionErrorIsShownAndTheTemplateKept)
{
    auto interaction = std::make_shared<THeadlessUserInteraction>();
    SetUserInteraction(interaction);
    TRtfCase t;
    const QString deep =
        QString(2100, u'{') + QStringLiteral("<var name=main.start.b>x</var> li\\-ne") + QString(2100, u'}');
    EXPECT_EQ(t.Fill(Rtf(deep)), Rtf(QString(deep).remove(QLatin1String("\\-"))));
    EXPECT_EQ(interaction->Messages(),
              QStringList{QStringLiteral("RTF groups are nested deeper than 2000 levels")});
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
}

// The tag core's escape switch, which the RTF filler turns on: off by default, and per output kind.
TEST(TemplateTagCore, EscapedValuesFollowTheOutputKind)
{
    TCaseFixture f;
    THelperTextGenerator core;
    core.SetDataCase(&f.Case);
    f.C->SetValue(QStringLiteral("<a href=\"x\">{&}</a>\\n\\b"));
    const auto var = [&](TDocType Kind) {
        return core.ReplaceVar(QStringLiteral("name=main.second.c"), 0, QString(), QString(), Kind);
    };
    EXPECT_EQ(var(dtHTML), "<a href=\"x\">{&}</a><br/>\\b");
    core.SetEscapeValues(true);
    EXPECT_EQ(var(dtHTML), "&lt;a href=&quot;x&quot;&gt;{&amp;}&lt;/a&gt;<br/>\\b");
    EXPECT_EQ(var(dtRTF), "<a href=\"x\">\\{&\\}</a>\\par\r\n\\\\b");
    EXPECT_EQ(var(dtWord), "<a href=\"x\">{&}</a>{qor:br/}\\b");

    TDataDescription colour;
    colour.NewEnumeration()->Add(QStringLiteral("1"), QStringLiteral("{rood}"), false);
    f.A->SetDescription(&colour);
    EXPECT_EQ(
        core.ReplaceVar(QStringLiteral("name=main.start.a format=datades"), 0, QString(), QString(), dtRTF),
        "\\{rood\\}");
}
