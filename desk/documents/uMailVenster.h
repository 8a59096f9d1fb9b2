// TMailVenster: the mail window as the document production sees it (the print engine's
// output step, the documents list). The mail coupling lies above these libraries, so each
// program installs the window's factory.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class TmodDataParent;

class TMailVenster {
public:
    virtual ~TMailVenster() = default;
    virtual void SetDontOpen(bool Value) = 0;
    virtual void PrepMail(int SubjectID, int ZaakID, int NietVerzonden, const QString& Text) = 0;
    // Sends the mail or shows it; the sent text is saved as TargetPath.
    virtual void SendMessage(const QString& TargetPath) = 0;
    // The mail's subject line after SendMessage.
    virtual QString SubjectLine() const = 0;
};
// The window is made for the caller's data module and its area.
using TMailVensterFactory = std::function<std::unique_ptr<TMailVenster>(TmodDataParent& Data, int Gebied)>;
// Null puts the stand-in back, which refuses: no mail window is coupled.
void SetMailVensterFactory(TMailVensterFactory Factory);
std::unique_ptr<TMailVenster> MaakMailVenster(TmodDataParent& Data, int Gebied);
