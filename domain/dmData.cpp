// TmodData: creation, the trays and subject lists of the main window, the lock of a whole
// subject, the hand-over of processes and the status of a subject.
#include "domain/dmData.h"

#include "common/Clock.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "domain/dmHistory.h"
#include "domain/dmProcesControl.h"

namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The columns of the subject lists 991 to 994, EIGENAAR twice as the list view expects.
const char* const SubjectColumns =
    "SUBJECTID, NAAM, STRAAT, TELEFOONNUMMER, CONTACTPERSOON, MELDING, EIGENAAR, PLAATS, DELETED, EIGENAAR, "
    "DDDEADLINESTEP, DDDEADLINEEND, GEBIEDNR, STADSDEELNR, MISCDD, ORG_NAAM, ORG_TELEFOON, "
    "ORG_CONTACTPERSOON, "
    "ORG_SUBJECTSOORT, SUBJECTSOORT, SUBJECTTYPENR, ISINAANVRAAG";

} // namespace

TmodData::TmodData(QObject* AOwner, TOraBaseDatabase* ADatabase) : TmodDataParent(AOwner, ADatabase) {}

TmodData::~TmodData()
{
    // In a destructor this call resolves to this class's own version, which frees the place names
    // and then runs the parent's clean-up.
    DataModuleDestroy();
    // The history module unhooks itself from this one when it goes: it goes while this one is
    // still whole, not later among the children the base object frees.
    delete FProcesControl;
    // Goes after FProcesControl, which was constructed with this history module.
    delete FHistory;
}

void TmodData::DataModuleCreate()
{
    TmodDataParent::DataModuleCreate();
    FLastSelectedDirectory.clear();
    FDefaultBedrijfUitgeklapt = true;
    // The test keeps an existing list when creation runs again without a destroy in between.
    if (!FPlaatsNamenLijst)
        FPlaatsNamenLijst = new TStringList();
    // Called for its side effect: the history module exists from here on instead of from its first
    // use.
    History();
}

void TmodData::DataModuleDestroy()
{
    delete FPlaatsNamenLijst;
    // Cleared so that a second destroy, such as the one from the destructor, deletes nothing, and
    // a later create makes a new list.
    FPlaatsNamenLijst = nullptr;
    TmodDataParent::DataModuleDestroy();
}

TmodHistory& TmodData::History()
{
    // Its own history module: hiding persons saves their roles through this module.
    if (!FHistory)
        FHistory = new TmodHistory(*this, this);
    return *FHistory;
}

TmodProcesControl& TmodData::ProcesControl()
{
    // Made on first use. The History() call in the constructor's arguments makes the history
    // module too if it isn't there yet.
    if (!FProcesControl)
        FProcesControl = new TmodProcesControl(*this, History(), this);
    return *FProcesControl;
}

QString TmodData::UserCondition() const
{
    // User number 0 and the show-all setting both mean no restriction. Otherwise the text starts
    // with " and ", so it has to follow a condition already in the query.
    if (FGebruikernummer == 0 || FShowAllBedrijven)
        return {};
    return Format(QStringLiteral(" and proces.gebruikernr = %d"), FGebruikernummer);
}

