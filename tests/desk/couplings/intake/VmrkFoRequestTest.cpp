// The front-office request against the eDocs, case store and register stand-ins on 127.0.0.1,
// on both backends: the message stored and its failure, a retry through the failed-requests
// screen's logic, payment, applicant, register, case registration, the intake form, the
// product checks, the persons and the fees, and messages with awkward values.
#include "common/UserInteraction.h"
#include "desk/couplings/screens/uFailedFORequestsLogic.h"
#include "domain/dmHistory.h"
#include "tests/desk/couplings/intake/FoRequestTestSupport.h"

#include <QDirIterator>

using namespace testsupport;

// Texts compared as text, so that a failure shows them.
#define EXPECT_TEKST(A, B) EXPECT_EQ(QString(A).toStdString(), QString(B).toStdString())

namespace {

// The key most tests use. The expected file name aanvraagHOR.2024.1.xml is written out in the
// tests, so the two must change together.
const QString Sleutel = QStringLiteral("HOR.2024.1");

// Extra is raw markup placed after the soort. An empty Bsn or Soort still gives its element, only
// without text, which is how the tests make a person without a number or role.
QString Medewerker(const QString& Bsn, const QString& Soort, const QString& Extra = {})
{
    return QStringLiteral("<medewerker><bsn>%1</bsn><soort>%2</soort>%3</medewerker>").arg(Bsn, Soort, Extra);
}

// Amounts are text, so that unreadable ones such as "12.50" or an empty string can be sent too.
// The lines keep the order of the list, which the fee test relies on when it reads the rows back.
QString Kosten(const QList<QPair<QString, QString>>& Regels)
{
    QString k;
    for (const auto& [post, bedrag] : Regels)
        k += QStringLiteral("<kostRegel><kostenPost>%1</kostenPost><bedrag>%2</bedrag></kostRegel>")
                 .arg(post, bedrag);
    return QStringLiteral("<kostCalculatie>") + k + QStringLiteral("</kostCalculatie>");
}

// Paths relative to Map, subfolders included. The order is whatever the iterator gives, so callers
// should test for emptiness or filter rather than compare a whole list of several files.
QStringList Bestanden(const QString& Map)
{
    QStringList r;
    for (QDirIterator it(Map, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        r << QDir(Map).relativeFilePath(it.next());
    return r;
}

// Adds what the single-step tests need: a subject with a running case, a request object that has
// not been run, a way to catch the error text, and direct access to persons and their roles.
class VmrkFoRequestTest : public FoRequestTest {
protected:
    // A subject with a process of that product type whose application runs (a running case).
    int LopendProces(int Subject, int ProduktType)
    {
        const int proces =
            Data().InsertProces(true, Subject, Data().Gebruikernummer(), ProduktType, false, 0, false);
        // InsertZaak needs a variable for the registration number; these tests do not use it.
        QString regnr;
        Data().InsertZaak(Subject, proces, regnr, Now(), 0, QString());
        // The state row is added only when the subject does not yet count as having a running
        // application for this type, so that a process which already runs gets no second state.
        if (!Data().SubjectHeeftLopendProces(Subject, ProduktType))
            Db().ExecuteSQLStatement(
                QStringLiteral("INSERT INTO STATE (STATEID, EDGENR, PROCESNR, ENTITY) VALUES "
                               "(:id, 100, :p, :s)"),
                {{QStringLiteral("id"), Db().GetAnyID(QStringLiteral("GEN_STATEID"))},
                 {QStringLiteral("p"), proces},
                 {QStringLiteral("s"), Subject}});
        return proces;
    }
    // A request object with a parsed message as its request, for the single steps.
    std::unique_ptr<TTestFoAanvraag> Met(const QString& Bericht)
    {
        auto a = std::make_unique<TTestFoAanvraag>(Data());
        FDocs.push_back(ParseYolXml(Bericht)); // alive as long as the test
        EXPECT_TRUE(FDocs.back());
        // Filled by hand because no run has done it. Everything else, such as the subject, the
        // product types and the BSN, keeps its initial value until the test sets it.
        a->FRequest = FDocs.back().get();
        a->FExterneZaaksleutel = Sleutel;
        a->FAanvraagDatum = EncodeDateTime(2024, 3, 4, 10, 30, 0, 0);
        return a;
    }
    // Turns an exception into its text so that it can be compared; "(geen fout)" means that F
    // returned normally. Other exception types are not caught and fail the test through the
    // framework.
    QString Fout(const std::function<void()>& F)
    {
        try {
            F();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(geen fout)");
    }
    // Writes the person straight into the table, past the register and the request code. The birth
    // date equals the one in PersoonXml and in the message of the persons test, so that the search
    // by name and birth date can succeed.
    int Persoon(const QString& Bsn, const QString& Achternaam,
                const QString& Voornaam = QStringLiteral("Jan"))
    {
        const int id = Db().GetAnyID(QStringLiteral("gen_persoonid"));
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO PERSOON (PERSOONID, SOFINUMMER, ACHTERNAAM, VOORNAAM, GEBOORTEPLAATS, "
                "GEBOORTEDATUM, ISRECHTSPERSOON) VALUES (:id, :b, :a, :v, 'Jovik', :g, 0)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("b"), Bsn.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(Bsn)},
             {QStringLiteral("a"), Achternaam},
             {QStringLiteral("v"), Voornaam},
             {QStringLiteral("g"), QDateTime(QDate(1980, 5, 17), QTime(0, 0))}});
        return id;
    }
    // Owns the parsed messages that FRequest points into. Growing the vector moves the owners, not
    // the documents, so earlier requests keep a valid pointer.
    std::vector<TXmlDocPtr> FDocs;

    // One entry per role row, ordered by product type first and role second. A role held for two
    // product types therefore appears twice, as {4, 4}, and {6, -1} means that the lower product
    // type has role 6.
    QList<int> Rollen(int Persoon, int Subject)
    {
        QList<int> r;
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("SELECT ROLNR FROM ROLPERSOON WHERE PERSOONNR = %1 AND "
                                          "SUBJECTNR = %2 ORDER BY PRODUKTTYPENR, ROLNR")
                               .arg(Persoon)
                               .arg(Subject));
        for (q->First(); !q->Eof(); q->Next())
            r << q->Value(0).toInt();
        return r;
    }
};

} // namespace

// Without this line the TEST_P tests below would not be run on any backend.
INSTANTIATE_TEST_SUITE_P(Backends, VmrkFoRequestTest, ::testing::ValuesIn(AllBackends()),
                         BackendNamePrinter());

// --- Tables ----------------------------------------------------------------------------------------

TEST(FoTabellen, CostItemsRolesBoxesAndPairs)
{
    // The pairs show which part of a name decides. EVENEMENT_GROND_DHW gives 9 although
    // EVENEMENT_B_GROND gives 29, so DHW goes before GROND. Lower case "drank", an unknown name
    // and an empty one give 255.
    const struct {
        const char* Post;
        int ProduktType;
    } posten[] = {{"EVENEMENT_A_DHW", 9},
                  {"EVENEMENT_GROND_DHW", 9},
                  {"EVENEMENT_B_GROND", 29},
                  {"EVENEMENT_EVANGELIE", 29},
                  {"EVENEMENT_X_COLLECTE", 29},
                  {"EVENEMENT_GROOT", 22},
                  {"SPEL_HAL", 26},
                  {"AANWEZIGHEID", 5},
                  {"DRANK_HORECA", 1},
                  {"SEKS_CLUB", 24},
                  {"COFFEESHOP_A", 32},
                  {"VOORLOPIG", 23},
                  {"EXPL_HORECA", 3},
                  {"FOO", 255},
                  {"drank", 255},
                  {"", 255}};
    for (const auto& p : posten)
        EXPECT_EQ(KostenpostProduktType(QString::fromLatin1(p.Post)), p.ProduktType) << p.Post;

    // Only the exact upper-case words are known; other text, also the same word in lower case,
    // gives -1.
    EXPECT_EQ(RolVoorSoort(QStringLiteral("EXPLOITANT")), 4);
    EXPECT_EQ(RolVoorSoort(QStringLiteral("MEDEWERKER")), 5);
    EXPECT_EQ(RolVoorSoort(QStringLiteral("medewerker")), -1);
    EXPECT_EQ(RolVoorSoort(QString()), -1);

    // The boxes agree with the intake form's own product table.
    ASSERT_EQ(FoVinkjes().size(), 10);
    for (const TFoVinkje& v : FoVinkjes()) {
        // Without this flag a box whose name is missing from the form's table would be compared
        // with nothing and pass unnoticed.
        bool gevonden = false;
        for (const TmodAanvraag::TProdukt& p : TmodAanvraag::Produkten())
            if (QLatin1String(p.Naam) == QLatin1String(v.Naam)) {
                gevonden = true;
                EXPECT_EQ(p.ProduktType, v.ProduktType) << v.Naam;
                EXPECT_EQ(p.Vinkje, v.Vinkje) << v.Naam;
            }
        EXPECT_TRUE(gevonden) << v.Naam;
    }
    // The count with the first and last pair guards the table's size and its ends; the pairs
    // between them are exercised one by one in ConflictPairsFromEitherSide.
    EXPECT_EQ(ConflictParen().size(), 15);
    EXPECT_EQ(ConflictParen().first(), qMakePair(cpExploitatie, cpExploitatieCoffeeshop));
    EXPECT_EQ(ConflictParen().last(), qMakePair(cpExploitatieCoffeeshop, cpSeksInrichting));
}

// --- The message ---------------------------------------------------------------------------------

TEST_P(VmrkFoRequestTest, MessageStoredUploadedFetchedBackAndAttachmentsRegistered)
{
    // The attachments are uploaded first, because the message has to carry their document numbers.
    const QString bijlage1 = Bijlage(QStringLiteral("plattegrond.pdf"), Sleutel);
    const QString bijlage2 = Bijlage(QStringLiteral("kvk.pdf"), Sleutel);
    // The arg call applies only to the first literal; the fee and employee parts are appended
    // after it, so a percent sign in them would not be taken for a placeholder.
    const QString bericht = HorecaBericht(
        Sleutel, {1},
        QStringLiteral("<bijlagen><bijlage><docid>%1</docid><docfunctie>Plattegrond</docfunctie></bijlage>"
                       "<bijlage><docid>%2</docid><docfunctie>Uittreksel</docfunctie></bijlage></bijlagen>"
                       "<betaalgegevens><bedrag>150</bedrag><betaald>true</betaald></betaalgegevens>")
                .arg(bijlage1, bijlage2) +
            Kosten({{QStringLiteral("DRANK_HORECA"), QStringLiteral("150")}}) +
            Medewerker(QStringLiteral("123456782"), QStringLiteral("EXPLOITANT")));
    TTestFoAanvraag a(Data());
    // An ASSERT, as everything below reads what the run left behind; the parking reasons are
    // printed when it fails.
    ASSERT_TRUE(FoRun(bericht, a)) << Redenen(a).toStdString();

    // Uploaded with its type and confidentiality, as the message's exact bytes.
    const auto docs = FEDocs->Documenten();
    ASSERT_TRUE(docs.contains(a.FSoapExternDocID));
    const auto& d = docs.value(a.FSoapExternDocID);
    EXPECT_EQ(d.Naam, QStringLiteral("aanvraagHOR.2024.1.xml"));
    EXPECT_EQ(d.Zaak, Sleutel);
    EXPECT_EQ(d.Type, QStringLiteral("aanvraag"));
    EXPECT_EQ(d.Vertrouwelijkheid, QStringLiteral("VERTROUWELIJK"));
    EXPECT_EQ(d.Omschrijving, QStringLiteral("Aanvraag (Soapbericht) afkomstig uit FO"));
    EXPECT_EQ(d.Inhoud, bericht.toUtf8());
    // Fetched back, then the file is gone from the service's folder.
    EXPECT_TRUE(Bestanden(FTemp).isEmpty());
    // Three records: the message itself first, then the two attachments in the order of the
    // message, each under its docfunctie.
    ASSERT_EQ(a.FBijlages.size(), 3u);
    EXPECT_EQ(a.FBijlages[0].first, QStringLiteral("Aanvraag"));
    EXPECT_EQ(a.FBijlages[0].second->FIdentificatie, a.FSoapExternDocID); // the record fetched back
    EXPECT_EQ(a.FBijlages[1].first, QStringLiteral("Plattegrond"));
    EXPECT_EQ(a.FBijlages[2].first, QStringLiteral("Uittreksel"));

    // A second connection sees only what was committed, so these checks prove that the run was
    // finished and not merely written on its own connection.
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    const int s = a.FSubjectID;
    EXPECT_EQ(Count(*ander, QStringLiteral("DOCUMENT WHERE SUBJECTNR = %1").arg(s)), 3);
    EXPECT_EQ(ander->GetText(QStringLiteral("SELECT HANDELSNAAM FROM BEDRIJF WHERE SUBJECTNR = %1").arg(s)),
              QStringLiteral("Caf\u00e9 & Co"));
    EXPECT_EQ(ander->GetText(QStringLiteral("SELECT KVKNUMMER FROM BEDRIJF WHERE SUBJECTNR = %1").arg(s)),
              QStringLiteral("12345678"));
    // The amount is stored in hundredths: 150 in the message becomes 15000.
    EXPECT_EQ(Count(*ander, QStringLiteral("LEGES WHERE SUBJECTNR = %1 AND WAARDE = 15000").arg(s)), 1);
    // Role 4 is what RolVoorSoort gives for EXPLOITANT.
    EXPECT_EQ(Count(*ander, QStringLiteral("ROLPERSOON WHERE SUBJECTNR = %1 AND ROLNR = 4").arg(s)), 1);
    ASSERT_EQ(FZm->Registraties().size(), 1);
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT")), 0);
}

TEST_P(VmrkFoRequestTest, RefusedUploadKeepsTheFileAndParks)
{
    // The refusal goes by file name, so it has to be set before the run and must match the name
    // made from the case key.
    FEDocs->Weiger(QStringLiteral("aanvraagHOR.2024.1.xml"));
    TTestFoAanvraag a(Data());
    a.SetIsService(false); // the desktop keeps it in the log folder
    EXPECT_FALSE(FoRun(HorecaBericht(Sleutel, {1}), a));
    const QString bestand = QDir(FLog).absoluteFilePath(QStringLiteral("aanvraagHOR.2024.1.xml"));
    EXPECT_TEKST(Redenen(a), (QStringLiteral("Fout in VerwerkHorecaAanvraag: Registratie soapbericht in "
                                             "eDocs is niet gelukt. Opgeslagen als '%1'.")
                                  .arg(bestand)));
    EXPECT_TRUE(QFile::exists(bestand));
    EXPECT_TRUE(a.Geparkeerd());
    // The parked row has no eDocs number, since the refused upload never gave one. Compare
    // KvkOrBsnButNotBoth, where the error comes after the upload and the number is filled.
    EXPECT_EQ(
        Count(QStringLiteral("FOFOUTBERICHT WHERE SOAPEXTERNDOCNR IS NULL AND EXTERNEZAAKSLEUTEL = '%1'")
                  .arg(Sleutel)),
        1);
    EXPECT_TRUE(FZm->Registraties().isEmpty()); // nothing after the upload ran
}

TEST_P(VmrkFoRequestTest, MessageFileNameStaysInsideItsFolder)
{
    // Characters that would split or break a path become '#', one for one: "../../etc/x" turns
    // into "..#..#etc#x", which is a single name. The apostrophe stays. An empty key, "." and ".."
    // are refused instead of changed.
    const struct {
        const char* Zaakid;
        const char* Bestand; // "" refused
    } cases[] = {{"../../etc/x", "aanvraag..#..#etc#x.xml"},
                 {"a\\b:c\"d'e", "aanvraaga#b#c#d'e.xml"},
                 {"..", ""},
                 {".", ""},
                 {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Zaakid);
        TTestFoAanvraag a(Data());
        // The outcome of the run is not looked at; only the file name or the refusal counts here.
        FoRun(HorecaBericht(QString::fromLatin1(c.Zaakid), {1}), a);
        if (*c.Bestand) {
            bool gezien = false;
            for (const auto& d : FEDocs->Documenten())
                gezien = gezien || QString(d.Naam).replace(QStringLiteral("&apos;"), QStringLiteral("'")) ==
                                       QLatin1String(c.Bestand);
            EXPECT_TRUE(gezien);
        } else {
            EXPECT_TEKST(Redenen(a),
                         QStringLiteral(
                             "Fout in VerwerkHorecaAanvraag: De zaakidentificatie '%1' is geen geldige naam "
                             "voor het bestand van het bericht.")
                             .arg(QLatin1String(c.Zaakid)));
        }
    }
    // Checked once for all cases: the message files of the accepted names must have been removed
    // again after their upload.
    EXPECT_TRUE(Bestanden(FTemp).isEmpty());
    // Nothing beside the message folder, nor where "../../etc/x" would have led (only paths of
    // this test's own: the shared temporary folder holds other tests' messages).
    EXPECT_EQ(Bestanden(FDir.path()).filter(QStringLiteral("aanvraag")), QStringList());
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("../etc/x.xml"))));
    EXPECT_FALSE(QFileInfo::exists(FTemp + QStringLiteral("/../../etc/x.xml")));
}

