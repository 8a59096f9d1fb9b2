// The base of the engine binding's tests: the domain tests' fixture database and data module,
// the shared helper and one exchange module on them, and small readers of dataset texts.
#pragma once

#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "common/Clock.h"
#include "domain/dmData.h"
#include "domain/dmDataParent.h"
#include "enginebinding/dmXmlMotorImportExport.h"
#include "tests/domain/DomainTestBase.h"

#include <gtest/gtest.h>
#include <memory>

class BindingTest : public DomainTest {
public:
    void SetUp() override
    {
        DomainTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The main program's data module, as the step frames hand it to the binding.
        FMod.reset(CreateDataModule<TmodData>(nullptr, &FFix->Db()));
        FMod->SetGebruikernummer(testsupport::fixture::Medewerker);
        FHelper = std::make_unique<TmodXmlMotorHelper>(nullptr, &Db(), FMod.get());
        FModule = std::make_unique<TmodXmlMotorImportExport>(nullptr, FHelper.get());
        FModule->SetSubjectID(testsupport::fixture::SubjectBedrijf);
        FModule->SetProcesID(testsupport::fixture::ProcesLopend);
    }

    TmodXmlMotorImportExport& Mod() { return *FModule; }
    using DomainTest::Exec;
    void Exec(const QString& sql, const TSqlParams& params) { Db().ExecuteSQLStatement(sql, params); }

    // A dataset of one template row: nodes of name=cells, e.g. {"import", {"a", "b"}}.
    static QString Dataset(const QString& Name, const QString& Row,
                           const std::vector<std::pair<QString, QStringList>>& Nodes,
                           const QString& Fill = QString())
    {
        TVarModel model;
        model.SetName(Name);
        model.AddGraph(Row, tsNormal, tvVisible, 0);
        for (const auto& [node, cells] : Nodes) {
            model.AddNode(node);
            for (const QString& cell : cells)
                model.AddData(cell, Fill);
        }
        return VarModelToString(&model);
    }
    // The cell of row, node and cell names; "<none>" when absent.
    static QString Cell(const QString& Dataset, int Row, const QString& Node, const QString& Data)
    {
        std::unique_ptr<TVarModel> m = StringToVarModel(Dataset);
        if (!m || Row >= m->GraphCount())
            return QStringLiteral("<none>");
        for (const TNodeRec& n : m->GraphRef(Row).Nodes)
            if (n.Name == Node)
                for (const TDataRec& d : n.Datas)
                    if (d.Name == Data)
                        return d.Value;
        return QStringLiteral("<none>");
    }
    static int Rows(const QString& Dataset)
    {
        std::unique_ptr<TVarModel> m = StringToVarModel(Dataset);
        return m ? m->GraphCount() : -1;
    }

    std::unique_ptr<TmodXmlMotorHelper> FHelper;
    std::unique_ptr<TmodXmlMotorImportExport> FModule;
};

#define BINDING_SUITE(Suite)                                                                                 \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::ValuesIn(testsupport::AllBackends()),               \
                             testsupport::BackendNamePrinter())
