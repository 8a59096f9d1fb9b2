// The person kinds: the sub-person of a person subject, the persons with a role at a
// subject (also by role set, for the documents of other units) and their children.
#include "common/Clock.h"
#include "common/StringList.h"
#include "common/SysUtils.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/uYolUtil.h"
#include "domain/dmData.h"
#include "domain/dmDataParent.h"
#include "domain/dmPersoonLib.h"
#include "domain/uCouplingServices.h"
#include "enginebinding/dmXmlMotorHelper.h"
#include "enginebinding/dmXmlMotorImportExport.h"

#include <QSet>
#include <algorithm>

namespace {

TmodDataParent& RequireData(TmodDataParent* Data)
{
    QorAssert(Data != nullptr, QStringLiteral("The person kinds need the domain data module"));
    return *Data;
}

// Removes a person from a subject as the main data module does: hidden (its roles there go
// to history) when the area keeps persons or the person is used elsewhere, else deleted.
void VerwijderPersoonVanSubject(TmodDataParent& Data, int PersoonID, int SubjectID, int Gebied)
{
    TOraBaseDatabase& db = Data.Db();
    Log().AddLog(ltDebug, Format(QStringLiteral("DeletePersoonFromSubject(PersoonID: %d; SubjectID: %d)"),
                                 PersoonID, SubjectID));
    const bool gebruikt =
        Data.Ini().InstellingIsJa(db, QStringLiteral("onthoud_personen"), Gebied) ||
        db.CountRecordFmt(QStringLiteral("select count(persoonnr) from ges_rolpersoon where persoonnr = %d"),
                          {PersoonID}) > 0 ||
        db.CountRecordFmt(
            QStringLiteral(
                "SELECT COUNT(PERSOONNR) FROM ROLPERSOON WHERE PERSOONNR = %d AND SUBJECTNR <> %d"),
            {PersoonID, SubjectID}) > 0;
    if (gebruikt) {
        Data.HidePersoon(PersoonID, SubjectID, true);
        return;
    }
    const QString bsn = Data.GetBsnByPersoonID(PersoonID);
    if (!bsn.isEmpty()) {
        TIntegerList gebieden;
        db.GetIntegerList(QStringLiteral("SELECT GEBIEDID FROM GEBIED ORDER BY GEBIEDID"), gebieden, -1, true,
                          false);
        for (int i = 0; i < gebieden.Count(); ++i)
            if (Data.Ini().InstellingIsJa(db, QStringLiteral("gba_service_aan"), gebieden[i])) {
                CouplingServices().StUFbg->PersoonAbonnementOpzeggen(bsn);
                break;
            }
    }
    for (const char* sql :
         {"DELETE FROM ROLPERSOON WHERE PERSOONNR = %d", "DELETE FROM GES_ROLPERSOON WHERE PERSOONNR = %d",
          "DELETE FROM KIND WHERE PERSOONNR = %d", "DELETE FROM DOCUMENTP WHERE PERSOONNR = %d",
          "DELETE FROM SHV_PERSOON WHERE PERSOONNR = %d", "DELETE FROM PERSOON WHERE PERSOONID = %d"})
        db.ExecuteSQLStatement(Format(QString::fromLatin1(sql), PersoonID));
}

} // namespace

// --- the helper's persons by role ---------------------------------------------------

