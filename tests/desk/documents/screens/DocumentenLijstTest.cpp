// The documents list offscreen over the fixture's company with real files in its subject
// folder: the statuses without a store and with a stand-in store on a folder, the filters,
// sorting, the status-mail counts, history rows, the button rules and the actions by clicks.
#include "common/UserInteraction.h"
#include "common/Win1252.h"
#include "desk/documents/screens/fmDocumentenLijst.h"
#include "desk/documents/screens/uTekstProduktie.h"
#include "desk/documents/uDocumentStore.h"
#include "desk/documents/uMailVenster.h"
#include "desk/documents/uStatusMail.h"
#include "desk/documents/uYolDocument.h"
#include "domain/dmData.h"
#include "platform/uDesktopOpener.h"
#include "tests/domain/DomainTestBase.h"
#include "tests/support/ScreenSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrlQuery>

using namespace testsupport;

namespace {

// A store on a folder: uploads copy the file there (or fail on request), fetches copy it back.
class TFolderDocumentStore : public TDocumentStore {
public:
    // Fail makes Upload refuse, Cases is what OpensCases answers, and a non-empty Link turns on
    // link mode. The tests build the store inside the factory hook, so these arguments are their
    // one way to steer it before the list gets hold of it.
    TFolderDocumentStore(QString Folder, bool Fail, bool Cases = false, QString Link = QString())
        : FFolder(std::move(Folder)), FFail(Fail), FCases(Cases), FLink(std::move(Link))
    {}
    bool Active() const override { return true; }
    // A store that opens its documents in its web screen: the link names the outside id.
    bool LinksOnly() const override { return !FLink.isEmpty(); }
    bool FetchLink(const TYolDocument& Document, QString& Link, QString&) override
    {
        Link = FLink + Document.ExternID();
        return true;
    }
    bool OpensCases() const override { return FCases; }
    QString Name() const override { return QStringLiteral("Map"); }
    QString UploadCaption() const override { return QStringLiteral("Upload Map"); }
    // Counts calls instead of synchronising. The count is static because the store object is
    // handed over by the factory and the test keeps no pointer to it.
    void Synchronise(int, int) override { ++Synchronised; }
    // A refused upload sets Error and returns before ExternID or the folder is touched, so the
    // test can check that the list, too, leaves the row and the local file as they were.
    bool Upload(const TYolDocument& Document, const QString& FileName, QString& ExternID,
                QString& Error) override
    {
        if (FFail) {
            Error = QStringLiteral("Opslag niet bereikbaar");
            return false;
        }
        // The outside id comes from the document id, so document 175 becomes "map-175", and the
        // same text is the file's name in the folder. Fetch relies on that to find it again.
        // QFile::copy does not overwrite, so an id can be uploaded once per folder.
        ExternID = QStringLiteral("map-%1").arg(Document.DocumentID());
        return QFile::copy(FileName, FFolder + u'/' + ExternID);
    }
    bool Fetch(const TYolDocument& Document, const QString& Target, QString& Error) override
    {
        // QFile::copy refuses an existing target, so a local copy still lying there must go first
        // or the fetch would fail. When the store lacks the document, the target is therefore gone
        // as well.
        QFile::remove(Target);
        if (!QFile::copy(FFolder + u'/' + Document.ExternID(), Target)) {
            Error = QStringLiteral("Niet in de opslag");
            return false;
        }
        return true;
    }
    // Shared by the whole test process and not set back between tests, so compare it with a value
    // read beforehand and not with a fixed number.
    inline static int Synchronised = 0;

private:
    QString FFolder;
    bool FFail;
    bool FCases;
    // Empty means the store hands out files; anything else makes LinksOnly true and serves as the
    // prefix for FetchLink.
    QString FLink;
};

// The mail window's place: records each mail and, unless told to keep it unsent, writes the
// target and drops the unsent-mail file as the window does after a send.
struct TSentMail {
    // PrepMail fills this struct by position, so a field moved or inserted here must be moved in
    // that initialiser too.
    int SubjectID = 0;
    int ZaakID = 0;
    int NietVerzonden = 0;
    QString Text;
    QString Target;
};
class TRecordingMailVenster : public TMailVenster {
public:
    // The list belongs to the test and must outlive the window, which is given away through the
    // factory. Send is copied, so a changed flag takes effect with the next window made and not
    // with this one.
    TRecordingMailVenster(QList<TSentMail>& Sent, bool Send) : FSent(Sent), FSend(Send) {}
    void SetDontOpen(bool) override {}
    // Starts a fresh record with an empty target; SendMessage completes it and adds it to the
    // list. PrepMail must come first, otherwise the recorded mail would carry zero ids or those of
    // the mail before.
    void PrepMail(int SubjectID, int ZaakID, int NietVerzonden, const QString& Text) override
    {
        FMail = {SubjectID, ZaakID, NietVerzonden, Text, QString()};
    }
    void SendMessage(const QString& TargetPath) override
    {
        // The mail is recorded before the flag is looked at, so the list also holds mails that
        // stayed unsent. A test must therefore tell sent from unsent by the DOCUMENT rows or the
        // files, not by the length of this list.
        FMail.Target = TargetPath;
        FSent << FMail;
        if (!FSend)
            return;
        // Leaving a file at the target is how a finished send shows itself: the tests expect a new
        // document row when it is there and none when it is not.
        QFile f(TargetPath);
        if (f.open(QIODevice::WriteOnly))
            f.write("Subject: Verzonden\r\n\r\n" + FMail.Text.toUtf8());
        // Swaps the last suffix only: "advies.msg" leads to "advies.qormail" in the same folder.
        // While that file exists the list shows the mail as "niet verzonden", so it has to go for
        // the status to change.
        QFile::remove(QFileInfo(TargetPath).path() + u'/' + QFileInfo(TargetPath).completeBaseName() +
                      QStringLiteral(".qormail"));
    }
    // A fixed line that the send test finds back as the BESCHRIJVING of the registered document.
    QString SubjectLine() const override { return QStringLiteral("Vraag over uw aanvraag"); }

private:
    QList<TSentMail>& FSent;
    bool FSend;
    TSentMail FMail;
};

// The text production form with its production replaced: it records the template.
class TRecordingTekstProduktie : public TfrmTekstProduktie {
public:
    using TfrmTekstProduktie::TfrmTekstProduktie;
    // Takes the place of the real production, so no document is made and the test can read which
    // template path arrived.
    void GenerateDocument(const QString& Document) override { Documents << Document; }
    QStringList Documents;
};

// Gives each test a data module on the fixture's database, a temporary folder tree and hooks
// instead of desktop programs. A test adds rows and files with AddDoc, sets store or mail hooks,
// and then calls Open. From there it acts through clicks and reads the result from the list's
// texts, the database, the files and the recorded messages.
class DocumentenLijstFrameTest : public DomainTest {
public:
    void SetUp() override
    {
        // When the base leaves FMod null there is nothing to build on, so SetUp stops here and
        // FData stays null. TearDown allows for that.
        DomainTest::SetUp();
        if (!FMod)
            return;
        ASSERT_TRUE(FDir.isValid());
        SetSetting(QStringLiteral("doelbestanden"), FDir.path());
        // The folder is named after subject 1, the SUBJECTNR that AddDoc writes. The closing slash
        // lets the tests append a bare file name.
        FFolder = FDir.path() + QStringLiteral("/1/");
        QDir().mkpath(FFolder);
        QDir().mkpath(FDir.path() + QStringLiteral("/store"));
        Db().CommitRetaining();
        FData.reset(CreateDataModule<TmodData>(nullptr, &FFix->Db()));
        FData->SetGebruikernummer(fixture::Medewerker);
        // Records the path instead of starting a program; true tells the caller that the file was
        // opened. The hook is static and captures this fixture, so it may not outlive it.
        TmodDataParent::SetDocumentOpener([this](void*, const QString& File) {
            FOpened << File;
            return true;
        });
    }
    void TearDown() override
    {
        // The hooks live outside the fixture and hold lambdas that capture it or a test's local
        // variables, so they are cleared before anything they point to goes away.
        TmodDataParent::SetDocumentOpener(nullptr);
        SetDocumentOpener(nullptr);
        SetMailVensterFactory(nullptr);
        SetDocumentStoreFactory(nullptr);
        // The frame was built on a reference to the data module, so it goes first and the module
        // after it.
        FFrame.reset();
        if (FData)
            FData->DataModuleDestroy();
        FData.reset();
        DomainTest::TearDown();
    }
    // A file in the subject folder and its DOCUMENT row; Md5 "file" stores the file's own MD5.
    void AddDoc(int Id, const QString& Name, const QByteArray& Content, const QString& Md5 = QString(),
                QVariant Date = QDateTime(QDate(2024, 3, 5), QTime(10, 0)), QVariant Produkttype = 1,
                int Proces = fixture::ProcesLopend, bool WriteFile = true)
    {
        // Without a file the row stands alone, which the list shows as "verwijderd" or, with a
        // store and a checksum, as held by the store. The inner block matters: f closes at its
        // end, so the content is on disk before the checksum is taken. A failing ASSERT ends this
        // helper, not the calling test.
        if (WriteFile) {
            QFile f(FFolder + Name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(Content);
        }
        // Three cases: "file" takes the checksum of the file just written, other text such as
        // "ABC" is stored as it stands, and no text becomes NULL, which means not locked. "file"
        // needs WriteFile, since there must be something to read.
        const QString md5 = Md5 == QLatin1String("file") ? FData->GetMD5(FFolder + Name) : Md5;
        Db().ExecuteSQLStatement(
            QStringLiteral(
                "INSERT INTO DOCUMENT (DOCUMENTID, SUBJECTNR, PROCESNR, PRODUKTTYPENR, DOCUMENTNUMMER, "
                "NAAM, BESCHRIJVING, PAD, DATUM, MD5CHECKSUM) VALUES (:id, 1, :p, :t, :nr, :n, :b, :pad, "
                ":d, :m)"),
            {{QStringLiteral("id"), Id},
             {QStringLiteral("p"), Proces},
             {QStringLiteral("t"), Produkttype},
             {QStringLiteral("nr"), QStringLiteral("D-%1").arg(Id)},
             {QStringLiteral("n"), Name},
             {QStringLiteral("b"), QStringLiteral("Beschrijving ") + Name},
             {QStringLiteral("pad"), Name},
             {QStringLiteral("d"), Date},
             {QStringLiteral("m"), md5.isEmpty() ? QVariant() : QVariant(md5)}});
        Db().CommitRetaining();
    }
    // Builds a new frame in the place of an earlier one, so store and mail hooks and the rows a
    // test wants to see must be ready before the call. Ges -1 asks for the current documents; a
    // history test passes the id of its history record instead.
    void Open(int Type = 1, int Ges = -1, bool Toon = true)
    {
        FFrame = std::make_unique<TsfmDocumentenLijst>(*FData);
        FFrame->resize(1100, 380);
        // Set before the first listing, so that the rows are there when Open returns and a test
        // can read them at once.
        FFrame->SetListDelay(0);
        FFrame->Initialize();
        FFrame->UpdateValues(fixture::SubjectBedrijf, Type, 2, Ges, Toon, false);
        FFrame->UpdateUI();
        FFrame->show();
    }
    // Found by object name, so renaming the widget breaks the tests at run time and not at compile
    // time. The tests use column 1 for the name, 3 for the date, 4 for the status and 6 for the
    // hidden number.
    QTreeWidget* List() const { return FFrame->findChild<QTreeWidget*>(QStringLiteral("lstvDocumenten")); }
    QPushButton* Button(const char* Name) const
    {
        return FFrame->findChild<QPushButton*>(QLatin1String(Name));
    }
    // Gives the first row whose name matches exactly, or null. A refresh rebuilds the list, so
    // look the row up again afterwards and do not keep the pointer.
    QTreeWidgetItem* Row(const QString& Name) const
    {
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            if (List()->topLevelItem(i)->text(1) == Name)
                return List()->topLevelItem(i);
        return nullptr;
    }
    // A missing row gives a text that no status uses, so the comparison fails with a readable
    // message instead of running into a null pointer.
    QString StatusOf(const QString& Name) const
    {
        QTreeWidgetItem* item = Row(Name);
        return item ? item->text(4) : QStringLiteral("<niet getoond>");
    }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            names << List()->topLevelItem(i)->text(1);
        return names;
    }
    // The click goes to the viewport because an item view receives its mouse events there, and
    // visualItemRect gives coordinates of that same viewport. A real click selects the row and
    // sets the buttons as a user's would.
    void ClickRow(const QString& Name)
    {
        QTreeWidgetItem* item = Row(Name);
        ASSERT_NE(item, nullptr) << Name.toStdString();
        const QRect r = List()->visualItemRect(item);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
    }
    // A click on a disabled or hidden button would quietly do nothing and make a later check fail
    // far from its cause, so both are checked first. The ASSERT leaves this helper only; the test
    // itself goes on.
    void Click(const char* Name)
    {
        QPushButton* b = Button(Name);
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << Name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // A picture for the eye. The result of save is not looked at, so a missing target folder does
    // not fail a test.
    void Grab(const char* Name)
    {
        FFrame->grab().save(QStringLiteral("/tmp/i34png/%1.png").arg(QLatin1String(Name)));
    }
    // The cast is to a reference, so another kind of user interaction throws std::bad_cast here
    // instead of giving a null pointer.
    THeadlessUserInteraction& Ui() { return dynamic_cast<THeadlessUserInteraction&>(UserInteraction()); }

    // Members are destroyed from the last to the first, so the frame goes before the data module
    // and the folder with its files last. Keep this order.
    QTemporaryDir FDir;
    QString FFolder;
    std::unique_ptr<TmodData> FData;
    std::unique_ptr<TsfmDocumentenLijst> FFrame;
    QStringList FOpened;
};

TEST_P(DocumentenLijstFrameTest, StatusesWithoutStoreDatesAndIcons)
{
    AddDoc(101, QStringLiteral("brief.rtf"), "{\\rtf1 brief}");
    AddDoc(102, QStringLiteral("besluit.pdf"), "%PDF-1.4 besluit", QStringLiteral("file"));
    AddDoc(103, QStringLiteral("gewijzigd.docx"), "oud", QStringLiteral("file"));
    // The checksum was stored for "oud"; appending makes the file "oud nieuw", so it no longer
    // matches and the status must be "NIET OK". besluit.pdf keeps its content and stays
    // "afgesloten".
    QFile f(FFolder + QStringLiteral("gewijzigd.docx"));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(" nieuw");
    f.close();
    AddDoc(104, QStringLiteral("weg.rtf"), "", QString(), QDateTime(QDate(2024, 3, 5), QTime(10, 0)), 1,
           fixture::ProcesLopend, false);
    AddDoc(105, QStringLiteral("concept.msg"), "mail");
    // An empty file will do: that concept.qormail stands next to concept.msg is enough for "niet
    // verzonden".
    QFile marker(FFolder + QStringLiteral("concept.qormail"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // A QVariant with a type but no value is bound as NULL, so the row has no date and the list
    // must write "onbekend".
    AddDoc(106, QStringLiteral("zonderdatum.txt"), "tekst", QString(),
           QVariant(QMetaType(QMetaType::QDateTime)));
    // A PAD of other case finds its file without regard to case.
    AddDoc(107, QStringLiteral("Hoofdletters.RTF"), "x");
    // The file on disk is "Hoofdletters.RTF" while the row now asks for "hoofdletters.rtf". On a
    // file system that tells case apart, a plain lookup would miss it and show "verwijderd".
    Db().ExecuteSQLStatement(
        QStringLiteral("UPDATE DOCUMENT SET PAD = 'hoofdletters.rtf' WHERE DOCUMENTID = 107"));
    Db().CommitRetaining();
    Open();
    Grab("documentenlijst");
    EXPECT_EQ(StatusOf(QStringLiteral("brief.rtf")), QStringLiteral("OK"));
    EXPECT_EQ(StatusOf(QStringLiteral("besluit.pdf")), QStringLiteral("afgesloten"));
    EXPECT_EQ(StatusOf(QStringLiteral("gewijzigd.docx")), QStringLiteral("NIET OK"));
    EXPECT_EQ(StatusOf(QStringLiteral("weg.rtf")), QStringLiteral("verwijderd"));
    EXPECT_EQ(StatusOf(QStringLiteral("concept.msg")), QStringLiteral("niet verzonden"));
    EXPECT_EQ(StatusOf(QStringLiteral("Hoofdletters.RTF")), QStringLiteral("OK"));
    EXPECT_EQ(Row(QStringLiteral("zonderdatum.txt"))->text(3), QStringLiteral("onbekend"));
    EXPECT_EQ(Row(QStringLiteral("brief.rtf"))->text(3), QStringLiteral("05-03-2024"));
    EXPECT_FALSE(Row(QStringLiteral("brief.rtf"))->icon(0).isNull());
    EXPECT_TRUE(Row(QStringLiteral("zonderdatum.txt"))->icon(0).isNull() == false); // a mail
    EXPECT_EQ(List()->headerItem()->text(6), QStringLiteral("Nr Font Office"));
    EXPECT_TRUE(List()->isColumnHidden(6));

    // A double click opens the file through the desktop's opener.
    const QRect r = List()->visualItemRect(Row(QStringLiteral("brief.rtf")));
    // The first click selects the row, the double click opens it. The count of one below also
    // proves that selecting alone opens nothing.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(FOpened.size(), 1);
    // Both sides are made canonical, since the same file can be spelled with another separator or
    // through a linked temporary folder.
    EXPECT_EQ(QFileInfo(FOpened[0]).canonicalFilePath(),
              QFileInfo(FFolder + "brief.rtf").canonicalFilePath());
    // A file the desktop cannot open is told, naming it.
    Ui().ClearMessages();
    // False stands for a desktop without a program for the file. The message is checked in two
    // pieces because the path in between differs per run.
    TmodDataParent::SetDocumentOpener([](void*, const QString&) { return false; });
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(Ui().Messages().size(), 1);
    EXPECT_TRUE(Ui().Messages().front().contains(QStringLiteral("Kan het document ")));
    EXPECT_TRUE(Ui().Messages().front().contains(QStringLiteral("brief.rtf niet openen.")))
        << Ui().Messages().front().toStdString();
    // The recording hook is put back before the missing file is tried; without it the unchanged
    // count below would prove nothing.
    TmodDataParent::SetDocumentOpener([this](void*, const QString& File) {
        FOpened << File;
        return true;
    });
    // A missing file is told in the system's words and nothing opens.
    Ui().ClearMessages();
    const QRect w = List()->visualItemRect(Row(QStringLiteral("weg.rtf")));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, w.center());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, w.center());
    EXPECT_EQ(FOpened.size(), 1);
    ASSERT_FALSE(Ui().Messages().isEmpty());
    EXPECT_TRUE(Ui().Messages().last().contains(QStringLiteral("Het bestand 'weg.rtf' is niet gevonden!")));
    // A row without PAD names no file at all.
    Exec(QStringLiteral("UPDATE DOCUMENT SET PAD = NULL WHERE DOCUMENTID = 104"));
    // NAAM is kept, so the row can still be found by its name although it no longer points to a
    // file.
    Db().CommitRetaining();
    FFrame->RefreshList();
    Ui().ClearMessages();
    const QRect e = List()->visualItemRect(Row(QStringLiteral("weg.rtf")));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, e.center());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, e.center());
    EXPECT_EQ(FOpened.size(), 1);
    // Joining the messages with a bar makes this one comparison check the text as well as that
    // there was exactly one message.
    EXPECT_EQ(Ui().Messages().join(u'|'),
              QStringLiteral("Het bestand is niet gevonden! \rEr is geen verwijzing"));
}

