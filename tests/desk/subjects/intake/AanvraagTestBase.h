// The base of the intake's tests: the domain fixture with the main data module, the start edges
// of every product the intake starts, and an intake model on it for the fixture's normal user.
#pragma once

#include "common/Clock.h"
#include "desk/subjects/intake/dmAanvraag.h"
#include "tests/desk/subjects/intake/AanvraagWorkflow.h"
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
        AanvraagWorkflow(Db());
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
