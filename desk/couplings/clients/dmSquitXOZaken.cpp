// The Squit XO cases: taking a case over (its company, its process on the workflow of its
// outside case type, its persons), reporting a case of ours and closing one, and taking over
// all cases of a period. Also the persons of a case in both directions.
#include "common/Clock.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/uProduktType.h"
#include "common/uYolUtil.h"
#include "desk/couplings/clients/dmSquitXOClientKoppeling.h"
#include "desk/couplings/clients/uSxoXml.h"
#include "desk/main/workflow/uStartZaak.h"
#include "domain/dmData.h"

#include <cmath>

using namespace sxoxml;

namespace {

void Debug(const QString& Line)
{
    Log().AddLog(ltDebug, Line);
}

const QString CrLf = QStringLiteral("\r\n");

QString WaarOnwaar(bool Value)
{
    return Value ? QStringLiteral("true") : QStringLiteral("false");
}

// "//a/b" on the whole document, by local names.
xmlNodePtr Pad(xmlDocPtr Doc, const QString& Path)
{
    if (!Doc)
        return nullptr;
    QString q;
    for (const QString& stap : Path.split(u'/'))
        q += (q.isEmpty() ? QStringLiteral("//") : QStringLiteral("/")) + QStringLiteral("*[local-name()='") +
             stap + QStringLiteral("']");
    return SelectFirstNode(Doc, q);
}

QString PadTekst(xmlDocPtr Doc, const QString& Path)
{
    return YolNodeText(Pad(Doc, Path));
}

bool HeeftKindElementen(xmlNodePtr Node)
{
    return !KindElementen(Node).isEmpty();
}

// A compact date rounded to a whole day, as the text of its day number (empty: day 0).
QString DagTekst(const QString& Compact)
{
    return QString::number(qint64(std::llround(CompactStrToDateTime(Compact))));
}

QString Element(const QString& Tag, const QString& Waarde)
{
    return u'<' + Tag + u'>' + XMLEscape(Waarde) + QStringLiteral("</") + Tag + u'>';
}

// The address columns of a person, natural or legal, from an address element with content.
template <typename TKolom> void SchrijfAdres(xmlNodePtr Adres, xmlNodePtr Persoon, const TKolom& kolom)
{
    if (!HeeftKindElementen(Adres))
        return;
    kolom("STRAATNAAM", SxoKolomTekst, KindTekst(Adres, QStringLiteral("straatnaam")), 50);
    kolom("STRAATNUMMER", SxoKolomGetal, KindTekst(Adres, QStringLiteral("huisnummer")));
    kolom("STRAATLETTER", SxoKolomTekst,
          KindTekst(Adres, QStringLiteral("huisletter")) +
              KindTekst(Persoon, QStringLiteral("huisnummertoevoeging")),
          10);
    kolom("POSTCODE", SxoKolomTekst, KindTekst(Adres, QStringLiteral("postcode")), 6);
    kolom("PLAATS", SxoKolomTekst, KindTekst(Adres, QStringLiteral("plaatsnaam")), 50);
}

} // namespace

void TmodSquitXOClientKoppeling::SetPeriodeVenster(std::shared_ptr<TSxoPeriodeVenster> Venster)
{
    FPeriode = Venster ? std::move(Venster) : std::make_shared<TSxoPeriodeVenster>();
}

void TmodSquitXOClientKoppeling::Commit()
{
    if (FInZaak == 0)
        FData.Db().CommitRetaining();
}

// --- Taking a case over ------------------------------------------------------------------

int TmodSquitXOClientKoppeling::UpdateSquitSubjectFromSquit(int SXOZaakNummer)
{
    TmodSquitXOCustomClientKoppeling::TUitwisseling uitwisseling(FClient);
    try {
        FClient.ToonWachten(QStringLiteral("Controle status zaak..."));
        QString deel, hoofd;
        const int result = UpdateSquitSubjectFromSquit(-1, SXOZaakNummer, deel, hoofd);
        FClient.SluitWachten();
        return result;
    } catch (...) {
        FClient.SluitWachten();
        throw;
    }
}

int TmodSquitXOClientKoppeling::UpdateSquitSubjectFromSquit(int SXODeelZaakNummer, int SXOHoofdzaakNummer,
                                                            QString& DeelzaakXML, QString& HoofdzaakXML)
{
    TmodSquitXOCustomClientKoppeling::TUitwisseling uitwisseling(FClient);
    int result = -1;
    // One case is one unit: subject, case, process, persons, roles and the company refresh
    // are kept together or not at all.
    ++FInZaak;
    try {
        FData.AsOneUnit(QStringLiteral("sxo_zaak"), [&] {
            result = NeemZaakOver(SXODeelZaakNummer, SXOHoofdzaakNummer, DeelzaakXML, HoofdzaakXML);
        });
    } catch (...) {
        --FInZaak;
        throw;
    }
    --FInZaak;
    Commit();
    return result;
}