// --- Through the failed-requests screen's re-run -----------------------------------------------------

TEST_P(VmrkFoRequestTest, ReRunsThroughTheFailedRequestsScreen)
{
    // The data folder is redirected for this test, and the old value is kept so that it can be put
    // back at the end.
    QTemporaryDir appData;
    const QByteArray oud = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", appData.path().toLocal8Bit());
    // The re-run finds the class for a message through the table of request kinds, so the tests'
    // kinds have to be in it before Verwerken is called.
    RegistreerTestFoSoorten();
    SetSetting("front_office_koppeling", QStringLiteral("ja"));
    Db().CommitRetaining();
    TmodInstance instance;
    std::unique_ptr<TmodDataParent> parent(CreateDataModule<TmodDataParent>(nullptr, &Db()));
    TFailedFORequestsLogic logic(instance, *parent, Data());

    // A retry of a message the service stored in eDocs: no upload, no "Aanvraag", the named ones.
    const QString bijlage = Bijlage(QStringLiteral("plan.pdf"), Sleutel);
    // Holds one attachment and one employee, so that the re-run has both a document and a person
    // to handle.
    const QString bericht = HorecaBericht(
        Sleutel, {1},
        QStringLiteral("<bijlage><docid>%1</docid><docfunctie>Plan</docfunctie></bijlage>").arg(bijlage) +
            Medewerker(QStringLiteral("123456782"), QStringLiteral("MEDEWERKER")));
    const QString pad = FDir.filePath(QStringLiteral("bericht.xml"));
    WriteFileBytes(pad, bericht.toUtf8());
    QString doc;
    ASSERT_TRUE(TeDocsClient(Data(), 1, QStringLiteral("Ostrel"))
                    .AddDocument(doc, Sleutel, pad, dtAanvraag, QStringLiteral("x"), rvVertrouwelijk));
    // Taken after the attachment and the message were uploaded by hand. An unchanged count after
    // the re-run therefore means that the re-run itself uploaded nothing.
    const int registraties = FEDocs->Aantal(QStringLiteral("documentRegistreren"));
    TParkeerRedenen r;
    r.push_back(std::make_unique<TParkeerReden>(QStringLiteral("eerder"), cPrkException));
    // Parked with an eDocs number and -1 for the FOBERICHT number, so the message must be fetched
    // from eDocs. The second case below is the reverse: no eDocs number, but row 5 of FOBERICHT.
    ASSERT_TRUE(ParkeerAanvraag(Db(), Sleutel, doc, -1, r, EncodeDateTime(2024, 3, 1, 8, 0, 0, 0)));
    Db().CommitRetaining();
    // ParkeerAanvraag reports only success, so the new row is found as the one with the highest
    // number.
    const int id = Db().GetInteger(QStringLiteral("SELECT MAX(FOFOUTBERICHTID) FROM FOFOUTBERICHT"), -1);
    const TSoapBerichtUitkomst u = logic.Verwerken(id);
    EXPECT_TRUE(u.Verwerkt);
    EXPECT_EQ(FEDocs->Aantal(QStringLiteral("documentRegistreren")), registraties);
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    // A request that succeeds on its re-run is no longer in the table of failed ones.
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT")), 0);
    // The subject is found through the external key on its case, which also proves that the case
    // was made and committed; without such a row the fallback of -1 fails the check below.
    const int s = ander->GetInteger(
        QStringLiteral("SELECT SUBJECTNR FROM ZAAK WHERE EXTERNEZAAKSLEUTEL = '%1'").arg(Sleutel), -1);
    EXPECT_GE(s, 0);
    EXPECT_EQ(ander->GetText(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE SUBJECTNR = %1").arg(s)),
              bijlage);
    // Exactly one document: the named attachment. The message itself is not added as a second one
    // on a retry.
    EXPECT_EQ(Count(*ander, QStringLiteral("DOCUMENT WHERE SUBJECTNR = %1").arg(s)), 1);

    // A message from FOBERICHT, run in the desktop: stored through the log folder, refused there.
    Db().ExecuteSQLStatement(QStringLiteral("INSERT INTO FOBERICHT (FOBERICHTID, BERICHT) VALUES (5, :b)"),
                             {{QStringLiteral("b"), HorecaBericht(QStringLiteral("HOR.2024.2"), {3})}});
    // Refused by name, so that this re-run fails at the upload. It shows that a message taken from
    // FOBERICHT still has to be stored, unlike the first one.
    FEDocs->Weiger(QStringLiteral("aanvraagHOR.2024.2.xml"));
    ASSERT_TRUE(ParkeerAanvraag(Db(), QStringLiteral("HOR.2024.2"), {}, 5, r,
                                EncodeDateTime(2024, 3, 1, 8, 0, 0, 0)));
    Db().CommitRetaining();
    const int id2 = Db().GetInteger(QStringLiteral("SELECT MAX(FOFOUTBERICHTID) FROM FOFOUTBERICHT"), -1);
    const TSoapBerichtUitkomst u2 = logic.Verwerken(id2);
    EXPECT_FALSE(u2.Verwerkt);
    EXPECT_TRUE(u2.Geparkeerd);
    // The file is left in the log folder, since the re-run here goes the way of the desktop and
    // not of the service.
    EXPECT_TRUE(QFile::exists(QDir(FLog).filePath(QStringLiteral("aanvraagHOR.2024.2.xml"))));
    // The second connection has read before; it needs a refresh to see what the re-run has
    // committed since.
    ander->Refresh();
    // The query has no condition, so the text it finds must be the new error and not the reason
    // "eerder" with which the request was parked.
    EXPECT_TRUE(
        ander->GetText(QStringLiteral("SELECT MELDING FROM FOFOUTREDEN"))
            .startsWith(QLatin1String("Fout in VerwerkHorecaAanvraag: Registratie soapbericht in eDocs is "
                                      "niet gelukt. Opgeslagen als")));

    // The table of kinds is shared by the whole process, so the tests' kinds are taken out again.
    VerwijderTestFoSoorten();
    // A null value means the variable did not exist, which is not the same as an empty one; it is
    // then removed instead of set to an empty text.
    if (oud.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oud);
}

// --- Payment, applicant, register, case ---------------------------------------------------------------

TEST_P(VmrkFoRequestTest, PaymentBlock)
{
    // An amount of -1 means none was read. An amount of 0 counts as paid whatever betaald says, as
    // the third case shows with "false". Otherwise only the exact text "true" counts: "True" with
    // 150 stays unpaid. "12.50" is no whole number and gives -1, while its betaald is still read.
    const struct {
        const char* Inhoud;
        int Bedrag;
        bool Betaald;
    } cases[] = {
        {"", -1, false},
        {"<betaald>true</betaald>", -1, true},
        {"<betaalgegevens><bedrag>0</bedrag><betaald>false</betaald></betaalgegevens>", 0, true},
        {"<betaalgegevens><bedrag>0</bedrag></betaalgegevens>", 0, true},
        {"<betaalgegevens><bedrag>150</bedrag><betaald>true</betaald></betaalgegevens>", 150, true},
        {"<betaalgegevens><bedrag>150</bedrag><betaald>True</betaald></betaalgegevens>", 150, false},
        {"<betaalgegevens><bedrag>150</bedrag><betaald>false</betaald></betaalgegevens>", 150, false},
        {"<betaalgegevens><bedrag>12.50</bedrag><betaald>true</betaald></betaalgegevens>", -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Inhoud);
        auto a = Met(HorecaBericht(Sleutel, {1}, QString::fromLatin1(c.Inhoud)));
        // Marked as a retry before the common step, which is given an empty message text.
        a->FIsRetry = true;
        a->VerwerkAanvraagAlgemeen(a->FRequest, QString(), a->FAanvraagDatum, false);
        EXPECT_EQ(a->FBedrag, c.Bedrag);
        EXPECT_EQ(a->FBetaald, c.Betaald);
    }
}

TEST_P(VmrkFoRequestTest, KvkOrBsnButNotBoth)
{
    const QString fout = QStringLiteral(
        "GetBsnOfKvkEnVestigingsnummer: KvK nummer of BSN moet geleverd worden, maar niet allebei.");
    // In the first case a KvK number of 13 digits is cut to 12 and a branch number of 21 to 20.
    // For a request that is no event the numbers come from zaak and aanvrager is ignored; for an
    // event it is the other way round, so the second and the last case find nothing and are
    // refused.
    const struct {
        bool Evenement;
        const char* Inhoud;
        const char* Kvk;
        const char* Vestiging;
        const char* Bsn;
        bool Fout;
    } cases[] = {
        {false,
         "<zaak><kvk>1234567890123</kvk><vestigingsNummer>123456789012345678901</vestigingsNummer></zaak>",
         "123456789012", "12345678901234567890", "", false},
        {false, "<aanvrager><bsn>1</bsn><kvk><kvknummer>9</kvknummer></kvk></aanvrager>", "", "", "", true},
        {true, "<aanvrager><bsn>123456782</bsn></aanvrager>", "", "", "123456782", false},
        {true,
         "<aanvrager><kvk><kvknummer>87654321</kvknummer><vestigingsnummer>7</vestigingsnummer></kvk>"
         "</aanvrager>",
         "87654321", "7", "", false},
        {true, "<aanvrager><bsn>123456782</bsn><kvk><kvknummer>87654321</kvknummer></kvk></aanvrager>",
         "87654321", "", "123456782", true},
        {true, "<aanvrager><naam>X</naam></aanvrager><zaak><kvk>1</kvk></zaak>", "", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Inhoud);
        auto a = Met(FoBericht(QStringLiteral("x"), Sleutel, QString::fromLatin1(c.Inhoud)));
        a->FIsEvenementAanvraag = c.Evenement;
        // The fields are checked after an error too: with both numbers given, both have been
        // filled before the refusal is raised.
        EXPECT_EQ(Fout([&] { a->GetBsnOfKvkEnVestigingsnummer(); }),
                  c.Fout ? fout : QStringLiteral("(geen fout)"));
        EXPECT_EQ(a->FKvk, QLatin1String(c.Kvk));
        EXPECT_EQ(a->FVestigingsnummer, QLatin1String(c.Vestiging));
        EXPECT_EQ(a->FBsn, QLatin1String(c.Bsn));
    }
    // In a run it parks the request, after the message was stored.
    TTestFoAanvraag a(Data());
    QString bericht = HorecaBericht(Sleutel, {1});
    // Without its KvK number the message has neither of the two, which is refused with the same
    // text as having both.
    bericht.replace(QStringLiteral("<kvk>12345678</kvk>"), QString());
    EXPECT_FALSE(FoRun(bericht, a));
    EXPECT_TEKST(Redenen(a), QStringLiteral("Fout in VerwerkHorecaAanvraag: ") + fout);
    EXPECT_TRUE(a.Geparkeerd());
    // Found by its eDocs number, so the upload had succeeded and its number was kept when the
    // request was parked.
    EXPECT_EQ(Count(QStringLiteral("FOFOUTBERICHT WHERE SOAPEXTERNDOCNR = '%1'").arg(a.FSoapExternDocID)), 1);
}

TEST_P(VmrkFoRequestTest, OneRegisterLookupPerNumber)
{
    // Three employees with two different numbers, and an empty bsn element that must not lead to a
    // lookup.
    auto a = Met(HorecaBericht(Sleutel, {1},
                               Medewerker(QStringLiteral("123456782"), {}) +
                                   Medewerker(QStringLiteral("111222333"), {}) +
                                   Medewerker(QStringLiteral("123456782"), {}) + QStringLiteral("<bsn/>")));
    a->HaalPersonenOpUitGBA();
    // The lookups are in the order of the message, with the repeated number asked once. The keys
    // below are in sorted order, because FBetrokkenen is a map; hence the two different lists.
    EXPECT_EQ(FRegister->Gevraagd, QStringList({QStringLiteral("123456782"), QStringLiteral("111222333")}));
    EXPECT_EQ(a->FBetrokkenen.keys(),
              QStringList({QStringLiteral("111222333"), QStringLiteral("123456782")}));
    a->HaalPersonenOpUitGBA(); // known numbers are not asked again
    EXPECT_EQ(FRegister->Gevraagd.size(), 2);

    auto b = Met(HorecaBericht(Sleutel, {1}, Medewerker(QStringLiteral("999"), {})));
    EXPECT_EQ(Fout([&] { b->HaalPersonenOpUitGBA(); }),
              QStringLiteral("Ophalen persoon met bsn 999 uit GBA faalt. Originele foutmelding: onbekend"));
}

TEST_P(VmrkFoRequestTest, CaseRegistration)
{
    // Under the fixed clock 2024-03-04 09:30: the planned end by kind, event type and payment.
    const struct {
        int Soort; // 0 hospitality, 1 event, 2 managers
        const char* Type;
        bool Betaald;
        const char* Gepland;
    } cases[] = {
        {1, "NUL_EVENT", false, "2024-03-09T"}, // 120 hours
        {1, "GROND", true, "2024-04-01T"},      // 672
        {1, "GROOT", false, "2024-04-15T"},     // 1008
        {2, "", false, "2024-04-29T"},          // 1344
        {0, "", true, "2024-04-29T"},           // 1344
        {0, "", false, "2024-05-13T"},          // 1680
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        auto a = Met(HorecaBericht(Sleutel, {1}));
        // Each case needs a key of its own, because a case the store already knows is not
        // registered again and the count would stay behind.
        a->FExterneZaaksleutel = QStringLiteral("HOR.2024.%1").arg(++n);
        a->FIsEvenementAanvraag = c.Soort == 1;
        a->FIsWijzigingLeidinggevenden = c.Soort == 2;
        a->FTypeAangevraagdEvenement = QString::fromLatin1(c.Type);
        a->FBetaald = c.Betaald;
        a->FKvk = QStringLiteral("12345678");
        a->FVestigingsnummer = QStringLiteral("0001");
        a->RegistreerZaak();
        // An ASSERT, since last() may not be called on an empty list.
        ASSERT_EQ(FZm->Registraties().size(), n);
        // Only the date is compared; the time after the T is left open.
        EXPECT_TRUE(FZm->Registraties().last().Gepland.startsWith(QLatin1String(c.Gepland)))
            << FZm->Registraties().last().Gepland.toStdString();
        // The BIN is the KvK number followed directly by the branch number: 12345678 and 0001.
        EXPECT_EQ(FZm->Registraties().last().Bin, QStringLiteral("123456780001"));
    }
    // Registrations are in the order of the table above: 0 is the first event, 3 the change of
    // managers.
    EXPECT_EQ(FZm->Registraties()[0].Omschrijving, QStringLiteral("Aanvraag evenementenvergunning"));
    EXPECT_EQ(FZm->Registraties()[3].Omschrijving, QStringLiteral("Aan- of afmelden beheerders"));

    // The names joined by "; " and cut to 80; a person's case has no BIN but the BSN.
    auto a = Met(HorecaBericht(Sleutel, {1}));
    a->FExterneZaaksleutel = QStringLiteral("HOR.2024.50");
    // Seven types, enough for the joined names to go over the limit of 80 characters.
    for (TCurrentProduktType p : {cpExploitatie, cpDrankHoreca, cpAanwezigheid, cpSeksInrichting,
                                  cpSpeelautomaten, cpVoorlopigeVergunning, cpExploitatieCoffeeshop})
        a->FAangevraagdeProduktTypes[p] = nullptr;
    QStringList namen;
    // The expected text is built by walking the same container, so it follows the container's
    // order and not the order in which the types were added.
    for (const auto& [p, info] : a->FAangevraagdeProduktTypes)
        namen << Data().GetProduktType(p);
    const QString voluit = namen.join(QStringLiteral("; "));
    // Guards the test itself: if the names became shorter than the limit, the comparison below
    // would no longer prove that the text is cut.
    ASSERT_GT(voluit.size(), 80) << voluit.toStdString();
    EXPECT_EQ(a->GetZaakOmschrijving(), voluit.left(80));
    // This object has no KvK number, so with only a BSN set the registration must carry the BSN
    // and an empty BIN.
    a->FBsn = QStringLiteral("123456782");
    a->RegistreerZaak();
    EXPECT_EQ(FZm->Registraties().last().Bin, QString());
    EXPECT_EQ(FZm->Registraties().last().Bsn, QStringLiteral("123456782"));
    EXPECT_EQ(FZm->Registraties().last().Omschrijving, voluit.left(80));

    // A case the store knows is not registered again.
    const int voor = FZm->Registraties().size();
    FZm->Bekend(QStringLiteral("HOR.2024.99"));
    a->FExterneZaaksleutel = QStringLiteral("HOR.2024.99");
    a->RegistreerZaak();
    EXPECT_EQ(FZm->Registraties().size(), voor);
    // A refusal raises the store's text.
    FZm->Weiger(true);
    a->FExterneZaaksleutel = QStringLiteral("HOR.2024.98");
    EXPECT_EQ(Fout([&] { a->RegistreerZaak(); }),
              QStringLiteral("Registratie zaak HOR.2024.98 in zakenmagazijn is niet gelukt."));
}

// --- The intake form -----------------------------------------------------------------------------

TEST_P(VmrkFoRequestTest, PrepFrmAanvraagFindsOrMakesTheSubject)
{
    // A company found by its address, the letter stored with a hyphen.
    int bedrijf = -1;
    // Stored with the letter "-a", while the address in the request reads "a"; the search must see
    // these as the same address.
    const int subject = Bedrijf(QStringLiteral("Kade"), QStringLiteral("9"), QStringLiteral("-a"), bedrijf);
    {
        auto a = Met(HorecaBericht(Sleutel, {1}));
        a->FAangevraagdeProduktTypes[cpDrankHoreca] = nullptr;
        a->PrepFrmAanvraag();
        EXPECT_EQ(a->FBedrijfID, bedrijf);
        EXPECT_EQ(a->FSubjectID, subject);
        // The address text has the letter without the hyphen, as in the message and not as in the
        // database.
        EXPECT_EQ(a->FAdres, QStringLiteral("Kade 9 a"));
        TmodAanvraag& f = a->Form();
        EXPECT_EQ(f.SubjectId, subject);
        EXPECT_TRUE(f.NavRequestFrontOffice);
        EXPECT_FALSE(f.NieuweSubPersoon);
        EXPECT_FALSE(f.chkKeepInfo.Checked);
        EXPECT_EQ(f.VmrkZaaksleutel, Sleutel);
        EXPECT_EQ(f.dtpAfspraak.Value, a->FAanvraagDatum);
        EXPECT_EQ(f.cbxGeslacht.ItemIndex, 2);
        EXPECT_EQ(f.rgSubject.ItemIndex, int(asBedrijf));
    }
    // Other permits by a person: the subject of the subperson with that number.
    const int persoonSubject = Data().CreateSubject(1);
    const int sub = Db().GetAnyID(QStringLiteral("gen_subpersoonid"));
    Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO SUBPERSOON (SUBPERSOONID, SUBJECTNR, BSNUMMER, ACHTERNAAM) "
                       "VALUES (:id, :s, '400000004', 'Bakker')"),
        {{QStringLiteral("id"), sub}, {QStringLiteral("s"), persoonSubject}});
    {
        auto a = Met(HorecaBericht(Sleutel, {29}));
        // The search by BSN is tied to the other permits, so this type has to be among the
        // requested ones.
        a->FAangevraagdeProduktTypes[cpOverigeVergunningen] = nullptr;
        a->FBsn = QStringLiteral("400000004");
        a->PrepFrmAanvraag();
        EXPECT_EQ(a->FSubjectID, persoonSubject);
        EXPECT_EQ(a->FSubpersoonID, sub);
    }
    // Unknown: a new subject with the applicant as its subperson, the form told so.
    const int subjecten = Count(QStringLiteral("SUBJECT"));
    {
        auto a =
            Met(FoBericht(QStringLiteral("x"), Sleutel,
                          QStringLiteral("<aanvrager><bsn>123456782</bsn><email>jan@vries.nl</email>"
                                         "<telefoonNummer>0612345678901234567</telefoonNummer></aanvrager>"
                                         "<zaak><straat>Nergens</straat><huisnummer>1</huisnummer></zaak>")));
        a->FAangevraagdeProduktTypes[cpOverigeVergunningen] = nullptr;
        a->FBsn = QStringLiteral("123456782");
        // The applicant is not among the subpersons yet, so the register data must be in
        // FBetrokkenen before PrepFrmAanvraag has to write that person.
        a->HaalPersonenOpUitGBA();
        a->PrepFrmAanvraag();
        EXPECT_GE(a->FSubjectID, 0);
        EXPECT_EQ(Count(QStringLiteral("SUBJECT")), subjecten + 1);
        EXPECT_EQ(Db().GetText(QStringLiteral("SELECT EMAILADRES FROM SUBPERSOON WHERE SUBPERSOONID = %1")
                                   .arg(a->FSubpersoonID)),
                  QStringLiteral("jan@vries.nl"));
        // The number is cut to 15 characters: the 19 digits in the message end after
        // 061234567890123.
        EXPECT_EQ(Db().GetText(QStringLiteral("SELECT TELEFOONNUMMER FROM SUBPERSOON WHERE SUBPERSOONID = %1")
                                   .arg(a->FSubpersoonID)),
                  QStringLiteral("061234567890123"));
        // The form is told that the subperson is new, in contrast with the company found by its
        // address above.
        EXPECT_TRUE(a->Form().NieuweSubPersoon);
        EXPECT_EQ(a->Form().SubjectId, a->FSubjectID);
    }
    // Other permits by a company: its name becomes the trade name; an event chooses "Evenement".
    {
        auto a = Met(FoBericht(QStringLiteral("x"), Sleutel,
                               QStringLiteral("<aanvrager><naam>Stichting 'O&amp;O'"
                                              "</naam></aanvrager>")));
        a->FAangevraagdeProduktTypes[cpOverigeVergunningen] = nullptr;
        a->PrepFrmAanvraag();
        EXPECT_EQ(a->Form().txtHandelsNaam.Text, QStringLiteral("Stichting 'O&O'"));
        // For an applicant without a BSN, and with no company found, no subject is made at this
        // point: the number stays -1 and only the form is filled.
        EXPECT_EQ(a->FSubjectID, -1);
        // A message without any content is enough here, because the choice "Evenement" follows
        // from the flag and not from an address.
        auto e = Met(FoBericht(QStringLiteral("x"), Sleutel, {}));
        e->FIsEvenementAanvraag = true;
        e->FAangevraagdeProduktTypes[cpEvenementen] = nullptr;
        e->PrepFrmAanvraag();
        EXPECT_EQ(e->Form().rgSubject.ItemIndex, int(asEvenement));
        EXPECT_EQ(e->FAdres, QString()); // an event's address is not read here
    }
}

