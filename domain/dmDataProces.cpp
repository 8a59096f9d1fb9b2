// TmodData: processes and cases of a subject, the proposal of a registration number from the
// area's template with its tags, and the workflow entry points of product types and outside
// case types.
#include "domain/dmData.h"

#include "common/Clock.h"
#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "domain/dmProcesControl.h"

#include <QRegularExpression>

namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The result picks the setting that holds the number template: MaakVoorstel looks for
// "regnummervoorstel_" plus this text, so product type 3 reads "regnummervoorstel_ex". The default
// "dh" is special: it leads to the plain name without a suffix. A new type without a case of its
// own therefore shares the plain template.
QString Prefix(int ProduktTypeNr)
{
    switch (ProduktTypeNr) {
    case 3: return QStringLiteral("ex");
    case 4: return QStringLiteral("vt");
    case 5: return QStringLiteral("aw");
    case 9: return QStringLiteral("a35");
    case 17: return QStringLiteral("bb");
    case 19: return QStringLiteral("hh");
    case 20:
    case 29: return QStringLiteral("apv");
    case 22:
    case 31: return QStringLiteral("evn");
    case 23: return QStringLiteral("vv");
    case 24: return QStringLiteral("si");
    case 25: return QStringLiteral("escort");
    case 26: return QStringLiteral("esh");
    case 27: return QStringLiteral("os");
    case 28: return QStringLiteral("bz");
    case 30: return QStringLiteral("gs");
    case 32: return QStringLiteral("cv");
    case 33: return QStringLiteral("bzb");
    default: return QStringLiteral("dh");
    }
}

// Start edge and first edge code; the second for a manager appendix where it differs.
struct TF2Code {
    int ProduktType;
    const char* Gewoon;
    // nullptr means that the manager appendix has no code of its own; GetF2Code then falls back to
    // Gewoon.
    const char* Beheer;
};
// Each text holds two parts split by ";": first the code looked up in the edge table to see
// whether the process is switched off, then the code handed to the caller. Keep one row per
// product type, because GetF2Code walks the whole table and a later row would win.
const TF2Code F2Codes[] = {
    {1, "edge_iadr1_0;iadr1_0-1a", "edge_iadr2_0;iadr2_0-1a"},
    {3, "edge_iaex1_0;iaex1_0-1a", "edge_iaex2_0;iaex2_0-1a"},
    {5, "edge_iaau1_0;iaau1_0-1a", nullptr},
    {9, "edge_iaa35_0;iaa35_0-1a", nullptr},
    {17, "edge_bb1_0a;bb1_0a-1a", nullptr},
    {22, "edge_iaev1_0;iaev1_0-1a", nullptr},
    {23, "edge_iavv1_0;iavv1_0-1a", nullptr},
    {24, "edge_iavs1_0;iavs1_0-1a", "edge_iavs2_0;iavs2_0-1a"},
    {25, "edge_iaes1_0;iaes1_0-1a", nullptr},
    {26, "edge_iaea1_0;iaea1_0-1a", "edge_iaea2_0;iaea2_0-1a"},
    {27, "edge_iaon1_0;iaon1_0-1a", "edge_iaon2_0;iaon2_0-1a"},
    {29, "edge_iaov1_0;iaov1_0-1a", nullptr},
    {32, "edge_iacv1_0;iacv1_0-1a", "edge_iacv2_0;iacv2_0-1a"},
};

// A proposal whose counter was taken by another workstation is tried again this often.
const int MaxRegNummerPogingen = 1000;

} // namespace

// The proposal before its counter: Stem + counter + Tail, or Vast alone without "??".
struct TmodData::TVoorstel {
    bool Geldig = false;
    bool MetTeller = false;
    QString Vast;
    QString Stem;
    QString Tail;
};

// With several processes for the same subject, product type and group, the order by makes the
// lowest id the one reported. ProcesID is overwritten in both outcomes and becomes -1 when there
// is no process; InsertProces relies on this for its own return value.
bool TmodData::ExistsProces(int SubjectNR, int ProduktTypeNr, int& ProcesID, int GroepNR)
{
    ProcesID = Db().GetInteger(Format(QStringLiteral("SELECT PROCESID FROM PROCES WHERE SubjectNR=%d AND "
                                                     "PRODUKTTYPENR=%d AND GROEPNR = %d ORDER BY PROCESID"),
                                      SubjectNR, ProduktTypeNr, GroepNR),
                               -1);
    const bool result = ProcesID != -1;
    AddLog(ltDebug,
           Format(QStringLiteral("Result ExistsProces: %s; ProcesID: %d"), BoolText(result), ProcesID));
    return result;
}

