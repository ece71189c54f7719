#pragma once

// The colours and line styles that new two-dimensional renderers take in
// turn, by the serial the process gives each renderer: eleven entries that
// start again after the last. A data set's own colour wins over the
// palette's; the line style applies either way.
class ZTwoDimensionDataRenderPalette
{
public:
    static constexpr int kSize = 11;

    // The colour name (one QColor knows) of the entry of this serial; any
    // serial, negative ones included, falls on an entry.
    static const char* ColorName(int serial);
    // The line style of the entry of this serial.
    static int LineStyle(int serial);
};
