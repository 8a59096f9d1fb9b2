/*
 * Runs a modal file dialog on a button click and writes the choice back through SetText, so
 * picking a different file also emits Change.
 */
#include "common/controls/QorFilenameEdit.h"

#include <QFileDialog>
#include <QFileInfo>

TQorFilenameEdit::TQorFilenameEdit(QWidget* Parent) : TQorEditPlus(Parent)
{
    connect(this, &TQorEditPlus::ButtonClick, this, &TQorFilenameEdit::Browse);
}

bool TQorFilenameEdit::Browse()
{
    const QFileInfo current(Text());
    // A bare file name resolves against the working directory, so the dialog opens there and not
    // in FInitialDir.
    const QString folder =
        !Text().isEmpty() && current.absoluteDir().exists() ? current.absolutePath() : FInitialDir;
    QFileDialog dialog(this, FDialogTitle, folder, FFilter);
    dialog.setObjectName(QStringLiteral("dlgFilename"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!Text().isEmpty())
        dialog.selectFile(current.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    SetText(dialog.selectedFiles().front());
    return true;
}
