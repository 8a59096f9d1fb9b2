// The dataset built-in functions of the model language: count, delete, sort, rename and
// unhide rows of a dataset value, turn the passed iterations of a graph into a dataset, and
// read a value of the node that called the current graph.
#pragma once

#include "QorEngine/functions/uExternalMethod.h"

// Names itself as the template argument of its base, so that the base can reach the static texts
// below without an object. A class copied from this one must put its own name there.
class TQorEMVT_graphtodataset : public TQorExternalMethodOf<TQorEMVT_graphtodataset> {
public:
    static QString Name() { return QStringLiteral("graphtodataset"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("DataSet"); }
    void Initialize() override;
    // Not const, so an implementation may keep state in the object between two calls; the answer
    // leaves through Result.
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// The one function here whose argument is labelled as a value and not as a dataset.
class TQorEMVT_getvaluefromcallingnode : public TQorExternalMethodOf<TQorEMVT_getvaluefromcallingnode> {
public:
    static QString Name() { return QStringLiteral("getvaluefromcallingnode"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("Value"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

class TQorEMVT_DeleteRow : public TQorExternalMethodOf<TQorEMVT_DeleteRow> {
public:
    static QString Name() { return QStringLiteral("deleterow"); }
    static QString HelpText();
    static QString Example();
    // Two labels in one text, parted by carriage return and line feed. The dataset comes first, as
    // it does in sort and renamedataset.
    static QString ParameterList() { return QStringLiteral("Dataset\r\nIndex"); }
    void Initialize() override;
    // Parameters is read-only, so a changed dataset cannot be handed back through the argument
    // itself.
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

class TQorEMVT_count : public TQorExternalMethodOf<TQorEMVT_count> {
public:
    static QString Name() { return QStringLiteral("count"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("DataSet"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// The labels offer a dataset and a field, and none for a sort direction.
class TQorEMVT_Sort : public TQorExternalMethodOf<TQorEMVT_Sort> {
public:
    static QString Name() { return QStringLiteral("sort"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("Dataset\r\nField"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

class TQorEMVT_RenameDataset : public TQorExternalMethodOf<TQorEMVT_RenameDataset> {
public:
    static QString Name() { return QStringLiteral("renamedataset"); }
    static QString HelpText();
    static QString Example();
    // The second label contains a blank, so the text may be split at the line break only.
    static QString ParameterList() { return QStringLiteral("Dataset\r\nNew name"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};

// Its label list names the dataset alone; there is no argument to single out rows.
class TQorEMVT_ResetDataset : public TQorExternalMethodOf<TQorEMVT_ResetDataset> {
public:
    static QString Name() { return QStringLiteral("resetdataset"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("Dataset"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};
