/*
 * Reads cases from the database and turns them into display text, for the rows of a list and for a
 * window on one case. For the list, the chosen view first puts case numbers in the work table
 * gtt_nr1, one query then reads the matching cases, and the table is emptied again whether or not
 * that succeeded. The window needs no work table: it reads one case by its number and derives from
 * it both the texts and which parts are visible. The small text functions have no state and can be
 * used on their own.
 */
#include "desk/main/uZaakOverzicht.h"

#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "domain/dmDataParent.h"

namespace {

// Enforcement cases.
constexpr int ProduktTypeHandhaving = 19;

QString Datum(TDateTime D)
{
    return FormatDateTime(QStringLiteral("dd mm yyyy"), D);
}

// The text, "n.v.t." when empty, and " (dd mm yyyy)" when the date is set.
QString MetDatum(const QString& Tekst, TDateTime D)
{
    // With the text "Verleend" and a date of 5 March 2024 the result is "Verleend (05 03 2024)";
    // with both absent it is "n.v.t.". A date without text gives "n.v.t. (05 03 2024)".
    QString result = Tekst.isEmpty() ? QStringLiteral("n.v.t.") : Tekst;
    if (D > 0)
        result += QStringLiteral(" (") + Datum(D) + u')';
    return result;
}

// Only adds numbers to gtt_nr1, so the table must be empty beforehand and the caller has to clear
// it. The same number may be added twice: the list query tests with "in", so a case still gives
// one row.
void Selecteer(TOraBaseDatabase& Db, const TZaakSelectie& S)
{
    const QString persoon = QStringLiteral("persoon");
    switch (S.Type) {
    case zotSubject:
        Db.ExecuteSQLStatement(
            QStringLiteral("insert into gtt_nr1 (nr) select zaakid from zaak where subjectnr = :subject"),
            {{QStringLiteral("subject"), S.SubjectID}});
        break;
    case zotBibobIndicatie:
        Db.ExecuteSQLStatement(
            QStringLiteral("insert into gtt_nr1 (nr) select zaaknr from bibobpers where persoonnr = "
                           ":persoon and bibobindicatie > 0"),
            {{persoon, S.PersoonID}});
        break;
    case zotHandhaving: {
        // One statement per hundred entries (SQLite takes at most 500 parts of a union).
        constexpr int PerStatement = 100;
        // A list of 250 entries gives three statements, for the entries 0 to 99, 100 to 199 and
        // 200 to 249. An empty list gives none, which also avoids an insert without a select.
        for (int begin = 0; begin < S.SubjectList.size(); begin += PerStatement) {
            QStringList delen;
            TSqlParams params;
            for (int i = begin; i < std::min<int>(S.SubjectList.size(), begin + PerStatement); ++i) {
                const TSubjectHistorie* h = S.SubjectList[i];
                // Names of one length: none is the start of another.
                const QString naam = QStringLiteral("subject%1").arg(i - begin, 3, 10, QLatin1Char('0'));
                QString deel =
                    QStringLiteral("select zaakid from zaak where produkttypenr = %1 and subjectnr = :%2")
                        .arg(ProduktTypeHandhaving)
                        .arg(naam);
                // Dates as the layer's date literals, which compare alike on both backends.
                if (h->FStartDD > 0)
                    deel +=
                        QStringLiteral(" and besluitdd >= ") + DateTimeToSQL(h->FStartDD, Db.DatabaseType());
                if (h->FEindDD > 0)
                    deel +=
                        QStringLiteral(" and besluitdd <= ") + DateTimeToSQL(h->FEindDD, Db.DatabaseType());
                // delen and params grow together, so each part of the union has the parameter it
                // names.
                delen.append(deel);
                params.append({naam, h->FSubjectID});
            }
            Db.ExecuteSQLStatement(QStringLiteral("insert into gtt_nr1 (nr) ") +
                                       delen.join(QStringLiteral(" union all ")),
                                   params);
        }
        // Runs once after the batches, also when the subject list is empty. It takes the person's
        // cases with indication 0, where the zotBibobIndicatie view takes those above 0.
        Db.ExecuteSQLStatement(
            QStringLiteral("insert into gtt_nr1 (nr) select zaaknr from bibobpers where persoonnr = "
                           ":persoon and bibobindicatie = 0"),
            {{persoon, S.PersoonID}});
        break;
    }
    }
}

} // namespace

