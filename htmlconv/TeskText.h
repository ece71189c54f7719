#pragma once

#include <cstdint>

// Small text routines over zero-terminated 8-bit and 16-bit texts, used all
// over the library. A position is an index; -1 is none. Routines that change
// a text do so in place and answer it.
class TeskText
{
public:
    static int FindChar(const char* text, char c);
    static char* ToLowerAscii(char* text);
    static char* ToUpperAscii(char* text);
    // Capitals by the system's case mapping (a letter whose capital needs
    // more than one 16-bit unit stays).
    static std::uint16_t* UpperWide(std::uint16_t* text);
    static int FindWide(const std::uint16_t* text, const std::uint16_t* pattern);
    // 0 when the first n units match; else 1 or -1 by the first differing unit (unsigned).
    static int CompareWide(const std::uint16_t* a, const std::uint16_t* b, int n);
    // The caller's buffer must hold one more character.
    static char* AppendChar(char* text, char c);
    static std::uint16_t* AppendWideChar(std::uint16_t* text, std::uint16_t c);
    // Blanks are space characters only.
    static char* TrimTrailingBlanks(char* text);
    static char* TrimLeadingBlanks(char* text);
    static char* TrimBlanks(char* text);
    // Copies a zero-terminated text into a buffer of `size` bytes, cut to
    // fit and always terminated; nothing for a null buffer or size 0.
    // Answers the bytes copied without the terminator.
    static int CopyOut(char* buffer, int size, const char* text);
    // number × multiplier / divisor rounded half away from zero, held to
    // the int range; -1 for a divisor of 0.
    static int MulDiv(long long number, long long multiplier, long long divisor);
};
