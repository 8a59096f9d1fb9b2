/*
 * Moves data between a rule model and the workflow host, one engine data item at a time. Run takes
 * the item in FData, returns at once when there is none or it is already marked dsInterfacedPass,
 * and otherwise does the exchange and sets that mark. For single values the path after "//yol/"
 * picks a member, which the host fills before the run and reads afterwards. Whole datasets are not
 * kept here but go straight through the read and write callbacks, so the host has to set those
 * first.
 */
#include "enginebinding/dmInterfacesYOL.h"

#include "QorEngine/runtime/dmGroups.h"
#include "QorEngine/runtime/uDataCase.h"
#include "QorEngine/runtime/uQorEngine.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/qorlib.h"

namespace {

// An item without a description counts as no graph, so the null test has to come first. The string
// handler refuses graph items, while the dataset handler exchanges nothing else.
bool IsGraphItem(const TData* Data)
{
    return Data->Description() && Data->Description()->BaseType() == dtGraph;
}

QString ZeroOne(bool Value)
{
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// --- "YOL" -------------------------------------------------------------------------

TInterfaceStringYOL::TInterfaceStringYOL()
{
    // Called in the body of this constructor, when the object already has this class's type, so a
    // virtual method reached from Create resolves to the override here. From a base constructor it
    // would not.
    Create();
}

TInterfaceStringYOL::~TInterfaceStringYOL()
{
    Destroy();
}

void TInterfaceStringYOL::InitGenerator()
{
    FInterfaceType = itFixed;
    FInterfaceComp = QStringLiteral("YOL");
}

// Each element is a field name that RunSingle knows, so a new field needs an element here and a
// branch there. The step code and the three flags can be read but not written; the assignment,
// deadline, model, suspension and message fields can be written but not read.
QString TInterfaceStringYOL::GetTemplateXMl()
{
    return QStringLiteral("<yol><assignment/><debugmode/><edgecode/><edgecondition/><edgeid/><heeftzolmar/>"
                          "<inyolserver/><itemid/><melding/><opschorting/><procesid/><result/><setdeadline/>"
                          "<startmodel/><startnextmodel/><stepcode/><stepid/><username/><verdaging/></yol>");
}

TInterfaceRequest TInterfaceStringYOL::Run(TGroup*)
{
    // The status test keeps a second pass from repeating the exchange; without it a written
    // assignment would fire its events again.
    if (!FData || FData->Status() == dsInterfacedPass)
        return irPass;
    // Thrown before the status changes, so a refused item is not marked as handled.
    if (IsGraphItem(FData))
        throw Exception(QStringLiteral("TInterfaceStringYOL.RunMulti: Not implemented"));
    RunSingle(FData);
    FData->SetStatus(dsInterfacedPass);
    // Comes after RunSingle, so that a value just read from a member also becomes the edited
    // value.
    FData->SetEditedValue(FData->Value());
    return irPass;
}

void TInterfaceStringYOL::RunSingle(TData* AData)
{
    // The path is compared in lower case: "//YOL/EdgeCode" becomes "//yol/edgecode", and dropping
    // the first 6 characters leaves "edgecode". A name without a branch below changes nothing and
    // raises nothing.
    const QString field = FElements.toLower().mid(6); // after "//yol/"
    if (FRWtype == rwWrite) {
        const QString v = AData->Value();
        if (field == u"username")
            FUserName = v;
        else if (field == u"itemid")
            FItemID = StrToIntOrMinus1(v);
        else if (field == u"procesid")
            FProcesID = StrToIntOrMinus1(v);
        else if (field == u"edgecode")
            FEdgeCode = v;
        else if (field == u"edgecondition")
            FEdgeCondition = v;
        else if (field == u"edgeid")
            FEdgeID = StrToInt(v);
        else if (field == u"stepid")
            FStepID = StrToInt(v);
        else if (field == u"assignment")
            SetAssignment(v);
        else if (field == u"setdeadline")
            FSetDeadLine = v;
        else if (field == u"startmodel")
            FStartModel = v;
        else if (field == u"startnextmodel")
            FStartNextModel = TextToBool(v);
        else if (field == u"opschorting")
            FOpschorting = v;
        else if (field == u"verdaging")
            FVerdaging = v;
        else if (field == u"melding")
            FMelding = v;
        else if (field == u"result")
            FWorkFlowResult = v;
    } else if (FRWtype == rwRead ||
               (FRWtype == rwReadOnce && (AData->Status() == dsNotInPath || AData->Status() == dsTouched ||
                                          AData->Status() == dsInitialized))) {
        // A read-once item gets here only while its status shows that it has not been given a
        // value yet. Identifiers travel as decimal text, so one that was never set reads as "-1".
        if (field == u"username")
            AData->SetValue(FUserName);
        else if (field == u"itemid")
            AData->SetValue(QString::number(FItemID));
        else if (field == u"edgecode")
            AData->SetValue(FEdgeCode);
        else if (field == u"edgeid")
            AData->SetValue(QString::number(FEdgeID));
        else if (field == u"edgecondition")
            AData->SetValue(FEdgeCondition);
        else if (field == u"stepcode")
            AData->SetValue(FStepCode);
        else if (field == u"stepid")
            AData->SetValue(QString::number(FStepID));
        else if (field == u"procesid")
            AData->SetValue(QString::number(FProcesID));
        else if (field == u"debugmode")
            AData->SetValue(ZeroOne(FDebugMode));
        else if (field == u"heeftzolmar")
            AData->SetValue(ZeroOne(FHeeftZOLMAR));
        else if (field == u"inyolserver")
            AData->SetValue(ZeroOne(FInYolServer));
        else if (field == u"result")
            AData->SetValue(FWorkFlowResult);
    }
    AData->SetStatus(dsInterfacedPass);
}

// Looks for each prefix of the table anywhere in the text, cuts out its first occurrence and fires
// its event. With "MTH:letter" the prefix is found at 0, its 4 characters go, and "letter" stays
// as the assignment while OnMakeTempHistory is called.
void TInterfaceStringYOL::SetAssignment(const QString& Value)
{
    // Stored before the search, because a handler receives just the sender and reads the text
    // through Assignment().
    FAssignment = Value;
    struct TPrefix {
        const char* Text;
        TYOLNotifyEvent TInterfaceStringYOL::*Event;
    };
    // The table's order is the firing order, whatever the order in the text. Prefixes have to be
    // in lower case here, since they are sought in a lower-cased copy.
    static const TPrefix prefixes[] = {{"mth:", &TInterfaceStringYOL::OnMakeTempHistory},
                                       {"sxo:", &TInterfaceStringYOL::OnMakeSquitXOZaak},
                                       {"rtf2pdf:", &TInterfaceStringYOL::OnConvertRtfToPdf},
                                       {"ael:", &TInterfaceStringYOL::OnAskEventLocations},
                                       {"zscreate:", &TInterfaceStringYOL::OnMakeZsDmsZaak}};
    for (const TPrefix& p : prefixes) {
        const QString prefix = QString::fromLatin1(p.Text);
        const qsizetype at = FAssignment.toLower().indexOf(prefix);
        if (at < 0)
            continue;
        // Cut out before the event, so the handler sees the text without its prefix. It also goes
        // when no handler is set.
        FAssignment.remove(at, prefix.size());
        if (this->*p.Event)
            (this->*p.Event)(this);
    }
}

// --- "yolcomm" ---------------------------------------------------------------------

TInterfaceYOLComm::TInterfaceYOLComm()
{
    Create();
}

TInterfaceYOLComm::~TInterfaceYOLComm()
{
    Destroy();
}

void TInterfaceYOLComm::InitGenerator()
{
    FInterfaceType = itFixed;
    FInterfaceComp = QStringLiteral("yolcomm");
}

// The import type decides which record's elements the model gets to see, so it has to be set
// before the engine asks for the template.
QString TInterfaceYOLComm::GetTemplateXMl()
{
    switch (FImportType) {
    case impProces:
        return QStringLiteral(
            "<proces><id/><registratienummer/><aanvraagdatum/><aanvraagnaam/><aanvraagmodel/>"
            "<contactpersoon/><bevestigingaanvraagdatum/><zaaknr/><redenaanvraag/>"
            "<stapbeschrijving/><controletijdstip/></proces>");
    case impLeidingGevenden:
        return QStringLiteral(
            "<leidinggevende><persoonid/><updatestatus/><voornaam/><tussenvoegsel/><achternaam/><straatnaam/>"
            "<straatnummer/><straatletter/><straat/><postcode/><plaats/><land/><telefoonnummer/><mobiel/>"
            "<faxnummer/><emailadres/><geboortedatum/><geboorteplaats/><geboorteland/><sofinummer/><rol/>"
            "<isaanvrager/><iscontactpersoon/><ishouder/><volmachtnr/><isrechtspersoon/><status/>"
            "<prob_bescheiden/><doecontrole/><checkart8/><checkdatum/><check_oudmacht/><check_voogdij/>"
            "<check_curatele/><check_politie/><check_justitie/><vergverleend/><reden/></leidinggevende>");
    // Leaves the switch for the return below, which also serves a value outside the enumeration.
    case impBedrijf: break;
    }
    return QStringLiteral(
        "<bedrijf><bedrijfid/><naam/><handelsnaam/><straatnaam/><straatnummer/><straatletter/><straat/>"
        "<postcode/><postbusnummer/><plaats/><telefoonnummer/><faxnummer/><stadsdeel/><stadsdeelcode/>"
        "<stadsdeelnr/><emailadres/><beschrijving/><webpagina/><kvknummer/><kvkinschrijfdatum/><aanvraagnaam/"
        ">"
        "<kadaster/><ondernemingsvorm/><soort/><ondernemingstype/><rechtsvorm/><checkbibob/><bestregakkoord/>"
        "<bijzonderheden/><doe_integratie/></bedrijf>");
}

// The three read modes ask the host for the dataset and any other mode hands it over. A callback
// that is not set leaves the item's value as it was.
TInterfaceRequest TInterfaceYOLComm::Run(TGroup*)
{
    if (!FData) {
        UserInteraction().ShowError(QStringLiteral("Internal error, InterfaceYOL '") + FName +
                                    QStringLiteral("' has no data!"));
        return irPass;
    }
    if (FData->Status() == dsInterfacedPass)
        return irPass;
    if (IsGraphItem(FData)) {
        if (FRWtype == rwRead || FRWtype == rwReadOnce || FRWtype == rwReadFirst) {
            if (FOnReadYolComm) {
                // Starts empty, so a callback that fills in nothing empties the item.
                QString result;
                FOnReadYolComm(this, FBron, FElements, result);
                FData->SetValue(result);
            }
        } else if (FOnWriteYolComm) {
            // A write passes the dataset itself where a read passes the element path.
            FOnWriteYolComm(this, FBron, FData->Value());
        }
    } else {
        UserInteraction().ShowError(QStringLiteral("TInterfaceYOLComm.RunSingle : not implemented"));
    }
    // Reached after an error message too, so the same item does not raise the message again on a
    // next pass.
    FData->SetStatus(dsInterfacedPass);
    FData->SetEditedValue(FData->Value());
    return irPass;
}

void RegisterYOLHandlers(TQorEngine& Engine, TInterfaceStringYOL* Yol, TInterfaceYOLComm* YolComm)
{
    Engine.ModGroups()->RegisterHandler(QStringLiteral("fixed"), Yol);
    Engine.ModGroups()->RegisterHandler(QStringLiteral("fixed"), YolComm);
}
