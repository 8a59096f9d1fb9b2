// TmodDataParent: the free data beside the fixed columns. Extra information (items in
// chapters per area, with values per subject), the named notes of a subject with its
// remarks, and the user-defined fields of subjects, rooms and persons.
#include "domain/dmDataParent.h"

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/qordblib.h"

namespace {

// Reads and writes the loose data of a subject, room or person through SQL, with names and texts
// bound as parameters and ids formatted in. Names are compared in lower case throughout. Extra
// information is resolved from chapter to item to value, creating chapters and items on request.
// Remarks are stored as a note with a fixed name, so saving them runs through the general note
// methods. Replacing a note or a user-defined value is a delete followed by an insert inside
// AsOneUnit, and only SaveBijzonderheden commits here.
const char* const Bijzonderheden = "bijzonderheden";

// The entity of a user-defined field; its name goes into table and column names, so only these.
QString ShadowEntity(const QString& Shadow)
{
    // The upper-case result is itself accepted as input, so GetShadowValue and UpdateShadowField
    // can pass it on to GetShadowFieldID, which checks again.
    const QString entity = Shadow.toUpper();
    if (entity != QLatin1String("SUBJECT") && entity != QLatin1String("LOKALITEIT") &&
        entity != QLatin1String("PERSOON"))
        throw EDatabaseError(Format(QStringLiteral("Onbekende entiteit voor vrije velden: '%s'."), Shadow));
    return entity;
}

} // namespace

// --- Extra information ----------------------------------------------------------------

int TmodDataParent::GetEIChapterID(const QString& Chapter, int Gebied, bool InsertIfNecessary)
{
    // The fallback -1 stands for "not found". Should a chapter occur twice in an area, the order
    // puts the lowest id first.
    const int id =
        Db().GetInteger(Format(QStringLiteral("select infochapterid from infochapter where gebiednr = %d "
                                              "and lower(chapter) = :chapter order by infochapterid"),
                               Gebied),
                        {{QStringLiteral("chapter"), Chapter.toLower()}}, -1);
    if (id != -1 || !InsertIfNecessary)
        return id;
    return InsertExtraInfoChapter(Chapter, Gebied);
}

int TmodDataParent::InsertExtraInfoChapter(const QString& ChapterName, int Gebied)
{
    // The highest number is taken over all areas, not just this one: after 7 comes 8, and with the
    // fallback -1 the new chapter gets 0.
    const int volgnummer = Db().GetInteger(QStringLiteral("select max(volgnummer) from infochapter"), -1);
    // Fetching the id beforehand lets the method return it without reading the new row back.
    const int id = Db().GetAnyID(QStringLiteral("GEN_INFOCHAPTERID"));
    Db().ExecuteSQLStatement(
        Format(QStringLiteral("insert into infochapter (infochapterid, chapter, gebiednr, "
                              "volgnummer) values (%d, :chapter, %d, %d)"),
               id, Gebied, volgnummer + 1),
        {{QStringLiteral("chapter"), ChapterName}});
    return id;
}

int TmodDataParent::GetEIInfoID(int ChapterID, const QString& InfoName, bool WithText, bool InsertIfNecessary)
{
    // Looks within one chapter only, so the same item name may exist in several. WithText counts
    // only when the item is created; an existing item keeps its own flag.
    const int id =
        Db().GetInteger(Format(QStringLiteral("select infoid from info where infochapternr = %d and "
                                              "lower(name) = :name order by infoid"),
                               ChapterID),
                        {{QStringLiteral("name"), InfoName.toLower()}}, -1);
    if (id != -1 || !InsertIfNecessary)
        return id;
    return InsertExtraInfoName(InfoName, ChapterID, WithText);
}

int TmodDataParent::GetEIInfoID(const QString& Chapter, const QString& InfoName, int Gebied, bool WithText,
                                bool InsertIfNecessary)
{
    // Without InsertIfNecessary an unknown chapter passes -1 on as the chapter id, and the item is
    // then searched under that number. With it, a missing chapter and a missing item are both
    // created.
    return GetEIInfoID(GetEIChapterID(Chapter, Gebied, InsertIfNecessary), InfoName, WithText,
                       InsertIfNecessary);
}

int TmodDataParent::InsertExtraInfoName(const QString& InfoName, int ChapterID, bool WithText)
{
    const int id = Db().GetAnyID(QStringLiteral("GEN_INFOID"));
    // Numbered across the whole table, as with chapters, so the items within one chapter can have
    // gaps: 4, 9, 10.
    const int volgnummer = Db().GetInteger(QStringLiteral("select max(volgnummer) from info"), -1);
    Db().ExecuteSQLStatement(Format(QStringLiteral("insert into info (infoid, infochapternr, name, withtext, "
                                                   "volgnummer) values (%d, %d, :name, %d, %d)"),
                                    id, ChapterID, WithText ? 1 : 0, volgnummer + 1),
                             {{QStringLiteral("name"), InfoName}});
    return id;
}

