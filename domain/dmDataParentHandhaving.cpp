// By-law modules and the look-ups of the enforcement orders that the engine's permit and
// enforcement kinds use.
#include "common/Exception.h"
#include "common/qorlib.h"
#include "domain/dmDataParent.h"

// Finds the module by name without regard to case, or adds it and answers the new number. When
// several rows share a name, the lowest APVMODULEID wins. Emptying the name cache is enough to
// refresh it, because CacheLookup reloads a list that has no lines.
int TmodDataParent::GetModuleIDFromAPVNaam(const QString& APVNaam)
{
    QorAssert(!APVNaam.isEmpty(), QStringLiteral("APVNaam is leeg"));
    const int found =
        Db().GetInteger(QStringLiteral("SELECT APVMODULEID FROM APVMODULE WHERE LOWER(NAAM) = :naam ORDER BY "
                                       "APVMODULEID"),
                        {{QStringLiteral("naam"), APVNaam.toLower()}}, -1);
    // -1 is the default handed to the query, so it stands for "no such module" and leads on to the
    // insert.
    if (found != -1)
        return found;
    const int id = Db().GetAnyID(QStringLiteral("GEN_APVMODULEID"));
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("INSERT INTO APVMODULE (APVMODULEID, NAAM) VALUES (%d, :naam)"), id),
        {{QStringLiteral("naam"), APVNaam.left(255)}});
    // The cache of module names would not know the new one.
    if (FAPVModuleCachelist)
        FAPVModuleCachelist->Clear();
    return id;
}

// Several violations can carry the same order number; the sort makes the lowest OVERTREDINGID the
// answer. -1 means that none refers to the order.
int TmodDataParent::GetOvertredingIDFromLodID(int LodID)
{
    return Db().GetIntegerFmt(
        QStringLiteral(
            "SELECT OVERTREDINGID FROM OVERTREDING WHERE LODWANGSOMNR = %d ORDER BY OVERTREDINGID"),
        {LodID}, -1);
}

int TmodDataParent::GetOvertredingIDFromLobID(int LobID)
{
    return Db().GetIntegerFmt(
        QStringLiteral(
            "SELECT OVERTREDINGID FROM OVERTREDING WHERE LOBESTUURSDWANGNR = %d ORDER BY OVERTREDINGID"),
        {LobID}, -1);
}

// The area is always part of the filter, while -1 for either other argument leaves that condition
// out. With (-1, 2, 5) the query asks for GEBIEDNR = 5 AND VOLGNUMMER = 2, whatever the CONSTNUM.
TQueryHandle TmodDataParent::ActivateHandHavingDef(int SoortConstatering, int ConstateringVolgNummer,
                                                   int GebiedNR)
{
    QString sql = Format(QStringLiteral("SELECT * FROM HANDHDEF WHERE GEBIEDNR = %d"), GebiedNR);
    if (SoortConstatering != -1)
        sql += Format(QStringLiteral(" AND CONSTNUM = %d"), SoortConstatering);
    if (ConstateringVolgNummer != -1)
        sql += Format(QStringLiteral(" AND VOLGNUMMER = %d"), ConstateringVolgNummer);
    return Db().OpenQuery(sql + QStringLiteral(" ORDER BY HANDHDEFID"));
}
