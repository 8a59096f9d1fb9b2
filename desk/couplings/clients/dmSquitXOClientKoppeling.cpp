/*
 * Exchanges location dossiers, fragments, assessments and reference tables with Squit XO as XML,
 * and brings the subject and company tables in line with the dossiers. FClient carries the
 * requests; where a call takes one string, it goes in as the request and comes back as the answer.
 * An incoming dossier is written by UpdateSubjectBedrijf, which leaves machines, rooms and
 * terraces to their own methods, and MakeLocatieDossierXML builds the message for the way back.
 * Heights, widths, lengths and areas are stored as whole hundredths. The install functions at the
 * end must run before the global accessors are used.
 */
#include "desk/couplings/clients/dmSquitXOClientKoppeling.h"

#include "common/Exception.h"
#include "common/StringList.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/uSxoXml.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "domain/dmData.h"
#include "domain/dmDataParent.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

const QString CrLf = QStringLiteral("\r\n");

using namespace sxoxml;

// The dossier of an answer: its first locatieDossier element.
TXmlDocPtr ParseDossier(const QString& Text)
{
    return ParseSxo(Text);
}

xmlNodePtr DossierElement(xmlDocPtr Doc)
{
    // Matching on the local name finds the element with or without a namespace prefix. The node
    // belongs to Doc, so the caller must keep the document alive while using it.
    return SelectFirstNode(Doc, QStringLiteral("//*[local-name()='locatieDossier']"));
}

// Halves to even on whole numbers of hundredths.
int DeelHalfEven(int Honderdsten)
{
    // 250 gives 2 and 350 gives 4: at exactly a half, the quotient moves away from zero only when
    // it is odd. For -350 the quotient is -3 and the remainder 50, so step makes it -4.
    const int q = Honderdsten / 100;
    const int r = std::abs(Honderdsten % 100);
    const int step = Honderdsten < 0 ? -1 : 1;
    if (r > 50 || (r == 50 && (q % 2) != 0))
        return q + step;
    return q;
}

int DeelHalfOp(int Honderdsten)
{
    // Halves go away from zero: 250 gives 3 and -250 gives -3, where DeelHalfEven gives 2 and -2.
    // Negative values are turned positive first, because integer division cuts towards zero.
    return Honderdsten >= 0 ? (Honderdsten + 50) / 100 : -((-Honderdsten + 50) / 100);
}

// The postcode's parts as the company stores them: characters 1 to 4 and 5 to 6.
struct TAdres {
    QString Straat, Letter, Postcode, Plaats;
    int Nummer = 0;
};

// The street's element name differs per address block, hence StraatVeld. The house number's
// addition and letter are joined without a space, addition first; the subject's own street line in
// UpdateSubjectBedrijf uses the other order, with a space.
TAdres LeesAdres(xmlNodePtr Adres, const QString& StraatVeld)
{
    TAdres a;
    a.Straat = KindTekst(Adres, StraatVeld);
    a.Nummer = TekstAlsGetal(KindTekst(Adres, QStringLiteral("huisnummer")), 0);
    a.Letter = KindTekst(Adres, QStringLiteral("huisnummertoevoeging")) +
               KindTekst(Adres, QStringLiteral("huisletter"));
    a.Postcode = KindTekst(Adres, QStringLiteral("postcode"));
    a.Plaats = KindTekst(Adres, QStringLiteral("plaatsnaam"));
    return a;
}

// gKoppeling refers to the object in gClient, so gClient must outlive it. The order of declaration
// sees to that at program end, RemoveSquitXOKoppeling before then.
std::shared_ptr<TmodSquitXOCustomClientKoppeling> gClient;
std::unique_ptr<TmodSquitXOClientKoppeling> gKoppeling;

} // namespace

// Turns a decimal text into whole hundredths without floating point, so no digit is lost on the
// way. Both a point and a comma are taken as the decimal sign. On false, Honderdsten is left as it
// was, so callers must choose their own fallback.
bool SxoHonderdsten(const QString& Text, int& Honderdsten)
{
    static const QRegularExpression getal(QStringLiteral("^([+-]?)(\\d*)(?:[.,](\\d*))?$"));
    const QRegularExpressionMatch m = getal.match(Text.trimmed());
    // The pattern lets the whole part and the fraction each be missing; here at least one of them
    // must have digits. So ",5" is 50 and "3." is 300, but an empty text, a lone sign or a lone
    // comma is refused.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    const QString heel = m.captured(2);
    const QString fractie = m.captured(3);
    // Seven digits give at most 9999999.99, or 1000000000 hundredths after rounding up, which
    // still fits an int. The limit counts characters, so leading zeros count too.
    if (heel.size() > 7)
        return false;
    qint64 waarde = heel.isEmpty() ? 0 : heel.toLongLong();
    // A short fraction is padded to two digits: "2,5" becomes 2 * 100 + 50 = 250. The sign is kept
    // out until the end, so the rounding below works on the absolute value.
    waarde = waarde * 100 + fractie.left(2).leftJustified(2, u'0').toInt();
    // The digits after the second decimal decide the rounding: above a half up, a half to even.
    const QString rest = fractie.mid(2);
    if (!rest.isEmpty() && rest != QString(rest.size(), u'0')) {
        // With "2.345" the rest is "5", exactly half, and 234 is even, so it stays 234; "2.355"
        // goes from 235 to 236. "2.3451" has rest "51", more than half, and becomes 235.
        const QChar eerste = rest.at(0);
        const bool preciesHalf = eerste == u'5' && rest.mid(1) == QString(rest.size() - 1, u'0');
        if (eerste > u'5' || (eerste == u'5' && !preciesHalf) || (preciesHalf && (waarde % 2) != 0))
            ++waarde;
    }
    Honderdsten = int(m.captured(1) == QLatin1String("-") ? -waarde : waarde);
    return true;
}

QString SxoHonderdstenTekst(int Honderdsten)
{
    // The sign is set apart because the whole part alone would lose it: -5 has a whole part of 0
    // and must become "-0.05", here with a point as separator.
    const int absoluut = std::abs(Honderdsten);
    QString text = QString::number(absoluut / 100);
    QString fractie = QStringLiteral("%1").arg(absoluut % 100, 2, 10, QLatin1Char('0'));
    // Trailing zeros go, and with them the separator when nothing is left: 250 gives 2.5 and 200
    // gives 2, while 205 keeps both decimals.
    while (fractie.endsWith(u'0'))
        fractie.chop(1);
    if (!fractie.isEmpty())
        text += FormatSettings().DecimalSeparator + fractie;
    return (Honderdsten < 0 ? QStringLiteral("-") : QString()) + text;
}

TmodSquitXOClientKoppeling::TmodSquitXOClientKoppeling(TmodData& Data,
                                                       TmodSquitXOCustomClientKoppeling& Client)
    : FData(Data), FClient(Client)
{}

void TmodSquitXOClientKoppeling::SetSelectieVenster(std::shared_ptr<TSxoSelectieVenster> Venster)
{
    // A null window is replaced by a plain TSxoSelectieVenster, so MatchBedrijf can call FSelectie
    // without a check after this.
    FSelectie = Venster ? std::move(Venster) : std::make_shared<TSxoSelectieVenster>();
}

// --- Simple requests ---------------------------------------------------------------------

bool TmodSquitXOClientKoppeling::GetReferentieTabel(int GebiedID, const QString& Tabelnaam,
                                                    QString& ReferentieTabelXML)
{
    // The table name is escaped because it becomes part of the XML. The caller's string first
    // holds this request and is passed on to be overwritten, so whatever it held before the call
    // is lost.
    ReferentieTabelXML = QStringLiteral("<getReferentieTabel><tabelnaam>") + XMLEscape(Tabelnaam) +
                         QStringLiteral("</tabelnaam></getReferentieTabel>");
    return FClient.CallClient(GebiedID, ReferentieTabelXML,
                              FClient.GetSettings(GebiedID, sxoReferentieTabel));
}

