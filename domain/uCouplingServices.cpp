/*
 * Gives the couplings their behaviour for an installation where nothing is connected, and holds
 * the one set of services that callers share. A caller takes the set from CouplingServices() and
 * calls through one of its pointers, so a derived client put there takes over without a change at
 * the caller. Corsa and Squit XO raise, because a document that was not delivered must not look
 * delivered. Closing or updating a case in the case store reports success, and the other methods
 * do nothing or give an empty, false or -1 answer. ResetCouplingServices() puts these defaults
 * back.
 */
#include "domain/uCouplingServices.h"

#include "common/Exception.h"

QStringList TDocumentMetadata::Gettext() const
{
    // Three lines are constants and six append a field as it stands, so an empty field still
    // yields its line. With Kenmerk "A1" the eighth line is "poststuk.kenmerk=A1", without it
    // "poststuk.kenmerk=". Keep the order when changing a line.
    return {QStringLiteral("Poststuk.Soort_ext=H"),
            QStringLiteral("relatie=") + Relatie,
            QStringLiteral("poststuk.onderwerp=") + Onderwerp,
            QStringLiteral("poststuk.inhoud1=") + Inhoud,
            QStringLiteral("poststuk.srt_plts_id=P"),
            QStringLiteral("poststuk.v_plaats_id=.ARCHIEF"),
            QStringLiteral("poststuk.dat_poststuk=") + Datum,
            QStringLiteral("poststuk.kenmerk=") + Kenmerk,
            QStringLiteral("poststuk.pers_id=") + Gebruiker};
}

QString TCorsaDienst::AddToCorsa(TmodDataParent& Data, int GebiedID, int SubjectID, const QString& Bestand,
                                 const TDocumentMetadata& Metadata, const QString& VolgNummer)
{
    (void)Data;
    (void)GebiedID;
    (void)SubjectID;
    (void)Bestand;
    (void)Metadata;
    (void)VolgNummer;
    // Raising, rather than returning an empty identifier, keeps a caller from recording a document
    // as archived under no number.
    throw Exception(QStringLiteral("Er is geen koppeling met Corsa"));
}

QString TCorsaDienst::AddToCorsaZaak(TmodDataParent& Data, int GebiedID, int SubjectID, int ZaakID,
                                     const TDocumentMetadata& Metadata, const QString& VolgNummer,
                                     const QString& Bestand)
{
    (void)ZaakID;
    // The call is virtual, so a client that overrides just AddToCorsa receives case documents too.
    // ZaakID is not passed on; a client that needs the case must override this method as well.
    // Bestand is the last argument here but the fourth there.
    return AddToCorsa(Data, GebiedID, SubjectID, Bestand, Metadata, VolgNummer);
}

QString TCorsaDienst::GetNewDocID(TmodDataParent& Data, int GebiedID)
{
    (void)Data;
    (void)GebiedID;
    throw Exception(QStringLiteral("Er is geen koppeling met Corsa om een documentnummer op te vragen."));
}

void TSquitXODienst::PutDocument(int GebiedID, const QString& Bestand, const QString& ZaakNummer,
                                 const QString& Omschrijving, const QString& Kenmerk,
                                 const QString& Gebruiker)
{
    (void)GebiedID;
    (void)Bestand;
    (void)ZaakNummer;
    (void)Omschrijving;
    (void)Kenmerk;
    (void)Gebruiker;
    // The method returns nothing, so the exception is the caller's sign that the document did not
    // go out.
    throw Exception(QStringLiteral("Er is geen koppeling met Squit XO"));
}

bool TZakenmagazijnDienst::SluitZaak(int ZaakID, TDateTime Einddatum)
{
    (void)ZaakID;
    (void)Einddatum;
    // False would read as a refusal by the store and could hold up closing a case that exists just
    // locally.
    return true;
}

QString TZakenmagazijnDienst::NieuwZaaknummer(const QString& Zaaktype, int Jaar, int Maand)
{
    (void)Zaaktype;
    (void)Jaar;
    (void)Maand;
    return {};
}

bool TZakenmagazijnDienst::UpdateZaak(const QString& ExternKey, const QString& Statuscode,
                                      TDateTime GeplandeEinddatum)
{
    (void)ExternKey;
    (void)Statuscode;
    (void)GeplandeEinddatum;
    return true;
}

bool TZsDmsDienst::CreeerZaak(int GebiedID, int ZaakID, QString& ExternZaaknummer)
{
    (void)GebiedID;
    (void)ZaakID;
    // Cleared so that a number left in the caller's variable by an earlier case cannot be taken
    // for this one's.
    ExternZaaknummer.clear();
    return false;
}

