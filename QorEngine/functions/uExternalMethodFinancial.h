// The numeric built-in functions of the model language: rounding and cutting to decimals,
// percentage, minimum, maximum, absolute value, numbers and amounts in words, and the five
// annuity calculations. Percent arguments are percentages (7 means 7 %).
#pragma once

#include "QorEngine/functions/uExternalMethod.h"

// Gives the future value of a series of payments. The class hands itself to its base as the
// template argument, so that the base can reach the static texts below without an object. A copy
// of this block for a new function must change that argument too: with the old name it would still
// compile, but the base would be tied to the wrong class.
class TQorEMF_FV : public TQorExternalMethodOf<TQorEMF_FV> {
public:
    static QString Name() { return QStringLiteral("fv"); }
    static QString HelpText();
    static QString Example();
    // One label per argument, parted by CR LF and with no break at the end; without a break two
    // labels would run together into one.
    static QString ParameterList() { return QStringLiteral("RATE\r\nNPER\r\nPMT"); }
    void Initialize() override;
    // The return type is void, so the answer leaves through Result, and a number has to be turned
    // into text first.
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Gives the present value of a series of payments. The labels equal those of fv, so only the name
// tells the two calls apart. Without interest both amounts are equal in size: 12 payments of 100
// make 1200 either way.
class TQorEMF_PV : public TQorExternalMethodOf<TQorEMF_PV> {
public:
    static QString Name() { return QStringLiteral("pv"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("RATE\r\nNPER\r\nPMT"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Solves the annuity for its interest rate. In general no closed formula exists for that, which is
// what the fourth label, a starting guess, is for.
class TQorEMF_RATE : public TQorExternalMethodOf<TQorEMF_RATE> {
public:
    static QString Name() { return QStringLiteral("rate"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("NPER\r\nPMT\r\nPV\r\nGUESS"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Solves for the number of periods from rate, payment and present value. Without interest this is
// a plain division: 1200 at 100 a period takes 12 periods.
class TQorEMF_NPER : public TQorExternalMethodOf<TQorEMF_NPER> {
public:
    static QString Name() { return QStringLiteral("nper"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("RATE\r\nPMT\r\nPV"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Solves for the payment per period. The second label is the number of periods here and the
// payment in nper, so the arguments of one call do not fit the other.
class TQorEMF_PMT : public TQorExternalMethodOf<TQorEMF_PMT> {
public:
    static QString Name() { return QStringLiteral("pmt"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("RATE\r\nNPER\r\nPV"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Rounding looks at the digits it drops, cutting does not: 2.789 to two decimals is 2.79 rounded
// and 2.78 cut.
class TQorEMF_Round : public TQorExternalMethodOf<TQorEMF_Round> {
public:
    static QString Name() { return QStringLiteral("round"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("Value\r\nPrecision"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Shares both labels with round, so a model changes from one to the other by the name alone.
class TQorEMF_Trunc : public TQorExternalMethodOf<TQorEMF_Trunc> {
public:
    static QString Name() { return QStringLiteral("trunc"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("Value\r\nPrecision"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

class TQorEMF_Absolute : public TQorExternalMethodOf<TQorEMF_Absolute> {
public:
    static QString Name() { return QStringLiteral("absolute"); }
    static QString HelpText();
    static QString Example();
    // The label holds a blank, so labels are text to show and cannot serve as identifiers.
    static QString ParameterList() { return QStringLiteral("A number"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Takes two values, not a list; the largest of three needs two calls, with the first result passed
// to the second.
class TQorEMF_Max : public TQorExternalMethodOf<TQorEMF_Max> {
public:
    static QString Name() { return QStringLiteral("max"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("First value\r\nSecond value"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

class TQorEMF_Min : public TQorExternalMethodOf<TQorEMF_Min> {
public:
    static QString Name() { return QStringLiteral("min"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("First value\r\nSecond value"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

class TQorEMF_Percentage : public TQorExternalMethodOf<TQorEMF_Percentage> {
public:
    static QString Name() { return QStringLiteral("percentage"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("Value"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Numbers and amounts in words; the language argument compares in lower case.
class TQorEMF_InLegalWords : public TQorExternalMethodOf<TQorEMF_InLegalWords> {
public:
    static QString Name() { return QStringLiteral("inlegalwords"); }
    static QString HelpText();
    static QString Example();
    // The bracketed nl is part of the label text; this method sets no default language.
    static QString ParameterList() { return QStringLiteral("number\r\nlanguage (nl)"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

class TQorEMF_InWords : public TQorExternalMethodOf<TQorEMF_InWords> {
public:
    static QString Name() { return QStringLiteral("inwords"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("number\r\nlanguage (nl)"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Puts the words for currency and cents between number and language, which moves the language from
// second to fourth place.
class TQorEMF_InFinancialWords : public TQorExternalMethodOf<TQorEMF_InFinancialWords> {
public:
    static QString Name() { return QStringLiteral("infinancialwords"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("number\r\ncurrency\r\ncents\r\nlanguage (nl)"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Has the same four labels in the same order as infinancialwords.
class TQorEMF_InLegalFinancialWords : public TQorExternalMethodOf<TQorEMF_InLegalFinancialWords> {
public:
    static QString Name() { return QStringLiteral("inlegalfinancialwords"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("number\r\ncurrency\r\ncents\r\nlanguage (nl)"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};
