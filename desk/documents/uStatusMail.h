// The status mails of an advice request as the documents list keeps them: one record per
// addressed advice body with the date its reply came in, the mailbox search that fills in
// those dates and the form that shows and corrects them. The couplings lie above these
// libraries, so each program installs the search and the form.
#pragma once

#include "common/SysUtils.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class TmodDataParent;
class QWidget;

// One addressee of an advice request.
struct TStatusMailObject {
    TDateTime FDateReply = 0; // 0: no reply yet
    QString FEmailAdres;      // the mailbox search matches on it
    QString FName;
    int FRappelNr = 0;
    int FTermijnID = 0;

    TDateTime DateReply() const { return FDateReply; }
    void SetDateReply(TDateTime Value) { FDateReply = Value; }
    const QString& EmailAdres() const { return FEmailAdres; }
    const QString& Name() const { return FName; }
    int RappelNr() const { return FRappelNr; }
    int TermijnID() const { return FTermijnID; }
};

// The records of one process, each under its advice body's id.
using TStatusMailList = std::vector<std::pair<QString, TStatusMailObject>>;

// Fills in reply dates of List from the area's advice-request mailbox; answers how many it set.
using TAdviesPostbusZoeker =
    std::function<int(TmodDataParent& Data, int Gebied, TStatusMailList& List, const QString& RegistratieNr)>;
// Shows the list for the mail document FileName; true when the user closed it with OK (the
// dates set in it stay in List either way).
using TStatusMailScherm =
    std::function<bool(TmodDataParent& Data, int Gebied, int SubjectId, const QString& FileName,
                       TStatusMailList& List, QWidget* Parent)>;

// Null puts the stand-ins back: no search (0, with a log line) and no form (a message).
void SetAdviesPostbusZoeker(TAdviesPostbusZoeker Zoeker);
void SetStatusMailScherm(TStatusMailScherm Scherm);
int ZoekInAdviesPostbus(TmodDataParent& Data, int Gebied, TStatusMailList& List,
                        const QString& RegistratieNr);
bool ToonStatusMail(TmodDataParent& Data, int Gebied, int SubjectId, const QString& FileName,
                    TStatusMailList& List, QWidget* Parent);
