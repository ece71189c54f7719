/*
 * Turns the text of an array's initial data into the bits of a heap record, lowest bit first
 * within each digit or character. BIN, HEX and RLC write into the record as they parse, so a
 * syntax error can leave it partly filled. ACA goes through two buffers instead: PackText turns
 * characters into bytes, AcaUnpack expands them, and LoadAca touches the record only once the
 * length has proved right. The program version changes the bit or digit order of BIN and HEX, but
 * only the window size of ACA.
 */
#include "Firmware/Jam/JamArrayData.h"

#include "Firmware/Jam/JamStatus.h"
#include "Firmware/Jam/JamSymbolTable.h"

namespace {

int HexDigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Bits of a packed stream, lowest unread bit first; reading past the end sets
// the overrun flag instead of inventing data.
class PackedBitReader
{
public:
    explicit PackedBitReader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    std::uint32_t Read(int count)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            const std::uint64_t byte = m_bit >> 3;
            if (byte >= m_bytes.size()) {
                // The flag stays set, and the value returned here is only a filler: callers must
                // check Overrun() before they use what they read.
                m_overrun = true;
                return 0xFFFF;
            }
            if ((m_bytes[size_t(byte)] >> (m_bit & 7)) & 1U)
                v |= 1U << i;
            ++m_bit;
        }
        return v;
    }
    bool Overrun() const { return m_overrun; }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::uint64_t m_bit = 0;
    bool m_overrun = false;
};

// Swaps from both ends toward the middle; with an odd dimension the middle bit stays where it is.
void ReverseBits(JamHeapRecord& record)
{
    const std::int64_t n = record.dimension;
    for (std::int64_t i = 0; i < n / 2; ++i) {
        const bool low = record.GetBit(i);
        record.SetBit(i, record.GetBit(n - 1 - i));
        record.SetBit(n - 1 - i, low);
    }
}

} // namespace

int JamArrayData::SixBitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 36;
    if (c == '_')
        return 62;
    if (c == '@')
        return 63;
    return -1;
}

int JamArrayData::LoadBin(JamHeapRecord& record, const std::string& text, int version)
{
    const std::int64_t n = record.dimension;
    // Room is needed for n digits and the closing semicolon, which makes the access to text[n]
    // below valid.
    if (std::int64_t(text.size()) < n + 1)
        return kJamSyntax;
    for (std::int64_t i = 0; i < n; ++i) {
        const char c = text[size_t(i)];
        if (c != '0' && c != '1')
            return kJamSyntax;
        record.SetBit(i, c == '1');
    }
    if (text[size_t(n)] != ';')
        return kJamSyntax;
    // Version 2 text has the highest bit first: "1000" sets bit 3 there, but bit 0 in other
    // versions.
    if (version == 2)
        ReverseBits(record);
    return kJamSuccess;
}

int JamArrayData::LoadHex(JamHeapRecord& record, const std::string& text, int version, bool requireEnd)
{
    const std::int64_t n = record.dimension;
    // Rounded up, so 10 bits take 3 digits, and the last digit supplies only its two low bits.
    const std::int64_t digits = (n + 3) / 4;
    if (std::int64_t(text.size()) < digits)
        return kJamSyntax;
    for (std::int64_t i = 0; i < digits; ++i) {
        const int v = HexDigitValue((unsigned char)text[size_t(i)]);
        if (v < 0)
            return kJamSyntax;
        for (int b = 0; b < 4 && 4 * i + b < n; ++b)
            record.SetBit(4 * i + b, (v >> b) & 1);
    }
    if (requireEnd && (std::int64_t(text.size()) <= digits || text[size_t(digits)] != ';'))
        return kJamSyntax;
    // Version 2 reverses the order of whole digits while the bits inside each digit keep theirs.
    // For 16 bits written "12AB", bits 0 to 3 come from B instead of 1.
    if (version == 2) {
        const std::int64_t nibbles = n / 4;
        for (std::int64_t i = 0; i < n / 8; ++i) {
            const std::int64_t j = nibbles - 1 - i;
            for (int b = 0; b < 4; ++b) {
                const bool low = record.GetBit(4 * i + b);
                record.SetBit(4 * i + b, record.GetBit(4 * j + b));
                record.SetBit(4 * j + b, low);
            }
        }
    }
    return kJamSuccess;
}

int JamArrayData::LoadRlc(JamHeapRecord& record, const std::string& text)
{
    const std::int64_t n = record.dimension;
    std::int64_t filled = 0;
    size_t at = 0;
    while (filled < n) {
        if (at >= text.size())
            return kJamSyntax;
        const char letter = text[at++];
        int kind;
        int digits;
        if (letter >= 'A' && letter <= 'E') {
            kind = 0;
            digits = letter - 'A' + 1;
        } else if (letter >= 'I' && letter <= 'M') {
            kind = 1;
            digits = letter - 'I' + 1;
        } else if (letter >= 'Q' && letter <= 'U') {
            kind = 2;
            digits = letter - 'Q' + 1;
        } else {
            return kJamSyntax;
        }
        std::int64_t length = 0;
        for (int d = 0; d < digits; ++d) {
            const int v = at < text.size() ? SixBitValue((unsigned char)text[at]) : -1;
            if (v < 0)
                return kJamSyntax;
            ++at;
            // Base 64 with the highest digit first: "B10" is a run of 1 * 64 + 0 = 64 zeros.
            length = length * 64 + v;
        }
        // Checked before any bit of the run is written, which keeps every SetBit below inside the
        // array.
        if (length > n - filled)
            return kJamSyntax;
        if (kind < 2) {
            for (std::int64_t i = 0; i < length; ++i)
                record.SetBit(filled + i, kind == 1);
        } else {
            // Six bits per character; a literal run of 8 bits takes two characters and uses only
            // two bits of the second.
            for (std::int64_t i = 0; i < length; i += 6) {
                const int v = at < text.size() ? SixBitValue((unsigned char)text[at]) : -1;
                if (v < 0)
                    return kJamSyntax;
                ++at;
                for (int b = 0; b < 6 && i + b < length; ++b)
                    record.SetBit(filled + i + b, (v >> b) & 1);
            }
        }
        filled += length;
    }
    if (at >= text.size() || text[at] != ';')
        return kJamSyntax;
    return kJamSuccess;
}

