// The settings and reference kinds: read only, the engine gets them and writes nothing back.
// Every writer appends its list element also when there are no rows.
#include "QorEngine/model/uVarModel.h"
#include "common/QorIntlist.h"
#include "common/UserInteraction.h"
#include "common/qordblib.h"
#include "common/uLog.h"
#include "domain/dmDataParent.h"
#include "enginebinding/dmXmlMotorImportExport.h"

#include <QHash>

int TmodXmlMotorImportExport::InstellingGroep(const QString& NodeName)
{
    static const QHash<QString, int> groups{
        {QStringLiteral("dh"), 2},
        {QStringLiteral("exp"), 15},
        {QStringLiteral("bibob"), 16},
        {QStringLiteral("termijnen_hercontrole_met_vergunning"), 12},
        {QStringLiteral("artikel_25a_dhw"), 10},
        {QStringLiteral("termijnen_hercontrole_zonder_vergunning"), 13},
        {QStringLiteral("aanw_bescheiden"), 20},
        {QStringLiteral("aanw"), 19},
        {QStringLiteral("aanw_hal"), 41},
        {QStringLiteral("extern"), 5},
        {QStringLiteral("programma"), 3},
        {QStringLiteral("gemeente"), 4},
        {QStringLiteral("kopie_dhw_vergunning"), 9},
        {QStringLiteral("kopie_hh_vergunning"), 11},
        {QStringLiteral("bescheiden_dhw_com"), 6},
        {QStringLiteral("bescheiden_dhw_paracom"), 7},
        {QStringLiteral("bescheiden_a35"), 25},
        {QStringLiteral("pdfcreatie"), 49},
        {QStringLiteral("bescheiden_exp"), 17},
        {QStringLiteral("kopie_exp_vergunning"), 18},
        {QStringLiteral("a35"), 24},
        {QStringLiteral("esh"), 42},
        {QStringLiteral("vt"), 31},
        {QStringLiteral("gs"), 39},
        {QStringLiteral("evn"), 28},
        {QStringLiteral("si"), 32},
        {QStringLiteral("os"), 33},
        {QStringLiteral("alp"), 35},
        {QStringLiteral("ontheffingopening"), 37},
        {QStringLiteral("ontheffingsluiting"), 38},
        {QStringLiteral("hh"), 36},
        {QStringLiteral("apv"), 27},
        {QStringLiteral("bzb"), 48},
        {QStringLiteral("vv"), 44},
        {QStringLiteral("gba"), 22},
        {QStringLiteral("zsdms"), 50},
    };
    return groups.value(NodeName, -1);
}

void TmodXmlMotorImportExport::XmlWriteInstellingen(TVarModel& Model)
{
    if (Model.GraphCount() == 0)
        return;
    Model.SetCurrentGraph(0);
    for (int n = 0; n < Model.NodeCount(); ++n) {
        const QString name = Model.GraphRef(0).Nodes[n].Name;
        const int group = InstellingGroep(name);
        if (group < 0)
            continue;
        Model.SetCurrentNode(n);
        XmlWriteInstellingGroep(Model, group, name == u"zsdms");
    }
}

void TmodXmlMotorImportExport::XmlWriteInstellingGroep(TVarModel& Model, int Group, bool WithSubgroups)
{
    TIntegerList ids;
    if (WithSubgroups && Data())
        Data()->GetSubinstellingen(Group, ids, true, true);
    else
        ids.Add(Group);
    QStringList texts;
    for (int i = 0; i < ids.Count(); ++i)
        texts << QString::number(ids[i]);
    const QString list = u'(' + texts.join(QStringLiteral(", ")) + u')';

    QList<QPair<QString, QString>> settings; // name, value
    {
        TQueryHandle q = Db().OpenQueryFmt(
            QStringLiteral(
                "SELECT GEBIEDINST.WAARDE, INSTELLING.NAAM FROM GEBIEDINST, INSTELLING WHERE GEBIEDNR = %d "
                "AND INSTELLINGNR = INSTELLINGID AND PAPAID in %s ORDER BY INSTELLINGID"),
            {FHuidigGebied, list});
        for (q->First(); !q->Eof(); q->Next())
            settings.append({FieldValueToString(q->Value(1)), FieldValueToString(q->Value(0))});
    }
    TNodeRec& node = Model.GraphRef(Model.CurrentGraph()).Nodes[Model.CurrentNode()];
    for (TDataRec& cell : node.Datas) {
        bool found = false;
        for (const auto& [name, value] : settings)
            if (name.compare(cell.Name, Qt::CaseInsensitive) == 0) {
                cell.Value = value;
                found = true;
                break;
            }
        if (found)
            continue;
        cell.Value.clear();
        const QString warning =
            QStringLiteral("Warning; value in settings '%1.%2' not found!").arg(node.Name, cell.Name);
        Log().AddLog(ltStandard, warning);
        if (Data() && Data()->DebugMode())
            UserInteraction().MessageDlg(warning, mtWarning, {mbOK});
    }
}

