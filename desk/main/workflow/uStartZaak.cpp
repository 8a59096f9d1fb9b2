/*
 * Starts a process for a subject: it adds the process row, finds or creates the case that goes
 * with it, links the two and puts the process in its first state. CheckProces does this in order,
 * with ZoekZaak trying three ways to find an existing case. All writes go through the same
 * database object and none is committed here, so the caller decides on the whole. One installed
 * instance serves the program, and it must be installed before frmStartZaak is called.
 */
#include "desk/main/workflow/uStartZaak.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/uLog.h"
#include "domain/dmData.h"

namespace {

std::unique_ptr<TfrmStartZaak>& Instance()
{
    static std::unique_ptr<TfrmStartZaak> instance;
    return instance;
}

QString JaNee(bool Value)
{
    return Value ? QStringLiteral("True") : QStringLiteral("False");
}

void AddLog(TLogType Type, const QString& Text)
{
    Log().AddLog(Type, Text);
}

} // namespace

TfrmStartZaak& frmStartZaak()
{
    // Throws when nothing is installed, whereas StartZaakInstance returns null; use that one where
    // absence is acceptable.
    if (!Instance())
        throw Exception(QStringLiteral("De processtart is niet geïnstalleerd."));
    return *Instance();
}

TfrmStartZaak* StartZaakInstance()
{
    return Instance().get();
}

void InstallStartZaak(std::unique_ptr<TfrmStartZaak> Instance_)
{
    // The previous instance is destroyed here, so references and pointers obtained earlier are no
    // longer valid. An empty pointer uninstalls it.
    Instance() = std::move(Instance_);
}

int TfrmStartZaak::ZoekZaak(int SxoZaaksleutel, int ProcesID, int ProduktTypeNR,
                            const QString& Registratienummer)
{
    // A negative number means not found throughout, and each next way is tried only while that is
    // so: first the external key, then the process, then the registration number.
    int zaak = -1;
    if (SxoZaaksleutel != -1) {
        try {
            zaak = FData.GetZaakIDBySxoZaaksleutel(SxoZaaksleutel);
        } catch (const Exception& E) {
            // No match is reported as an exception and recognised only by this piece of its
            // message, so the text must stay the same as in the function that throws it. Any other
            // error passes on.
            if (!E.Message().contains(QLatin1String(": 0 zaken gevonden.")))
                throw;
            AddLog(ltStandard,
                   Format(QStringLiteral(
                              "GetZaakIDBySxoZaaksleutel in CheckProces veroorzaakt exception: %s Geen "
                              "probleem, doorgaan..."),
                          E.Message()));
        }
    }
    if (zaak < 0) {
        // The number found through the process is used only if a row with that zaakid really
        // exists in zaak; otherwise the search goes on.
        const int vanProces = FData.GetZaakID(ProcesID);
        if (vanProces >= 0 &&
            FData.Db().GetInteger(
                Format(QStringLiteral("select count(*) from zaak where zaakid = %d"), vanProces), 0) > 0)
            zaak = vanProces;
    }
    if (zaak < 0 && !Registratienummer.isEmpty())
        zaak = FData.GetZaakID(Registratienummer, ProduktTypeNR);
    return zaak;
}