int TmodSquitXOClientKoppeling::NeemZaakOver(int SXODeelZaakNummer, int SXOHoofdzaakNummer,
                                             QString& DeelzaakXML, QString& HoofdzaakXML)
{
    Debug(QStringLiteral("UpdateSquitSubjectFromSquit"));
    const bool basisIsHoofdzaak = SXODeelZaakNummer == -1 && SXOHoofdzaakNummer != -1;
    const int sleutel = basisIsHoofdzaak ? SXOHoofdzaakNummer : SXODeelZaakNummer;
    QString& tekst = basisIsHoofdzaak ? HoofdzaakXML : DeelzaakXML;
    Debug(QStringLiteral("Misschien moeten we de zaak nog ophalen..."));
    if (!tekst.isEmpty())
        Debug(QStringLiteral("Zaak was al opgehaald."));
    else {
        Debug(QStringLiteral("Zaak uit SXO ophalen."));
        if (!GetZaak(QString::number(sleutel), tekst))
            throw Exception(QStringLiteral("Zaak ophalen faalt."));
    }
    // A case text that does not parse is refused before anything is looked up or written.
    TXMLParseError fout;
    const TXmlDocPtr doc = ParseSxo(tekst, fout);
    if (!doc)
        throw Exception(Format(QStringLiteral("Het zaakbericht is geen leesbare XML (regel %d: %s); er is "
                                              "niets overgenomen."),
                               fout.Line, fout.Reason));

    int subject = -1;
    bool bekend = false;
    bool nieuwBedrijf = false;
    if (FData.GetProcesnrBySxoZaaknr(sleutel) >= 1) {
        bekend = true;
        FClient.SetWachtMessage(QStringLiteral("Bekende zaak."));
        subject = FData.GetSubjectIDBySxoZaaknummer(sleutel);
    }
    if (subject < 1) {
        FClient.SetWachtMessage(QStringLiteral("Op zoek naar het subject."));
        const int dossier = TekstAlsGetal(PadTekst(doc.get(), QStringLiteral("zaak/locatieDossierId")), -1);
        if (dossier > 0)
            subject = GetSubjectIDFromSquitLocatiedossierNummer(dossier);
        if (subject < 1)
            subject = FindSubjectForZaak(tekst, QString(), dossier, nieuwBedrijf);
    }
    if (!bekend) {
        Debug(QStringLiteral("Geen bekende zaak."));
        AddOrUpdateZaak(subject, sleutel, HoofdzaakXML, DeelzaakXML, false, basisIsHoofdzaak);
    }
    if (FData.CountRunningProces(subject) < 1 && !nieuwBedrijf) {
        const int dossier = FData.GetSxoLocdSleutelBySubjectID(subject);
        if (dossier > 0) {
            QString locD;
            GetLocatieDossier(1, dossier, locD);
            UpdateSubjectBedrijf(subject, locD, false);
        }
    }
    return subject;
}

void TmodSquitXOClientKoppeling::AddOrUpdateZaak(int SubjectID, int SXOZaakNummer,
                                                 const QString& HoofdzaakXML, const QString& DeelzaakXML,
                                                 bool UpdateOnly, bool BasisIsHoofdzaak)
{
    Debug(
        Format(QStringLiteral("AddOrUpdateZaak(SubjectID: %d; SXOZaakNummer: %d; HoofdzaakXML, DeelzaakXML: "
                              "String; UpdateOnly: %s; BasisIsHoofdzaak: %s)"),
               SubjectID, SXOZaakNummer, WaarOnwaar(UpdateOnly), WaarOnwaar(BasisIsHoofdzaak)));
    TXMLParseError fout;
    const TXmlDocPtr zaakDoc = ParseSxo(BasisIsHoofdzaak ? HoofdzaakXML : DeelzaakXML, fout);
    if (!zaakDoc)
        throw Exception(Format(QStringLiteral("Het zaakbericht is geen leesbare XML (regel %d: %s); er is "
                                              "niets overgenomen."),
                               fout.Line, fout.Reason));
    // The persons come from the main case only.
    xmlDocPtr hoofdDoc = BasisIsHoofdzaak ? zaakDoc.get() : nullptr;
    const TDateTime start = CompactStrToDateTime(PadTekst(zaakDoc.get(), QStringLiteral("zaak/startdatum")));
    const QString registratienummer = PadTekst(zaakDoc.get(), QStringLiteral("zaak/identificatie"));
    int proces = -1;
    const int produkttype =
        UpdateOnly ? updateZaak(SXOZaakNummer, start, registratienummer, proces)
                   : addZaak(zaakDoc.get(), SubjectID, SXOZaakNummer, start, registratienummer, proces);
    VerwerkPersonen(hoofdDoc, proces, SubjectID, produkttype);
    Commit();
}

