// The version record and the document and model folders. The migrations are in
// dmDataMigrations.cpp.
#include "tools/update/dmData.h"

#include "common/Exception.h"
#include "common/UserInteraction.h"

#include <QRegularExpression>

namespace jovupdate {

namespace {

// Returned by GetDocDir and GetMRUDir when no folder is found, so callers must compare with this
// text and not test for empty.
const QString Onbekend = QStringLiteral("onbekend !!");

// Accepts both kinds of slash as an ending: "/docs" becomes "/docs/", while "C:\docs\" stays as it
// is. An empty text would become "/", which is why the callers test for empty first.
QString WithSlash(const QString& AFolder)
{
    if (AFolder.endsWith(u'/') || AFolder.endsWith(u'\\'))
        return AFolder;
    return AFolder + u'/';
}

QString DeepestMessage(const Exception& E)
{
    const Exception* e = &E;
    while (e->InnerException())
        e = e->InnerException();
    return e->Message();
}

} // namespace

bool IsVersionText(const QString& AVersion)
{
    // Groups of digits with single dots between them: "4" and "4.9.1" pass, "4.", ".9" and "4.9a"
    // do not.
    static const QRegularExpression re(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    return re.match(AVersion).hasMatch();
}

TmodData::TmodData(TmodDatabase& ADatabase) : FDatabase(ADatabase) {}

void TmodData::Log(const QString& AText, int ANumber)
{
    // Without a listener the line is dropped.
    if (FOnLog)
        FOnLog(this, AText, ANumber);
}

// Reads the first row of joversie; an empty table gives an empty version, which is logged as well.
// The inner block ends the query handle before the log callback runs.
QString TmodData::CheckVersion()
{
    QString version;
    {
        TQueryHandle q = FDatabase.OpenQuery(QStringLiteral("select * from joversie"));
        if (!q->IsEmpty())
            version = q->FieldByName(QStringLiteral("VERSIENUMMER")).toString();
    }
    Log(QStringLiteral("Versie: %1").arg(version));
    return version;
}

int TmodData::PatchNr()
{
    return FDatabase.GetInteger(QStringLiteral("select patchnummer from joversie"));
}

// Checks the value first and then writes it. A wrong column or value throws before any SQL runs,
// with or without a transaction; only a database failure in a transaction of its own is turned
// into false.
bool TmodData::SetVersionField(const QString& AColumn, const QString& AValue)
{
    // The column comes from this module only; the value from a package, so it is checked
    // and bound.
    static const QStringList columns{QStringLiteral("versienummer"), QStringLiteral("patchnummer"),
                                     QStringLiteral("docversie")};
    if (!columns.contains(AColumn))
        throw Exception(QStringLiteral("Onbekende kolom van joversie: %1").arg(AColumn));
    QVariant value = AValue;
    // The patch number is bound as an integer, the two versions as text: "12" becomes 12, and
    // "12a" is refused.
    if (AColumn == QLatin1String("patchnummer")) {
        bool ok = false;
        value = AValue.toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Update %1 niet gelukt (%2 is geen getal)").arg(AColumn, AValue));
    } else if (!IsVersionText(AValue)) {
        throw Exception(QStringLiteral("Update %1 niet gelukt ('%2' is geen versienummer zoals 4.9)")
                            .arg(AColumn, AValue));
    }
    // A column name cannot be a bound parameter, so it is put into the text, which the list above
    // makes possible. There is no where clause: every row of joversie gets the value.
    const QString sql = QStringLiteral("update joversie set %1=:waarde").arg(AColumn);
    if (FDatabase.InTransaction()) {
        // Part of the update's one transaction: a failure undoes the whole update.
        FDatabase.ExecuteSQLStatement(sql, {{QStringLiteral("waarde"), value}});
        return true;
    }
    // No transaction is open, so this call starts and ends its own. A failure is rolled back,
    // logged and shown here, and the caller only sees false.
    try {
        FDatabase.StartTransaction();
        FDatabase.ExecuteSQLStatement(sql, {{QStringLiteral("waarde"), value}});
        FDatabase.Commit();
        return true;
    } catch (const Exception& e) {
        FDatabase.Rollback();
        const QString text = QStringLiteral("Update %1 niet gelukt (%2)").arg(AColumn, DeepestMessage(e));
        Log(text);
        UserInteraction().ShowError(text);
        return false;
    }
}

void TmodData::NewVersion(const QString& AVersion)
{
    SetVersionField(QStringLiteral("versienummer"), AVersion);
    // A new version starts at patch 0, except when the old version is 4.4: then patchnummer is not
    // touched.
    if (FDatabase.IniOldVersion() != QLatin1String("4.4"))
        SetVersionField(QStringLiteral("patchnummer"), QStringLiteral("0"));
}

bool TmodData::NewDocVersion(const QString& AVersion)
{
    return SetVersionField(QStringLiteral("docversie"), AVersion);
}

// Looks in three places, where a later find replaces an earlier one: the general setting, the
// first of the area settings, and the setting of an area the user picks. With "/a" in instelling
// and "/b" as the only area value, the answer is "/b/".
QString TmodData::GetDocDir()
{
    // A found folder is kept, so the search and the question to the user are not repeated. "Not
    // found" is not kept, and the next call searches again.
    if (!FDocDirChosen.isEmpty()) {
        Log(QStringLiteral("GetDocDir van cache: %1").arg(FDocDirChosen));
        return FDocDirChosen;
    }
    QString result = Onbekend;
    Log(QStringLiteral("GetDocDir niet bekend"));
    const QString first =
        FDatabase.GetText(QStringLiteral("select waarde from instelling where instellingid = 101"));
    if (!first.isEmpty()) {
        result = FDocDirChosen = WithSlash(first);
        Log(QStringLiteral("Eerste kans;  docdir = %1").arg(result));
    }
    // The general setting is read outside this try. When the area tables cannot be read, the
    // exception is only logged and the folder found so far remains the answer.
    try {
        QStringList values;
        {
            TQueryHandle q = FDatabase.OpenQuery(
                QStringLiteral("select distinct(waarde) from gebiedinst where instellingnr = 101"));
            for (; !q->Eof(); q->Next())
                values << q->Value(0).toString();
        }
        if (!values.isEmpty()) {
            Log(QStringLiteral("Er zijn gebieden"));
            if (!values.first().isEmpty()) {
                result = FDocDirChosen = WithSlash(values.first());
                Log(QStringLiteral("Tweede kans;  docdir = %1").arg(result));
            }
        }
        // The values are distinct, so this means areas with different folders, not merely several
        // areas; only then is the user asked.
        if (values.size() > 1) {
            Log(QStringLiteral("Er zijn meerdere gebieden."));
            std::vector<TGebiedRij> gebieden;
            {
                TQueryHandle q = FDatabase.OpenQuery(QStringLiteral("select * from gebied"));
                for (; !q->Eof(); q->Next())
                    gebieden.push_back({q->FieldByName(QStringLiteral("GEBIEDID")).toInt(),
                                        q->FieldByName(QStringLiteral("BESCHRIJVING")).toString()});
            }
            // Without a chooser, or when the choice is cancelled, the number is -1. The query
            // below then normally finds no row, and the second chance stands.
            TGebiedRij chosen{-1, QString()};
            if (!FKiezer || !FKiezer->KiesGebied(gebieden, chosen))
                chosen = {-1, QString()};
            Log(QStringLiteral("Er is gekozen voor %1 met %2").arg(chosen.GebiedID).arg(chosen.Beschrijving));
            Log(QStringLiteral("we halen m op"));
            TQueryHandle q = FDatabase.OpenQuery(
                QStringLiteral(
                    "select waarde from gebiedinst where instellingnr = 101 and gebiednr = :gebied"),
                {{QStringLiteral("gebied"), chosen.GebiedID}});
            if (!q->IsEmpty()) {
                Log(QStringLiteral("lijkt te bestaan"));
                const QString third = q->Value(0).toString();
                // An empty setting for the chosen area does not wipe out the folder found earlier.
                if (!third.isEmpty()) {
                    result = FDocDirChosen = WithSlash(third);
                    Log(QStringLiteral("Derde kans;  docdir = %1").arg(result));
                }
            }
        }
    } catch (const Exception& e) {
        Log(QStringLiteral("exception, gebiedinst bestaat niet (%1)").arg(DeepestMessage(e)));
    }
    return result;
}

// Always reads area 1 and keeps nothing, so each call queries again.
QString TmodData::GetMRUDir()
{
    const QString folder = FDatabase.GetText(
        QStringLiteral("select waarde from gebiedinst where instellingnr = 104 and gebiednr = 1"));
    return folder.isEmpty() ? Onbekend : WithSlash(folder);
}

void TmodData::GetGebieden(TIntegerList& AList)
{
    AList.Clear();
    TQueryHandle q = FDatabase.OpenQuery(QStringLiteral("select gebiedid from gebied"));
    // A null id is added as 0, so the list has one entry for each row.
    for (; !q->Eof(); q->Next())
        AList.Add(q->Value(0).isNull() ? 0 : q->Value(0).toInt());
}

} // namespace jovupdate
