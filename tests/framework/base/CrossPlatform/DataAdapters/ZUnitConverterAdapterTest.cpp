/*
 * Checks a link that converts units between a column and the input reading it. Values pushed into
 * a fake column pass through the source adapter and the converter on their way to the input, while
 * typed text goes the opposite way, from the shown unit back to the stored one. The unit table is
 * shared by the whole process, so it is reset and loaded before each test and reset again
 * afterwards.
 */
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Datasheets/DatasheetManager.h"
#include "LengthUnits.h"
#include "fakes/FakeDataBundle.h"

#include <QDomDocument>
#include <gtest/gtest.h>

using ZData::DataError;

namespace {

constexpr ZData::UnitType kSeconds = 256;
constexpr ZData::UnitType kMinutes = 259;

// A column source -> unit converter -> input, with the fixture unit table.
class UnitConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZUnitRegistry::Reset();
        datasheets.SetDatasheetFolder(QStringLiteral(KINETRA_FIXTURES_DIR));
        // A fatal failure here skips the test body, so no conversion is judged against an empty
        // unit table; TearDown still runs.
        ASSERT_GT(datasheets.SummarizeSensors(), 0);
        ZUnitRegistry::Load(datasheets.GetDocument());
        source.Bind(column);
        input.SetUpstreamAdapter(&source);
        input.AddUpstreamAdapter(&converter);
    }
    void TearDown() override
    {
        // The converter is a member of the fixture, so it is unlinked before the members are
        // destroyed, the input first.
        converter.RemoveFromChain();
        ZUnitRegistry::Reset();
    }
    void Push(std::vector<ZDataValue> values)
    {
        std::vector<FakeSampleColumn::Sample> block;
        // The size is read before the push, so three values are numbered 0, 1 and 2; a second Push
        // starts from 0 again.
        for (const ZDataValue& value : values)
            block.push_back({double(block.size()), value});
        column->Append(block);
    }

    DatasheetManager datasheets;
    std::shared_ptr<FakeSampleColumn> column = std::make_shared<FakeSampleColumn>();
    FakeColumnAdapter source;
    ZUnitConverterAdapter converter;
    FakeBundleInput input;
};

TEST_F(UnitConverterTest, ReadsAreConvertedExceptEmptyAndImaginaryValues)
{
    converter.SetBaseUnit(kMetres);
    converter.SetConverterUnit(kFeet);
    Push({ZDataValue(1.0), ZDataValue(), ZDataValue::MakeImaginary(2.0)});

    QVector<ZDataValue> values;
    uint32_t count = 3;
    ASSERT_EQ(DataError::NoError, input.GetDataAtIndices(0, count, values));
    EXPECT_NEAR(3.280839895, values[0].ToDouble(), 1e-9);
    EXPECT_TRUE(values[1].IsEmpty());
    EXPECT_TRUE(values[2].IsImaginary());
    // The raw number shows that nothing was scaled: a conversion to feet would have made it about
    // 6.56.
    EXPECT_DOUBLE_EQ(2.0, values[2].GetRawValue());

    ZDataValue value(2.0);
    input.TransformValue(value);
    EXPECT_NEAR(6.56167979, value.ToDouble(), 1e-8);
}

TEST_F(UnitConverterTest, EqualOrUnconvertibleUnitsPassValuesUnchanged)
{
    struct Case
    {
        ZData::UnitType base;
        ZData::UnitType converted;
    } cases[] = {{kFeet, kFeet}, {kMetres, kSeconds}, {-1, kFeet}, {kMetres, -1}};
    Push({ZDataValue(1.25)});
    for (const Case& c : cases) {
        // The units change while the converter stays linked, and the next read must follow them.
        converter.SetBaseUnit(c.base);
        converter.SetConverterUnit(c.converted);
        ZDataValue value;
        ASSERT_EQ(DataError::NoError, input.GetDataAtIndex(0, value));
        EXPECT_DOUBLE_EQ(1.25, value.ToDouble()) << c.base << " " << c.converted;
        ZDataValue transformed(1.25);
        input.TransformValue(transformed);
        EXPECT_DOUBLE_EQ(1.25, transformed.ToDouble());
    }
}

TEST_F(UnitConverterTest, TypedNumbersAreConvertedBackWithTheirDecimals)
{
    // Text is typed in the converted unit and stored in the base unit: 0.050 minutes times 60
    // gives 3.000, keeping three decimals, while 1 foot gives 0.3048, more decimals than were
    // typed. Text that is no number comes back as it was.
    struct Case
    {
        ZData::UnitType base;
        ZData::UnitType converted;
        const char* typed;
        const char* stored;
    } cases[] = {
        {kMetres, kFeet, "1", "0.3048"},
        {kSeconds, kMinutes, "0.050", "3.000"},
        {kSeconds, kMinutes, "2", "120"},
        {kMetres, kFeet, "abc", "abc"},
    };
    for (const Case& c : cases) {
        converter.SetBaseUnit(c.base);
        converter.SetConverterUnit(c.converted);
        const ZStringValue stored = converter.ConvertTextBack(ZStringValue(QString::fromLatin1(c.typed)));
        EXPECT_EQ(QString::fromLatin1(c.stored), stored.Text()) << c.typed;
    }
    // The last case left metres and feet set, so a converted "1" would read 0.3048 here.
    converter.SetTextKind(2);
    EXPECT_EQ(QStringLiteral("1"), converter.ConvertTextBack(ZStringValue(QStringLiteral("1"))).Text());
}

TEST_F(UnitConverterTest, DescriptorCopyAndPersistenceCarryBothUnits)
{
    converter.SetBaseUnit(kMetres);
    converter.SetConverterUnit(kFeet);
    ZDataAdapterDescriptor descriptor;
    converter.GetDescriptor(descriptor);
    EXPECT_EQ(1003, descriptor.type);
    EXPECT_EQ(50, descriptor.rank);
    EXPECT_EQ(kMetres, descriptor.parameter1.toInt());
    EXPECT_EQ(kFeet, descriptor.parameter2.toInt());
    EXPECT_FALSE(descriptor.parameter3.isValid());

    // The copy is in no chain, so its result rests on the units it carries itself.
    std::unique_ptr<ZDataAdapter> copy(converter.Clone());
    ZDataValue value(1.0);
    copy->TransformValue(value);
    EXPECT_NEAR(3.280839895, value.ToDouble(), 1e-9);

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataAdapter"));
    converter.Save(element);
    // Literal names and numbers pin the saved form, which a matching change to Save and Load would
    // otherwise alter unnoticed.
    EXPECT_EQ(QStringLiteral("1280"), element.attribute(QStringLiteral("ConverterBaseUnit")));
    EXPECT_EQ(QStringLiteral("1284"), element.attribute(QStringLiteral("ConverterConverterUnit")));
    ZUnitConverterAdapter loaded;
    loaded.Load(element);
    EXPECT_EQ(kMetres, loaded.GetBaseUnit());
    EXPECT_EQ(kFeet, loaded.GetConverterUnit());
}

} // namespace