void TmodXmlMotorHelper::XmlCustomWritePersonen(xmlNodePtr ANode, const QString& Namen, const QString& Naam,
                                                const QList<int>& Rollen, bool ForceSelection)
{
    TmodDataParent& data = RequireData(FData);
    Log().AddLog(ltDebug, QStringLiteral("Writing personen"));
    const int produkt = data.CurrentProduktTypeID();
    const bool naamgebruik =
        data.Ini().InstellingIsJa(Db(), QStringLiteral("gba_koppeling_aan"), FHuidigGebied);
    TmodPersoonLib persoonLib(nullptr, data);

    xmlNodePtr list = FindXMLChild(ANode, Namen);
    if (!list)
        list = AddXMLChildText(ANode, Namen, QString());

    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("SELECT * FROM PERSOON WHERE PERSOONID IN (SELECT PERSOONNR FROM ROLPERSOON WHERE "
                       "SUBJECTNR = %d) ORDER BY ACHTERNAAM, VOORNAAM, PERSOONID"),
        {FSubjectID});
    int counter = 0;
    for (q->First(); !q->Eof(); q->Next(), ++counter) {
        const int id = static_cast<int>(FieldValueToInt64(q->FieldByName(QStringLiteral("PERSOONID"))));
        const int rol = GetPersoonRolNr(id, FSubjectID);
        if (ForceSelection && !Rollen.isEmpty() && !Rollen.contains(rol))
            continue;
        xmlNodePtr r = AddXMLChildText(list, Naam, QString());
        xmlSetProp(r, BAD_CAST "volgnr", BAD_CAST QByteArray::number(counter + 1).constData());
        const auto field = [&](const char* name) { return FieldValue(*q, QString::fromLatin1(name)); };
        const auto add = [&](const char* name, const QString& value) {
            AddXMLChildText(r, QString::fromLatin1(name), value);
        };
        const auto column = [&](const char* name) { add(name, field(name)); };

        AddXMLChildInt(r, QStringLiteral("persoonid"), id);
        add("updatestatus", QString());
        for (const char* name : {"anummer", "voornaam", "tussenvoegsel"})
            column(name);
        const QString tussenvoegsel = field("tussenvoegsel");
        QString achternaam = field("achternaam");
        if (FConcatTussenVoegsel && !tussenvoegsel.isEmpty())
            achternaam = tussenvoegsel + u' ' + achternaam;
        add("achternaam", achternaam);
        column("voorletters");
        QString naam = field("naam");
        if (naam.isEmpty())
            naam = Trim(field("voornaam") + u' ' + achternaam);
        add("naam", naam);
        QString aanschrijfnaam, aanschrijfTussenvoegsel;
        if (naamgebruik)
            ApplyNaamgebruik(field("achternaam"), tussenvoegsel, field("geslachtsnaampartner"),
                             field("vrvgslgeslachtsnaampartner"), field("aanduidingnaamgebruik"),
                             aanschrijfnaam, aanschrijfTussenvoegsel);
        add("aanschrijfnaam", aanschrijfnaam);
        add("tussenvoegselaanschrijfnaam", aanschrijfTussenvoegsel);
        for (const char* name : {"straatnaam", "straatnummer", "straatletter", "straat"})
            column(name);
        QString cijfers, letters, postcode;
        NormalizePostcodeString(field("postcode"), cijfers, letters, postcode, true, false);
        add("postcode", postcode);
        add("postcodecijfer", cijfers);
        add("postcodeletter", letters);
        for (const char* name :
             {"geslacht", "plaats", "land", "telefoonnummer", "mobiel", "faxnummer", "emailadres",
              "geboortedatum", "geboorteplaats", "geboorteland", "sofinummer"})
            column(name);
        const QString sofi = field("sofinummer");
        add("sleutelgba", sofi.isEmpty() ? QString()
                                         : Db().GetText(QStringLiteral("SELECT SLEUTELGBA FROM STUFBGPERSOON "
                                                                       "WHERE SLEUTELYOL = :sleutel"),
                                                        {{QStringLiteral("sleutel"), sofi}}));
        column("volmachtnr");
        const QVariant rechtspersoon = q->FieldByName(QStringLiteral("ISRECHTSPERSOON"));
        add("isrechtspersoon", !rechtspersoon.isNull() && FieldValueToInt64(rechtspersoon) == 1
                                   ? QStringLiteral("1")
                                   : QStringLiteral("0"));
        const QVariant volmacht = q->FieldByName(QStringLiteral("VOLMACHTNR"));
        add("status", persoonLib.GetPersoonBeschrijving(
                          id, FSubjectID, FHuidigGebied, produkt,
                          volmacht.isNull() ? -1 : static_cast<int>(FieldValueToInt64(volmacht)), -1));
        for (const char* name :
             {"checkart8", "checkdatum", "check_oudmacht", "check_voogdij", "check_curatele", "check_politie",
              "check_justitie", "prob_leeftijd", "prob_voogdij", "prob_svh", "prob_politie", "opm_politie",
              "prob_justitie", "opm_justitie", "doecontrole", "prob_oud_macht", "prob_curatele",
              "prob_bescheiden", "vergverleend"})
            column(name);
        add("heeftbibobindicatie",
            data.PersoonHeeftBibobIndicatie(id) ? QStringLiteral("1") : QStringLiteral("0"));
        column("reden");
        column("temptxt");
        AddXMLChildInt(r, QStringLiteral("rol"), rol);
        for (const auto& [name, rolNr] : std::initializer_list<std::pair<const char*, int>>{
                 {"iscontactpersoon", 1}, {"isaanvrager", 0}, {"ishouder", 2}})
            add(name,
                data.HeeftPersoonRol(id, FSubjectID, rolNr) ? QStringLiteral("1") : QStringLiteral("0"));
        WriteAPVFieldValues(r, QStringLiteral("PERSOON"), id);
    }
}

