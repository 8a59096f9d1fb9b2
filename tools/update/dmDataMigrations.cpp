// The data migrations of the update packages, from 4.3 to 4.9. Each runs inside the
// update's transaction and changes nothing when it runs a second time. Values read from the
// database travel back as bound values.
#include "common/Exception.h"
#include "common/uSqlDialect.h"
#include "database/uSchemaSettings.h"
#include "tools/update/dmData.h"

#include <QDateTime>
#include <array>

namespace jovupdate {

namespace {

// Restores the database module's log number at the end of a bulk step, also after a failure.
class TLogNumber {
public:
    // The old number is read in the initializer list, before the body replaces it, so the
    // destructor puts back what was in force at construction. When two of these overlap, they
    // unwind in reverse order and the outermost number returns last.
    TLogNumber(TmodDatabase& ADatabase, int ANumber) : FDatabase(ADatabase), FOld(ADatabase.OnLogDefaultNr())
    {
        FDatabase.SetOnLogDefaultNr(ANumber);
    }
    // Runs when the enclosing block ends. Place the object in the smallest block that should use
    // the other number: everything the database module logs after that block carries the old
    // number again.
    ~TLogNumber() { FDatabase.SetOnLogDefaultNr(FOld); }

private:
    TmodDatabase& FDatabase;
    int FOld;
};

// Turns an SQL null into 0, so a row with an empty number column can still be copied or looked up.
// Text that is no number gives 0 as well, as QVariant::toInt does.
int IntOrZero(const QVariant& AValue)
{
    return AValue.isNull() ? 0 : AValue.toInt();
}

// Splits the 4.8 steps: for this installation VoerYol48DingenDoorPost fills subject.miscdd, and
// for the others VoerYol48DingenDoorPre creates the two ZS-DMS tables. The comparison is exact,
// letter case included.
bool IsVelmark(const TmodDatabase& ADatabase)
{
    return ADatabase.SpecialIni() == QLatin1String("Velmark");
}

} // namespace

// Copies one delivered row from SchemaSettings() into instelling, with its id as the key. A row
// that is already there stays untouched, so a waarde changed by the users survives a second run.
// To refresh the delivered texts the old row has to be deleted first, as VoerYol47DingenDoorPost
// does with 242.
void TmodData::AddInstelling(int AInstellingID)
{
    // The loop does not stop at a match, so if an id occurred twice in SchemaSettings() the last
    // entry would be used.
    const TSchemaSetting* row = nullptr;
    for (const TSchemaSetting& s : SchemaSettings())
        if (s.InstellingID == AInstellingID)
            row = &s;
    // An id that SchemaSettings() lacks raises before any SQL runs, even when the database has a
    // row with that id. A new number in a migration's list therefore needs its entry in
    // SchemaSettings() first.
    if (!row)
        throw Exception(QStringLiteral("Instelling %1 is geen bekende instelling.").arg(AInstellingID));
    if (FDatabase.GetInteger(
            QStringLiteral("select count(instellingid) from instelling where instellingid = :id"),
            {{QStringLiteral("id"), AInstellingID}}) != 0)
        return;
    // The delivered texts are read as UTF-8, so accented letters reach the database whole. All six
    // columns are bound, which leaves quotes in a description harmless to the statement.
    FDatabase.ExecuteSQLStatement(
        QStringLiteral(
            "insert into instelling (instellingid, naam, beschrijving, papaid, typewaarde, waarde) "
            "values (:id, :naam, :beschrijving, :papaid, :typewaarde, :waarde)"),
        {{QStringLiteral("id"), AInstellingID},
         {QStringLiteral("naam"), QString::fromUtf8(row->Naam)},
         {QStringLiteral("beschrijving"), QString::fromUtf8(row->Beschrijving)},
         {QStringLiteral("papaid"), row->PapaID},
         {QStringLiteral("typewaarde"), QString::fromUtf8(row->TypeWaarde)},
         {QStringLiteral("waarde"), QString::fromUtf8(row->Waarde)}});
}

// Works through the ids in the order given. When one raises, the ids after it are not handled, and
// the rows already inserted go or stay with the update's transaction.
void TmodData::AddInstellingen(std::initializer_list<int> AIds)
{
    for (int id : AIds)
        AddInstelling(id);
}

// The pair of product type and kind of fee identifies a row here. When the pair exists nothing is
// written, even if its name differs: a database that already has 1/10 under another text keeps
// that text.
void TmodData::AddLegesNaam(int AProduktType, int ASoortLeges, const QString& ANaam)
{
    // The key is built once and used for both statements, so the test and the insert cannot look
    // at different pairs.
    const TSqlParams key{{QStringLiteral("produkttype"), AProduktType},
                         {QStringLiteral("soort"), ASoortLeges}};
    if (FDatabase.GetInteger(
            QStringLiteral(
                "select count(*) from legesnaam where produkttypenr=:produkttype and soortleges=:soort"),
            key) != 0)
        return;
    // The insert needs the two key values plus the name, while the count above has no :naam
    // placeholder. That is why the name goes into a copy and not into the key itself.
    TSqlParams values = key;
    values.append({QStringLiteral("naam"), ANaam});
    FDatabase.ExecuteSQLStatement(
        QStringLiteral("insert into legesnaam (produkttypenr, apvmodulenr, soortleges, naam) "
                       "values (:produkttype, -1, :soort, :naam)"),
        values);
}

// Both names are put in capitals before they are bound, because the comparison with the dictionary
// view is exact. Callers may pass either case. The migrations use the answer as their mark of
// whether a column still has to be emptied and dropped.
bool TmodData::ColumnExists(const QString& ATable, const QString& AColumn)
{
    return FDatabase.GetInteger(
               QStringLiteral("select count(*) from all_tab_columns where table_name = :tabel and "
                              "column_name = :kolom"),
               {{QStringLiteral("tabel"), ATable.toUpper()}, {QStringLiteral("kolom"), AColumn.toUpper()}}) >
           0;
}

// Moves the rows of ges_persoonbed to ges_rolpersoon and then drops the old table. The table
// itself is the mark that the work is still to be done: once it is gone, a second run stops at
// TableExists.
void TmodData::VoerYol43DingenDoorPost()
{
    Log(QStringLiteral("TmodData.VoerYol43dingendoorPost"));
    Log(QStringLiteral("copy ges_persoonbed to ges_rolpersoon"));
    if (!FDatabase.TableExists(QStringLiteral("ges_persoonbed")))
        return; // copied and dropped before
    // The rows are collected first and the query is closed at the end of the inner block. This
    // frees its dataset for the inserts, and the drop at the end does not meet an open query on
    // the same table.
    std::vector<std::array<int, 4>> rows;
    {
        // The columns are fetched by name, so their order in the old table does not matter.
        TQueryHandle q = FDatabase.OpenQuery(QStringLiteral("select * from ges_persoonbed"));
        for (; !q->Eof(); q->Next())
            rows.push_back({IntOrZero(q->FieldByName(QStringLiteral("PERSOONNR"))),
                            IntOrZero(q->FieldByName(QStringLiteral("ROLNR"))),
                            IntOrZero(q->FieldByName(QStringLiteral("PRODUKTTYPENR"))),
                            IntOrZero(q->FieldByName(QStringLiteral("GES_BEDRIJFNR")))});
    }
    // The inserts do not check for rows that are already there. They rely on sharing a transaction
    // with the drop: after a rollback the old table is back and the copies are gone, whereas
    // inserts kept without the drop would be made a second time by the next run.
    for (const auto& r : rows)
        FDatabase.ExecuteSQLStatement(
            QStringLiteral(
                "insert into ges_rolpersoon (persoonnr, rolnr, produkttypenr, ges_bedrijfnr) values "
                "(:persoon, :rol, :produkttype, :bedrijf)"),
            {{QStringLiteral("persoon"), r[0]},
             {QStringLiteral("rol"), r[1]},
             {QStringLiteral("produkttype"), r[2]},
             {QStringLiteral("bedrijf"), r[3]}});
    FDatabase.ExecuteSQLStatement(QStringLiteral("drop table ges_persoonbed"));
}

// Gives area 1 to the persons without an area. The column GEBIEDNR is added by
// VoerYol44DingenDoorPre, which has to run first. Rows that already have an area do not match the
// condition, so a repeat leaves them alone.
void TmodData::VoerYol44DingenDoorPost()
{
    FDatabase.ExecuteSQLStatement(
        QStringLiteral("UPDATE STUFBGPERSOON SET GEBIEDNR=1 WHERE GEBIEDNR IS NULL"));
}

void TmodData::VoerYol44DingenDoorPre()
{
    AddInstellingen({343, 2313});
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("STUFBGKENNISGEVING"), QStringLiteral("LANDEMIGRATIE"),
                                     QStringLiteral("VARCHAR2(50)"));
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("STUFBGKENNISGEVING"),
                                     QStringLiteral("LANDEMIGRATIE_ORG"), QStringLiteral("VARCHAR2(50)"));
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("PERSOON"), QStringLiteral("DATUMOVERLIJDEN"),
                                     QStringLiteral("DATE"));
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("GES_PERSOON"), QStringLiteral("DATUMOVERLIJDEN"),
                                     QStringLiteral("DATE"));
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("SUBPERSOON"), QStringLiteral("DATUMOVERLIJDEN"),
                                     QStringLiteral("DATE"));
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("GES_PERSOON"), QStringLiteral("INDICATIEGEHEIM"),
                                     QStringLiteral("DATE"));
    // No default is given, so existing persons have null here until VoerYol44DingenDoorPost sets
    // their area to 1.
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("STUFBGPERSOON"), QStringLiteral("GEBIEDNR"),
                                     QStringLiteral("INTEGER"));
}

