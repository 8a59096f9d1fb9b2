/*
 * Writes the path or file name of a produced document into the database row it belongs to. The
 * islinked text of a link element is reduced to a kind, and MakeDocumentLink sends that kind to
 * one operation. An operation picks a single row, by case number, business or explicit id, and
 * hands its id to Update, where -1 stands for no row. Except for BIBOB, the template name must
 * first match the link's documentname, so links meant for other templates pass without a change.
 */
#include "desk/documents/uDocumentLinks.h"

#include "common/SysUtils.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"

#include <QFileInfo>

namespace {

// Drops the folder and only the last extension: "x/brief.v2.docx" gives "brief.v2".
QString TemplateName(const TDocumentLinkTarget& Target)
{
    return QFileInfo(Target.BronDocument).completeBaseName();
}

// documentname of the link element, logged as it is read.
QString DocumentName(xmlNodePtr LinkElement)
{
    const QString name = GetXMLChildText(LinkElement, "documentname");
    Log().AddLog(ltDebug, QStringLiteral("documentnaam:") + name);
    return name;
}

bool SameName(const QString& A, const QString& B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// The id of the last row of Sql (ordered ascending); -1 when there is none.
int LastID(TOraBaseDatabase& Db, const QString& Sql, const TSqlParams& Params = {})
{
    // Runs through the whole result, so the caller's ORDER BY decides which row wins; with dates
    // ascending that is the latest one, and the id as second key settles equal dates.
    TQueryHandle q = Db.OpenQuery(Sql, Params);
    int id = -1;
    for (q->First(); !q->Eof(); q->Next())
        id = q->Value(0).toInt();
    return id;
}

// Table, Column and Key are pasted into the SQL text, so pass only fixed names; Value is bound as
// a parameter and may hold quotes. A negative ID means no row was found and leaves the database
// alone.
void Update(TOraBaseDatabase& Db, const QString& Table, const QString& Column, const QString& Key, int ID,
            const QString& Value)
{
    if (ID < 0)
        return;
    Db.ExecuteSQLStatement(
        QStringLiteral("UPDATE %1 SET %2 = :v WHERE %3 = %4").arg(Table, Column, Key).arg(ID),
        {{QStringLiteral("v"), Value}});
}

} // namespace

// The order of the list decides when several words occur: a text with both "bibob" and
// "vergunning" gives "vergunning". The match is case-sensitive.
QString DocumentLinkKind(const QString& IsLinked)
{
    for (const char* kind : {"vergunning", "aanhangsel", "bibob", "handhaving", "ontheffing"})
        if (IsLinked.contains(QLatin1String(kind)))
            return QLatin1String(kind);
    return {};
}

QString DocumentLinkIsLinked(xmlNodePtr LinkElement)
{
    // The fallback depends on the element being absent; a tdocument with an empty islinked still
    // hides tdocumenten.
    xmlNodePtr doc = FindXMLChild(LinkElement, "tdocument");
    if (!doc)
        doc = FindXMLChild(LinkElement, "tdocumenten");
    return doc ? GetXMLChildText(doc, "islinked") : QString();
}

void VerwijzingNaarVergunning(TOraBaseDatabase& Db, xmlNodePtr LinkElement, const TDocumentLinkTarget& Target)
{
    Log().AddLog(ltDebug, QStringLiteral("Verwijzing Naar Vergunning maken"));
    // Comes before the name comparison, so a missing case number raises the error even when the
    // link is for another template.
    if (Target.ZaakNr <= 0)
        throw EDocumentLinkError(QStringLiteral("VerwijzingNaarVergunning: geen zaaknummer gevonden!"));
    if (!SameName(DocumentName(LinkElement), TemplateName(Target)))
        return;
    const int id = LastID(Db, QStringLiteral("SELECT VERGUNNINGID FROM VERGUNNING WHERE ZAAKNR = %1 ORDER BY "
                                             "VERLENINGDATUM, VERGUNNINGID")
                                  .arg(Target.ZaakNr));
    Update(Db, QStringLiteral("VERGUNNING"), QStringLiteral("PAD"), QStringLiteral("VERGUNNINGID"), id,
           QFileInfo(Target.DoelDocument).fileName());
}

// An aanhangselnr in the link picks the appendix directly and makes the case number unnecessary;
// without it the latest appendix of the case is taken.
void VerwijzingNaarAanhangsel(TOraBaseDatabase& Db, xmlNodePtr LinkElement, const TDocumentLinkTarget& Target)
{
    Log().AddLog(ltDebug, QStringLiteral("Verwijzing Naar Aanhangsel maken"));
    int id = -1;
    bool named = false;
    const QString nr = GetXMLChildText(LinkElement, "aanhangselnr").trimmed();
    if (!nr.isEmpty()) {
        // Set for any text, number or not: "12a" leaves id at -1 and updates nothing, rather than
        // falling back to the latest appendix of the case.
        named = true;
        bool ok = false;
        const int value = nr.toInt(&ok);
        id = ok ? value : -1;
    }
    if (!named && Target.ZaakNr <= 0)
        throw EDocumentLinkError(QStringLiteral("VerwijzingNaarAanhangsel: geen zaaknr gevonden!"));
    if (!SameName(DocumentName(LinkElement), TemplateName(Target)))
        return;
    // The explicit id is looked up as well, which turns an id without a row into -1.
    if (!named)
        id = LastID(Db, QStringLiteral("SELECT AANHANGSELID FROM AANHANGSEL WHERE ZAAKNR = %1 ORDER BY "
                                       "VERLENINGDATUM, AANHANGSELID")
                            .arg(Target.ZaakNr));
    else if (id >= 0)
        id =
            LastID(Db, QStringLiteral("SELECT AANHANGSELID FROM AANHANGSEL WHERE AANHANGSELID = %1").arg(id));
    Update(Db, QStringLiteral("AANHANGSEL"), QStringLiteral("PAD"), QStringLiteral("AANHANGSELID"), id,
           QFileInfo(Target.DoelDocument).fileName());
}

// The link element is not consulted, so the latest investigation of the business gets the document
// whatever the template. DOCUMENT receives DoelDocument as given, whereas PAD of a permit or
// appendix receives the bare file name.
void VerwijzingNaarBIBOB(TOraBaseDatabase& Db, xmlNodePtr, const TDocumentLinkTarget& Target)
{
    Log().AddLog(ltDebug, QStringLiteral("Verwijzing Naar BIBOB maken"));
    const int id =
        LastID(Db, QStringLiteral("SELECT BIBOBID FROM BIBOB WHERE BEDRIJFNR = %1 ORDER BY DATUM, BIBOBID")
                       .arg(Target.BedrijfID));
    Update(Db, QStringLiteral("BIBOB"), QStringLiteral("DOCUMENT"), QStringLiteral("BIBOBID"), id,
           Target.DoelDocument);
}

void VerwijzingNaarHandhaving(TOraBaseDatabase& Db, xmlNodePtr LinkElement, const TDocumentLinkTarget& Target)
{
    Log().AddLog(ltDebug, QStringLiteral("Verwijzing Naar Handhaving maken"));
    // Here documentname may carry an extension: "brief.docx" matches the template "brief". The
    // other operations compare documentname as it stands.
    if (!SameName(QFileInfo(DocumentName(LinkElement)).completeBaseName(), TemplateName(Target)))
        return;
    bool ok = false;
    const int definitie = GetXMLChildText(LinkElement, "id").trimmed().toInt(&ok);
    if (!ok)
        return;
    // Going back from the last one, the first of that definition.
    TQueryHandle q = Db.OpenQuery(
        QStringLiteral("SELECT HANDHAVINGID, HANDHDEF FROM HANDHAVING WHERE BEDRIJFNR = %1 ORDER BY DATUM, "
                       "HANDHAVINGID")
            .arg(Target.BedrijfID));
    int id = -1;
    // Later matches overwrite earlier ones: for definition 2, rows (7, 2), (8, 3), (9, 2) end with
    // id 9.
    for (q->First(); !q->Eof(); q->Next())
        if (q->Value(1).toInt() == definitie)
            id = q->Value(0).toInt();
    Update(Db, QStringLiteral("HANDHAVING"), QStringLiteral("DOCUMENT"), QStringLiteral("HANDHAVINGID"), id,
           Target.DoelDocument);
}

void VerwijzingNaarOntheffing(TOraBaseDatabase& Db, xmlNodePtr LinkElement, const TDocumentLinkTarget& Target)
{
    Log().AddLog(ltDebug, QStringLiteral("Verwijzing Naar Ontheffing maken"));
    if (Target.ZaakNr <= 0)
        throw EDocumentLinkError(QStringLiteral("VerwijzingNaarOntheffing: een zaaknummer is verplicht!"));
    if (!SameName(DocumentName(LinkElement), TemplateName(Target)))
        return;
    const int id = LastID(Db, QStringLiteral("SELECT ONTHEFFINGID FROM ONTHEFFING WHERE ZAAKNR = %1 ORDER BY "
                                             "DATUMVERLENING, ONTHEFFINGID")
                                  .arg(Target.ZaakNr));
    // Unlike the permit's PAD, this one gets DoelDocument unshortened.
    Update(Db, QStringLiteral("ONTHEFFING"), QStringLiteral("PAD"), QStringLiteral("ONTHEFFINGID"), id,
           Target.DoelDocument);
}

void MakeDocumentLink(TOraBaseDatabase& Db, const QString& Kind, xmlNodePtr LinkElement,
                      const TDocumentLinkTarget& Target)
{
    if (Kind == QLatin1String("vergunning"))
        VerwijzingNaarVergunning(Db, LinkElement, Target);
    else if (Kind == QLatin1String("aanhangsel"))
        VerwijzingNaarAanhangsel(Db, LinkElement, Target);
    else if (Kind == QLatin1String("bibob"))
        VerwijzingNaarBIBOB(Db, LinkElement, Target);
    else if (Kind == QLatin1String("handhaving"))
        VerwijzingNaarHandhaving(Db, LinkElement, Target);
    else if (Kind == QLatin1String("ontheffing"))
        VerwijzingNaarOntheffing(Db, LinkElement, Target);
}
