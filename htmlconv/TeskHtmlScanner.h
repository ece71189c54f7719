#pragma once

#include "HtmlData.h"

#include <cstdint>

struct TeskContext;

// The layer under the HTML tag parser: delivers the bytes of a read's input
// (byte-order marks, UTF-16 input, UTF-8), keeps the give-back stack, and
// cuts the character stream into words: tags, text, script or style lines,
// synthetic tags. Character references are decoded in text words and, on
// request, in attribute values. All state lives in HtmlData.
class TeskHtmlScanner
{
public:
    static constexpr int PushBackCapacity = HtmlData::BufferSize;
    static constexpr std::uint32_t Replacement = 0xFFFD;

    // 1 and the byte in data.currentChar, or 0 at the end of the input.
    static int ReadHtmlByte(TeskContext* context, HtmlData& data);
    // As ReadHtmlByte, after byte-order handling and character translation.
    static int GetHtmlChar(TeskContext* context, HtmlData& data);
    // Gives data.currentChar back; 0 after "Out of HTML character stack."
    // (code 1) when the stack is full.
    static int UngetHtmlChar(TeskContext* context, HtmlData& data);
    // Replaces a UTF-16LE input (mark included) by its 8-bit form, where
    // each non-ASCII character outside tags is a decimal reference. 0 when
    // the input could not be read.
    static int ConvertUtf16Input(TeskContext* context, HtmlData& data);
    // Completes the UTF-8 sequence of a lead byte from the input: the code
    // point (up to 0x10FFFF); U+FFFD for a malformed sequence, whose first
    // byte that does not continue it is given back; 0 when the input ends
    // inside the sequence. Bytes below 192 come back unchanged.
    static std::uint32_t ReadUtf8Char(TeskContext* context, HtmlData& data, unsigned char lead);
    // Decodes a zero-ended UTF-8 text into UTF-16 (`wide`) and 8-bit text
    // (`narrow`: the character below 256, else 1), each holding `capacity`
    // units plus the terminator. 1 when a multi-byte sequence was decoded.
    static int DecodeUtf8String(const char* text, char* narrow, std::uint16_t* wide, int capacity);
    // 1 when a word is ready in data; 0 at the end of the input or when a
    // start tag's pending text could not be written.
    static int ScanHtmlWord(TeskContext* context, HtmlData& data);
    // Reads a tag after its "<", or makes the synthetic tag `name`.
    static int ScanHtmlTag(TeskContext* context, HtmlData& data, const char* name);
    // Decodes references in an attribute value in place (at most 2000 characters).
    static int DecodeHtmlEntities(TeskContext* context, HtmlData& data, char* text);
    // Writes the named reference at `position` of the current word; 0 when unknown.
    static int LookupHtmlEntity(TeskContext* context, HtmlData& data, const char* name, int position);
    // Opens an element level inheriting the current one.
    static int PushHtmlGroup(TeskContext* context, HtmlData& data);
};