TEST_P(VmrkFoRequestTest, AddressDistrictAndContactData)
{
    // A replacement for the district lookup that knows one address and throws for any other. It is
    // a global setting, so it is cleared once both requests have been handled.
    SetFoStadsdeelZoeker([](const QString& Straat, int Nummer, QString& Code, QString& Wijk) {
        if (Straat != QLatin1String("'s-Gravenweg") || Nummer != 12)
            throw Exception(QStringLiteral("onbekend adres"));
        Code = QStringLiteral("HA");
        Wijk = QStringLiteral("Haven");
    });
    auto a = Met(HorecaBericht(Sleutel, {1}, {}, QStringLiteral("'s-Gravenweg")));
    // Called by hand, because this test goes straight to a single step and skips PrepFrmAanvraag.
    a->Form().Initialize();
    a->VulFrmAanvraagAdres();
    EXPECT_EQ(a->Form().txtStraatNaam.Text, QStringLiteral("'s-Gravenweg"));
    // The postcode is split over two fields: four digits and two capital letters.
    EXPECT_EQ(a->Form().txtBedrijfPostcodeCijfer.Text, QStringLiteral("1234"));
    EXPECT_EQ(a->Form().txtBedrijfPostcodeLetter.Text, QStringLiteral("AB"));
    EXPECT_EQ(a->Form().cbxStadsdeel.ItemIndex, 0); // number 9 is not in the table: only logged
    // The same street with number 12, which the lookup does know, so the district's name must be
    // selected and the Wijk filled.
    auto b = Met(
        FoBericht(QStringLiteral("x"), Sleutel,
                  QStringLiteral("<zaak><straat>'s-Gravenweg</straat><huisnummer>12</huisnummer></zaak>")));
    b->Form().Initialize();
    b->VulFrmAanvraagAdres();
    EXPECT_EQ(b->Form().cbxStadsdeel.Text, QStringLiteral("Haven"));
    EXPECT_EQ(b->Form().Wijk, QStringLiteral("Haven"));
    SetFoStadsdeelZoeker({});

    // Continues on the first request, whose form already has the address; the contact data comes
    // on top of it.
    a->VerwerkContactGegevens();
    TmodAanvraag& f = a->Form();
    EXPECT_EQ(a->FHandelsnaam, QStringLiteral("Caf\u00e9 & Co"));
    EXPECT_EQ(f.Briefhoofd, QStringLiteral("J. Contact"));
    EXPECT_EQ(f.Briefaanhef, QStringLiteral("J. Contact"));
    EXPECT_EQ(f.txtTelefoon.Text, QStringLiteral("010-1234567"));
    EXPECT_EQ(f.txtEmail.Text, QStringLiteral("info@cafe.nl"));
    EXPECT_EQ(f.txtPostStraatnaam.Text, QStringLiteral("Postweg"));
    EXPECT_EQ(f.txtPostStraatNummer.Text, QStringLiteral("1"));
    // The two parts are joined again for the comparison, so this checks the whole postcode and not
    // where it was split.
    EXPECT_EQ(f.txtPostPostcodeCijfer.Text + f.txtPostPostcodeLetter.Text, QStringLiteral("4321ZX"));
    EXPECT_EQ(f.txtPostPlaats.Text, QStringLiteral("Jovik"));
    EXPECT_EQ(f.PrefAdres, 1);
    // An event's applicant names the trade only with a KvK number.
    auto e = Met(
        FoBericht(QStringLiteral("x"), Sleutel, QStringLiteral("<aanvrager><naam>Piet</naam></aanvrager>")));
    e->FIsEvenementAanvraag = true;
    e->VerwerkContactGegevens();
    EXPECT_EQ(e->FHandelsnaam, QString());
    // The same message is handled twice; only the KvK number differs, so the trade name can depend
    // on nothing else.
    e->FKvk = QStringLiteral("1");
    e->VerwerkContactGegevens();
    EXPECT_EQ(e->FHandelsnaam, QStringLiteral("Piet"));
}