// The flags work as a switch on top of what exists. No process yet: one is made if either flag is
// set, else the result is -1. Process exists and DoingProces is set: AlwaysCopyProc adds a second
// one, otherwise the existing id is returned untouched. Process exists and DoingProces is not set:
// it goes to DeleteProces, whatever AlwaysCopyProc says, and its id is still returned.
int TmodData::InsertProces(bool DoingProces, int SubjectID, int GebruikerNR, int ProduktType,
                           bool AlwaysCopyProc, int GroepNR, bool DoCommit)
{
    AddLog(ltDebug,
           Format(QStringLiteral("TmodData.InsertProces(DoingProces: %s; SubjectID: %d; GebruikerNR: %d; "
                                 "ProduktType: %d; AlwaysCopyProc: %s; GroepNR: %d; DoCommit: %s)"),
                  BoolText(DoingProces), SubjectID, GebruikerNR, ProduktType, BoolText(AlwaysCopyProc),
                  GroepNR, BoolText(DoCommit)));
    int result = -1;
    const bool bestaat = ExistsProces(SubjectID, ProduktType, result, GroepNR);
    if (!bestaat || (DoingProces && AlwaysCopyProc)) {
        AddLog(ltDebug, QStringLiteral("(not ExistsProces) or (DoingProces and AlwaysCopyProc)"));
        // This fails only when no process exists and neither flag is set; result then keeps the -1
        // from ExistsProces.
        if (DoingProces || AlwaysCopyProc) {
            AddLog(ltDebug, QStringLiteral("(DoingProces or AlwaysCopyProc)"));
            RequireRow(QStringLiteral("subject"), SubjectID, QStringLiteral("Subject"));
            // When a copy is made, this replaces the id of the existing process, so the caller
            // gets the id of the new row.
            result = Db().GetAnyID(QStringLiteral("GEN_PROCESID"));
            Db().ExecuteSQLStatement(
                Format(QStringLiteral("INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, "
                                      "GEBRUIKERNR, GROEPNR, NUMBEROFCHECKS, ISCOPY) VALUES "
                                      "(%d,%d,%d,%d,%d,0,%d)"),
                       result, SubjectID, ProduktType, GebruikerNR, GroepNR, AlwaysCopyProc ? 1 : 0));
            ProcesControl().ResetProces(SubjectID, result, false, false, false, false, DoCommit);
        }
    } else if (!DoingProces)
        DeleteProces(result, false, DoCommit);
    AddLog(ltDebug, Format(QStringLiteral("TmodData.InsertProces returns %d"), result));
    return result;
}

