// The front-office request's tests: the case store stand-in on its own local server, the
// request with the kinds' steps as short stand-ins built from the shared steps, fixture
// messages, and the fixture on top of the intake tests' one (workflow, clock, case store).
#pragma once

#include "common/Clock.h"
#include "desk/couplings/intake/uVmrkFoRequest.h"
#include "desk/subjects/intake/dmAanvraag.h"
#include "tests/desk/couplings/intake/IntakeTestSupport.h"
#include "tests/desk/subjects/intake/AanvraagWorkflow.h"

#include <QDir>
#include <mutex>

namespace testsupport {

// The municipal case store: knows the cases registered here (and those set as known), records
// every registration's values.
class ZakenmagazijnStandIn {
public:
    // The values of one registration as read from the request body. Handle fills it by position,
    // so the order of these fields has to match the order of the values there.
    struct Registratie {
        QString Zaak, Bin, Bsn, Omschrijving, Gepland;
    };
    explicit ZakenmagazijnStandIn(TestHttpServer& Server)
    {
        Server.SetHandler([this](const HttpRequest& r) { return Handle(r); });
    }
    // Makes a later zaakdetail request succeed without a registration first. The lock is needed
    // because the server's handler uses the same set.
    void Bekend(const QString& Zaak)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FBekend.insert(Zaak);
    }
    // Applies to registrations; questions about a case are still answered as usual.
    void Weiger(bool W)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FWeiger = W;
    }
    // Returns a copy made under the lock, so a test can walk through it while the server goes on
    // adding.
    QList<Registratie> Registraties() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FRegistraties;
    }

private:
    // Looks for the literal tags, so "Bsn" finds <Bsn>...</Bsn> but not an element with a prefix
    // or attributes.
    static QString Tussen(const QByteArray& Body, const char* Tag)
    {
        const QByteArray b = QByteArray("<") + Tag + ">";
        return QString::fromUtf8(EDocsStandIn::Tussen(Body, b, QByteArray("</") + Tag + ">"));
    }
    static QByteArray Envelope(const QByteArray& Body)
    {
        return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + Body +
               "</s:Body></s:Envelope>";
    }
    // Chooses the answer by the SOAPAction header and holds the lock for the whole request, so a
    // lookup and the registration it leads to cannot mix with another request.
    HttpReply Handle(const HttpRequest& r)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        const QByteArray actie = r.Header("SOAPAction");
        if (actie.contains("zaakdetail")) {
            const QString zaak = Tussen(r.Body, "Identificatie");
            if (FBekend.contains(zaak))
                return {200, Envelope("<ZaakDetailResponse xmlns=\"urn:zm\"><Identificatie>" + zaak.toUtf8() +
                                      "</Identificatie></ZaakDetailResponse>")};
            // An unknown case is a fault inside a reply with status 200, so the caller has to look
            // in the body to notice it.
            return {200,
                    Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>Zaak met identificatie " +
                             zaak.toUtf8() + " niet gevonden</faultstring></s:Fault>")};
        }
        if (actie.contains("multiplerequest")) {
            // A refusal has an empty Operatiestatus and returns before anything is recorded, so
            // Registraties shows accepted registrations alone.
            if (FWeiger)
                return {200, Envelope("<MultipleResponse xmlns=\"urn:zm\"><Operatiestatus></Operatiestatus>"
                                      "</MultipleResponse>")};
            Registratie g{Tussen(r.Body, "Zaakidentificatie"), Tussen(r.Body, "Bin"), Tussen(r.Body, "Bsn"),
                          Tussen(r.Body, "Zaaktypeomschrijving"), Tussen(r.Body, "Einddatumgepland")};
            FRegistraties.append(g);
            // From here on the case is known, so a zaakdetail request after the registration finds
            // it.
            FBekend.insert(g.Zaak);
            return {200, Envelope("<MultipleResponse xmlns=\"urn:zm\"><Operatiestatus>operatie succesvol"
                                  "</Operatiestatus></MultipleResponse>")};
        }
        // Any other action gets a server error, so that an unexpected call does not pass
        // unnoticed.
        return {500, Envelope("<s:Fault><faultstring>onbekende operatie</faultstring></s:Fault>")};
    }

    // Mutable, because the const method Registraties has to lock it too.
    mutable std::mutex FMutex;
    QSet<QString> FBekend;
    QList<Registratie> FRegistraties;
    bool FWeiger = false;
};

