// The engine file encoding: typed values with a one-byte tag each, sections that start
// with "TPF0" and a technical version, extension blocks of (text, integer) pairs, and the
// zlib wrapping of whole files. Model, case and information-source files are all written
// in it; this unit knows the values, the file readers know the layouts.
#pragma once

#include "common/Exception.h"
#include "common/SysUtils.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TStreamInflation;

enum TValueType : quint8 {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaFalse = 8,
    vaTrue = 9,
    vaLString = 12,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21
};

// A truncated stream or a value of the wrong type; the text says which.
QOR_DECLARE_EXCEPTION(EReadError, Exception)

// The technical version of model and case files.
inline const QString EngineTechnicalVersion = QStringLiteral("1.9");

using TExtensionPairs = QList<QPair<QString, qint64>>;

class TEngineWriter {
public:
    QByteArray& Buffer() { return FBuffer; }
    const QByteArray& Buffer() const { return FBuffer; }
    qint64 Size() const { return FBuffer.size(); }

    void WriteSignature();
    void WriteListBegin() { WriteTag(vaList); }
    void WriteListEnd() { WriteTag(vaNull); }
    // The signature, a list start and the technical version.
    void WriteSectionStart(const QString& TechnicalVersion = EngineTechnicalVersion);
    // The smallest of tags 2, 3 and 4; tag 19 beyond 32 bits.
    void WriteInteger(qint64 Value);
    // Tag 20 (UTF-8), 6 or 12 (ASCII) when that is shorter than UTF-16, else tag 18.
    void WriteString(const QString& Value);
    void WriteBoolean(bool Value) { WriteTag(Value ? vaTrue : vaFalse); }
    void WriteDate(TDateTime Value);
    // Tag 5: the 80-bit extended float of the information-source files.
    void WriteFloat(double Value);
    // A count and the pairs.
    void WriteExtension(const TExtensionPairs& Pairs = {});
    void WriteExtension(std::initializer_list<QPair<QString, qint64>> Pairs)
    {
        WriteExtension(TExtensionPairs(Pairs));
    }

    void WriteTag(TValueType Tag) { FBuffer.append(char(Tag)); }
    void WriteRaw(const void* Data, int Length) { FBuffer.append(static_cast<const char*>(Data), Length); }

private:
    QByteArray FBuffer;
};

// A table keyed by the stored bytes of texts (open addressing, FNV-1a): the readers look up
// texts that repeat all over a file before decoding them. Keys point into the stream, so a
// table lives no longer than its reader's data.
template <typename TValue> class TStoredTextTable {
public:
    TStoredTextTable() : FSlots(256) {}

    static quint32 Hash(const char* Data, qint64 Bytes)
    {
        quint32 hash = 2166136261u;
        for (qint64 i = 0; i < Bytes; ++i)
            hash = (hash ^ static_cast<unsigned char>(Data[i])) * 16777619u;
        return hash;
    }
    // The value of these bytes, or none.
    TValue* Find(const char* Data, quint32 Bytes, quint32 Hash)
    {
        const size_t mask = FSlots.size() - 1;
        for (size_t i = Hash & mask;; i = (i + 1) & mask) {
            TSlot& slot = FSlots[i];
            if (!slot.Data)
                return nullptr;
            if (slot.Hash == Hash && slot.Bytes == Bytes && std::memcmp(slot.Data, Data, Bytes) == 0)
                return &slot.Value;
        }
    }
    // For bytes that Find did not find.
    void Add(const char* Data, quint32 Bytes, quint32 Hash, TValue Value)
    {
        if (++FUsed * 2 > FSlots.size())
            Grow();
        Place({Data, std::move(Value), Hash, Bytes});
    }

private:
    struct TSlot {
        const char* Data = nullptr;
        TValue Value{};
        quint32 Hash = 0;
        quint32 Bytes = 0;
    };
    void Place(TSlot Slot)
    {
        const size_t mask = FSlots.size() - 1;
        size_t i = Slot.Hash & mask;
        while (FSlots[i].Data)
            i = (i + 1) & mask;
        FSlots[i] = std::move(Slot);
    }
    void Grow()
    {
        std::vector<TSlot> old(FSlots.size() * 2);
        old.swap(FSlots);
        for (TSlot& slot : old)
            if (slot.Data)
                Place(std::move(slot));
    }

    std::vector<TSlot> FSlots;
    size_t FUsed = 0;
};

class TEngineReader {
public:
    explicit TEngineReader(QByteArray Data) : FData(std::move(Data)), FEnd(FData.size()) {}
    // Reads the sections while Feed still inflates them: each read waits for its bytes, and
    // the stream's own fault is raised as soon as a read reaches it.
    explicit TEngineReader(TStreamInflation& Feed);

    qint64 Position() const { return FPos; }
    bool AtEnd() const { return FPos >= FEnd && FPos >= WholeEnd(); }
    // The bytes there from the position on; while a feed runs, maybe fewer than will come.
    qint64 Remaining() const { return FEnd - FPos; }
    // The bytes from the position on (Remaining() of them), for a reader with a fast path over
    // the usual form of its records; Skip moves past what it took.
    const char* Current() const { return FData.constData() + FPos; }
    void Skip(qint64 Count)
    {
        Need(Count);
        FPos += Count;
    }
    // The tag of the next value without reading it.
    TValueType NextValue() const
    {
        Need(1);
        return TValueType(quint8(FData.constData()[FPos]));
    }