// The presence of a row is the value; the text is an addition. HasValue with an empty text
// therefore still stores a row, which is how an item without text is switched on.
void TmodDataParent::SetExtraInfo(int SubjectID, int InfoID, const QString& InfoText, bool HasValue)
{
    // Longer text is cut off silently at 255 characters.
    const QString text = InfoText.left(255);
    // Removing comes before the row checks: deleting a value that isn't there changes nothing, so
    // it needs no existing subject or item.
    if (!HasValue) {
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("delete from subjectinfo where subjectnr = %d and infonr = %d"), SubjectID,
                   InfoID));
        return;
    }
    RequireRow(QStringLiteral("subject"), SubjectID, QStringLiteral("Subject"));
    RequireRow(QStringLiteral("info"), InfoID, QStringLiteral("Extra informatie"));
    // Counting first decides between update and insert, so that a repeated call changes the row
    // instead of adding a second one for the same subject and item.
    const int count = Db().GetInteger(
        Format(
            QStringLiteral("select count(subjectnr) from subjectinfo where subjectnr = %d and infonr = %d"),
            SubjectID, InfoID),
        0);
    if (count > 0)
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("update subjectinfo set infotext = :infotext where subjectnr "
                                  "= %d and infonr = %d"),
                   SubjectID, InfoID),
            {{QStringLiteral("infotext"), text}});
    else
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("insert into subjectinfo (subjectnr, infonr, infotext) values "
                                  "(%d, %d, :infotext)"),
                   SubjectID, InfoID),
            {{QStringLiteral("infotext"), text}});
}

void TmodDataParent::SetExtraInfo(int SubjectID, const QString& ChapterName, const QString& InfoName,
                                  bool HasValue)
{
    // Checked before the lookup, because GetEIInfoID may create a chapter and an item, and the
    // area it uses is derived from this subject.
    RequireRow(QStringLiteral("subject"), SubjectID, QStringLiteral("Subject"));
    // The item is created without text if it is missing, even when HasValue is false and only a
    // removal follows.
    const int info = GetEIInfoID(ChapterName, InfoName, GetGebiedID(SubjectID), false, true);
    SetExtraInfo(SubjectID, info, QString(), HasValue);
}

void TmodDataParent::SetExtraInfo(int SubjectID, const QString& ChapterName, const QString& InfoName,
                                  const QString& InfoText)
{
    RequireRow(QStringLiteral("subject"), SubjectID, QStringLiteral("Subject"));
    const int info = GetEIInfoID(ChapterName, InfoName, GetGebiedID(SubjectID), true, true);
    // An empty text means "no value": the row is deleted instead of being kept with an empty text.
    // The overload with a bool differs here, since it stores an empty text on purpose.
    SetExtraInfo(SubjectID, info, InfoText, !InfoText.isEmpty());
}

// --- Notes and remarks --------------------------------------------------------------------

QString TmodDataParent::GetAantekening(int SubjectID, const QString& Naam)
{
    // If a subject has several notes with this name, the one with the lowest id comes first, the
    // same one that UpdateAantekening replaces.
    return Db().GetText(Format(QStringLiteral("select aantekening from aantekening where subjectnr = %d and "
                                              "lower(naam) = :naam order by aantekeningid"),
                               SubjectID),
                        {{QStringLiteral("naam"), Naam.toLower()}});
}

namespace {

// Filled in two steps: Format puts in the key, the subject and the date as SQL, and the named
// parameters are bound on execution. The key is an expression for a new number in
// InsertAantekening and the existing id in UpdateAantekening.
const char* const InsertAantekeningSql = "INSERT INTO AANTEKENING (AANTEKENINGID, SUBJECTNR, DATUM, "
                                         "EIGENAAR, NAAM, AANTEKENING) VALUES (%s, %d, %s, "
                                         ":eigenaar, :naam, :aantekening)";

TSqlParams AantekeningParams(const QString& Eigenaar, const QString& Naam, const QString& Aantekening)
{
    // These names must match the placeholders in InsertAantekeningSql.
    return {{QStringLiteral("eigenaar"), Eigenaar},
            {QStringLiteral("naam"), Naam},
            {QStringLiteral("aantekening"), Aantekening}};
}

} // namespace

