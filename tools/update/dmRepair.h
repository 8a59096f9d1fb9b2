// The update tool's repair run.
#pragma once

#include "tools/update/dmDatabase.h"

class TmodRepair : public TObject {
public:
    explicit TmodRepair(TmodDatabase& ADatabase) : FDatabase(ADatabase) {}
    // Gives the subpersons of the subjects with a case of product type 19 the kind
    // "overlastgevende persoon", inside the caller's transaction.
    void Repair();

private:
    TmodDatabase& FDatabase;
};
