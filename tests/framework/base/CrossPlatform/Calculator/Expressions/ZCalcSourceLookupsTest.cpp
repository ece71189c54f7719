/*
 * Checks how symbol and id lookups answer with no repository behind them and with a real one. The
 * first test passes a null repository and expects each call to return its own "nothing" value. The
 * second builds a source with one data set through the fixture, points a symbol at it by id,
 * compares the answers with what the measurement itself reports, then deletes the source.
 */
#include "Calculator/Expressions/ZCalcSourceLookups.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "framework/base/CrossPlatform/Calculator/CalcSourceFixture.h"

using namespace calctest;

namespace {

using SourceLookupsTest = SourceFixture;

TEST(SourceLookupsWithoutRepositoryTest, EveryQuestionAnswersNothing)
{
    ZCalcSourceLookups lookups(nullptr);
    CalcSymbol symbol("[A]");
    symbol.euid = QUuid::createUuid();
    EXPECT_EQ(lookups.SourceOf(&symbol), nullptr);
    EXPECT_EQ(lookups.SourceOf(nullptr), nullptr);
    EXPECT_EQ(lookups.FindAnySource(symbol.euid), nullptr);
    EXPECT_EQ(lookups.FindDataSet(symbol.euid, QUuid::createUuid()), nullptr);
    // Absence has no common value: the unit lookups give -1, while the source type gives 0.
    EXPECT_EQ(lookups.FindUnitCode(&symbol, "m"), -1);
    EXPECT_EQ(lookups.GetDefaultUnit(&symbol), -1);
    EXPECT_EQ(lookups.GetSourceType(&symbol), 0);
    EXPECT_TRUE(lookups.FindDataSetIdentity(&symbol, "Run 1").isNull());
    // Preset to 7 so that a failed FindColumn writing to group, even a zero, would show.
    qint32 group = 7;
    qint32 number = 7;
    EXPECT_FALSE(lookups.FindColumn(symbol.euid, QUuid(), group, number));
    EXPECT_EQ(group, 7);
    double value = 2.0;
    EXPECT_FALSE(lookups.ConvertToUnit(symbol.euid, kCentimetre, value));
    EXPECT_EQ(value, 2.0);
}

// The data sets of a column are found by id and by name, with their group;
// a deleted source is still found by FindAnySource, no longer by SourceOf.
TEST_F(SourceLookupsTest, DataSetsAndDeletedSourcesAreFoundThroughTheRepository)
{
    ZCalcSourceLookups lookups(&Repository());
    ZData::IDataSource* source = AddSource("A", 1001);
    // Data sets are created through the measurement interface, so the assert stops the test before
    // a null pointer is used.
    auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(source);
    ASSERT_NE(measurement, nullptr);
    QUuid dataSet;
    measurement->CreateDataSet(dataSet, QStringLiteral("Run 1"), 1, 1);
    ASSERT_FALSE(dataSet.isNull());

    CalcSymbol symbol("[A]");
    symbol.euid = source->GetEUID();
    EXPECT_EQ(lookups.SourceOf(&symbol), source);
    EXPECT_EQ(lookups.GetSourceType(&symbol), 1001);
    EXPECT_EQ(lookups.FindDataSetIdentity(&symbol, "Run 1"), dataSet);
    EXPECT_EQ(lookups.FindDataSet(source->GetEUID(), dataSet), measurement->GetDataSetInfo(dataSet));
    qint32 group = 0;
    qint32 number = 0;
    ASSERT_TRUE(lookups.FindColumn(source->GetEUID(), dataSet, group, number));
    EXPECT_EQ(group, measurement->GetDataSetInfo(dataSet)->GetDataGroup());
    EXPECT_EQ(number, qint32(measurement->GetDataSetInfo(dataSet)->GetDataGroupNumber()));

    // The id is read from source before the deletion; the later lookups use the copy in
    // symbol.euid, and source serves only as an address to compare.
    ASSERT_TRUE(Repository().DeleteDataSource(source->GetEUID(), true));
    EXPECT_EQ(lookups.SourceOf(&symbol), nullptr);
    EXPECT_EQ(lookups.FindAnySource(symbol.euid), source);
}

} // namespace
