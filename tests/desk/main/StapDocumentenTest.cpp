// The documents of a step as the frame hands them to the text production form: the records of
// the model's dataset, their names and multi-documents, a failing document that lets the next
// one follow, and the print data under the first row's name.
#include "QorEngine/model/uVarModel.h"
#include "QorEngine/model/uVarModelMethods.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/qorxmllib.h"
#include "desk/main/uStapDocumenten.h"

#include <gtest/gtest.h>

namespace {

// Keeps each recorded call as one text in Calls, in the order received, so a test can compare a
// whole run with a single list. ClearXMLInfo is left empty on purpose of the format: such a call
// leaves no entry and cannot fail a comparison.
class TRecordingProductie : public TStapTekstProductie {
public:
    QStringList Calls;
    // Document names that GenerateDocument refuses, compared with the whole name and with case.
    QStringList Fail;
    void ClearMultipleDoc() override { Calls << QStringLiteral("clear"); }
    void ClearXMLInfo() override {}
    void AddDocMultiple(const QString& Combined) override { Calls << QStringLiteral("multi ") + Combined; }
    void AddXMLInfo(xmlNodePtr Node, const QString& Graph) override
    {
        // Flattens two levels of the node: its children are the rows, their children the items. A
        // row ontvangst with an item stukken holding plattegrond becomes
        // "ontvangst.stukken=plattegrond".
        QStringList rows;
        for (xmlNodePtr row = Node->children; row; row = row->next)
            for (xmlNodePtr item = row->children; item; item = item->next)
                rows << QStringLiteral("%1.%2=%3")
                            .arg(QString::fromUtf8(reinterpret_cast<const char*>(row->name)),
                                 QString::fromUtf8(reinterpret_cast<const char*>(item->name)),
                                 GetXMLNodeText(item));
        Calls << QStringLiteral("print %1 %2").arg(Graph, rows.join(u' '));
    }
    void SetLinkDoc(xmlNodePtr Record) override
    {
        // A null record is written as "unlink", which makes the release of the link visible in the
        // order of calls.
        Calls << (Record ? QStringLiteral("link ") +
                               QString::fromUtf8(reinterpret_cast<const char*>(Record->name))
                         : QStringLiteral("unlink"));
    }
    void SetContext(const TStapDocumentContext& C) override
    {
        Calls << QStringLiteral("context %1 %2").arg(C.ProcesID).arg(C.StartedMRUFilename);
    }
    void GenerateDocument(const QString& Document) override
    {
        // Recorded before the throw below, so a failing document still shows up as made.
        Calls << QStringLiteral("make ") + Document;
        if (Fail.contains(Document))
            throw Exception(QStringLiteral("sjabloon ontbreekt"), Exception(QStringLiteral("geen bestand")));
    }
};

// A dataset of rows named Row with the node export; each row's values in the order of Names.
QString Dataset(const QString& Row, const QStringList& Names, const QList<QStringList>& Rows)
{
    TVarModel model;
    model.SetName(QStringLiteral("ds"));
    for (const QStringList& values : Rows) {
        model.AddGraph(Row, tsNormal, tvVisible, 0);
        model.AddNode(QStringLiteral("export"));
        // value(i) gives an empty string past the end of a row, so a row may be shorter than
        // Names: {"kapot"} gets an empty multidocname.
        for (qsizetype i = 0; i < Names.size(); ++i)
            model.AddData(Names[i], values.value(i));
    }
    return VarModelToString(&model, true);
}

TEST(StapDocumentenTest, EveryNamedRecordIsMadeAndAFailureLetsTheNextFollow)
{
    auto user = std::make_shared<THeadlessUserInteraction>();
    SetUserInteraction(user);
    TRecordingProductie p;
    p.Fail << QStringLiteral("kapot");
    TStapDocumentContext context;
    context.ProcesID = 7;
    context.StartedMRUFilename = QStringLiteral("demo_besluit");
    int commits = 0;
    // The three records each take another path: one that fails, one without a name, and one that
    // carries two combined names.
    ProduceDocuments(
        p,
        Dataset(QStringLiteral("brief"), {QStringLiteral("documentname"), QStringLiteral("multidocname")},
                {{QStringLiteral("kapot")},
                 {QString()},
                 {QStringLiteral("verlening:leidinggevenden"), QStringLiteral("bijlage:personen")}}),
        context, false, [&] { ++commits; });
    // The combined names reach AddDocMultiple whole, but GenerateDocument gets only the part
    // before the colon: "verlening:leidinggevenden" is made as "verlening". The failing document
    // is unlinked too, and clear and context are repeated before the next one, so nothing of the
    // first is carried over.
    EXPECT_EQ(p.Calls, QStringList({QStringLiteral("clear"), QStringLiteral("context 7 demo_besluit"),
                                    QStringLiteral("link brief"), QStringLiteral("make kapot"),
                                    QStringLiteral("unlink"),
                                    // the record without a name makes nothing
                                    QStringLiteral("clear"), QStringLiteral("context 7 demo_besluit"),
                                    QStringLiteral("multi verlening:leidinggevenden"),
                                    QStringLiteral("multi bijlage:personen"), QStringLiteral("link brief"),
                                    QStringLiteral("make verlening"), QStringLiteral("unlink")}));
    // Counts the commit callback over the whole run, so a commit added or dropped in the
    // production shows up here.
    EXPECT_EQ(commits, 4);
    const QStringList messages = user->Messages();
    // An ASSERT, because the checks below index into the list.
    ASSERT_EQ(messages.size(), 2) << messages.join(u'|').toStdString();
    EXPECT_TRUE(
        messages[0].startsWith(QStringLiteral("Foutmelding bij documentproductie: sjabloon ontbreekt")));
    // The text of the inner exception has to be in the same message as that of the outer one.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("geen bestand")));
    EXPECT_EQ(
        messages[1],
        QStringLiteral("Helaas kon het document niet gemaakt worden, het programma gaat desondanks door"));
    // The installed interaction outlives the test, so a fresh one keeps later messages out of this
    // test's object.
    SetUserInteraction(std::make_shared<THeadlessUserInteraction>());
}

TEST(StapDocumentenTest, PrintDataGoesUnderTheFirstRowsName)
{
    TRecordingProductie p;
    AddPrintData(p,
                 Dataset(QStringLiteral("ontvangst"), {QStringLiteral("stukken"), QStringLiteral("bedrijf")},
                         {{QStringLiteral("plattegrond"), QStringLiteral("Café De Hoek")}}));
    EXPECT_EQ(p.Calls, QStringList({QStringLiteral("print ontvangst ontvangst.stukken=plattegrond "
                                                   "ontvangst.bedrijf=Café De Hoek")}));
    p.Calls.clear();
    // Without a row there is no name to file the data under, so AddXMLInfo must not be called at
    // all.
    AddPrintData(p, QStringLiteral("<dataset name=\"leeg\"></dataset>"));
    EXPECT_TRUE(p.Calls.isEmpty()) << p.Calls.join(u'|').toStdString();
}

} // namespace