// Always adds a note, even if the subject already has one by that name. A caller that wants a
// single note must look first, as BewaarBijzonderheden does.
void TmodDataParent::InsertAantekening(int SubjectID, TDateTime Datum, const QString& Eigenaar,
                                       const QString& Naam, const QString& Aantekening)
{
    RequireRow(QStringLiteral("subject"), SubjectID, QStringLiteral("Subject"));
    // Both the expression for the next key and the notation of the date depend on the kind of
    // database.
    const TDatabaseType dt = Db().DatabaseType();
    Db().ExecuteSQLStatement(Format(QString::fromLatin1(InsertAantekeningSql),
                                    NextKeySQL(QStringLiteral("GEN_AANTEKENINGID"), 1, dt), SubjectID,
                                    DateTimeToSQL(Datum, dt)),
                             AantekeningParams(Eigenaar, Naam, Aantekening));
}

// Replaces the text of an existing note and does nothing if there is none. The id and the owner
// are kept, the date becomes the current time and the name takes the spelling passed in.
void TmodDataParent::UpdateAantekening(int SubjectID, const QString& Naam, const QString& Aantekening)
{
    int id = -1;
    QString eigenaar;
    {
        // The block ends the life of the query handle before the same table is changed below.
        TQueryHandle q =
            Db().OpenQuery(Format(QStringLiteral("select aantekeningid, eigenaar from aantekening where "
                                                 "subjectnr = %d and lower(naam) = :naam order by "
                                                 "aantekeningid"),
                                  SubjectID),
                           {{QStringLiteral("naam"), Naam.toLower()}});
        if (q->IsEmpty())
            return;
        // Only the first row is used, so of several notes with the same name just the one with the
        // lowest id is replaced.
        id = int(FieldValueToInt64(q->Value(0)));
        eigenaar = FieldValueToString(q->Value(1));
    }
    const QString insert =
        Format(QString::fromLatin1(InsertAantekeningSql), QString::number(id), SubjectID, NowSQL());
    // Deleted and inserted again as one: a failing insert must not leave the note deleted.
    AsOneUnit(QStringLiteral("updateaantekening"), [&] {
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("DELETE FROM AANTEKENING WHERE AANTEKENINGID = %d"), id));
        // The logged statement still holds its placeholders, so the text of the note doesn't reach
        // the log.
        AddLog(ltStandard, QStringLiteral("Update bijzonderheden in aantekeningtabel : Query : ") + insert);
        Db().ExecuteSQLStatement(insert, AantekeningParams(eigenaar, Naam, Aantekening));
    });
}

QString TmodDataParent::GetBijzonderheden(int SubjectID)
{
    {
        TQueryHandle q =
            Db().OpenQuery(Format(QStringLiteral("select aantekening from aantekening where subjectnr = "
                                                 "%d and lower(naam) = :naam order by aantekeningid"),
                                  SubjectID),
                           {{QStringLiteral("naam"), QString::fromLatin1(Bijzonderheden)}});
        // An existing note wins even when its text is empty; the company row is consulted only if
        // there is no note at all.
        if (!q->IsEmpty())
            return FieldValueToString(q->Value(0));
    }
    // Older companies keep their remarks in the company row of the subject.
    return Db().GetText(
        Format(QStringLiteral("SELECT BIJZONDERHEDEN FROM BEDRIJF WHERE SUBJECTNR=%d ORDER BY BEDRIJFID"),
               SubjectID));
}

// The variant for the screen: it commits, and turns a failure into a log line, a message to the
// user and false. BewaarBijzonderheden does the writing without committing and lets exceptions
// through, so it also fits inside a larger transaction.
bool TmodDataParent::SaveBijzonderheden(int SubjectID, const QString& Bijzonderheden_)
{
    const auto fail = [this](const QString& reason) {
        AddLog(ltError, QStringLiteral("SaveBijzonderheden: ") + reason);
        UserInteraction().MessageDlg(
            QStringLiteral("De aanpassingen in het bijzonderhedenveld zijn niet opgeslagen: ") + reason,
            mtError, {mbOK});
        return false;
    };
    try {
        BewaarBijzonderheden(SubjectID, Bijzonderheden_);
    } catch (const Exception& e) {
        return fail(e.Message());
    }
    // Reached only after the whole write has succeeded. A failing commit is reported in the same
    // way, because the remarks aren't stored then either.
    try {
        Db().CommitRetaining();
    } catch (const Exception& e) {
        return fail(e.Message());
    }
    return true;
}