// Prepares the database for the 4.5 script with settings, fee names and columns that are added
// when missing, one name column made wider and REGISTRATIENUMMER removed from three tables. The
// steps do not read each other's results.
void TmodData::VoerYol45DingenDoorPre()
{
    AddInstellingen(
        {245, 246, 4104, 49, 4901, 4902, 4903, 4904, 2232, 2233, 2234, 2235, 2236, 2237, 2238, 2239, 347});
    // The names from here on have at most 39 characters. "Nieuwe exploitatievergunning met terras"
    // is the longest, and legesnaam.naam must have room for it at this point, because the column
    // is set to 40 characters later, in VoerYol48DingenDoorPre.
    AddLegesNaam(1, 10, QStringLiteral("Vergunning DH met exp. en aanwezigheid"));
    AddLegesNaam(1, 11, QStringLiteral("Vergunning DH met exp. en aanw. en ter"));
    AddLegesNaam(1, 12, QStringLiteral("Vergunning DH met aanwezigheid"));
    AddLegesNaam(1, 13, QStringLiteral("Vergunning DH met exp. en terras"));
    AddLegesNaam(3, 4, QStringLiteral("Nieuwe exploitatievergunning met terras"));
    AddLegesNaam(3, 5, QStringLiteral("Nieuwe exp. vergunning met ter en aanw"));
    AddLegesNaam(3, 6, QStringLiteral("Nieuwe exp. vergunning met aanw"));
    // Small letters will do in this table: AddFieldIfDoesNotExist puts the table and column names
    // in capitals itself. A new column is one extra line here.
    const struct {
        const char* Table;
        const char* Column;
        const char* Type;
    } columns[] = {
        {"stufbgkennisgeving", "gebiednr", "integer"},        {"stufbgpersoon", "uitgbav", "integer"},
        {"stufbgpersoon", "functieadresgbav", "VARCHAR2(1)"}, {"subpersoon", "anummer", "VARCHAR2(15)"},
        {"zaaktype", "onderdeelcode2", "VARCHAR2(12)"},       {"zaaktype", "handeling", "VARCHAR2(50)"},
        {"subject", "sxoonderdeelnummer", "VARCHAR2(30)"},
    };
    for (const auto& c : columns)
        FDatabase.AddFieldIfDoesNotExist(QString::fromLatin1(c.Table), QString::fromLatin1(c.Column),
                                         QString::fromLatin1(c.Type));
    // This runs each time without looking at the present type. On SQLite AlterFieldType logs a
    // line and returns.
    FDatabase.AlterFieldType(QStringLiteral("GES_BEDRIJF"), QStringLiteral("NAAM"),
                             QStringLiteral("VARCHAR2(80)"));
    // The test comes first although DropField does not raise. In PostgreSQL a failed statement
    // makes the open transaction refuse the statements after it, so on a second run the drop of a
    // missing column must not be tried at all.
    for (const char* table : {"GES_DOCUMENT", "GES_ONTHEFFING", "GES_VERGUNNING"})
        if (ColumnExists(QString::fromLatin1(table), QStringLiteral("REGISTRATIENUMMER")))
            FDatabase.DropField(QString::fromLatin1(table), QStringLiteral("REGISTRATIENUMMER"));
}

