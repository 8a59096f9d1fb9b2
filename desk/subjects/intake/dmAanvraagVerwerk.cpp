// The processing of an intake: find, revive or create the company or subperson with its
// subject, register the outside case, start a process with a case per product and write the
// subject's and the applicant's data. Nothing here commits: the caller decides.
#include "common/Clock.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/uLog.h"
#include "common/uYolUtil.h"
#include "database/uSchema.h"
#include "desk/couplings/clients/uZakenmagazijnClient.h"
#include "desk/couplings/clients/ueDocsClient.h"
#include "desk/subjects/intake/dmAanvraag.h"
#include "domain/dmData.h"
#include "domain/dmHistory.h"
#include "domain/dmProcesControl.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace {

// Passed to QorAssert in InsertProces as the place of a failed check.
const QString Unit = QStringLiteral("uAanvraag");
// Both terms are in hours. Users divide by 24.0 before adding them to a TDateTime, which counts
// days: 1344 / 24.0 = 56 days, 1008 / 24.0 = 42 days.
constexpr int WijzigingTermijnUren = 1344; // 56 days
constexpr int KorteTermijnUren = 1008;     // 42 days
constexpr int RolAanvrager = 0;
constexpr int RolContactpersoon = 1;
constexpr int RolBetrokkene = 4;

QString Bool(bool Value)
{
    return Value ? QStringLiteral("true") : QStringLiteral("false");
}

void Debug(const QString& Text)
{
    Log().AddLog(ltDebug, Text);
}

// A date-time value as the database takes it: bound, to the minute.
QVariant SqlDatum(TDateTime Value)
{
    // A TDateTime is a fraction of days, so whole minutes are found by rounding Value * 1440. It
    // rounds to the nearest minute, not down: 10:09:45 becomes 10:10, and 23:59:45 becomes 00:00
    // of the next day.
    const double minuten = std::round(Value * 24.0 * 60.0);
    return DateTimeToQDateTime(minuten / (24.0 * 60.0));
}

// House number for a nullable column. Text that is no number, and 0 as well, becomes a null that
// still carries the int type, so that the binding knows its type. "12" gives 12, "0" gives null.
QVariant HuisnummerOfNull(const QString& Tekst)
{
    int nummer = 0;
    if (!TryStrToInt(Trim(Tekst), nummer) || nummer == 0)
        return QVariant(QMetaType::fromType<int>());
    return nummer;
}

// Differs from HuisnummerOfNull in that a typed 0 stays 0 and the caller picks the fallback: 0 for
// building a street line, -1 for the stored postal house number.
int NummerOf(const QString& Tekst, int Anders)
{
    int nummer = 0;
    return TryStrToInt(Trim(Tekst), nummer) ? nummer : Anders;
}

QString Param(const char* Naam)
{
    return QString::fromLatin1(Naam);
}

// Texts bound to "COLUMN = :name" places are cut to the width of their column, so that a long
// entry never makes the server refuse the statement.
TSqlParams PasAan(const QString& Tabel, const QString& Sets, TSqlParams Params)
{
    // A table that the schema does not know gets its values back uncut.
    const TSchemaTable* tabel = Schema().Table(Tabel);
    if (!tabel)
        return Params;
    // Each match pairs a column with its parameter: "GESLACHT = :g" captures GESLACHT and g. Only
    // this plain form is recognised; a value wrapped in an SQL function in the SET text would not
    // be cut. The expression is static, so it is compiled once.
    static const QRegularExpression plaats(QStringLiteral("(\\w+)\\s*=\\s*:(\\w+)"));
    for (auto it = plaats.globalMatch(Sets); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const TSchemaColumn* kolom = tabel->Column(m.captured(1));
        // Numbers, dates, unknown columns and text columns without a known width are left alone.
        if (!kolom || kolom->Kind != skText || kolom->Width <= 0)
            continue;
        // Params is a copy, so the caller's list keeps its full texts. Only QString values are
        // shortened. A parameter used for two columns is cut for both and ends at the smaller
        // width: with widths 80 and 50, a text of 60 characters ends as 50.
        for (auto& [naam, waarde] : Params)
            if (naam == m.captured(2) && waarde.typeId() == QMetaType::QString)
                waarde = waarde.toString().left(kolom->Width);
    }
    return Params;
}

// An UPDATE of one table whose texts fit their columns.
void Wijzig(TOraBaseDatabase& Db, const QString& Tabel, const QString& Sets, const QString& Where,
            const TSqlParams& Params)
{
    // Table, Sets and Where are joined into the statement as text, so values belong in Params.
    // PasAan sees only Sets, which means a parameter used in Where alone is never shortened.
    Db.ExecuteSQLStatement(QStringLiteral("UPDATE ") + Tabel + QStringLiteral(" SET ") + Sets +
                               QStringLiteral(" WHERE ") + Where,
                           PasAan(Tabel, Sets, Params));
}

} // namespace

