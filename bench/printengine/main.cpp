// Prints the time of filling a three-page letter (200 tags, 10 conditions, a loop of 100
// records, header and footer pieces) in-process, and of whole runs of YolPE_ora on it as the
// main program starts it, on the fixture's SQLite database; the registration of a document
// in the dossier on SQLite and (with the test server's variables set) PostgreSQL; a letter to
// ".docx" and to PDF through LibreOffice. Goals: a fill under 100 ms, a run under 1.5 s, a
// registration under 50 ms, a conversion under 5 s.
#include "common/Win1252.h"
#include "common/uLog.h"
#include "desk/documents/uPrintJob.h"
#include "domain/dmDataParent.h"
#include "domain/dmHistory.h"
#include "domain/dmProcesControl.h"
#include "platform/uDesktopOpener.h"
#include "platform/uLibreOffice.h"
#include "printengine/uTekstproductie.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Letter picks from this list with tag % 10, so the modulus there must follow when the number of
// entries changes.
const char* const Tags[] = {"subject.naam",
                            "bedrijf.naam",
                            "bedrijf.straat",
                            "bedrijf.fav_postcode",
                            "Bedrijf.plaats",
                            "gebruiker.naam",
                            "proces.registratienummer",
                            "jov.datum",
                            "bedrijf.kix",
                            "lt"};
const int Rounds = 5;

// Wraps a body in a small RTF document with two fonts and two styles. The last brace closes the
// group that the first one opens, so the braces within Body must balance.
QString Frame(const QString& Body)
{
    return QStringLiteral(
               "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}{\\stylesheet{\\s0\\f0\\fs20 Normal;}"
               "{\\s1\\f1 heading 1;}}\r\n\\pard\\plain\\s0\\f0 ") +
           Body + QStringLiteral("\\par }\r\n");
}

// Builds the letter from plain text lines with tags and conditions spread over them, then one
// loop, with the header and footer tags around it all.
QString Letter()
{
    QString body = QStringLiteral("<header>\\par\r\n");
    const QString filler =
        QStringLiteral("Dit is een regel tekst van de brief die de lezer moet lezen, met enige "
                       "uitleg over de aanvraag en het besluit daarop. ");
    // about three pages: 120 lines of text, 200 tags, 10 conditions
    int tag = 0;
    for (int line = 0; line < 120; ++line) {
        body += filler;
        for (int i = 0; i < (line < 80 ? 2 : 1) && tag < 200; ++i, ++tag)
            body += u'<' + QString::fromLatin1(Tags[tag % 10]) + QStringLiteral("> ");
        if (line % 12 == 0) {
            const bool valid = (line / 12) % 2 == 0;
            const QString cond =
                valid ? QStringLiteral("instelling.produceer_rtf") : QStringLiteral("zomaar");
            body += QStringLiteral("<if:%1>{\\b voorwaardelijk deel %2}</if:%1>").arg(cond).arg(line);
        }
        body += QStringLiteral("\\par\r\n");
    }
    // The names regels, naam, bedrag and datum must match the elements of the XML that main
    // builds, because that is where the loop's records come from.
    body += QStringLiteral("<loop:01regels>{\\b <loop:regels/naam>} <loop:regels/bedrag> "
                           "<loop:regels/datum>\\par </loop:01regels>");
    body += QStringLiteral("<footer>");
    return Frame(body);
}

// Stores the text in Windows-1252, one byte per character, and replaces a file that is already
// there. The folder must exist, since opening a file does not create it.
void Write(const QString& Path, const QString& Text)
{
    QFile f(Path);
    if (f.open(QIODevice::WriteOnly))
        f.write(Win1252Encode(Text));
}

// Only updates: a setting without a row in GEBIEDINST stays without one. There is no filter on
// area, so every row of the setting gets the value. The caller commits.
void Setting(TYolDatabase& db, const QString& name, const QString& value)
{
    db.ExecuteSQLStatement(QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE INSTELLINGNR = "
                                          "(SELECT INSTELLINGID FROM INSTELLING WHERE NAAM = :n)"),
                           {{QStringLiteral("w"), value}, {QStringLiteral("n"), name}});
}