// RegistratieNummer works both ways. An empty one is filled with a proposal, and on return holds
// the number really stored, which can differ from the first proposal. A number given by the caller
// is stored as it is or refused with an exception, never altered.
int TmodData::InsertZaak(int SubjectID, int ProcesID, QString& RegistratieNummer, TDateTime StartDatum,
                         TDateTime EindDatum, const QString& ZaakType)
{
    AddLog(ltDebug,
           Format(QStringLiteral("InsertZaak(SubjectID: %d; ProcesID: %d; var RegistratieNummer: %s; "
                                 "StartDatum: %s; EindDatum: %s; ZaakType: %s)"),
                  SubjectID, ProcesID, RegistratieNummer,
                  FormatDateTime(QStringLiteral("yyyy/mm/dd"), StartDatum),
                  FormatDateTime(QStringLiteral("yyyy/mm/dd"), EindDatum), ZaakType));
    RequireRow(QStringLiteral("subject"), SubjectID, QStringLiteral("Subject"));
    // The case type may be empty only while the setting is off for the subject's area. The test
    // stands before the first write, so a refusal leaves no case behind.
    if (ZaakType.isEmpty() &&
        Ini().InstellingIsJa(Db(), QStringLiteral("squit_koppeling_aan"), GetGebiedID(SubjectID)))
        throw Exception(
            QStringLiteral("Er wordt een zaak zonder zaaktype aangemaakt, terwijl de SXO-koppeling aan "
                           "staat. Dat mag niet."));
    const int produkttype = GetProduktTypeNrFromProcesID(ProcesID);
    // This has to be remembered before the number is filled in below; afterwards an empty input
    // can no longer be told from a given number, and the retry loop needs that difference.
    const bool voorgesteld = RegistratieNummer.isEmpty();
    TVoorstel voorstel;
    int teller = 1;
    if (voorgesteld) {
        // District -1 makes the "stadsdeel" tag look up the district through the subject, and
        // false leaves out the "wb" prefix.
        voorstel = MaakVoorstel(SubjectID, produkttype, -1, false);
        RegistratieNummer = VrijNummer(voorstel, teller);
    }
    const int zaak = Db().GetAnyID(QStringLiteral("GEN_ZAAKID"));
    const TDatabaseType dt = Db().DatabaseType();
    // The statement is built once, outside the retry loop. The number and the case type stay
    // parameters, so a retry only binds another number, and quotes in either text cannot break the
    // statement. StartDatum fills both aanvraagdd and starttermijn.
    const QString insert =
        Format(QStringLiteral(
                   "insert into zaak(zaakid, subjectnr, procesnr, produkttypenr, registratienummer, "
                   "gebruikernr, aanvraagdd, starttermijn, eindtermijn, zaaktype) values (%d, %d, %d, %d, "
                   ":regnr, %d, %s, %s, %s, :zaaktype)"),
               zaak, SubjectID, ProcesID, produkttype, FGebruikernummer, DateTimeToSQLOrNull(StartDatum, dt),
               DateTimeToSQLOrNull(StartDatum, dt), DateTimeToSQLOrNull(EindDatum, dt));
    // Separates a number clash from other database errors after a failed insert. An empty number
    // does not count as taken, so in that case the database's own error is passed on.
    const auto taken = [&] {
        return !RegistratieNummer.isEmpty() &&
               Db().GetInteger(
                   QStringLiteral("select count(zaakid) from zaak where registratienummer = :regnr"),
                   {{QStringLiteral("regnr"), RegistratieNummer}}, 0) > 0;
    };
    // Two workstations can propose the same number at once: the unique index refuses the
    // second insert, which then takes the next free number.
    for (int poging = 0;; ++poging) {
        try {
            Db().ExecuteSQLStatement(insert, {{QStringLiteral("regnr"), RegistratieNummer},
                                              {QStringLiteral("zaaktype"), ZaakType}});
            break;
        } catch (const EDatabaseError&) {
            if (!taken())
                throw;
            // Only a proposal with a counter can move on to another number; a given number or a
            // fixed template would fail the same way again. Since poging starts at 0, the first
            // insert can be followed by at most 1000 retries.
            if (!voorgesteld || !voorstel.MetTeller || poging >= MaxRegNummerPogingen)
                throw Exception(
                    Format(QStringLiteral("Registratienummer %s is al in gebruik."), RegistratieNummer));
            AddLog(ltStandard,
                   Format(QStringLiteral("Registratienummer %s is intussen vergeven."), RegistratieNummer));
            // The search resumes behind the refused counter: if 4 was refused, VrijNummer starts
            // at 5. The stem and tail are reused, so the template is not read again.
            ++teller;
            RegistratieNummer = VrijNummer(voorstel, teller);
        }
    }
    // The process is linked only after the insert succeeded, so it cannot point to a case number
    // that was refused. A zaaknr already in the row is overwritten.
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("update proces set zaaknr=%d where procesid = %d"), zaak, ProcesID));
    AddLog(ltDebug, Format(QStringLiteral("Result InsertZaak: %d"), zaak));
    return zaak;
}

