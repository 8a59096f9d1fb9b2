// The intake tests' own small request kind and their fixture: a fixture database with a
// TmodData logged in as the service user, the eDocs stand-in on 127.0.0.1 and a person
// register that answers from a table and records the subscription calls.
#pragma once

#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qorlibFiles.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "desk/couplings/clients/uYolXmlLib.h"
#include "desk/couplings/clients/ueDocsClient.h"
#include "desk/couplings/intake/uAanvraagSoorten.h"
#include "desk/couplings/intake/uExternAanvraagRequest.h"
#include "domain/dmData.h"
#include "domain/uCouplingServices.h"
#include "tests/desk/couplings/EDocsStandIn.h"
#include "tests/support/TestFixture.h"
#include "tests/support/TestHttpServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport {

// The person register of the tests: persons from a table, subscription calls recorded.
class RegisterStandIn : public TStUFbgDienst {
public:
    // One recorded call of CheckAndUpdatePersoonAbonnement. The members stand in the order of its
    // parameters, because the entry is filled by position; swapping the two keys here would
    // compile and record them the wrong way round.
    struct Abonnement {
        QString SleutelYol, SleutelGBA;
        int Gebied;
        bool UitGbaV;
        QString Functie;
    };
    void CheckAndUpdatePersoonAbonnement(const QString& SleutelYol, const QString& SleutelGBA, int Gebied,
                                         bool UitGbaV, const QString& FunctieAdresGbaV) override
    {
        Abonnementen.push_back({SleutelYol, SleutelGBA, Gebied, UitGbaV, FunctieAdresGbaV});
    }
    // The number is noted before the table is consulted, so a lookup that fails counts in Gevraagd
    // too. An unknown number leaves PersoonXML as it was and returns false with "onbekend" in
    // Fout.
    bool GetPersoon(const QString& Bsn, int, QString& PersoonXML, QString& Fout) override
    {
        Gevraagd.append(Bsn);
        if (!Personen.contains(Bsn)) {
            Fout = QStringLiteral("onbekend");
            return false;
        }
        PersoonXML = Personen.value(Bsn);
        return true;
    }
    void VerwerkAbonnementenUpdates() override { ++Verzonden; }

    QMap<QString, QString> Personen;
    QStringList Gevraagd; // every GetPersoon, in order
    std::vector<Abonnement> Abonnementen;
    int Verzonden = 0;
};

// Only the surname is escaped; Bsn and Sleutel go in as they are and must be valid XML text. The
// birth date is fixed, and tests that find a person by name and birth date rely on 1980-05-17.
inline QString PersoonXml(const QString& Bsn, const QString& Achternaam, const QString& Sleutel = QString())
{
    return QStringLiteral("<persoon><sofinummer>%1</sofinummer><geslachtsnaam>%2</geslachtsnaam>"
                          "<voornamen>Jan</voornamen><voorletters>J</voorletters><geboortedatum>1980-05-17"
                          "</geboortedatum><straatnaam>Markt</straatnaam><huisnummer>3</huisnummer>"
                          "<postcode>1234 ab</postcode><woonplaatsnaam>Jovik</woonplaatsnaam>"
                          "<sleutelVerzendend>%3</sleutelVerzendend></persoon>")
        .arg(Bsn, XMLEscape(Achternaam), Sleutel);
}

// The tests' own kind: a message <testAanvraag> with zaakid, bsn, optional subject (an
// existing subject to lock), subpersoon (a BSN written as subperson), kansspel (machines),
// docid elements (eDocs attachments), weiger (a refusal on content, repeatable) and fout
// (an error raised after the writing steps).
class TTestAanvraag : public TExternAanvraagRequest {
public:
    using TExternAanvraagRequest::FAantalKans;
    using TExternAanvraagRequest::FBedrijfID;
    using TExternAanvraagRequest::FBetrokkenen;
    using TExternAanvraagRequest::FBijlages;
    using TExternAanvraagRequest::FExploitantID;
    using TExternAanvraagRequest::FExterneZaaksleutel;
    using TExternAanvraagRequest::FHuidigGebied;
    using TExternAanvraagRequest::FSoapExternDocID;
    using TExternAanvraagRequest::FSubjectID;

