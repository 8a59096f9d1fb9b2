/*
 * Turns one template tag such as bedrijf.naam into text. TranslateTag first settles the
 * conditional and bracket tags, then splits the lowered tag at its first dot into an entity and a
 * field and builds a TTranslation for that call. Resolve picks the method for the entity, which
 * reads the database and writes Value; in server mode some entities get a placeholder instead. The
 * resolvers share Field, which they may shorten or rename, and TranslateTag reads it afterwards
 * for the postcode and number rules. Many lookups that find nothing leave a message in Value,
 * which then ends up in the text.
 */
#include "desk/documents/uTekstTranslator.h"

#include "common/Clock.h"
#include "common/SysUtils.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/uYolUtil.h"
#include "database/uSchema.h"
#include "domain/dmDataParent.h"

#include <QFileInfo>
#include <optional>

namespace {

// These messages are returned as the value of the tag, so a failed lookup shows up in the produced
// text itself.
const QString kOnjuist = QStringLiteral("onjuiste waarde gevonden in tag!");
const QString kVeldLeeg = QStringLiteral("veldnaam in tag is leeg");
// RTF paragraph mark. The space ends the control word, so text that follows is not read as part of
// it.
const QString kPar = QStringLiteral("\\par ");

// Numbers in letters always carry a decimal point.
const TFormatSettings& Punt()
{
    // Built once, on first use. The fixed point matters twice: amounts are written with it and
    // TranslateTag parses number texts with it, so both sides must use the same settings.
    static const TFormatSettings settings = [] {
        TFormatSettings s;
        s.DecimalSeparator = u'.';
        return s;
    }();
    return settings;
}

QString NietGevonden(const QString& Name)
{
    return QStringLiteral("veldnaam in tag (") + Name + QStringLiteral(") niet gevonden");
}

// The text before the first "." and the rest after it (empty without a ".").
void SplitAtDot(const QString& Text, QString& Head, QString& Rest)
{
    // Only the first dot splits: leges.bouw.nieuw gives leges and bouw.nieuw, and a second call
    // splits that again. Head is written before Text is read for Rest, so Text and Head must not
    // be the same string.
    const qsizetype dot = Text.indexOf(u'.');
    Head = dot < 0 ? Text : Text.left(dot);
    Rest = dot < 0 ? QString() : Text.mid(dot + 1);
}

// Gives the product type number for the first word of a leges tag. The word huidig stands for the
// current type passed in, and an unknown word gives 0, which the caller puts in its query as it
// is.
int ProduktWoord(const QString& Word, int Current)
{
    // Words may share a number, as nachtontheffing and sluitingstijdenont do with 27, so the table
    // cannot be read backwards.
    static const QHash<QString, int> words = {
        {QStringLiteral("drankhoreca"), 1},
        {QStringLiteral("gebruiks"), 2},
        {QStringLiteral("exploitatie"), 3},
        {QStringLiteral("terras"), 4},
        {QStringLiteral("aanwezigheidskans"), 5},
        {QStringLiteral("bouw"), 6},
        {QStringLiteral("reclame"), 7},
        {QStringLiteral("gedoog"), 8},
        {QStringLiteral("tapontheffing"), 9},
        {QStringLiteral("sluitingstijdenont"), 27},
        {QStringLiteral("melding"), 12},
        {QStringLiteral("mileuverg"), 13},
        {QStringLiteral("verlof"), 14},
        {QStringLiteral("convenant"), 15},
        {QStringLiteral("ontinrichting"), 16},
        {QStringLiteral("bibob"), 17},
        {QStringLiteral("logiesvergunning"), 18},
        {QStringLiteral("handhaving"), 19},
        {QStringLiteral("apv"), 20},
        {QStringLiteral("evenementen"), 22},
        {QStringLiteral("voorlopig"), 23},
        {QStringLiteral("sexinrichting"), 24},
        {QStringLiteral("escort"), 25},
        {QStringLiteral("speelautomatenhal"), 26},
        {QStringLiteral("nachtontheffing"), 27},
        {QStringLiteral("overig"), 29},
        {QStringLiteral("growshop"), 30},
        {QStringLiteral("voetbal"), 31},
        {QStringLiteral("coffeeshop"), 32},
        {QStringLiteral("bezwaarenberoep"), 33},
    };
    if (Word == QLatin1String("huidig"))
        return Current;
    return words.value(Word, 0);
}

// Names the setting that holds the article number of a product type. A type outside the list gives
// an empty name; Proces then reads no setting and the tag keeps its message.
QString ArtikelnummerSetting(int ProduktType)
{
    switch (ProduktType) {
    case 1: return QStringLiteral("artikelnummer");
    case 3: return QStringLiteral("artikelnummer_ex");
    case 5: return QStringLiteral("artikelnummer_aw");
    case 9: return QStringLiteral("artikelnummer_a35");
    case 20: return QStringLiteral("artikelnummer_apv");
    case 22: return QStringLiteral("artikelnummer_evn");
    case 23: return QStringLiteral("artikelnummer_vv");
    case 24: return QStringLiteral("artikelnummer_si");
    case 25: return QStringLiteral("artikelnummer_escort");
    case 26: return QStringLiteral("artikelnummer_speelhal");
    case 27: return QStringLiteral("artikelnummer_os");
    case 30: return QStringLiteral("artikelnummer_gs");
    case 32: return QStringLiteral("artikelnummer_cv");
    default: return {};
    }
}

// Days count from zondag as 1 to zaterdag as 7: dinsdag is at index 2 and gives 3. The word must
// be in lower case, which the lowered tag ensures.
int DagNummer(const QString& Dag)
{
    static const QStringList days = {QStringLiteral("zondag"),    QStringLiteral("maandag"),
                                     QStringLiteral("dinsdag"),   QStringLiteral("woensdag"),
                                     QStringLiteral("donderdag"), QStringLiteral("vrijdag"),
                                     QStringLiteral("zaterdag")};
    return int(days.indexOf(Dag)) + 1; // another word is day 0
}

// One translation: the keys, the data module and what the resolvers share.
class TTranslation {
public:
    // Keeps references to Data and its database and the bare Context pointer, so these must
    // outlive the object. No query runs here; the resolvers read what they need.
    TTranslation(TmodDataParent& Data, int SubPersoonID, int BedrijfID, int SubjectID, int GebiedID,
                 int ProcesID, TTekstContext* Context)
        : D(Data), Db(Data.Db()), P(SubPersoonID), B(BedrijfID), S(SubjectID), Gebied(GebiedID), PR(ProcesID),
          Ctx(Context)
    {}

    void ServerPlaceholder(const QString& Written, const QString& Entity, bool WithEntity);
    void Resolve(const QString& Entity);

    // The answer so far. TranslateTag puts a message in it beforehand, and a resolver that returns
    // without writing leaves that message as the result.
    QString Value;
    // The lowered part of the tag after the entity, as in achternaam.2. Resolvers may cut off the
    // number or rename the field in place, and TranslateTag looks at what is left to choose its
    // last formatting rules.
    QString Field;

private:
    using TRow = const TOraQuery&;

    TQueryHandle Open(const QString& Sql, const TSqlParams& Params = {}) { return Db.OpenQuery(Sql, Params); }
    QString Setting(const QString& Name) { return D.Ini().InstellingByName(Db, Name, Gebied); }
    // The format is looked up at the first date and kept for the rest of this translation. An
    // empty setting falls back to the day without a leading zero, the full month name and the
    // year.
    QString DatumFormaat()
    {
        if (!FDatumFormaat) {
            const QString f = Setting(QStringLiteral("datumformaat"));
            FDatumFormaat = f.isEmpty() ? QStringLiteral("d mmmm yyyy") : f;
        }
        return *FDatumFormaat;
    }
    QString FormatDatum(TDateTime Dt) { return FormatDateTime(DatumFormaat(), Dt); }

    // The field rule on the current row of Q; Table names the row's table for the column kinds.
    QString FieldRule(TRow Q, const QString& Table, const QString& Name, const QString& Default = QString());
    // Asks for the column, not for a row. A result can know the column and still have no current
    // record, so SubjectVeld tests HasRow separately.
    bool HasColumn(TRow Q, const QString& Name) const { return !Name.isEmpty() && Q.FieldIndex(Name) >= 0; }
    bool HasRow(TRow Q) const { return Q.CurrentRecord() != nullptr; }
    // The column must exist: an unknown name gives a negative index, which goes straight to Value.
    // Test with HasColumn first when the name comes from a tag.
    QVariant Raw(TRow Q, const QString& Name) const { return Q.Value(Q.FieldIndex(Name)); }
    // Null counts as 0, so a missing reference number fails the tests on > 0 and a missing house
    // number counts as none.
    int IntOf(TRow Q, const QString& Name) const
    {
        const QVariant v = Raw(Q, Name);
        return v.isNull() ? 0 : int(FieldValueToInt64(v));
    }
    QString TextOf(TRow Q, const QString& Name) const { return FieldValueToString(Raw(Q, Name)); }

    int HuidigeZaak();
    void NumberedField(QString& Name, int& ProduktType);
    TQueryHandle Vergunningen(int ProduktType);
    bool RowField(int& N);
    bool SeekRow(TOraQuery& Q, int N);
    QString Aantekening(const QString& Name);
    bool VrijVeld(bool IsBedrijf);
    void SubjectVeld(bool IsBedrijf);
    QString PostbusText(TRow Q);
    QString Straat(TRow Q);

    void Bedrijf();
    void Subpersoon();
    void Festiviteit();
    void Gebruiker();
    void Proces();
    void ControleOfBezwaar(const QString& Table);
    void Instelling();
    void Leges();
    void Hoofdevenement();
    void Interproces();
    void Vergunning();
    void Aanhangsel();
    void Lodwangsom();
    void Lobestuursdwang();
    void RolPersoon(int Rol, const QString& None);
    void Persoon();
    void LokaliteitOfTerras(const QString& Table);
    void Politieteam();
    void Automaat();
    void Autoexploitant();
    void Ontheffing();
    void Pandeigenaar();
    void Handhaving();
    void Zaak();
    void Openingstijden();
    void ExtraInfo(bool Verstrekken);
    void ExtraInfoJaNee();
    void ExtraInfoExact();
    void ExtraGInfoVerstrekken();
    void Jov();