TEST_P(VmrkFoRequestTest, AwkwardValuesStoredExactly)
{
    // Mixes accented letters with both kinds of quotes and an ampersand: characters that have a
    // meaning in XML or SQL and must come back unchanged.
    const QString naam = QStringLiteral("\u00c7af\u00e9 \"De Gr\u00fcne\" & 'Zo\u00eb'");
    // The street is passed as plain text, while the extra part for the employee is markup and has
    // to be escaped already.
    QString bericht =
        HorecaBericht(QStringLiteral("HOR.2024.7"), {1},
                      Medewerker(QStringLiteral("123456782"), QStringLiteral("EXPLOITANT"),
                                 QStringLiteral("<email>o'brien&amp;co@x.nl</email>"
                                                "<telefoonNummer>+31 (0)6 \u2013 1</telefoonNummer>")),
                      QStringLiteral("'s-Gr\u00e4venweg & \"Co\""));
    // The replacement works on the finished message, so it searches for the escaped form with
    // &amp; and puts an escaped name in its place.
    bericht.replace(QStringLiteral("Caf\u00e9 &amp; Co"), XMLEscape(naam));
    bericht.replace(QStringLiteral("J. Contact"), QStringLiteral("D'Ar\u00e7y &amp; z\u00f6n"));
    TTestFoAanvraag a(Data());
    ASSERT_TRUE(FoRun(bericht, a)) << Redenen(a).toStdString();
    const int s = a.FSubjectID;
    // Read back by subject number and compared with the text before escaping: one layer of
    // escaping too many or too few would show here.
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT HANDELSNAAM FROM BEDRIJF WHERE SUBJECTNR = %1").arg(s)),
              naam);
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT STRAATNAAM FROM BEDRIJF WHERE SUBJECTNR = %1").arg(s)),
              QStringLiteral("'s-Gr\u00e4venweg & \"Co\""));
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT CONTACTPERSOON FROM SUBJECT WHERE SUBJECTID = %1").arg(s)),
              QStringLiteral("D'Ar\u00e7y & z\u00f6n"));
    // The e-mail address is stored with a plain ampersand, and the telephone number below keeps
    // its dash, brackets and spaces; neither is normalised.
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT EMAILADRES FROM PERSOON WHERE SOFINUMMER = '123456782'")),
              QStringLiteral("o'brien&co@x.nl"));
    EXPECT_EQ(
        Db().GetText(QStringLiteral("SELECT TELEFOONNUMMER FROM PERSOON WHERE SOFINUMMER = '123456782'")),
        QStringLiteral("+31 (0)6 \u2013 1"));
}

