// Precompiled headers shared by every library of the tree: only the headers nearly every unit
// includes. The whole of QtCore made a header file of a quarter of a gigabyte that each unit
// spent seconds loading, more than it saved.
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
