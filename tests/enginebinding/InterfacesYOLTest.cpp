// The fixed handlers "YOL" and "yolcomm": the immediate assignment prefixes and the fields
// on their own, then a real model compiled from source run through the engine facade that
// reads settings and a reference list from the fixture database and writes its results.
#include "enginebinding/dmInterfacesYOL.h"

#include "QorEngine/model/uStateIoStream.h"
#include "QorEngine/runtime/dmEngine.h"
#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uDataCase.h"
#include "common/UserInteraction.h"
#include "tests/QorEngine/EngineRun.h"
#include "tests/enginebinding/BindingTestBase.h"

#include <QTemporaryDir>

using namespace testsupport;

namespace {

// A "YOL" handler on one loaded data item.
struct TYolItem {
    TInterfaceStringYOL Yol;
    TData Data;
    TDataDescription Description;
    // The item keeps pointing at the description beside it, so a test can change the base type
    // afterwards without attaching it again. A copied TYolItem would still refer to the
    // description of the original.
    TYolItem() { Data.SetDescription(&Description); }
    // Value and status are set anew on every call, while Yol keeps its own properties, so writes
    // add up over a test. The default status dsNotInPath marks an item that was not served yet. A
    // test passes another status to show when the handler leaves the value alone.
    TInterfaceRequest Run(const QString& Field, TRWType RW, const QString& Value = QString(),
                          TDataStatus Status = dsNotInPath)
    {
        Data.SetValue(Value);
        Data.SetStatus(Status);
        Yol.SetDataItem(&Data);
        Yol.SetElements(QStringLiteral("//yol/") + Field);
        Yol.SetRWType(RW);
        return Yol.Run(nullptr);
    }
};

} // namespace

TEST(InterfacesYOL, ImmediatePrefixesFireOnceEachInTheirOrder)
{
    // Left is what stays in the assignment once the prefixes are taken off. Prefixes match in
    // either case. Each is taken once, so "mth:mth:" fires one time and keeps the second "mth:".
    // The handlers fire in an order of their own: the third case is written zscreate, ael, rtf2pdf
    // and fires in reverse. Text that is no known prefix, such as "brief_1:", stays.
    struct TCase {
        const char* Written;
        QStringList Fired;
        const char* Left;
    } cases[] = {
        {"MTH:SXO:", {"mth", "sxo"}, ""},
        {"mth:mth:", {"mth"}, "mth:"},
        {"brief_1:ZsCreate:ael:rtf2pdf:", {"rtf2pdf", "ael", "zscreate"}, "brief_1:"},
        {"brief_1:", {}, "brief_1:"},
    };
    for (const TCase& c : cases) {
        // A new handler and an empty list per case, so nothing fired in one case counts in the
        // next. The lambdas hold references to both, which is fine as they live equally long.
        TInterfaceStringYOL yol;
        QStringList fired;
        yol.OnMakeTempHistory = [&](TInterfaceStringYOL* s) {
            EXPECT_EQ(s, &yol);
            fired << "mth";
        };
        yol.OnMakeSquitXOZaak = [&](TInterfaceStringYOL*) { fired << "sxo"; };
        yol.OnConvertRtfToPdf = [&](TInterfaceStringYOL*) { fired << "rtf2pdf"; };
        yol.OnAskEventLocations = [&](TInterfaceStringYOL*) { fired << "ael"; };
        yol.OnMakeZsDmsZaak = [&](TInterfaceStringYOL*) { fired << "zscreate"; };
        yol.SetAssignment(QString::fromLatin1(c.Written));
        EXPECT_EQ(fired, c.Fired) << c.Written;
        EXPECT_EQ(yol.Assignment(), c.Left) << c.Written;
    }
    // Without handlers the prefixes go all the same.
    TInterfaceStringYOL bare;
    bare.SetAssignment(QStringLiteral("sxo:x:"));
    EXPECT_EQ(bare.Assignment(), "x:");
}

