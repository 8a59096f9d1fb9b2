// The system ANSI code page of the original: Windows-1252, with our own table.
// Bytes that the code page leaves undefined map to the C1 control of the same
// number, so every byte survives a decode/encode round trip.
#pragma once

#include <QByteArray>
#include <QString>

QString Win1252Decode(const QByteArray& bytes);
// Characters the code page cannot hold become "?".
QByteArray Win1252Encode(const QString& text);
// The code-page byte of one character, or -1 when the code page has none.
int Win1252ByteOf(QChar ch);