void TmodXmlMotorHelper::XmlWritePersonen(xmlNodePtr ANode)
{
    XmlCustomWritePersonen(ANode, QStringLiteral("personen"), QStringLiteral("persoon"), {}, false);
}

void TmodXmlMotorHelper::XmlWriteAlleBestuurders(xmlNodePtr ANode, bool ForceSelection)
{
    XmlCustomWritePersonen(ANode, QStringLiteral("bestuurders"), QStringLiteral("bestuurder"), {4, 7, 8, 9},
                           ForceSelection);
}

void TmodXmlMotorHelper::XmlWriteBestuurders(xmlNodePtr ANode, bool ForceSelection)
{
    XmlCustomWritePersonen(ANode, QStringLiteral("bestuurders"), QStringLiteral("bestuurder"), {4, 8, 9},
                           ForceSelection);
}

void TmodXmlMotorHelper::XmlWriteBestuurdersNietLeidinggevende(xmlNodePtr ANode, bool ForceSelection)
{
    (void)ForceSelection; // every person, as the letters that use it expect
    XmlCustomWritePersonen(ANode, QStringLiteral("bestuurders"), QStringLiteral("bestuurder"), {7}, false);
}

void TmodXmlMotorHelper::XmlWriteLeidinggevenden(xmlNodePtr ANode, bool ForceSelection)
{
    XmlCustomWritePersonen(ANode, QStringLiteral("leidinggevenden"), QStringLiteral("leidinggevende"), {5},
                           ForceSelection);
}

void TmodXmlMotorHelper::XmlWriteNietOperationeleLeidinggevenden(xmlNodePtr ANode, bool ForceSelection)
{
    XmlCustomWritePersonen(ANode, QStringLiteral("nietoperationeelpersonen"),
                           QStringLiteral("nietoperationeelpersoon"), {11}, ForceSelection);
}

void TmodXmlMotorHelper::XmlWriteOndernemers(xmlNodePtr ANode, bool ForceSelection)
{
    XmlCustomWritePersonen(ANode, QStringLiteral("ondernemers"), QStringLiteral("ondernemer"), {3},
                           ForceSelection);
}

void TmodXmlMotorHelper::XmlWriteRechtspersonen(xmlNodePtr ANode, bool ForceSelection)
{
    XmlCustomWritePersonen(ANode, QStringLiteral("rechtspersonen"), QStringLiteral("rechtspersoon"), {10},
                           ForceSelection);
}

void TmodXmlMotorHelper::XmlWriteVergunningHouders(xmlNodePtr ANode)
{
    XmlCustomWritePersonen(ANode, QStringLiteral("vergunninghouders"), QStringLiteral("vergunninghouder"),
                           {2, 3, 4, 6, 7, 8, 9, 10}, false);
}

// --- the module's person kinds ------------------------------------------------------

void TmodXmlMotorImportExport::RegisterPersoonKinds()
{
    FKinds[QStringLiteral("subject persoon")].Writer = [this](xmlNodePtr root) { XmlWriteSubpersoon(root); };
    FKinds[QStringLiteral("subject persoon")].Reader = [this](xmlNodePtr record) {
        XmlReadSubpersoon(record);
    };
    FKinds[QStringLiteral("leidinggevenden")].Writer = [this](xmlNodePtr root) {
        // The helper is shared: it writes for this module's context.
        FHelper->SetSubjectID(FSubjectID);
        FHelper->SetProcesID(FProcesID);
        FHelper->SetConcatTussenVoegsel(FConcatTussenVoegsel);
        FHelper->XmlWritePersonen(root);
    };
    FKinds[QStringLiteral("leidinggevenden")].Reader = [this](xmlNodePtr root) {
        XmlReadLeidinggevenden(root);
    };
    FKinds[QStringLiteral("kinderen")].Writer = [this](xmlNodePtr root) { XmlWriteKind(root); };
    FKinds[QStringLiteral("kinderen")].Reader = [this](xmlNodePtr root) { XmlReadKinderen(root); };
}

