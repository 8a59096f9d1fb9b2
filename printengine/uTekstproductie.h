// The print engine's template filler: turns a source template (RTF, or plain text for a
// mail) into the finished text by string work on the whole text: conditional pieces, loops
// over records of the print data, inserted pieces from other files, and finally every data
// tag replaced by the tag translator's value. No widgets: progress and status go through
// the small interfaces below.
#pragma once

#include "common/Exception.h"
#include "common/StringList.h"
#include "common/qorxmllib.h"
#include "desk/documents/uMailVenster.h"
#include "desk/documents/uTekstTranslator.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TmodDataParent;
class TmodProcesControl;
class TLibreOffice;
class QPrinter;

QOR_DECLARE_EXCEPTION(ETekstproductie, Exception)

// The message of an exception (its own text for ours).
QString MessageOf(const std::exception& E);

// A progress bar as the filler drives it; the window hands in its bars.
class TVoortgang {
public:
    virtual ~TVoortgang() = default;
    virtual int Maximum() const = 0;
    virtual void SetMaximum(int Value) = 0;
    virtual void SetPosition(int Value) = 0;
    virtual void StepIt() = 0;
};

using TStatusEvent = std::function<void(const QString& Text)>;

// The user's choices of the output; the default answers without a user (a letter, the
// standard variant). The print engine's window installs the dialogs.
class TUitvoerKeuzes {
public:
    virtual ~TUitvoerKeuzes() = default;
    // "Brief of e-mail?": true after "E-mail".
    virtual bool VraagMail() { return false; }
    // The list "selecteer een document" of Lines (the first "Standaard", preselected):
    // the chosen line's index, -1 when cancelled.
    virtual int KiesVariant(const QStringList& Lines)
    {
        Q_UNUSED(Lines);
        return 0;
    }
};
TUitvoerKeuzes& UitvoerKeuzes();
// Null puts the default back.
void SetUitvoerKeuzes(std::shared_ptr<TUitvoerKeuzes> Value);

// The printer a print goes to; by default the system's default printer (none raises).
using TPrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
void SetPrinterFactory(TPrinterFactory Factory);

// The text between the tags "<usedot>" and "</usedot>" of a template text: the second pair
// when the start tag occurs twice, else the first; empty without both tags.
QString UseDotIn(const QString& Text);

// The piece kinds of InsertPiece.
enum TPieceKind { pkHeader, pkFooter, pkFooter2, pkFooter3, pkImport };

// The body part of an RTF text: from the first "\pard" at group depth 1 to the file's last
// "}". With TrimFrom (a 0-based position, -1 for none) the codes from there up to the first
// text are removed (RemoveRtfPrefix). Empty when there is no body.
QString GetTekstPartFromRtf(const QString& Rtf, qsizetype TrimFrom = -1);
// Removes the RTF codes from Position up to the first real text; a difference of opened and
// closed groups in the removed stretch is put back as braces.
QString RemoveRtfPrefix(const QString& Text, qsizetype Position);
// Inserts Piece into Text at Position; inside a group opened by "{\" the group is closed
// before the piece and opened again after it.
QString InsertWithRTFCode(const QString& Piece, const QString& Text, qsizetype Position);
// The number of "{" minus the number of "}".
int CheckAccolades(const QString& Text);
// A value in RTF's safe form: "\", "{" and "}" escaped, "<" and ">" as hex escapes (so no
// later step reads a tag in a value), characters outside Windows-1252 as "\uN?", and every
// line feed "\par ".
QString RtfValue(const QString& Value);
// "//prints/" + Path in the print data: the first element at the path below a prints element.
xmlNodePtr FindPrintsElement(xmlDocPtr Doc, const QString& Path);
// Template lines of a word processor that broke one line in two are joined again.
void JoinBrokenLines(QStringList& Lines);

class TTekstproductie : public TTekstContext {
public:
    TTekstproductie(TmodDataParent& Data, TmodProcesControl& ProcesControl);
    ~TTekstproductie() override;
    TTekstproductie(const TTekstproductie&) = delete;
    TTekstproductie& operator=(const TTekstproductie&) = delete;

