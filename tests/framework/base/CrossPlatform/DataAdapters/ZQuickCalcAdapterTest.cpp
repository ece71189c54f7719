/*
 * Checks the adapter that shows each value of a column as a function of the stored one, and that
 * sends written values back through the inverse of that function. The fixture builds a chain of
 * three: a fake column, the adapter, and an end through which the tests read and write. Reads are
 * made both singly and in blocks, because the two have to agree in value, state and attributes.
 * The kind number chooses the function, with 1 to 7 in the table and other numbers passing values
 * through. The last tests need no chain: they cover saving, loading and copying, and the text rule
 * for labels.
 */
#include "DataAdapters/ZQuickCalcAdapter.h"
#include "fakes/FakeVectorColumnAdapter.h"

#include <QDomDocument>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using ZData::DataError;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

class QuickCalcTest : public ::testing::Test
{
protected:
    // The end is joined to the source first, and the adapter is then put between the two. A test
    // that links in a loop takes the adapter out again before the next call.
    void Link(int kind)
    {
        adapter.SetKind(kind);
        end.SetUpstreamAdapter(&source);
        end.AddUpstreamAdapter(&adapter);
    }
    // Takes the adapter out while all three members still exist, also when an ASSERT has left a
    // test early. After the looping tests it runs on an adapter that is already out of the chain.
    void TearDown() override { adapter.RemoveFromChain(); }

    FakeVectorColumnAdapter source;
    ZQuickCalcAdapter adapter;
    RecordingChainEnd end;
};

struct ForwardCase
{
    const char* name;
    int kind;
    ZDataValue in;
    uint32_t state;
    // The raw number without its state: the root of -4 is expected as 2.0 with state Imaginary. It
    // is not compared when the state is Empty.
    double out;
};

ZDataValue Imaginary(double magnitude)
{
    return ZDataValue::MakeImaginary(magnitude);
}

// The imaginary rows follow from i squared being -1: the square of 2i is -4 and its inverse square
// is -0.25. The two zero rows of kind 4 differ only in the sign of the zero, which decides the
// sign of the infinity. The last two rows hold inputs that come through with their state
// unchanged.
const ForwardCase kForwardCases[] = {
    {"SquareOfReal", 1, ZDataValue(-3.0), ZDataValue::Real, 9.0},
    {"SquareOfImaginaryIsNegativeReal", 1, Imaginary(2.0), ZDataValue::Real, -4.0},
    {"Cube", 2, ZDataValue(-2.0), ZDataValue::Real, -8.0},
    {"RootOfFour", 3, ZDataValue(4.0), ZDataValue::Real, 2.0},
    {"RootOfMinusFourIsImaginaryTwo", 3, ZDataValue(-4.0), ZDataValue::Imaginary, 2.0},
    {"InverseOfFour", 4, ZDataValue(4.0), ZDataValue::Real, 0.25},
    {"InverseOfZeroIsPlusInfinity", 4, ZDataValue(0.0), ZDataValue::Real, kInf},
    {"InverseOfMinusZeroIsMinusInfinity", 4, ZDataValue(-0.0), ZDataValue::Real, -kInf},
    {"InverseSquare", 5, ZDataValue(2.0), ZDataValue::Real, 0.25},
    {"InverseSquareOfImaginary", 5, Imaginary(2.0), ZDataValue::Real, -0.25},
    {"Negate", 6, ZDataValue(3.5), ZDataValue::Real, -3.5},
    {"LogOfE", 7, ZDataValue(std::exp(1.0)), ZDataValue::Real, 1.0},
    {"LogOfZeroIsMinusInfinity", 7, ZDataValue(0.0), ZDataValue::Real, -kInf},
    {"LogOfMinusOneIsEmpty", 7, ZDataValue(-1.0), ZDataValue::Empty, 0.0},
    {"CubeLeavesImaginaryAlone", 2, Imaginary(3.0), ZDataValue::Imaginary, 3.0},
    {"NegateLeavesEmptyAlone", 6, ZDataValue(), ZDataValue::Empty, 0.0},
};

