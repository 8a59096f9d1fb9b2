// Extra information, notes and user-defined fields: chapters and items made when asked,
// values stored and cut, the remarks saved as typed (quotes, non-ASCII, blanks) and their
// failure that keeps the caller's work, and user-defined fields defined once, twice or never.
#include "common/Exception.h"
#include "common/qordblib.h"
#include "tests/domain/DomainUserTestBase.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

using namespace testsupport;

namespace {

// Checks the extra information, notes and user-defined fields of TmodDataParent by calling the
// module and then reading the tables directly. Many queries have no condition on the subject and
// so rely on the table holding only the rows of the test itself. The order of the steps matters: a
// later step often updates, finds or removes what an earlier one stored. Failures are read from
// the exceptions or from the messages that FUser records.
class ExtraInfoTest : public DomainUserTest {
protected:
    // Hides the base's Count to give the condition a default that matches each row, so a table can
    // be counted by its name alone.
    int Count(const QString& table, const QString& where = QStringLiteral("1 = 1"))
    {
        return Int(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where));
    }
    // Reads the stored note past the module, so that saving is checked apart from
    // GetBijzonderheden.
    QString Note(int subject)
    {
        return Text(QStringLiteral("SELECT AANTEKENING FROM AANTEKENING WHERE SUBJECTNR = %1").arg(subject));
    }
};
DOMAIN_SUITE(ExtraInfoTest);

