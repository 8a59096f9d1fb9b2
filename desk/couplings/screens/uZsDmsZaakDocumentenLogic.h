// What the ZS-DMS case documents screen does without a widget: the announcements of
// ZSDMSZAAKHASDOC for one outside case or for all, each read from its StUF message into an
// outside-document record whose content lands in "yoledocs", opening such a file (only
// documents of a fixed list of kinds) and deleting an announcement.
#pragma once

#include "domain/uExternDocument.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TmodDataParent;

// One list line: the caption, the three columns and the document read from the message.
struct TZaakDocumentRegel {
    QString Zaak;
    QString Datum;
    QString Bestandsnaam;
    QString Omschrijving;
    std::unique_ptr<TExternDocument> Document;
};

class TZsDmsZaakDocumentenLogic {
public:
    explicit TZsDmsZaakDocumentenLogic(TmodDataParent& AData);

    // The announcements of one outside case (letter case does not count), or of all.
    void LoadZaak(const QString& ExterneZaaksleutel);
    void LoadAll();
    // Reads the rows again for the key shown.
    void Vul();
    // Frees the documents and empties the list.
    void Leeg();

    const std::vector<TZaakDocumentRegel>& Regels() const { return FRegels; }
    const QString& ExterneZaaksleutel() const { return FExterneZaaksleutel; }

    // Hands the line's file to the desktop; raises with the reason when it may not or could
    // not. Index -1 (no selection) does nothing.
    void Openen(int Index);
    // Deletes the rows of the line's case and document and commits; then fills again.
    // Answers the number of rows deleted. Index -1 does nothing.
    int Verwijderen(int Index);

    // The kinds of file the desktop may open from here (extensions with their dot, lower case).
    static const QStringList& ToegestaneExtensies();
    // The "yoledocs" folder, with its trailing "/".
    static QString DocumentenMap();

private:
    TmodDataParent& FData;
    QString FExterneZaaksleutel;
    std::vector<TZaakDocumentRegel> FRegels;
};
