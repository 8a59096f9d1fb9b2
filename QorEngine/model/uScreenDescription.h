// The question screens of a model compiled in memory, from a screen description written
// beside the model source: styles, the description of data items (type, precision, length,
// limits, read-only, required, mask, answer list) and per screen (a node) its questions with
// kind, position, size, texts, style and media file. The developers' model compiler reads it;
// the README describes the format.
#pragma once

#include <QString>
#include <QStringList>

struct TCompiledModel;
class TDataCase;
class TmodGroups;
class TStateIOStream;

// Applies the description Text to the default screens MakeDefaultGroups made: described
// screens replace the default screen of their node. MediaFolder is where media file names
// are looked up. Errors are "line N: message"; false when there is any.
bool ApplyScreenDescription(const QString& Text, const QString& MediaFolder, const TCompiledModel& Model,
                            TDataCase& DataCase, TmodGroups& Groups, TStateIOStream& Stream,
                            QStringList& Errors);