// Adds columns and settings and changes no existing data. The new columns are null in the rows
// already present, because the types carry no default.
void TmodData::VoerYol46DingenDoorPre()
{
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("fobericht"), QStringLiteral("toegevoegddd"),
                                     QStringLiteral("TIMESTAMP"));
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("fobericht"), QStringLiteral("updatedd"),
                                     QStringLiteral("TIMESTAMP"));
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("fobericht"), QStringLiteral("serviceid"),
                                     QStringLiteral("VARCHAR2(32)"));
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("evenement"), QStringLiteral("gmlocaties"),
                                     QStringLiteral("VARCHAR2(2100)"));
    AddInstellingen({350, 2834, 2835, 2836, 2837, 2838, 2839, 1919});
}

// Makes sure that one area has the chapter and that the chapter has the given items. Chapter and
// items are tested separately, so a chapter that exists with part of its items is completed
// instead of made again.
void TmodData::AddChapter(int AGebiedID, const QString& AChapter, const QStringList& AItems)
{
    // min() over no rows gives null, which GetInteger turns into -1, so a negative answer means
    // that the area lacks this chapter. When the area has the chapter twice, the lowest id gets
    // the items.
    int chapter = FDatabase.GetInteger(
        QStringLiteral(
            "select min(infochapterid) from infochapter where chapter = :chapter and gebiednr = :gebied"),
        {{QStringLiteral("chapter"), AChapter}, {QStringLiteral("gebied"), AGebiedID}});
    if (chapter < 0) {
        chapter = FDatabase.GetAnyID(QStringLiteral("GEN_INFOCHAPTERID"));
        // The number follows the highest one of the whole table, not of this area. With 7 as the
        // highest the new chapter gets 8. On an empty table max() is null, GetInteger gives -1,
        // and the first chapter gets 0.
        const int volgnummer =
            FDatabase.GetInteger(QStringLiteral("select max(volgnummer) from infochapter")) + 1;
        FDatabase.ExecuteSQLStatement(
            QStringLiteral("insert into infochapter (infochapterid, chapter, gebiednr, volgnummer) values "
                           "(:id, :chapter, :gebied, :volgnummer)"),
            {{QStringLiteral("id"), chapter},
             {QStringLiteral("chapter"), AChapter},
             {QStringLiteral("gebied"), AGebiedID},
             {QStringLiteral("volgnummer"), volgnummer}});
    }
    for (const QString& item : AItems) {
        // Items are recognised by their exact name within this chapter, so the same name under
        // another chapter or area does not count as present.
        if (FDatabase.GetInteger(
                QStringLiteral("select count(*) from info where infochapternr = :chapter and name = :name"),
                {{QStringLiteral("chapter"), chapter}, {QStringLiteral("name"), item}}) > 0)
            continue;
        const int id = FDatabase.GetAnyID(QStringLiteral("GEN_INFOID"));
        // The highest number is read again for each item, after the insert of the one before, so
        // the items keep the order of the list. If the highest is 20, three new items get 21, 22
        // and 23.
        const int volgnummer = FDatabase.GetInteger(QStringLiteral("select max(volgnummer) from info")) + 1;
        FDatabase.ExecuteSQLStatement(
            QStringLiteral(
                "insert into info (infoid, infochapternr, name, withtext, category, volgnummer) values "
                "(:id, :chapter, :name, 0, '', :volgnummer)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("chapter"), chapter},
             {QStringLiteral("name"), item},
             {QStringLiteral("volgnummer"), volgnummer}});
    }
}