    // --- Production --------------------------------------------------------------------
    // Fills and saves the document; answers Fill's result (false: the template did not load,
    // nothing was made). Any failure raises "genereren document niet gelukt, de foutmelding
    // is : " + CR + its message.
    bool GenerateDocument(const QString& Document, const QString& ExtraBeschrijving);
    // Placeholders in place of values, saved as the target with ".rtf"; answers false after
    // logging a failure.
    bool GenerateDocumentDryRun(const QString& Document);
    bool Fill(const QString& Bron = QString(), const QString& Doel = QString());
    void FillDryRun();
    // The letter's source and target: the template's ".rtf" in its folder (or the setting
    // bronbestanden), the target in ForceDoelDir or the subject's folder, named after the
    // template + "_" + today as yyyymmdd, made unique.
    void MaakNamenBestanden(const QString& Bron, bool AskMail, const QString& ForceDoelDir);
    QString SelectVariant(const QString& Path);
    QString ReadUseDot(const QString& Path);

    // --- Output ------------------------------------------------------------------------
    void OutputStep();
    void ProduceViaWord();
    void ConvertToWordFormat();
    void OpenInWord(const QString& FileName, bool QuitAfter);
    // Opens the document for the user; a document that does not open is said in a box.
    void OpenForUser(const QString& FileName);
    // Makes WordFile's RTF twin (same name, ".rtf") with LibreOffice.
    void ConvertWordToRtf(const QString& WordFile);
    // The three custom properties into the "docProps/custom.xml" of Package (DocumentName
    // itself when empty), which must be a DOCX package.
    void RunMacro(const QString& DocumentName, const QString& Package = QString());
    TLibreOffice& LibreOffice();
    void SetLibreOffice(std::unique_ptr<TLibreOffice> Value);

    // --- Registration in the dossier ---------------------------------------------------
    void RegisterDocument(const QString& Document, const QString& ExtraBeschrijving);
    void CheckLinks();
    void PutInCorsa(const QString& Document, const QString& Beschrijving, QString& ExternID, QString& MD5);
    QString PutInSquitXO(const QString& DocumentNummer, const QString& ZaakNummer,
                         const QString& Beschrijving);

    // --- Multi-document list -----------------------------------------------------------
    void AddDocMultiple(const QString& CombinedFileName);
    bool HasDocMultiple() const { return FDocMultiple.Count() > 0; }
    // The value stored for the file name without folder and extension, lower-cased.
    QString HasDocMultiple(const QString& FileName) const;

    // --- The steps of the pipeline on the working text -----------------------------------
    // Raises for a missing template; false (logged) when it exists but cannot be read.
    bool LoadTemplate();
    void CleanTagRtf();
    void StripTables();
    void StripUseDot();
    void DeleteInvalidPiece();
    bool IsValidCondition(const QString& Name);
    void ReplaceHeaderFooter();
    void InsertPiece(const QString& Name, TPieceKind Kind);
    bool ProcessLoop();
    void ProcessLoop2(xmlNodePtr OuterRecord);
    void ReplaceTags(bool Placeholders);
    const QString& Text() const { return FText; }
    void SetText(const QString& Value) { FText = Value; }
    bool IsJustText() const { return FIsJustText; }
    void SetIsJustText(bool Value) { FIsJustText = Value; }

