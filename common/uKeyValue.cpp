// The key-value object that hangs behind list lines.
#include "common/uKeyValue.h"

#include "common/qorlib.h"

TKeyValue::TKeyValue(int Key, int Value) : FGUID(NewGuidHex()), FKey(Key), FValue(Value) {}
