// A data case for a model compiled in memory by the developer tools' model compiler: the
// iteration-0 graphs, nodes and data items with the positions of the compiled tree, as the
// model reader makes them from a model file.
#pragma once

struct TCompiledModel;
class TDataCase;

// Adds the model's graphs (numbered in model order), nodes and data items to an empty data
// case, gives it the model's tree and name and makes the first graph's start node current.
void CompiledModelToDataCase(const TCompiledModel& Model, TDataCase& DataCase);