// Returns the id of the BEDRIJF or SUBPERSOON row and leaves SubjectId on its subject. The order
// matters: first the row and subject, then the outside case key, then a process per checked
// product, and last the data, because each step uses what the one before it set.
int TmodAanvraag::VerwerkAanvraag()
{
    Debug(QStringLiteral("TfrmAanvraag.VerwerkAanvraag"));
    // A front-office request is checked again here, since no form has kept cmdOK up to date. The
    // exception comes before the first write to the database. The desk path only needs its letter
    // heading computed.
    if (NavRequestFrontOffice) {
        Refresh();
        if (!cmdOK.Enabled)
            throw Exception(QStringLiteral("Aanvraag incorrect: cmdOK staat uit."));
    } else
        BerekenBriefhoofd();
    if (IsEvenement())
        chkKeepInfo.Checked = false;

    TOraBaseDatabase& db = FData.Db();
    QString soort;
    int id = -1;
    int gevondenSubject = -1;
    switch (rgSubject.ItemIndex) {
    case asPersoon:
        soort = QStringLiteral("SUBPERSOON");
        // A person whose subject is already known is taken by that subject. Without one, the
        // address decides, and the lookup also fills gevondenSubject.
        if (SubjectId == -1)
            id = FData.GetBedrijfOrSubpersoonByAdres(txtStraatNaam.Text, txtStraatNummer.Text,
                                                     txtStraatLetter.Text, soort, gevondenSubject, true);
        else {
            id = FData.GetSubPersoonIDFromSubjectID(SubjectId);
            gevondenSubject = SubjectId;
        }
        break;
    // An event skips the address lookup, so id stays -1 and CreateRow makes a new company and
    // subject each time, even at an address that already has one.
    case asEvenement: soort = QStringLiteral("BEDRIJF"); break;
    default:
        // Companies, and also an unset choice, are looked up by address even when SubjectId
        // already has a value; the subject found there replaces it further on.
        soort = QStringLiteral("BEDRIJF");
        id = FData.GetBedrijfOrSubpersoonByAdres(txtStraatNaam.Text, txtStraatNummer.Text,
                                                 txtStraatLetter.Text, soort, gevondenSubject, true);
    }

    bool isNew = false;
    // CreateRow fills both id and SubjectId. An existing row takes the other branch, where
    // SubjectId must be set first because everything after it works on that member.
    if (id <= 0) {
        CreateRow(soort, id);
        isNew = true;
    } else {
        SubjectId = gevondenSubject;
        const TSqlParams s = {{Param("s"), SubjectId}};
        // Brings back a subject that was marked as deleted, so that the new application can use
        // it.
        db.ExecuteSQLStatement(QStringLiteral("UPDATE SUBJECT SET DELETED = 0 WHERE SUBJECTID = :s"), s);
        // Only a subject that is not already in an application starts afresh, with its document
        // approvals emptied. While ISINAANVRAAG is 1, a further product joins the running
        // application and the data entered so far is kept.
        if (db.GetInteger(QStringLiteral("SELECT ISINAANVRAAG FROM SUBJECT WHERE SUBJECTID = :s"), s, 0) !=
            1) {
            db.ExecuteSQLStatement(QStringLiteral("UPDATE BESCHDN SET ISOK = NULL WHERE SUBJECTNR = :s"), s);
            // Old company data is cleared unless the user chose to keep it or the intake is for
            // AlleenAanwezigheid. The company tables go by company id, DeletePersonen further down
            // by subject id.
            if (!chkKeepInfo.Checked && soort == QLatin1String("BEDRIJF") && !AlleenAanwezigheid) {
                const TSqlParams b = {{Param("b"), id}};
                // The terrace hours must go before the terraces: their DELETE finds its rows
                // through TERRAS, and with TERRAS emptied first it would match nothing and leave
                // the hours behind.
                for (const char* sql : {"Delete from LOKALITEIT where bedrijfnr = :b",
                                        "Delete from SPEELAUTO where bedrijfnr = :b",
                                        "Delete from HANDHAVING where bedrijfnr = :b",
                                        "Delete from BEDRIJFOPTIJDEN where bedrijfnr = :b",
                                        "Delete from SCHENKTIJDEN where bedrijfnr = :b",
                                        "DELETE FROM TERRASOPTIJDEN WHERE TERRASNR IN (SELECT TERRASID FROM "
                                        "TERRAS WHERE BEDRIJFNR = "
                                        ":b)",
                                        "Delete from TERRAS where bedrijfnr = :b"})
                    db.ExecuteSQLStatement(QString::fromLatin1(sql), b);
                FData.DeletePersonen(SubjectId);
            }
        }
    }

    QString signaal;
    // A front-office request brings its own VmrkZaaksleutel and marks each started process with a
    // signal. A desk intake gets its key from RegistreerExterneZaak, which must run before
    // InsertProces stores that key on the new cases.
    if (NavRequestFrontOffice)
        signaal = QStringLiteral("aanvraag_via_fo");
    else
        RegistreerExterneZaak(soort, id);

    for (const TProdukt& p : Produkten()) {
        const TAanvraagVinkje& v = this->*p.Vinkje;
        if (!v.Checked)
            continue;
        const bool overslaan = NavRequestFrontOffice && p.FoSlaatInvoerOver;
        const QString code = FData.GetF2Code(p.ProduktType, false, overslaan);
        // A checked but disabled box asks only for a look at the case that must already be
        // running; nothing is restarted for it. For Bibob the state of the box does not count and
        // FBibobRunning decides.
        const bool alleenControle = p.ProduktType == cpBibob ? FBibobRunning : !v.Enabled;
        InsertProces(p.ProduktType, code, alleenControle, signaal, false);
    }

    // Comes after the processes, so that the history InsertProces saves is taken before the
    // subject's name, contact details and postal address are overwritten.
    UpdateGegevens(soort, id, SubjectId, isNew);

    if (NavRequestFrontOffice)
        db.ExecuteSQLStatement(
            QStringLiteral("update subject set eigenaar = :e where subjectid = :s"),
            {{Param("e"), FData.GetCurrentGebruikerNaam().left(50)}, {Param("s"), SubjectId}});
    Debug(Format(QStringLiteral("Subjectid: %d; persoon- / bedrijfid: %d"), SubjectId, id));
    return id;
}

