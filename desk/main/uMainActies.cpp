// The main window's action rules and the actions' data logic.
#include "desk/main/uMainActies.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/SysUtils.h"
#include "common/qordblib.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "domain/dmData.h"

#include "platform/uDesktopOpener.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QLineEdit>
#include <map>

namespace {

// Only the exact lower-case text counts. A setting that is empty or holds another text is neither
// ja nor nee, so it matters which test a rule uses: !Nee lets such a setting pass, Nee and Ja do
// not.
bool Ja(const QString& Waarde)
{
    return Waarde == QLatin1String("ja");
}
bool Nee(const QString& Waarde)
{
    return Waarde == QLatin1String("nee");
}

using TRegelFn = TActieRegel (*)(const TActieStaat&);

// The first value of a rule says whether the action shows, the second whether it can be used. This
// one keeps the action in view and only switches its use.
TActieRegel Enabled(bool Value)
{
    return {true, Value};
}
// A hidden action keeps its enabled value true here, so a rule that wants it both hidden and
// disabled has to set the two values itself.
TActieRegel Visible(bool Value)
{
    return {Value, true};
}

// Changing a subject: a selection and no view-only user.
bool Wijzigen(const TActieStaat& S)
{
    return S.Selectie && !S.Inkijk;
}
// Needs the right to change, plus either the setting on "nee" or an administrator. With an empty
// setting only administrators pass, and an administrator who is also view-only does not.
bool Vegen(const TActieStaat& S)
{
    return Wijzigen(S) && (Nee(S.AlleenVegenAdm) || S.Admin);
}

// The rules by action name, built once at the first call. The lambdas capture nothing, because
// TRegelFn is a plain function pointer; what a rule needs has to come in through TActieStaat.
// Names are compared with case, so AcAfdrukkenStatus must keep its capital, and of two entries
// with one name only the first would be used.
const std::vector<std::pair<QString, TRegelFn>>& Regels()
{
    static const std::vector<std::pair<QString, TRegelFn>> regels = {
        {QStringLiteral("acOpenMapBronbestanden"),
         [](const TActieStaat& S) {
             // An administrator passes even as a view-only user. For other users who are not
             // view-only, the setting blocks the action only when it is "nee"; an empty one leaves
             // it open.
             return Enabled(S.Admin || (!S.Inkijk && !Nee(S.BronbestandenAlsGebruiker)));
         }},
        {QStringLiteral("acNerv"), [](const TActieStaat& S) { return Enabled(!S.Inkijk); }},
        {QStringLiteral("acPaperloom"),
         [](const TActieStaat& S) {
             // Two separate answers: without Paperloom the action is out of view, and with it a
             // view-only user sees it disabled.
             return TActieRegel{S.PaperloomAanwezig, !S.Inkijk};
         }},
        {QStringLiteral("acFailedFoRequests"),
         [](const TActieStaat& S) { return Visible(S.Admin && S.OntvangtFO); }},
        {QStringLiteral("acGebruikers"), [](const TActieStaat& S) { return Visible(S.Admin); }},
        {QStringLiteral("acInstanties"),
         [](const TActieStaat& S) { return Visible(Nee(S.AlleenBehInstantieAdm) || S.Admin); }},
        {QStringLiteral("acGebied"),
         [](const TActieStaat& S) { return Enabled(Nee(S.AlleenBehStadsdeelAdm) || S.Admin); }},
        {QStringLiteral("acStadsdeel"),
         [](const TActieStaat& S) { return Enabled(Nee(S.AlleenBehStadsdeelAdm) || S.Admin); }},
        {QStringLiteral("acSubjectSoort"),
         [](const TActieStaat& S) { return Enabled(Nee(S.AlleenBehSubjectsoortAdm) || S.Admin); }},
        {QStringLiteral("acInstellingen"), [](const TActieStaat& S) { return Visible(S.Admin); }},
        {QStringLiteral("acAfdrukkenDocument"), [](const TActieStaat&) { return TActieRegel{}; }},
        {QStringLiteral("acExporteerXML"), [](const TActieStaat&) { return TActieRegel{}; }},
        {QStringLiteral("acInsertState"), [](const TActieStaat& S) { return Visible(S.DebugMode); }},
        // Debug mode shows tools that change data without checks: administrators only.
        {QStringLiteral("acDebugMode"),
         [](const TActieStaat& S) {
             // With debug mode on, a user who is no administrator still sees the action, but
             // disabled.
             return TActieRegel{S.DebugMode, S.Admin};
         }},
        {QStringLiteral("acDoStUFbgUpdate"), [](const TActieStaat& S) { return Visible(S.DebugMode); }},
        {QStringLiteral("acExterneBinnenkomst"), [](const TActieStaat& S) { return Visible(S.OntvangtFO); }},
        {QStringLiteral("acAfdrukkenHuidigeLijst"), [](const TActieStaat&) { return TActieRegel{}; }},
        {QStringLiteral("acSynchronizeSquitXO"),
         [](const TActieStaat& S) { return Visible(Ja(S.SquitKoppelingAan)); }},
        {QStringLiteral("acShowAlleBedrijven"),
         [](const TActieStaat& S) {
             // Both values follow the setting, so with anything but "ja" the action is hidden and
             // disabled as well.
             return TActieRegel{Ja(S.ToonAlleBedrijven), Ja(S.ToonAlleBedrijven)};
         }},
        {QStringLiteral("acBedrijfOpen"), [](const TActieStaat& S) { return Enabled(S.Selectie); }},
        {QStringLiteral("acToevoegen"),
         [](const TActieStaat& S) { return Enabled(!S.Inkijk && !Ja(S.SquitKoppelingAan)); }},
        {QStringLiteral("acToevoegenPersoon"),
         [](const TActieStaat& S) { return Enabled(!S.Inkijk && !Ja(S.SquitKoppelingAan)); }},
        {QStringLiteral("acAanpassen"), [](const TActieStaat& S) { return Enabled(Wijzigen(S)); }},
        {QStringLiteral("acVerwijderen"), [](const TActieStaat& S) { return Enabled(Vegen(S)); }},
        {QStringLiteral("acVerplaatsNaarPrullenbak"), [](const TActieStaat& S) { return Enabled(Vegen(S)); }},
        // Releasing another user's lock changes data: not for view-only users.
        {QStringLiteral("acUnlock"),
         [](const TActieStaat& S) {
             // Here the restriction has to be switched on: only "ja" keeps the release for
             // administrators, and an empty setting leaves it open to others who may change the
             // subject. Vegen treats an empty setting the other way round.
             return Enabled(Wijzigen(S) && !(Ja(S.AlleenVrijgevenAdm) && !S.Admin));
         }},
        {QStringLiteral("acAanvraagInformatieBevestigen"),
         [](const TActieStaat& S) { return Enabled(Wijzigen(S) && S.IsAanvraag); }},
        {QStringLiteral("acAanvraagInformatieVerwijderen"),
         [](const TActieStaat& S) { return Enabled(Wijzigen(S) && S.IsAanvraag); }},
        {QStringLiteral("acReset"),
         [](const TActieStaat& S) { return Enabled(Wijzigen(S) && S.WfRolInstantie); }},
        {QStringLiteral("acWijzigInterneBetrokkenen"),
         [](const TActieStaat& S) { return Enabled(!S.Inkijk); }},
        {QStringLiteral("acStartAanvraag"), [](const TActieStaat& S) { return Enabled(S.Velmark); }},
        {QStringLiteral("mnuStartAanvraag"), [](const TActieStaat& S) { return Enabled(S.Velmark); }},
        {QStringLiteral("acZoeken"), [](const TActieStaat&) { return TActieRegel{}; }},
        {QStringLiteral("acOverzicht"), [](const TActieStaat& S) { return Enabled(S.Selectie); }},
        {QStringLiteral("acPrullenbak"), [](const TActieStaat&) { return TActieRegel{}; }},
        {QStringLiteral("AcAfdrukkenStatus"), [](const TActieStaat& S) { return Enabled(S.Selectie); }},
        {QStringLiteral("acInformatieAfdrukken"), [](const TActieStaat&) { return TActieRegel{}; }},
        {QStringLiteral("acEvenementenKalender"), [](const TActieStaat&) { return TActieRegel{}; }},
        {QStringLiteral("acUpgradeAanwVerg"), [](const TActieStaat& S) { return Visible(!S.Inkijk); }},
        {QStringLiteral("acAanmakenTapOntheffing"), [](const TActieStaat& S) { return Enabled(S.Selectie); }},
        {QStringLiteral("acRekenhulp"), [](const TActieStaat&) { return TActieRegel{}; }},
        // A merge deletes a person: not for view-only users.
        {QStringLiteral("acPersonenSamenvoegen"), [](const TActieStaat& S) { return Enabled(!S.Inkijk); }},
        {QStringLiteral("acZoekPersonen"), [](const TActieStaat&) { return TActieRegel{}; }},
        {QStringLiteral("acInfo"), [](const TActieStaat&) { return TActieRegel{}; }},
    };
    return regels;
}

} // namespace

