// TfrmSplashScreen: the window shown while the main program starts, one page per phase.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmSplashScreen;
}

enum TFase { fsStart, fsDatabase, fsInit, fsKlaar };

class TfrmSplashScreen : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSplashScreen(QWidget* Parent = nullptr);
    ~TfrmSplashScreen() override;
    // Selects the phase's page and paints it at once (start-up runs without the event loop).
    void SetFase(TFase Fase);
    TFase Fase() const;
    QString FaseTekst() const;

private:
    std::unique_ptr<Ui::TfrmSplashScreen> ui;
};