// Makes the subject and a bare row, then fills the address in separate updates through Wijzig,
// which cuts the texts to their columns. The type name builds the names used: SUBPERSOON gives
// GEN_SUBPERSOONID, SUBPERSOONID and ACHTERNAAM, while BEDRIJF gives GEN_BEDRIJFID, BEDRIJFID and
// NAAM.
void TmodAanvraag::CreateRow(const QString& SubjectType, int& ID)
{
    TOraBaseDatabase& db = FData.Db();
    const bool bedrijf = SubjectType == QLatin1String("BEDRIJF");
    const QString prefix = bedrijf ? QString() : QStringLiteral("ACHTER");
    ID = db.GetAnyID(Format(QStringLiteral("GEN_%sID"), SubjectType));
    SubjectId = FData.CreateSubject(1);
    db.ExecuteSQLStatement(
        Format(QStringLiteral("INSERT INTO %s (%sID, SUBJECTNR, %sNAAM) VALUES (:id, :s, :n)"), SubjectType,
               SubjectType, prefix),
        {{Param("id"), ID}, {Param("s"), SubjectId}, {Param("n"), QString()}});
    const TSqlParams key = {{Param("id"), ID}};
    // Adds the row's id to its own copy of the parameters, so the name :id is taken and must not
    // be used in Sets.
    const auto update = [&](const QString& Sets, TSqlParams Params) {
        Params.append(key);
        Wijzig(db, SubjectType, Sets, SubjectType + QStringLiteral("ID = :id"), Params);
    };
    // The visiting address is written to this row only at creation; UpdateGegevens does not touch
    // these columns and only sets the street line and place of SUBJECT.
    update(QStringLiteral("STRAATNAAM = :sn, STRAATNUMMER = :nr, STRAATLETTER = :sl"),
           {{Param("sn"), txtStraatNaam.Text},
            {Param("nr"), HuisnummerOfNull(txtStraatNummer.Text)},
            {Param("sl"), txtStraatLetter.Text}});
    // The postcode is kept in halves and as a whole: "1012" and "AB" are also stored as "1012AB".
    update(QStringLiteral("POSTCODECIJFER = :pc, POSTCODELETTER = :pl, POSTCODE = :p, PLAATS = :pa"),
           {{Param("pc"), txtBedrijfPostcodeCijfer.Text},
            {Param("pl"), txtBedrijfPostcodeLetter.Text},
            {Param("p"), txtBedrijfPostcodeCijfer.Text + txtBedrijfPostcodeLetter.Text},
            {Param("pa"), txtPlaats.Text}});
    if (bedrijf) {
        update(QStringLiteral("KADASTER = :k"), {{Param("k"), txtKadaster.Text}});
        // ONDERNEMINGSVORMNR 4 is only a starting value: for a new company UpdateGegevens sets it
        // to 2 for a "slijterij" and to 1 otherwise.
        update(QStringLiteral("RECHTSVORMNR = 1, ONDERNEMINGSVORMNR=4, ONDERNEMINGSTYPENR=4"), {});
    }
}

