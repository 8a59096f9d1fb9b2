/*
 * Stores a request that could not be processed as one FOFOUTBERICHT row with a FOFOUTREDEN row for
 * each reason. The caller owns the transaction: nothing here commits or rolls back, and the
 * boolean tells which of the two is due. Statements are recorded as they run, so a failure can be
 * logged with their values.
 */
#include "desk/couplings/intake/uParkeerExternRequest.h"

#include "common/Exception.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"

#include <QDateTime>
#include <QStringList>

namespace {

// The statement's text with its values, for the log of a failed parking.
QString StatementText(const QString& Sql, const TSqlParams& Params)
{
    QStringList values;
    // A NULL value shows up as empty text after the equals sign.
    for (const auto& p : Params)
        values << p.first + u'=' + p.second.toString();
    return Sql + QStringLiteral(" [") + values.join(QStringLiteral(", ")) + u']';
}

// At most Max characters; a character outside the basic plane counts once and is never split.
QString TotTekens(const QString& Tekst, int Max)
{
    int tekens = 0;
    for (qsizetype i = 0; i < Tekst.size(); ++i) {
        if (Tekst[i].isLowSurrogate())
            continue;
        // Compares before counting, so a text of exactly Max characters is returned whole. With
        // Max 3, "abcd" is cut when d is reached, at index 3, giving "abc".
        if (tekens++ == Max)
            return Tekst.left(i);
    }
    return Tekst;
}

QVariant TotDeMinuut(TDateTime Datum)
{
    QDateTime dt = DateTimeToQDateTime(Datum);
    // Sets seconds and milliseconds to zero: 14:35:42 is stored as 14:35:00.
    dt.setTime(QTime(dt.time().hour(), dt.time().minute()));
    return dt;
}

} // namespace

bool ParkeerAanvraag(TOraBaseDatabase& Db, const QString& ExterneZaaksleutel, const QString& SoapExternDocID,
                     int FoBerichtID, const TParkeerRedenen& Redenen, TDateTime Aanvraagdatum)
{
    QString statements;
    auto voerUit = [&](const QString& Sql, const TSqlParams& Params) {
        // Recorded before execution, so the statement that fails is in the log as well.
        statements += StatementText(Sql, Params) + u'\n';
        Db.ExecuteSQLStatement(Sql, Params);
    };
    try {
        // Drawn first because each reason row refers to this id.
        const int bericht = Db.GetAnyID(QStringLiteral("GEN_FOFOUTBERICHTID"));
        voerUit(
            QStringLiteral("INSERT INTO FOFOUTBERICHT (FOFOUTBERICHTID, EXTERNEZAAKSLEUTEL, SOAPEXTERNDOCNR, "
                           "FOBERICHTNR, DATUM) VALUES (:id, :sleutel, :docnr, :berichtnr, :datum)"),
            {{QStringLiteral("id"), bericht},
             {QStringLiteral("sleutel"), ExterneZaaksleutel},
             {QStringLiteral("docnr"), SoapExternDocID},
             {QStringLiteral("berichtnr"), FoBerichtID},
             {QStringLiteral("datum"), TotDeMinuut(Aanvraagdatum)}});
        for (const auto& reden : Redenen) {
            Log().AddLog(ltStandard, QStringLiteral("Reden: ") + reden->Melding);
            const int id = Db.GetAnyID(QStringLiteral("GEN_FOFOUTREDENID"));
            voerUit(
                QStringLiteral("INSERT INTO FOFOUTREDEN (FOFOUTREDENID, FOFOUTBERICHTNR, FOFOUTREDENCATNR, "
                               "MELDING) VALUES (:id, :bericht, :categorie, :melding)"),
                {{QStringLiteral("id"), id},
                 {QStringLiteral("bericht"), bericht},
                 {QStringLiteral("categorie"), int(reden->Categorie)},
                 {QStringLiteral("melding"), TotTekens(reden->Melding, MaxParkeerMelding)}});
        }
        // Means only that the inserts went through; the rows are final once the caller commits.
        return true;
    } catch (const Exception& e) {
        Log().AddLog(ltError, QStringLiteral("Parkeren aanvraag mislukt. Foutmelding:\n") + e.Message());
        Log().AddLog(ltError,
                     QStringLiteral("De volgende statements zijn misschien niet uitgevoerd:\n") + statements);
        Log().AddLog(ltError, QStringLiteral("Einde foutmelding."));
        return false;
    }
}
