// Model files: the value encoding byte for byte, a model written and read back to the same
// bytes, what loading adds and renames, screen scaling, the version errors of each section,
// and a model file that runs to the same end as the model compiled in memory.
#include "tests/QorEngine/InterviewHost.h"
#include "tests/QorEngine/ModelFileHost.h"
#include "tests/QorEngine/TreeHelpers.h"

#include "QorEngine/model/uDefaultGroups.h"
#include "QorEngine/runtime/uCompiledCase.h"
#include "QorEngine/runtime/uEngineErrors.h"
#include "common/UserInteraction.h"
#include "common/Win1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <zlib.h>

namespace {

// Takes int values so that bytes from 0x80 up can be listed in braces; as char they would be
// narrowing conversions and not compile where char is signed.
QByteArray Bytes(std::initializer_list<int> Values)
{
    QByteArray out;
    for (int v : Values)
        out.append(char(v));
    return out;
}

// Turns an exception into its text, so a refusal can be compared like any other value. A call that
// does not throw gives "<no error>", which then fails the comparison instead of passing unnoticed.
QString ErrorText(const std::function<void()>& F)
{
    try {
        F();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray ReadAll(const QString& FileName)
{
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when the function ends, so its bytes are written out before the caller loads
// it. A failed open is a fatal test failure, but it leaves just this helper; the calling test goes
// on.
void WriteFile(const QString& FileName, const QByteArray& Data)
{
    QFile file(FileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Data);
}

// Replaces the technical version of the N-th section (0 based).
QByteArray WithSectionVersion(QByteArray Sections, int N, const char* Version)
{
    // The start of a section is ten bytes: four of signature, the list begin 1, the text tag 6,
    // the length 3 and the version "1.9". The literal is split after \x03 because the compiler
    // would otherwise read the digit 1 as part of the hex escape.
    const QByteArray start("TPF0\x01\x06\x03"
                           "1.9",
                           10);
    qsizetype at = -1;
    // Starting from -1 makes the first search begin at byte 0, and each later one begins one byte
    // past the previous hit. For N = 2 the third start is found.
    for (int i = 0; i <= N; ++i)
        at = Sections.indexOf(start, at + 1);
    EXPECT_GE(at, 0);
    // Seven bytes lie before the version text. The new version must also have three characters,
    // since the length byte in front of it stays 3.
    Sections.replace(at + 7, 3, Version);
    return Sections;
}

// With the answers of ScriptSmall the age of 40 passes the test, "place" is called twice and total
// becomes 10 + 32 = 42. The decision node is entered again after "no", and "yes" leads to the
// result "dear Eva: 42". The node "refused" asks nothing, which matters where screens are counted.
const char* const SmallModel = R"(model small;
graph main;
begin
  node applicant;
  var name, age, note;
  begin
    ask name;
    ask age;
    note := 'dear ' + name;
    if age < 18 then goto refused;
    goto places
  end;
  node places;
  var count, i, total;
  begin
    ask count;
    i := 0;
    total := 0;
    repeat
      callnext place;
      total := total + size[i];
      i := i + 1
    until i >= count;
    goto decision
  end;
  node decision;
  var ok, result;
  begin
    ask ok;
    if ok <> 'yes' then goto decision;
    result := note + ': ' + total
  end;
  node refused;
  var reason;
  begin
    reason := 'too young: ' + age
  end;
end.
graph place;
begin
  node p;
  var street, size;
  begin
    ask street;
    ask size
  end;
end.
)";

// A question asked more than once takes its answers in order: street and size have one for each of
// the two calls of "place", and ok has one for each pass through the decision node.
void ScriptSmall(TModelFileRun& Run)
{
    Run.Script("name", {"Eva"});
    Run.Script("age", {"40"});
    Run.Script("count", {"2"});
    Run.Script("street", {"Dam", "Kade"});
    Run.Script("size", {"10", "32"});
    Run.Script("ok", {"no", "yes"});
}

} // namespace

// --- the value encoding --------------------------------------------------------------

TEST(EngineStream, InflatingStopsAtTheLimit)
{
    // The limit itself is allowed: 5000 bytes pass under a limit of 5000. One byte less than the
    // size is refused, down to a limit of 0 for the single byte.
    for (qsizetype size : {qsizetype(1), qsizetype(1000), qsizetype(5000)}) {
        const QByteArray packed = CompressEngineStream(QByteArray(size, 'x'));
        EXPECT_EQ(DecompressEngineStream(packed, 5000).size(), size);
        try {
            DecompressEngineStream(packed, size - 1);
            ADD_FAILURE() << "not refused: " << size;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), QString("Decompression error: more than %1 bytes").arg(size - 1));
        }
    }
    // A bomb of a few hundred kilobytes is refused under the default limit, not inflated whole.
    const QByteArray bomb = CompressEngineStream(QByteArray(MaxInflatedSize + 1, '\0'));
    EXPECT_LT(bomb.size(), 200000);
    EXPECT_THROW(DecompressEngineStream(bomb), EReadError);
}