// Taken from the rule table itself and in its order, so a new rule appears here without a second
// edit.
const QStringList& ActiesMetRegel()
{
    static const QStringList names = [] {
        QStringList l;
        for (const auto& r : Regels())
            l << r.first;
        return l;
    }();
    return names;
}

// The actions that need a form: ActieRegel disables them as long as the state's Formulieren lacks
// it. An action with a new screen has to be added here as well as to the rules, or a missing form
// would leave it enabled.
const QStringList& ActiesMetFormulier()
{
    static const QStringList names = {
        QStringLiteral("acFailedFoRequests"),
        QStringLiteral("acGebruikers"),
        QStringLiteral("acInstanties"),
        QStringLiteral("acGebied"),
        QStringLiteral("acStadsdeel"),
        QStringLiteral("acSubjectSoort"),
        QStringLiteral("acInstellingen"),
        QStringLiteral("acAfdrukkenDocument"),
        QStringLiteral("acExporteerXML"),
        QStringLiteral("acAfdrukkenHuidigeLijst"),
        QStringLiteral("acSynchronizeSquitXO"),
        QStringLiteral("acToevoegen"),
        QStringLiteral("acToevoegenPersoon"),
        QStringLiteral("acAanpassen"),
        QStringLiteral("acWijzigInterneBetrokkenen"),
        QStringLiteral("acStartAanvraag"),
        QStringLiteral("mnuStartAanvraag"),
        QStringLiteral("acZoeken"),
        QStringLiteral("acOverzicht"),
        QStringLiteral("acPrullenbak"),
        QStringLiteral("AcAfdrukkenStatus"),
        QStringLiteral("acInformatieAfdrukken"),
        QStringLiteral("acEvenementenKalender"),
        QStringLiteral("acUpgradeAanwVerg"),
        QStringLiteral("acAanmakenTapOntheffing"),
        QStringLiteral("acRekenhulp"),
        QStringLiteral("acPersonenSamenvoegen"),
        QStringLiteral("acZoekPersonen"),
        QStringLiteral("acInfo"),
    };
    return names;
}