TEST(InterfacesYOL, FieldsInAndOut)
{
    TYolItem t;
    t.Yol.SetUserName("M. Medewerker");
    t.Yol.SetProcesId(12);
    t.Yol.SetStepID(3);
    t.Yol.SetEdgeID(7);
    t.Yol.SetStepCode("step_besluit");
    t.Yol.SetDebugMode(true);
    t.Yol.SetWorkFlowResult("OK");
    // The fields that were not set above show their defaults: itemid gives -1, heeftzolmar and
    // inyolserver give 0. Reading "assignment" leaves the value of the item as it was, hence
    // "vorige". The last row repeats stepcode in mixed case, because field names are matched
    // without regard to case.
    const std::pair<const char*, const char*> reads[] = {{"username", "M. Medewerker"},
                                                         {"procesid", "12"},
                                                         {"stepid", "3"},
                                                         {"edgeid", "7"},
                                                         {"itemid", "-1"},
                                                         {"stepcode", "step_besluit"},
                                                         {"debugmode", "1"},
                                                         {"heeftzolmar", "0"},
                                                         {"inyolserver", "0"},
                                                         {"result", "OK"},
                                                         {"assignment", "vorige"},
                                                         {"StepCode", "step_besluit"}};
    for (const auto& [field, value] : reads) {
        // The item starts with "vorige", which no other field yields, so a matching value shows
        // that the handler filled it in. Status and edited value have to follow for each field,
        // also for "assignment", where the value itself does not change.
        EXPECT_EQ(t.Run(field, rwRead, "vorige"), irPass);
        EXPECT_EQ(t.Data.Value(), value) << field;
        EXPECT_EQ(t.Data.EditedValue(), value) << field;
        EXPECT_EQ(t.Data.Status(), dsInterfacedPass);
    }
    // Read once: only while the item has not been inferred.
    t.Run("debugmode", rwReadOnce, "eigen", dsInferred);
    EXPECT_EQ(t.Data.Value(), "eigen");
    // With dsTouched the same request is served: "eigen" gives way to "1", the debug mode set
    // above.
    t.Run("debugmode", rwReadOnce, "eigen", dsTouched);
    EXPECT_EQ(t.Data.Value(), "1");
    // Served once in a pass.
    t.Run("username", rwRead, "al", dsInterfacedPass);
    EXPECT_EQ(t.Data.Value(), "al");

    // Numbers are not all read alike. A procesid that does not read becomes -1 instead of 12, and
    // blanks around an itemid are dropped, but edgeid and stepid throw on text that is no number,
    // the empty text included.
    t.Run("procesid", rwWrite, "geen getal");
    EXPECT_EQ(t.Yol.ProcesId(), -1);
    t.Run("itemid", rwWrite, " 5 ");
    EXPECT_EQ(t.Yol.ItemId(), 5);
    EXPECT_THROW(t.Run("edgeid", rwWrite, "x7"), EConvertError);
    EXPECT_THROW(t.Run("stepid", rwWrite, ""), EConvertError);
    t.Run("edgeid", rwWrite, "9");
    EXPECT_EQ(t.Yol.EdgeID(), 9);
    // True values come before the false ones, so "nee" has to switch off the flag that "1" left
    // on. An empty text counts as no.
    const std::pair<const char*, bool> starts[] = {
        {"ja", true}, {"ON", true}, {"1", true}, {"nee", false}, {"", false}};
    for (const auto& [text, start] : starts) {
        t.Run("startnextmodel", rwWrite, text);
        EXPECT_EQ(t.Yol.StartNextModel(), start) << text;
    }
    // These fields are kept as plain text: the handler does not take the deadline list or the
    // "6:1,2:reden" apart, and the checks below expect the same characters back.
    t.Run("setdeadline", rwWrite, "edge_a:14&edge_b:3");
    t.Run("opschorting", rwWrite, "*uit*");
    t.Run("verdaging", rwWrite, "6:1,2:reden");
    t.Run("melding", rwWrite, "let op");
    t.Run("startmodel", rwWrite, "vervolg.mdl");
    t.Run("result", rwWrite, "WEIGEREN");
    // Writing a field that can only be read raises no error and changes nothing; the step code is
    // still the one set at the start.
    t.Run("stepcode", rwWrite, "niet schrijfbaar");
    EXPECT_EQ(t.Yol.SetDeadline(), "edge_a:14&edge_b:3");
    EXPECT_EQ(t.Yol.Opschorting(), "*uit*");
    EXPECT_EQ(t.Yol.Verdaging(), "6:1,2:reden");
    EXPECT_EQ(t.Yol.Melding(), "let op");
    EXPECT_EQ(t.Yol.StartModel(), "vervolg.mdl");
    EXPECT_EQ(t.Yol.WorkFlowResult(), "WEIGEREN");
    EXPECT_EQ(t.Yol.StepCode(), "step_besluit");

    // A dataset item is not served by "YOL"; no item passes.
    t.Description.SetBaseType(dtGraph);
    // An item that already passed is not served again, as the username read above shows. The
    // status is set back so that this run gets as far as the check on the base type.
    t.Data.SetStatus(dsNotInPath);
    EXPECT_THROW(t.Yol.Run(nullptr), Exception);
    t.Yol.SetDataItem(nullptr);
    EXPECT_EQ(t.Yol.Run(nullptr), irPass);
    // The template is expected to hold one closed element per field, so adding or removing a field
    // means changing this count.
    EXPECT_EQ(t.Yol.GetTemplateXMl().count("/>"), 19);
}