// On success *at is left on the character that stopped the scan, not after it; on an error it is
// unchanged.
int JamArrayData::PackText(const std::string& text, size_t* at, bool untilSemicolon,
                           std::vector<std::uint8_t>* packed)
{
    packed->clear();
    std::uint64_t bits = 0;
    size_t i = *at;
    for (;; ++i) {
        if (i >= text.size()) {
            if (untilSemicolon)
                return kJamSyntax;
            break;
        }
        const int c = (unsigned char)text[i];
        if (untilSemicolon && c == ';')
            break;
        const int v = SixBitValue(c);
        if (v < 0) {
            if (untilSemicolon)
                return kJamSyntax;
            break;
        }
        for (int b = 0; b < 6; ++b, ++bits) {
            // Characters straddle byte boundaries, so a byte is added only when its first bit is
            // due. Two characters give 12 bits in two bytes, the top four bits staying zero.
            if ((bits >> 3) >= packed->size())
                packed->push_back(0);
            if ((v >> b) & 1)
                (*packed)[size_t(bits >> 3)] |= std::uint8_t(1U << (bits & 7));
        }
    }
    *at = i;
    return kJamSuccess;
}

std::int64_t JamArrayData::AcaUnpack(const std::vector<std::uint8_t>& packed, std::vector<std::uint8_t>* out,
                                     std::int64_t expected, int version)
{
    PackedBitReader reader(packed);
    std::uint32_t length = 0;
    // The stream opens with the unpacked length in 32 bits, low byte first.
    for (int i = 0; i < 4; ++i)
        length |= reader.Read(8) << (8 * i);
    if (reader.Overrun())
        return -3;
    // Every 10 bits of stream expand to at most 255 bytes: a stated length
    // beyond that cannot be met and is refused before anything is allocated.
    const std::int64_t reachable = (std::int64_t(packed.size()) * 8 / 10 + 1) * 255;
    if (expected >= 0 ? std::int64_t(length) > expected : std::int64_t(length) > reachable)
        return -1;
    // Here the length suits the caller, but the stream is too short to produce it.
    if (std::int64_t(length) > reachable)
        return -3;
    out->assign(size_t(length), 0);
    const std::int64_t window = version == 2 ? kWindowVersion2 : kWindowVersion1;
    std::int64_t i = 0;
    while (i < std::int64_t(length)) {
        const std::uint32_t flag = reader.Read(1);
        if (reader.Overrun())
            return -3;
        if (flag) {
            // An offset is as wide as the largest distance possible so far, capped by the window:
            // after 5 bytes it takes 3 bits. At full size, 8192 needs 14 bits and 8191 only 13, so
            // the version must match the stream.
            const std::int64_t smaller = i < window ? i : window;
            int width = 0;
            for (std::int64_t v = smaller; v > 0; v >>= 1)
                ++width;
            if (width == 0)
                width = 1;
            const std::int64_t offset = reader.Read(width);
            const std::int64_t count = reader.Read(8);
            // An offset must point at a byte already written, so a copy at the very start, where i
            // is 0, is always refused.
            if (reader.Overrun() || offset < 1 || offset > i)
                return -3;
            // Must go byte by byte in rising order, because source and target may overlap: offset
            // 1 with count 5 repeats the last byte five times.
            for (std::int64_t k = 0; k < count && i < std::int64_t(length); ++k, ++i)
                (*out)[size_t(i)] = (*out)[size_t(i - offset)];
        } else {
            // Literals come in groups of three bytes; the last group ends early once the stated
            // length is reached.
            for (int k = 0; k < 3 && i < std::int64_t(length); ++k) {
                const std::uint32_t byte = reader.Read(8);
                if (reader.Overrun())
                    return -3;
                (*out)[size_t(i++)] = std::uint8_t(byte);
            }
        }
    }
    return length;
}

int JamArrayData::LoadAca(JamHeapRecord& record, const std::string& text, int version)
{
    std::vector<std::uint8_t> packed;
    size_t at = 0;
    int status = PackText(text, &at, true, &packed);
    if (status != 0)
        return status;
    const std::int64_t bytes = (std::int64_t(record.dimension) + 7) / 8;
    std::vector<std::uint8_t> out;
    const std::int64_t length = AcaUnpack(packed, &out, bytes, version);
    // Also catches the negative results of AcaUnpack, so each of its failures becomes a syntax
    // error.
    if (length != bytes)
        return kJamSyntax;
    // Spare bits of the last byte are ignored: a dimension of 10 unpacks to 2 bytes and uses two
    // bits of the second.
    for (std::int64_t i = 0; i < record.dimension; ++i)
        record.SetBit(i, (out[size_t(i >> 3)] >> (i & 7)) & 1);
    return kJamSuccess;
}
