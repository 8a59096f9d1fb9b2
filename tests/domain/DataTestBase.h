// The base of the main data module's tests: the domain fixture with a TmodData on it,
// logged in as the fixture's normal user of department Afdeling, and small row writers.
#pragma once

#include "domain/dmData.h"
#include "tests/domain/DomainUserTestBase.h"

#include <set>

class DataTest : public DomainUserTest {
public:
    void SetUp() override
    {
        DomainUserTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        FData.reset(CreateDataModule<TmodData>(nullptr, &Db()));
        FData->SetGebruikernummer(testsupport::fixture::Medewerker);
        FData->SetAfdelingNR(testsupport::fixture::Afdeling);
    }
    void TearDown() override
    {
        FData.reset();
        DomainUserTest::TearDown();
    }
    TmodData& Data() { return *FData; }

    void AddSubject(int id, const QString& naam, int deleted = 0,
                    const QString& stadsdeel = QStringLiteral("NULL"))
    {
        Exec(QStringLiteral(
                 "INSERT INTO SUBJECT (SUBJECTID, NAAM, DELETED, GEBIEDNR, STADSDEELNR) VALUES (%1, '%2', "
                 "%3, 1, %4)")
                 .arg(id)
                 .arg(naam)
                 .arg(deleted)
                 .arg(stadsdeel));
    }
    void AddProces(int id, int subject, int produkttype, int gebruiker, int groep = 0)
    {
        Exec(QStringLiteral(
                 "INSERT INTO PROCES (PROCESID, SUBJECTNR, PRODUKTTYPENR, GEBRUIKERNR, GROEPNR, LOCKED_BY) "
                 "VALUES (%1, %2, %3, %4, %5, -1)")
                 .arg(id)
                 .arg(subject)
                 .arg(produkttype)
                 .arg(gebruiker)
                 .arg(groep));
    }
    // The subject ids a list query returns; the temporary tables are emptied afterwards, as
    // the main window does, and must then be empty.
    std::set<int> Open(const QString& sql)
    {
        std::set<int> ids;
        {
            TQueryHandle q = Db().OpenQuery(sql);
            for (q->First(); !q->Eof(); q->Next())
                ids.insert(q->FieldByName(QStringLiteral("SUBJECTID")).toInt());
        }
        Data().ClearGTTs();
        for (const char* gtt : {"gtt_nr1", "gtt_nr2", "gtt_nr3"})
            EXPECT_EQ(Int(QStringLiteral("select count(*) from %1").arg(QLatin1String(gtt))), 0) << gtt;
        return ids;
    }

    std::unique_ptr<TmodData> FData;
};
