// The links of a produced document to the record it belongs to: a permit, an appendix, a
// BIBOB investigation, an enforcement or an exemption gets the document's file. The text
// production form and the print engine make them with these operations; the kind comes from
// the islinked text of a link element of the workflow engine.
#pragma once

#include "common/Exception.h"
#include "common/qorxmllib.h"

#include <QString>

class TOraBaseDatabase;

QOR_DECLARE_EXCEPTION(EDocumentLinkError, Exception)

struct TDocumentLinkTarget {
    int ZaakNr = -1;
    int BedrijfID = -1;
    QString BronDocument; // the template; its file name without extension is compared
    QString DoelDocument; // the produced file
};

// The first of "vergunning", "aanhangsel", "bibob", "handhaving", "ontheffing" that
// IsLinked contains; empty when none.
QString DocumentLinkKind(const QString& IsLinked);
// The islinked text of a link element: its child tdocument (else tdocumenten), within it
// islinked; empty when missing.
QString DocumentLinkIsLinked(xmlNodePtr LinkElement);

// Each links the record to the document when LinkElement's documentname names the template;
// a record that does not exist changes nothing. Checks fail with EDocumentLinkError.
void VerwijzingNaarVergunning(TOraBaseDatabase& Db, xmlNodePtr LinkElement,
                              const TDocumentLinkTarget& Target);
void VerwijzingNaarAanhangsel(TOraBaseDatabase& Db, xmlNodePtr LinkElement,
                              const TDocumentLinkTarget& Target);
void VerwijzingNaarBIBOB(TOraBaseDatabase& Db, xmlNodePtr LinkElement, const TDocumentLinkTarget& Target);
void VerwijzingNaarHandhaving(TOraBaseDatabase& Db, xmlNodePtr LinkElement,
                              const TDocumentLinkTarget& Target);
void VerwijzingNaarOntheffing(TOraBaseDatabase& Db, xmlNodePtr LinkElement,
                              const TDocumentLinkTarget& Target);
// The operation of Kind (as DocumentLinkKind gives it); an unknown kind does nothing.
void MakeDocumentLink(TOraBaseDatabase& Db, const QString& Kind, xmlNodePtr LinkElement,
                      const TDocumentLinkTarget& Target);