TDateTime TmodXmlMotorImportExport::ReadDateField(xmlNodePtr Record, const QString& Name) const
{
    xmlNodePtr child = ChildNamed(Record, Name);
    const QString text = ReadNodeText(child).trimmed();
    if (text.isEmpty())
        return 0;
    TDateTime value = 0;
    const TFormatSettings& settings = FHelper->FormatSettings();
    if (!TryStrToDateTime(text, value, settings) && !TryStrToDate(text, value, settings))
        throw EXmlMotorError(QStringLiteral("Error in %1: '%2' is no date").arg(Name, text));
    return value;
}

void TmodXmlMotorImportExport::UpdateDateFromNode(const QString& Table, const QString& Column,
                                                  xmlNodePtr Record, int ID)
{
    (void)ReadDateField(Record, Column.toLower());
    UpdateColumnFromNode(Table, Column, 0, ckDate, Record, ID);
}

void TmodXmlMotorImportExport::RequireOwnPersoon(int PersoonID)
{
    if (Db().CountRecordFmt(QStringLiteral("SELECT COUNT(*) FROM ROLPERSOON WHERE PERSOONNR = %d"),
                            {PersoonID}) > 0 &&
        Db().CountRecordFmt(
            QStringLiteral("SELECT COUNT(*) FROM ROLPERSOON WHERE PERSOONNR = %d AND SUBJECTNR = %d"),
            {PersoonID, FSubjectID}) == 0)
        throw EXmlMotorError(QStringLiteral("Persoon %1 is not a person of subject %2; nothing is stored")
                                 .arg(PersoonID)
                                 .arg(FSubjectID));
}

void TmodXmlMotorImportExport::XmlWriteSubpersoon(xmlNodePtr ANode)
{
    TmodDataParent& data = RequireData(Data());
    TQueryHandle q = Db().OpenQueryFmt(QStringLiteral("SELECT * FROM SUBPERSOON WHERE SUBPERSOONID = %d"),
                                       {FSubPersoonID});
    if (q->RecordCount() > 1)
        throw EXmlMotorError(Format(QStringLiteral("Error in %s.%s: %s"),
                                    QStringLiteral("TmodXmlMotorImportExport"),
                                    QStringLiteral("XmlWriteSubPersoon"),
                                    QStringLiteral("Recordset gebruiker levert <> 1 waarde op")));
    if (q->RecordCount() == 0)
        return;
    q->First();
    xmlNodePtr r = AddXMLChildText(ANode, QStringLiteral("subpersoon"), QString());
    const auto field = [&](const char* name) { return FHelper->FieldValue(*q, QString::fromLatin1(name)); };
    const auto add = [&](const char* name, const QString& value) {
        AddXMLChildText(r, QString::fromLatin1(name), value);
    };
    const auto columns = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            add(name, field(name));
    };
    columns({"subpersoonid", "voornaam", "voorletters", "tussenvoegsel", "achternaam"});
    add("naam", Trim(field("voornaam") + u' ' + Trim(field("tussenvoegsel") + u' ' + field("achternaam"))));
    columns({"straatnaam", "straatnummer", "straatletter", "straat", "postcodecijfer", "postcodeletter"});
    QString postcode = field("postcode");
    if (postcode.size() == 6)
        postcode.insert(4, u' ');
    add("postcode", postcode);
    columns({"plaats", "geboortedatum", "geslacht", "geboorteplaats", "geboorteland"});
    add("stadsdeel", data.GetStadsdeelFromSubject(FSubjectID));
    add("stadsdeelcode", data.GetStadsdeelCodeFromSubject(FSubjectID));
    AddXMLChildInt(r, QStringLiteral("stadsdeelnr"), std::max(0, data.GetStadsdeelIDFromSubject(FSubjectID)));
    columns({"post_straatnaam", "post_straatnummer", "post_straatletter", "post_straat",
             "post_postcodecijfer", "post_postcodeletter", "post_postcode", "post_plaats", "postbusnummer",
             "postb_postcodecijfer", "postb_postcodeletter", "postb_postcode", "postb_plaats",
             "telefoonnummer", "mobielnummer", "faxnummer", "emailadres", "bsnummer", "aanvraagnaam"});
    const QVariant soort = q->FieldByName(QStringLiteral("SUBPERSOONSOORTNR"));
    add("subpersoonsoort",
        soort.isNull() ? QString() : data.GetSubpersoonsoort(static_cast<int>(FieldValueToInt64(soort))));
    add("soort", Db().GetText(Format(QStringLiteral("SELECT SUBJECTSOORT FROM SUBJECT WHERE SUBJECTID = %d"),
                                     FSubjectID)));
    FHelper->WriteAPVFieldValues(r, QStringLiteral("SUBJECT"), FSubjectID);
}

