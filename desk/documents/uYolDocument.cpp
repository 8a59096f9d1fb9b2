/*
 * Copies one document row into plain fields, so nothing here needs the query once the constructor
 * has run, and later looks up the case key of an outside system. The constructor settles the case
 * number first; the registration number and FindExternZaakID both build on it.
 */
#include "desk/documents/uYolDocument.h"

#include "common/qordblib.h"
#include "common/qorlibFiles.h"
#include "common/uLog.h"
#include "common/uOraBaseDatabase.h"
#include "domain/dmDataParent.h"

namespace {

int IntOf(const TOraQuery& Row, const char* Name)
{
    const QVariant v = Row.FieldByName(QLatin1String(Name));
    return v.isNull() ? 0 : v.toInt();
}

QString TextOf(const TOraQuery& Row, const char* Name)
{
    const QVariant v = Row.FieldByName(QLatin1String(Name));
    return v.isNull() ? QString() : FieldValueToString(v);
}

} // namespace

TYolDocument::TYolDocument(TmodDataParent& Data, int SubjectID, const TOraQuery& Row, bool IsGesDocument)
    : FData(Data), FIsGesDocument(IsGesDocument)
{
    FSubjectNr = SubjectID;
    FNaam = TextOf(Row, "NAAM");
    Log().AddLog(ltDebug, Format(QStringLiteral("Creating YolDocument %s"), FNaam));
    // A company snapshot has its own key columns and no process or step. The -1 in FProcesNr also
    // keeps the case look-up by process below from running for it.
    if (IsGesDocument) {
        FGes_BedrijfNr = IntOf(Row, "GES_BEDRIJFNR");
        FDocumentID = IntOf(Row, "GES_DOCUMENTID");
        FProcesNr = -1;
        FStapNr = -1;
    } else {
        FGes_BedrijfNr = -1;
        FDocumentID = IntOf(Row, "DOCUMENTID");
        FProcesNr = IntOf(Row, "PROCESNR");
        FStapNr = IntOf(Row, "STAPNR");
    }
    FBeschrijving = TextOf(Row, "BESCHRIJVING");
    const QVariant datum = Row.FieldByName(QStringLiteral("DATUM"));
    FDatum = datum.isNull() ? 0 : FieldValueToDateTime(datum);
    FDocumentnummer = TextOf(Row, "DOCUMENTNUMMER");
    FExternID = TextOf(Row, "EXTERNID");
    FMd5Checksum = TextOf(Row, "MD5CHECKSUM");
    FPad = TextOf(Row, "PAD");
    FProdukttypeNr = IntOf(Row, "PRODUKTTYPENR");
    FZaakNr = IntOf(Row, "ZAAKNR");
    // A row without a case number takes the running case of its process; a null PROCESNR reads as
    // 0 and is skipped. This has to come before GetRegistratieNummer, which uses the result.
    if (FZaakNr <= 0 && FProcesNr > 0)
        FZaakNr = FData.GetLopendZaakID(FProcesNr);
    FRegistratienummer = FData.GetRegistratieNummer(FZaakNr);
    // Lower case, because the comparison below is exact: "brief.MSG" has to count as a message
    // too.
    FExtension = ExtractFileExt(FPad).toLower();
    FIsMsg = FExtension == QLatin1String(".msg") || FExtension == QLatin1String(".txt");
}

void TYolDocument::FindExternZaakID(const QString& ZaakSysteem)
{
    if (ZaakSysteem == QLatin1String("Verseon"))
        FExternZaakID = FData.GetVerseonZaakNummerFromZaak(FZaakNr);
    else if (ZaakSysteem == QLatin1String("SXO"))
        FExternZaakID = FData.GetSXOZaakNummerFromZaak(FZaakNr);
    else if (ZaakSysteem == QLatin1String("Vmrk") || ZaakSysteem == QLatin1String("ZsDms"))
        FExternZaakID = FData.GetExternZaakIDByZaakID(FZaakNr);
    else
        FExternZaakID = QStringLiteral("onbekend zaaksysteem");
}