// With a store the checksum decides and not the local file. With a checksum the status is "In
// Map", whether the file is there (111) or not (114). Without one it is "Lokaal" when the file
// exists (112) and "verwijderd" when it does not (113).
TEST_P(DocumentenLijstFrameTest, StandInStoreStatuses)
{
    SetDocumentStoreFactory([this](TmodDataParent&, int) {
        return std::make_unique<TFolderDocumentStore>(FDir.path() + QStringLiteral("/store"), false);
    });
    AddDoc(111, QStringLiteral("opgeslagen.rtf"), "a", QStringLiteral("file"));
    AddDoc(112, QStringLiteral("lokaal.rtf"), "b");
    AddDoc(113, QStringLiteral("lokaalweg.rtf"), "", QString(), QDateTime(QDate(2024, 3, 5), QTime(10, 0)), 1,
           fixture::ProcesLopend, false);
    AddDoc(114, QStringLiteral("alleenextern.rtf"), "", QStringLiteral("ABC"),
           QDateTime(QDate(2024, 3, 6), QTime()), 1, fixture::ProcesLopend, false);
    // The counter runs on across tests, so the check is on the step: opening the list synchronises
    // exactly once.
    const int before = TFolderDocumentStore::Synchronised;
    Open();
    EXPECT_EQ(TFolderDocumentStore::Synchronised, before + 1);
    // With a store both buttons change meaning: locking becomes uploading, with the caption the
    // store itself supplies, and releasing becomes removing the local copy.
    EXPECT_EQ(Button("cmdDocVergrendelen")->text(), QStringLiteral("Upload Map"));
    EXPECT_EQ(Button("cmdDocVrijgeven")->text(), QStringLiteral("Lokaal verw."));
    EXPECT_EQ(StatusOf(QStringLiteral("opgeslagen.rtf")), QStringLiteral("In Map"));
    EXPECT_EQ(StatusOf(QStringLiteral("lokaal.rtf")), QStringLiteral("Lokaal"));
    EXPECT_EQ(StatusOf(QStringLiteral("lokaalweg.rtf")), QStringLiteral("verwijderd"));
    EXPECT_EQ(StatusOf(QStringLiteral("alleenextern.rtf")), QStringLiteral("In Map"));
}

