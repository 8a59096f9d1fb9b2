/*
 * Runs one outside request from start to finish: its steps execute inside a guard, and the outcome
 * is a commit or a stored list of reasons. VoerVerwerkingUit drives the order, while the steps
 * passed to it work on shared fields such as FSubjectID, FBetrokkenen and FBijlages. Steps report
 * trouble by adding to FParkeerRedenen or by throwing Exception, and an empty list is what counts
 * as success. BeeindigVerwerking then commits, or rolls back and parks. VerwerkAanvraagAlgemeen
 * has to come before VerwerkBijlages, which uses the case key it sets.
 */
#include "desk/couplings/intake/uExternAanvraagRequest.h"

#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "common/Clock.h"
#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "domain/dmData.h"
#include "domain/uCouplingServices.h"

#include <QDateTime>

namespace {

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

QVariant DatumWaarde(TDateTime Datum)
{
    return DateTimeToQDateTime(Datum);
}

// An empty text travels as NULL, the way the database layer stores empty texts.
QVariant Tekst(const QString& Waarde)
{
    // A QVariant built from a metatype alone is null but still typed as QString, so the parameter
    // keeps its text type.
    return Waarde.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(Waarde);
}

// Gives -1 for an empty or non-numeric text: " 12 " becomes 12, "" and "12a" become -1.
int GetalOfMinEen(const QString& Tekst)
{
    return StrToIntDef(Tekst.trimmed(), -1);
}

// The locks of a run are taken inside its transaction, and given back when it ends.
class TLockCommitUit {
public:
    explicit TLockCommitUit(TmodData& Data) : FData(Data), FOud(Data.LockCommit())
    {
        Data.SetLockCommit(false);
    }
    // Puts back the value found at construction on every way out, exceptions included, so a caller
    // that had already switched it off keeps it off.
    ~TLockCommitUit() { FData.SetLockCommit(FOud); }
    TLockCommitUit(const TLockCommitUit&) = delete;
    TLockCommitUit& operator=(const TLockCommitUit&) = delete;

private:
    TmodData& FData;
    bool FOud;
};

} // namespace

TExternAanvraagRequest::TExternAanvraagRequest(TmodData& AData) : FData(AData)
{
    FFormatSettings.DateSeparator = u'-';
    FFormatSettings.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    FFormatSettings.TimeSeparator = u':';
    // Short and long time share one pattern without seconds or a leading zero for the hour:
    // 09:05:30 is written as 9:05.
    FFormatSettings.ShortTimeFormat = QStringLiteral("h:mm");
    FFormatSettings.LongTimeFormat = QStringLiteral("h:mm");
}

TExternAanvraagRequest::~TExternAanvraagRequest() = default;

TOraBaseDatabase& TExternAanvraagRequest::Db() const
{
    return FData.Db();
}

// Adding a reason does not stop the steps, so one run can collect several. A single entry is
// enough to make BeeindigVerwerking roll back and park instead of commit.
void TExternAanvraagRequest::AddParkeerReden(const QString& Melding, TParkeerCategorie Categorie)
{
    Log().AddLog(ltStandard, QStringLiteral("Reden om te parkeren: ") + Melding);
    FParkeerRedenen.push_back(std::make_unique<TParkeerReden>(Melding, Categorie));
}

