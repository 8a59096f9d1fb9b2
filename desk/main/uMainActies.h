// The main window's actions without their screen: when each is enabled and visible, the
// forms that later subsystems bring (through factories), the desktop opener, the sibling
// programs' arguments, and the actions with data logic of their own (static archive,
// state insertion, merging persons).
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;
class TmodData;

// The department's workflow role that may reset processes.
inline constexpr int WFROLEINSTANTIE = 9;

// The first argument the management-information program needs to run at all; it guards
// against a start by hand, it is no secret.
inline constexpr const char* NervStartToken = "YolStart";
inline constexpr const char* NervProgram = "Nerv_ORA";
inline constexpr const char* PaperloomProgram = "Paperloom_ora";
inline constexpr const char* HelpFileName = "JovikHelp.html";
inline constexpr const char* WebsiteUrl = "https://www.korvelin.nl/";
inline constexpr const char* ProductUrl = "https://www.korvelin.nl/yolvarium/";
inline constexpr const char* UpdatesUrl = "https://www.korvelin.nl/downloads/";

// What the rules look at, taken once per pass.
struct TActieStaat {
    bool Admin = false;
    bool Inkijk = false; // view-only user (user type 2)
    bool Selectie = false;
    bool IsAanvraag = false; // the selected row's "IsAanvraag" column is "1"
    bool DebugMode = false;
    bool OntvangtFO = false; // the program receives outside requests
    bool Velmark = false;
    bool PaperloomAanwezig = false;
    bool WfRolInstantie = false; // the user's department holds WFROLEINSTANTIE
    // Settings of area 1.
    QString BronbestandenAlsGebruiker;
    QString AlleenBehInstantieAdm;
    QString AlleenBehStadsdeelAdm;
    QString AlleenBehSubjectsoortAdm;
    QString AlleenVegenAdm;
    QString AlleenVrijgevenAdm;
    QString SquitKoppelingAan;
    QString ToonAlleBedrijven;
    // The actions whose form has been set.
    QSet<QString> Formulieren;
};

struct TActieRegel {
    bool Visible = true;
    bool Enabled = true;
};

// The actions that have an update rule here, in menu order.
const QStringList& ActiesMetRegel();
// The actions that show a form of a later subsystem; each stays disabled until it is set.
const QStringList& ActiesMetFormulier();
// The rule of an action of ActiesMetRegel; any other is always visible and enabled.
TActieRegel ActieRegel(const QString& Action, const TActieStaat& Staat);
// The status text of an action whose form is not there yet.
QString FormulierOntbreektTekst();

// What a form is started with. Numbers are -1 when not known.
struct TActieContext {
    QWidget* Parent = nullptr;
    int SubjectID = -1;
    int BedrijfID = -1;
    int SubPersoonID = -1;
    int ProcesID = -1; // the row's "P" column
    int GebruikerID = -1;
    int GebiedID = 1;
    QString Soort; // the row's kind, lower-cased
    QString Naam;
    QList<int> PersoonIDs; // the duplicate sweep: the persons that carry one number
};
// A form shown modally; true when the user closed it with OK. For the duplicate sweep the
// answer is in Context's PersoonIDs: the first is the main person.
using TActieFormulier = std::function<bool(TActieContext& Context)>;

// Opens files, folders and web pages with the desktop's programs; tests put in their own.
class TDesktopOpener {
public:
    virtual ~TDesktopOpener() = default;
    virtual bool Open(const QUrl& Url);
};

// The input box: false when cancelled.
using TInvoerVraag = std::function<bool(const QString& Caption, const QString& Prompt, QString& Value)>;
bool QtInvoerVraag(const QString& Caption, const QString& Prompt, QString& Value);

// A subject's name as a menu caption: "&" shows as itself.
QString MenuTekst(const QString& Naam);

QStringList NervArguments(bool DoLog);
QStringList PaperloomArguments(int GebruikerID);

// The codes of the state-insertion answer: split at "&", each trimmed; two separators in a
// row give an empty code.
QStringList StateCodes(const QString& Answer);

// Inserts states for the subject from the codes (bound values). Errors (a code not found,
// more rows) go to Fout and the other codes go on. The process of the last edge's process
// type loses its states except those on start edges and gets one state per edge found, as
// one transaction. True when states were inserted.
bool InsertStates(TmodData& Data, int SubjectID, const QStringList& Codes,
                  const std::function<void(const QString&)>& Fout);

// Moves the subject to the static archive with a history entry on one of its processes;
// commits, or rolls back and raises.
void NaarStatischArchief(TmodData& Data, int SubjectID, const QString& GebruikerNaam);

// Merges every other person of Ids into Hoofd as one unit and commits; a failure rolls back
// and raises.
void VoegPersonenSamen(TmodData& Data, int Hoofd, const QList<int>& Ids);