TEST(InterfacesYOL, YolCommHandsDatasetsToTheHost)
{
    TInterfaceYOLComm comm;
    TData data;
    TDataDescription graph;
    graph.SetBaseType(dtGraph);
    data.SetDescription(&graph);
    QStringList calls;
    // The host answers a read through the result reference. It gets the source name as kind and
    // the template set with SetElements as elements.
    comm.SetOnReadYolComm(
        [&](TInterfaceYOLComm*, const QString& kind, const QString& elements, QString& result) {
            calls << "read " + kind + " " + elements;
            result = "<dataset name=\"r\"></dataset>";
        });
    // For a write the same parameter carries something else: the value of the item, not the
    // template. The expected calls below therefore say "waarde" where the reads say "<template/>".
    comm.SetOnWriteYolComm([&](TInterfaceYOLComm*, const QString& kind, const QString& elements) {
        calls << "write " + kind + " " + elements;
    });
    comm.SetDataItem(&data);
    comm.SetBron("gebieden");
    comm.SetElements("<template/>");
    // Every read type asks the host and every write type hands over at once, also the ones named
    // for a stop or a lock. Value and status are set back each round, since the previous round
    // left the item as passed.
    for (TRWType rw : {rwRead, rwReadOnce, rwReadFirst, rwWrite, rwWriteOnStop, rwWriteOnLock}) {
        data.SetValue("waarde");
        data.SetStatus(dsNotInPath);
        comm.SetRWType(rw);
        EXPECT_EQ(comm.Run(nullptr), irPass);
        EXPECT_EQ(data.Status(), dsInterfacedPass);
        EXPECT_EQ(data.EditedValue(), data.Value());
    }
    EXPECT_EQ(calls, (QStringList{"read gebieden <template/>", "read gebieden <template/>",
                                  "read gebieden <template/>", "write gebieden waarde",
                                  "write gebieden waarde", "write gebieden waarde"}));
    EXPECT_EQ(comm.CheckData(), "");
    // The template depends on the import type: 30 closed elements before one is set, 11 for
    // impProces and 38 for impLeidingGevenden. A field added to a kind changes its number here.
    EXPECT_EQ(comm.GetTemplateXMl().count("/>"), 30);
    comm.SetImportType(impProces);
    EXPECT_EQ(comm.GetTemplateXMl().count("/>"), 11);
    comm.SetImportType(impLeidingGevenden);
    EXPECT_EQ(comm.GetTemplateXMl().count("/>"), 38);

    // A single value and no item at all show their errors and pass.
    auto ui = std::make_shared<THeadlessUserInteraction>();
    // Messages are collected instead of shown while this object is installed. It is taken out
    // again before the checks so that later tests do not report to it.
    SetUserInteraction(ui);
    // The description is shared with the item, so changing it here turns the dataset item into a
    // single value, which takes the RunSingle path.
    graph.SetBaseType(dtString);
    data.SetStatus(dsNotInPath);
    EXPECT_EQ(comm.Run(nullptr), irPass);
    comm.SetDataItem(nullptr);
    // The name is set only because the error message quotes it.
    comm.SetName("lees");
    EXPECT_EQ(comm.Run(nullptr), irPass);
    SetUserInteraction(nullptr);
    EXPECT_EQ(ui->Messages().size(), 2);
    EXPECT_TRUE(ui->Messages().value(0).contains("TInterfaceYOLComm.RunSingle : not implemented"));
    EXPECT_TRUE(ui->Messages().value(1).contains("Internal error, InterfaceYOL 'lees' has no data!"));
}

// --- a step model through the engine facade ------------------------------------------

