// The rights model: the kind of user, the status per program part (GEBRUIKERRECHTEN)
// and the area settings "alleen_..." that reserve operations for administrators. Screens
// ask it in their update rules and again when the operation runs.
#pragma once

#include <QString>
#include <QVariant>

class TmodDataParent;
class TmodYolIniFile;
class TOraBaseDatabase;

// GEBRUIKERTYPE: 1 administrator, 2 view-only ("inkijk"), 0 or NULL a normal user.
enum TGebruikerSoort { gsNormaal, gsBeheerder, gsInkijk };
TGebruikerSoort GebruikerSoort(const QVariant& GebruikerType);

// The current user as the login dialog identified it.
struct TGebruikerInfo {
    int ID = -1;
    QString Naam;
    QString InlogNaam;
    bool IsAdmin = false;
    bool IsInkijk = false;
    QString SpecInkijk;
    int AfdelingID = 0;
    QString UserInstellingen;
};

// The settings that reserve an operation for administrators.
enum TAlleenRegel {
    arBeheerInstantie,    // alleen_beh_instantie_adm: unless "nee"
    arBeheerStadsdeel,    // alleen_beh_stadsdeel_adm: unless "nee"
    arBeheerSubjectsoort, // alleen_beh_subjectsoort_adm: unless "nee"
    arVegen,              // alleen_vegen_adm: unless "nee"; never for view-only users
    arVrijgeven,          // alleen_vrijgeven_adm: when "ja"
    arDocVegen,           // alleen_doc_vegen_adm: when "ja"
    arVrgVegen,           // Alleen_vrg_vegen_adm: when "ja" (the subject's area)
    arLeges               // alleen_leges_adm: when "ja" (the subject's area)
};
QString AlleenInstellingNaam(TAlleenRegel Regel);
// Whether the value reserves the operation: the first four readings take an empty or
// missing value as reserved, the last four as open.
bool AlleenVoorBeheerder(TAlleenRegel Regel, const QString& Waarde);
bool AlleenVoorBeheerder(TmodYolIniFile& Ini, TOraBaseDatabase& Db, TAlleenRegel Regel, int GebiedID = 1);

// The user may do the guarded operation: administrators always; others when the setting
// does not reserve it (and, for arVegen, when they are not view-only).
bool MagAlleenRegel(const TGebruikerInfo& Gebruiker, TAlleenRegel Regel, const QString& Waarde);
bool MagAlleenRegel(const TGebruikerInfo& Gebruiker, TmodYolIniFile& Ini, TOraBaseDatabase& Db,
                    TAlleenRegel Regel, int GebiedID = 1);

// The status of the current user of the module on a program part: -1 none, 0 view, 1 full.
int GebruikerHasCode(TmodDataParent& Module, const QString& OnderdeelID);

// Changing data (edit, archive, delete and the like) is never for view-only users.
inline bool MagWijzigen(const TGebruikerInfo& Gebruiker)
{
    return Gebruiker.ID > 0 && !Gebruiker.IsInkijk;
}

// Choosing another user in the main window asks for the login dialog unless the current
// user is an administrator, or passwords are off and the chosen user is the process owner
// (with passwords off only the owner's own login enters without a password).
bool GebruikerWisselVraagtInlog(const TGebruikerInfo& Huidige, bool GebruikWachtwoord,
                                const QString& GekozenInlogNaam, const QString& ProcesEigenaar);
// Whether a login by that name needs the password to be right.
bool InlogVraagtWachtwoord(bool GebruikWachtwoord, const QString& InlogNaam, const QString& ProcesEigenaar);
