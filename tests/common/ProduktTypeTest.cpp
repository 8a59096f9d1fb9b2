// Product types from edge codes: the prefix table with its order ("dh15" before
// "dh"), the by-law marker, the case-sensitive "edge_" and the assertion text.
#include "common/uLog.h"
#include "common/uProduktType.h"

#include <gtest/gtest.h>

TEST(ProduktType, NumbersAreTheStoredOrdinals)
{
    // Pins a sample of the numbers and the total. Inserting or removing a type in the middle
    // shifts the later ones, so that stored numbers would point to another type.
    EXPECT_EQ(kProduktTypeCount, 34);
    EXPECT_EQ(cpAbsolete, 11);
    EXPECT_EQ(cpBibob, 17);
    EXPECT_EQ(cpAPV, 20);
    EXPECT_EQ(cpNachtOntheffing, 27);
    EXPECT_EQ(cpBezwaarEnBeroep, 33);
}

TEST(ProduktType, EdgeCodes)
{
    // The code is what stands before the next "_" once "edge_" and the by-law marker are gone:
    // "edge_dh15_aanvraag" gives "dh15". With the marker the type is cpAPV whatever the code, so
    // "apv_vt_start" and "vt_x" share the code "vt" but differ in type.
    struct Case {
        QString edge;
        TCurrentProduktType type;
        QString code;
        bool apv;
    } cases[] = {
        {"edge_dh15_aanvraag", cpTapOntheffing, "dh15", false},
        {"edge_dh_aanvraag", cpDrankHoreca, "dh", false},
        {"edge_apv_ex_besluit", cpAPV, "ex", true},
        {"apv_vt_start", cpAPV, "vt", true},
        {"sxo_melding", cpDrankHoreca, "sxo", false},
        {"aw_x", cpAanwezigheid, "aw", false},
        {"edge_bb_x", cpBibob, "bb", false},
        {"bz_x", cpBijzonderheid, "bz", false},
        {"cv_x", cpExploitatieCoffeeshop, "cv", false},
        {"es_x", cpEscort, "es", false},
        {"ev_x", cpEvenementen, "ev", false},
        {"exploitatie_x", cpExploitatie, "exploitatie", false},
        {"gs_x", cpExploitatieGrowshop, "gs", false},
        {"hh_x", cpHandhaving, "hh", false},
        {"os_x", cpNachtOntheffing, "os", false},
        {"ov_x", cpOverigeVergunningen, "ov", false},
        {"si_x", cpSeksInrichting, "si", false},
        {"vov_x", cpVoetbalVergunning, "vov", false},
        {"vt_x", cpTerrasVergunning, "vt", false},
        {"vv_x", cpVoorlopigeVergunning, "vv", false},
        {"edge_ev_EDGE_x", cpEvenementen, "ev", false}, // every "edge_" goes, in any case
        {"edge_apv_APV_os_x", cpAPV, "os", true},
    };
    for (const Case& c : cases) {
        QString code;
        EXPECT_EQ(EdgeCodeToProduktType(c.edge, code), c.type) << c.edge.toStdString();
        EXPECT_EQ(code, c.code) << c.edge.toStdString();
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // it unwritten.
        bool apv = !c.apv;
        EXPECT_EQ(GetProcesTypeCode(c.edge, apv), c.code);
        EXPECT_EQ(apv, c.apv) << c.edge.toStdString();
        EXPECT_EQ(ProduktTypeOfEdgeCode(c.edge), c.type);
    }
}

TEST(ProduktType, UnknownCodesFailWithTheAssertion)
{
    struct Case {
        QString edge, code;
    } cases[] = {
        {"EDGE_ex_start", "EDGE"},  // "edge_" is only recognised in lower case at the start
        {"edge_DH_aanvraag", "DH"}, // prefixes are compared case-sensitively
        {"edge_dh", ""},            // no "_" after the code: no code at all
        {"xx_y", "xx"},
        {"", ""},
    };
    for (const Case& c : cases) {
        bool apv = true;
        EXPECT_EQ(GetProcesTypeCode(c.edge, apv), c.code);
        EXPECT_FALSE(apv);
        // Caught by hand to compare the text, which quotes the full edge code and not the derived
        // one. ADD_FAILURE does not stop the test, so the remaining cases still run.
        try {
            ProduktTypeOfEdgeCode(c.edge);
            ADD_FAILURE() << "no error for " << c.edge.toStdString();
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.Message(), "Geen produkttypenr gevonden bij edgecode " + c.edge + ".");
        }
    }
}

TEST(ProduktType, LogsTheDerivation)
{
    TLog& log = Log();
    // Log() is shared by the whole process, so the settings are saved here and put back at the
    // end.
    const TLogTypes kinds = log.LogTypes();
    const bool toFile = log.LogToFile();
    log.SetLogToFile(false);
    // The derivation is logged as a debug line. It shows the value of the out parameter, so it can
    // only be made after the code has been worked out.
    log.SetLogTypes({ltDebug});
    bool apv = false;
    GetProcesTypeCode("edge_apv_ex_besluit", apv);
    EXPECT_EQ(log.LastLogLine(), "GetProcesTypeCode(EdgeCode: edge_apv_ex_besluit; out IsApv: true): ex");
    log.SetLogTypes(kinds);
    log.SetLogToFile(toFile);
}