int TfrmStartZaak::CheckProces(bool ProcesAan, int ProduktTypeNR, int SxoZaaksleutel, int ASubjectID,
                               const QString& EdgeCode, const QString& Registratienummer,
                               TDateTime StartDatum)
{
    AddLog(ltStandard,
           Format(QStringLiteral(
                      "CheckProces(ProcesAan: %s; StartDatum: %s; ProduktTypeNR: %d; Registratienummer: %s; "
                      "EdgeCode: %s; ASubjectID: %d; SxoZaaksleutel: %d)"),
                  JaNee(ProcesAan), FormatDateTime(QStringLiteral("yyyy/mm/dd"), StartDatum), ProduktTypeNR,
                  Registratienummer, EdgeCode, ASubjectID, SxoZaaksleutel));
    // -1 stands for the subject the object already holds.
    const int subject = ASubjectID == -1 ? FSubjectID : ASubjectID;
    const int gebied = FData.GetGebiedID(subject);
    // Nothing commits here: the caller commits the process, case and state as one.
    const int proces =
        FData.InsertProces(ProcesAan, subject, FData.Gebruikernummer(), ProduktTypeNR, false, 0, false);
    // A process that is not switched on gets its row only: no case, no dates and no state.
    if (!ProcesAan)
        return proces;

    const bool squit = FData.Ini().InstellingIsJa(FData.Db(), QStringLiteral("squit_koppeling_aan"), gebied);
    // A TDateTime counts in days, so the hours are divided by 24; the .0 keeps the fraction, as 36
    // hours must give 1.5 and not 1.
    const TDateTime eind = StartDatum + StartZaakTermijnUren / 24.0;
    AddLog(ltStandard, QStringLiteral("Op zoek naar bestaande zaken."));
    // Comes after InsertProces, because the second way of searching needs the number of the new
    // process.
    int zaak = ZoekZaak(SxoZaaksleutel, proces, ProduktTypeNR, Registratienummer);
    if (zaak < 0) {
        AddLog(ltStandard, QStringLiteral("Geen zaak gevonden, aanmaken."));
        // Stays empty unless the squit setting is on for the subject's area; the type is then
        // looked up by the edge code.
        QString zaaktype;
        if (squit) {
            QString beschrijving;
            FData.GetZaakType(EdgeCode, zaaktype, beschrijving);
        }
        // A number that a case of another product type holds cannot be given twice: the
        // new case gets a proposed one.
        QString nummer = Registratienummer;
        // Searches without the product type, unlike ZoekZaak, so it also finds the number on a
        // case that the search above passed over.
        if (!nummer.isEmpty() && FData.GetZaakID(nummer) >= 0) {
            AddLog(ltStandard,
                   Format(QStringLiteral("Registratienummer %s is al in gebruik, een nieuw nummer wordt "
                                         "voorgesteld."),
                          nummer));
            nummer.clear();
        }
        zaak = FData.InsertZaak(subject, proces, nummer, StartDatum, eind, zaaktype);
    }
    AddLog(ltStandard, Format(QStringLiteral("Zaak gevonden, zaakid: %d."), zaak));
    TOraBaseDatabase& db = FData.Db();
    // Applies to a new case and to one that was found, so a case found by its registration number
    // takes over the key as well.
    if (squit)
        db.ExecuteSQLStatement(
            Format(QStringLiteral("update zaak set sxozaaksleutel = :sleutel where zaakid = %d"), zaak),
            {{QStringLiteral("sleutel"), QString::number(SxoZaaksleutel)}});
    const TDatabaseType dt = db.DatabaseType();
    // The process points to its case through zaaknr. Request date and start of the term are both
    // StartDatum, and the end is the same value that a new case received.
    db.ExecuteSQLStatement(
        Format(QStringLiteral("update proces set zaaknr = %d, aanvraagdatum = %s, starttermijn = %s, "
                              "eindtermijn = %s where procesid = %d"),
               zaak, DateTimeToSQLOrNull(StartDatum, dt), DateTimeToSQLOrNull(StartDatum, dt),
               DateTimeToSQLOrNull(eind, dt), proces));

    const int edge = db.GetInteger(QStringLiteral("select edgeid from edge where code = :code"),
                                   {{QStringLiteral("code"), EdgeCode}}, -1);
    // By now the process and possibly a case have been written, so a caller that catches this must
    // roll back instead of committing.
    if (edge < 0)
        throw Exception(
            QStringLiteral("Geen edge gevonden, er zit een (erge) fout in de systeemtabellen van Yol"));
    // Taken once, so that executed_ts and set_ts are equal and the deadline is exactly one day
    // after them.
    const TDateTime nu = Now();
    // Any earlier state of the process is removed first, which leaves it with just the one
    // inserted below.
    db.ExecuteSQLStatement(Format(QStringLiteral("delete from state where procesnr = %d"), proces));
    db.ExecuteSQLStatement(Format(
        QStringLiteral("insert into state (stateid, edgenr, executed, executed_ts, deadline, set_ts, entity, "
                       "procesnr) values (%d, %d, null, %s, %s, %s, %d, %d)"),
        db.GetAnyID(QStringLiteral("GEN_STATEID")), edge, DateTimeToSQL(nu, dt), DateTimeToSQL(nu + 1.0, dt),
        DateTimeToSQL(nu, dt), subject, proces));
    AddLog(ltStandard, Format(QStringLiteral("Result CheckProces: %d"), proces));
    return proces;
}