    TmodDataParent& D;
    TOraBaseDatabase& Db;
    // Row keys: P selects the person, B the company, S the subject and PR the process. Gebied goes
    // to the settings and to the choice of a document description; Leges looks up the subject's
    // own area instead.
    int P, B, S, Gebied, PR;
    // May be null; Jov then answers only its date field.
    TTekstContext* Ctx;
    std::optional<QString> FDatumFormaat;
    // Unset until the first lookup. The answer -1 is stored too, so a subject without a case is
    // not searched twice.
    std::optional<int> FHuidigeZaak;
};

// Applies its rules in this order: an empty name or an unknown column gives a message, null gives
// Default, and the rest is written as a date or as plain text. The messages need no current row
// but the values do, so SubjectVeld may call it for an unknown name on an empty result.
QString TTranslation::FieldRule(TRow Q, const QString& Table, const QString& Name, const QString& Default)
{
    if (Name.isEmpty())
        return kVeldLeeg;
    const int index = Q.FieldIndex(Name);
    if (index < 0)
        return NietGevonden(Name);
    const QVariant v = Q.Value(index);
    if (v.isNull())
        return Default;
    QString result;
    TSchemaKind kind;
    const int type = v.metaType().id();
    // A value counts as a date by its own type or else by the kind the schema gives the column.
    // kind is read only after SchemaColumnKind returned true, because it has no value before that.
    const bool isDate =
        type == QMetaType::QDateTime || type == QMetaType::QDate ||
        (SchemaColumnKind(Table, Q.FieldName(index), kind) && (kind == skDateTime || kind == skTime));
    if (isDate) {
        const TDateTime dt = FieldValueToDateTime(v);
        if (dt < 2.0) // on or before 31-12-1899: no date
            return Default;
        result = FormatDatum(dt);
    } else
        result = FieldValueToString(v);
    if (Name == QLatin1String("opmerkinggebruiker") || Name == QLatin1String("opmerkingaanvrager"))
        result.replace(QStringLiteral("\n\r"), QStringLiteral(", "));
    return result;
}

// The one running case of the subject and process, else its latest applied case; -1 for none.
int TTranslation::HuidigeZaak()
{
    if (FHuidigeZaak)
        return *FHuidigeZaak;
    const TSqlParams keys = {{QStringLiteral("s"), S}, {QStringLiteral("p"), PR}};
    int zaak = -1;
    // No decision date means the case is still running. Exactly one such case is needed; with
    // none, or with two, the next query chooses from the decided cases as well.
    TQueryHandle q =
        Open(QStringLiteral(
                 "SELECT ZAAKID FROM ZAAK WHERE SUBJECTNR = :s AND PROCESNR = :p AND BESLUITDD IS NULL"),
             keys);
    if (q->RecordCount() == 1)
        zaak = IntOf(*q, QStringLiteral("ZAAKID"));
    else {
        // Sorting on the CASE first puts cases without an application date behind the dated ones,
        // whatever the database does with nulls. With dates 1 March, 5 May and none, the case of 5
        // May comes first; equal dates go to the highest ZAAKID.
        q = Open(
            QStringLiteral("SELECT ZAAKID FROM ZAAK WHERE SUBJECTNR = :s AND PROCESNR = :p ORDER BY "
                           "CASE WHEN AANVRAAGDD IS NULL THEN 1 ELSE 0 END, AANVRAAGDD DESC, ZAAKID DESC"),
            keys);
        if (!q->IsEmpty())
            zaak = IntOf(*q, QStringLiteral("ZAAKID"));
    }
    FHuidigeZaak = zaak;
    return zaak;
}

// name.N: N the product type, the current one when it is missing, unreadable or below 1. The
// field becomes the name.
void TTranslation::NumberedField(QString& Name, int& ProduktType)
{
    QString rest;
    SplitAtDot(Field, Name, rest);
    Field = Name;
    int n = 0;
    // geldigheidsdatum.5 gives type 5, while geldigheidsdatum and geldigheidsdatum.0 both give the
    // current type.
    ProduktType = TryStrToInt(rest, n) && n >= 1 ? n : D.ProductTypeNR();
}

// name.N with N a row counted from 0 (a missing N means the first): the field becomes the name.
// False when N is no number.
bool TTranslation::RowField(int& N)
{
    QString rest;
    // The copy is needed because SplitAtDot writes Head before it takes Rest. With Field as both
    // input and Head, achternaam.2 would already be cut to achternaam and the 2 would be lost.
    const QString field = Field;
    SplitAtDot(field, Field, rest);
    N = 0;
    // An empty rest is row 0 and achternaam.2 is the third row. A negative number is refused, so
    // SeekRow gets a usable N.
    return rest.isEmpty() || (TryStrToInt(rest, N) && N >= 0);
}

// Moves N rows on from the current one, so Q must be freshly opened and still on its first row. An
// empty result gives false even for N = 0, since 0 >= 0; the callers then leave Value as it was.
bool TTranslation::SeekRow(TOraQuery& Q, int N)
{
    if (N >= Q.RecordCount())
        return false;
    for (int i = 0; i < N; ++i)
        Q.Next();
    return true;
}

// Joins the subject's notes of this name, lowest id first, one per line. Without a note the result
// is empty rather than a message, and ServerPlaceholder uses that to see that it still has to
// write a placeholder.
QString TTranslation::Aantekening(const QString& Name)
{
    TQueryHandle q = Open(QStringLiteral("SELECT AANTEKENING FROM AANTEKENING WHERE SUBJECTNR = :s AND "
                                         "lower(NAAM) = :n ORDER BY AANTEKENINGID"),
                          {{QStringLiteral("s"), S}, {QStringLiteral("n"), AnsiLowerCase(Name)}});
    QStringList texts;
    for (q->First(); !q->Eof(); q->Next())
        texts << TextOf(*q, QStringLiteral("AANTEKENING"));
    QString result = texts.join(u'\n');
    // The remarks note is stored with its quotes doubled.
    if (Name == QLatin1String("bijzonderheden"))
        result = UndoubleQuotes(result);
    return result;
}

// A free field of the subject; false when there is not exactly one definition of that name.
bool TTranslation::VrijVeld(bool IsBedrijf)
{
    // Free fields live in two tables: SH_SUBJECT defines the name and SHV_SUBJECT holds the value
    // per subject. Case does not count in the names; Field is already in lower case, so only the
    // company side converts it.
    TQueryHandle def =
        Open(IsBedrijf ? QStringLiteral("SELECT SH_SUBJECTID FROM SH_SUBJECT WHERE upper(NAAM) = :n")
                       : QStringLiteral("SELECT SH_SUBJECTID FROM SH_SUBJECT WHERE lower(NAAM) = :n"),
             {{QStringLiteral("n"), IsBedrijf ? AnsiUpperCase(Field) : Field}});
    if (def->RecordCount() != 1)
        return false;
    // From here the field is known, so a missing value means empty text and not the message that
    // was in Value.
    Value.clear();
    TQueryHandle q =
        Open(QStringLiteral("SELECT WAARDE FROM SHV_SUBJECT WHERE SH_SUBJECTNR = :d AND SUBJECTNR = :s"),
             {{QStringLiteral("d"), IntOf(*def, QStringLiteral("SH_SUBJECTID"))}, {QStringLiteral("s"), S}});
    // Two values for one field also give empty text, since exactly one row is required.
    if (q->RecordCount() == 1)
        Value = TextOf(*q, QStringLiteral("WAARDE"));
    return true;
}

// A number made of digits gets the word in front, so 123 becomes Postbus 123. Text with other
// characters, such as one that already holds the word, is passed on unchanged.
QString TTranslation::PostbusText(TRow Q)
{
    const QString nummer = TextOf(Q, QStringLiteral("POSTBUSNUMMER"));
    return IsDigitsOnly(nummer) ? QStringLiteral("Postbus ") + nummer : nummer;
}

// A null house number leads to STRAATNAAM just as 0 does, because IntOf turns null into 0.
QString TTranslation::Straat(TRow Q)
{
    return IntOf(Q, QStringLiteral("STRAATNUMMER")) != 0 ? TextOf(Q, QStringLiteral("STRAAT"))
                                                         : TextOf(Q, QStringLiteral("STRAATNAAM"));
}

// The fields of a company or person row, with notes and free fields; the row is company B or
// person P.
void TTranslation::SubjectVeld(bool IsBedrijf)
{
    const QString table = IsBedrijf ? QStringLiteral("BEDRIJF") : QStringLiteral("SUBPERSOON");
    if (Field.startsWith(QLatin1String("procesaantekening"))) {
        QString head, name;
        SplitAtDot(Field, head, name);
        // The process number is part of the name of the note: procesaantekening.advies in process
        // 12 reads the note advies_12.
        Value = Aantekening(name + u'_' + QString::number(PR));
        return;
    }
    // Here the name after the dot is used as it is. The field bijzonderheden also arrives here,
    // renamed by Bedrijf or Subpersoon.
    if (Field.startsWith(QLatin1String("aantekening"))) {
        QString head, name;
        SplitAtDot(Field, head, name);
        Value = Aantekening(name);
        return;
    }
    if (Field == QLatin1String("stadsdeel")) {
        Value = D.GetStadsdeelFromSubject(S);
        return;
    }
    if (Field == QLatin1String("soort")) {
        Value = Db.GetText(QStringLiteral("SELECT SUBJECTSOORT FROM SUBJECT WHERE SUBJECTID = :s"),
                           {{QStringLiteral("s"), S}});
        return;
    }
    // The names handled above need no row of this table. Below, a missing row leaves the caller's
    // message for the fixed names and the columns, while a free field can still be found.
    TQueryHandle q = IsBedrijf ? Open(QStringLiteral("SELECT * FROM BEDRIJF WHERE BEDRIJFID = :b"),
                                      {{QStringLiteral("b"), B}})
                               : Open(QStringLiteral("SELECT * FROM SUBPERSOON WHERE SUBPERSOONID = :p"),
                                      {{QStringLiteral("p"), P}});
    TRow row = *q;
    const bool has = HasRow(row);
    // PREF_ADRES: 0 the visiting address, 1 the postal address, other the post box.
    const int pref = has ? int(StrToIntOrZero(Trim(TextOf(row, QStringLiteral("PREF_ADRES"))))) : 0;
    // These fields hold reference numbers. A number above 0 is turned into its description; null,
    // 0 or less gives a fixed word.
    if (IsBedrijf && (Field == QLatin1String("ondernemingsvorm") || Field == QLatin1String("rechtsvorm") ||
                      Field == QLatin1String("ondernemingstype"))) {
        if (!has)
            return;
        if (Field == QLatin1String("ondernemingsvorm")) {
            const int nr = IntOf(row, QStringLiteral("ONDERNEMINGSVORMNR"));
            Value = nr > 0 ? D.GetOndernemingsVormBeschrijving(nr) : QStringLiteral("bedrijf");
            // The reference rows are written without the diaeresis; the stored capitals stay.
            if (SameText(Value, QStringLiteral("paracommerciele instelling")) ||
                SameText(Value, QStringLiteral("commerciele horecaonderneming")))
                Value.replace(QStringLiteral("ciele"), QStringLiteral("ciële"));
        } else if (Field == QLatin1String("rechtsvorm")) {
            const int nr = IntOf(row, QStringLiteral("RECHTSVORMNR"));
            Value = nr > 0 ? D.GetRechtsvormBeschrijving(nr) : QStringLiteral("onbekend");
        } else {
            const int nr = IntOf(row, QStringLiteral("ONDERNEMINGSTYPENR"));
            Value = nr > 0 ? D.GetOndernemingsTypeBeschrijving(nr) : QStringLiteral("onbekend");
        }
        return;
    }
    if (IsBedrijf && Field == QLatin1String("postbusnummer")) {
        if (has)
            Value = PostbusText(row);
        return;
    }
    if (Field == QLatin1String("straat")) {
        if (has)
            Value = Straat(row);
        return;
    }
    // The fav_ fields follow the address the subject prefers. Street, postcode and town must use
    // the same tests on pref, or a letter would mix two addresses.
    if (Field == QLatin1String("fav_straat")) {
        if (has)
            Value = pref == 0   ? Straat(row)
                    : pref == 1 ? TextOf(row, QStringLiteral("POST_STRAAT"))
                                : PostbusText(row);
        return;
    }
    if (Field == QLatin1String("fav_postcode")) {
        if (has)
            Value = TextOf(row, pref == 0   ? QStringLiteral("POSTCODE")
                                : pref == 1 ? QStringLiteral("POST_POSTCODE")
                                            : QStringLiteral("POSTB_POSTCODE"));
        return;
    }
    if (Field == QLatin1String("fav_plaats")) {
        if (has) {
            Value = TextOf(row, pref == 0   ? QStringLiteral("PLAATS")
                                : pref == 1 ? QStringLiteral("POST_PLAATS")
                                            : QStringLiteral("POSTB_PLAATS"));
            // Only a company's town is put in capitals; a person's town keeps its stored spelling.
            if (IsBedrijf)
                Value = AnsiUpperCase(Value);
        }
        return;
    }
    // Joins postcode, number and addition into one code without spaces. Postcode 1234ab, number 12
    // and letter -a give 1234AB12Xa; the addition keeps its case.
    if (Field == QLatin1String("kix")) {
        if (!has)
            return;
        // The addition may be stored with a hyphen in front, which is dropped before the X is
        // added. A blank addition gives no X at all.
        auto huisletter = [&](const QString& column) {
            QString letter = Trim(TextOf(row, column));
            if (letter.startsWith(u'-'))
                letter.remove(0, 1);
            return Trim(TextOf(row, column)).isEmpty() ? QString() : QStringLiteral("X") + letter;
        };
        if (pref == 0)
            Value = UpperCase(TextOf(row, QStringLiteral("POSTCODE"))) +
                    TextOf(row, QStringLiteral("STRAATNUMMER")) + huisletter(QStringLiteral("STRAATLETTER"));
        else if (pref == 1)
            Value = UpperCase(TextOf(row, QStringLiteral("POST_POSTCODE"))) +
                    TextOf(row, QStringLiteral("POST_STRAATNUMMER")) +
                    huisletter(QStringLiteral("POST_STRAATLETTER"));
        else {
            // A post box has no addition, and other characters in its number are skipped: Postbus
            // 123 with postcode 1000ab gives 1000AB123.
            QString digits;
            for (QChar c : TextOf(row, QStringLiteral("POSTBUSNUMMER")))
                if (c >= u'0' && c <= u'9')
                    digits += c;
            Value = UpperCase(TextOf(row, QStringLiteral("POSTB_POSTCODE"))) + digits;
        }
        return;
    }
    // A real column goes before a free field of the same name. It stops here even without a row,
    // so that a column name is not looked up as a free field.
    if (HasColumn(row, Field)) {
        if (has)
            Value = FieldRule(row, table, Field);
        return;
    }
    // The name is no column here, so when there is no single free field either, FieldRule returns
    // its not found message with the name in it.
    if (!VrijVeld(IsBedrijf))
        Value = FieldRule(row, table, Field);
}

void TTranslation::Bedrijf()
{
    // Set beforehand for the paths that return without an answer, such as a missing company row.
    Value = QStringLiteral("onjuiste waarde gevonden in tag! ( bedrijf.") + Field + QStringLiteral(" )");
    // Tag names and column names differ: handelsnaam reads the column naam, and rechtspersoon
    // reads the column handelsnaam. One rename per tag is the rule; chained renames would take
    // rechtspersoon on to naam.
    if (Field == QLatin1String("bijzonderheden"))
        Field = QStringLiteral("aantekening.bijzonderheden");
    else if (Field == QLatin1String("handelsnaam"))
        Field = QStringLiteral("naam");
    else if (Field == QLatin1String("rechtspersoon"))
        Field = QStringLiteral("handelsnaam");
    SubjectVeld(true);
}

void TTranslation::Subpersoon()
{
    Value = QStringLiteral("onjuiste waarde gevonden in tag! ( subpersoon.") + Field + QStringLiteral(" )");
    if (Field == QLatin1String("bijzonderheden"))
        Field = QStringLiteral("aantekening.bijzonderheden");
    // The name comes from the SUBJECT row and not from the person table, and contactpersoon means
    // the same person here.
    if (Field == QLatin1String("naam") || Field == QLatin1String("contactpersoon")) {
        Value = Db.GetText(QStringLiteral("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = :s"),
                           {{QStringLiteral("s"), S}});
        return;
    }
    // Answered with empty text before SubjectVeld gets the name, which would otherwise look it up
    // as a column or free field and might return a message.
    if (Field == QLatin1String("kvknummer")) {
        Value.clear();
        return;
    }
    SubjectVeld(false);
}

void TTranslation::Festiviteit()
{
    Value = QStringLiteral("onjuiste waarde gevonden in tag! ( festiviteit.") + Field + QStringLiteral(" )");
    TQueryHandle q =
        Open(QStringLiteral("SELECT * FROM DAGENREGELING WHERE BEDRIJFNR = :b ORDER BY DAGENREGELINGID"),
             {{QStringLiteral("b"), B}});
    if (q->IsEmpty())
        return;
    // The rows are sorted by id, so both branches below use the arrangement with the highest id.
    q->Last();
    if (Field == QLatin1String("einddag")) {
        // einddag is no column but start plus length: DAG 1 May with LENGTE 3 gives 4 May. A null
        // length counts as 0 days and a null start gives empty text.
        const QVariant dag = Raw(*q, QStringLiteral("DAG"));
        if (dag.isNull())
            Value.clear();
        else
            Value = FormatDatum(IncDay(FieldValueToDateTime(dag), IntOf(*q, QStringLiteral("LENGTE"))));
        return;
    }
    Value = FieldRule(*q, QStringLiteral("DAGENREGELING"), Field);
}

void TTranslation::Gebruiker()
{
    TQueryHandle q = Open(QStringLiteral("SELECT * FROM GEBRUIKER WHERE GEBRUIKERID = :g"),
                          {{QStringLiteral("g"), D.Gebruikernummer()}});
    if (!HasRow(*q))
        return;
    if (Field == QLatin1String("afdeling")) {
        // A user whose number is null or 0 has no department to look up and the tag keeps its
        // message.
        const int instantie = IntOf(*q, QStringLiteral("INSTANTIENR"));
        if (instantie > 0)
            Value = D.GetAfdelingNaam(instantie);
        return;
    }
    Value = FieldRule(*q, QStringLiteral("GEBRUIKER"), Field);
    // FieldRule has turned null into empty text, which is treated like V here. Persoon differs: it
    // has a separate form for an unknown value.
    if (Field == QLatin1String("geslacht"))
        Value = Value == QLatin1String("V") || Value.isEmpty() ? QStringLiteral("mevrouw")
                                                               : QStringLiteral("de heer");
}

void TTranslation::Proces()
{
    // These computed names come before the column lookup, so a PROCES column with the same name
    // would not be read.
    if (Field == QLatin1String("produkttype")) {
        Value = D.GetProduktType(D.ProductTypeNR());
        return;
    }
    if (Field == QLatin1String("artikelnummer")) {
        const QString setting = ArtikelnummerSetting(D.ProductTypeNR());
        if (!setting.isEmpty())
            Value = Setting(setting);
        return;
    }
    if (Field == QLatin1String("registratienummer")) {
        Value = D.GetRegistratieNummerFromProces(PR);
        return;
    }
    TQueryHandle q =
        Open(QStringLiteral("SELECT * FROM PROCES WHERE PROCESID = :p"), {{QStringLiteral("p"), PR}});
    // Only documentvlgnr has a default: null gives 0 there and empty text for the other columns. A
    // missing row leaves the message.
    if (HasRow(*q))
        Value = FieldRule(*q, QStringLiteral("PROCES"), Field,
                          Field == QLatin1String("documentvlgnr") ? QStringLiteral("0") : QString());
}

// The rows of the current case, or of the subject without one, newest first.
void TTranslation::ControleOfBezwaar(const QString& Table)
{
    // Table decides the key column and the words of the message. It is also put into the SQL text
    // itself, so it must be one of the two fixed names that Resolve passes.
    const bool controle = Table == QLatin1String("CONTROLE");
    const QString key = controle ? QStringLiteral("CONTROLEID") : QStringLiteral("BEZWAARBEROEPID");
    const QString entity = controle ? QStringLiteral("controle.") : QStringLiteral("bezwaarberoep.");
    const int zaak = HuidigeZaak();
    TQueryHandle q;
    // Without a case, -1, the search widens to the whole subject. CONTROLE has a subject column
    // for that; BEZWAARBEROEP is reached through the subject's cases.
    if (zaak != -1)
        q = Open(QStringLiteral("SELECT * FROM %1 WHERE ZAAKNR = :z ORDER BY %2 DESC").arg(Table, key),
                 {{QStringLiteral("z"), zaak}});
    else if (controle)
        q = Open(QStringLiteral("SELECT * FROM CONTROLE WHERE SUBJECTNR = :s ORDER BY CONTROLEID DESC"),
                 {{QStringLiteral("s"), S}});
    else
        q = Open(QStringLiteral("SELECT * FROM BEZWAARBEROEP WHERE ZAAKNR IN (SELECT ZAAKID FROM ZAAK WHERE "
                                "SUBJECTNR = :s) ORDER BY BEZWAARBEROEPID DESC"),
                 {{QStringLiteral("s"), S}});
    // tegenzaak.x reads field x of the case that the newest row refers to. Without a row the key
    // becomes -1, the same value that stands for no case elsewhere, and the not found text
    // follows.
    if (!controle && Field.startsWith(QLatin1String("tegenzaak"))) {
        QString head, name;
        SplitAtDot(Field, head, name);
        const QString def = QStringLiteral("(tegen)zaak.") + name + QStringLiteral(" niet gevonden");
        TQueryHandle z =
            Open(QStringLiteral("SELECT * FROM ZAAK WHERE ZAAKID = :z"),
                 {{QStringLiteral("z"), HasRow(*q) ? IntOf(*q, QStringLiteral("TEGENZAAKNR")) : -1}});
        Value = HasRow(*z) ? FieldRule(*z, QStringLiteral("ZAAK"), name, def) : def;
        return;
    }
    // The message is also passed as the default, so a null column shows the not found text here
    // and not an empty one.
    const QString def = entity + Field + QStringLiteral(" niet gevonden");
    Value = HasRow(*q) ? FieldRule(*q, Table, Field, def) : def;
}

void TTranslation::Instelling()
{
    // The setting is added to 8: a setting of 6 gives 14, and an empty or unreadable one gives 8.
    if (Field == QLatin1String("max_behandeltijd")) {
        Value = QString::number(StrToIntDef(Trim(Setting(QStringLiteral("verlenging_behandeltijd"))), 0) + 8);
        return;
    }
    Value = Setting(Field);
}

// Works in two ways. With a product word, as in leges.bouw.nieuw, it reads the rate from LEGESW;
// with huidig it reads what is recorded in LEGES for the case or the subject. The second part is a
// kind of fee, and after huidig it may also name a column.
void TTranslation::Leges()
{
    QString woord, soort;
    SplitAtDot(Field, woord, soort);
    // The kind may also be given as a number. A failed parse may have changed kind, so 1 is
    // assigned again in the last branch. The value -2 means no filter on kind after huidig, and is
    // raised to 0 for the rate query.
    int kind = 1;
    if (soort == QLatin1String("nieuw"))
        kind = 0;
    else if (soort == QLatin1String("wijziglok"))
        kind = 1;
    else if (soort == QLatin1String("wijzigleiding"))
        kind = 2;
    else if (soort == QLatin1String("geweigerd"))
        kind = 3;
    else if (soort == QLatin1String("huidig"))
        kind = -2;
    else if (!TryStrToInt(soort, kind))
        kind = 1;
    const int produktType = ProduktWoord(woord, D.ProductTypeNR());
    if (woord != QLatin1String("huidig")) {
        // Rates are kept per area, and the subject's own area counts here, not Gebied. A missing,
        // zero or negative area falls back to 1.
        int gebied = Db.GetInteger(QStringLiteral("SELECT GEBIEDNR FROM SUBJECT WHERE SUBJECTID = :s"),
                                   {{QStringLiteral("s"), S}}, 1);
        if (gebied <= 0)
            gebied = 1;
        // Sorted by start date with undated rates at the end, after which the last row is taken.
        // An undated rate therefore goes before dated ones; without it the latest start date
        // counts.
        TQueryHandle q =
            Open(QStringLiteral("SELECT WAARDE FROM LEGESW WHERE PRODUKTTYPENR = :t AND SOORTLEGES = :k "
                                "AND GEBIEDNR = :g ORDER BY CASE WHEN VANAF IS NULL THEN 1 ELSE 0 END, "
                                "VANAF, LEGESWID"),
                 {{QStringLiteral("t"), produktType},
                  {QStringLiteral("k"), std::max(kind, 0)},
                  {QStringLiteral("g"), gebied}});
        if (q->IsEmpty()) {
            Value = QStringLiteral("leges niet gevonden in database");
            return;
        }
        q->Last();
        // WAARDE is in hundredths: 12550 gives 125.50.
        Value = Format(Punt(), QStringLiteral("%6.2f"),
                       FieldValueToFloat(Raw(*q, QStringLiteral("WAARDE"))) / 100.0);
        return;
    }
    // Stays the answer when neither query below finds a row, so huidig gives 0 and no message.
    Value = QStringLiteral("0");
    // The rows of the case itself come first. The test on ZAAKNR > 0 keeps a case number of 0 from
    // matching rows that hold 0 there.
    TQueryHandle q =
        Open(QStringLiteral("SELECT * FROM LEGES WHERE ZAAKNR = :z AND ZAAKNR > 0 ORDER BY LEGESID"),
             {{QStringLiteral("z"), D.GetZaakID(PR)}});
    if (q->IsEmpty()) {
        const QString order = QStringLiteral(
            " ORDER BY CASE WHEN PERIODESTART IS NULL THEN 1 ELSE 0 END, PERIODESTART, LEGESID");
        // Without rows on the case, the subject's rows of the current product type are used.
        // leges.huidig.huidig drops the filter on kind, while leges.huidig.betaald has no kind in
        // it and so filters on 1.
        if (kind == -2)
            q = Open(QStringLiteral("SELECT * FROM LEGES WHERE SUBJECTNR = :s AND PRODUKTTYPENR = :t") +
                         order,
                     {{QStringLiteral("s"), S}, {QStringLiteral("t"), D.ProductTypeNR()}});
        else
            q = Open(QStringLiteral("SELECT * FROM LEGES WHERE SUBJECTNR = :s AND PRODUKTTYPENR = :t AND "
                                    "SOORTLEGES = :k") +
                         order,
                     {{QStringLiteral("s"), S},
                      {QStringLiteral("t"), D.ProductTypeNR()},
                      {QStringLiteral("k"), kind}});
    }
    if (q->IsEmpty())
        return;
    q->Last();
    // The second part is used as a column when the row has one of that name, as with betaald.
    // Otherwise, as with nieuw, the amount is shown.
    const QString column = HasColumn(*q, soort) ? soort : QStringLiteral("waarde");
    if (column == QLatin1String("waarde"))
        Value = Format(Punt(), QStringLiteral("%6.2f"),
                       FieldValueToFloat(Raw(*q, QStringLiteral("WAARDE"))) / 100.0);
    else if (column == QLatin1String("betaald"))
        Value = IntOf(*q, QStringLiteral("BETAALD")) == 1 ? QStringLiteral("ja") : QStringLiteral("nee");
    else if (column == QLatin1String("betaalwijze")) {
        // Null counts as 0 and so as unknown. A code outside 0 to 3 leaves the 0 that was set at
        // the start.
        switch (IntOf(*q, QStringLiteral("BETAALWIJZE"))) {
        case 0: Value = QStringLiteral("Betaalwijze onbekend"); break;
        case 1: Value = QStringLiteral("Pin"); break;
        case 2: Value = QStringLiteral("Chip"); break;
        case 3: Value = QStringLiteral("Bank of giro"); break;
        default: break;
        }
    } else
        Value = FieldRule(*q, QStringLiteral("LEGES"), column);
}

void TTranslation::Hoofdevenement()
{
    if (Field.isEmpty()) {
        Value = kVeldLeeg;
        return;
    }
    const int zaak = HuidigeZaak();
    // Takes the first row by id of the current case, or of the subject when there is no case.
    TQueryHandle q =
        zaak != -1
            ? Open(QStringLiteral("SELECT * FROM HOOFDEVENT WHERE ZAAKNR = :z ORDER BY HOOFDEVENTID"),
                   {{QStringLiteral("z"), zaak}})
            : Open(QStringLiteral("SELECT * FROM HOOFDEVENT WHERE SUBJECTNR = :s ORDER BY HOOFDEVENTID"),
                   {{QStringLiteral("s"), S}});
    if (!HasRow(*q))
        return;
    if (Field != QLatin1String("categorie")) {
        Value = FieldRule(*q, QStringLiteral("HOOFDEVENT"), Field);
        return;
    }
    // categorie takes three steps: the type number of the event, the chapter that lists the types,
    // and in it the item whose category carries that number. This text remains when a step fails.
    Value = QStringLiteral("[Categorie niet gevonden]");
    const QVariant type = Raw(*q, QStringLiteral("EVENEMENTTYPENR"));
    // The chapter title must occur exactly once; with two of them there is no telling which list
    // counts, and the text above stays.
    TQueryHandle hoofdstuk = Open(QStringLiteral("SELECT INFOCHAPTERID FROM INFOCHAPTER WHERE CHAPTER = :c"),
                                  {{QStringLiteral("c"), QStringLiteral("Evenementen - type")}});
    if (type.isNull() || hoofdstuk->RecordCount() != 1)
        return;
    const QString nummer = QString::number(FieldValueToInt64(type));
    TQueryHandle info =
        Open(QStringLiteral("SELECT NAME, CATEGORY FROM INFO WHERE INFOCHAPTERNR = :c ORDER BY INFOID"),
             {{QStringLiteral("c"), IntOf(*hoofdstuk, QStringLiteral("INFOCHAPTERID"))}});
    // The second character of CATEGORY is compared with the number, so type 3 matches a category
    // that starts with (3). The first match in the order of INFOID wins.
    for (info->First(); !info->Eof(); info->Next())
        if (AnsiLowerCase(TextOf(*info, QStringLiteral("CATEGORY"))).mid(1, 1) == nummer) {
            Value = TextOf(*info, QStringLiteral("NAME"));
            return;
        }
}

// Gives the registration number the same subject has under another product type. The field chooses
// the type: aw_regnr is 5, dh_regnr is 1 and ex_regnr is 3.
void TTranslation::Interproces()
{
    int type;
    if (Field == QLatin1String("aw_regnr"))
        type = 5;
    else if (Field == QLatin1String("dh_regnr"))
        type = 1;
    else if (Field == QLatin1String("ex_regnr"))
        type = 3;
    else {
        Value =
            QStringLiteral("produkttype voor ") + Field + QStringLiteral(" in tag interproces niet gevonden");
        return;
    }
    // For the current type the number of this very process is taken, without the test below on a
    // begun process.
    if (type == D.ProductTypeNR()) {
        Value = D.GetRegistratieNummerFromProces(PR);
        return;
    }
    // Counts the subject's states whose edge leaves a step above 0 in a process of that type. With
    // none the process counts as not begun, and the tag gives empty text instead of a number.
    const int begun =
        Db.GetInteger(QStringLiteral("SELECT COUNT(*) FROM STATE ST, EDGE E WHERE E.EDGEID = ST.EDGENR "
                                     "AND ST.ENTITY = :s AND E.PROCESTYPENR = :t AND E.STARTSTEPNR > 0"),
                      {{QStringLiteral("s"), S}, {QStringLiteral("t"), type}}, 0);
    Value = begun > 0 ? D.GetRegistratieNummer(S, type) : QString();
}

// The subject's permits of the product type, the first granted first.
TQueryHandle TTranslation::Vergunningen(int ProduktType)
{
    // Null dates are explicitly sorted last, so the first row is the earliest dated permit
    // whenever there is one.
    return Open(
        QStringLiteral("SELECT * FROM VERGUNNING WHERE SUBJECTNR = :s AND PRODUKTTYPENR = :t ORDER BY CASE "
                       "WHEN VERLENINGDATUM IS NULL THEN 1 ELSE 0 END, VERLENINGDATUM, VERGUNNINGID"),
        {{QStringLiteral("s"), S}, {QStringLiteral("t"), ProduktType}});
}

void TTranslation::Vergunning()
{
    QString name;
    int type;
    NumberedField(name, type);
    // With several permits of the type, the first row answers. vergunning.geldigheidsdatum.5 looks
    // at type 5 and vergunning.geldigheidsdatum at the current type.
    TQueryHandle q = Vergunningen(type);
    if (q->IsEmpty())
        Value = QStringLiteral("vergunning ") + D.GetProduktType(type) + QStringLiteral(" is niet gevonden");
    else if (name == QLatin1String("registratienummer"))
        Value = D.GetRegistratieNummer(IntOf(*q, QStringLiteral("ZAAKNR")));
    else
        Value = FieldRule(*q, QStringLiteral("VERGUNNING"), name);
}

// Goes from the product type to the subject's first permit, and through its case number to the
// supplements. The same message covers a missing permit and a permit without supplements.
void TTranslation::Aanhangsel()
{
    QString name;
    int type;
    NumberedField(name, type);
    const QString none =
        QStringLiteral("vergunning ") + QString::number(type) + QStringLiteral(" is niet gevonden");
    TQueryHandle verg = Vergunningen(type);
    if (verg->IsEmpty()) {
        Value = none;
        return;
    }
    // Links the two tables: a supplement stores the permit's case in VERG_ZAAKNR and its own in
    // ZAAKNR. The fields vergunning and registratienummer give the numbers of these two cases.
    const int vergZaak = IntOf(*verg, QStringLiteral("ZAAKNR"));
    TQueryHandle q =
        Open(QStringLiteral("SELECT * FROM AANHANGSEL WHERE VERG_ZAAKNR = :z ORDER BY "
                            "CASE WHEN VOLGNUMMER IS NULL THEN 1 ELSE 0 END, VOLGNUMMER, AANHANGSELID"),
             {{QStringLiteral("z"), vergZaak}});
    if (q->IsEmpty()) {
        Value = none;
        return;
    }
    // The last row has the highest VOLGNUMMER, or none when such a row exists, since nulls are
    // sorted to the end.
    q->Last();
    // Three names are not columns read from the supplement: the two registration numbers come
    // through the cases, and geldigheidsdatum is the date of the permit.
    if (name.isEmpty())
        Value = kVeldLeeg;
    else if (name == QLatin1String("registratienummer"))
        Value = D.GetRegistratieNummer(IntOf(*q, QStringLiteral("ZAAKNR")));
    else if (name == QLatin1String("vergunning"))
        Value = D.GetRegistratieNummer(vergZaak);
    else if (name == QLatin1String("geldigheidsdatum"))
        Value = FieldRule(*verg, QStringLiteral("VERGUNNING"), QStringLiteral("geldigheidsdatum"));
    else
        Value = FieldRule(*q, QStringLiteral("AANHANGSEL"), name);
}

void TTranslation::Lodwangsom()
{
    QString name;
    int type;
    NumberedField(name, type);
    TQueryHandle q = Open(
        QStringLiteral(
            "SELECT * FROM LODWANGSOM WHERE SUBJECTNR = :s AND PRODUKTTYPENR = :t ORDER BY LODWANGSOMID"),
        {{QStringLiteral("s"), S}, {QStringLiteral("t"), type}});
    // There is no text of its own for a missing row; the general message from TranslateTag stays.
    if (q->IsEmpty())
        return;
    q->Last();
    Value = FieldRule(*q, QStringLiteral("LODWANGSOM"), name);
}

void TTranslation::Lobestuursdwang()
{
    // Has no product type, unlike Lodwangsom. A number after the field is therefore not split off
    // and would count as part of the column name.
    TQueryHandle q =
        Open(QStringLiteral("SELECT * FROM LOBESTUURSDWANG WHERE SUBJECTNR = :s ORDER BY LOBESTUURSDWANGID"),
             {{QStringLiteral("s"), S}});
    if (q->IsEmpty())
        return;
    q->Last();
    Value = FieldRule(*q, QStringLiteral("LOBESTUURSDWANG"), Field);
}

// Takes the person with the lowest id when several hold the role. None is the text for a role
// nobody holds; Resolve passes 0 for aanvrager and 1 for contactpersoon.
void TTranslation::RolPersoon(int Rol, const QString& None)
{
    TQueryHandle q =
        Open(QStringLiteral("SELECT * FROM PERSOON WHERE PERSOONID IN (SELECT PERSOONNR FROM ROLPERSOON "
                            "WHERE SUBJECTNR = :s AND ROLNR = :r) ORDER BY PERSOONID"),
             {{QStringLiteral("s"), S}, {QStringLiteral("r"), Rol}});
    Value = q->IsEmpty() ? None : FieldRule(*q, QStringLiteral("PERSOON"), Field);
}

void TTranslation::Persoon()
{
    if (Field == QLatin1String("totaal")) {
        // A person with two roles counts once, and roles 0 and 1 are left out. The separate test
        // on null is needed because NOT IN does not match a null role.
        Value = QString::number(
            Db.GetInteger(QStringLiteral("SELECT COUNT(DISTINCT PERSOONNR) FROM ROLPERSOON WHERE "
                                         "SUBJECTNR = :s AND (ROLNR IS NULL OR ROLNR NOT IN (0, 1))"),
                          {{QStringLiteral("s"), S}}, 0));
        return;
    }
    int n;
    if (!RowField(n))
        return;
    // The number is already cut off: achternaam.1 leaves achternaam here and n = 1, the second
    // person by surname.
    const QString name = Field;
    // The order has to be complete down to PERSOONID. Tags with .0, .1 and .2 run a query each,
    // and a loose order among equal names could repeat one person and skip another.
    TQueryHandle q =
        Open(QStringLiteral("SELECT * FROM PERSOON WHERE PERSOONID IN (SELECT PERSOONNR FROM ROLPERSOON "
                            "WHERE SUBJECTNR = :s) ORDER BY CASE WHEN ACHTERNAAM IS NULL THEN 1 ELSE 0 "
                            "END, ACHTERNAAM, CASE WHEN VOORNAAM IS NULL THEN 1 ELSE 0 END, VOORNAAM, "
                            "PERSOONID"),
             {{QStringLiteral("s"), S}});
    if (!SeekRow(*q, n))
        return;
    // Gives both forms together when the sex is neither V nor M, null included.
    if (name == QLatin1String("aanroep")) {
        const QString geslacht = TextOf(*q, QStringLiteral("GESLACHT"));
        Value = geslacht == QLatin1String("V")   ? QStringLiteral("mevrouw")
                : geslacht == QLatin1String("M") ? QStringLiteral("de heer")
                                                 : QStringLiteral("heer / mevrouw");
        return;
    }
    Value = FieldRule(*q, QStringLiteral("PERSOON"), name);
}

void TTranslation::LokaliteitOfTerras(const QString& Table)
{
    if (Field == QLatin1String("totaal")) {
        // The sum is in hundredths. A sum of 1250 gives 12.5, which TranslateTag writes as 12.50;
        // 1200 gives 12 and stays that way because it has no point.
        const QVariant sum =
            Db.OpenQuery(QStringLiteral("SELECT SUM(OPPERVLAKTE) FROM %1 WHERE BEDRIJFNR = :b").arg(Table),
                         {{QStringLiteral("b"), B}})
                ->Value(0);
        Value = FloatToStr(FieldValueToFloat(sum) / 100.0, Punt());
        return;
    }
    int n;
    if (!RowField(n))
        return;
    const QString name = Field;
    // The table name is filled in twice, once as the table and once in its key, so the key must be
    // called the table name plus ID. It becomes part of the SQL text and must be a fixed name.
    TQueryHandle q =
        Open(QStringLiteral("SELECT * FROM %1 WHERE BEDRIJFNR = :b ORDER BY CASE WHEN NUMMER IS NULL THEN 1 "
                            "ELSE 0 END, NUMMER, %1ID")
                 .arg(Table),
             {{QStringLiteral("b"), B}});
    if (!SeekRow(*q, n))
        return;
    // Written as whole numbers straight from the column. Without a point in the text, the two
    // decimals rule of TranslateTag does not touch them.
    if (Table == QLatin1String("LOKALITEIT") &&
        (name == QLatin1String("hoogte") || name == QLatin1String("oppervlakte")))
        Value = QString::number(IntOf(*q, name));
    else
        Value = FieldRule(*q, Table, name);
}

void TTranslation::Politieteam()
{
    // A company can be linked to several bodies. TYPEINST 1 selects the links this tag uses, and
    // the first of them by id answers.
    TQueryHandle q = Open(QStringLiteral("SELECT I.* FROM INSTANTIE I, BEDRIJF_INST BI WHERE I.INSTANTIEID = "
                                         "BI.INSTANTIENR AND BI.BEDRIJFNR = :b AND BI.TYPEINST = 1 ORDER BY "
                                         "BI.BEDRIJF_INSTID"),
                          {{QStringLiteral("b"), B}});
    if (HasRow(*q))
        Value = FieldRule(*q, QStringLiteral("INSTANTIE"), Field);
}

void TTranslation::Automaat()
{
    // The condition narrows the count to one machine type, and totaal leaves it empty. Other names
    // give empty text instead of a message.
    QString where;
    if (Field == QLatin1String("aantalkans"))
        where = QStringLiteral(" AND SPEELAUTOTYPENR = 1");
    else if (Field == QLatin1String("aantalbehendigheid"))
        where = QStringLiteral(" AND SPEELAUTOTYPENR = 2");
    else if (Field == QLatin1String("aantalmeerspeler"))
        where = QStringLiteral(" AND SPEELAUTOTYPENR = 3");
    else if (Field != QLatin1String("totaal")) {
        Value.clear();
        return;
    }
    Value = QString::number(
        Db.GetInteger(QStringLiteral("SELECT COUNT(*) FROM SPEELAUTO WHERE BEDRIJFNR = :b") + where,
                      {{QStringLiteral("b"), B}}, 0));
}

void TTranslation::Autoexploitant()
{
    // Finds the operator with the largest number of machines in the company. The groups are sorted
    // by count and then by number, so with 2 machines of operator 7 and 5 each of operators 3 and
    // 9 the last row is 9.
    TQueryHandle counts =
        Open(QStringLiteral("SELECT EXPLOITANTNR, COUNT(*) AS AANTAL FROM SPEELAUTO WHERE BEDRIJFNR = :b "
                            "GROUP BY EXPLOITANTNR ORDER BY COUNT(*), EXPLOITANTNR"),
             {{QStringLiteral("b"), B}});
    if (counts->IsEmpty())
        return;
    counts->Last();
    TQueryHandle q = Open(QStringLiteral("SELECT * FROM EXPLOITANT WHERE EXPLOITANTID = :e"),
                          {{QStringLiteral("e"), IntOf(*counts, QStringLiteral("EXPLOITANTNR"))}});
    // An operator number without a row gives empty text, while a company without machines has
    // already left with the message.
    Value = HasRow(*q) ? FieldRule(*q, QStringLiteral("EXPLOITANT"), Field) : QString();
}

void TTranslation::Ontheffing()
{
    QString name;
    int type;
    NumberedField(name, type);
    // An exemption hangs on a case, so the subject and the product type are tested on ZAAK. The
    // exemption with the highest id answers.
    TQueryHandle q =
        Open(QStringLiteral("SELECT * FROM ONTHEFFING WHERE ZAAKNR IN (SELECT ZAAKID FROM ZAAK WHERE "
                            "SUBJECTNR = :s AND PRODUKTTYPENR = :t) ORDER BY ONTHEFFINGID"),
             {{QStringLiteral("s"), S}, {QStringLiteral("t"), type}});
    // Having none gives empty text here, where a missing permit gives a message.
    if (q->IsEmpty()) {
        Value.clear();
        return;
    }
    q->Last();
    Value = name == QLatin1String("registratienummer")
                ? D.GetRegistratieNummer(IntOf(*q, QStringLiteral("ZAAKNR")))
                : FieldRule(*q, QStringLiteral("ONTHEFFING"), name);
}

void TTranslation::Pandeigenaar()
{
    // The link table leads to the owners. The one with the lowest id answers, and a company
    // without an owner gives empty text.
    TQueryHandle q =
        Open(QStringLiteral("SELECT * FROM PANDEIGENAAR WHERE PANDEIGENAARID IN (SELECT PANDEIGENAARNR FROM "
                            "BEDRIJFZNPANDEIGENAAR WHERE BEDRIJFNR = :b) ORDER BY PANDEIGENAARID"),
             {{QStringLiteral("b"), B}});
    Value = HasRow(*q) ? FieldRule(*q, QStringLiteral("PANDEIGENAAR"), Field) : QString();
}

// name.C.V: the finding C, line V, both counted from 1.
void TTranslation::Handhaving()
{
    // Exactly three parts are needed. With another number of parts, or a word in place of a
    // number, nothing is looked up and the message stays.
    const QStringList parts = Field.split(u'.');
    int c = 0, v = 0;
    if (parts.size() != 3 || !TryStrToInt(parts[1], c) || !TryStrToInt(parts[2], v))
        return;
    // Reduced to the bare name, so that the checks in TranslateTag see datum and not datum.2.3.
    Field = parts[0];
    // The tag counts from 1 and the table from 0: datum.2.3 looks for CONSTNUM 1 and VOLGNUMMER 2.
    // Of several rows the earliest dated one answers.
    TQueryHandle q =
        Open(QStringLiteral("SELECT * FROM HANDHAVING WHERE BEDRIJFNR = :b AND CONSTNUM = :c AND VOLGNUMMER "
                            "= :v ORDER BY CASE WHEN DATUM IS NULL THEN 1 ELSE 0 END, DATUM, HANDHAVINGID"),
             {{QStringLiteral("b"), B}, {QStringLiteral("c"), c - 1}, {QStringLiteral("v"), v - 1}});
    if (HasRow(*q))
        Value = FieldRule(*q, QStringLiteral("HANDHAVING"), Field);
}

void TTranslation::Zaak()
{
    // Only one field is known here; another name keeps the message.
    if (Field == QLatin1String("fozaaknr"))
        Value = D.GetExternZaakIDByZaakID(D.GetZaakID(PR));
}

void TTranslation::Openingstijden()
{
    QString dag, kolom;
    SplitAtDot(Field, dag, kolom);
    TQueryHandle q = Open(QStringLiteral("SELECT * FROM BEDRIJFOPTIJDEN WHERE BEDRIJFNR = :b AND DAG = :d"),
                          {{QStringLiteral("b"), B}, {QStringLiteral("d"), DagNummer(dag)}});
    // No row, or two for one day, gives empty text, so a day without stored hours stays blank.
    if (q->RecordCount() != 1) {
        Value.clear();
        return;
    }
    // Tested before Raw is called, because the column name comes from the tag and Raw needs one
    // that exists.
    if (!HasColumn(*q, kolom)) {
        Value = kolom.isEmpty() ? kVeldLeeg : NietGevonden(kolom);
        return;
    }
    // TimeOf drops the date part, and h:nn writes five past nine as 9:05.
    Value = FormatDateTime(QStringLiteral("h:nn"), TimeOf(FieldValueToDateTime(Raw(*q, kolom))));
}

// Chapter titles have underscores for spaces in a tag: horeca_info finds Horeca info. The queries
// lower the stored title, so this side has to be lowered too.
QString Hoofdstuk(const QString& Text)
{
    return AnsiLowerCase(QString(Text).replace(u'_', u' '));
}

void TTranslation::ExtraInfo(bool Verstrekken)
{
    // Starts from the items the subject holds, so the ones it lacks are absent; ExtraInfoJaNee
    // lists those as well.
    TQueryHandle q =
        Open(QStringLiteral(
                 "SELECT I.NAME, SI.INFOTEXT FROM SUBJECTINFO SI, INFO I, INFOCHAPTER C WHERE "
                 "I.INFOID = SI.INFONR AND C.INFOCHAPTERID = I.INFOCHAPTERNR AND SI.SUBJECTNR = :s "
                 "AND lower(C.CHAPTER) = :c ORDER BY C.VOLGNUMMER, C.INFOCHAPTERID, I.VOLGNUMMER, I.INFOID"),
             {{QStringLiteral("s"), S}, {QStringLiteral("c"), Hoofdstuk(Field)}});
    // Cleared because the loop only adds: a subject without items gives empty text and not the
    // message.
    Value.clear();
    for (q->First(); !q->Eof(); q->Next()) {
        const QString name = TextOf(*q, QStringLiteral("NAME"));
        const QString text = TextOf(*q, QStringLiteral("INFOTEXT"));
        // An item alcohol with the text bier gives "- alcohol, bier", or "Het verstrekken van
        // alcohol, namelijk bier" with Verstrekken. Without a text the part from the comma on is
        // left out.
        if (Verstrekken)
            Value += QStringLiteral("Het verstrekken van ") + name +
                     (text.isEmpty() ? QString() : QStringLiteral(", namelijk ") + text) + kPar;
        else
            Value += QStringLiteral("- ") + name +
                     (text.isEmpty() ? QString() : QStringLiteral(", ") + text) + kPar;
    }
}

void TTranslation::ExtraInfoJaNee()
{
    Value.clear();
    // The chapter is looked up on its own, in the subject's area, because its items are listed
    // even when the subject holds none of them. An unknown chapter gives empty text.
    const int hoofdstuk =
        Db.GetInteger(QStringLiteral("SELECT C.INFOCHAPTERID FROM INFOCHAPTER C, SUBJECT S WHERE "
                                     "S.SUBJECTID = :s AND C.GEBIEDNR = S.GEBIEDNR AND lower(C.CHAPTER) "
                                     "= :c ORDER BY C.INFOCHAPTERID"),
                      {{QStringLiteral("s"), S}, {QStringLiteral("c"), Hoofdstuk(Field)}}, -1);
    if (hoofdstuk == -1)
        return;
    // The subject is tested in the join and not in the WHERE. Moved there, the test would drop the
    // items the subject does not hold, and with them the lines with nee.
    TQueryHandle q =
        Open(QStringLiteral("SELECT I.INFOID, I.NAME, SI.INFONR, SI.INFOTEXT FROM INFO I LEFT JOIN "
                            "SUBJECTINFO SI ON SI.INFONR = I.INFOID AND SI.SUBJECTNR = :s WHERE "
                            "I.INFOCHAPTERNR = :c ORDER BY I.VOLGNUMMER, I.INFOID"),
             {{QStringLiteral("s"), S}, {QStringLiteral("c"), hoofdstuk}});
    // Holds the id of the previous row. The sort puts rows of the same item next to each other,
    // which this comparison needs.
    int last = -1;
    for (q->First(); !q->Eof(); q->Next()) {
        const int id = IntOf(*q, QStringLiteral("INFOID"));
        if (id == last) // one line per item, also when the subject holds it twice
            continue;
        last = id;
        const QString name = TextOf(*q, QStringLiteral("NAME"));
        const QString text = TextOf(*q, QStringLiteral("INFOTEXT"));
        // INFONR comes from the joined side, so null means that the subject does not hold the
        // item.
        if (Raw(*q, QStringLiteral("INFONR")).isNull())
            Value += name + QStringLiteral("\\tab nee ") + kPar;
        else if (text.isEmpty())
            Value += name + QStringLiteral("\\tab ja ") + kPar;
        else
            Value += name + QStringLiteral("\\tab ja namelijk") + text + kPar;
    }
}

void TTranslation::ExtraInfoExact()
{
    const qsizetype hash = Field.indexOf(u'#');
    if (hash < 0) {
        Value = QStringLiteral("<geen hoofdstuk of naam in tag>");
        return;
    }
    // Only the chapter gets its underscores replaced: horeca_info#max_personen looks for the
    // chapter horeca info and the item max_personen.
    const QString chapter = Hoofdstuk(Field.left(hash));
    const QString name = AnsiLowerCase(Field.mid(hash + 1));
    TQueryHandle q =
        Open(QStringLiteral("SELECT SI.INFOTEXT FROM SUBJECTINFO SI, INFO I, INFOCHAPTER C WHERE I.INFOID = "
                            "SI.INFONR AND C.INFOCHAPTERID = I.INFOCHAPTERNR AND SI.SUBJECTNR = :s AND "
                            "lower(C.CHAPTER) = :c AND lower(I.NAME) = :n ORDER BY I.VOLGNUMMER, I.INFOID"),
             {{QStringLiteral("s"), S}, {QStringLiteral("c"), chapter}, {QStringLiteral("n"), name}});
    // Both names go into one arg call, so a %2 inside the chapter text is not filled in by the
    // second. An item that is found without a text gives empty text.
    Value = q->IsEmpty()
                ? QStringLiteral("<combinatie (hoofdstuk %1; naam %2) niet gevonden>").arg(chapter, name)
                : TextOf(*q, QStringLiteral("INFOTEXT"));
}

void TTranslation::ExtraGInfoVerstrekken()
{
    // HUIDIG = 1 limits the list to records marked as current for the company. These items have a
    // name but no further text, so there is no part with namelijk.
    TQueryHandle q = Open(
        QStringLiteral("SELECT GI.ONDERDEEL FROM GES_INFO GI, GES_BEDRIJF GB WHERE GI.GES_BEDRIJFNR = "
                       "GB.GES_BEDRIJFID AND GB.BEDRIJFNR = :b AND GB.HUIDIG = 1 AND lower(GI.HOOFDSTUK) "
                       "= :c ORDER BY GB.GES_BEDRIJFID"),
        {{QStringLiteral("b"), B}, {QStringLiteral("c"), Hoofdstuk(Field)}});
    Value.clear();
    for (q->First(); !q->Eof(); q->Next())
        Value += QStringLiteral("Het verstrekken van ") + TextOf(*q, QStringLiteral("ONDERDEEL")) + kPar;
}

void TTranslation::Jov()
{
    // The date of today needs no context, so it is answered before the test on Ctx.
    if (Field == QLatin1String("datum")) {
        Value = FormatDatum(::Date());
        return;
    }
    if (!Ctx)
        return;
    if (Field == QLatin1String("corsanummer")) {
        // Throws instead of leaving a message, so a caller of TranslateTag has to be ready for an
        // exception.
        TCorsaDocumentNummers* corsa = Ctx->CorsaKoppeling();
        if (!corsa)
            throw Exception(
                QStringLiteral("Er is geen koppeling met Corsa om een documentnummer op te vragen."));
        // The number goes into the text and also to the context, so both hold the same one.
        Value = corsa->GetNewDocID();
        Ctx->SetDocumentNummer(Value);
        return;
    }
    if (Field == QLatin1String("onderwerp") || Field == QLatin1String("beschrijving")) {
        // Descriptions are found by file name. Backslashes are replaced because QFileInfo splits
        // on them only on Windows, and the extension is exchanged: a template Besluit.rtf is
        // looked up as besluit.doc.
        const QFileInfo info(QString(Ctx->TemplatePath()).replace(u'\\', u'/'));
        const QString naam = AnsiLowerCase(info.completeBaseName() + QStringLiteral(".doc"));
        // The row of the given area sorts first, and without it a row of another area serves. No
        // row at all gives empty text.
        TQueryHandle q =
            Open(QStringLiteral("SELECT ONDERWERP, BESCHRIJVING FROM DOCUMENTBESCHRIJVING WHERE NAAM = :n "
                                "ORDER BY CASE WHEN GEBIEDNR = :g THEN 0 ELSE 1 END, GEBIEDNR"),
                 {{QStringLiteral("n"), naam}, {QStringLiteral("g"), Gebied}});
        Value = HasRow(*q) ? TextOf(*q, Field == QLatin1String("onderwerp") ? QStringLiteral("ONDERWERP")
                                                                            : QStringLiteral("BESCHRIJVING"))
                           : QString();
    }
}

// Fills in a few stored texts at once and otherwise writes a placeholder such as [_subject_naam].
// WithEntity puts a prefix for the entity in that name. Written is the word in the tag, Entity the
// one after the choice between company and person.
void TTranslation::ServerPlaceholder(const QString& Written, const QString& Entity, bool WithEntity)
{
    QString value;
    if (WithEntity && (Written == QLatin1String("bedrijf") || Written == QLatin1String("subject")) &&
        Field.startsWith(QLatin1String("aantekening"))) {
        QString head, name;
        SplitAtDot(Field, head, name);
        value = Aantekening(name);
    }
    // These process texts go by the field alone, so gebruiker.opmerking takes the text from PROCES
    // as well.
    static const QStringList procesVelden = {
        QStringLiteral("constatering1"),      QStringLiteral("constatering2"),
        QStringLiteral("temptext"),           QStringLiteral("opmerking"),
        QStringLiteral("opmerkingaanvrager"), QStringLiteral("opmerkinggebruiker")};
    if (value.isEmpty() && procesVelden.contains(Field)) {
        TQueryHandle q =
            Open(QStringLiteral("SELECT * FROM PROCES WHERE PROCESID = :p"), {{QStringLiteral("p"), PR}});
        if (HasRow(*q))
            value = FieldRule(*q, QStringLiteral("PROCES"), Field);
    }
    // An empty note or process text counts as not found and still gets a placeholder.
    if (!value.isEmpty()) {
        Value = value;
        return;
    }
    // A copy, since TranslateTag still reads Field afterwards. A trailing number is dropped, so
    // vergunning.geldigheidsdatum.5 becomes [_vergunning_geldigheidsdatum]. Opening hours need
    // both parts: maandag.van becomes maandag_van.
    QString field = Field;
    if (Entity == QLatin1String("openingstijden"))
        field.replace(u'.', u'_');
    else if (field.contains(u'.'))
        field = field.left(field.indexOf(u'.'));
    QString name;
    if (!WithEntity) {
        // These names share the one placeholder [_aanhef]. Other fields stand alone, as jov.datum
        // does in [_datum].
        static const QStringList aanhef = {QStringLiteral("aanvraagnaam"), QStringLiteral("contactpersoon"),
                                           QStringLiteral("politienaam"), QStringLiteral("curatelenaam"),
                                           QStringLiteral("rechtbanknaam")};
        name = aanhef.contains(field) ? QStringLiteral("aanhef") : field;
    } else if (Entity == QLatin1String("bedrijf") || Entity == QLatin1String("subpersoon"))
        name = field == QLatin1String("aanvraagnaam") || field == QLatin1String("contactpersoon")
                   ? QStringLiteral("aanvragerGeformatteerd")
                   : QStringLiteral("subject_") + field;
    else
        name = Entity + u'_' + field;
    // bedrijf.naam gives [_subject_naam] for a company and for a person alike, while leges.bouw
    // gives [_leges_bouw].
    Value = QStringLiteral("[_") + name + u']';
}

void TTranslation::Resolve(const QString& Entity)
{
    using Resolver = void (TTranslation::*)();
    // Resolvers without parameters sit in this table, built once; the ones that need an argument
    // are tested one by one after it. A new entity has to be added in one of the two places. An
    // unknown entity matches neither and leaves the message in Value.
    static const QHash<QString, Resolver> simple = {
        {QStringLiteral("bedrijf"), &TTranslation::Bedrijf},
        {QStringLiteral("subpersoon"), &TTranslation::Subpersoon},
        {QStringLiteral("festiviteit"), &TTranslation::Festiviteit},
        {QStringLiteral("gebruiker"), &TTranslation::Gebruiker},
        {QStringLiteral("proces"), &TTranslation::Proces},
        {QStringLiteral("instelling"), &TTranslation::Instelling},
        {QStringLiteral("leges"), &TTranslation::Leges},
        {QStringLiteral("hoofdevenement"), &TTranslation::Hoofdevenement},
        {QStringLiteral("interproces"), &TTranslation::Interproces},
        {QStringLiteral("vergunning"), &TTranslation::Vergunning},
        {QStringLiteral("aanhangsel"), &TTranslation::Aanhangsel},
        {QStringLiteral("lodwangsom"), &TTranslation::Lodwangsom},
        {QStringLiteral("lobestuursdwang"), &TTranslation::Lobestuursdwang},
        {QStringLiteral("persoon"), &TTranslation::Persoon},
        {QStringLiteral("politieteam"), &TTranslation::Politieteam},
        {QStringLiteral("automaat"), &TTranslation::Automaat},
        {QStringLiteral("autoexploitant"), &TTranslation::Autoexploitant},
        {QStringLiteral("ontheffing"), &TTranslation::Ontheffing},
        {QStringLiteral("pandeigenaar"), &TTranslation::Pandeigenaar},
        {QStringLiteral("handhaving"), &TTranslation::Handhaving},
        {QStringLiteral("zaak"), &TTranslation::Zaak},
        {QStringLiteral("openingstijden"), &TTranslation::Openingstijden},
        {QStringLiteral("extrainfojanee"), &TTranslation::ExtraInfoJaNee},
        {QStringLiteral("extrainfoexact"), &TTranslation::ExtraInfoExact},
        {QStringLiteral("extraginfoverstrekken"), &TTranslation::ExtraGInfoVerstrekken},
        {QStringLiteral("jov"), &TTranslation::Jov},
    };
    if (const auto it = simple.constFind(Entity); it != simple.constEnd())
        (this->*it.value())();
    else if (Entity == QLatin1String("controle"))
        ControleOfBezwaar(QStringLiteral("CONTROLE"));
    else if (Entity == QLatin1String("bezwaarberoep"))
        ControleOfBezwaar(QStringLiteral("BEZWAARBEROEP"));
    else if (Entity == QLatin1String("contactpersoon"))
        RolPersoon(1, QStringLiteral("er is geen contactpersoon"));
    else if (Entity == QLatin1String("aanvrager"))
        RolPersoon(0, QStringLiteral("er is geen aanvrager"));
    else if (Entity == QLatin1String("lokaliteit"))
        LokaliteitOfTerras(QStringLiteral("LOKALITEIT"));
    else if (Entity == QLatin1String("terras"))
        LokaliteitOfTerras(QStringLiteral("TERRAS"));
    else if (Entity == QLatin1String("extrainfo"))
        ExtraInfo(false);
    else if (Entity == QLatin1String("extrainfoverstrekken"))
        ExtraInfo(true);
}

// Tests the field alone, so the postcode rule of TranslateTag holds for companies, persons and
// other rows alike.
bool IsPostcodeVeld(const QString& Field)
{
    return Field == QLatin1String("postcode") || Field == QLatin1String("fav_postcode") ||
           Field == QLatin1String("post_postcode") || Field == QLatin1String("postb_postcode");
}

// A number text with a decimal point: "-" or a digit, then digits and dots only.
bool IsPuntGetal(const QString& Value)
{
    // A point is required: 12 stays as it is and 12.5 is a match. A text such as 1.2.3 passes too,
    // and TranslateTag deals with it when the parse fails.
    if (!Value.contains(u'.') || Value.isEmpty())
        return false;
    const QChar first = Value[0];
    if (first != u'-' && !(first >= u'0' && first <= u'9'))
        return false;
    for (qsizetype i = 1; i < Value.size(); ++i)
        if (Value[i] != u'.' && !(Value[i] >= u'0' && Value[i] <= u'9'))
            return false;
    return true;
}

} // namespace