TEST_F(QuickCalcTest, EachKindShowsItsFunctionOfTheStoredValue)
{
    for (const ForwardCase& c : kForwardCases) {
        SCOPED_TRACE(c.name);
        source.values = {c.in};
        source.values[0].AddAttributes(ZDataValue::SelectedBit);
        Link(c.kind);
        ZDataValue single;
        ASSERT_EQ(DataError::NoError, end.GetDataAtIndex(0, single));
        QVector<ZDataValue> block;
        uint32_t count = 1;
        ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(0, count, block));
        // One loop judges both ways of reading, so a difference between them fails under the same
        // case name.
        for (const ZDataValue& value : {single, block[0]}) {
            EXPECT_EQ(c.state, value.GetState());
            if (c.state != ZDataValue::Empty) {
                // This comparison allows a few units in the last place, which the logarithm of a
                // rounded e may need. Equal infinities pass it too.
                EXPECT_DOUBLE_EQ(c.out, value.GetRawValue());
            }
            // The selection mark of the stored value stays on the shown one.
            EXPECT_TRUE(value.HasAttributes(ZDataValue::SelectedBit));
        }
        adapter.RemoveFromChain();
    }
}

// Block reads of the square root take plain tiles in one wide loop and
// every other tile value by value: whatever a tile holds, each value must
// come out exactly as its single read shows it.
TEST_F(QuickCalcTest, BlockRootsMatchSingleReadsWhateverATileHolds)
{
    struct Odd
    {
        int index;
        ZDataValue value;
    };
    // With this bit the shown root of 9 is -3 instead of 3.
    ZDataValue marked(9.0);
    marked.AddAttributes(ZDataValue::NegativeRootBit);
    ZDataValue nonReal(4.0);
    // The state is Real but one more flag bit is set, so the flags as a whole differ from those of
    // a plain real value.
    nonReal.SetFlags(ZDataValue::Real | 0x10000000u);
    const Odd odd[] = {
        {300, ZDataValue(-4.0)}, {600, ZDataValue(std::numeric_limits<double>::quiet_NaN())},
        {900, marked},           {1200, ZDataValue()},
        {1500, Imaginary(2.0)},  {1800, ZDataValue(-0.0)},
        {2100, nonReal},
    };
    // Each value is its index times 0.37, so index 10 holds 3.7.
    source.Fill(2500, 0.37);
    for (int i = 0; i < 2500; i += 7)
        source.values[i].AddAttributes(ZDataValue::SelectedBit);
    // Runs after the marking loop because the assignment replaces the whole value: index 2100 is a
    // multiple of 7 and gives up its mark here.
    for (const Odd& o : odd)
        source.values[o.index] = o.value;
    Link(3);
    // Different starts shift the odd values to other places within the block that is read.
    const uint32_t starts[] = {0, 1, 255, 299, 1790};
    for (uint32_t first : starts) {
        QVector<ZDataValue> block;
        uint32_t count = 2500;
        ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(first, count, block));
        // The count goes in as the number wanted and comes back as the number delivered: from 1790
        // only 710 of the 2500 are left.
        ASSERT_EQ(2500u - first, count);
        for (uint32_t k = 0; k < count; ++k) {
            ZDataValue single;
            ASSERT_EQ(DataError::NoError, end.GetDataAtIndex(first + k, single));
            ASSERT_EQ(single.GetFlags(), block[int(k)].GetFlags()) << "at " << first + k;
            const double a = single.GetRawValue();
            const double b = block[int(k)].GetRawValue();
            // Compares the bytes, because == would reject the equal NaNs at 600 and would accept
            // 0.0 for -0.0 at 1800.
            ASSERT_TRUE(std::memcmp(&a, &b, sizeof a) == 0) << "at " << first + k;
        }
    }
    // Agreement alone would also hold if both ways of reading were wrong alike, so a few results
    // are checked against known values.
    QVector<ZDataValue> block;
    uint32_t count = 2500;
    ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(0, count, block));
    EXPECT_DOUBLE_EQ(std::sqrt(0.37 * 10), block[10].GetRawValue());
    EXPECT_EQ(ZDataValue::Imaginary, block[300].GetState());
    EXPECT_DOUBLE_EQ(-3.0, block[900].GetRawValue());
    // The stored value is -0.0, whose IEEE square root is again -0.0; the shown root has to be a
    // positive zero.
    EXPECT_FALSE(std::signbit(block[1800].GetRawValue()));
    EXPECT_TRUE(block[14].HasAttributes(ZDataValue::SelectedBit));
}

