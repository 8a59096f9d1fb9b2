// Real zip files for the tests of the Word filler: written and read with libzip.
#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// Writes the entries (name, content) in order; a failure fails the test.
void WriteZip(const QString& FileName, const std::vector<std::pair<QByteArray, QByteArray>>& Entries);
// The content of one entry; empty when the file or the entry is missing.
QByteArray ReadEntry(const QString& FileName, const char* Name);
