#include "QorEngine/model/uEngineStream.h"

#include "common/Win1252.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char Signature[4] = {'T', 'P', 'F', '0'};
constexpr int BlockSize = 1 << 20;
constexpr qsizetype InflateRatio = 8;
constexpr qsizetype MaxInflateStep = qsizetype(1) << 30;

// True when no byte has its top bit set; eight bytes at a time, as most texts are ASCII.
bool IsAscii(const char* Data, qint64 Length)
{
    qint64 i = 0;
    for (; i + 8 <= Length; i += 8) {
        quint64 word;
        std::memcpy(&word, Data + i, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < Length; ++i)
        if (static_cast<unsigned char>(Data[i]) >= 0x80)
            return false;
    return true;
}

// Bytes of the ANSI code page: outside 0x80..0x9F Windows-1252 and Latin-1 agree.
QString AnsiText(const char* Data, qint64 Length)
{
    if (IsAscii(Data, Length))
        return QString::fromLatin1(Data, Length);
    for (qint64 i = 0; i < Length; ++i) {
        const auto b = static_cast<unsigned char>(Data[i]);
        if (b >= 0x80 && b < 0xA0)
            return Win1252Decode(QByteArray::fromRawData(Data, Length));
    }
    return QString::fromLatin1(Data, Length);
}

} // namespace

// --- writer --------------------------------------------------------------------

void TEngineWriter::WriteSignature()
{
    WriteRaw(Signature, 4);
}

void TEngineWriter::WriteSectionStart(const QString& TechnicalVersion)
{
    WriteSignature();
    WriteListBegin();
    WriteString(TechnicalVersion);
}

void TEngineWriter::WriteInteger(qint64 Value)
{
    if (Value >= -128 && Value <= 127) {
        WriteTag(vaInt8);
        FBuffer.append(char(qint8(Value)));
    } else if (Value >= -32768 && Value <= 32767) {
        WriteTag(vaInt16);
        const qint16 v = qToLittleEndian(qint16(Value));
        WriteRaw(&v, 2);
    } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
        WriteTag(vaInt32);
        const qint32 v = qToLittleEndian(qint32(Value));
        WriteRaw(&v, 4);
    } else {
        WriteTag(vaInt64);
        const qint64 v = qToLittleEndian(Value);
        WriteRaw(&v, 8);
    }
}

void TEngineWriter::WriteString(const QString& Value)
{
    const QByteArray utf8 = Value.toUtf8();
    const qint64 units = Value.size();
    if (utf8.size() < 2 * units) {
        bool ascii = true;
        for (char c : utf8)
            if (static_cast<unsigned char>(c) >= 128) {
                ascii = false;
                break;
            }
        if (!ascii) {
            WriteTag(vaUTF8String);
            const qint32 n = qToLittleEndian(qint32(utf8.size()));
            WriteRaw(&n, 4);
        } else if (utf8.size() <= 255) {
            WriteTag(vaString);
            FBuffer.append(char(quint8(utf8.size())));
        } else {
            WriteTag(vaLString);
            const qint32 n = qToLittleEndian(qint32(utf8.size()));
            WriteRaw(&n, 4);
        }
        FBuffer.append(utf8);
        return;
    }
    WriteTag(vaWString);
    const qint32 n = qToLittleEndian(qint32(units));
    WriteRaw(&n, 4);
    for (QChar c : Value) {
        const quint16 u = qToLittleEndian(c.unicode());
        WriteRaw(&u, 2);
    }
}

void TEngineWriter::WriteDate(TDateTime Value)
{
    WriteTag(vaDate);
    double d = Value;
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    bits = qToLittleEndian(bits);
    WriteRaw(&bits, 8);
}

void TEngineWriter::WriteFloat(double Value)
{
    WriteTag(vaExtended);
    unsigned char ext[10];
    DoubleToExtended(Value, ext);
    WriteRaw(ext, 10);
}

void TEngineWriter::WriteExtension(const TExtensionPairs& Pairs)
{
    WriteInteger(Pairs.size());
    for (const auto& pair : Pairs) {
        WriteString(pair.first);
        WriteInteger(pair.second);
    }
}

// --- reader --------------------------------------------------------------------

TEngineReader::TEngineReader(TStreamInflation& Feed) : FData(Feed.Buffer()), FFeed(&Feed) {}

void TEngineReader::WaitFor(qint64 Count) const
{
    if (Count >= 0 && FFeed) {
        FEnd = FFeed->WaitFor(FPos + Count);
        if (FPos + Count <= FEnd)
            return;
    }
    ReadPastEnd();
}