// The request with the kinds' own steps as short stand-ins made of the shared steps: the
// product types come from <product> numbers, the event kind from evenementType.
class TTestFoAanvraag : public TVmrkFoRequest {
public:
    using TVmrkFoRequest::CheckProduct;
    using TVmrkFoRequest::CheckProductenEvenementen;
    using TVmrkFoRequest::CheckProductenHoreca;
    using TVmrkFoRequest::CheckRequirements;
    using TVmrkFoRequest::FAangevraagdeProduktTypes;
    using TVmrkFoRequest::FAanvraagDatum;
    using TVmrkFoRequest::FAdres;
    using TVmrkFoRequest::FBedrag;
    using TVmrkFoRequest::FBedrijfID;
    using TVmrkFoRequest::FBetaald;
    using TVmrkFoRequest::FBetrokkenen;
    using TVmrkFoRequest::FBijlages;
    using TVmrkFoRequest::FBsn;
    using TVmrkFoRequest::FExterneZaaksleutel;
    using TVmrkFoRequest::FHandelsnaam;
    using TVmrkFoRequest::FIsEvenementAanvraag;
    using TVmrkFoRequest::FIsHorecaAanvraag;
    using TVmrkFoRequest::FIsRetry;
    using TVmrkFoRequest::FIsWijzigingLeidinggevenden;
    using TVmrkFoRequest::FKvk;
    using TVmrkFoRequest::FLopendeProduktTypes;
    using TVmrkFoRequest::Form;
    using TVmrkFoRequest::FParkeerRedenen;
    using TVmrkFoRequest::FRequest;
    using TVmrkFoRequest::FSoapExternDocID;
    using TVmrkFoRequest::FSubjectID;
    using TVmrkFoRequest::FSubpersoonID;
    using TVmrkFoRequest::FTypeAangevraagdEvenement;
    using TVmrkFoRequest::FVestigingsnummer;
    using TVmrkFoRequest::GetBsnOfKvkEnVestigingsnummer;
    using TVmrkFoRequest::GetZaakOmschrijving;
    using TVmrkFoRequest::HaalPersonenOpUitGBA;
    using TVmrkFoRequest::PrepFrmAanvraag;
    using TVmrkFoRequest::RegistreerZaak;
    using TVmrkFoRequest::SaveLeges;
    using TVmrkFoRequest::TVmrkFoRequest;
    using TVmrkFoRequest::VerwerkAanvraagAlgemeen;
    using TVmrkFoRequest::VerwerkContactGegevens;
    using TVmrkFoRequest::VerwerkElementenMedewerker;
    using TVmrkFoRequest::VerwerkFrmAanvraag;
    using TVmrkFoRequest::VulFrmAanvraagAdres;

    // Runs in the stand-in steps after the intake (before the fees and persons).
    std::function<void()> NaIntake;

protected:
    void VerwerkHorecaStappen() override { Stappen(); }
    // Reads the event kind before the shared steps, because those already handle the products of
    // the event.
    void VerwerkEvenementStappen() override
    {
        FTypeAangevraagdEvenement = Waarde(QStringLiteral("evenementType"));
        Stappen();
    }
    void VerwerkWijzigingLeidinggevendenStappen() override { Stappen(); }

private:
    // The order matters: the parties and persons come first, then the case and the form, then the
    // product checks. Processing the form, fees, staff elements and attachments follows when no
    // reason for parking was found.
    void Stappen()
    {
        // The number becomes the key and the value stays null. A number given twice lands on the
        // same key, so it counts once.
        for (xmlNodePtr n : Elementen(QStringLiteral("product")))
            FAangevraagdeProduktTypes[TCurrentProduktType(YolNodeText(n).toInt())] = nullptr;
        GetBsnOfKvkEnVestigingsnummer();
        HaalPersonenOpUitGBA();
        RegistreerZaak();
        PrepFrmAanvraag();
        // Hospitality and manager requests both take the second branch, because just the event
        // flag is tested.
        if (FIsEvenementAanvraag)
            CheckProductenEvenementen();
        else {
            // A form that already has a subject keeps its address; without one, the address comes
            // from the message.
            if (Form().SubjectId < 0)
                VulFrmAanvraagAdres();
            Form().txtHandelsNaam.Text = Waarde(QStringLiteral("onderneming"), QStringLiteral("naam"));
            CheckProductenHoreca();
        }
        VerwerkContactGegevens();
        // The steps above can add reasons without throwing. Stopping here keeps a request that
        // will be parked from locking the subject or processing the form.
        if (!FParkeerRedenen.empty())
            return;
        // A negative number means that there is no subject yet, and so nothing to lock. An
        // existing one is locked before the form is processed.
        if (FSubjectID >= 0)
            VergrendelSubject();
        VerwerkFrmAanvraag();
        if (NaIntake)
            NaIntake();
        CheckRequirements();
        SaveLeges();
        VerwerkElementenMedewerker();
        VerwerkBijlages();
    }
};

