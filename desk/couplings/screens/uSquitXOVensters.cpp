/*
 * Connects the Squit XO client modules to the desktop's windows. A small adapter puts the waiting
 * form behind the interface the client calls, and InstallSquitXOVensters hands that adapter, an
 * event pump and the two dialogs to the client objects. The waiting form can be gone before its
 * adapter, so the adapter's calls test the pointer first.
 */
#include "desk/couplings/screens/uSquitXOVensters.h"

#include "desk/couplings/clients/dmSquitXOClientKoppeling.h"
#include "desk/couplings/screens/fmBijwerkenSquitXO.h"
#include "desk/couplings/screens/fmSelectFromDataset.h"
#include "desk/couplings/screens/fmSquitXOWaiting.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// The form belongs to the main window when there is one, so that it goes with it; the
// module only keeps a guarded pointer.
class TWachtVensterQt : public TSquitXOWachtVenster {
public:
    explicit TWachtVensterQt(QWidget* MainForm) : FForm(new TfrmSquitXOWaiting(MainForm))
    {
        // Without a parent the form would have no owner, so FEigen takes it. With a parent Qt
        // deletes it, and a second owner could delete it twice.
        if (!MainForm)
            FEigen.reset(FForm.data());
    }
    void Show() override
    {
        if (FForm)
            FForm->Show();
    }
    void SetMessage(const QString& Text) override
    {
        if (FForm)
            FForm->SetMessage(Text);
    }
    void Close() override
    {
        if (FForm)
            FForm->Close();
    }
    bool Visible() const override { return FForm && FForm->Visible(); }

private:
    QPointer<TfrmSquitXOWaiting> FForm;
    std::unique_ptr<TfrmSquitXOWaiting> FEigen;
};

} // namespace

void InstallSquitXOVensters(QWidget* MainForm)
{
    TmodSquitXOCustomClientKoppeling& client = dmSquitXOCustomClientKoppeling();
    client.SetWachtVenster(std::make_shared<TWachtVensterQt>(MainForm));
    client.SetEventPump([] { QCoreApplication::processEvents(); });
    dmSquitXOClientKoppeling().SetSelectieVenster(std::make_shared<TSxoSelectieVensterQt>(MainForm));
    dmSquitXOClientKoppeling().SetPeriodeVenster(std::make_shared<TSxoPeriodeVensterQt>(MainForm));
}