void TmodDataParent::BewaarBijzonderheden(int SubjectID, const QString& Bijzonderheden_)
{
    // Remarks of nothing but white space become empty here and so lead to deletion, not to an
    // empty note.
    const QString text = Trim(Bijzonderheden_);
    // Remarks are personal data: the log gets their length only.
    AddLog(ltStandard,
           Format(QStringLiteral("Saving bijzonderheden after makeup (%d tekens)"), int(text.size())));
    const QString naam = QString::fromLatin1(Bijzonderheden);
    // The count and the write that depends on it belong to one unit. UpdateAantekening opens a
    // unit of its own inside this one, so AsOneUnit has to allow nesting.
    AsOneUnit(QStringLiteral("savebijzonderheden"), [&] {
        RequireRow(QStringLiteral("subject"), SubjectID, QStringLiteral("Subject"));
        // Names compare without regard to case here too, so a note "Bijzonderheden" is found
        // and replaced rather than joined by a second one.
        const int count =
            Db().GetInteger(Format(QStringLiteral("SELECT COUNT(AANTEKENINGID) FROM AANTEKENING "
                                                  "WHERE SUBJECTNR=%d AND LOWER(NAAM)=:naam"),
                                   SubjectID),
                            {{QStringLiteral("naam"), naam}}, 0);
        // Text with no note inserts, text with a note updates, no text with a note deletes, and no
        // text without a note leaves the table alone.
        if (!text.isEmpty()) {
            if (count == 0)
                InsertAantekening(SubjectID, Now(), GetCurrentGebruikerNaam(), naam, text);
            else
                UpdateAantekening(SubjectID, naam, text);
        } else if (count > 0) {
            // Removes every note with this name, whereas the update replaces only the first;
            // otherwise a leftover duplicate would show up as the remarks again.
            Db().ExecuteSQLStatement(
                QStringLiteral("DELETE FROM AANTEKENING WHERE LOWER(NAAM)=:naam AND SUBJECTNR=") +
                    QString::number(SubjectID),
                {{QStringLiteral("naam"), naam}});
        }
    });
}

// --- User-defined fields ------------------------------------------------------------------

int TmodDataParent::GetShadowFieldID(const QString& Shadow, const QString& FieldName)
{
    const QString entity = ShadowEntity(Shadow);
    // The entity can't be bound as a parameter, being part of table and column names: SUBJECT
    // gives sh_SUBJECTid from sh_SUBJECT. ShadowEntity must have checked it before this point.
    const QString sql =
        Format(QStringLiteral("select sh_%sid from sh_%s where lower(naam) = :naam order by sh_%sid"), entity,
               entity, entity);
    TQueryHandle q = Db().OpenQuery(sql, {{QStringLiteral("naam"), FieldName.toLower()}});
    // Zero rows means an unknown field and two or more an ambiguous one. Both throw, so that no
    // value is read from or written to a field picked by chance.
    if (q->RecordCount() != 1)
        throw Exception(
            Format(QStringLiteral("\"%s\" returns %d values (should be 1)."), sql, q->RecordCount()));
    return int(FieldValueToInt64(q->Value(0)));
}

QString TmodDataParent::GetShadowValue(const QString& Shadow, const QString& FieldName, int ID)
{
    // Stands outside the try block, so an unknown entity throws while an unknown field only gives
    // an empty string.
    const QString entity = ShadowEntity(Shadow);
    int field;
    try {
        field = GetShadowFieldID(entity, FieldName);
    } catch (const Exception&) {
        return QString();
    }
    // For SUBJECT, field 4 and id 12 the condition reads sh_SUBJECTnr = 4 and SUBJECTnr = 12.
    const QString sql = Format(QStringLiteral("select waarde from shv_%s where sh_%snr = %d and %snr = %d"),
                               entity, entity, field, entity, ID);
    TQueryHandle q = Db().OpenQuery(sql);
    // UpdateShadowField leaves one row per field and id; more than one is reported instead of
    // returning an arbitrary value.
    if (q->RecordCount() > 1)
        throw Exception(
            Format(QStringLiteral("\"%s\" returns %d values (should be 1 or 0)."), sql, q->RecordCount()));
    return q->IsEmpty() ? QString() : FieldValueToString(q->Value(0));
}

void TmodDataParent::UpdateShadowField(const QString& Shadow, const QString& FieldName, const QString& Value,
                                       int RelevantID)
{
    const QString entity = ShadowEntity(Shadow);
    // Unlike in GetShadowValue the exception is let through here: a value for an unknown field
    // must not vanish unnoticed.
    const int field = GetShadowFieldID(entity, FieldName);
    // The entity serves both as the name of the table to look in and as the label.
    RequireRow(entity, RelevantID, entity);
    // Deleting first makes the insert work whether or not a value existed, and as one unit a
    // failing insert doesn't lose the old value. An empty Value is stored as a row too, which
    // GetShadowValue reads back as an empty string.
    AsOneUnit(QStringLiteral("updateshadowfield"), [&] {
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("DELETE FROM SHV_%s WHERE SH_%sNR = %d AND %sNR  = %d"), entity, entity,
                   field, entity, RelevantID));
        Db().ExecuteSQLStatement(
            Format(QStringLiteral("INSERT INTO SHV_%s (SH_%sNR, %sNR, WAARDE) VALUES (%d, %d, "
                                  ":waarde)"),
                   entity, entity, entity, field, RelevantID),
            {{QStringLiteral("waarde"), Value}});
    });
}
