// The base of the print engine's tests: the fixture database on both backends, the template
// and target folders set in area 1, and a filler for the company's running process.
#pragma once

#include "common/Win1252.h"
#include "domain/dmHistory.h"
#include "domain/dmProcesControl.h"
#include "platform/uDesktopOpener.h"
#include "printengine/uTekstproductie.h"
#include "tests/domain/DomainTestBase.h"
#include "tests/printengine/RtfCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

inline void PrintTo(const QString& Text, std::ostream* Os)
{
    *Os << '"' << Text.toStdString() << '"';
}

// The RTF frame of the test templates: normal style with font 0.
inline QString RtfDoc(const QString& Body, int NormalFont = 0)
{
    return QStringLiteral(
               "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f2 Times;}}{\\stylesheet{\\s0\\f%1 Normal;}}"
               "\\pard ")
               .arg(NormalFont) +
           Body + QStringLiteral("\\par }");
}

// The body of a document made from RtfDoc (between "\pard " and the final "\par }").
inline QString RtfBody(const QString& Rtf)
{
    const qsizetype start = Rtf.indexOf(QLatin1String("\\pard "));
    const qsizetype end = Rtf.lastIndexOf(QLatin1String("\\par }"));
    return start < 0 || end < start ? Rtf : Rtf.mid(start + 6, end - start - 6);
}

// A mail as the output step handed it over.
struct TSentMail {
    int SubjectID = -1;
    int ZaakID = -1;
    QString Text;
    QString Target;
    bool DontOpen = false;
};

// The mail window's place: records the mail and saves its text as the target.
class TRecordingMailVenster : public TMailVenster {
public:
    explicit TRecordingMailVenster(QList<TSentMail>& Sent) : FSent(Sent) {}
    void SetDontOpen(bool Value) override { FMail.DontOpen = Value; }
    void PrepMail(int SubjectID, int ZaakID, int, const QString& Text) override
    {
        FMail.SubjectID = SubjectID;
        FMail.ZaakID = ZaakID;
        FMail.Text = Text;
    }
    void SendMessage(const QString& TargetPath) override
    {
        FMail.Target = TargetPath;
        QFile f(TargetPath);
        if (f.open(QIODevice::WriteOnly))
            f.write(Win1252Encode(FMail.Text));
        FSent << FMail;
    }
    QString SubjectLine() const override { return QString(); }

private:
    QList<TSentMail>& FSent;
    TSentMail FMail;
};

class PrintEngineTest : public DomainTest {
public:
    void SetUp() override
    {
        DomainTest::SetUp();
        if (!FMod)
            return;
        ASSERT_TRUE(FDir.isValid());
        // What the desktop would open is recorded instead.
        SetDocumentOpener([this](const QUrl& Url) {
            FOpened << Url.toLocalFile();
            return true;
        });
        SetMailVensterFactory(
            [this](TmodDataParent&, int) { return std::make_unique<TRecordingMailVenster>(FMails); });
        QDir(FDir.path()).mkpath(QStringLiteral("bron"));
        QDir(FDir.path()).mkpath(QStringLiteral("doel"));
        QDir(FDir.path()).mkpath(QStringLiteral("log"));
        for (int gebied : {testsupport::fixture::GebiedCentrum, testsupport::fixture::GebiedNoord}) {
            SetSetting(QStringLiteral("bronbestanden"), Bron(), gebied);
            SetSetting(QStringLiteral("doelbestanden"), Doel(), gebied);
            SetSetting(QStringLiteral("log_directory"), FDir.path() + QStringLiteral("/log"), gebied);
            SetSetting(QStringLiteral("produceer_rtf"), QStringLiteral("ja"), gebied);
        }
        Db().CommitRetaining();
        FHistory = std::make_unique<TmodHistory>(Mod());
        FControl = std::make_unique<TmodProcesControl>(Mod(), *FHistory);
        FControl->DataModuleCreate();
        FFiller = std::make_unique<TTekstproductie>(Mod(), *FControl);
        FFiller->SetSubjectID(testsupport::fixture::SubjectBedrijf);
        FFiller->SetBedrijfID(testsupport::fixture::Bedrijf);
        FFiller->SetProcesID(testsupport::fixture::ProcesLopend);
        FFiller->SetHuidigGebied(testsupport::fixture::GebiedCentrum);
    }
    void TearDown() override
    {
        FFiller.reset();
        if (FControl)
            FControl->DataModuleDestroy();
        FControl.reset();
        FHistory.reset();
        SetDocumentOpener(nullptr);
        SetMailVensterFactory(nullptr);
        SetUitvoerKeuzes(nullptr);
        DomainTest::TearDown();
    }

