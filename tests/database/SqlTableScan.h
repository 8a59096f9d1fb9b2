// Finds the tables that the SQL templates in C++ sources name after FROM, JOIN, INTO and
// UPDATE, so a test can hold them against the schema. Only string literals that read as
// SQL are looked at; placeholders (%s, %1, :name) and subqueries are passed over.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct TSqlTableUse {
    QString File;
    int Line = 0;
    QString Table;     // as written
    QString Statement; // the literal it was found in
};

// The string literals of a C++ source, adjacent literals joined, with the line each starts on.
std::vector<std::pair<int, QString>> SourceStringLiterals(const QString& source);

// True when a literal reads as an SQL statement or a FROM clause of one.
bool LooksLikeSql(const QString& text);

// The table names a statement reads or writes.
QStringList SqlTableNames(const QString& statement);

// Every table use in the .cpp and .h files under root, skipping the folders named.
std::vector<TSqlTableUse> ScanSqlTables(const QString& root, const QStringList& skipFolders);
