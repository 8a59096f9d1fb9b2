// A file-name edit: the "..." button opens a file dialog that puts the chosen file
// into the edit.
#pragma once

#include "common/controls/QorEditPlus.h"

class TQorFilenameEdit : public TQorEditPlus {
    Q_OBJECT
public:
    explicit TQorFilenameEdit(QWidget* Parent = nullptr);

    // Qt's filter text: "Documenten (*.doc *.docx);;Alle bestanden (*)".
    QString Filter() const { return FFilter; }
    void SetFilter(const QString& Value) { FFilter = Value; }
    // The dialog opens in the folder of the file in the edit, else here.
    QString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString& Value) { FInitialDir = Value; }
    QString DialogTitle() const { return FDialogTitle; }
    void SetDialogTitle(const QString& Value) { FDialogTitle = Value; }

    // Opens the dialog; true when a file was chosen.
    bool Browse();

private:
    QString FFilter;
    QString FInitialDir;
    QString FDialogTitle;
};
