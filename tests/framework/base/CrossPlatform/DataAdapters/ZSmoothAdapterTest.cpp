#include "DataAdapters/ZSmoothAdapter.h"
#include "fakes/FakeVectorColumnAdapter.h"

#include <QDomDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using ZData::DataError;

namespace {

// The value at the centre of the least-squares polynomial (degree 4, or one
// less than the window's points when it has fewer) through the window's
// samples, solved from the normal equations of the samples themselves.
double FitAtCentre(const std::vector<double>& y, int centre, int left, int right)
{
    const int degree = std::min(4, left + right);
    const int m = degree + 1;
    long double a[5][6] = {};
    for (int k = -left; k <= right; ++k) {
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < m; ++j)
                a[i][j] += std::pow((long double)k, i + j);
            a[i][m] += std::pow((long double)k, i) * y[size_t(centre + k)];
        }
    }
    for (int col = 0; col < m; ++col) {
        int pivot = col;
        for (int row = col + 1; row < m; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        for (int j = 0; j <= m; ++j)
            std::swap(a[col][j], a[pivot][j]);
        for (int row = 0; row < m; ++row) {
            if (row == col)
                continue;
            const long double f = a[row][col] / a[col][col];
            for (int j = col; j <= m; ++j)
                a[row][j] -= f * a[col][j];
        }
    }
    return double(a[0][m] / a[0][0]);
}

// The smoothed column as the filter defines it: the window is the length,
// or the largest odd count the column holds, and slides inwards at the ends.
std::vector<double> Reference(const std::vector<double>& y, int length)
{
    const int n = int(y.size());
    int window = std::min(length | 1, n % 2 ? n : n - 1);
    const int half = window / 2;
    std::vector<double> out(y.size());
    for (int i = 0; i < n; ++i) {
        int left = half;
        int right = half;
        if (i < half) {
            left = i;
            right = 2 * half - i;
        } else if (i > n - 1 - half) {
            right = n - 1 - i;
            left = 2 * half - right;
        }
        out[size_t(i)] = FitAtCentre(y, i, left, right);
    }
    return out;
}

std::vector<double> Noisy(int count)
{
    std::vector<double> y;
    for (int i = 0; i < count; ++i)
        y.push_back(0.05 * i * i - 0.7 * i + ((i * 7919) % 13) * 0.3);
    return y;
}

class SmoothTest : public ::testing::Test
{
protected:
    void Link(uint32_t length, const std::vector<double>& y)
    {
        adapter.SetLength(length);
        source.values.clear();
        for (double v : y)
            source.values.append(ZDataValue(v));
        end.SetUpstreamAdapter(&source);
        end.AddUpstreamAdapter(&adapter);
    }
    void TearDown() override { adapter.RemoveFromChain(); }

    void ExpectMatches(const std::vector<double>& expected)
    {
        const uint32_t n = uint32_t(expected.size());
        for (uint32_t i = 0; i < n; ++i) {
            ZDataValue value;
            ASSERT_EQ(DataError::NoError, end.GetDataAtIndex(i, value)) << i;
            EXPECT_NEAR(expected[i], value.GetRawValue(), 1e-9) << "single read at " << i;
        }
        // Block reads from every start agree with the single reads.
        for (uint32_t first = 0; first < n; first += 3) {
            QVector<ZDataValue> block;
            uint32_t count = n;
            ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(first, count, block));
            ASSERT_EQ(n - first, count);
            for (uint32_t k = 0; k < count; ++k)
                EXPECT_NEAR(expected[first + k], block[int(k)].GetRawValue(), 1e-9)
                    << "block at " << first + k;
        }
    }

    FakeVectorColumnAdapter source;
    ZSmoothAdapter adapter{49};
    RecordingChainEnd end;
};

TEST_F(SmoothTest, SmoothedValuesAreTheLeastSquaresFitAlsoAtTheEnds)
{
    const std::vector<double> y = Noisy(30);
    for (uint32_t length : {7u, 9u, 15u}) {
        SCOPED_TRACE(length);
        Link(length, y);
        const std::vector<double> expected = Reference(y, int(length));
        // The data are noisy: a length of 7 and more really changes them.
        EXPECT_GT(std::fabs(expected[10] - y[10]), 1e-3);
        ExpectMatches(expected);
        adapter.RemoveFromChain();
    }
}

TEST_F(SmoothTest, AWindowWiderThanTheColumnShrinksToTheColumn)
{
    // Seven values under a length of 11: the window is 7 wide.
    const std::vector<double> y = Noisy(7);
    Link(11, y);
    ExpectMatches(Reference(y, 7));
}

TEST_F(SmoothTest, ShortColumnsAndLengthFiveGiveTheValuesBack)
{
    struct Case
    {
        uint32_t length;
        int count;
    };
    // Two values pass unsmoothed; three and four fit a window of three
    // exactly; five points of a degree-4 polynomial pass through them all.
    for (const Case& c : {Case{5, 2}, Case{5, 3}, Case{7, 4}, Case{5, 12}}) {
        SCOPED_TRACE(c.count);
        const std::vector<double> y = Noisy(c.count);
        Link(c.length, y);
        ExpectMatches(y);
        adapter.RemoveFromChain();
    }
}

