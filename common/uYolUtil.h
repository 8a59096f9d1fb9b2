// Helpers of the permit system itself: preparing the log file, deleting and copying
// files with Dutch messages, Base64 of a file, caption and number texts, Dutch
// postcodes and the Dutch rules for names, salutations and street lines.
// The value-model conversions live in common/varmodelxml, the control helpers in
// common/controls.
#pragma once

#include <QByteArray>
#include <QString>

// Creates Folder, moves an existing FileName in it aside to its name + the time
// (" yyyy.mm.dd hh-nn-ss") + its extension, and creates FileName empty. Raises on failure.
void CheckLogFile(const QString& Folder, const QString& FileName);

// Deletes the file; when that fails and MoveAside, renames it to the extension ".old".
// True when the delete succeeded or there was no file.
bool DeleteFileOrMoveAside(const QString& FileName, bool MoveAside);
// Copies Source over Dest; false with a Dutch ErrorText when it cannot.
bool CopyFileWithErrorText(const QString& Source, const QString& Dest, QString& ErrorText);
// The whole file in Base64 (standard alphabet, one line); raises when it cannot be read.
QString FileToBase64(const QString& FileName);
// Base64 decoded strictly (line breaks and blanks allowed): raises EConvertError on anything
// else, so that bad content never becomes a shorter file.
QByteArray DecodeBase64Strict(const QString& Base64Text);
// Raises on bad Base64 and on a file that cannot be written; the file is whole or untouched.
bool SaveBase64ToFile(const QString& Base64Text, const QString& FileName);

// Puts Ch before and after a non-empty S unless it is there already.
void EncloseInChar(QString& S, QChar Ch);
// One leading ":" or "&" and then one trailing ":" or "&" removed.
void StripColonAmpEnds(QString& S);
// At most two decimals, "." as separator, no trailing zeros ("12.5", "100").
QString FloatToDotStr(double Value);
// Every "&" doubled, so that a caption shows it literally.
QString DoubleAmpersands(const QString& Text);

// Reads a Dutch postcode: up to four digits and up to two letters (upper-cased), or
// exactly four and two when Strict. No match empties the outputs, and raises when Strict.
void NormalizePostcodeString(const QString& Input, QString& Cijfers, QString& Letters, QString& Postcode,
                             bool WithSpace, bool Strict);

// Index of a gender combo box: "M" 1, "V" 2, else 0; and back: 1 "M", 2 "V", else "O".
int GeslachtToIndex(const QString& Code);
QString IndexToGeslacht(int Index);
// Surname + "-" + prefix and other surname (the prefix left out when empty).
QString JoinDoubleName(const QString& Surname, const QString& Prefix, const QString& OtherSurname);
// The surname and prefix to use by the Dutch name-usage code (E, P, N, V; empty is E).
void ApplyNaamgebruik(const QString& Achternaam, const QString& Voorvoegsel, const QString& PartnerAchternaam,
                      const QString& PartnerVoorvoegsel, const QString& Naamgebruik, QString& OutAchternaam,
                      QString& OutVoorvoegsel);
// Aanhef "heer Jansen" / "mevrouw de Vries" / "heer/mevrouw Jansen"; Briefhoofd the same
// with "de " in front unless Geslacht contains "V".
void MakeAanhef(const QString& NamePart1, const QString& NamePart2, const QString& Geslacht,
                QString& Briefhoofd, QString& Aanhef);
// "A, B C, D, E" where missing parts leave no separators at the ends (one-line address).
QString JoinWithCommas(const QString& A, const QString& B, const QString& C, const QString& D,
                       const QString& E);
// (P4, else P1) + prefix and surname: first name or initials, prefix, surname.
QString MakeFullName(const QString& P1, const QString& P2, const QString& P3, const QString& P4);
// One street line of at most 60 characters: street (49), number and addition (10);
// ForSQL doubles the quotes after the cut.
QString MakeStraat(const QString& Straatnaam, int Huisnummer, const QString& Toevoeging, bool ForSQL);
