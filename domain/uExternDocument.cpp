#include "domain/uExternDocument.h"

#include "common/Exception.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/qorxmllib.h"
#include "domain/dmDataParent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString LocalName(xmlNodePtr Node)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(Node->name));
}

xmlNodePtr Child(xmlNodePtr Node, const QString& Name)
{
    for (xmlNodePtr c = Node ? Node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && LocalName(c) == Name)
            return c;
    return nullptr;
}

xmlNodePtr Descendant(xmlNodePtr Node, const QString& Name)
{
    for (xmlNodePtr c = Node ? Node->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (LocalName(c) == Name)
            return c;
        if (xmlNodePtr found = Descendant(c, Name))
            return found;
    }
    return nullptr;
}

QString ChildText(xmlNodePtr Node, const QString& Name)
{
    xmlNodePtr c = Child(Node, Name);
    return c ? GetXMLNodeText(c) : QString();
}

bool EDocsErgensAan(TmodDataParent& Data)
{
    TIntegerList gebieden;
    Data.Db().GetIntegerList(QStringLiteral("select gebiedid from gebied order by gebiedid"), gebieden, -1,
                             true, false);
    for (int gebied : gebieden)
        if (Data.Ini().InstellingIsJa(Data.Db(), QStringLiteral("edocs_koppeling"), gebied))
            return true;
    return false;
}

} // namespace

TExternDocument::TExternDocument(TmodDataParent& AData) : FData(AData), FGuid(NewGuidStr()) {}

