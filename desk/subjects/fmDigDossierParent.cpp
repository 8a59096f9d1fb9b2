/*
 * Turns database records into rows of the person, fee and penalty-payment trees that the dossiers
 * show. Each filler empties its tree, runs one main query and adds one row per record, passing
 * nullable columns through small converters that settle what a null looks like on screen. The
 * person and fee lists depend on FSubjectID and FHuidigGebied, so a dossier sets both before it
 * fills them; the penalty list gets its query from the caller instead. Painting of the tree is
 * held back while its rows are added.
 */
#include "desk/subjects/fmDigDossierParent.h"

#include "common/SysUtils.h"
#include "common/dmYOLIniFile.h"
#include "common/uOraBaseDatabase.h"
#include "desk/subjects/uSubjectRegels.h"
#include "domain/dmData.h"
#include "domain/dmPersoonLib.h"

#include <QDateTime>
#include <QTreeWidget>
#include <cmath>
#include <optional>

using namespace subjectregels;

namespace {

QString Tekst(const QVariant& V)
{
    return V.isNull() ? QString() : V.toString();
}

// Null counts as 0, so a flag column that was left empty reads as "not 1" in the tests below.
int Getal(const QVariant& V)
{
    return V.isNull() ? 0 : V.toInt();
}

// Gives no value for null as well as for content that does not convert to a date; the time of day
// is dropped.
std::optional<QDate> Datum(const QVariant& V)
{
    if (V.isNull())
        return std::nullopt;
    const QDateTime dt = V.toDateTime();
    if (!dt.isValid())
        return std::nullopt;
    return dt.date();
}

QString DatumTekst(const QVariant& V)
{
    const std::optional<QDate> d = Datum(V);
    return d ? d->toString(QStringLiteral("dd-MM-yyyy")) : QStringLiteral("onbekend");
}

// Keeps null apart from a real zero, and rounds to the nearest whole number: 1250.5 becomes 1251.
std::optional<qint64> Centen(const QVariant& V)
{
    if (V.isNull())
        return std::nullopt;
    return qint64(std::llround(V.toDouble()));
}

// Fills a list inside one update and releases it on every way out.
class TLijstVullen {
public:
    explicit TLijstVullen(QTreeWidget& L) : FL(L) { FL.setUpdatesEnabled(false); }
    ~TLijstVullen() { FL.setUpdatesEnabled(true); }

private:
    QTreeWidget& FL;
};

} // namespace

TsfmDigDossierParent::TsfmDigDossierParent(TmodData& Data, QWidget* Parent) : QWidget(Parent), FData(Data)
{
    // A child widget does not paint its own background by default; without this the white palette
    // colour below would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setFocusPolicy(Qt::TabFocus);
    resize(638, 240);
}

// Sorts on the shown text of column 0, which starts with the TUSSENVOEGSEL: "de Vries" comes under
// the d. It is virtual, so a dossier can bring its own order.
void TsfmDigDossierParent::SorteerPersonen(QTreeWidget& List)
{
    List.sortItems(0, Qt::AscendingOrder);
}

