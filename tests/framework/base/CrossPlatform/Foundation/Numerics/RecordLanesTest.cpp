// Splitting packed records (a flags word, then a double's two halves) into
// number and flags lanes and joining them back: bit for bit, at every count
// around the wide path's block of sixteen records, from any word offset,
// never touching memory past the records; the split tells whether every
// flags word is the expected one wherever an odd one sits; a join that
// shifts the numbers of chosen records gives the bits of a shift by plain
// addition followed by the join; a count of flagged records looks at the
// flags words alone.
#include "Foundation/Numerics/RecordLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kExpected = 0x00000001u;
constexpr uint32_t kGuard = 0xABABABABu;

// count records of three words each from word offset on, in a buffer with
// guard words around them; random numbers (any bits: NaNs, negative zeros,
// subnormals) and the expected flags word.
struct Records
{
    Records(int64_t count, int offset, std::mt19937& random) : count(count), offset(offset)
    {
        words.assign(size_t(3 * count + offset + 8), kGuard);
        for (int64_t i = 0; i < count; ++i) {
            words[size_t(offset + 3 * i)] = kExpected;
            words[size_t(offset + 3 * i + 1)] = uint32_t(random());
            words[size_t(offset + 3 * i + 2)] = uint32_t(random());
        }
    }
    uint32_t* At() { return words.data() + offset; }
    uint32_t FlagsWord(int64_t i) const { return words[size_t(offset + 3 * i)]; }
    uint64_t NumberBits(int64_t i) const
    {
        return uint64_t(words[size_t(offset + 3 * i + 1)]) |
               (uint64_t(words[size_t(offset + 3 * i + 2)]) << 32);
    }

    int64_t count;
    int offset;
    std::vector<uint32_t> words;
};

const int64_t kCounts[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 49, 100, 1024, 1031};

TEST(RecordLanesTest, SplitAndJoinKeepEveryBitAtEveryCountAndOffset)
{
    std::mt19937 random(58);
    for (const int64_t count : kCounts) {
        for (int offset = 0; offset < 3; ++offset) {
            SCOPED_TRACE(testing::Message() << "count " << count << ", word offset " << offset);
            Records records(count, offset, random);
            // Odd flags words on some records, including the last ones of a
            // block, which the wide path takes from its third register.
            for (int64_t i = 0; i < count; ++i)
                if (i % 16 >= 11 || i % 7 == 3)
                    records.words[size_t(offset + 3 * i)] = uint32_t(random());
            std::vector<double> numbers(size_t(count) + 1, 0.0);
            std::vector<uint32_t> flags(size_t(count) + 1, kGuard);
            RecordLanes::Split(records.At(), numbers.data(), flags.data(), count, kExpected);
            for (int64_t i = 0; i < count; ++i) {
                uint64_t bits = 0;
                std::memcpy(&bits, &numbers[size_t(i)], sizeof bits);
                ASSERT_EQ(bits, records.NumberBits(i)) << "number " << i;
                ASSERT_EQ(flags[size_t(i)], records.FlagsWord(i)) << "flags " << i;
            }
            EXPECT_EQ(flags[size_t(count)], kGuard) << "a flags word written past the count";

            std::vector<uint32_t> joined(records.words.size(), kGuard);
            RecordLanes::Join(numbers.data(), flags.data(), joined.data() + offset, count);
            EXPECT_EQ(joined, records.words) << "the join differs from the records or wrote past them";
        }
    }
}

TEST(RecordLanesTest, SplitTellsWhetherEveryFlagsWordIsTheExpectedOne)
{
    std::mt19937 random(7);
    for (const int64_t count : kCounts) {
        if (count == 0)
            continue;
        Records records(count, 1, random);
        std::vector<double> numbers(static_cast<size_t>(count));
        std::vector<uint32_t> flags(static_cast<size_t>(count));
        EXPECT_EQ(RecordLanes::Split(records.At(), numbers.data(), flags.data(), count, kExpected), 0u)
            << "count " << count;
        // One odd word anywhere, in a full block or in the tail.
        for (int64_t odd = 0; odd < count; odd += (count > 64 ? 13 : 1)) {
            const uint32_t saved = records.FlagsWord(odd);
            records.words[size_t(1 + 3 * odd)] = kExpected | 0x400u;
            EXPECT_EQ(RecordLanes::Split(records.At(), numbers.data(), flags.data(), count, kExpected),
                      0x400u)
                << "count " << count << ", odd record " << odd;
            records.words[size_t(1 + 3 * odd)] = saved;
        }
    }
}

TEST(RecordLanesTest, CountFlaggedCountsFlagsWordsOnlyAtEveryCountAndOffset)
{
    constexpr uint32_t kMask = 0x400u;
    std::mt19937 random(31);
    for (const int64_t count : kCounts) {
        for (int offset = 0; offset < 3; ++offset) {
            SCOPED_TRACE(testing::Message() << "count " << count << ", word offset " << offset);
            // Random number halves (the mask's bit set in about half of
            // them) and flags words, and a guard past the end with the bit.
            Records records(count, offset, random);
            for (int64_t i = 0; i < count; ++i)
                records.words[size_t(offset + 3 * i)] = uint32_t(random());
            int64_t expected = 0;
            for (int64_t i = 0; i < count; ++i)
                expected += (records.FlagsWord(i) & kMask) != 0 ? 1 : 0;
            EXPECT_EQ(RecordLanes::CountFlagged(records.At(), count, kMask), expected);
            // Every record flagged, and none.
            for (int64_t i = 0; i < count; ++i)
                records.words[size_t(offset + 3 * i)] |= kMask;
            EXPECT_EQ(RecordLanes::CountFlagged(records.At(), count, kMask), count);
            for (int64_t i = 0; i < count; ++i)
                records.words[size_t(offset + 3 * i)] &= ~kMask;
            EXPECT_EQ(RecordLanes::CountFlagged(records.At(), count, kMask), 0);
        }
    }
}