int TmodSquitXOClientKoppeling::addZaak(xmlDocPtr ZaakDoc, int SubjectID, int SXOZaakNummer,
                                        TDateTime StartDatum, const QString& Registratienummer, int& ProcesID)
{
    Debug(Format(QStringLiteral("addZaak(ZaakDoc, HoofdzaakDoc: IXMLDOMDocument; StartDatum: %s; "
                                "Registratienummer: %s; var ProcesID: %d; ProdukttypeNr: %d)"),
                 FormatDateTime(QStringLiteral("yyyy/mm/dd"), StartDatum), Registratienummer, ProcesID, -1));
    const QString zaaktype = PadTekst(ZaakDoc, QStringLiteral("zaak/categorie/type"));
    Debug(Format(QStringLiteral("addZaak -- zaaktype: %s; onderdeel: %s"), zaaktype, QString()));
    if (zaaktype.isEmpty())
        throw Exception(QStringLiteral("Geen zaaktype gevonden in zaak SXO."));
    const QString edge = FData.GetEdgeCodeByZaaktype(zaaktype, QString(), true);
    const int produkttype = int(ProduktTypeOfEdgeCode(edge));
    Debug(Format(QStringLiteral("addZaak -- edgecode: %s; produkttypeNr: %d"), edge, produkttype));
    std::unique_ptr<TfrmStartZaak> eigen;
    TfrmStartZaak* start = StartZaakInstance();
    if (!start) {
        eigen = std::make_unique<TfrmStartZaak>(FData);
        start = eigen.get();
    }
    ProcesID =
        start->CheckProces(true, produkttype, SXOZaakNummer, SubjectID, edge, Registratienummer, StartDatum);
    Debug(QStringLiteral("Nieuwe zaak toegevoegd."));
    Commit();
    return produkttype;
}

int TmodSquitXOClientKoppeling::updateZaak(int SXOZaakNummer, TDateTime StartDatum,
                                           const QString& Registratienummer, int& ProcesID)
{
    TOraBaseDatabase& db = FData.Db();
    const int zaak = FData.GetZaakIDBySxoZaaksleutel(SXOZaakNummer);
    db.ExecuteSQLStatement(
        QStringLiteral("update zaak set starttermijn = :s, registratienummer = :r where zaakid = :z"),
        {{QStringLiteral("s"), DateTimeToQDateTime(StartDatum)},
         {QStringLiteral("r"), Registratienummer.left(30)},
         {QStringLiteral("z"), zaak}});
    const TSqlParams z{{QStringLiteral("z"), zaak}};
    ProcesID = db.GetInteger(QStringLiteral("select procesnr from zaak where zaakid = :z"), z, -1);
    return db.GetInteger(QStringLiteral("select produkttypenr from zaak where zaakid = :z"), z, -1);
}

bool TmodSquitXOClientKoppeling::GetZaak(const QString& SxoSleutel, QString& Zaak)
{
    FClient.SetWachtMessage(QStringLiteral("Ophalen zaak..."));
    Zaak = QStringLiteral("<getZakenLijst><maximumAantal>1</maximumAantal><sxoSleutel>") +
           XMLEscape(SxoSleutel) +
           QStringLiteral("</sxoSleutel><zaaksoort/><startdatum/><einddatum/></getZakenLijst>");
    FClient.CallClient(1, Zaak, FClient.GetSettings(1, sxoBeantwoordVraag));
    TXMLParseError fout;
    const TXmlDocPtr doc = ParseSxo(Zaak, fout);
    if (!doc) {
        Debug(
            Format(QStringLiteral("ParseError in xml van CallClient: %s line: %d."), fout.Reason, fout.Line));
        return false;
    }
    if (HeeftKindElementen(Overal(doc.get(), QStringLiteral("zaakDetail")))) {
        FClient.SetWachtMessage(QStringLiteral("Gegevens zaak ontvangen."));
        return true;
    }
    const QString tekst =
        Format(QStringLiteral("SquitXO retourneert geen zaak bij SxoSleutel %s."), SxoSleutel);
    Log().AddLog(ltStandard, tekst);
    FClient.TijdensGebeurtenissen([&] { UserInteraction().ShowWarning(tekst); });
    return false;
}