TEST_F(QuickCalcTest, AWrittenRootIsStoredSquaredAndReadsBackWithItsSign)
{
    source.Fill(2);
    Link(3);
    ASSERT_EQ(DataError::NoError, end.SetDataAtIndex(1, ZDataValue(1.0), ZDataValue(-2.0)));
    EXPECT_DOUBLE_EQ(4.0, source.values[1].GetRawValue());
    // Squaring loses the sign, since -2 and 2 are both stored as 4, so this bit carries it to the
    // next read.
    EXPECT_TRUE(source.values[1].HasAttributes(ZDataValue::NegativeRootBit));
    ZDataValue shown;
    ASSERT_EQ(DataError::NoError, end.GetDataAtIndex(1, shown));
    EXPECT_DOUBLE_EQ(-2.0, shown.GetRawValue());
    EXPECT_EQ(ZDataValue::Real, shown.GetState());
    // Writing a positive root over it clears the mark again.
    ASSERT_EQ(DataError::NoError, end.SetDataAtIndex(1, ZDataValue(1.0), ZDataValue(3.0)));
    ASSERT_EQ(DataError::NoError, end.GetDataAtIndex(1, shown));
    EXPECT_DOUBLE_EQ(3.0, shown.GetRawValue());
}

struct InverseCase
{
    int kind;
    double written;
    double stored;
};

TEST_F(QuickCalcTest, WrittenValuesGoUpstreamThroughTheInverse)
{
    // Each stored number gives the written one under its kind: for kind 5, 1 / (0.5 * 0.5) is 4,
    // and for kind 7 the logarithm of 1 is 0. Kind 3 is absent because its sign bit has a test of
    // its own.
    const InverseCase cases[] = {{1, 9.0, 3.0}, {2, -8.0, -2.0}, {4, 0.5, 2.0},
                                 {5, 4.0, 0.5}, {6, 2.0, -2.0},  {7, 0.0, 1.0}};
    for (const InverseCase& c : cases) {
        SCOPED_TRACE(c.kind);
        source.Fill(1);
        Link(c.kind);
        ASSERT_EQ(DataError::NoError, end.AppendData(ZDataValue(1.0), ZDataValue(c.written)));
        // The column began with one value, so the appended one is at index 1.
        EXPECT_NEAR(c.stored, source.values[1].GetRawValue(), 1e-12);
        adapter.RemoveFromChain();
    }
}

// A stored imaginary value does read as a negative inverse square, yet writing a negative one is
// an error and not a way to store an imaginary value.
TEST_F(QuickCalcTest, ANegativeInverseSquareIsRefusedAndNothingIsStored)
{
    source.Fill(3, 1.0);
    Link(5);
    EXPECT_EQ(DataError::InvalidValue, end.SetDataAtIndex(1, ZDataValue(1.0), ZDataValue(-4.0)));
    // Only the middle value is bad. The valid 4.0 before it must not be stored either, so the
    // block is taken whole or not at all.
    EXPECT_EQ(DataError::InvalidValue,
              end.SetDependentBlockAtIndex(0, {ZDataValue(4.0), ZDataValue(-1.0), ZDataValue(1.0)}));
    EXPECT_EQ(0, source.edits);
    EXPECT_DOUBLE_EQ(1.0, source.values[1].GetRawValue());
    EXPECT_EQ(ZDataValue::Real, source.values[1].GetState());
}

