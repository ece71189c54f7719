#pragma once

#include <array>
#include <cstdint>
#include <cstring>

// The editor state record: the fixed 2324-byte record the editor control
// fills for a window (the document and its caret) or for one line. Its layout
// is fixed by byte offset because it crosses the boundary to the control; the
// library touches only the offsets named here.
class KilnerEditState
{
public:
    static constexpr int Size = 2324;

    enum Offset : int
    {
        RecordSize = 0,
        CaretColumn = 4,
        CaretLine = 24,
        BackgroundColor = 28,
        SelectionKind = 40,
        SelectionStartColumn = 44,
        SelectionEndColumn = 48,
        SelectionStartLine = 52,
        SelectionEndLine = 56,
        LineText = 64,
        LineFontIds = 1064,
        ParaId = 2064,
        LineCharCount = 2068,
        Reserved2080 = 2080,
        Reserved2084 = 2084,
        Reserved2088 = 2088,
        LinkStyle = 2092,
        LinkColor = 2096,
        Reserved2104 = 2104,
        Reserved2108 = 2108,
        TextAreaLeft = 2136,
        TextAreaTop = 2140,
        TextAreaRight = 2144,
        TextAreaBottom = 2148,
        LineCount = 2152,
        FontCount = 2168,
        Modified = 2192,
        LineLeftIndent = 2200,
        LineRightIndent = 2204,
        LineFirstIndent = 2208,
        LineParaFlags = 2212,
        LineCellId = 2216,
        // Two paragraph values that make a written paragraph a p rather
        // than a div when either is not 0.
        LinePValue1 = 2220,
        LinePValue2 = 2224,
        // A rule paragraph's thickness, twips, negative.
        LineRuleThickness = 2228,
        SpaceBefore = 2232,
        SpaceAfter = 2236,
        RowValue = 2240,
        LineObjectId = 2244,
        LineStyleWord = 2248,
        LineAuxId = 2252,
        MouseX = 2288,
        MouseY = 2292,
        Availability1 = 2308,
        Availability2 = 2312,
        FieldControlId = 2316,
    };

    // Room for the text and the font ids of one line in the record.
    static constexpr int LineTextCapacity = LineFontIds - LineText;

    KilnerEditState() { m_bytes.fill(0); }

    char* Data() { return m_bytes.data(); }
    const char* Data() const { return m_bytes.data(); }

    int32_t GetInt(int offset) const { return ReadInt(m_bytes.data(), offset); }
    void SetInt(int offset, int32_t value) { WriteInt(m_bytes.data(), offset, value); }

    // The same accessors over a record the caller holds as raw bytes.
    static int32_t ReadInt(const char* record, int offset)
    {
        int32_t value = 0;
        std::memcpy(&value, record + offset, sizeof value);
        return value;
    }
    static void WriteInt(char* record, int offset, int32_t value)
    {
        std::memcpy(record + offset, &value, sizeof value);
    }

private:
    std::array<char, Size> m_bytes;
};
