// The company dossier's case page: the case overview lists the subject's cases.
#include "desk/main/fmZaakOverzicht.h"
#include "desk/subjects/fmDigDossier.h"
#include "tests/domain/DataTestBase.h"

#include <QTreeWidget>

using namespace testsupport;

namespace {

// Opens a company dossier on the fixture database, turns it to page 19 and reads the registration
// numbers from the case frame there.
class DossierZaakTest : public DataTest {};
DOMAIN_SUITE(DossierZaakTest);

TEST_P(DossierZaakTest, TheCasePageListsTheSubjectsCases)
{
    // The right goes in before the dossier is built, so it is in the table whenever the dossier
    // reads the rights.
    Exec(QStringLiteral(
             "INSERT INTO GEBRUIKERRECHTEN (GEBRUIKERNR, ONDERDEELNR, STATUS) VALUES (%1, 'bt19', 1)")
             .arg(fixture::Medewerker));
    TsfmBedrijfOverzicht dossier(Data(), TDossierGebruiker{fixture::Medewerker, false, false, 0});
    dossier.UpdateUI(fixture::SubjectBedrijf, fixture::Bedrijf);
    dossier.ShowPage(19);
    ASSERT_EQ(dossier.ActivePage(), 19);
    // The frame is found by its object name, so a rename makes this null and the assertion below
    // stops the test.
    auto* frame = dossier.findChild<TsfmZaakOverzicht*>(QStringLiteral("sfmZaakOverzicht1"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->SubjectID(), fixture::SubjectBedrijf);
    QStringList zaken;
    for (int i = 0; i < frame->lstvZaak().topLevelItemCount(); ++i)
        zaken << frame->lstvZaak().topLevelItem(i)->text(zkRegistratienummer);
    // The running case first, then the decided one.
    EXPECT_EQ(zaken, (QStringList{"DH-2024-001", "EX-2023-007"}));
}

} // namespace