// Leaves in gtt_nr1 the processes that have a state on an edge linked to one of the roles of
// FAfdelingNR, start edges excepted. The two tables take turns as input and output: roles, then
// edges, then processes. Both must be empty at the start, because leftover rows would be read as
// roles or edges. gtt_nr2 is empty again at the end and gtt_nr3 is not touched, so callers can
// keep their own rows there.
void TmodData::FillRoleProcesses()
{
    const auto exec = [this](const QString& sql) { Db().ExecuteSQLStatement(sql); };
    exec(Format(QStringLiteral(
                    "insert into gtt_nr1 (nr) select wfrolenr from wfroleinstantie where instantienr = %d"),
                FAfdelingNR));
    exec(QStringLiteral(
        "insert into gtt_nr2 (nr) select edgenr from edgewfrole where wfrolenr in (select nr from gtt_nr1)"));
    exec(QStringLiteral("delete from gtt_nr1"));
    // An edge without a start step, stored as null or 0, is a start edge. With role edges 10 and
    // 11, of which 10 is a start edge, only 11 is left in gtt_nr2.
    exec(QStringLiteral(
        "insert into gtt_nr1 (nr) select edgeid from edge where (startstepnr is null or startstepnr = 0)"));
    exec(QStringLiteral("delete from gtt_nr2 where nr in (select nr from gtt_nr1)"));
    exec(QStringLiteral("delete from gtt_nr1"));
    // A process with several matching states is inserted more than once, so read gtt_nr1 through
    // IN and don't count or join on it.
    exec(QStringLiteral(
        "insert into gtt_nr1 (nr) select procesnr from state where edgenr in (select nr from gtt_nr2)"));
    exec(QStringLiteral("delete from gtt_nr2"));
}

// --- Trays and subject lists ------------------------------------------------------------

QString TmodData::ActivateBedrijfStatusList(int Status)
{
    AddLog(ltDebug, QStringLiteral("TmodData.ActivateBedrijfStatusList(") + QString::number(Status) +
                        QStringLiteral(");"));
    // This method only builds the query text and fills no work table. The join gives a row for
    // each process of a subject, which DISTINCT folds back to one.
    QString sql = QStringLiteral(
        "SELECT DISTINCT SUBJECT.* FROM SUBJECT,PROCES WHERE SUBJECT.SUBJECTID=PROCES.SUBJECTNR");
    if (FFilterInStatusBak)
        sql += QStringLiteral(" AND ") + Frame().SQLStringProduktType();
    sql += QStringLiteral(" AND SUBJECT.DELETED<>1 ");
    // The same test as in UserCondition: without a user, or with all companies shown, the
    // processes of every user count.
    if (FGebruikernummer == 0 || FShowAllBedrijven)
        sql += Format(
            QStringLiteral("AND (PROCES.PROCESID IN (select procesnr from state where edgenr in (select "
                           "edgenr from edgestatelist where statelistnr = %d)))"),
            Status);
    else
        sql += Format(
            QStringLiteral("AND PROCES.GEBRUIKERNR=%d AND (PROCES.PROCESID IN (select procesnr from state "
                           "where edgenr in (select edgenr from edgestatelist where statelistnr = %d)))"),
            FGebruikernummer, Status);
    return sql;
}

// Fills three work tables and returns a query on the last one, so the rows of gtt_nr3 must still
// be there when the caller runs it. gtt_nr1 gets the subjects with a process of the chosen product
// types, gtt_nr2 those with a current permit. With 1, 2, 3 in the first and 2, 5 in the second,
// HeeftVergunning gives 2, and without it 1 and 3.
QString TmodData::ActivateSubjectLijst(bool HeeftVergunning)
{
    AddLog(ltDebug, QStringLiteral("TmodData.ActivateSubjectLijst(") + BoolText(HeeftVergunning) +
                        QStringLiteral(");"));
    const QString produkt = Frame().SQLStringProduktType();
    const QString now = NowSQL();
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("insert into gtt_nr1 (nr) select distinct subjectnr from proces where %s%s"),
               produkt, UserCondition()));
    // A permit without an end date counts as current.
    Db().ExecuteSQLStatement(Format(QStringLiteral("insert into gtt_nr2 (nr) select distinct subjectnr from "
                                                   "vergunning where %s and (geldigheidsdatum is null or "
                                                   "geldigheidsdatum > %s)"),
                                    produkt, now));
    // When product type 9 is chosen, through the fast filter or the current selection, a current
    // exemption of type "artikel 35" counts as a permit too. It goes into the same table, so the
    // set operation below needs no extra case.
    if (Frame().FastFilter() == 9 ||
        Frame().CurrentProduktType().Contains(static_cast<TCurrentProduktType>(9)))
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("insert into gtt_nr2 (nr) select distinct subjectnr from "
                                  "ontheffing where typeontheffingnr = %d and "
                                  "(geldigheidsdatumeinde is null or geldigheidsdatumeinde > %s)"),
                   GetOntheffingFromBeschrijving(QStringLiteral("artikel 35")), now));
    // As a set operation: a permit without a subject cannot empty the list of subjects without
    // one (as NOT IN would), and both backends hash it however many permits there are.
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("insert into gtt_nr3 (nr) select nr from gtt_nr1 %s select nr from "
                              "gtt_nr2"),
               HeeftVergunning ? QStringLiteral("intersect") : QStringLiteral("except")));
    return Format(QStringLiteral("select %s from subject where deleted <> 1 and (%s)"),
                  QString::fromLatin1(SubjectColumns),
                  QStringLiteral("subjectid in (select nr from gtt_nr3)"));
}