TEST_F(SmoothTest, EmptyImaginaryAndNaNValuesSpoilEveryWindowHoldingThem)
{
    const std::vector<double> y = Noisy(25);
    Link(7, y);
    source.values[10] = ZDataValue();
    source.values[20] = ZDataValue::MakeImaginary(1.0);
    source.values[3] = ZDataValue(std::numeric_limits<double>::quiet_NaN());
    QVector<ZDataValue> block;
    uint32_t count = 25;
    ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(0, count, block));
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        ZDataValue single;
        ASSERT_EQ(DataError::NoError, end.GetDataAtIndex(uint32_t(i), single));
        // Index 20's window at the end reaches from 18 on (the last window is 18..24).
        const bool empty = (i >= 7 && i <= 13) || i >= 17;
        // NaN at 3: the windows of indexes 0 to 6 (the first four share 0..6).
        const bool nan = !empty && i <= 6;
        for (const ZDataValue& value : {single, block[i]}) {
            EXPECT_EQ(empty, value.IsEmpty());
            if (!empty) {
                EXPECT_EQ(nan, std::isnan(value.GetRawValue()));
            }
        }
    }
}

// Block reads sum the inner windows 32 at a time and the end windows
// one by one: over a long column, from any start, with and without values
// that spoil their windows, each value is bit for bit its single read.
TEST_F(SmoothTest, BlockReadsOfALongColumnAreExactlyTheSingleReads)
{
    for (bool spoiled : {false, true}) {
        for (uint32_t length : {7u, 9u}) {
            SCOPED_TRACE(testing::Message() << "length " << length << (spoiled ? " spoiled" : ""));
            Link(length, Noisy(613));
            if (spoiled) {
                source.values[100] = ZDataValue();
                source.values[401] = ZDataValue::MakeImaginary(2.0);
            }
            source.values[50].AddAttributes(ZDataValue::SelectedBit);
            const uint32_t n = 613;
            std::vector<ZDataValue> singles(n);
            for (uint32_t i = 0; i < n; ++i)
                ASSERT_EQ(DataError::NoError, end.GetDataAtIndex(i, singles[i]));
            EXPECT_EQ(spoiled, singles[100].IsEmpty());
            EXPECT_TRUE(singles[50].HasAttributes(ZDataValue::SelectedBit));
            const uint32_t starts[] = {0, 1, 3, 4, 97, 598, 609, 612};
            for (uint32_t first : starts) {
                for (uint32_t wanted : {n, 9u, 1u}) {
                    QVector<ZDataValue> block;
                    uint32_t count = wanted;
                    ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(first, count, block));
                    ASSERT_EQ(std::min(wanted, n - first), count);
                    for (uint32_t k = 0; k < count; ++k) {
                        const ZDataValue& single = singles[first + k];
                        ASSERT_EQ(single.GetFlags(), block[int(k)].GetFlags()) << "at " << first + k;
                        if (!single.IsEmpty()) {
                            ASSERT_EQ(single.GetRawValue(), block[int(k)].GetRawValue())
                                << "at " << first + k;
                        }
                    }
                }
            }
            adapter.RemoveFromChain();
        }
    }
}

// Block reads smooth the inner windows a tile of 1024 at a time: windows
// that straddle two tiles (or more, for a window wider than a tile), a
// spoiled value at a tile's edge and reads that start or end inside a tile
// give each value bit for bit as its single read.
TEST_F(SmoothTest, BlockReadsAcrossTilesAreExactlyTheSingleReads)
{
    const uint32_t n = 2600;
    for (uint32_t length : {7u, 21u, 1501u}) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        Link(length, Noisy(int(n)));
        const uint32_t half = length / 2;
        // The first tile of a read from 0 ends at inner index half + 1023.
        source.values[int(half + 1024)] = ZDataValue();
        if (half + 2047 < n)
            source.values[int(half + 2047)] = ZDataValue::MakeImaginary(1.0);
        source.values[1500] = ZDataValue(std::numeric_limits<double>::quiet_NaN());
        source.values[1027].AddAttributes(ZDataValue::SelectedBit);
        std::vector<ZDataValue> singles(n);
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(DataError::NoError, end.GetDataAtIndex(i, singles[i]));
        EXPECT_TRUE(singles[half + 1023].IsEmpty());
        // Unless the window also holds the empty value.
        EXPECT_TRUE(singles[1500].IsEmpty() || std::isnan(singles[1500].GetRawValue()));
        for (uint32_t first : {0u, 1u, 1020u, 1031u, 2040u, 2590u}) {
            for (uint32_t wanted : {n, 1030u, 1u}) {
                QVector<ZDataValue> block;
                uint32_t count = wanted;
                ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(first, count, block));
                ASSERT_EQ(std::min(wanted, n - first), count);
                for (uint32_t k = 0; k < count; ++k) {
                    const ZDataValue& single = singles[first + k];
                    ASSERT_EQ(single.GetFlags(), block[int(k)].GetFlags()) << "at " << first + k;
                    if (!single.IsEmpty() && !std::isnan(single.GetRawValue())) {
                        ASSERT_EQ(single.GetRawValue(), block[int(k)].GetRawValue()) << "at " << first + k;
                    }
                }
            }
        }
        adapter.RemoveFromChain();
    }
}