bool TmodSquitXOClientKoppeling::GetZakenLijst(QString& ZakenLijst)
{
    ZakenLijst = QStringLiteral("<getZakenLijst><maximumAantal>100</maximumAantal><sxoSleutel/><zaaksoort>YOL"
                                "</zaaksoort><startdatum/><einddatum/></getZakenLijst>");
    return FClient.CallClient(1, ZakenLijst, FClient.GetSettings(1, sxoBeantwoordVraag));
}

bool TmodSquitXOClientKoppeling::GetZakenLijst(TDateTime StartDatum, TDateTime EindDatum, QString& ZakenLijst)
{
    const auto datum = [](TDateTime D) {
        return D == 0 ? QString() : FormatDateTime(QStringLiteral("yyyymmdd"), D);
    };
    ZakenLijst = QStringLiteral("<getZakenLijst><maximumAantal>100</maximumAantal><sxoSleutel/><zaaksoort/>"
                                "<startdatum>") +
                 datum(StartDatum) + QStringLiteral("</startdatum><einddatum>") + datum(EindDatum) +
                 QStringLiteral("</einddatum></getZakenLijst>");
    return FClient.CallClient(1, ZakenLijst, FClient.GetSettings(1, sxoBeantwoordVraag));
}

void TmodSquitXOClientKoppeling::SynchroniseerSquit()
{
    TmodSquitXOCustomClientKoppeling::TUitwisseling uitwisseling(FClient);
    TDateTime eind = Date();
    TDateTime start = eind - 3;
    TModalResult antwoord = mrCancel;
    FClient.TijdensGebeurtenissen([&] { antwoord = FPeriode->VraagPeriode(start, eind); });
    if (antwoord != mrOk)
        return;
    try {
        FClient.ToonWachten(QStringLiteral("Zaken synchroniseren..."));
        QString lijst;
        GetZakenLijst(start, eind, lijst);
        const TXmlDocPtr doc = ParseSxo(lijst);
        if (!doc)
            throw Exception(QStringLiteral("Het antwoord van Squit XO bevat geen leesbare lijst van zaken."));
        for (xmlNodePtr zaak = Pad(doc.get(), QStringLiteral("zakenLijst/zaak")); zaak; zaak = zaak->next) {
            if (zaak->type != XML_ELEMENT_NODE)
                continue;
            FClient.VerwerkGebeurtenissen();
            const int sleutel = TekstAlsGetal(KindTekst(zaak, QStringLiteral("sxoSleutel")), -1);
            if (sleutel > 0)
                UpdateSquitSubjectFromSquit(sleutel);
        }
        FClient.SluitWachten();
    } catch (...) {
        FClient.SluitWachten();
        throw;
    }
}

// --- Our cases in Squit XO ---------------------------------------------------------------

