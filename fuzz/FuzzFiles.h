// What the file-reading fuzz targets share: the input written to a file of a fixed name in
// one temporary folder made per process, and the rule that a reader either reads or raises
// one of the system's exceptions; anything else (a crash, a sanitizer report, an out-of-memory
// throw) is the finding.
#pragma once

#include "common/Exception.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <new>

inline const QTemporaryDir& FuzzFolder()
{
    static const QTemporaryDir dir;
    return dir;
}

// Directory/Name holding Data; the path.
inline QString FuzzFile(const QString& Name, const QByteArray& Data)
{
    const QString path = FuzzFolder().filePath(Name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Data) != Data.size()) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

// Runs Read; a system exception is an answer, an allocation failure a finding.
template <typename F> void FuzzRead(const char* Target, F&& Read)
{
    try {
        Read();
    } catch (const Exception&) {
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: an input made the reader run out of memory\n", Target);
        std::abort();
    }
}