    void ReadSignature();
    void ReadListBegin() { ExpectTag(vaList); }
    void ReadListEnd() { ExpectTag(vaNull); }
    // True when the next value is the end of a list (it is not read).
    bool EndOfList() const { return NextValue() == vaNull; }
    // The signature and list start; answers the technical version.
    QString ReadSectionStart();
    qint32 ReadInteger()
    {
        // Most stored integers are small: a tag byte and a value byte.
        if (FPos + 2 <= FEnd && FData.constData()[FPos] == char(vaInt8)) {
            const auto v = static_cast<qint8>(FData.constData()[FPos + 1]);
            FPos += 2;
            return v;
        }
        return ReadWideInteger();
    }
    // The number of elements that follow: every element takes at least one byte, so a
    // count beyond the bytes left is a damaged stream, refused before anything is made.
    qint32 ReadCount()
    {
        const qint32 count = ReadInteger();
        if (count > Remaining() && count > WholeEnd() - FPos)
            InvalidValue();
        return count;
    }
    qint64 ReadInt64();
    QString ReadString() { return ReadRawString().Decoded(); }
    // The same, for fields whose few texts repeat all over a file (class names, kinds, the
    // names of extension pairs): a short one is decoded once per reader and shared after that.
    QString ReadSharedString()
    {
        const TRawString raw = ReadRawString();
        if (raw.Tag != vaString || raw.Bytes == 0 || raw.Bytes > SharedTextBytes)
            return raw.Decoded();
        return SharedText(raw);
    }
    // A string value as stored: its tag and its bytes inside the stream (valid while the
    // reader lives), for readers that look repeated texts up before decoding them.
    struct TRawString {
        TValueType Tag;
        const char* Data;
        qint64 Bytes;
        QString Decoded() const;
    };
    TRawString ReadRawString();
    bool ReadBoolean();
    // Tag 17, or an integer day number.
    TDateTime ReadDate();
    // Tag 5 (80-bit), tag 21 (a double) or an integer.
    double ReadFloat();
    // A count and that many pairs.
    TExtensionPairs ReadExtension();
    // Reads past an extension block without keeping its pairs.
    void SkipExtension();
    // Reads past one value of any type, lists included.
    void SkipValue();

private:
    TValueType ReadTag()
    {
        const TValueType tag = NextValue();
        ++FPos;
        return tag;
    }
    void ExpectTag(TValueType Tag)
    {
        if (ReadTag() != Tag)
            InvalidValue();
    }
    qint32 ReadWideInteger();
    static constexpr qint64 SharedTextBytes = 32;
    QString SharedText(const TRawString& Raw);
    void Need(qint64 Count) const
    {
        if (Count < 0 || FPos + Count > FEnd)
            WaitFor(Count);
    }
    // Waits for Count bytes from the position from the feed; without them, ReadPastEnd.
    void WaitFor(qint64 Count) const;
    // The end of the whole stream (waits for the feed to finish).
    qint64 WholeEnd() const;
    template <typename T> T ReadLE()
    {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, FData.constData() + FPos, sizeof(T));
        FPos += sizeof(T);
        return qFromLittleEndian(v);
    }
    [[noreturn]] void ReadPastEnd() const;
    [[noreturn]] void InvalidValue() const;

    QByteArray FData;
    // The end of the bytes there: FData's size, or what the feed has inflated so far.
    mutable qint64 FEnd = 0;
    qint64 FPos = 0;
    TStreamInflation* FFeed = nullptr;
    std::unique_ptr<TStoredTextTable<QString>> FTexts;
};

// The zlib format (RFC 1950) at the default level.
QByteArray CompressEngineStream(const QByteArray& Data);
// Raises EReadError for a stream that is no zlib data or ends early.
// Model and case files inflate to at most MaxInflatedSize bytes (64 MiB: the sections of
// the largest models with their pictures stay well below it); more raises EReadError.
constexpr qsizetype MaxInflatedSize = qsizetype(64) << 20;
QByteArray DecompressEngineStream(const QByteArray& Data);
QByteArray DecompressEngineStream(const QByteArray& Data, qsizetype Limit);

// DecompressEngineStream on a worker thread, into a buffer that does not move, so that a
// reader (TEngineReader over it) builds the first sections while the later ones inflate.
// The faults are those of DecompressEngineStream, raised to the reader that reaches them
// and by Finish; the header's are raised by the constructor.
class TStreamInflation {
public:
    explicit TStreamInflation(QByteArray Packed, qsizetype Limit = MaxInflatedSize);
    ~TStreamInflation();
    TStreamInflation(const TStreamInflation&) = delete;
    TStreamInflation& operator=(const TStreamInflation&) = delete;

    // Waits until the bytes before End are there or the stream has ended; answers the bytes
    // there. Raises the stream's fault when it has one and those bytes are not there.
    qint64 WaitFor(qint64 End);
    // Waits for the whole stream and its check; raises its fault.
    void Finish() { WaitFor(std::numeric_limits<qint64>::max()); }
    const QByteArray& Buffer() const { return FOut; }

private:
    void Run();

    const QByteArray FPacked;
    const qsizetype FLimit;
    QByteArray FOut;
    char* FWrite = nullptr;
    std::mutex FLock;
    std::condition_variable FMore;
    qint64 FProduced = 0;
    bool FDone = false;
    bool FStop = false;
    std::exception_ptr FFault;
    std::thread FWorker;
};

// The Adler-32 sum of RFC 1950 (the check of zlib data), carried on from Adler; 1 starts it.
quint32 Adler32(quint32 Adler, const char* Data, qsizetype Length);

// The 80-bit extended float, little-endian, and back (rounded to the nearest double).
void DoubleToExtended(double Value, unsigned char Out[10]);
double ExtendedToDouble(const unsigned char In[10]);
