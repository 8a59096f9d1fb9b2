// The stand-ins of the main program's neighbours.
#include "desk/main/uMainServices.h"

#include "common/dmYOLIniFile.h"
#include "desk/subjects/list/uSubjectLijst.h"
#include "domain/uCouplingServices.h"

#include <QDir>
#include <QProcess>
#include <QTreeWidget>

void TInstellingenScherm::ReadIni(TmodYolIniFile& Ini, const QString& IniFile)
{
    Ini.LoadIni(IniFile);
}

void TInstellingenScherm::SetDatabaseProperties(TmodYolIniFile& Ini, TOraBaseDatabase& Db)
{
    Ini.SetDatabaseProperties(&Db);
}

bool TProgramStarter::Start(const QString& Program, const QStringList& Arguments)
{
    // Detached, so the started program lives on when this one ends; the result tells only whether
    // the launch succeeded.
    return QProcess::startDetached(Program, Arguments);
}

bool DocumentUpdatesPending(const QString& ProgramDir)
{
    const QDir dir(ProgramDir);
    // A missing folder gives an empty list and so counts as nothing pending.
    if (!QDir(dir.filePath(QStringLiteral("docupdate")))
             .entryList({QStringLiteral("*.xml")}, QDir::Files)
             .isEmpty())
        return true;
    const QDir replace(dir.filePath(QStringLiteral("docreplace4")));
    return replace.exists() && !replace.entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty();
}

void TGbaKoppeling::VerwerkOpgeslagenMeldingen(bool Altijd, bool HerhaalMislukte)
{
    CouplingServices().StUFbg->DoStUFbgUpdate(Altijd, HerhaalMislukte);
}

bool TGbaKoppeling::NieuweOverledenen()
{
    return CouplingServices().StUFbg->NieuweOverledenenGemeld();
}

void TGbaKoppeling::LogOnverwerkteKennisgevingen()
{
    CouplingServices().StUFbg->LogOnverwerkteKennisgevingen();
}

bool TLijstKoppelingen::GbaWijziging(int SubjectID)
{
    return CouplingServices().StUFbg->SubjectGewijzigd(SubjectID);
}

void TLijstKoppelingen::VulPostkamer(QTreeWidget& Lijst)
{
    Lijst.clear();
    for (const TVerseonVerzoekRij& r : CouplingServices().Verseon->Verzoeken(1)) {
        auto* row = new TSubjectItem(&Lijst);
        // Column 0 holds the name, so sub-item n sits in column n + 1.
        row->setText(0, r.Naam);
        row->setData(0, ImageIndexRole, 18);
        row->setIcon(0, SubjectImage(18));
        row->setText(1, r.Straat);
        row->setText(SubItemSubjectID + 1, QStringLiteral("-1"));
        row->setText(SubItemProcesID + 1, r.Bestand);
        row->setText(SubItemSoort + 1, QStringLiteral("Uit Verseon"));
        row->setText(SubItemSoort + 2, QStringLiteral("Uit Verseon"));
        row->setText(SubItemSoort + 4, QStringLiteral("0"));
    }
}

void TLijstKoppelingen::OpenPostkamerZaak(const QString& Bestand, int& EdgeID, int& SubjectID, int& ZaakID,
                                          int& ProcesID)
{
    // Preset to -1, so numbers that OpenZaak leaves alone do not reach the caller as its old
    // values.
    int subject = -1, proces = -1, zaak = -1;
    EdgeID = CouplingServices().Verseon->OpenZaak(1, Bestand, subject, proces, zaak);
    SubjectID = subject;
    ZaakID = zaak;
    ProcesID = proces;
}