    explicit TTestAanvraag(TmodData& AData)
        : TExternAanvraagRequest(AData), FeDocs(AData, 1, QStringLiteral("Ostrel"))
    {}

    // VoerVerwerkingUit gets the steps as a callback that captures by reference, so it may only
    // run during this call, while the arguments still exist.
    bool VerwerkTestAanvraag(xmlDocPtr Request, const QString& SoapMsg, TDateTime Aanvraagdatum)
    {
        return VoerVerwerkingUit(QStringLiteral("VerwerkTestAanvraag"), true,
                                 [&] { Stappen(Request, SoapMsg, Aanvraagdatum); });
    }
    // A retry is a whole normal run nested inside VoerRetryUit. The message text is passed empty;
    // the eDocs number of the stored message goes to VoerRetryUit instead.
    bool VerwerkTestAanvraagRetry(xmlDocPtr Request, TDateTime Aanvraagdatum, const QString& EDocsID)
    {
        return VoerRetryUit(EDocsID, [&] { return VerwerkTestAanvraag(Request, QString(), Aanvraagdatum); });
    }

    // Runs in the middle of the run, after the writing steps.
    std::function<void()> TijdensRun;
    // The folder the message file is written to before the upload.
    QString Map;

protected:
    // Writes the message to a file, uploads it, fetches its record back and then removes the file.
    // An exception on the way skips the removal, so after a refused upload the file is still at
    // the path named in the error text.
    void RegistreerSoapMsg(const QString& SoapMsg) override
    {
        // The case key comes from the message, so it is made fit for a file name before it becomes
        // part of a path.
        const QString bestand = Map + QStringLiteral("/aanvraag") + MakeFileNameSafe(FExterneZaaksleutel) +
                                QStringLiteral(".xml");
        QFile f(bestand);
        if (!f.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("schrijven mislukt"));
        f.write(SoapMsg.toUtf8());
        // Closed before the upload, so that buffered bytes are on disk when AddDocument gets the
        // path.
        f.close();
        // FSoapExternDocID is filled by this call; the fetch below needs it.
        if (!FeDocs.AddDocument(FSoapExternDocID, FExterneZaaksleutel, bestand, dtAanvraag,
                                QStringLiteral("Aanvraag (Soapbericht) afkomstig uit FO"), rvVertrouwelijk))
            throw Exception(Format(
                QStringLiteral("Registratie soapbericht in eDocs is niet gelukt. Opgeslagen als '%s'."),
                bestand));
        int versie = 0;
        FBijlages.emplace_back(QStringLiteral("Aanvraag"),
                               FeDocs.GetDocumentInfo(FSoapExternDocID, versie, true));
        QFile::remove(bestand);
    }

private:
    // Reads from FRequest, not from the argument of Stappen, so FRequest must be set before the
    // first call. The callers test the text for emptiness, so an empty element counts as not
    // given.
    QString Waarde(const char* Naam)
    {
        QString tekst;
        GetNodeText(FRequest, QString::fromLatin1(Naam), tekst);
        return tekst;
    }
    // The order matters: everything that can refuse the request or needs the register comes before
    // the first subject or person is written, and the deliberate error comes after the writing, so
    // that a test can see whether those rows are undone.
    void Stappen(xmlDocPtr Request, const QString& SoapMsg, TDateTime Aanvraagdatum)
    {
        VerwerkAanvraagAlgemeen(Request, SoapMsg, Aanvraagdatum, false);
        // Matched on the local name because the element carries a namespace prefix in TestBericht;
        // a plain name in the XPath would not find it.
        xmlNodePtr verzoek =
            SelectFirstNode(Request, QStringLiteral("//*[local-name()='testAanvraagRequest']"));
        // Without a matching element the loop runs zero times. The children include text nodes as
        // well, which fall through both name checks.
        for (xmlNodePtr n = verzoek ? verzoek->children : nullptr; n; n = n->next) {
            const QString naam = QString::fromUtf8(reinterpret_cast<const char*>(n->name));
            if (naam == QLatin1String("docid")) {
                int versie = 0;
                FBijlages.emplace_back(QStringLiteral("Bijlage"),
                                       FeDocs.GetDocumentInfo(YolNodeText(n), versie, true));
            } else if (naam == QLatin1String("weiger")) {
                // A refusal is collected, not thrown, so several weiger elements each leave their
                // reason and the loop goes on.
                AddParkeerReden(YolNodeText(n), cPrkInhoudelijk);
            }
        }
        FAangevraagdeProduktTypes[cpDrankHoreca] = nullptr;
        const QString bsn = Waarde("bsn");
        // Both numbers are looked up before anything is written for them. An empty number is
        // skipped; the same number given twice is asked twice and ends as one entry in
        // FBetrokkenen.
        for (const QString& nummer : {bsn, Waarde("subpersoon")}) {
            QString xml, fout;
            if (!nummer.isEmpty() && !CouplingServices().StUFbg->GetPersoon(nummer, FHuidigGebied, xml, fout))
                throw Exception(Format(QStringLiteral("Ophalen persoon met bsn %s uit GBA faalt. Originele "
                                                      "foutmelding: %s"),
                                       nummer, fout));
            // Kept under the number, since PersoonXmlToDb is later given the number and not the
            // XML.
            if (!nummer.isEmpty())
                FBetrokkenen.insert(nummer, xml);
        }
        // Refusals end the steps here, without an exception: the register has been asked by now,
        // but no subject, person, process or case has been made.
        if (!FParkeerRedenen.empty())
            return;
        // An existing subject is locked before it is used and its company is looked up. A text
        // that is no number becomes 0 through toInt.
        if (!Waarde("subject").isEmpty()) {
            FSubjectID = Waarde("subject").toInt();
            VergrendelSubject();
            FBedrijfID = Data().GetBedrijfIDFromSubjectID(FSubjectID);
        } else {
            FSubjectID = Data().CreateSubject(FHuidigGebied);
        }
        const int persoon =
            PersoonXmlToDb(bsn, QStringLiteral("a@b.nl"), QStringLiteral("0101"), false, false, false);
        SetRol(persoon, 0);
        // The subperson differs from the applicant in the first flag and has no e-mail address or
        // telephone number; it gets no role.
        if (!Waarde("subpersoon").isEmpty())
            FSubpersoonID = PersoonXmlToDb(Waarde("subpersoon"), {}, {}, true, false, false);
        // The process number is needed by InsertZaak, so the process comes first. The fourth
        // argument is the product type.
        const int proces =
            Data().InsertProces(true, FSubjectID, Data().Gebruikernummer(), 1, false, 0, false);
        QString regnr;
        const int zaak = Data().InsertZaak(FSubjectID, proces, regnr, Aanvraagdatum, 0, QString());
        // InsertZaak is not given the external key, so it is written to the new row afterwards.
        Db().ExecuteSQLStatement(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = :k WHERE ZAAKID = :z"),
                                 {{QStringLiteral("k"), FExterneZaaksleutel}, {QStringLiteral("z"), zaak}});
        FAantalKans = Waarde("kansspel").toInt();
        InsertKansspelautomaten();
        // The hook sees the rows written so far inside the running request. The check is needed
        // because calling an empty std::function throws.
        if (TijdensRun)
            TijdensRun();
        // Raised after the subject, persons, process and case are written but before the
        // attachments are.
        if (!Waarde("fout").isEmpty())
            throw Exception(Waarde("fout"));
        VerwerkBijlages();
    }

