// What the tests of the record kinds share: engine datasets made of records, a row as the
// writers show it, a round trip of a kind, and the elements of a written list.
#pragma once

#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "domain/dmHistory.h"
#include "domain/dmProcesControl.h"
#include "domain/uCouplingServices.h"
#include "tests/enginebinding/BindingTestBase.h"

#include <map>
#include <memory>
#include <vector>

using TRecord = std::vector<std::pair<QString, QString>>;

// Lets a test play the engine: records go in through Write, which packs them with Export and hands
// them to DataFromEngine, and come out through Read, which fills a template by DataToEngine and
// picks its cells. To see what a write did to a table, take a snapshot with the three-argument
// Rows before and after it and give both to Changes. Elements does the same kind of flattening for
// written XML lists. SetUp stacks two more modules on the base's FMod, and TearDown takes them
// down again before the base does.
class RecordKindsTest : public BindingTest {
public:
    void SetUp() override
    {
        BindingTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the lines below would still run and dereference FMod.
        if (IsSkipped() || HasFatalFailure())
            return;
        FHistory = std::make_unique<TmodHistory>(*FMod);
        // Takes a reference to *FHistory, so the history module has to exist first.
        FProcesControl = std::make_unique<TmodProcesControl>(*FMod, *FHistory);
        Mod().SetProcesControl(FProcesControl.get());
        FMod->SetCurrentProduktTypeID(1);
    }
    void TearDown() override
    {
        ResetCouplingServices();
        // Reverse order of SetUp: this module was built on *FHistory, and both were built on
        // *FMod, which belongs to the base.
        FProcesControl.reset();
        FHistory.reset();
        BindingTest::TearDown();
    }

    // A dataset whose rows carry the records in a node "export".
    static QString Export(const std::vector<TRecord>& Records, const QString& Row = QStringLiteral("rec"))
    {
        TVarModel model;
        model.SetName(QStringLiteral("data"));
        for (const TRecord& record : Records) {
            // AddNode and AddData name no row, so they belong to the row just added; the row must
            // come first.
            model.AddGraph(Row, tsNormal, tvVisible, 0);
            model.AddNode(QStringLiteral("export"));
            for (const auto& [name, value] : record)
                model.AddData(name, value);
        }
        return VarModelToString(&model);
    }
    // The records that a read of the kind pours into a template of the cells.
    std::vector<TRecord> Read(const QString& Kind, const QStringList& Cells)
    {
        const QString result = Mod().DataToEngine(
            Kind, Dataset(QStringLiteral("d"), QStringLiteral("rec"), {{QStringLiteral("import"), Cells}}));
        std::vector<TRecord> records;
        // This is the one-argument Rows of the base. The overload declared below would hide it
        // without the using declaration. No rows in the result give an empty vector.
        for (int row = 0; row < Rows(result); ++row) {
            TRecord record;
            for (const QString& cell : Cells)
                record.push_back({cell, Cell(result, row, QStringLiteral("import"), cell)});
            records.push_back(record);
        }
        return records;
    }
    void Write(const QString& Kind, const std::vector<TRecord>& Records)
    {
        Mod().DataFromEngine(Kind, Export(Records));
    }
    // Every column of the rows, as the writers format them, keyed "row/column".
    std::map<QString, QString> Rows(const QString& Table, const QString& Where, const QString& Key)
    {
        std::map<QString, QString> rows;
        TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(Table, Where));
        for (q->First(); !q->Eof(); q->Next())
            for (int c = 0; c < q->Columns().count(); ++c) {
                const QString name = q->Columns().fieldName(c);
                // The row whose Key column shows 12 puts its column naam under "12/NAAM". Key must
                // be unique within Where, or a later row overwrites the cells of an earlier one.
                rows[FHelper->FieldValue(*q, Key) + u'/' + name.toUpper()] = FHelper->FieldValue(*q, name);
            }
        return rows;
    }
    using BindingTest::Rows;
    // The cells in which two sets of rows differ, as "key: before -> after" lines; empty when equal.
    static std::string Changes(const std::map<QString, QString>& Before,
                               const std::map<QString, QString>& After)
    {
        QStringList lines;
        std::map<QString, QString> all = Before;
        // A map insert skips keys that are already there, so this yields the union of both key
        // sets; the values are looked up again below.
        all.insert(After.begin(), After.end());
        for (const auto& [key, value] : all) {
            const auto b = Before.find(key), a = After.find(key);
            const QString was = b == Before.end() ? QStringLiteral("<none>") : b->second;
            const QString is = a == After.end() ? QStringLiteral("<none>") : a->second;
            if (was != is)
                lines << QStringLiteral("%1: '%2' -> '%3'").arg(key, was, is);
        }
        return lines.join(u'\n').toStdString();
    }
    static QString Value(const TRecord& Record, const QString& Name)
    {
        for (const auto& [name, value] : Record)
            if (name == Name)
                return value;
        return QStringLiteral("<none>");
    }
    static void Set(TRecord& Record, const QString& Name, const QString& Value)
    {
        // Overwrites in place to keep the order of the fields; a name not found is appended at the
        // end.
        for (auto& [name, value] : Record)
            if (name == Name) {
                value = Value;
                return;
            }
        Record.push_back({Name, Value});
    }
    // The children of the list element List under Root, each as its "child=text" lines.
    static std::vector<std::map<QString, QString>> Elements(xmlNodePtr Root, const QString& List)
    {
        std::vector<std::map<QString, QString>> out;
        for (xmlNodePtr l = Root->children; l; l = l->next) {
            // The children also include text nodes such as indentation, which have to be passed
            // over. Several lists of the same name end up in one result.
            if (l->type != XML_ELEMENT_NODE ||
                QString::fromUtf8(reinterpret_cast<const char*>(l->name)) != List)
                continue;
            for (xmlNodePtr r = l->children; r; r = r->next) {
                if (r->type != XML_ELEMENT_NODE)
                    continue;
                std::map<QString, QString> fields;
                // An XML element name cannot start with "@", so the attribute never collides with
                // a child element.
                fields[QStringLiteral("@volgnr")] = GetXMLAttribute(r, QStringLiteral("volgnr"));
                for (xmlNodePtr f = r->children; f; f = f->next)
                    if (f->type == XML_ELEMENT_NODE)
                        fields[QString::fromUtf8(reinterpret_cast<const char*>(f->name))] = GetXMLNodeText(f);
                out.push_back(fields);
            }
        }
        return out;
    }
    std::string Refused(const QString& Kind, const std::vector<TRecord>& Records)
    {
        try {
            Write(Kind, Records);
        } catch (const Exception& e) {
            return e.Message().toStdString();
        }
        // A text rather than an empty string, so that a failed comparison with the expected
        // message explains itself.
        return "(not refused)";
    }

    // Declared before FProcesControl because members are destroyed in reverse, which drops the
    // dependent module first even without the resets in TearDown.
    std::unique_ptr<TmodHistory> FHistory;
    std::unique_ptr<TmodProcesControl> FProcesControl;
};
