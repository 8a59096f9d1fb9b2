// The rights model: user kinds, program-part statuses and the "alleen_" settings.
#include "desk/admin/uRechten.h"

#include "common/dmYOLIniFile.h"
#include "domain/dmDataParent.h"

// Anything but 1 or 2 becomes a normal user, including NULL, 5 or text that is no number (toInt
// gives 0), so an unexpected value never grants administrator rights.
TGebruikerSoort GebruikerSoort(const QVariant& GebruikerType)
{
    if (GebruikerType.isNull())
        return gsNormaal;
    switch (GebruikerType.toInt()) {
    case 1: return gsBeheerder;
    case 2: return gsInkijk;
    default: return gsNormaal;
    }
}

// The names are passed to the settings lookup exactly as spelled here, including the capital in
// the one for arVrgVegen.
QString AlleenInstellingNaam(TAlleenRegel Regel)
{
    switch (Regel) {
    case arBeheerInstantie: return QStringLiteral("alleen_beh_instantie_adm");
    case arBeheerStadsdeel: return QStringLiteral("alleen_beh_stadsdeel_adm");
    case arBeheerSubjectsoort: return QStringLiteral("alleen_beh_subjectsoort_adm");
    case arVegen: return QStringLiteral("alleen_vegen_adm");
    case arVrijgeven: return QStringLiteral("alleen_vrijgeven_adm");
    case arDocVegen: return QStringLiteral("alleen_doc_vegen_adm");
    case arVrgVegen: return QStringLiteral("Alleen_vrg_vegen_adm");
    case arLeges: return QStringLiteral("alleen_leges_adm");
    }
    // Reached only with a value outside the enumeration; leaving out a default lets compilers warn
    // when a new rule has no name.
    return {};
}

// The comparison is exact and case-sensitive. For arVegen "nee" opens the operation but "Nee" or
// an empty value reserves it; for arLeges only "ja" reserves it, so "Ja" leaves it open.
bool AlleenVoorBeheerder(TAlleenRegel Regel, const QString& Waarde)
{
    switch (Regel) {
    case arBeheerInstantie:
    case arBeheerStadsdeel:
    case arBeheerSubjectsoort:
    case arVegen: return Waarde != QLatin1String("nee");
    // A rule added to the enumeration lands here and is open until its setting says "ja", unless
    // it is listed above.
    default: return Waarde == QLatin1String("ja");
    }
}

bool AlleenVoorBeheerder(TmodYolIniFile& Ini, TOraBaseDatabase& Db, TAlleenRegel Regel, int GebiedID)
{
    return AlleenVoorBeheerder(Regel, Ini.InstellingByName(Db, AlleenInstellingNaam(Regel), GebiedID));
}

bool MagAlleenRegel(const TGebruikerInfo& Gebruiker, TAlleenRegel Regel, const QString& Waarde)
{
    // This stands before the administrator test, so view-only refuses arVegen whatever IsAdmin
    // says. For the other rules a view-only user is judged like a normal one; MagWijzigen is the
    // separate check for changes.
    if (Regel == arVegen && Gebruiker.IsInkijk)
        return false;
    return Gebruiker.IsAdmin || !AlleenVoorBeheerder(Regel, Waarde);
}

bool MagAlleenRegel(const TGebruikerInfo& Gebruiker, TmodYolIniFile& Ini, TOraBaseDatabase& Db,
                    TAlleenRegel Regel, int GebiedID)
{
    return MagAlleenRegel(Gebruiker, Regel, Ini.InstellingByName(Db, AlleenInstellingNaam(Regel), GebiedID));
}

int GebruikerHasCode(TmodDataParent& Module, const QString& OnderdeelID)
{
    return Module.GebruikerHasCode(OnderdeelID);
}

// With passwords off and process owner "piet", the login "PIET" needs no password but "jan" does.
// The dialog uses this to show the field and FindInlogGebruiker to enforce the check, so both
// follow one rule.
bool InlogVraagtWachtwoord(bool GebruikWachtwoord, const QString& InlogNaam, const QString& ProcesEigenaar)
{
    return GebruikWachtwoord || InlogNaam.compare(ProcesEigenaar, Qt::CaseInsensitive) != 0;
}

bool GebruikerWisselVraagtInlog(const TGebruikerInfo& Huidige, bool GebruikWachtwoord,
                                const QString& GekozenInlogNaam, const QString& ProcesEigenaar)
{
    // The administrator exemption looks at the user who is leaving, not at the one chosen.
    if (Huidige.IsAdmin)
        return false;
    return InlogVraagtWachtwoord(GebruikWachtwoord, GekozenInlogNaam, ProcesEigenaar);
}
