// The delivered reference rows. Ids are fixed where the programs test them by number;
// texts are the ones the programs compare with. The workflow tables (steps, edges,
// state lists, case types) come from the workflow script, not from here.
#include "database/uSchemaRows.h"

#include "common/SysUtils.h"
#include "database/uSchemaSettings.h"

namespace {

// Packs its arguments as they come and checks nothing. SchemaInsertStatements writes cells by
// position, so each row must have one value per column, in the order of the column list.
TSchemaRowSet Rows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows)
{
    return TSchemaRowSet{table, columns, rows};
}

// Product types 0 to 33; the names are the texts the permit history stores.
TSchemaRowSet ProductTypes()
{
    // IsVergunning is an int, not a bool: SchemaLiteral writes only Int and LongLong as numbers,
    // so a bool would end up as the quoted text 'true' or 'false'.
    struct TType {
        int Id;
        const char* Name;
        int IsVergunning;
    };
    // Other rows in this file point at these ids through PRODUKTTYPENR: TYPEONTHEFFING uses 1 and
    // 9, LEGESNAAM uses 1, 3 and 28. Exemption 6, "artikel 35", for instance belongs to type 9,
    // "Tap-ontheffing (art. 35)". Renumbering a type here means changing those rows too.
    static const TType types[] = {
        {0, "Geen", 0},
        {1, "Vergunning Alcoholwet", 1},
        {2, "Gebruiksvergunning", 1},
        {3, "Exploitatievergunning", 1},
        {4, "Terrasvergunning", 1},
        {5, "Aanwezigheidsvergunning", 1},
        {6, "Bouwvergunning", 1},
        {7, "Reclamevergunning", 1},
        {8, "Gedoogverklaring", 0},
        {9, "Tap-ontheffing (art. 35)", 0},
        {10, "Ontheffing sluitingstijden", 0},
        {11, "Vervallen", 0},
        {12, "Melding milieu", 0},
        {13, "Milieuvergunning", 1},
        {14, "Verlof", 1},
        {15, "Convenant", 0},
        {16, "Ontheffing inrichtingseisen", 0},
        {17, "Bibob", 0},
        {18, "Logiesvergunning", 1},
        {19, "Handhaving", 0},
        {20, "APV", 1},
        {21, "Verhuur terras", 1},
        {22, "Evenementenvergunning", 1},
        {23, "Voorlopige vergunning", 1},
        {24, "Seksinrichting", 1},
        {25, "Escortbedrijf", 1},
        {26, "Exploitatie speelautomatenhal", 1},
        {27, "Nachtontheffing", 0},
        {28, "Bijzonderheid", 0},
        {29, "Overige vergunningen", 1},
        {30, "Exploitatievergunning growshop", 1},
        {31, "Voetbalvergunning", 1},
        {32, "Exploitatievergunning coffeeshop", 1},
        {33, "Bezwaar en beroep", 0},
    };
    // The column order must match the order in which the loop below lists the fields of TType.
    TSchemaRowSet set{QStringLiteral("PRODUKTTYPE"), {"PRODUKTTYPEID", "BESCHRIJVING", "ISVERGUNNING"}, {}};
    for (const TType& t : types)
        set.Rows << QVariantList{t.Id, QString::fromUtf8(t.Name), t.IsVergunning};
    return set;
}

