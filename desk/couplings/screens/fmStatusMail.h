// TfrmStatusMail: the status of an advice request sent by mail: per addressed authority its
// name and the date its reply came in, which the user may set or correct; "Open e-mail"
// opens the mail document. The dates go into the caller's list at once; the caller stores
// them when the form closed with OK.
#pragma once

#include "desk/documents/uStatusMail.h"

#include <QDialog>
#include <QList>
#include <memory>

class QScrollArea;
class TmodDataParent;
class TsfmEditStatusMail;
namespace Ui {
class TfrmStatusMail;
}

class TfrmStatusMail : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStatusMail(TmodDataParent& AData, QWidget* Parent = nullptr);
    ~TfrmStatusMail() override;

    int HuidigGebied() const { return FHuidigGebied; }
    void SetHuidigGebied(int Value) { FHuidigGebied = Value; }
    const QString& FileName() const { return FFileName; }

    // One frame per entry (SubjectId is not used).
    void UpdateSbxStatusMailList(int SubjectId, const QString& FileName, TStatusMailList& StatusMailList);
    void ClearSbxStatusMailList();
    QList<TsfmEditStatusMail*> Frames() const;
    QScrollArea* sbxStatusMailList() const;

    void btnOpenEmailClick();

private:
    std::unique_ptr<Ui::TfrmStatusMail> ui;
    TmodDataParent& FData;
    QString FFileName;
    int FHuidigGebied = 1;
};

// The documents list's form: shown modally over the list, made once and kept.
TStatusMailScherm StatusMailScherm();
