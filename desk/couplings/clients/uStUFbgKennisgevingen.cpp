// The notifications of the person registry that the receiving service stored in
// STUFBGKENNISGEVING: confirmations of subscriptions, changes of persons and subpersons, and
// deaths, each reported per subject in STUFBGWIJZIGING for a user to approve.
#include "common/Clock.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uStUFbgKoppeling.h"
#include "desk/couplings/clients/uStUFbgRecords.h"
#include "domain/dmDataParent.h"

#include <QMap>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <vector>

namespace {

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

// Callers use this to skip building log text that is only needed when debug lines are logged, such
// as the dump of every field in VerwerkWijziging.
bool DebugAan()
{
    return Log().LogTypes().Contains(ltDebug);
}

// The program's own Exception carries its message as a QString, so that is taken directly. Other
// exceptions only offer the bytes of what(), which are read in the local 8-bit encoding.
QString Boodschap(const std::exception& E)
{
    if (const auto* e = dynamic_cast<const Exception*>(&E))
        return e->Message();
    return QString::fromLocal8Bit(E.what());
}

// The texts have no subject because Regel puts them behind "Bericht met referentienummer ...".
// Status 0, not yet handled, has no text and leaves that line without an ending.
QString StatusTekst(int Status)
{
    switch (Status) {
    case 1: return QStringLiteral("is verwerkt.");
    case 2: return QStringLiteral("matcht niet met 1 persoon in StUFbgPersoon.");
    case 3: return QStringLiteral("heeft een niet ondersteunde mutatiesoort.");
    case 4: return QStringLiteral("bevat geen SleutelYol of geen SleutelGBA.");
    case 5: return QStringLiteral("BSN matcht meerdere (sub)personen.");
    case 6: return QStringLiteral("is incompatible met match in StUFbgPersoon.");
    case 7: return QStringLiteral("persoon niet gevonden als persoon of subpersoon.");
    default: return {};
    }
}

// MeldWijziging passes these to UpdateSubjectMelding, and only when it has added a new report for
// the subject.
const QString MeldingGewijzigd = QStringLiteral("Let op! Gewijzigd vanuit GBA.");
const QString MeldingOverleden = QStringLiteral("Let op! GBA meldt overlijden betrokkene.");

// One column assignment of an update; a null value writes NULL.
using TToewijzingen = QList<QPair<QString, QVariant>>;

// Table and column names are program text from the fixed lists here; only values are bound.
void Schrijf(TOraBaseDatabase& Db, const QString& Tabel, int ID, const TToewijzingen& Velden)
{
    // UpdatePersoon can arrive here with nothing to change. Without this return the statement
    // would have an empty SET list, which is not valid SQL.
    if (Velden.isEmpty())
        return;
    QStringList sets;
    TSqlParams params;
    // Placeholders are numbered by position, so column names never have to serve as parameter
    // names. POSTCODE and PLAATS for PERSOON give "UPDATE PERSOON SET POSTCODE = :v0, PLAATS = :v1
    // WHERE PERSOONID = :id".
    for (int i = 0; i < Velden.size(); ++i) {
        const QString naam = QStringLiteral("v%1").arg(i);
        sets << Velden[i].first + QStringLiteral(" = :") + naam;
        params.append({naam, Velden[i].second});
    }
    params.append({QStringLiteral("id"), ID});
    // %1 is filled in twice, because the key column is the table name followed by ID. A table
    // whose key is named otherwise can't be written through this function.
    Db.ExecuteSQLStatement(
        QStringLiteral("UPDATE %1 SET %2 WHERE %1ID = :id").arg(Tabel, sets.join(QStringLiteral(", "))),
        params);
}

// A null that still has the type int, so the value is bound as an empty number and not as a value
// without a type.
QVariant NullGetal()
{
    return QVariant(QMetaType::fromType<int>());
}

// A register date: "yyyymmdd" or a date text; "" and "00000000" are no date.
bool LeesDatum(const QString& Tekst, QVariant& Datum)
{
    const QString t = Tekst.trimmed();
    // No date is a good result here, not a failure: the caller gets true with a null date and may
    // write NULL or compare it with another null.
    if (t.isEmpty() || t == QLatin1String("00000000")) {
        Datum = QVariant(QMetaType::fromType<QDateTime>());
        return true;
    }
    // The pattern must cover the whole text, so only exactly eight digits match: "20240315" gives
    // 2024, 3 and 15. Eight digits are judged by TryEncodeDate alone and are not tried again as a
    // date text. On failure Datum keeps what it had.
    static const QRegularExpression compact(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\d{4})(\\d{2})(\\d{2})")));
    TDateTime d = 0;
    const QRegularExpressionMatch m = compact.match(t);
    if (m.hasMatch() ? TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), d)
                     : TryTextToDate(t, d)) {
        Datum = DateTimeToQDateTime(d);
        return true;
    }
    return false;
}

} // namespace

// One stored notification as read.
struct TmodStUFbgKoppeling::TKennisgeving {
    QSqlRecord Rij;
    int ID = 0;
    int Status = 0;