TEST_P(ExtraInfoTest, ChaptersAndItemsAreMadeOnlyWhenAsked)
{
    // Expected values below are relative to these counts and highest numbers, so the fixture may
    // hold chapters and items of its own.
    const int chapters = Count("INFOCHAPTER"), items = Count("INFO");
    const int lastChapter = Int("SELECT MAX(VOLGNUMMER) FROM INFOCHAPTER", -1);
    const int lastItem = Int("SELECT MAX(VOLGNUMMER) FROM INFO", -1);
    // With both flags false a missing item gives -1, and neither the chapter nor the item is made.
    EXPECT_EQ(Mod().GetEIInfoID("Terras", "Overkapping", 1, false, false), -1);
    EXPECT_EQ(Count("INFOCHAPTER"), chapters);
    EXPECT_EQ(Count("INFO"), items);
    const int item = Mod().GetEIInfoID("Terras", "Overkapping", 1, false, true);
    // The last flag is false, so this can only find the chapter that the call before made along
    // with its item, here under another case.
    const int chapter = Mod().GetEIChapterID("TERRAS", 1, false);
    ASSERT_GT(chapter, 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT VOLGNUMMER FROM INFOCHAPTER WHERE INFOCHAPTERID = %1").arg(chapter)),
              lastChapter + 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT INFOCHAPTERNR FROM INFO WHERE INFOID = %1").arg(item)), chapter);
    // Although this call may make the item, it finds the existing one in spite of the other case.
    EXPECT_EQ(Mod().GetEIInfoID(chapter, "overkapping", false, true), item);
    // Chapters are per area; the order numbers run on over all areas.
    const int noord = Mod().GetEIChapterID("Terras", 2, true);
    EXPECT_NE(noord, chapter);
    EXPECT_EQ(Int(QStringLiteral("SELECT VOLGNUMMER FROM INFOCHAPTER WHERE INFOCHAPTERID = %1").arg(noord)),
              lastChapter + 2);
    const int tekst = Mod().InsertExtraInfoName("Opmerking", chapter, true);
    EXPECT_EQ(Int(QStringLiteral("SELECT WITHTEXT FROM INFO WHERE INFOID = %1").arg(tekst)), 1);
    // The item Overkapping took lastItem + 1, so this second new item gets lastItem + 2.
    EXPECT_EQ(Int(QStringLiteral("SELECT VOLGNUMMER FROM INFO WHERE INFOID = %1").arg(tekst)), lastItem + 2);
}

TEST_P(ExtraInfoTest, TheFirstChapterEverGetsNumberZero)
{
    // Items go first, because they refer to their chapter through INFOCHAPTERNR.
    Exec("DELETE FROM INFO");
    Exec("DELETE FROM INFOCHAPTER");
    const int chapter = Mod().InsertExtraInfoChapter("Eerste", 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT VOLGNUMMER FROM INFOCHAPTER WHERE INFOCHAPTERID = %1").arg(chapter)),
              0);
    const int item = Mod().InsertExtraInfoName("Eerste", chapter, false);
    // Items start counting at 0 as well, just like chapters.
    EXPECT_EQ(Int(QStringLiteral("SELECT VOLGNUMMER FROM INFO WHERE INFOID = %1").arg(item)), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT WITHTEXT FROM INFO WHERE INFOID = %1").arg(item)), 0);
}

TEST_P(ExtraInfoTest, ValuesAreStoredCutAndCleared)
{
    const int s = fixture::SubjectBedrijf;
    Mod().SetExtraInfo(s, "Terras", "Overkapping", true);
    // Setting the same value again must not add a second row.
    Mod().SetExtraInfo(s, "Terras", "Overkapping", true);
    EXPECT_EQ(Count("SUBJECTINFO"), 1);
    Mod().SetExtraInfo(s, "Terras", "Overkapping", false);
    EXPECT_EQ(Count("SUBJECTINFO"), 0);

    Mod().SetExtraInfo(s, "Terras", "Opmerking", QString(300, u'x'));
    // Of the 300 characters the first 255 are kept; a longer text is cut, not refused.
    EXPECT_EQ(Text("SELECT INFOTEXT FROM SUBJECTINFO"), QString(255, u'x'));
    Mod().SetExtraInfo(s, "Terras", "Opmerking", "l'été");
    // The query names no row, so it relies on the new text having replaced the old one instead of
    // standing beside it.
    EXPECT_EQ(Text("SELECT INFOTEXT FROM SUBJECTINFO"), QStringLiteral("l'été"));
    EXPECT_EQ(Int("SELECT WITHTEXT FROM INFO WHERE NAME = 'Opmerking'"), 1);
    // An empty text removes the row, as false does for an item without text.
    Mod().SetExtraInfo(s, "Terras", "Opmerking", "");
    EXPECT_EQ(Count("SUBJECTINFO"), 0);

    // Nothing is made for a subject that does not exist.
    const int items = Count("INFO");
    // The subject has to be checked before the chapter and the item are made, or both would be
    // left behind by the failed call.
    EXPECT_THROW(Mod().SetExtraInfo(999, "Nieuw", "Item", true), Exception);
    // The inner call only finds the existing item, so this tries the variant that takes an item id
    // with the same unknown subject.
    EXPECT_THROW(Mod().SetExtraInfo(999, Mod().GetEIInfoID("Terras", "Opmerking", 1, true, false), "x", true),
                 Exception);
    EXPECT_EQ(Count("INFO"), items);
    EXPECT_EQ(Count("INFOCHAPTER", "CHAPTER = 'Nieuw'"), 0);
    EXPECT_EQ(Count("SUBJECTINFO"), 0);
}

TEST_P(ExtraInfoTest, RemarksAreStoredAsTypedAndBlanksDeleteThem)
{
    const int s = fixture::SubjectBedrijf;
    for (const QString& text :
         {QStringLiteral("Eigenaar is O'Brien, zegt \"ja\""),
          QStringLiteral("Geen terras; café Ærø — straße 漢字"), QStringLiteral("regel 1\r\nregel 2")}) {
        SCOPED_TRACE(text.toStdString());
        // The same text is saved first with blanks around it and then without. Both saves must end
        // up in one note, also when the next text of the loop follows.
        ASSERT_TRUE(Mod().SaveBijzonderheden(s, QStringLiteral("  ") + text + QStringLiteral(" \n")));
        ASSERT_TRUE(Mod().SaveBijzonderheden(s, text));
        EXPECT_EQ(Count("AANTEKENING"), 1);
        EXPECT_EQ(Note(s), text);
        EXPECT_EQ(Mod().GetBijzonderheden(s), text);
    }
    // A note made by saving remarks gets the logged-in user as its owner.
    EXPECT_EQ(Text("SELECT EIGENAAR FROM AANTEKENING"), QStringLiteral("Medewerker"));
    // Text of nothing but blanks counts as empty: the note is deleted and the save still reports
    // success.
    EXPECT_TRUE(Mod().SaveBijzonderheden(s, " \t "));
    EXPECT_EQ(Count("AANTEKENING"), 0);
    EXPECT_TRUE(FUser->Messages().isEmpty());

    // A note named in capitals is the remarks note too: replaced, not joined by a second.
    Mod().InsertAantekening(s, EncodeDate(2024, 1, 1), "Iemand", "Bijzonderheden", "oud");
    EXPECT_EQ(Mod().GetBijzonderheden(s), QStringLiteral("oud"));
    ASSERT_TRUE(Mod().SaveBijzonderheden(s, "nieuw"));
    EXPECT_EQ(Count("AANTEKENING"), 1);
    EXPECT_EQ(Mod().GetBijzonderheden(s), QStringLiteral("nieuw"));
    // Replacing the text leaves the first owner in place; the logged-in user does not take the
    // note over.
    EXPECT_EQ(Text("SELECT EIGENAAR FROM AANTEKENING"), QStringLiteral("Iemand"));
}

TEST_P(ExtraInfoTest, TheLogGetsTheLengthOfTheRemarksNeverTheirText)
{
    TLog& log = Log();
    // The log is shared by the whole program, so its types and its file switch are kept here and
    // put back further on.
    const TLogTypes types = log.LogTypes();
    const bool toFile = log.LogToFile();
    QTemporaryDir folder;
    log.SetPath(folder.path());
    log.SetLogToFile(true);
    log.SetLogTypes({ltStandard, ltDebug, ltError, ltImportant});
    const QString secret = QStringLiteral("Diagnose: geheim-7731");
    EXPECT_TRUE(Mod().SaveBijzonderheden(fixture::SubjectBedrijf, secret));
    // A second save with another text takes the path of an existing note, which must keep the text
    // out of the log too.
    EXPECT_TRUE(Mod().SaveBijzonderheden(fixture::SubjectBedrijf, secret + QStringLiteral(" bis")));
    Mod().UpdateShadowField("PERSOON", "gastouderHuidigAantalKindplaatsen", secret, fixture::Persoon);
    // Writes out what is still waiting, since the file is read directly afterwards.
    EXPECT_TRUE(log.Flush());
    const QString written = QString::fromUtf8(ReadFileBytes(log.LogFile()));
    log.SetLogTypes(types);
    log.SetLogToFile(toFile);
    // Done before the checks and before the temporary folder is removed at the end of the test, so
    // later tests do not log to a folder that is gone.
    log.ResetPath();
    // The first text has 21 characters: 9 for the word with its colon, 1 space and 11 for the
    // rest.
    EXPECT_TRUE(written.contains(QStringLiteral("Saving bijzonderheden after makeup (21 tekens)")))
        << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("geheim-7731"))) << written.toStdString();
}

