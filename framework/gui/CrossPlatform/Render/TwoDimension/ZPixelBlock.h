#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

class ZDataValue;

// A block of points read for drawing, mapped to pixels in one go before the
// sequential work on them: the pixel of every point, which points are plain
// (both values real numbers without attribute bits, and finite) and which lie
// farther than the spacing (Manhattan distance) from the point before them
// and from the one before that. Kept between blocks to reuse its memory.
class ZPixelBlock
{
public:
    // A straight axis's mapping of a finite value: the axis's own arithmetic
    // with the direction in the sign of the scale, clamped to the ends the
    // axis clamps its positions to.
    struct Axis
    {
        double origin = 0.0;
        double minimum = 0.0;
        double scale = 1.0;
        double lowest = 0.0;
        double highest = 0.0;
        double Map(double value) const
        {
            return std::clamp(origin + (value - minimum) * scale, lowest, highest);
        }
    };

    // Maps count points (independent, dependent). The pixel of a point that
    // is not plain is left undefined.
    void Map(const ZDataValue* xs, const ZDataValue* ys, int count, const Axis& independent,
             const Axis& dependent, double spacing);
    // The same over points split into their doubles and flags words, as
    // the bundles read them into caller memory.
    void Map(const double* xs, const uint32_t* xFlags, const double* ys, const uint32_t* yFlags, int count,
             const Axis& independent, const Axis& dependent, double spacing);
    // Takes count pixels as they are, every one plain.
    void SetPixels(const double* xs, const double* ys, int count, double spacing);

    int Count() const { return m_count; }
    double Spacing() const { return m_spacing; }
    const double* Xs() const { return m_px; }
    const double* Ys() const { return m_py; }
    // Bit k % 64 of word k / 64: point k is plain. The bits past the last
    // point are clear.
    uint64_t PlainWord(int word) const { return m_plain[size_t(word)]; }
    // Bit k % 64 of word k / 64: point k and point k - 1 are both plain and
    // farther apart than the spacing; clear for point 0.
    uint64_t FarWord(int word) const { return m_far[size_t(word)]; }
    // The same against point k - 2: point k and point k - 2 are both plain
    // and farther apart than the spacing; clear for points 0 and 1.
    uint64_t FarSecondWord(int word) const { return m_farSecond[size_t(word)]; }
    // Bit k % 64 of word k / 64: point k lies within the spacing of point
    // k - 3 (the spacing test's own expression: a NaN is not near); clear
    // for points 0 to 2 and past the last point. Meaningful where both
    // points are plain.
    uint64_t NearThirdWord(int word) const { return m_nearThird[size_t(word)]; }
    bool IsPlain(int k) const { return (m_plain[size_t(k >> 6)] >> (k & 63)) & 1u; }
    bool IsFar(int k) const { return (m_far[size_t(k >> 6)] >> (k & 63)) & 1u; }
    // Bits bit to 63 of word: the plain point's device x, scale * x +
    // offset, lies in [from, to); the bits below bit are set and those past
    // the last point clear. The bit of a point that is not plain means
    // nothing.
    uint64_t ColumnBits(int word, int bit, double scale, double offset, double from, double to) const;

    // The first point from k on that is not plain or lies farther than the
    // spacing from (x, y), with the spacing test's own expression
    // (|px - x| + |py - y| <= spacing is near); Count() when there is none.
    // The end of a run of points dropped for lying near the last accepted.
    int NearRunEnd(int k, double x, double y) const;
    // Bits bit to 63 of word: the point's pixel y lies below low or above
    // high (a NaN lies neither); the bits below bit and past the last point
    // are clear. The points that can take a column run's lowest or highest
    // from those.
    uint64_t OutsideBits(int word, int bit, double low, double high) const;

    // The lowest and highest pixel x and y of a word's points, plain or not
    // (a NaN is passed over).
    double LowestX(int word) const { return m_lowestX[size_t(word)]; }
    double HighestX(int word) const { return m_highestX[size_t(word)]; }
    double LowestY(int word) const { return m_lowestY[size_t(word)]; }
    double HighestY(int word) const { return m_highestY[size_t(word)]; }

    // Whether Map and SetPixels may take four points at a time where the
    // processor can (the default); the answer is the same either way. For
    // the tests of both ways.
    static void AllowWideVectors(bool allow);
    static bool UsesWideVectors();

    // The number of set bits.
    static int BitCount(uint64_t bits)
    {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__POPCNT__)
        return __builtin_popcountll(bits);
#else
        // In the register where the processor's own count cannot be
        // assumed (the library routine the builtin calls then is slower):
        // the counts of bit pairs, nibbles and bytes, summed by a multiply.
        bits -= (bits >> 1) & 0x5555555555555555ull;
        bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
        bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0full;
        return int((bits * 0x0101010101010101ull) >> 56);
#endif
    }
    // The index of the highest set bit (bits not 0).
    static int HighestBit(uint64_t bits)
    {
#if defined(__GNUC__) || defined(__clang__)
        return 63 - __builtin_clzll(bits);
#else
        int n = 63;
        while (!(bits >> n))
            --n;
        return n;
#endif
    }
    // The index of the lowest set bit (bits not 0).
    static int LowestBit(uint64_t bits)
    {
#if defined(__GNUC__) || defined(__clang__)
        return __builtin_ctzll(bits);
#else
        int n = 0;
        while (!(bits & 1u)) {
            bits >>= 1;
            ++n;
        }
        return n;
#endif
    }

private:
    // Sizes the block for count points whose pixels are made from the
    // values at xSource and ySource.
    void Resize(int count, double spacing, const void* xSource, const void* ySource);
    // The far and near-third bits of the pixels, and each word's lowest and
    // highest x and y.
    void MarkFarPoints();
    // The same for the word of points base to base + 63, once the pixels
    // and plain bits of its points and of the word before are in place.
    void MarkWord(int base, bool wide);
    // Stores a word's far bits, made from the bits of its points within the
    // spacing of the point before, with its lowest and highest x.
    void StoreWord(int word, int n, uint64_t near, uint64_t nearSecond, double lowest, double highest);

    int m_count = 0;
    double m_spacing = 0.0;
    // The pixels: x at m_px and y at m_py, both within m_pixels, placed
    // half a page (modulo a page) from the values they are made from, so
    // that no load of a value waits on the store of an earlier pixel whose
    // address matches it in the low twelve bits.
    std::vector<double> m_pixels;
    double* m_px = nullptr;
    double* m_py = nullptr;
    std::vector<uint64_t> m_plain;
    std::vector<uint64_t> m_far;
    std::vector<uint64_t> m_farSecond;
    std::vector<uint64_t> m_nearThird;
    std::vector<double> m_lowestX;
    std::vector<double> m_highestX;
    std::vector<double> m_lowestY;
    std::vector<double> m_highestY;
    // The split values and flags of the records Map was given.
    std::vector<double> m_splitXs;
    std::vector<double> m_splitYs;
    std::vector<uint32_t> m_splitXFlags;
    std::vector<uint32_t> m_splitYFlags;
};
