// The tag translator: the text of one template tag (the text between "<" and ">", such as
// bedrijf.naam or vergunning.registratienummer.1) turned into the text of a letter, read
// afresh from the database for one subject, process and area. Every producer of letters runs
// these routines: the Word filling, the print engine and the document generator.
#pragma once

#include <QString>

class TmodDataParent;

// The document number source of the Corsa document system; its real client comes with the
// Corsa coupling.
class TCorsaDocumentNummers {
public:
    virtual ~TCorsaDocumentNummers() = default;
    // A new document number; failures raise and reach the caller of TranslateTag.
    virtual QString GetNewDocID() = 0;
};

// The document that the print engine produces: its source template and the slot of the
// document number that the Corsa document system hands out. The main program passes none.
class TTekstContext {
public:
    virtual ~TTekstContext() = default;
    virtual QString TemplatePath() const = 0;
    virtual QString DocumentNummer() const = 0;
    virtual void SetDocumentNummer(const QString& Value) = 0;
    // Null while there is no Corsa coupling; asking for a number then raises.
    virtual TCorsaDocumentNummers* CorsaKoppeling() const { return nullptr; }
};

// Translates one tag (without its angle brackets) into Value. A bad tag never raises: every
// failure is a readable text in Value. Database errors pass on. Data gives the database, the
// area settings, the current product type and the logged-in user.
void TranslateTag(TmodDataParent& Data, int SubPersoonID, int BedrijfID, int SubjectID, QString& Value,
                  bool ServerMode, TTekstContext* Context, const QString& Tag, int GebiedID, int ProcesID);

// True for time fields, which never get the number format: the field contains "tijd" or is
// "van", "tot", "tm", "opening" or "sluiting" (case-insensitive).
bool IsTijdVeld(const QString& Field);

// Four digits, a blank and two upper-case letters; text that is no postcode gives "".
QString FormatPostcode(const QString& Value);