TEST_P(ExtraInfoTest, AFailedSaveReportsTheCauseAndKeepsTheCallersWork)
{
    // The caller's own, uncommitted change.
    Exec(QStringLiteral("UPDATE SUBJECT SET NAAM = 'Nog niet bewaard' WHERE SUBJECTID = 2"));
    EXPECT_FALSE(Mod().SaveBijzonderheden(999, "tekst"));
    // Stops here on another count, because the lines below read the first message by index.
    ASSERT_EQ(FUser->Messages().size(), 1);
    EXPECT_TRUE(FUser->Messages()[0].contains(QStringLiteral("Subject met id 999 niet gevonden.")))
        << FUser->Messages()[0].toStdString();
    EXPECT_FALSE(FUser->Messages()[0].contains(QStringLiteral("een andere gebruiker")));
    // Read over the same connection, the uncommitted name is still visible. A failed save that
    // rolled back the whole transaction would have lost it.
    EXPECT_EQ(Text("SELECT NAAM FROM SUBJECT WHERE SUBJECTID = 2"), QStringLiteral("Nog niet bewaard"));
    EXPECT_EQ(Count("AANTEKENING"), 0);
}

TEST_P(ExtraInfoTest, NotesByNameAndTheRemarksOfTheSubjectsOwnCompany)
{
    const int s = fixture::SubjectBedrijf;
    Mod().InsertAantekening(s, EncodeDate(2024, 1, 1), "Iemand", "Controle", "eerste");
    const int id = Int("SELECT AANTEKENINGID FROM AANTEKENING");
    EXPECT_EQ(Mod().GetAantekening(s, "CONTROLE"), QStringLiteral("eerste"));
    EXPECT_EQ(Mod().GetAantekening(s, "anders"), QString());
    // Updating a name that does not exist neither adds a note nor touches the one that is there.
    Mod().UpdateAantekening(s, "anders", "niets");
    EXPECT_EQ(Count("AANTEKENING"), 1);
    EXPECT_EQ(Mod().GetAantekening(s, "controle"), QStringLiteral("eerste"));
    SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 6, 1, 10, 30, 0, 0)));
    Mod().UpdateAantekening(s, "controle", "tweede");
    // The same id shows that the row was changed in place and not deleted and inserted again.
    EXPECT_EQ(Int("SELECT AANTEKENINGID FROM AANTEKENING"), id);
    EXPECT_EQ(Text("SELECT EIGENAAR FROM AANTEKENING"), QStringLiteral("Iemand"));
    // The name takes over the spelling of the update, while the owner stays.
    EXPECT_EQ(Text("SELECT NAAM FROM AANTEKENING"), QStringLiteral("controle"));
    EXPECT_EQ(Mod().GetAantekening(s, "Controle"), QStringLiteral("tweede"));
    {
        TQueryHandle q = Db().OpenQuery(QStringLiteral("SELECT DATUM FROM AANTEKENING"));
        // The margin is a part of a day, about a tenth of a second, for rounding in the stored
        // date.
        EXPECT_NEAR(GetFieldDateTime(q->CurrentRecord(), "DATUM"), EncodeDateTime(2024, 6, 1, 10, 30, 0, 0),
                    1e-6);
    }

    // Subject and company ids differ here: the remarks come from the subject's own company.
    const int subject = Mod().CreateSubject(1);
    // This company has the new subject's id as its own id but belongs to subject 1. A look-up that
    // mixed up the two numbers would return its text.
    Exec(QStringLiteral(
             "INSERT INTO BEDRIJF (BEDRIJFID, SUBJECTNR, BIJZONDERHEDEN) VALUES (%1, 1, 'van bedrijf 1')")
             .arg(subject));
    Exec(QStringLiteral("INSERT INTO BEDRIJF (BEDRIJFID, SUBJECTNR, BIJZONDERHEDEN) VALUES (40, %1, 'eigen')")
             .arg(subject));
    EXPECT_EQ(Mod().GetBijzonderheden(subject), QStringLiteral("eigen"));
    EXPECT_EQ(Mod().GetBijzonderheden(999), QString());
}

