// TmodData: documents made outside the workflow brought into a subject's dossier: a file the
// user picks, the documents the ZS-DMS system announces, and the one-off locking of all
// document files with their checksum.
#include "domain/dmData.h"

#include "common/UserInteraction.h"
#include "common/dmYOLIniFile.h"
#include "common/qordblib.h"
#include "common/qorlib.h"
#include "common/qorlibFiles.h"
#include "common/qorxmllib.h"
#include "domain/uExternDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Copies the picked file into the subject's folder first, then works out type, number and case,
// then inserts the DOCUMENT row, and touches the source file last. The order matters: a failed
// copy leaves no row behind, and an insert that raises leaves the picked file where it was.
void TmodData::AddDocumentQuery(int SubjectID, int AProduktTypeNR, int AProcesID, const QString& AFileName,
                                const QString& Beschrijving)
{
    // Only the picked file's base name is used, inside the subject's own folder.
    const QString map = GetSubjectPath(SubjectID);
    // The folder has to exist before the copy; a subject's first document may be the one that
    // creates it.
    QDir().mkpath(map);
    const QString doel = FreeFileNameFor(GetSubjectFileName(SubjectID, AFileName));
    QString fout;
    // A failed copy is shown to the user and ends the call normally, so the caller gets no signal
    // that no document was added.
    if (!CopyFileChecked(AFileName, doel, fout)) {
        UserInteraction().MessageDlg(fout, mtError, {mbOK});
        return;
    }
    const int gebied = GetGebiedID(SubjectID);
    // The process's own product type replaces the one passed in, for the number as well as for the
    // row. The caller's value only remains when the process is not found or has no type.
    int produkttype = AProduktTypeNR;
    int teller = 0;
    bool bestaat = false;
    {
        TQueryHandle q = Db().OpenQuery(
            Format(QStringLiteral("SELECT DOCUMENTVLGNR, PRODUKTTYPENR FROM PROCES WHERE PROCESID = %d"),
                   AProcesID));
        if (q->RecordCount() == 1) {
            bestaat = true;
            produkttype =
                GetFieldInteger(q->CurrentRecord(), QStringLiteral("PRODUKTTYPENR"), AProduktTypeNR);
        }
    }
    // The base process's series, raised and read in one step: copies continue it and two
    // workstations never draw the same number.
    if (bestaat)
        teller = TrekDocumentVolgnummer(AProcesID, false) - 1;
    // The draw is lowered by one before it goes in: a draw of 8 passes 7. Without a process row
    // nothing is drawn and 0 is passed.
    const QString nummer = GetDocumentvolgnummer(produkttype, teller, gebied);
    // ZAAKNR is read as text, so an empty value can be told from a number and becomes -1 in the
    // new row.
    int zaak = -1;
    if (!TryStrToInt(Trim(Db().GetText(
                         Format(QStringLiteral("select zaaknr from proces where procesid=%d"), AProcesID))),
                     zaak))
        zaak = -1;
    // Taken from the target and not from the source, because the free name may differ from the
    // picked one. PAD holds this bare name without a folder, which is what
    // VergrendelAlleDocumenten expects when it builds the full path.
    const QString naam = QFileInfo(doel).fileName();
    // PRODUKTTYPENR becomes NULL when the caller gave no type (0 or lower), even though the number
    // was then made with the process's type. The free texts are bound as parameters, so quotes in
    // a description or file name cannot break the statement.
    Db().ExecuteSQLStatement(
        Format(QStringLiteral(
                   "INSERT INTO DOCUMENT (DOCUMENTID,STAPNR,PROCESNR,SUBJECTNR,BESCHRIJVING,DOCUMENTNUMMER,"
                   "ZAAKNR,PAD,NAAM,DATUM,PRODUKTTYPENR) VALUES (%d, 1, %d, %d, :beschrijving, :nummer, %d, "
                   ":pad, :naam, %s, %s)"),
               Db().GetAnyID(QStringLiteral("GEN_DOCUMENTID")), AProcesID, SubjectID, zaak,
               DateTimeToSQL(QDateTimeToDateTime(QFileInfo(doel).lastModified()), Db().DatabaseType()),
               AProduktTypeNR > 0 ? QString::number(produkttype) : QStringLiteral("NULL")),
        {{QStringLiteral("beschrijving"), Beschrijving},
         {QStringLiteral("nummer"), nummer},
         {QStringLiteral("pad"), naam},
         {QStringLiteral("naam"), naam}});
    // With the setting on, the source file is removed; if it cannot be deleted, it is renamed to
    // end in .old instead.
    if (Ini().InstellingIsJa(Db(), QStringLiteral("knip_externe_documenten"), gebied) &&
        !TryDeleteFile(AFileName))
        QFile::rename(AFileName, AFileName + QStringLiteral(".old"));
}

void TmodData::AddDocumentQuery(int SubjectID, int AProduktTypeNR, const QString& AFileName,
                                const QString& Beschrijving)
{
    // No type given means the process is looked up for type 1, and after that any process of the
    // subject will do. The original type is still passed on, so the row keeps a NULL type in that
    // case.
    int proces = GetProcesID(SubjectID, AProduktTypeNR <= 0 ? 1 : AProduktTypeNR, 0, true);
    if (proces == -1)
        proces = GetAnyProcesID(SubjectID);
    AddDocumentQuery(SubjectID, AProduktTypeNR, proces, AFileName, Beschrijving);
}