// Asks the outside case system for a case number and puts it in VmrkZaaksleutel. SubjectId must be
// set, because the client is made for the subject's area. A standard exception is logged and shown
// but not passed on, so the intake goes on without the registration.
void TmodAanvraag::RegistreerExterneZaak(const QString& SubjectType, int ID)
{
    if (!FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("zakenmagazijn_koppeling"), 1))
        return;
    try {
        // Only one of the two is filled: bsn for a subperson, bin from the KvK number and branch
        // for a company.
        QString bin, bsn;
        if (SubjectType == QLatin1String("SUBPERSOON"))
            bsn = FData.GetBsnBySubPersoonID(ID);
        else {
            QString kvk, vestiging;
            FData.GetKvKNummer(ID, kvk, vestiging);
            bin = TmodDataParent::GetBIN(kvk, vestiging);
        }
        TZakenmagazijnClient client(FData, FData.GetGebiedID(SubjectId));
        const TDateTime nu = Now();
        int jaar = 0, maand = 0, dag = 0;
        DecodeDate(nu, jaar, maand, dag);
        // The key is kept from here on, even when one of the calls below throws, and InsertProces
        // then stores it with the new cases.
        VmrkZaaksleutel = client.NieuwZaaknummer(QStringLiteral("YOL"), jaar, maand);
        // One checked event or "overige" box is enough for the short term, whatever else is
        // checked: events together with chkDH still gives 42 days.
        const int uren = chkEvenementen.Checked || chkOverigeVergunningen.Checked ? KorteTermijnUren
                                                                                  : WijzigingTermijnUren;
        const TDateTime gepland = nu + uren / 24.0;
        // Without a bin or bsn there is nobody to register the case for, so CreeerZaak is skipped.
        // The number stays in use and is still offered to eDocs.
        if (!bin.isEmpty() || !bsn.isEmpty())
            client.CreeerZaak(VmrkZaaksleutel, bin, bsn, QStringLiteral("Handmatige aanvraag"), gepland);
        if (FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("edocs_koppeling"), 1) &&
            !VmrkZaaksleutel.isEmpty()) {
            TeDocsClient edocs(FData, 1, FData.GetCurrentGebruikerNaam());
            edocs.RegistreerZaak(VmrkZaaksleutel);
        }
    } catch (const std::exception& E) {
        const QString fout =
            Format(QStringLiteral("Registratie zaak niet gelukt. Oorspronkelijke foutmelding: %s"),
                   QString::fromUtf8(E.what()));
        Log().AddLog(ltError, fout);
        UserInteraction().ShowError(fout);
    }
    Debug(Format(QStringLiteral("FVmrkZaaksleutel: %s"), VmrkZaaksleutel));
}

// Gives one product its process and case. An existing process is reused, and so is its running
// case. With JustCheckLopendZaak no case is written; the running one is only looked up and must
// exist.
void TmodAanvraag::InsertProces(int ProduktTypeNR, const QString& Code, bool JustCheckLopendZaak,
                                const QString& Signal, bool IsWijzigingLeidinggevende)
{
    Debug(Format(
        QStringLiteral("TfrmAanvraag.InsertProces(ProduktTypeNR: %d; Code: '%s'; JustCheckLopendZaak: %s; "
                       "IsWijzigingLeidinggevende: %s; Signal: %s)"),
        ProduktTypeNR, Code, Bool(JustCheckLopendZaak), Bool(IsWijzigingLeidinggevende), Signal));
    Debug(Format(QStringLiteral("FVmrkZaaksleutel: %s"), VmrkZaaksleutel));
    Debug(Format(QStringLiteral("FNavRequestFrontOffice: %s"), Bool(NavRequestFrontOffice)));
    // A front-office key is later compared with the key stored on the case, so an empty one is
    // stopped before anything is written for this product.
    QorAssert(!NavRequestFrontOffice || !VmrkZaaksleutel.isEmpty(),
              QStringLiteral("Geen VmrkZaaksleutel in InsertProces."), Unit);

    TOraBaseDatabase& db = FData.Db();
    int proces = -1;
    // SubjectHeeftProces fills proces when it finds one; a new process is made only when it does
    // not.
    if (!FData.SubjectHeeftProces(SubjectId, ProduktTypeNR, proces))
        proces = FData.InsertProces(true, SubjectId, FData.Gebruikernummer(), ProduktTypeNR, false, 0, false);

    int zaak = -1;
    if (!JustCheckLopendZaak) {
        const QString reden = RedenTekst(IsWijzigingLeidinggevende);
        // -1 stands for no district, both when no line is chosen and when the chosen line has no
        // positive id.
        const int stadsdeel = cbxStadsdeel.SelectedId() > 0 ? cbxStadsdeel.SelectedId() : -1;
        const QString nummer =
            FData.GetVoorstelRegNummer(SubjectId, ProduktTypeNR, stadsdeel, IsWijzigingLeidinggevende);
        // A running case is not doubled: it gets the new application date and registration number.
        // Its externezaaksleutel is left as it is, so for a front-office request the key check
        // below fails when that case carries another key.
        if (FData.SubjectHeeftLopendProces(SubjectId, ProduktTypeNR)) {
            zaak = FData.GetLopendZaakID(proces);
            db.ExecuteSQLStatement(
                QStringLiteral("update zaak set aanvraagdd = :d, registratienummer = :r where zaakid = :z"),
                {{Param("d"), SqlDatum(AfspraakDatum())}, {Param("r"), nummer}, {Param("z"), zaak}});
        } else {
            zaak = db.GetAnyID(QStringLiteral("GEN_ZAAKID"));
            db.ExecuteSQLStatement(
                QStringLiteral(
                    "insert into zaak (zaakid, subjectnr, procesnr, registratienummer, gebruikernr, "
                    "produkttypenr, aanvraagdd, externezaaksleutel, zaakinitiatornr) values (:z, :s, "
                    ":p, :r, :g, :t, :d, :e, :i)"),
                {{Param("z"), zaak},
                 {Param("s"), SubjectId},
                 {Param("p"), proces},
                 {Param("r"), nummer},
                 {Param("g"), FData.Gebruikernummer()},
                 {Param("t"), ProduktTypeNR},
                 {Param("d"), SqlDatum(AfspraakDatum())},
                 {Param("e"), VmrkZaaksleutel},
                 {Param("i"), NavRequestFrontOffice ? 2 : 1}});
        }
        // Links the process to the case just found or made. Briefaanhef goes into both name
        // columns here, whereas SUBJECT gets Briefhoofd as its contact person.
        Wijzig(db, QStringLiteral("PROCES"),
               QStringLiteral("contactpersoon = :c, aanvraagnaam = :a, zaaknr = :z, redenaanvraag = :r"),
               QStringLiteral("procesid = :p"),
               {{Param("c"), Briefaanhef},
                {Param("a"), Briefaanhef},
                {Param("z"), zaak},
                {Param("r"), reden},
                {Param("p"), proces}});
        FData.ProcesControl().RestartProces(SubjectId, proces, AfspraakDatum(), Code, false);
        // Runs after RestartProces so that these dates are the last ones written here. The term
        // starts on the application date and ends 56 days later: 5 March 2024 gives 30 April 2024.
        if (NavRequestFrontOffice)
            db.ExecuteSQLStatement(
                QStringLiteral("update proces set aanvraagdatum = :d, starttermijn = :d, eindtermijn = :e, "
                               "gebruikernr = :g where procesid = :p"),
                {{Param("d"), SqlDatum(AfspraakDatum())},
                 {Param("e"), SqlDatum(AfspraakDatum() + WijzigingTermijnUren / 24.0)},
                 {Param("g"), FData.Gebruikernummer()},
                 {Param("p"), proces}});
        // Desk intakes pass an empty signal and so add no row.
        if (!Signal.isEmpty())
            db.ExecuteSQLStatement(
                QStringLiteral("insert into signal (signalid, procesnr, code) values (:i, :p, :c)"),
                {{Param("i"), db.GetAnyID(QStringLiteral("GEN_SIGNALID"))},
                 {Param("p"), proces},
                 {Param("c"), Signal}});
    } else {
        Debug(QStringLiteral("JustCheckLopendZaak"));
        zaak = FData.GetLopendZaakID(proces);
    }
    // Guards both paths: a check without a running case ends here, as does a failed creation.
    QorAssert(zaak > 0, QStringLiteral("Geen zaakid na InsertProces."), Unit);
    // Reads the key back from the case instead of relying on the member, which catches a reused
    // case that belongs to another outside case. A mere check is exempt.
    if (NavRequestFrontOffice && !JustCheckLopendZaak) {
        const QString sleutel = FData.GetExternZaakIDByZaakID(zaak);
        QorAssert(sleutel == VmrkZaaksleutel,
                  Format(QStringLiteral(
                             "VmrkZaaksleutel huidige zaak (%s) komt niet overeen met FVmrkZaaksleutel (%s)"),
                         sleutel, VmrkZaaksleutel),
                  Unit);
    }
    // With the answer -1 the full history is saved, even when the case was only checked. In other
    // cases only the documents are saved, and only when this call started or renewed a case.
    if (FData.IsInAanvraag(SubjectId, false) == -1)
        FData.History().SaveToHistoryForAanvraag(SubjectId, ProduktTypeNR, false);
    else if (!JustCheckLopendZaak)
        FData.History().SaveDocumentsToHistoryForAanvraag(SubjectId, ProduktTypeNR, false);
}