QString TmodData::ActivateLopendeZakenLijst()
{
    AddLog(ltDebug, QStringLiteral("modData.ActivateLopendeZakenLijst"));
    // Subjects in which the user is an internal participant are listed whatever their product type
    // or process roles. They are collected in gtt_nr3 because FillRoleProcesses works in the other
    // two tables.
    Db().ExecuteSQLStatement(
        Format(QStringLiteral(
                   "insert into gtt_nr3 (nr) select subjectnr from internebetrokkene where gebruikernr = %d"),
               FGebruikernummer));
    FillRoleProcesses();
    // The second source needs all three at once: the product type, the user condition and a
    // process that FillRoleProcesses left in gtt_nr1.
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("insert into gtt_nr3 (nr) select distinct subjectnr from proces "
                              "where %s%s%s"),
               Frame().SQLStringProduktType(), UserCondition(),
               QStringLiteral(" and procesid in (select nr from gtt_nr1)")));
    // A subject can come from both sources, so the numbers are made unique here. gtt_nr2 can hold
    // them because FillRoleProcesses left it empty.
    Db().ExecuteSQLStatement(QStringLiteral("insert into gtt_nr2 (nr) select distinct nr from gtt_nr3"));
    return Format(
        QStringLiteral("select %s from subject where deleted <> 1 and subjectid in (select nr from gtt_nr2)"),
        QString::fromLatin1(SubjectColumns));
}

QString TmodData::ActivateExterneBron()
{
    AddLog(ltDebug, QStringLiteral("TmodData.ActivateExterneBron"));
    // A space and not an empty string: the queries below put "and" directly behind these values,
    // so without it the words would run together.
    QString produkt = QStringLiteral(" ");
    QString stadsdeel = QStringLiteral(" ");
    const TUserSetting& profiel = Ini().UserSetting();
    // The filters apply only when the profile has exactly one of the two settings. Evenementen
    // alone keeps product types 9, 22 and 29 and limits the districts, DrankEnHoreca alone keeps
    // the other types, and both or neither leaves everything in.
    if (profiel.Evenementen() && !profiel.DrankEnHoreca()) {
        const int afdeling =
            Db().GetInteger(Format(QStringLiteral("select instantienr from gebruiker where gebruikerid = %d"),
                                   FGebruikernummer),
                            -1);
        // The district numbers go into gtt_nr3, since the FillRoleProcesses call further down
        // empties or overwrites the other two.
        Db().ExecuteSQLStatement(
            Format(QStringLiteral(
                       "insert into gtt_nr3 (nr) select stadsdeelnr from instantiesd where instantienr = %d"),
                   afdeling));
        // Subjects without a district, null or 0, pass this filter as well, so they don't drop out
        // of the list.
        stadsdeel = Format(QStringLiteral(" and (%s(stadsdeelnr is null) or (stadsdeelnr = 0)) "),
                           QStringLiteral("(stadsdeelnr in (select nr from gtt_nr3)) or "));
        produkt = Format(QStringLiteral(" and produkttypenr in (%d, %d, %d) "), 9, 22, 29);
    } else if (profiel.DrankEnHoreca() && !profiel.Evenementen())
        produkt = Format(QStringLiteral(" and produkttypenr not in (%d, %d, %d) "), 9, 22, 29);
    FillRoleProcesses();
    QString naam;
    // Selects the processes of the user that GetGebruikerExterneBron answers, not those of
    // FGebruikernummer. The name it fills in is not used here.
    const QString gebruiker =
        Format(QStringLiteral("proces.gebruikernr = %d"), GetGebruikerExterneBron(naam));
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("insert into gtt_nr2 (nr) select subjectnr from proces where "
                              "%s%sand (%s)"),
               gebruiker, produkt, QStringLiteral("procesid in (select nr from gtt_nr1)")));
    return Format(QStringLiteral("select %s from subject where deleted <> 1%sand %s"),
                  QString::fromLatin1(SubjectColumns), stadsdeel,
                  QStringLiteral("subjectid in (select nr from gtt_nr2)"));
}