namespace {

// Node lezen asks for everything and changes one postcode in the dataset; node schrijven builds
// the outputs and asks them, which makes the handlers write. Records count from 0, so gebieden[1]
// is the second area. The graphs inst and gebiedrij only give the datasets their shape; opslaan
// gets the changed settings by assignment.
const char* StepModel = R"(model stap;
graph main;
begin
  node lezen;
  var stepcode, procesid, debugmode, tweede, combi;
  dataset instellingen: inst;
    gebieden: gebiedrij;
  begin
    ask stepcode;
    ask procesid;
    ask debugmode;
    ask instellingen;
    ask gebieden;
    tweede := gebieden[1].import.naam;
    combi := instellingen[0].dh.combiproces;
    instellingen[0].gemeente.gemeentepostcode := '9999 XX';
    goto schrijven
  end;
  node schrijven;
  var result, assignment, setdeadline, opslaan;
  begin
    opslaan := instellingen;
    result := stepcode + '/' + procesid + '/' + debugmode + '/' + tweede + '/' + combi;
    assignment := 'MTH:brief_1:';
    setdeadline := 'edge_dh_besluiten:14';
    ask result;
    ask assignment;
    ask setdeadline;
    ask opslaan
  end;
end.
graph inst;
begin
  node dh;
  var combiproces;
  begin
    combiproces := 1
  end;
  node gemeente;
  var gemeentepostcode;
  begin
    gemeentepostcode := 1
  end;
end.
graph gebiedrij;
begin
  node import;
  var gebiedid, naam;
  begin
    naam := 1
  end;
end.
)";

// Bron and Elements matter to "yolcomm". An empty Elements makes MakeFixed fill in the path
// "//yol/" plus the item's name, from which "YOL" takes its field.
struct TFixedHandler {
    const char* Component;
    TRWType RW;
    const char* Bron;
    QString Elements;
};

// Every question of the default screens becomes the fixed interface of its item.
void MakeFixed(TmodGroups& Groups, const std::map<QString, TFixedHandler>& Handlers)
{
    auto description = std::make_unique<TDataDescription>();
    // One dataset description is made for all "yolcomm" items. That handler refuses single values,
    // so its items must have the base type dtGraph. The groups' StateIO takes over the object and
    // the plain pointer is used further on.
    description->SetName(QStringLiteral("Dataset"));
    description->SetBaseType(dtGraph);
    description->SetIndex(Groups.StateIO()->GetNewDataDescriptionIndex());
    TDataDescription* graph = Groups.StateIO()->AddDataDescription(std::move(description));
    for (int g = 0; g < Groups.GroupCount(); ++g) {
        TGroup* group = Groups.GetGroup(g);
        // All interfaces are taken out before any replacement goes in; adding inside the loop
        // would keep the count above zero. The old ones stay alive in this list so that their data
        // and indexes can still be read.
        std::vector<std::unique_ptr<TInterface>> edits;
        while (group->InterfaceCount() > 0)
            edits.push_back(group->TakeInterface(0));
        for (auto& edit : edits) {
            if (!edit->Data())
                continue; // the title
            // An item without an entry throws here, so a question added to the model needs a line
            // in the handler table as well.
            const TFixedHandler& handler = Handlers.at(edit->Data()->Name());
            auto fixed = std::make_unique<TFixedInterface>();
            // The replacement takes over index, name, data and node of the question, so it stands
            // at the same place in the model.
            fixed->SetIndex(edit->Index());
            fixed->SetName(edit->Name());
            fixed->SetInterfaceType(itFixed);
            fixed->SetInterfaceComp(QString::fromLatin1(handler.Component));
            fixed->AddEnvironment(QStringLiteral("default"));
            fixed->SetRWType(handler.RW);
            fixed->SetBron(QString::fromLatin1(handler.Bron));
            fixed->SetElements(handler.Elements.isEmpty() ? QStringLiteral("//yol/") + edit->Data()->Name()
                                                          : handler.Elements);
            fixed->SetData(edit->Data());
            fixed->SetDataIndex(edit->DataIndex());
            fixed->SetNodeIndex(edit->NodeIndex());
            fixed->SetGraphIndex(edit->GraphIndex());
            if (QString::fromLatin1(handler.Component) == u"yolcomm")
                edit->Data()->SetDescription(graph);
            group->AddInterface(std::move(fixed));
        }
        group->SetInterfaceTypes({itFixed});
    }
}

} // namespace

class StepModelRun : public BindingTest {};
BINDING_SUITE(StepModelRun);

