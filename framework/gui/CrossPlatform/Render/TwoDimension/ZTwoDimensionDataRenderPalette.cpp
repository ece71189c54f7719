/*
 * Both lookups read a shared constant table through one wrapping helper, so a serial's colour and
 * line style come from the same row. The names returned are string literals that callers must not
 * free.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRenderPalette.h"

namespace {

struct RendererPaletteEntry
{
    const char* color;
    int lineStyle;
};

constexpr RendererPaletteEntry kRendererPalette[ZTwoDimensionDataRenderPalette::kSize] = {
    {"mediumseagreen", 3}, {"mediumvioletred", 2}, {"darkorchid", 4},  {"darkolivegreen", 5},
    {"purple", 1},         {"springgreen", 3},     {"saddlebrown", 2}, {"thistle", 4},
    {"yellowgreen", 5},    {"slateblue", 1},       {"forestgreen", 3},
};

const RendererPaletteEntry& RendererPaletteEntryOf(int serial)
{
    // The remainder keeps the sign of a negative serial, so size is added before the second
    // remainder: -1 gives -1, then 10, the last row.
    constexpr int size = ZTwoDimensionDataRenderPalette::kSize;
    return kRendererPalette[(serial % size + size) % size];
}

} // namespace

const char* ZTwoDimensionDataRenderPalette::ColorName(int serial)
{
    return RendererPaletteEntryOf(serial).color;
}

int ZTwoDimensionDataRenderPalette::LineStyle(int serial)
{
    return RendererPaletteEntryOf(serial).lineStyle;
}