    // QSqlRecord::value gives an invalid QVariant for a column the record does not have, so a
    // misspelt name counts as null here and raises no error.
    bool IsNull(const char* Veld) const { return Rij.value(QString::fromLatin1(Veld)).isNull(); }
    QString Tekst(const char* Veld) const { return FieldValueToString(Rij.value(QString::fromLatin1(Veld))); }
    // The default only replaces a null; a stored 0 is returned as 0. The group flags rely on this:
    // a null flag reads as 0 and so is not equal to 1.
    int Getal(const char* Veld, int Default = 0) const
    {
        const QVariant v = Rij.value(QString::fromLatin1(Veld));
        return v.isNull() ? Default : int(FieldValueToInt64(v));
    }
    // A date column as a bound value (null when empty).
    QVariant Datum(const char* Veld) const
    {
        const QVariant v = Rij.value(QString::fromLatin1(Veld));
        // Null and empty text both become a null of type QDateTime. As the type is the same each
        // time, two empty dates compare as equal when UpdatePersoon sets a column against its _ORG
        // twin.
        if (v.isNull() || FieldValueToString(v).isEmpty())
            return QVariant(QMetaType::fromType<QDateTime>());
        return DateTimeToQDateTime(FieldValueToDateTime(v));
    }
    // Builds the log line of one notification from its stored fields and ends it with the text of
    // Status. Status must therefore hold the new value first, which is why VerwerkWijziging and
    // VerwerkOverlijden set it on a copy before they log.
    QString Regel() const
    {
        return Format(
                   QStringLiteral("Bericht met referentienummer %s (Id: %d; SleutelGBA: %s; SleutelYol: %s; "
                                  "Mutatiesoort: %s; TijdstipBericht: %s) "),
                   Tekst("REFERENTIENUMMER"), ID, Tekst("SLEUTELVERZENDEND"), Tekst("SLEUTELONTVANGEND"),
                   Tekst("MUTATIESOORT"), Tekst("TIJDSTIPBERICHT")) +
               StatusTekst(Status);
    }
};

namespace {

// Reads all matching rows into memory before the caller starts to write, so updates and commits do
// not run while this query is being walked. The order by ID matters: with two changes for one
// person, the one with the higher ID is applied last and its values remain. Waar goes into the
// statement as SQL text, so pass fixed conditions only, never data.
std::vector<TmodStUFbgKoppeling::TKennisgeving> LeesKennisgevingen(TOraBaseDatabase& Db, const QString& Waar)
{
    std::vector<TmodStUFbgKoppeling::TKennisgeving> rijen;
    TQueryHandle q = Db.OpenQuery(
        QStringLiteral("SELECT * FROM STUFBGKENNISGEVING WHERE %1 ORDER BY STUFBGKENNISGEVINGID").arg(Waar));
    rijen.reserve(size_t(q->RecordCount()));
    for (q->First(); !q->Eof(); q->Next()) {
        TmodStUFbgKoppeling::TKennisgeving k;
        // The record is copied so that the notification stays usable after the query has moved to
        // the next row and is gone.
        k.Rij = *q->CurrentRecord();
        k.ID = k.Getal("STUFBGKENNISGEVINGID");
        k.Status = k.Getal("KENNISGEVINGVERWERKT");
        rijen.push_back(std::move(k));
    }
    return rijen;
}

// A whole number for an integer column: "" is NULL; for a flag also "J" and "N". False
// when the text is no number, and the column is then left alone.
bool LeesGetal(const QString& Tekst, bool Vlag, QVariant& Waarde)
{
    const QString t = Tekst.trimmed();
    if (t.isEmpty()) {
        Waarde = NullGetal();
        return true;
    }
    if (Vlag && (t == QLatin1String("J") || t == QLatin1String("j"))) {
        Waarde = 1;
        return true;
    }
    if (Vlag && (t == QLatin1String("N") || t == QLatin1String("n"))) {
        Waarde = 0;
        return true;
    }
    // A "1" or "0" for a flag also ends up here. Without Vlag a "J" is refused like any other
    // text, and Waarde is then not touched.
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok)
        Waarde = n;
    return ok;
}

// Adds a number, or NULL for an empty text. Other text is logged and left out, so one bad number
// does not stop the rest of the update; a bad date in UpdatePersoon does, because it throws.
void Getalveld(TToewijzingen& Velden, const QString& Kolom, const QString& Tekst, bool Vlag)
{
    QVariant waarde;
    if (LeesGetal(Tekst, Vlag, waarde))
        Velden.append({Kolom, waarde});
    else
        Log().AddLog(ltError, Format(QStringLiteral(
                                         "Waarde '%s' voor %s is geen getal en blijft buiten de wijziging."),
                                     Tekst, Kolom));
}

// The address group's values for the given columns (with or without "POST_").
void Adresvelden(TToewijzingen& Velden, const TmodStUFbgKoppeling::TKennisgeving& K, const QString& Voor,
                 int LetterBreedte, bool MetPostcodeDelen)
{
    const QString straatnaam = K.Tekst("STRAATNAAM").left(50);
    const QString nummerTekst = K.Tekst("STRAATNUMMER");
    const QString letter = K.Tekst("STRAATLETTER").left(LetterBreedte);
    const QString postcode = K.Tekst("POSTCODE");
    QVariant nummer;
    // The number is parsed here for the street line only. Getalveld parses the same text again for
    // its own column and does the logging, so a bad number is reported once.
    const bool nummerGoed = LeesGetal(nummerTekst, false, nummer);
    Velden.append({Voor + QStringLiteral("STRAATNAAM"), straatnaam});
    Getalveld(Velden, Voor + QStringLiteral("STRAATNUMMER"), nummerTekst, false);
    Velden.append({Voor + QStringLiteral("STRAATLETTER"), letter});
    // STRAAT is the combined line made from the cut street name, number and letter. A missing or
    // unreadable house number is passed as 0.
    Velden.append(
        {Voor + QStringLiteral("STRAAT"),
         MakeStraat(straatnaam, nummerGoed && !nummer.isNull() ? nummer.toInt() : 0, letter, false)});
    Velden.append({Voor + QStringLiteral("POSTCODE"), postcode.left(6)});
    // "1234AB" is stored whole and also split into "1234" and "AB". UpdatePersoon asks for the
    // parts only for SUBPERSOON, VerplaatsPostadres for both of its tables.
    if (MetPostcodeDelen) {
        Velden.append({Voor + QStringLiteral("POSTCODECIJFER"), postcode.left(4)});
        Velden.append({Voor + QStringLiteral("POSTCODELETTER"), postcode.mid(4, 2)});
    }
    Velden.append({Voor + QStringLiteral("PLAATS"), K.Tekst("WOONPLAATS").left(50)});
}

} // namespace