// Current chooses the source: the persons linked to FSubjectID now, or those stored with the
// snapshot Ges_BedrijfNr. ProduktTypeNR does not filter the rows; it only goes into the
// description of each person.
void TsfmDigDossierParent::UpdateUIPersonenList(int ProduktTypeNR, QTreeWidget& List, int Ges_BedrijfNr,
                                                bool Current)
{
    List.clear();
    QString sql = QStringLiteral("SELECT PERSOONID, VOLMACHTNR, ISRECHTSPERSOON, TUSSENVOEGSEL, ACHTERNAAM, "
                                 "VOORNAAM, NAAM, TELEFOONNUMMER, MOBIEL, ISGEVAARLIJK FROM PERSOON ");
    if (Current)
        sql += Format(
            QStringLiteral("WHERE PERSOONID IN (SELECT PERSOONNR FROM ROLPERSOON WHERE SUBJECTNR = %d) "
                           "ORDER BY ACHTERNAAM,VOORNAAM"),
            FSubjectID);
    else
        sql += Format(QStringLiteral("WHERE PERSOONID IN (SELECT PERSOONNR FROM GES_ROLPERSOON WHERE "
                                     "GES_BEDRIJFNR = %d) ORDER BY ACHTERNAAM, TUSSENVOEGSEL, VOORNAAM"),
                      Ges_BedrijfNr);
    const QColor kleur = Current ? QColor(Qt::black) : HistorieKleur;
    TmodPersoonLib lib(nullptr, FData);
    TLijstVullen vullen(List);
    TQueryHandle q = FData.Db().OpenQuery(sql);
    for (; !q->Eof(); q->Next()) {
        auto* row = new QTreeWidgetItem(&List);
        // Current rows pass -1 in place of a snapshot number.
        const QString beschrijving = lib.GetPersoonBeschrijving(*q, FSubjectID, FHuidigGebied, ProduktTypeNR,
                                                                Current ? -1 : Ges_BedrijfNr);
        const QString id = Tekst(q->FieldByName(QStringLiteral("PERSOONID")));
        // A legal person has one name and no first name, so column 1 states the kind and the
        // telephone columns stay empty.
        if (Getal(q->FieldByName(QStringLiteral("ISRECHTSPERSOON"))) == 1) {
            row->setText(0, Tekst(q->FieldByName(QStringLiteral("NAAM"))));
            row->setText(1, QStringLiteral("Rechtspersoon"));
        } else {
            // The prefix comes first and a dangerous person gets a star: "van", "Dijk" and
            // ISGEVAARLIJK 1 give "van Dijk *".
            QString naam = Tekst(q->FieldByName(QStringLiteral("TUSSENVOEGSEL")));
            if (!naam.isEmpty())
                naam += u' ';
            naam += Tekst(q->FieldByName(QStringLiteral("ACHTERNAAM")));
            if (Getal(q->FieldByName(QStringLiteral("ISGEVAARLIJK"))) == 1)
                naam += QStringLiteral(" *");
            row->setText(0, naam);
            row->setText(1, Tekst(q->FieldByName(QStringLiteral("VOORNAAM"))));
            row->setText(2, Tekst(q->FieldByName(QStringLiteral("TELEFOONNUMMER"))));
            row->setText(3, Tekst(q->FieldByName(QStringLiteral("MOBIEL"))));
        }
        row->setText(4, beschrijving);
        row->setText(5, id);
        row->setText(6, QString());
        for (int c = 0; c < 7; ++c)
            row->setForeground(c, kleur);
    }
    // Runs after the last row is added and replaces the order of the query by that of the dossier.
    SorteerPersonen(List);
}