qint64 TEngineReader::WholeEnd() const
{
    if (FFeed)
        FEnd = FFeed->WaitFor(std::numeric_limits<qint64>::max());
    return FEnd;
}

void TEngineReader::ReadPastEnd() const
{
    throw EReadError(QStringLiteral("Stream read error"));
}

void TEngineReader::InvalidValue() const
{
    throw EReadError(QStringLiteral("Invalid property value"));
}

void TEngineReader::ReadSignature()
{
    if (FPos + 4 > FEnd && FFeed)
        FEnd = FFeed->WaitFor(FPos + 4);
    if (FPos + 4 > FEnd || std::memcmp(FData.constData() + FPos, Signature, 4) != 0)
        throw EReadError(QStringLiteral("Invalid stream format"));
    FPos += 4;
}

QString TEngineReader::ReadSectionStart()
{
    ReadSignature();
    ReadListBegin();
    return ReadString();
}

qint64 TEngineReader::ReadInt64()
{
    switch (ReadTag()) {
    case vaInt8: return ReadLE<qint8>();
    case vaInt16: return ReadLE<qint16>();
    case vaInt32: return ReadLE<qint32>();
    case vaInt64: return ReadLE<qint64>();
    default: --FPos; InvalidValue();
    }
}

qint32 TEngineReader::ReadWideInteger()
{
    switch (NextValue()) {
    case vaInt8:
    case vaInt16:
    case vaInt32: return qint32(ReadInt64());
    default: InvalidValue();
    }
}

TEngineReader::TRawString TEngineReader::ReadRawString()
{
    const TValueType tag = ReadTag();
    qint64 bytes;
    switch (tag) {
    case vaString: bytes = ReadLE<quint8>(); break;
    case vaLString:
    case vaUTF8String: bytes = ReadLE<qint32>(); break;
    case vaWString: bytes = 2 * qint64(ReadLE<qint32>()); break;
    default: --FPos; InvalidValue();
    }
    Need(bytes);
    const TRawString raw{tag, FData.constData() + FPos, bytes};
    FPos += bytes;
    return raw;
}

QString TEngineReader::SharedText(const TRawString& Raw)
{
    if (!FTexts)
        FTexts = std::make_unique<TStoredTextTable<QString>>();
    const auto bytes = quint32(Raw.Bytes);
    const quint32 hash = TStoredTextTable<QString>::Hash(Raw.Data, bytes);
    if (const QString* found = FTexts->Find(Raw.Data, bytes, hash))
        return *found;
    QString text = Raw.Decoded();
    FTexts->Add(Raw.Data, bytes, hash, text);
    return text;
}

QString TEngineReader::TRawString::Decoded() const
{
    switch (Tag) {
    case vaUTF8String: return QString::fromUtf8(Data, Bytes);
    case vaWString: {
        // The writer stores every empty text so: an empty text (not a null one) without an
        // allocation of its own, as for the other kinds.
        if (Bytes == 0)
            return QString::fromLatin1(Data, 0);
        const qint64 n = Bytes / 2;
        QString s(n, Qt::Uninitialized);
        QChar* out = s.data();
        for (qint64 i = 0; i < n; ++i)
            out[i] = QChar(qFromLittleEndian<quint16>(Data + 2 * i));
        return s;
    }
    default: return AnsiText(Data, Bytes);
    }
}

bool TEngineReader::ReadBoolean()
{
    switch (ReadTag()) {
    case vaTrue: return true;
    case vaFalse: return false;
    default: --FPos; InvalidValue();
    }
}