// Looks for the applicant in three steps: a person of the same first name and surname with a role
// in this subject, then the person the data was copied from, and last a new row. PersoonID returns
// the outcome. The name infix is not compared.
void TmodAanvraag::UpdateAanvrager(int& PersoonID)
{
    TOraBaseDatabase& db = FData.Db();
    // The texts are cut before the search, so that a long name is compared in the same shortened
    // form in which the INSERT below stores it.
    const QString achternaam = cbxAanvraagAchternaam.Text.left(50);
    const QString voornaam = cbxAanvraagVoornaam.Text.left(50);
    const QString tussenvoegsel = cbxAanvraagTussenvoegsel.Text.left(20);
    // An empty text is bound as NULL, which "=" never matches.
    TSqlParams params = {{Param("a"), achternaam}, {Param("s"), SubjectId}};
    QString voornaamConditie = QStringLiteral("voornaam is null");
    if (!voornaam.isEmpty()) {
        voornaamConditie = QStringLiteral("voornaam = :v");
        params.append({Param("v"), voornaam});
    }
    // The fixed order makes the lowest id come first when the subject has several people of the
    // same name.
    PersoonID =
        db.GetInteger(QStringLiteral("select persoonid from persoon where ") + voornaamConditie +
                          QStringLiteral(" and achternaam = :a and PERSOONID IN (SELECT PERSOONNR FROM "
                                         "ROLPERSOON WHERE SUBJECTNR = :s) order by persoonid"),
                      params, -1);
    if (PersoonID == -1 && GekopieerdVanPersoonID != -1)
        PersoonID = GekopieerdVanPersoonID;
    // The infix is written only here; a person found or copied keeps the stored one.
    if (PersoonID == -1) {
        PersoonID = db.GetAnyID(QStringLiteral("GEN_PERSOONID"));
        db.ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO PERSOON(PERSOONID, VOORNAAM, TUSSENVOEGSEL, ACHTERNAAM, RECHTSPERSOONNR) "
                "VALUES (:id, :v, :t, :a, -1)"),
            {{Param("id"), PersoonID},
             {Param("v"), voornaam},
             {Param("t"), tussenvoegsel},
             {Param("a"), achternaam}});
    }
    // Applies to new and existing people alike, so the sex, telephone number and e-mail address in
    // the intake replace what an existing person had.
    Wijzig(db, QStringLiteral("PERSOON"),
           QStringLiteral("GESLACHT = :g, TELEFOONNUMMER = :t, EMAILADRES = :e"),
           QStringLiteral("PERSOONID = :id"),
           {{Param("g"), GeslachtCode()},
            {Param("t"), txtTelefoon.Text.left(14)},
            {Param("e"), txtEmail.Text.left(80)},
            {Param("id"), PersoonID}});
    const TDateTime nu = Now();
    for (const TProdukt& p : Produkten()) {
        if (!(this->*p.Vinkje).Checked || p.ProduktType == cpTapOntheffing)
            continue;
        // Must come before the two calls below, because the roles they add would make the count
        // non-zero. Someone without a role for this product gets all three roles; someone who
        // already has one gets only applicant and contact person.
        if (db.GetInteger(
                QStringLiteral("select count(persoonnr) from rolpersoon where persoonnr = :p and "
                               "produkttypenr = :t and subjectnr = :s"),
                {{Param("p"), PersoonID}, {Param("t"), int(p.ProduktType)}, {Param("s"), SubjectId}}, 0) == 0)
            FData.AddRolPersoon(RolBetrokkene, PersoonID, p.ProduktType, SubjectId, nu);
        FData.AddRolPersoon(RolAanvrager, PersoonID, p.ProduktType, SubjectId, nu);
        FData.AddRolPersoon(RolContactpersoon, PersoonID, p.ProduktType, SubjectId, nu);
    }
}