void TmodXmlMotorImportExport::XmlWriteKind(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("kinderen"), QString());
    const int produkt = Data() ? Data()->CurrentProduktTypeID() : 0;
    TIntegerList ouders;
    Db().GetIntegerListFmt(
        QStringLiteral("SELECT DISTINCT PERSOONNR FROM ROLPERSOON WHERE SUBJECTNR = %d AND "
                       "PRODUKTTYPENR = %d AND ROLNR <> 0 AND ROLNR <> 1 ORDER BY PERSOONNR"),
        {FSubjectID, produkt}, ouders, -1, true, false);
    for (int i = 0; i < ouders.Count(); ++i) {
        TQueryHandle q = Db().OpenQueryFmt(
            QStringLiteral("SELECT * FROM KIND WHERE PERSOONNR = %d ORDER BY KINDID"), {ouders[i]});
        int volgnr = 0;
        for (q->First(); !q->Eof(); q->Next()) {
            xmlNodePtr r = AddXMLChildText(list, QStringLiteral("kind"), QString());
            xmlSetProp(r, BAD_CAST "volgnr", BAD_CAST QByteArray::number(++volgnr).constData());
            for (const char* name : {"kindid", "persoonnr", "voornaam", "tussenvoegsel", "achternaam",
                                     "geboortedatum", "geboorteplaats", "datum_voogdij", "datum_oudmacht"})
                AddXMLChildText(r, QString::fromLatin1(name),
                                FHelper->FieldValue(*q, QString::fromLatin1(name)));
        }
    }
}

void TmodXmlMotorImportExport::XmlReadSubpersoon(xmlNodePtr Record)
{
    // A company has no sub-person; its subject's name is not this kind's to change.
    if (FSubPersoonID < 0)
        return;
    struct TCol {
        const char* Name;
        int Width; // -1 a number, -2 a date
    };
    static const TCol columns[] = {{"VOORNAAM", 80},
                                   {"TUSSENVOEGSEL", 20},
                                   {"ACHTERNAAM", 80},
                                   {"STRAATNAAM", 50},
                                   {"STRAATNUMMER", -1},
                                   {"STRAATLETTER", 15},
                                   {"STRAAT", 60},
                                   {"POSTCODECIJFER", 4},
                                   {"POSTCODELETTER", 2},
                                   {"POSTCODE", 6},
                                   {"PLAATS", 50},
                                   {"GEBOORTEDATUM", -2},
                                   {"GESLACHT", 1},
                                   {"GEBOORTEPLAATS", 50},
                                   {"GEBOORTELAND", 50},
                                   {"POST_STRAATNAAM", 50},
                                   {"POST_STRAATNUMMER", -1},
                                   {"POST_STRAATLETTER", 15},
                                   {"POST_STRAAT", 60},
                                   {"POST_POSTCODECIJFER", 4},
                                   {"POST_POSTCODELETTER", 2},
                                   {"POST_POSTCODE", 6},
                                   {"POST_PLAATS", 50},
                                   {"POSTBUSNUMMER", 14},
                                   {"POSTB_POSTCODECIJFER", 4},
                                   {"POSTB_POSTCODELETTER", 2},
                                   {"POSTB_POSTCODE", 6},
                                   {"POSTB_PLAATS", 50},
                                   {"TELEFOONNUMMER", 15},
                                   {"MOBIELNUMMER", 15},
                                   {"FAXNUMMER", 15},
                                   {"EMAILADRES", 40},
                                   {"BSNUMMER", 9},
                                   {"AANVRAAGNAAM", 50},
                                   {"SUBPERSOONSOORTNR", -1}};
    const QString table = QStringLiteral("SUBPERSOON");
    for (const TCol& c : columns) {
        const QString column = QString::fromLatin1(c.Name);
        if (column == u"POSTCODE")
            RemoveNodeSpaces(Record, column);
        if (c.Width == -2)
            UpdateDateFromNode(table, column, Record, FSubPersoonID);
        else
            UpdateColumnFromNode(table, column, std::max(c.Width, 0), c.Width == -1 ? ckNumber : ckText,
                                 Record, FSubPersoonID);
    }
    const auto text = [&](const char* name) {
        return ReadNodeText(ChildNamed(Record, QString::fromLatin1(name)));
    };
    const QString naam = Trim(text("voornaam") + u' ' + text("tussenvoegsel") + u' ' + text("achternaam"));
    const QString subject = QStringLiteral("SUBJECT");
    if (!naam.isEmpty())
        UpdateColumn(subject, QStringLiteral("NAAM"), 80, ckText, naam, FSubjectID);
    if (!text("straat").isEmpty())
        UpdateColumn(subject, QStringLiteral("STRAAT"), 60, ckText, text("straat"), FSubjectID);
    if (!text("telefoonnummer").isEmpty())
        UpdateColumn(subject, QStringLiteral("TELEFOONNUMMER"), 15, ckText, text("telefoonnummer"),
                     FSubjectID);
    if (!naam.isEmpty())
        UpdateColumn(subject, QStringLiteral("CONTACTPERSOON"), 15, ckText, naam, FSubjectID);
    ReadAPVFieldValues(Record, subject, FSubjectID);
}