// Carries the value of a setting to its new number and removes the old row. The row at the new
// number has to exist: its name and description stay and just its waarde is replaced, also when it
// already held something.
void TmodData::MoveInstelling(int AFrom, int ATo)
{
    const TSqlParams from{{QStringLiteral("id"), AFrom}};
    // The old row is the mark that the move is still to be done. After a successful move this
    // count is 0, so a value the users later give the new setting is not overwritten by a repeat.
    if (FDatabase.GetInteger(QStringLiteral("select count(*) from instelling where instellingid=:id"),
                             from) == 0)
        return; // moved before
    if (FDatabase.GetInteger(QStringLiteral("select count(*) from instelling where instellingid=:id"),
                             {{QStringLiteral("id"), ATo}}) == 0) {
        // Deleting the old row without a new one to take its value would lose it.
        Log(QStringLiteral("Instelling %1 ontbreekt; instelling %2 blijft staan.").arg(ATo).arg(AFrom));
        return;
    }
    // The value has to be read before the delete, which removes the one place where it is stored.
    // A null value arrives as a null QString and is written to the new row like any other.
    const QString value =
        FDatabase.GetText(QStringLiteral("select waarde from instelling where instellingid=:id"), from);
    // From here until the update below the value exists only in memory. Both statements belong in
    // one transaction, so that a failure of the second also brings the old row back.
    FDatabase.ExecuteSQLStatement(QStringLiteral("delete from instelling where instellingid=:id"), from);
    FDatabase.ExecuteSQLStatement(
        QStringLiteral("update instelling set waarde=:waarde where instellingid=:id"),
        {{QStringLiteral("waarde"), value}, {QStringLiteral("id"), ATo}});
}

