// The base of the tests of the permit, event and enforcement kinds: reads a kind into
// records of name and value, writes records back as the engine's export, and records the
// calls that reach the ZS-DMS case system.
#pragma once

#include "domain/uCouplingServices.h"
#include "tests/enginebinding/BindingTestBase.h"

#include <map>

using TRecord = std::map<QString, QString>;

class DossierKindsTest : public BindingTest {
public:
    void TearDown() override
    {
        ResetCouplingServices();
        BindingTest::TearDown();
    }

    // The rows of a read of the kind, each field of the import node by name.
    std::vector<TRecord> Read(const QString& Kind, const QStringList& Fields)
    {
        const QString result =
            Mod().DataToEngine(Kind, Dataset(Kind, QStringLiteral("row"), {{"import", Fields}}));
        std::vector<TRecord> rows;
        for (int r = 0; r < Rows(result); ++r) {
            TRecord row;
            for (const QString& f : Fields)
                row[f] = Cell(result, r, QStringLiteral("import"), f);
            rows.push_back(row);
        }
        return rows;
    }
    // One column of every row of a read.
    QStringList Column(const QString& Kind, const QString& Field)
    {
        QStringList values;
        for (const TRecord& row : Read(Kind, {Field}))
            values << row.at(Field);
        return values;
    }
    // Writes the records as visible rows with an export node of their fields.
    void Write(const QString& Kind, const std::vector<TRecord>& Records)
    {
        TVarModel model;
        model.SetName(Kind);
        for (const TRecord& record : Records) {
            model.AddGraph(QStringLiteral("row"), tsNormal, tvVisible, -1);
            model.AddNode(QStringLiteral("export"));
            for (const auto& [name, value] : record)
                model.AddData(name, value);
        }
        Mod().DataFromEngine(Kind, VarModelToString(&model));
    }
    // The message of the write's failure; empty when it went through.
    QString WriteError(const QString& Kind, const std::vector<TRecord>& Records)
    {
        try {
            Write(Kind, Records);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }
    // A date column as the writers show it ("d-M-yyyy"), empty for NULL.
    QString DateOf(const QString& Sql)
    {
        TQueryHandle q = Db().OpenQuery(Sql);
        if (q->RecordCount() == 0 || q->Value(0).isNull())
            return QStringLiteral("NULL");
        return FormatDateTime(QStringLiteral("d-m-yyyy"), FieldValueToDateTime(q->Value(0)));
    }
};

// Records what the exchange module sends to the ZS-DMS case system.
class TRecordingDossierZsDms : public TZsDmsDienst {
public:
    void UpdateZaakXml(int GebiedID, int ZaakID, const QString& UpdateXML) override
    {
        Calls << QStringLiteral("%1|%2|%3").arg(GebiedID).arg(ZaakID).arg(UpdateXML);
    }
    QStringList Calls;
};