// Links the company to the police institution whose region equals Wijk, ignoring case. When no
// region matches, a link made earlier stays as it was.
void TmodAanvraag::UpdatePolitie(int BedrijfID)
{
    TOraBaseDatabase& db = FData.Db();
    const int instantie = db.GetInteger(
        QStringLiteral("SELECT INSTANTIEID FROM INSTANTIE WHERE TYPEINST=1 AND LOWER(REGIO) = :r ORDER "
                       "BY INSTANTIEID"),
        {{Param("r"), Wijk.toLower()}}, -1);
    if (instantie == -1)
        return;
    const TSqlParams b = {{Param("b"), BedrijfID}};
    // Keeps to one link of this type per company: the first intake inserts it, later ones point it
    // at the current institution.
    if (db.GetInteger(
            QStringLiteral(
                "SELECT COUNT( BEDRIJF_INSTID ) FROM BEDRIJF_INST WHERE TYPEINST=1 AND BEDRIJFNR=:b"),
            b, 0) == 0)
        db.ExecuteSQLStatement(
            QStringLiteral("INSERT INTO BEDRIJF_INST (BEDRIJF_INSTID, BEDRIJFNR, INSTANTIENR, "
                           "TYPEINST) VALUES (:id, :b, :i, 1)"),
            {{Param("id"), db.GetAnyID(QStringLiteral("GEN_BEDRIJF_INSTID"))},
             {Param("b"), BedrijfID},
             {Param("i"), instantie}});
    else
        db.ExecuteSQLStatement(
            QStringLiteral("UPDATE BEDRIJF_INST SET INSTANTIENR=:i WHERE TYPEINST=1 AND BEDRIJFNR=:b"),
            {{Param("i"), instantie}, {Param("b"), BedrijfID}});
}