// --- Subject locks and hand-over ---------------------------------------------------------

bool TmodData::LockSubject(int SubjectNR, QString& AndereGebruiker)
{
    AddLog(ltStandard,
           Format(QStringLiteral("TmodData.LockSubject(SubjectNR: %d; AndereGebruiker: ...): Boolean"),
                  SubjectNR));
    TIntegerList processen;
    GetProcesses(SubjectNR, processen);
    // Remembers the locks taken so far, so that the subject is locked as a whole or not at all.
    // With processes 11, 12 and 13 and a refusal on 12, 11 is released again and 13 is not tried.
    TIntegerList genomen;
    // Stays true for a subject without processes: there is nothing to lock and nobody to refuse
    // it.
    bool result = true;
    for (int proces : processen) {
        if (!LockProces(proces, AndereGebruiker)) {
            result = false;
            break;
        }
        genomen.Add(proces);
    }
    if (!result)
        for (int proces : genomen)
            UnLockProces(proces);
    // Also reached after a refusal, so the releases are committed together with the locks they
    // undo. Without FLockCommit the commit is left to the caller.
    if (FLockCommit)
        Db().CommitRetaining();
    AddLog(ltStandard, Format(QStringLiteral("TmodData.LockSubject(SubjectNR: %d; AndereGebruiker: %s): %s"),
                              SubjectNR, AndereGebruiker, BoolText(result)));
    return result;
}

bool TmodData::UnLockSubject(int SubjectNR, bool LogToHistory)
{
    AddLog(ltDebug, QStringLiteral("UnLocking subject ") + QString::number(SubjectNR));
    // Stays -1 unless GetLockInfo reports a locked process; in that case nothing is released and
    // the answer is false.
    int proces = -1;
    QString houder;
    TDateTime lockTijd = 0;
    GetLockInfo(SubjectNR, proces, houder, lockTijd);
    const bool result = proces != -1;
    if (result) {
        // The entry uses the holder and time read above, and is written to the one process that
        // GetLockInfo reported. Both names are cut to 45 characters to limit the length of the
        // text.
        if (LogToHistory)
            SaveActionIntoHistory(proces, Now(),
                                  Format(QStringLiteral("Vrijgegeven door %s. Gelocked door %s op %s"),
                                         GetCurrentGebruikerNaam().left(45), houder.left(45),
                                         FormatDateTime(QStringLiteral("yyyy-mm-dd hh.nn.ss"), lockTijd)),
                                  QStringLiteral("unlock"));
        // The release covers all processes of the subject, not just the reported one, as
        // LockSubject takes them all.
        TIntegerList processen;
        GetProcesses(SubjectNR, processen);
        for (int id : processen)
            UnLockProces(id);
        if (FLockCommit)
            Db().CommitRetaining();
    }
    AddLog(ltDebug, QStringLiteral("UnLock subject done"));
    return result;
}

