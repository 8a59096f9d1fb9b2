// What the login dialog decides, without the dialog: which user the dialog preselects
// and which user a typed name and password identify.
#pragma once

#include <QString>
#include <QStringList>

class TOraBaseDatabase;

// The user the dialog preselects: the "gebruikersnaam" argument when it is given (0 when no
// login name matches), else, only when CurrentID is -1, the process owner's login (0 when
// none matches); otherwise CurrentID. Names compare without regard to case.
int PreselectInlogID(TOraBaseDatabase& Db, int CurrentID, const QStringList& Arguments,
                     const QString& ProcesEigenaar);

// The GEBRUIKERID of the last row whose login name matches Naam (without regard to case)
// and whose password checks, or -1. With passwords off only the process owner's own login
// is taken without its password. A matching old plain password is replaced by its hash form
// at once (committed).
int FindInlogGebruiker(TOraBaseDatabase& Db, const QString& Naam, const QString& Wachtwoord,
                       bool GebruikWachtwoord, const QString& ProcesEigenaar);
