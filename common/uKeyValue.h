// The key-value object that hangs behind the lines of list and combo boxes: an integer
// key and value, and a GUID text of its own that identifies the object.
#pragma once

#include "common/StringList.h"

#include <QString>

class TKeyValue : public TObject {
public:
    TKeyValue(int Key, int Value);

    int Key() const { return FKey; }
    void SetKey(int Key) { FKey = Key; }
    int Value() const { return FValue; }
    void SetValue(int Value) { FValue = Value; }
    // 32 lower-case hexadecimal digits, new for every object.
    const QString& GUID() const { return FGUID; }

private:
    QString FGUID;
    int FKey;
    int FValue;
};