TEST_P(DocumentenLijstFrameTest, FiltersAndSorting)
{
    // The dates run against the names: c is of 1 January, b of the 2nd and a of the 3rd. The order
    // by date is therefore the exact reverse of the order by name, and a sort that did nothing
    // would show.
    AddDoc(121, QStringLiteral("b-type1.rtf"), "1", QString(), QDateTime(QDate(2024, 1, 2), QTime()));
    AddDoc(122, QStringLiteral("a-zonder.rtf"), "2", QString(), QDateTime(QDate(2024, 1, 3), QTime()),
           QVariant(), fixture::ProcesLopend);
    // Product type 0 here and NULL in the row before both count as "without product type", so both
    // rows must turn up under each type chosen in this test.
    AddDoc(123, QStringLiteral("c-nul.rtf"), "3", QString(), QDateTime(QDate(2024, 1, 1), QTime()), 0);
    AddDoc(124, QStringLiteral("d-type3.rtf"), "4", QString(), QDateTime(QDate(2024, 1, 4), QTime()), 3,
           fixture::ProcesAfgerond);
    Open();
    // Product type 1 shows its own and the documents without product type; by date first.
    EXPECT_EQ(Names(), (QStringList{"c-nul.rtf", "b-type1.rtf", "a-zonder.rtf"}));
    // One running process: the process box stays hidden.
    EXPECT_FALSE(FFrame->findChild<QComboBox*>(QStringLiteral("cbxDocumentProces"))->isVisible());
    // Ten pixels into the section, because a click right at its edge would grab the handle for
    // resizing the column instead of sorting.
    QTest::mouseClick(List()->header()->viewport(), Qt::LeftButton, {},
                      QPoint(List()->header()->sectionViewportPosition(1) + 10, 5));
    EXPECT_EQ(FFrame->DocumentSortering(), QStringLiteral("NAAM, DATUM"));
    EXPECT_EQ(Names(), (QStringList{"a-zonder.rtf", "b-type1.rtf", "c-nul.rtf"}));
    QTest::mouseClick(List()->header()->viewport(), Qt::LeftButton, {},
                      QPoint(List()->header()->sectionViewportPosition(4) + 10, 5));
    EXPECT_EQ(FFrame->DocumentSortering(), QString()); // "Status" sorts as the default
    EXPECT_EQ(Names(), (QStringList{"c-nul.rtf", "b-type1.rtf", "a-zonder.rtf"}));
    // Another product type shows its own documents.
    QComboBox* types = FFrame->findChild<QComboBox*>(QStringLiteral("cbxDocumentProduktType"));
    // Looks the type up by the number stored with the entry and not by its caption. findData gives
    // -1 when it is missing, which the ASSERT catches before the index is used.
    const int t3 = types->findData(3);
    ASSERT_GE(t3, 0);
    types->setCurrentIndex(t3);
    // d-type3.rtf joins and b-type1.rtf leaves, while the two rows without a type stay. The
    // finished process of d-type3.rtf does not keep it out.
    EXPECT_EQ(Names(), (QStringList{"c-nul.rtf", "a-zonder.rtf", "d-type3.rtf"}));
}