void TExternAanvraagRequest::VerwerkAanvraagAlgemeen(xmlDocPtr Request, const QString& SoapMsg,
                                                     TDateTime Aanvraagdatum, bool IsZsDmsAanvraag)
{
    Debug(Format(QStringLiteral("TExternAanvraagRequest.VerwerkAanvraagAlgemeen(IsZsDmsAanvraag: %s)"),
                 BoolToTrueFalse(IsZsDmsAanvraag)));
    FAanvraagDatum = Aanvraagdatum;
    FRequest = Request;
    // Emptied first, so a lookup that finds nothing cannot leave the key of an earlier message in
    // place.
    FExterneZaaksleutel.clear();
    // Matching on local-name() makes the query independent of the namespace prefixes in the
    // message. The parentheses around the path make [1] pick the first match of the whole
    // document; without them it would pick one per parent element.
    if (IsZsDmsAanvraag)
        GetNodeTextQry(Request,
                       QStringLiteral("(//*[local-name()='object']/*[local-name()='identificatie'])[1]"),
                       FExterneZaaksleutel);
    else
        GetNodeText(Request, QStringLiteral("zaakid"), FExterneZaaksleutel);
    Debug(QStringLiteral("FExterneZaaksleutel: ") + FExterneZaaksleutel);
    // Comes last, so that RegistreerSoapMsg can already rely on the date, the message and the case
    // key. On a retry the message is in the document system already.
    if (!FIsRetry)
        RegistreerSoapMsg(SoapMsg);
}

