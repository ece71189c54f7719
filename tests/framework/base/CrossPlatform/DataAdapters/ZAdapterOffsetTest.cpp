/*
 * Tests an adapter that adds a constant to the numbers read through it. The fixture stacks a
 * three-row column, a source, an offset of 2.5 and a bundle input, so a read on the input comes
 * back shifted, while a search value is shifted the other way before it reaches the column. A
 * separate test without a chain checks that the type code, rank and amount survive cloning,
 * describing, and saving and loading.
 */
#include "DataAdapters/ZAdapterOffset.h"
#include "fakes/FakeDataBundle.h"

#include <QDomDocument>
#include <gtest/gtest.h>

using ZData::DataError;

namespace {

class OffsetAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.Bind(column);
        input.SetUpstreamAdapter(&source);
        // Needs the source linked first: the offset is then slotted in between the input and the
        // source.
        input.AddUpstreamAdapter(&offset);
        column->Append({{0.0, ZDataValue(1.0)}, {1.0, ZDataValue()}, {2.0, ZDataValue(3.0)}});
    }
    // Unlinks the offset while both neighbours still exist, since the input is destroyed before
    // it.
    void TearDown() override { offset.RemoveFromChain(); }

    std::shared_ptr<FakeSampleColumn> column = std::make_shared<FakeSampleColumn>();
    FakeColumnAdapter source;
    ZAdapterOffset offset{ZAdapterOffset::OffsetType, 2.5};
    FakeBundleInput input;
};

TEST_F(OffsetAdapterTest, RealValuesAreShiftedAndEmptyOnesPass)
{
    QVector<ZDataValue> values;
    uint32_t count = 3;
    ASSERT_EQ(DataError::NoError, input.GetDataAtIndices(0, count, values));
    EXPECT_DOUBLE_EQ(3.5, values[0].ToDouble());
    EXPECT_TRUE(values[1].IsEmpty());
    EXPECT_DOUBLE_EQ(5.5, values[2].ToDouble());
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, input.GetDataAtIndex(2, value));
    EXPECT_DOUBLE_EQ(5.5, value.ToDouble());
    // An imaginary value keeps both its flag and its raw 1.0, so the shift applies to real values.
    ZDataValue imaginary = ZDataValue::MakeImaginary(1.0);
    offset.TransformValue(imaginary);
    EXPECT_TRUE(imaginary.IsImaginary());
    EXPECT_DOUBLE_EQ(1.0, imaginary.GetRawValue());
    // A search takes the offset off first: 4.5 shown is 2.0 stored.
    EXPECT_EQ(2u, input.FindIndependentIndex(ZDataValue(4.5), true, false));
}

TEST_F(OffsetAdapterTest, ParametersThatAreNotNumbersAreIgnored)
{
    offset.SetParameter1(QVariant(QStringLiteral("many")));
    EXPECT_DOUBLE_EQ(2.5, offset.GetOffset());
    offset.SetParameter1(QVariant(-1.0));
    EXPECT_DOUBLE_EQ(-1.0, offset.GetOffset());
}

TEST(OffsetAdapterCodeTest, CopiesDescriptorsAndFilesKeepTheObjectsOwnCode)
{
    for (int code : {ZAdapterOffset::OffsetType, ZAdapterOffset::SnapshotZeroOffsetType,
                     ZAdapterOffset::DateOffsetType}) {
        ZAdapterOffset original(code, -2.5);
        std::unique_ptr<ZDataAdapter> copy(original.Clone());
        EXPECT_EQ(code, copy->GetAdapterType());
        ZDataAdapterDescriptor descriptor;
        copy->GetDescriptor(descriptor);
        EXPECT_EQ(code, descriptor.type);
        EXPECT_EQ(300, descriptor.rank);
        EXPECT_DOUBLE_EQ(-2.5, descriptor.parameter1.toDouble());

        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("DataAdapter"));
        original.Save(element);
        // Starts from 0.0, so the -2.5 read below can only have come from the element.
        ZAdapterOffset loaded(code, 0.0);
        loaded.Load(element);
        EXPECT_DOUBLE_EQ(-2.5, loaded.GetOffset());
        EXPECT_EQ(300u, loaded.GetRank());
    }
    // Without arguments the adapter takes type 1007.
    ZAdapterOffset plain;
    EXPECT_EQ(1007, plain.GetAdapterType());
    EXPECT_EQ(1, plain.GetParameterCount());
}

} // namespace