    TeDocsClient FeDocs;
};

// Must equal the element name in TestBericht and in the XPath of Stappen; a change in one place
// alone would leave the message unrecognised or its children unread.
inline const char* TestAanvraagNaam = "testAanvraagRequest";

// Puts the tests' kind in the front office's table of request names.
inline void RegistreerTestAanvraag(QString Map)
{
    // Map is captured by value, because the handler stays in the table after this function has
    // returned. Each call makes a fresh request object, sets its flags before the run and reads
    // Geparkeerd after it.
    RegistreerAanvraagSoort(
        akFrontOffice, QString::fromLatin1(TestAanvraagNaam), [Map](TAanvraagOpdracht& o) {
            TTestAanvraag aanvraag(*o.Data);
            aanvraag.SetIsService(o.IsService);
            aanvraag.SetFoBerichtID(o.FoBerichtID);
            aanvraag.SetBijCommit(o.BijCommit);
            aanvraag.Map = Map;
            TAanvraagUitkomst u;
            u.Verwerkt = o.IsRetry ? aanvraag.VerwerkTestAanvraagRetry(o.Request, o.Aanvraagdatum, o.EDocsID)
                                   : aanvraag.VerwerkTestAanvraag(o.Request, o.SoapMsg, o.Aanvraagdatum);
            u.Geparkeerd = aanvraag.Geparkeerd();
            return u;
        });
}

