// The colour numbers of the screens' rules are BGR integers (0x00BBGGRR); these turn
// them into Qt colours and back.
#pragma once

#include "common/qorlib.h"

#include <QColor>

inline QColor ColorToQColor(TColor Color)
{
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

inline TColor QColorToColor(const QColor& Color)
{
    return static_cast<TColor>(Color.red() | (Color.green() << 8) | (Color.blue() << 16));
}