// --- The run -------------------------------------------------------------------------------

void TmodStUFbgKoppeling::DoStUFbgUpdate(bool RegardlessOfPriorChecks, bool RetryFailed)
{
    // The run has three steps in a fixed order: changes as one unit, deaths one by one, then the
    // subscriptions. The first two steps catch their own exceptions and report them, so a failure
    // in one does not keep the next from running.
    TOraBaseDatabase& db = FData.Db();
    TVasteInstellingen instellingen(FData.Ini());
    TDateTime laatste = 0;
    {
        // STUFBGUPDATE must hold exactly one row, the moment of the last run. A null there reads
        // as 0, a day long past, so the first run goes ahead.
        TQueryHandle q = db.OpenQuery(QStringLiteral("SELECT LASTUPDATE FROM STUFBGUPDATE"));
        QorAssert(q->RecordCount() == 1,
                  QStringLiteral("RecordCount for StUFbgUpdate does not equal 1, but ") +
                      QString::number(q->RecordCount()) + u'.',
                  QStringLiteral("dmStUFbgKoppeling"));
        laatste = q->Value(0).isNull() ? 0 : FieldValueToDateTime(q->Value(0));
    }
    // The dates are compared as day texts without the time: a run at 08:00 stops a second one at
    // 17:00, while one at 23:59 does not stop one at 00:01. RegardlessOfPriorChecks passes over
    // this test.
    if (!RegardlessOfPriorChecks && DateToStr(laatste) == DateToStr(Now()))
        return;
    // A forced run moves the date as well, so a normal run later that day finds it and returns.
    db.ExecuteSQLStatement(QStringLiteral("UPDATE STUFBGUPDATE SET LASTUPDATE = :nu"),
                           {{QStringLiteral("nu"), DateTimeToQDateTime(Now())}});

    try {
        // The new statuses are written together at the end of the step, which is one unit.
        QMap<int, QList<int>> statussen;
        // This also selects rows that failed before, with a status above 1. VerwerkWijziging
        // decides by RetryFailed whether they are tried again. Rows with a date of death are left
        // for the next step.
        for (const TKennisgeving& k : LeesKennisgevingen(
                 db, QStringLiteral("KENNISGEVINGVERWERKT <> 1 AND DATUMOVERLIJDEN IS NULL"))) {
            const int status = VerwerkWijziging(k, RetryFailed);
            // A result of -1 means the notification was passed over, and its stored status must
            // stay as it is.
            if (status >= 0)
                statussen[status] << k.ID;
        }
        for (auto s = statussen.cbegin(); s != statussen.cend(); ++s)
            SetStatus(s.value(), s.key());
        db.CommitRetaining();
    } catch (const std::exception& e) {
        // An exception in one notification undoes the person updates and reports of the whole
        // step. The statuses were still to be written or are undone too, so the rows are picked up
        // again by a later run.
        db.RollbackRetaining();
        UserInteraction().ShowError(
            QStringLiteral("Het is niet gelukt om de kennisgevingen die van het GBA zijn "
                           "binnengekomen te verwerken. De volgende fout is veroorzaakt:") +
            QStringLiteral("\r\n") + Boodschap(e));
        Log().AddLog(ltError, QStringLiteral("Exception bij kennisgevingen: ") + Boodschap(e));
    }

    // Each death under a savepoint of its own: a failing one leaves no half notice behind
    // in the transaction, keeps its status 0, and the others go on.
    const auto fout = [](const std::exception& e) {
        UserInteraction().ShowError(
            QStringLiteral("Het is niet gelukt om overlijdensberichten die van het GBA "
                           "zijn binnengekomen te verwerken. De volgende fout is "
                           "veroorzaakt:") +
            QStringLiteral("\r\n") + Boodschap(e));
        Log().AddLog(ltError, QStringLiteral("Exception bij overlijdensbericht: ") + Boodschap(e));
    };
    // The outer try is for reading the list and for the commit. Errors within one death are caught
    // inside the loop, so they do not end it.
    try {
        for (const TKennisgeving& k : LeesKennisgevingen(
                 db, QStringLiteral("KENNISGEVINGVERWERKT = 0 AND DATUMOVERLIJDEN IS NOT NULL"))) {
            try {
                FData.AsOneUnit(QStringLiteral("stufbg_overlijden"), [&] { VerwerkOverlijden(k); });
            } catch (const std::exception& e) {
                fout(e);
            }
        }
        // One commit after the loop keeps the deaths that succeeded; those that failed were
        // already taken back one by one.
        db.CommitRetaining();
    } catch (const std::exception& e) {
        fout(e);
    }

    VerwerkAbonnementenUpdates();
}