// The user is kept in three places that have to change together: the number on the process, the
// number on its running case and the name on the subject. Pass DoCommit as false to make this part
// of a larger transaction.
void TmodData::UpdateGebruikerOnProces(int ProcesID, int GebruikerID, bool DoCommit)
{
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("UPDATE PROCES SET GEBRUIKERNR=%d WHERE PROCESID=%d"), GebruikerID, ProcesID));
    const int zaak = GetLopendZaakID(ProcesID);
    // A process without a running case has no case row to update.
    if (zaak > 0)
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("UPDATE ZAAK SET GEBRUIKERNR=%d WHERE ZAAKID=%d"), GebruikerID, zaak));
    // The name is passed as a parameter and not formatted into the statement, so a quote in it
    // can't break the SQL.
    Db().ExecuteSQLStatement(
        Format(QStringLiteral(
                   "UPDATE SUBJECT SET EIGENAAR = :eigenaar WHERE SUBJECTID IN (SELECT SUBJECTNR FROM "
                   "PROCES WHERE PROCESID = %d)"),
               ProcesID),
        {{QStringLiteral("eigenaar"), GetGebruikerNaam(GebruikerID)}});
    if (DoCommit)
        Db().CommitRetaining();
}

void TmodData::UpdateGebruikerOnSubject(int NewGebruikerID, int SubjectID)
{
    TIntegerList processen;
    GetProcesses(SubjectID, processen);
    // Each process is committed separately, so those already handed over stay that way if a later
    // one fails.
    for (int proces : processen)
        UpdateGebruikerOnProces(proces, NewGebruikerID, true);
}

// --- Status of a subject ------------------------------------------------------------------

QString TmodData::GetStatus(int SubjectID, int ProduktTypeNr)
{
    AddLog(ltDebug, QStringLiteral("TmodData.GetStatus(") + QString::number(SubjectID) + u',' +
                        QString::number(ProduktTypeNr) + QStringLiteral(");"));
    QString result;
    // The nested selects return a state list once, however many states of the subject lead to it,
    // and the ids fix the order of the text.
    TQueryHandle q = Db().OpenQuery(Format(
        QStringLiteral(
            "SELECT * FROM STATELIST WHERE STATELISTID IN (SELECT STATELISTNR FROM EDGESTATELIST WHERE "
            "EDGENR IN (SELECT EDGENR FROM STATE WHERE PROCESNR IN ( SELECT PROCESID FROM PROCES WHERE "
            "subjectnr=%d AND PRODUKTTYPENR=%d))) ORDER BY STATELISTID"),
        SubjectID, ProduktTypeNr));
    for (q->First(); !q->Eof(); q->Next()) {
        const QVariant d = q->FieldByName(QStringLiteral("DESCRIPTION"));
        if (!d.isNull())
            result += QStringLiteral(", ") + d.toString();
    }
    // Each description was added with ", " in front, so the first two characters go: ", A, B"
    // becomes "A, B". Without descriptions the result stays empty.
    return result.mid(2);
}

int TmodData::CountRunningProces(int SubjectID)
{
    // Counts the edges with a start step that occur among the subject's states, so two states on
    // the same edge count once.
    return Db().GetInteger(
        Format(QStringLiteral("SELECT COUNT(edgeid) FROM edge WHERE startstepnr IS NOT NULL AND "
                              "edgeid IN (SELECT edgenr FROM state WHERE entity = %d)"),
               SubjectID),
        0);
}

bool TmodData::SubjectHeeftLopendProces(int SubjectID, int ProdukttypeNr)
{
    AddLog(ltDebug,
           Format(QStringLiteral("TmodData.SubjectHeeftLopendProces(SubjectID: %d; ProdukttypeNr: %d)"),
                  SubjectID, ProdukttypeNr));
    int proces = -1;
    // The order matters: SubjectHeeftProces fills in proces, and the second test runs only when a
    // process was found, so it doesn't get the initial -1.
    const bool result =
        SubjectHeeftProces(SubjectID, ProdukttypeNr, proces) && ProcesControl().HeeftLopendeAanvraag(proces);
    AddLog(ltDebug,
           Format(QStringLiteral("TmodData.SubjectHeeftLopendProces(SubjectID: %d; ProdukttypeNr: %d): %s"),
                  SubjectID, ProdukttypeNr, BoolText(result)));
    return result;
}
