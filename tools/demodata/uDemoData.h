// The demo database: a small municipality with companies, persons, users of each kind and
// one complete workflow, made on the embedded default SQLite file (or a named one) for a
// person trying the programs. Nothing replaces an existing database unless asked.
#pragma once

#include "common/Exception.h"

#include <QString>
#include <vector>

QOR_DECLARE_EXCEPTION(EDemoData, Exception)

struct TDemoOptions {
    QString DatabaseFile;   // empty: the embedded default of the programs
    bool Vervang = false;   // replace an existing database
    QString ModelFolder;    // the compiled step models (.mdl) to copy into the demo
    QString TemplateFolder; // the RTF templates to copy into the demo
    QString WorkflowScript; // the workflow tables as an SQL script for the setup tool's loader
};

struct TDemoLogin {
    QString Login;
    QString Password;
    QString Kind;
};

struct TDemoResult {
    QString DatabaseFile;
    QString DemoFolder; // holds modellen/, bronbestanden/, doelbestanden/ and log/
    std::vector<TDemoLogin> Logins;
};

// The logins the demo makes, in the order they are printed.
const std::vector<TDemoLogin>& DemoLogins();

// The demo's folders beside the database: "<folder of the database>/demo".
QString DemoFolderFor(const QString& DatabaseFile);

// The demo's help page in the source tree: "Help..." of the main program shows it when it lies
// beside the program as JovikHelp.html (run-demo.sh copies it there).
QString DemoHelpFile();

// Makes the demo in a temporary file beside the target and renames it into place at the end;
// raises EDemoData in the system's words when the target exists (without Vervang), a folder
// cannot be made or written, or a step fails. After a failure no new database is left.
TDemoResult MakeDemoDatabase(const TDemoOptions& Options);