bool TmodSquitXOClientKoppeling::GetReferentieTabellen(int GebiedID, QString& ReferentieTabellenXML)
{
    ReferentieTabellenXML = QStringLiteral("<getReferentieTabellen/>");
    return FClient.CallClient(GebiedID, ReferentieTabellenXML,
                              FClient.GetSettings(GebiedID, sxoReferentieTabel));
}

// Compares the users' login names with the codes in Squit XO's Actor table and names the users
// without a counterpart in one warning. The comparison is exact, including case. Errors are shown
// and not passed on, so a caller does not learn of them.
void TmodSquitXOClientKoppeling::ControleerInlogNamen(int GebiedID)
{
    try {
        QString antwoord;
        GetReferentieTabel(GebiedID, QStringLiteral("Actor"), antwoord);
        const TXmlDocPtr doc = ParseDossier(antwoord);
        if (!doc)
            throw Exception(QStringLiteral("Het antwoord van Squit XO is geen XML."));
        // The codes are compared here, so a login name never becomes part of a query.
        QSet<QString> codes;
        // The nodes found here point into doc and are used only while it lives. The codes are
        // copied into the set, so the loop over the users does not need the XML.
        if (const xmlNodePtr tabel =
                SelectFirstNode(doc.get(), QStringLiteral("//*[local-name()='referentieTabel']")))
            for (xmlNodePtr item : FindXMLChildren(tabel, "item"))
                codes.insert(KindTekst(item, QStringLiteral("code")));
        QStringList onbekend;
        TQueryHandle q = FData.Db().OpenQuery(
            QStringLiteral("select inlognaam, naam from gebruiker order by gebruikerid"));
        for (; !q->Eof(); q->Next())
            if (!codes.contains(q->Value(0).toString()))
                onbekend << q->Value(1).toString();
        if (!onbekend.isEmpty())
            UserInteraction().ShowWarning(
                QStringLiteral("De volgende gebruikers hebben geen overeenkomstig waarde in SquitXO ; ") +
                CrLf + onbekend.join(QStringLiteral(", ")));
    } catch (const std::exception& e) {
        const auto* ex = dynamic_cast<const Exception*>(&e);
        UserInteraction().ShowError(
            QStringLiteral("Het controleren van de inlognamen van YOL met SquitXO is mislukt!") + CrLf +
            (ex ? ex->Message() : QString::fromUtf8(e.what())));
    }
}

// Answers the file's text already escaped for use inside an element; PutFragment places it in its
// request as it is, and escaping it again would spoil it. Another extension than .rtf is refused
// with an exception.
QString TmodSquitXOClientKoppeling::LoadRtfFragment(const QString& Document)
{
    if (!QFileInfo(Document).isFile())
        throw Exception(Format(QStringLiteral("Kan document '%s' niet vinden"), Document));
    const QString ext = ExtractFileExt(Document);
    if (ext != QLatin1String(".rtf"))
        throw Exception(Format(QStringLiteral("Document heeft een onbekende extensie: %s."), ext));
    TStringList lines;
    if (!lines.LoadFromFile(Document))
        throw Exception(Format(QStringLiteral("Kan document '%s' niet vinden"), Document));
    return XMLEscape(lines.Text());
}

bool TmodSquitXOClientKoppeling::PutFragment(const QString& Fragmentnaam, int Volgnummer,
                                             const QString& Gebruikercode, const QString& ZaakNummer,
                                             const QString& Document)
{
    QorAssert(
        QFileInfo(Document).isFile(),
        Format(QStringLiteral("Het document dat naar Squit XO gestuurd moet worden, \"%s\", bestaat niet."),
               Document),
        QStringLiteral("dmSquitXOClientKoppeling"));
    const QString data = LoadRtfFragment(Document);
    // Each text from outside is escaped before it goes between the tags; the sequence number needs
    // none, and data was escaped by LoadRtfFragment. The request is sent for area 1, whichever
    // area the case is in.
    const QString request = QStringLiteral("<putFragment><fragmentnaam>") + XMLEscape(Fragmentnaam) +
                            QStringLiteral("</fragmentnaam><volgnummer>") + QString::number(Volgnummer) +
                            QStringLiteral("</volgnummer><data>") + data +
                            QStringLiteral("</data><bronsysteem>YOL</bronsysteem><gebruikercode>") +
                            XMLEscape(Gebruikercode) + QStringLiteral("</gebruikercode><zaaknummer>") +
                            XMLEscape(ZaakNummer) + QStringLiteral("</zaaknummer></putFragment>");
    QString error;
    return FClient.CallClient(1, FClient.GetSettings(1, sxoDocument), request, error);
}

// Sends the fragments in list order. The answer is true when each was accepted, and also for an
// empty list. An exception from one fragment, such as a file that is gone, ends the loop and
// leaves the later ones unsent.
bool TmodSquitXOClientKoppeling::PutFragmenten(const TSxoDocumentList& Fragmenten)
{
    bool alle = true;
    // PutFragment stands before "&& alle" on purpose: the other way round, one refusal would keep
    // the remaining fragments from being sent.
    for (const auto& f : Fragmenten)
        alle =
            PutFragment(f->Fragmentnaam, f->Volgnummer, f->SxoGebruikercode, f->SxoZaakNummer, f->Document) &&
            alle;
    return alle;
}

bool TmodSquitXOClientKoppeling::PutBeoordelingen(const QString& BeoordelingenXML, QString& Error)
{
    // Spans the whole exchange and ends when the method is left, whether by return or by
    // exception.
    TmodSquitXOCustomClientKoppeling::TUitwisseling uitwisseling(FClient);
    try {
        FClient.ToonWachten(QStringLiteral("Beoordelingen aan Squit XO doorgeven..."));
        const bool result =
            FClient.CallClient(1, FClient.GetSettings(1, sxoBeoordelingen), BeoordelingenXML, Error);
        FClient.SluitWachten();
        return result;
    } catch (...) {
        // The waiting window has to close on this path as well, or it would stay on screen after
        // the error. The exception then goes on to the caller.
        FClient.SluitWachten();
        throw;
    }
}

// --- Location dossiers -----------------------------------------------------------------

bool TmodSquitXOClientKoppeling::GetLocatieDossier(int GebiedID, int SxoSleutel, QString& LocDXML)
{
    // Keys below 1 mean that nothing is linked: CreateBedrijfFromZaak stores -1 for such a
    // subject. A request for them is stopped here, before anything is sent.
    if (SxoSleutel < 1)
        throw Exception(QStringLiteral("GetLocatieDossier krijgt geen SxoSleutel mee."));
    FClient.SetWachtMessage(QStringLiteral("Ophalen locatiedossier..."));
    // From here LocDXML holds the request, and after the call the answer. Callers that ignore the
    // returned bool still learn of a bad answer, because UpdateSubjectBedrijf refuses a text
    // without a dossier.
    LocDXML = QStringLiteral("<getLocatieDossier><locatieDossierNr>") + QString::number(SxoSleutel) +
              QStringLiteral("</locatieDossierNr></getLocatieDossier>");
    const bool result =
        FClient.CallClient(GebiedID, LocDXML, FClient.GetSettings(GebiedID, sxoLocatieDossier));
    FClient.SetWachtMessage(QStringLiteral("Gegevens locatiedossier ontvangen."));
    return result;
}

bool TmodSquitXOClientKoppeling::GetLocatieDossierLijst(int GebiedID, TSxoLocDStatus Filter,
                                                        QString& LocDLijstXML)
{
    // The filter is the status text that SxoLocDStatusText gives. As in the other one-string
    // calls, the request built here is replaced in LocDLijstXML by what the client gives back.
    LocDLijstXML = QStringLiteral("<getLocatieDossierLijst><filter>") + SxoLocDStatusText(Filter) +
                   QStringLiteral("</filter></getLocatieDossierLijst>");
    return FClient.CallClient(GebiedID, LocDLijstXML, FClient.GetSettings(GebiedID, sxoLocatieDossier));
}

