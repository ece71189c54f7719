#pragma once

#include "IKilnerEditor.h"

#include <cstdint>

// One simple selector of a style sheet with the properties its rule sets:
// the records of the context's rule table (TeskContext::styleRules). Plain
// data, zero-filled when cleared; texts are zero-terminated.
struct StyleRule
{
    static constexpr int NameSize = 101;
    static constexpr int FontNameSize = 33;

    // Property mask bits.
    enum Property : unsigned
    {
        LeftMargin = 0x1,
        RightMargin = 0x2,
        TextIndent = 0x4,
        Italic = 0x8,
        SmallCaps = 0x10,
        Bold = 0x20,
        FontSize = 0x40,
        FontName = 0x80,
        TextColor = 0x100,
        Background = 0x200,
        Underline = 0x400,
        LineThrough = 0x800,
        VerticalAlign = 0x1000,
        Superscript = 0x2000,
        Subscript = 0x4000,
        Capitals = 0x8000,
        Alignment = 0x10000,
        Width = 0x20000,
        Height = 0x40000,
        TopMargin = 0x100000,
        BottomMargin = 0x200000,
        BorderWidth = 0x400000,
        BorderColor = 0x800000,
        Hidden = 0x1000000,
        PageBreakBefore = 0x2000000,
        PageBreakAfter = 0x4000000,
        LetterSpacing = 0x8000000,
    };
    // Box mask bits.
    enum Box : unsigned
    {
        TopWidth = 0x1,
        TopColor = 0x2,
        BottomWidth = 0x4,
        BottomColor = 0x8,
        LeftWidth = 0x10,
        LeftColor = 0x20,
        RightWidth = 0x40,
        RightColor = 0x80,
        SideWidths = 0x55,
        LeftPadding = 0x100,
        RightPadding = 0x200,
        TopPadding = 0x400,
        BottomPadding = 0x800,
        BorderNone = 0x1000,
        ListStyle = 0x2000,
    };
    // Unit flags.
    static constexpr unsigned LeftMarginEm = 0x1;
    static constexpr unsigned FontSizeEm = 0x40;
    // Sides in the order of the side arrays.
    enum Side
    {
        Top = 0,
        Bottom = 1,
        Left = 2,
        Right = 3
    };

    char element[NameSize];
    // Ancestor selectors separated by ";" (tag, tag.class, tag#id, tag.class#id).
    char context[NameSize];
    char className[NameSize];
    char id[NameSize];
    unsigned propertyMask;
    unsigned boxMask;
    unsigned unitFlags;
    unsigned reserved1;
    char fontName[FontNameSize];
    // Twips; em × 240 with FontSizeEm; negative: a percentage.
    int fontSize;
    // 1 underline, 2 bold, 4 italic, 8 line-through, 0x10 superscript,
    // 0x20 subscript, 0x40 hidden, 0x10000 capitals, 0x20000 small capitals.
    unsigned charFlags;
    int letterSpacing;
    int topMargin;
    int bottomMargin;
    int reserved2;
    int leftMargin;
    int reserved3;
    int rightMargin;
    int textIndent;
    int reserved4;
    // 1 centre, 2 right, 1024 left, 2048 justify.
    unsigned alignment;
    int reserved5;
    int direction; // 0 not given, 1 left to right, 2 right to left
    int listBullet;
    int listNumbering;
    int verticalAlign; // 0 none, 1 top, 2 bottom, 3 middle, 4 baseline
    KilnerColor textColor;
    KilnerColor background; // given white is 0xFEFEFE
    int width;
    int height;
    int borderWidth;
    KilnerColor borderColor;
    int sideWidth[4];
    KilnerColor sideColor[4];
    // Left, right, top, bottom: twips or a negative percentage.
    int padding[4];
};

// What a rule's matching starts from, kept beside the rule table
// (TeskContext::styleRuleKeys) so that a search reads the few rules whose
// element and class can match rather than every record: case-folded hashes
// of the element and class names.
struct StyleRuleKey
{
    std::uint32_t element;   // 0 with anyElement
    std::uint32_t className; // 0 with classless
    std::uint8_t anyElement; // the element is "" or "*"
    std::uint8_t classless;

    // FNV-1a of the name with ASCII letters in lower case.
    static std::uint32_t Hash(const char* name)
    {
        std::uint32_t h = 2166136261u;
        for (const char* p = name; *p; ++p) {
            char c = *p;
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        return h;
    }
};