QString TmodSquitXOClientKoppeling::MaakZaak(int ProcesID)
{
    TOraBaseDatabase& db = FData.Db();
    int subject = -1;
    QString dossier;
    {
        TQueryHandle q = db.OpenQuery(
            QStringLiteral("select subjectid, SXOLOCDSLEUTEL from subject where subjectid in (select "
                           "subjectnr from proces where procesid = :p)"),
            {{QStringLiteral("p"), ProcesID}});
        if (q->IsEmpty())
            throw Exception(QStringLiteral(
                "TmodSquitXOClientKoppeling.MaakZaak: Kan subject niet terugvinden bij proces?"));
        subject = q->Value(0).toInt();
        dossier = q->Value(1).isNull() ? QString() : q->Value(1).toString().trimmed();
    }
    if (dossier.isEmpty())
        throw Exception(QStringLiteral("TmodSquitXOClientKoppeling.MaakZaak: geen locatiedossiernr?"));
    const QString inlognaam =
        db.GetText(QStringLiteral("select inlognaam from gebruiker where gebruikerid = :g"),
                   {{QStringLiteral("g"), FData.Gebruikernummer()}});
    const int zaakID = FData.GetZaakID(ProcesID);
    QString registratienummer, zaaktype;
    {
        TQueryHandle q = db.OpenQuery(QStringLiteral("select * from zaak where zaakid = :z"),
                                      {{QStringLiteral("z"), zaakID}});
        if (q->IsEmpty())
            throw Exception(
                QStringLiteral("TmodSquitXOClientKoppeling.MaakZaak: Kan zaak niet terugvinden bij proces?"));
        registratienummer = q->FieldByName(QStringLiteral("REGISTRATIENUMMER")).toString();
        zaaktype = q->FieldByName(QStringLiteral("ZAAKTYPE")).toString();
    }
    if (zaaktype.isEmpty())
        throw Exception(QStringLiteral("TmodSquitXOClientKoppeling.MaakZaak: Proces is niet gekoppeld aan "
                                       "extern zaaktype van SquitXO."));
    QString x = QStringLiteral("<putZaak>") + Element(QStringLiteral("locatiedossierNr"), dossier) +
                Element(QStringLiteral("sleutelYOL"), registratienummer) +
                Element(QStringLiteral("gebruikerNaam"), inlognaam) +
                Element(QStringLiteral("zaakType"), zaaktype) +
                Element(QStringLiteral("startdatum"), FormatDateTime(QStringLiteral("yyyymmdd"), Date())) +
                Element(QStringLiteral("omschrijving"),
                        FData.GetZaakTypeBeschrijving(zaaktype) + QStringLiteral(" (in YOL geïnitieerd)"));
    const TSqlParams s{{QStringLiteral("s"), subject}};
    const int aanvrager = db.GetInteger(QStringLiteral("select distinct(persoonnr) from rolpersoon where "
                                                       "subjectnr = :s and rolnr = 0 order by persoonnr"),
                                        s, -1);
    if (aanvrager > 0)
        x += QStringLiteral("<aanvrager>") + MakePersoonXML(aanvrager) + QStringLiteral("</aanvrager>");
    x += QStringLiteral("<overigeBetrokkenen>");
    QList<int> overigen;
    {
        TQueryHandle q = db.OpenQuery(
            QStringLiteral(
                "select distinct(persoonnr) from rolpersoon where subjectnr = :s order by persoonnr"),
            s);
        for (; !q->Eof(); q->Next())
            if (q->Value(0).toInt() != aanvrager)
                overigen << q->Value(0).toInt();
    }
    for (int persoon : overigen)
        x += QStringLiteral("<betrokkene>") + MakePersoonXML(persoon) + QStringLiteral("</betrokkene>");
    x += QStringLiteral("</overigeBetrokkenen></putZaak>");
    Debug(QStringLiteral("De zaak:"));
    Debug(x);
    return x;
}

bool TmodSquitXOClientKoppeling::PutZaak(int ProcesNr, QString& SxoSleutel)
{
    TmodSquitXOCustomClientKoppeling::TUitwisseling uitwisseling(FClient);
    SxoSleutel.clear();
    try {
        FClient.ToonWachten(QStringLiteral("Nieuwe zaak aan Squit XO doorgeven..."));
        const QString zaak = MaakZaak(ProcesNr);
        QString antwoord, error;
        const bool result =
            FClient.CallClient(1, FClient.GetSettings(1, sxoOntvangAsynchroon), zaak, antwoord, error);
        if (result) {
            TXMLParseError fout;
            const TXmlDocPtr doc = ParseSxo(antwoord, fout);
            if (!doc)
                throw Exception(QStringLiteral("Kan antwoord op PutZaak niet verwerken. Antwoord:") + CrLf +
                                antwoord + CrLf + QStringLiteral("Foutmelding:") + CrLf + fout.Reason);
            SxoSleutel = YolNodeText(Overal(doc.get(), QStringLiteral("sxoSleutel")));
        }
        FClient.SluitWachten();
        return result;
    } catch (...) {
        FClient.SluitWachten();
        throw;
    }
}

bool TmodSquitXOClientKoppeling::SluitZaak(int ProcesID)
{
    TmodSquitXOCustomClientKoppeling::TUitwisseling uitwisseling(FClient);
    try {
        FClient.ToonWachten(QStringLiteral("Afsluiten zaak..."));
        const QString sleutel = FData.GetSXOZaakNummerFromProces(ProcesID).trimmed();
        if (sleutel.isEmpty())
            throw Exception(QStringLiteral("Zaaksleutel niet gevonden bij proces!"));
        const QString request = QStringLiteral("<wijzigStatus>") +
                                Element(QStringLiteral("sxoSleutel"), sleutel) +
                                QStringLiteral("<status>gesloten</status></wijzigStatus>");
        QString error;
        const bool result =
            FClient.CallClient(1, FClient.GetSettings(1, sxoOntvangAsynchroon), request, error);
        FClient.SluitWachten();
        return result;
    } catch (...) {
        FClient.SluitWachten();
        throw;
    }
}

