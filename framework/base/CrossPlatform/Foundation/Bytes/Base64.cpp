/*
 * Turns bytes into padded Base64 text and back. Both encoders cut their input into groups of three
 * bytes, hand each group as a 24-bit number to one shared helper that emits four characters, and
 * end the text with a zero byte. The second encoder draws from a reader that joins two separate
 * buffers, so no temporary copy is needed. Decoding looks characters up in a table built at
 * compile time from the same alphabet and gives up at the first bad group.
 */
#include "Foundation/Bytes/Base64.h"

#include <algorithm>
#include <climits>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decoding table: 0-63 for the alphabet, 64 for "=", 0xFF for anything else.
struct DecodeTable
{
    uchar value[256];
    constexpr DecodeTable() : value()
    {
        // 0xFF goes in first and the later writes replace it where a character is known. Being
        // above 64, it fails both the "below 64" and the "equals 64" tests in Base64Decode.
        for (int i = 0; i < 256; ++i)
            value[i] = 0xFF;
        for (int i = 0; i < 64; ++i)
            value[uchar(kAlphabet[i])] = uchar(i);
        value[uchar('=')] = 64;
    }
};

constexpr DecodeTable kDecode;

// bytes says how many of the three bytes are real; the caller leaves the missing low ones zero.
// "Man" is 0x4D616E, which splits into 19, 22, 5, 46 and gives "TWFu"; a lone "M" gives 19, 16 and
// "TQ==".
inline char* EncodeGroup(quint32 triple, int bytes, char* out)
{
    out[0] = kAlphabet[(triple >> 18) & 0x3F];
    out[1] = kAlphabet[(triple >> 12) & 0x3F];
    out[2] = bytes > 1 ? kAlphabet[(triple >> 6) & 0x3F] : '=';
    out[3] = bytes > 2 ? kAlphabet[triple & 0x3F] : '=';
    return out + 4;
}

// Reads bytes from two consecutive runs as one stream.
class TwoRunReader
{
public:
    TwoRunReader(const uchar* a, qint64 na, const uchar* b, qint64 nb) : m_a(a), m_na(na), m_b(b), m_nb(nb) {}
    qint64 Remaining() const { return m_na - m_ia + m_nb - m_ib; }
    // Checks no bounds itself: Remaining() must be above zero before the call.
    uchar Next() { return m_ia < m_na ? m_a[m_ia++] : m_b[m_ib++]; }

private:
    const uchar* m_a;
    qint64 m_na;
    qint64 m_ia = 0;
    const uchar* m_b;
    qint64 m_nb;
    qint64 m_ib = 0;
};

} // namespace

qint64 Base64Encode(const void* bytes, qint64 length, char* destination)
{
    const uchar* in = static_cast<const uchar*>(bytes);
    char* out = destination;
    if (!in || length <= 0) {
        *out = '\0';
        return 0;
    }
    qint64 i = 0;
    for (; i + 3 <= length; i += 3)
        out = EncodeGroup((quint32(in[i]) << 16) | (quint32(in[i + 1]) << 8) | in[i + 2], 3, out);
    const qint64 rest = length - i;
    if (rest == 1)
        out = EncodeGroup(quint32(in[i]) << 16, 1, out);
    else if (rest == 2)
        out = EncodeGroup((quint32(in[i]) << 16) | (quint32(in[i + 1]) << 8), 2, out);
    *out = '\0';
    return out - destination;
}

void Base64EncodeTwoRuns(const void* first, qint64 firstLength, const void* second, qint64 secondLength,
                         char* destination)
{
    const uchar* a = static_cast<const uchar*>(first);
    const uchar* b = static_cast<const uchar*>(second);
    TwoRunReader reader(a, a ? std::max<qint64>(firstLength, 0) : 0, b,
                        b ? std::max<qint64>(secondLength, 0) : 0);
    char* out = destination;
    while (reader.Remaining() >= 3) {
        // Each Next() moves the reader, and C++ fixes no evaluation order for the operands of |,
        // so every call gets its own statement.
        quint32 triple = quint32(reader.Next()) << 16;
        triple |= quint32(reader.Next()) << 8;
        triple |= reader.Next();
        out = EncodeGroup(triple, 3, out);
    }
    const qint64 rest = reader.Remaining();
    if (rest > 0) {
        quint32 triple = quint32(reader.Next()) << 16;
        if (rest == 2)
            triple |= quint32(reader.Next()) << 8;
        out = EncodeGroup(triple, int(rest), out);
    }
    *out = '\0';
}

int Base64DecodeChar(char c)
{
    const uchar v = kDecode.value[uchar(c)];
    return v == 0xFF ? 0 : v;
}

bool Base64Decode(const char* text, qint64 length, QByteArray& out)
{
    out.clear();
    if (length == 0)
        return true;
    // The size limit keeps the result within the int that the resize below takes.
    if (!text || length < 0 || length % 4 != 0 || length / 4 * 3 > qint64(INT_MAX / 2))
        return false;
    out.resize(int(length / 4 * 3));
    char* target = out.data();
    const uchar* in = reinterpret_cast<const uchar*>(text);
    for (qint64 i = 0; i < length; i += 4) {
        const uchar a = kDecode.value[in[i]], b = kDecode.value[in[i + 1]];
        const uchar c = kDecode.value[in[i + 2]], d = kDecode.value[in[i + 3]];
        const bool last = i + 4 == length;
        // "=" may only end the text: "xx==" or "xxx=".
        const bool valid =
            a < 64 && b < 64 &&
            ((c < 64 && d < 64) || (last && c < 64 && d == 64) || (last && c == 64 && d == 64));
        if (!valid) {
            out.clear();
            return false;
        }
        // The mask turns the padding value 64 into 0, so "=" adds no bits.
        const quint32 triple =
            (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c & 0x3F) << 6) | (d & 0x3F);
        *target++ = char(triple >> 16);
        // Each "=" drops one byte: "TQ==" stores only 0x4D, and the final resize trims the two
        // unused bytes.
        if (c != 64)
            *target++ = char(triple >> 8);
        if (d != 64)
            *target++ = char(triple);
    }
    out.resize(int(target - out.constData()));
    return true;
}
