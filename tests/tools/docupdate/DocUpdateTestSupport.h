// The document updater's tests: the update tool's fixture (a database, a program folder with
// jovik_ora.ini and Jovik_ora) with a document folder "brieven/" as setting 101, the
// folder "docupdate" beside the program, the document module on them, a user interaction
// that records every message and can look around when a question is asked, and a
// recording desktop opener.
#pragma once

#include "common/qorlibFiles.h"
#include "common/qorxmllib.h"
#include "common/uDocXPackage.h"
#include "platform/uDesktopOpener.h"
#include "tests/tools/update/UpdateTestSupport.h"
#include "tools/docupdate/window/uMain.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace docupdatetest {

using namespace updatetest;
using namespace jovdocupdate;

class TRecordingUi : public TUserInteraction {
public:
    TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        Shown << qMakePair(int(type), text);
        if (type == mtConfirmation && OnQuestion)
            OnQuestion(text);
        if (!Answers.isEmpty())
            return Answers.takeFirst();
        return buttons.Contains(mbOK) ? mrOk : mrYes;
    }
    bool Has(const QString& part, int type = -1) const
    {
        return std::any_of(Shown.begin(), Shown.end(), [&](const auto& s) {
            return (type < 0 || s.first == type) && s.second.contains(part);
        });
    }
    QString All() const
    {
        QStringList list;
        for (const auto& s : Shown)
            list << QString::number(s.first) + u' ' + s.second;
        return list.join(u'\n');
    }
    QList<QPair<int, QString>> Shown;
    QList<TModalResult> Answers;
    std::function<void(const QString&)> OnQuestion;
};

// A file that its owner cannot change: immutable for root, else read-only in a read-only folder.
inline bool MakeUnwritable(const QString& path, bool on)
{
    if (geteuid() == 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    const QByteArray file = QFile::encodeName(path);
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::chmod(file.constData(), on ? 0444 : 0644) == 0 &&
           ::chmod(dir.constData(), on ? 0555 : 0755) == 0;
}

// One action element.
inline QString Actie(int nummer, const QString& actie, const QString& naam, const QString& zoektekst = {},
                     const QString& vervanging = {}, const QString& confirmatie = {},
                     const QString& status = QStringLiteral("open"))
{
    return QStringLiteral("  <document nummer=\"%1\">\n    <naam>%2</naam>\n    <actie>%3</actie>\n"
                          "    <zoektekst>%4</zoektekst>\n    <vervanging>%5</vervanging>\n"
                          "    <confirmatie>%6</confirmatie>\n    <beschrijving>Actie %1</beschrijving>\n"
                          "    <status>%7</status>\n  </document>\n")
        .arg(nummer)
        .arg(naam.toHtmlEscaped(), actie, zoektekst.toHtmlEscaped(), vervanging.toHtmlEscaped(), confirmatie,
             status);
}

// A minimal Word document whose one paragraph has the runs given (a run "*x" is bold).
inline void WriteDocx(const QString& path, const QStringList& runs)
{
    QTemporaryDir dir;
    const QString f = dir.path() + u'/';
    WriteText(
        f + QStringLiteral("[Content_Types].xml"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
                       "Extension=\"rels\" ContentType=\"application/"
                       "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                       "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
                       "ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"));
    WriteText(
        f + QStringLiteral("_rels/.rels"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                       "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"));
    QString body;
    for (const QString& r : runs)
        body += r.startsWith(u'*')
                    ? QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">%1</w:t></w:r>")
                          .arg(r.mid(1))
                    : QStringLiteral("<w:r><w:t xml:space=\"preserve\">%1</w:t></w:r>").arg(r);
    WriteText(f + QStringLiteral("word/document.xml"),
              QStringLiteral(
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
                  "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p>") +
                  body + QStringLiteral("</w:p></w:body></w:document>"));
    PackDocX(dir.path(),
             {QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
              QStringLiteral("word/document.xml")},
             path);
}