// zlib's own reading of a wrapped stream with its check: the sections, or the words of the
// fault as the files report it.
QByteArray ZlibReading(const QByteArray& Data)
{
    // Zeroed fields leave the allocator pointers null, which makes zlib use its own memory
    // functions, and set the input empty until it is filled in below.
    z_stream zs{};
    inflateInit(&zs);
    // Room for the most a damaged stream of a few kilobytes can unfold to.
    QByteArray out(8 << 20, Qt::Uninitialized);
    // The cast is there because zlib may declare its input pointer without const; inflate does not
    // write to the input.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.constData()));
    zs.avail_in = uInt(Data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    // One call gets the whole input and an output buffer with room to spare. Z_STREAM_END comes
    // back after the final block and its check were good, and bytes beyond that point stay unread,
    // so trailing bytes are no fault.
    const int rc = inflate(&zs, Z_FINISH);
    // The message is copied before inflateEnd releases the stream. It is null when the input just
    // stops, and also when the header asks for a preset dictionary; both then get the words for a
    // stream that ends early.
    const QByteArray reason = zs.msg ? QByteArray(zs.msg) : QByteArray("the stream ends early");
    out.resize(out.size() - zs.avail_out);
    inflateEnd(&zs);
    // Good bytes and fault text share one return type, so a test can compare two readings with a
    // single equality, whichever way they end.
    return rc == Z_STREAM_END ? out : "Decompression error: " + reason;
}

// Gives the result in the same form as ZlibReading: the sections, or the words of the refusal.
QByteArray OurReading(const QByteArray& Data)
{
    try {
        return DecompressEngineStream(Data);
    } catch (const EReadError& e) {
        return e.Message().toUtf8();
    }
}

// The same, read by a reader while the stream inflates beside it.
QByteArray FedReading(const QByteArray& Data, qsizetype Limit = MaxInflatedSize)
{
    try {
        TStreamInflation inflation(Data, Limit);
        TEngineReader R(inflation);
        QByteArray bytes;
        while (!R.AtEnd()) {
            // Pieces of at most 3000 bytes keep the reader moving in small steps, so it has to go
            // on many times in a long stream instead of taking the bytes in one go.
            const qint64 n = std::min<qint64>(R.Remaining(), 3000);
            bytes.append(R.Current(), n);
            R.Skip(n);
        }
        // Finish raises a fault of the stream itself. It has to come before the return, because
        // the bytes may have been read to their end although the check behind them is wrong.
        inflation.Finish();
        return bytes;
    } catch (const EReadError& e) {
        return e.Message().toUtf8();
    }
}

TEST(EngineStream, AdlerSumIsZlibs)
{
    QByteArray data(3 << 20, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, and the top eight bits of the seed become the byte.
    quint32 seed = 12345;
    for (char& c : data) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    // The largest byte value makes both running sums grow as fast as they can, so a sum that is
    // reduced too late overflows here sooner than with mixed bytes.
    const QByteArray ones(3 << 20, '\xFF');
    for (const QByteArray& bytes : {data, ones}) {
        // Lengths come in neighbours such as 15, 16, 17 and 5552, 5553, so that an off-by-one
        // where a block ends or a remainder begins shows up. Length 0 must give back the start
        // value 1.
        for (qsizetype length : {0, 1, 15, 16, 17, 31, 32, 33, 100, 5535, 5536, 5537, 5552, 5553, 11072,
                                 65536, 1 << 20, 3 << 20}) {
            const auto zlib =
                quint32(adler32(1, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(length)));
            EXPECT_EQ(Adler32(1, bytes.constData(), length), zlib) << length;
        }
        // Carried on over pieces of any length, as zlib checks a stream piece by piece.
        quint32 carried = 1;
        // The pieces are 1, 4, 13, 40, 121 bytes and so on, kept below 7920 by the remainder. The
        // position moves on by the old step before the new one is computed, and the last piece is
        // trimmed to end exactly at 1 << 20.
        for (qsizetype at = 0, step = 1; at < (1 << 20); at += step, step = step * 3 % 7919 + 1)
            carried = Adler32(carried, bytes.constData() + at, std::min<qsizetype>(step, (1 << 20) - at));
        EXPECT_EQ(carried, quint32(adler32(1, reinterpret_cast<const Bytef*>(bytes.constData()), 1 << 20)));
    }
}

TEST(EngineStream, DamagedStreamsAreRefusedInZlibsWords)
{
    QByteArray sections;
    // Repeated words with changing numbers make a stream with both literal bytes and back
    // references, so damage can hit either.
    for (int i = 0; i < 300; ++i)
        sections += "node n" + QByteArray::number(i) + " asks a" + QByteArray::number(i * 7 % 13) + ";\n";
    const QByteArray packed = CompressEngineStream(sections);
    ASSERT_EQ(OurReading(packed), sections);
    std::vector<QByteArray> inputs{QByteArray(), CompressEngineStream(QByteArray()),
                                   packed + "trailing bytes after the check"};
    // Each proper prefix of the stream, from no bytes up to all but the last.
    for (qsizetype length = 0; length < packed.size(); ++length)
        inputs.push_back(packed.left(length));
    // Each byte is damaged in three ways: its lowest bit, its highest bit and all eight bits
    // inverted.
    for (qsizetype at = 0; at < packed.size(); ++at)
        for (char flip : {'\x01', '\x80', '\xFF'}) {
            QByteArray damaged = packed;
            damaged[at] = char(damaged[at] ^ flip);
            inputs.push_back(damaged);
        }
    // Every header: the check, the method, the window size and a preset dictionary.
    for (int value = 0; value < 256; ++value) {
        QByteArray first = packed;
        first[0] = char(value);
        // Steps of 17 from 0 to 255 give 16 second bytes for each of the 256 first bytes. The
        // second loop variable below keeps the good first byte and tries all 256 second bytes.
        for (int second = 0; second < 256; second += 17) {
            first[1] = char(second);
            inputs.push_back(first);
        }
        QByteArray other = packed;
        other[1] = char(value);
        inputs.push_back(other);
    }
    int refused = 0;
    for (const QByteArray& input : inputs) {
        const QByteArray expected = ZlibReading(input);
        // Some damaged or altered inputs are still good streams, so the expectation comes from
        // zlib for each input, and the refused ones are merely counted.
        refused += expected.startsWith("Decompression error: ") ? 1 : 0;
        EXPECT_EQ(OurReading(input), expected) << input.toHex().toStdString();
        EXPECT_EQ(FedReading(input), expected) << input.toHex().toStdString();
    }
    // Each kind of fault was among them.
    for (const char* words : {"incorrect header check", "unknown compression method", "invalid window size",
                              "incorrect data check", "the stream ends early"}) {
        // Guards the test itself: if the inputs no longer produced one of these faults, the
        // comparison above would still pass while covering less.
        EXPECT_TRUE(std::any_of(inputs.begin(), inputs.end(), [&](const QByteArray& input) {
            return ZlibReading(input) == QByteArray("Decompression error: ") + words;
        })) << words;
    }
    EXPECT_GT(refused, 1000);
}

TEST(EngineStream, AReaderTakesTheFirstBytesWhileTheRestInflatesAndMeetsTheFaultWhereItIs)
{
    // Some megabytes: the worker hands them on in many steps.
    TEngineWriter w;
    w.WriteSignature();
    w.WriteListBegin();
    constexpr int Texts = 120000;
    // The multiplication and remainder scatter the numbers, so neighbouring texts differ and the
    // packed stream stays large enough to be damaged at distinct depths.
    for (int i = 0; i < Texts; ++i)
        w.WriteString(QStringLiteral("text %1 of %2").arg(i * 7919 % 100003).arg(i));
    w.WriteListEnd();
    const QByteArray sections = w.Buffer();
    const QByteArray packed = CompressEngineStream(sections);
    ASSERT_GT(sections.size(), 2 << 20);
    EXPECT_EQ(FedReading(packed), sections);
    // One byte under the real size must be refused in the same words whether the stream is
    // inflated whole or while it is read.
    EXPECT_EQ(FedReading(packed, sections.size() - 1),
              ErrorText([&] { DecompressEngineStream(packed, sections.size() - 1); }).toUtf8());

    // Damaged early, midway, late and in the check: the texts before the damage are read as
    // they come; the stream's fault is raised, whatever the reading made of the bytes after it.
    for (const qsizetype at :
         {packed.size() / 10, packed.size() / 2, packed.size() * 9 / 10, packed.size() - 2}) {
        QByteArray damaged = packed;
        damaged[at] = char(damaged[at] ^ 0x10);
        const QByteArray expected = OurReading(damaged);
        ASSERT_TRUE(expected.startsWith("Decompression error: ")) << at;
        // Declared outside the lambda so that the count survives the exception and can be checked
        // afterwards.
        int read = 0;
        const QString error = ErrorText([&] {
            TStreamInflation inflation(damaged);
            TEngineReader R(inflation);
            try {
                R.ReadSignature();
                R.ReadListBegin();
                for (; read < Texts; ++read)
                    R.ReadString();
                R.ReadListEnd();
            } catch (...) {
                // Damaged bytes may first show up as a read error, such as a wrong tag. Finish is
                // called here so that the stream's own fault replaces that error; the rethrow is
                // reached just when the stream itself was good.
                inflation.Finish();
                throw;
            }
            inflation.Finish();
        });
        EXPECT_EQ(error.toUtf8(), expected) << at;
        // With damage halfway or later, more than 40000 of the 120000 texts must have been read
        // before the fault. That shows the reader got its bytes up to the damage. Damage at a
        // tenth comes too early for this bound.
        if (at >= packed.size() / 2) {
            EXPECT_GT(read, Texts / 3) << at;
        }
    }
}

// Tag 2 holds one byte, 3 two, 4 four and 19 eight, signed and with the low byte first. So -129 no
// longer fits one byte and is written as 7F FF, and 32768 needs four bytes because two signed
// bytes end at 32767.
TEST(EngineValueEncoding, IntegersTakeTheSmallestTag)
{
    const struct {
        qint64 Value;
        QByteArray Expected;
    } cases[] = {
        {-129, Bytes({3, 0x7F, 0xFF})},
        {-128, Bytes({2, 0x80})},
        {127, Bytes({2, 0x7F})},
        {128, Bytes({3, 0x80, 0x00})},
        {32767, Bytes({3, 0xFF, 0x7F})},
        {32768, Bytes({4, 0x00, 0x80, 0x00, 0x00})},
        {-2147483648LL, Bytes({4, 0x00, 0x00, 0x00, 0x80})},
        {2147483648LL, Bytes({19, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00})},
    };
    for (const auto& c : cases) {
        TEngineWriter w;
        w.WriteInteger(c.Value);
        EXPECT_EQ(w.Buffer().toHex(' '), c.Expected.toHex(' ')) << c.Value;
        TEngineReader r(w.Buffer());
        EXPECT_EQ(r.ReadInt64(), c.Value);
        EXPECT_TRUE(r.AtEnd());
    }
}

// ASCII gets tag 6 with a one-byte length, or tag 12 with a four-byte length when it is long: 300
// is 2C 01 00 00. An accented letter leads to UTF-8 under tag 20, where the length counts bytes, 5
// for four letters. The Chinese text goes under tag 18 as UTF-16, where the length counts the two
// code units. An empty text is tag 18 with length 0.
TEST(EngineValueEncoding, TextsTakeTheirTagByContent)
{
    const QString ascii300(300, u'a');
    const struct {
        QString Value;
        QByteArray Head;
    } cases[] = {
        {QString(), Bytes({18, 0, 0, 0, 0})},
        {QStringLiteral("abc"), Bytes({6, 3, 'a', 'b', 'c'})},
        {ascii300, Bytes({12, 0x2C, 0x01, 0, 0})},
        {QStringLiteral("caf\u00E9"), Bytes({20, 5, 0, 0, 0, 'c', 'a', 'f', 0xC3, 0xA9})},
        {QStringLiteral("\u4E2D\u6587"), Bytes({18, 2, 0, 0, 0, 0x2D, 0x4E, 0x87, 0x65})},
    };
    for (const auto& c : cases) {
        TEngineWriter w;
        w.WriteString(c.Value);
        // Just the head is compared, because the 300 letters after the long text's length are not
        // listed in the table; reading the value back covers them.
        EXPECT_EQ(w.Buffer().left(c.Head.size()).toHex(' '), c.Head.toHex(' '))
            << c.Value.left(10).toStdString();
        TEngineReader r(w.Buffer());
        EXPECT_EQ(r.ReadString(), c.Value);
        EXPECT_TRUE(r.AtEnd());
    }
    EXPECT_EQ(TEngineWriter().Size(), 0);
    TEngineWriter longText;
    longText.WriteString(ascii300);
    // One tag byte and four length bytes come before the 300 characters.
    EXPECT_EQ(longText.Size(), 5 + 300);
}

TEST(EngineValueEncoding, ShortAnsiTextsAreReadAsWindows1252)
{
    // Euro sign, e acute and a byte the code page leaves undefined.
    TEngineReader r(Bytes({6, 3, 0x80, 0xE9, 0x81, 12, 1, 0, 0, 0, 0xFC}));
    const QString text = r.ReadString();
    // The third character is left out here since the code page defines none for 0x81. The encoding
    // below shows that this byte still comes back unchanged, so no text is lost on a rewrite.
    EXPECT_EQ(text.left(2), QStringLiteral("\u20AC\u00E9"));
    EXPECT_EQ(Win1252Encode(text), Bytes({0x80, 0xE9, 0x81}));
    EXPECT_EQ(r.ReadString(), QStringLiteral("\u00FC"));
}

TEST(EngineValueEncoding, DatesBooleansAndWrongTypes)
{
    TEngineWriter w;
    w.WriteDate(45000.75);
    w.WriteBoolean(true);
    w.WriteBoolean(false);
    double d = 45000.75;
    char raw[8];
    std::memcpy(raw, &d, 8);
    // A date is tag 17 followed by the eight bytes of the double; true and false are the bare tags
    // 9 and 8.
    EXPECT_EQ(w.Buffer().toHex(' '), (Bytes({17}) + QByteArray(raw, 8) + Bytes({9, 8})).toHex(' '));
    TEngineReader r(w.Buffer());
    EXPECT_EQ(r.ReadDate(), 45000.75);
    EXPECT_TRUE(r.ReadBoolean());
    // The second boolean is still unread at this point, so the text reader meets tag 8, which is
    // no text tag.
    EXPECT_EQ(ErrorText([&] { r.ReadString(); }), "Invalid property value");
    // Tag 4 promises four bytes and two follow, so this is a shortage of bytes rather than a wrong
    // type.
    EXPECT_EQ(ErrorText([&] { TEngineReader(Bytes({4, 1, 0})).ReadInteger(); }), "Stream read error");
}

// --- model files ---------------------------------------------------------------------

namespace {

// The small model with default screens and one screen of every other interface kind.
struct TRichModel {
    TModelFileRun Run{QString::fromUtf8(SmallModel)};

    // The definitions come first because later parts point to them: the style goes to the grid,
    // the enumeration to the description, and the description to a data item and a grid column.
    // The streams and the groups own the objects; the raw pointers kept here are for these links.
    TRichModel()
    {
        TStateIOStream& s = Run.Stream;
        auto style = std::make_unique<TFontX>();
        style->SetCaption(QStringLiteral("Warning"));
        style->SetName(QStringLiteral("verdana"));
        style->SetIndex(s.GetNewStyleIndex());
        style->SetSize(14);
        style->SetStyle({fsItalic, fsUnderline});
        style->SetColor(0x0000FF);
        style->SetFontHeight(-19);
        TFontX* warning = s.AddStyle(std::move(style));
        auto e = std::make_unique<TEnumeration>();
        e->SetIndex(s.GetNewEnumIndex());
        e->Add(QStringLiteral("j"), QStringLiteral("ja"), false);
        e->Add(QStringLiteral("n"), QStringLiteral("nee"), false);
        // The accented letters keep this value out of the plain ASCII form, so the rewritten file
        // also covers the UTF-8 text tag.
        e->Add(QStringLiteral("w"), QStringLiteral("weet ik niet \u00E9\u00E9n"), false);
        TEnumeration* answers = s.AddEnumeration(std::move(e));
        auto d = std::make_unique<TDataDescription>();
        d->SetIndex(s.GetNewDataDescriptionIndex());
        d->SetName(QStringLiteral("Choice"));
        d->SetBaseType(dtSetOfString);
        d->SetEnumeration(answers);
        d->SetInputLength(3);
        d->SetMinimum(-5);
        d->SetMaximum(70000);
        d->SetNotNull(true);
        d->SetIsReadOnly(true);
        d->SetPrecision(2);
        d->SetStringMask(QStringLiteral("!>L"));
        d->SetMaskError(QStringLiteral("choose one"));
        d->SetLocalDataType(true);
        TDataDescription* choice = s.AddDataDescription(std::move(d));
        s.EnsureStandardDefinitions();

        TDataCase& c = Run.Case;
        c.SetVersion(QStringLiteral("7"));
        c.SetUserName(QStringLiteral("j.jansen"));
        c.SetDateCreate(45000.25);
        c.SetDateEnter(45001.5);
        c.SetHeight(600);
        c.SetWidth(800);
        c.SetSequences(QStringLiteral("seq=3"));
        c.SetPersistentDocGUID(QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427"));
        TGraph* main = c.GetGraph(0);
        main->SetISGuid(QStringLiteral("{guid-main}"));
        TNode* applicant = main->GetNode(0);
        applicant->SetYellowNote(QStringLiteral("note \u4E2D\u6587"));
        TData* name = applicant->GetData(0);
        name->SetValue(QStringLiteral("Jos\u00E9"));
        // 400 letters do not fit a one-byte length, so this value takes the long text form, while
        // the value above it is short and not ASCII.
        name->SetOriginalValue(QString(400, u'x'));
        name->SetEditedValue(QStringLiteral("edited"));
        name->SetStatus(dsInitialized);
        name->SetDescription(choice);
        c.GetGraph(1)->SetCalledFrom(QStringLiteral("main[0].places."));

        Run.Groups.AddEnvironment(QStringLiteral("web"));
        Run.Groups.AddHasEnvironment(QStringLiteral("web"));
        auto group = std::make_unique<TGroup>();
        group->SetIndex(100);
        group->SetName(QStringLiteral("main.all kinds"));
        group->SetDescription(QStringLiteral("All ^name"));
        group->SetScreenMode(smAddBottom);
        group->SetMenuIndent(2);
        group->SetInterfaceTypes({itWin32, itGrid, itDatabase});
        int index = 500;
        // Gives each interface the shared fields and moves it into the group. The index is raised
        // before use, so the nine interfaces get 501 to 509 with preferences 1 to 9. Data is bound
        // both by pointer and by the data, node and graph indexes; the loaded model has to find
        // its own data item again from what was stored.
        const auto add = [&](std::unique_ptr<TInterface> i, TInterfaceType type, const char* comp) {
            i->SetIndex(++index);
            i->SetName(QStringLiteral("i%1").arg(index));
            i->SetInterfaceType(type);
            i->SetInterfaceComp(QString::fromLatin1(comp));
            i->SetPreference(index - 500);
            i->SetBron(QStringLiteral("bron"));
            i->SetElements(QStringLiteral("a;b"));
            i->SetInformationSourceID(QStringLiteral("IS-1"));
            i->SetExtra(QStringLiteral("extra"));
            i->SetRWType(rwWriteOnStop);
            i->AddEnvironment(QStringLiteral("default"));
            i->AddEnvironment(QStringLiteral("web"));
            i->SetData(name);
            i->SetDataIndex(name->Index());
            i->SetNodeIndex(applicant->Index());
            i->SetGraphIndex(main->Index());
            return group->AddInterface(std::move(i));
        };
        auto grid = std::make_unique<TGridInterface>();
        grid->SetText(QStringLiteral("rows"));
        grid->SetStyle(warning);
        grid->SetLeft(5);
        // The top of 3500 and the height of 2500 below are the highest values the setters accept,
        // so the file carries both limits.
        grid->SetTop(3500);
        grid->SetWidth(640);
        grid->SetHeight(2500);
        grid->SetHint(QStringLiteral("hint"));
        grid->SetAddAllowed(true);
        grid->SetDeleteAllowed(true);
        TGridItem* column = grid->Add();
        column->SetColumnName(QStringLiteral("Street"));
        column->SetDataName(QStringLiteral("street"));
        column->SetColumnWidth(120);
        column->SetGridFieldType(gftCombobox);
        column->SetURL(QStringLiteral("https://example.org/"));
        column->SetDataDescription(choice);
        grid->Add()->SetColumnName(QStringLiteral("Size"));
        add(std::move(grid), itGrid, "grid");
        auto picture = std::make_unique<TUIInterface>();
        picture->SetStyle(s.Styles()[0].get());
        picture->SetMediaName(QStringLiteral("logo"));
        // The length is given because these are bytes, not text: two marker bytes and the eight of
        // " picture" make 10.
        picture->SetMedia(QByteArray("\xFF\xD8 picture", 10), mcJPG);
        add(std::move(picture), itWin32, "image");
        auto db = std::make_unique<TDBInterface>();
        db->SetDBConnection(QStringLiteral("oracle"));
        db->SQL().Add(QStringLiteral("select 1"));
        db->SQL().Add(QStringLiteral("from dual"));
        db->SetFilter(QStringLiteral("x=1"));
        add(std::move(db), itDatabase, "query");
        add(std::make_unique<TFixedInterface>(), itSOAP, "soap");
        auto xml = std::make_unique<TXMLInterface>();
        xml->SetXPath(QStringLiteral("/a/b"));
        xml->SetXMLSource(QStringLiteral("in.xml"));
        add(std::move(xml), itXML, "xml");
        auto mail = std::make_unique<TEmailInterface>();
        mail->SetServerDescription(QStringLiteral("smtp"));
        add(std::move(mail), itEmail, "mail");
        auto matrix = std::make_unique<TMatrixInterface>();
        matrix->SetMatrixName(QStringLiteral("m"));
        add(std::move(matrix), itMatchingMatrix, "matrix");
        auto result = std::make_unique<TMatrixResultInterface>();
        result->SetRanking(-3);
        add(std::move(result), itMatchingResult, "result");
        auto flow = std::make_unique<TWorkFlowInterface>();
        flow->SetCode(QStringLiteral("S1"));
        flow->SetModel(QStringLiteral("permit"));
        flow->SetRoles(QStringLiteral("clerk"));
        flow->SetStates(QStringLiteral("open"));
        flow->SetDescription(QStringLiteral("first step"));
        TWorkflowEdge* edge = flow->Add();
        edge->SetCode(QStringLiteral("E1"));
        edge->SetCondition(QStringLiteral("ok = 1"));
        edge->SetTarget(QStringLiteral("S2"));
        edge->SetDeadline(14);
        edge->SetDLMessage(QStringLiteral("late"));
        add(std::move(flow), itWorkflow, "workflow");
        Run.Groups.AddGroup(std::move(group));
    }
};

} // namespace

TEST(ModelFile, WrittenReadAndWrittenAgainGivesTheSameBytes)
{
    QTemporaryDir dir;
    TRichModel rich;
    rich.Run.SaveModel(dir.path(), QStringLiteral("rich"));
    // The model is saved to memory again, from the same objects that were just written to disk, to
    // have bytes to set against those of the loaded copy.
    const QByteArray first = rich.Run.Stream.SaveModelToStream(&rich.Run.Source, rich.Run.Model.Tree.get(),
                                                               &rich.Run.Groups, &rich.Run.Case);
    // The picture is not inside the model file but beside it, named from the module "rich", the
    // media name "logo" and the extension of its type.
    EXPECT_TRUE(QFile::exists(dir.path() + "/richlogo.jpg"));

    TModelFileRun loaded(dir.path(), QStringLiteral("rich"), QString());
    const QByteArray second =
        loaded.Stream.SaveModelToStream(&loaded.Source, &loaded.Tree, &loaded.Groups, &loaded.Case);
    EXPECT_EQ(second.size(), first.size());
    // Compared as a plain condition so that a difference does not print the complete contents; the
    // size check before it gives a first hint of what went wrong.
    EXPECT_TRUE(second == first);

    // The tree has the same flat positions, kinds, lines and texts.
    const TSourceTreeNodes& saved = *rich.Run.Model.Tree;
    ASSERT_EQ(loaded.Tree.Count(), saved.Count());
    for (int i = 0; i < saved.Count(); ++i) {
        const TSourceTreeNode* a = saved.GetItem(i);
        const TSourceTreeNode* b = loaded.Tree.GetItem(i);
        ASSERT_EQ(b->Index(), i);
        EXPECT_EQ(b->NodeType(), a->NodeType()) << i;
        EXPECT_EQ(b->Line(), a->Line()) << i;
        EXPECT_EQ(b->Text(), a->Text()) << i;
        // Parents are compared by flat index, since the two trees hold different objects; -1
        // stands for a node without a parent.
        EXPECT_EQ(b->Parent() ? b->Parent()->Index() : -1, a->Parent() ? a->Parent()->Index() : -1) << i;
    }
    EXPECT_EQ(loaded.Source.Text(), rich.Run.Source.Text());
    EXPECT_EQ(loaded.Case.SourceTree(), &loaded.Tree);

    // The media came from the file beside the model, the interfaces are bound again.
    TGroup* all = loaded.Groups.GetGroupByIndex(100);
    ASSERT_TRUE(all);
    auto* picture = dynamic_cast<TUIInterface*>(all->GetInterface(1));
    ASSERT_TRUE(picture && picture->Media());
    EXPECT_EQ(*picture->Media(), QByteArray("\xFF\xD8 picture", 10));
    EXPECT_EQ(picture->MediaType(), mcJPG);
    TData* name = loaded.Case.GetGraph(0)->GetNode(0)->GetData(0);
    // The pointer must lead to the data item of the loaded case, found again from stored indexes,
    // not to a copy of it.
    EXPECT_EQ(all->GetInterface(0)->Data(), name);
    // Loading fills the fields of an interface, yet it must not count as an edit by the user.
    EXPECT_FALSE(all->GetInterface(0)->Changed());
    EXPECT_EQ(name->Description()->Name(), "Choice");
    EXPECT_EQ(name->Description()->Enumeration()->GetValue(2), QStringLiteral("weet ik niet \u00E9\u00E9n"));
    EXPECT_EQ(loaded.Case.Index(), "case1");
    EXPECT_EQ(loaded.Case.PersistentDocGUID(), "1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    // The highest index in the file is 509, of the workflow interface, so the next free one is
    // 510.
    EXPECT_EQ(loaded.Groups.NewInterfaceId(), 510);
}

TEST(ModelFile, AStoredTreeIsRebuiltWithOneCopyOfEachText)
{
    // Enough distinct texts for the reader's text table to grow several times, each used
    // more than once, under parents of many sizes.
    TSourceTreeNodes tree;
    TSourceTreeNode* root = tree.Add(nullptr, QString(), snFile);
    for (int i = 0; i < 3000; ++i) {
        TSourceTreeNode* expression = tree.Add(root, QString(), snExpression);
        expression->SetLine(quint32(i + 1));
        // Expressions get 0 to 4 children in turn, 6000 in all over 3000 expressions. The
        // remainder by 1700 limits them to 1700 different names, so names repeat under different
        // parents.
        for (int c = 0; c < i % 5; ++c)
            tree.Add(expression, QStringLiteral("name%1").arg((i * 7 + c) % 1700), snIdentifier)
                ->SetLine(quint32(100000 + i));
    }
    tree.Add(root, QStringLiteral("\u20AC \u4E2D\u6587"), snConstantstring);
    TStateIOStream stream;
    TEngineWriter w;
    stream.WriteSourceNodeToStream(w, root);
    TEngineReader r(w.Buffer());
    TSourceTreeNodes loaded;
    stream.ReadSourceNodeFromStream(r, loaded, nullptr);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(treetest::CompareTrees(tree, loaded), QString());
    std::map<QString, const QString*> copies;
    for (int i = 0; i < loaded.Count(); ++i) {
        const TSourceTreeNode* node = loaded.GetItem(i);
        ASSERT_EQ(node->Index(), i);
        EXPECT_EQ(node->Line(), tree.GetItem(i)->Line()) << i;
        EXPECT_EQ(node->Count(), tree.GetItem(i)->Count()) << i;
        // A reference to the map entry, which is null the first time a text is met. That first
        // node's address is stored, and each later node with an equal text must give the same
        // address, not just equal characters.
        const QString*& copy = copies[node->Text()];
        if (!copy)
            copy = &node->Text();
        EXPECT_EQ(copy, &node->Text()) << i;
    }
    // The 1700 names, the empty text shared by the root and the expressions, and the one constant
    // text.
    EXPECT_EQ(copies.size(), 1700u + 2u);

    // Older writers stored the same text under other tags, ANSI texts in Windows-1252 and
    // extension pairs in a record; equal texts still share one copy.
    const auto record = [](TEngineWriter& W, TSourceTreeNodeType Type, const QByteArray& Text, int Children) {
        W.WriteListBegin();
        W.WriteInteger(7);
        W.WriteInteger(0);
        W.WriteInteger(Type);
        // The text goes in as raw bytes, because the writer picks the tag by content and would not
        // produce these other forms.
        W.WriteRaw(Text.constData(), int(Text.size()));
        W.WriteExtension({{QStringLiteral("ignored"), 5}});
        W.WriteListEnd();
        W.WriteInteger(Children);
    };
    TEngineWriter old;
    // The root announces six children and each of them none, so the records can follow one another
    // flat and give seven nodes.
    record(old, snFile, Bytes({6, 0}), 6);
    record(old, snIdentifier, Bytes({6, 3, 'a', 'b', 'c'}), 0);
    record(old, snIdentifier, Bytes({20, 3, 0, 0, 0, 'a', 'b', 'c'}), 0);
    record(old, snIdentifier, Bytes({18, 3, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0}), 0);
    record(old, snConstantstring, Bytes({6, 1, 0x80}), 0);
    record(old, snConstantstring, Bytes({12, 1, 0, 0, 0, 0x80}), 0);
    record(old, snConstantstring, Bytes({20, 3, 0, 0, 0, 0xE2, 0x82, 0xAC}), 0);
    TSourceTreeNodes fromOld;
    TEngineReader oldReader(old.Buffer());
    stream.ReadSourceNodeFromStream(oldReader, fromOld, nullptr);
    ASSERT_EQ(fromOld.Count(), 7);
    EXPECT_EQ(fromOld.GetItem(1)->Text(), "abc");
    EXPECT_EQ(fromOld.GetItem(4)->Text(), QStringLiteral("\u20AC"));
    for (int i : {2, 3})
        EXPECT_EQ(&fromOld.GetItem(i)->Text(), &fromOld.GetItem(1)->Text()) << i;
    for (int i : {5, 6})
        EXPECT_EQ(&fromOld.GetItem(i)->Text(), &fromOld.GetItem(4)->Text()) << i;
    EXPECT_EQ(fromOld.GetItem(6)->Line(), 7u);

    // A record cut short is a read error.
    TSourceTreeNodes cut;
    // The last byte belongs to the child count of the last record, so the text of that record is
    // complete and the count is what cannot be read.
    TEngineReader cutReader(old.Buffer().left(old.Buffer().size() - 1));
    EXPECT_EQ(ErrorText([&] { stream.ReadSourceNodeFromStream(cutReader, cut, nullptr); }),
              "Stream read error");

    // Records in the usual form (no extension pairs) cut anywhere, or of a type out of range.
    TEngineWriter usual;
    stream.WriteSourceNodeToStream(usual, tree.GetItem(1));
    // The first expression has no children, so this is one record and a count of 0. Cutting it at
    // each length stops the reader inside a tag, a value or before the list end, and which of the
    // two errors comes depends on that place.
    for (qsizetype length = 0; length < usual.Buffer().size(); ++length) {
        TSourceTreeNodes part;
        TEngineReader partReader(usual.Buffer().left(length));
        const QString error = ErrorText([&] { stream.ReadSourceNodeFromStream(partReader, part, nullptr); });
        EXPECT_TRUE(error == "Stream read error" || error == "Invalid property value")
            << length << error.toStdString();
    }
    // The two values just outside the allowed range of 0 to the count minus one. The refused
    // number is part of the message.
    for (const qint32 type : {-1, SourceTreeNodeTypeCount}) {
        TEngineWriter bad;
        bad.WriteListBegin();
        bad.WriteInteger(1);
        bad.WriteInteger(0);
        bad.WriteInteger(type);
        bad.WriteString(QStringLiteral("x"));
        bad.WriteExtension();
        bad.WriteListEnd();
        bad.WriteInteger(0);
        TSourceTreeNodes none;
        TEngineReader badReader(bad.Buffer());
        EXPECT_EQ(ErrorText([&] { stream.ReadSourceNodeFromStream(badReader, none, nullptr); }),
                  QString("Invalid property value %1").arg(type));
    }

    // A count beyond the bytes left is refused before anything is sized by it.
    for (const qint32 children : {2, 1 << 30, 0x7FFFFFFF}) {
        TEngineWriter huge;
        record(huge, snFile, Bytes({6, 0}), children);
        // One child record follows. A count of 2 is still possible for the bytes left, so the
        // reader takes the first child and then runs out; the two large counts cannot be true and
        // are refused straight away.
        record(huge, snIdentifier, Bytes({6, 1, 'a'}), 0);
        TSourceTreeNodes none;
        TEngineReader hugeReader(huge.Buffer());
        EXPECT_EQ(ErrorText([&] { stream.ReadSourceNodeFromStream(hugeReader, none, nullptr); }),
                  children == 2 ? "Stream read error" : "Invalid property value")
            << children;
        // The same in the usual form, with no byte after the count.
        TEngineWriter hugeUsual;
        hugeUsual.WriteListBegin();
        hugeUsual.WriteInteger(1);
        hugeUsual.WriteInteger(0);
        hugeUsual.WriteInteger(snFile);
        hugeUsual.WriteString(QStringLiteral("r"));
        hugeUsual.WriteExtension();
        hugeUsual.WriteListEnd();
        // With no byte behind the count, even 2 is more than can follow, so all three counts are
        // refused in the same words here.
        hugeUsual.WriteInteger(children);
        TEngineReader hugeUsualReader(hugeUsual.Buffer());
        EXPECT_EQ(ErrorText([&] { stream.ReadSourceNodeFromStream(hugeUsualReader, none, nullptr); }),
                  "Invalid property value")
            << children;
    }
}

TEST(ModelFile, LoadingAddsTheDefaultsAndRenamesOldComponents)
{
    QTemporaryDir dir;
    // Collects messages instead of showing them, so that the report about the dropped group can be
    // read back below. It must be in place before the model is loaded.
    auto headless = std::make_shared<THeadlessUserInteraction>();
    SetUserInteraction(headless);

    // A file of an older editor, written section by section.
    TStateIOStream writer;
    TDataCase start;
    TGraph* graph = start.AddGraph();
    graph->SetIndex(0);
    graph->SetName(QStringLiteral("g"));
    TNode* node = graph->AddNode();
    node->SetIndex(3);
    // Graph, node and data get fixed indexes, because the question written further down refers to
    // them by number: node 3 and data 5.
    node->SetSourceTreeIndex(3);
    start.AddNode(node);
    TData* item = node->AddData();
    item->SetIndex(5);
    item->SetName(QStringLiteral("x"));
    start.AddData(item);
    auto number = std::make_unique<TDataDescription>();
    number->SetIndex(5);
    number->SetName(QStringLiteral("Number"));
    number->SetBaseType(dtString);
    writer.AddDataDescription(std::move(number));

    // The header section, value by value in the order the loader expects. The sections that follow
    // are the environment, the groups, the case and the source; a value out of place would shift
    // the reading of what comes after it.
    TEngineWriter w;
    w.WriteSectionStart();
    w.WriteString(QStringLiteral("1"));
    w.WriteBoolean(false);
    w.WriteDate(0);
    w.WriteDate(0);
    w.WriteInteger(0);
    w.WriteString(QStringLiteral("old"));
    w.WriteString(QString());
    w.WriteString(QString());
    // The pair "later" stands for a value this reader does not know; loading must read past it.
    w.WriteExtension({{QStringLiteral("c"), 0}, {QStringLiteral("later"), 9}});
    for (int i = 0; i < 4; ++i)
        w.WriteInteger(0);
    w.WriteListEnd();
    // Environment: only the description "Number".
    w.WriteSectionStart();
    // Counts of zero for the styles and the enumerations, so the loader has to supply the standard
    // ones itself.
    w.WriteInteger(0);
    w.WriteInteger(0);
    w.WriteInteger(1);
    writer.WriteDataDescription(w, *writer.DataDescriptions()[0]);
    w.WriteListEnd();
    // Groups: one with a question, one of labels only.
    w.WriteSectionStart();
    w.WriteInteger(0);
    w.WriteInteger(0);
    w.WriteInteger(2);
    TGroup asks;
    asks.SetIndex(4);
    asks.SetName(QStringLiteral("g.n"));
    auto question = std::make_unique<TUIInterface>();
    question->SetIndex(7);
    question->SetName(QString());
    question->SetInterfaceComp(QStringLiteral("linkedlabel"));
    question->SetDataIndex(5);
    question->SetNodeIndex(3);
    question->SetGraphIndex(0);
    question->SetLeft(100);
    question->SetTop(40);
    // No style has this index. Loading must still leave the question with a usable style, and it
    // takes the first one.
    question->SetStyleIndex(99);
    asks.AddInterface(std::move(question));
    auto database = std::make_unique<TDBInterface>();
    database->SetIndex(8);
    database->SetName(QStringLiteral("db"));
    database->SetInterfaceComp(QStringLiteral("interbase"));
    // An environment of its own: the loader then does not add "default", as it does for the
    // question, which has none.
    database->AddEnvironment(QStringLiteral("web"));
    asks.AddInterface(std::move(database));
    writer.WriteToGroupStream(w, asks);
    TGroup labels;
    labels.SetIndex(5);
    labels.SetName(QStringLiteral("only labels"));
    auto label = std::make_unique<TUIInterface>();
    label->SetIndex(30);
    label->SetName(QStringLiteral("l"));
    labels.AddInterface(std::move(label));
    writer.WriteToGroupStream(w, labels);
    w.WriteListEnd();
    writer.WriteDataCase(w, &start);
    w.WriteSectionStart();
    w.WriteString(QString());
    w.WriteListBegin();
    // A source tree of a single file node, followed by a child count of 0 after the list end.
    w.WriteInteger(0);
    w.WriteInteger(0);
    w.WriteInteger(snFile);
    w.WriteString(QStringLiteral("file"));
    w.WriteExtension();
    w.WriteListEnd();
    w.WriteInteger(0);
    w.WriteListEnd();
    WriteFile(dir.path() + "/old.mdl", CompressEngineStream(w.Buffer()));

    TStateIOStream s;
    s.SetDirectory(dir.path());
    s.SetModuleName(QStringLiteral("old"));
    // A resolution above the stored one, so that loading has to scale the positions of the
    // question.
    s.SetDPI(120);
    TmodGroups groups;
    groups.SetStateIO(&s);
    TDataCase c;
    TStringList source;
    TSourceTreeNodes tree;
    s.LoadModel(&source, &tree, &groups, &c);

    ASSERT_EQ(s.Styles().size(), 2u);
    EXPECT_EQ(s.Styles()[0]->Caption(), "Standard text");
    EXPECT_EQ(s.Styles()[0]->Index(), 1);
    EXPECT_EQ(s.Styles()[1]->Caption(), "Standard title");
    EXPECT_EQ(s.Styles()[1]->Size(), 11);
    EXPECT_TRUE(s.Styles()[1]->Style().Contains(fsBold));
    ASSERT_EQ(s.Enumerations().size(), 1u);
    const TEnumeration& yesNo = *s.Enumerations()[0];
    EXPECT_EQ(yesNo.NameValueList().Text(), "0=No\r\n1=Yes\r\n");
    EXPECT_EQ(yesNo.Index(), 1);
    QStringList names;
    QList<int> indexes;
    for (const auto& d : s.DataDescriptions()) {
        names << d->Name();
        indexes << d->Index();
    }
    // The description from the file keeps its place and index 5. The missing standard ones are
    // added behind it and numbered on from the highest index, 6 to 12.
    EXPECT_EQ(names, QStringList({"Number", "Text", "OnOff", "List", "Date", "DateTime", "Memo", "Dataset"}));
    EXPECT_EQ(indexes, QList<int>({5, 6, 7, 8, 9, 10, 11, 12}));
    // The file says the type of "Number" is a string; loading turns it into an integer.
    EXPECT_EQ(s.DataDescriptions()[0]->BaseType(), dtInteger);
    EXPECT_EQ(s.DataDescriptions()[1]->InputLength(), 255);
    EXPECT_EQ(s.DataDescriptions()[3]->Enumeration(), &yesNo);
    EXPECT_EQ(s.DataDescriptions()[7]->BaseType(), dtGraph);
    EXPECT_EQ(s.DataDescriptions()[7]->Enumeration(), &yesNo);

    // The labels-only group was reported and dropped.
    EXPECT_TRUE(headless->Messages().contains(QStringLiteral("empty group! \r\nonly labels")));
    ASSERT_EQ(groups.GroupCount(), 1);
    TGroup* g = groups.GetGroup(0);
    // The highest index among the interfaces kept is 8. The label with index 30 went with its
    // dropped group and does not count.
    EXPECT_EQ(groups.NewInterfaceId(), 9);
    auto* q = dynamic_cast<TUIInterface*>(g->GetInterface(0));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->InterfaceComp(), "linklabel");
    EXPECT_TRUE(q->HasEnvironment(QStringLiteral("default")));
    // The top of 40 becomes 50.5, a factor of 1.2625, and the same factor takes the left of 100 to
    // 126.25, which rounds to 126.
    EXPECT_EQ(q->Left(), 126);
    EXPECT_EQ(q->Top(), 50); // 50.5, the half to the even number
    EXPECT_EQ(q->Style(), s.Styles()[0].get());
    // The file held an empty name; loading makes one that starts with the class name, so the
    // interface can be told apart.
    EXPECT_TRUE(q->Name().startsWith("TUIInterface")) << q->Name().toStdString();
    EXPECT_EQ(g->GetInterface(1)->InterfaceType(), itDatabase);
    EXPECT_FALSE(g->GetInterface(1)->HasEnvironment(QStringLiteral("default")));

    // Written at 120 DPI, the stored positions are those of 96 DPI again.
    TEngineWriter again;
    s.WriteToGroupStream(again, *g);
    TEngineReader r(again.Buffer());
    // At 96 DPI reading does not scale, so the values seen are the stored ones. Dividing by the
    // same factor gives 99.8 and 39.6, which round back to 100 and 40, so a load and a save do not
    // shift the screen.
    s.SetDPI(96);
    int result = 0;
    const auto reread = s.ReadGroupFromStream(r, result);
    EXPECT_EQ(dynamic_cast<TUIInterface*>(reread->GetInterface(0))->Left(), 100);
    EXPECT_EQ(dynamic_cast<TUIInterface*>(reread->GetInterface(0))->Top(), 40);
    // Reading a group reports the highest interface index it met, here that of the database
    // interface.
    EXPECT_EQ(result, 8);
}

TEST(ModelFile, RetiredAndUnknownInterfaceRecords)
{
    TStateIOStream s;
    s.EnsureStandardDefinitions();
    // Writes a group record by hand, then the number of interfaces and whatever records the caller
    // supplies. The number is given apart from the records, so it can count one the reader will
    // leave out.
    const auto groupWith = [](const std::function<void(TEngineWriter&)>& Records, int Count) {
        TEngineWriter w;
        w.WriteListBegin();
        w.WriteInteger(1);
        w.WriteInteger(0);
        w.WriteString(QStringLiteral("d"));
        w.WriteInteger(0);
        w.WriteInteger(-1);
        w.WriteString(QStringLiteral("g"));
        w.WriteExtension();
        w.WriteListEnd();
        w.WriteInteger(Count);
        Records(w);
        return w.Buffer();
    };
    const auto textOutput = [](TEngineWriter& w) {
        w.WriteListBegin();
        // The class name comes first in an interface record; the reader decides from it which
        // fields to expect or to read past.
        w.WriteString(QStringLiteral("TTextOutputInterface"));
        for (int i = 0; i < 5; ++i)
            w.WriteInteger(i);
        for (int i = 0; i < 5; ++i)
            w.WriteString(QStringLiteral("t"));
        w.WriteExtension({{QStringLiteral("p"), 1}});
        w.WriteInteger(1);
        w.WriteString(QStringLiteral("default"));
        w.WriteInteger(0);
        w.WriteInteger(3);
        for (int i = 0; i < 4; ++i)
            w.WriteString(QStringLiteral("u"));
        w.WriteExtension();
        w.WriteListEnd();
    };
    TGroup one;
    auto fixed = std::make_unique<TFixedInterface>();
    fixed->SetIndex(2);
    fixed->SetName(QStringLiteral("f"));
    fixed->SetDataIndex(9);
    one.AddInterface(std::move(fixed));
    // The record of the fixed interface: what follows the group record and its count.
    TEngineWriter oneRecord;
    s.WriteToGroupStream(oneRecord, one);
    TEngineReader probe(oneRecord.Buffer());
    // A group on the stream is one list value, then the count, then the interfaces. Skipping the
    // first two leaves the position at the interface record, whose bytes are cut out to be placed
    // behind the older record.
    probe.SkipValue();
    probe.ReadInteger();
    const QByteArray interfaceRecord = oneRecord.Buffer().mid(probe.Position());

    // The text-output record is read past; the group keeps the record after it.
    TEngineReader withOld(groupWith(
        [&](TEngineWriter& w) {
            textOutput(w);
            w.WriteRaw(interfaceRecord.constData(), int(interfaceRecord.size()));
        },
        2));
    int probeResult = 0;
    const auto group = s.ReadGroupFromStream(withOld, probeResult);
    ASSERT_EQ(group->InterfaceCount(), 1);
    EXPECT_EQ(group->GetInterface(0)->ClassName(), "TFixedInterface");
    EXPECT_EQ(probeResult, 2);
    // Ending exactly at the last byte shows that the skipped record was passed in full; one value
    // too few or too many would have spoilt the record after it.
    EXPECT_TRUE(withOld.AtEnd());

    TEngineReader unknown(groupWith(
        [](TEngineWriter& w) {
            w.WriteListBegin();
            // The record stops after the class name, because an unknown class must be refused
            // before its fields are read.
            w.WriteString(QStringLiteral("TSpeechInterface"));
        },
        1));
    EXPECT_EQ(ErrorText([&] { s.ReadGroupFromStream(unknown, probeResult); }),
              "Unknown interface class 'TSpeechInterface' in the model file");
}

TEST(ModelFile, EachSectionChecksItsTechnicalVersion)
{
    QTemporaryDir dir;
    TModelFileRun model(QString::fromUtf8(SmallModel));
    const QByteArray sections =
        model.Stream.SaveModelToStream(&model.Source, model.Model.Tree.get(), &model.Groups, &model.Case);
    const struct {
        int Section;
        QString Expected;
    } cases[] = {
        {0, EngineErrorMessage(TEngineError::e1037ModelVersion, QStringLiteral("m.mdl"),
                               QStringLiteral("2.0"), QStringLiteral("1.9"))},
        {1, EngineErrorMessage(TEngineError::e1031EnvironmentVersion, QStringLiteral("2.0"),
                               QStringLiteral("1.9"))},
        {2,
         EngineErrorMessage(TEngineError::e1032GroupsVersion, QStringLiteral("2.0"), QStringLiteral("1.9"))},
        {3,
         EngineErrorMessage(TEngineError::e1030StreamVersion, QStringLiteral("2.0"), QStringLiteral("1.9"))},
        {4,
         EngineErrorMessage(TEngineError::e1038SourceVersion, QStringLiteral("2.0"), QStringLiteral("1.9"))},
    };
    for (const auto& c : cases) {
        // One section at a time gets the version 2.0 while the others keep 1.9, so the error
        // number shows which section made the check.
        WriteFile(dir.path() + "/m.mdl",
                  CompressEngineStream(WithSectionVersion(sections, c.Section, "2.0")));
        EXPECT_EQ(ErrorText([&] { TModelFileRun(dir.path(), QStringLiteral("m"), QString()); }), c.Expected)
            << c.Section;
    }
    EXPECT_TRUE(cases[1].Expected.startsWith("Error 1031; Bij het lezen van de omgeving"));

    TStateIOStream s;
    s.SetDirectory(dir.path());
    s.SetModuleName(QStringLiteral("none"));
    TDataCase c;
    EXPECT_EQ(ErrorText([&] { s.LoadModel(nullptr, nullptr, nullptr, &c); }),
              "Error 1036; kan model '" + dir.path() + "/none.mdl' niet vinden");
    TStringList meta;
    // Reading the summary of a missing file has an error of its own, 1035, where loading the model
    // gives 1036.
    EXPECT_EQ(ErrorText([&] { s.LoadMetaData(meta, dir.path() + "/none.mdl", true); }),
              "Error 1035; Kan het bestand '" + dir.path() + "/none.mdl' niet vinden");
}

TEST(ModelFile, AFaultOfTheStreamIsRaisedBeforeWhatTheReadingMetAfterIt)
{
    // The later sections inflate while the first are read; an error comes as when the file was
    // inflated whole first: the stream's fault, else the first section refused.
    QString source = QStringLiteral("model big;\n");
    // 20 graphs of 40 nodes with three variables each give 2400 data items, enough to make the
    // sections larger than a megabyte.
    for (int g = 0; g < 20; ++g) {
        source += QStringLiteral("graph g%1;\nbegin\n").arg(g);
        for (int n = 0; n < 40; ++n) {
            source += QStringLiteral("  node n%1;\n  var a%1, b%1, c%1;\n  begin\n").arg(n);
            source += QStringLiteral("    ask a%1;\n    ask b%1;\n    c%1 := a%1 + b%1").arg(n);
            // Each node jumps to the next one; the last has no successor, so its block ends
            // without a goto.
            source += n + 1 < 40 ? QStringLiteral(";\n    goto n%1\n  end;\n").arg(n + 1)
                                 : QStringLiteral("\n  end;\n");
        }
        source += QStringLiteral("end.\n");
    }
    TModelFileRun model(source);
    ASSERT_TRUE(model.CompileErrors.isEmpty()) << model.CompileErrors.toStdString();
    const QByteArray sections =
        model.Stream.SaveModelToStream(&model.Source, model.Model.Tree.get(), &model.Groups, &model.Case);
    ASSERT_GT(sections.size(), 1 << 20);
    QTemporaryDir dir;
    const QString file = dir.path() + "/m.mdl";
    // Writes the packed bytes over the same file and loads them as a fresh run; the result is the
    // error text, or "<no error>" for a good load.
    const auto loading = [&](const QByteArray& Packed) {
        WriteFile(file, Packed);
        return ErrorText([&] { TModelFileRun(dir.path(), QStringLiteral("m"), QString()); });
    };
    const QByteArray whole = CompressEngineStream(sections);
    EXPECT_EQ(loading(whole), "<no error>");
    // Shorter after longer: the room the first load left holds its bytes, which are no part
    // of the second file.
    EXPECT_EQ(loading(CompressEngineStream(sections.left(sections.size() - 3))), "Stream read error");

    const QByteArray oldHeader = CompressEngineStream(WithSectionVersion(sections, 0, "2.0"));
    EXPECT_EQ(loading(oldHeader), EngineErrorMessage(TEngineError::e1037ModelVersion, QStringLiteral("m.mdl"),
                                                     QStringLiteral("2.0"), QStringLiteral("1.9")));
    // The last section is refused just as the first is, although the sections before it were
    // already read into the model.
    EXPECT_EQ(
        loading(CompressEngineStream(WithSectionVersion(sections, 4, "2.0"))),
        EngineErrorMessage(TEngineError::e1038SourceVersion, QStringLiteral("2.0"), QStringLiteral("1.9")));
    // Damaged far into the stream (its later sections, or its check), with the first sections
    // good and with the first refused: the stream's fault either way.
    for (const QByteArray& packed : {whole, oldHeader})
        for (const qsizetype at : {packed.size() / 2, packed.size() * 9 / 10, packed.size() - 2}) {
            QByteArray damaged = packed;
            damaged[at] = char(damaged[at] ^ 0x10);
            // The expected words come from inflating the damaged bytes whole, so loading while
            // inflating must report exactly the same fault.
            const QString expected = ErrorText([&] { DecompressEngineStream(damaged); });
            ASSERT_TRUE(expected.startsWith("Decompression error: ")) << at;
            EXPECT_EQ(loading(damaged), expected) << at;
        }
}

TEST(ModelFile, TheHeaderAsNameValueLines)
{
    QTemporaryDir dir;
    TRichModel rich;
    rich.Run.SaveModel(dir.path(), QStringLiteral("rich"));
    TStringList meta;
    // Must be gone afterwards: reading the summary replaces the contents of the list.
    meta.Add(QStringLiteral("left over"));
    rich.Run.Stream.LoadMetaData(meta, dir.path() + "/rich.mdl", true);
    EXPECT_EQ(meta.Text(),
              "technicalversion=1.9\r\nversion=7\r\nlocked=false\r\ndatecreate=45000.25\r\n"
              "dateenter=45001.5\r\nname=small\r\nsource=\r\nusername=j.jansen\r\nindex=case1\r\n");
}

TEST(ModelFile, ALoadAfterTheSummaryReadsTheFileAsItIsThen)
{
    // A start reads the header of the model and case files and loads them just after; a file
    // replaced in between is loaded as it is then, and a damaged one is refused then.
    QTemporaryDir dir;
    TModelFileRun first(QString::fromUtf8(SmallModel));
    first.SaveModel(dir.path(), QStringLiteral("m"));
    // The extra variable marks this model, so a look-up of "place.p.extra" tells which of the two
    // files was loaded.
    TModelFileRun other(
        QString::fromUtf8(SmallModel).replace("var street, size;", "var street, size, extra;"));
    const QString modelFile = dir.path() + "/m.mdl";
    const QString caseFile = dir.path() + "/m.case1.cas";
    ASSERT_TRUE(first.SaveCase(caseFile));
    const QByteArray firstModel = ReadAll(modelFile);

    TStateIOStream s;
    s.SetDirectory(dir.path());
    s.SetModuleName(QStringLiteral("m"));
    TStringList meta;
    s.LoadMetaData(meta, modelFile, true);
    other.SaveModel(dir.path(), QStringLiteral("m"));
    // Without a real difference between the files, the look-up below could not show that the newer
    // one was read.
    ASSERT_NE(ReadAll(modelFile), firstModel);
    TmodGroups groups;
    groups.SetStateIO(&s);
    TDataCase loaded;
    // The source text and the tree may be left out with null; the groups and the case are still
    // filled.
    s.LoadModel(nullptr, nullptr, &groups, &loaded);
    EXPECT_NE(loaded.GetDataByName(QStringLiteral("place.p.extra"), 0), nullptr);

    // The same bytes again: the load takes what the summary read.
    WriteFile(modelFile, firstModel);
    s.LoadMetaData(meta, modelFile, true);
    // From here on a load takes the saved case along with the model, so both files have been
    // summarised before it.
    s.SetCasusFileName(caseFile);
    s.LoadMetaData(meta, caseFile, false);
    TDataCase again;
    s.LoadModel(nullptr, nullptr, &groups, &again);
    EXPECT_EQ(again.GetDataByName(QStringLiteral("place.p.extra"), 0), nullptr);
    EXPECT_NE(again.GetDataByName(QStringLiteral("place.p.street"), 0), nullptr);

    // Damaged after its summary was read.
    s.LoadMetaData(meta, caseFile, false);
    const QByteArray goodCase = ReadAll(caseFile);
    QByteArray damaged = goodCase;
    // The last byte is part of the checksum at the end of the stream. The contents still inflate
    // correctly, so just the final check can refuse the file.
    damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0x01);
    WriteFile(caseFile, damaged);
    TDataCase refused;
    EXPECT_EQ(ErrorText([&] { s.LoadModel(nullptr, nullptr, &groups, &refused); }),
              "Decompression error: incorrect data check");
}

// --- running a model file ------------------------------------------------------------

TEST(ModelFile, AModelFileRunsToTheSameEndAsTheModelInMemory)
{
    QTemporaryDir dir;
    TModelFileRun memory(QString::fromUtf8(SmallModel));
    ASSERT_TRUE(memory.CompileErrors.isEmpty()) << memory.CompileErrors.toStdString();
    memory.SaveModel(dir.path(), QStringLiteral("small"));
    // Every asking node has a screen: a title label and one edit per question, in order.
    ASSERT_EQ(memory.Groups.GroupCount(), 4);
    TGroup* first = memory.Groups.GetGroup(0);
    EXPECT_EQ(first->Name(), "main.applicant");
    EXPECT_EQ(first->Index(), 1);
    ASSERT_EQ(first->InterfaceCount(), 3);
    EXPECT_EQ(first->GetTitle()->Text(), "applicant");
    EXPECT_EQ(dynamic_cast<TUIInterface*>(first->GetInterface(2))->Text(), "age");
    EXPECT_EQ(dynamic_cast<TUIInterface*>(first->GetInterface(2))->Top(), 70);
    EXPECT_EQ(memory.Groups.GetGroup(3)->Name(), "place.p");

    TModelFileRun file(dir.path(), QStringLiteral("small"), QString());
    // Both runs get the same answers, so a difference in the end state can only come from saving
    // and loading.
    ScriptSmall(memory);
    ScriptSmall(file);
    ASSERT_TRUE(memory.RunToEnd());
    ASSERT_TRUE(file.RunToEnd());
    EXPECT_EQ(file.State(), memory.State());
    EXPECT_EQ(file.Asked(), memory.Asked());
    // Fixes the result itself as well: two runs that went wrong in the same way would still be
    // equal to each other.
    EXPECT_TRUE(file.State().contains("main[0].decision.result=dear Eva: 42 dsInferred"));
    EXPECT_EQ(file.Case.JumpList().Count(), memory.Case.JumpList().Count());
}

TEST(ModelFile, TheCompilerToolWritesAModelFile)
{
    QTemporaryDir dir;
    WriteFile(dir.path() + "/small.qor", QByteArray(SmallModel));
    // The path starts from the directory of the test program, so it does not depend on where the
    // tests are started.
    const QString tool = QCoreApplication::applicationDirPath() + "/../tools/modelcompiler/qormodelc";
    // The tool may be left out of a build; the test then counts as skipped, not as failed.
    if (!QFile::exists(tool))
        GTEST_SKIP() << "qormodelc is not built";
    QProcess process;
    process.start(tool, {"--mdl", dir.path() + "/tool.mdl", "--version", "4", dir.path() + "/small.qor"});
    ASSERT_TRUE(process.waitForFinished());
    // A tool that stops with an error has its own messages printed, which tell more than the
    // failed load that would follow.
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    TModelFileRun file(dir.path(), QStringLiteral("tool"), QString());
    EXPECT_EQ(file.Case.Version(), "4");
    EXPECT_EQ(file.Groups.GroupCount(), 4);
    // Running the file shows that the tool's output is a complete model: it has to reach the same
    // result as the model compiled in memory.
    ScriptSmall(file);
    ASSERT_TRUE(file.RunToEnd());
    EXPECT_TRUE(file.State().contains("main[0].decision.result=dear Eva: 42 dsInferred"));
}