// The pause before a listing runs on a timer: the caller goes on at once with the list empty,
// a second refresh during the pause gives one listing, and the rows come when it is over.
TEST_P(DocumentenLijstFrameTest, ThePauseBeforeTheListingDoesNotHoldTheCaller)
{
    AddDoc(131, QStringLiteral("brief.rtf"), "1");
    Open();
    ASSERT_EQ(Names(), QStringList{"brief.rtf"});
    // Set after Open, so the first listing came without a pause and only the refreshes below have
    // to wait.
    FFrame->SetListDelay(50);
    AddDoc(132, QStringLiteral("besluit.rtf"), "2");
    FFrame->RefreshList();
    EXPECT_TRUE(FFrame->RefreshPending());
    EXPECT_TRUE(Names().isEmpty());
    FFrame->RefreshList();
    // The timer can fire only while events are handled, and qWaitFor does that until the condition
    // holds or its time is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FFrame->RefreshPending(); }));
    // Two rows and not four: the second refresh joined the one that was waiting. Both documents
    // have the same date, yet besluit.rtf comes first although it was added last, so equal dates
    // do not fall back on the order of adding.
    EXPECT_EQ(Names(), (QStringList{"besluit.rtf", "brief.rtf"}));
    // Finalizing drops a listing still waiting.
    FFrame->RefreshList();
    // Without this a timer could still fire for a list that has already been closed down.
    FFrame->Finalize();
    EXPECT_FALSE(FFrame->RefreshPending());
}

TEST_P(DocumentenLijstFrameTest, NoProductTypes)
{
    // Takes away what could give subject 1 a product to show: the states, the documents, and the
    // processes, which move to subject 2.
    Exec(QStringLiteral("DELETE FROM STATE"));
    Exec(QStringLiteral("DELETE FROM DOCUMENT"));
    Exec(QStringLiteral("UPDATE PROCES SET SUBJECTNR = 2 WHERE SUBJECTNR = 1"));
    Db().CommitRetaining();
    AddDoc(131, QStringLiteral("los.rtf"), "x", QString(), QDateTime(QDate(2024, 1, 2), QTime()), 1, 0);
    // AddDoc takes the process as a plain int and cannot pass NULL, so it is cleared afterwards.
    // No WHERE is needed because the table was emptied and holds just this row.
    Exec(QStringLiteral("UPDATE DOCUMENT SET PROCESNR = NULL"));
    Db().CommitRetaining();
    Open();
    QComboBox* types = FFrame->findChild<QComboBox*>(QStringLiteral("cbxDocumentProduktType"));
    ASSERT_EQ(types->count(), 1);
    EXPECT_EQ(types->itemText(0), QStringLiteral("Geen toonbare producten"));
    // Although the box offers no product, the current type is still 1, the number given to Open,
    // and the document of that type is listed.
    EXPECT_EQ(FFrame->GetCurrentProduktType(), 1);
    EXPECT_EQ(Names(), QStringList{"los.rtf"});
}

TEST_P(DocumentenLijstFrameTest, StatusMailCounts)
{
    // Body 1 asked once, body 2 asked and reminded, answered once; an old request skipped.
    Exec(QStringLiteral("INSERT INTO TERMIJN (TERMIJNID, TERMIJNSOORTNR, PROCESNR, FREETEXT, EINDDD) VALUES "
                        "(901, 5, 1, '1.0', NULL)"));
    // FREETEXT holds the body's number before the dot and the round after it: "2.0" is the first
    // request to body 2 and "2.1" below its first reminder. Requests use TERMIJNSOORTNR 5, the
    // reminder 6.
    Exec(QStringLiteral("INSERT INTO TERMIJN (TERMIJNID, TERMIJNSOORTNR, PROCESNR, FREETEXT, EINDDD) VALUES "
                        "(902, 5, 1, '2.0', NULL)"));
    // The end date is the reply, and it stands on the reminder and not on the request. Body 2 must
    // still count as answered, which makes one reply out of two bodies: "1/2".
    Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO TERMIJN (TERMIJNID, TERMIJNSOORTNR, PROCESNR, FREETEXT, EINDDD) VALUES "
                       "(903, 6, 1, '2.1', :d)"),
        {{QStringLiteral("d"), QDateTime(QDate(2024, 4, 1), QTime())}});
    // Counted as well, this row would turn the expected "1/2" into "1/3"; its text marks it as an
    // old request.
    Exec(QStringLiteral("INSERT INTO TERMIJN (TERMIJNID, TERMIJNSOORTNR, PROCESNR, FREETEXT, EINDDD) VALUES "
                        "(904, 5, 1, '3.0 oude adviesaanvraag', NULL)"));
    Exec(QStringLiteral("INSERT INTO TERMIJN (TERMIJNID, TERMIJNSOORTNR, PROCESNR, FREETEXT, EINDDD) VALUES "
                        "(905, 5, 2, '1.0 oude adviesaanvraag', NULL)"));
    Db().CommitRetaining();
    // Three mails of one process, told apart by name: the request carries the count, the reminder
    // points to the row above it, and another mail gets its plain status.
    AddDoc(141, QStringLiteral("advies.msg"), "m", QString(), QDateTime(QDate(2024, 2, 1), QTime()));
    AddDoc(142, QStringLiteral("rappel advies.msg"), "m", QString(), QDateTime(QDate(2024, 2, 2), QTime()));
    AddDoc(143, QStringLiteral("antwoord.msg"), "m", QString(), QDateTime(QDate(2024, 2, 3), QTime()));
    Open();
    EXPECT_EQ(StatusOf(QStringLiteral("advies.msg")), QStringLiteral("1/2"));
    EXPECT_EQ(StatusOf(QStringLiteral("rappel advies.msg")), QStringLiteral("Zie boven"));
    EXPECT_EQ(StatusOf(QStringLiteral("antwoord.msg")), QStringLiteral("OK"));
    // The process number is filled in for the mail that carries the count. The answer was stored
    // under the same process and still reads -1, and that difference is what the Status Mail
    // button goes by below.
    EXPECT_EQ(FFrame->DocumentOf(Row(QStringLiteral("advies.msg")))->ProcesNr(), fixture::ProcesLopend);
    EXPECT_EQ(FFrame->DocumentOf(Row(QStringLiteral("antwoord.msg")))->ProcesNr(), -1);
    // The reply date of body 2 went to its last reminder's term.
    EXPECT_EQ(Count(QStringLiteral("TERMIJN"), QStringLiteral("TERMIJNID = 903 AND EINDDD IS NOT NULL")), 1);
    // Only old requests: the plain status.
    EXPECT_EQ(FFrame->ProcessMsg(QStringLiteral("oud.msg"), fixture::ProcesAfgerond, QString()),
              QStringLiteral("verwijderd"));
    // Status Mail takes a mail with a count only.
    ClickRow(QStringLiteral("advies.msg"));
    EXPECT_TRUE(Button("cmdStatusMail")->isEnabled());
    ClickRow(QStringLiteral("antwoord.msg"));
    EXPECT_FALSE(Button("cmdStatusMail")->isEnabled());
}