void TZsDmsDienst::UpdateZaak(int GebiedID, int ZaakID, const QString& Resultaat, TDateTime EindTermijn,
                              TDateTime Einddatum)
{
    (void)GebiedID;
    (void)ZaakID;
    (void)Resultaat;
    (void)EindTermijn;
    (void)Einddatum;
}

void TZsDmsDienst::UpdateZaakXml(int GebiedID, int ZaakID, const QString& UpdateXML)
{
    (void)GebiedID;
    (void)ZaakID;
    (void)UpdateXML;
}

void TZsDmsDienst::ZaakOpschorten(int GebiedID, int ZaakID, int Opschorting, const QString& Reden,
                                  TDateTime EindTermijn)
{
    (void)GebiedID;
    (void)ZaakID;
    (void)Opschorting;
    (void)Reden;
    (void)EindTermijn;
}

void TZsDmsDienst::ActualiseerZaakstatus(int GebiedID, int ZaakID, const QString& Statuscode,
                                         const QString& MedewerkerID)
{
    (void)GebiedID;
    (void)ZaakID;
    (void)Statuscode;
    (void)MedewerkerID;
}

void TStUFbgDienst::CheckAndUpdatePersoonAbonnement(const QString& SleutelYol, const QString& SleutelGBA,
                                                    int Gebied, bool UitGbaV, const QString& FunctieAdresGbaV)
{
    (void)SleutelYol;
    (void)SleutelGBA;
    (void)Gebied;
    (void)UitGbaV;
    (void)FunctieAdresGbaV;
}

void TStUFbgDienst::PersoonAbonnementOpzeggen(const QString& Bsn)
{
    (void)Bsn;
}

bool TStUFbgDienst::HeeftAbonnement(const QString& Bsn, bool& Bevestigd)
{
    (void)Bsn;
    // Set as well as returning false, so a caller that reads it without testing the result finds a
    // defined value.
    Bevestigd = false;
    return false;
}

bool TStUFbgDienst::GetPersoon(const QString& Bsn, int Gebied, QString& PersoonXML, QString& Fout)
{
    (void)Bsn;
    (void)Gebied;
    // Both outputs are emptied, so nothing from an earlier person remains. False with an empty
    // Fout means that no person came back and no reason is known.
    PersoonXML.clear();
    Fout.clear();
    return false;
}

void TStUFbgDienst::VerwerkAbonnementenUpdates() {}

void TStUFbgDienst::DoStUFbgUpdate(bool RegardlessOfPriorChecks, bool RetryFailed)
{
    (void)RegardlessOfPriorChecks;
    (void)RetryFailed;
}

bool TStUFbgDienst::NieuweOverledenenGemeld()
{
    return false;
}

bool TStUFbgDienst::SubjectGewijzigd(int SubjectId)
{
    (void)SubjectId;
    return false;
}

void TStUFbgDienst::LogOnverwerkteKennisgevingen() {}

void TStUFbgDienst::SetKennisgevingOverlijdenAkkoord(int KennisgevingNr, int GebruikerId)
{
    (void)KennisgevingNr;
    (void)GebruikerId;
}

void TStUFbgDienst::SetWijzigingenSubjectAkkoord(int SubjectId, int GebruikerId)
{
    (void)SubjectId;
    (void)GebruikerId;
}

void TEDocsDienst::MoveAllToDms(int SubjectID)
{
    (void)SubjectID;
}

QString TEDocsDienst::GetFile(int SubjectId, const QString& ExternID, const QString& FileName)
{
    (void)SubjectId;
    (void)ExternID;
    (void)FileName;
    return {};
}

TCouplingServices& CouplingServices()
{
    // Built on the first call, so code that runs during static initialisation also gets a complete
    // set. C++ guards that construction against concurrent first calls, but not later replacement
    // of the members.
    static TCouplingServices services;
    return services;
}

void ResetCouplingServices()
{
    // Assigns into the existing object, so references to the set stay valid while all seven
    // pointers change. A replaced client lives on until the last copy of its shared pointer is
    // gone.
    CouplingServices() = TCouplingServices{};
}

std::vector<TVerseonVerzoekRij> TVerseonDienst::Verzoeken(int GebiedID)
{
    (void)GebiedID;
    return {};
}

int TVerseonDienst::OpenZaak(int GebiedID, const QString& Bestand, int& SubjectID, int& ProcesID, int& ZaakID)
{
    (void)GebiedID;
    (void)Bestand;
    (void)SubjectID;
    (void)ProcesID;
    (void)ZaakID;
    // The three ids keep what the caller put in them, so test the result for -1 before using them.
    return -1;
}

void TVerseonDienst::CloseZaak(int GebiedID, int ProcesID, int ZaakID)
{
    (void)GebiedID;
    (void)ProcesID;
    (void)ZaakID;
}