// --- The persons of a case ---------------------------------------------------------------

int TmodSquitXOClientKoppeling::GetRolNrFromSxoRol(const QString& SxoRol)
{
    if (SxoRol == QLatin1String("DH-LG"))
        return 5;
    if (SxoRol == QLatin1String("DH-BS"))
        return 7;
    if (SxoRol == QLatin1String("DH-BSLG"))
        return 4;
    if (SxoRol == QLatin1String("DH-OD") || SxoRol == QLatin1String("DH-ODLG"))
        return 3;
    return 0;
}

void TmodSquitXOClientKoppeling::VerwerkPersonen(xmlDocPtr HoofdzaakDoc, int ProcesID, int SubjectID,
                                                 int ProdukttypeNr)
{
    Debug(QStringLiteral("VerwerkPersonen"));
    const xmlNodePtr aanvrager = Pad(HoofdzaakDoc, QStringLiteral("zaak/aanvrager"));
    Debug(QStringLiteral("Contactpersoon maken."));
    QString aanvraagnaam, contactpersoon;
    if (aanvrager) {
        Debug(QStringLiteral("Aanvrager toegewezen."));
        const QList<xmlNodePtr> kinderen = KindElementen(aanvrager);
        if (!kinderen.isEmpty()) {
            Debug(QStringLiteral("Persoon toegewezen."));
            const xmlNodePtr persoon = kinderen.first();
            MakeAanhef(KindTekst(persoon, QStringLiteral("voorvoegsel")),
                       KindTekst(persoon, QStringLiteral("geslachtsnaam")),
                       KindTekst(persoon, QStringLiteral("geslachtsaanduiding")), aanvraagnaam,
                       contactpersoon);
        } else
            Debug(QStringLiteral("Node persoon was leeg."));
    }
    Debug(QStringLiteral("Aanvraagnaam: ") + aanvraagnaam + QStringLiteral("; contactpersoon: ") +
          contactpersoon);
    Debug(QStringLiteral("Contactpersoon verzonnen."));
    TOraBaseDatabase& db = FData.Db();
    db.ExecuteSQLStatement(
        QStringLiteral("update proces set aanvraagnaam = :a, contactpersoon = :a where procesid = :p"),
        {{QStringLiteral("a"), aanvraagnaam.left(50)}, {QStringLiteral("p"), ProcesID}});
    db.ExecuteSQLStatement(
        QStringLiteral("update subject set contactpersoon = :c where subjectid = :s"),
        {{QStringLiteral("c"), contactpersoon.left(50)}, {QStringLiteral("s"), SubjectID}});
    db.ExecuteSQLStatement(
        QStringLiteral("update bedrijf set aanvraagnaam = :c where subjectnr = :s"),
        {{QStringLiteral("c"), contactpersoon.left(50)}, {QStringLiteral("s"), SubjectID}});

    QList<xmlNodePtr> personen = KindElementen(aanvrager);
    personen += KindElementen(Pad(HoofdzaakDoc, QStringLiteral("zaak/externeBetrokkenen")));
    for (xmlNodePtr p : personen) {
        const QString naam = QString::fromUtf8(reinterpret_cast<const char*>(p->name));
        if (naam == QLatin1String("rechtspersoon"))
            VerwerkRechtspersoon(p, SubjectID, ProdukttypeNr);
        else
            VerwerkNatuurlijkPersoon(p, SubjectID, ProdukttypeNr);
    }
}