// Answers the key of the linked dossier and throws when the subject has none. The refresh of the
// company is a side step that may be skipped; the key is returned all the same, so an answer does
// not mean that data was updated.
int TmodSquitXOClientKoppeling::UpdateSquitSubjectFromYOL(int SubjectID)
{
    TmodSquitXOCustomClientKoppeling::TUitwisseling uitwisseling(FClient);
    try {
        FClient.ToonWachten(QStringLiteral("Subject YOL aan Squit XO locatiedossier koppelen..."));
        Debug(QStringLiteral("UpdateSquitSubjectFromYOL"));
        const int gebied = FData.GetGebiedID(SubjectID);
        const int sleutel = FData.GetSxoLocdSleutelBySubjectID(SubjectID);
        if (sleutel <= 0)
            throw Exception(QStringLiteral("Subject niet aan SXO gekoppeld."));
        // The company is overwritten only when the subject has no running process and the area's
        // setting is not "ja"; with "ja", the data in this program is left as it is.
        if (FData.CountRunningProces(SubjectID) == 0 &&
            FData.Ini().InstellingByName(FData.Db(), QStringLiteral("squit_yol_ravedad_vanuit_yol"),
                                         gebied) != QLatin1String("ja")) {
            Debug(QStringLiteral("getting xml"));
            QString dossier;
            GetLocatieDossier(gebied, sleutel, dossier);
            Debug(Format(QStringLiteral("updating %d"), SubjectID));
            // False for IsNew: the subject exists already, so its ORG_ columns keep the values of
            // the first import.
            UpdateSubjectBedrijf(SubjectID, dossier, false);
        }
        FClient.SluitWachten();
        return sleutel;
    } catch (...) {
        FClient.SluitWachten();
        throw;
    }
}

// Writes one column of one row. Table and column names become part of the SQL text, so they must
// be fixed names from the code and never data; the value and the key are bound as parameters. An
// unknown Kind writes nothing and gives no error.
void TmodSquitXOClientKoppeling::UpdateColumn(const QString& Table, const QString& Column, int Kind,
                                              int KeyValue, const QString& KeyColumn, const QString& Value,
                                              int MaxLength)
{
    QVariant waarde;
    switch (Kind) {
    case SxoKolomTekst:
        // Empty stays the empty text (bound as NULL, read back as empty).
        waarde = MaxLength > 0 ? Value.left(MaxLength) : Value;
        break;
    case SxoKolomGetal:
        // An empty text becomes a typed NULL, so that a number not given stays apart from 0. Text
        // that is not empty goes through TekstAlsGetal with 0 as its fallback.
        if (Value.isEmpty())
            waarde = QVariant(QMetaType::fromType<int>());
        else
            waarde = TekstAlsGetal(Value, 0);
        break;
    case SxoKolomDatum:
        // A date comes as a whole day number in text form and is turned into a date by way of
        // TDateTime; no time of day comes along. An empty text becomes a typed NULL.
        if (Value.isEmpty())
            waarde = QVariant(QMetaType::fromType<QDateTime>());
        else
            waarde = DateTimeToQDateTime(TDateTime(TekstAlsGetal(Value, 0)));
        break;
    default: return;
    }
    const QString sql =
        Format(QStringLiteral("update %s set %s = :waarde where %s = :sleutel"), Table, Column, KeyColumn);
    try {
        FData.Db().ExecuteSQLStatement(
            sql, {{QStringLiteral("waarde"), waarde}, {QStringLiteral("sleutel"), KeyValue}});
    } catch (...) {
        // The statement is shown with its parameter names, not the values. The error is thrown on,
        // so the surrounding AsOneUnit in UpdateSubjectBedrijf ends and its Commit is not reached.
        UserInteraction().ShowError(QStringLiteral("SQL FAILED:") + CrLf + sql);
        throw;
    }
}

// Maps each row's Squit XO number to its row id, for one company. The id column's name is made
// from the table's: "lokaliteit" gives "lokaliteitid". Tabelnaam goes into the SQL text, so it
// must be a fixed name.
QMap<int, int> TmodSquitXOClientKoppeling::GetAllIDs(int BedrijfID, const QString& Tabelnaam)
{
    Debug(Format(QStringLiteral("TmodSquitXOClientKoppeling.GetAllIDs(BedrijfID: %d; Tabelnaam: %s): "
                                "TDictionary<Integer, Integer>"),
                 BedrijfID, Tabelnaam));
    QMap<int, int> result;
    const QString id = Tabelnaam + QStringLiteral("id");
    TQueryHandle q = FData.Db().OpenQuery(
        Format(QStringLiteral("select %s, sxonr from %s where bedrijfnr = %d order by %s"), id, Tabelnaam,
               BedrijfID, id));
    for (int positie = 0; !q->Eof(); q->Next(), ++positie) {
        int sxoNr = q->Value(1).isNull() ? 0 : q->Value(1).toInt();
        if (sxoNr == 0)
            sxoNr = -positie;
        const int rij = q->Value(0).toInt();
        Debug(Format(QStringLiteral("Trying Result.Add(sxoNr: %d, id: %d)"), sxoNr, rij));
        // QMap's insert would silently replace the earlier row, which would then escape the
        // clean-up in UpdateLokaliteiten; a double number is therefore an error.
        if (result.contains(sxoNr))
            throw EListError(Format(QStringLiteral("Dubbele Squit XO-sleutel %d bij %s van bedrijf %d."),
                                    sxoNr, Tabelnaam, BedrijfID));
        result.insert(sxoNr, rij);
    }
    return result;
}

// Machines have no identity of their own in the dossier, only a count per kind. So the old rows
// are deleted and one new row is made for each machine counted.
void TmodSquitXOClientKoppeling::UpdateMachines(int BedrijfID, xmlNodePtr Dossier)
{
    TOraBaseDatabase& db = FData.Db();
    db.ExecuteSQLStatement(QStringLiteral("delete from speelauto where bedrijfnr = :b"),
                           {{QStringLiteral("b"), BedrijfID}});
    const auto voegToe = [&](const char* Veld, int Type) {
        // A count of 3 makes three rows of the given type. An empty, zero or negative count makes
        // none, and the delete above has then already removed the old ones.
        const int aantal = TekstAlsGetal(YolNodeText(Afstammeling(Dossier, QString::fromLatin1(Veld))), 0);
        for (int i = 0; i < aantal; ++i)
            db.ExecuteSQLStatement(
                QStringLiteral(
                    "insert into speelauto (speelautoid, bedrijfnr, speelautotypenr) values (:id, :b, :t)"),
                {{QStringLiteral("id"), db.GetAnyID(QStringLiteral("GEN_SPEELAUTOID"))},
                 {QStringLiteral("b"), BedrijfID},
                 {QStringLiteral("t"), Type}});
    };
    // The type numbers 2 and 1 must stay equal to those MakeLocatieDossierXML counts by, or the
    // two kinds change places on the way back.
    voegToe("behendigheidsautomaten", 2);
    voegToe("kansspelautomaten", 1);
}

