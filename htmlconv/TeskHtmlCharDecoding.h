#pragma once

#include <cstdint>

struct HtmlData;

// The character decoding under the HTML scanner that needs no read in
// progress: UTF-16 input turned into 8-bit text with references, UTF-8
// texts decoded into wide and 8-bit form, and the values of numeric
// character references.
class TeskHtmlCharDecoding
{
public:
    static constexpr std::uint32_t Replacement = 0xFFFD;

    static bool IsSurrogate(std::uint32_t cp);
    // The value of a numeric reference's name ("#8364", "#x20AC"): 0 when
    // it has no digits, U+FFFD when it names no character.
    static std::uint32_t NumericReferenceValue(const char* name);
    // Replaces a UTF-16LE input (mark included) in data by its 8-bit form,
    // where each non-ASCII character outside tags is a decimal reference;
    // the read starts again at its beginning. 0 when the input could not
    // be read.
    static int ConvertUtf16Input(HtmlData& data);
    // Decodes a zero-ended UTF-8 text into UTF-16 (`wide`) and 8-bit text
    // (`narrow`: the character below 256, else 1), each holding `capacity`
    // units plus the terminator. 1 when a multi-byte sequence was decoded.
    static int DecodeUtf8String(const char* text, char* narrow, std::uint16_t* wide, int capacity);
};