// Gives the text that replaces one template tag, passed without its brackets. A tag with a dot
// names a column of the company or person; without a dot it is "stadsdeel", "volgnummer" or else a
// date format. An unknown tag is reported to the user and becomes empty text, so the rest of the
// template is still filled in.
QString TmodData::TagWaarde(const QString& Tag, int SubjectID, int StadsdeelNR, int BedrijfID,
                            int SubPersoonID)
{
    // The dot alone decides the route, so a date format containing a dot does not reach
    // FormatDateTime below.
    if (Tag.contains(u'.')) {
        // A company tag for a subject without a company, or a person tag without a person, gives
        // empty text without a message, because one template can serve both kinds of subject.
        if ((BedrijfID <= 0 && Tag.contains(QLatin1String("bedrijf."))) ||
            (SubPersoonID <= 0 && Tag.contains(QLatin1String("persoon."))))
            return {};
        const QString tabel = BedrijfID > 0 ? QStringLiteral("BEDRIJF") : QStringLiteral("SUBPERSOON");
        const int id = BedrijfID > 0 ? BedrijfID : SubPersoonID;
        // The tag names a column of the row read; it never becomes part of the statement.
        TQueryHandle q =
            Db().OpenQuery(Format(QStringLiteral("SELECT * FROM %s WHERE %sID = %d"), tabel, tabel, id));
        // "bedrijf." and "persoon." are both 8 characters long, so one offset serves both:
        // "bedrijf.naam" leaves "naam". A prefix of another length would need its own offset.
        const QString kolom = Tag.mid(8);
        // The column is tested before the row, so a misspelt tag is reported even when the query
        // finds no row.
        if (kolom.isEmpty() || q->FieldIndex(kolom) < 0) {
            UserInteraction().MessageDlg(QStringLiteral("De tag <") + Tag + QStringLiteral("> bestaat niet."),
                                         mtError, {mbOK});
            return {};
        }
        return q->IsEmpty() ? QString() : FieldValueToString(q->FieldByName(kolom));
    }
    const QString lower = Tag.toLower();
    // -1 is the only value that means "take the district of the subject"; 0 is passed on as a
    // district number.
    if (lower == QLatin1String("stadsdeel"))
        return StadsdeelNR == -1 ? GetStadsdeelCodeFromSubject(SubjectID) : GetStadsdeelCode(StadsdeelNR);
    if (lower == QLatin1String("volgnummer"))
        return QStringLiteral("??");
    // The tag is passed as written, not in lower case; for example, "yyyy" gives the current year.
    try {
        return FormatDateTime(Tag, Now());
    } catch (const Exception&) {
        UserInteraction().MessageDlg(
            QStringLiteral("De tag <") + Tag + QStringLiteral("> wordt niet herkend."), mtError, {mbOK});
        return {};
    }
}

TmodData::TVoorstel TmodData::MaakVoorstel(int SubjectID, int ProduktTypeNr, int StadsdeelNR, bool VoorWb)
{
    TVoorstel result;
    const QString prefix = Prefix(ProduktTypeNr);
    const QString suffix = prefix == QLatin1String("dh") ? QString() : u'_' + prefix;
    const int gebied = GetGebiedID(SubjectID);
    QString sjabloon =
        Db().GetText(Format(QStringLiteral("SELECT WAARDE FROM GEBIEDINST WHERE GEBIEDNR = %d AND "
                                           "INSTELLINGNR IN (SELECT INSTELLINGID FROM INSTELLING WHERE "
                                           "NAAM = 'regnummervoorstel%s')"),
                            gebied, suffix));
    // The prefix is added before the text is cut, so it uses two of the 21 characters.
    if (VoorWb) {
        AddLog(ltDebug, QStringLiteral("Regnummervoorstel aanpassen voor Wijziging beheer."));
        sjabloon.prepend(QStringLiteral("wb"));
    }
    AddLog(ltDebug, QStringLiteral("Regnummervoorstel = ") + sjabloon);
    int breedte = 0;
    // A missing or non-numeric width counts as 0, which means no padding.
    if (!TryStrToInt(Trim(Ini().InstellingByName(Db(), QStringLiteral("lengte_registratienummer"), gebied)),
                     breedte))
        breedte = 0;
    const int bedrijf = GetBedrijfIDFromSubjectID(SubjectID);
    const int subpersoon = GetSubPersoonIDFromSubjectID(SubjectID);
    // Only the text after an inserted value is scanned again, so a value holding "<" ends.
    QString klaar;
    QString rest = sjabloon;
    while (rest.contains(u'<')) {
        const qsizetype open = rest.indexOf(u'<');
        const qsizetype dicht = rest.indexOf(u'>');
        // Both positions are the first in the remaining text, so a stray ">" ahead of the "<" also
        // ends here, not only a missing one.
        if (dicht < 0 || dicht < open) {
            UserInteraction().MessageDlg(QStringLiteral("Found '<' without '>' in formatstring."), mtError,
                                         {mbOK});
            // Nothing has been filled in at this point: MetTeller is false and Vast is empty, so
            // VrijNummer turns this proposal into an empty number.
            return result;
        }
        const QString tag = rest.mid(open + 1, dicht - open - 1);
        klaar += rest.left(open) + TagWaarde(tag, SubjectID, StadsdeelNR, bedrijf, subpersoon);
        rest = rest.mid(dicht + 1);
        AddLog(ltDebug, QStringLiteral("  na vervanging: ") + klaar + rest);
    }
    sjabloon = (klaar + rest).left(21);
    result.Geldig = true;
    const qsizetype vraag = sjabloon.indexOf(QLatin1String("??"));
    if (vraag < 0) {
        result.Vast = sjabloon;
        return result;
    }
    QString nummer = QString::number(SubjectID);
    // Padding only lengthens: with width 6, 123 becomes 000123, while with width 2 it stays 123.
    // The number is never shortened, as that would let different subjects share a stem.
    if (breedte > nummer.size())
        nummer = nummer.rightJustified(breedte, u'0');
    result.MetTeller = true;
    result.Stem = sjabloon.left(vraag) + nummer;
    result.Tail = sjabloon.mid(vraag + 2);
    return result;
}