void TmodStUFbgKoppeling::SetStatus(const QList<int>& KennisgevingIDs, int Status)
{
    constexpr int PerStatement = 500;
    // The IDs go out in blocks of at most 500 to bound the number of parameters in a statement:
    // 1200 IDs give blocks of 500, 500 and 200. An empty list runs no statement at all.
    for (int begin = 0; begin < KennisgevingIDs.size(); begin += PerStatement) {
        TSqlParams params{{QStringLiteral("status"), Status}};
        QStringList plaatsen;
        for (int i = begin; i < std::min(int(KennisgevingIDs.size()), begin + PerStatement); ++i) {
            // Placeholder names start again at id0 in each block, since every block has its own
            // statement and parameter list.
            plaatsen << QStringLiteral(":id%1").arg(i - begin);
            params.append({QStringLiteral("id%1").arg(i - begin), KennisgevingIDs[i]});
        }
        FData.Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE STUFBGKENNISGEVING SET KENNISGEVINGVERWERKT = :status "
                           "WHERE STUFBGKENNISGEVINGID IN (%1)")
                .arg(plaatsen.join(QStringLiteral(", "))),
            params);
    }
}

int TmodStUFbgKoppeling::VerwerkWijziging(const TKennisgeving& K, bool RetryFailed)
{
    TKennisgeving k = K;
    // Status 0 is handled on every run. A failed one, say 5, is handled only with RetryFailed, and
    // 1 is never handled again. What is passed over is only logged, with its old status.
    if (!(k.Status == 0 || (RetryFailed && k.Status > 1))) {
        Debug(k.Regel());
        return -1;
    }
    const QString soort = k.Tekst("MUTATIESOORT");
    const bool wijziging = soort == QLatin1String("W") || soort == QLatin1String("C");
    const bool toevoeging = soort == QLatin1String("T");
    // The value 3 remains when the kind of change is none of W, C and T; each supported kind
    // replaces it below.
    int status = 3;
    if (wijziging || toevoeging) {
        const QString sleutelGBA = k.Tekst("SLEUTELVERZENDEND");
        QString sleutelYol = k.Tekst("SLEUTELONTVANGEND");
        // Only the local key is filled in from the BSN. The notification itself keeps its empty
        // SLEUTELONTVANGEND, and UpdatePersoon reads that to decide whether the group flags count.
        if (sleutelYol.isEmpty()) {
            Debug(QStringLiteral("Gebruik BSN als SleutelYol."));
            sleutelYol = RegisterSleutel(k.Tekst("BSNUMMER"));
        }
        Debug(QStringLiteral("sleutelGBA: ") + sleutelGBA);
        Debug(QStringLiteral("sleutelYol: ") + sleutelYol);
        Debug(QStringLiteral("BSN: ") + k.Tekst("BSNUMMER"));
        if (toevoeging)
            Debug(QStringLiteral("ProcessToevoeging"));
        else {
            Debug(QStringLiteral("ProcessWijzigingOfCorrectie"));
            if (DebugAan())
                for (int i = 0; i < k.Rij.count(); ++i)
                    Debug(Format(QStringLiteral("Field %s: %s"), k.Rij.fieldName(i).toUpper(),
                                 FieldValueToString(k.Rij.value(i))));
        }
        // Both keys are required, also after the fallback to the BSN. Nothing has been written at
        // this point, so status 4 leaves the person data as it was.
        if (sleutelGBA.isEmpty() || sleutelYol.isEmpty())
            status = 4;
        else if (toevoeging)
            status = ProcessToevoeging(k, sleutelYol, sleutelGBA);
        else
            status = ProcessWijzigingOfCorrectie(k, sleutelYol);
    }
    k.Status = status;
    Debug(k.Regel());
    return status;
}

