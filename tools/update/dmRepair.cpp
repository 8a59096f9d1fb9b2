/*
 * Passes the tool's database on to one shared routine in jovupdate.
 */
#include "tools/update/dmRepair.h"

#include "tools/update/dmData.h"

void TmodRepair::Repair()
{
    jovupdate::ZetOverlastgevendePersonen(FDatabase, {});
}