void TmodXmlMotorImportExport::WriteRows(xmlNodePtr ANode, const QString& List, const QString& Record,
                                         const QString& Sql, const QStringList& Columns)
{
    xmlNodePtr list = AddXMLChildText(ANode, List, QString());
    TQueryHandle q = Db().OpenQuery(Sql);
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr record = AddXMLChildText(list, Record, QString());
        for (const QString& column : Columns) {
            // "element=COLUMN" where the element is named otherwise than its column.
            const int eq = column.indexOf(u'=');
            const QString element = eq < 0 ? column : column.left(eq);
            const QString field = eq < 0 ? column : column.mid(eq + 1);
            AddXMLChildText(record, element, FHelper->FieldValue(*q, field));
        }
    }
}

void TmodXmlMotorImportExport::XmlWriteInstellingenBescheiden(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("allebescheiden"), QString());
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral(
            "SELECT DISTINCT INSTBESCHDN.BESCHRIJVING, TOELICHTING, INSTBEDRIJFTYPENR, INSTBESCHDNNR FROM "
            "BESCHBEDRIJFTYPE, INSTBESCHDN WHERE INSTBESCHDN.INSTBESCHDNID = BESCHBEDRIJFTYPE.INSTBESCHDNNR "
            "AND BESCHBEDRIJFTYPE.VEREIST = 1 AND BESCHBEDRIJFTYPE.GEBIEDNR = %d ORDER BY INSTBESCHDNNR, "
            "INSTBEDRIJFTYPENR"),
        {FHuidigGebied});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr record = AddXMLChildText(list, QStringLiteral("bescheiden"), QString());
        AddXMLChildInt(record, QStringLiteral("beschdnid"), Db().GetAnyID(QStringLiteral("GEN_BESCHDNID")));
        AddXMLChildInt(record, QStringLiteral("bedrijfnr"), FBedrijfID);
        AddXMLChildText(record, QStringLiteral("beschrijving"),
                        FHelper->FieldValue(*q, QStringLiteral("BESCHRIJVING")));
        AddXMLChildText(record, QStringLiteral("toelichting"),
                        FHelper->FieldValue(*q, QStringLiteral("TOELICHTING")));
        AddXMLChildText(record, QStringLiteral("instbedrijftypenr"),
                        FHelper->FieldValue(*q, QStringLiteral("INSTBEDRIJFTYPENR")));
        AddXMLChildText(record, QStringLiteral("instbeschdnnr"),
                        FHelper->FieldValue(*q, QStringLiteral("INSTBESCHDNNR")));
        AddXMLChildText(record, QStringLiteral("isok"), QStringLiteral("0"));
    }
}

void TmodXmlMotorImportExport::XmlWriteSendDocs(xmlNodePtr ANode, int SendType)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("senddocs"), QString());
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("select * from senddoc where sendtype = %d and gebiednr = %d order by senddocid"),
        {SendType, FHuidigGebied});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr record = AddXMLChildText(list, QStringLiteral("senddoc"), QString());
        for (const char* field : {"senddocid", "produkttypenr", "sendtype", "afdeling", "documentnaam"})
            AddXMLChildText(record, QString::fromLatin1(field),
                            FieldValueToString(q->FieldByName(QString::fromLatin1(field))));
    }
}

void TmodXmlMotorImportExport::XmlWriteDocbeschrijvingen(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("docbeschrijvingen"), QString());
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral("select * from documentbeschrijving where gebiednr = %d order by naam"),
        {FHuidigGebied});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr record = AddXMLChildText(list, QStringLiteral("docbeschrijving"), QString());
        AddXMLChildText(record, QStringLiteral("naam"),
                        FieldValueToString(q->FieldByName(QStringLiteral("naam"))));
        AddXMLChildText(record, QStringLiteral("beschrijving"),
                        FieldValueToString(q->FieldByName(QStringLiteral("beschrijving"))));
        const QVariant produkt = q->FieldByName(QStringLiteral("produkttypenr"));
        AddXMLChildInt(record, QStringLiteral("produkttypenr"),
                       produkt.isNull() ? 0 : static_cast<int>(FieldValueToInt64(produkt)));
        AddXMLChildText(record, QStringLiteral("onderwerp"),
                        FieldValueToString(q->FieldByName(QStringLiteral("onderwerp"))));
    }
}