TEST_P(ExtraInfoTest, UserDefinedFieldsDefinedOnceTwiceOrNever)
{
    Exec(QStringLiteral("INSERT INTO SH_PERSOON (SH_PERSOONID, NAAM) VALUES (101, 'Kleur')"));
    Exec(QStringLiteral("INSERT INTO SH_PERSOON (SH_PERSOONID, NAAM) VALUES (102, 'dubbel')"));
    Exec(QStringLiteral("INSERT INTO SH_PERSOON (SH_PERSOONID, NAAM) VALUES (103, 'Dubbel')"));
    EXPECT_EQ(Mod().GetShadowFieldID("persoon", "KLEUR"), 101);
    Mod().UpdateShadowField("PERSOON", "kleur", "groen, 'licht'", fixture::Persoon);
    Mod().UpdateShadowField("PERSOON", "kleur", "blauw ü", fixture::Persoon);
    EXPECT_EQ(Count("SHV_PERSOON", "PERSOONNR = 1"), 1);
    EXPECT_EQ(Mod().GetShadowValue("Persoon", "Kleur", fixture::Persoon), QStringLiteral("blauw ü"));
    Mod().UpdateShadowField("PERSOON", "kleur", "", fixture::Persoon);
    // Unlike extra information, an emptied field keeps its row, with an empty value.
    EXPECT_EQ(Count("SHV_PERSOON", "PERSOONNR = 1"), 1);
    EXPECT_EQ(Mod().GetShadowValue("PERSOON", "Kleur", fixture::Persoon), QString());

    // Reading is mild where writing is strict: a name defined twice, here differing only in case,
    // or not at all reads as empty, while the update below throws.
    EXPECT_EQ(Mod().GetShadowValue("PERSOON", "dubbel", fixture::Persoon), QString());
    EXPECT_EQ(Mod().GetShadowValue("PERSOON", "onbekend", fixture::Persoon), QString());
    EXPECT_THROW(
        {
            try {
                Mod().UpdateShadowField("PERSOON", "dubbel", "x", fixture::Persoon);
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\" returns 2 values (should be 1).")))
                    << e.Message().toStdString();
                // Thrown on so that the outer check sees it; the inner catch is there only to test
                // the end of the message.
                throw;
            }
        },
        Exception);
    EXPECT_THROW(Mod().UpdateShadowField("PERSOON", "kleur", "x", 999), Exception);
    // The entity names tables: only the three known ones.
    EXPECT_THROW(Mod().GetShadowValue("PERSOON WHERE 1=1; --", "kleur", 1), EDatabaseError);
    // The failed updates added no row: the single one is still the emptied value from above.
    EXPECT_EQ(Count("SHV_PERSOON", "PERSOONNR = 1"), 1);

    Exec(QStringLiteral(
        "INSERT INTO SHV_PERSOON (SH_PERSOONNR, PERSOONNR, WAARDE) VALUES (101, 1, 'tweede')"));
    // Here the field is defined once but has two values for the person. Reading then throws and
    // does not pick one of them.
    EXPECT_THROW(Mod().GetShadowValue("PERSOON", "kleur", fixture::Persoon), Exception);
}

} // namespace
