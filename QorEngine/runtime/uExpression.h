// The expression evaluator: computes the text value of an expression subtree of a compiled
// model against the data case. Numbers, truth values ("1"/"0") and datasets are all texts;
// built-in functions are called by name through the evaluator's registry.
#pragma once

#include "QorEngine/functions/uExternalMethod.h"
#include "QorEngine/language/uSourceTree.h"
#include "common/SysUtils.h"
#include "common/uLog.h"

#include <QString>
#include <memory>
#include <vector>

class TDataCase;
class TData;
class TVarModel;

// The operators on texts, under the evaluator's number settings; a number is a text of a
// sign or digit followed by digits and points.
namespace QorOperators {
QString Plus(const QString& Left, const QString& Right, const TFormatSettings& Settings);
QString Minus(const QString& Left, const QString& Right, const TFormatSettings& Settings);
QString Multiply(const QString& Left, const QString& Right, const TFormatSettings& Settings);
// A zero divisor answers the left operand; DivideByZero tells the caller to log it.
QString Divide(const QString& Left, const QString& Right, const TFormatSettings& Settings,
               bool& DivideByZero);
QString IntDiv(const QString& Left, const QString& Right, const TFormatSettings& Settings,
               bool& DivideByZero);
QString IntMod(const QString& Left, const QString& Right, const TFormatSettings& Settings,
               bool& DivideByZero);
QString Negate(const QString& Value);
// Order of two texts: as numbers when both are numbers, else as dates when both read as
// dates, else by character codes. Negative, zero or positive.
int Compare(const QString& Left, const QString& Right, const TFormatSettings& Settings);
// The longest text a repetition ("ab" * 3) may give; longer results are cut at whole copies.
constexpr qsizetype MaxRepeatLength = qsizetype(1) << 24;

// What a text is as a number, found in one pass over it.
struct TOperand {
    // A sign or a digit first, then digits and points.
    bool Number = false;
    // At most fifteen digits and no point: Int holds it exactly.
    bool Integer = false;
    qint64 Int = 0;
    double Value = 0;
};

// A value of the evaluator: its text and, once asked for, what that text is as a number.
// An exact whole number made by an operator carries only its number until its text is
// read; that text is the one the operator would have written.
struct TValue {
    QString Text;
    TOperand Number;
    bool Known = false;
    bool HasText = true;
};
} // namespace QorOperators

class Texpression {
public:
    Texpression();
    ~Texpression();
    Texpression(const Texpression&) = delete;
    Texpression& operator=(const Texpression&) = delete;

    // Evaluates the subtree; the result is then Value(). Built-in functions may raise.
    const QString& DoExpression(const TSourceTreeNode* sourcenode);
    // The result of the last evaluation (the value popped off the stack).
    const QString& Value() const { return FValue; }
    // Evaluates like DoExpression, but a result that is an exact whole number an operator
    // made is answered as that number (true) without making its text; else Value() holds it.
    bool DoExpressionOrInteger(const TSourceTreeNode* sourcenode, qint64& Integer);
    // Evaluates a condition: 1 when its value is the text "1", 0 when it is "0", else -1;
    // Value() is not set.
    int DoCondition(const TSourceTreeNode* sourcenode);

    void push(const QString& AValue);
    void push(QString&& AValue);
    // The value on top; the empty text on an empty stack.
    QString pop();
    int StackDepth() const { return static_cast<int>(FStack.size()); }

    // Push the filtered dataset text of select(dataset, condition) and
    // indexselect(dataset, dataset.node.data = value).
    void function_select(const TSourceTreeNode* sourcenode);
    void function_indexselect(const TSourceTreeNode* sourcenode);

    TDataCase* Datacase() const { return datacase; }
    void SetDatacase(TDataCase* Value) { datacase = Value; }
    // Forgets the worked-out evaluation of every subtree; for a new or changed tree.
    void ClearPrograms();
    TQorExternalMethods& ExternalMethods() { return *FExternalMethods; }
    const TFormatSettings& FormatSettings() const { return FFormatSettings; }
    // The dataset model of the last data item read (owned by that item).
    TVarModel* VarModel() const { return varmodel; }
    int DatasetIteration() const { return FDatasetiteration; }
    bool Selecting() const { return Fselecting; }

