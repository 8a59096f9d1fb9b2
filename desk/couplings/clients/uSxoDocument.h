// One document fragment for Squit XO (TmodSquitXOClientKoppeling::PutFragmenten).
#pragma once

#include <QString>
#include <memory>
#include <vector>

class TSxoDocument {
public:
    TSxoDocument(const QString& Document, const QString& Auteur, const QString& Kenmerk,
                 const QString& Omschrijving, const QString& SXOZaakNummer, const QString& Fragmentnaam,
                 int Volgnummer)
        : Document(Document), Auteur(Auteur), Kenmerk(Kenmerk), Omschrijving(Omschrijving),
          SxoZaakNummer(SXOZaakNummer), Fragmentnaam(Fragmentnaam), Volgnummer(Volgnummer)
    {}

    QString Document; // the file's path
    QString Auteur;
    QString Kenmerk;
    QString Omschrijving;
    QString SxoZaakNummer; // the case key in Squit XO
    QString Fragmentnaam;
    int Volgnummer = 0;
    QString SxoGebruikercode; // the user's code in Squit XO, set by the owner
};

// The list owns its fragments.
using TSxoDocumentList = std::vector<std::unique_ptr<TSxoDocument>>;