// Runs after the 4.7 script and does its work in a fixed order: product types for the exemptions,
// chapters and items per area, then the settings. The settings steps move two values, add three
// rows, renew 242 and remove 243.
void TmodData::VoerYol47DingenDoorPost()
{
    Log(QStringLiteral("Add produkttypenrs to type ontheffingen"));
    // Read completely before the first update, so the table is not changed under an open query and
    // the dataset is free again.
    std::vector<std::pair<int, QString>> types;
    {
        TQueryHandle q = FDatabase.OpenQuery(QStringLiteral("select * from typeontheffing"));
        for (; !q->Eof(); q->Next())
            types.emplace_back(q->FieldByName(QStringLiteral("TYPEONTHEFFINGID")).toInt(),
                               q->FieldByName(QStringLiteral("BESCHRIJVING")).toString());
    }
    // These descriptions get product type 1. They serve as keys and are compared whole, so they
    // must stay equal to the texts in typeontheffing, spelling included.
    static const QStringList drank{QStringLiteral("bijeenkomsten van persoonlijke aard"),
                                   QStringLiteral("bijeenkomsten openlijk aan te prijzen"),
                                   QStringLiteral("beperkte tijd alcoholhoudende drank verstrekt"),
                                   QStringLiteral("sterke drank juncto artikel 23, lid 3 DHW"),
                                   QStringLiteral("artikel 4 DHW")};
    // The number follows from the description alone: "artikel 4 DHW" gives 1, "artikel 35" gives
    // 9, and the rest gives 20, including "Artikel 35" with a capital and a row without a
    // description.
    for (const auto& [id, beschrijving] : types) {
        // The texts compare exactly, letter case included.
        const int produkttype = drank.contains(beschrijving, Qt::CaseSensitive) ? 1
                                : beschrijving == QLatin1String("artikel 35")   ? 9
                                                                                : 20;
        // Each type is written, also one that already had a number. A repeat arrives at the same
        // numbers because they depend on nothing but the text, but a number changed by hand is
        // replaced.
        FDatabase.ExecuteSQLStatement(
            QStringLiteral(
                "update typeontheffing set produkttypenr = :produkttype where typeontheffingid = :id"),
            {{QStringLiteral("produkttype"), produkttype}, {QStringLiteral("id"), id}});
    }

    Log(QStringLiteral("addChaptersAndInfo"));
    TIntegerList gebieden;
    GetGebieden(gebieden);
    // Each area gets chapters and items of its own. Without areas the loop does nothing.
    for (int i = 0; i < gebieden.Count(); ++i) {
        // The texts below are also the keys by which AddChapter finds its rows. Changing a single
        // letter, even to correct the spelling, would add a second chapter or item to a database
        // that already went through this migration.
        AddChapter(gebieden.GetInteger(i), QStringLiteral("Verkoop eet- en of drinkwaren"),
                   {QStringLiteral("snacks"), QStringLiteral("maaltijden"),
                    QStringLiteral("zwak alcoholisch"), QStringLiteral("alcohol vrije dranken"),
                    QStringLiteral("mogelijkheid tot afhalen"), QStringLiteral("Softdrugs"),
                    QStringLiteral("Andere, nl")});
        AddChapter(gebieden.GetInteger(i), QStringLiteral("Vorm van amusement ontspanning"),
                   {QStringLiteral("Speelautomaten"), QStringLiteral("Muziek"),
                    QStringLiteral("Live optredens"), QStringLiteral("Mechanish verstrekt"),
                    QStringLiteral("Gelegenheid tot dansen")});
    }

    Log(QStringLiteral("moveInstellingen"));
    // The rows 4411 and 4412 are not added in this method, so they have to be in place before this
    // point. If one is missing MoveInstelling leaves the old setting alone, and a later run can
    // still move it.
    MoveInstelling(1537, 4411);
    MoveInstelling(1543, 4412);

    Log(QStringLiteral("addInstellingen"));
    AddInstellingen({5040, 5041, 5042});

    Log(QStringLiteral("fixInstellingen"));
    // The number 242 is recognised by its old name. The rows per area in gebiedinst go first
    // because they refer to the setting, then the setting itself. If the row is missing GetText
    // gives an empty text and nothing happens.
    if (FDatabase.GetText(QStringLiteral("select naam from instelling where instellingid=242")) ==
        QLatin1String("max_behandeltijd")) {
        FDatabase.ExecuteSQLStatement(QStringLiteral("delete from gebiedinst where instellingnr=242"));
        FDatabase.ExecuteSQLStatement(QStringLiteral("delete from instelling where instellingid=242"));
        // AddInstelling does not touch an existing row, so the delivered name and value can come
        // in only after the delete above.
        AddInstelling(242);
    }
    // Setting 243 disappears without a successor, with its values per area before it. On a repeat
    // both statements match no rows.
    FDatabase.ExecuteSQLStatement(QStringLiteral("delete from gebiedinst where instellingnr=243"));
    FDatabase.ExecuteSQLStatement(QStringLiteral("delete from instelling where instellingid=243"));
}