void TmodXmlMotorImportExport::XmlWriteGebieden(xmlNodePtr ANode)
{
    WriteRows(ANode, QStringLiteral("gebieden"), QStringLiteral("gebied"),
              QStringLiteral("SELECT * FROM GEBIED ORDER BY GEBIEDID"),
              {QStringLiteral("gebiedid=GEBIEDID"), QStringLiteral("naam=BESCHRIJVING")});
}

void TmodXmlMotorImportExport::XmlWriteStadsdelen(xmlNodePtr ANode)
{
    WriteRows(ANode, QStringLiteral("stadsdelen"), QStringLiteral("stadsdeel"),
              QStringLiteral("SELECT * FROM STADSDEEL ORDER BY STADSDEELID"),
              {QStringLiteral("stadsdeelid=STADSDEELID"), QStringLiteral("naam=NAAM"),
               QStringLiteral("code=CODE")});
}

void TmodXmlMotorImportExport::XMLWriteSubjectSoorten(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("subjectsoort"), QString());
    TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT * FROM SUBJECTSOORT ORDER BY SUBJECTSOORTID"));
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr record = AddXMLChildText(list, QStringLiteral("soort"), QString());
        AddXMLChildText(record, QStringLiteral("soortnr"),
                        FieldValueToString(q->FieldByName(QStringLiteral("SUBJECTSOORTID"))));
        AddXMLChildText(record, QStringLiteral("naam"),
                        FieldValueToString(q->FieldByName(QStringLiteral("BESCHRIJVING"))));
    }
}

void TmodXmlMotorImportExport::XmlWriteInstanties(xmlNodePtr ANode)
{
    QStringList columns{QStringLiteral("id=INSTANTIEID"), QStringLiteral("typeinst=TYPEINST"),
                        QStringLiteral("regio=REGIO"), QStringLiteral("naam=REGIO")};
    for (const char* field :
         {"contactpersoon", "straatnaam", "straatnummer", "straatletter", "straat", "postcodecijfer",
          "postcodeletter", "postcode", "plaats", "telefoonnummer", "emailadres", "faxnummer"})
        columns << QString::fromLatin1(field) + u'=' + QString::fromLatin1(field).toUpper();
    WriteRows(ANode, QStringLiteral("instanties"), QStringLiteral("instantie"),
              QStringLiteral("SELECT * FROM INSTANTIE ORDER BY INSTANTIEID"), columns);
}

void TmodXmlMotorImportExport::XmlWriteInstantiesSD(xmlNodePtr ANode)
{
    WriteRows(ANode, QStringLiteral("instantiessd"), QStringLiteral("instantie_sd"),
              QStringLiteral("SELECT * FROM INSTANTIESD ORDER BY INSTANTIENR, STADSDEELNR"),
              {QStringLiteral("instantienr=INSTANTIENR"), QStringLiteral("stadsdeelnr=STADSDEELNR")});
}

void TmodXmlMotorImportExport::XmlWriteVoorwaarden(xmlNodePtr ANode)
{
    xmlNodePtr list = AddXMLChildText(ANode, QStringLiteral("voorwaarden"), QString());
    int produkt = -1;
    {
        TQueryHandle p = Db().OpenQueryFmt(
            QStringLiteral("select produkttypenr from proces where procesid = %d"), {FProcesID});
        if (p->RecordCount() == 1 && !p->Value(0).isNull())
            produkt = static_cast<int>(FieldValueToInt64(p->Value(0)));
    }
    if (produkt == 31) // the football permit takes the conditions of the events
        produkt = 22;
    TQueryHandle q = Db().OpenQueryFmt(
        QStringLiteral(
            "SELECT * FROM VOORWAARDE WHERE PRODUKTTYPENR = %d AND GEBIEDNR = %d ORDER BY VOLGNUMMER, "
            "VOORWAARDEID"),
        {produkt, FHuidigGebied});
    for (q->First(); !q->Eof(); q->Next()) {
        xmlNodePtr record = AddXMLChildText(list, QStringLiteral("voorwaarde"), QString());
        for (const char* field : {"voorwaardeid", "produkttypenr", "voorwaarde", "optie", "terras", "inhoud"})
            AddXMLChildText(record, QString::fromLatin1(field),
                            FieldValueToString(q->FieldByName(QString::fromLatin1(field))));
    }
}
