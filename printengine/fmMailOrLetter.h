// The print engine's two questions: "Brief of e-mail?" and the list of template variants,
// and the choices object that shows them.
#pragma once

#include "printengine/uTekstproductie.h"

#include <QDialog>

class QListWidget;

class TfrmMailOrLetter : public QDialog {
public:
    explicit TfrmMailOrLetter(QWidget* Parent = nullptr);
    bool SendMail() const { return FSendMail; }

private:
    bool FSendMail = false;
};

// "selecteer een document": the lines with the first preselected; double click or OK chooses.
class TfrmSelectVariant : public QDialog {
public:
    explicit TfrmSelectVariant(const QStringList& Lines, QWidget* Parent = nullptr);
    QListWidget* List() const { return FList; }
    // The chosen line's index, -1 when none.
    int Chosen() const;

private:
    QListWidget* FList;
};

class TDialoogKeuzes : public TUitvoerKeuzes {
public:
    explicit TDialoogKeuzes(QWidget* MainWindow = nullptr) : FMainWindow(MainWindow) {}
    bool VraagMail() override;
    int KiesVariant(const QStringList& Lines) override;

private:
    QWidget* FMainWindow;
};
