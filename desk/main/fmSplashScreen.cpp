// The splash screen and its four phases.
#include "desk/main/fmSplashScreen.h"

#include "ui_fmSplashScreen.h"

TfrmSplashScreen::TfrmSplashScreen(QWidget* Parent)
    : QDialog(Parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      ui(std::make_unique<Ui::TfrmSplashScreen>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmSplashScreen"));
}

TfrmSplashScreen::~TfrmSplashScreen() = default;

// The enum value is the page index, so the form's pages must keep the order of TFase: fsInit is 2,
// the third page.
void TfrmSplashScreen::SetFase(TFase Fase)
{
    ui->pgcFase->setCurrentIndex(int(Fase));
    repaint();
}

TFase TfrmSplashScreen::Fase() const
{
    return static_cast<TFase>(ui->pgcFase->currentIndex());
}

// Answers an empty string when the current page is not itself a label.
QString TfrmSplashScreen::FaseTekst() const
{
    const auto* page = qobject_cast<const QLabel*>(ui->pgcFase->currentWidget());
    return page ? page->text() : QString();
}
