// The subject list: alarm phases, colours, sort orders and the filler.
#include "desk/subjects/list/uSubjectLijst.h"

#include "common/Clock.h"
#include "common/controls/uColors.h"
#include "common/controls/uWaitCursor.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "domain/dmDataParent.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTreeWidget>
#include <cmath>

namespace {

// Indexed by TSortOrder, so the entries must stay in the order of the enumeration.
// SortOrderOfCaption matches these texts exactly, so changing one changes which captions it
// recognises.
const char* const SortCaptions[SortOrderCount] = {
    "Naam",  "Straat",  "Plaats",         "Telefoonnummer", "Contactpersoon",
    "Soort", "Melding", "Beh. ambtenaar", "Deadline stap",  "Deadline einde"};
// Sub-item index per sort order; the list column is this value plus one. The deadline orders point
// at 12 and 13, the columns with plain day numbers, and not at the visible "d mmmm" texts, which
// would sort by day of the month first.
const int SortKolommen[SortOrderCount] = {-1, 0, 1, 2, 3, 6, 9, 10, 12, 13};

// Drops the time of day, so that differences count calendar days: 45000.75 becomes 45000.
int WholeDays(TDateTime Value)
{
    return static_cast<int>(std::trunc(Value));
}

// A negative index stands for a column the dataset does not have. It gives an empty text just as a
// null value does, which lets MELDING be optional.
QString Text(const TOraQuery& Q, int Index)
{
    if (Index < 0)
        return {};
    const QVariant v = Q.Value(Index);
    return v.isNull() ? QString() : v.toString();
}

TDateTime DateOf(const TOraQuery& Q, int Index)
{
    return Index < 0 ? 0 : FieldValueToDateTime(Q.Value(Index));
}

// Looks up a required column. A missing one ends the fill with an exception before any row is
// created, instead of passing a negative index to the row loop.
int Column(const TOraQuery& Q, const char* Name)
{
    const int index = Q.FieldIndex(QString::fromLatin1(Name));
    if (index < 0)
        Q.FieldByName(QString::fromLatin1(Name)); // raises the data layer's field error
    return index;
}

// "d mmmm" of a date, empty for 5 or less; the texts of one fill are kept per day.
QString DayMonth(TDateTime Value, QHash<int, QString>& Cache)
{
    if (Value <= 5)
        return {};
    const int day = WholeDays(Value);
    auto it = Cache.find(day);
    // The key is the whole day, which is enough because the format shows no time: two moments on
    // one day share a text.
    if (it == Cache.end())
        it = Cache.insert(day, FormatDateTime(QStringLiteral("d mmmm"), Value));
    return *it;
}

} // namespace

QString SortOrderCaption(TSortOrder Order)
{
    // Order indexes the table directly, so it must be one of the enumerators.
    return QString::fromLatin1(SortCaptions[Order]);
}

TSortOrder SortOrderOfCaption(const QString& Caption)
{
    for (int i = 0; i < SortOrderCount; ++i)
        if (Caption == QLatin1String(SortCaptions[i]))
            return static_cast<TSortOrder>(i);
    return soNaam;
}

// Dagen is the number of days left, zero or negative once the deadline is reached or past. The
// short term warns from 2 days on, the long term from 13: with 5 days left the short term gives
// afNul and the long term afMiddel.
TAlarmFase GetAlarmFase(int Dagen, bool KorteTermijn)
{
    Log().AddLog(ltDebug,
                 Format(QStringLiteral("TsfmBedrijfStappen.GetAlarmFase(Dagen: %d; KorteTermijn: %s)"), Dagen,
                        KorteTermijn ? QStringLiteral("true") : QStringLiteral("false")));
    if (KorteTermijn) {
        if (Dagen <= 0)
            return afHoog;
        if (Dagen == 1)
            return afMiddel;
        if (Dagen == 2)
            return afLaag;
        return afNul;
    }
    if (Dagen < 1)
        return afHoog;
    if (Dagen <= 6)
        return afMiddel;
    if (Dagen <= 13)
        return afLaag;
    return afNul;
}

// Combines both deadlines into the more urgent phase; the comparison relies on TAlarmFase running
// from afNul up to afHoog. A step due in 2 days gives afLaag and an end due in 5 days gives
// afMiddel, so the result is afMiddel.
TAlarmFase GetAlarmFaseDeadlines(TDateTime Step, TDateTime End)
{
    const int today = WholeDays(Now());
    // Values of 100 or less count as no deadline. Without this test an empty date of 0 would seem
    // long overdue and give afHoog.
    const TAlarmFase eind = End > 100 ? GetAlarmFase(WholeDays(End) - today, false) : afNul;
    const TAlarmFase stap = Step > 100 ? GetAlarmFase(WholeDays(Step) - today, true) : afNul;
    return eind > stap ? eind : stap;
}

