// TmodPersoonLib: role names and the role descriptions of persons and history persons.
#include "domain/dmPersoonLib.h"

#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/uLog.h"
#include "domain/dmDataParent.h"

namespace {

// Starts at the first row on each call, so the roles can be tested in whatever order the caller
// needs. The search moves the dataset's cursor: a hit leaves it on the matching row, a miss at the
// end.
bool HasRol(TOraQuery& ADataSet, int RolNr)
{
    for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next())
        if (FindFieldInteger(ADataSet.CurrentRecord(), QStringLiteral("ROLNR")) == RolNr)
            return true;
    return false;
}

// The value of a column of the current row; 0 when the column is missing or NULL.
int IntOrZero(const TOraQuery& ADataSet, const QString& Field)
{
    return FindFieldInteger(ADataSet.CurrentRecord(), Field);
}

} // namespace

TmodPersoonLib::TmodPersoonLib(QObject* AOwner, TmodDataParent& ADataParent)
    : QObject(AOwner), FDataParent(ADataParent)
{}

void TmodPersoonLib::DataModuleCreate()
{
    // Dropping the flag makes the next role lookup read the naming settings again.
    FOudeNaamgevingCached = false;
}

TOraBaseDatabase& TmodPersoonLib::Db() const
{
    return FDataParent.Db();
}

void TmodPersoonLib::ReadOudeNaamgeving(int GebiedID)
{
    // Read once for the first area asked, then kept for the module's life.
    if (FOudeNaamgevingCached)
        return;
    TmodYolIniFile& ini = FDataParent.Ini();
    FOudeNaamgevingExploitatie = ini.InstellingIsJa(Db(), QStringLiteral("oude_naamgeving_ex"), GebiedID);
    FOudeNaamgevingAPV = ini.InstellingIsJa(Db(), QStringLiteral("oude_naamgeving_apv"), GebiedID);
    FOudeNaamgevingAanwezigheid = ini.InstellingIsJa(Db(), QStringLiteral("oude_naamgeving_aw"), GebiedID);
    // Set last, so a read that throws leaves the flag off and the next call tries again.
    FOudeNaamgevingCached = true;
}

// Gives the name for one role number. Roles 3, 4, 5 and 7 also depend on the old-naming setting
// and the product type, role 6 on the product type alone. Numbers without a case, such as 10, get
// the default text.
QString TmodPersoonLib::TranslateRol(int RolNr, int ProduktTypeNR, int GebiedID)
{
    ReadOudeNaamgeving(GebiedID);
    const bool oud = FOudeNaamgevingExploitatie;
    const int p = ProduktTypeNR;
    switch (RolNr) {
    case 0: return QStringLiteral("aanvrager");
    case 1: return QStringLiteral("contactpersoon");
    case 2: return QStringLiteral("houder");
    case 3:
        // Product types 1 and 5 keep this name even with old naming on. With it on, type 20 gives
        // "Organisator" and type 9 "Exploitant, beheerder"; with it off, both give "Ondernemer".
        if (!oud || p == 1 || p == 5)
            return QStringLiteral("Ondernemer");
        return p == 20 || p == 22 ? QStringLiteral("Organisator") : QStringLiteral("Exploitant, beheerder");
    case 4:
        return !oud || p == 1 || p == 5 ? QStringLiteral("Bestuurder, leidinggevend")
                                        : QStringLiteral("Exploitant, beheerder");
    case 5:
        return !oud || p == 1 ? QStringLiteral("Leidinggevende, niet zijnde ondernemer of bestuurslid")
                              : QStringLiteral("Beheerder");
    case 6: return p == 9 ? QStringLiteral("Leidinggevende") : QStringLiteral("Bedrijfsleider");
    case 7:
        if (!oud || p == 1 || p == 5)
            return QStringLiteral("Bestuurder, geen leidinggevende");
        return p == 9 || p == 22 ? QStringLiteral("Organisator")
                                 : QStringLiteral("Exploitant, geen beheerder");
    case 8: return QStringLiteral("Bestuurder, stille vennoot");
    case 9: return QStringLiteral("Bestuurder, heeft gevolmachtigd");
    case 11: return QStringLiteral("Niet operationeel leidinggevende");
    default: return QStringLiteral("Geen directe rol");
    }
}

