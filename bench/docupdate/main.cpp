// 300 "vervang" actions of one update file over 100 RTF and 100 DOCX letters of about 100 KB,
// each taken from the file, carried out and its status written as the updater does; then one
// ".doc" letter edited through LibreOffice apart. Prints the time per action; goal: under 50 ms.
#include "common/uDocXPackage.h"
#include "tools/docupdate/dmDocUpdate.h"
#include "tools/docupdate/uDocEdit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace jovdocupdate;

namespace {

void Put(const QString& Path, const QByteArray& Data)
{
    QDir().mkpath(Path.left(Path.lastIndexOf(u'/')));
    QFile f(Path);
    f.open(QIODevice::WriteOnly);
    f.write(Data);
}

// About 100 KB of RTF: paragraphs with bold and italic groups, "heer Jansen" split by a group.
QByteArray MakeRtf()
{
    QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}{\\colortbl;\\red0\\green0"
        "\\blue0;}\\f0\\fs20 ";
    for (int i = 0; rtf.size() < 100 * 1024; ++i)
        rtf += "Geachte {\\b heer} Jansen, in uw aanvraag {\\i nummer " + QByteArray::number(i) +
               "} vragen wij om een caf\\'e9 met terras aan de Markt; de vergunning volgt.\\par\r\n";
    return rtf + "}";
}

QByteArray MakeDocumentXml()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
                     "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    for (int i = 0; xml.size() < 100 * 1024; ++i)
        xml += "<w:p><w:r><w:t xml:space=\"preserve\">Geachte "
               "</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>heer</w:t>"
               "</w:r><w:r><w:t xml:space=\"preserve\"> Jansen, in uw aanvraag nummer " +
               QByteArray::number(i) + " vragen wij om een café met terras.</w:t></w:r></w:p>";
    return xml + "</w:body></w:document>";
}

void MakeDocx(const QString& Path, const QByteArray& DocumentXml)
{
    QTemporaryDir dir;
    Put(dir.filePath(QStringLiteral("[Content_Types].xml")),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/></Types>");
    Put(dir.filePath(QStringLiteral("word/document.xml")), DocumentXml);
    PackDocX(dir.path(), {QStringLiteral("[Content_Types].xml"), QStringLiteral("word/document.xml")}, Path);
}

QString Action(int Nummer, int Letter, bool Back)
{
    const QString naam = QStringLiteral("brief%1").arg(Letter, 3, 10, QLatin1Char('0'));
    return QStringLiteral("<document nummer=\"%1\"><naam>%2</naam><actie>vervang</actie><zoektekst>%3"
                          "</zoektekst><vervanging>%4</vervanging><status>open</status></document>\n")
        .arg(Nummer)
        .arg(naam, Back ? QStringLiteral("mevrouw Pietersen") : QStringLiteral("heer Jansen"),
             Back ? QStringLiteral("heer Jansen") : QStringLiteral("mevrouw Pietersen"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const QString program = work.filePath(QStringLiteral("programma/"));
    const QString docs = work.filePath(QStringLiteral("brieven/"));
    QDir().mkpath(docs);
    const QByteArray rtf = MakeRtf();
    const QByteArray xml = MakeDocumentXml();
    for (int i = 0; i < 200; ++i) {
        const QString naam = docs + QStringLiteral("brief%1").arg(i, 3, 10, QLatin1Char('0'));
        if (i < 100)
            Put(naam + QStringLiteral(".rtf"), rtf);
        else
            MakeDocx(naam + QStringLiteral(".docx"), xml);
    }
    QString actions;
    for (int n = 1; n <= 300; ++n)
        actions += Action(n, (n - 1) % 200, n > 200);
    Put(program + QStringLiteral("docupdate/bench.xml"),
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<documenten versie=\"4.10\">\n") +
         actions + QStringLiteral("</documenten>\n"))
            .toUtf8());

    TUpdateModules modules;
    TmodDocUpdate doc(modules.Database, modules.Data);
    doc.SetProgramDir(program);
    const TLibreOffice office;
    std::vector<double> rtfMs, docxMs;
    double editMs = 0;
    QElapsedTimer total;
    total.start();
    for (;;) {
        QElapsedTimer t;
        t.start();
        TXMLDocumentActie actie;
        if (!doc.TakeNextOpenAction(actie) || actie.nummer < 0)
            break;
        const QString base = docs + actie.DocumentNaam;
        const QString path = QFile::exists(base + QStringLiteral(".rtf")) ? base + QStringLiteral(".rtf")
                                                                          : base + QStringLiteral(".docx");
        QElapsedTimer e;
        e.start();
        const int count = EditDocument(path, actie.ZoekTekst, actie.Vervanging, true, office);
        editMs += double(e.nsecsElapsed()) / 1e6;
        doc.WriteActionStatus(actie.nummer, count > 0);
        (path.endsWith(QLatin1String(".rtf")) ? rtfMs : docxMs).push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double all = double(total.nsecsElapsed()) / 1e6;
    const auto report = [](const char* kind, std::vector<double> ms) {
        if (ms.empty())
            return;
        std::sort(ms.begin(), ms.end());
        double sum = 0;
        for (double m : ms)
            sum += m;
        std::printf("%-5s %3zu actions: mean %.1f ms, median %.1f ms, max %.1f ms per action\n", kind,
                    ms.size(), sum / double(ms.size()), ms[ms.size() / 2], ms.back());
    };
    std::printf("letters: RTF %lld bytes, DOCX document.xml %lld bytes\n", qlonglong(rtf.size()),
                qlonglong(xml.size()));
    report("RTF", rtfMs);
    report("DOCX", docxMs);
    std::printf("all   %zu actions in %.0f ms (%.1f ms per action; goal under 50 ms)\n",
                rtfMs.size() + docxMs.size(), all,
                all / double(std::max<size_t>(1, rtfMs.size() + docxMs.size())));

    std::printf("of which the edits of the letters %.0f ms, the rest the update file's status writes\n",
                editMs);

    // The ".doc" round trip through LibreOffice, apart.
    try {
        office.ProgramPath();
        const QString source = docs + QStringLiteral("bron.rtf");
        Put(source, rtf);
        const QString oud = docs + QStringLiteral("oud.doc");
        office.ConvertTo(source, oud);
        QElapsedTimer t;
        t.start();
        const int count = EditDocument(oud, QStringLiteral("heer Jansen"),
                                       QStringLiteral("mevrouw Pietersen"), true, office);
        std::printf(".doc  1 action (%d changes) through LibreOffice: %.0f ms\n", count,
                    double(t.nsecsElapsed()) / 1e6);
    } catch (const Exception& e) {
        std::printf(".doc  not measured: %s\n", qPrintable(e.Message()));
    }
    return 0;
}