// Reads the stored XML of one person, cuts the texts to length and inserts one row, then updates
// the register subscription where that applies. BSN is only the key into FBetrokkenen; the number
// written to the row comes from the XML itself. Errors are thrown as Exception, which
// VoerVerwerkingUit turns into a reason to park when this runs as one of its steps.
int TExternAanvraagRequest::PersoonXmlToDb(const QString& BSN, const QString& Email,
                                           const QString& Telefoonnummer, bool IsSubpersoon,
                                           bool IsZsDmsAanvraag, bool IsRechtspersoon)
{
    Debug(Format(QStringLiteral("TExternAanvraagRequest.PersoonXmlToDb(BSN: %s; IsSubpersoon: %s; "
                                "IsZsDmsAanvraag: %s; IsRechtspersoon: %s)"),
                 BSN, BoolToTrueFalse(IsSubpersoon), BoolToTrueFalse(IsZsDmsAanvraag),
                 BoolToTrueFalse(IsRechtspersoon)));
    const auto gevonden = FBetrokkenen.constFind(BSN);
    if (gevonden == FBetrokkenen.cend())
        throw Exception(Format(QStringLiteral("Persoon met bsn %s zit niet in FBetrokkenen."), BSN));
    const TXmlDocPtr doc = ParseYolXml(*gevonden);
    if (!doc)
        throw Exception(
            Format(QStringLiteral("Persoon met bsn %s: de gegevens uit GBA zijn geen XML."), BSN));
    auto waarde = [&](const char* Naam) {
        QString tekst;
        GetNodeText(doc.get(), QString::fromLatin1(Naam), tekst);
        return tekst;
    };

    TOraBaseDatabase& db = Db();
    QString naam, plaats, sofinummer, sleutelGBA, geboorteland, geboorteplaats, geslacht, geslachtsnaam,
        tussenvoegsel, voorletters, voornamen, huisletter, cijfers, letters, postcode, straatnaam, straat,
        email, telefoon;
    TDateTime geboortedatum = 0;
    TDateTime vertrek = 0;
    // For a natural person -1 is what gets stored when the number is missing or unreadable; these
    // two columns do not get NULL.
    int huisnummer = -1;
    int geheim = -1;
    if (IsRechtspersoon) {
        // The left() cuts here and below bound the length of the texts before they reach the
        // INSERT; shorter texts pass unchanged.
        naam = waarde("statutaireNaam").left(100);
        plaats = FData.VertaalPlaats(waarde("woonplaatsnaam")).left(50);
    } else {
        sofinummer = waarde("sofinummer");
        // XML without a sofinummer counts as a person the register does not know, so the run stops
        // here before any row is written for this person.
        if (sofinummer.isEmpty())
            throw Exception(Format(QStringLiteral("Persoon met bsn %s zit niet in GBA."), BSN));
        geboortedatum = GetNodeDate(doc.get(), QStringLiteral("geboortedatum"));
        vertrek = GetNodeDate(doc.get(), QStringLiteral("datumvertrekuitnederland"));
        geboorteland = FData.VertaalLand(waarde("geboorteland")).left(50);
        geboorteplaats = FData.VertaalPlaats(waarde("geboorteplaats")).left(50);
        geslacht = waarde("geslacht");
        geslachtsnaam = waarde("geslachtsnaam").left(50);
        tussenvoegsel = waarde("tussenvoegsel").left(20);
        voorletters = waarde("voorletters").left(10);
        voornamen = waarde("voornamen").left(50);
        huisletter = waarde("huisletter").left(10);
        huisnummer = GetalOfMinEen(waarde("huisnummer"));
        geheim = GetalOfMinEen(waarde("indicatieGeheim"));
        // Fills three results at once: the digits, the letters and the whole postcode. PERSOON
        // stores only the whole, SUBPERSOON stores the parts as well.
        NormalizePostcodeString(waarde("postcode"), cijfers, letters, postcode, false, false);
        straatnaam = waarde("straatnaam").left(50);
        straat = MakeStraat(straatnaam, huisnummer, huisletter, false);
        plaats = FData.VertaalPlaats(waarde("woonplaatsnaam")).left(50);
        sleutelGBA = waarde("sleutelVerzendend");
        // For ZS-DMS the contact details come from the person's own XML and the Email and
        // Telefoonnummer arguments are ignored; for the front office it is the other way round.
        email = (IsZsDmsAanvraag ? waarde("email") : Email).left(80);
        telefoon = (IsZsDmsAanvraag ? waarde("telefoonNummer") : Telefoonnummer).left(15);
    }

    // Holds the parameters that the SUBPERSOON insert and the natural person's PERSOON insert have
    // in common; each branch appends what it needs besides. A new column for both goes in here and
    // in both statements.
    TSqlParams params = {{QStringLiteral("voorletters"), Tekst(voorletters)},
                         {QStringLiteral("voornaam"), Tekst(voornamen)},
                         {QStringLiteral("tussenvoegsel"), Tekst(tussenvoegsel)},
                         {QStringLiteral("achternaam"), Tekst(geslachtsnaam)},
                         {QStringLiteral("straat"), Tekst(straat)},
                         {QStringLiteral("straatnaam"), Tekst(straatnaam)},
                         {QStringLiteral("straatnummer"), huisnummer},
                         {QStringLiteral("straatletter"), Tekst(huisletter)},
                         {QStringLiteral("postcode"), Tekst(postcode)},
                         {QStringLiteral("plaats"), Tekst(plaats)},
                         {QStringLiteral("telefoon"), Tekst(telefoon)},
                         {QStringLiteral("geboortedatum"), DatumWaarde(geboortedatum)},
                         {QStringLiteral("bsn"), Tekst(sofinummer)},
                         {QStringLiteral("geboorteplaats"), Tekst(geboorteplaats)},
                         {QStringLiteral("geslacht"), Tekst(geslacht)},
                         {QStringLiteral("geboorteland"), Tekst(geboorteland)},
                         {QStringLiteral("email"), Tekst(email)},
                         {QStringLiteral("geheim"), geheim},
                         {QStringLiteral("vertrek"), DatumWaarde(vertrek)}};
    int id = -1;
    if (IsSubpersoon) {
        // FSubjectID starts at -1, so the subject must be known before a subpersoon is made.
        // Testing this ahead of GetAnyID avoids drawing an id for a row that will not be written.
        if (FSubjectID < 0)
            throw Exception(QStringLiteral("Geen subjectid om subpersoon mee te maken."));
        id = db.GetAnyID(QStringLiteral("gen_subpersoonid"));
        params.append({QStringLiteral("id"), id});
        params.append({QStringLiteral("subject"), FSubjectID});
        params.append({QStringLiteral("postcodecijfer"), Tekst(cijfers)});
        params.append({QStringLiteral("postcodeletter"), Tekst(letters)});
        db.ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO SUBPERSOON (SUBPERSOONID, SUBJECTNR, VOORLETTERS, VOORNAAM, TUSSENVOEGSEL, "
                "ACHTERNAAM, STRAAT, STRAATNAAM, STRAATNUMMER, STRAATLETTER, POSTCODE, POSTCODECIJFER, "
                "POSTCODELETTER, PLAATS, LAND, MOBIELNUMMER, FAXNUMMER, TELEFOONNUMMER, GEBOORTEDATUM, "
                "BSNUMMER, GEBOORTEPLAATS, GESLACHT, GEBOORTELAND, EMAILADRES, INDICATIEGEHEIM, "
                "DATUMVERTREKUITNEDERLAND) VALUES (:id, :subject, :voorletters, :voornaam, "
                ":tussenvoegsel, :achternaam, :straat, :straatnaam, :straatnummer, :straatletter, "
                ":postcode, :postcodecijfer, :postcodeletter, :plaats, NULL, NULL, NULL, :telefoon, "
                ":geboortedatum, :bsn, :geboorteplaats, :geslacht, :geboorteland, :email, :geheim, "
                ":vertrek)"),
            params);
    } else if (IsRechtspersoon) {
        id = db.GetAnyID(QStringLiteral("gen_persoonid"));
        // A legal person has just a name and a place, so this insert passes its own short
        // parameter list and leaves the shared one unused.
        db.ExecuteSQLStatement(
            QStringLiteral("INSERT INTO PERSOON (PERSOONID, NAAM, PLAATS, ISRECHTSPERSOON, "
                           "RECHTSPERSOONNR) VALUES (:id, :naam, :plaats, 1, -1)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("naam"), Tekst(naam)},
             {QStringLiteral("plaats"), Tekst(plaats)}});
    } else {
        id = db.GetAnyID(QStringLiteral("gen_persoonid"));
        params.append({QStringLiteral("id"), id});
        db.ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO PERSOON (PERSOONID, TITEL, VOORLETTERS, VOORNAAM, TUSSENVOEGSEL, ACHTERNAAM, "
                "STRAAT, STRAATNAAM, STRAATNUMMER, STRAATLETTER, POSTCODE, PLAATS, LAND, "
                "TELEFOONNUMMER, MOBIEL, FAXNUMMER, GEBOORTEDATUM, SOFINUMMER, GEBOORTEPLAATS, "
                "GESLACHT, GEBOORTELAND, EMAILADRES, ISGEVAARLIJK, VOLMACHTNR, ISRECHTSPERSOON, "
                "RECHTSPERSOONNR, INDICATIEGEHEIM, DATUMVERTREKUITNEDERLAND) VALUES (:id, NULL, "
                ":voorletters, :voornaam, :tussenvoegsel, :achternaam, :straat, :straatnaam, "
                ":straatnummer, :straatletter, :postcode, :plaats, NULL, :telefoon, NULL, NULL, "
                ":geboortedatum, :bsn, :geboorteplaats, :geslacht, :geboorteland, :email, 0, -1, 0, "
                "-1, :geheim, :vertrek)"),
            params);
    }

    // sleutelGBA is filled only for a natural person, so a legal person always ends in the else
    // branch. BeeindigVerwerking calls VerwerkAbonnementenUpdates under the same setting, once the
    // run has been committed.
    if (FData.Ini().InstellingIsJa(db, QStringLiteral("gba_service_aan"), FHuidigGebied) &&
        !sleutelGBA.isEmpty()) {
        Log().AddLog(ltStandard, QStringLiteral("Update abonnement."));
        CouplingServices().StUFbg->CheckAndUpdatePersoonAbonnement(sofinummer, sleutelGBA, FHuidigGebied,
                                                                   false, QString());
    } else {
        Log().AddLog(ltStandard,
                     QStringLiteral("Abonnement wordt niet geüpdatet. SleutelGBA: ") + sleutelGBA);
    }
    Debug(Format(QStringLiteral("TExternAanvraagRequest.PersoonXmlToDb: %d"), id));
    return id;
}

