// A 30-page letter (about 1200 paragraphs and a table) with 500 tags, many of them split
// over runs, 20 conditional pieces (half of them refused) and a loop over 200 items, filled
// and saved as the text production fills it. Prints the time of each step; goal: under 2 s.
#include "common/qorxmllib.h"
#include "common/uDocXPackage.h"
#include "desk/documents/uWordFill.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void Put(const QString& Path, const QByteArray& Data)
{
    // QFile creates the file but not its folder, and word/document.xml lies one level below the
    // package root.
    QDir().mkpath(Path.left(Path.lastIndexOf(u'/')));
    QFile f(Path);
    f.open(QIODevice::WriteOnly);
    f.write(Data);
}

QString Run(const QString& Text, const char* Props = "")
{
    // The escaping turns the < of a tag into text instead of markup, while Props goes in as
    // markup. Both are filled by one arg call, so a %1 inside Text is left alone.
    return QStringLiteral("<w:r><w:rPr>%1</w:rPr><w:t xml:space=\"preserve\">%2</w:t></w:r>")
        .arg(QLatin1String(Props), XMLEscape(Text));
}

QString Para(const QString& Runs)
{
    return QStringLiteral("<w:p>") + Runs + QStringLiteral("</w:p>");
}

QString MakeTemplate(const QString& Folder)
{
    QString body;
    int tags = 0;
    const QString lorem =
        QStringLiteral("De vergunninghouder zorgt ervoor dat de voorschriften worden nageleefd. ");
    // 30 pages of 38 lines give 1140 paragraphs; the conditional pieces add 60, the loop 3 and the
    // table 1, so 1204 in all.
    for (int page = 0; page < 30; ++page) {
        for (int line = 0; line < 38; ++line) {
            QString runs = Run(lorem);
            // A tag on every even line makes 19 a page, so the last one, veld499, falls on page 26
            // counted from 0 and later pages have none.
            if (tags < 500 && line % 2 == 0) {
                // Every other tag split over three runs, as spell-check leaves it.
                if (tags % 2 == 0)
                    runs += Run(QStringLiteral("<bedrijf.")) + Run(QStringLiteral("veld"), "<w:b/>") +
                            Run(QStringLiteral("%1>").arg(tags));
                else
                    runs += Run(QStringLiteral("<bedrijf.veld%1>").arg(tags));
                ++tags;
            }
            body += Para(runs);
        }
        // The opening and closing tags stand in different paragraphs, so each piece covers three
        // of them.
        if (page < 20)
            body += Para(Run(QStringLiteral("<if:stuk%1>Alleen bij een terras. ").arg(page))) +
                    Para(Run(lorem)) + Para(Run(QStringLiteral("Einde.</if:stuk%1>").arg(page)));
        if (page == 10)
            body += Para(Run(QStringLiteral("<loop://regels>"))) +
                    Para(Run(QStringLiteral("<loop://regels/naam>: ")) +
                         Run(QStringLiteral("<loop://regels/datum>"))) +
                    Para(Run(QStringLiteral("</loop://regels>")));
    }
    body += QStringLiteral("<w:tbl><w:tr><w:tc>%1</w:tc></w:tr></w:tbl><w:sectPr/>").arg(Para(Run(lorem)));
    const QString dir = Folder + QStringLiteral("/pak");
    Put(dir + QStringLiteral("/[Content_Types].xml"),
        "<?xml version=\"1.0\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    Put(dir + QStringLiteral("/word/document.xml"),
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>%1</w:body>"
            "</w:document>")
            .arg(body)
            .toUtf8());
    const QString docx = Folder + QStringLiteral("/groot.docx");
    PackDocX(dir, {QStringLiteral("[Content_Types].xml")}, docx);
    return docx;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = MakeTemplate(dir.path());
    // The data for the loop: its tags name regels, and naam and datum inside each of the 200
    // items.
    QString items = QStringLiteral("<prints><bedrijf/><regels>");
    for (int i = 0; i < 200; ++i)
        items +=
            QStringLiteral("<regel><naam>regel %1</naam><datum>%2</datum></regel>").arg(i).arg(45000 + i);
    items += QStringLiteral("</regels></prints>");
    TXMLParseError error;
    TXmlDocPtr prints = ParseXMLSafely(items.toUtf8(), error, "UTF-8");

    QElapsedTimer total;
    QElapsedTimer step;
    // Both timers start here. restart() returns the time since the last start and begins anew, so
    // each step figure covers just the calls since the previous one.
    total.start();
    step.start();
    TWordFillDocument doc;
    doc.Open(source);
    const qint64 open = step.restart();
    // mid(4) drops "stuk", so stuk7 gives 7. The answer is true for the ten even numbers of 0 to
    // 19, which leaves ten pieces, the number checked below.
    doc.DeleteInvalidPiece([](const QString& Name) { return Name.mid(4).toInt() % 2 == 0; });
    const qint64 pieces = step.restart();
    // Its time is counted with the loops, as no restart() stands between.
    doc.InsertDocumentParts(dir.path(), QStringLiteral(".docx"));
    int loops = 0;
    // Called until it returns false, so loops holds the number of successful calls.
    while (doc.DoLoop(xmlDocGetRootElement(prints.get())))
        ++loops;
    const qint64 loop = step.restart();
    const int tags =
        doc.ReplaceTags([](const QString& Tag) { return QStringLiteral("waarde van ") + Tag; }, false);
    const qint64 replace = step.restart();
    doc.Save(dir.path() + QStringLiteral("/uit.docx"));
    const qint64 save = step.restart();
    // Taken before DocumentText, so that checking the result does not count toward the total.
    const qint64 all = total.elapsed();
    const QString text = doc.DocumentText();
    const int paragraphs = int(text.count(u'\r'));
    // The figures count only when the filling did its work.
    if (text.contains(QLatin1String("<bedrijf")) || text.contains(QLatin1String("<loop")) ||
        !text.contains(QLatin1String("waarde van bedrijf.veld499")) ||
        !text.contains(QLatin1String("regel 199: ")) ||
        text.count(QLatin1String("Alleen bij een terras")) != 10) {
        // Reached when a tag or loop mark is left over, when the last tag or the last item is
        // missing, or when the number of remaining pieces is not ten.
        std::printf("wordfill: the filled document is wrong\n");
        return 1;
    }
    std::printf("wordfill: %d paragraphs after filling, %d tags, %d loop(s)\n", paragraphs, tags, loops);
    std::printf("  open %lld ms, pieces %lld ms, loops %lld ms, tags %lld ms, save %lld ms\n",
                static_cast<long long>(open), static_cast<long long>(pieces), static_cast<long long>(loop),
                static_cast<long long>(replace), static_cast<long long>(save));
    std::printf("  total %lld ms (goal: under 2000 ms)\n", static_cast<long long>(all));
    // Missing the time goal does not change the exit code; wrong contents do.
    return 0;
}