TDateTime TEngineReader::ReadDate()
{
    if (NextValue() == vaDate) {
        ++FPos;
        const quint64 bits = ReadLE<quint64>();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    return TDateTime(ReadInt64());
}

double TEngineReader::ReadFloat()
{
    switch (NextValue()) {
    case vaExtended: {
        ++FPos;
        Need(10);
        unsigned char ext[10];
        std::memcpy(ext, FData.constData() + FPos, 10);
        FPos += 10;
        return ExtendedToDouble(ext);
    }
    case vaDouble: {
        ++FPos;
        const quint64 bits = ReadLE<quint64>();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    default: return double(ReadInt64());
    }
}

TExtensionPairs TEngineReader::ReadExtension()
{
    TExtensionPairs pairs;
    const qint32 count = ReadCount();
    pairs.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        const QString name = ReadSharedString();
        pairs.append({name, ReadInt64()});
    }
    return pairs;
}

void TEngineReader::SkipExtension()
{
    const qint32 count = ReadCount();
    for (qint32 i = 0; i < count; ++i) {
        ReadRawString();
        ReadInt64();
    }
}

void TEngineReader::SkipValue()
{
    switch (NextValue()) {
    case vaNull: InvalidValue();
    case vaList:
        ++FPos;
        while (!EndOfList())
            SkipValue();
        ++FPos;
        return;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: ReadInt64(); return;
    case vaExtended:
    case vaDouble: ReadFloat(); return;
    case vaString:
    case vaLString:
    case vaUTF8String:
    case vaWString: ReadRawString(); return;
    case vaFalse:
    case vaTrue: ReadBoolean(); return;
    case vaDate: ReadDate(); return;
    default: InvalidValue();
    }
}

// --- zlib ----------------------------------------------------------------------

QByteArray CompressEngineStream(const QByteArray& Data)
{
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw Exception(QStringLiteral("Compression error"));
    QByteArray out;
    out.reserve(int(deflateBound(&zs, uLong(Data.size()))));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.constData()));
    zs.avail_in = uInt(Data.size());
    QByteArray block(BlockSize, Qt::Uninitialized);
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(block.data());
        zs.avail_out = BlockSize;
        rc = deflate(&zs, Z_FINISH);
        out.append(block.constData(), BlockSize - int(zs.avail_out));
    } while (rc == Z_OK);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw Exception(QStringLiteral("Compression error"));
    return out;
}

QByteArray DecompressEngineStream(const QByteArray& Data)
{
    return DecompressEngineStream(Data, MaxInflatedSize);
}

quint32 Adler32(quint32 Adler, const char* Data, qsizetype Length)
{
    // zlib's check, sixteen bytes a step where SSE2 is there. Over a chunk of n bytes
    // b0..bn-1 the sums grow by s1 += sum(bi) and s2 += n * s1 + sum((n - i) * bi); a chunk
    // is short enough (zlib's NMAX) that no sum passes 32 bits before the modulo.
    constexpr quint32 Base = 65521;
    constexpr qsizetype Chunk = 5552 / 16 * 16;
    quint64 s1 = Adler & 0xFFFF;
    quint64 s2 = Adler >> 16;
    const auto* p = reinterpret_cast<const unsigned char*>(Data);
    while (Length > 0) {
        qsizetype n = std::min(Length, Chunk);
        Length -= n;
#if defined(__SSE2__)
        if (const qsizetype blocks = n / 16) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
            const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
            __m128i sums = zero;     // the bytes of the blocks so far
            __m128i previous = zero; // the sums before each block, added up
            __m128i weighted = zero; // each block's bytes by their weight 16 .. 1
            for (qsizetype k = 0; k < blocks; ++k) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
                previous = _mm_add_epi32(previous, sums);
                sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
                weighted =
                    _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weightsLow));
                weighted =
                    _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), weightsHigh));
            }
            const auto total = [](__m128i v) {
                alignas(16) quint32 lanes[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
                return quint64(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
            };
            const qsizetype bytes = 16 * blocks;
            s2 += quint64(bytes) * s1 + 16 * total(previous) + total(weighted);
            s1 += total(sums);
            p += bytes;
            n -= bytes;
        }
#endif
        for (; n > 0; --n) {
            s1 += *p++;
            s2 += s1;
        }
        s1 %= Base;
        s2 %= Base;
    }
    return quint32(s2 << 16) | quint32(s1);
}