// The text of a Word document's paragraphs (a ".doc" read through LibreOffice), one a line.
inline QString DocxText(const QString& path, const TLibreOffice& office = TLibreOffice())
{
    QTemporaryDir dir;
    QString docx = path;
    if (path.endsWith(QLatin1String(".doc")))
        docx = office.Convert(path, QStringLiteral("docx"), dir.filePath(QStringLiteral("conv")));
    UnpackDocX(docx, dir.filePath(QStringLiteral("pak")));
    TXMLParseError error;
    TXmlDocPtr doc =
        ParseXMLSafely(ReadFileBytes(dir.filePath(QStringLiteral("pak/word/document.xml"))), error);
    if (!doc)
        return QStringLiteral("<geen xml>");
    QStringList lines;
    std::function<void(xmlNodePtr, QString&)> walk = [&](xmlNodePtr n, QString& line) {
        for (xmlNodePtr c = n->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            if (WordML::IsW(c, "p")) {
                QString p;
                walk(c, p);
                lines << p;
            } else if (WordML::IsW(c, "t"))
                line += WordML::Text(c);
            else
                walk(c, line);
        }
    };
    QString rest;
    walk(xmlDocGetRootElement(doc.get()), rest);
    lines.removeAll(QString());
    return lines.join(u'\n');
}

class DocUpdateFixture : public UpdateFixture {
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        FRecorder = std::make_shared<TRecordingUi>();
        SetUserInteraction(FRecorder);
        SetDocumentOpener([this](const QUrl& url) {
            Opened << url.toLocalFile();
            return true;
        });
        if (!FFixture->Available())
            return;
        FDocs = FFixture->Test().TempPath() + QStringLiteral("/brieven/");
        FUpdate = FProgram + QStringLiteral("docupdate/");
        QDir().mkpath(FDocs);
        QDir().mkpath(FUpdate);
        Db().ExecuteSQLStatement(QStringLiteral("UPDATE INSTELLING SET WAARDE = :w WHERE INSTELLINGID = 101"),
                                 {{QStringLiteral("w"), FDocs}});
        Db().ExecuteSQLStatement(QStringLiteral("UPDATE GEBIEDINST SET WAARDE = :w WHERE INSTELLINGNR = 101"),
                                 {{QStringLiteral("w"), FDocs}});
        Db().CommitRetaining();
        FDoc = std::make_unique<TDocUpdateModules>();
        FDoc->Update.Database.SetIniFileName(FProgram + QStringLiteral("jovik_ora.ini"));
        Doc().SetProgramDir(FProgram);
        Doc().SetOnMelding([this](TObject*, const QString& text) { Meldingen << text; });
    }
    void TearDown() override
    {
        for (const QString& path : FUnwritable)
            MakeUnwritable(path, false);
        FDoc.reset();
        SetDocumentOpener(nullptr);
        UpdateFixture::TearDown();
    }

    TmodDocUpdate& Doc() { return FDoc->DocUpdate; }
    void OpenDatabase()
    {
        FDoc->Update.Database.Open();
        ASSERT_TRUE(FDoc->Update.Database.Active());
    }
    void Unwritable(const QString& path)
    {
        ASSERT_TRUE(MakeUnwritable(path, true)) << path.toStdString();
        FUnwritable << path;
    }
    void WriteUpdate(const QString& name, const QString& versie, const QString& acties)
    {
        WriteText(FUpdate + name,
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<documenten versie=\"%1\">\n%2"
                                 "</documenten>\n")
                      .arg(versie, acties));
    }
    // The status of an action in an update file; "<weg>" when the file is gone.
    QString Status(const QString& name, int nummer) const
    {
        const QString path = FUpdate + name;
        if (!QFileInfo::exists(path))
            return QStringLiteral("<weg>");
        TXMLParseError error;
        TXmlDocPtr doc = ParseXMLSafely(ReadFileBytes(path), error);
        if (!doc)
            return QStringLiteral("<geen xml>");
        for (xmlNodePtr d = xmlDocGetRootElement(doc.get())->children; d; d = d->next) {
            if (d->type != XML_ELEMENT_NODE || GetXMLAttribute(d, QStringLiteral("nummer")).toInt() != nummer)
                continue;
            for (xmlNodePtr c = d->children; c; c = c->next)
                if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, BAD_CAST "status") == 0)
                    return GetXMLNodeText(c);
        }
        return QStringLiteral("<geen actie>");
    }
    QString DocVersie()
    {
        Db().RollbackRetaining();
        TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT DOCVERSIE FROM JOVERSIE"));
        return q->Value(0).toString();
    }
    QString Read(const QString& path) const { return QString::fromUtf8(ReadFileBytes(path)); }

    std::shared_ptr<TRecordingUi> FRecorder;
    std::unique_ptr<TDocUpdateModules> FDoc;
    QString FDocs, FUpdate;
    QStringList Meldingen, Opened, FUnwritable;
};

} // namespace docupdatetest