TEST_P(DocumentenLijstFrameTest, StatusMailSearchAndFormThroughTheirHooks)
{
    // Two bodies asked and no reply yet. The first date is filled in by the search hook during
    // Open, the second by the form hook after the click, so each stored date shows which path
    // wrote it.
    Exec(QStringLiteral("INSERT INTO TERMIJN (TERMIJNID, TERMIJNSOORTNR, PROCESNR, FREETEXT, EINDDD) VALUES "
                        "(911, 5, 1, '1.0', NULL)"));
    Exec(QStringLiteral("INSERT INTO TERMIJN (TERMIJNID, TERMIJNSOORTNR, PROCESNR, FREETEXT, EINDDD) VALUES "
                        "(912, 5, 1, '2.0', NULL)"));
    // Switches the inbox search on; it is read while the list is being filled, so it has to be
    // committed before Open.
    SetSetting(QStringLiteral("inbox_adviesaanvragen_doorzoeken"), QStringLiteral("ja"));
    Db().CommitRetaining();
    QString gezocht;
    // Stands in for the search through the inbox: it fills in a reply for the first body in the
    // list it is given and returns 1 for that one reply. The number it was asked to look for is
    // kept for the check below.
    SetAdviesPostbusZoeker([&](TmodDataParent&, int, TStatusMailList& Lijst, const QString& RegistratieNr) {
        gezocht = RegistratieNr;
        Lijst[0].second.FDateReply = EncodeDate(2024, 3, 5);
        return 1;
    });
    TStatusMailList* getoond = nullptr;
    // Stands in for the form: it adds the reply of the second body, and true means closed with OK.
    // The address of the list is kept and read after the click, so the list must live longer than
    // the call.
    SetStatusMailScherm([&](TmodDataParent&, int, int, const QString&, TStatusMailList& Lijst, QWidget*) {
        getoond = &Lijst;
        Lijst[1].second.FDateReply = EncodeDate(2024, 3, 7);
        return true;
    });
    AddDoc(151, QStringLiteral("advies.msg"), "m", QString(), QDateTime(QDate(2024, 2, 1), QTime()));
    Open();
    // TearDown does not clear this hook or the one for the form, and both capture local variables,
    // so the test takes them away itself.
    SetAdviesPostbusZoeker(nullptr);
    EXPECT_EQ(gezocht, Db().GetText(QStringLiteral("SELECT REGISTRATIENUMMER FROM ZAAK WHERE ZAAKID = 1")));
    EXPECT_EQ(StatusOf(QStringLiteral("advies.msg")), QStringLiteral("1/2"));
    // The date from the search went into the database during Open, before a button was touched.
    EXPECT_EQ(Count(QStringLiteral("TERMIJN"), QStringLiteral("TERMIJNID = 911 AND EINDDD IS NOT NULL")), 1);
    ClickRow(QStringLiteral("advies.msg"));
    QTest::mouseClick(Button("cmdStatusMail"), Qt::LeftButton);
    SetStatusMailScherm(nullptr);
    ASSERT_TRUE(getoond);
    EXPECT_EQ(getoond->size(), 2u);
    // Closed with OK: the dates are stored.
    EXPECT_EQ(Count(QStringLiteral("TERMIJN"), QStringLiteral("TERMIJNID = 912 AND EINDDD IS NOT NULL")), 1);
}
TEST_P(DocumentenLijstFrameTest, ButtonRules)
{
    AddDoc(151, QStringLiteral("open.rtf"), "a");
    AddDoc(152, QStringLiteral("dicht.rtf"), "b", QStringLiteral("file"));
    Open();
    // With no row selected adding is possible, while removing is not.
    EXPECT_TRUE(Button("cmdAddDocument")->isEnabled());
    EXPECT_FALSE(Button("cmdRemoveDocument")->isEnabled());
    EXPECT_FALSE(Button("cmd2Pdf")->isVisible());
    ClickRow(QStringLiteral("open.rtf"));
    EXPECT_TRUE(Button("cmdRemoveDocument")->isEnabled());
    EXPECT_TRUE(Button("cmdDocVergrendelen")->isEnabled());
    EXPECT_FALSE(Button("cmdDocVrijgeven")->isEnabled());
    ClickRow(QStringLiteral("dicht.rtf"));
    EXPECT_FALSE(Button("cmdDocVergrendelen")->isEnabled());
    EXPECT_TRUE(Button("cmdDocVrijgeven")->isEnabled());
    // Removing only for administrators: the normal user may not release either.
    SetSetting(QStringLiteral("alleen_doc_vegen_adm"), QStringLiteral("ja"));
    Db().CommitRetaining();
    // The button state is worked out when the selection changes. dicht.rtf is still selected, so
    // the test goes to another row and back to make the new setting count.
    ClickRow(QStringLiteral("open.rtf"));
    ClickRow(QStringLiteral("dicht.rtf"));
    EXPECT_FALSE(Button("cmdRemoveDocument")->isEnabled());
    EXPECT_FALSE(Button("cmdDocVrijgeven")->isEnabled());
    // A user without the right adds and changes nothing.
    FData->SetGebruikernummer(fixture::Inkijker);
    // Changing the user on the data module does not reach the buttons by itself; UpdateUI works
    // them out again.
    FFrame->UpdateUI();
    EXPECT_FALSE(Button("cmdAddDocument")->isEnabled());
    ClickRow(QStringLiteral("open.rtf"));
    EXPECT_FALSE(Button("cmdRemoveDocument")->isEnabled());
    EXPECT_FALSE(Button("cmdDocVergrendelen")->isEnabled());
    // Debug mode shows "2 pdf"; the static archive hides the panel.
    FData->SetDebugMode(true);
    FFrame->UpdateUI();
    EXPECT_TRUE(Button("cmd2Pdf")->isVisible());
    // The last argument asks for the static archive; the other values are those Open passes.
    FFrame->UpdateValues(fixture::SubjectBedrijf, 1, 2, -1, true, true);
    FFrame->UpdateUI();
    EXPECT_FALSE(FFrame->findChild<QWidget*>(QStringLiteral("pnlDocumenten"))->isVisible());
}

TEST_P(DocumentenLijstFrameTest, LockEditReleaseAndRemove)
{
    AddDoc(161, QStringLiteral("brief.rtf"), "{\\rtf1 eerste}");
    Open();
    const QString file = FFolder + QStringLiteral("brief.rtf");
    ClickRow(QStringLiteral("brief.rtf"));
    Click("cmdDocVergrendelen");
    EXPECT_EQ(StatusOf(QStringLiteral("brief.rtf")), QStringLiteral("afgesloten"));
    // Locking does two things: it takes away the write permission and stores the checksum of the
    // file at that moment.
    EXPECT_FALSE(QFile::permissions(file) & QFile::WriteOwner);
    EXPECT_EQ(Text(QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE DOCUMENTID = 161")),
              FData->GetMD5(file));
    // Edited anyway (the user lifts the lock outside the system).
    QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner);
    // The extra text changes the checksum, and the stored one stays that of the locked content, so
    // the lock shows as broken.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("bewerkt");
    f.close();
    FFrame->RefreshList();
    EXPECT_EQ(StatusOf(QStringLiteral("brief.rtf")), QStringLiteral("NIET OK"));
    // Back to locked and unchanged, then released.
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE DOCUMENT SET MD5CHECKSUM = :m WHERE DOCUMENTID = 161"),
                             {{QStringLiteral("m"), FData->GetMD5(file)}});
    // Storing the checksum of the edited file makes row and file agree again, and this is what the
    // release button needs: it works on a document that counts as locked.
    Db().CommitRetaining();
    FFrame->RefreshList();
    ClickRow(QStringLiteral("brief.rtf"));
    Click("cmdDocVrijgeven");
    EXPECT_EQ(StatusOf(QStringLiteral("brief.rtf")), QStringLiteral("OK"));
    EXPECT_TRUE(Text(QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE DOCUMENTID = 161")).isEmpty());
    // Remove: the question names the document, the row goes, the file stays.
    Ui().ClearMessages();
    // The list was rebuilt after the release, so the row is selected again before removing.
    ClickRow(QStringLiteral("brief.rtf"));
    Click("cmdRemoveDocument");
    ASSERT_FALSE(Ui().Messages().isEmpty());
    EXPECT_TRUE(
        Ui().Messages().first().contains(QStringLiteral("Weet u zeker dat u het document 'brief.rtf' wilt "
                                                        "verwijderen?")));
    EXPECT_EQ(Row(QStringLiteral("brief.rtf")), nullptr);
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT"), QStringLiteral("DOCUMENTID = 161")), 0);
    // Removing takes away the DOCUMENT row alone, so a file in the subject folder can be there
    // without a row.
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_P(DocumentenLijstFrameTest, StandInUploadFailingChangesNothing)
{
    // The second argument makes each upload fail with "Opslag niet bereikbaar".
    SetDocumentStoreFactory([this](TmodDataParent&, int) {
        return std::make_unique<TFolderDocumentStore>(FDir.path() + QStringLiteral("/store"), true);
    });
    AddDoc(171, QStringLiteral("lokaal.rtf"), "b");
    Open();
    ClickRow(QStringLiteral("lokaal.rtf"));
    Ui().ClearMessages();
    Click("cmdDocVergrendelen");
    EXPECT_TRUE(Ui().Messages().join(u'\n').contains(QStringLiteral("Opslag niet bereikbaar")));
    EXPECT_TRUE(QFileInfo::exists(FFolder + QStringLiteral("lokaal.rtf")));
    // Neither a checksum nor an outside id may be written, since a checksum alone would already
    // make the list say "In Map" for a document the store does not have.
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT"), QStringLiteral("DOCUMENTID = 171 AND MD5CHECKSUM IS NULL AND "
                                                               "EXTERNID IS NULL")),
              1);
    EXPECT_EQ(StatusOf(QStringLiteral("lokaal.rtf")), QStringLiteral("Lokaal"));
}