namespace {

EReadError DecompressionFault(const char* Reason)
{
    return EReadError(QStringLiteral("Decompression error: %1").arg(QLatin1String(Reason)));
}

constexpr const char* EndsEarly = "the stream ends early";

// The zlib wrapping (RFC 1950) is read here and the deflate data inflated raw, so that the
// Adler-32 check of the sections is made by Adler32 above: the check zlib makes, with its
// words for each fault.
void CheckZlibHeader(const QByteArray& Data)
{
    const auto* in = reinterpret_cast<const unsigned char*>(Data.constData());
    if (Data.size() < 2)
        throw DecompressionFault(EndsEarly);
    if (((unsigned(in[0]) << 8) | in[1]) % 31 != 0)
        throw DecompressionFault("incorrect header check");
    if ((in[0] & 0x0F) != Z_DEFLATED)
        throw DecompressionFault("unknown compression method");
    if ((in[0] >> 4) + 8 > MAX_WBITS)
        throw DecompressionFault("invalid window size");
    // A preset dictionary: no file of ours has one, and zlib stops there for want of it.
    if (in[1] & 0x20)
        throw DecompressionFault(EndsEarly);
}

// Inflates the deflate data after a checked header into Out, at most Step bytes a call,
// growing Out up to Limit + 1 bytes when it is full; Made(bytes) hears of each step and may
// answer false to stop. Answers the bytes made, checked; raises every fault.
template <typename TOut, typename TMade>
qsizetype InflateBody(const QByteArray& Data, TOut& Out, qsizetype Limit, qsizetype Step, TMade&& Made)
{
    const auto* in = reinterpret_cast<const unsigned char*>(Data.constData());
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        throw EReadError(QStringLiteral("Decompression error"));
    zs.next_in = const_cast<Bytef*>(in + 2);
    zs.avail_in = uInt(Data.size() - 2);
    qsizetype produced = 0;
    quint32 sum = 1;
    int rc;
    do {
        // A small file that inflates past the limit is no model or case file of ours.
        if (produced > Limit) {
            inflateEnd(&zs);
            throw EReadError(QStringLiteral("Decompression error: more than %1 bytes").arg(Limit));
        }
        if (produced == Out.size())
            Out.resize(std::min(2 * Out.size(), Limit + 1));
        const auto room = uInt(std::min<qsizetype>(Out.size() - produced, Step));
        zs.next_out = reinterpret_cast<Bytef*>(Out.data() + produced);
        zs.avail_out = room;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qsizetype made = room - zs.avail_out;
        sum = Adler32(sum, Out.constData() + produced, made);
        produced += made;
        if (!Made(produced)) {
            inflateEnd(&zs);
            return produced;
        }
    } while (rc == Z_OK && (zs.avail_in > 0 || zs.avail_out == 0));
    const QString reason = zs.msg ? QString::fromLatin1(zs.msg) : QString();
    const unsigned char* trailer = zs.next_in;
    const uInt left = zs.avail_in;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw EReadError(reason.isEmpty() ? QStringLiteral("Decompression error: the stream ends early")
                                          : QStringLiteral("Decompression error: %1").arg(reason));
    // The check of the sections follows the deflate data, most significant byte first.
    if (left < 4)
        throw DecompressionFault(EndsEarly);
    if (sum != qFromBigEndian<quint32>(trailer))
        throw DecompressionFault("incorrect data check");
    if (produced > Limit)
        throw EReadError(QStringLiteral("Decompression error: more than %1 bytes").arg(Limit));
    return produced;
}

// Room that is there whole from the start, written in place.
struct TFixedRoom {
    char* Bytes;
    qsizetype Size;
    char* data() { return Bytes; }
    const char* constData() const { return Bytes; }
    qsizetype size() const { return Size; }
    void resize(qsizetype) {}
};

// The room of the last inflation beside a reader, for the next one: written pages are
// resident already, where fresh ones are zeroed by the kernel as they are first written.
std::mutex KeptRoomLock;
QByteArray KeptRoom;
constexpr qint64 KeepRoomUpTo = qint64(16) << 20;

// What a worker inflates between two looks of its reader.
constexpr qsizetype FeedStep = qsizetype(256) << 10;

} // namespace

QByteArray DecompressEngineStream(const QByteArray& Data, qsizetype Limit)
{
    CheckZlibHeader(Data);
    // Inflated straight into the result: room for the usual ratio of model files at once,
    // doubled when a stream packs tighter.
    QByteArray out(std::min(std::max<qsizetype>(Data.size() * InflateRatio, BlockSize), Limit + 1),
                   Qt::Uninitialized);
    out.resize(InflateBody(Data, out, Limit, MaxInflateStep, [](qsizetype) { return true; }));
    return out;
}

// --- inflating beside the reader ---------------------------------------------------

TStreamInflation::TStreamInflation(QByteArray Packed, qsizetype Limit)
    : FPacked(std::move(Packed)), FLimit(Limit)
{
    CheckZlibHeader(FPacked);
    // Room for the limit at once (pages are taken as they are written), so that the bytes the
    // reader holds never move; the last load's room when it is free, its pages already there.
    {
        std::lock_guard lock(KeptRoomLock);
        if (KeptRoom.size() == Limit + 1)
            FOut = std::move(KeptRoom);
        KeptRoom = QByteArray();
    }
    if (FOut.isNull())
        FOut = QByteArray(Limit + 1, Qt::Uninitialized);
    FWrite = FOut.data();
    try {
        FWorker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        Run(); // no thread to be had: inflated here, before the reading
    }
}

