/*
 * Reads a message file the user chooses and passes its text to the coupling. Both buttons get the
 * decoded text from KiesBestand; a location file then goes to UpdateSubjectBedrijf with the form's
 * subject, a case file to UpdateSquitSubjectFromSquit with the key found in the text. The clicks
 * run inside a wrapper that shows exceptions, so the methods behind them can simply throw.
 */
#include "desk/couplings/screens/fmSquitXOManualMode.h"

#include "common/Exception.h"
#include "common/controls/uWaitCursor.h"
#include "common/qorlib.h"
#include "common/uLog.h"
#include "desk/couplings/clients/dmSquitXOClientKoppeling.h"
#include "desk/couplings/clients/uSxoXml.h"
#include "domain/dmDataParent.h"
#include "ui_fmSquitXOManualMode.h"

#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QStringDecoder>

QString LeesSquitXOBestand(const QString& Bestand)
{
    QByteArray data;
    {
        // The inner block limits the wait cursor and the open file to the reading itself, also
        // when the throw leaves it early.
        TWaitCursor wacht;
        QFile file(Bestand);
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(Format(QStringLiteral("Kan bestand '%s' niet lezen."), Bestand));
        data = file.readAll();
    }
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(data);
    QStringDecoder decoder(bom.value_or(QStringConverter::Utf8));
    QString text = decoder.decode(data);
    // Removes a mark the decoder may have left in, so that the text begins with the XML itself.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

int SxoSleutelUitBestand(const QString& Tekst)
{
    const TXmlDocPtr doc = sxoxml::ParseSxo(Tekst);
    // The node found belongs to doc, which therefore has to live until its text is read. A key
    // element with the text 123 gives 123; -1 is handed in as the value for when there is no
    // number.
    return sxoxml::TekstAlsGetal(YolNodeText(sxoxml::Overal(doc.get(), QStringLiteral("sxoSleutel"))), -1);
}

TfrmSquitXOManualMode::TfrmSquitXOManualMode(QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmSquitXOManualMode>())
{
    ui->setupUi(this);
    NieuwOpenDialog();
    // The coupling's errors are shown and the form stays open.
    const auto guarded = [this](void (TfrmSquitXOManualMode::*Click)()) {
        // The inner lambda copies the member pointer because it is called long after the
        // constructor has ended. It catches everything, since an exception must not escape from a
        // slot into Qt's event loop.
        return [this, Click] {
            try {
                (this->*Click)();
            } catch (...) {
                ApplicationHandleException();
            }
        };
    };
    connect(ui->cmdVerwerkLocDBestand, &QPushButton::clicked, this,
            guarded(&TfrmSquitXOManualMode::cmdVerwerkLocDBestandClick));
    connect(ui->cmdVerwerkZaakBestand, &QPushButton::clicked, this,
            guarded(&TfrmSquitXOManualMode::cmdVerwerkZaakBestandClick));
}

TfrmSquitXOManualMode::~TfrmSquitXOManualMode() = default;

void TfrmSquitXOManualMode::showEvent(QShowEvent* Event)
{
    FormShow();
    QDialog::showEvent(Event);
}

void TfrmSquitXOManualMode::FormShow()
{
    // Only the location dossier needs a subject; a case file can be processed without one.
    ui->cmdVerwerkLocDBestand->setEnabled(FSubjectID > 0);
    QString naam;
    // A failed lookup is shown and leaves the name empty, so the form still opens. This runs from
    // showEvent, which no exception may leave.
    try {
        if (FSubjectID > 0)
            naam = dmSquitXOClientKoppeling().Client().Data().GetSubjectNaam(FSubjectID);
    } catch (...) {
        ApplicationHandleException();
    }
    ui->lblSubjectName->setText(Format(QStringLiteral("Bedrijf: '%s'"), naam));
}

void TfrmSquitXOManualMode::NieuwOpenDialog()
{
    // The folder is taken from the old dialog before that is deleted, so the next choice starts
    // where the last one was made. The first time there is no dialog and Qt's own starting folder
    // applies.
    const QString map = FOpenDialog ? FOpenDialog->directory().absolutePath() : QString();
    delete FOpenDialog;
    FOpenDialog = new QFileDialog(this);
    FOpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    FOpenDialog->setDefaultSuffix(QStringLiteral("xml"));
    FOpenDialog->setNameFilters(
        {QStringLiteral("XML-bestanden (*.xml)"), QStringLiteral("Alle bestanden (*)")});
    FOpenDialog->setFileMode(QFileDialog::ExistingFile);
    FOpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    if (!map.isEmpty())
        FOpenDialog->setDirectory(map);
}

bool TfrmSquitXOManualMode::KiesBestand(QString& Tekst)
{
    // Each choice gets a dialog of its own: the file list keeps the last selection beside a
    // typed name.
    NieuwOpenDialog();
    // On cancel Tekst is left untouched and the callers stop at the false; a file that cannot be
    // read ends in an exception instead.
    if (FOpenDialog->exec() != QDialog::Accepted || FOpenDialog->selectedFiles().isEmpty())
        return false;
    Tekst = LeesSquitXOBestand(FOpenDialog->selectedFiles().first());
    return true;
}

void TfrmSquitXOManualMode::cmdVerwerkLocDBestandClick()
{
    Log().AddLog(ltDebug, QStringLiteral("TfrmSquitXOManualMode.cmdVerwerkLocDBestandClick"));
    // The button is disabled in this case, but the method is public and can be called without it.
    if (FSubjectID <= 0)
        return;
    QString tekst;
    if (!KiesBestand(tekst))
        return;
    dmSquitXOClientKoppeling().UpdateSubjectBedrijf(FSubjectID, tekst, false);
}

void TfrmSquitXOManualMode::cmdVerwerkZaakBestandClick()
{
    Log().AddLog(ltDebug, QStringLiteral("TfrmSquitXOManualMode.cmdVerwerkZaakBestandClick"));
    QString hoofdzaak;
    if (!KiesBestand(hoofdzaak))
        return;
    // A file that does not parse is refused before Squit XO is asked or anything is written.
    TXMLParseError fout;
    if (!sxoxml::ParseSxo(hoofdzaak, fout))
        throw Exception(
            Format(QStringLiteral("Het bestand is geen leesbaar zaakbericht (regel %d: %s); er is "
                                  "niets verwerkt."),
                   fout.Line, fout.Reason));
    // The text is parsed again for its key. A readable file without a key element passes the check
    // above and goes on with -1.
    const int sleutel = SxoSleutelUitBestand(hoofdzaak);
    TmodSquitXOClientKoppeling& sxo = dmSquitXOClientKoppeling();
    // Declared outside the try block, so it lives until the method ends and is still there when
    // the waiting window is closed, also after an error.
    TmodSquitXOCustomClientKoppeling::TUitwisseling uitwisseling(sxo.Client());
    QString deelzaak;
    try {
        sxo.Client().ToonWachten(QStringLiteral("Controle status zaak..."));
        sxo.UpdateSquitSubjectFromSquit(-1, sleutel, deelzaak, hoofdzaak);
        sxo.Client().SluitWachten();
    } catch (...) {
        // The window is closed before the exception travels on, because the wrapper then shows the
        // error and a waiting window that stays on top could cover it.
        sxo.Client().SluitWachten();
        throw;
    }
}

void ToonSquitXOManualMode(int SubjectID, QWidget* Parent)
{
    auto form = std::make_unique<TfrmSquitXOManualMode>(Parent);
    form->SetSubjectID(SubjectID);
    form->exec();
}
