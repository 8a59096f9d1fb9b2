// The Squit XO call against the ReruRaz stand-in on both backends: the settings text and its
// reference number, every simple request byte for byte with its values escaped, both forms of
// a document, faults raised, the login-name check, fragments and the one exchange at a time.
#include "common/Exception.h"
#include "common/qorlib.h"
#include "tests/desk/couplings/SquitXOTestBase.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

using namespace testsupport;

namespace {

const QString Vreemd = QStringLiteral("A&B <c> \"d\" 'e' é€");
const QString VreemdEscaped = QStringLiteral("A&amp;B &lt;c&gt; &quot;d&quot; &apos;e&apos; é€");

QString Settings(int Ref)
{
    return QStringLiteral(
               "<settings><sendingapplication>YOL</sendingapplication><dolog>true</dolog><refnumber>"
               "1234AB2024050314070912%1</refnumber></settings>")
        .arg(Ref, 10, 10, QLatin1Char('0'));
}

QString WriteFile(const QTemporaryDir& Dir, const QString& Name, const QByteArray& Bytes)
{
    const QString path = Dir.filePath(Name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    return path;
}

class SquitXOClientTest : public SquitXOTestBase {};

INSTANTIATE_TEST_SUITE_P(Backends, SquitXOClientTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

TEST_P(SquitXOClientTest, SettingsTextAndReferenceNumber)
{
    EXPECT_EQ(Client().NieuwReferentienummer(1), QStringLiteral("1234AB20240503140709120000000042"));
    // Two in the same second differ by the sequence; the kind changes nothing.
    EXPECT_EQ(Client().GetSettings(1, sxoDocument), Settings(43));
    EXPECT_EQ(Client().GetSettings(1, sxoBeoordelingen), Settings(44));
    Log().SetLogTypes({ltStandard});
    EXPECT_TRUE(Client().GetSettings(1, sxoLocatieDossier).contains(QStringLiteral("<dolog>false</dolog>")));
}

TEST_P(SquitXOClientTest, EveryRequestByteForByte)
{
    QTemporaryDir dir;
    const QString rtf = WriteFile(dir, QStringLiteral("frag.rtf"), "{\\rtf1 Tom & <Jerry>}");
    const QString xo = QStringLiteral("http://sxo.test/SOAP/ReruRaz/ReruRaz");
    struct Case {
        const char* Name;
        std::function<void()> Run;
        QString Request;
    };
    const QList<Case> cases{
        {"reference table",
         [&] {
             QString x;
             EXPECT_TRUE(Sxo().GetReferentieTabel(1, Vreemd, x));
         },
         QStringLiteral("<getReferentieTabel><tabelnaam>") + VreemdEscaped +
             QStringLiteral("</tabelnaam></getReferentieTabel>")},
        {"all reference tables",
         [&] {
             QString x;
             EXPECT_TRUE(Sxo().GetReferentieTabellen(1, x));
         },
         QStringLiteral("<getReferentieTabellen/>")},
        {"a location dossier",
         [&] {
             QString x;
             EXPECT_TRUE(Sxo().GetLocatieDossier(1, 77, x));
         },
         QStringLiteral("<getLocatieDossier><locatieDossierNr>77</locatieDossierNr></getLocatieDossier>")},
        {"dossier list A",
         [&] {
             QString x;
             EXPECT_TRUE(Sxo().GetLocatieDossierLijst(1, sxoLocDStatusA, x));
         },
         QStringLiteral("<getLocatieDossierLijst><filter>A</filter></getLocatieDossierLijst>")},
        {"dossier list V",
         [&] {
             QString x;
             EXPECT_TRUE(Sxo().GetLocatieDossierLijst(1, sxoLocDStatusV, x));
         },
         QStringLiteral("<getLocatieDossierLijst><filter>V</filter></getLocatieDossierLijst>")},
        {"a fragment",
         [&] {
             EXPECT_TRUE(Sxo().PutFragment(Vreemd, 3, QStringLiteral("jdv"), QStringLiteral("Z-1"), rtf));
         },
         QStringLiteral("<putFragment><fragmentnaam>") + VreemdEscaped +
             QStringLiteral(
                 "</fragmentnaam><volgnummer>3</volgnummer><data>{\\rtf1 Tom &amp; &lt;Jerry&gt;}&#xa;"
                 "</data><bronsysteem>YOL</bronsysteem><gebruikercode>jdv</gebruikercode><zaaknummer>"
                 "Z-1</zaaknummer></putFragment>")},
        {"assessments",
         [&] {
             QString error;
             EXPECT_TRUE(
                 Sxo().PutBeoordelingen(QStringLiteral("<beoordelingen><b>1</b></beoordelingen>"), error));
             EXPECT_TRUE(error.isEmpty());
         },
         QStringLiteral("<beoordelingen><b>1</b></beoordelingen>")},
    };
    int ref = 42;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const qsizetype before = FPeer.Calls().size();
        c.Run();
        const QList<SquitStandIn::Call> calls = FPeer.Calls();
        ASSERT_EQ(calls.size(), before + 1);
        const SquitStandIn::Call& call = calls.last();
        EXPECT_EQ(call.Message, c.Request);
        EXPECT_EQ(call.Settings, Settings(ref++));
        EXPECT_EQ(call.Path, QByteArray("/rerurazservice"));
        EXPECT_EQ(call.SoapAction, QByteArray("\"http://acties.sxo.test/SOAP/ReruRaz/Call\""));
        EXPECT_EQ(call.MessageName, QStringLiteral("CallMessage"));
        EXPECT_EQ(call.Namespace, xo);
    }
    // The requests of area 1 use area 1's settings whatever the caller's area.
    SetSetting("gemeentepostcode", QStringLiteral("9999 ZZ"), fixture::GebiedNoord);
    ASSERT_TRUE(Sxo().PutFragment(QStringLiteral("f"), 1, QString(), QString(), rtf));
    EXPECT_TRUE(FPeer.Calls().last().Settings.contains(QStringLiteral("<refnumber>1234AB")));
    QString x;
    SetSetting("squit_rerurazservice_address", FServer.Url(QStringLiteral("/noord")), fixture::GebiedNoord);
    ASSERT_TRUE(Sxo().GetReferentieTabel(fixture::GebiedNoord, QStringLiteral("Actor"), x));
    EXPECT_TRUE(FPeer.Calls().last().Settings.contains(QStringLiteral("<refnumber>9999ZZ")));
    EXPECT_EQ(FPeer.Calls().last().Path, QByteArray("/noord"));
}

TEST_P(SquitXOClientTest, AnswersComeBackAndFaultsRaise)
{
    FPeer.SetAnswer(QStringLiteral("getReferentieTabel"),
                    QStringLiteral("<antwoord><referentieTabel/></antwoord>"));
    QString x;
    ASSERT_TRUE(Sxo().GetReferentieTabel(1, QStringLiteral("Actor"), x));
    EXPECT_EQ(x, QStringLiteral("<antwoord><referentieTabel/></antwoord>"));

    // The full form hands back the reply and never answers false: a fault raises its text.
    QString reply, error;
    ASSERT_TRUE(Client().CallClient(1, Client().GetSettings(1, sxoReferentieTabel),
                                    QStringLiteral("<getReferentieTabel/>"), reply, error));
    EXPECT_FALSE(reply.isEmpty());
    FPeer.SetFault(QStringLiteral("putDocument"), QStringLiteral("Zaak Z-9 bestaat niet"));
    QTemporaryDir dir;
    const QString doc = WriteFile(dir, QStringLiteral("brief.pdf"), "%PDF");
    try {
        Client().PutDocument(1, doc, QStringLiteral("jdv"), QStringLiteral("K"), QStringLiteral("O"),
                             QStringLiteral("Z-9"));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Zaak Z-9 bestaat niet"));
    }
    // A missing broker address is the transport's error.
    SetSetting("squit_rerurazservice_address", QString());
    EXPECT_THROW(Sxo().GetReferentieTabellen(1, x), Exception);
}

TEST_P(SquitXOClientTest, BothDocumentForms)
{
    QTemporaryDir dir;
    static const char raw[] = "%PDF-1.4\n\x00\xff binary";
    const QByteArray bytes(raw, sizeof raw - 1);
    const QString doc = WriteFile(dir, QStringLiteral("brief & <co>.pdf"), bytes);
    const QString pad = XMLEscape(doc);
    const QString rest = QStringLiteral("<kenmerk>") + VreemdEscaped +
                         QStringLiteral("</kenmerk><omschrijving>") + VreemdEscaped +
                         QStringLiteral("</omschrijving><gebruikerNaam>o&apos;brien</gebruikerNaam>"
                                        "<zaaknummer>Z&amp;1</zaaknummer></putDocument>");
    ASSERT_TRUE(
        Client().PutDocument(1, doc, QStringLiteral("o'brien"), Vreemd, Vreemd, QStringLiteral("Z&1")));
    EXPECT_EQ(FPeer.Calls().last().Message, QStringLiteral("<putDocument><document>") +
                                                QString::fromLatin1(bytes.toBase64()) +
                                                QStringLiteral("</document><bestandsnaam>") + pad +
                                                QStringLiteral("</bestandsnaam>") + rest);
    EXPECT_EQ(FPeer.Calls().last().Settings, Settings(42));

    SetSetting("squit_use_rerurazservice", QStringLiteral("nee"));
    ASSERT_TRUE(
        Client().PutDocument(1, doc, QStringLiteral("o'brien"), Vreemd, Vreemd, QStringLiteral("Z&1")));
    EXPECT_EQ(FPeer.Calls().last().Message, QStringLiteral("<putDocument><document>") + pad +
                                                QStringLiteral("</document><bestandsnaam>") + pad +
                                                QStringLiteral("</bestandsnaam>") + rest);

    try {
        Client().PutDocument(1, dir.filePath(QStringLiteral("weg.pdf")), QString(), QString(), QString(),
                             QString());
        ADD_FAILURE() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Het document dat naar Squit XO gestuurd moet worden, \"%1\", bestaat "
                                 "niet. (dmSquitXOCustomClientKoppeling)")
                      .arg(dir.filePath(QStringLiteral("weg.pdf"))));
    }
    EXPECT_EQ(FPeer.Calls().size(), 2);
}