// Looks up the kind by its description and then sets it on the subpersons one by one. A kind they
// already had is replaced. It needs nothing from TmodData, so it can be run separately with any
// log function, or with none.
void ZetOverlastgevendePersonen(TmodDatabase& ADatabase, const std::function<void(const QString&)>& ALog)
{
    // The description is put in small letters by the database, so "Overlastgevende Persoon" is
    // found too. If several kinds match, the first row returned is used.
    const int soort = ADatabase.GetInteger(QStringLiteral(
        "select subpersoonsoortid from subpersoonsoort where lower(beschrijving) = 'overlastgevende "
        "persoon'"));
    if (soort < 0) {
        // Without the kind every subperson would get the number -1.
        if (ALog)
            ALog(QStringLiteral("Subpersoonsoort 'overlastgevende persoon' niet gevonden; niets aangepast."));
        return;
    }
    TIntegerList ids;
    // The arguments after the list say: empty the list first, and leave out nulls. The 0 is the
    // stand-by value for a null and so is not used here. The list holds each id once.
    ADatabase.GetIntegerList(QStringLiteral("select subpersoonid from subpersoon where subjectnr in (select "
                                            "subjectnr from zaak where produkttypenr = 19)"),
                             ids, false, true, 0);
    for (int i = 0; i < ids.Count(); ++i)
        ADatabase.ExecuteSQLStatement(
            QStringLiteral("update subpersoon set subpersoonsoortnr = :soort where subpersoonid = :id"),
            {{QStringLiteral("soort"), soort}, {QStringLiteral("id"), ids.GetInteger(i)}});
}

// Has three independent parts: the start date per subject, for one installation; the building
// owners moved from a column to a table of their own; and the kind of the subpersons.
void TmodData::VoerYol48DingenDoorPost()
{
    if (IsVelmark(FDatabase)) {
        // While this block runs, the database module's own lines carry -1, because the loop sends
        // two statements per subject. The progress lines below pass the number 0 explicitly.
        TLogNumber quiet(FDatabase, -1);
        std::vector<std::pair<int, int>> cases;
        {
            // Picks one case per subject: the earliest aanvraagdd, and with equal dates the
            // highest zaakid. Of case 10 and 12, both of 1 March, and case 15 of 5 March, case 12
            // remains.
            TQueryHandle q = FDatabase.OpenQuery(QStringLiteral(
                "select subjectnr, zaakid from ( select zaak.*, rank() over (partition by subjectnr "
                "order by aanvraagdd, zaakid desc) as rnk from zaak where produkttypenr in (22,29) "
                ") eerste where rnk = 1 order by zaakid desc"));
            for (; !q->Eof(); q->Next())
                cases.emplace_back(IntOrZero(q->Value(0)), IntOrZero(q->Value(1)));
        }
        Log(QStringLiteral("Aantal subjecten met EV/OV-zaak: %1.").arg(cases.size()), 0);
        int k = 0;
        for (const auto& [subject, zaak] : cases) {
            Log(QStringLiteral("MISCDD subject vullen: %1 / %2").arg(++k).arg(cases.size()), 0);
            // Stays empty when no event of the case has a start date. The update then writes null
            // to miscdd, also over a date that was there.
            QVariant start;
            {
                // Sorted by date, so the first row is the earliest start. The inner block closes
                // the query before the update is sent.
                TQueryHandle q =
                    FDatabase.OpenQuery(QStringLiteral("select startdd from evenement where zaaknr = "
                                                       ":zaak and startdd is not null order by startdd asc"),
                                        {{QStringLiteral("zaak"), zaak}});
                if (!q->IsEmpty())
                    start = q->Value(0);
            }
            FDatabase.ExecuteSQLStatement(
                QStringLiteral("update subject set miscdd = :miscdd where subjectid = :id"),
                {{QStringLiteral("miscdd"), start}, {QStringLiteral("id"), subject}});
        }
    }

    Log(QStringLiteral("Aanpassingen opslag pandeigenaars."), 0);
    // The old column marks the work as still to be done, since it is dropped at the end of this
    // block. The dictionary is asked first because the select below would fail without the column.
    if (ColumnExists(QStringLiteral("BEDRIJF"), QStringLiteral("PANDEIGENAARNR"))) {
        std::vector<std::pair<int, int>> rows;
        {
            TQueryHandle q = FDatabase.OpenQuery(QStringLiteral(
                "select bedrijfid, pandeigenaarnr from bedrijf where pandeigenaarnr is not null"));
            for (; !q->Eof(); q->Next())
                rows.emplace_back(q->Value(0).toInt(), q->Value(1).toInt());
        }
        // The target table is not created here and must exist by now. The insert does not look for
        // rows already there, which is why it depends on the test for the old column.
        for (const auto& [bedrijf, eigenaar] : rows)
            FDatabase.ExecuteSQLStatement(
                QStringLiteral(
                    "insert into bedrijfznpandeigenaar (bedrijfnr, pandeigenaarnr) values (:bedrijf, "
                    ":eigenaar)"),
                {{QStringLiteral("bedrijf"), bedrijf}, {QStringLiteral("eigenaar"), eigenaar}});
        // Has to come last: after this the owners are found only in bedrijfznpandeigenaar.
        FDatabase.DropField(QStringLiteral("bedrijf"), QStringLiteral("pandeigenaarnr"));
    }

    // Runs for all installations. The lines go through Log with its default number.
    ZetOverlastgevendePersonen(FDatabase, [this](const QString& line) { Log(line); });
}