const QStringList& ZaakKolomTitels()
{
    static const QStringList titels{QStringLiteral("Besluit"),         QStringLiteral("Besluit datum"),
                                    QStringLiteral("Vergunning"),      QStringLiteral("Registratienummer"),
                                    QStringLiteral("Reden aanvraag"),  QStringLiteral("Beoordeling"),
                                    QStringLiteral("Front Office nr"), QStringLiteral("ZaakID")};
    return titels;
}

std::array<int, 6> ZaakKolomBreedtes(bool OntvangtFO)
{
    // Without outside requests the last column keeps a width of 1 rather than disappearing, so the
    // column indexes stay the same.
    return {100, 80, 180, 140, 150, OntvangtFO ? 140 : 1};
}

int ZaakLijstBreedte(bool OntvangtFO)
{
    // The difference of 139 is what the last column gains in ZaakKolomBreedtes, from 1 to 140;
    // change the two together.
    return OntvangtFO ? 791 : 652;
}

QList<TZaakRij> LeesZaakRijen(TmodDataParent& Data, const TZaakSelectie& Selectie)
{
    TOraBaseDatabase& db = Data.Db();
    // Called on both ways out, so that numbers of this view do not turn up in the next one.
    const auto leeg = [&db] { db.ExecuteSQLStatement(QStringLiteral("delete from gtt_nr1")); };
    QList<TZaakRij> rijen;
    try {
        Selecteer(db, Selectie);
        // Read once before the loop, as it is the same for all rows.
        const bool altijdBesluit =
            Data.Ini().InstellingIsJa(db, QStringLiteral("toon_altijd_besluit"), Selectie.HuidigGebied);
        // The columns the list shows, read by position: the rows are many.
        TQueryHandle q = db.OpenQuery(QStringLiteral(
            "select besluit, fasebeschrijving, besluitdd, produkttypenr, zaaktype, registratienummer, "
            "redenaanvraag, beoordeling, externezaaksleutel, zaakid from zaak where zaakid in (select nr "
            "from gtt_nr1) order by besluitdd nulls last, zaakid"));
        const auto tekst = [&q](int Kolom) { return q->Value(Kolom).toString(); };
        // Walked from the last row: an undecided case goes to the top, a decided one to the end.
        q->Last();
        for (int n = q->RecordCount(); n > 0; --n, q->Prior()) {
            TZaakRij rij;
            const QString besluit = tekst(0);
            const QString fase = tekst(1);
            // The decision is shown when it is filled and either the setting is on or there is no
            // phase text; otherwise the phase is shown. With decision "Verleend", phase "Bezwaar"
            // and the setting off, the list shows "Bezwaar".
            rij[zkBesluit] = !besluit.isEmpty() && (altijdBesluit || fase.isEmpty()) ? besluit : fase;
            const QVariant dd = q->Value(2);
            // A null date becomes 0, which below means undecided: an empty date text and a place
            // at the top.
            const TDateTime besluitDD = dd.isNull() ? 0.0 : FieldValueToDateTime(dd);
            rij[zkBesluitDatum] =
                besluitDD > 0 ? FormatDateTime(QStringLiteral("dd-mm-yyyy"), besluitDD) : QString();
            rij[zkVergunning] = Data.GetProduktType(q->Value(3).toInt());
            const QString zaaktype = tekst(4);
            if (!zaaktype.isEmpty())
                rij[zkVergunning] += QStringLiteral(" (") + zaaktype + u')';
            rij[zkRegistratienummer] = tekst(5);
            rij[zkReden] = tekst(6);
            rij[zkBeoordeling] = tekst(7);
            rij[zkFrontOffice] = tekst(8);
            rij[zkZaakID] = tekst(9);
            if (besluitDD > 0)
                rijen.append(rij);
            else
                rijen.prepend(rij);
        }
    } catch (...) {
        // The table is emptied before the error passes on, as the caller has no part in the use of
        // gtt_nr1.
        leeg();
        throw;
    }
    leeg();
    return rijen;
}

QString TermijnTekst(TDateTime Start, TDateTime Eind)
{
    // Both dates are tested first, because either of the single tests below would also hold in
    // that case.
    if (Start != 0 && Eind != 0)
        return QStringLiteral("Start %1 en eind %2").arg(Datum(Start), Datum(Eind));
    if (Start != 0)
        return QStringLiteral("Start ") + Datum(Start);
    if (Eind != 0)
        return QStringLiteral("Eind ") + Datum(Eind);
    return QStringLiteral("n.v.t.");
}