int TmodStUFbgKoppeling::ProcessToevoeging(const TKennisgeving& K, const QString& SleutelYol,
                                           const QString& SleutelGBA)
{
    TOraBaseDatabase& db = FData.Db();
    // The outcome depends on how many rows have this key: none adds a row, several are refused
    // with 5, and a single row is confirmed or refused with 6.
    TQueryHandle q = db.OpenQuery(
        QStringLiteral("SELECT SLEUTELYOL, SLEUTELGBA, UITGBAV FROM STUFBGPERSOON WHERE SLEUTELYOL = :yol"),
        {{QStringLiteral("yol"), SleutelYol}});
    const QString referentie = K.Tekst("REFERENTIENUMMER");
    if (q->IsEmpty()) {
        q.Close();
        // A subscription nobody here asked for: the next sending removes it.
        db.ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO STUFBGPERSOON (SLEUTELYOL, SLEUTELGBA, GESYNCHRONISEERD, ABONNEMENTOPZEGGEN, "
                "GEBIEDNR) VALUES (:yol, :gba, 0, 1, :gebied)"),
            {{QStringLiteral("yol"), SleutelYol},
             {QStringLiteral("gba"), SleutelGBA.left(255)},
             {QStringLiteral("gebied"), K.Getal("GEBIEDNR", 1)}});
        // The notification itself is done, even though the new row is marked for cancellation, so
        // it is not offered again.
        return 1;
    }
    if (q->RecordCount() > 1) {
        const QString tekst =
            Format(QStringLiteral(
                       "Toevoegingsbericht met referentienummer %s (SleutelGBA: %s; SleutelYol: %s) matcht "
                       "met %d personen. Waarschuw Korvelin."),
                   referentie, SleutelGBA, SleutelYol, q->RecordCount());
        q.Close();
        Log().AddLog(ltError, tekst);
        UserInteraction().ShowError(tekst);
        return 5;
    }
    // The values are taken out before the query is closed, because both the test and the error
    // text below need them.
    const QString rijGBA = FieldValueToString(q->FieldByName(QStringLiteral("SLEUTELGBA")));
    const QString rijYol = FieldValueToString(q->FieldByName(QStringLiteral("SLEUTELYOL")));
    const QVariant uit = q->FieldByName(QStringLiteral("UITGBAV"));
    const bool uitGbaV = !uit.isNull() && FieldValueToInt64(uit) == 1;
    q.Close();
    // Confirmed in two cases: the row already has the key that was sent, or it has UITGBAV 1 with
    // the text "NB" as its key, which the update then replaces by the real one. "NB" without
    // UITGBAV 1 does not match another key and ends in status 6.
    if ((uitGbaV && rijGBA == QLatin1String("NB")) || rijGBA == SleutelGBA) {
        db.ExecuteSQLStatement(
            QStringLiteral("UPDATE STUFBGPERSOON SET ABONNEMENTBEVESTIGD = 1, SLEUTELGBA = :gba WHERE "
                           "SLEUTELYOL = :yol"),
            {{QStringLiteral("gba"), SleutelGBA.left(255)}, {QStringLiteral("yol"), SleutelYol}});
        return 1;
    }
    const QString tekst = Format(
        QStringLiteral(
            "Toevoegingsbericht met referentienummer %s (SleutelGBA: %s; SleutelYol: %s) incompatible met "
            "StUFbgPersoon (SleutelGBA: %s; SleutelYol: %s; UitGbaV: %s). Waarschuw Korvelin."),
        referentie, SleutelGBA, SleutelYol, rijGBA, rijYol, BoolToTrueFalse(uitGbaV));
    Log().AddLog(ltError, tekst);
    UserInteraction().ShowError(tekst);
    return 6;
}

int TmodStUFbgKoppeling::ProcessWijzigingOfCorrectie(const TKennisgeving& K, const QString& SleutelYol)
{
    // Both look-ups at once: updating the subperson does not change which persons match.
    TIntegerList subpersonen, personen;
    FData.GetIdsFromBSNBeide(SleutelYol, subpersonen, personen);
    bool bijgewerkt = false;
    Debug(QStringLiteral("Subpersoon?"));
    // Only exactly one match is updated. One subperson and no person gives 1, neither gives 7, and
    // two subpersons give 5 before the persons are looked at.
    if (subpersonen.Count() == 1) {
        Debug(QStringLiteral("Ja."));
        UpdatePersoon(K, true, subpersonen[0]);
        bijgewerkt = true;
    } else
        Debug(QStringLiteral("Nee."));
    if (subpersonen.Count() > 1)
        return 5;
    Debug(QStringLiteral("Persoon?"));
    // The same BSN can belong to a subperson and a person. Both are then updated, each with its
    // own column names and its own subjects.
    if (personen.Count() == 1) {
        Debug(QStringLiteral("Ja."));
        UpdatePersoon(K, false, personen[0]);
        bijgewerkt = true;
    } else
        Debug(QStringLiteral("Nee."));
    if (personen.Count() > 1)
        return 5;
    return bijgewerkt ? 1 : 7;
}

