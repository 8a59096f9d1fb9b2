// Fills the stand-in for the municipal address view (BSO_YOL_ADRES_OBJECT_VW) from an
// export of the address registry: a text file with a header line of column names.
#pragma once

#include <QString>

class TYolDatabase;

// Replaces the table's rows by those of the file, in one transaction, and answers how
// many were read. The file is UTF-8, fields separated by ";" (a field may be quoted with
// '"', a doubled '"' inside); the header names the view's columns in any order and case,
// ADRS_ID among them. Any fault (unreadable file, unknown column, a number that is none,
// a repeated ADRS_ID) raises ESchemaError naming the line, and the old rows stay.
int ImportAdresObjecten(TYolDatabase& ADatabase, const QString& AFileName);