    // Which log kinds are on; read once per run instead of per line.
    void SetLogTypes(TLogTypes Value) { FLogTypes = Value; }

private:
    // One step of a subtree's evaluation, worked out once per subtree.
    struct TStep {
        TSourceTreeNodeType Kind = snFile;
        const TSourceTreeNode* Node = nullptr;
        // A variable access: the identifier leaf and the item's number.
        const TSourceTreeNode* Leaf = nullptr;
        // The item's number, or a function's argument count.
        int Number = -1;
        bool FieldAccess = false;
        bool HasDataName = false;
        // The access is compared with an empty constant.
        bool EmptyTest = false;
        // A select or indexselect call.
        bool IsFilter = false;
        // A constant's or reference's text, a function's name, or the cell name of a field access.
        QString Text;
        QString NodeName;
        // A constant, read as a number once; an operator's right operand when RightConstant.
        mutable QorOperators::TValue Constant;
        bool RightConstant = false;
        // A function once found: a name found in the registry keeps its function.
        mutable TQorExternalMethod* Method = nullptr;
    };
    struct TProgram {
        const TSourceTreeNode* Root = nullptr;
        std::vector<TStep> Steps;
    };

    using TValue = QorOperators::TValue;
    // Pushes the subtree's value; reentrant for the conditions of select.
    void Evaluate(const TSourceTreeNode* Root);
    // Evaluates at the outer level and leaves the result on top of an otherwise empty stack
    // part; false when there is none.
    bool EvaluateToTop(const TSourceTreeNode* sourcenode);
    const TProgram& Program(const TSourceTreeNode* Root);
    void Apply(const TStep& Step);
    // Runs select or indexselect for their function node.
    bool Filter(const TSourceTreeNode* N);
    void IndexedAccess(const TSourceTreeNode* N);
    void CallFunction(const QString& Name, int Arguments, TQorExternalMethod*& Found);
    // The value of data item I read for the identifier leaf Leaf; with FieldAccess the cell
    // of the row named by NodeName and DataName when both are given.
    QString ReadItem(const TSourceTreeNode* Leaf, int I, bool FieldAccess, const QString* NodeName,
                     const QString* DataName, bool EmptyTest);
    // ReadItem for the item found (none when there is none).
    QString ReadFound(TData* Item, int I, bool FieldAccess, const QString* NodeName, const QString* DataName);
    // The row number serves one read, except while a select runs over its rows.
    void ReadDone()
    {
        if (!Fselecting)
            FDatasetiteration = -1;
    }
    // The item a variable access reads: the current node's own one when declared there
    // before the use, else the data case's at the current graph's iteration.
    // EmptyTest: the use compares the item with an empty constant.
    TData* LookupItem(int I, const TSourceTreeNode* Leaf, bool EmptyTest);
    // The dataset item a select names: the current node first, then by iteration.
    TData* SelectItem(const TSourceTreeNode* Leaf, bool OwnNodeText);
    void Log(TLogType Kind, const QString& Line) const;
    bool Logs(TLogType Kind) const { return FLogTypes.Contains(Kind); }
    // The right operand is popped, or Constant when the step holds it.
    void BinaryOperator(TSourceTreeNodeType Kind, TValue* Constant);
    // The operator on its two operands; the result in left.
    void Operate(TSourceTreeNodeType Kind, TValue& left, TValue& right);
    void PushValue(TValue&& Value) { FStack.push_back(std::move(Value)); }

    const TSourceTreeNode* FSourceNode = nullptr;
    std::vector<TValue> FStack;
    // By the subtree root's flat position; a slot holds the root it was made for.
    std::vector<std::unique_ptr<TProgram>> FPrograms;
    // Programs of nodes that are in no flat list.
    std::vector<std::unique_ptr<TProgram>> FLoosePrograms;
    std::vector<QString> FArguments;
    int FCallDepth = 0;
    int FEvaluationDepth = 0;
    QString FValue;
    TVarModel* varmodel = nullptr;
    TFormatSettings FFormatSettings;
    bool Fselecting = false;
    int FDatasetiteration = -1;
    TDataCase* datacase = nullptr;
    std::unique_ptr<TQorExternalMethods> FExternalMethods;
    TLogTypes FLogTypes;
};

// The engine's fixed number and date settings: "." decimals, "," thousands, dates "d-m-yyyy".
TFormatSettings EngineFormatSettings();
// The number a compiled identifier leaf holds; -1 when the text is no whole number.
int LeafNumber(const TSourceTreeNode* Leaf);
// The name under an identifier node (its leaf's text); empty for none.
QString IdentifierText(const TSourceTreeNode* Identifier);
