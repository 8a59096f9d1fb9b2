// The gallery of the shared controls and dialogs, for a person to look at them:
// without arguments a window that shows the controls and opens each dialog;
// with --png FOLDER each form is written as FOLDER/<name>.png (also offscreen).
#include "common/controls/QorDatePickerEdit.h"
#include "common/controls/QorEditPlus.h"
#include "common/controls/QorFilenameEdit.h"
#include "common/controls/QorIntegerEdit.h"
#include "common/controls/uEvenGeduldAub.h"
#include "common/controls/uFormUtil.h"
#include "common/controls/uInputControls.h"
#include "common/controls/uKiesItem.h"
#include "common/controls/uNumEdit.h"
#include "common/controls/uQorSelectFromList.h"
#include "common/controls/uQorShowMessage.h"
#include "common/controls/uQtUserInteraction.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Built before main starts, which is possible because strings need no application object.
const QStringList kLines = {QStringLiteral("Het document is aangemaakt."),
                            QStringLiteral("Het is opgeslagen in de map van de zaak."),
                            QStringLiteral("Controleer de gegevens voordat u het verstuurt.")};
const QStringList kItems = {QStringLiteral("Drank- en horecavergunning"),
                            QStringLiteral("Exploitatievergunning"), QStringLiteral("Terrasvergunning"),
                            QStringLiteral("Evenementenvergunning")};

// The controls, once enabled and once disabled.
QGroupBox* ControlsGroup(const QString& Title)
{
    // The fields are made without a parent; addRow passes them to the group box, which deletes
    // them with itself. The group box has no owner yet when it is returned, so the caller has to
    // place it in a layout or delete it.
    auto* group = new QGroupBox(Title);
    auto* form = new QFormLayout(group);
    auto* bedrag = new TQorNumEdit;
    bedrag->setObjectName(QStringLiteral("txtBedrag"));
    // The limit goes in before the value, so 125.5 is set with the maximum of 1000 already in
    // force.
    bedrag->SetMaxValue(1000);
    bedrag->SetValue(125.5);
    form->addRow(QStringLiteral("Bedrag"), bedrag);
    auto* aantal = new TQorIntegerEdit;
    aantal->SetValue(12);
    form->addRow(QStringLiteral("Aantal"), aantal);
    auto* exploitant = new TQorEditPlus;
    exploitant->SetText(QStringLiteral("Automatenhandel De Gouden Bel"));
    form->addRow(QStringLiteral("Exploitant"), exploitant);
    auto* pad = new TQorFilenameEdit;
    pad->SetText(QStringLiteral("/home/jovik/documenten/vergunning 2026-014.docx"));
    form->addRow(QStringLiteral("Bestandsnaam"), pad);
    auto* hercontrole = new TQorDatePickerEdit;
    hercontrole->SetChecked(true);
    hercontrole->SetDate(QDate(2027, 3, 1));
    form->addRow(QStringLiteral("Geplande hercontrole"), hercontrole);
    // Left as constructed, beside the ticked and dated field above, so that both states can be
    // compared.
    form->addRow(QStringLiteral("Geldig tot"), new TQorDatePickerEdit);
    return group;
}

// The page is returned without a parent: MakeForms takes it into a unique_ptr, ShowGallery into
// the layout of its window.
QWidget* ControlsPage()
{
    auto* page = new QWidget;
    page->setWindowTitle(QStringLiteral("Invoervelden"));
    page->setMinimumWidth(480);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(ControlsGroup(QStringLiteral("Invoer")));
    QGroupBox* disabled = ControlsGroup(QStringLiteral("Uitgeschakeld"));
    // Comes after the group has been filled, so that the fields to disable are already in it.
    DisableInputControls(disabled);
    layout->addWidget(disabled);
    return page;
}

// The name becomes the file name of the picture, so two forms with the same name would write to
// the same file. The form is owned here, which makes the struct movable but not copyable.
struct TGalleryForm {
    QString Name;
    std::unique_ptr<QWidget> Form;
};