// Gives each case without a user the user of its process, or 0 when none can be found. With
// process 12 of user 7 the case gets 7; without a process number, or with a process that is
// missing or has no user, it gets 0.
void TmodData::FixZakenZonderGebruiker()
{
    TLogNumber quiet(FDatabase, -1);
    std::vector<std::pair<int, QVariant>> cases;
    {
        // Selects just the nulls. Since the update below also writes the 0 for an unknown user, a
        // case that was handled does not come back in a next run.
        TQueryHandle q = FDatabase.OpenQuery(QStringLiteral(
            "select zaakid, procesnr from zaak where gebruikernr is null order by zaakid desc"));
        for (; !q->Eof(); q->Next())
            cases.emplace_back(q->Value(0).toInt(), q->Value(1));
    }
    Log(QStringLiteral("Aantal zaken zonder gebruiker: %1.").arg(cases.size()), 0);
    int k = 0;
    for (const auto& [zaak, proces] : cases) {
        Log(QStringLiteral("Fix zaken zonder gebruiker %1 / %2").arg(++k).arg(cases.size()), 0);
        int gebruiker = 0;
        const int procesnr = proces.isNull() ? 0 : proces.toInt();
        // Null was made 0 above, so this catches both an absent number and one below 1, without a
        // query.
        if (procesnr < 1) {
            Log(QStringLiteral("Geen procesnr gevonden bij zaak."));
        } else {
            TQueryHandle q =
                FDatabase.OpenQuery(QStringLiteral("select gebruikernr from proces where procesid = :id"),
                                    {{QStringLiteral("id"), procesnr}});
            // The order of the tests matters: the value may be looked at only once a row is known
            // to exist. Each outcome without a user has its own log line, so the log tells why a
            // case ended up with 0.
            if (q->IsEmpty())
                Log(QStringLiteral("Proces %1 niet gevonden.").arg(procesnr));
            else if (q->Value(0).isNull())
                Log(QStringLiteral("Proces %1 heeft geen gebruikernr.").arg(procesnr));
            else
                gebruiker = q->Value(0).toInt();
        }
        FDatabase.ExecuteSQLStatement(
            QStringLiteral("update zaak set gebruikernr = :gebruiker where zaakid = :id"),
            {{QStringLiteral("gebruiker"), gebruiker}, {QStringLiteral("id"), zaak}});
    }
}

// Creates two tables when they are missing. The column types are written in Oracle's notation and
// translated by MapOracleType for the connected backend, so one statement serves them all.
// TableExists expects the names in small letters.
void TmodData::CreateZsDmsTables()
{
    const TDbBackend backend = FDatabase.Backend();
    const QString text40 = MapOracleType(QStringLiteral("VARCHAR2(40 CHAR)"), backend);
    const QString text32 = MapOracleType(QStringLiteral("VARCHAR2(32 CHAR)"), backend);
    // The keys inside the statements: SQLite adds no constraint to an existing table.
    if (!FDatabase.TableExists(QStringLiteral("externid"))) {
        FDatabase.ExecuteSQLStatement(
            QStringLiteral("create table externid (externid integer not null, externesleutel "
                           "%1 not null, constraint pk_externid primary key (externid))")
                .arg(text40));
        FDatabase.CreateGeneratorIfDoesNotExist(QStringLiteral("gen_externid"));
    }
    if (!FDatabase.TableExists(QStringLiteral("zsdmszaakhasdoc"))) {
        // The document key alone is the primary key, so a document can be linked to one case at
        // most, while a case may have many documents. %1 stands in the text twice and is filled in
        // both places.
        FDatabase.ExecuteSQLStatement(
            QStringLiteral(
                "create table zsdmszaakhasdoc (externezaaksleutel %1 not null, externedocsleutel %1 not "
                "null, bericht %2, toegevoegddd %3, serviceid %4, constraint pk_zsdmszaakhasdoc primary "
                "key (externedocsleutel))")
                .arg(text40, MapOracleType(QStringLiteral("BLOB"), backend),
                     MapOracleType(QStringLiteral("TIMESTAMP"), backend), text32));
    }
}