TColor GetAlarmFaseColor(TAlarmFase AlarmFase)
{
    switch (AlarmFase) {
    case afLaag: return 51432;
    case afMiddel: return 48895;
    case afHoog: return 255;
    default: return 0;
    }
}

int SortOrderToKolom(int SortOrder)
{
    if (SortOrder < 0 || SortOrder >= SortOrderCount)
        return -99;
    return SortKolommen[SortOrder];
}

// The caption's index -1 is found in the table, while an unknown index falls through to the same
// soNaam. So 12 gives soDeadLineStep, but 7, the visible step deadline, gives soNaam.
TSortOrder KolomToSortorder(int Kolom)
{
    for (int i = 0; i < SortOrderCount; ++i)
        if (SortKolommen[i] == Kolom)
            return static_cast<TSortOrder>(i);
    return soNaam;
}

// Built once, on the first call; callers share the same object by reference.
const TFormatSettings& InvariantFormatSettings()
{
    static const TFormatSettings settings = [] {
        TFormatSettings s;
        s.ShortDateFormat = QStringLiteral("d-m-yyyy");
        s.LongDateFormat = QStringLiteral("ddddd d mmmm yyyy");
        s.DateSeparator = u'-';
        s.ShortTimeFormat = QStringLiteral("h:nn");
        s.LongTimeFormat = QStringLiteral("h:nn");
        s.TimeSeparator = u':';
        s.TimeAMString.clear();
        s.TimePMString.clear();
        s.DecimalSeparator = u'.';
        s.ThousandSeparator = u',';
        return s;
    }();
    return settings;
}

// Qt calls this while sorting. An item outside a tree has no sort column to ask for and compares
// by its caption.
bool TSubjectItem::operator<(const QTreeWidgetItem& Other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return CompareNatural(text(column).toLower(), Other.text(column).toLower(), InvariantFormatSettings()) <
           0;
}

// Reads the phase back from the number that VulLijstMetBedrijven wrote as text. A missing cell or
// a text that is no number gives 0, and the value is clamped to 0..3 before the cast so that it is
// a valid TAlarmFase.
QColor BakRijKleur(const QModelIndex& Index)
{
    const QVariant fase = Index.siblingAtColumn(SubItemAlarmFase + 1).data(Qt::DisplayRole);
    const int af = fase.isValid() ? qBound(0, fase.toString().toInt(), 3) : 0;
    return ColorToQColor(GetAlarmFaseColor(static_cast<TAlarmFase>(af)));
}

// Even indexes are the normal images, odd ones the alarm images. Type 1 gives 0 or 1, and type 3
// with an alarm gives 3 * 2 - 2 + 1 = 5.
int SubjectImageIndex(const QVariant& SubjectTypeNr, TAlarmFase Fase)
{
    const bool alarm = Fase > afNul;
    // Tested first because a null converts to 0, which the formula would turn into -2, an index
    // without an image.
    if (SubjectTypeNr.isNull() || !SubjectTypeNr.isValid())
        return alarm ? 7 : 6;
    return SubjectTypeNr.toInt() * 2 - 2 + (alarm ? 1 : 0);
}

// Each image is drawn at the first request for its index and then served from the cache, so
// filling a long list paints only a few pixmaps. A negative index gives an empty icon.
QIcon SubjectImage(int Index)
{
    static QHash<int, QIcon> cache;
    if (Index < 0)
        return {};
    auto it = cache.find(Index);
    if (it != cache.end())
        return *it;
    // A house for a subject type (its colour by type), a grey one without a type; the alarm
    // image of the pair carries a red mark.
    static const QColor colours[] = {QColor(70, 110, 170),  QColor(60, 140, 90),  QColor(150, 90, 160),
                                     QColor(120, 120, 120), QColor(180, 120, 50), QColor(60, 140, 150)};
    // Both images of a pair share a type: 4 and 5 give 2, while 6 and 7 give 3, the grey house.
    // Higher types wrap around the six colours, so index 12 gives type 6 and the first colour.
    const int type = Index / 2;
    const QColor colour = type == 3 ? QColor(130, 130, 130) : colours[type % 6];
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath roof;
    roof.moveTo(1.5, 7.5);
    roof.lineTo(8, 1.5);
    roof.lineTo(14.5, 7.5);
    roof.closeSubpath();
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour.darker(110));
    p.drawPath(roof);
    p.setBrush(colour.lighter(130));
    p.drawRect(QRectF(3.5, 7.5, 9, 7));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 10.5, 3, 4));
    if (Index % 2 == 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 30, 30));
        p.drawEllipse(QRectF(9, 0, 7, 7));
        p.setPen(QPen(Qt::white, 1.4));
        p.drawLine(QPointF(12.5, 1.5), QPointF(12.5, 4));
        p.drawPoint(QPointF(12.5, 5.4));
    }
    // Painting has to end before the pixmap is shared with the icon.
    p.end();
    return *cache.insert(Index, QIcon(pm));
}

