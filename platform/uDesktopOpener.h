// Opening a document in the program the desktop has for it (xdg-open). Tests put an opener
// of their own in its place.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

using TDocumentOpener = std::function<bool(const QUrl& Url)>;

// Opens a local file; false when the desktop could not.
bool OpenDocument(const QString& Path);
// Opens a web address (http or https) in the desktop's browser; false when it could not.
bool OpenUrl(const QUrl& Url);
// Null puts the desktop's opener back.
void SetDocumentOpener(TDocumentOpener Opener);