// Writes one INSTELLING row per entry of SchemaSettings(). AreaOneSettingsRows walks the same
// list, so a setting added there gets its definition and its area value together. A root row keeps
// PAPAID -1 as a plain number; it does not become NULL.
TSchemaRowSet SettingsRows()
{
    TSchemaRowSet set{QStringLiteral("INSTELLING"),
                      {"INSTELLINGID", "NAAM", "BESCHRIJVING", "WAARDE", "TYPEWAARDE", "PAPAID"},
                      {}};
    for (const TSchemaSetting& s : SchemaSettings()) {
        // An empty default is turned into a null QVariant, which SchemaLiteral writes as NULL. A
        // QVariant that merely holds an empty text is not null itself and would be written as an
        // empty quoted literal.
        const QString waarde = QString::fromUtf8(s.Waarde);
        set.Rows << QVariantList{s.InstellingID,
                                 QString::fromUtf8(s.Naam),
                                 QString::fromUtf8(s.Beschrijving),
                                 waarde.isEmpty() ? QVariant() : QVariant(waarde),
                                 QString::fromUtf8(s.TypeWaarde),
                                 s.PapaID};
    }
    return set;
}

// Area 1 holds a value for every row, groups included, as the settings screen would
// otherwise add on its first start.
TSchemaRowSet AreaOneSettingsRows()
{
    // GEBIEDINSTID is computed, not counted, so it is the same on each run: setting 25 gets 1 *
    // 10000 + 25 = 10025. That stability lets the upgrade recognise rows that are already there; a
    // change to the formula would make stored rows look missing.
    TSchemaRowSet set{
        QStringLiteral("GEBIEDINST"), {"GEBIEDINSTID", "GEBIEDNR", "INSTELLINGNR", "WAARDE"}, {}};
    for (const TSchemaSetting& s : SchemaSettings()) {
        // Same rule as in SettingsRows: no default means NULL, but the row itself is still
        // written.
        const QString waarde = QString::fromUtf8(s.Waarde);
        set.Rows << QVariantList{GebiedInstID(1, s.InstellingID), 1, s.InstellingID,
                                 waarde.isEmpty() ? QVariant() : QVariant(waarde)};
    }
    return set;
}

// Chapters and items of the extra information of area 1, in one running series each.
void InfoRows(std::vector<TSchemaRowSet>& sets)
{
    // Categories runs parallel to Items by index. It may be shorter or empty; the items beyond its
    // end get a NULL category.
    struct TChapter {
        const char* Name;
        QStringList Items;
        QStringList Categories;
    };
    // Ids follow from the position in this list: the first chapter has no items, the second takes
    // items 1 to 4, the third 5 to 11 and the fourth 12 to 16. Putting a chapter or item in the
    // middle shifts all later ids, so they no longer agree with databases filled earlier. New
    // items are only neutral at the end of the last chapter, new chapters after it.
    const TChapter chapters[] = {
        {"Evenementen - type", {}, {}},
        {"evenementen - categorie",
         {"0-evenement", "A-evenement", "B-evenement", "C-evenement"},
         {"0", "A", "B", "C"}},
        {"Verkoop eet- en of drinkwaren",
         {"snacks", "maaltijden", "zwak alcoholisch", "alcohol vrije dranken", "mogelijkheid tot afhalen",
          "Softdrugs", "Andere, nl"},
         {}},
        {"Vorm van amusement ontspanning",
         {"Speelautomaten", "Muziek", "Live optredens", "Mechanish verstrekt", "Gelegenheid tot dansen"},
         {}},
    };
    TSchemaRowSet chapterSet{
        QStringLiteral("INFOCHAPTER"), {"INFOCHAPTERID", "CHAPTER", "GEBIEDNR", "VOLGNUMMER"}, {}};
    TSchemaRowSet itemSet{QStringLiteral("INFO"),
                          {"INFOID", "INFOCHAPTERNR", "NAME", "WITHTEXT", "CATEGORY", "VOLGNUMMER"},
                          {}};
    int chapterId = 0;
    // Counted outside the chapter loop on purpose: INFOID has to be unique over all chapters, so
    // it does not restart at 1 for each one.
    int itemId = 0;
    for (const TChapter& c : chapters) {
        ++chapterId;
        // The chapter number serves as both id and VOLGNUMMER; the 1 between them is the area, the
        // GEBIED row inserted first.
        chapterSet.Rows << QVariantList{chapterId, QString::fromUtf8(c.Name), 1, chapterId};
        for (int i = 0; i < c.Items.size(); ++i) {
            ++itemId;
            // For "A-evenement" i is 1, which gives category "A". The chapters without categories
            // fail the size test at once and get NULL for all their items.
            const QVariant category = i < c.Categories.size() ? QVariant(c.Categories[i]) : QVariant();
            // VOLGNUMMER repeats the item id, so it rises within a chapter but does not start at 1
            // there: "snacks", the first item of the third chapter, has 5.
            itemSet.Rows << QVariantList{itemId, chapterId, c.Items[i], 0, category, itemId};
        }
    }
    // Chapters go before items, because INFOCHAPTERNR of an item names a chapter row.
    sets.push_back(chapterSet);
    sets.push_back(itemSet);
}

