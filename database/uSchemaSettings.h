// The settings tree delivered with a new database: the groups and settings the programs
// look up, with their defaults. Every setting also gets its value for area 1.
#pragma once

#include <QString>
#include <vector>

struct TSchemaSetting {
    int InstellingID;
    const char* Naam;
    int PapaID; // -1 for a root row
    const char* TypeWaarde;
    const char* Waarde;
    const char* Beschrijving;
};

// Groups first, then settings; ids below 10000 so that the computed area keys
// (area * 10000 + setting) never meet.
const std::vector<TSchemaSetting>& SchemaSettings();

// The GEBIEDINSTID the settings screen computes for an area's value.
inline int GebiedInstID(int gebiedID, int instellingID)
{
    return gebiedID * 10000 + instellingID;
}