void TmodStUFbgKoppeling::UpdatePersoon(const TKennisgeving& K, bool SubPersoon, int ID)
{
    TOraBaseDatabase& db = FData.Db();
    const QString tabel = SubPersoon ? QStringLiteral("SUBPERSOON") : QStringLiteral("PERSOON");
    TToewijzingen velden;
    // For these three columns a null means the message says nothing about them, so the present
    // value is kept. The groups below differ: they also write their empty values.
    if (!K.IsNull("GEBOORTEDATUM"))
        velden.append({QStringLiteral("GEBOORTEDATUM"), K.Datum("GEBOORTEDATUM")});
    if (!K.IsNull("GESLACHT"))
        velden.append({QStringLiteral("GESLACHT"), K.Tekst("GESLACHT").left(1)});
    if (!K.IsNull("BSNUMMER"))
        velden.append({SubPersoon ? QStringLiteral("BSNUMMER") : QStringLiteral("SOFINUMMER"),
                       K.Tekst("BSNUMMER").left(9)});

    // K is the notification as stored, so the key is still empty when VerwerkWijziging fell back
    // to the BSN. The group flags are then not consulted and all three groups are written.
    const bool groepen = !K.Tekst("SLEUTELVERZENDEND").isEmpty() && !K.Tekst("SLEUTELONTVANGEND").isEmpty();
    Debug(groepen ? QStringLiteral("Doe groepen") : QStringLiteral("Geen groepen"));
    QString subjectStraat;
    bool adres = false;
    // A group is written as a whole: with ADRGROEP1 at 1, an empty house letter in the message
    // also empties the column.
    if (!groepen || K.Getal("ADRGROEP1") == 1) {
        Debug(QStringLiteral("VulAdrGroep1 (3)"));
        // PERSOON keeps a shorter house letter than the register sends.
        Adresvelden(velden, K, QString(), SubPersoon ? 15 : 10, SubPersoon);
        // The street line was made inside Adresvelden, so it is fetched back from the list for the
        // SUBJECT rows that are updated further on.
        for (const auto& [kolom, waarde] : std::as_const(velden))
            if (kolom == QLatin1String("STRAAT"))
                subjectStraat = waarde.toString();
        adres = true;
    }
    if (!groepen || K.Getal("PRSGROEP1") == 1) {
        Debug(QStringLiteral("VulPrsGroep1"));
        velden.append({QStringLiteral("VOORLETTERS"), K.Tekst("VOORLETTERS").left(10)});
        velden.append({QStringLiteral("VOORNAAM"), K.Tekst("VOORNAAM").left(50)});
        velden.append({QStringLiteral("TUSSENVOEGSEL"), K.Tekst("TUSSENVOEGSEL").left(20)});
        velden.append({QStringLiteral("ACHTERNAAM"), K.Tekst("ACHTERNAAM").left(50)});
    }
    if (!groepen || K.Getal("PRSGROEP3") == 1) {
        Debug(QStringLiteral("VulPrsGroep3"));
        velden.append({QStringLiteral("GEBOORTEPLAATS"), K.Tekst("GEBOORTEPLAATS").left(50)});
        velden.append({QStringLiteral("GEBOORTELAND"), K.Tekst("GEBOORTELAND").left(50)});
    }

    // The fields that changed according to their twins; a change to empty writes NULL.
    const auto gewijzigd = [&K](const char* Veld) {
        return K.Tekst(Veld) != K.Tekst(QByteArray(Veld).append("_ORG").constData());
    };
    // Each row names the field in the notification, the column in the person table and how to
    // treat it. The two names can differ, as LANDEMIGRATIE goes to LAND. A field added here needs
    // an _ORG column in STUFBGKENNISGEVING as its twin.
    const struct {
        const char* Veld;
        const char* Kolom;
        int Breedte; // text cut; 0 a whole number, -1 a flag, -2 a date text, -3 a date column
    } wijzigingen[] = {
        {"TELEFOONNUMMER", "TELEFOONNUMMER", 15},
        {"FAXNUMMER", "FAXNUMMER", 15},
        {"EMAILADRES", "EMAILADRES", 40},
        {"DATUMVERTREKUITNEDERLAND", "DATUMVERTREKUITNEDERLAND", -2},
        {"LANDEMIGRATIE", "LAND", 50},
        {"INDICATIEGEHEIM", "INDICATIEGEHEIM", 0},
        {"AANDUIDINGNAAMGEBRUIK", "AANDUIDINGNAAMGEBRUIK", 1},
        {"ADRESINONDERZOEK", "ADRESINONDERZOEK", -1},
        // A change notice never carries a date of death, so a set twin means it was withdrawn.
        {"DATUMOVERLIJDEN", "DATUMOVERLIJDEN", -3},
        {"INDICATIECURATELESTELLING", "INDICATIECURATELESTELLING", -1},
        {"VERBLIJFSTITEL", "VERBLIJFSTITEL", 0},
        {"GESLACHTSNAAMPARTNER", "GESLACHTSNAAMPARTNER", 50},
        {"VRVGSLGESLACHTSNAAMPARTNER", "VRVGSLGESLACHTSNAAMPARTNER", 20},
    };
    for (const auto& w : wijzigingen) {
        const QString kolom = QString::fromLatin1(w.Kolom);
        const QString waarde = K.Tekst(w.Veld);
        if (w.Breedte == -3) {
            const QVariant nieuw = K.Datum(w.Veld);
            if (nieuw != K.Datum(QByteArray(w.Veld).append("_ORG").constData()))
                velden.append({kolom, nieuw});
        } else if (w.Breedte == -2) {
            // Both texts are parsed before they are compared, so one day written in two ways is no
            // change, nor is "" against "00000000". An unreadable old value counts as a change. An
            // unreadable new one throws, which makes DoStUFbgUpdate roll back the whole step.
            QVariant nieuw, oud;
            const bool nieuwGoed = LeesDatum(waarde, nieuw);
            const bool oudGoed = LeesDatum(K.Tekst(QByteArray(w.Veld).append("_ORG").constData()), oud);
            if (!nieuwGoed)
                throw Exception(Format(QStringLiteral("Kennisgeving %d: '%s' is geen geldige datum voor %s."),
                                       K.ID, waarde, kolom));
            if (!oudGoed || nieuw != oud)
                velden.append({kolom, nieuw});
        } else if (gewijzigd(w.Veld)) {
            // A width above 0 cuts the text. The widths 0 and -1 go to Getalveld, so
            // ADRESINONDERZOEK "J" with "N" as its twin writes 1.
            if (w.Breedte > 0)
                velden.append({kolom, waarde.left(w.Breedte)});
            else
                Getalveld(velden, kolom, waarde, w.Breedte == -1);
        }
    }
    Schrijf(db, tabel, ID, velden);

    // The change reports, and for a person the postal address of its subjects.
    QList<int> subjecten;
    {
        // The subject IDs are collected first, so the query is finished before the loops below
        // start to write.
        TQueryHandle q = SubPersoon ? FData.GetSubjectBijSubPersoon(ID) : FData.GetSubjectenBijPersoon(ID);
        for (q->First(); !q->Eof(); q->Next())
            subjecten << int(FieldValueToInt64(q->FieldByName(QStringLiteral("SUBJECTID"))));
    }
    // The subject has a street line of its own, which must follow the subperson's address. It is
    // only touched when the address group was written above.
    if (SubPersoon && adres)
        for (int subject : std::as_const(subjecten))
            Schrijf(db, QStringLiteral("SUBJECT"), subject, {{QStringLiteral("STRAAT"), subjectStraat}});
    for (int subject : std::as_const(subjecten)) {
        // The report comes first, because VerplaatsPostadres marks rows in STUFBGWIJZIGING and the
        // row for this notification has to exist by then.
        MeldWijziging(subject, K.ID, MeldingGewijzigd, false);
        if (!SubPersoon && K.Getal("ADRGROEP1") == 1)
            VerplaatsPostadres(K, subject);
    }
}

