/*
 * Checks what ZMeasurementPersistence writes for a measurement and restores from it: snapshot
 * counters, the data group, the preview switch and the data sets. Each test wraps a source in a
 * temporary persistence object and saves to or loads from an element of the fixture's document.
 * Loading replaces state instead of merging it, so a counter or switch the element lacks returns
 * to its starting value.
 */
#include "DataSources/Bases/ZMeasurementPersistence.h"

#include "framework/base/CrossPlatform/DataSources/TestKinds.h"

#include "DataStore/DataSet/ZDataSet.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <QDomDocument>

using namespace datasettest;

class MeasurementPersistenceTest : public StagingFolderTest
{
protected:
    QDomElement NewElement()
    {
        QDomElement element = document.createElement(QStringLiteral("DataSource"));
        document.appendChild(element);
        return element;
    }

    QDomDocument document;
};

TEST_F(MeasurementPersistenceTest, SnapshotNumberingGoesOnAfterLoadingAndIsResetWithoutIt)
{
    TestMeasurementKind source;
    EXPECT_EQ(source.NextSnapshotNumber(1, 1, 9), 1);
    EXPECT_EQ(source.NextSnapshotNumber(1, 1, 9), 2);
    // Other arguments start a counter of their own at 1. Two counters give two saved elements, and
    // after loading they go on at 3 and 2.
    EXPECT_EQ(source.NextSnapshotNumber(1, 2, 8), 1);
    QDomElement element = NewElement();
    ZMeasurementPersistence(source).Save(element);
    EXPECT_EQ(element.elementsByTagName(QStringLiteral("NextSnapshotElement")).size(), 2);

    TestMeasurementKind loaded;
    ZMeasurementPersistence(loaded).Load(element);
    EXPECT_EQ(loaded.NextSnapshotNumber(1, 1, 9), 3);
    EXPECT_EQ(loaded.NextSnapshotNumber(1, 2, 8), 2);

    ZMeasurementPersistence(loaded).Load(NewElement());
    EXPECT_EQ(loaded.NextSnapshotNumber(1, 1, 9), 1);
}

TEST_F(MeasurementPersistenceTest, SwitchesComeBackAndAnUnreadableDataGroupCountsAsZero)
{
    TestMeasurementKind source;
    source.SetDataGroup(3);
    source.SetDataMeasNeverPreviews(true);
    QDomElement element = NewElement();
    ZMeasurementPersistence(source).Save(element);
    EXPECT_EQ(element.attribute(QStringLiteral("DataGroup")), QStringLiteral("3"));

    TestMeasurementKind loaded;
    ZMeasurementPersistence(loaded).Load(element);
    EXPECT_EQ(loaded.GetDataGroup(), 3);
    EXPECT_TRUE(loaded.GetDataMeasNeverPreviews());

    // The loaded source holds 3 and true at this point, so the 0 and false checked below must come
    // from this second load.
    element.setAttribute(QStringLiteral("DataGroup"), QStringLiteral("zz"));
    element.removeAttribute(QStringLiteral("DataMeasNeverPreviews"));
    ZMeasurementPersistence(loaded).Load(element);
    EXPECT_EQ(loaded.GetDataGroup(), 0);
    EXPECT_FALSE(loaded.GetDataMeasNeverPreviews());
}

TEST_F(MeasurementPersistenceTest, DataSetsOfTheUnsavedGroupStayOutOfTheDocument)
{
    TestMeasurementKind source;
    for (const auto& made :
         {qMakePair(QStringLiteral("Kept"), 1), qMakePair(QStringLiteral("Calibration"), 0x600)}) {
        auto dataSet =
            std::make_unique<ZDataSet>(QUuid::createUuid(), 1u, made.second, false, ZDataSet::TimeVariable,
                                       Numbers(Times(0, 2)), Numbers(Values(0, 2)), &source);
        dataSet->SetName(made.first);
        // Both data sets must be accepted by the source, including the one of group 0x600;
        // otherwise the single saved element would not show that Save leaves that group out.
        ASSERT_TRUE(source.AddDataSet(std::move(dataSet)));
    }
    QDomElement element = NewElement();
    ZMeasurementPersistence(source).Save(element);

    const QDomNodeList saved = element.elementsByTagName(QStringLiteral("DataSet"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.at(0).toElement().attribute(QStringLiteral("Name")), QStringLiteral("Kept"));
}