// --- Product checks -----------------------------------------------------------------------------------

TEST_P(VmrkFoRequestTest, CheckProductFourCases)
{
    const int s = Data().CreateSubject(1);
    // Drank en horeca is the only type that runs for this subject; cpExploitatie serves as the one
    // that does not.
    LopendProces(s, cpDrankHoreca);
    const struct {
        bool Aangevraagd;
        TCurrentProduktType Type;
        bool VoorAan;
        bool NaAan;
        bool Reden;
    } cases[] = {
        {true, cpDrankHoreca, false, true, true},    // requested and running: refused
        {true, cpExploitatie, false, true, false},   // requested, not running
        {false, cpDrankHoreca, true, true, false},   // running, not requested: keeps its state
        {false, cpDrankHoreca, false, false, false}, //   (either state)
        {false, cpExploitatie, true, false, false},  // neither: cleared
    };
    for (const auto& c : cases) {
        auto a = Met(HorecaBericht(Sleutel, {}));
        a->FSubjectID = s;
        TAanvraagVinkje v;
        // The box is put in a known state first. Only so can "keeps its state" be told from "is
        // cleared": both cases that keep it would otherwise look alike.
        v.Checked = c.VoorAan;
        // The return value and the box must agree; both are compared with the same expectation.
        EXPECT_EQ(a->CheckProduct(v, c.Aangevraagd, true, c.Type), c.NaAan);
        EXPECT_EQ(v.Checked, c.NaAan);
        EXPECT_EQ(
            Redenen(*a),
            c.Reden
                ? (QStringLiteral("Heeft al een lopende aanvraag '%1'.").arg(Data().GetProduktType(c.Type)))
                : QString());
        // A running type is noted whether it was requested or not: one entry in each case with
        // cpDrankHoreca, none with cpExploitatie.
        EXPECT_EQ(a->FLopendeProduktTypes.size(), c.Type == cpDrankHoreca ? 1u : 0u);
        if (!a->ParkeerRedenen().empty()) {
            // A refusal on content, not an exception: the check itself goes on and returns
            // normally.
            EXPECT_EQ(a->ParkeerRedenen()[0]->Categorie, cPrkInhoudelijk);
        }
    }
    // Without the running check a running product passes.
    auto a = Met(HorecaBericht(Sleutel, {}));
    a->FSubjectID = s;
    TAanvraagVinkje v;
    // The third argument switches the check for a running application off; the same product that
    // was refused above is now accepted without a reason.
    EXPECT_TRUE(a->CheckProduct(v, true, false, cpDrankHoreca));
    EXPECT_TRUE(a->ParkeerRedenen().empty());
}