TEST_P(DocumentenLijstFrameTest, StandInUploadDeletesTheCheckedCopy)
{
    SetDocumentStoreFactory([this](TmodDataParent&, int) {
        return std::make_unique<TFolderDocumentStore>(FDir.path() + QStringLiteral("/store"), false);
    });
    AddDoc(175, QStringLiteral("upload.rtf"), "inhoud");
    Open();
    ClickRow(QStringLiteral("upload.rtf"));
    Click("cmdDocVergrendelen");
    // After a good upload the store holds the document, so the local file goes and the row keeps
    // the outside id to fetch it by.
    EXPECT_FALSE(QFileInfo::exists(FFolder + QStringLiteral("upload.rtf")));
    EXPECT_EQ(Text(QStringLiteral("SELECT EXTERNID FROM DOCUMENT WHERE DOCUMENTID = 175")),
              QStringLiteral("map-175"));
    EXPECT_EQ(StatusOf(QStringLiteral("upload.rtf")), QStringLiteral("In Map"));
    // Opening fetches it back from the store.
    const QRect r = List()->visualItemRect(Row(QStringLiteral("upload.rtf")));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(FOpened.size(), 1);
    // The local file was deleted by the upload, so the same content at the opened path can only
    // have come from the store's Fetch.
    QFile back(FOpened[0]);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("inhoud"));
    // Closed before Finalize has to delete the file, because Windows does not remove a file that
    // is still open.
    back.close();
    // Closing removes the unchanged fetched copy, never a file locked without the store.
    AddDoc(176, QStringLiteral("alleenhier.rtf"), "eigen", QStringLiteral("file"));
    // Both rows have a checksum and both files are unchanged. The difference is the outside id:
    // 175 can be fetched again, while 176 has no copy elsewhere and must stay.
    FFrame->Finalize();
    EXPECT_FALSE(QFileInfo::exists(FFolder + QStringLiteral("upload.rtf")));
    EXPECT_TRUE(QFileInfo::exists(FFolder + QStringLiteral("alleenhier.rtf")));
}

TEST_P(DocumentenLijstFrameTest, HistoryRowsTealAndRestored)
{
    // Must be the same number as the GES_BEDRIJFID and GES_BEDRIJFNR written below; the list finds
    // the history rows through it.
    const int ges = 77;
    Db().ExecuteSQLStatement(
        QStringLiteral("INSERT INTO GES_BEDRIJF (GES_BEDRIJFID, BEDRIJFNR, NAAM) VALUES (77, 1, "
                       "'Caf\u00e9 De Hoek')"));
    Db().ExecuteSQLStatement(QStringLiteral(
        "INSERT INTO GES_DOCUMENT (GES_DOCUMENTID, GES_BEDRIJFNR, PRODUKTTYPENR, DOCUMENTNUMMER, "
        "NAAM, BESCHRIJVING, PAD, DATUM) VALUES (501, 77, 1, 'G-1', 'oud.rtf', 'Uit het archief', "
        "'oud.rtf', NULL)"));
    Db().CommitRetaining();
    QFile f(FFolder + QStringLiteral("oud.rtf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Open(3, ges, false);
    Grab("documentenlijst-historie");
    ASSERT_NE(Row(QStringLiteral("oud.rtf")), nullptr);
    // History rows are drawn in teal, which sets them apart from the current documents.
    EXPECT_EQ(Row(QStringLiteral("oud.rtf"))->foreground(1).color(), QColor(0, 128, 128));
    EXPECT_EQ(Row(QStringLiteral("oud.rtf"))->text(3), QStringLiteral("onbekend"));
    EXPECT_EQ(FFrame->DocumentOf(Row(QStringLiteral("oud.rtf")))->ProcesNr(), -1);
    EXPECT_FALSE(FFrame->findChild<QWidget*>(QStringLiteral("pnlDocumenten"))->isVisible());
    // Restore through the list's own menu.
    ClickRow(QStringLiteral("oud.rtf"));
    Ui().ClearMessages();
    // The context menu runs its own event loop and holds up the emit below until it closes, so the
    // answer is queued beforehand and runs inside that loop. Closing the menu at the end lets the
    // emit return.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("Document terugzetten"))
                a->trigger();
        menu->close();
    });
    // The signal is sent directly with a point inside the row, which spares the test a right click
    // that differs per platform.
    emit List()->customContextMenuRequested(List()->visualItemRect(Row(QStringLiteral("oud.rtf"))).center());
    ASSERT_FALSE(Ui().Messages().isEmpty());
    EXPECT_TRUE(Ui().Messages().first().contains(
        QStringLiteral("Weet u zeker dat u het document 'oud.rtf' wilt terugzetten?")));
    // Restoring moves the row: it leaves GES_DOCUMENT and appears in DOCUMENT for the subject.
    // Number and missing date come along, and STAPNR becomes 1.
    EXPECT_EQ(Count(QStringLiteral("GES_DOCUMENT"), QStringLiteral("GES_DOCUMENTID = 501")), 0);
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT"),
                    QStringLiteral("SUBJECTNR = 1 AND NAAM = 'oud.rtf' AND STAPNR = 1 AND "
                                   "DOCUMENTNUMMER = 'G-1' AND DATUM IS NULL")),
              1);
    // The list still shows the history, so the restored document is no longer in it.
    EXPECT_EQ(Row(QStringLiteral("oud.rtf")), nullptr);
}

TEST_P(DocumentenLijstFrameTest, OpenZaakBuildsTheAddressWithTheKeyEncoded)
{
    // The third argument makes OpensCases true; the button for opening the case is expected to be
    // visible with such a store.
    SetDocumentStoreFactory([this](TmodDataParent&, int) {
        return std::make_unique<TFolderDocumentStore>(FDir.path() + QStringLiteral("/store"), false, true);
    });
    QList<QUrl> opened;
    SetDocumentOpener([&](const QUrl& Url) {
        opened << Url;
        return true;
    });
    // The key holds a space, an ampersand and a slash, characters that would damage an address if
    // they were pasted in as they are.
    Exec(
        QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = 'ZK 1&2/3', BESLUITDD = NULL, PRODUKTTYPENR = 1 "
                       "WHERE ZAAKID = 1"));
    // Moves the other cases to product type 3, so that case 1 is the one left for the type the
    // list is opened with.
    Exec(QStringLiteral("UPDATE ZAAK SET PRODUKTTYPENR = 3 WHERE ZAAKID <> 1"));
    Db().CommitRetaining();
    Open();
    QPushButton* zaak = Button("cmdOpenZaak");
    ASSERT_TRUE(zaak->isVisible());
    EXPECT_EQ(zaak->toolTip(), QStringLiteral("Open zaak ZK 1&2/3 in DMS"));
    EXPECT_EQ(FFrame->ExternZaakNr(), QStringLiteral("ZK 1&2/3"));
    struct TCase {
        const char* Setting;
        const char* Message; // empty: opened
    } cases[] = {
        {"", "Instelling zsdms_externe_url_zaak niet gevonden of is leeg."},
        {"https://dms.example/zaak", "Instelling zsdms_externe_url_zaak moet \"{eZaakID}\" bevaten."},
        {"file:///etc/{eZaakID}", "Instelling zsdms_externe_url_zaak is geen geldig http- of https-adres."},
        {"https://dms.example/zaak?id={eZaakID}&x=1", ""},
    };
    // The list is not opened again between the cases, so the setting has to be read at the moment
    // of the click.
    for (const TCase& c : cases) {
        SetSetting(QStringLiteral("zsdms_externe_url_zaak"), QLatin1String(c.Setting));
        Db().CommitRetaining();
        Ui().ClearMessages();
        opened.clear();
        Click("cmdOpenZaak");
        if (*c.Message) {
            EXPECT_TRUE(opened.isEmpty()) << c.Setting;
            EXPECT_EQ(Ui().Messages().join(u'|'), QLatin1String(c.Message)) << c.Setting;
        } else {
            ASSERT_EQ(opened.size(), 1);
            // The space becomes %20, the ampersand %26 and the slash %2F. A bare ampersand would
            // end the id after "ZK 1" and turn "2/3" into a parameter of its own. The "&x=1" of
            // the setting stays, because only the key is encoded.
            EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
                      QStringLiteral("https://dms.example/zaak?id=ZK%201%262%2F3&x=1"));
            // Decoding the parameter gives back the whole key, so it was encoded exactly once.
            EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded),
                      QStringLiteral("ZK 1&2/3"));
        }
    }
    // Without a key the button stays off.
    Exec(QStringLiteral("UPDATE ZAAK SET EXTERNEZAAKSLEUTEL = NULL"));
    Db().CommitRetaining();
    FFrame->RefreshList();
    // The button pointer from before the refresh is still good: a refresh rebuilds the rows, not
    // the buttons.
    EXPECT_FALSE(zaak->isEnabled());
    EXPECT_EQ(zaak->toolTip(), QStringLiteral("Geen externe zaak gevonden"));
}

