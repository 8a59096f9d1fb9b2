// LibreOffice headless in place of the word processor's automation: converting documents
// between formats and printing them. Every run is a program started with an argument list
// (never a shell), on a profile folder of its own so that a LibreOffice the user has open
// does not take the job, ended when it outlasts its time-out, its exit code and output checked.
#pragma once

#include "common/Exception.h"

#include <QString>

class QPrinter;

QOR_DECLARE_EXCEPTION(ELibreOfficeError, Exception)

class TLibreOffice {
public:
    // Program: the setting that names it (ms_word); empty takes "soffice" from the PATH.
    explicit TLibreOffice(const QString& Program = QString());

    QString Program() const { return FProgram; }
    // The profile folder; by default one in the program's application-data folder.
    QString ProfileFolder() const { return FProfileFolder; }
    void SetProfileFolder(const QString& Value) { FProfileFolder = Value; }
    int TimeoutMs() const { return FTimeoutMs; }
    void SetTimeoutMs(int Value) { FTimeoutMs = Value; }

    // The program's full path; raises ELibreOfficeError when it is not there.
    QString ProgramPath() const;
    // Converts Source into Format ("docx", "doc", "rtf", "pdf") in OutDir and answers the
    // path of the new file.
    QString Convert(const QString& Source, const QString& Format, const QString& OutDir) const;
    // Converts Source into Target, whose extension gives the format. Target appears only when
    // the conversion succeeded.
    void ConvertTo(const QString& Source, const QString& Target) const;
    // Prints Source (a PDF made of it) on Printer.
    void Print(const QString& Source, QPrinter& Printer) const;

private:
    QString FProgram;
    QString FProfileFolder;
    int FTimeoutMs = 120000;
};

// Prints the pages of a PDF file on Printer; raises ELibreOfficeError when it does not load.
void PrintPdf(const QString& Pdf, QPrinter& Printer);
