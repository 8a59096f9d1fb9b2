// TmodData: a person's roles at a subject as the list of "product type=role" lines the person
// screens edit, and the period in which a person was involved with a subject.
#include "domain/dmData.h"

#include "common/Clock.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"

#include <QSet>

namespace {

// The product types an all-equal role is given to, in this order.
const int AllEqualTypes[] = {1, 3, 4, 9, 20, 22, 23, 24, 25, 26, 27, 30, 19};

// The product type stands left of "=", the role right of it. The other methods read the parts back
// with Names and ValueFromIndex, so this order must not change.
QString Line(int ProduktType, int Rol)
{
    return Format(QStringLiteral("%d=%d"), ProduktType, Rol);
}

} // namespace

// An empty product type or role in the table appears as 0 in the list.
// SchrijfVergunningRelatieLijst treats it the same way, so a list that is read and written back
// unchanged touches no rows.
void TmodData::LeesVergunningRelatieLijst(int PersoonID, int SubjectID, TStringList& AList)
{
    AList.Clear();
    TQueryHandle q =
        Db().OpenQuery(Format(QStringLiteral("select * from ROLPERSOON where persoonnr = %d and subjectnr = "
                                             "%d order by produkttypenr, rolnr"),
                              PersoonID, SubjectID));
    for (q->First(); !q->Eof(); q->Next())
        AList.Add(Line(GetFieldInteger(q->CurrentRecord(), QStringLiteral("PRODUKTTYPENR"), 0),
                       GetFieldInteger(q->CurrentRecord(), QStringLiteral("ROLNR"), 0)));
}

// Compares the wanted list with the stored roles and writes only the difference. Example: stored
// 1=3 and 3=4, wanted 1=3 and 5=2: the row 1=3 is left alone, 3=4 is deleted and 5=2 is added. An
// empty list removes all roles of this person at this subject.
void TmodData::SchrijfVergunningRelatieLijst(int PersoonID, int SubjectID, TStringList& AList,
                                             bool SaveToHistory)
{
    QList<QPair<int, int>> gewenst;
    // The whole list is turned into numbers before the first write.
    for (int i = 0; i < AList.Count(); ++i)
        gewenst.append({StrToInt(AList.Names(i)), StrToInt(AList.ValueFromIndex(i))});
    // Roles that stay keep their row and start date; only the others go, and only new ones come.
    QList<QPair<int, int>> huidig;
    {
        // The extra block ends the life of the query handle before the writes to the same table
        // begin.
        TQueryHandle q = Db().OpenQuery(
            Format(QStringLiteral(
                       "select produkttypenr, rolnr from rolpersoon where persoonnr = %d and subjectnr = %d"),
                   PersoonID, SubjectID));
        for (q->First(); !q->Eof(); q->Next())
            huidig.append({GetFieldInteger(q->CurrentRecord(), QStringLiteral("PRODUKTTYPENR"), 0),
                           GetFieldInteger(q->CurrentRecord(), QStringLiteral("ROLNR"), 0)});
    }
    // The coalesce mirrors the 0 that the reading above gives for null; a plain comparison would
    // never match a row with a null in it.
    const QString rol =
        QStringLiteral(" where persoonnr = %1 and subjectnr = %2 and coalesce(produkttypenr, 0) = %3 "
                       "and coalesce(rolnr, 0) = %4");
    AsOneUnit(QStringLiteral("jovik_schrijfrollen"), [&] {
        const int bedrijf = GetBedrijfIDFromSubjectID(SubjectID);
        const int subpersoon = GetSubPersoonIDFromSubjectID(SubjectID);
        QSet<QPair<int, int>> gedaan;
        for (const auto& r : huidig) {
            // One delete removes all rows with the same pair, and the history insert copies them
            // all. Handling a duplicate pair once is therefore enough.
            if (gewenst.contains(r) || gedaan.contains(r))
                continue;
            gedaan.insert(r);
            const QString waar = rol.arg(PersoonID).arg(SubjectID).arg(r.first).arg(r.second);
            // The history rows are selected from rolpersoon itself, so this has to run before the
            // delete. A missing company or person is stored as null, not as 0 or -1.
            if (SaveToHistory)
                Db().ExecuteSQLStatement(
                    QStringLiteral(
                        "insert into ges_rolpersoon (persoonnr, rolnr, produkttypenr, bedrijfnr, "
                        "subpersoonnr, startdd, einddd) select persoonnr, rolnr, produkttypenr, :bedrijf, "
                        ":subpersoon, startdd, :einde from rolpersoon") +
                        waar,
                    {{QStringLiteral("bedrijf"),
                      bedrijf > 0 ? QVariant(bedrijf) : QVariant(QMetaType::fromType<int>())},
                     {QStringLiteral("subpersoon"),
                      subpersoon > 0 ? QVariant(subpersoon) : QVariant(QMetaType::fromType<int>())},
                     {QStringLiteral("einde"), DateTimeToQDateTime(Now())}});
            Db().ExecuteSQLStatement(QStringLiteral("delete from rolpersoon") + waar);
        }
        for (const auto& r : gewenst)
            if (!huidig.contains(r)) {
                AddRolPersoon(r.second, PersoonID, r.first, SubjectID, Now());
                // Marks the pair as present, so that a line occurring twice in the wanted list is
                // added once.
                huidig.append(r);
            }
    });
}

// Removes the role for the current product type, or with AllEqual for every product type in the
// list. The loop runs backwards because a deletion shifts the later lines.
void TmodData::DeleteRol(int RolID, bool AllEqual, TStringList& AList)
{
    const QString rol = QString::number(RolID);
    const QString huidig = QString::number(Frame().CurrentProduktTypeID());
    for (int i = AList.Count() - 1; i >= 0; --i)
        if (AList.ValueFromIndex(i) == rol && (AllEqual || AList.Names(i) == huidig))
            AList.Delete(i);
}