// The dossier pages that carry a right: "bt" + page number for the company dossier, "pt" +
// page number for the person dossier. No profile is filled in: a profile then shows them
// as view only until the administrator sets it.
TSchemaRowSet DossierParts()
{
    // The position in the list is the page number, so the order is part of the data: "Overzicht -
    // vergunning" is bt0 and "Bestuurlijke Maatregelen" bt26. A page inserted halfway would move
    // the codes of those after it to other captions, and rights stored under the old codes would
    // then apply to the wrong pages.
    static const char* const companyPages[] = {"Overzicht - vergunning",
                                               "Overzicht",
                                               "Documenten",
                                               "Bedrijf",
                                               "Leidinggevenden",
                                               "Lokaliteiten",
                                               "Terrassen",
                                               "Automaten",
                                               "Beschrijving",
                                               "Openingstijden",
                                               "Schenktijden",
                                               "Politieteam",
                                               "Vergunningen",
                                               "Ontheffingen",
                                               "LOD",
                                               "Leges",
                                               "Meldingen",
                                               "Bijzonderheden",
                                               "Extra Info",
                                               "Zaak",
                                               "Geschiedenis",
                                               "Bibob",
                                               "Handhaving",
                                               "Pandeigenaar",
                                               "Toezicht",
                                               "Bezwaar en beroep",
                                               "Bestuurlijke Maatregelen"};
    // Numbered separately from the company pages, with the same dependence on order. Equal
    // captions do not have equal numbers: "Zaak" is bt19 above but pt10 here.
    static const char* const personPages[] = {"SubjectPersoon",
                                              "Vergunningen",
                                              "Documenten",
                                              "Leidinggevenden",
                                              "Bijzonderheden",
                                              "Geschiedenis",
                                              "LOD",
                                              "Ontheffingen",
                                              "Leges",
                                              "Extra Info",
                                              "Zaak",
                                              "Bezwaar en beroep",
                                              "Bestuurlijke Maatregelen"};
    TSchemaRowSet set{QStringLiteral("ONDERDEEL"), {"ONDERDEELID", "BESCHRIJVING"}, {}};
    int page = 0;
    for (const char* caption : companyPages)
        set.Rows << QVariantList{QStringLiteral("bt%1").arg(page++),
                                 QStringLiteral("Bedrijf tonen - ") + caption};
    // Restarts the count so that the person pages begin at pt0.
    page = 0;
    for (const char* caption : personPages)
        set.Rows << QVariantList{QStringLiteral("pt%1").arg(page++),
                                 QStringLiteral("Persoon tonen - ") + caption};
    return set;
}

} // namespace

