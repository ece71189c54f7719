/*
 * Makes text samples from numeric ones and packs them into byte records. WriteRecord and
 * ReadRecord share one layout and both return the record's size, by which a caller can step to the
 * next record.
 */
#include "DataStore/Values/ZStringValue.h"

#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Numerics/NumericUtilities.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kHeaderSize = 8;
}

ZStringValue ZStringValue::FromValue(const ZDataValue& value)
{
    if (value.IsEmpty())
        return ZStringValue();
    const double x = value.ToDouble();
    ZNumberFormatter formatter;
    formatter.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    formatter.SetFixedDecimals(std::max(8, CountSignificantDecimals(x)));
    ZStringValue result(formatter.GetText(x));
    result.m_flags = value.GetAttributes() | ZDataValue::String;
    return result;
}

ZStringValue ZStringValue::FromValue(const ZDataValue& value, const ZNumberFormatter& formatter)
{
    ZStringValue result(formatter.FormatValue(value.ToDouble()));
    result.m_flags = value.GetAttributes() | ZDataValue::String;
    return result;
}

void ZStringValue::SetText(const QString& text)
{
    m_text = text;
    // The mask drops the old state bits first; OR alone could mix two states.
    m_flags = (m_flags & ZDataValue::AttributeMask) | ZDataValue::String;
}

size_t ZStringValue::GetRecordSize() const
{
    return kHeaderSize + static_cast<size_t>(m_text.size()) * sizeof(char16_t);
}

// The destination must hold GetRecordSize() bytes, which is not checked here: three UTF-16 units
// take 8 + 6 = 14.
size_t ZStringValue::WriteRecord(void* destination) const
{
    auto* out = static_cast<unsigned char*>(destination);
    const uint32_t length = static_cast<uint32_t>(GetRecordSize() - kHeaderSize);
    // Copying bytes lets the record start at an unaligned address; both words keep the machine's
    // byte order.
    std::memcpy(out, &m_flags, 4);
    std::memcpy(out + 4, &length, 4);
    if (length > 0)
        std::memcpy(out + kHeaderSize, m_text.utf16(), length);
    return kHeaderSize + length;
}

size_t ZStringValue::ReadRecord(const void* source, size_t available)
{
    if (source == nullptr || available < kHeaderSize)
        return 0;
    const auto* in = static_cast<const unsigned char*>(source);
    uint32_t flags;
    uint32_t length;
    std::memcpy(&flags, in, 4);
    std::memcpy(&length, in + 4, 4);
    // The subtraction cannot wrap, since at least 8 bytes were checked above. With 14 available, a
    // length of 6 passes and 8 fails. The last test keeps the character count within int for
    // QString.
    if (length % 2 != 0 || length > available - kHeaderSize || length / 2 > static_cast<uint32_t>(INT32_MAX))
        return 0;
    QString text(static_cast<int>(length / 2), Qt::Uninitialized);
    if (length > 0)
        std::memcpy(text.data(), in + kHeaderSize, length);
    m_flags = flags;
    m_text = text;
    return kHeaderSize + length;
}
