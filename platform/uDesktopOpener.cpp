#include "platform/uDesktopOpener.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace {

TDocumentOpener& Opener()
{
    static TDocumentOpener opener;
    return opener;
}

// xdg-open answers "started" before it knows whether any program takes the file, so a file type
// without a program is asked of the desktop's register first. No xdg-mime: no answer, go on.
bool DesktopHasProgramFor(const QString& Path)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QMimeDatabase().mimeTypeForFile(Path).name()});
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

bool OpenDocument(const QString& Path)
{
    const QUrl url = QUrl::fromLocalFile(Path);
    if (Opener())
        return Opener()(url);
    return DesktopHasProgramFor(Path) && QDesktopServices::openUrl(url);
}

bool OpenUrl(const QUrl& Url)
{
    return Opener() ? Opener()(Url) : QDesktopServices::openUrl(Url);
}

void SetDocumentOpener(TDocumentOpener Opener)
{
    ::Opener() = std::move(Opener);
}