// Tells times from amounts. A text like 9.30 has the form of a number, and TranslateTag leaves it
// alone when the field is a time. A name with tijd anywhere in it counts, whatever its capitals.
bool IsTijdVeld(const QString& Field)
{
    const QString f = AnsiLowerCase(Field);
    return f.contains(QLatin1String("tijd")) || f == QLatin1String("van") || f == QLatin1String("tot") ||
           f == QLatin1String("tm") || f == QLatin1String("opening") || f == QLatin1String("sluiting");
}

QString FormatPostcode(const QString& Value)
{
    QString cijfers, letters, postcode;
    NormalizePostcodeString(Value, cijfers, letters, postcode, true, false);
    // Empty input passes the lenient reading, but is no postcode.
    return cijfers.isEmpty() && letters.isEmpty() ? QString() : postcode;
}

void TranslateTag(TmodDataParent& Data, int SubPersoonID, int BedrijfID, int SubjectID, QString& Value,
                  bool ServerMode, TTekstContext* Context, const QString& Tag, int GebiedID, int ProcesID)
{
    // The answer for tags that return below without a value of their own.
    Value = kOnjuist;
    // Conditional marks give empty text. They may hold a dot further on, so this test has to come
    // before the split into entity and field.
    if (Tag.startsWith(QLatin1String("if:")) || Tag.startsWith(QLatin1String("/if:")) ||
        Tag.startsWith(QLatin1String("is:")) || Tag.startsWith(QLatin1String("/is:"))) {
        Value.clear();
        return;
    }
    if (Tag == QLatin1String("lt")) {
        Value = QStringLiteral("<");
        return;
    }
    if (Tag == QLatin1String("gt")) {
        Value = QStringLiteral(">");
        return;
    }
    if (!Tag.contains(u'.')) {
        // Catches the if form in other capitals, such as IF:, since the test above is exact. Other
        // tags without a dot keep the message.
        if (SameText(Tag.left(3), QStringLiteral("if:")) || SameText(Tag.left(4), QStringLiteral("/if:")))
            Value.clear();
        return;
    }

    // Names are compared in lower case from here on. Tag itself stays untouched, because its first
    // letter still decides on the capital below.
    const QString lower = AnsiLowerCase(Tag);
    // One object per tag, so the date format and the current case are looked up anew for the next
    // tag.
    TTranslation t(Data, SubPersoonID, BedrijfID, SubjectID, GebiedID, ProcesID, Context);
    t.Value = kOnjuist + QStringLiteral(" (") + lower + u')';
    QString written;
    SplitAtDot(lower, written, t.Field);
    // written keeps the word of the tag, which the server lists test; entity becomes the one that
    // is read. With a person id above 0 both subject and bedrijf mean the person, so bedrijf.naam
    // works for either kind of subject.
    QString entity = written;
    if (entity == QLatin1String("subject"))
        entity = SubPersoonID > 0 ? QStringLiteral("subpersoon") : QStringLiteral("bedrijf");
    else if (entity == QLatin1String("bedrijf") && SubPersoonID > 0)
        entity = QStringLiteral("subpersoon");

    // The lists hold the words as written in the tag. One that says subpersoon itself is therefore
    // resolved from the database even in server mode, as are persoon and zaak.
    static const QStringList serverEntities = {
        QStringLiteral("bedrijf"),        QStringLiteral("subject"),     QStringLiteral("gebruiker"),
        QStringLiteral("vergunning"),     QStringLiteral("aanhangsel"),  QStringLiteral("automaat"),
        QStringLiteral("openingstijden"), QStringLiteral("festiviteit"), QStringLiteral("hoofdevenement"),
        QStringLiteral("leges")};
    static const QStringList serverPlain = {QStringLiteral("jov"), QStringLiteral("instelling"),
                                            QStringLiteral("proces")};
    if (ServerMode && serverEntities.contains(written))
        t.ServerPlaceholder(written, entity, true);
    else if (ServerMode && serverPlain.contains(written))
        t.ServerPlaceholder(written, entity, false);
    else
        t.Resolve(entity);
    Value = t.Value;

    // Capitals: a tag written with a capital gives a value with one.
    if (Tag[0].isUpper() && !Value.isEmpty() && Value[0] >= u'a' && Value[0] <= u'z')
        Value[0] = Value[0].toUpper();
    // Looks at the field as the resolver left it: persoon.postcode.1 has become postcode by now
    // and gets the rule as well.
    if (IsPostcodeVeld(t.Field))
        Value = FormatPostcode(Value);
    // A registration number or a time can look like a number, as 2010.12 and 9.30 do, and two
    // decimals would spoil it. The text cannot tell them apart, so the field decides.
    if (IsPuntGetal(Value) && t.Field != QLatin1String("registratienummer") && !IsTijdVeld(t.Field)) {
        double number = 0;
        if (!TryStrToFloat(Value, number, Punt()))
            number = 0; // several dots
        // 12.5 becomes 12.50. The width of six would put a space in front, which Trim takes off.
        Value = Trim(Format(Punt(), QStringLiteral("%6.2f"), number));
    }
}