// Builds one main role and then appends the side roles. With old naming off, rows 1 and 3 give
// "Ondernemer, contactpersoon"; an empty dataset gives just "Geen directe rol". The dataset's
// cursor is moved.
QString TmodPersoonLib::TranslateRol(TOraQuery& ADataSet, int GebiedID, int ProduktTypeNR, int VolmachtNR)
{
    Log().AddLog(ltDebug,
                 Format(QStringLiteral("TmodPersoonLib.TranslateRol(ADataSet; GebiedID: %d; ProduktTypeNR: "
                                       "%d; VolmachtNR: %d)"),
                        GebiedID, ProduktTypeNR, VolmachtNR));
    QString result = QStringLiteral("Geen directe rol");
    // The order is a ranking: each hit overwrites the one before, so the last match wins. A person
    // with roles 6 and 4 is described by 4, and role 8 beats the other roles in this list.
    for (int rol : {6, 3, 4, 5, 7, 11, 8})
        if (HasRol(ADataSet, rol))
            result = TranslateRol(rol, ProduktTypeNR, GebiedID);
    // Tested after the loop, so role 9 replaces whatever main role was found there.
    if (HasRol(ADataSet, 9)) {
        result = TranslateRol(9, ProduktTypeNR, GebiedID);
        // A NULL holder reads as 0: no holder, like -1.
        if (VolmachtNR > 0)
            result += QStringLiteral(" aan ") + FDataParent.GetPersoonNaam(VolmachtNR, QString(), false);
    }
    // These roles are appended and never replace the main role, so someone with only role 0
    // becomes "Geen directe rol, aanvrager".
    for (int rol : {0, 1, 2})
        if (HasRol(ADataSet, rol))
            result += QStringLiteral(", ") + TranslateRol(rol, ProduktTypeNR, GebiedID);
    Log().AddLog(ltDebug, QStringLiteral("  Result: ") + result);
    return result;
}

QString TmodPersoonLib::GetPersoonBeschrijving(int PersoonNR, int SubjectNR, int GebiedID, int ProduktTypeNR,
                                               int VolmachtNr, int Ges_Bedrijfnr)
{
    Log().AddLog(ltDebug,
                 Format(QStringLiteral("TmodPersoonLib.GetPersoonBeschrijving(PersoonNR: %d; SubjectNR: %d; "
                                       "GebiedID: %d; ProduktTypeNR: %d; VolmachtNr: %d; Ges_Bedrijfnr: "
                                       "%d): String;"),
                        PersoonNR, SubjectNR, GebiedID, ProduktTypeNR, VolmachtNr, Ges_Bedrijfnr));
    // A Ges_Bedrijfnr of -1 selects the live roles of the subject. Any other value, 0 included,
    // selects the history roles of that company, and SubjectNR then plays no part.
    const QString sql =
        Ges_Bedrijfnr == -1
            ? Format(
                  QStringLiteral("select rolnr from rolpersoon where persoonnr = %d and subjectnr = %d and "
                                 "produkttypenr = %d"),
                  PersoonNR, SubjectNR, ProduktTypeNR)
            : Format(QStringLiteral(
                         "select rolnr from ges_rolpersoon where persoonnr = %d and ges_bedrijfnr = %d "
                         "and produkttypenr = %d"),
                     PersoonNR, Ges_Bedrijfnr, ProduktTypeNR);
    TQueryHandle q = Db().OpenQuery(sql);
    return TranslateRol(*q, GebiedID, ProduktTypeNR, VolmachtNr);
}

QString TmodPersoonLib::GetPersoonBeschrijving(const TOraQuery& ADataSet, int SubjectNR, int GebiedID,
                                               int ProduktTypeNR, int Ges_Bedrijfnr)
{
    // The roles come from a query of their own, so the caller's dataset stays on its row and can
    // be walked on afterwards.
    return GetPersoonBeschrijving(IntOrZero(ADataSet, QStringLiteral("PERSOONID")), SubjectNR, GebiedID,
                                  ProduktTypeNR, IntOrZero(ADataSet, QStringLiteral("VOLMACHTNR")),
                                  Ges_Bedrijfnr);
}