TEST_P(StepModelRun, SettingsAndAreasInResultDeadlineAndAssignmentOut)
{
    // The area's own value "ja" is put in so that it can be recognised as the last part of the
    // result.
    Exec("UPDATE GEBIEDINST SET WAARDE = 'ja' WHERE GEBIEDNR = 1 AND INSTELLINGNR = "
         "(SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = 'combiproces')");
    Db().CommitRetaining();
    const auto postcodes = [&] {
        return Text("SELECT WAARDE FROM GEBIEDINST WHERE GEBIEDNR = 1 AND INSTELLINGNR = "
                    "(SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = 'gemeentepostcode')");
    };
    const QString postcodeBefore = postcodes();
    const QString instellingen =
        Dataset("instellingen", "inst", {{"dh", {"combiproces"}}, {"gemeente", {"gemeentepostcode"}}});
    const QString gebieden = Dataset("gebieden", "gebiedrij", {{"import", {"gebiedid", "naam"}}});
    // Rows with empty elements get the default path. For opslaan that does no harm, because a
    // write sends the value of the item and not the elements.
    const std::map<QString, TFixedHandler> specs{
        {"stepcode", {"YOL", rwRead, "", {}}},
        {"procesid", {"YOL", rwRead, "", {}}},
        {"debugmode", {"YOL", rwRead, "", {}}},
        {"instellingen", {"yolcomm", rwRead, "instellingen", instellingen}},
        {"gebieden", {"yolcomm", rwRead, "gebieden", gebieden}},
        {"result", {"YOL", rwWrite, "", {}}},
        {"assignment", {"YOL", rwWrite, "", {}}},
        {"setdeadline", {"YOL", rwWrite, "", {}}},
        {"opslaan", {"yolcomm", rwWrite, "instellingen", {}}},
    };
    QTemporaryDir dir;
    const QString name = WriteModel(dir.path(), QString::fromLatin1(StepModel), "1",
                                    [&](TmodGroups& g) { MakeFixed(g, specs); });

    TRun run(dir.path(), name);
    auto* yol = new TInterfaceStringYOL;
    auto* comm = new TInterfaceYOLComm;
    RegisterYOLHandlers(run.Engine, yol, comm);
    // The context has to be there before Start, because the first node asks for these fields right
    // away.
    yol->SetStepCode("step_beoordeling");
    yol->SetProcesId(fixture::ProcesLopend);
    yol->SetDebugMode(false);
    int tempHistory = 0;
    yol->OnMakeTempHistory = [&](TInterfaceStringYOL*) { ++tempHistory; };
    // The step frame's event: each exchange sets the context first.
    QStringList written;
    comm->SetOnReadYolComm(
        [&](TInterfaceYOLComm*, const QString& kind, const QString& elements, QString& result) {
            Mod().SetSubjectID(fixture::SubjectBedrijf);
            Mod().SetProcesID(fixture::ProcesLopend);
            result = Mod().DataToEngine(kind, elements);
        });
    comm->SetOnWriteYolComm([&](TInterfaceYOLComm*, const QString& kind, const QString& elements) {
        Mod().SetSubjectID(fixture::SubjectBedrijf);
        Mod().DataFromEngine(kind, elements);
        Db().CommitRetaining();
        // The postcode is read from the dataset the model sent, not from the database, so this
        // shows what arrived at the host whatever is stored.
        written << kind + "=" + Cell(elements, 0, "gemeente", "gemeentepostcode");
    });

    ASSERT_TRUE(run.Start()) << qPrintable(run.Engine.LastError());
    // No question is left for a screen, so one Start runs the model through to its end.
    EXPECT_EQ(run.Engine.ModEngine()->RequestState(), erEnd);
    // The parts are step code, process, debug mode false as 0, the name of the second area, and
    // the setting changed above.
    EXPECT_EQ(yol->WorkFlowResult(),
              "step_beoordeling/" + QString::number(fixture::ProcesLopend) + "/0/Noord/ja");
    EXPECT_EQ(yol->SetDeadline(), "edge_dh_besluiten:14");
    // The model wrote "MTH:brief_1:". The prefix was taken off and fired its event once, the rest
    // stays for the host.
    EXPECT_EQ(yol->Assignment(), "brief_1:");
    EXPECT_EQ(tempHistory, 1);
    // The changed settings went back through "yolcomm"; the settings kind is read only, so the
    // rows stay as they were.
    EXPECT_EQ(written, QStringList{"instellingen=9999 XX"});
    EXPECT_EQ(postcodes(), postcodeBefore);
}