TEST_P(VmrkFoRequestTest, ConflictPairsFromEitherSide)
{
    const QString tekst =
        QStringLiteral("Nieuwe aanvraag voor '%1' in conflict met lopende aanvraag voor '%2'.");
    for (const auto& [a, b] : ConflictParen()) {
        // Each pair is tried in both directions: first a is new and b running, then the reverse.
        // With 15 pairs that makes 30 combinations.
        for (int kant = 0; kant < 2; ++kant) {
            const TCurrentProduktType nieuw = kant == 0 ? a : b;
            const TCurrentProduktType lopend = kant == 0 ? b : a;
            SCOPED_TRACE(QStringLiteral("%1 tegen lopend %2").arg(nieuw).arg(lopend).toStdString());
            // A new subject each time, since the running cases of earlier pairs would otherwise
            // add reasons of their own.
            const int s = Data().CreateSubject(1);
            LopendProces(s, lopend);
            auto r = Met(HorecaBericht(Sleutel, {}));
            r->FSubjectID = s;
            r->FAangevraagdeProduktTypes[nieuw] = nullptr;
            r->CheckProductenHoreca();
            // The whole text is compared, so a second reason would fail the test as well. The new
            // product is named first and the running one second.
            EXPECT_TEKST(Redenen(*r),
                         (tekst.arg(Data().GetProduktType(nieuw), Data().GetProduktType(lopend))));
        }
    }
    // Both of a pair asked together, nothing running: no conflict; the presence permit alone.
    auto r = Met(HorecaBericht(Sleutel, {}));
    r->FSubjectID = Data().CreateSubject(1);
    // These two form the first conflict pair. Neither of them runs, so both boxes are set: a
    // conflict is between a new and a running application, not between two new ones.
    r->FAangevraagdeProduktTypes[cpExploitatie] = nullptr;
    r->FAangevraagdeProduktTypes[cpExploitatieCoffeeshop] = nullptr;
    r->CheckProductenHoreca();
    EXPECT_TRUE(r->ParkeerRedenen().empty());
    EXPECT_TRUE(r->Form().chkExploitatie.Checked && r->Form().chkCoffeeshop.Checked);
    EXPECT_FALSE(r->Form().AlleenAanwezigheid);
    // A request for the presence permit and nothing else, the single case in which
    // AlleenAanwezigheid is set here.
    auto p = Met(HorecaBericht(Sleutel, {}));
    p->FAangevraagdeProduktTypes[cpAanwezigheid] = nullptr;
    p->CheckProductenHoreca();
    EXPECT_TRUE(p->Form().AlleenAanwezigheid);
}