TEST_F(SmoothTest, ASmoothedValueKeepsTheMarksOfItsOwnIndexOnly)
{
    Link(7, Noisy(20));
    source.values[8].AddAttributes(ZDataValue::SelectedBit | ZDataValue::ExcludedBit);
    for (uint32_t i : {7u, 8u, 9u}) {
        ZDataValue value;
        ASSERT_EQ(DataError::NoError, end.GetDataAtIndex(i, value));
        EXPECT_EQ(i == 8, value.HasAttributes(ZDataValue::SelectedBit)) << i;
        EXPECT_EQ(i == 8, value.HasAttributes(ZDataValue::ExcludedBit)) << i;
        EXPECT_EQ(ZDataValue::Real, value.GetState());
    }
}

TEST_F(SmoothTest, AChangedValueIsNotServedFromTheCacheOfItsWindow)
{
    std::vector<double> y = Noisy(20);
    Link(7, y);
    ZDataValue before;
    ASSERT_EQ(DataError::NoError, end.GetDataAtIndex(10, before));
    y[9] += 50.0;
    source.values[9] = ZDataValue(y[9]);
    source.Change(9, 9, ZData::DataChangeType::Modified);
    ZDataValue after;
    ASSERT_EQ(DataError::NoError, end.GetDataAtIndex(10, after));
    EXPECT_NEAR(Reference(y, 7)[10], after.GetRawValue(), 1e-9);
    EXPECT_GT(std::fabs(after.GetRawValue() - before.GetRawValue()), 1.0);
}

TEST_F(SmoothTest, AChangeIsAnnouncedForEverySmoothedValueItInfluences)
{
    Link(5, Noisy(20));
    struct Case
    {
        uint32_t first;
        uint32_t last;
        uint32_t announcedFirst;
        uint32_t announcedLast;
    };
    for (const Case& c : {Case{10, 10, 8, 12}, Case{1, 1, 0, 3}, Case{18, 19, 16, 19}}) {
        end.changes.clear();
        source.Change(c.first, c.last, ZData::DataChangeType::Modified);
        ASSERT_EQ(1, end.changes.size());
        EXPECT_EQ(c.announcedFirst, end.changes[0].first);
        EXPECT_EQ(c.announcedLast, end.changes[0].last);
    }
}

TEST(SmoothLengthTest, CountsBecomeOddLengthsAndBadOnesChangeNothing)
{
    ZSmoothAdapter adapter(49);
    EXPECT_EQ(5u, adapter.GetLength());
    struct Case
    {
        QVariant count;
        uint32_t length;
    };
    const Case cases[] = {
        {QVariant(4), 5},
        {QVariant(6), 7},
        {QVariant(1), 7},
        {QVariant(0), 7},
        {QVariant(QStringLiteral("many")), 7},
        {QVariant(-3), 7},
        {QVariant(9u), 9},
    };
    for (const Case& c : cases) {
        adapter.SetParameter1(c.count);
        EXPECT_EQ(c.length, adapter.GetLength()) << c.count.toString().toStdString();
    }
    EXPECT_EQ(4u, adapter.GetHalfWidth());
    ZSmoothAdapter six(49, 6);
    EXPECT_EQ(7u, six.GetLength());
    EXPECT_EQ(3u, six.GetHalfWidth());
}

TEST(SmoothPersistenceTest, DescriptorAndFileKeepRankAndLength)
{
    ZSmoothAdapter original(49, 9);
    ZDataAdapterDescriptor descriptor;
    original.GetDescriptor(descriptor);
    EXPECT_EQ(1010, descriptor.type);
    EXPECT_EQ(49, descriptor.rank);
    EXPECT_EQ(9u, descriptor.parameter1.toUInt());
    EXPECT_EQ(nullptr, original.Clone());

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataAdapter"));
    original.Save(element);
    ZSmoothAdapter loaded(0);
    loaded.Load(element);
    EXPECT_EQ(49u, loaded.GetRank());
    EXPECT_EQ(9u, loaded.GetLength());
    // A count of 0 or none keeps the length.
    element.setAttribute(QStringLiteral("Count"), QStringLiteral("0"));
    loaded.Load(element);
    EXPECT_EQ(9u, loaded.GetLength());
}

TEST(SmoothEdgeTest, LastValueOfAnEmptyOrUnlinkedColumn)
{
    ZSmoothAdapter adapter(49);
    ZDataValue value;
    EXPECT_EQ(DataError::NoDataConnection, adapter.GetLastData(value));
    FakeVectorColumnAdapter source;
    adapter.SetUpstreamAdapter(&source);
    EXPECT_EQ(DataError::UndefinedResult, adapter.GetLastData(value));
    source.Fill(10, 1.0);
    ASSERT_EQ(DataError::NoError, adapter.GetLastData(value));
    EXPECT_NEAR(9.0, value.GetRawValue(), 1e-9);
    adapter.DetachUpstream();
}

} // namespace
