// The readable description of every table, key and sequence of the system, as one text
// for both backends; uSchema turns it into the schema model.
#pragma once

// The description text; its format is explained at the top of uSchemaTables.cpp.
const char* SchemaTablesText();