TEST_P(DocumentenLijstFrameTest, MaakBriefThroughTheTextProduction)
{
    QDir().mkpath(FDir.path() + QStringLiteral("/bron"));
    const QString sjabloon = FDir.path() + QStringLiteral("/bron/aanschrijving.rtf");
    QFile f(sjabloon);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1 [naam]}");
    f.close();
    SetSetting(QStringLiteral("bronbestanden"), FDir.path() + QStringLiteral("/bron"));
    Db().CommitRetaining();
    Open();
    TRecordingTekstProduktie form(*FData);
    FFrame->SetTekstProduktie(&form);
    // The click on the button does not return until the dialogs are closed, so the handler has to
    // be in place first. The same goes one level down: the file dialog's handler is set before OK
    // is clicked in the pick list.
    OnNextModal([&](QWidget& Pick) {
        auto* list = Pick.findChild<QListWidget*>(QStringLiteral("lbxOverzicht"));
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->count(), 1);
        list->setCurrentRow(0);
        OnNextModal([&](QWidget& Dialog) {
            auto* files = qobject_cast<QFileDialog*>(&Dialog);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(QFileInfo(files->directory().path()).canonicalFilePath(),
                      QFileInfo(FDir.path() + QStringLiteral("/bron")).canonicalFilePath());
            files->selectFile(sjabloon);
            // accept is protected in QFileDialog, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(files, "accept");
        });
        QTest::mouseClick(Pick.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    Click("cmdMaakBrief");
    EXPECT_EQ(form.Documents, QStringList{sjabloon});
    // The form must have received the process and the subject of the picked case before the
    // production was called.
    EXPECT_EQ(form.ProcesID(), fixture::ProcesLopend);
    EXPECT_EQ(form.SubjectID(), fixture::SubjectBedrijf);
}

TEST_P(DocumentenLijstFrameTest, AddThreeFilesAndOne)
{
    const QString bron = FDir.path() + QStringLiteral("/binnen");
    QDir().mkpath(bron);
    for (const char* name : {"a.rtf", "b.pdf", "c.txt", "d.rtf"}) {
        QFile f(bron + u'/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
    SetSetting(QStringLiteral("toevoegen_documenten"), bron);
    Db().CommitRetaining();
    Open();
    const int before = Count(QStringLiteral("DOCUMENT"), QStringLiteral("SUBJECTNR = 1"));
    // Fills in the add dialog as a user would: files, document type, other name, process and OK.
    // The OK click comes last because it closes the dialog.
    auto pick = [](QWidget& Dialog, const QStringList& Names, const QString& Type, const QString& Alt) {
        auto* files = Dialog.findChild<QListWidget*>(QStringLiteral("JvFileListBox1"));
        ASSERT_NE(files, nullptr);
        for (int i = 0; i < Names.size(); ++i) {
            const auto items = files->findItems(Names[i], Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            // The first file is a plain click and the next ones are clicked with Ctrl, otherwise
            // each click would replace the selection and one file would be left.
            QTest::mouseClick(files->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier,
                              files->visualItemRect(items[0]).center());
        }
        auto* types = Dialog.findChild<QComboBox*>(QStringLiteral("cbxDocTypes"));
        types->setCurrentIndex(types->findText(Type));
        if (!Alt.isEmpty()) {
            auto* alt = Dialog.findChild<QLineEdit*>(QStringLiteral("txtAltName"));
            alt->clear();
            QTest::keyClicks(alt, Alt);
        }
        auto* processen = Dialog.findChild<QComboBox*>(QStringLiteral("cbxProceslijst"));
        processen->setCurrentIndex(processen->findText(QStringLiteral("Vergunning Alcoholwet")));
        QTest::mouseClick(Dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    };
    OnNextModal([&](QWidget& D) {
        pick(D, {"a.rtf", "b.pdf", "c.txt"}, QStringLiteral("Bijlage"), QString());
    });
    Click("cmdAddDocument");
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT"), QStringLiteral("SUBJECTNR = 1")), before + 3);
    // The description is the type followed by the file name, so type "Bijlage" with a.rtf gives
    // "Bijlage a.rtf".
    for (const char* d : {"Bijlage a.rtf", "Bijlage b.pdf", "Bijlage c.txt"})
        EXPECT_EQ(Count(QStringLiteral("DOCUMENT"),
                        QStringLiteral("SUBJECTNR = 1 AND PROCESNR = 1 AND BESCHRIJVING = '%1'")
                            .arg(QLatin1String(d))),
                  1)
            << d;
    // The folder the files came from is remembered on the data module.
    EXPECT_EQ(FData->LastSelectedDirectory(), bron);
    OnNextModal(
        [&](QWidget& D) { pick(D, {"d.rtf"}, QStringLiteral("Advies"), QStringLiteral("Advies politie")); });
    Click("cmdAddDocument");
    // The other name takes the place of the file name and the type still goes in front, hence
    // "Advies" twice.
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT"), QStringLiteral("BESCHRIJVING = 'Advies Advies politie'")), 1);
    // The copies sit in the subject folder and the list shows them.
    EXPECT_EQ(List()->topLevelItemCount(), 4);
    for (int i = 0; i < List()->topLevelItemCount(); ++i)
        EXPECT_EQ(List()->topLevelItem(i)->text(4), QStringLiteral("OK"))
            << List()->topLevelItem(i)->text(5).toStdString();
    EXPECT_TRUE(QFileInfo::exists(bron + QStringLiteral("/a.rtf"))); // not cut without the setting
}

// "Stuur mail": the running case picked, the mail window on an empty text, the sent mail
// registered under the case's process with the mail's subject line; nothing when it stayed unsent.
TEST_P(DocumentenLijstFrameTest, SendMailRegistersTheSentMail)
{
    QList<TSentMail> sent;
    // Captured by reference in the factory, so turning it off later reaches the next window
    // without a new factory.
    bool send = true;
    SetMailVensterFactory(
        [&](TmodDataParent&, int) { return std::make_unique<TRecordingMailVenster>(sent, send); });
    // The handler answers one dialog, so it has to be set again before each click that brings up
    // the pick list.
    auto pickCase = [] {
        OnNextModal([](QWidget& Pick) {
            auto* list = Pick.findChild<QListWidget*>(QStringLiteral("lbxOverzicht"));
            ASSERT_NE(list, nullptr);
            ASSERT_GE(list->count(), 1);
            list->setCurrentRow(0);
            QTest::mouseClick(Pick.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        });
    };
    Open();
    const int before = Count(QStringLiteral("DOCUMENT"), QStringLiteral("SUBJECTNR = 1"));
    pickCase();
    Click("cmdSendMail");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].SubjectID, fixture::SubjectBedrijf);
    EXPECT_EQ(sent[0].ZaakID, fixture::ZaakLopend);
    EXPECT_EQ(sent[0].NietVerzonden, 1);
    EXPECT_TRUE(sent[0].Text.isEmpty());
    // The window gets a working name in the subject folder. The registered file may carry
    // something extra before its suffix, which is why the row is matched with 'doclistmail%.msg'.
    EXPECT_EQ(QFileInfo(sent[0].Target).fileName(), QStringLiteral("doclistmail.msg"));
    EXPECT_EQ(QFileInfo(QFileInfo(sent[0].Target).path()).canonicalFilePath(),
              QFileInfo(FFolder).canonicalFilePath());
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT"), QStringLiteral("SUBJECTNR = 1")), before + 1);
    EXPECT_EQ(
        Count(QStringLiteral("DOCUMENT"),
              QStringLiteral("SUBJECTNR = 1 AND PROCESNR = 1 AND PRODUKTTYPENR = 1 AND "
                             "BESCHRIJVING = 'Vraag over uw aanvraag' AND PAD LIKE 'doclistmail%.msg'")),
        1);
    const QString pad =
        Text(QStringLiteral("SELECT PAD FROM DOCUMENT WHERE BESCHRIJVING = 'Vraag over uw aanvraag'"));
    EXPECT_TRUE(QFileInfo::exists(FFolder + pad));
    // Exactly one file with that start may remain, and it is the one the row points to; a working
    // copy left behind would make the list longer.
    EXPECT_EQ(QDir(FFolder).entryList({QStringLiteral("doclistmail*")}, QDir::Files), QStringList{pad});

    // With SMTP named the mail is a ".txt"; a mail left unsent registers nothing.
    SetSetting(QStringLiteral("usesmtp"), QStringLiteral("ja"));
    Db().CommitRetaining();
    send = false;
    pickCase();
    Click("cmdSendMail");
    // The recorder also notes a mail that stays unsent, so two records here go together with an
    // unchanged number of documents.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(QFileInfo(sent[1].Target).suffix(), QStringLiteral("txt"));
    EXPECT_EQ(Count(QStringLiteral("DOCUMENT"), QStringLiteral("SUBJECTNR = 1")), before + 1);
    // A cancelled pick shows no mail window.
    OnNextModal([](QWidget& Pick) { QMetaObject::invokeMethod(&Pick, "reject"); });
    Click("cmdSendMail");
    EXPECT_EQ(sent.size(), 2);
}

// An unsent mail opens in the mail window with its own text, in either encoding the window
// writes; once sent it takes its document's place and the list no longer says "niet verzonden".
TEST_P(DocumentenLijstFrameTest, OpeningAnUnsentMailSendsItAgain)
{
    QList<TSentMail> sent;
    SetMailVensterFactory(
        [&](TmodDataParent&, int) { return std::make_unique<TRecordingMailVenster>(sent, true); });
    // The accented letter exists in Windows-1252, so this text can be written in that encoding,
    // without a mark at the front.
    const QString win1252Text =
        QStringLiteral("To: info@cafe.nl\r\nSubject: Caf\u00e9 De Hoek\r\n\r\nGeachte heer,");
    // These Polish letters do not all exist in Windows-1252, so this text is written as UTF-8 with
    // a byte order mark at the front; the reader can tell the two apart by it.
    const QString utf8Text =
        QStringLiteral("To: info@cafe.nl\r\nSubject: \u0141\u00f3d\u017a\r\n\r\nDzie\u0144 dobry");
    struct TCase {
        const char* Name;
        QString Text;
        QByteArray Bytes;
    } cases[] = {{"advies.msg", win1252Text, Win1252Encode(win1252Text)},
                 {"rappel.msg", utf8Text, QByteArray("\xEF\xBB\xBF") + utf8Text.toUtf8()}};
    int id = 301;
    for (const TCase& c : cases) {
        AddDoc(id, QLatin1String(c.Name), "oud");
        // AddDoc does not set the case, and the mail window must be given it again when the mail
        // is reopened. The id moves on here, after both uses.
        Exec(QStringLiteral("UPDATE DOCUMENT SET ZAAKNR = 1 WHERE DOCUMENTID = %1").arg(id++));
        QFile f(FFolder + QFileInfo(QLatin1String(c.Name)).completeBaseName() + QStringLiteral(".qormail"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.Bytes);
    }
    Db().CommitRetaining();
    Open();
    for (const TCase& c : cases) {
        ASSERT_EQ(StatusOf(QLatin1String(c.Name)), QStringLiteral("niet verzonden"));
        const QRect r = List()->visualItemRect(Row(QLatin1String(c.Name)));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_FALSE(sent.isEmpty()) << c.Name;
        // The text must come back exactly, without the byte order mark and with its line ends,
        // whichever encoding it was stored in.
        EXPECT_EQ(sent.last().Text, c.Text) << c.Name;
        EXPECT_EQ(sent.last().NietVerzonden, 1);
        EXPECT_EQ(sent.last().ZaakID, fixture::ZaakLopend);
        EXPECT_EQ(QFileInfo(sent.last().Target).fileName(), QLatin1String(c.Name));
        // The recording window wrote the target and removed the .qormail file. This holds only if
        // the list looked at the files again after the send.
        EXPECT_NE(StatusOf(QLatin1String(c.Name)), QStringLiteral("niet verzonden")) << c.Name;
    }
    EXPECT_EQ(sent.size(), 2);
    EXPECT_TRUE(FOpened.isEmpty()); // never handed to the desktop
}

// A store that shows documents by link: the double click opens the store's web address; a link
// that is no web address opens nothing and says so.
TEST_P(DocumentenLijstFrameTest, LinkModeOpensTheStoresAddress)
{
    // The factory captures this variable by reference, so a new value counts for the store made at
    // the next Open.
    QString link = QStringLiteral("https://dms.example/document?id=");
    SetDocumentStoreFactory([&](TmodDataParent&, int) {
        return std::make_unique<TFolderDocumentStore>(FDir.path() + QStringLiteral("/store"), false, false,
                                                      link);
    });
    QList<QUrl> opened;
    SetDocumentOpener([&](const QUrl& Url) {
        opened << Url;
        return true;
    });
    // The row has a checksum and gets an outside id but no file, so the store is the one place the
    // document can be.
    AddDoc(311, QStringLiteral("besluit.pdf"), "%PDF", QStringLiteral("0cc175b9c0f1b6a831c399e269772661"),
           QDateTime(QDate(2024, 3, 5), QTime(10, 0)), 1, fixture::ProcesLopend, false);
    Exec(QStringLiteral("UPDATE DOCUMENT SET EXTERNID = 'dms-311' WHERE DOCUMENTID = 311"));
    Db().CommitRetaining();
    Open();
    ASSERT_EQ(StatusOf(QStringLiteral("besluit.pdf")), QStringLiteral("In Map"));
    const QRect r = List()->visualItemRect(Row(QStringLiteral("besluit.pdf")));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("https://dms.example/document?id=dms-311"));
    EXPECT_TRUE(FOpened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(FFolder + QStringLiteral("besluit.pdf"))); // nothing fetched

    link = QStringLiteral("file:///etc/");
    Open();
    Ui().ClearMessages();
    const QRect e = List()->visualItemRect(Row(QStringLiteral("besluit.pdf")));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, e.center());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, e.center());
    // Still the one address from the first half: the second link was refused before the opener was
    // called.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(Ui().Messages().join(u'|'),
              QStringLiteral(
                  "De koppeling file:///etc/dms-311 van het document is geen geldig http- of https-adres."));
}

// A row whose id reads -1 stops each action on it with the action's name; nothing changes.
TEST_P(DocumentenLijstFrameTest, DocumentIdMinusOneIsRefused)
{
    // The id lies outside the normal range on purpose; the row is listed and can be selected like
    // the others.
    AddDoc(-1, QStringLiteral("vreemd.rtf"), "{\\rtf1 x}");
    Open();
    // The button has to be enabled to reach the check behind it, so the release case first needs a
    // document that counts as locked, while the other two need one that does not.
    struct TCase {
        const char* Md5; // empty: not locked
        const char* Button;
        const char* Action;
    } cases[] = {{"", "cmdRemoveDocument", "cmdRemoveDocumentClick"},
                 {"", "cmdDocVergrendelen", "VergrendelDocument"},
                 {"file", "cmdDocVrijgeven", "GeefDocumentVrij"}};
    for (const TCase& c : cases) {
        const QString md5 = *c.Md5 ? FData->GetMD5(FFolder + QStringLiteral("vreemd.rtf")) : QString();
        Db().ExecuteSQLStatement(QStringLiteral("UPDATE DOCUMENT SET MD5CHECKSUM = :m WHERE DOCUMENTID = -1"),
                                 {{QStringLiteral("m"), md5.isEmpty() ? QVariant() : QVariant(md5)}});
        Db().CommitRetaining();
        FFrame->RefreshList();
        ClickRow(QStringLiteral("vreemd.rtf"));
        Ui().ClearMessages();
        Click(c.Button);
        EXPECT_EQ(Ui().Messages().join(u'|'),
                  QStringLiteral("Error in TsfmDocumentenLijst.%1: ID van document lijkt -1, dat kan niet...")
                      .arg(QLatin1String(c.Action)))
            << c.Button;
        // For each action three things are checked: the row is still there, its checksum is as set
        // above and the file is still writable. The refusal must therefore come before the first
        // change.
        EXPECT_EQ(Count(QStringLiteral("DOCUMENT"), QStringLiteral("DOCUMENTID = -1")), 1) << c.Button;
        EXPECT_EQ(Text(QStringLiteral("SELECT MD5CHECKSUM FROM DOCUMENT WHERE DOCUMENTID = -1")), md5)
            << c.Button;
        EXPECT_TRUE(QFileInfo(FFolder + QStringLiteral("vreemd.rtf")).isWritable()) << c.Button;
    }
}

DOMAIN_SUITE(DocumentenLijstFrameTest);

} // namespace