TEST_P(VmrkFoRequestTest, RequirementsAndEventChecks)
{
    auto a = Met(HorecaBericht(Sleutel, {}));
    // The requirements are tested in turn: the subject first, then the product types. Each call
    // fills one gap and so reaches the next check.
    EXPECT_EQ(Fout([&] { a->CheckRequirements(); }), QStringLiteral("SubjectID is nog niet bekend."));
    a->FSubjectID = Data().CreateSubject(1);
    EXPECT_EQ(Fout([&] { a->CheckRequirements(); }), QStringLiteral("Produkttypes zijn nog niet bekend."));
    a->FAangevraagdeProduktTypes[cpEvenementen] = nullptr;
    EXPECT_EQ(Fout([&] { a->CheckRequirements(); }), QStringLiteral("(geen fout)"));

    // Events: only other permits are checked for a running application.
    LopendProces(a->FSubjectID, cpEvenementen);
    LopendProces(a->FSubjectID, cpOverigeVergunningen);
    a->FAangevraagdeProduktTypes[cpOverigeVergunningen] = nullptr;
    a->CheckProductenEvenementen();
    // The event is ticked in spite of a running one, while the other permits are refused, stay
    // unticked and leave the one reason.
    EXPECT_TRUE(a->Form().chkEvenementen.Checked);
    EXPECT_FALSE(a->Form().chkArtikel35.Checked);
    EXPECT_TEKST(Redenen(*a), (QStringLiteral("Heeft al een lopende aanvraag '%1'.")
                                   .arg(Data().GetProduktType(cpOverigeVergunningen))));
}

// --- Persons ----------------------------------------------------------------------------------------

TEST_P(VmrkFoRequestTest, PersonsOfTheMessage)
{
    TmodHistory historie(Data());
    // The subject that most requests in this test share, so the roles left by one step are the
    // starting point of the next.
    const int s = Data().CreateSubject(1);
    // Four persons with different fates: found by BSN, found by name because the number is NULL,
    // removed on request, and not mentioned in the message.
    const int bekend = Persoon(QStringLiteral("300000001"), QStringLiteral("Vries"));
    const int opNaam = Persoon({}, QStringLiteral("Jansen"), QStringLiteral("Els"));
    const int weg = Persoon(QStringLiteral("555666777"), QStringLiteral("Weg"));
    const int ander = Persoon(QStringLiteral("888999000"), QStringLiteral("Ander"));
    // Three of them start with role 0 for cpExploitatie; the person found by name has no role yet.
    for (int p : {bekend, weg, ander})
        Data().AddRolPersoon(0, p, cpExploitatie, s, Now());
    // The last employee, 444, is to be removed but does not exist. That must neither fail nor
    // create a person, as the count further down shows.
    const QString bericht = HorecaBericht(
        Sleutel, {1},
        Medewerker(
            QStringLiteral("300000001"), QStringLiteral("EXPLOITANT"),
            QStringLiteral("<email>nieuw@vries.nl</email><telefoonNummer>0201234567</telefoonNummer>")) +
            Medewerker(
                {}, QStringLiteral("MEDEWERKER"),
                QStringLiteral("<voornaam>Els</voornaam><achternaam>Jansen</achternaam><geboorteplaats>"
                               "Jovik</geboorteplaats><geboortedatum>1980-05-17</geboortedatum>")) +
            Medewerker(QStringLiteral("555666777"), {},
                       QStringLiteral("<toevoegenverwijderen>VERWIJDEREN"
                                      "</toevoegenverwijderen>")) +
            Medewerker(QStringLiteral("111222333"), QStringLiteral("KOK")) +
            Medewerker(QStringLiteral("444"), {},
                       QStringLiteral("<toevoegenverwijderen>VERWIJDEREN"
                                      "</toevoegenverwijderen>")));
    auto a = Met(bericht);
    a->FSubjectID = s;
    a->FIsHorecaAanvraag = true;
    // Two product types are requested, so every person who keeps a role gets it twice, once for
    // each type.
    a->FAangevraagdeProduktTypes[cpDrankHoreca] = nullptr;
    a->FAangevraagdeProduktTypes[cpExploitatie] = nullptr;
    // Only this person is absent from the database, so only this number needs register data; it is
    // put in directly, without a lookup.
    a->FBetrokkenen.insert(QStringLiteral("111222333"),
                           PersoonXml(QStringLiteral("111222333"), QStringLiteral("Bakker")));
    a->VerwerkElementenMedewerker();
    EXPECT_EQ(Db().GetText(QStringLiteral("SELECT EMAILADRES FROM PERSOON WHERE PERSOONID = %1").arg(bekend)),
              QStringLiteral("nieuw@vries.nl"));
    EXPECT_EQ(
        Db().GetText(QStringLiteral("SELECT TELEFOONNUMMER FROM PERSOON WHERE PERSOONID = %1").arg(bekend)),
        QStringLiteral("0201234567"));
    EXPECT_EQ(Rollen(bekend, s), QList<int>({4, 4})); // the old role replaced, for both types
    EXPECT_EQ(Rollen(opNaam, s), QList<int>({5, 5})); // found by name and birth date
    EXPECT_EQ(Rollen(weg, s), QList<int>());          // VERWIJDEREN
    EXPECT_EQ(Rollen(ander, s), QList<int>());        // not in the message: removed (hospitality)
    const int nieuw =
        Db().GetInteger(QStringLiteral("SELECT PERSOONID FROM PERSOON WHERE SOFINUMMER = '111222333'"), -1);
    // KOK is no known soort, so RolVoorSoort gives -1. The person is still added and gets that
    // role for both types.
    EXPECT_EQ(Rollen(nieuw, s), QList<int>({-1, -1})); // from the register, soort KOK
    EXPECT_EQ(Count(QStringLiteral("PERSOON WHERE SOFINUMMER = '444'")), 0);
    // The removed roles have their history copy.
    EXPECT_GE(Count(QStringLiteral("GES_ROLPERSOON WHERE PERSOONNR = %1").arg(bekend)), 1);

    // Without any medewerker nobody is removed; an event gives the tap and event roles.
    auto leeg = Met(HorecaBericht(Sleutel, {1}));
    leeg->FSubjectID = s;
    leeg->FIsHorecaAanvraag = true;
    // The message names no employees at all. That is taken as "nothing to change" and not as
    // "remove everyone", so the roles from the first request stay.
    leeg->VerwerkElementenMedewerker();
    EXPECT_EQ(Rollen(bekend, s), QList<int>({4, 4}));
    // An event names its persons in leidinggevenden elements and needs no soort or requested
    // product type.
    auto ev = Met(FoBericht(QStringLiteral("x"), Sleutel,
                            QStringLiteral("<leidinggevenden><bsn>300000001</bsn></leidinggevenden>")));
    // A subject of its own, so that the roles given above do not mix with those of the event.
    const int evs = Data().CreateSubject(1);
    ev->FSubjectID = evs;
    ev->FIsEvenementAanvraag = true;
    ev->VerwerkElementenMedewerker();
    // Sorted by product type, so role 6 belongs to the lower type and -1 to the higher one.
    EXPECT_EQ(Rollen(bekend, evs), QList<int>({6, -1}));
    // A change of managers: "beheerder" elements, role 5 whatever the soort.
    auto wl = Met(
        FoBericht(QStringLiteral("x"), Sleutel,
                  QStringLiteral("<beheerder><bsn>300000001</bsn><soort>EXPLOITANT</soort></beheerder>")));
    const int wls = Data().CreateSubject(1);
    wl->FSubjectID = wls;
    wl->FIsWijzigingLeidinggevenden = true;
    wl->FAangevraagdeProduktTypes[cpDrankHoreca] = nullptr;
    wl->VerwerkElementenMedewerker();
    // RolVoorSoort would give 4 for EXPLOITANT; for a change of managers the soort is ignored and
    // the role is 5.
    EXPECT_EQ(Rollen(bekend, wls), QList<int>({5}));

    // A number twice in the database.
    Persoon(QStringLiteral("300000001"), QStringLiteral("Dubbel"));
    auto d = Met(HorecaBericht(Sleutel, {1}, Medewerker(QStringLiteral("300000001"), {})));
    d->FSubjectID = s;
    EXPECT_EQ(Fout([&] { d->VerwerkElementenMedewerker(); }),
              QStringLiteral(
                  "Persoon met BSN 300000001 komt 2 keer voor in de database. Voeg deze entries samen en "
                  "probeer het nog een keer."));
}

