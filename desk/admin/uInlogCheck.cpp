// The login decisions: preselection and the check of name and password.
#include "desk/admin/uInlogCheck.h"

#include "common/qorlib.h"
#include "common/uOraBaseDatabase.h"
#include "common/uPasswordHash.h"
#include "desk/admin/uRechten.h"

#include <vector>

namespace {

// Names that differ only in case can give several rows; the ordering puts the lowest ID first. The
// final 0 is the result without a match and differs from the -1 that means "no user chosen yet".
int IDByInlogNaam(TOraBaseDatabase& Db, const QString& InlogNaam)
{
    return Db.GetInteger(
        QStringLiteral("SELECT GEBRUIKERID FROM GEBRUIKER WHERE lower(INLOGNAAM) = lower(:naam) "
                       "ORDER BY GEBRUIKERID"),
        {{QStringLiteral("naam"), InlogNaam}}, 0);
}

} // namespace

int PreselectInlogID(TOraBaseDatabase& Db, int CurrentID, const QStringList& Arguments,
                     const QString& ProcesEigenaar)
{
    int id = CurrentID;
    const QString argument = GetParamValueFrom(Arguments, QStringLiteral("gebruikersnaam"));
    // The argument overrides even a known current user. With CurrentID 7 and an unknown name the
    // result is 0, and because 0 is not -1 the process owner is not tried afterwards.
    if (!argument.isEmpty())
        id = IDByInlogNaam(Db, argument);
    if (id == -1)
        id = IDByInlogNaam(Db, ProcesEigenaar);
    return id;
}

int FindInlogGebruiker(TOraBaseDatabase& Db, const QString& Naam, const QString& Wachtwoord,
                       bool GebruikWachtwoord, const QString& ProcesEigenaar)
{
    struct TRow {
        int ID;
        QString InlogNaam;
        QString Paswoord;
    };
    // The rows are copied first so that the query is finished before the loop below updates the
    // same table and commits.
    std::vector<TRow> rows;
    {
        TQueryHandle q = Db.OpenQuery(
            QStringLiteral("SELECT GEBRUIKERID, INLOGNAAM, PASWOORD FROM GEBRUIKER ORDER BY GEBRUIKERID"));
        for (; !q->Eof(); q->Next())
            if (!q->Value(1).isNull())
                rows.push_back({q->Value(0).toInt(), q->Value(1).toString(), q->Value(2).toString()});
    }
    int found = -1;
    // The loop does not stop at a match: if users 3 and 8 share a login name and both accept the
    // password, 8 is returned.
    for (const TRow& row : rows) {
        // The second test keeps an empty typed name from matching a row whose login is empty.
        if (row.InlogNaam.compare(Naam, Qt::CaseInsensitive) != 0 || row.InlogNaam.isEmpty())
            continue;
        if (InlogVraagtWachtwoord(GebruikWachtwoord, row.InlogNaam, ProcesEigenaar)) {
            const TPasswordCheck check = CheckUserPassword(Wachtwoord, row.Paswoord);
            // A wrong password only skips this row; an earlier match stays in found.
            if (check == pcWrong)
                continue;
            // This happens for each matching row that still holds a plain password, even if a
            // later row becomes the result. A row accepted without a password check does not get
            // here, so its stored value stays.
            if (check == pcOkPlain) {
                Db.ExecuteSQLStatement(
                    QStringLiteral("UPDATE GEBRUIKER SET PASWOORD = :paswoord WHERE GEBRUIKERID = :id"),
                    {{QStringLiteral("paswoord"), HashUserPassword(Wachtwoord)},
                     {QStringLiteral("id"), row.ID}});
                Db.CommitRetaining();
            }
        }
        found = row.ID;
    }
    return found;
}