void TmodXmlMotorImportExport::XmlReadLeidinggevenden(xmlNodePtr ExportRoot)
{
    TmodDataParent& data = RequireData(Data());
    const bool gbaService = data.Ini().InstellingIsJa(Db(), QStringLiteral("gba_service_aan"), FHuidigGebied);
    const int produkt = data.CurrentProduktTypeID();
    const QString table = QStringLiteral("PERSOON");
    for (xmlNodePtr record = ExportRoot->children; record; record = record->next) {
        if (record->type != XML_ELEMENT_NODE)
            continue;
        const auto node = [&](const char* name) { return ChildNamed(record, QString::fromLatin1(name)); };
        const auto text = [&](const char* name) { return ReadNodeText(node(name)); };
        const QString updatestatus = text("updatestatus").toLower();
        const QString sofinummer = text("sofinummer").toLower();
        int id = StrToIntOrMinus1(text("persoonid"));
        const bool bestaat =
            id >= 0 && Db().CountRecordFmt(
                           QStringLiteral("SELECT COUNT(*) FROM PERSOON WHERE PERSOONID = %d"), {id}) > 0;
        if (bestaat)
            RequireOwnPersoon(id);
        if (id >= 0 && updatestatus == u"delete") {
            if (bestaat)
                VerwijderPersoonVanSubject(data, id, FSubjectID, FHuidigGebied);
            continue;
        }
        if (!bestaat) {
            if (!sofinummer.isEmpty())
                id = Db().GetInteger(
                    QStringLiteral("SELECT MIN(PERSOONID) FROM PERSOON WHERE SOFINUMMER = :sofi"),
                    {{QStringLiteral("sofi"), sofinummer}}, -1);
            else
                id = data.GetPersoonByNaam(text("voornaam"), text("achternaam"), text("geboorteplaats"),
                                           ReadDateField(record, QStringLiteral("geboortedatum")));
            if (id == -1) {
                if (!node("achternaam"))
                    throw EXmlMotorError(
                        QStringLiteral("Er wordt geprobeerd een nieuwe persoon toe te voegen, maar "
                                       "deze heeft geen achternaam. Dat mag niet."));
                id = Db().GetAnyID(QStringLiteral("GEN_PERSOONID"));
                Db().ExecuteSQLStatement(Format(
                    QStringLiteral("INSERT INTO PERSOON (PERSOONID, RECHTSPERSOONNR) VALUES (%d, -1)"), id));
            }
        }
        for (const char* column :
             {"PROB_POLITIE", "PROB_JUSTITIE", "PROB_OUD_MACHT", "PROB_VOOGDIJ", "PROB_CURATELE",
              "PROB_LEEFTIJD", "PROB_SVH", "PROB_BESCHEIDEN", "VERGUNNNINGHOUDER"})
            UpdateColumnFromNode(table, QString::fromLatin1(column), 0, ckNumber, record, id);
        for (const auto& [column, width] :
             std::initializer_list<std::pair<const char*, int>>{{"ANUMMER", 15},
                                                                {"VOORNAAM", 50},
                                                                {"TUSSENVOEGSEL", 20},
                                                                {"ACHTERNAAM", 50},
                                                                {"VOORLETTERS", 10},
                                                                {"NAAM", 100}})
            UpdateColumnFromNode(table, QString::fromLatin1(column), width, ckText, record, id);
        if (node("straatnaam")) {
            const QString straatnaam = text("straatnaam");
            const int nummer = StrToIntOrMinus1(text("straatnummer"));
            QString letter = text("straatletter");
            if (!letter.isEmpty())
                letter.prepend(u' ');
            UpdateColumn(table, QStringLiteral("STRAATNAAM"), 50, ckText, straatnaam, id);
            UpdateColumn(table, QStringLiteral("STRAATNUMMER"), 0, ckNumber, QString::number(nummer), id);
            UpdateColumn(table, QStringLiteral("STRAATLETTER"), 10, ckText, letter, id);
            UpdateColumn(table, QStringLiteral("STRAAT"), 60, ckText,
                         MakeStraat(straatnaam, nummer, letter, false), id);
        }
        RemoveNodeSpaces(record, QStringLiteral("postcode"));
        for (const auto& [column, width] : std::initializer_list<std::pair<const char*, int>>{
                 {"POSTCODE", 6}, {"PLAATS", 50}, {"LAND", 50}, {"GESLACHT", 0}, {"TELEFOONNUMMER", 15}})
            UpdateColumnFromNode(table, QString::fromLatin1(column), width, ckText, record, id);
        if (node("telefoon"))
            UpdateColumn(table, QStringLiteral("TELEFOONNUMMER"), 15, ckText, text("telefoon"), id);
        for (const auto& [column, width] : std::initializer_list<std::pair<const char*, int>>{
                 {"MOBIEL", 15}, {"FAXNUMMER", 15}, {"EMAILADRES", 40}})
            UpdateColumnFromNode(table, QString::fromLatin1(column), width, ckText, record, id);
        if (node("email"))
            UpdateColumn(table, QStringLiteral("EMAILADRES"), 40, ckText, text("email"), id);
        UpdateDateFromNode(table, QStringLiteral("GEBOORTEDATUM"), record, id);
        for (const auto& [column, width] : std::initializer_list<std::pair<const char*, int>>{
                 {"GEBOORTEPLAATS", 50}, {"GEBOORTELAND", 50}, {"SOFINUMMER", 9}})
            UpdateColumnFromNode(table, QString::fromLatin1(column), width, ckText, record, id);
        UpdateColumnFromNode(table, QStringLiteral("ISRECHTSPERSOON"), 0, ckNumber, record, id);
        UpdateColumnFromNode(table, QStringLiteral("DOECONTROLE"), 0, ckNumber, record, id);
        UpdateColumnFromNode(table, QStringLiteral("CHECKART8"), 0, ckText, record, id);
        for (const char* column : {"CHECKDATUM", "CHECK_OUDMACHT", "CHECK_VOOGDIJ", "CHECK_CURATELE",
                                   "CHECK_POLITIE", "CHECK_JUSTITIE"})
            UpdateDateFromNode(table, QString::fromLatin1(column), record, id);
        UpdateColumnFromNode(table, QStringLiteral("REDEN"), 255, ckText, record, id);
        UpdateColumnFromNode(table, QStringLiteral("TEMPTXT"), 255, ckText, record, id);
        UpdateColumnFromNode(table, QStringLiteral("VERGVERLEEND"), 0, ckNumber, record, id);
        UpdateDateFromNode(table, QStringLiteral("DATUMVERTREKUITNEDERLAND"), record, id);
        if (node("opm_politie") || node("opm_justitie")) {
            Db().UpdateBlob(
                Format(QStringLiteral("UPDATE PERSOON SET OPM_POLITIE = :opm WHERE PERSOONID = %d"), id),
                QStringLiteral("opm"), text("opm_politie"));
            Db().UpdateBlob(
                Format(QStringLiteral("UPDATE PERSOON SET OPM_JUSTITIE = :opm WHERE PERSOONID = %d"), id),
                QStringLiteral("opm"), text("opm_justitie"));
        }
        ReadAPVFieldValues(record, table, id);

        if (gbaService)
            CouplingServices().StUFbg->CheckAndUpdatePersoonAbonnement(
                sofinummer, text("sleutelgba").toLower(), FHuidigGebied,
                text("uitgbav").compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0,
                text("functieadresgbav").toLower());

        if (node("rol")) {
            const int rol = StrToIntOrMinus1(text("rol"));
            if (produkt == 9 && data.AllRolesEqual(FSubjectID))
                Db().ExecuteSQLStatement(Format(
                    QStringLiteral("UPDATE SUBJECT SET ROLGELIJK = 0 WHERE SUBJECTID = %d"), FSubjectID));
            // Through the main data module: roles that stay keep their row and start date.
            TmodData& main = MainData();
            TStringList rollen;
            main.LeesVergunningRelatieLijst(id, FSubjectID, rollen);
            if (rol == 10 && rollen.Count() == 0)
                rollen.Add(QStringLiteral("0=10"));
            const auto vlag = [&](const char* name, int rolNr) {
                xmlNodePtr n = node(name);
                return n ? IntToBool(StrToIntOrZero(ReadNodeText(n)))
                         : data.HeeftPersoonRol(id, FSubjectID, rolNr);
            };
            main.UpdateRollenlist(FHuidigGebied, rollen, false, vlag("isaanvrager", 0),
                                  vlag("iscontactpersoon", 1), vlag("ishouder", 2), rol);
            main.SchrijfVergunningRelatieLijst(id, FSubjectID, rollen, true);
        }
    }
    if (gbaService)
        CouplingServices().StUFbg->VerwerkAbonnementenUpdates();
}