QString PublicatieTekst(int Gepubliceerd, const QString& Beoordeling)
{
    switch (Gepubliceerd) {
    case 0: return QStringLiteral("Besluit (nog) niet gepubliceerd via DROP.");
    case 1: return QStringLiteral("Besluit gepubliceerd via DROP.");
    case 2: return QStringLiteral("Niet gepubliceerd: betreft wijziging beheer.");
    case 3: return QStringLiteral("Niet gepubliceerd: heeft (nog) geen beoordeling.");
    case 4: return QStringLiteral("Niet gepubliceerd: vanwege beoordeling \"%1\".").arg(Beoordeling);
    case 5: return QStringLiteral("Niet gepubliceerd: heeft geen vergunning.");
    // A number from the database without a text here gives an empty label instead of an error.
    default: return QString();
    }
}

TZaakVenster LeesZaakVenster(TmodDataParent& Data, int ZaakID, int VanSubjectID, bool OpenAdresAanbieden)
{
    TZaakVenster v;
    // Publication group and height are set before the query, so a window for a case that is not
    // found still has its proper size.
    v.Publicatie = Data.DitIsVelmark();
    v.Hoogte = v.Publicatie ? 473 : 355;
    TQueryHandle q = Data.Db().OpenQuery(QStringLiteral("select * from zaak where zaakid = :zaak"),
                                         {{QStringLiteral("zaak"), ZaakID}});
    // Anything but exactly one row counts as not found, and v keeps its defaults.
    if (q->RecordCount() != 1)
        return v;
    const QSqlRecord* r = q->CurrentRecord();
    v.Gevonden = true;
    v.SubjectID = FindFieldInteger(r, QStringLiteral("SUBJECTNR"));
    // At most one of the two is true: opening the address is offered only for another subject than
    // the one the window was opened from. When the caller does not offer it, both stay false.
    v.OpenAdres = OpenAdresAanbieden && v.SubjectID != VanSubjectID;
    v.ZelfdeSubject = OpenAdresAanbieden && v.SubjectID == VanSubjectID;
    v.Produkttype = Data.GetProduktType(FindFieldInteger(r, QStringLiteral("PRODUKTTYPENR")));
    v.Registratienummer = FindFieldString(r, QStringLiteral("REGISTRATIENUMMER"));
    v.Reden = MetDatum(FindFieldString(r, QStringLiteral("REDENAANVRAAG")),
                       GetFieldDateTime(r, QStringLiteral("AANVRAAGDD")));
    v.Besluit = MetDatum(FindFieldString(r, QStringLiteral("BESLUIT")),
                         GetFieldDateTime(r, QStringLiteral("BESLUITDD")));
    v.Termijnen = TermijnTekst(GetFieldDateTime(r, QStringLiteral("STARTTERMIJN")),
                               GetFieldDateTime(r, QStringLiteral("EINDTERMIJN")));
    v.WijzeKenbaar = MetDatum(FindFieldString(r, QStringLiteral("WIJZEKENBAAR")),
                              GetFieldDateTime(r, QStringLiteral("KENBAARDD")));
    v.Bijzonderheid = FindFieldString(r, QStringLiteral("BIJZONDERHEID"));
    v.Toelichting = FindFieldString(r, QStringLiteral("TOELICHTING"));
    if (v.Publicatie) {
        const int gepubliceerd = FindFieldInteger(r, QStringLiteral("GEPUBLICEERD"));
        v.PublicatieStatus = PublicatieTekst(gepubliceerd, FindFieldString(r, QStringLiteral("BEOORDELING")));
        // Only status 1 shows the panel and fills its three fields; for other numbers the label
        // alone gives the reason.
        v.PublicatiePanel = gepubliceerd == 1;
        if (v.PublicatiePanel) {
            v.Documentnummer = FindFieldString(r, QStringLiteral("GVOPDOCNR"));
            v.Dossiernummer = FindFieldString(r, QStringLiteral("GVOPDOSNR"));
            const TDateTime pub = GetFieldDateTime(r, QStringLiteral("GVOPPUBDD"));
            v.Publicatiedatum = pub > 0 ? Datum(pub) : QString();
        }
    }
    return v;
}
