/*
 * Evaluates expression subtrees of the source tree on a stack of values, each a text with its
 * numeric reading cached beside it. The first run of a subtree flattens it into a list of steps in
 * post-order, which is kept per root until ClearPrograms; later runs just replay the steps.
 * Operands are pushed, binary operators leave their result in the left operand, and items are read
 * through the current data case. DoExpression, DoCondition and DoExpressionOrInteger take the
 * result off the stack. FDatasetiteration and Fselecting decide which row or iteration a read
 * inside an index or a dataset filter refers to.
 */
#include "QorEngine/runtime/uExpression.h"

#include "QorEngine/language/uSourceTree.h"
#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/qorlib.h"

#include <cmath>
#include <limits>

// --- Operators -----------------------------------------------------------------------------

using QorOperators::TOperand;
using QorOperators::TValue;

namespace {

// Whole numbers of up to 15 digits are added, subtracted, multiplied and compared exactly
// without going through a double; results of 1E15 and more take the float path, so that
// both paths write the same text.
constexpr qint64 ExactLimit = 1000000000000000LL;

// Truth is the exact text "1": texts such as "01", "1.0" and "true" do not count as true.
bool IsOne(const QString& S)
{
    return S.size() == 1 && S[0] == u'1';
}

// Decides whether a text is a whole number, another number or no number at all, which in turn
// decides what the operators do with it. A number starts with a digit or a minus sign, so ".5" and
// "+5" stay texts.
TOperand Operand(const QString& S, const TFormatSettings& Settings)
{
    // Indexed by the count of digits after the point. Powers of ten up to 1E15 are exact as
    // doubles, and texts with more than 15 digits have left before the table is used, so the index
    // stays in range.
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    TOperand r;
    const qsizetype n = S.size();
    if (n == 0)
        return r;
    const bool negative = S[0] == u'-';
    if (!negative && (S[0] < u'0' || S[0] > u'9'))
        return r;
    qint64 m = 0;
    int digits = 0;
    int points = 0;
    int fraction = 0;
    for (qsizetype i = negative ? 1 : 0; i < n; ++i) {
        const char16_t c = S[i].unicode();
        if (c >= u'0' && c <= u'9') {
            // Digits go on being counted after the fifteenth, but m stops growing and so cannot
            // overflow. The count then sends the text to the general reader below.
            if (++digits <= 15)
                m = m * 10 + (c - u'0');
            if (points > 0)
                ++fraction;
        } else if (c == u'.') {
            ++points;
        } else {
            // One other character makes the whole text no number, also the "e" of "1e5" or a later
            // dash. That is why a date such as "1-2-2020" arrives in CompareValues as a text and
            // can be tried as a date there.
            return r;
        }
    }
    r.Number = true;
    if (digits == 0 || digits > 15 || points > 1 || Settings.DecimalSeparator != u'.') {
        r.Value = StrToFloatOrZero(S, Settings);
        return r;
    }
    // A text with a point is not marked as whole, even "12.0". It takes part through Value and not
    // through the exact integer path.
    if (points == 0) {
        r.Integer = true;
        r.Int = negative ? -m : m;
    }
    // Exact digits divided by an exact power of ten: the one rounding the general reader makes.
    r.Value = double(m) / powers[fraction];
    // For "-2.50" m is 250 and fraction is 2, so 250 / 100 gives 2.5, and the sign makes it -2.5.
    if (negative)
        r.Value = -r.Value;
    return r;
}

QString NumberText(double V, const TFormatSettings& Settings)
{
    return FloatToStrShortest(V, Settings);
}

QString IntegerText(qint64 V)
{
    return IntToStr(V);
}

// --- Values: a text with its number, or an exact whole number whose text is still to come.

TValue TextValue(QString Text)
{
    TValue v;
    v.Text = std::move(Text);
    return v;
}

// Inlined: these run for nearly every operand.
[[gnu::always_inline]] inline const TOperand& NumberOf(TValue& V, const TFormatSettings& Settings)
{
    // The text is parsed at the first question and the answer is kept. Code that changes Text
    // therefore has to clear Known, as SetText does, or the number of the old text would be used.
    if (!V.Known) {
        V.Number = Operand(V.Text, Settings);
        V.Known = true;
    }
    return V.Number;
}

[[gnu::always_inline]] inline const QString& TextOf(TValue& V)
{
    // After SetExact the number is the whole content of the value, and its digits are written here
    // when somebody asks for them. Intermediate results that are used just as numbers never pay
    // for a text.
    if (!V.HasText) {
        V.Text = IntegerText(V.Number.Int);
        V.HasText = true;
    }
    return V.Text;
}

// The text comes in by value and is moved into place, so a new text built from the old text of V
// is complete before V changes.
void SetText(TValue& V, QString Text)
{
    V.Text = std::move(Text);
    V.Known = false;
    V.HasText = true;
}

// What Operand reads from IntegerText(X) for |X| < ExactLimit.
[[gnu::always_inline]] inline void SetExact(TValue& V, qint64 X)
{
    // Drops the old text, because HasText is now false and the number alone stands for the value.
    V.Text = QString();
    V.Number = TOperand{true, true, X, double(X)};
    V.Known = true;
    V.HasText = false;
}

[[gnu::always_inline]] inline void SetInteger(TValue& V, qint64 X)
{
    // From the limit on the value is kept as its digits. 1000000000000000 has 16 digits, so
    // Operand later reads that text as a number that is not marked whole.
    if (X > -ExactLimit && X < ExactLimit)
        SetExact(V, X);
    else
        SetText(V, IntegerText(X));
}

[[gnu::always_inline]] inline void SetTruth(TValue& V, bool Truth)
{
    // Truth values are ordinary numbers and can be calculated with: (a = b) + 1 gives 2 when a and
    // b are equal.
    SetExact(V, Truth ? 1 : 0);
}

[[gnu::always_inline]] inline bool IsOneValue(const TValue& V)
{
    // Gives the answer IsOne would give on the text, without having to write the text of an exact
    // number first.
    return V.HasText ? IsOne(V.Text) : V.Number.Int == 1;
}

bool IsEmptyText(const TValue& V)
{
    // A value without a text holds a number, and a number has at least one digit, so it cannot be
    // empty.
    return V.HasText && V.Text.isEmpty();
}

[[gnu::always_inline]] inline void SetExactOrFloat(TValue& V, qint64 Exact, double Float,
                                                   const TFormatSettings& Settings)
{
    // Float must be the same result calculated in doubles. 999999999999999 + 1 reaches the limit,
    // so the exact sum is put aside and the double is written by NumberText.
    if (Exact > -ExactLimit && Exact < ExactLimit)
        SetExact(V, Exact);
    else
        SetText(V, NumberText(Float, Settings));
}

// Text repeated Count times, cut at whole copies below the repeat limit.
QString Repeated(const QString& Text, double Count)
{
    // Written as a negated test so that a NaN gives the empty text too, just like 0 and negative
    // counts.
    if (!(Count >= 1) || Text.isEmpty())
        return QString();
    // A text longer than the limit makes most 0 and so gives the empty text. Count is compared as
    // a double before it is converted, because converting a double too large for the integer type
    // is undefined.
    const qsizetype most = QorOperators::MaxRepeatLength / Text.size();
    const qsizetype times = Count >= double(most) ? most : qsizetype(Count);
    return Text.repeated(times);
}

// Truncation to a 64-bit integer that saturates instead of overflowing.
qint64 Truncated(double V)
{
    // A NaN fails both range tests below and its conversion is undefined, so it has to be answered
    // first.
    if (std::isnan(V))
        return 0;
    // The constant is 2 to the power 63, one more than the greatest qint64, so a value equal to it
    // must saturate too.
    if (V >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (V <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(V);
}

// The operators on values: each leaves its result in the left operand.

void PlusValue(TValue& L, TValue& R, const TFormatSettings& Settings)
{
    // Adds two numbers and joins the texts otherwise: "2" and "3" give 5, "2" and "a" give "2a".
    // The right operand is not parsed when the left one is no number, since joining is then
    // already certain.
    const TOperand a = NumberOf(L, Settings);
    const TOperand b = a.Number ? NumberOf(R, Settings) : TOperand();
    if (a.Integer && b.Integer)
        SetExactOrFloat(L, a.Int + b.Int, a.Value + b.Value, Settings);
    else if (a.Number && b.Number)
        SetText(L, NumberText(a.Value + b.Value, Settings));
    else
        SetText(L, TextOf(L) + TextOf(R));
}

// Subtracts two numbers. Otherwise it removes each occurrence of the right text from the left one,
// minding case: "banana" minus "an" gives "ba".
void MinusValue(TValue& L, TValue& R, const TFormatSettings& Settings)
{
    const TOperand a = NumberOf(L, Settings);
    const TOperand b = a.Number ? NumberOf(R, Settings) : TOperand();
    if (a.Integer && b.Integer) {
        SetExactOrFloat(L, a.Int - b.Int, a.Value - b.Value, Settings);
    } else if (a.Number && b.Number) {
        SetText(L, NumberText(a.Value - b.Value, Settings));
    } else if (!TextOf(R).isEmpty()) {
        // The test just above has called TextOf(R), so R.Text is filled when it is used below. An
        // empty right text skips this branch and leaves the left operand alone.
        QString result = TextOf(L);
        result.remove(R.Text, Qt::CaseSensitive);
        SetText(L, std::move(result));
    }
}

// Two numbers are multiplied, while a number and a text repeat the text: 3 times "ab" gives
// "ababab", and 2.9 is cut to 2 copies. Two texts that are no numbers leave the left operand
// unchanged.
void MultiplyValue(TValue& L, TValue& R, const TFormatSettings& Settings)
{
    // An empty operand counts as 0.
    static const TOperand zero{true, true, 0, 0.0};
    // The zero also applies beside a text: an empty operand times "ab" asks for 0 copies and gives
    // the empty text.
    const TOperand a = IsEmptyText(L) ? zero : NumberOf(L, Settings);
    const TOperand b = IsEmptyText(R) ? zero : NumberOf(R, Settings);
    qint64 product = 0;
    // When the product does not fit in 64 bits, as with 999999999999999 times itself, the built-in
    // reports overflow and the next branch multiplies the doubles instead.
    if (a.Integer && b.Integer && !__builtin_mul_overflow(a.Int, b.Int, &product))
        SetExactOrFloat(L, product, a.Value * b.Value, Settings);
    else if (a.Number && b.Number)
        SetText(L, NumberText(a.Value * b.Value, Settings));
    else if (a.Number)
        SetText(L, Repeated(TextOf(R), std::trunc(a.Value)));
    else if (b.Number)
        SetText(L, Repeated(TextOf(L), std::trunc(b.Value)));
}

// A zero divisor or an operand that is no number leaves the left operand as it is.
void DivideValue(TValue& L, TValue& R, const TFormatSettings& Settings, bool& DivideByZero)
{
    // The flag is an output and is cleared first, because the caller's variable may still hold the
    // answer of an earlier call.
    DivideByZero = false;
    const TOperand a = NumberOf(L, Settings);
    const TOperand b = a.Number ? NumberOf(R, Settings) : TOperand();
    if (!a.Number || !b.Number)
        return;
    // The test looks at the numeric value, so "0.00" is a zero divisor as well. The quotient of
    // whole numbers is calculated in doubles too: 7 / 2 gives 3.5.
    if (b.Value == 0) {
        DivideByZero = true;
        return;
    }
    SetText(L, NumberText(a.Value / b.Value, Settings));
}

// Both operands truncated to whole numbers; the left operand unchanged when either is no
// number or the divisor is 0. Op gets the divisor -1 too, where x / -1 can overflow.
template <typename TOp>
void IntegerDivisionValue(TValue& L, TValue& R, const TFormatSettings& Settings, bool& DivideByZero, TOp Op)
{
    DivideByZero = false;
    const TOperand a = NumberOf(L, Settings);
    const TOperand b = a.Number ? NumberOf(R, Settings) : TOperand();
    if (!a.Number || !b.Number)
        return;
    // Truncation comes before the zero test, so a divisor of 0.5 becomes 0 and counts as a
    // division by zero. With -7.9 and 2 the operands become -7 and 2, and the quotient is -3.
    const qint64 x = a.Integer ? a.Int : Truncated(a.Value);
    const qint64 y = b.Integer ? b.Int : Truncated(b.Value);
    if (y == 0) {
        DivideByZero = true;
        return;
    }
    SetInteger(L, Op(x, y));
}

qint64 IntDivOp(qint64 x, qint64 y)
{
    // The least qint64 has no positive counterpart, so dividing it by -1 would overflow; it is
    // returned as it is. Such a value can arrive here because Truncated saturates.
    if (y == -1)
        return x == std::numeric_limits<qint64>::min() ? x : -x;
    return x / y;
}

qint64 IntModOp(qint64 x, qint64 y)
{
    // The remainder by -1 is 0 for every x and is answered without dividing, since the least
    // qint64 would overflow here too. Otherwise the result takes the sign of x: -7 and 3 give -1.
    return y == -1 ? qint64(0) : x % y;
}

// Tries whole numbers, then doubles, then dates and at last the texts, and uses a kind when both
// sides can be read as it. "10" comes after "9" as a number, but before "9a", because that pair is
// compared as texts.
int CompareValues(TValue& L, TValue& R, const TFormatSettings& Settings)
{
    const TOperand a = NumberOf(L, Settings);
    const TOperand b = a.Number ? NumberOf(R, Settings) : TOperand();
    if (a.Integer && b.Integer)
        return a.Int < b.Int ? -1 : (a.Int > b.Int ? 1 : 0);
    if (a.Number && b.Number)
        return a.Value < b.Value ? -1 : (a.Value > b.Value ? 1 : 0);
    const QString& left = TextOf(L);
    const QString& right = TextOf(R);
    // Dates need their own comparison because the day comes first in the engine's format: as texts
    // "10-1-2024" would sort before "2-1-2024".
    TDateTime x = 0, y = 0;
    if (TryStrToDate(left, x, Settings) && TryStrToDate(right, y, Settings))
        return x < y ? -1 : (x > y ? 1 : 0);
    return QString::compare(left, right, Qt::CaseSensitive);
}

// The length of IntegerText(X).
qsizetype IntegerTextLength(qint64 X)
{
    // The negation is done in unsigned arithmetic, so it also gives the right magnitude for the
    // least qint64.
    quint64 magnitude = X < 0 ? 0 - quint64(X) : quint64(X);
    // Starts with one digit, plus one place for a minus sign. For -120 it starts at 2 and the two
    // divisions by ten bring it to 4.
    qsizetype length = X < 0 ? 2 : 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++length;
    }
    return length;
}

// An exact number still without its text, against another value: its text would be the
// other's exactly when the other reads as that number and is as long as its own text
// (no leading zeros, no "-0").
bool EqualsExact(const TValue& Exact, TValue& Other, const TFormatSettings& Settings)
{
    // Exact must be a value without a text, which EqualValues checks before calling. If the other
    // has no text either, the two numbers decide.
    if (!Other.HasText)
        return Exact.Number.Int == Other.Number.Int;
    // "007" reads as 7 but has three characters where 7 has one, so the two differ; "7.0" already
    // fails because it is not marked whole.
    const TOperand& other = NumberOf(Other, Settings);
    return other.Integer && other.Int == Exact.Number.Int &&
           Other.Text.size() == IntegerTextLength(Exact.Number.Int);
}

// Equal texts, found without making the text of an exact number.
bool EqualValues(TValue& L, TValue& R, const TFormatSettings& Settings)
{
    // Equality goes by text, unlike the ordering in CompareValues: "1.0" and "1" are not equal
    // here, although neither is less than the other there. Replacing one by the other would change
    // the results of models.
    if (!L.HasText)
        return EqualsExact(L, R, Settings);
    if (!R.HasText)
        return EqualsExact(R, L, Settings);
    return L.Text == R.Text;
}

// The QString form of a value operator.
template <typename TOp> QString OnTexts(const QString& Left, const QString& Right, TOp Op)
{
    // The operator works on local copies, so the caller's texts stay as they are, and the result
    // is read back from the left one.
    TValue l = TextValue(Left);
    TValue r = TextValue(Right);
    Op(l, r);
    return TextOf(l);
}

} // namespace

namespace QorOperators {

QString Plus(const QString& Left, const QString& Right, const TFormatSettings& Settings)
{
    return OnTexts(Left, Right, [&](TValue& l, TValue& r) { PlusValue(l, r, Settings); });
}

QString Minus(const QString& Left, const QString& Right, const TFormatSettings& Settings)
{
    return OnTexts(Left, Right, [&](TValue& l, TValue& r) { MinusValue(l, r, Settings); });
}

QString Multiply(const QString& Left, const QString& Right, const TFormatSettings& Settings)
{
    return OnTexts(Left, Right, [&](TValue& l, TValue& r) { MultiplyValue(l, r, Settings); });
}

QString Divide(const QString& Left, const QString& Right, const TFormatSettings& Settings, bool& DivideByZero)
{
    return OnTexts(Left, Right, [&](TValue& l, TValue& r) { DivideValue(l, r, Settings, DivideByZero); });
}

QString IntDiv(const QString& Left, const QString& Right, const TFormatSettings& Settings, bool& DivideByZero)
{
    return OnTexts(Left, Right, [&](TValue& l, TValue& r) {
        IntegerDivisionValue(l, r, Settings, DivideByZero, IntDivOp);
    });
}

QString IntMod(const QString& Left, const QString& Right, const TFormatSettings& Settings, bool& DivideByZero)
{
    return OnTexts(Left, Right, [&](TValue& l, TValue& r) {
        IntegerDivisionValue(l, r, Settings, DivideByZero, IntModOp);
    });
}

// Works on the characters and not on a number: "5" becomes "-5", "-5" becomes "5", and "abc"
// becomes "-abc". An empty text stays empty instead of turning into a lone minus sign.
QString Negate(const QString& Value)
{
    if (Value.isEmpty())
        return Value;
    if (Value[0] == u'-')
        return Value.mid(1);
    return QLatin1Char('-') + Value;
}

// Callers should look at the sign of the result and not test for 1 or -1, because the comparison
// of texts at the end may return other magnitudes.
int Compare(const QString& Left, const QString& Right, const TFormatSettings& Settings)
{
    TValue l = TextValue(Left);
    TValue r = TextValue(Right);
    return CompareValues(l, r, Settings);
}

} // namespace QorOperators

// --- Helpers -------------------------------------------------------------------------------

namespace {
// ReadFound compares a value with this start, including the space, before it asks the item for its
// model.
const QLatin1StringView DatasetStart("<dataset ");
} // namespace

// Fixed values keep the reading and writing of numbers and dates the same whatever the locale of
// the machine. The point as decimal separator is also what opens the exact path in Operand.
TFormatSettings EngineFormatSettings()
{
    TFormatSettings s;
    s.ThousandSeparator = u',';
    s.DecimalSeparator = u'.';
    s.DateSeparator = u'-';
    s.TimeSeparator = u':';
    s.ShortDateFormat = QStringLiteral("d-m-yyyy");
    s.LongDateFormat = QStringLiteral("d mmmm yyyy");
    s.TimeAMString.clear();
    s.TimePMString.clear();
    s.ShortTimeFormat = QStringLiteral("h:mm");
    s.LongTimeFormat = QStringLiteral("h:mm:ss");
    return s;
}

int LeafNumber(const TSourceTreeNode* Leaf)
{
    if (!Leaf)
        return -1;
    const QString& text = Leaf->Text();
    const qsizetype n = text.size();
    // Nine digits are at most 999999999, which fits in an int, so the loop below cannot overflow.
    // Longer, empty and non-numeric texts all give -1.
    if (n == 0 || n > 9)
        return -1;
    int v = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

QString IdentifierText(const TSourceTreeNode* Identifier)
{
    // Both the identifier and its leaf may be missing, so callers can pass the result of a tree
    // look-up without testing it first.
    const TSourceTreeNode* leaf = Identifier ? Identifier->GetItem(0) : nullptr;
    return leaf ? leaf->Text() : QString();
}

namespace {

const TSourceTreeNode* Child(const TSourceTreeNode* N, int Index)
{
    // Passing null through lets nested calls walk a path in the tree: if a step is missing, the
    // whole walk ends in null.
    return N ? N->GetItem(Index) : nullptr;
}

TSourceTreeNodeType KindOf(const TSourceTreeNode* N)
{
    // Null reads as snFile, so comparing it with an expression kind is simply false. The function
    // can therefore not be used to recognise snFile itself.
    return N ? N->NodeType() : snFile;
}

const TSourceTreeNode* FirstAncestor(const TSourceTreeNode* N, int Levels)
{
    for (int i = 0; i < Levels && N; ++i)
        N = N->Parent();
    return N;
}

// Follows first children Levels levels down.
const TSourceTreeNode* FirstChildDown(const TSourceTreeNode* N, int Levels)
{
    for (int i = 0; i < Levels && N; ++i)
        N = N->GetItem(0);
    return N;
}

// The identifier leaf of a variable access.
const TSourceTreeNode* AccessLeaf(const TSourceTreeNode* Access)
{
    return Child(Child(Access, 0), 0);
}

// Kinds whose value needs no evaluation of their children.
bool EvaluatesChildren(TSourceTreeNodeType Kind)
{
    // Kinds not listed are descended into, which an indexed variable needs: its index must be on
    // the stack before the access runs. For a variable access Program reads the identifier leaf
    // itself.
    switch (Kind) {
    case snIdentifier:
    case snValue:
    case snUnsigned_number:
    case snConstantstring:
    case sn_NIL:
    case snPointer:
    case snVariable_access: return false;
    default: return true;
    }
}

// The cell of a visible row, node by its exact name, cell ignoring case.
bool FindCell(const TVarModel* Model, int ExternalRow, const QString& NodeName, const QString& DataName,
              QString& Value)
{
    // A negative row stands for the first visible one. The visible number is then turned into the
    // position in the model, which differs as soon as rows are hidden.
    const int internal = Model->GetInternalIndex(ExternalRow < 0 ? 0 : ExternalRow);
    if (internal < 0)
        return false;
    for (const TNodeRec& node : Model->GraphRef(internal).Nodes) {
        if (node.Name != NodeName)
            continue;
        for (const TDataRec& data : node.Datas)
            if (data.Name.compare(DataName, Qt::CaseInsensitive) == 0) {
                Value = data.Value;
                return true;
            }
        // The first node with the name decides: if the cell is not in it, the search ends and
        // Value keeps what it had.
        return false;
    }
    return false;
}

bool IsComparison(TSourceTreeNodeType Kind)
{
    // Depends on the comparison kinds standing together in the enumeration, from sn_EQUAL up to
    // sn_GE. A kind inserted between them would count as a comparison.
    return Kind >= sn_EQUAL && Kind <= sn_GE;
}

// An empty text, or a string constant whose value is empty.
bool HasEmptyText(const TSourceTreeNode* N)
{
    if (!N)
        return false;
    if (N->Text().isEmpty())
        return true;
    const TSourceTreeNode* value = N->NodeType() == snConstantstring ? N->GetItem(0) : nullptr;
    return value && value->Text().isEmpty();
}

// The fourth ancestor of the leaf has a second child whose first child has an empty text:
// the access is compared with an empty constant ("a = ''").
bool EmptyComparison(const TSourceTreeNode* Leaf)
{
    // Counted from the leaf, the first ancestor is the identifier and the second the variable
    // access. The number 4 depends on this shape of the tree and has to change with it.
    const TSourceTreeNode* fourth = FirstAncestor(Leaf, 4);
    return fourth && HasEmptyText(Child(fourth->GetItem(1), 0));
}

} // namespace

// --- Evaluator -----------------------------------------------------------------------------

Texpression::Texpression()
    : FFormatSettings(EngineFormatSettings()), FExternalMethods(std::make_unique<TQorExternalMethods>()),
      FLogTypes(::Log().LogTypes())
{
    // Avoids regrowing the stack for ordinary expressions. It is not a limit, as the vector grows
    // when needed.
    FStack.reserve(32);
}

// Defined here because destroying the unique_ptr to TQorExternalMethods needs the complete type.
Texpression::~Texpression() = default;

void Texpression::Log(TLogType Kind, const QString& Line) const
{
    // The line has already been built when this test runs. Callers on busy paths therefore test
    // Logs themselves before they put a line together.
    if (Logs(Kind))
        ::Log().AddLog(Kind, Line);
}

void Texpression::push(const QString& AValue)
{
    FStack.push_back(TextValue(AValue));
}

void Texpression::push(QString&& AValue)
{
    FStack.push_back(TextValue(std::move(AValue)));
}

QString Texpression::pop()
{
    // An empty stack yields an empty text, so an incomplete expression goes on with empty operands
    // instead of failing.
    if (FStack.empty())
        return QString();
    TextOf(FStack.back());
    QString v = std::move(FStack.back().Text);
    FStack.pop_back();
    return v;
}

// Runs a subtree and leaves exactly one value above what was on the stack before, or returns false
// when it produced none. After true the caller has to take that value off.
bool Texpression::EvaluateToTop(const TSourceTreeNode* sourcenode)
{
    if (FEvaluationDepth == 0) {
        // A function that raised may have left a half-evaluated expression behind.
        FStack.clear();
        FCallDepth = 0;
    }
    // An evaluation started from inside another one finds the outer operands on the stack. This
    // mark keeps them apart from its own results.
    const std::size_t base = FStack.size();
    ++FEvaluationDepth;
    try {
        Evaluate(sourcenode);
    } catch (...) {
        // The depth has to come down on an exception too, or the next outermost call would take
        // itself for a nested one and skip the clean-up above.
        --FEvaluationDepth;
        throw;
    }
    --FEvaluationDepth;
    if (FStack.size() <= base)
        return false;
    // Whatever an odd subtree left below its value is dropped with it.
    if (FStack.size() > base + 1) {
        // With base 2 and five values on the stack, the top one at position 4 moves to position 2
        // and the size becomes 3.
        std::swap(FStack[base], FStack.back());
        FStack.resize(base + 1);
    }
    return true;
}

// The reference is to FValue, which the next call of DoExpression or DoExpressionOrInteger
// overwrites, so a caller that needs the text longer must copy it.
const QString& Texpression::DoExpression(const TSourceTreeNode* sourcenode)
{
    if (EvaluateToTop(sourcenode)) {
        TextOf(FStack.back());
        FValue = std::move(FStack.back().Text);
        FStack.pop_back();
    } else {
        FValue = QString();
    }
    return FValue;
}

// Answers 1 or 0 for a value that is exactly that, and -1 for everything else, such as "01", an
// empty text or a subtree without a value.
int Texpression::DoCondition(const TSourceTreeNode* sourcenode)
{
    if (!EvaluateToTop(sourcenode))
        return -1;
    const TValue& top = FStack.back();
    int truth = -1;
    if (!top.HasText)
        truth = top.Number.Int == 1 ? 1 : (top.Number.Int == 0 ? 0 : -1);
    else if (top.Text.size() == 1 && (top.Text[0] == u'1' || top.Text[0] == u'0'))
        truth = top.Text[0] == u'1' ? 1 : 0;
    FStack.pop_back();
    return truth;
}

// Returns true with the number in Integer and FValue emptied when the result is a whole number
// whose text was not yet made. Otherwise the text is in FValue and Integer is untouched; a lone
// constant 5 also comes back that way, as "5".
bool Texpression::DoExpressionOrInteger(const TSourceTreeNode* sourcenode, qint64& Integer)
{
    if (!EvaluateToTop(sourcenode)) {
        FValue = QString();
        return false;
    }
    TValue& top = FStack.back();
    const bool exact = !top.HasText;
    if (exact) {
        Integer = top.Number.Int;
        FValue = QString();
    } else {
        FValue = std::move(top.Text);
    }
    FStack.pop_back();
    return exact;
}

namespace {

bool IsConstant(TSourceTreeNodeType Kind)
{
    // These are the kinds for which Program fills Constant in the step. The two lists must agree,
    // because an operator takes over that field from the step before it.
    return Kind == snUnsigned_number || Kind == snConstantstring || Kind == snPointer;
}

// N must not be null. The names are compared minding case, so other spellings are treated as
// ordinary functions.
bool IsFilter(const TSourceTreeNode* N)
{
    if (N->NodeType() != snFunction)
        return false;
    const TSourceTreeNode* leaf = Child(N->GetItem(0), 0);
    return leaf && (leaf->Text() == QLatin1String("select") || leaf->Text() == QLatin1String("indexselect"));
}

} // namespace

bool Texpression::Filter(const TSourceTreeNode* N)
{
    // Callers pass a node that IsFilter has accepted, so a name other than select can just be
    // indexselect.
    if (IdentifierText(N->GetItem(0)) == QLatin1String("select"))
        function_select(N);
    else
        function_indexselect(N);
    return true;
}

// The programs keep plain pointers to tree nodes, so they have to be dropped before those nodes go
// away. It must not be called during an evaluation, since Evaluate is then still walking through
// the steps of one of them.
void Texpression::ClearPrograms()
{
    FPrograms.clear();
    FLoosePrograms.clear();
}

const Texpression::TProgram& Texpression::Program(const TSourceTreeNode* Root)
{
    // The nodes keep their places while a model runs, so a subtree's steps are worked out once.
    const int index = Root->Index();
    if (index >= 0 && static_cast<std::size_t>(index) < FPrograms.size()) {
        const TProgram* known = FPrograms[static_cast<std::size_t>(index)].get();
        // The stored root is compared as well, because an index alone does not prove that it is
        // the same node. On a mismatch the entry is replaced below.
        if (known && known->Root == Root)
            return *known;
    }
    auto made = std::make_unique<TProgram>();
    made->Root = Root;
    // The reference stays good after the pointer is moved into a list, also when that list grows,
    // because the program itself does not move.
    TProgram& program = *made;
    if (index >= 0) {
        if (static_cast<std::size_t>(index) >= FPrograms.size())
            FPrograms.resize(static_cast<std::size_t>(index) + 1);
        FPrograms[static_cast<std::size_t>(index)] = std::move(made);
    } else {
        FLoosePrograms.push_back(std::move(made));
    }
    const TFormatSettings& settings = FFormatSettings;
    // Runs when the children of a node are finished, so the steps of its operands already stand in
    // the program before its own.
    const auto add = [&program, &settings](const TSourceTreeNode* N) {
        TStep step;
        step.Kind = N->NodeType();
        step.Node = N;
        switch (step.Kind) {
        case snVariable_access: {
            // The access under an indexed variable is read by the indexed access.
            const TSourceTreeNode* parent = N->Parent();
            if (KindOf(parent) == snIndexed_variable)
                return;
            step.Leaf = AccessLeaf(N);
            step.Number = LeafNumber(step.Leaf);
            step.EmptyTest = step.Leaf && EmptyComparison(step.Leaf);
            // In dataset.node.data the access lies under two designators: the parent's second
            // child names the node, the grandparent's names the cell. Both names are fetched here
            // once, so a run does not have to walk the tree.
            step.FieldAccess = KindOf(parent) == snField_designator;
            if (step.FieldAccess) {
                step.NodeName = IdentifierText(parent->GetItem(1));
                const TSourceTreeNode* grand = parent->Parent();
                step.HasDataName = KindOf(grand) == snField_designator;
                if (step.HasDataName)
                    step.Text = IdentifierText(grand->GetItem(1));
            }
            break;
        }
        case snUnsigned_number:
        case snConstantstring:
            if (const TSourceTreeNode* leaf = N->GetItem(0))
                step.Text = leaf->Text();
            step.Constant = TextValue(step.Text);
            // The number is read now, so that the copies pushed at each run carry it along and are
            // not parsed again.
            NumberOf(step.Constant, settings);
            break;
        case snPointer:
            step.Text = IdentifierText(N->GetItem(0));
            step.Constant = TextValue(step.Text);
            NumberOf(step.Constant, settings);
            break;
        case snFunction:
            step.Text = IdentifierText(N->GetItem(0));
            step.Number = N->GetItem(1) ? N->GetItem(1)->Count() : 0;
            break;
        case snIndexed_variable:
        case snFactor:
        case sn_NOT:
        case sn_NIL: break;
        case snPlus:
        case snMinus:
        case snMultiply:
        case snDivide:
        case snDIV:
        case snMOD:
        case snOR:
        case snAND:
        case sn_EQUAL:
        case sn_NOTEQUAL:
        case sn_LT:
        case sn_GT:
        case sn_LE:
        case sn_GE:
            // A constant pushed just before an operator is its right operand: the operator
            // takes it from its own step instead of the stack.
            if (!program.Steps.empty() && IsConstant(program.Steps.back().Kind)) {
                // For a + 2 the steps become the read of a and a plus holding the 2. In 2 + a the
                // step before the operator is the read of a, so nothing is taken over and both
                // operands go by the stack.
                step.Constant = std::move(program.Steps.back().Constant);
                step.RightConstant = true;
                program.Steps.pop_back();
            }
            break;
        default: return; // wrappers, parentheses and identifiers have no value of their own
        }
        program.Steps.push_back(std::move(step));
    };
    const auto emitFilter = [&program](const TSourceTreeNode* N) {
        TStep step;
        step.Kind = snFunction;
        step.Node = N;
        step.IsFilter = true;
        program.Steps.push_back(std::move(step));
    };
    // The loop below looks for filters among the children of a node, so a filter that is itself
    // the root has to be caught here.
    if (IsFilter(Root)) {
        emitFilter(Root);
        return program;
    }
    // Post-order without recursion: expression trees can be very deep.
    std::vector<std::pair<const TSourceTreeNode*, int>> frames{{Root, 0}};
    while (!frames.empty()) {
        auto& [n, child] = frames.back();
        if (child < n->Count() && EvaluatesChildren(n->NodeType())) {
            const TSourceTreeNode* c = n->GetItem(child++);
            // The two dataset filters evaluate their condition per row themselves.
            if (IsFilter(c))
                emitFilter(c);
            else
                frames.emplace_back(c, 0);
            continue;
        }
        // The node is copied out first, because n refers to the entry that the next line removes.
        const TSourceTreeNode* done = n;
        frames.pop_back();
        add(done);
    }
    return program;
}

// Inlined into Evaluate, its one caller: it runs for every step.
[[gnu::always_inline]] inline void Texpression::Apply(const TStep& Step)
{
    switch (Step.Kind) {
    case snVariable_access: {
        FSourceNode = Step.Node;
        TValue& v = FStack.emplace_back();
        if (!Step.Leaf || !datacase) {
            ReadDone();
            break;
        }
        TData* item = LookupItem(Step.Number, Step.Leaf, Step.EmptyTest);
        // A whole number is no dataset: it is read without its text.
        if (qint64 integer = 0;
            item && (Fselecting || FDatasetiteration < 0) && item->IntegerValue(integer)) {
            // This short path does not go through ReadFound, so it clears the model and calls
            // ReadDone itself. It is closed when a row number is set outside a filter, as the item
            // must then be read in that iteration.
            varmodel = nullptr;
            ReadDone();
            SetInteger(v, integer);
            break;
        }
        v.Text = ReadFound(item, Step.Number, Step.FieldAccess, &Step.NodeName,
                           Step.HasDataName ? &Step.Text : nullptr);
        break;
    }
    case snIndexed_variable: IndexedAccess(Step.Node); break;
    case snFactor:
        if (FStack.empty()) {
            push(QString());
        } else {
            TValue& v = FStack.back();
            SetText(v, QorOperators::Negate(TextOf(v)));
        }
        break;
    case sn_NOT:
        if (FStack.empty())
            FStack.emplace_back();
        // Everything that is not exactly 1 turns into 1, including an empty text and a missing
        // operand.
        SetTruth(FStack.back(), !IsOneValue(FStack.back()));
        break;
    // Pushes a copy, because the operators change values on the stack while the step is used again
    // in the next run.
    case snUnsigned_number:
    case snConstantstring:
    case snPointer: FStack.push_back(Step.Constant); break;
    // nil has no value of its own; it reads as the empty text.
    case sn_NIL: FStack.emplace_back(); break;
    case snFunction:
        if (Step.IsFilter)
            Filter(Step.Node);
        else
            CallFunction(Step.Text, Step.Number, Step.Method);
        break;
    default: BinaryOperator(Step.Kind, Step.RightConstant ? &Step.Constant : nullptr); break;
    }
}

void Texpression::Evaluate(const TSourceTreeNode* Root)
{
    // Nothing is pushed for a missing root; callers notice this by comparing the stack size with
    // the size before.
    if (!Root)
        return;
    // The program made for this root, looked up here without a call: most evaluations are
    // of a subtree run before.
    const int index = Root->Index();
    const TProgram* program = index >= 0 && static_cast<std::size_t>(index) < FPrograms.size()
                                  ? FPrograms[std::size_t(index)].get()
                                  : nullptr;
    if (!program || program->Root != Root)
        program = &Program(Root);
    // A step may start another evaluation that adds programs. The one walked through here stays in
    // place, since the list holds pointers and not the programs themselves.
    for (const TStep& step : program->Steps)
        Apply(step);
}

[[gnu::always_inline]] inline void Texpression::Operate(TSourceTreeNodeType Kind, TValue& left, TValue& right)
{
    const TFormatSettings& fs = FFormatSettings;
    bool zero = false;
    switch (Kind) {
    case snPlus: PlusValue(left, right, fs); break;
    case snMinus:
        if (Logs(ltEngine))
            Log(ltEngine, QStringLiteral("Expression substract:") + TextOf(left) + QStringLiteral(" - ") +
                              TextOf(right));
        MinusValue(left, right, fs);
        break;
    case snMultiply: MultiplyValue(left, right, fs); break;
    case snDivide: DivideValue(left, right, fs, zero); break;
    case snDIV: IntegerDivisionValue(left, right, fs, zero, IntDivOp); break;
    case snMOD: IntegerDivisionValue(left, right, fs, zero, IntModOp); break;
    // Both sides have been evaluated by the time an operator runs, so neither OR nor AND skips its
    // right side: a function called there runs even when the left side already decides.
    case snOR: SetTruth(left, IsOneValue(left) || IsOneValue(right)); break;
    case snAND: SetTruth(left, IsOneValue(left) && IsOneValue(right)); break;
    case sn_EQUAL: SetTruth(left, EqualValues(left, right, fs)); break;
    case sn_NOTEQUAL: SetTruth(left, !EqualValues(left, right, fs)); break;
    case sn_LT: SetTruth(left, CompareValues(left, right, fs) < 0); break;
    case sn_GT: SetTruth(left, CompareValues(left, right, fs) > 0); break;
    case sn_LE: SetTruth(left, CompareValues(left, right, fs) <= 0); break;
    case sn_GE: SetTruth(left, CompareValues(left, right, fs) >= 0); break;
    default: break;
    }
    // Division by zero is reported and does not stop the evaluation; the left operand stands as
    // the result, so 7 / 0 goes on as 7.
    if (zero)
        Log(ltError, QStringLiteral("Division by zero"));
}

void Texpression::BinaryOperator(TSourceTreeNodeType Kind, TValue* Constant)
{
    // A constant operand is read as a number already, so the operators never change it.
    if (Constant) {
        if (FStack.empty())
            FStack.emplace_back();
        Operate(Kind, FStack.back(), *Constant);
        return;
    }
    if (FStack.size() >= 2) {
        // Both operands where they stand; the right one goes after.
        Operate(Kind, FStack[FStack.size() - 2], FStack.back());
        FStack.pop_back();
        return;
    }
    // With fewer than two values the one present is taken as the right operand and the left one is
    // empty. A plus with just 5 on the stack thus joins an empty text and "5" and gives "5".
    TValue right;
    if (!FStack.empty()) {
        right = std::move(FStack.back());
        FStack.pop_back();
    }
    FStack.emplace_back();
    Operate(Kind, FStack.back(), right);
}

TData* Texpression::LookupItem(int I, const TSourceTreeNode* Leaf, bool EmptyTest)
{
    if (!datacase)
        return nullptr;
    // Item numbers and node indexes share one count. With the current node at 10, item 12 and a
    // use at 20, the item was declared in this node before the use and is read directly.
    TGraph* graph = datacase->CurrentGraph();
    TNode* node = graph ? graph->CurrentNode() : nullptr;
    // A node's own item, declared before this use, is read whatever its status; compared with
    // an empty constant it asks whether the item is known, so it goes through the case, which
    // answers only known items.
    if (node && node->Index() < I && I < Leaf->Index() && !EmptyTest)
        if (TData* own = node->GetDataByIndex(I))
            return own;
    return datacase->GetData(I, -1, false);
}

QString Texpression::ReadItem(const TSourceTreeNode* Leaf, int I, bool FieldAccess, const QString* NodeName,
                              const QString* DataName, bool EmptyTest)
{
    if (!Leaf || !datacase) {
        ReadDone();
        return QString();
    }
    return ReadFound(LookupItem(I, Leaf, EmptyTest), I, FieldAccess, NodeName, DataName);
}

QString Texpression::ReadFound(TData* item, int I, bool FieldAccess, const QString* NodeName,
                               const QString* DataName)
{
    // Calls ReadDone on every way out, also when a call below throws. The returned text has been
    // built before the destructor runs.
    struct TDone {
        Texpression& E;
        ~TDone() { E.ReadDone(); }
    } done{*this};
    if (item) {
        const QString& value = item->Value();
        // Only a text that starts like dataset text reads as a dataset; others need no parse.
        TVarModel* model = !value.isEmpty() && value[0] == u'<' && value.startsWith(DatasetStart)
                               ? item->VarModel()
                               : nullptr;
        varmodel = model;
        if (model) {
            // Without a field name the dataset as a whole is the value, in its text form.
            if (!FieldAccess)
                return value;
            QString cell;
            if (NodeName && DataName && FindCell(model, FDatasetiteration, *NodeName, *DataName, cell))
                return cell;
            // A cell that is not found, or an access naming just a node, gives the text of the
            // whole dataset as long as it has visible rows.
            return model->ExternalGraphCount() > 0 ? value : QString();
        }
        // Inside a filter the number counts rows of the filtered dataset and not iterations of
        // this item, so a plain item keeps its own value there.
        if (Fselecting || FDatasetiteration < 0)
            return value;
        // A plain item read with a row or iteration number: that iteration's value.
        TData* at = datacase->GetData(I, FDatasetiteration, false);
        return at ? at->Value() : QString();
    }
    // Without an item from the usual look-up, one in the requested iteration may still exist.
    if (FDatasetiteration >= 0) {
        TData* at = datacase->GetData(I, FDatasetiteration, false);
        return at ? at->Value() : QString();
    }
    // A graph named as a value evaluates to its number.
    if (I >= 0)
        for (int g = 0; g < datacase->GraphCount(); ++g)
            if (datacase->GetGraph(g)->SourceTreeIndex() == I)
                return QString::number(I);
    return QString();
}

void Texpression::IndexedAccess(const TSourceTreeNode* N)
{
    // The index expression ran as an earlier step, so its result is on top of the stack.
    const QString row = pop();
    FSourceNode = N;
    const int saved = FDatasetiteration;
    const TSourceTreeNode* first = N->GetItem(0);
    const TSourceTreeNode* parent = N->Parent();
    if (KindOf(first) == snField_designator) {
        if (KindOf(first->GetItem(0)) == snField_designator) {
            // dataset.node.data[row]: that cell of that row.
            FDatasetiteration = StrToIntOrZero(row);
            // The four levels down are the inner designator, the variable access, the identifier
            // and its leaf.
            const TSourceTreeNode* leaf = FirstChildDown(first, 4);
            const QString nodeName = IdentifierText(Child(first->GetItem(0), 1));
            const QString dataName = IdentifierText(first->GetItem(1));
            push(ReadItem(leaf, LeafNumber(leaf), true, &nodeName, &dataName, EmptyComparison(leaf)));
        } else {
            // item.name[iteration]: the item in that iteration (-1: the current one).
            FDatasetiteration = StrToIntOrMinus1(row);
            // Counted from N itself, the four levels are the designator, the access, the
            // identifier and the leaf, so this walk starts one node higher than the one above.
            const TSourceTreeNode* leaf = FirstChildDown(N, 4);
            push(ReadItem(leaf, LeafNumber(leaf), false, nullptr, nullptr, EmptyComparison(leaf)));
        }
    } else if (KindOf(parent) == snField_designator) {
        // dataset[row].node.data
        FDatasetiteration = StrToIntOrZero(row);
        const TSourceTreeNode* grand = parent->Parent();
        // The designators around N add no steps of their own, so the names they hold are taken
        // here and the cell is read at once.
        const TSourceTreeNode* leaf = AccessLeaf(first);
        const QString nodeName = IdentifierText(parent->GetItem(1));
        const QString dataName =
            IdentifierText(KindOf(grand) == snField_designator ? grand->GetItem(1) : nullptr);
        push(ReadItem(leaf, LeafNumber(leaf), true, &nodeName,
                      KindOf(grand) == snField_designator ? &dataName : nullptr, EmptyComparison(leaf)));
    } else {
        // dataset[row]: the dataset with only that visible row.
        const int visible = StrToIntOrZero(row);
        const TSourceTreeNode* leaf = AccessLeaf(first);
        const int I = LeafNumber(leaf);
        TData* item = leaf && datacase ? LookupItem(I, leaf, EmptyComparison(leaf)) : nullptr;
        if (!item && datacase)
            item = datacase->GetData(I, visible, false);
        // Parses a model of its own from the text, so the rows deleted below do not disappear from
        // the item.
        std::unique_ptr<TVarModel> model = item ? StringToVarModel(item->Value()) : nullptr;
        if (model) {
            const int keep = model->GetInternalIndex(visible);
            // Goes from the last row to the first, so that a deletion does not shift the rows
            // still to be looked at. If keep matches no row, a dataset without rows remains.
            for (int r = model->GraphCount() - 1; r >= 0; --r)
                if (r != keep)
                    model->DeleteGraph(r);
            push(VarModelToString(model.get()));
        } else {
            // An item without a dataset: its value in that iteration of its graph.
            TData* at = datacase ? datacase->GetData(I, visible, false) : nullptr;
            push(at ? at->Value() : QString());
        }
    }
    // The row number applied to this one access; the expression around it goes on with the number
    // it had.
    FDatasetiteration = saved;
}

void Texpression::CallFunction(const QString& name, int Arguments, TQorExternalMethod*& Found)
{
    // Limits the count to what is on the stack, so that removing the arguments cannot go below its
    // bottom.
    const int k = std::min(Arguments, static_cast<int>(FStack.size()));
    TQorExternalMethod* method = Found;
    // The step remembers the method found at its first call, which saves the search by name. The
    // data case may have changed since then and is set again.
    if (method)
        method->SetDatacase(datacase);
    else
        Found = method = FExternalMethods->Find(name, datacase);
    if (!method) {
        Log(ltError, Format("Searching external function %s but it cannot be found!!", name));
        // The arguments go with the call, so that the operators around it see their own operands.
        FStack.resize(FStack.size() - static_cast<std::size_t>(k));
        push(QString());
        return;
    }
    std::vector<QString> nested;
    // The outermost call reuses one buffer to save allocations. A call made while a method is
    // executing needs its own, because the outer method may still be reading its arguments from
    // FArguments.
    std::vector<QString>& args = FCallDepth == 0 ? FArguments : nested;
    args.resize(static_cast<std::size_t>(k));
    // The arguments come off the stack in reverse: for f(a, b) place 0 holds b and place 1 holds
    // a.
    for (int i = 0; i < k; ++i)
        args[static_cast<std::size_t>(i)] = pop();
    if (Logs(ltEngine))
        Log(ltEngine, QStringLiteral("executing external function: ") + name);
    QString result;
    ++FCallDepth;
    try {
        method->Execute(TQorParameters(args.data(), args.size()), result);
    } catch (...) {
        --FCallDepth;
        throw;
    }
    --FCallDepth;
    push(std::move(result));
}

// Searches the current node first, then the current iteration, and at last iteration 0.
// OwnNodeText has no influence on the search; it just decides whether the first debug line is
// written.
TData* Texpression::SelectItem(const TSourceTreeNode* Leaf, bool OwnNodeText)
{
    if (!Leaf || !datacase)
        return nullptr;
    const int I = LeafNumber(Leaf);
    TGraph* graph = datacase->CurrentGraph();
    TNode* node = graph ? graph->CurrentNode() : nullptr;
    if (OwnNodeText && Logs(ltDebug))
        Log(ltDebug, Format("Searching %d IN OWN NODE", I));
    if (node)
        if (TData* own = node->GetDataByIndex(I))
            return own;
    if (FDatasetiteration >= 0) {
        if (Logs(ltDebug))
            Log(ltDebug, Format("Searching %d with iteration %d", I, FDatasetiteration));
        if (TData* at = datacase->GetData(I, FDatasetiteration, false))
            return at;
    }
    if (Logs(ltDebug))
        Log(ltDebug, Format("Searching %d without iteration", I));
    return datacase->GetData(I, 0, false);
}

namespace {

// The identifier leaf of the dataset named by the first argument of select or indexselect.
const TSourceTreeNode* DatasetArgumentLeaf(const TSourceTreeNode* Arguments)
{
    // Accepts just a plain variable access as the dataset. For another first argument it gives
    // null, which function_select answers with an empty dataset.
    const TSourceTreeNode* expression = Child(Arguments, 0);
    const TSourceTreeNode* access = Child(Child(expression, 0), 0);
    return KindOf(access) == snVariable_access ? AccessLeaf(access) : nullptr;
}

// Restores a field of the evaluator when a block is left, also by an exception.
template <typename T> class TRestore {
public:
    // The guard keeps a reference, so the field has to outlive it. Copying is forbidden because a
    // second guard would write the saved value back once more at another moment.
    TRestore(T& Field) : FField(Field), FSaved(Field) {}
    ~TRestore() { FField = FSaved; }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& FField;
    T FSaved;
};

} // namespace

void Texpression::function_select(const TSourceTreeNode* sourcenode)
{
    Log(ltDebug, QStringLiteral("function_select: starting"));
    TRestore<int> iteration(FDatasetiteration);
    TRestore<bool> selecting(Fselecting);
    const TSourceTreeNode* arguments = sourcenode->GetItem(1);
    const TSourceTreeNode* leaf = DatasetArgumentLeaf(arguments);
    TData* item = SelectItem(leaf, false);
    std::unique_ptr<TVarModel> copy;
    if (item)
        copy = CopyVarModel(item->VarModel());
    else
        Log(ltError, Format("function_select: Error, data %d not found!!!", LeafNumber(leaf)));
    // Without a usable dataset the filter goes on with a model without rows, so the expression
    // still gets a dataset text as its result.
    if (!copy) {
        copy = std::make_unique<TVarModel>();
        copy->SetName(QStringLiteral("empty"));
    }
    // Each row's condition sees the row by its number among the rows visible before the
    // filter, so that hiding one row does not shift the rows after it.
    const QList<int> visible = copy->InternalIDList();
    const TSourceTreeNode* condition = Child(arguments, 1);
    for (int n = 0; n < visible.size(); ++n) {
        // Both fields are set again for each row, because the condition can change them: a nested
        // indexselect leaves the row number at -1.
        Fselecting = true;
        FDatasetiteration = n;
        const std::size_t base = FStack.size();
        Evaluate(condition);
        // A condition that yields no value counts as not true, so its row is hidden. The line
        // after it drops whatever else the condition left on the stack.
        const QString value = FStack.size() > base ? pop() : QString();
        FStack.resize(std::min(FStack.size(), base));
        Fselecting = false;
        if (!IsOne(value))
            copy->SetTupleVisibility(visible[n], tvInvisible);
    }
    push(VarModelToString(copy.get()));
    Log(ltDebug, QStringLiteral("function_select: ending"));
}

void Texpression::function_indexselect(const TSourceTreeNode* sourcenode)
{
    Log(ltDebug, QStringLiteral("function_indexselect: starting"));
    const TSourceTreeNode* arguments = sourcenode->GetItem(1);
    TData* item = SelectItem(DatasetArgumentLeaf(arguments), true);
    TVarModel* model = item ? item->VarModel() : nullptr;
    QString result;
    if (model && model->GraphCount() > 0) {
        // The filter: the left side names the cell (dataset.node.data), the right side the value.
        // A comparison stands in place of the argument's expression node.
        const TSourceTreeNode* comparison = Child(arguments, 1);
        // Follows first children down the left side to the outer designator, whose second child
        // names the cell; the designator inside it names the node.
        const TSourceTreeNode* outer = Child(Child(comparison, 0), 0);
        const TSourceTreeNode* inner = Child(outer, 0);
        if (IsComparison(KindOf(comparison)) && KindOf(outer) == snField_designator &&
            KindOf(inner) == snField_designator) {
            const QString nodeName = IdentifierText(inner->GetItem(1));
            const QString dataName = IdentifierText(outer->GetItem(1));
            // The filter value is worked out once for all rows, so it is evaluated without a row
            // number.
            FDatasetiteration = -1;
            const std::size_t base = FStack.size();
            Evaluate(comparison->GetItem(1));
            const QString filter = FStack.size() > base ? pop() : QString();
            FStack.resize(std::min(FStack.size(), base));
            std::unique_ptr<TVarModel> copy = CopyVarModel(model);
            const QList<int> visible = copy->InternalIDList();
            // Each number n is looked up in the same copy in which rows are being hidden. Going
            // from high to low keeps this right: after row 3 of four is hidden, rows 0 to 2 still
            // have their numbers.
            for (int n = static_cast<int>(visible.size()) - 1; n >= 0; --n) {
                QString cell;
                // The cell must match the filter as a text, character for character, so "1.0" does
                // not match "1".
                if (!FindCell(copy.get(), n, nodeName, dataName, cell) || cell != filter)
                    copy->SetTupleVisibility(visible[n], tvInvisible);
            }
            result = VarModelToString(copy.get());
        } else {
            Log(ltError, QStringLiteral("IndexSelect fails on filter "));
        }
    }
    // The result is still the empty text when the dataset is missing or has no rows, or when the
    // filter does not have the expected form.
    push(std::move(result));
    FDatasetiteration = -1;
    Log(ltDebug, QStringLiteral("function_indexselect: ending"));
}