TStreamInflation::~TStreamInflation()
{
    {
        std::lock_guard lock(FLock);
        FStop = true;
    }
    if (FWorker.joinable())
        FWorker.join();
    // Kept for the next load when no reader holds it any more and it did not grow past what
    // the largest models take.
    if (FProduced <= KeepRoomUpTo && FOut.isDetached()) {
        std::lock_guard lock(KeptRoomLock);
        KeptRoom = std::move(FOut);
    }
}

void TStreamInflation::Run()
{
    try {
        TFixedRoom out{FWrite, FOut.size()};
        InflateBody(FPacked, out, FLimit, FeedStep, [this](qsizetype Produced) {
            std::lock_guard lock(FLock);
            FProduced = Produced;
            FMore.notify_one();
            return !FStop;
        });
        std::lock_guard lock(FLock);
        FDone = true;
    } catch (...) {
        std::lock_guard lock(FLock);
        FFault = std::current_exception();
        FDone = true;
    }
    FMore.notify_one();
}

qint64 TStreamInflation::WaitFor(qint64 End)
{
    std::unique_lock lock(FLock);
    FMore.wait(lock, [&] { return FDone || FProduced >= End; });
    // Bytes that are there are handed on even when the stream broke after them: what a reader
    // gets does not depend on how far the worker is.
    if (FProduced < End && FFault)
        std::rethrow_exception(FFault);
    return FProduced;
}

// --- 80-bit extended floats ----------------------------------------------------------

void DoubleToExtended(double Value, unsigned char Out[10])
{
    quint64 bits;
    std::memcpy(&bits, &Value, 8);
    const quint16 sign = quint16((bits >> 63) & 1);
    const int exp = int((bits >> 52) & 0x7FF);
    const quint64 frac = bits & ((quint64(1) << 52) - 1);
    quint16 e = 0;
    quint64 mantissa = 0;
    if (exp == 0x7FF) { // infinity or NaN
        e = 0x7FFF;
        mantissa = (quint64(1) << 63) | (frac << 11);
    } else if (exp == 0) {
        if (frac != 0) { // a subnormal double is a normal extended
            int shift = 0;
            quint64 f = frac;
            while ((f & (quint64(1) << 52)) == 0) {
                f <<= 1;
                ++shift;
            }
            e = quint16(1 - 1023 - shift + 16383);
            mantissa = f << 11;
        }
    } else {
        e = quint16(exp - 1023 + 16383);
        mantissa = (quint64(1) << 63) | (frac << 11);
    }
    const quint64 m = qToLittleEndian(mantissa);
    std::memcpy(Out, &m, 8);
    const quint16 se = qToLittleEndian(quint16((sign << 15) | e));
    std::memcpy(Out + 8, &se, 2);
}

double ExtendedToDouble(const unsigned char In[10])
{
    quint64 mantissa;
    quint16 se;
    std::memcpy(&mantissa, In, 8);
    std::memcpy(&se, In + 8, 2);
    mantissa = qFromLittleEndian(mantissa);
    se = qFromLittleEndian(se);
    const bool negative = (se & 0x8000) != 0;
    const int e = se & 0x7FFF;
    double result;
    if (e == 0x7FFF) {
        result = (mantissa << 1) == 0 ? INFINITY : NAN;
    } else if (e == 0 && mantissa == 0) {
        result = 0.0;
    } else {
        // The value is mantissa * 2^scale; an exponent field of 0 counts as 1.
        const int scale = std::max(e, 1) - 16383 - 63;
        int top = 63;
        while (top > 0 && (mantissa >> top) == 0)
            --top;
        if (scale + top >= -1022) {
            // A normal double: the conversion rounds once, the scaling is exact.
            result = std::ldexp(double(mantissa), scale);
        } else {
            // Below the normal range: round once, to whole units of 2^-1074, halves to even.
            // Rounding to 53 bits first and then again in ldexp would round twice.
            const int shift = -1074 - scale;
            quint64 units;
            if (shift <= 0) {
                units = mantissa << -shift;
            } else if (shift > 64) {
                units = 0;
            } else {
                const quint64 kept = shift == 64 ? 0 : mantissa >> shift;
                const quint64 rest = shift == 64 ? mantissa : mantissa & ((quint64(1) << shift) - 1);
                const quint64 half = quint64(1) << (shift - 1);
                units = kept + ((rest > half || (rest == half && (kept & 1))) ? 1 : 0);
            }
            result = std::ldexp(double(units), -1074);
        }
    }
    return negative ? -result : result;
}
