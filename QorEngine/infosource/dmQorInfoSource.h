// Reading and writing the information sources of a model: the binary ".mdlis" file (one
// zlib-compressed section of the engine file encoding, technical version "1.0") and the
// ".xmlis" XML form.
#pragma once

#include <QString>

class QIODevice;
class TQorInformationSource;
class TQorXml;

// Sets the source's folder and model name from a full model name (without extension) and
// loads Directory + ModelName + ".mdlis" when it exists.
void InitializeInfoSource(TQorInformationSource& Source, const QString& FullModelName);
// Saves the ".mdlis" file when asked, then frees the groups and sources.
void FinalizeInfoSource(TQorInformationSource& Source, bool PleaseSave);
// The ".xmlis" and ".mdlis" files of the source's folder and model name.
bool LoadInfoSourceXML(TQorInformationSource& Source);
void SaveInfoSource(TQorInformationSource& Source);
void SaveInfoSourceXML(TQorInformationSource& Source);

// The technical version of the information-source files.
inline const QString InfoSourceTechnicalVersion = QStringLiteral("1.0");

// Raises when the file does not exist; otherwise ReadISStream on it.
bool LoadISFile(const QString& FileName, TQorInformationSource* Source);
// False, with the failure logged, for a damaged or wrong-version stream; what was read
// before the failure stays in Source.
bool ReadISStream(QIODevice* Stream, TQorInformationSource* Source);
// Writes FileName with the extension ".mdlis"; failures are shown and logged, never raised.
void SaveISFile(const QString& FileName, TQorInformationSource* Source);
void WriteISStream(QIODevice* Stream, TQorInformationSource* Source);

// False for a file without information (a missing file included) or with another version.
bool LoadISXML(const QString& FileName, TQorInformationSource* Source);
// Fills Doc with the XML form, replacing its root element.
void BuildISXML(TQorXml& Doc, TQorInformationSource* Source);
// Writes FileName with the extension ".xmlis"; failures are shown and logged, never raised.
void SaveISXML(const QString& FileName, TQorInformationSource* Source);