// Finds the rule by name, lets it judge the state and then applies the form check. A name without
// a rule gets a default TActieRegel and no form check.
TActieRegel ActieRegel(const QString& Action, const TActieStaat& Staat)
{
    for (const auto& [name, regel] : Regels())
        if (name == Action) {
            TActieRegel r = regel(Staat);
            // The list menu's "Start aanvraag" shows the form of "Start aanvraag" in the menu.
            const QString form =
                Action == QLatin1String("mnuStartAanvraag") ? QStringLiteral("acStartAanvraag") : Action;
            // The form check can only take away. For an administrator acGebied without its form
            // stays visible but is disabled, and with the form present a refusal by the rule still
            // stands.
            if (ActiesMetFormulier().contains(Action) && !Staat.Formulieren.contains(form))
                r.Enabled = false;
            return r;
        }
    return {};
}

QString FormulierOntbreektTekst()
{
    return QStringLiteral("Dit scherm is in deze versie nog niet beschikbaar.");
}

bool TDesktopOpener::Open(const QUrl& Url)
{
    // A local file goes only to a program the desktop has for its type.
    return Url.isLocalFile() ? OpenDocument(Url.toLocalFile()) : QDesktopServices::openUrl(Url);
}

// Value goes in as the proposed text and comes out as the answer. On cancel it keeps its old text
// and the result is false, so a confirmed empty answer can be told from a cancel.
bool QtInvoerVraag(const QString& Caption, const QString& Prompt, QString& Value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, Caption, Prompt, QLineEdit::Normal, Value, &ok);
    if (ok)
        Value = text;
    return ok;
}

// Qt takes a single "&" in a menu text as the mark of a shortcut letter, so "Eten & drinken" has
// to go in as "Eten && drinken" to show its sign. The copy is there because replace changes the
// string it is called on.
QString MenuTekst(const QString& Naam)
{
    QString t = Naam;
    return t.replace(u'&', QStringLiteral("&&"));
}

// The start token comes first with or without logging; DoLog follows it when asked for.
QStringList NervArguments(bool DoLog)
{
    QStringList args{QString::fromLatin1(NervStartToken)};
    if (DoLog)
        args << QStringLiteral("DoLog");
    return args;
}

QStringList PaperloomArguments(int GebruikerID)
{
    return {QString::number(GebruikerID)};
}

// "A1 & B2" gives A1 and B2. Empty parts stay: "A1&" gives A1 and an empty code, which
// InsertStates looks up like the others.
QStringList StateCodes(const QString& Answer)
{
    QStringList codes = Answer.split(u'&');
    for (QString& c : codes)
        c = c.trimmed();
    return codes;
}

