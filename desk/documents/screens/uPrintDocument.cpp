/*
 * Carries out one request for a standard document from start to end. Generate checks the request,
 * gives the form a new prints element and the subject's identifiers, and then has WriteSections
 * fill that element. The signals follow the same choice of sections: they are cleared, set for
 * this request, and cleared again once production has ended. The database transaction is split
 * around production, so that a failure there is rolled back without touching what was committed
 * before it.
 */
#include "desk/documents/screens/uPrintDocument.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "desk/documents/screens/uTekstProduktie.h"
#include "domain/dmData.h"
#include "domain/dmProcesControl.h"
#include "enginebinding/dmXmlMotorHelper.h"

#include <libxml/tree.h>

namespace {

// Ties a section to two signal names: Intern for a request without a process (FProcesID is -1),
// Proces for a request that belongs to one.
struct TSignal {
    TPrintableInfo Info;
    const char* Intern;
    const char* Proces;
};

// The section signals in the order they are set.
const TSignal SectionSignals[] = {
    {piNAW, "naw", "pd_naw"},
    {piBedrijfsEnRechtsvorm, "vormen", "pd_vormen"},
    {piKvK, "kvk", "pd_kvk"},
    {piBijzonderheden, "bijzonderheden", "pd_bijzonderheden"},
    {piBestuurders, "bestuurders", "pd_bestuurders"},
    {piOndernemers, "ondernemers", "pd_ondernemers"},
    {piLeidinggevenden, "leidinggevenden", "pd_leidinggevenden"},
    {piLokaliteiten, "lokaliteiten", "pd_lokaliteiten"},
    {piTerrassen, "terras", "pd_terras"},
    {piOpeningstijden, "openingstijden", "pd_openingstijden"},
    {piVergunningen, "vergunningen", "pd_vergunningen"},
    {piGeschiedenis, "geschiedenis", "pd_geschiedenis"},
};

// An Exception of the program carries its text as a QString; what() of any other exception is
// bytes and is read in the system's local encoding.
QString ErrorText(const std::exception& E)
{
    if (const auto* e = dynamic_cast<const Exception*>(&E))
        return e->Message();
    return QString::fromLocal8Bit(E.what());
}

} // namespace

// Runs from the first to the last value of TPrintableInfo, so those two must stay at the ends of
// the enum: a value placed after piBedrijfsEnRechtsvorm would be left out.
TPrintInfos AllPrintInfos()
{
    TPrintInfos all;
    for (int i = piBestuurders; i <= piBedrijfsEnRechtsvorm; ++i)
        all.Include(TPrintableInfo(i));
    return all;
}

TPrintDocument::TPrintDocument(TmodData& Data, TfrmTekstProduktie& Form) : FData(Data), FForm(Form) {}

void TPrintDocument::Generate()
{
    if (FSubjectID <= 0)
        throw Exception(QStringLiteral("PrintDocument heeft geen subjectid gekregen."));
    if (FDocument.isEmpty())
        throw Exception(QStringLiteral("PrintDocument heeft geen document gekregen."));

    // The new document is moved into the form, which owns it from then on. Sections of an earlier
    // request cannot end up in this one.
    TXmlDocPtr prints(xmlNewDoc(BAD_CAST "1.0"));
    xmlDocSetRootElement(prints.get(), xmlNewDocNode(prints.get(), nullptr, BAD_CAST "prints", nullptr));
    FForm.SetXMLInfo(std::move(prints));
    FForm.SetGebruikerID(FData.Gebruikernummer());
    FForm.SetProcesID(FProcesID);
    FForm.SetBedrijfID(FData.GetBedrijfIDFromSubjectID(FSubjectID));
    FForm.SetSubjectID(FSubjectID);
    FForm.SetHuidigGebied(FData.GetGebiedID(FSubjectID));
    FForm.SetSubPersoonID(FData.GetSubPersoonIDFromSubjectID(FSubjectID));
    FForm.SetStartedMRUFilename(FStartedMRUFilename);
    FForm.SetDoSave(FDoSave);

    WriteSections();
    // Signals left by an earlier run are cleared first; otherwise pieces of the template could
    // appear for sections this request did not pick.
    RemoveSignals();
    AddSignals();

    bool produced = false;
    try {
        // The rollback after a failed production goes back no further than this commit.
        FData.Db().CommitRetaining();
        FForm.GenerateDocument(FDocument);
        produced = true;
    } catch (const std::exception& e) {
        UserInteraction().MessageDlg(QStringLiteral("Programma zei: \r") + ErrorText(e), mtError, {mbOK});
        UserInteraction().MessageDlg(
            QStringLiteral("Helaas kon het document niet gemaakt worden, het programma gaat desondanks door"),
            mtError, {mbOK});
    }
    // A produced letter keeps its record and number; only a failed run is undone.
    if (produced)
        FData.Db().CommitRetaining();
    else
        FData.Db().RollbackRetaining();
    // Reached after success and after a caught failure alike. It has to follow the rollback, which
    // would otherwise undo whatever the removal changed in the database.
    RemoveSignals();
    FData.Db().CommitRetaining();
}