void TExternAanvraagRequest::SetRol(int PersoonID, int Rol)
{
    // Only the keys are used, because the mapped info may be null. With no requested product types
    // nothing is written.
    for (const auto& [produkttype, info] : FAangevraagdeProduktTypes)
        SetRol(PersoonID, Rol, int(produkttype));
}

void TExternAanvraagRequest::SetRol(int PersoonID, int Rol, int ProdukttypeNr)
{
    FData.AddRolPersoon(Rol, PersoonID, ProdukttypeNr, FSubjectID, Now());
}

void TExternAanvraagRequest::InsertKansspelautomaten()
{
    Debug(Format(QStringLiteral("TExternAanvraagRequest.InsertKansspelautomaten: %d"), FAantalKans));
    // Writes one row per machine: an FAantalKans of 3 gives three rows with their own ids and the
    // same business and operator, and 0 gives none. FBedrijfID and FExploitantID must be set
    // beforehand, since they are bound as they stand.
    for (int i = 0; i < FAantalKans; ++i) {
        const int id = Db().GetAnyID(QStringLiteral("GEN_SPEELAUTOID"));
        Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO SPEELAUTO (SPEELAUTOID, SPEELAUTOTYPENR, BEDRIJFNR, "
                           "EXPLOITANTNR) VALUES (:id, 1, :bedrijf, :exploitant)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("bedrijf"), FBedrijfID},
             {QStringLiteral("exploitant"), FExploitantID}});
    }
}

