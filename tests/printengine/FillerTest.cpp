// The template filler on small RTF texts: the four kinds of condition and their nesting,
// brace compensation, tables, loops and loop2 with their formats, the inserted pieces with
// both marker roles and font renumbering, the dry run, and values that must come out as text.
// Every produced RTF is checked for balanced groups.
#include "platform/uLibreOffice.h"
#include "tests/printengine/PrintEngineTestBase.h"

using namespace testsupport;

namespace {

const QString Onjuist = QStringLiteral("onjuiste waarde gevonden in tag!");

const char* const Personen =
    "<prints><personen>"
    "<persoon><naam>Jan</naam><datum>44561</datum><bedrag>12.5</bedrag><land>Nederland</land>"
    "<verandering>m*</verandering><kinderen><kind><voornaam>Anna</voornaam></kind>"
    "<kind><voornaam>Bob</voornaam></kind></kinderen></persoon>"
    "<persoon code=\"P2\"><naam>Piet</naam><datum>geen</datum><bedrag>1.2.3</bedrag><land>Belgi\u00eb</land>"
    "</persoon>"
    "<persoon><naam>Klaas</naam><bedrag>-3.456</bedrag></persoon>"
    "</personen><leeg><record/></leeg></prints>";

class PrintFillerTest : public PrintEngineTest {};
PRINTENGINE_SUITE(PrintFillerTest);

TEST_P(PrintFillerTest, ConditionsOfEveryKindAndTheirNesting)
{
    FControl->AddSignal(InternalSignalsProces, QStringLiteral("Uit_Job"));
    Exec(QStringLiteral("INSERT INTO SIGNAL (SIGNALID, PROCESNR, CODE) VALUES (900, %1, 'in_db')")
             .arg(fixture::ProcesLopend));
    Exec(QStringLiteral("INSERT INTO STADSDEEL (STADSDEELID, NAAM, CODE) VALUES (900, 'Noord', 'NOO')"));
    Exec(QStringLiteral(
             "UPDATE SUBJECT SET STADSDEELNR = 900, SUBJECTSOORT = 'Caf\u00e9 Zaak' WHERE SUBJECTID = %1")
             .arg(fixture::SubjectBedrijf));
    SetSetting(QStringLiteral("melding_ms_word_sluiten"), QStringLiteral("nee"));
    struct Case {
        const char* Body;
        const char* Expected;
    } cases[] = {
        // area settings, compared without regard to case of the value
        {"<if:instelling.melding_ms_word_sluiten>A</if:instelling.melding_ms_word_sluiten>B", "B"},
        {"<if:instelling.produceer_rtf>A</if:instelling.produceer_rtf>B", "AB"},
        // signals of the job file (the internal list) and of the database
        {"<if:uit_job>J</if:uit_job><if:in_db>D</if:in_db><if:onbekend>X</if:onbekend>.", "JD."},
        // district code and subject kind (blank as "_", letters above 127 as "?")
        {"<if:stadsdeel.noo>N</if:stadsdeel.noo><if:stadsdeel.zui>Z</if:stadsdeel.zui>", "N"},
        {"<if:subsoort.caf?_zaak>S</if:subsoort.caf?_zaak><if:nsubsoort.caf?_zaak>n</if:nsubsoort.caf?_zaak>"
         "<if:nsubsoort.horeca>H</if:nsubsoort.horeca>",
         "SH"},
        // nesting: the inner piece is resolved first, a piece goes as a whole
        {"<if:uit_job>1<if:onbekend>2</if:onbekend>3</if:uit_job>4", "134"},
        {"<if:onbekend>1<if:uit_job>2</if:uit_job>3</if:onbekend>4", "4"},
        // a removed piece that opens or closes a group leaves that brace behind
        {"<if:onbekend>{\\b vet</if:onbekend> tekst}", "{ tekst}"},
        {"{\\i <if:onbekend>x} y</if:onbekend>", "{\\i }"},
        // the same piece twice goes twice, in any case
        {"<if:onbekend>w</if:onbekend>-<IF:onbekend>w</IF:onbekend>", "-"},
        // tables: paired ones go, an unpaired start tag stays and filling goes on
        {"A<is:table>T</IS:TABLE>B", "AB"},
        {"<is:table>T", "T"},
        // a start tag without end tag is never tested
        {"<if:onbekend>blijft", "blijft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        EXPECT_EQ(FillBody(QString::fromUtf8(c.Body)), QString::fromUtf8(c.Expected));
    }
    EXPECT_EQ(FillError(QStringLiteral("x</if:zomaar>")),
              "Error in TTekstproductie.DeleteInvalidPiece: starttag 'zomaar' niet gevonden");
}

TEST_P(PrintFillerTest, LoopsInRecordOrderWithTheirFormats)
{
    SetPrintData(QString::fromUtf8(Personen));
    struct Case {
        const char* Body;
        const char* Expected;
    } cases[] = {
        {"<loop:01personen><loop:personen/naam>;</loop:01personen>", "Jan;Piet;Klaas;"},
        // day numbers as dates, dot numbers as "%6.2f", an attribute as a field
        {"<loop:xxpersonen><loop:personen/datum>|</loop:xxpersonen>", "31-12-2021|geen||"},
        {"<loop:01personen><loop:personen/bedrag>|</loop:01personen>", "12.50|1.2.3|-3.46|"},
        {"<loop:01personen><loop:personen/code>|</loop:01personen>", "|P2||"},
        {"<loop:01personen><loop:personen/verandering>|</loop:01personen>", "m\u00b2|||"},
        {"<LOOP:01personen><Loop:personen/naam>;</LOOP:01personen>", "Jan;Piet;Klaas;"},
        // no data: the loop goes with its tags
        {"A<loop:01leeg><loop:leeg/x>;</loop:01leeg>B", "AB"},
        {"A<loop:01nergens><loop:nergens/x>;</loop:01nergens>B", "AB"},
        // loop2 over the records below each record; none: its text goes
        {"<loop:01personen><loop:personen/naam>(<loop2:01kinderen><loop2:kinderen/voornaam>,</"
         "loop2:01kinderen>);"
         "</loop:01personen>",
         "Jan(Anna,Bob,);Piet();Klaas();"},
        // one "{" too many: it moves in front of the loop, and every copy stays balanced
        {"<loop:01personen>{\\b <loop:personen/naam>;</loop:01personen>}",
         "{ \\b Jan; \\b Piet; \\b Klaas;}"},
        {"{<loop:01personen>}<loop:personen/naam>;</loop:01personen>", "{}Jan;{}Piet;{}Klaas;{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        EXPECT_EQ(FillBody(QString::fromUtf8(c.Body)), QString::fromUtf8(c.Expected));
    }
    // Nederland disappears only when the base value of tekstproductie_verstop_land is "ja".
    const QString land = QStringLiteral("<loop:01personen><loop:personen/land>|</loop:01personen>");
    EXPECT_EQ(FillBody(land), "Nederland|Belgi\u00eb||");
    Exec(QStringLiteral("UPDATE INSTELLING SET WAARDE = 'ja' WHERE NAAM = 'tekstproductie_verstop_land'"));
    FFiller = std::make_unique<TTekstproductie>(Mod(), *FControl); // the value is read once per filler
    SetPrintData(QString::fromUtf8(Personen));
    EXPECT_EQ(FillBody(land), "|Belgi\u00eb||");
}

TEST_P(PrintFillerTest, AFieldUsedTwiceTakesTheNextRecordsValue)
{
    SetPrintData(QString::fromUtf8(Personen));
    const QString body = FillBody(
        QStringLiteral("<loop:01personen><loop:personen/naam>-<loop:personen/naam>;</loop:01personen>"));
    EXPECT_TRUE(body.startsWith(QStringLiteral("Jan-Piet;Klaas-"))) << body.toStdString();
    EXPECT_EQ(body.count(Onjuist), 3) << body.toStdString();
}

TEST_P(PrintFillerTest, LoopTagsWithoutPartnerFail)
{
    SetPrintData(QString::fromUtf8(Personen));
    EXPECT_EQ(FillError(QStringLiteral("<loop:01personen>x")),
              QStringLiteral("Start van loop ('<loop:') gevonden, maar eind ('</loop:') niet (") +
                  QStringLiteral("<loop:01personen>x\\par }").left(22));
    EXPECT_EQ(FillError(QStringLiteral("x</loop:01personen> <loop:01personen>")),
              QStringLiteral(
                  "Eind van loop ('</loop:') gevonden, maar start ('<loop:') niet (</loop:01personen> <lo"));
    EXPECT_EQ(FillError(QStringLiteral("x</loop:01personen>")),
              QStringLiteral(
                  "Eind van loop ('</loop:') gevonden, maar start ('<loop:') niet (</loop:01personen>\\par"));
    EXPECT_EQ(
        FillError(QStringLiteral("<loop:01personen><loop2:01kinderen>k</loop:01personen>")),
        QStringLiteral(
            "Start van loop ('<loop2:') gevonden, maar eind ('</loop2:') niet (<loop2:01kinderen>k</l"));
}

TEST_P(PrintFillerTest, ValuesComeOutAsText)
{
    const QString nasty = QStringLiteral("a\\b{c}<subject.plaats>\"\u00e9 \u03a9\U0001F600");
    const QString rtf =
        QStringLiteral("a\\\\b\\{c\\}\\'3csubject.plaats\\'3e\"\u00e9 \\u937?\\u-10179?\\u-8704?");
    // from the print data of a loop
    SetPrintData(QStringLiteral("<prints><r><x><v>") + XMLEscape(nasty) +
                 QStringLiteral("</v></x><x><v>regel1\nregel2</v></x></r></prints>"));
    EXPECT_EQ(FillBody(QStringLiteral("<loop:01r><loop:r/v>|</loop:01r>")),
              rtf + QStringLiteral("|regel1\\par regel2|"));
    // from the database through the tag translator
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE SUBJECT SET NAAM = :n WHERE SUBJECTID = :s"),
                             {{QStringLiteral("n"), nasty}, {QStringLiteral("s"), fixture::SubjectBedrijf}});
    Db().ExecuteSQLStatement(QStringLiteral("UPDATE BEDRIJF SET NAAM = :n WHERE BEDRIJFID = :s"),
                             {{QStringLiteral("n"), nasty}, {QStringLiteral("s"), fixture::Bedrijf}});
    EXPECT_EQ(FillBody(QStringLiteral("<subject.naam>|<lt>b<gt>")), rtf + QStringLiteral("|\\'3cb\\'3e"));
    // in a plain-text template values stay as they are, line feeds too
    SetPrintData(
        QStringLiteral("<prints><r><x><v>a\\b{c} \u00e9</v></x><x><v>regel1\nregel2</v></x></r></prints>"));
    const QString txt =
        FillText(QStringLiteral("Naam: <loop:01r><loop:r/v>;</loop:01r>"), QStringLiteral(".txt"));
    EXPECT_EQ(txt, QStringLiteral("Naam: a\\b{c} \u00e9;regel1\nregel2;"));
}

TEST_P(PrintFillerTest, HeaderFootersAndImports)
{
    WritePiece(QStringLiteral("footer.rtf"), RtfDoc(QStringLiteral("VOET")));
    WritePiece(QStringLiteral("footer2.rtf"), RtfDoc(QStringLiteral("VOET2")));
    WritePiece(QStringLiteral("header.rtf"), RtfDoc(QStringLiteral("KOP")));
    WritePiece(QStringLiteral("headersub.rtf"), RtfDoc(QStringLiteral("KOPSUB")));
    WritePiece(QStringLiteral("bijlage.rtf"), RtfDoc(QStringLiteral("BIJ<import:diep>")));
    WritePiece(QStringLiteral("diep.rtf"), RtfDoc(QStringLiteral("DIEP")));
    WritePiece(QStringLiteral("los.txt"), QStringLiteral("platte {tekst}\n"));
    // Two footer tags: the piece once, at the later tag.
    EXPECT_EQ(FillBody(QStringLiteral("A<footer>B<FOOTER>C")), "AB\\pard VOET\\par C");
    EXPECT_EQ(FillBody(QStringLiteral("<footer2>")), "\\pard VOET2\\par ");
    // Without a sub-person the header, even when headersub.rtf exists.
    EXPECT_EQ(FillBody(QStringLiteral("<header>x")), "\\pard KOP\\par x");
    FFiller->SetSubPersoonID(fixture::SubPersoon);
    EXPECT_EQ(FillBody(QStringLiteral("<header>x")), "\\pard KOPSUB\\par x");
    // Imports, also inside imports; a ".txt" piece goes in as it stands.
    EXPECT_EQ(FillBody(QStringLiteral("<import:bijlage>|<import:los.txt>")),
              "\\pard BIJ\\pard DIEP\\par \\par |platte \\{tekst\\}\\par ");
    EXPECT_EQ(FillText(QStringLiteral("Tekst: <import:los.txt>."), QStringLiteral(".txt")),
              "Tekst: platte {tekst}\n.");
    EXPECT_EQ(FillError(QStringLiteral("<import:ontbreekt>")), Bron() + "ontbreekt.doc niet gevonden");
    // A piece kept only as ".doc" is converted first; without LibreOffice that says so.
    WritePiece(QStringLiteral("woord.doc"), QStringLiteral("binary"));
    FFiller->SetLibreOffice(std::make_unique<TLibreOffice>(FDir.filePath(QStringLiteral("geen/soffice"))));
    EXPECT_TRUE(FillError(QStringLiteral("<import:woord>"))
                    .startsWith(QStringLiteral("LibreOffice is niet gevonden")));
    EXPECT_EQ(FillError(QStringLiteral("<footer3>")), Bron() + "footer3.doc niet gevonden");
    // A piece that imports itself stops with an error instead of growing without end.
    WritePiece(QStringLiteral("zelf.rtf"), RtfDoc(QStringLiteral("<import:zelf>")));
    EXPECT_FALSE(FillError(QStringLiteral("<import:zelf>")).isEmpty());
}

TEST_P(PrintFillerTest, MarkerPiecesTurnTheRolesAround)
{
    WritePiece(QStringLiteral("kader.rtf"), RtfDoc(QStringLiteral("KOP <doemaarhier> VOET")));
    EXPECT_EQ(FillBody(QStringLiteral("<import:kader>Inhoud")), "KOP \\pard Inhoud\\par  VOET");
    // trim: the formatting codes right after the import tag go, their group brace stays
    WritePiece(QStringLiteral("trim.rtf"), RtfDoc(QStringLiteral("KOP <doemaarhiertrim> VOET")));
    EXPECT_EQ(FillBody(QStringLiteral("<import:trim>{\\b Inhoud}")), "KOP \\pard {Inhoud}\\par  VOET");
}

TEST_P(PrintFillerTest, PieceFontsAreRenumberedToTheDocument)
{
    WritePiece(QStringLiteral("footer.rtf"), RtfDoc(QStringLiteral("{\\f2 x}{\\f20 y}\\f2\\fs20 z"), 2));
    EXPECT_EQ(FillBody(QStringLiteral("<footer>")), "\\pard {\\f0 x}{\\f20 y}\\f0\\fs20 z\\par ");
    // The frame's font wins when the piece is the frame.
    WritePiece(QStringLiteral("kader.rtf"), RtfDoc(QStringLiteral("<doemaarhier>"), 2));
    const QString out = FillText(RtfDoc(QStringLiteral("<import:kader>{\\f0 t}")));
    EXPECT_RTF_BALANCED(out);
    EXPECT_EQ(RtfBody(out), "\\pard {\\f2 t}\\par ");
}

TEST_P(PrintFillerTest, DryRunShowsPlaceholders)
{
    WritePiece(QStringLiteral("footer.rtf"), RtfDoc(QStringLiteral("<bedrijf.naam>")));
    const QString bron = Bron() + QStringLiteral("droog.rtf");
    WriteFile(bron, RtfDoc(QStringLiteral(
                        "A<if:x>B</if:x><subject.naam><lt><zomaar><loop:01r>L</loop:01r><footer>")));
    FFiller->SetBronDocument(bron);
    FFiller->SetDoelDocument(Doel() + QStringLiteral("droog_uit.doc"));
    ASSERT_TRUE(FFiller->GenerateDocumentDryRun(bron));
    const QString out = ReadFile(Doel() + QStringLiteral("droog_uit.rtf"));
    EXPECT_RTF_BALANCED(out);
    EXPECT_EQ(RtfBody(out),
              "A\\{\\{if:x\\}\\}B\\{\\{/if:x\\}\\}\\{\\{subject.naam\\}\\}<" + Onjuist +
                  "\\{\\{loop:01r\\}\\}L\\{\\{/loop:01r\\}\\}\\pard \\{\\{bedrijf.naam\\}\\}\\par ");
    // A failing dry run answers false.
    FFiller->SetBronDocument(Bron() + QStringLiteral("ontbreekt.rtf"));
    EXPECT_FALSE(FFiller->GenerateDocumentDryRun(FFiller->BronDocument()));
}

TEST_P(PrintFillerTest, BrokenTagsAndLinesAreRepaired)
{
    // A word processor's formatting inside a tag moves out behind it.
    EXPECT_EQ(FillBody(QStringLiteral("<subject.\\cf1 naam>")), "Caf\u00e9 De Hoek\\cf1 ");
    EXPECT_EQ(FillBody(QStringLiteral("<if:onbe}{kend>x</if:onbekend>y")), "y");
    EXPECT_EQ(FillBody(QStringLiteral("{\\b <subject.naam}>")), "{\\b Caf\u00e9 De Hoek}");
    // Lines broken by the writer are joined before the tags are read.
    const QString out = FillText(
        QStringLiteral("{\\rtf1\\ansi{\\stylesheet{\\s0\\f0 Normal;}}\\pard <subject.\r\nnaam>\\par }"));
    EXPECT_EQ(RtfBody(out), "Caf\u00e9 De Hoek");
    // A title property never starts a tag.
    const QString titled =
        FillText(QStringLiteral("{\\rtf1{\\info{\\title <subject.naam>}}\\pard <subject.naam>\\par }"));
    EXPECT_TRUE(titled.contains(QStringLiteral("{\\title subject.naam>}"))) << titled.toStdString();
    EXPECT_RTF_BALANCED(titled);
    // A missing template fails with its name.
    EXPECT_EQ(
        [&] {
            try {
                FFiller->Fill(Bron() + QStringLiteral("weg.rtf"), Doel() + QStringLiteral("weg.rtf"));
            } catch (const std::exception& e) {
                return MessageOf(e);
            }
            return QString();
        }(),
        "Kan brondocument '" + Bron() + "weg.rtf' niet vinden");
}

} // namespace