bool XmlReadEdcObject(xmlDocPtr Document, QString& TempFileName, TExternDocument& ExternDocument,
                      bool ReadOmschrijving, bool ChangeExtension)
{
    xmlNodePtr root = Document ? xmlDocGetRootElement(Document) : nullptr;
    xmlNodePtr object = root && LocalName(root) == QLatin1String("object")
                            ? root
                            : Descendant(root, QStringLiteral("object"));
    if (!object)
        return TempFileName.isEmpty();
    ExternDocument.FIdentificatie = ChildText(object, QStringLiteral("identificatie"));
    if (ReadOmschrijving)
        ExternDocument.FOmschrijving = ChildText(object, QStringLiteral("dct.omschrijving"));
    ExternDocument.FTitel = ChildText(object, QStringLiteral("titel"));
    ExternDocument.FAuteur = ChildText(object, QStringLiteral("auteur"));
    ExternDocument.FLink = ChildText(object, QStringLiteral("link"));
    ExternDocument.FVertrouwelijkheid = ChildText(object, QStringLiteral("vertrouwelijkAanduiding"));
    xmlNodePtr relevant = Child(object, QStringLiteral("isRelevantVoor"));
    if (xmlNodePtr id = Descendant(relevant, QStringLiteral("identificatie")))
        ExternDocument.FZaakIdentificatie = GetXMLNodeText(id);
    xmlNodePtr inhoud = Child(object, QStringLiteral("inhoud"));
    if (inhoud) {
        ExternDocument.FBestandnaam = GetXMLAttribute(inhoud, QStringLiteral("bestandsnaam"));
        ExternDocument.FContentType = GetXMLAttribute(inhoud, QStringLiteral("contentType"));
    }
    if (TempFileName.isEmpty())
        return true;
    if (ChangeExtension) {
        QString path, name, ext;
        SplitFileName(TempFileName, path, name, ext);
        TempFileName = path + name + MakeFileNameSafe(ExtractFileExt(ExternDocument.FBestandnaam));
    }
    const QByteArray data = inhoud ? QByteArray::fromBase64(GetXMLNodeText(inhoud).toLatin1()) : QByteArray();
    QFile file(TempFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(data) == data.size() && file.flush();
}

int TExternDocument::AddToDb(int SubjectID, int GebiedID, int ProduktTypeNR)
{
    TOraBaseDatabase& db = FData.Db();
    int zaak = FZaakIdentificatie.isEmpty() ? -1 : FData.GetZaakIDByExterneZaaksleutel(FZaakIdentificatie);
    if (SubjectID == -1 && GebiedID == -1 && ProduktTypeNR == -1) {
        SubjectID = zaak > 0 ? FData.GetSubjectIDByZaakID(zaak) : -1;
        ProduktTypeNR =
            db.GetInteger(QStringLiteral("select produkttypenr from zaak where zaakid = %1").arg(zaak), -1);
        GebiedID = FData.GetGebiedID(SubjectID);
    }
    const bool edocs = EDocsErgensAan(FData);
    QorAssert(!(edocs && FContentType.isEmpty()),
              QStringLiteral("ContentType extern document onbekend. Eerst ophalen?"));
    QorAssert(ProduktTypeNR > 0, QStringLiteral("TExternDocument.AddToDb: Produkttypenr niet bekend."));
    QString naam = MakeFileNameSafe(FBestandnaam);
    if (FLokaalOpslaan) {
        // Only the base name of the outside name counts; GetSubjectFileName refuses "" "." "..".
        const QString doel = FreeFileNameFor(FData.GetSubjectFileName(SubjectID, FBestandnaam));
        const QString map = FData.GetSubjectPath(SubjectID);
        if (QFileInfo(doel).absolutePath() != QFileInfo(QDir::cleanPath(map)).absoluteFilePath())
            throw EFileError(Format(QStringLiteral("Ongeldige bestandsnaam: '%s'."), naam));
        if (!QDir().mkpath(map))
            throw EFileError(Format(QStringLiteral("Could not create path %s."), map));
        QString fout;
        if (!CopyFileChecked(FTempFilePath, doel, fout))
            throw EFileError(fout);
        if (!TryDeleteFile(FTempFilePath))
            Log().AddLog(ltError,
                         Format(QStringLiteral("TExternDocument.AddToDb: Could not delete temp file '%s'."),
                                FTempFilePath));
        naam = QFileInfo(doel).fileName();
    }
    const bool edocsHier = FData.Ini().InstellingIsJa(db, QStringLiteral("edocs_koppeling"), GebiedID);
    int proces = -1;
    QVariant nummer(QMetaType::fromType<QString>());
    QVariant md5(QMetaType::fromType<QString>());
    if (!edocsHier) {
        proces =
            zaak > 0
                ? db.GetInteger(QStringLiteral("select procesnr from zaak where zaakid = %1").arg(zaak), -1)
                : FData.GetProcesID(SubjectID, ProduktTypeNR, 0, false);
        if (proces > 0)
            nummer = FData.GetDocumentvolgnummer(ProduktTypeNR,
                                                 FData.TrekDocumentVolgnummer(proces, false) - 1, GebiedID);
    } else {
        md5 = QStringLiteral("99");
        proces = FData.GetProcesID(SubjectID, ProduktTypeNR, 0, false);
    }
    const int id = db.GetAnyID(QStringLiteral("GEN_DOCUMENTID"));
    db.ExecuteSQLStatement(
        QStringLiteral(
            "insert into document (documentid, procesnr, subjectnr, beschrijving, documentnummer, zaaknr, "
            "pad, naam, datum, produkttypenr, md5checksum) values (:id, :proces, :subject, :beschrijving, "
            ":nummer, :zaak, :pad, :naam, :datum, :produkttype, :md5)"),
        {{QStringLiteral("id"), id},
         {QStringLiteral("proces"), proces > 0 ? QVariant(proces) : QVariant(QMetaType::fromType<int>())},
         {QStringLiteral("subject"), SubjectID},
         {QStringLiteral("beschrijving"), FOmschrijving.isEmpty() ? FTitel : FOmschrijving},
         {QStringLiteral("nummer"), nummer},
         {QStringLiteral("zaak"), zaak > 0 ? QVariant(zaak) : QVariant(QMetaType::fromType<int>())},
         {QStringLiteral("pad"), naam},
         {QStringLiteral("naam"), naam},
         {QStringLiteral("datum"), FRegistratieDatum > 0 ? QVariant(DateTimeToQDateTime(FRegistratieDatum))
                                                         : QVariant(QMetaType::fromType<QDateTime>())},
         {QStringLiteral("produkttype"), ProduktTypeNR},
         {QStringLiteral("md5"), md5}});
    return id;
}