    // --- Properties ----------------------------------------------------------------------
    int SubjectID() const { return FSubjectID; }
    void SetSubjectID(int V) { FSubjectID = V; }
    int BedrijfID() const { return FBedrijfID; }
    void SetBedrijfID(int V) { FBedrijfID = V; }
    int SubPersoonID() const { return FSubPersoonID; }
    void SetSubPersoonID(int V) { FSubPersoonID = V; }
    int ProcesID() const { return FProcesID; }
    void SetProcesID(int V) { FProcesID = V; }
    int GebruikerID() const { return FGebruikerID; }
    void SetGebruikerID(int V) { FGebruikerID = V; }
    int HuidigGebied() const { return FHuidigGebied; }
    void SetHuidigGebied(int V) { FHuidigGebied = V; }
    int Produkttypenr() const { return FProdukttypenr; }
    void SetProdukttypenr(int V) { FProdukttypenr = V; }
    int ZaakNr() const { return FZaakNr; }
    void SetZaakNr(int V) { FZaakNr = V; }
    const QString& StartedMRUFilename() const { return FStartedMRUFilename; }
    void SetStartedMRUFilename(const QString& V) { FStartedMRUFilename = V; }
    const QString& BronDocument() const { return FBronDocument; }
    void SetBronDocument(const QString& V) { FBronDocument = V; }
    const QString& DoelDocument() const { return FDoelDocument; }
    void SetDoelDocument(const QString& V) { FDoelDocument = V; }
    const QString& UsedDotFile() const { return FUsedDotFile; }
    void SetUsedDotFile(const QString& V) { FUsedDotFile = V; }
    // The print data; the filler owns it. LinkDoc is the first linkdoc element in it.
    xmlDocPtr XMLInfo() const { return FXMLInfo.get(); }
    void SetXMLInfo(TXmlDocPtr V);
    xmlNodePtr LinkDoc() const { return FLinkDoc; }
    bool DoSave() const { return FDoSave; }
    void SetDoSave(bool V) { FDoSave = V; }
    bool DoPrint() const { return FDoPrint; }
    void SetDoPrint(bool V) { FDoPrint = V; }
    bool DontOpen() const { return FDontOpen; }
    void SetDontOpen(bool V) { FDontOpen = V; }
    void SetProgressBar(TVoortgang* V) { FProgressBar = V; }
    void SetPgbWord(TVoortgang* V) { FPgbWord = V; }
    void SetOnUpdateStatus(TStatusEvent V) { FOnUpdateStatus = std::move(V); }

    // --- TTekstContext -------------------------------------------------------------------
    QString TemplatePath() const override { return FBronDocument; }
    QString DocumentNummer() const override { return FCorsaVolgNummer; }
    void SetDocumentNummer(const QString& Value) override { FCorsaVolgNummer = Value; }
    // The area's Corsa archive while corsa_koppeling is "ja", else none.
    TCorsaDocumentNummers* CorsaKoppeling() const override;

private:
    void UpdateStatus(const QString& Text);
    void Step();
    QString Instelling(const QString& Naam);
    QString PieceFolder();
    bool LocalCondition(const QString& Name);
    void FixAccolades(qsizetype Start, qsizetype& End, QString& LoopText);
    QString LoopValue(const QString& Field, const QString& Value, bool Outer);
    QString VerstopLand();
    void SaveText(const QString& FileName);
    bool NietHierOpenen();
    QString WordExt();
    void DeleteTempFile(const QString& FileName);

    TmodDataParent& FData;
    TmodProcesControl& FProcesControl;
    int FBedrijfID = -1;
    int FSubjectID = -1;
    int FSubPersoonID = -1;
    int FProcesID = -1;
    int FZaakNr = -1;
    int FProdukttypenr = -1;
    int FGebruikerID = 0;
    int FHuidigGebied = 1;
    QString FBronDocument;
    QString FDoelDocument;
    QString FStartedMRUFilename;
    QString FCorsaVolgNummer;
    std::unique_ptr<TCorsaDocumentNummers> FCorsaNummers;
    bool FDoSave = true;
    bool FDoPrint = false;
    bool FDontOpen = false;
    bool FIsJustText = false;
    TStringList FDocMultiple;
    TXmlDocPtr FXMLInfo;
    xmlNodePtr FLinkDoc = nullptr;
    QString FUsedDotFile;
    QString FText; // the working text
    TStatusEvent FOnUpdateStatus;
    TVoortgang* FProgressBar = nullptr;
    TVoortgang* FPgbWord = nullptr;
    QString FVerstopLand;
    bool FVerstopLandGelezen = false;
    std::unique_ptr<TLibreOffice> FLibreOffice;
};