// Brings the rooms in line with the dossier, matching on Squit XO's own id: known rooms are
// updated, new ones inserted, and afterwards the old ones that did not come by are deleted. An
// element without rooms therefore removes all rooms of the company.
void TmodSquitXOClientKoppeling::UpdateLokaliteiten(int BedrijfID, xmlNodePtr Lokaliteiten)
{
    TOraBaseDatabase& db = FData.Db();
    Debug(Format(QStringLiteral("TmodSquitXOClientKoppeling.UpdateLokaliteiten(const bedrijfid: %d; "
                                "Lokaliteiten: IXMLDOMNode)"),
                 BedrijfID));
    // The test saves turning the whole node into text when debug lines are not logged.
    if (Log().LogTypes().Contains(ltDebug)) {
        Debug(QStringLiteral("Lokaliteiten:"));
        Debug(YolNodeXml(Lokaliteiten));
    }
    // Must be read before the loop: it is the state of before, against which the clean-up at the
    // end compares. Read later, it would hold the new rooms too.
    const QMap<int, int> bestaand = GetAllIDs(BedrijfID, QStringLiteral("lokaliteit"));
    QMap<int, int> nieuw;
    int positie = 0;
    for (xmlNodePtr lok : KindElementen(Lokaliteiten)) {
        ++positie;
        int hoogte = 0;
        // The height keeps two decimals, "2,75" becoming 275; an unreadable height counts as 0.
        if (!SxoHonderdsten(KindTekst(lok, QStringLiteral("hoogte")), hoogte))
            hoogte = 0;
        // The area is read as a whole number and then scaled, 45 becoming 4500, so that it has the
        // same unit as the height.
        const int oppervlakte = TekstAlsGetal(KindTekst(lok, QStringLiteral("oppervlakte")), 0) * 100;
        const QString beschrijving = KindTekst(lok, QStringLiteral("beschrijving")).left(120);
        const int sxoNr = TekstAlsGetal(KindTekst(lok, QStringLiteral("id")), -1);
        // -1 says that no such room exists yet; a real row id is above 0, which is what the choice
        // between update and insert rests on.
        int id = db.GetInteger(
            QStringLiteral("select lokaliteitid from lokaliteit where bedrijfnr = :b and sxonr = "
                           ":s order by lokaliteitid"),
            {{QStringLiteral("b"), BedrijfID}, {QStringLiteral("s"), sxoNr}}, -1);
        const TSqlParams waarden{{QStringLiteral("o"), oppervlakte},
                                 {QStringLiteral("h"), hoogte},
                                 {QStringLiteral("d"), beschrijving},
                                 {QStringLiteral("n"), positie}};
        // The values are shared by both statements. The update leaves sxonr and bedrijfnr alone,
        // since the row was found by them; nummer follows the order in the dossier either way.
        if (id > 0) {
            TSqlParams p = waarden;
            p.append({QStringLiteral("id"), id});
            db.ExecuteSQLStatement(
                QStringLiteral("update lokaliteit set oppervlakte = :o, hoogte = :h, beschrijving "
                               "= :d, nummer = :n where lokaliteitid = :id"),
                p);
        } else {
            id = db.GetAnyID(QStringLiteral("GEN_LOKALITEITID"));
            TSqlParams p = waarden;
            p.append({QStringLiteral("id"), id});
            p.append({QStringLiteral("b"), BedrijfID});
            p.append({QStringLiteral("s"), sxoNr});
            db.ExecuteSQLStatement(
                QStringLiteral("insert into lokaliteit (lokaliteitid, bedrijfnr, nummer, "
                               "oppervlakte, hoogte, beschrijving, sxonr) values (:id, :b, :n, "
                               ":o, :h, :d, :s)"),
                p);
        }
        Debug(
            Format(QStringLiteral("Trying NieuweLokaliteiten.Add(sxoNr: %d, lokaliteitid: %d)"), sxoNr, id));
        // The same id twice in one dossier is an error, as the second room would overwrite the
        // first. Rooms without an id share the key -1, so at most one of those can be taken in.
        if (nieuw.contains(sxoNr))
            throw EListError(Format(
                QStringLiteral("Dubbele Squit XO-sleutel %d bij de lokaliteiten van het locatiedossier."),
                sxoNr));
        nieuw.insert(sxoNr, id);
    }
    for (auto it = bestaand.cbegin(); it != bestaand.cend(); ++it)
        if (!nieuw.contains(it.key()))
            db.ExecuteSQLStatement(QStringLiteral("delete from lokaliteit where lokaliteitid = :id"),
                                   {{QStringLiteral("id"), it.value()}});
}

// Terraces are matched on width and length, as no key of Squit XO is stored for them. Each dossier
// terrace takes the first free old one of its size, else it becomes a new row. With two old
// terraces of 400 by 300 and three in the dossier, two are updated and one is inserted.
void TmodSquitXOClientKoppeling::UpdateTerrassen(int BedrijfID, xmlNodePtr Terrassen)
{
    TOraBaseDatabase& db = FData.Db();
    struct TOud {
        int Id, Breedte, Lengte;
        bool Gevonden = false;
    };
    QList<TOud> oud;
    {
        // The old rows are copied into the list and the query ends with this block, before the
        // first write to the same table. The order decides which of two equally large terraces is
        // matched first.
        TQueryHandle q =
            db.OpenQuery(QStringLiteral("select terrasid, breedte, lengte from terras where bedrijfnr "
                                        "= :b order by nummer, terrasid"),
                         {{QStringLiteral("b"), BedrijfID}});
        for (; !q->Eof(); q->Next())
            oud.append({q->Value(0).toInt(), q->Value(1).toInt(), q->Value(2).toInt()});
    }
    int n = 0;
    for (xmlNodePtr terras : KindElementen(Terrassen)) {
        ++n;
        const auto maat = [&](const char* Veld) {
            // An unreadable or missing size counts as 0, just as a NULL in the database reads as 0
            // above, so the two still match each other.
            int h = 0;
            return SxoHonderdsten(KindTekst(terras, QString::fromLatin1(Veld)), h) ? h : 0;
        };
        const int breedte = maat("breedte");
        const int lengte = maat("lengte");
        const int oppervlakte = maat("oppervlakte");
        TSqlParams p{{QStringLiteral("l"), lengte},
                     {QStringLiteral("br"), breedte},
                     {QStringLiteral("o"), oppervlakte},
                     {QStringLiteral("d"), KindTekst(terras, QStringLiteral("beschrijving")).left(255)},
                     {QStringLiteral("g"), KindTekst(terras, QStringLiteral("ligging")).left(255)}};
        // An old terrace of the same size is this one; each old one matches once.
        TOud* match = nullptr;
        // The pointer taken here stays valid because nothing is added to oud during the loop.
        // Gevonden makes sure that an old terrace is not given out twice.
        for (TOud& o : oud)
            if (!o.Gevonden && o.Breedte == breedte && o.Lengte == lengte) {
                match = &o;
                break;
            }
        if (match) {
            match->Gevonden = true;
            // Updating instead of replacing keeps the terrace's id, and with it the opening times
            // that refer to it. Its nummer is not changed; only a new row gets n.
            p.append({QStringLiteral("id"), match->Id});
            db.ExecuteSQLStatement(
                QStringLiteral("update terras set lengte = :l, breedte = :br, oppervlakte = :o, "
                               "beschrijving = :d, ligging = :g where terrasid = :id"),
                p);
        } else {
            p.append({QStringLiteral("id"), db.GetAnyID(QStringLiteral("GEN_TERRASID"))});
            p.append({QStringLiteral("b"), BedrijfID});
            p.append({QStringLiteral("n"), n});
            db.ExecuteSQLStatement(
                QStringLiteral("insert into terras (terrasid, bedrijfnr, nummer, lengte, breedte, "
                               "oppervlakte, beschrijving, ligging) values (:id, :b, :n, :l, :br, "
                               ":o, :d, :g)"),
                p);
        }
    }
    // Only the old terraces that the dossier no longer has go, with their opening times.
    for (const TOud& o : oud)
        if (!o.Gevonden) {
            // The opening times refer to the terrace by terrasnr, so they go first; after the
            // terrace's own delete they would point at nothing.
            db.ExecuteSQLStatement(QStringLiteral("delete from terrasoptijden where terrasnr = :id"),
                                   {{QStringLiteral("id"), o.Id}});
            db.ExecuteSQLStatement(QStringLiteral("delete from terras where terrasid = :id"),
                                   {{QStringLiteral("id"), o.Id}});
        }
}