// Builds the whole list anew on each call. The order of the push_back calls is the insertion
// order: a table whose rows are referred to comes before the tables that refer to it, such as
// GEBIED before GEBIEDINST and PRODUKTTYPE before TYPEONTHEFFING.
std::vector<TSchemaRowSet> SchemaReferenceRows()
{
    std::vector<TSchemaRowSet> sets;
    sets.push_back(Rows("GEBIED", {"GEBIEDID", "BESCHRIJVING"}, {{1, "Gemeente"}}));
    sets.push_back(SettingsRows());
    sets.push_back(AreaOneSettingsRows());
    // Must stay ahead of TYPEONTHEFFING and LEGESNAAM, which name product types by number.
    sets.push_back(ProductTypes());
    sets.push_back(Rows("TYPEINST", {"TYPEINSTID", "NAAM"}, {{1, "Politieteam"}, {2, "Afdeling"}}));
    sets.push_back(Rows("WFROLE", {"WFROLEID", "DESCRIPTION"},
                        {{1, "Intake"},
                         {2, "Administratie"},
                         {3, "Controle inrichtingseisen"},
                         {4, "Controle leidinggevenden"},
                         {5, "Controle"},
                         {6, "Besluit"},
                         {7, "Bibob"},
                         {8, "Handhaving"},
                         {9, "Eindcontrole"},
                         {10, "Financieel"}}));
    // The front office's districts: the installation adds its codes; an unknown district is 0.
    sets.push_back(Rows("FOSTADSDEEL", {"FOCODE", "STADSDEELCODE"}, {{"ONBEKEND", "0"}}));
    sets.push_back(Rows("FOFOUTREDENCAT", {"FOFOUTREDENCATID", "CATEGORIE"},
                        {{0, "Fout bij het verwerken"}, {1, "Geweigerd op inhoud"}}));
    // One row whose only cell is NULL, written as VALUES (NULL); it is not an empty set of rows.
    sets.push_back(Rows("STUFBGUPDATE", {"LASTUPDATE"}, {{QVariant()}}));
    sets.push_back(Rows("RECHTSVORM", {"RECHTSVORMID", "BESCHRIJVING"},
                        {{1, "ONBEKEND"},
                         {2, "Eenmanszaak"},
                         {3, "VOF"},
                         {4, "BV"},
                         {5, "NV"},
                         {6, "CV"},
                         {7, "Stichting"},
                         {8, "Vereniging"}}));
    // The ids are given by hand and skip 5. Keep the gap: closing it would give "Overig" another
    // number than the 6 that stored records may hold.
    sets.push_back(Rows("ONDERNEMINGSVORM", {"ONDERNEMINGSVORMID", "BESCHRIJVING"},
                        {{1, "Commerciele horecaonderneming"},
                         {2, "Slijterij"},
                         {3, "Paracommerciele instelling"},
                         {4, "Alcolholvrij"},
                         {6, "Overig"}}));
    sets.push_back(Rows("ONDERNEMINGSTYPE", {"ONDERNEMINGSTYPEID", "BESCHRIJVING"}, {{4, "Overig"}}));
    sets.push_back(Rows("SUBJECTTYPE", {"SUBJECTTYPEID", "BESCHRIJVING"}, {{6, "Overig"}}));
    sets.push_back(Rows("SUBPERSOONSOORT", {"SUBPERSOONSOORTID", "BESCHRIJVING"},
                        {{1, "overlastgevende persoon"}, {2, "Prostituee"}}));
    sets.push_back(Rows("BEZWAARBEROEPTYPE", {"BEZWAARBEROEPTYPEID", "BESCHRIJVING"},
                        {{1, "Bezwaar"}, {2, "Beroep"}, {3, "Hoger beroep"}}));
    sets.push_back(Rows("ZAAKINITIATOR", {"ZAAKINITIATORID", "BESCHRIJVING"},
                        {{1, "Balie"}, {2, "Frontoffice"}, {3, "ZS-DMS"}}));
    // The last column is a product type: the first five exemptions fall under 1, the sixth under
    // 9.
    sets.push_back(Rows("TYPEONTHEFFING", {"TYPEONTHEFFINGID", "BESCHRIJVING", "PRODUKTTYPENR"},
                        {{1, "bijeenkomsten van persoonlijke aard", 1},
                         {2, "bijeenkomsten openlijk aan te prijzen", 1},
                         {3, "beperkte tijd alcoholhoudende drank verstrekt", 1},
                         {4, "sterke drank juncto artikel 23, lid 3 DHW", 1},
                         {5, "artikel 4 DHW", 1},
                         {6, "artikel 35", 9}}));
    // These rows have no id of their own; product type, module and SOORTLEGES together tell them
    // apart. A new row needs a combination not used yet, as 10 to 13 are for type 1 and 4 to 6 for
    // type 3.
    sets.push_back(Rows("LEGESNAAM", {"PRODUKTTYPENR", "APVMODULENR", "SOORTLEGES", "NAAM"},
                        {{1, -1, 10, "Vergunning DH met exp. en aanwezigheid"},
                         {1, -1, 11, "Vergunning DH met exp. en aanw. en ter"},
                         {1, -1, 12, "Vergunning DH met aanwezigheid"},
                         {1, -1, 13, "Vergunning DH met exp. en terras"},
                         {3, -1, 4, "Nieuwe exploitatievergunning met terras"},
                         {3, -1, 5, "Nieuwe exp. vergunning met ter en aanw"},
                         {3, -1, 6, "Nieuwe exp. vergunning met aanw"},
                         {28, -1, 0, QStringLiteral("Ontheffing paracommerciële rechtspersoon")}}));
    sets.push_back(DossierParts());
    // Appends two sets itself instead of returning one, since chapters and items are numbered in
    // the same pass.
    InfoRows(sets);
    sets.push_back(Rows("SH_SUBJECT", {"SH_SUBJECTID", "NAAM", "ZICHTBAAR"},
                        {{1, "ESCORTTELEFOONNUMMER", 1},
                         {2, "Evenementlocaties", 1},
                         {3, "Evenementdata", 1},
                         {4, "Evenementbouwdata", 1}}));
    sets.push_back(
        Rows("SH_PERSOON", {"SH_PERSOONID", "NAAM", "ZICHTBAAR"},
             {{1, "gastouderHuidigAantalKindplaatsen", 1}, {2, "gastouderNieuwAantalKindplaatsen", 1}}));
    return sets;
}