void TmodSquitXOClientKoppeling::VerwerkNatuurlijkPersoon(xmlNodePtr Persoon, int SubjectID,
                                                          int ProdukttypeNr)
{
    TOraBaseDatabase& db = FData.Db();
    const QString bsn = KindTekst(Persoon, QStringLiteral("bsn"));
    const QString sxoRol = KindTekst(Persoon, QStringLiteral("sxoRol"));
    Debug(Format(QStringLiteral("GetRolNrFromSxoRol(%s)"), sxoRol));
    const int rol = GetRolNrFromSxoRol(sxoRol);
    const int sxoNr = TekstAlsGetal(KindTekst(Persoon, QStringLiteral("sxoNr")), 0);
    const QString achternaam = KindTekst(Persoon, QStringLiteral("geslachtsnaam"));
    const QString voorvoegsel = KindTekst(Persoon, QStringLiteral("voorvoegsel"));
    const QString geboortedatum = KindTekst(Persoon, QStringLiteral("geboortedatum"));

    int id = bsn.isEmpty() ? -1 : FData.GetIdFromBSN(bsn, QStringLiteral("Persoon"));
    if (id == -1)
        id = FData.GetPersoonIdFromSxoNr(sxoNr);
    // Without a birth date a name alone would link strangers.
    if (id == -1 && !geboortedatum.isEmpty()) {
        // An empty prefix is stored as NULL.
        TSqlParams p{{QStringLiteral("a"), achternaam.left(50)}};
        QString t = QStringLiteral("(tussenvoegsel is null or tussenvoegsel = '')");
        if (!voorvoegsel.isEmpty()) {
            t = QStringLiteral("tussenvoegsel = :t");
            p.append({QStringLiteral("t"), voorvoegsel.left(20)});
        }
        id = db.GetInteger(
            QStringLiteral("select persoonid from persoon where achternaam = :a and ") + t +
                QStringLiteral(" and geboortedatum = ") +
                DateTimeToSQL(TDateTime(DagTekst(geboortedatum).toLongLong()), db.DatabaseType()) +
                QStringLiteral(" order by persoonid"),
            p, -1);
    }
    if (id == -1)
        id = CreatePersoon(bsn, SubjectID, rol, sxoNr, ProdukttypeNr);
    else if (id < 1)
        throw Exception(Format(QStringLiteral("Geen geldig persoonid gevonden: %d"), id));
    else
        FData.AddRolPersoon(rol, id, ProdukttypeNr, SubjectID, Now());

    const QString tabel = QStringLiteral("persoon");
    const QString sleutel = QStringLiteral("persoonid");
    const auto kolom = [&](const char* Kolom, int Kind, const QString& Waarde, int Max = 0) {
        UpdateColumn(tabel, QString::fromLatin1(Kolom), Kind, id, sleutel, Waarde, Max);
    };
    kolom("ACHTERNAAM", SxoKolomTekst, achternaam, 50);
    kolom("VOORNAAM", SxoKolomTekst, KindTekst(Persoon, QStringLiteral("roepnaam")), 50);
    kolom("VOORLETTERS", SxoKolomTekst, KindTekst(Persoon, QStringLiteral("voorletters")), 10);
    kolom("TUSSENVOEGSEL", SxoKolomTekst, voorvoegsel, 20);
    kolom("GESLACHT", SxoKolomTekst, KindTekst(Persoon, QStringLiteral("geslachtsaanduiding")), 1);
    kolom("GEBOORTEDATUM", SxoKolomDatum, DagTekst(geboortedatum));
    kolom("TELEFOONNUMMER", SxoKolomTekst, KindTekst(Persoon, QStringLiteral("telefoonnummer")), 15);
    const xmlNodePtr adres = Kind(Persoon, QStringLiteral("adres"));
    SchrijfAdres(adres, Persoon, kolom);
}

void TmodSquitXOClientKoppeling::VerwerkRechtspersoon(xmlNodePtr Persoon, int SubjectID, int ProdukttypeNr)
{
    const QString kvk = KindTekst(Persoon, QStringLiteral("handelsRegisternummer"));
    int id = kvk.isEmpty() ? -1 : FData.GetIdFromBSN(kvk, QStringLiteral("Persoon"));
    if (id == -1)
        id = CreatePersoon(kvk, SubjectID, 10, 0, ProdukttypeNr);
    else if (id < 1)
        throw Exception(Format(QStringLiteral("Geen geldig persoonid gevonden voor kvk %s: %d"), kvk, id));

    const QString tabel = QStringLiteral("persoon");
    const QString sleutel = QStringLiteral("persoonid");
    const auto kolom = [&](const char* Kolom, int Kind, const QString& Waarde, int Max = 0) {
        UpdateColumn(tabel, QString::fromLatin1(Kolom), Kind, id, sleutel, Waarde, Max);
    };
    QString naam = KindTekst(Persoon, QStringLiteral("zaakNaam"));
    if (naam.isEmpty())
        naam = KindTekst(Persoon, QStringLiteral("statutaireNaam"));
    kolom("ACHTERNAAM", SxoKolomTekst, naam, 50);
    kolom("ISRECHTSPERSOON", SxoKolomGetal, QStringLiteral("1"));
    kolom("GEBOORTEPLAATS", SxoKolomTekst, KindTekst(Persoon, QStringLiteral("statutaireZetel")), 50);
    kolom("GEBOORTEDATUM", SxoKolomDatum, DagTekst(KindTekst(Persoon, QStringLiteral("datumAanvang"))));
    kolom("TELEFOONNUMMER", SxoKolomTekst, KindTekst(Persoon, QStringLiteral("telefoonnummer")), 15);
    kolom("FAXNUMMER", SxoKolomTekst, KindTekst(Persoon, QStringLiteral("faxnummer")), 15);
    xmlNodePtr adres = Kind(Persoon, QStringLiteral("correspondentieadres"));
    if (!HeeftKindElementen(adres))
        adres = Kind(Persoon, QStringLiteral("bezoekadres"));
    SchrijfAdres(adres, Persoon, kolom);
}