void TsfmDigDossierParent::UpdateUILegesList(QTreeWidget& List)
{
    List.clear();
    TLijstVullen vullen(List);
    const QString basis = FData.Ini().InstellingByName(QStringLiteral("basisbedrag_aw"), FHuidigGebied);
    TQueryHandle q = FData.Db().OpenQuery(
        Format(QStringLiteral("SELECT * FROM LEGES WHERE SUBJECTNR=%d ORDER BY PERIODESTART"), FSubjectID));
    for (; !q->Eof(); q->Next()) {
        auto* row = new QTreeWidgetItem(&List);
        const QVariant produkt = q->FieldByName(QStringLiteral("PRODUKTTYPENR"));
        const int soort = Getal(q->FieldByName(QStringLiteral("SOORTLEGES")));
        // A null product is shown as a general permit; type 20 takes its name from the APV module
        // of the row instead of from the product type.
        if (produkt.isNull())
            row->setText(0, QStringLiteral("vergunning"));
        else if (produkt.toInt() == 20)
            row->setText(0, FData.GetAPVModuleNaam(Getal(q->FieldByName(QStringLiteral("APVMODULENR")))));
        else
            row->setText(0, FData.GetProduktType(produkt.toInt()));
        QString naam;
        {
            // A null product is looked up as type 0 here. The extra block ends this query before
            // the rest of the row is built.
            TQueryHandle n = FData.Db().OpenQuery(Format(
                QStringLiteral("select naam from legesnaam where produkttypenr = %d and soortleges = %d"),
                Getal(produkt), soort));
            naam = n->IsEmpty() ? QStringLiteral("onbekend") : Tekst(n->Value(0));
        }
        row->setText(1, naam);
        const std::optional<QDate> start = Datum(q->FieldByName(QStringLiteral("PERIODESTART")));
        const std::optional<QDate> eind = Datum(q->FieldByName(QStringLiteral("PERIODEEIND")));
        row->setText(2, start ? PeriodeTekst(*start, eind) : QString());
        const qint64 waarde = qint64(std::llround(q->FieldByName(QStringLiteral("WAARDE")).toDouble()));
        qint64 centen = waarde;
        const int pt = Getal(produkt);
        // A stored amount that rounds to 1 or more is shown as it is. Below that, product types 5
        // and 11 with a start date get a calculated amount: a WAARDE of 0.4 rounds to 0 and is
        // calculated, 0.5 rounds to 1 and stays.
        if (waarde < 1 && (pt == 5 || pt == 11) && start) {
            const QString tarief = FData.GetLegesWaarde(pt, soort, FHuidigGebied,
                                                        QDateTimeToDateTime(QDateTime(*start, QTime(0, 0))));
            // Basic amount, number, the tariff valid at the start date and the year factor of the
            // period together give the amount. A null AANTAL goes in as 0.
            centen = BerekendeLeges(LeesBedrag(basis), Getal(q->FieldByName(QStringLiteral("AANTAL"))),
                                    LeesBedrag(tarief), JaarFactor(*start, eind));
        }
        row->setText(3, LegesTekst(centen));
        row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        row->setText(4, Getal(q->FieldByName(QStringLiteral("BETAALD"))) == 1 ? QStringLiteral("ja")
                                                                              : QStringLiteral("nee"));
        row->setText(5, Tekst(q->FieldByName(QStringLiteral("LEGESID"))));
        const QVariant zaak = q->FieldByName(QStringLiteral("ZAAKNR"));
        row->setText(6, zaak.isNull() ? QString() : FData.GetRegistratieNummer(zaak.toInt()));
    }
    // The query sorts by PERIODESTART, so the end of the list, with the later periods, is brought
    // into view.
    if (List.topLevelItemCount() > 0)
        List.scrollToItem(List.topLevelItem(List.topLevelItemCount() - 1));
}

// The caller's SQL has to return the product type, both amounts, the four dates and the column
// named by IDField; that last one ends up as text in column 7.
void TsfmDigDossierParent::UpdateUILODList(QTreeWidget& LODList, const QString& SQL, const QString& IDField)
{
    LODList.clear();
    TLijstVullen vullen(LODList);
    TQueryHandle q = FData.Db().OpenQuery(SQL);
    for (; !q->Eof(); q->Next()) {
        auto* row = new QTreeWidgetItem(&LODList);
        const QVariant produkt = q->FieldByName(QStringLiteral("PRODUKTTYPENR"));
        row->setText(0, produkt.isNull() ? QStringLiteral("Last onder dwangsom")
                                         : QStringLiteral("Last onder dwangsom, vanuit ") +
                                               FData.GetProduktType(produkt.toInt()));
        // The optional is passed on unresolved, so that a missing amount can be worded differently
        // from an amount of zero.
        row->setText(1, LodBedragTekst(Centen(q->FieldByName(QStringLiteral("BEDRAGPERDAG")))));
        row->setText(2, LodBedragTekst(Centen(q->FieldByName(QStringLiteral("TOTAALBEDRAG")))));
        row->setText(3, DatumTekst(q->FieldByName(QStringLiteral("STARTDATUM"))));
        row->setText(4, DatumTekst(q->FieldByName(QStringLiteral("EINDDATUM"))));
        row->setText(5, DatumTekst(q->FieldByName(QStringLiteral("BEGSTARTDATUM"))));
        row->setText(6, DatumTekst(q->FieldByName(QStringLiteral("BEGEINDDATUM"))));
        row->setText(7, Tekst(q->FieldByName(IDField)));
    }
}