QString SchemaLiteral(const QVariant& value)
{
    // Tested before the type, because a null QVariant would otherwise reach the default branch and
    // come out as a quoted empty text.
    if (value.isNull())
        return QStringLiteral("NULL");
    // Only Int and LongLong become bare numbers. Other types, doubles and booleans included, are
    // written as quoted text, so reference rows should hold their numbers as int or qint64.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    default: return QuotedStr(value.toString());
    }
}

// Cuts the rows into statements of chunk rows: 250 rows with chunk 100 give statements of 100, 100
// and 50. No rows give no statements, so a caller may pass an empty set. A chunk of 1 or less puts
// each row in a statement of its own.
QStringList SchemaInsertStatements(const TSchemaRowSet& rows, int chunk)
{
    QStringList statements;
    // Table and column names go into the text unquoted, so they must be plain identifiers from the
    // program itself.
    const QString head =
        QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(rows.Table, rows.Columns.join(QLatin1String(", ")));
    QStringList values;
    for (const QVariantList& row : rows.Rows) {
        QStringList literals;
        for (const QVariant& v : row)
            literals << SchemaLiteral(v);
        values << QLatin1Char('(') + literals.join(QLatin1String(", ")) + QLatin1Char(')');
        // Tested after the row is added, so a full statement goes out at once and the list starts
        // empty again.
        if (values.size() >= chunk) {
            statements << head + values.join(QLatin1String(", "));
            values.clear();
        }
    }
    // Holds the last, shorter group. After an exact multiple, such as 200 rows with chunk 100, the
    // list is empty here; without the test a statement ending in a bare VALUES would follow.
    if (!values.isEmpty())
        statements << head + values.join(QLatin1String(", "));
    return statements;
}