// Writes the applicant, the subject, the company or subperson row and the dependent defaults, for
// new and found subjects alike. ID is the key in the table named by SubjectType, ASubjectID the
// one in SUBJECT; the two must not be swapped.
void TmodAanvraag::UpdateGegevens(const QString& SubjectType, int ID, int ASubjectID, bool IsNew)
{
    Debug(Format(
        QStringLiteral("TfrmAanvraag.UpdateGegevens(const SubjectType: %s; const ID: %d; const SubjectID: "
                       "%d; const IsNew: %s);"),
        SubjectType, ID, ASubjectID, Bool(IsNew)));
    Debug(Format(QStringLiteral("FNavRequestFrontOffice: %s"), Bool(NavRequestFrontOffice)));
    Debug(Format(QStringLiteral("FNieuweSubPersoon: %s"), Bool(NieuweSubPersoon)));
    TOraBaseDatabase& db = FData.Db();
    QString soortTekst = cbxSubjectSoort.Text;
    // A typed kind that is in no line gets the id of the first line, or 0 for an empty list, while
    // its text is stored as typed. With ids 3, 7 and 9, picking the last line gives 9 and typing
    // something else gives 3.
    int soortId = cbxSubjectSoort.ItemIndex >= 0
                      ? cbxSubjectSoort.SelectedId()
                      : (cbxSubjectSoort.Ids.isEmpty() ? 0 : cbxSubjectSoort.Ids.first());

    // Without a surname no applicant is searched, made or given roles.
    if (!cbxAanvraagAchternaam.Text.trimmed().isEmpty()) {
        int persoon = -1;
        UpdateAanvrager(persoon);
    }

    const QString naam = txtHandelsNaam.Text.left(80);
    const QString plaats = txtPlaats.Text.left(50);
    const bool subPersoon = SubjectType == QLatin1String("SUBPERSOON");
    const QString prefix = subPersoon ? QStringLiteral("ACHTER") : QString();
    const TSqlParams s = {{Param("s"), ASubjectID}};
    if (subPersoon) {
        // A person subject keeps the kind "persoon" with id 0.
        soortId = 0;
        soortTekst = QStringLiteral("persoon");
        db.ExecuteSQLStatement(
            QStringLiteral(
                "UPDATE SUBJECT SET SUBJECTTYPE = 'Persoon', SUBJECTTYPENR = 5 WHERE SUBJECTID = :s"),
            s);
    }
    const QString straat =
        MakeStraat(txtStraatNaam.Text, NummerOf(txtStraatNummer.Text, 0), txtStraatLetter.Text, false);
    const QString postStraat = MakeStraat(txtPostStraatnaam.Text, NummerOf(txtPostStraatNummer.Text, 0),
                                          txtPostStraatToevoeging.Text, false);
    const int stadsdeel = cbxStadsdeel.SelectedId();
    // No chosen district is stored as a typed null, not as -1 or 0.
    const QVariant stadsdeelNr = stadsdeel > 0 ? QVariant(stadsdeel) : QVariant(QMetaType::fromType<int>());
    // In these formats "nn" is the minutes and "mm" the month.
    const QString melding = NavRequestFrontOffice
                                ? QStringLiteral("Zaak aangemeld door Front Office")
                                : Format(QStringLiteral("Afspraak op %s van %s tot %s"),
                                         FormatDateTime(QStringLiteral("d mm yyyy"), dtpAfspraak.Value),
                                         FormatDateTime(QStringLiteral("hh:nn"), dtpAfspraakVan.Value),
                                         FormatDateTime(QStringLiteral("hh:nn"), dtpAfspraakTot.Value));
    Wijzig(db, QStringLiteral("SUBJECT"),
           QStringLiteral("SUBJECTSOORTNR = :sn, SUBJECTSOORT = :st, MELDING = :m, STADSDEELNR = :d"),
           QStringLiteral("SUBJECTID = :s"),
           {{Param("sn"), soortId},
            {Param("st"), soortTekst},
            {Param("m"), melding},
            {Param("d"), stadsdeelNr},
            {Param("s"), ASubjectID}});
    Wijzig(
        db, QStringLiteral("SUBJECT"),
        QStringLiteral(
            "NAAM = :n, STRAAT = :st, PLAATS = :p, TELEFOONNUMMER = :t, CONTACTPERSOON = :c, EIGENAAR = :e"),
        QStringLiteral("SUBJECTID = :s"),
        {{Param("n"), naam},
         {Param("st"), straat},
         {Param("p"), plaats},
         {Param("t"), txtTelefoon.Text},
         {Param("c"), Briefhoofd},
         {Param("e"), FData.GetCurrentGebruikerNaam().left(50)},
         {Param("s"), ASubjectID}});

    // SubjectType serves as the table name and as the start of the key column: BEDRIJF and
    // BEDRIJFID. As in CreateRow, :id is reserved for the key.
    const auto update = [&](const QString& Sets, TSqlParams Params) {
        Params.append({Param("id"), ID});
        Wijzig(db, SubjectType, Sets, SubjectType + QStringLiteral("ID = :id"), Params);
    };
    const TSqlParams contact = {
        {Param("t"), txtTelefoon.Text}, {Param("e"), txtEmail.Text.left(80)}, {Param("p"), PrefAdres}};
    // A front-office subperson gets new contact details only, and this step leaves ACHTERNAAM
    // alone. In the other cases txtHandelsNaam goes into NAAM or ACHTERNAAM.
    if (NavRequestFrontOffice && subPersoon)
        update(QStringLiteral("TELEFOONNUMMER = :t, EMAILADRES = :e, PREF_ADRES = :p"), contact);
    else {
        TSqlParams params = contact;
        params.append({Param("n"), naam});
        update(Format(QStringLiteral("%sNAAM = :n, TELEFOONNUMMER = :t, EMAILADRES = :e, PREF_ADRES = :p"),
                      prefix),
               params);
    }
    // A missing postal house number is stored as -1, whereas the combined street line above was
    // built with 0 and the visiting address uses null.
    update(QStringLiteral(
               "POST_STRAATNAAM = :n, POST_STRAATNUMMER = :nr, POST_STRAATLETTER = :l, POST_STRAAT = :s"),
           {{Param("n"), txtPostStraatnaam.Text},
            {Param("nr"), NummerOf(txtPostStraatNummer.Text, -1)},
            {Param("l"), txtPostStraatToevoeging.Text},
            {Param("s"), postStraat}});
    update(QStringLiteral("POST_POSTCODECIJFER = :c, POST_POSTCODELETTER = :l, POST_POSTCODE = :p"),
           {{Param("c"), txtPostPostcodeCijfer.Text},
            {Param("l"), txtPostPostcodeLetter.Text},
            {Param("p"), txtPostPostcodeCijfer.Text + txtPostPostcodeLetter.Text}});
    update(QStringLiteral("POST_PLAATS = :p"), {{Param("p"), txtPostPlaats.Text}});
    update(QStringLiteral("POSTB_POSTCODECIJFER = :c, POSTB_POSTCODELETTER = :l, POSTB_POSTCODE = :p"),
           {{Param("c"), txtPostbusPostcodeCijfer.Text},
            {Param("l"), txtPostbusPostcodeLetter.Text},
            {Param("p"), txtPostbusPostcodeCijfer.Text + txtPostbusPostcodeLetter.Text}});
    update(QStringLiteral("POSTBUSNUMMER = :n, POSTB_PLAATS = :p"),
           {{Param("n"), txtPostbus.Text}, {Param("p"), txtPostbusPlaats.Text}});
    update(QStringLiteral("AANVRAAGNAAM = :a"), {{Param("a"), Briefhoofd}});

    // Freezes the first known values in the ORG_ columns. It copies from the row itself and so
    // must follow both SUBJECT updates above; before them it would copy the old values. A later
    // intake of an existing subject leaves ORG_ untouched, except for a new subperson from the
    // front office.
    if (IsNew || (NavRequestFrontOffice && NieuweSubPersoon))
        db.ExecuteSQLStatement(
            QStringLiteral(
                "UPDATE SUBJECT SET ORG_NAAM = NAAM, ORG_TELEFOON = TELEFOONNUMMER, ORG_CONTACTPERSOON = "
                "CONTACTPERSOON, ORG_SUBJECTSOORTNR = SUBJECTSOORTNR,  ORG_SUBJECTSOORT = SUBJECTSOORT "
                "WHERE SUBJECTID=:s"),
            s);

    if (!subPersoon) {
        UpdatePolitie(ID);
        // A "slijterij" gets its value at every intake, new or not. Another existing company keeps
        // the form it had.
        if (soortTekst.toLower() == QLatin1String("slijterij"))
            db.ExecuteSQLStatement(
                QStringLiteral("UPDATE BEDRIJF SET ONDERNEMINGSVORMNR = 2 WHERE BEDRIJFID = :b"),
                {{Param("b"), ID}});
        else if (IsNew)
            db.ExecuteSQLStatement(
                QStringLiteral("UPDATE BEDRIJF SET ONDERNEMINGSVORMNR = 1 WHERE BEDRIJFID = :b"),
                {{Param("b"), ID}});
    }

    int bijzonderheid = -1;
    // One checked box of these three is enough to leave the extra process out, even next to other
    // products. ExistsProces prevents a second one at a repeated intake.
    if (!chkEvenementen.Checked && !chkArtikel35.Checked && !chkOverigeVergunningen.Checked &&
        !FData.ExistsProces(ASubjectID, cpBijzonderheid, bijzonderheid, 0))
        FData.InsertProces(true, ASubjectID, FData.Gebruikernummer(), cpBijzonderheid, false, 0, false);
}