// Writes a whole dossier over the subject and its company, column by column through UpdateColumn,
// and commits. IsNew also fills the ORG_ columns, which keep the first values and are left alone
// on later updates. A dossier that cannot be read throws before the first write.
void TmodSquitXOClientKoppeling::UpdateSubjectBedrijf(int SubjectID, const QString& LocDXML, bool IsNew)
{
    Debug(QStringLiteral("update bedrijf"));
    // Nothing is written from an answer that is no dossier: a broken or cut-off answer
    // would otherwise blank the company.
    const TXmlDocPtr doc = ParseDossier(LocDXML);
    const xmlNodePtr dossier = doc ? DossierElement(doc.get()) : nullptr;
    if (!dossier)
        throw Exception(
            QStringLiteral("Het antwoord van Squit XO bevat geen leesbaar locatiedossier; het bedrijf "
                           "is niet bijgewerkt."));
    const int bedrijf = FData.GetBedrijfIDFromSubjectID(SubjectID);
    const QString subject = QStringLiteral("subject");
    const QString subjectId = QStringLiteral("subjectid");
    const QString tBedrijf = QStringLiteral("bedrijf");
    const QString bedrijfId = QStringLiteral("bedrijfid");
    // The two helpers fix table, key and key column, so each line below names only column, kind,
    // value and maximum length. A Max of 0 means that the text is not cut.
    const auto subjectKolom = [&](const char* Kolom, int Kind, const QString& Waarde, int Max = 0) {
        UpdateColumn(subject, QString::fromLatin1(Kolom), Kind, SubjectID, subjectId, Waarde, Max);
    };
    const auto bedrijfKolom = [&](const char* Kolom, int Kind, const QString& Waarde, int Max = 0) {
        UpdateColumn(tBedrijf, QString::fromLatin1(Kolom), Kind, bedrijf, bedrijfId, Waarde, Max);
    };

    // All changes run in one unit, as a half-written dossier would mix old and new data. An
    // exception in here leaves the method before Commit.
    FData.AsOneUnit(QStringLiteral("sxo_locatiedossier"), [&] {
        // Subject.
        const QString naam = KindTekst(dossier, QStringLiteral("naam"));
        subjectKolom("NAAM", SxoKolomTekst, naam, 80);
        if (IsNew)
            subjectKolom("ORG_NAAM", SxoKolomTekst, naam, 80);
        const xmlNodePtr adres = Kind(dossier, QStringLiteral("adres"));
        const int huisnummer = TekstAlsGetal(KindTekst(adres, QStringLiteral("huisnummer")), -1);
        // Letter "a" and addition "2" give "a 2". The outer trim removes the space when one of
        // them is missing, so addition "2" alone gives "2".
        const QString toevoeging = (KindTekst(adres, QStringLiteral("huisletter")).trimmed() + u' ' +
                                    KindTekst(adres, QStringLiteral("huisnummertoevoeging")))
                                       .trimmed();
        subjectKolom("STRAAT", SxoKolomTekst,
                     MakeStraat(KindTekst(adres, QStringLiteral("straat")), huisnummer, toevoeging, false),
                     60);
        const QString vorm = KindTekst(dossier, QStringLiteral("horeca/bedrijftype/ondernemingsvorm"));
        subjectKolom("SUBJECTTYPE", SxoKolomTekst, vorm);
        // The type is stored twice, as the dossier's text and as the number of this program's own
        // list; both come from the same value and must be changed together.
        subjectKolom("SUBJECTTYPENR", SxoKolomGetal, QString::number(FData.GetIDOndernemingsvorm(vorm)));
        subjectKolom("PLAATS", SxoKolomTekst, KindTekst(adres, QStringLiteral("plaatsnaam")), 50);
        const QString soort = KindTekst(dossier, QStringLiteral("horeca/bedrijftype/soort"));
        const QString soortNr = QString::number(FData.GetSubjectSoortNr(soort));
        subjectKolom("SUBJECTSOORT", SxoKolomTekst, soort, 40);
        subjectKolom("SUBJECTSOORTNR", SxoKolomGetal, soortNr);
        if (IsNew) {
            subjectKolom("ORG_SUBJECTSOORT", SxoKolomTekst, soort, 40);
            subjectKolom("ORG_SUBJECTSOORTNR", SxoKolomGetal, soortNr);
        }
        const xmlNodePtr rechtspersoon = Kind(dossier, QStringLiteral("subject/betrokkene/rechtspersoon"));
        // Without a phone element the subject's number is left as it is; an element that is
        // present but empty does clear it.
        if (const xmlNodePtr tel = Kind(rechtspersoon, QStringLiteral("telefoonnummer"))) {
            subjectKolom("TELEFOONNUMMER", SxoKolomTekst, YolNodeText(tel), 14);
            if (IsNew)
                subjectKolom("ORG_TELEFOON", SxoKolomTekst, YolNodeText(tel), 14);
        }
        if (const xmlNodePtr id = Kind(dossier, QStringLiteral("id"))) {
            // The number's decimal text, as the look-ups by key bind it.
            const QString tekst = YolNodeText(id);
            int nummer = 0;
            subjectKolom("SXOLOCDSLEUTEL", SxoKolomTekst,
                         TryStrToInt(tekst, nummer) ? QString::number(nummer) : tekst, 30);
        }

        // Company.
        bedrijfKolom("NAAM", SxoKolomTekst, naam, 80);
        // Without a legal person in the dossier, the trade name, register number, phone, fax and
        // postal address keep their old values.
        if (rechtspersoon) {
            bedrijfKolom("HANDELSNAAM", SxoKolomTekst,
                         YolNodeText(Afstammeling(rechtspersoon, QStringLiteral("naamRechtspersoon"))), 80);
            bedrijfKolom("KVKNUMMER", SxoKolomTekst,
                         YolNodeText(Afstammeling(rechtspersoon, QStringLiteral("handelsRegisternummer"))));
            bedrijfKolom("TELEFOONNUMMER", SxoKolomTekst,
                         YolNodeText(Afstammeling(rechtspersoon, QStringLiteral("telefoonnummer"))), 15);
            bedrijfKolom("FAXNUMMER", SxoKolomTekst,
                         YolNodeText(Afstammeling(rechtspersoon, QStringLiteral("faxnummer"))), 15);
            // The postal address names its street element "straatnaam", the visiting address
            // further down "straat"; with the wrong name the street would be emptied.
            if (const xmlNodePtr post = Afstammeling(rechtspersoon, QStringLiteral("correspondentieadres"))) {
                const TAdres a = LeesAdres(post, QStringLiteral("straatnaam"));
                bedrijfKolom("POST_STRAATNAAM", SxoKolomTekst, a.Straat, 50);
                bedrijfKolom("POST_STRAATNUMMER", SxoKolomGetal, QString::number(a.Nummer));
                bedrijfKolom("POST_STRAATLETTER", SxoKolomTekst, a.Letter, 15);
                bedrijfKolom("POST_POSTCODE", SxoKolomTekst, a.Postcode, 6);
                // "1234AB" is stored whole and as "1234" and "AB". The parts are taken by
                // position, so they are right only for a postcode written without a space.
                bedrijfKolom("POST_POSTCODECIJFER", SxoKolomTekst, a.Postcode.mid(0, 4));
                bedrijfKolom("POST_POSTCODELETTER", SxoKolomTekst, a.Postcode.mid(4, 2));
                bedrijfKolom("POST_PLAATS", SxoKolomTekst, a.Plaats, 50);
            }
        }
        if (adres) {
            const TAdres a = LeesAdres(adres, QStringLiteral("straat"));
            bedrijfKolom("STRAATNAAM", SxoKolomTekst, a.Straat, 60);
            bedrijfKolom("STRAATNUMMER", SxoKolomGetal, QString::number(a.Nummer));
            bedrijfKolom("STRAATLETTER", SxoKolomTekst, a.Letter, 15);
            bedrijfKolom("POSTCODE", SxoKolomTekst, a.Postcode, 6);
            bedrijfKolom("POSTCODECIJFER", SxoKolomTekst, a.Postcode.mid(0, 4));
            bedrijfKolom("POSTCODELETTER", SxoKolomTekst, a.Postcode.mid(4, 2));
            bedrijfKolom("PLAATS", SxoKolomTekst, a.Plaats, 50);
        }
        // Without this block the company's description, types, machines, rooms and terraces are
        // all left untouched.
        if (const xmlNodePtr horeca = Kind(dossier, QStringLiteral("horeca"))) {
            bedrijfKolom("BESCHRIJVING", SxoKolomTekst, KindTekst(horeca, QStringLiteral("omschrijving")),
                         255);
            if (const xmlNodePtr type = Kind(horeca, QStringLiteral("bedrijftype"))) {
                bedrijfKolom("ONDERNEMINGSTYPENR", SxoKolomGetal,
                             QString::number(FData.GetOndernemingsType(
                                 KindTekst(type, QStringLiteral("ondernemingstype")))));
                bedrijfKolom("ONDERNEMINGSVORMNR", SxoKolomGetal,
                             QString::number(FData.GetIDOndernemingsvorm(
                                 KindTekst(type, QStringLiteral("ondernemingsvorm")))));
                bedrijfKolom(
                    "RECHTSVORMNR", SxoKolomGetal,
                    QString::number(FData.GetRechtsvorm(KindTekst(type, QStringLiteral("rechtsvorm")))));
            }
            UpdateMachines(bedrijf, dossier);
            // A missing element leaves the rooms alone, while one that is present but empty
            // deletes them all; the same goes for the terraces. The machines above are replaced in
            // either case.
            if (const xmlNodePtr lok = Afstammeling(dossier, QStringLiteral("lokaliteiten")))
                UpdateLokaliteiten(bedrijf, lok);
            if (const xmlNodePtr ter = Afstammeling(dossier, QStringLiteral("terrassen")))
                UpdateTerrassen(bedrijf, ter);
        }
    });
    // Commits whatever is open in the transaction, so also changes a caller made before this call.
    Commit();
}

