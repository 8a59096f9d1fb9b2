// TfrmSubject: the base of the subject windows (TfrmBedrijf, TfrmSubPersoon) as the main
// window keeps them: the subject, whether the window has closed and may be freed, whether
// it asks for the company editor after closing, and the close callback it calls.
#pragma once

#include <QWidget>
#include <functional>

class TfrmSubject : public QWidget {
    Q_OBJECT

public:
    using TOnClose = std::function<void(TfrmSubject* Window)>;
    explicit TfrmSubject(QWidget* Owner = nullptr);

    int SubjectID() const { return FSubjectID; }
    void SetSubjectID(int Value) { FSubjectID = Value; }
    int BedrijfID() const { return FBedrijfID; }
    int ProcesID() const { return FProcesID; }
    int OfficiallyDead() const { return FOfficiallyDead; }
    bool PleaseEditMe() const { return FPleaseEditMe; }
    void SetPleaseEditMe(bool Value) { FPleaseEditMe = Value; }
    void SetOnClose(TOnClose Value) { FOnClose = std::move(Value); }
    Q_INVOKABLE virtual void CheckDebugMode() {}

protected:
    // The window's own close handling (unlocking its subject) runs first, then the callback;
    // the window stays until the main window frees it.
    void closeEvent(QCloseEvent* Event) override;
    virtual void SubjectWindowClosing() {}

    int FSubjectID = -1;
    int FBedrijfID = -1;
    int FSubPersoonID = -1;
    int FProcesID = -1;
    int FOfficiallyDead = 0;
    bool FPleaseEditMe = false;
    TOnClose FOnClose;
};
