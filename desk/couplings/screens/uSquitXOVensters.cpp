#include "desk/couplings/screens/uSquitXOVensters.h"

#include "desk/couplings/clients/dmSquitXOClientKoppeling.h"
#include "desk/couplings/screens/fmSelectFromDataset.h"
#include "desk/couplings/screens/fmSquitXOWaiting.h"

#include <QCoreApplication>

void InstallSquitXOVensters(QWidget* MainForm)
{
    TmodSquitXOCustomClientKoppeling& client = dmSquitXOCustomClientKoppeling();
    client.SetWachtVenster(std::make_shared<TfrmSquitXOWaiting>(MainForm));
    client.SetEventPump([] { QCoreApplication::processEvents(); });
    dmSquitXOClientKoppeling().SetSelectieVenster(std::make_shared<TSxoSelectieVensterQt>(MainForm));
}