void TmodStUFbgKoppeling::MeldWijziging(int SubjectID, int KennisgevingID, const QString& Melding,
                                        bool Overleden)
{
    TOraBaseDatabase& db = FData.Db();
    Debug(Format(QStringLiteral("WijzigingBestaat(SubjectID: %d; StUFbgKennisgevingsID: %d)"), SubjectID,
                 KennisgevingID));
    // The report and the test whether it was there in one statement: the run makes many.
    db.ExecuteSQLStatement(
        QStringLiteral(
            "INSERT INTO STUFBGWIJZIGING (SUBJECTNR, STUFBGKENNISGEVINGNR, OVERLEDEN) SELECT CAST(:s1 AS "
            "INTEGER), CAST(:k1 AS INTEGER), CAST(:o AS INTEGER) WHERE NOT EXISTS (SELECT 1 FROM "
            "STUFBGWIJZIGING WHERE SUBJECTNR = :s2 AND STUFBGKENNISGEVINGNR = :k2)"),
        {{QStringLiteral("s1"), SubjectID},
         {QStringLiteral("k1"), KennisgevingID},
         {QStringLiteral("o"), Overleden ? QVariant(1) : QVariant(QMetaType::fromType<int>())},
         {QStringLiteral("s2"), SubjectID},
         {QStringLiteral("k2"), KennisgevingID}});
    // No inserted row means the report already existed. The count belongs to the last statement,
    // so no other statement may come between the insert and this line.
    const bool bestaat = db.RowsAffected() == 0;
    Debug(Format(QStringLiteral("WijzigingBestaat(SubjectID: %d; StUFbgKennisgevingsID: %d) returns %s"),
                 SubjectID, KennisgevingID, BoolToTrueFalse(bestaat)));
    // The subject's message is set only together with a new report. Handling the same notification
    // again therefore does not bring back a message that has since been replaced.
    if (!bestaat)
        FData.UpdateSubjectMelding(SubjectID, Melding);
}

void TmodStUFbgKoppeling::VerplaatsPostadres(const TKennisgeving& K, int SubjectID)
{
    TOraBaseDatabase& db = FData.Db();
    // The company's row first, else the subperson's.
    QString tabel;
    int id = -1;
    QString postadres;
    {
        // SOORT puts the BEDRIJF rows before the SUBPERSOON rows, and the lowest ID comes first
        // within each. Only the first row is used; a subject with neither has no postal address to
        // move.
        TQueryHandle q = db.OpenQuery(
            QStringLiteral(
                "SELECT 1 AS SOORT, BEDRIJFID AS ID, POST_POSTCODE, POST_STRAATNUMMER, POST_STRAATLETTER "
                "FROM BEDRIJF WHERE SUBJECTNR = :s1 UNION ALL SELECT 2, SUBPERSOONID, POST_POSTCODE, "
                "POST_STRAATNUMMER, POST_STRAATLETTER FROM SUBPERSOON WHERE SUBJECTNR = :s2 ORDER BY 1, 2"),
            {{QStringLiteral("s1"), SubjectID}, {QStringLiteral("s2"), SubjectID}});
        if (q->IsEmpty())
            return;
        tabel =
            FieldValueToInt64(q->Value(0)) == 1 ? QStringLiteral("BEDRIJF") : QStringLiteral("SUBPERSOON");
        id = int(FieldValueToInt64(q->Value(1)));
        postadres = FieldValueToString(q->Value(2)) + FieldValueToString(q->Value(3)) +
                    FieldValueToString(q->Value(4));
    }
    // The postal address moves along only if it equalled the old home address. With "1234AB", "12"
    // and "a" both sides read "1234AB12a". A postal address that differs was chosen separately and
    // is left alone.
    const QString oud = K.Tekst("POSTCODE_ORG") + K.Tekst("STRAATNUMMER_ORG") + K.Tekst("STRAATLETTER_ORG");
    if (postadres != oud)
        return;
    TToewijzingen velden;
    // The prefix turns the same list into POST_STRAATNAAM, POST_POSTCODE and so on, for whichever
    // of the two tables was found.
    Adresvelden(velden, K, QStringLiteral("POST_"), 15, true);
    Schrijf(db, tabel, id, velden);
    db.ExecuteSQLStatement(
        QStringLiteral("UPDATE STUFBGWIJZIGING SET ADRESWIJZIGING = 1 WHERE SUBJECTNR = :s"),
        {{QStringLiteral("s"), SubjectID}});
}