// Replaces states of the subject's process by those of the given edge codes. The lookups come
// before the first change, so a false result, for no usable code or no process, means that nothing
// was written. An error while writing is raised again after the rollback.
bool InsertStates(TmodData& Data, int SubjectID, const QStringList& Codes,
                  const std::function<void(const QString&)>& Fout)
{
    TOraBaseDatabase& db = Data.Db();
    QList<int> edges;
    int procestype = -1;
    for (const QString& code : Codes) {
        TQueryHandle q =
            db.OpenQuery(QStringLiteral("select edgeid, procestypenr from edge where code = :code"),
                         {{QStringLiteral("code"), code}});
        // A code counts only when it names exactly one edge. For none or several, Fout is told and
        // the loop goes on, so the remaining codes are still used.
        if (q->RecordCount() == 1) {
            edges << q->Value(0).toInt();
            // The last code found sets the process type, so the codes of one call have to belong
            // to the same type: the process is looked up by this one number.
            procestype = q->Value(1).toInt();
        } else if (q->RecordCount() > 1)
            Fout(QStringLiteral("Meerdere tupels gevonden (interne fout)"));
        else
            Fout(Format(QStringLiteral("De code (%s) is niet gevonden"), code));
    }
    if (edges.isEmpty())
        return false;
    // The order puts the lowest process id first when the subject has several of this type; -1 is
    // the answer when there is none.
    const int proces = db.GetInteger(
        QStringLiteral(
            "select procesid from proces where subjectnr = :s and produkttypenr = :t order by procesid"),
        {{QStringLiteral("s"), SubjectID}, {QStringLiteral("t"), procestype}}, -1);
    if (proces < 0)
        return false;
    try {
        const TDatabaseType dt = db.DatabaseType();
        // The delete has to come before the inserts, or it would take new states away again.
        // States on edges without a start step are left in place.
        db.ExecuteSQLStatement(
            Format(QStringLiteral("delete from state where procesnr = %d and edgenr not in "
                                  "(select edgeid from edge where startstepnr is null)"),
                   proces));
        // Deadline and set_ts both get the current time, so an inserted state is due at once. The
        // key and the dates are pieces of SQL made for the database type, which is why they go in
        // without quotes.
        for (int edge : edges)
            db.ExecuteSQLStatement(
                Format(QStringLiteral("insert into state(stateid, edgenr, deadline, set_ts, "
                                      "entity, procesnr) values (%s, %d, %s, %s, %d, %d)"),
                       NextKeySQL(QStringLiteral("GEN_STATEID"), 1, dt), edge, DateTimeToSQL(Now(), dt),
                       DateTimeToSQL(Now(), dt), SubjectID, proces));
        // The one commit stands after the last insert, so that a failing insert also brings the
        // deleted states back.
        db.CommitRetaining();
    } catch (...) {
        db.RollbackRetaining();
        throw;
    }
    return true;
}

// Only marks the subject; its row stays. The mark and the history line come before one commit, and
// an error in either is raised again after the rollback.
void NaarStatischArchief(TmodData& Data, int SubjectID, const QString& GebruikerNaam)
{
    TOraBaseDatabase& db = Data.Db();
    try {
        db.ExecuteSQLStatement(QStringLiteral("UPDATE SUBJECT SET DELETED = 1 WHERE SUBJECTID = :s"),
                               {{QStringLiteral("s"), SubjectID}});
        const int proces = Data.GetAnyProcesID(SubjectID);
        // The history line hangs on a process, so a subject without one is still moved, but leaves
        // no line.
        if (proces > 0)
            Data.SaveActionIntoHistory(proces, Now(),
                                       QStringLiteral("Naar statisch verplaatst! (") + GebruikerNaam + u')',
                                       QString());
        db.CommitRetaining();
    } catch (...) {
        db.RollbackRetaining();
        throw;
    }
}

// Merges the persons in Ids into Hoofd with one commit after the last of them, so an error halfway
// rolls back and reaches the caller. An empty list merges nothing.
void VoegPersonenSamen(TmodData& Data, int Hoofd, const QList<int>& Ids)
{
    TOraBaseDatabase& db = Data.Db();
    try {
        // Ids may hold Hoofd itself, which must not be merged into itself: with Hoofd 5 and ids 5,
        // 7 and 9 the calls are for (5, 7) and (5, 9).
        for (int id : Ids)
            if (id != Hoofd)
                Data.VeegDubbelPersoon(Hoofd, id);
        db.CommitRetaining();
    } catch (...) {
        db.RollbackRetaining();
        throw;
    }
}
