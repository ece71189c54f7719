/*
 * Checks how a video analysis column makes data sets for runs and how it keeps its settings in a
 * document. Run registers a run number in the parameter manager, and CreateRunDataSet finds the
 * run by that number and returns its id, so the run must be registered first. The period passed
 * along decides whether independent values are stored or computed. The save and load test then
 * reads elements with settings present, missing and out of range.
 */
#include "DataSources/Video/ZVideoAnalysisMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <limits>

using namespace datasettest;

class VideoAnalysisMeasurementTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        ZDataParameterManager::CreateInstance();
    }
    void TearDown() override
    {
        // Members outlive TearDown, so the column is destroyed here, before the parameter manager
        // and the staging folder it was used with.
        column.reset();
        ZDataParameterManager::DestroyInstance();
        StagingFolderTest::TearDown();
    }
    // A run the run parameters know.
    static QUuid Run(uint32_t number)
    {
        const QUuid id = QUuid::createUuid();
        ZDataParameterManager* parameters = ZDataParameterManager::Instance();
        parameters->AddParameterSet(id);
        parameters->SetParameterValue(id, ZData::RunParameterIds::RunNumber, QVariant::fromValue(number),
                                      true);
        return id;
    }

    std::unique_ptr<ZVideoAnalysisMeasurement> column =
        std::make_unique<ZVideoAnalysisMeasurement>(QUuid::createUuid(), 7, 1);
};

TEST_F(VideoAnalysisMeasurementTest, ThePeriodChoosesHowIndependentValuesAreStored)
{
    // Only a finite period above zero counts as even spacing. Zero, negative, infinite and NaN
    // periods store each independent value as written.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double period;
        bool spaced;
    } cases[] = {{0.0, false},
                 {0.5, true},
                 {nan, false},
                 {-0.5, false},
                 {std::numeric_limits<double>::infinity(), false}};
    uint32_t number = 1;
    for (const auto& c : cases) {
        const QUuid run = Run(number);
        QUuid id;
        column->CreateRunDataSet(id, int32_t(number), c.period);
        // The id is not made up by the column: it is the one registered for this run number.
        ASSERT_EQ(id, run) << c.period;
        ZData::IDataEdit* edit = column->GetDataEdit(id);
        ASSERT_NE(edit, nullptr);
        // Editable per run: the values written come back.
        ASSERT_EQ(edit->AppendData(ZDataValue(3.0), ZDataValue(10.0)), DataError::NoError);
        // With a period of 0.5 the 7.0 is not used: the second value is 3.0 + 0.5 = 3.5. Otherwise
        // 7.0 comes back.
        ASSERT_EQ(edit->AppendData(ZDataValue(7.0), ZDataValue(11.0)), DataError::NoError);
        ZDataValue second;
        ASSERT_EQ(column->GetDataSet(id)->GetIndependentAtIndex(1, second), DataError::NoError);
        // An evenly spaced column steps from its first value by the period.
        EXPECT_EQ(second.GetRawValue(), c.spaced ? 3.5 : 7.0) << c.period;
        EXPECT_EQ(column->GetHardwareFlag(id), c.spaced) << c.period;
        ++number;
    }
    // No run has number 99, so the id stays null.
    QUuid unknown;
    column->CreateRunDataSet(unknown, 99, 0.0);
    EXPECT_TRUE(unknown.isNull());
}

TEST_F(VideoAnalysisMeasurementTest, KeepsItsSettingsThroughSaveAndLoad)
{
    column->SetVideoAnalysisObjectName(QStringLiteral("Ball"));
    QDomElement element = NewElement();
    column->Save(element);
    // A null sensor id is left out of the document and loads as null again.
    EXPECT_FALSE(element.hasAttribute(QStringLiteral("VideoAnalysisSensorEUID")));
    ZVideoAnalysisMeasurement loaded;
    loaded.Load(element);
    EXPECT_EQ(loaded.GetMeasurementDataType(), 1);
    EXPECT_EQ(loaded.GetValueType(), 1);
    EXPECT_EQ(loaded.GetChannelIDName(), QStringLiteral("Ball"));
    EXPECT_TRUE(loaded.GetVideoAnalysisSensorEUID().isNull());

    // A document without a storage kind, or a garbled one, stores numbers; another group is ignored.
    element.removeAttribute(QStringLiteral("UserBuffStorageType"));
    element.setAttribute(QStringLiteral("DataGroup"), 4);
    ZVideoAnalysisMeasurement bare;
    bare.Load(element);
    EXPECT_EQ(bare.GetMeasurementDataType(), 1);
    EXPECT_EQ(bare.GetDataGroup(), 1);
    // 5 is not a storage kind this column takes, so loading into the same column again still gives
    // 1.
    element.setAttribute(QStringLiteral("UserBuffStorageType"), 5);
    bare.Load(element);
    EXPECT_EQ(bare.GetMeasurementDataType(), 1);
}