// Builds the putLocatieDossier message from the database; nothing is sent or changed. It throws
// when the subject has no linked dossier or is not a company, so a caller gets either a message or
// an exception.
QString TmodSquitXOClientKoppeling::MakeLocatieDossierXML(int SubjectID)
{
    TOraBaseDatabase& db = FData.Db();
    const int sleutel = FData.GetSxoLocdSleutelBySubjectID(SubjectID);
    if (sleutel < 1)
        throw Exception(
            QStringLiteral("Het subject bestaat niet, of heeft geen gekoppeld Squit LocatieDossier."));
    const QString soort = db.GetText(QStringLiteral("select subjectsoort from subject where subjectid = :s"),
                                     {{QStringLiteral("s"), SubjectID}});
    const int bedrijf = FData.GetBedrijfIDFromSubjectID(SubjectID);
    if (bedrijf < 1)
        throw Exception(QStringLiteral("Het subject is geen bedrijf. Personen worden nog niet ondersteund."));
    const TSqlParams b{{QStringLiteral("b"), bedrijf}};
    TQueryHandle q =
        db.OpenQuery(QStringLiteral("select naam, handelsnaam, straatnaam, straatnummer, straatletter, "
                                    "postcode, plaats, ondernemingsvormnr, ondernemingstypenr, "
                                    "rechtsvormnr from bedrijf where bedrijfid = :b"),
                     b);
    // The index follows the order of the columns in the select above, so a column added in the
    // middle shifts each index used below. Without a company row, the fields are sent empty.
    const auto veld = [&](int i) { return q->IsEmpty() ? QString() : q->Value(i).toString(); };
    // Turns a type number of the company into its description. The id column's name is built from
    // the table's, "rechtsvorm" giving "rechtsvormid". A NULL number is looked up as -1.
    const auto beschrijving = [&](const char* Tabel, int Kolom) {
        const QString tabel = QString::fromLatin1(Tabel);
        return db.GetText(
            Format(QStringLiteral("select beschrijving from %s where %sid = :id"), tabel, tabel),
            {{QStringLiteral("id"),
              q->IsEmpty() || q->Value(Kolom).isNull() ? -1 : q->Value(Kolom).toInt()}});
    };
    const QString vorm = beschrijving("ondernemingsvorm", 7);
    const QString type = beschrijving("ondernemingstype", 8);
    const QString rechtsvorm = beschrijving("rechtsvorm", 9);
    // Escapes the value but not the tag, so a tag must be a fixed name.
    const auto e = [](const QString& Tag, const QString& Waarde) {
        return u'<' + Tag + u'>' + XMLEscape(Waarde) + QStringLiteral("</") + Tag + u'>';
    };
    QString x = QStringLiteral("<putLocatieDossier>") + e(QStringLiteral("id"), QString::number(sleutel)) +
                e(QStringLiteral("naam"), veld(0)) +
                QStringLiteral("<statusVolgnummer>10</statusVolgnummer>");
    x += QStringLiteral("<bedrijftype>") + e(QStringLiteral("ondernemingstype"), type) +
         e(QStringLiteral("ondernemingsvorm"), vorm) + e(QStringLiteral("rechtsvorm"), rechtsvorm) +
         e(QStringLiteral("soort"), soort) + QStringLiteral("</bedrijftype>");
    // The company keeps the house number's letter and addition in one column, as LeesAdres joined
    // them, so both go out together as huisletter.
    x += QStringLiteral("<adres>") + e(QStringLiteral("straat"), veld(2)) +
         e(QStringLiteral("huisnummer"), veld(3)) + e(QStringLiteral("huisletter"), veld(4)) +
         e(QStringLiteral("postcode"), veld(5)) + e(QStringLiteral("plaatsnaam"), veld(6)) +
         QStringLiteral("</adres>");
    // The last use of veld and beschrijving lies above this line; both read from q and cannot be
    // called after it.
    q.Close();
    x += e(QStringLiteral("alcohol"),
           vorm == QLatin1String("alcholovrij") ? QStringLiteral("false") : QStringLiteral("true"));
    // Counts rows instead of reading a number, the reverse of UpdateMachines, which makes one row
    // per machine.
    const auto aantal = [&](int Type) {
        return db.GetInteger(
            QStringLiteral("select count(speelautoid) from speelauto where bedrijfnr = :b and "
                           "speelautotypenr = :t"),
            {{QStringLiteral("b"), bedrijf}, {QStringLiteral("t"), Type}}, 0);
    };
    x += e(QStringLiteral("behendigheidsautomaten"), QString::number(aantal(2))) +
         e(QStringLiteral("kansspelautomaten"), QString::number(aantal(1)));
    x += QStringLiteral("<lokaliteiten>");
    {
        TQueryHandle r =
            db.OpenQuery(QStringLiteral("select beschrijving, hoogte, oppervlakte from lokaliteit where "
                                        "bedrijfnr = :b order by nummer, lokaliteitid"),
                         b);
        // Hundredths go back to the dossier's units: a height of 275 is sent with its decimals, an
        // area of 4500 as 45. The area is rounded with halves to even, so 250 becomes 2.
        for (; !r->Eof(); r->Next())
            x += QStringLiteral("<lokaliteit>") + e(QStringLiteral("beschrijving"), r->Value(0).toString()) +
                 e(QStringLiteral("hoogte"), SxoHonderdstenTekst(r->Value(1).toInt())) +
                 e(QStringLiteral("oppervlakte"), QString::number(DeelHalfEven(r->Value(2).toInt()))) +
                 QStringLiteral("</lokaliteit>");
    }
    x += QStringLiteral("</lokaliteiten><terrassen>");
    {
        TQueryHandle t =
            db.OpenQuery(QStringLiteral("select beschrijving, breedte, lengte, ligging, oppervlakte from "
                                        "terras where bedrijfnr = :b order by nummer, terrasid"),
                         b);
        // The terraces' sizes go out as whole numbers with halves rounded up, so 250 becomes 3,
        // unlike the rooms' areas above. Their decimals are lost on the way out: 275 is sent as 3.
        for (; !t->Eof(); t->Next())
            x += QStringLiteral("<terras>") + e(QStringLiteral("beschrijving"), t->Value(0).toString()) +
                 e(QStringLiteral("breedte"), QString::number(DeelHalfOp(t->Value(1).toInt()))) +
                 e(QStringLiteral("lengte"), QString::number(DeelHalfOp(t->Value(2).toInt()))) +
                 e(QStringLiteral("ligging"), t->Value(3).toString()) +
                 e(QStringLiteral("oppervlakte"), QString::number(DeelHalfOp(t->Value(4).toInt()))) +
                 QStringLiteral("</terras>");
    }
    x += QStringLiteral("</terrassen></putLocatieDossier>");
    Debug(QStringLiteral("Het locatiedossier:"));
    Debug(x);
    return x;
}