// Registers the stand-in request under the three front-office names.
inline void RegistreerTestFoSoorten()
{
    // The names are the request elements of the messages; the numbers have the same meaning as in
    // FoRun.
    const struct {
        const char* Naam;
        int Soort;
    } soorten[] = {{"horecaAanvraagRequest", 0},
                   {"evenementAanvraagRequest", 1},
                   {"horecaAanAfmeldenBeheerdersRequest", 2}};
    for (const auto& s : soorten) {
        // A copy for the lambda, which is called long after this loop has ended.
        const int soort = s.Soort;
        RegistreerAanvraagSoort(akFrontOffice, QString::fromLatin1(s.Naam), [soort](TAanvraagOpdracht& o) {
            // A new request object for each job, on the data module of that job, so no state is
            // carried over between jobs.
            TTestFoAanvraag a(*o.Data);
            // These three have to be set before the run, which can need them while parking or
            // committing.
            a.SetIsService(o.IsService);
            a.SetFoBerichtID(o.FoBerichtID);
            a.SetBijCommit(o.BijCommit);
            TAanvraagUitkomst u;
            // A retry gets the existing eDocs number where a first run gets the message text, so
            // that the message is not stored again.
            if (soort == 0)
                u.Verwerkt = o.IsRetry ? a.VerwerkHorecaAanvraagRetry(o.Request, o.Aanvraagdatum, o.EDocsID)
                                       : a.VerwerkHorecaAanvraag(o.Request, o.SoapMsg, o.Aanvraagdatum);
            else if (soort == 1)
                u.Verwerkt = o.IsRetry
                                 ? a.VerwerkEvenementAanvraagRetry(o.Request, o.Aanvraagdatum, o.EDocsID)
                                 : a.VerwerkEvenementAanvraag(o.Request, o.SoapMsg, o.Aanvraagdatum);
            else
                u.Verwerkt =
                    o.IsRetry ? a.VerwerkWijzigingLeidinggevendenRetry(o.Request, o.Aanvraagdatum, o.EDocsID)
                              : a.VerwerkWijzigingLeidinggevenden(o.Request, o.SoapMsg, o.Aanvraagdatum);
            // Read after the run: with Verwerkt false, this tells a parked request from one of
            // which nothing was kept.
            u.Geparkeerd = a.Geparkeerd();
            return u;
        });
    }
}

inline void VerwijderTestFoSoorten()
{
    for (const char* n :
         {"horecaAanvraagRequest", "evenementAanvraagRequest", "horecaAanAfmeldenBeheerdersRequest"})
        RegistreerAanvraagSoort(akFrontOffice, QString::fromLatin1(n), {});
}

// A front-office message: the request element Soort with the case key and the body.
inline QString FoBericht(const QString& Soort, const QString& Zaakid, const QString& Inhoud)
{
    // The case key is escaped but Inhoud goes in as it is, so it has to be well-formed XML. The
    // three texts are filled in by one arg call, so a percent sign followed by a digit in one of
    // them is not taken for a placeholder.
    return QStringLiteral(
               "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
               "<s:Body><f:%1 xmlns:f=\"urn:fo\"><zaakid>%2</zaakid>%3</f:%1></s:Body></s:Envelope>")
        .arg(Soort, XMLEscape(Zaakid), Inhoud);
}

// A hospitality message of a company at Kade 9a with its KvK number, asking for the product
// numbers given; Extra goes at the end.
inline QString HorecaBericht(const QString& Zaakid, const QList<int>& Producten, const QString& Extra = {},
                             const QString& Straat = QStringLiteral("Kade"))
{
    // An empty list gives an empty producten element, so a request without products can be made as
    // well.
    QString producten;
    for (int p : Producten)
        producten += QStringLiteral("<product>%1</product>").arg(p);
    // The message has two addresses on purpose: that of the premises under zaak and the Postweg
    // one under onderneming. A step that reads the wrong element therefore gives a visibly
    // different result. Straat is escaped here, while Extra is put in as XML.
    return FoBericht(
        QStringLiteral("horecaAanvraagRequest"), Zaakid,
        QStringLiteral("<zaak><kvk>12345678</kvk><vestigingsNummer>000011112222</vestigingsNummer>"
                       "<straat>%1</straat><huisnummer>9</huisnummer><toevoeging>a</toevoeging>"
                       "<plaats>Jovik</plaats><postcode>1234 ab</postcode></zaak>"
                       "<onderneming><naam>Caf\u00e9 &amp; Co</naam><contactpersoon>J. Contact"
                       "</contactpersoon><telefoonNummer>010-1234567</telefoonNummer>"
                       "<email>info@cafe.nl</email><straat>Postweg</straat><huisnummer>1"
                       "</huisnummer><plaats>Jovik</plaats><postcode>4321 ZX</postcode>"
                       "</onderneming><producten>%2</producten>%3")
            .arg(XMLEscape(Straat), producten, Extra));
}