// Single reads and block reads differ here: a single read reports InvalidValue but still fills in
// the stored value, while a block read succeeds.
TEST_F(QuickCalcTest, KindsOutsideTheTableAnswerInvalidValueAndPassValues)
{
    for (int kind : {0, 8, -3}) {
        SCOPED_TRACE(kind);
        source.Fill(3, 2.0);
        Link(kind);
        EXPECT_EQ(-1, adapter.GetProcessor().GetType());
        // Compares addresses: unknown kinds share one processor object.
        EXPECT_EQ(&ZQuickCalcProcessor::Shared(), &adapter.GetProcessor());
        ZDataValue value;
        EXPECT_EQ(DataError::InvalidValue, end.GetDataAtIndex(2, value));
        EXPECT_DOUBLE_EQ(4.0, value.GetRawValue());
        EXPECT_EQ(DataError::InvalidValue, end.GetLastData(value));
        QVector<ZDataValue> block;
        uint32_t count = 3;
        ASSERT_EQ(DataError::NoError, end.GetDataAtIndices(0, count, block));
        EXPECT_DOUBLE_EQ(2.0, block[1].GetRawValue());
        // Written values pass unchanged as well.
        ASSERT_EQ(DataError::NoError, end.SetDataAtIndex(0, ZDataValue(0.0), ZDataValue(-7.0)));
        EXPECT_DOUBLE_EQ(-7.0, source.values[0].GetRawValue());
        adapter.RemoveFromChain();
    }
}

TEST(QuickCalcPersistenceTest, DescriptorFileAndCopyKeepKindAndRank)
{
    ZQuickCalcAdapter original(80, 3);
    ZDataAdapterDescriptor descriptor;
    original.GetDescriptor(descriptor);
    EXPECT_EQ(1006, descriptor.type);
    EXPECT_EQ(80, descriptor.rank);
    EXPECT_EQ(3, descriptor.parameter1.toInt());
    EXPECT_FALSE(descriptor.parameter3.isValid());
    EXPECT_FALSE(original.PreservesSourceRange());

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataAdapter"));
    original.Save(element);
    EXPECT_EQ(QStringLiteral("3"), element.attribute(QStringLiteral("QuickCalcType")));
    ZQuickCalcAdapter loaded;
    // The default rank differs from the saved 80, so the check after Load shows that the rank came
    // from the element.
    EXPECT_EQ(75u, loaded.GetRank());
    loaded.Load(element);
    EXPECT_EQ(80u, loaded.GetRank());
    EXPECT_EQ(3, loaded.GetProcessor().GetType());

    // The caller owns the clone, hence the unique_ptr.
    std::unique_ptr<ZDataAdapter> copy(original.Clone());
    copy->GetDescriptor(descriptor);
    EXPECT_EQ(80, descriptor.rank);
    EXPECT_EQ(3, descriptor.parameter1.toInt());

    // A file without the kind gives kind 0: the shared pass-through.
    QDomElement bare = document.createElement(QStringLiteral("DataAdapter"));
    loaded.Load(bare);
    // The adapter keeps the kind it was given, while the processor answers -1 for a kind without a
    // function.
    EXPECT_EQ(0, loaded.GetKind());
    EXPECT_EQ(-1, loaded.GetProcessor().GetType());
    loaded.SetParameter1(QVariant(QStringLiteral("7")));
    EXPECT_EQ(7, loaded.GetProcessor().GetType());
}

// The flag tells a unit label from other text. Under kind 7 the label "m" becomes empty but a
// title stays, and under kind 3 the unit stays as well.
TEST(QuickCalcTextTest, OnlyTheLogarithmsUnitLabelIsDropped)
{
    EXPECT_TRUE(ZQuickCalcAdapter::DecorateText(QStringLiteral("m"), 7, true).isEmpty());
    EXPECT_EQ(QStringLiteral("Position"),
              ZQuickCalcAdapter::DecorateText(QStringLiteral("Position"), 7, false));
    EXPECT_EQ(QStringLiteral("m"), ZQuickCalcAdapter::DecorateText(QStringLiteral("m"), 3, true));
}

} // namespace