int TmodSquitXOClientKoppeling::CreatePersoon(const QString& BSN, int SubjectID, int RolNr, int SxoNr,
                                              int ProduktTypeNR)
{
    TOraBaseDatabase& db = FData.Db();
    const int id = db.GetAnyID(QStringLiteral("GEN_PERSOONID"));
    db.ExecuteSQLStatement(
        QStringLiteral(
            "insert into persoon (persoonid, naam, sofinummer, rechtspersoonnr, sxonr) values (:id, "
            "'roxitpersonnew', :bsn, -1, :sxo)"),
        {{QStringLiteral("id"), id},
         {QStringLiteral("bsn"), BSN.left(9)},
         {QStringLiteral("sxo"), SxoNr == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(SxoNr)}});
    FData.AddRolPersoon(RolNr, id, ProduktTypeNR, SubjectID, Now());
    return id;
}

QString TmodSquitXOClientKoppeling::MakePersoonXML(int PersoonID)
{
    TQueryHandle q = FData.Db().OpenQuery(
        QStringLiteral(
            "select ISRECHTSPERSOON, SOFINUMMER, GEBOORTEDATUM, ACHTERNAAM, TUSSENVOEGSEL, "
            "VOORLETTERS, VOORNAAM, GESLACHT, TELEFOONNUMMER, EMAILADRES, STRAATNAAM, STRAATNUMMER, "
            "STRAATLETTER, POSTCODE, PLAATS from persoon where persoonid = :p"),
        {{QStringLiteral("p"), PersoonID}});
    if (q->IsEmpty())
        throw Exception(Format(QStringLiteral("Persoon %d niet gevonden."), PersoonID));
    const auto tekst = [&](int i) { return q->Value(i).isNull() ? QString() : q->Value(i).toString(); };
    const QString adres = QStringLiteral("<adres>") + Element(QStringLiteral("straat"), tekst(10)) +
                          Element(QStringLiteral("huisnummer"),
                                  QString::number(q->Value(11).isNull() ? 0 : q->Value(11).toInt())) +
                          Element(QStringLiteral("huisletter"), tekst(12)) +
                          Element(QStringLiteral("postcode"), tekst(13)) +
                          Element(QStringLiteral("plaatsnaam"), tekst(14)) + QStringLiteral("</adres>");
    if (!q->Value(0).isNull() && q->Value(0).toInt() == 1)
        return QStringLiteral("<rechtspersoon><correspondentieadres>") + adres +
               QStringLiteral("</correspondentieadres><bezoekadres>") + adres +
               QStringLiteral("</bezoekadres>") + Element(QStringLiteral("statutaireNaam"), tekst(3)) +
               QStringLiteral("<rechtsvorm></rechtsvorm>") +
               Element(QStringLiteral("telefoonnummer"), tekst(8)) +
               QStringLiteral("<faxnummer></faxnummer>") + Element(QStringLiteral("handelsnaam"), tekst(3)) +
               QStringLiteral("<handelsRegisternummer></handelsRegisternummer>") +
               Element(QStringLiteral("zaakNaam"), tekst(3)) + QStringLiteral("</rechtspersoon>");
    const TDateTime geboren = q->Value(2).isNull() ? TDateTime(0) : FieldValueToDateTime(q->Value(2));
    return Element(QStringLiteral("bsnummer"), tekst(1)) +
           Element(QStringLiteral("geboortedatum"),
                   FormatDateTime(QStringLiteral("yyymmddhhnnsszz"), geboren)) +
           Element(QStringLiteral("achternaam"), tekst(3)) +
           Element(QStringLiteral("voorvoegselAchternaam"), tekst(4)) +
           Element(QStringLiteral("voorletters"), tekst(5)) + Element(QStringLiteral("roepnaam"), tekst(6)) +
           Element(QStringLiteral("geslachtsaanduiding"), tekst(7)) +
           Element(QStringLiteral("telefoonnummer"), tekst(8)) +
           Element(QStringLiteral("emailadres"), tekst(9)) + adres;
}