// The counting join writes the join's records and counts the flags words
// with a bit of the mask: random flags words (the bit in about half of
// them), every one flagged and none, at every count and word offset.
TEST(RecordLanesTest, CountingJoinIsTheJoinAndACountOfFlaggedWordsAtEveryCountAndOffset)
{
    constexpr uint32_t kMask = 0x400u;
    std::mt19937 random(77);
    for (const int64_t count : kCounts) {
        for (int offset = 0; offset < 3; ++offset) {
            SCOPED_TRACE(testing::Message() << "count " << count << ", word offset " << offset);
            Records records(count, offset, random);
            std::vector<double> numbers(size_t(count) + 1, 0.0);
            std::vector<uint32_t> flags(size_t(count) + 1, kMask);
            for (int64_t i = 0; i < count; ++i) {
                const uint64_t bits = records.NumberBits(i);
                std::memcpy(&numbers[size_t(i)], &bits, sizeof bits);
            }
            for (const int fill : {0, 1, 2}) {
                int64_t expected = 0;
                for (int64_t i = 0; i < count; ++i) {
                    flags[size_t(i)] = fill == 0 ? uint32_t(random()) : (fill == 1 ? kMask | 1u : 1u);
                    expected += (flags[size_t(i)] & kMask) != 0 ? 1 : 0;
                }
                std::vector<uint32_t> joined(records.words.size(), kGuard);
                std::vector<uint32_t> counted(records.words.size(), kGuard);
                RecordLanes::Join(numbers.data(), flags.data(), joined.data() + offset, count);
                EXPECT_EQ(RecordLanes::JoinCounting(numbers.data(), flags.data(), counted.data() + offset,
                                                    count, kMask),
                          expected)
                    << "fill " << fill;
                EXPECT_EQ(counted, joined) << "fill " << fill;
            }
        }
    }
}

TEST(RecordLanesTest, ShiftedJoinIsAPlainShiftThenTheJoinAtEveryCountAndOffset)
{
    constexpr uint32_t kMask = 0xFFu;
    constexpr uint32_t kShifted = 0x01u;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Numbers a shift treats apart; random bits between them.
    const double specials[] = {-0.0, 0.0, nan, -nan, infinity, -infinity, 1e-310, -2.5, 1e300, 0.1};
    // Flags words chosen (the state alone, or with other bits) and not (other
    // states, or the state's bits above the mask).
    const uint32_t words[] = {kShifted, kShifted | 0x400u, kShifted | 0x80000000u, 0x00u, 0x02u, 0x0301u,
                              0xFFu};
    std::mt19937 random(54);
    for (const double offset : {1.5, -3.25, -0.0, 1e-300, infinity}) {
        for (const int64_t count : kCounts) {
            for (int wordOffset = 0; wordOffset < 3; ++wordOffset) {
                SCOPED_TRACE(testing::Message()
                             << "offset " << offset << ", count " << count << ", word offset " << wordOffset);
                std::vector<double> numbers(size_t(count) + 1);
                std::vector<uint32_t> flags(size_t(count) + 1);
                for (int64_t i = 0; i < count; ++i) {
                    const uint64_t bits = (uint64_t(random()) << 32) | random();
                    std::memcpy(&numbers[size_t(i)], &bits, sizeof bits);
                    if (i % 3 == 0)
                        numbers[size_t(i)] = specials[size_t(i / 3) % (sizeof specials / sizeof *specials)];
                    // Whole blocks of chosen records too, where the wide join
                    // shifts all sixteen.
                    flags[size_t(i)] = (i / 16) % 3 == 1
                                           ? kShifted
                                           : words[size_t(i * 7 + i / 5) % (sizeof words / sizeof *words)];
                }
                const std::vector<double> lanes = numbers;
                std::vector<double> shifted = numbers;
                for (int64_t i = 0; i < count; ++i)
                    if ((flags[size_t(i)] & kMask) == kShifted)
                        shifted[size_t(i)] = numbers[size_t(i)] + offset;
                std::vector<uint32_t> expected(size_t(3 * count + wordOffset + 8), kGuard);
                RecordLanes::Join(shifted.data(), flags.data(), expected.data() + wordOffset, count);
                std::vector<uint32_t> joined(expected.size(), kGuard);
                RecordLanes::JoinShifted(numbers.data(), flags.data(), joined.data() + wordOffset, count,
                                         kMask, kShifted, offset);
                EXPECT_EQ(joined, expected) << "the shifted join differs or wrote past the records";
                EXPECT_EQ(0, std::memcmp(lanes.data(), numbers.data(), size_t(count) * sizeof(double)))
                    << "the shifted join changed its lanes";
            }
        }
    }
}

} // namespace