void TExternAanvraagRequest::RaiseSubjectLockedException(const QString& AndereGebruiker)
{
    Log().AddLog(ltStandard,
                 QStringLiteral("TExternAanvraagRequest.RaiseSubjectLockedException(AndereGebruiker: %1)")
                     .arg(AndereGebruiker));
    const QString subject = FData.GetSubjectNaam(FSubjectID);
    // Goes from login name to user id to the name GetGebruikerNaam gives, because the comparison
    // below needs the holder's name in that same form.
    const QString ostrel =
        FData.GetGebruikerNaam(FData.GetGebruikerIDByInlogNaam(QStringLiteral("frontoffice")));
    if (AndereGebruiker == ostrel)
        throw Exception(
            Format(QStringLiteral("De aanvraag wordt waarschijnlijk door een andere Ostrel verwerkt "
                                  "(het subject %s is in gebruik door %s)."),
                   subject, AndereGebruiker));
    throw Exception(
        Format(QStringLiteral("Het subject %s is in gebruik door %s."), subject, AndereGebruiker));
}

void TExternAanvraagRequest::VergrendelSubject()
{
    QString ander;
    if (!FData.LockSubject(FSubjectID, ander))
        RaiseSubjectLockedException(ander);
    // Reached only when the lock was obtained, as RaiseSubjectLockedException does not return.
    // BeeindigVerwerking unlocks on the strength of this flag, so a lock held by somebody else is
    // left alone.
    FSubjectVergrendeld = true;
}

void TExternAanvraagRequest::VerwerkBijlages()
{
    Debug(Format(QStringLiteral("TExternAanvraagRequest.VerwerkBijlages: %d"), int(FBijlages.size())));
    // The first attachment that throws ends the loop. Inside VoerVerwerkingUit that parks the
    // whole request, and the rollback takes back the database writes for the attachments before
    // it.
    for (auto& [functie, document] : FBijlages) {
        Debug(QStringLiteral("Bijlage: ") + functie);
        // The run's own case decides subject, area and product type.
        document->FZaakIdentificatie = FExterneZaaksleutel;
        document->AddToDb(-1, -1, -1);
    }
}