// A message of the tests' kind, wrapped in a SOAP envelope.
inline QString TestBericht(const QString& Zaakid, const QString& Inhoud)
{
    // Both values are inserted unescaped. Inhoud is meant to be markup: its elements become
    // siblings of zaakid, for example "<bsn>123456782</bsn><weiger>x</weiger>".
    return QStringLiteral(
               "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
               "<s:Body><f:testAanvraagRequest xmlns:f=\"urn:fo\"><zaakid>%1</zaakid>%2"
               "</f:testAanvraagRequest></s:Body></s:Envelope>")
        .arg(Zaakid, Inhoud);
}

class IntakeTest : public ::testing::TestWithParam<TDbBackend> {
protected:
    void SetUp() override
    {
        FFix = std::make_unique<TFixtureDatabase>(GetParam());
        if (!FFix->Available()) {
            // A missing backend fails the test when it is required and skips it otherwise. Both
            // macros return from SetUp, so FData stays null; TearDown still runs and therefore
            // touches no members.
            if (FFix->Required())
                FAIL() << FFix->Problem().toStdString();
            GTEST_SKIP() << FFix->Problem().toStdString();
        }
        FData.reset(CreateDataModule<TmodData>(nullptr, &FFix->Db()));
        FData->SetGebruikernummer(fixture::Frontoffice);
        FEDocs = std::make_unique<EDocsStandIn>(FServer);
        THttpTransportSettings s;
        s.ConnectTimeoutSec = 5;
        s.LowSpeedTimeSec = 10;
        SetHttpTransportSettings(s);
        SetSetting("edocs_server_adres", FServer.Url(QStringLiteral("/edocs")));
        SetSetting("edocs_gebruiker", QStringLiteral("yol"));
        SetSetting("edocs_wachtwoord", QStringLiteral("geheim"));
        SetSetting("edocs_koppeling", QStringLiteral("ja"));
        // The target folder is the test's own temporary directory, so files the code writes there
        // vanish with it.
        SetSetting("doelbestanden", FDir.path());
        FRegister = std::make_shared<RegisterStandIn>();
        // Two known persons: Vries has a sender key, Bakker an empty one. Any other number is
        // answered as unknown.
        FRegister->Personen.insert(
            QStringLiteral("123456782"),
            PersoonXml(QStringLiteral("123456782"), QStringLiteral("Vries"), QStringLiteral("G1")));
        FRegister->Personen.insert(QStringLiteral("111222333"),
                                   PersoonXml(QStringLiteral("111222333"), QStringLiteral("Bakker")));
        // The pointer is shared, so a test can still read the recorded calls through FRegister.
        CouplingServices().StUFbg = FRegister;
        // Committed so that the settings are part of the starting state and do not disappear when
        // a run is rolled back.
        Db().CommitRetaining();
    }
    void TearDown() override
    {
        // These services and transport settings are global to the process; left in place, they
        // would carry over into the next test.
        ResetCouplingServices();
        ResetHttpTransportSettings();
    }
    TYolDatabase& Db() { return FFix->Db(); }
    TmodData& Data() { return *FData; }
    // Only updates: a name or district without a row changes nothing and raises no error. It does
    // not commit, so a test that changes a setting commits it itself.
    void SetSetting(const char* Name, const QString& Value, int Gebied = 1)
    {
        Db().ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE GEBIEDNR = :g AND "
                           "INSTELLINGNR = (SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
            {{QStringLiteral("w"), Value},
             {QStringLiteral("g"), Gebied},
             {QStringLiteral("n"), QString::fromLatin1(Name)}});
    }
    // Refreshed first: a second connection sees what others committed since it last read.
    int Count(TOraBaseDatabase& db, const QString& Table)
    {
        db.Refresh();
        // Table is pasted into the statement, so callers can add a condition, as in "LEGES WHERE
        // BETALINGDD IS NULL".
        return db.GetInteger("SELECT COUNT(*) FROM " + Table, -1);
    }
    int Count(const QString& Table) { return Count(Db(), Table); }
    // The counts of every table a run writes.
    std::map<QString, int> Tellingen(TOraBaseDatabase& db)
    {
        // Returned as a map so that the counts before and after a run can be compared with a
        // single ==.
        std::map<QString, int> t;
        for (const char* tabel :
             {"SUBJECT", "PERSOON", "SUBPERSOON", "ROLPERSOON", "PROCES", "ZAAK", "DOCUMENT", "SPEELAUTO"})
            t[QString::fromLatin1(tabel)] = Count(db, QString::fromLatin1(tabel));
        return t;
    }
    // An eDocs document of a case, uploaded beforehand as an attachment of a request.
    QString Bijlage(const QString& Naam, const QString& Zaak)
    {
        const QString pad = FDir.filePath(Naam);
        QFile f(pad);
        f.open(QIODevice::WriteOnly);
        f.write("inhoud van " + Naam.toUtf8());
        f.close();
        TeDocsClient client(Data(), 1, QStringLiteral("Ostrel"));
        QString id;
        // An EXPECT, since ASSERT cannot be used in a function that returns a value; after a
        // refused upload the id is returned as it stands.
        EXPECT_TRUE(client.AddDocument(id, Zaak, pad, dtBijlage, Naam, rvIntern));
        QFile::remove(pad);
        return id;
    }
    // Uses the caller's object if one is given, so that its state can be inspected afterwards, and
    // otherwise one that lives for this call. A Datum of 0 stands for 2024-03-04 10:30:45.
    bool Run(const QString& Bericht, TTestAanvraag* Eigen = nullptr, TDateTime Datum = 0)
    {
        // The parsed document is owned here and freed on return, so a test must not read the
        // request's XML through its object after the run.
        TXmlDocPtr doc = ParseYolXml(Bericht);
        EXPECT_TRUE(doc);
        std::unique_ptr<TTestAanvraag> aanvraag;
        if (!Eigen) {
            aanvraag = std::make_unique<TTestAanvraag>(Data());
            Eigen = aanvraag.get();
        }
        Eigen->Map = FDir.path();
        return Eigen->VerwerkTestAanvraag(doc.get(), Bericht,
                                          Datum == 0 ? EncodeDateTime(2024, 3, 4, 10, 30, 45, 0) : Datum);
    }

    QTemporaryDir FDir;
    TestHttpServer FServer;
    std::unique_ptr<EDocsStandIn> FEDocs;
    std::unique_ptr<TFixtureDatabase> FFix;
    std::unique_ptr<TmodData> FData;
    std::shared_ptr<RegisterStandIn> FRegister;
};

} // namespace testsupport
