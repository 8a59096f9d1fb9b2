// Product types from workflow edge codes: strip "edge_" and the by-law marker, take
// the process-type code up to the first "_" and match it against the known prefixes.
#include "common/uProduktType.h"

#include "common/qorlib.h"
#include "common/uLog.h"

// Example: "edge_dh15_3" loses "edge_" and is cut at the next underscore, giving "dh15";
// "edge_apv_ev_3" gives "ev" with IsApv true.
QString GetProcesTypeCode(const QString& EdgeCode, bool& IsApv)
{
    IsApv = false;
    QString code = EdgeCode;
    if (code.startsWith(QStringLiteral("edge_")))
        code = ReplaceAllText(code, QStringLiteral("edge_"), QString(), true);
    if (code.startsWith(QStringLiteral("apv"))) {
        IsApv = true;
        code = ReplaceAllText(code, QStringLiteral("apv_"), QString(), true);
    }
    const int underscore = int(code.indexOf('_'));
    // Without an underscore after the markers the code is empty, which matches no prefix in
    // EdgeCodeToProduktType.
    code = underscore >= 0 ? code.left(underscore) : QString();
    Log().AddLogFmt(ltDebug, QStringLiteral("GetProcesTypeCode(EdgeCode: %s; out IsApv: %s): %s"),
                    {EdgeCode, IsApv ? "true" : "false", code});
    return code;
}

// Code is filled in on every path, also for the by-law type, which is decided by the marker alone
// and skips the prefix table.
TCurrentProduktType EdgeCodeToProduktType(const QString& EdgeCode, QString& Code)
{
    bool isApv = false;
    Code = GetProcesTypeCode(EdgeCode, isApv);
    if (isApv)
        return cpAPV;
    // "dh15" before "dh": the first prefix that matches wins.
    static const struct {
        const char* Prefix;
        TCurrentProduktType Type;
    } kPrefixes[] = {
        {"aw", cpAanwezigheid},
        {"bb", cpBibob},
        {"bz", cpBijzonderheid},
        {"cv", cpExploitatieCoffeeshop},
        {"dh15", cpTapOntheffing},
        {"dh", cpDrankHoreca},
        {"es", cpEscort},
        {"ev", cpEvenementen},
        {"ex", cpExploitatie},
        {"gs", cpExploitatieGrowshop},
        {"hh", cpHandhaving},
        {"os", cpNachtOntheffing},
        {"ov", cpOverigeVergunningen},
        {"si", cpSeksInrichting},
        {"sxo", cpDrankHoreca},
        {"vov", cpVoetbalVergunning},
        {"vt", cpTerrasVergunning},
        {"vv", cpVoorlopigeVergunning},
    };
    // Compares the start only, with regard to case: "dh15" gives cpTapOntheffing, "dh2" falls
    // through to "dh" and gives cpDrankHoreca. A new prefix that extends an existing one must
    // stand above it.
    for (const auto& p : kPrefixes)
        if (Code.startsWith(QLatin1String(p.Prefix)))
            return p.Type;
    // Reached for an unknown or empty code; the message names the full edge code, not the
    // shortened one.
    QorAssert(false, Format(QStringLiteral("Geen produkttypenr gevonden bij edgecode %s."), EdgeCode));
    return cpZeroo;
}

TCurrentProduktType ProduktTypeOfEdgeCode(const QString& EdgeCode)
{
    QString code;
    return EdgeCodeToProduktType(EdgeCode, code);
}
