#pragma once

#include "DataStore/Values/ZDataValue.h"

#include <QString>
#include <cstddef>
#include <cstdint>

class ZNumberFormatter;

// One text sample: a flags word laid out like a sample value's (state string or
// empty) and a text. Its storage record is the flags, the byte length of the
// text and the UTF-16 text without terminator.
class ZStringValue
{
public:
    ZStringValue() = default;
    explicit ZStringValue(const QString& text) : m_flags(ZDataValue::String), m_text(text) {}

    // The value's text with at least 8 fixed decimals (as many as its 15
    // significant digits need); an empty value gives an empty string value.
    explicit ZStringValue(const ZDataValue& value) { *this = FromValue(value); }
    static ZStringValue FromValue(const ZDataValue& value);
    // The text the formatter makes of the value's double (NaN for an imaginary
    // value), with the value's attribute bits and the string state.
    static ZStringValue FromValue(const ZDataValue& value, const ZNumberFormatter& formatter);

    void Clear()
    {
        m_flags = ZDataValue::Empty;
        m_text.clear();
    }
    // Replaces the text and sets the state to string; attribute bits stay.
    void SetText(const QString& text);
    QString Text() const { return m_text; }

    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    uint32_t GetState() const { return m_flags & ZDataValue::StateMask; }
    uint32_t GetAttributes() const { return m_flags & ZDataValue::AttributeMask; }

    bool operator==(const ZStringValue& other) const
    {
        return m_flags == other.m_flags && m_text == other.m_text;
    }
    bool operator!=(const ZStringValue& other) const { return !(*this == other); }

    // Bytes of this value's storage record: 8 + twice the UTF-16 length.
    size_t GetRecordSize() const;
    // Writes the storage record; returns the bytes written.
    size_t WriteRecord(void* destination) const;
    // Reads one storage record from at most `available` bytes. Returns the bytes
    // consumed, or 0, leaving this value unchanged, when the record is cut
    // short or its byte length is odd.
    size_t ReadRecord(const void* source, size_t available);

private:
    uint32_t m_flags = ZDataValue::Empty;
    QString m_text;
};

// A flags word and a shared text: containers may move values bytewise.
Q_DECLARE_TYPEINFO(ZStringValue, Q_MOVABLE_TYPE);
