/*
 * Turns character codes into forms an 8-bit reader can hold. ConvertUtf16Input replaces the whole
 * input inside HtmlData and rewinds the read, so scanning must start afresh after it; the other
 * methods work on their arguments alone. Codes that name no character become Replacement, and
 * IsSurrogate is the test they share for half pairs.
 */
#include "TeskHtmlCharDecoding.h"

#include "HtmlData.h"

#include <QByteArray>
#include <QIODevice>

namespace {

// Not zero, so a narrow text is not cut short at a wide character. A real character 1 looks the
// same; the wide text tells them apart.
constexpr unsigned char DecodedWidePlaceholder = 1;

} // namespace

bool TeskHtmlCharDecoding::IsSurrogate(std::uint32_t cp)
{
    return cp >= 0xD800 && cp <= 0xDFFF;
}

std::uint32_t TeskHtmlCharDecoding::NumericReferenceValue(const char* name)
{
    // The first character is passed over unchecked, so name must not be empty.
    const char* p = name + 1;
    const bool hex = (*p == 'x' || *p == 'X');
    if (hex)
        ++p;
    std::uint32_t value = 0;
    bool tooLarge = false;
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (hex && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (hex && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        // "#x20AC" grows as 2, 32, 522, 8364. The first character that is no digit ends the number
        // without an error.
        value = value * (hex ? 16 : 10) + std::uint32_t(digit);
        // Clamping keeps the next multiplication within 32 bits however many digits follow; the
        // flag remembers it, as the clamped value alone would pass for a real character.
        if (value > 0x10FFFF) {
            tooLarge = true;
            value = 0x10FFFF;
        }
    }
    if (tooLarge || IsSurrogate(value))
        return Replacement;
    return value;
}

int TeskHtmlCharDecoding::ConvertUtf16Input(HtmlData& data)
{
    QByteArray source;
    if (data.file) {
        if (!data.file->seek(0))
            return 0;
        source = data.file->readAll();
        // Later reads must come from the block set below. The file object is not closed here and
        // stays with its owner.
        data.file = nullptr;
    } else if (data.block && data.blockLength > 0) {
        source = QByteArray(reinterpret_cast<const char*>(data.block), data.blockLength);
    }
    // An odd last byte is dropped.
    const int count = source.size() / 2;
    QByteArray out;
    out.reserve(count + 10);
    const auto unit = [&source](int i) {
        return std::uint32_t(static_cast<unsigned char>(source[2 * i])) |
               (std::uint32_t(static_cast<unsigned char>(source[2 * i + 1])) << 8);
    };
    bool inTag = false;
    // Starts at 1 because unit 0 is the byte order mark.
    for (int i = 1; i < count; ++i) {
        std::uint32_t u = unit(i);
        // Inside a tag no references are written and only the low byte is kept, so U+00E9 goes in
        // as the single byte E9.
        if (u < 128 || inTag) {
            const char low = char(u & 0xFF);
            out.append(low);
            if (low == '<')
                inTag = true;
            else if (low == '>')
                inTag = false;
            continue;
        }
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // D83D followed by DE00 gives 0x1F600, written as "&#128512;". The extra step skips
            // the second half.
            u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (IsSurrogate(u)) {
            u = Replacement;
        }
        out.append("&#").append(QByteArray::number(u)).append(';');
    }
    out.append('\0');
    // convertedBlock owns the bytes and block only points into them, so it must be filled first
    // and left unchanged during the read. The length includes the zero just appended.
    data.convertedBlock = out;
    data.block = reinterpret_cast<const unsigned char*>(data.convertedBlock.constData());
    data.blockLength = data.convertedBlock.size();
    data.blockPosition = 0;
    data.inputPosition = 0;
    // Pushed-back and read-ahead characters belong to the old input and are dropped with it.
    data.pushBackDepth = 0;
    data.readAheadCount = data.readAheadIndex = 0;
    data.converted = 1;
    return 1;
}

int TeskHtmlCharDecoding::DecodeUtf8String(const char* text, char* narrow, std::uint16_t* wide, int capacity)
{
    int k = 0;
    int decoded = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    const auto put = [&](std::uint32_t cp) {
        // A character above 0xFFFF takes two units in both texts, so an index means the same place
        // in each. A pair that does not fit whole is not written.
        if (cp > 0xFFFF) {
            if (k + 2 > capacity)
                return false;
            cp -= 0x10000;
            wide[k] = std::uint16_t(0xD800 + (cp >> 10));
            wide[k + 1] = std::uint16_t(0xDC00 + (cp & 0x3FF));
            narrow[k] = narrow[k + 1] = char(DecodedWidePlaceholder);
            k += 2;
            return true;
        }
        if (k + 1 > capacity)
            return false;
        wide[k] = std::uint16_t(cp);
        narrow[k] = cp < 256 ? char(cp) : char(DecodedWidePlaceholder);
        ++k;
        return true;
    };
    while (*p) {
        const unsigned char lead = *p;
        std::uint32_t cp = lead;
        int used = 1;
        if (lead >= 0x80) {
            // Stands for a stray continuation byte or an impossible lead byte, which uses up one
            // byte.
            cp = Replacement;
            if (lead >= 192 && lead < 0xF8) {
                const int extra = lead > 239 ? 3 : lead > 223 ? 2 : 1;
                static const std::uint32_t leadMask[] = {0x1F, 0x0F, 0x07};
                static const std::uint32_t smallest[] = {0x80, 0x800, 0x10000};
                std::uint32_t value = lead & leadMask[extra - 1];
                int i = 1;
                for (; i <= extra; ++i) {
                    if (p[i] == 0)
                        break;
                    if ((p[i] & 0xC0) != 0x80)
                        break;
                    // E2 82 AC builds up as 2, 0x82, 0x20AC.
                    value = (value << 6) | (p[i] & 0x3F);
                }
                if (i <= extra && p[i] == 0)
                    break; // the sequence runs past the end of the text
                // A broken sequence uses only the bytes before the offending one, which is then
                // read afresh: E2 41 gives U+FFFD and "A".
                used = i;
                // The minimum rejects overlong forms: C0 AF would give 0x2F, below 0x80.
                if (i > extra && value >= smallest[extra - 1] && value <= 0x10FFFF && !IsSurrogate(value)) {
                    cp = value;
                    decoded = 1;
                }
            }
        }
        // A full output ends the decoding quietly at a whole character.
        if (!put(cp))
            break;
        p += used;
    }
    narrow[k] = 0;
    wide[k] = 0;
    return decoded;
}