// Lets the engine's own writer produce a complete model with a single export node, then cuts that
// node out of the text. This way the escaping and layout remain the writer's concern.
QString TExternAanvraagRequest::GetDatumNode(const QString& Opening, const QString& Sluiting, TDateTime Van,
                                             TDateTime Tot, const QString& Bouw)
{
    auto datum = [](TDateTime D) { return FormatDateTime(QStringLiteral("dd-mm-yyyy"), D); };
    TVarModel model;
    model.SetName(QStringLiteral("datumnode"));
    model.AddGraph(QStringLiteral("datumnode"), tsNormal, tvVisible, 0);
    model.AddNode(QStringLiteral("export"));
    // A range of 1 to 3 March 2024 gives "01-03-2024 t/m 03-03-2024", and equal values give just
    // "01-03-2024". The comparison includes the time of day, so pass the same moment twice for a
    // single date.
    model.AddData(QStringLiteral("datum"),
                  Van == Tot ? datum(Van) : Format(QStringLiteral("%s t/m %s"), datum(Van), datum(Tot)));
    model.AddData(QStringLiteral("opening"), Opening);
    model.AddData(QStringLiteral("sluiting"), Sluiting);
    model.AddData(QStringLiteral("tm"), datum(Tot));
    model.AddData(QStringLiteral("van"), datum(Van));
    // The two entries go together: without Bouw the node has neither, with it beschrijving is
    // present but empty.
    if (!Bouw.isEmpty()) {
        model.AddData(QStringLiteral("bouw"), Bouw);
        model.AddData(QStringLiteral("beschrijving"), QString());
    }
    const QString tekst = VarModelToString(&model);
    const QString begin = QStringLiteral("<node name=\"export\">");
    const QString eind = QStringLiteral("</node>");
    const qsizetype b = tekst.indexOf(begin);
    // Searching from the end skips closing tags of nested nodes. With the opening tag at 100 and
    // the last closing tag at 250, the length is 250 + 7 - 100 = 157, which ends just after that
    // tag.
    const qsizetype e = tekst.lastIndexOf(eind);
    return tekst.mid(b, e + eind.size() - b);
}

bool TExternAanvraagRequest::VoerVerwerkingUit(const QString& Operatie, bool CommitEerst,
                                               const std::function<void()>& Stappen)
{
    Log().AddLog(ltStandard, Format(QStringLiteral("%s: begin van de verwerking."), Operatie));
    if (CommitEerst)
        Db().CommitRetaining();
    else
        Db().Refresh();
    // Reset so that Geparkeerd() speaks of this run. FParkeerRedenen is not emptied, so a reason
    // added before the call still counts and leads to parking.
    FGeparkeerd = false;
    // Lives until the function returns, so it also covers the steps' locks up to the commit or
    // rollback in BeeindigVerwerking. If locking committed by itself, it would make half of a run
    // permanent and the rollback could no longer undo it.
    const TLockCommitUit lockCommit(FData);
    // The programs never change a setting: one request reads each from its first look-up.
    const TVasteInstellingen instellingen(FData.Ini());
    // The inner guard turns an Exception into a reason and lets the run go on to its normal end.
    // The outer one sees everything else, including a failure while that reason is being added,
    // and rolls back before passing it on.
    try {
        try {
            Stappen();
        } catch (const Exception& e) {
            AddParkeerReden(Format(QStringLiteral("Fout in %s: %s"), Operatie, e.Message()), cPrkException);
        }
    } catch (...) {
        EindeZonderUitkomst();
        throw;
    }
    BeeindigVerwerking();
    // Read after BeeindigVerwerking on purpose: a failing commit adds a reason there, so steps
    // that went well can still give false.
    return FParkeerRedenen.empty();
}

bool TExternAanvraagRequest::VoerRetryUit(const QString& EDocsID, const std::function<bool()>& Normaal)
{
    // Both fields must be set before Normaal runs. The flag keeps VerwerkAanvraagAlgemeen from
    // storing the message again, and the document id ends up in the new parked row if the retry
    // fails too.
    FIsRetry = true;
    FSoapExternDocID = EDocsID;
    return Normaal();
}