    QString Bron() const { return FDir.path() + QStringLiteral("/bron/"); }
    QString Doel() const { return FDir.path() + QStringLiteral("/doel/"); }
    void WriteFile(const QString& Path, const QString& Text)
    {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
        f.write(Win1252Encode(Text));
    }
    void WritePiece(const QString& Name, const QString& Text) { WriteFile(Bron() + Name, Text); }
    static QString ReadFile(const QString& Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? Win1252Decode(f.readAll()) : QStringLiteral("<niet gevonden>");
    }
    // Print data for the loops.
    void SetPrintData(const QString& Xml)
    {
        TXMLParseError error;
        TXmlDocPtr doc = ParseXMLSafely(Xml.toUtf8(), error, "UTF-8");
        ASSERT_TRUE(doc) << Xml.toStdString();
        FFiller->SetXMLInfo(std::move(doc));
    }
    // Fills the template text (a whole RTF text, or a ".txt" text) and answers the saved result.
    QString FillText(const QString& Template, const QString& Ext = QStringLiteral(".rtf"))
    {
        const QString bron = Bron() + QStringLiteral("sjabloon") + Ext;
        WriteFile(bron, Template);
        const QString doel = Doel() + QStringLiteral("uit") + Ext;
        QFile::remove(doel);
        EXPECT_TRUE(FFiller->Fill(bron, doel));
        return ReadFile(doel);
    }
    // Fills RtfDoc(Body), checks the result's groups and answers its body.
    QString FillBody(const QString& Body)
    {
        const QString out = FillText(RtfDoc(Body));
        EXPECT_RTF_BALANCED(out);
        return RtfBody(out);
    }
    // The message of the failure of filling RtfDoc(Body), empty when it did not fail.
    QString FillError(const QString& Body)
    {
        try {
            FillText(RtfDoc(Body));
        } catch (const std::exception& e) {
            return MessageOf(e);
        }
        return {};
    }

    // The connection file of the fixture database, as the setup tool writes it.
    QString IniText() const
    {
        if (GetParam() == dbSQLite)
            return QStringLiteral("filename=%1\n").arg(FFix->Test().Location());
        const testsupport::PgServer pg = testsupport::TestPgServer();
        return QStringLiteral("connectiontype=netdirect\nipadres=%1\nippoort=%2\nSID=%3\nusername=%4\n")
            .arg(pg.Host)
            .arg(pg.Port)
            .arg(FFix->Test().Location(), pg.User);
    }
    // The subject's folder of the company.
    QString SubjectFolder() const
    {
        return Doel() + QString::number(testsupport::fixture::SubjectBedrijf) + u'/';
    }
    QStringList FilesIn(const QString& Folder) const
    {
        return QDir(Folder).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir FDir;
    QStringList FOpened;
    QList<TSentMail> FMails;
    std::unique_ptr<TmodHistory> FHistory;
    std::unique_ptr<TmodProcesControl> FControl;
    std::unique_ptr<TTekstproductie> FFiller;
};

#define PRINTENGINE_SUITE(Suite) DOMAIN_SUITE(Suite)