QString TmodPersoonLib::GetPersoonBeschrijvingWillekeurigProdukt(int SubjectNr, int PersoonNr,
                                                                 bool IncludeProdBeschrijving)
{
    // Sorted so that the lowest product type comes first; -1 is the fallback when the person has
    // no role at this subject.
    const int produkttype =
        Db().GetInteger(Format(QStringLiteral("select produkttypenr from rolpersoon where "
                                              "subjectnr = %d and persoonnr = %d order by "
                                              "produkttypenr"),
                               SubjectNr, PersoonNr),
                        -1);
    // The area is fixed at 1 and the live roles are read. Without a holder number, role 9 is shown
    // without the name of the person who received the mandate.
    QString result = GetPersoonBeschrijving(PersoonNr, SubjectNr, 1, produkttype, -1, -1);
    if (IncludeProdBeschrijving)
        result = Format(QStringLiteral("%s (%s)"), result, FDataParent.GetProduktType(produkttype));
    return result;
}

QString TmodPersoonLib::GetHistoryPersoonBeschrijving(const TOraQuery& ADataSet, int GesBedrijfNR,
                                                      int GebiedID, int ProduktTypeNR)
{
    int persoon = IntOrZero(ADataSet, QStringLiteral("GES_PERSOONID"));
    // A missing, NULL or non-positive GES_PERSOONID falls back to PERSOONID.
    if (persoon <= 0)
        persoon = IntOrZero(ADataSet, QStringLiteral("PERSOONID"));
    // Counts the roles of the whole company, not of this person. Only a company without role rows
    // takes the flag columns; a person without roles in a company that has them ends as "Geen
    // directe rol".
    if (Db().GetInteger(
            Format(QStringLiteral("select count(persoonnr) from ges_rolpersoon where ges_bedrijfnr = %d"),
                   GesBedrijfNR),
            0) == 0)
        return GetPersoonBeschrijvingOudeManier(GesBedrijfNR, persoon);
    TQueryHandle q =
        Db().OpenQuery(Format(QStringLiteral("select rolnr from ges_rolpersoon where persoonnr = %d and "
                                             "ges_bedrijfnr = %d and produkttypenr = %d"),
                              persoon, GesBedrijfNR, ProduktTypeNR));
    return TranslateRol(*q, GebiedID, ProduktTypeNR, IntOrZero(ADataSet, QStringLiteral("VOLMACHTNR")));
}

// Describes the person from the flag columns of GES_PERSOON. The tests run in order and the first
// match returns, so ISONDERNEMER outranks the other flags. An unknown person gives an empty
// string.
QString TmodPersoonLib::GetPersoonBeschrijvingOudeManier(int GesBedrijfNr, int GesPersoonNr)
{
    TQueryHandle q = Db().OpenQuery(
        Format(QStringLiteral("SELECT * FROM GES_PERSOON WHERE GES_BEDRIJFNR = %d AND GES_PERSOONID = %d"),
               GesBedrijfNr, GesPersoonNr));
    if (q->IsEmpty())
        return QString();
    const QSqlRecord* r = q->CurrentRecord();
    // Only the value 1 sets a flag; NULL or a missing column counts as off.
    const auto flag = [r](const char* name) { return FindFieldInteger(r, QString::fromLatin1(name)) == 1; };
    const int volmacht = FindFieldInteger(r, QStringLiteral("VOLMACHTNR"));
    // A lambda, so the name is looked up only in the branches that print it.
    const auto holder = [&] { return FDataParent.GetPersoonNaam(volmacht, QString(), false); };
    if (flag("ISONDERNEMER"))
        return QStringLiteral("Ondernemer");
    if (flag("ISALLEENLEIDING"))
        return QStringLiteral("Leidinggevende, niet zijnde ondernemer of bestuurslid");
    if (flag("ISBESTUURDER")) {
        // Here -99 marks a silent partner and is not a person number, so it must be tested before
        // the branch that looks up the holder's name.
        if (volmacht == -99)
            return QStringLiteral("Bestuurder, stille vennoot");
        if (flag("HEEFTGEVOLMACHTIGD"))
            return QStringLiteral("Bestuurder, heeft gevolmachtigd aan ") + holder();
        return QStringLiteral("Bestuurder, leidinggevend");
    }
    // Reached only when ISBESTUURDER is off. Without ISBEST_GLEID no board role is left, and the
    // person is described as a volunteer.
    if (!flag("ISBEST_GLEID"))
        return QStringLiteral("Vrijwilliger");
    // Same order as above: the -99 marker comes before the name lookup.
    if (volmacht == -99)
        return QStringLiteral("Bestuurder, stille vennoot");
    if (flag("HEEFTGEVOLMACHTIGD"))
        return QStringLiteral("Bestuurder, niet leidinggevend, heeft gevolmachtigd aan ") + holder();
    return QStringLiteral("Bestuurder, niet leidinggevend");
}