void TmodXmlMotorImportExport::XmlReadKinderen(xmlNodePtr ExportRoot)
{
    QSet<int> gezien;
    for (xmlNodePtr record = ExportRoot->children; record; record = record->next) {
        if (record->type != XML_ELEMENT_NODE)
            continue;
        const auto text = [&](const char* name) {
            return ReadNodeText(ChildNamed(record, QString::fromLatin1(name)));
        };
        int ouder = 0;
        if (!TryStrToInt(text("persoonnr").trimmed(), ouder))
            continue;
        if (!gezien.contains(ouder)) {
            // Children hang from a person of this subject only.
            if (Db().CountRecordFmt(
                    QStringLiteral("SELECT COUNT(*) FROM ROLPERSOON WHERE PERSOONNR = %d AND SUBJECTNR = %d"),
                    {ouder, FSubjectID}) == 0)
                throw EXmlMotorError(
                    QStringLiteral("Persoon %1 is not a person of subject %2; nothing is stored")
                        .arg(ouder)
                        .arg(FSubjectID));
            gezien.insert(ouder);
            Db().ExecuteSQLStatement(Format(QStringLiteral("DELETE FROM KIND WHERE PERSOONNR = %d"), ouder));
        }
        const QString voornaam = text("voornaam").left(50);
        const QString tussenvoegsel = text("tussenvoegsel").left(20);
        const QString achternaam = text("achternaam").left(50);
        const auto date = [&](const char* name) {
            return DateTimeToSQL(ReadDateField(record, QString::fromLatin1(name)), Db().DatabaseType());
        };
        const QString sql = Format(
            QStringLiteral(
                "INSERT INTO KIND (KINDID, PERSOONNR, VOORNAAM, TUSSENVOEGSEL, ACHTERNAAM, NAAM, "
                "GEBOORTEPLAATS, GEBOORTEDATUM, DATUM_VOOGDIJ, DATUM_OUDMACHT) VALUES (%d, %d, :voornaam, "
                ":tussenvoegsel, :achternaam, :naam, :plaats, %s, %s, %s)"),
            Db().GetAnyID(QStringLiteral("GEN_KINDID")), ouder, date("geboortedatum"), date("datum_voogdij"),
            date("datum_oudmacht"));
        Log().AddLog(ltDebug, sql);
        Db().ExecuteSQLStatement(sql,
                                 {{QStringLiteral("voornaam"), voornaam},
                                  {QStringLiteral("tussenvoegsel"), tussenvoegsel},
                                  {QStringLiteral("achternaam"), achternaam},
                                  {QStringLiteral("naam"),
                                   Trim(Trim(voornaam + u' ' + tussenvoegsel) + u' ' + achternaam).left(120)},
                                  {QStringLiteral("plaats"), text("geboorteplaats").left(50)}});
    }
}