TEST_P(SquitXOClientTest, ThePrintEnginesDocumentService)
{
    QTemporaryDir dir;
    const QString doc = WriteFile(dir, QStringLiteral("besluit.rtf"), "{\\rtf1 besluit}");
    InstallSquitXODocumenten(Db());
    CouplingServices().SquitXO->PutDocument(1, doc, QStringLiteral("Z-7"), QStringLiteral("Besluit"),
                                            QStringLiteral("K-3"), QStringLiteral("jdv"));
    ResetCouplingServices();
    ASSERT_EQ(FPeer.Roots(), QStringList(QStringLiteral("putDocument")));
    EXPECT_TRUE(FPeer.Calls().last().Message.endsWith(QStringLiteral(
        "<kenmerk>K-3</kenmerk><omschrijving>Besluit</omschrijving><gebruikerNaam>jdv</gebruikerNaam>"
        "<zaaknummer>Z-7</zaaknummer></putDocument>")));
}

TEST_P(SquitXOClientTest, FragmentsAndTheirFiles)
{
    QTemporaryDir dir;
    const QString a = WriteFile(dir, QStringLiteral("a.rtf"), "{\\rtf1 a}");
    const QString b = WriteFile(dir, QStringLiteral("b.rtf"), "{\\rtf1 b}\r\n{regel 2}");
    TSxoDocumentList lijst;
    lijst.push_back(std::make_unique<TSxoDocument>(a, QStringLiteral("auteur"), QStringLiteral("k"),
                                                   QStringLiteral("o"), QStringLiteral("Z-1"),
                                                   QStringLiteral("kop"), 1));
    lijst.push_back(std::make_unique<TSxoDocument>(b, QStringLiteral("auteur"), QStringLiteral("k"),
                                                   QStringLiteral("o"), QStringLiteral("Z-1"),
                                                   QStringLiteral("romp"), 2));
    lijst[1]->SxoGebruikercode = QStringLiteral("jdv");
    EXPECT_TRUE(Sxo().PutFragmenten(lijst));
    ASSERT_EQ(FPeer.Roots(), QStringList({QStringLiteral("putFragment"), QStringLiteral("putFragment")}));
    EXPECT_TRUE(FPeer.Calls().at(1).Message.contains(QStringLiteral(
        "<data>{\\rtf1 b}&#xa;{regel 2}&#xa;</data><bronsysteem>YOL</bronsysteem><gebruikercode>"
        "jdv</gebruikercode>")));

    // A failing fragment stops the rest; the file checks come first.
    FPeer.SetFault(QStringLiteral("putFragment"), QStringLiteral("kapot"));
    EXPECT_THROW(Sxo().PutFragmenten(lijst), Exception);
    EXPECT_EQ(FPeer.Calls().size(), 3);
    const QString txt = WriteFile(dir, QStringLiteral("c.RTF"), "x");
    struct Case {
        QString File, Message;
    };
    for (const Case& c :
         {Case{dir.filePath(QStringLiteral("weg.rtf")),
               QStringLiteral("Kan document '%1' niet vinden").arg(dir.filePath(QStringLiteral("weg.rtf")))},
          Case{txt, QStringLiteral("Document heeft een onbekende extensie: .RTF.")}}) {
        try {
            Sxo().LoadRtfFragment(c.File);
            ADD_FAILURE() << c.File.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    EXPECT_THROW(Sxo().PutFragment(QStringLiteral("f"), 1, QString(), QString(),
                                   dir.filePath(QStringLiteral("x.rtf"))),
                 EAssertionFailed);
    EXPECT_EQ(FPeer.Calls().size(), 3);
}

TEST_P(SquitXOClientTest, LoginNamesComparedInCode)
{
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE GEBRUIKER SET INLOGNAAM = :i WHERE GEBRUIKERID = :id"),
        {{QStringLiteral("i"), QStringLiteral("o'brien")}, {QStringLiteral("id"), fixture::Inkijker}});
    const QString naamMedewerker = FData->GetGebruikerNaam(fixture::Medewerker);
    const QString naamInkijker = FData->GetGebruikerNaam(fixture::Inkijker);
    // Every login name but the medewerker's is known, the one with a quote among them.
    QString items;
    TQueryHandle q = Db().OpenQuery(QStringLiteral("select inlognaam from gebruiker order by gebruikerid"));
    for (; !q->Eof(); q->Next())
        if (q->Value(0).toString() != QLatin1String(fixture::MedewerkerInlog))
            items += QStringLiteral("<item><code>") + XMLEscape(q->Value(0).toString()) +
                     QStringLiteral("</code><omschrijving>x</omschrijving></item>");
    q.Close();
    FPeer.SetAnswer(QStringLiteral("getReferentieTabel"),
                    QStringLiteral("<antwoord><referentieTabel>") + items +
                        QStringLiteral("</referentieTabel></antwoord>"));
    Sxo().ControleerInlogNamen(1);
    EXPECT_EQ(FPeer.Calls().last().Message,
              QStringLiteral("<getReferentieTabel><tabelnaam>Actor</tabelnaam></getReferentieTabel>"));
    ASSERT_EQ(FAsk->Messages().size(), 1);
    EXPECT_TRUE(FAsk->Messages().first().contains(
        QStringLiteral("De volgende gebruikers hebben geen overeenkomstig waarde in SquitXO ; \r\n") +
        naamMedewerker))
        << FAsk->Messages().first().toStdString();
    EXPECT_FALSE(FAsk->Messages().first().contains(naamInkijker));

    // A failure is shown, not raised.
    FAsk->ClearMessages();
    FPeer.SetFault(QStringLiteral("getReferentieTabel"), QStringLiteral("geen tabel"));
    Sxo().ControleerInlogNamen(1);
    ASSERT_EQ(FAsk->Messages().size(), 1);
    EXPECT_TRUE(FAsk->Messages().first().contains(
        QStringLiteral("Het controleren van de inlognamen van YOL met SquitXO is mislukt!\r\ngeen tabel")));
}

// The waiting window of these tests: it records what it was told and, when asked, starts a
// second exchange from its events as a user could.
class Wachtvenster : public TSquitXOWachtVenster {
public:
    void Show() override { Log << QStringLiteral("show"); }
    void SetMessage(const QString& Text) override
    {
        Log << Text;
        if (Tweede) {
            auto tweede = std::move(Tweede);
            tweede();
        }
    }
    void Close() override { Log << QStringLiteral("close"); }
    QStringList Log;
    std::function<void()> Tweede;
};

TEST_P(SquitXOClientTest, OneExchangeAtATime)
{
    auto venster = std::make_shared<Wachtvenster>();
    Client().SetWachtVenster(venster);
    QString refused;
    venster->Tweede = [&] {
        try {
            QString x;
            Sxo().GetReferentieTabellen(1, x);
        } catch (const Exception& e) {
            refused = e.Message();
        }
    };
    QString error;
    ASSERT_TRUE(Sxo().PutBeoordelingen(QStringLiteral("<b/>"), error));
    EXPECT_EQ(refused, QString::fromLatin1(SxoUitwisselingLoopt));
    EXPECT_EQ(FPeer.Roots(), QStringList({QStringLiteral("b")}));
    EXPECT_EQ(venster->Log,
              QStringList({QStringLiteral("show"), QStringLiteral("Beoordelingen aan Squit XO doorgeven..."),
                           QStringLiteral("close")}));
    // Afterwards a new exchange goes; the window closes after a failure too.
    venster->Log.clear();
    FPeer.SetFault(QStringLiteral("b"), QStringLiteral("nee"));
    EXPECT_THROW(Sxo().PutBeoordelingen(QStringLiteral("<b/>"), error), Exception);
    EXPECT_EQ(venster->Log.last(), QStringLiteral("close"));
    // Without a user the window is not shown, its message still logged.
    venster->Log.clear();
    Client().SetDraaitInWebserver(true);
    FPeer.SetFault(QStringLiteral("b"), QString());
    EXPECT_TRUE(Sxo().PutBeoordelingen(QStringLiteral("<b/>"), error));
    EXPECT_FALSE(venster->Log.contains(QStringLiteral("show")));
    EXPECT_TRUE(FLog.Text().contains(
        QStringLiteral("TfrmSquitXOWaiting.SetMessage Beoordelingen aan Squit XO doorgeven...")));
}

} // namespace