QString TmodAanvraag::BereidBriefVoor()
{
    TOraBaseDatabase& db = FData.Db();
    TmodProcesControl& pc = FData.ProcesControl();
    TIntegerList processen;
    db.GetIntegerList(
        Format(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SUBJECTNR = %d ORDER BY PROCESID"),
               SubjectId),
        processen, -1, true, false);
    // Every process of the subject gets the signals of all chosen products, not just that of its
    // own product. Disabled boxes are passed over.
    for (int proces : processen)
        for (const TProdukt& p : Produkten()) {
            const TAanvraagVinkje& v = this->*p.Vinkje;
            if (v.Checked && v.Enabled)
                pc.AddSignal(proces, QString::fromLatin1(p.Signaal));
        }
    const int eerste = FData.GetAnyProcesID(SubjectId);
    // Written before the test for a receipt, so the first process gets the appointment text in
    // that case too.
    db.ExecuteSQLStatement(
        QStringLiteral("UPDATE PROCES SET TEMPTEXT = :t WHERE PROCESID = :p"),
        {{Param("t"), AfspraakTekst(dtpAfspraak.Value, dtpAfspraakVan.Value)}, {Param("p"), eerste}});
    if (!rbAfspraakbevestiging.Checked)
        return QString();
    const QString terras = QStringLiteral("terras");
    // An earlier letter may have left the signal behind, so it is taken off the processes and out
    // of memory first. It then returns only in memory, and only when chkTerras is checked now.
    for (int proces : processen)
        pc.RemoveSignal(proces, terras);
    pc.RemoveSignal(-1, terras);
    if (chkTerras.Checked)
        pc.AddSignal(-1, terras);
    return QStringLiteral("ia_f2_afspraak_bevestiging");
}

// Belongs after the letter has been made: the signal under -1 is tied to no process and would
// otherwise still be there for the next one.
void TmodAanvraag::RuimBriefOp()
{
    FData.ProcesControl().RemoveSignal(-1, QStringLiteral("terras"));
}