// Remembers the selection, switches the view's sorting, repainting and signals off, builds the
// rows in memory, adds them in one call and then selects the remembered subject again. The
// dataset's cursor is moved by the fill.
void VulLijstMetBedrijven(TOraQuery& Subject, QTreeWidget& Lijst, bool ClearLijst, bool DoeOrg,
                          TmodDataParent& Data)
{
    // These four fields are the only ones DoeOrg changes; the other columns come from the same
    // fields either way.
    const char* naamVeld = DoeOrg ? "ORG_NAAM" : "NAAM";
    const char* telefoonVeld = DoeOrg ? "ORG_TELEFOON" : "TELEFOONNUMMER";
    const char* contactVeld = DoeOrg ? "ORG_CONTACTPERSOON" : "CONTACTPERSOON";
    const char* soortVeld = DoeOrg ? "ORG_SUBJECTSOORT" : "SUBJECTSOORT";

    TWaitCursor wait;
    // Read before the list is cleared, because the items disappear with it. Without a selected row
    // it stays -1.
    int vorige = -1;
    if (QTreeWidgetItem* selected = Lijst.currentItem(); selected && selected->isSelected())
        vorige = StrToIntDef(selected->text(SubItemSubjectID + 1), -1);
    Lijst.setUpdatesEnabled(false);
    // Rows go in unsorted; a view that sorts itself sorts once at the end. (Switching sorting
    // on and off also switches the header's clicks, so it is left alone otherwise.)
    const bool sorting = Lijst.isSortingEnabled();
    if (sorting)
        Lijst.setSortingEnabled(false);
    // Covers the reselection as well, so code listening to the list's signals hears nothing of the
    // new current row.
    const QSignalBlocker block(&Lijst);
    // Puts the view back on every way out, including an exception from a missing column. Sorting
    // returns before updates do, so the sort is not painted separately. As the last declared
    // object it is destroyed first, while the signals are still blocked.
    struct TRestore {
        QTreeWidget& L;
        bool S;
        ~TRestore()
        {
            if (S)
                L.setSortingEnabled(true);
            L.setUpdatesEnabled(true);
        }
    } restore{Lijst, sorting};

    TmodYolIniFile& ini = Data.Ini();
    const bool stadsdeel = ini.InstellingByName(Data.Db(), QStringLiteral("toon_stadsdeel_ipv_plaats"), 1) ==
                           QLatin1String("ja");
    const bool gebied =
        ini.InstellingByName(Data.Db(), QStringLiteral("toon_gebied_ipv_plaats"), 1) == QLatin1String("ja");
    const TUserSetting& prefs = ini.UserSetting();
    const bool evenementen = prefs.Evenementen() && !prefs.DrankEnHoreca() && Data.DitIsVelmark();

    if (ClearLijst)
        Lijst.clear();
    if (!Subject.IsEmpty())
        Subject.First();
    // Headers with eight columns or fewer are left alone. When both place settings are on, the
    // area takes precedence over the district, as it does in the rows below.
    if (QTreeWidgetItem* header = Lijst.headerItem(); header && header->columnCount() > 8) {
        header->setText(2, gebied ? QStringLiteral("Gebied")
                                  : (stadsdeel ? QStringLiteral("Stadsdeel") : QStringLiteral("Plaats")));
        header->setText(8, evenementen ? QStringLiteral("Begindatum") : QStringLiteral("Deadline stap"));
    }

    // Positions are resolved once here, so the loop reads by index and does no name lookup per
    // record.
    const int cID = Column(Subject, "SUBJECTID");
    const int cNaam = Column(Subject, naamVeld);
    const int cTelefoon = Column(Subject, telefoonVeld);
    const int cContact = Column(Subject, contactVeld);
    const int cSoort = Column(Subject, soortVeld);
    const int cType = Column(Subject, "SUBJECTTYPENR");
    const int cStraat = Column(Subject, "STRAAT");
    const int cPlaats = Column(Subject, "PLAATS");
    const int cGebied = Column(Subject, "GEBIEDNR");
    const int cStadsdeel = Column(Subject, "STADSDEELNR");
    const int cDeleted = Column(Subject, "DELETED");
    const int cEigenaar = Column(Subject, "EIGENAAR");
    const int cAanvraag = Column(Subject, "ISINAANVRAAG");
    const int cStap = Column(Subject, "DDDEADLINESTEP");
    const int cEind = Column(Subject, "DDDEADLINEEND");
    const int cMisc = Column(Subject, "MISCDD");
    // The only optional column: when it is absent the index is negative and Text gives an empty
    // message.
    const int cMelding = Subject.FieldIndex(QStringLiteral("MELDING"));

    // Keeps the area names of this fill, so each area number is looked up once.
    QHash<int, QString> gebieden;
    QHash<int, QString> dagen;
    QList<QTreeWidgetItem*> rows;
    rows.reserve(Subject.RecordCount());
    int reselect = -1;
    // Rows kept when ClearLijst is false come first. With 10 of them, a match in the third new row
    // has index 10 + 2 = 12.
    const int start = Lijst.topLevelItemCount();
    for (int n = Subject.RecordCount(); n > 0; --n, Subject.Next()) {
        auto* row = new TSubjectItem();
        const int id = Subject.Value(cID).toInt();
        // In the events view this date replaces the step deadline throughout: in the visible text,
        // in the sort number and in the alarm phase.
        const TDateTime stap = DateOf(Subject, evenementen ? cMisc : cStap);
        const TDateTime eind = DateOf(Subject, cEind);
        const TAlarmFase fase = GetAlarmFaseDeadlines(stap, eind);
        const int image = SubjectImageIndex(Subject.Value(cType), fase);
        row->setData(0, ImageIndexRole, image);
        row->setIcon(0, SubjectImage(image));
        QString plaats;
        if (gebied) {
            const int nr = Subject.Value(cGebied).toInt();
            auto it = gebieden.find(nr);
            if (it == gebieden.end())
                it = gebieden.insert(nr, Data.GetGebiedsNaam(nr));
            plaats = *it;
        } else if (stadsdeel)
            plaats = Data.GetStadsdeel(Subject.Value(cStadsdeel).toInt())
                         .remove(QStringLiteral("deelgemeente "), Qt::CaseInsensitive);
        else
            plaats = Text(Subject, cPlaats);
        QString melding;
        // For a deleted subject the archive text takes the place of its own message.
        if (Subject.Value(cDeleted).toInt() == 1)
            melding = QStringLiteral("Statisch archief");
        else
            melding = Text(Subject, cMelding);
        // The position in this list is the column number. The SubItem constants and SortKolommen
        // are one lower, so inserting or moving an entry means changing them too. The process
        // column gets a fixed -1, and the last three entries are numbers for sorting and for
        // BakRijKleur.
        const QStringList texts = {Text(Subject, cNaam),
                                   Text(Subject, cStraat),
                                   plaats,
                                   Text(Subject, cTelefoon),
                                   Text(Subject, cContact),
                                   QString::number(id),
                                   QStringLiteral("-1"),
                                   Text(Subject, cSoort),
                                   DayMonth(stap, dagen),
                                   DayMonth(eind, dagen),
                                   melding,
                                   Text(Subject, cEigenaar),
                                   Text(Subject, cAanvraag),
                                   QString::number(WholeDays(stap)),
                                   QString::number(WholeDays(eind)),
                                   QString::number(static_cast<int>(fase))};
        for (int c = 0; c < texts.size(); ++c)
            row->setText(c, texts[c]);
        // If the dataset holds the subject more than once, the last of its rows is reselected.
        if (id == vorige)
            reselect = start + static_cast<int>(rows.size());
        rows << row;
    }
    // The list owns the rows from here on. Sorting is still off, so the index computed for the
    // reselection is still right.
    Lijst.addTopLevelItems(rows);
    if (reselect >= 0) {
        QTreeWidgetItem* item = Lijst.topLevelItem(reselect);
        Lijst.setCurrentItem(item);
        item->setSelected(true);
    }
}