bool TmodSquitXOClientKoppeling::PutLocatieDossier(int SubjectNr)
{
    FClient.SetWachtMessage(QStringLiteral("Locatiedossier versturen..."));
    // An exception while the message is built passes straight to the caller, before anything is
    // sent. After the call only the bool goes back; the error text ends with this method.
    const QString dossier = MakeLocatieDossierXML(SubjectNr);
    QString error;
    const bool result = FClient.CallClient(1, FClient.GetSettings(1, sxoLocatieDossier), dossier, error);
    FClient.SetWachtMessage(QStringLiteral("Locatiedossier verstuuurd."));
    return result;
}

// --- Finding the company of a case -------------------------------------------------------

int TmodSquitXOClientKoppeling::GetSubjectIDFromSquitLocatiedossierNummer(int SXOLocDNummer)
{
    Debug(Format(QStringLiteral("TmodData.GetSubjectIDFromSquitLocatiedossierNummer(SXOLocDNummer: %d)"),
                 SXOLocDNummer));
    // The key column holds text, so the number is bound as text in the plain decimal form in which
    // UpdateSubjectBedrijf stores it. When several subjects share a key the lowest id wins; -1
    // means none.
    const int result = FData.Db().GetInteger(
        QStringLiteral("select subjectid from subject where SXOLOCDSLEUTEL = :s order by subjectid"),
        {{QStringLiteral("s"), QString::number(SXOLocDNummer)}}, -1);
    Debug(Format(QStringLiteral("TmodData.GetSubjectIDFromSquitLocatiedossierNummer(SXOLocDNummer: %d): %d"),
                 SXOLocDNummer, result));
    return result;
}

// Copies the whole result, so the query is finished before MatchBedrijf shows the rows in a window
// that can stay open for long. Column names are put in capitals, so a reader need not know how the
// database writes them.
TSxoRijen TmodSquitXOClientKoppeling::LeesRijen(const QString& Sql,
                                                const QList<QPair<QString, QVariant>>& Params)
{
    TSxoRijen rijen;
    TQueryHandle q = FData.Db().OpenQuery(Sql, Params);
    for (int i = 0; i < q->FieldCount(); ++i)
        rijen.Kolommen << q->FieldName(i).toUpper();
    for (; !q->Eof(); q->Next()) {
        QVariantList rij;
        for (int i = 0; i < q->FieldCount(); ++i)
            rij << q->Value(i);
        rijen.Rijen << rij;
    }
    return rijen;
}

// Lets the user choose an existing company for a dossier: first among those at the same postcode
// and house number, then among those whose subject has no dossier yet. Answers the subject id, or
// -1 when nothing was chosen.
int TmodSquitXOClientKoppeling::MatchBedrijf(const QString& LocDXML)
{
    TmodSquitXOCustomClientKoppeling::TUitwisseling uitwisseling(FClient);
    const TXmlDocPtr doc = ParseDossier(LocDXML);
    const xmlNodePtr adres = doc ? Kind(DossierElement(doc.get()), QStringLiteral("adres")) : nullptr;
    const QString postcode = KindTekst(adres, QStringLiteral("postcode"));
    const int nummer = TekstAlsGetal(KindTekst(adres, QStringLiteral("huisnummer")), -1);
    // The waiting window makes room for the selection window; HertoonWachten brings it back on
    // both ways out.
    FClient.SluitWachten();
    int result = -1;
    const auto kies = [&](const TSxoRijen& Rijen) {
        // An empty list is not shown, and once a company is chosen the second list is skipped.
        // After a cancel in the first list, result is still -1 and the second one does come up.
        if (Rijen.IsEmpty() || result > 0)
            return;
        int keuze = -1;
        TModalResult antwoord = mrCancel;
        FClient.TijdensGebeurtenissen([&] { antwoord = FSelectie->ToonBedrijven(Rijen, keuze); });
        // OK without a valid row counts as no choice. Column 0 must remain subjectnr in both
        // queries, because the answer is taken from it.
        if (antwoord == mrOk && keuze >= 0 && keuze < Rijen.Rijen.size())
            result = Rijen.Rijen.at(keuze).value(0).toInt();
    };
    try {
        kies(LeesRijen(
            QStringLiteral("select subjectnr, naam, straat, plaats from bedrijf where postcode = :p and "
                           "straatnummer = :n order by subjectnr"),
            {{QStringLiteral("p"), postcode}, {QStringLiteral("n"), nummer}}));
        // The key column is text, hence '0' in quotes; NULL and '0' both mean that no dossier is
        // linked.
        kies(LeesRijen(
            QStringLiteral("select subjectnr, naam, straat, plaats from bedrijf where subjectnr in (select "
                           "subjectid from subject where (SXOLOCDSLEUTEL IS NULL) or (SXOLOCDSLEUTEL = "
                           "'0')) order by subjectnr"),
            {}));
    } catch (...) {
        FClient.HertoonWachten();
        throw;
    }
    FClient.HertoonWachten();
    return result;
}

// Finds or makes the subject for a case without one. With a key, the dossier is fetched and the
// user may pick a company; without a choice a new one is made from the dossier. Without a key a
// bare company is made at once. Created is only ever set to true here, so the caller must start it
// at false.
int TmodSquitXOClientKoppeling::FindSubjectForZaak(const QString& ZaakXML, const QString& LocDXML,
                                                   int SxoSleutel, bool& Created)
{
    (void)ZaakXML;
    Debug(QStringLiteral("geen bedrijf"));
    int result = -1;
    QString dossier = LocDXML;
    if (SxoSleutel > 0) {
        // The fresh answer takes the place of the LocDXML passed in, and both the matching and a
        // new company work from it.
        GetLocatieDossier(1, SxoSleutel, dossier);
        Debug(QStringLiteral("matching"));
        result = MatchBedrijf(dossier);
    }
    if (result == -1) {
        result = SxoSleutel <= 0 ? CreateBedrijfFromZaak() : CreateBedrijfFromLocatieDossier(dossier);
        Created = true;
    } else {
        Debug(QStringLiteral("Match gevonden, koppelen."));
        // Reached only with a positive key, since result stays -1 without one. The company's data
        // is not updated here, only linked, and the commit is left to the caller.
        FData.Db().ExecuteSQLStatement(
            QStringLiteral("update subject set SXOLOCDSLEUTEL = :s where subjectid = :id"),
            {{QStringLiteral("s"), QString::number(SxoSleutel)}, {QStringLiteral("id"), result}});
    }
    return result;
}

