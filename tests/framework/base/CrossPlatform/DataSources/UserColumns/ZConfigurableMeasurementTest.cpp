/*
 * Checks that a ZConfigurableMeasurement obeys the configuration it was built with and gets it
 * back from a saved element. Single supplies a configuration limited to one data set, used by the
 * refusal test and the save and load test. A refused creation shows in two ways: the id handed in
 * comes back null, and the number of data sets does not grow. Saving spans an XML element and
 * separate data files, so both have to be carried over to the loaded column.
 */
#include "DataSources/UserColumns/ZConfigurableMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

using namespace datasettest;

class ConfigurableMeasurementTest : public StagingFolderTest
{
protected:
    // The two value types differ, 3 and 4, so a load that mixed them up would be noticed. The
    // storage type of -1 goes with the text value that the save test appends.
    static ZConfigurableMeasurement::Configuration Single()
    {
        ZConfigurableMeasurement::Configuration c;
        c.genericType = 12;
        c.dataGroup = 2;
        c.valueStorageType = -1;
        c.sourceState = 2;
        c.independentVariableType = 3;
        c.dataSetValueType = 4;
        c.singleDataSet = true;
        c.reservedValue = 9;
        return c;
    }
};

TEST_F(ConfigurableMeasurementTest, ASingleDataSetColumnRefusesASecond)
{
    ZConfigurableMeasurement column(QUuid::createUuid(), Single(), true);
    QUuid first;
    // The number replaces the %1 in the name, so "Trial %1" with 3 becomes "Trial 3".
    column.CreateNamedDataSet(first, QStringLiteral("Trial %1"), 3);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(column.GetDataSet(first)->GetName(), QStringLiteral("Trial 3"));
    QUuid second, third, fourth;
    column.CreateNamedDataSet(second, QStringLiteral("B"), 4);
    column.CreateDataSetWithID(third);
    column.CreateDataSet(fourth, QStringLiteral("C"), 5, 0);
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(third.isNull());
    EXPECT_EQ(column.CountDataSets(13), 1);
    EXPECT_FALSE(column.IsSelectable());

    // Deleting the only data set frees its place, so the creation that was refused above now
    // succeeds with the same id variable.
    column.DeleteConfiguredDataSet(first, false);
    column.CreateDataSetWithID(third);
    EXPECT_NE(column.GetDataSet(third), nullptr);
}

TEST_F(ConfigurableMeasurementTest, KeepsItsConfigurationThroughSaveAndLoad)
{
    ZConfigurableMeasurement column(QUuid::createUuid(), Single(), true);
    QUuid id;
    column.CreateNamedDataSet(id, QStringLiteral("Only"), 1);
    ASSERT_EQ(column.GetDataEdit(id)->AppendData(ZDataValue(0.0), ZStringValue(QStringLiteral("a"))),
              DataError::NoError);
    QDomElement element = NewElement();
    column.Save(element);
    // Packed after Save and unpacked before Load, so that the data files are in place when the
    // loaded column looks for them.
    const QMap<QString, QByteArray> files = PackDataFiles();

    // Built without a configuration, so the values checked below can only come from the element or
    // from defaults.
    ZConfigurableMeasurement loaded;
    UnpackDataFiles(files);
    loaded.Load(element);
    const ZConfigurableMeasurement::Configuration& c = loaded.GetConfiguration();
    EXPECT_EQ(c.genericType, 12);
    EXPECT_EQ(c.dataGroup, 2);
    EXPECT_EQ(loaded.GetMeasurementDataType(), -1);
    EXPECT_EQ(loaded.GetSourceState(), 2);
    EXPECT_EQ(loaded.GetValueType(), 3);
    EXPECT_EQ(loaded.GetDataSetValueType(QUuid()), 4);
    EXPECT_TRUE(c.singleDataSet);
    EXPECT_EQ(c.reservedValue, 9);
    EXPECT_TRUE(loaded.IsPersistent());
    QUuid another;
    // The limit still works after loading: the column already holds its one saved set, so the
    // count stays at 1.
    loaded.CreateDataSetWithID(another);
    EXPECT_EQ(loaded.CountDataSets(13), 1);

    // Without the attributes a column stores numbers.
    ZConfigurableMeasurement bare;
    bare.Load(NewElement());
    EXPECT_EQ(bare.GetMeasurementDataType(), 1);
    EXPECT_TRUE(bare.IsSelectable());
}

TEST_F(ConfigurableMeasurementTest, RunDataSetsOnlyOutsideRunFollowing)
{
    ZConfigurableMeasurement::Configuration c;
    c.dataGroup = 1;
    c.dataSetsTrackRuns = true;
    ZConfigurableMeasurement column(QUuid::createUuid(), c, true);
    // Starts as a valid id, so the null found afterwards proves that the refused call cleared it.
    QUuid id = QUuid::createUuid();
    column.CreateRunDataSet(id, 1);
    EXPECT_TRUE(id.isNull());
    EXPECT_EQ(column.CountDataSets(13), 0);
}
