// Default question screens for a model compiled in memory: one screen per node that asks
// something, with the node's name as its title and one edit field per asked item. The
// developers' model compiler writes model files with them; tests and benchmarks make their
// model files the same way.
#pragma once

struct TCompiledModel;
class TDataCase;
class TmodGroups;
class TStateIOStream;

// DataCase is the case CompiledModelToDataCase made from Model; Stream gets the standard
// definitions and every data item the standard description "Text".
void MakeDefaultGroups(const TCompiledModel& Model, TDataCase& DataCase, TmodGroups& Groups,
                       TStateIOStream& Stream);