// Writes the date of death to the person and the subperson, reports it to their subjects, cancels
// the subscription and marks the notification as done. DoStUFbgUpdate runs this as one unit, so an
// exception halfway takes back all of these writes.
void TmodStUFbgKoppeling::VerwerkOverlijden(const TKennisgeving& K)
{
    TOraBaseDatabase& db = FData.Db();
    const QString sleutel = K.Tekst("SLEUTELONTVANGEND");
    const QVariant datum = K.Datum("DATUMOVERLIJDEN");
    TIntegerList subpersonen, personen;
    FData.GetIdsFromBSNBeide(sleutel, subpersonen, personen);
    // Only a single match counts. None or several give -1, and the update of that table and the
    // search for its subjects are then skipped.
    const int persoon = personen.Count() == 1 ? personen[0] : -1;
    const int subpersoon = subpersonen.Count() == 1 ? subpersonen[0] : -1;
    QList<int> subjecten;
    if (persoon > 0) {
        Schrijf(db, QStringLiteral("PERSOON"), persoon, {{QStringLiteral("DATUMOVERLIJDEN"), datum}});
        TQueryHandle q = FData.GetSubjectenBijPersoon(persoon);
        for (q->First(); !q->Eof(); q->Next())
            subjecten << int(FieldValueToInt64(q->FieldByName(QStringLiteral("SUBJECTID"))));
    }
    if (subpersoon > 0) {
        Schrijf(db, QStringLiteral("SUBPERSOON"), subpersoon, {{QStringLiteral("DATUMOVERLIJDEN"), datum}});
        TQueryHandle q = FData.GetSubjectBijSubPersoon(subpersoon);
        for (q->First(); !q->Eof(); q->Next())
            subjecten << int(FieldValueToInt64(q->FieldByName(QStringLiteral("SUBJECTID"))));
    }
    // A subject found through both the person and the subperson is in the list twice.
    // MeldWijziging adds a report only if there is none yet, so it still gets one.
    for (int subject : std::as_const(subjecten))
        MeldWijziging(subject, K.ID, MeldingOverleden, true);
    PersoonAbonnementOpzeggen(sleutel);
    // The status is written here and not gathered as for the changes, so that it is kept or undone
    // together with this one death.
    SetStatus({K.ID}, 1);
    TKennisgeving k = K;
    k.Status = 1;
    Debug(k.Regel());
}

// --- The reports and their approval ----------------------------------------------------

TQueryHandle TmodStUFbgKoppeling::GetOverledenen()
{
    return FData.Db().OpenQuery(
        QStringLiteral("SELECT * FROM STUFBGWIJZIGING WHERE OVERLEDEN = 1 AND GEACCORDEERD IS NULL "
                       "ORDER BY STUFBGKENNISGEVINGNR, SUBJECTNR"));
}

TQueryHandle TmodStUFbgKoppeling::GetWijzigingenSubject(int SubjectId)
{
    // Reports of a death are included, as OVERLEDEN is not part of the condition. Approved reports
    // have GEACCORDEERD filled and drop out.
    return FData.Db().OpenQuery(
        QStringLiteral("SELECT * FROM STUFBGWIJZIGING WHERE SUBJECTNR = :s AND GEACCORDEERD IS NULL "
                       "ORDER BY STUFBGKENNISGEVINGNR"),
        {{QStringLiteral("s"), SubjectId}});
}

bool TmodStUFbgKoppeling::NieuweOverledenenGemeld()
{
    return !GetOverledenen()->IsEmpty();
}

bool TmodStUFbgKoppeling::SubjectGewijzigd(int SubjectId)
{
    return !GetWijzigingenSubject(SubjectId)->IsEmpty();
}

// Approves by notification: one death reported for three subjects is approved for all three at
// once. After that GetOverledenen no longer returns these rows. The messages of the subjects are
// not changed here.
void TmodStUFbgKoppeling::SetKennisgevingOverlijdenAkkoord(int KennisgevingNr, int GebruikerId)
{
    FData.Db().ExecuteSQLStatement(QStringLiteral("UPDATE STUFBGWIJZIGING SET GEACCORDEERD = :nu, "
                                                  "GEBRUIKERNR = :g WHERE STUFBGKENNISGEVINGNR = :k"),
                                   {{QStringLiteral("nu"), DateTimeToQDateTime(Now())},
                                    {QStringLiteral("g"), GebruikerId},
                                    {QStringLiteral("k"), KennisgevingNr}});
}

// Approves by subject, across all its notifications, deaths included. SubjectGewijzigd is false
// afterwards, until a new report is added.
void TmodStUFbgKoppeling::SetWijzigingenSubjectAkkoord(int SubjectId, int GebruikerId)
{
    FData.Db().ExecuteSQLStatement(
        QStringLiteral(
            "UPDATE STUFBGWIJZIGING SET GEACCORDEERD = :nu, GEBRUIKERNR = :g WHERE SUBJECTNR = :s"),
        {{QStringLiteral("nu"), DateTimeToQDateTime(Now())},
         {QStringLiteral("g"), GebruikerId},
         {QStringLiteral("s"), SubjectId}});
    // Without a message of its own the subject's message comes from its deadlines again.
    FData.UpdateSubjectMelding(SubjectId, QString());
}

void TmodStUFbgKoppeling::LogOnverwerkteKennisgevingen()
{
    // Covers changes and deaths alike, both new and failed. It changes nothing: each row is logged
    // with its stored status, so the text shows why an earlier attempt did not succeed.
    const std::vector<TKennisgeving> rijen =
        LeesKennisgevingen(FData.Db(), QStringLiteral("KENNISGEVINGVERWERKT <> 1"));
    Debug(Format(QStringLiteral("StUFbgKoppeling: %d onverwerkte kennisgevingen."), int(rijen.size())));
    for (const TKennisgeving& k : rijen)
        Debug(k.Regel());
}