// Returns the first number from Teller upwards that no case uses, and leaves Teller at that value
// so that InsertZaak can continue behind it. Nothing is reserved: another workstation can still
// take the number before it is stored. A proposal without a counter is returned without checking
// whether it is free.
QString TmodData::VrijNummer(const TVoorstel& Voorstel, int& Teller)
{
    if (!Voorstel.MetTeller)
        return Voorstel.Vast;
    for (;; ++Teller) {
        const QString kandidaat = Voorstel.Stem + QString::number(Teller) + Voorstel.Tail;
        if (Db().GetInteger(QStringLiteral("select count(zaakid) from zaak where registratienummer = :regnr"),
                            {{QStringLiteral("regnr"), kandidaat}}, 0) == 0)
            return kandidaat;
    }
}

// For showing a proposal only; the number is settled when InsertZaak stores it. The counter starts
// at 1 on each call, so gaps left by removed cases are filled again.
QString TmodData::GetVoorstelRegNummer(int SubjectID, int ProduktTypeNr, int StadsdeelNR, bool VoorWb)
{
    int teller = 1;
    return VrijNummer(MaakVoorstel(SubjectID, ProduktTypeNr, StadsdeelNR, VoorWb), teller);
}

QString TmodData::MaakRegistratienummerUniek(int ProdukttypeNr, int SubjectID)
{
    // The lower limit of 0 keeps -1 away from TagWaarde, where it would start a second district
    // lookup through the subject. Every product type except 19 gets the "wb" prefix.
    return GetVoorstelRegNummer(SubjectID, ProdukttypeNr, std::max(0, GetStadsdeelIDFromSubject(SubjectID)),
                                ProdukttypeNr != 19);
}

// Gives an empty text for a product type outside the table and for a process that is switched off.
// Example: type 3 without a manager appendix checks "edge_iaex1_0" and returns "iaex1_0-1a", or
// "iaex1_1a-1b" when BeginOverslaan is set.
QString TmodData::GetF2Code(int ProduktTypeNr, bool IsBeheerdersBijlage, bool BeginOverslaan)
{
    AddLog(ltDebug, Format(QStringLiteral("GetF2Code(ProduktTypeNr: %d; IsBeheer: %s; SkipDataEntry: %s)"),
                           ProduktTypeNr, BoolText(IsBeheerdersBijlage), BoolText(BeginOverslaan)));
    QString cel;
    for (const TF2Code& c : F2Codes)
        if (c.ProduktType == ProduktTypeNr)
            cel = QString::fromLatin1(IsBeheerdersBijlage && c.Beheer ? c.Beheer : c.Gewoon);
    QString result;
    if (!cel.isEmpty()) {
        const QString startEdge = cel.section(u';', 0, 0);
        QString f2Code = cel.section(u';', 1);
        AddLog(ltDebug, QStringLiteral("startEdge: ") + startEdge);
        AddLog(ltDebug, QStringLiteral("f2Code: ") + f2Code);
        if (BeginOverslaan) {
            f2Code.replace(QLatin1String("0-1a"), QLatin1String("1a-1b"));
            AddLog(ltDebug, QStringLiteral("f2Code na BeginOverslaan: ") + f2Code);
        }
        // Exactly one edge with the start code at step 0 means switched off. No match, or more
        // than one, leaves the process available.
        const bool uit =
            Db().GetInteger(QStringLiteral("select count(edgeid) from edge where code = :code and "
                                           "startstepnr = 0"),
                            {{QStringLiteral("code"), startEdge}}, 0) == 1;
        AddLog(ltDebug,
               QStringLiteral("iaProcesDisabled: ") + (uit ? QStringLiteral("yes") : QStringLiteral("no")));
        if (!uit)
            result = f2Code;
    }
    AddLog(ltDebug, QStringLiteral("Result GetF2Code: ") + result);
    return result;
}