void TExternAanvraagRequest::EindeZonderUitkomst()
{
    Log().AddLog(ltError,
                 QStringLiteral("Verwerking aanvraag afgebroken; niets van deze aanvraag is bewaard."));
    // A failing rollback is only logged, because an exception leaving this method would replace
    // the one VoerVerwerkingUit is about to rethrow.
    try {
        Db().RollbackRetaining();
    } catch (const std::exception& e) {
        Log().AddLog(ltError, QStringLiteral("Terugdraaien mislukt: ") + QString::fromUtf8(e.what()));
    }
    FSubjectVergrendeld = false;
}

// Tries to commit a clean run and falls back to parking when there are reasons or when the commit
// itself fails. The outcome is held in gelukt and FGeparkeerd, and at most one of them becomes
// true.
void TExternAanvraagRequest::BeeindigVerwerking()
{
    bool gelukt = false;
    if (FParkeerRedenen.empty()) {
        try {
            // Clearing the subject's message, the caller's extra work and the unlock all precede
            // the commit, so they become final together with the run. An Exception from one of
            // them, or from the commit, leaves gelukt false and leads to parking.
            FData.UpdateSubjectMelding(FSubjectID, QString());
            if (FBijCommit)
                FBijCommit();
            if (FSubjectVergrendeld)
                FData.UnLockSubject(FSubjectID, false);
            Db().CommitRetaining();
            gelukt = true;
        } catch (const Exception& e) {
            // Makes sure the list is not empty when a clean run fails this late, so the parked
            // request carries at least this reason.
            AddParkeerReden(QStringLiteral("Fout in BeeindigVerwerking: ") + e.Message(), cPrkException);
        }
    }
    if (!gelukt) {
        Log().AddLog(ltStandard, QStringLiteral("Moet aanvraag parkeren."));
        // The run's writes go, its locks with them (they were taken in this transaction).
        Db().RollbackRetaining();
        // Must follow the rollback: the parking rows are then the only pending work, and the
        // commit below cannot save leftovers of the failed run.
        if (ParkeerAanvraag(Db(), FExterneZaaksleutel, FSoapExternDocID, FFoBerichtID, FParkeerRedenen,
                            FAanvraagDatum)) {
            try {
                // Can be the second call in one run: if the commit after clean steps failed, the
                // first call's writes were rolled back. The work given to SetBijCommit must
                // therefore bear being repeated.
                if (FBijCommit)
                    FBijCommit();
                Db().CommitRetaining();
                FGeparkeerd = true;
            } catch (const Exception& e) {
                Log().AddLog(ltError,
                             QStringLiteral("Parkeren aanvraag mislukt. Foutmelding:\n") + e.Message());
            }
        }
        // Covers both a ParkeerAanvraag that returned false and an Exception from the commit, so
        // that half-written parking rows do not stay behind in the open transaction.
        if (!FGeparkeerd) {
            Db().RollbackRetaining();
            Log().AddLog(ltError, QStringLiteral("De aanvraag is niet geparkeerd; er is niets van bewaard."));
        }
    }
    FSubjectVergrendeld = false;
    // Runs only after the request is committed, and in a transaction of its own. An Exception here
    // is logged and rolled back without touching the stored request or adding a reason, so the
    // result of the run stays a success.
    if (gelukt && FData.Ini().InstellingIsJa(Db(), QStringLiteral("gba_service_aan"), FHuidigGebied)) {
        try {
            CouplingServices().StUFbg->VerwerkAbonnementenUpdates();
            Db().CommitRetaining();
        } catch (const Exception& e) {
            Log().AddLog(ltError, QStringLiteral("Versturen abonnementen mislukt: ") + e.Message());
            Db().RollbackRetaining();
        }
    }
    Log().AddLog(ltStandard, QStringLiteral("Verwerking aanvraag klaar."));
}