// Product type 5 stands outside the equal roles: when it is current, only its own line is written,
// even with AllEqual. The same role is removed first, so repeated calls do not pile up duplicate
// lines.
void TmodData::InsertRol(int RolID, bool AllEqual, TStringList& AList)
{
    const int huidig = Frame().CurrentProduktTypeID();
    const bool allEqual = AllEqual && huidig != 5;
    DeleteRol(RolID, allEqual, AList);
    if (allEqual)
        for (int type : AllEqualTypes)
            AList.Add(Line(type, RolID));
    else
        AList.Add(Line(huidig, RolID));
}

// Rebuilds the roles from the choices on the screen: first the old lines go, then the role from
// RolNr is added, then one for each flag that is set. A person can so end up with several roles
// for one product type. AllEqual is passed on unchanged, as InsertRol makes the exception for type
// 5 itself.
void TmodData::UpdateRollenlist(int GebiedID, TStringList& AList, bool AllEqual, bool IsAanvrager,
                                bool IsContactpersoon, bool IsHouder, int RolNr)
{
    const int huidig = Frame().CurrentProduktTypeID();
    const bool allEqual = AllEqual && huidig != 5;
    const QString huidigText = QString::number(huidig);
    // With equal roles the lines of type 5 stay and all others go; otherwise only the lines of the
    // current product type go.
    for (int i = AList.Count() - 1; i >= 0; --i)
        if (allEqual ? AList.Names(i) != QLatin1String("5") : AList.Names(i) == huidigText)
            AList.Delete(i);
    switch (RolNr) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 11: InsertRol(RolNr, AllEqual, AList); break;
    case 7:
        // Under the old naming, role 7 is stored under a different number for some product types,
        // so InsertRol, which gives one number to all types, cannot be used. Types 1, 5 and 9 keep
        // 7, the group from 3 to 27 gets 4, and type 20 depends on a second setting.
        if (!Ini().InstellingIsJa(Db(), QStringLiteral("oude_naamgeving_ex"), GebiedID))
            InsertRol(RolNr, AllEqual, AList);
        else if (allEqual) {
            AList.Add(Line(1, 7));
            for (int type : {3, 4, 22, 23, 24, 25, 26, 27})
                AList.Add(Line(type, 4));
            AList.Add(Line(5, 7));
            AList.Add(Line(9, 7));
            AList.Add(Line(
                20, Ini().InstellingIsJa(Db(), QStringLiteral("oude_naamgeving_apv"), GebiedID) ? 4 : 7));
        } else
            AList.Add(Line(huidig, 7));
        break;
    // Other role numbers add nothing here; roles 0, 1 and 2 come from the flags below.
    default: break;
    }
    if (IsAanvrager)
        InsertRol(0, AllEqual, AList);
    if (IsContactpersoon)
        InsertRol(1, AllEqual, AList);
    if (IsHouder)
        InsertRol(2, AllEqual, AList);
}

// Combines the current roles with the history and takes one start and one end over both. A date
// the database returns as null comes out as 0, as do both dates when nothing is found. The result
// is true whenever the method returns; failures leave it as exceptions.
bool TmodData::GetBetrokkeneData(int SubjectID, int PersoonID, TDateTime& StartDD, TDateTime& EindDD)
{
    StartDD = 0;
    EindDD = 0;
    try {
        const QString huidig = Format(
            QStringLiteral(
                "select startdd, null as einddd from rolpersoon where subjectnr = %d and persoonnr = %d"),
            SubjectID, PersoonID);
        QString historie;
        const int subpersoon = GetSubPersoonIDFromSubjectID(SubjectID);
        // The history holds no subject number, so it is searched by the person or company behind
        // the subject. For a company, the ids of its ges_bedrijf rows count as well and are passed
        // through the helper table gtt_nr1.
        if (subpersoon > 0)
            historie = Format(QStringLiteral("subpersoonnr = %d"), subpersoon);
        else {
            const int bedrijf = GetBedrijfIDFromSubjectID(SubjectID);
            Db().ExecuteSQLStatement(Format(
                QStringLiteral(
                    "insert into gtt_nr1 (nr) select ges_bedrijfid from ges_bedrijf where bedrijfnr = %d"),
                bedrijf));
            historie = Format(QStringLiteral("%s or ges_bedrijfnr in (select nr from gtt_nr1)"),
                              Format(QStringLiteral("bedrijfnr = %d"), bedrijf));
        }
        const QString unie =
            Format(QStringLiteral("%s union select startdd, einddd from ges_rolpersoon where persoonnr = "
                                  "%d and (%s)"),
                   huidig, PersoonID, historie);
        // The subquery needs a name of its own on PostgreSQL.
        TQueryHandle q =
            Db().OpenQuery(Format(QStringLiteral("select %s, %s from (%s) betrokken"),
                                  SQLMinNullLow(QStringLiteral("startdd"), Db().DatabaseType()),
                                  SQLMaxNullHigh(QStringLiteral("einddd"), Db().DatabaseType()), unie));
        if (!q->IsEmpty()) {
            StartDD = q->Value(0).isNull() ? 0 : FieldValueToDateTime(q->Value(0));
            EindDD = q->Value(1).isNull() ? 0 : FieldValueToDateTime(q->Value(1));
        }
    } catch (...) {
        // The helper table must be emptied on failure too, or ids left in it could end up in a
        // later query that uses it. The query handle lives inside the try block, so it is gone
        // before either call of ClearGTTs.
        ClearGTTs();
        throw;
    }
    ClearGTTs();
    return true;
}