// Both columns are set to their new width before anything is inserted, because the fee name added
// further down needs the full 40 characters.
void TmodData::VoerYol48DingenDoorPre()
{
    FDatabase.AlterFieldType(QStringLiteral("legesnaam"), QStringLiteral("naam"),
                             QStringLiteral("VARCHAR2(40 CHAR)"));
    FDatabase.AlterFieldType(QStringLiteral("subjectinfo"), QStringLiteral("infotext"),
                             QStringLiteral("VARCHAR2(255 CHAR)"));
    // Patch 4.7.4 brought setting 5043: its row, not JOVERSIE.patchnummer (which the main
    // program's settings screen also writes), tells whether the patch is in.
    if (FDatabase.GetInteger(
            QStringLiteral("select count(instellingid) from instelling where instellingid = 5043")) == 0) {
        Log(QStringLiteral("Apply patch 4.7.4: fix zaken zonder gebruiker"), 0);
        // The marker goes in first and the rest of the patch follows in the same transaction. If a
        // later step fails, the rollback must remove this row too, otherwise the next run would
        // take the patch as done.
        AddInstelling(5043);
        FixZakenZonderGebruiker();
        // This name has exactly 40 characters but 41 bytes in UTF-8, because of the ë. It fits
        // because the column was given a width of 40 CHAR above, a width counted in characters.
        AddLegesNaam(28, 0, QStringLiteral("Ontheffing paracommerciële rechtspersoon"));
        FDatabase.ExecuteSQLStatement(
            QStringLiteral("UPDATE EDGE SET COPYPROC=1 WHERE CODE = 'edge_dh15_1a'"));
    }
    // Clears start dates before 31 December 1899: a date of 30 December 1899 becomes null,
    // midnight of the 31st itself stays. Rows that are already null do not match. The limit is
    // bound as a date, so no date notation of the database is involved.
    FDatabase.ExecuteSQLStatement(
        QStringLiteral("update ges_rolpersoon set startdd = null where startdd < :grens"),
        {{QStringLiteral("grens"), QDateTime(QDate(1899, 12, 31), QTime(0, 0))}});
    if (!IsVelmark(FDatabase))
        CreateZsDmsTables();
}

// Adds three columns to zaak, empty in the existing cases. Nothing is filled here.
void TmodData::VoerYol49DingenDoorPre()
{
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("zaak"), QStringLiteral("gvopdocnr"),
                                     QStringLiteral("VARCHAR2(50)"));
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("zaak"), QStringLiteral("gvopdosnr"),
                                     QStringLiteral("VARCHAR2(50)"));
    FDatabase.AddFieldIfDoesNotExist(QStringLiteral("zaak"), QStringLiteral("gvoppubdd"),
                                     QStringLiteral("date"));
}

// Looks at the present width of each column before changing it, so a second run does nothing. The
// names in the list have to be in capitals: they are compared with the dictionary as they stand,
// without the conversion ColumnExists does.
void TmodData::VerbreedNaamKolommen()
{
    const struct {
        const char* Table;
        const char* Column;
    } columns[] = {
        {"SUBJECT", "CONTACTPERSOON"},   {"SUBJECT", "ORG_CONTACTPERSOON"}, {"BEDRIJF", "AANVRAAGNAAM"},
        {"GES_BEDRIJF", "AANVRAAGNAAM"}, {"SUBPERSOON", "EMAILADRES"},      {"SUBPERSOON", "AANVRAAGNAAM"},
        {"PROCES", "AANVRAAGNAAM"},      {"PROCES", "CONTACTPERSOON"},
    };
    constexpr int breedte = 80;
    // SQLite holds any length in any column: nothing to widen.
    if (FDatabase.Backend() == dbSQLite)
        return;
    for (const auto& c : columns) {
        const QString table = QString::fromLatin1(c.Table);
        const QString column = QString::fromLatin1(c.Column);
        // 0: no such column, or one without a length.
        const int huidig = FDatabase.GetInteger(
            QStringLiteral("select data_length from all_tab_columns where table_name = :tabel and "
                           "column_name = :kolom"),
            {{QStringLiteral("tabel"), table}, {QStringLiteral("kolom"), column}});
        // A missing row gives -1 from GetInteger, so it is skipped here together with 0. A column
        // of 50 is widened, one of 80 or 255 is left alone, which prevents a wider column from
        // being cut back to 80.
        if (huidig <= 0 || huidig >= breedte)
            continue;
        Log(QStringLiteral("%1.%2 van %3 naar %4 tekens").arg(table, column).arg(huidig).arg(breedte));
        FDatabase.AlterFieldType(table, column, QStringLiteral("VARCHAR2(%1 CHAR)").arg(breedte));
    }
}

// The table is tested first, so a database without it is passed over. TableExists needs the name
// in small letters; AddFieldIfDoesNotExist makes its own capitals. A column added here must be
// able to stay null, because it gets no value for existing rows.
void TmodData::VoegLatereKolommenToe()
{
    // The register's withdrawn date of death is told by this twin of the notice.
    if (FDatabase.TableExists(QStringLiteral("stufbgkennisgeving")))
        FDatabase.AddFieldIfDoesNotExist(QStringLiteral("STUFBGKENNISGEVING"),
                                         QStringLiteral("DATUMOVERLIJDEN_ORG"), QStringLiteral("DATE"));
}

} // namespace jovupdate
