#pragma once

#include "IKilnerEditor.h"

struct TeskContext;

// The fonts of the 20 style elements of a window, HTML font sizes, and the
// 3-bit fields of the paragraph flags word. Editor fonts carry an auxiliary
// id: the element for its base fonts, element + 20 for its hyperlink fonts,
// element + 40 for derived fonts.
class TeskStyleFonts
{
public:
    static constexpr int LinkAuxiliaryOffset = 20;
    static constexpr int DerivedAuxiliaryOffset = 40;
    static constexpr int HyperlinkStyle = 0x4000;
    static constexpr int PixelSizesFlag2 = 0x40;

    // An editor font of the element with these overrides, created when
    // needed; 0 when the element's font cannot be created. Text colour 0,
    // background 0xFFFFFF, size code 0, points 0, a null or empty typeface
    // mean the element's own.
    static int GetStyleFont(TeskContext* context, int element, int extraStyle, KilnerColor text,
                            KilnerColor background, int derived, int sizeCode, int points, const char* typeface,
                            int charSet, int passThrough);
    // Points of HTML size code (1-7 relative, 101-107 absolute; 0: the base points).
    static int HtmlSizeToPoints(TeskContext* context, int code, int basePoints, int element);
    // The absolute HTML size code (101-107) for points, 0 when none is needed
    // or the points are below size 1; pixels when the window asks for them.
    static int PointsToHtmlSize(TeskContext* context, int points, int element);

    static int GetBitField(int value, int shift, int width);
    static int SetBitField(int value, int shift, int width, int field);
    static int GetParaListLevel(int flags) { return GetBitField(flags, 0, 3); }
    static int GetParaListType(int flags) { return GetBitField(flags, 3, 3); }
    static int GetParaHeaderLevel(int flags) { return GetBitField(flags, 6, 3); }
    static int GetParaMiscType(int flags) { return GetBitField(flags, 9, 3); }
    static int SetParaListLevel(int& flags, int value);
    static int SetParaListType(int& flags, int value);
    static int SetParaHeaderLevel(int& flags, int value);
    static int SetParaMiscType(int& flags, int value);
};
