#include "platform/uDesktopOpener.h"

#include <QDesktopServices>

namespace {

TDocumentOpener& Opener()
{
    static TDocumentOpener opener;
    return opener;
}

} // namespace

bool OpenDocument(const QString& Path)
{
    const QUrl url = QUrl::fromLocalFile(Path);
    return Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
}

bool OpenUrl(const QUrl& Url)
{
    return Opener() ? Opener()(Url) : QDesktopServices::openUrl(Url);
}

void SetDocumentOpener(TDocumentOpener Opener)
{
    ::Opener() = std::move(Opener);
}
