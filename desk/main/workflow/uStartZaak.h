// TfrmStartZaak: the process start check. It shows nothing: it makes a subject's process,
// finds or makes its case, dates the process and puts it on its start edge, without
// committing (the caller commits, or rolls back after an error).
#pragma once

#include "common/SysUtils.h"

#include <QString>
#include <memory>

class TmodData;

// The end of a new case and of the process's term: 1344 hours (56 days) after the start.
inline constexpr double StartZaakTermijnUren = 1344.0;

class TfrmStartZaak {
public:
    explicit TfrmStartZaak(TmodData& Data) : FData(Data) {}

    // The subject that a subject of -1 stands for.
    int SubjectID() const { return FSubjectID; }
    void SetSubjectID(int Value) { FSubjectID = Value; }

    // Answers the process number (-1 when a process that is not to run did not exist). A
    // start edge code that names no edge raises, so that the caller can roll back the
    // process and case made before.
    int CheckProces(bool ProcesAan, int ProduktTypeNR, int SxoZaaksleutel, int ASubjectID,
                    const QString& EdgeCode, const QString& Registratienummer, TDateTime StartDatum);

private:
    int ZoekZaak(int SxoZaaksleutel, int ProcesID, int ProduktTypeNR, const QString& Registratienummer);

    TmodData& FData;
    int FSubjectID = -1;
};

// The program's one instance, installed at start-up; raises when none is installed.
TfrmStartZaak& frmStartZaak();
// The installed instance, nullptr when none is.
TfrmStartZaak* StartZaakInstance();
void InstallStartZaak(std::unique_ptr<TfrmStartZaak> Instance);
