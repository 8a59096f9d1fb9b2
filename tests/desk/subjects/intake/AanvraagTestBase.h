// The base of the intake's tests: the domain fixture with the main data module, the start edges
// of every product the intake starts, and an intake model on it for the fixture's normal user.
#pragma once

#include "common/Clock.h"
#include "desk/subjects/intake/dmAanvraag.h"
#include "tests/domain/DataTestBase.h"

#include <memory>
#include <ostream>

// Failures show texts as text.
inline void PrintTo(const QString& Text, std::ostream* Os)
{
    *Os << '"' << Text.toStdString() << '"';
}

class AanvraagTest : public DataTest {
public:
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetClock(std::make_shared<TFixedClock>(EncodeDateTime(2024, 3, 4, 9, 30, 0, 0)));
        // The start edges of the intake's workflows (with and without data entry, and the
        // managers' appendix), each from the fixture's first step.
        int edge = 100;
        for (const char* code : {"iadr1_0-1a",  "iadr1_1a-1b", "iadr2_0-1a",  "iadr2_1a-1b", "iaex1_0-1a",
                                 "iaex1_1a-1b", "iaau1_0-1a",  "iaau1_1a-1b", "iaa35_0-1a",  "iaev1_0-1a",
                                 "iavv1_0-1a",  "iavv1_1a-1b", "iavs1_0-1a",  "iavs1_1a-1b", "iaea1_0-1a",
                                 "iaea1_1a-1b", "iacv1_0-1a",  "iacv1_1a-1b", "bb1_0a-1a",   "iaov1_0-1a"})
            Exec(QStringLiteral(
                     "INSERT INTO EDGE (EDGEID, CODE, PROCESTYPENR, STARTSTEPNR, ENDSTEPNR, DEADLINE, "
                     "GROEP) VALUES (%1, '%2', 1, 1, 2, 14, 0)")
                     .arg(edge++)
                     .arg(QLatin1String(code)));
        // The medewerker may start every product.
        for (const char* recht :
             {"iadr", "iaex", "iaau", "iaa35", "iaev", "iavv", "iavs", "iaea", "iacv", "bb1", "iaov"})
            GeefRecht(QString::fromLatin1(recht));
        Exec(QStringLiteral("INSERT INTO WFROLEINSTANTIE (INSTANTIENR, WFROLENR) VALUES (2, 9)"));
        Exec(QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (5, 'Zuidoost', 'ZO')"));
        Exec(QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (6, 'Haven', 'HA')"));
        Exec(QStringLiteral("INSERT INTO SUBJECTSOORT (SUBJECTSOORTID, BESCHRIJVING) VALUES (7, 'horeca')"));
        Exec(QStringLiteral(
            "INSERT INTO SUBJECTSOORT (SUBJECTSOORTID, BESCHRIJVING) VALUES (8, 'slijterij')"));
        Db().CommitRetaining();
        FAanvraag = std::make_unique<TmodAanvraag>(Data());
    }
    void TearDown() override
    {
        FAanvraag.reset();
        DataTest::TearDown();
    }
    void GeefRecht(const QString& Code, int Gebruiker = testsupport::fixture::Medewerker)
    {
        Exec(QStringLiteral(
                 "INSERT INTO GEBRUIKERRECHTEN (GEBRUIKERNR, ONDERDEELNR, STATUS) VALUES (%1, '%2', 1)")
                 .arg(Gebruiker)
                 .arg(Code));
    }
    TmodAanvraag& A() { return *FAanvraag; }
    // A fresh intake for the subject, initialised as the form does it.
    TmodAanvraag& Nieuw(int SubjectID = -1, bool FrontOffice = false)
    {
        FAanvraag = std::make_unique<TmodAanvraag>(Data());
        FAanvraag->SubjectId = SubjectID;
        FAanvraag->NavRequestFrontOffice = FrontOffice;
        FAanvraag->Initialize();
        return *FAanvraag;
    }
    // A new company at an address with a name and the applicant filled in.
    void VulBedrijf(const QString& Naam, const QString& Straat, const QString& Nummer)
    {
        A().txtHandelsNaam.Text = Naam;
        A().txtStraatNaam.Text = Straat;
        A().txtStraatNummer.Text = Nummer;
        A().Refresh();
    }
    QString Tekst(const QString& sql) { return Db().GetText(sql); }
    // The first row's values joined with "|", NULL as "NULL".
    QString Rij(const QString& sql)
    {
        TQueryHandle q = Db().OpenQuery(sql);
        QStringList delen;
        if (q->IsEmpty())
            return QStringLiteral("(geen rij)");
        for (int i = 0; i < q->CurrentRecord()->count(); ++i)
            delen.append(q->Value(i).isNull() ? QStringLiteral("NULL") : q->Value(i).toString());
        return delen.join(u'|');
    }

    std::unique_ptr<TmodAanvraag> FAanvraag;
};

#define AANVRAAG_SUITE(Suite) DOMAIN_SUITE(Suite)
