/*
 * Sends the Squit XO calls of the start, the lists, the workflow steps and process management to
 * the client coupling. The wrappers hold the service they replace and leave the other calls to it.
 * WrapSquitXOServices swaps the pointers in TMainServices, so a pointer copied out earlier still
 * leads to the unwrapped service.
 */
#include "desk/main/uSquitXOKoppelingen.h"

#include "desk/couplings/clients/dmSquitXOClientKoppeling.h"
#include "desk/couplings/screens/uSquitXOVensters.h"
#include "desk/main/fmMain.h"
#include "desk/main/uManageProces.h"

void TSquitXOKoppelingen::SetSquitDraaitInWebserver(bool Value)
{
    dmSquitXOCustomClientKoppeling().SetDraaitInWebserver(Value);
    // The wrapped service hears the value too, so wrapping takes nothing away from it.
    FVorige->SetSquitDraaitInWebserver(Value);
}

void TSquitXOLijstKoppelingen::UpdateSquitSubjectFromYOL(int SubjectID)
{
    dmSquitXOClientKoppeling().UpdateSquitSubjectFromYOL(SubjectID);
}

void TSquitXOStappenKoppelingen::SquitSluitZaak(int ProcesID, int ZaakID)
{
    (void)ZaakID;
    // The coupling closes by process number; the case number plays no part.
    dmSquitXOClientKoppeling().SluitZaak(ProcesID);
}

bool TSquitXOStappenKoppelingen::SquitPutZaak(int ProcesID, QString& Sleutel)
{
    return dmSquitXOClientKoppeling().PutZaak(ProcesID, Sleutel);
}

void TSquitXOStappenKoppelingen::SquitPutLocatieDossier(int SubjectID)
{
    dmSquitXOClientKoppeling().PutLocatieDossier(SubjectID);
}

void WrapSquitXOServices(TMainServices& Services)
{
    Services.Koppelingen = std::make_shared<TSquitXOKoppelingen>(Services.Koppelingen);
    Services.LijstKoppelingen = std::make_shared<TSquitXOLijstKoppelingen>(Services.LijstKoppelingen);
}

void InstallSquitXO(TmodData& Data, QWidget* MainWindow)
{
    InstallSquitXOKoppeling(Data);
    InstallSquitXOVensters(MainWindow);
    // Wraps the step couplings installed at this moment.
    SetStappenKoppelingen(std::make_shared<TSquitXOStappenKoppelingen>(GetStappenKoppelingen()));
    // A null window or one of another class only misses the synchronisation action; the rest is
    // still installed.
    if (auto* main = qobject_cast<TfrmMain*>(MainWindow))
        main->SetActieFormulier(QStringLiteral("acSynchronizeSquitXO"), [](TActieContext&) {
            dmSquitXOClientKoppeling().SynchroniseerSquit();
            return true;
        });
    SetSquitReferentieTabel([](const QString& Tabel) {
        QString antwoord;
        dmSquitXOClientKoppeling().GetReferentieTabel(1, Tabel, antwoord);
        return antwoord;
    });
}
