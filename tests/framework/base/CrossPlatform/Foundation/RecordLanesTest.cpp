// Splitting packed records (a flags word, then a double's two halves) into
// number and flags lanes and joining them back: bit for bit, at every count
// around the wide path's block of sixteen records, from any word offset,
// never touching memory past the records; the split tells whether every
// flags word is the expected one wherever an odd one sits.
#include "Foundation/RecordLanes.h"

#include <gtest/gtest.h>

#include <cstring>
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

} // namespace