// Adds to the intake fixture a fixed clock, the workflow, a case store on its own server and
// separate directories for log and temporary files.
class FoRequestTest : public IntakeTest {
protected:
    void SetUp() override
    {
        IntakeTest::SetUp();
        // A skip or fatal failure in the base SetUp ends that function but not this one, so it has
        // to be checked before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The clock stands at 9:30, an hour before the default date of FoRun, so the current time
        // and the request's time can be told apart.
        SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 3, 4, 9, 30, 0, 0)));
        AanvraagWorkflow(Db());
        FZm = std::make_unique<ZakenmagazijnStandIn>(FZmServer);
        SetSetting("zakenmagazijn_server_adres_base", FZmServer.Url(QStringLiteral("/zm")));
        FLog = FDir.filePath(QStringLiteral("log"));
        QDir().mkpath(FLog);
        FTemp = FDir.filePath(QStringLiteral("ostrel"));
        QDir().mkpath(FTemp);
        SetSetting("log_directory", FLog);
        SetSetting("ostrel_temp", FTemp);
        // Commits the workflow and the settings, so that the rollback of a parked run does not
        // remove them.
        Db().CommitRetaining();
    }
    void TearDown() override
    {
        // The clock is shared by the whole program; left in place, it would give later tests the
        // fixed time.
        SetClock(nullptr);
        IntakeTest::TearDown();
    }
    // One run of a kind (0 hospitality, 1 event, 2 managers) in the service.
    bool FoRun(const QString& Bericht, TTestFoAanvraag& A, int Soort = 0,
               TDateTime Datum = EncodeDateTime(2024, 3, 4, 10, 30, 0, 0))
    {
        // Kept in a member, because the request receives a bare pointer and the document has to
        // stay alive as long as the test may still look at it.
        FDoc = ParseYolXml(Bericht);
        // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(FDoc);
        // Any number other than 1 or 2 is run as a hospitality request.
        switch (Soort) {
        case 1: return A.VerwerkEvenementAanvraag(FDoc.get(), Bericht, Datum);
        case 2: return A.VerwerkWijzigingLeidinggevenden(FDoc.get(), Bericht, Datum);
        default: return A.VerwerkHorecaAanvraag(FDoc.get(), Bericht, Datum);
        }
    }
    // The reasons, one a line.
    QString Redenen(const TExternAanvraagRequest& A)
    {
        QStringList r;
        for (const auto& x : A.ParkeerRedenen())
            r << x->Melding;
        return r.join(u'\n');
    }
    // An existing company at an address with its subject.
    int Bedrijf(const QString& Straat, const QString& Nummer, const QString& Letter, int& BedrijfID)
    {
        const int subject = Data().CreateSubject(1);
        // The key is drawn first, because the caller gets it back through BedrijfID while the
        // function itself returns the subject.
        BedrijfID = Db().GetAnyID(QStringLiteral("GEN_BEDRIJFID"));
        // An empty Letter is bound as a typed null instead of an empty text, and a Nummer that is
        // not a number is stored as 0.
        Db().ExecuteSQLStatement(
            QStringLiteral("INSERT INTO BEDRIJF (BEDRIJFID, SUBJECTNR, NAAM, STRAATNAAM, STRAATNUMMER, "
                           "STRAATLETTER) VALUES (:b, :s, 'Bestaand', :st, :n, :l)"),
            {{QStringLiteral("b"), BedrijfID},
             {QStringLiteral("s"), subject},
             {QStringLiteral("st"), Straat},
             {QStringLiteral("n"), Nummer.toInt()},
             {QStringLiteral("l"),
              Letter.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(Letter)}});
        // Committed, so that the company is still there when the run under test rolls back.
        Db().CommitRetaining();
        return subject;
    }

    TestHttpServer FZmServer;
    std::unique_ptr<ZakenmagazijnStandIn> FZm;
    QString FLog, FTemp;
    TXmlDocPtr FDoc;
};

} // namespace testsupport