// Registers the same letter Count times; answers the mean in ms.
double RegisterBench(testsupport::TFixtureDatabase& Fix, const QString& Folder, int Count)
{
    TYolDatabase& db = Fix.Db();
    Setting(db, QStringLiteral("doelbestanden"), Folder + QStringLiteral("/doel/"));
    db.CommitRetaining();
    // Each object below works on the ones above it, so this order of declaration also gives the
    // right order of destruction: the production first, the data module last.
    TmodDataParent mod(nullptr, &db);
    mod.DataModuleCreate();
    mod.SetGebruikernummer(testsupport::fixture::Medewerker);
    TmodHistory history(mod);
    TmodProcesControl control(mod, history);
    control.DataModuleCreate();
    TTekstproductie t(mod, control);
    t.SetSubjectID(testsupport::fixture::SubjectBedrijf);
    t.SetBedrijfID(testsupport::fixture::Bedrijf);
    t.SetProcesID(testsupport::fixture::ProcesLopend);
    t.SetProdukttypenr(1);
    t.SetZaakNr(testsupport::fixture::ZaakLopend);
    t.SetHuidigGebied(1);
    // Keeps the registered document from being opened, which would otherwise be counted in the
    // time.
    t.SetDontOpen(true);
    t.SetBronDocument(Folder + QStringLiteral("/bron/brief.rtf"));
    const QString doel =
        mod.GetSubjectPath(testsupport::fixture::SubjectBedrijf) + QStringLiteral("brief.rtf");
    // The subject's folder need not exist yet, and Write can't create it.
    QDir().mkpath(QFileInfo(doel).path());
    Write(doel, Frame(QStringLiteral("brief")));
    t.SetDoelDocument(doel);
    QElapsedTimer timer;
    // Set-up and the writing of the file are done before the clock starts, so the mean covers
    // RegisterDocument alone.
    timer.start();
    for (int i = 0; i < Count; ++i)
        t.RegisterDocument(t.BronDocument(), QString());
    // Nanoseconds to milliseconds, then divided over the calls: 50 calls in 500,000,000 ns are 500
    // ms, a mean of 10 ms. Count must be above zero.
    const double mean = timer.nsecsElapsed() / 1e6 / Count;
    // Called while the data module and the history that control refers to still exist.
    control.DataModuleDestroy();
    return mean;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which chooses its platform when it is constructed. A value
    // set by the user is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Reports success without opening anything, so no viewer starts during the measurements.
    SetDocumentOpener([](const QUrl&) { return true; });
    testsupport::TFixtureDatabase fix(dbSQLite);
    if (!fix.Available()) {
        std::printf("SQLite not available: %s\n", qPrintable(fix.Problem()));
        return 1;
    }
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("bron"));
    QDir(dir.path()).mkpath(QStringLiteral("doel"));
    QDir(dir.path()).mkpath(QStringLiteral("log"));
    QDir(dir.path()).mkpath(QStringLiteral("program"));
    // Keeps its closing slash, because the file names below are simply added to it.
    const QString bron = dir.filePath(QStringLiteral("bron/"));
    TYolDatabase& db = fix.Db();
    Setting(db, QStringLiteral("bronbestanden"), bron);
    Setting(db, QStringLiteral("doelbestanden"), dir.filePath(QStringLiteral("doel/")));
    Setting(db, QStringLiteral("log_directory"), dir.filePath(QStringLiteral("log/")));
    Setting(db, QStringLiteral("produceer_rtf"), QStringLiteral("ja"));
    // Committed because YolPE_ora reads these settings later from a process and connection of its
    // own.
    db.CommitRetaining();
    Write(bron + QStringLiteral("brief.rtf"), Letter());
    Write(bron + QStringLiteral("header.rtf"),
          Frame(QStringLiteral("{\\b Gemeente Jovik}\\par Markt 1\\par")));
    // This piece holds a tag itself, so the fill has to resolve tags in an inserted piece as well
    // as in the letter.
    Write(bron + QStringLiteral("footer.rtf"),
          Frame(QStringLiteral("{\\i Met vriendelijke groet,}\\par <gebruiker.naam>")));
    QString xml = QStringLiteral("<prints><regels>");
    // One record for each pass of the letter's loop. For i = 2 it holds Post 2, 6.5 and 45002; the
    // ".5" is fixed text behind the second placeholder.
    for (int i = 0; i < 100; ++i)
        xml += QStringLiteral("<regel><naam>Post %1</naam><bedrag>%2.5</bedrag><datum>%3</datum></regel>")
                   .arg(i)
                   .arg(i * 3)
                   .arg(45000 + i);
    xml += QStringLiteral("</regels></prints>");

    TmodDataParent mod(nullptr, &db);
    mod.DataModuleCreate();
    mod.SetGebruikernummer(testsupport::fixture::Medewerker);
    mod.SetProductTypeNR(1);
    TmodHistory history(mod);
    TmodProcesControl control(mod, history);
    control.DataModuleCreate();
    // Starts far above any real time, so the first round replaces it. The lowest of the rounds is
    // kept, as it is the least disturbed by other work on the machine.
    double best = 1e9;
    qsizetype size = 0;
    for (int round = 0; round < Rounds; ++round) {
        // A new object for every round, so that no text or state from the previous fill can
        // shorten the next one.
        TTekstproductie t(mod, control);
        t.SetSubjectID(testsupport::fixture::SubjectBedrijf);
        t.SetBedrijfID(testsupport::fixture::Bedrijf);
        t.SetProcesID(testsupport::fixture::ProcesLopend);
        t.SetHuidigGebied(1);
        t.SetDontOpen(true);
        TXMLParseError error;
        // The XML is parsed before the clock starts and is not part of the fill time.
        t.SetXMLInfo(ParseXMLSafely(xml.toUtf8(), error, "UTF-8"));
        QElapsedTimer timer;
        timer.start();
        // The result is more than a by-product: the conversions at the end take this bench.rtf as
        // their source, so the fill must come first.
        t.Fill(bron + QStringLiteral("brief.rtf"), dir.filePath(QStringLiteral("doel/bench.rtf")));
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        size = t.Text().size();
    }
    control.DataModuleDestroy();
    std::printf("fill  SQLite  letter of %lld characters in %7.1f ms (best of %d)  goal < 100 ms: %s\n",
                static_cast<long long>(size), best, Rounds, best < 100 ? "met" : "NOT met");

    // Whole runs: the program in a folder of its own with its connection file.
    const QString program = dir.filePath(QStringLiteral("program/YolPE_ora"));
    QFile::copy(QStringLiteral(YOLPE_ORA_PATH), program);
    // The connection file goes beside the copied program and names the fixture's database, so that
    // the separate process works on the same data.
    Write(dir.filePath(QStringLiteral("program/jovik_ora.ini")),
          QStringLiteral("filename=%1\n").arg(fix.Test().Location()));
    QFile::setPermissions(dir.filePath(QStringLiteral("program/jovik_ora.ini")),
                          QFile::ReadOwner | QFile::WriteOwner);
    TXMLParseError error;
    TXmlDocPtr data = ParseXMLSafely(xml.toUtf8(), error, "UTF-8");
    TPrintJobRequest request;
    request.DoelDirectory = dir.filePath(QStringLiteral("doel"));
    request.SubjectID = testsupport::fixture::SubjectBedrijf;
    request.BedrijfID = testsupport::fixture::Bedrijf;
    request.ProcesID = testsupport::fixture::ProcesLopend;
    // A raw pointer into the tree owned by data, which must therefore stay alive until the last
    // job is written.
    request.XMLInfo = xmlDocGetRootElement(data.get());
    double bestRun = 1e9;
    double total = 0;
    int ok = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Each round needs a new job file, as a successful run is expected to leave none behind.
        // The commit makes what was written to the database visible to the other process.
        const QString job =
            WritePrintJob(db, request, QStringLiteral("brief.rtf"), testsupport::fixture::Medewerker, {});
        db.CommitRetaining();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("JOVIK_UNATTENDED"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        QElapsedTimer timer;
        // Started just before the process, so loading the program and connecting to the database
        // count as well as making the letter.
        timer.start();
        p.start(program, {job, QStringLiteral("/PATCH=NOVELL")});
        p.waitForFinished(30000);
        const double ms = timer.nsecsElapsed() / 1e6;
        // Three signs are needed for a good run: a normal exit, code zero and a job file that is
        // gone.
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && !QFile::exists(job))
            ++ok;
        bestRun = std::min(bestRun, ms);
        total += ms;
    }
    // Unlike the fill, this is judged on the mean, and only when all the rounds succeeded. A fast
    // run that failed can't meet the goal.
    std::printf(
        "run   SQLite  %d of %d runs made their letter; best %7.1f ms, mean %7.1f ms  goal < 1500 ms: %s\n",
        ok, Rounds, bestRun, total / Rounds, ok == Rounds && total / Rounds < 1500 ? "met" : "NOT met");

    const int count = 50;
    const double sqlite = RegisterBench(fix, dir.path(), count);
    std::printf("register SQLite  %d documents, mean %7.2f ms per document  goal < 50 ms: %s\n", count,
                sqlite, sqlite < 50 ? "met" : "NOT met");
    // This part is optional. Without the variable, or with a server that can't be reached, a line
    // says so and the bench goes on.
    if (!qEnvironmentVariableIsEmpty("JOVIK_TEST_PGHOST")) {
        testsupport::TFixtureDatabase pg(dbPostgreSQL);
        if (pg.Available()) {
            const double ms = RegisterBench(pg, dir.path(), count);
            std::printf("register PostgreSQL  %d documents, mean %7.2f ms per document  goal < 50 ms: %s\n",
                        count, ms, ms < 50 ? "met" : "NOT met");
        } else
            std::printf("register PostgreSQL  not available: %s\n", qPrintable(pg.Problem()));
    } else
        std::printf("register PostgreSQL  skipped (no test server variables)\n");

    // The filled letter to ".docx" and to PDF with LibreOffice (a fresh profile costs once).
    TLibreOffice office;
    office.SetProfileFolder(dir.filePath(QStringLiteral("profiel")));
    const QString filled = dir.filePath(QStringLiteral("doel/bench.rtf"));
    try {
        // An unmeasured conversion to create the new profile, so that its one-time cost does not
        // fall on the first format timed below.
        office.ConvertTo(filled, dir.filePath(QStringLiteral("doel/opwarmen.pdf")));
        for (const char* ext : {"docx", "pdf"}) {
            QElapsedTimer timer;
            timer.start();
            office.ConvertTo(filled, dir.filePath(QStringLiteral("doel/bench.") + QLatin1String(ext)));
            const double ms = timer.nsecsElapsed() / 1e6;
            std::printf("convert letter to .%s in %7.1f ms  goal < 5000 ms: %s\n", ext, ms,
                        ms < 5000 ? "met" : "NOT met");
        }
    } catch (const std::exception& e) {
        std::printf("convert  LibreOffice failed: %s\n", e.what());
    }
    return 0;
}
