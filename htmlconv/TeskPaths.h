#pragma once

#include <cstdint>

struct TeskContext;

// Path and URL routines shared by the reader and the link handling. Both
// "/" and "\" separate folders; a folder setting, when not empty, ends with
// a separator unless it ends with a colon.
class TeskPaths
{
public:
    static constexpr int TextMax = 2000;

    static bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }
    // "\" for a text holding a backslash and no slash; "/" otherwise.
    static const char* ChooseSeparator(const char* text);
    // ChooseSeparator, kept as the window's separator.
    static const char* ContextSeparator(TeskContext* context, const char* text);
    // Appends the chosen separator to a folder that needs one; `folder` has
    // room for `size` bytes.
    static void AppendSeparator(char* folder, int size);
    // Folder (up to the last "/", "\" or ":") and name; either may be null.
    // Each out buffer holds `size` bytes.
    static void SplitPath(const char* path, char* folder, char* name, int size);
    // Same name without regard to case, and the same folder when both have one.
    static int SameDocument(const char* a, const char* b);
    // `name` resolved against `base`: URLs with a scheme by the rules of
    // URL references (absolute paths, "../", queries, fragments); other bases
    // by their folder. `result` holds `size` bytes.
    static void JoinUrl(const char* base, const char* name, char* result, int size);
    // Percent escapes decoded in place (at most TextMax characters); a
    // malformed escape, or one of byte 0, stays as written.
    static void DecodePercent(char* text);
    // The number the first n characters write in hexadecimal; other characters count as 0.
    static int HexValue(const char* text, int n);
    // "&#" with three or four decimal digits and ";" becomes that character;
    // a text holding "mailto:" is only widened. `wide` holds TextMax + 1 units.
    static void DecodeNumericRefs(std::uint16_t* wide, const char* text);
    static void WidenText(std::uint16_t* wide, const char* text);
    // Characters above 254 become blanks.
    static void NarrowText(char* text, const std::uint16_t* wide);
    // Bytes of an existing file, -1 when it cannot be opened.
    static long long FileSizeOf(const char* path);
};