void TmodData::ProcessTabelZsDmsZaakHasDoc(int GebiedID)
{
    (void)GebiedID;
    struct TRij {
        QString Zaak, Document, Bericht;
        TDateTime Toegevoegd = 0;
    };
    // All rows are read into memory and the query is released before the work starts, because the
    // loop below deletes from the same table.
    QList<TRij> rijen;
    {
        TQueryHandle q =
            Db().OpenQuery(QStringLiteral("select externezaaksleutel, externedocsleutel, toegevoegddd, "
                                          "bericht from zsdmszaakhasdoc order by externedocsleutel"));
        // The values follow the field order of TRij, not that of the SELECT: column 3 (bericht)
        // comes before column 2 (toegevoegddd). A NULL date becomes 0.
        for (q->First(); !q->Eof(); q->Next())
            rijen.append({FieldValueToString(q->Value(0)), FieldValueToString(q->Value(1)),
                          FieldValueToString(q->Value(3)),
                          q->Value(2).isNull() ? 0 : FieldValueToDateTime(q->Value(2))});
    }
    for (const TRij& rij : rijen) {
        // A row whose case is not known here stays in the table and is looked at again on the next
        // call.
        if (GetZaakIDByExterneZaaksleutel(rij.Zaak) <= 0)
            continue;
        // Declared outside the unit so that the handler can still remove the file; it is empty
        // when the failure came before a name was chosen.
        QString temp;
        try {
            AsOneUnit(QStringLiteral("jovik_zsdmsdoc"), [&] {
                const QString map = GetUserAppFolder(QStringLiteral("yoledocs"));
                temp =
                    FreeFileNameFor(map + Format(QStringLiteral("~%s.tmpf"), MakeFileNameSafe(rij.Document)));
                // The message comes from outside: no entities, no DTD, no file or network access.
                TXmlDocPtr doc = ParseXMLMessage(rij.Bericht);
                TExternDocument document(*this);
                XmlReadEdcObject(doc.get(), temp, document, false);
                document.FTempFilePath = temp;
                document.FLokaalOpslaan = true;
                document.FRegistratieDatum = rij.Toegevoegd;
                document.AddToDb(-1, -1, -1);
                // Removing the announcement belongs to the same unit as adding the document, so
                // the one is not kept without the other.
                Db().ExecuteSQLStatement(
                    QStringLiteral("delete from zsdmszaakhasdoc where externedocsleutel = :sleutel"),
                    {{QStringLiteral("sleutel"), rij.Document}});
            });
        } catch (const std::exception& e) {
            if (!temp.isEmpty())
                TryDeleteFile(temp);
            // One failing document is logged and the loop goes on with the next.
            AddLog(ltError, Format(QStringLiteral("Failed to add external document %s to Yol. Error: %s"),
                                   rij.Document, ExceptionChainText(e, false)));
        }
    }
}

void TmodData::VergrendelAlleDocumenten()
{
    TIntegerList gebieden;
    Db().GetIntegerList(QStringLiteral("select gebiedid from gebied order by gebiedid"), gebieden, -1, true,
                        false);
    for (int gebied : gebieden) {
        QString root = Ini().InstellingByName(Db(), QStringLiteral("doelbestanden"), gebied);
        // The root comes with or without its separator.
        if (!root.isEmpty() && !root.endsWith(u'/'))
            root += u'/';
        // Documents carry no area themselves, so they are selected through the area of their
        // subject, which decides the root folder.
        TQueryHandle q =
            Db().OpenQuery(Format(QStringLiteral("select documentid, subjectnr, pad from document where "
                                                 "subjectnr in (select subjectid from subject where gebiednr "
                                                 "= %d) order by documentid"),
                                  gebied));
        for (q->First(); !q->Eof(); q->Next()) {
            const QString pad = FieldValueToString(q->Value(2));
            // Root "/data/docs", subject 42 and pad "brief.pdf" give "/data/docs/42/brief.pdf".
            const QString bestand = root + QString::number(FieldValueToInt64(q->Value(1))) + u'/' + pad;
            // Rows without a file on disk are passed over and keep the checksum they had.
            if (pad.isEmpty() || !QFileInfo(bestand).isFile())
                continue;
            const QString md5 = GetMD5(bestand);
            // Leaves read rights only, for owner, group and others, so the content stays in line
            // with the checksum stored next.
            QFile::setPermissions(bestand, QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther);
            Db().ExecuteSQLStatement(
                Format(QStringLiteral("UPDATE DOCUMENT SET MD5CHECKSUM = '%s' WHERE DOCUMENTID = %d "), md5,
                       int(FieldValueToInt64(q->Value(0)))));
        }
    }
}

int TmodData::GetTotalDocumenten(int SubjectID)
{
    return Db().GetInteger(
        Format(QStringLiteral("SELECT COUNT(DOCUMENTID) FROM DOCUMENT WHERE SUBJECTNR = %d"), SubjectID), 0);
}