TEST_P(VmrkFoRequestTest, DebugQuestionOnlyInTheDesktop)
{
    // Kept in a variable, because the questions asked are read from it afterwards.
    auto vraag = std::make_shared<THeadlessUserInteraction>();
    SetUserInteraction(vraag);
    const int s = Data().CreateSubject(1);
    Data().SetDebugMode(true);
    const int fixturePersoon =
        Db().GetInteger(QStringLiteral("SELECT PERSOONID FROM PERSOON WHERE SOFINUMMER = '123456782'"), -1);
    // One answer for two runs: the desktop run comes first and uses it, and the service run must
    // do without.
    vraag->QueueAnswer(mrNo);
    for (bool service : {false, true}) {
        auto a = Met(HorecaBericht(Sleutel, {1}, Medewerker(QStringLiteral("123456782"), {})));
        a->SetIsService(service);
        // Both runs share the subject. That works because the desktop run, told no, leaves no role
        // behind for the second to find.
        a->FSubjectID = s;
        a->FAangevraagdeProduktTypes[cpDrankHoreca] = nullptr;
        a->VerwerkElementenMedewerker();
        // The desktop asked and was told no; the service never asks.
        EXPECT_EQ(Rollen(fixturePersoon, s), service ? QList<int>({-1}) : QList<int>());
    }
    // Exactly one question after both runs, which shows that the service did not ask.
    EXPECT_EQ(vraag->Messages(),
              QStringList(QStringLiteral("Wilt u betrokkenen toevoegen? (Let op: gebruikt GBA!)")));
    Data().SetDebugMode(false);
    // The interaction object is global; a fresh one keeps the messages recorded here from later
    // tests.
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
}

// --- Fees ---------------------------------------------------------------------------------------------

TEST_P(VmrkFoRequestTest, FeesBooked)
{
    const int s = Data().CreateSubject(1);
    // Three processes, for three outcomes: two have a running case and can be booked on, the third
    // has a process but no case and must be refused.
    LopendProces(s, cpDrankHoreca);
    LopendProces(s, cpTapOntheffing);
    const int zonderZaak =
        Data().InsertProces(true, s, Data().Gebruikernummer(), cpExploitatie, false, 0, false);
    (void)zonderZaak;
    {
        // The second amount has spaces around it; they are ignored, so " 7 " is booked as 700.
        auto a = Met(HorecaBericht(Sleutel, {1},
                                   Kosten({{QStringLiteral("DRANK_A"), QStringLiteral("150")},
                                           {QStringLiteral("EVENEMENT_A_DHW"), QStringLiteral(" 7 ")}})));
        a->FSubjectID = s;
        a->FBetaald = true;
        a->SaveLeges();
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("SELECT PRODUKTTYPENR, WAARDE, BETAALD, BETALINGDD, PERIODESTART, "
                                          "ZAAKNR FROM LEGES WHERE SUBJECTNR = %1 ORDER BY LEGESID")
                               .arg(s));
        // An ASSERT, since the values below are read from the first and the second row.
        ASSERT_EQ(q->RecordCount(), 2);
        EXPECT_EQ(q->Value(0).toInt(), 1);
        EXPECT_EQ(q->Value(1).toLongLong(), 15000);
        EXPECT_EQ(q->Value(2).toInt(), 1);
        // The payment date and the start of the period are the moment 2024-03-04 10:30, which is
        // the request date that Met fills in.
        EXPECT_EQ(q->Value(3).toDateTime(), QDateTime(QDate(2024, 3, 4), QTime(10, 30)));
        EXPECT_EQ(q->Value(4).toDateTime(), QDateTime(QDate(2024, 3, 4), QTime(10, 30)));
        int proces = -1;
        // The fee must hang on the running case of the process for product type 1, so the expected
        // number is looked up along the same way.
        Data().SubjectHeeftProces(s, 1, proces);
        EXPECT_EQ(q->Value(5).toInt(), Data().GetLopendZaakID(proces));
        q->Next();
        // EVENEMENT_A_DHW maps to product type 9, which is why the subject needed a running tap
        // exemption.
        EXPECT_EQ(q->Value(0).toInt(), 9);
        EXPECT_EQ(q->Value(1).toLongLong(), 700);
    }
    // Emptied between the parts, because the checks that follow look at the whole table without a
    // condition.
    Db().ExecuteSQLStatement(QStringLiteral("DELETE FROM LEGES"));
    {
        auto a =
            Met(HorecaBericht(Sleutel, {1}, Kosten({{QStringLiteral("DRANK_A"), QStringLiteral("20")}})));
        a->FSubjectID = s;
        a->FBetaald = false;
        a->SaveLeges();
        EXPECT_EQ(Db().GetText(QStringLiteral("SELECT BETAALD FROM LEGES")), QStringLiteral("0"));
        // Unpaid means BETAALD 0 and no payment date at all, instead of the request date.
        EXPECT_EQ(Count(QStringLiteral("LEGES WHERE BETALINGDD IS NULL")), 1);
    }
    Db().ExecuteSQLStatement(QStringLiteral("DELETE FROM LEGES"));
    // The failures come in two kinds. A product without a process or running case is an error that
    // stops the booking; an amount that cannot be read is a reason on content, and SaveLeges
    // returns normally. FOO has no product type, so its text has no name between "product" and the
    // comma.
    const struct {
        const char* Post;
        const char* Bedrag;
        const char* Fout;
        const char* Reden;
    } fouten[] = {
        {"FOO", "10", "VerwerkElementBetaalgegevens voor product , maar nog geen procesid.", ""},
        {"SPEL_X", "10", "VerwerkElementBetaalgegevens voor product %1, maar nog geen procesid.", ""},
        {"EXPL_X", "10", "VerwerkElementBetaalgegevens voor product %1, maar nog geen lopende zaak.", ""},
        {"DRANK_A", "12.50", "", "Het bedrag '12.50' van kostenpost 'DRANK_A' is geen geheel getal."},
        {"DRANK_A", "", "", "Het bedrag '' van kostenpost 'DRANK_A' is geen geheel getal."},
    };
    for (const auto& f : fouten) {
        SCOPED_TRACE(f.Post);
        auto a = Met(HorecaBericht(Sleutel, {1},
                                   Kosten({{QString::fromLatin1(f.Post), QString::fromLatin1(f.Bedrag)}})));
        a->FSubjectID = s;
        const QString fout = Fout([&] { a->SaveLeges(); });
        // The product's name is filled in from the cost item. The text for FOO has no placeholder,
        // so arg leaves it as it is.
        EXPECT_EQ(fout, *f.Fout ? QString::fromLatin1(f.Fout).arg(Data().GetProduktType(
                                      KostenpostProduktType(QString::fromLatin1(f.Post))))
                                : QStringLiteral("(geen fout)"));
        EXPECT_TEKST(Redenen(*a), *f.Reden ? (QString::fromLatin1(f.Reden)) : QString());
        // Neither an error nor a refused amount may leave a fee row behind.
        EXPECT_EQ(Count(QStringLiteral("LEGES")), 0);
    }
}

TEST_P(VmrkFoRequestTest, UnreadableAmountParksTheWholeRun)
{
    // The counts are taken over a second connection, before and after, so they show what was
    // committed and not what the run wrote in between.
    std::unique_ptr<TYolDatabase> ander = FFix->Test().Connect(QStringLiteral("ander"));
    const auto voor = Tellingen(*ander);
    TTestFoAanvraag a(Data());
    EXPECT_FALSE(FoRun(
        HorecaBericht(Sleutel, {1}, Kosten({{QStringLiteral("DRANK_A"), QStringLiteral("12.50")}})), a));
    // One reason, and on content: an exception would have had another category. The run has to
    // notice the reason after the fees and stop, since SaveLeges itself does not throw.
    ASSERT_EQ(a.ParkeerRedenen().size(), 1u);
    EXPECT_EQ(a.ParkeerRedenen()[0]->Categorie, cPrkInhoudelijk);
    EXPECT_EQ(Count(*ander, QStringLiteral("LEGES")), 0);
    // Nothing of the request remains, although subject, persons and case come into play before the
    // fees. Only the parked request on the next line was committed.
    EXPECT_EQ(Tellingen(*ander), voor);
    EXPECT_EQ(Count(*ander, QStringLiteral("FOFOUTBERICHT")), 1);
}