// Keeps the process kind and its digit from the current edge and returns the first edge of that
// process: "iabm2_3-4" gives "iabm2_0-1a" and "iabb2_3-4" gives "iabb2_0-1". Text without such a
// code gives an empty result.
QString TmodData::GetF2CodeBmBzb(const QString& CurrentEdge)
{
    AddLog(ltDebug, Format(QStringLiteral("GetF2CodeBmBzb(CurrentEdge: %s)"), CurrentEdge));
    // The pattern is not anchored, so a code with text in front, such as "edge_iabm2_0", matches
    // too. Being static, it is built only on the first call.
    static const QRegularExpression re(QStringLiteral("(iab[mb])(\\d)"));
    const QRegularExpressionMatch m = re.match(Trim(CurrentEdge));
    QString result;
    if (m.hasMatch())
        result = m.captured(1) == QLatin1String("iabm") ? Format(QStringLiteral("iabm%s_0-1a"), m.captured(2))
                                                        : Format(QStringLiteral("iabb%s_0-1"), m.captured(2));
    AddLog(ltDebug, Format(QStringLiteral("GetF2CodeBmBzb(CurrentEdge: %s): %s"), CurrentEdge, result));
    return result;
}

// Several models for one case type are allowed here, unlike in the overload below, and are listed
// in order of zaaktypeid. The list is emptied first, so it is also empty when the exception for an
// unknown type is thrown.
void TmodData::GetEdgeCodeByZaaktype(const QString& Zaaktype, TStringList& EdgeCodeList)
{
    EdgeCodeList.Clear();
    TQueryHandle q = Db().OpenQuery(
        QStringLiteral("select second_edge from zaaktype where zaaktype = :zaaktype order by zaaktypeid"),
        {{QStringLiteral("zaaktype"), Zaaktype}});
    if (q->IsEmpty()) {
        const QString text = Format(QStringLiteral("Geen model gevonden bij extern zaaktype %s. Controleer "
                                                   "de inrichting van zaaksysteem en Yol."),
                                    Zaaktype);
        AddLog(ltError, text);
        throw Exception(text);
    }
    for (q->First(); !q->Eof(); q->Next())
        EdgeCodeList.Add(FieldValueToString(q->Value(0)));
}

// Needs exactly one matching model, because the caller gets a single edge to start with. Onderdeel
// narrows the search only when it is filled; without it, a case type set up for several parts ends
// in the "Meerdere" exception.
QString TmodData::GetEdgeCodeByZaaktype(const QString& Zaaktype, const QString& Onderdeel, bool SecondEdge)
{
    // A column name cannot be bound as a parameter, so it is chosen from two fixed texts; the
    // values from outside are bound.
    const QString kolom = SecondEdge ? QStringLiteral("SECOND_EDGE") : QStringLiteral("EDGECODE");
    TSqlParams params{{QStringLiteral("zaaktype"), Zaaktype}};
    QString sql = Format(QStringLiteral("select %s from zaaktype where zaaktype = :zaaktype"), kolom);
    if (!Onderdeel.isEmpty()) {
        sql += QStringLiteral(" and onderdeelcode = :onderdeel");
        params.append({QStringLiteral("onderdeel"), Onderdeel});
    }
    TQueryHandle q = Db().OpenQuery(sql, params);
    if (q->RecordCount() != 1) {
        QString text = q->IsEmpty() ? QStringLiteral("Geen model")
                                    : Format(QStringLiteral("Meerdere (%d) modellen"), q->RecordCount());
        text += Format(QStringLiteral(" gevonden bij extern zaaktype %s"), Zaaktype);
        if (!Onderdeel.isEmpty())
            text += Format(QStringLiteral(" i.c.m. onderdeelcode %s"), Onderdeel);
        text += QStringLiteral(". Controleer de inrichting van zaaksysteem en Yol.");
        AddLog(ltError, text);
        throw Exception(text);
    }
    const QString result = FieldValueToString(q->Value(0));
    AddLog(ltDebug, Format(QStringLiteral("found %s '%s' for zaaktype %s"), kolom, result, Zaaktype));
    return result;
}