// Fills each form with fixed example data without showing it. The order here is the order in which
// the pictures are written. The forms are added one by one with push_back because an initialiser
// list would have to copy them.
std::vector<TGalleryForm> MakeForms()
{
    std::vector<TGalleryForm> forms;
    forms.push_back({QStringLiteral("controls"), std::unique_ptr<QWidget>(ControlsPage())});

    auto message = std::make_unique<TfrmQorShowMessage>();
    message->SetContents(QStringLiteral("Information"), kLines);
    forms.push_back({QStringLiteral("showmessage"), std::move(message)});

    auto select = std::make_unique<TQorSelectFromList>();
    select->SetItems(kItems);
    select->SetMessageText(QStringLiteral("Kies de vergunning waarvoor het document bedoeld is."));
    select->Prepare(2, true);
    forms.push_back({QStringLiteral("selectfromlist"), std::move(select)});

    // The same dialog without a message text and with other arguments to Prepare, under its own
    // name so that both variants get a picture.
    auto plain = std::make_unique<TQorSelectFromList>();
    plain->SetItems(kItems);
    plain->Prepare(0, false);
    forms.push_back({QStringLiteral("selectfromlist-single"), std::move(plain)});

    auto kies = std::make_unique<TfrmKiesItem>();
    kies->SetItems(TStringList::FromQStringList(kItems));
    kies->SetItemType(QStringLiteral("document"));
    forms.push_back({QStringLiteral("kiesitem"), std::move(kies)});

    auto wait = std::make_unique<TfrmEvenGeduldAub>();
    // Fixed progress lines, since no job runs behind this form.
    wait->SetMemLine(0, QStringLiteral("Zaken ophalen... klaar"));
    wait->SetMemLine(1, QStringLiteral("Documenten maken: 12 van 40"));
    forms.push_back({QStringLiteral("evengeduld"), std::move(wait)});

    // The message dialogs are created but not executed, so writing the pictures does not wait for
    // an answer.
    forms.push_back(
        {QStringLiteral("question"), CreateMessageDlg(QStringLiteral("Wilt u de wijzigingen opslaan?"),
                                                      mtConfirmation, {mbYes, mbNo, mbCancel}, nullptr)});
    forms.push_back({QStringLiteral("retry"),
                     CreateMessageDlg(QStringLiteral("Het document is geopend in een ander programma."),
                                      mtWarning, {mbRetry, mbCancel}, nullptr)});
    forms.push_back(
        {QStringLiteral("error"),
         CreateMessageDlg(QStringLiteral("Het bestand kan niet worden gelezen."), mtError, {mbOK}, nullptr)});
    return forms;
}

// Goes on after a failed form, so one run reports on all of them; the exit code is 1 when at least
// one failed, else 0.
int WritePngs(const QString& Folder)
{
    // Makes missing parent folders too and accepts a folder that already exists.
    QDir().mkpath(Folder);
    int failures = 0;
    // The loop keeps the returned vector alive until its end, so the references to the forms stay
    // valid. For the folder "out" the first file is out/controls.png.
    for (TGalleryForm& form : MakeForms()) {
        const QString file = QDir(Folder).filePath(form.Name + QStringLiteral(".png"));
        const bool saved = SaveFormAsPng(*form.Form, file);
        // A grab has no title bar: the caption is printed beside the file.
        std::printf("%s %s  \"%s\"\n", saved ? "written" : "FAILED ", qPrintable(file),
                    qPrintable(form.Form->windowTitle()));
        failures += saved ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}

// The window: the controls, and a button per dialog that opens it as the programs do.
int ShowGallery()
{
    // Lives on the stack: exec() returns before the window is destroyed, and the page and buttons
    // go with it as its children.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Galerij van de schermonderdelen"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(ControlsPage());
    // The references are used only while this function runs. The connection keeps its own copy of
    // Open, and with the window as context it ends when the window does.
    const auto addButton = [&](const QString& Caption, std::function<void()> Open) {
        auto* button = new QPushButton(Caption);
        QObject::connect(button, &QPushButton::clicked, &window, Open);
        layout->addWidget(button);
    };
    addButton(QStringLiteral("Bericht"), [] { ShowInformation(kLines); });
    addButton(QStringLiteral("Kies uit een lijst"), [] {
        // Made anew at each click, so an earlier choice does not carry over. The item is used only
        // after mrOk.
        TQorSelectFromList select;
        select.SetItems(kItems);
        int index = 1;
        QString item;
        if (select.Select(index, item, true) == mrOk)
            UserInteraction().ShowMessage(item);
    });
    addButton(QStringLiteral("Kies er één"), [] {
        TfrmKiesItem kies;
        kies.SetItems(TStringList::FromQStringList(kItems));
        kies.SetItemType(QStringLiteral("document"));
        // The place has to be set before ShowModal, which returns only when the user has answered.
        PlaceFormAtMouse(kies);
        if (kies.ShowModal() == mrOk)
            UserInteraction().ShowMessage(kies.ItemString());
    });
    // The answer is dropped here and in the next button: only the look of the question matters.
    addButton(QStringLiteral("Vraag"),
              [] { UserInteraction().AskYesNo(QStringLiteral("Wilt u doorgaan?")); });
    addButton(QStringLiteral("Opnieuw proberen"),
              [] { UserInteraction().AskRetryCancel(QStringLiteral("Het document is in gebruik.")); });
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jovikgallery"));
    // Has to come before the first UserInteraction() call in the button handlers, and follows the
    // application object that widgets need.
    InstallQtUserInteraction();
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption png(QStringLiteral("png"),
                                 QStringLiteral("Schrijft elk scherm als PNG in de map."),
                                 QStringLiteral("map"));
    parser.addOption(png);
    // Ends the program itself after --help, an unknown option or --png without a folder, so the
    // next line sees only accepted options.
    parser.process(app);
    return parser.isSet(png) ? WritePngs(parser.value(png)) : ShowGallery();
}
