#pragma once

struct HtmlData;
struct TeskContext;

// Values taken out of tags and style texts while reading: named values
// (attributes "name=value", style properties "name: value;") and lengths.
// Out values are buffers of ValueSize bytes; values are cut to fit.
class TeskValues
{
public:
    static constexpr int ValueSize = 2001;

    // Reads the next name and its value from `text`; the characters consumed,
    // 0 when no further name. A name without a value has an empty value.
    // The number a style value starts with (blanks, sign, digits, a
    // fraction; the whole part held to a billion), read without the C
    // library's locale-dependent reader.
    static double LeadingNumber(const char* text);
    // A value held to the range of int (its ends -2^31+1 and 2^31-1).
    static int HeldToInt(double value);
    static int NextNamedValue(const char* text, char* name, char* value, char separator, char terminator);
    // 1 when `wanted` (without regard to case) is among the names, its value
    // in `value` (the value of "style" in small letters); else 0, value empty.
    static int FindNamedValue(const char* text, const char* wanted, char* value, char separator, char terminator);
    // 1 when the tag's attribute text has the attribute (its value may be empty).
    static int GetHtmlAttribute(TeskContext* context, const char* attributes, const char* name, char* value);
    // 1 when the style text has the property with a non-empty value.
    static int GetCssProperty(TeskContext* context, const char* style, const char* name, char* value);

    // A length in twips, or minus a percentage (percent flag set). Pixels
    // convert with the context's dots per inch; "em" and "ex" use the point
    // size of the read's current level (the first style font's without one).
    static int ParseLength(TeskContext* context, HtmlData* data, const char* text, bool horizontal,
                           bool percentAllowed, int* percent);
    // As ParseLength; with `em` given an "em" or "ex" length is 240 twips per
    // unit and sets the em flag.
    static int ParseLengthEx(TeskContext* context, HtmlData* data, const char* text, bool horizontal,
                             bool percentAllowed, int* percent, int* em);
};
