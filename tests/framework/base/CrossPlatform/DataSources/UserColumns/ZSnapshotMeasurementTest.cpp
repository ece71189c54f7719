/*
 * Checks that the type of a ZSnapshotMeasurement settles its data group, both when it is built and
 * when it is loaded, and that its independent source is tied to the independent type. The load
 * tests change or leave out attributes of the element to see which value wins. Some results are
 * read through the interfaces as well as the class, because other code reaches the measurement
 * that way.
 */
#include "DataSources/UserColumns/ZSnapshotMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

using namespace datasettest;

class SnapshotMeasurementTest : public StagingFolderTest
{
};

// Type 1 gives group 11, type 2 gives 8 and type 3 gives 0xFFF. The data set created inside the
// measurement has to carry the same group.
TEST_F(SnapshotMeasurementTest, TheTypeGivesTheDataGroupAlsoOnLoad)
{
    const struct
    {
        int type;
        int group;
    } cases[] = {{1, 11}, {2, 8}, {3, 0xFFF}};
    for (const auto& c : cases) {
        ZSnapshotMeasurement snapshot(QUuid::createUuid(), 69, QUuid(), c.type);
        EXPECT_EQ(snapshot.GetDataGroup(), c.group) << c.type;
        QUuid id;
        snapshot.CreateSnapshotDataSet(QStringLiteral("Counts"), id, 1);
        ASSERT_FALSE(id.isNull());
        EXPECT_EQ(snapshot.GetDataSet(id)->GetDataGroup(), c.group);
        EXPECT_EQ(snapshot.GetDataSet(id)->GetName(), QStringLiteral("Counts"));

        QDomElement element = NewElement();
        // Saved first and altered next, so the wrong group replaces the one that Save wrote. 3
        // matches none of the expected groups, so a load that believed it would fail in every
        // case.
        snapshot.Save(element);
        // The saved data group may disagree: the type decides.
        element.setAttribute(QStringLiteral("DataGroup"), 3);
        const QMap<QString, QByteArray> files = PackDataFiles();
        ZSnapshotMeasurement loaded;
        UnpackDataFiles(files);
        loaded.Load(element);
        EXPECT_EQ(loaded.GetSnapshotType(), c.type);
        // Displays read the kind through the source's interface.
        const ZData::IDataMeasurement& measurement = loaded;
        // A cast across from one interface to another, which works only if the object implements
        // both. It yields null otherwise, hence the ASSERT before the pointer is used.
        const auto* kind = dynamic_cast<const ZData::ISnapshotSource*>(&measurement);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->GetSnapshotKind(), c.type);
        EXPECT_EQ(loaded.GetDataGroup(), c.group) << c.type;
        EXPECT_EQ(loaded.GetMeasurementDataType(), 1);
    }
}

TEST_F(SnapshotMeasurementTest, MissingTypeAndStorageLoadAsAHistogramOfNumbers)
{
    ZSnapshotMeasurement loaded;
    QDomElement element = NewElement();
    // "x" cannot be read as a number, so the storage type falls back to 1. The snapshot type is
    // absent altogether and also becomes 1, which in turn gives group 11.
    element.setAttribute(QStringLiteral("UserBuffStorageType"), QStringLiteral("x"));
    loaded.Load(element);
    EXPECT_EQ(loaded.GetSnapshotType(), 1);
    EXPECT_EQ(loaded.GetDataGroup(), 11);
    EXPECT_EQ(loaded.GetMeasurementDataType(), 1);
}

TEST_F(SnapshotMeasurementTest, TheNaturalIndependentSourceGoesWithItsType)
{
    ZSnapshotMeasurement snapshot(QUuid::createUuid(), 69, QUuid(), 1);
    const QUuid axis = QUuid::createUuid();
    snapshot.SetNaturalIndependentDataSource(axis);
    EXPECT_EQ(snapshot.GetDataSetValueType(QUuid()), 5);
    // The type is already 5, as the line above shows. Setting the same value again must not drop
    // the axis.
    snapshot.SetNaturalIndependentType(5);
    EXPECT_EQ(snapshot.GetNaturalIndependentDataSource(), axis);
    // Bundles pair the values with their axis through the measurement's interface.
    const ZData::IDataMeasurement& measurement = snapshot;
    EXPECT_EQ(measurement.GetIndependentSourceID(QUuid()), axis);
    // A real change, from 5 to 2, clears the source, since the old axis belongs to the old type. A
    // caller that wants both has to set the type first and the source after it.
    snapshot.SetNaturalIndependentType(2);
    EXPECT_TRUE(snapshot.GetNaturalIndependentDataSource().isNull());
    EXPECT_TRUE(measurement.GetIndependentSourceID(QUuid()).isNull());
}