// Makes the subject and company rows with the minimum they need and lets UpdateSubjectBedrijf fill
// them from the same dossier. A dossier without an id is refused before anything is inserted,
// because the new subject could not be linked to it.
int TmodSquitXOClientKoppeling::CreateBedrijfFromLocatieDossier(const QString& LocDXML)
{
    Debug(QStringLiteral("insert nieuw bedrijf obv locatiedossier"));
    TOraBaseDatabase& db = FData.Db();
    const TXmlDocPtr doc = ParseDossier(LocDXML);
    const xmlNodePtr dossier = doc ? DossierElement(doc.get()) : nullptr;
    const xmlNodePtr id = Kind(dossier, QStringLiteral("id"));
    if (!id)
        throw Exception(QStringLiteral("Geen locatiedossier id, kan niet verder."));
    int nummer = 0;
    // Stored as plain decimal text, so that "0042" becomes "42" and the look-up by number finds
    // it. A key that is no number is kept as text, cut to 30 characters.
    const QString sleutel =
        TryStrToInt(YolNodeText(id), nummer) ? QString::number(nummer) : YolNodeText(id).left(30);
    const int subject = db.GetAnyID(QStringLiteral("GEN_SUBJECTID"));
    db.ExecuteSQLStatement(
        QStringLiteral("insert into subject(subjectid, rolgelijk, deleted, sxolocdsleutel, "
                       "eigenaar) values (:id, 1, 0, :s, :e)"),
        {{QStringLiteral("id"), subject},
         {QStringLiteral("s"), sleutel},
         {QStringLiteral("e"), FData.GetCurrentGebruikerNaam().left(50)}});
    // The look-ups answer -1 for a description they do not know; the new row then gets number 1
    // instead.
    const auto nietMin1 = [](int Waarde) { return Waarde == -1 ? 1 : Waarde; };
    const xmlNodePtr type = Kind(dossier, QStringLiteral("horeca/bedrijftype"));
    db.ExecuteSQLStatement(
        QStringLiteral("insert into bedrijf (bedrijfid, subjectnr, ondernemingsvormnr, ondernemingstypenr, "
                       "rechtsvormnr, doe_integratie) values (:id, :s, :v, :t, :r, 1)"),
        {{QStringLiteral("id"), db.GetAnyID(QStringLiteral("GEN_BEDRIJFID"))},
         {QStringLiteral("s"), subject},
         {QStringLiteral("v"),
          nietMin1(FData.GetIDOndernemingsvorm(KindTekst(type, QStringLiteral("ondernemingsvorm"))))},
         {QStringLiteral("t"),
          nietMin1(FData.GetOndernemingsType(KindTekst(type, QStringLiteral("ondernemingstype"))))},
         {QStringLiteral("r"),
          nietMin1(FData.GetRechtsvorm(KindTekst(type, QStringLiteral("rechtsvorm"))))}});
    // The two rows are committed before they are filled. If the dossier then fails in
    // UpdateSubjectBedrijf, the bare subject and company remain, already linked by their key.
    Commit();
    // True also fills the ORG_ columns, which later updates leave alone.
    UpdateSubjectBedrijf(subject, LocDXML, true);
    return subject;
}

// Makes a subject and company without a dossier behind them, with 1 for each of the three type
// numbers. Unlike CreateBedrijfFromLocatieDossier it does not commit, so the rows depend on the
// caller's transaction.
int TmodSquitXOClientKoppeling::CreateBedrijfFromZaak()
{
    TOraBaseDatabase& db = FData.Db();
    Debug(QStringLiteral("insert nieuw bedrijf obv sxo zaak"));
    Debug(QStringLiteral("insert nieuw subject"));
    const int subject = db.GetAnyID(QStringLiteral("GEN_SUBJECTID"));
    // The key '-1' marks the subject as not linked: UpdateSquitSubjectFromYOL and
    // MakeLocatieDossierXML both refuse keys below 1.
    db.ExecuteSQLStatement(
        QStringLiteral("insert into subject(subjectid, rolgelijk, deleted, sxolocdsleutel, "
                       "eigenaar) values (:id, 1, 0, '-1', :e)"),
        {{QStringLiteral("id"), subject}, {QStringLiteral("e"), FData.GetCurrentGebruikerNaam().left(50)}});
    Debug(QStringLiteral("insert nieuw bedrijf"));
    Debug(QStringLiteral("waardes verzinnen tot we meer info uit de zaak kunnen halen"));
    db.ExecuteSQLStatement(
        QStringLiteral("insert into bedrijf (bedrijfid, subjectnr, ondernemingsvormnr, "
                       "ondernemingstypenr, rechtsvormnr, doe_integratie) values (:id, :s, 1, 1, "
                       "1, 1)"),
        {{QStringLiteral("id"), db.GetAnyID(QStringLiteral("GEN_BEDRIJFID"))},
         {QStringLiteral("s"), subject}});
    return subject;
}

// --- The program's modules -----------------------------------------------------------------

TmodSquitXOCustomClientKoppeling& dmSquitXOCustomClientKoppeling()
{
    // InstallSquitXOCustomKoppeling or InstallSquitXOKoppeling must have run. The reference is
    // good until the next install or remove, so callers should not keep it.
    QorAssert(gClient != nullptr, QStringLiteral("Squit XO-koppeling niet aangemaakt."));
    return *gClient;
}

TmodSquitXOClientKoppeling& dmSquitXOClientKoppeling()
{
    // Present only after InstallSquitXOKoppeling; the custom install on its own provides just the
    // client and leaves this one empty.
    QorAssert(gKoppeling != nullptr, QStringLiteral("Squit XO-koppeling niet aangemaakt."));
    return *gKoppeling;
}

void InstallSquitXOCustomKoppeling(TmodDataParent& Data)
{
    // Removes the old pair first: an existing gKoppeling refers to the old client and would be
    // left pointing at a freed object when gClient is replaced.
    RemoveSquitXOKoppeling();
    gClient = std::make_shared<TmodSquitXOCustomClientKoppeling>(Data);
}

void InstallSquitXOKoppeling(TmodData& Data)
{
    // The client must exist before the coupling is built on it. This call also clears an earlier
    // coupling, so installing again is possible; Data must outlive both.
    InstallSquitXOCustomKoppeling(Data);
    gKoppeling = std::make_unique<TmodSquitXOClientKoppeling>(Data, *gClient);
}

void RemoveSquitXOKoppeling()
{
    // The coupling goes before the client it refers to. Calling this with nothing installed does
    // no harm.
    gKoppeling.reset();
    gClient.reset();
}

TSquitXODocumentDienst::TSquitXODocumentDienst(TOraBaseDatabase& Db) : FDb(Db) {}

TSquitXODocumentDienst::~TSquitXODocumentDienst() = default;

void TSquitXODocumentDienst::PutDocument(int GebiedID, const QString& Bestand, const QString& ZaakNummer,
                                         const QString& Omschrijving, const QString& Kenmerk,
                                         const QString& Gebruiker)
{
    // The data module and client are made at the first document, so installing the service costs
    // nothing when none is sent. FData comes first because the client is built on it; later
    // documents use the same pair.
    if (!FClient) {
        FData.reset(CreateDataModule<TmodDataParent>(nullptr, &FDb));
        FClient = std::make_unique<TmodSquitXOCustomClientKoppeling>(*FData);
    }
    // The client takes these texts in another order than this method does. They are all strings,
    // so the compiler would not notice two that changed places.
    FClient->PutDocument(GebiedID, Bestand, Gebruiker, Kenmerk, Omschrijving, ZaakNummer);
}

void InstallSquitXODocumenten(TOraBaseDatabase& Db)
{
    // Replaces a service installed earlier. Db is used only when the first document is sent, so it
    // has to live as long as the service.
    CouplingServices().SquitXO = std::make_shared<TSquitXODocumentDienst>(Db);
}