void TPrintDocument::WriteSections()
{
    TmodXmlMotorHelper helper(nullptr, &FData.Db(), &FData);
    helper.SetConcatTussenVoegsel(true);
    // Switches the setting off again when the method is left, also when one of the writers throws.
    // It is declared after helper and so is destroyed before it.
    struct TOff {
        TmodXmlMotorHelper& H;
        ~TOff() { H.SetConcatTussenVoegsel(false); }
    } off{helper};
    helper.SetSubjectID(FSubjectID);
    helper.SetProcesID(FProcesID);
    xmlNodePtr node = FForm.XMLInfo();
    // piNAW, piKvK, piBijzonderheden and piBedrijfsEnRechtsvorm write nothing here; they work only
    // through the signals of AddSignals.
    const TPrintInfos& p = FPrintInfos;
    if (p.Contains(piAlleBestuurders))
        helper.XmlWriteAlleBestuurders(node, true);
    if (p.Contains(piRechtspersonen))
        helper.XmlWriteRechtspersonen(node, true);
    if (p.Contains(piOndernemers))
        helper.XmlWriteOndernemers(node, true);
    if (p.Contains(piLeidinggevenden))
        helper.XmlWriteLeidinggevenden(node, true);
    if (p.Contains(piNietOperationeleLeidinggevenden))
        helper.XmlWriteNietOperationeleLeidinggevenden(node, true);
    if (p.Contains(piOpeningstijden))
        for (const char* name : {"openingstijden", "openingstijden1", "openingstijden2"})
            helper.XmlWriteOpeningstijden(node, QLatin1String(name));
    if (p.Contains(piLokaliteiten))
        helper.XMlWriteLokaliteit(node);
    if (p.Contains(piTerrassen))
        helper.XmlWriteTerras(node);
    if (p.Contains(piBestuurders))
        helper.XmlWriteBestuurders(node, false);
    if (p.Contains(piBestuurdersNietLeidinggevende))
        helper.XmlWriteBestuurdersNietLeidinggevende(node, false);
    if (p.Contains(piVergunningen))
        helper.XmlWriteVergunningen(node);
    if (p.Contains(piGeschiedenis))
        helper.XmlWriteGeschiedenis(node, true);
    // The caller's print data takes the place of the sections written above and is not merged with
    // them. It is copied in depth, so the caller keeps its own tree. node belongs to the replaced
    // document and must not be used after this.
    if (FXMLInfo) {
        TXmlDocPtr own(xmlNewDoc(BAD_CAST "1.0"));
        xmlDocSetRootElement(own.get(), xmlDocCopyNode(FXMLInfo, own.get(), 1));
        FForm.SetXMLInfo(std::move(own));
    }
}

void TPrintDocument::AddSignals()
{
    TmodProcesControl& control = FData.ProcesControl();
    const bool intern = FProcesID == -1;
    const int vorm = FData.GetRechtsvormNR(FData.GetBedrijfIDFromSubjectID(FSubjectID));
    // Legal forms 2 and 3 count as a natural person, all others as a legal person. With form 3 and
    // piKvK picked, process 57 gets pd_natpersoon and pd_kvk, while a request without a process
    // gets natuurlijkpersoon and kvk on -1.
    const bool natuurlijk = vorm == 2 || vorm == 3;
    if (intern)
        control.AddSignal(-1,
                          natuurlijk ? QStringLiteral("natuurlijkpersoon") : QStringLiteral("rechtspersoon"));
    else
        control.AddSignal(FProcesID,
                          natuurlijk ? QStringLiteral("pd_natpersoon") : QStringLiteral("pd_rechtspersoon"));
    for (const TSignal& s : SectionSignals)
        if (FPrintInfos.Contains(s.Info))
            control.AddSignal(FProcesID, QLatin1String(intern ? s.Intern : s.Proces));
}

// Without a process one call with ALL_FLAGS clears the lot. A real process may have other signals,
// so there only the names AddSignals can set are removed, whether or not their section was picked
// this time.
void TPrintDocument::RemoveSignals()
{
    TmodProcesControl& control = FData.ProcesControl();
    if (FProcesID == -1) {
        control.RemoveSignal(-1, QStringLiteral("ALL_FLAGS"));
        return;
    }
    control.RemoveSignal(FProcesID, QStringLiteral("pd_rechtspersoon"));
    control.RemoveSignal(FProcesID, QStringLiteral("pd_natpersoon"));
    for (const TSignal& s : SectionSignals)
        control.RemoveSignal(FProcesID, QLatin1String(s.Proces));
}
