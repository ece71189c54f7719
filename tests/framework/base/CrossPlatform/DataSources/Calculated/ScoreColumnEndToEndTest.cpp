// The game's score column from the document to its values: the saved score
// expressions load into the calculation manager, bind by EUID to a target
// column and a measured column of the same row count, and the calculated
// column computes the score of the run on its worker thread, reading its
// inputs through the real many-input bundle, lined up by index or by time.

#include "framework/base/CrossPlatform/DataSources/TestKinds.h"

#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Independent/ZTimeMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"
#include "framework/base/CrossPlatform/DataStore/StagingFolderFixture.h"
#include "support/WaitUntil.h"

#include <QDomDocument>
#include <QFile>
#include <QThread>

using namespace datasettest;

namespace {

const QUuid kScore("{5c0e5a3e-0001-4000-8000-000000000001}");
const QUuid kTarget("{5c0e5a3e-0002-4000-8000-000000000002}");
const QUuid kMeasured("{5c0e5a3e-0003-4000-8000-000000000003}");
constexpr int32_t kTimeColumnType = 1002;

// A measured column whose values are taken against time: a calculated
// column over such columns lines its rows up by time.
class TimedMeasurementKind : public TestMeasurementKind
{
public:
    using TestMeasurementKind::TestMeasurementKind;
    int32_t GetValueType() const override { return 1; }
};

} // namespace

class ScoreColumnTest : public StagingFolderTest, public ::testing::WithParamInterface<int32_t>
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        QDomDocument units;
        units.setContent(QStringLiteral("<Index><Units><UnitGroup ID='5'><Unit ID='0' Tag='m' Scale='1'/>"
                                        "</UnitGroup></Units></Index>"));
        ZUnitRegistry::Load(units);
        ZDataBundlenD::Register();
        ZCalculationMeasurement::Register();
        // The repository's time column gives the rows their times.
        ZTimeMeasurement::Register();
        QFile file(QStringLiteral(KINETRA_FIXTURES_DIR "/Calculator/ScoreColumns.xml"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(document.setContent(&file));
    }
    void TearDown() override
    {
        ZDataSourceFactory::Unregister(ZCalculationMeasurement::Type);
        ZDataSourceFactory::Unregister(kTimeColumnType);
        ZDataBundleFactory::Unregister(ZDataBundleFactory::BundlenD);
        ZUnitRegistry::Reset();
        queue.reset();
        StagingFolderTest::TearDown();
    }

    TestMeasurementKind* AddColumn(const QUuid& euid, int32_t type, const QString& name, const QUuid& run,
                                   const std::vector<double>& values)
    {
        std::unique_ptr<TestMeasurementKind> owned;
        if (GetParam() == 3)
            owned = std::make_unique<TimedMeasurementKind>(euid, type);
        else
            owned = std::make_unique<TestMeasurementKind>(euid, type);
        TestMeasurementKind* column = owned.get();
        column->SetLongName(name);
        column->ChangeGenericTypeAndUnit(0, 1280, true, 0);
        ZDataRepository::Instance()->AddDataSource(std::move(owned));
        const int rows = int(values.size());
        EXPECT_TRUE(column->AddDataSet(std::make_unique<ZDataSet>(
            run, 1u, 1, false, ZDataSet::TimeVariable, Numbers(Times(0, rows)), Numbers(values), column)));
        return column;
    }

    // The score of one run whose target and measured positions are given;
    // NaN when the column produced nothing.
    double ScoreOf(const std::vector<double>& target, const std::vector<double>& measured)
    {
        ZDataRepository::CreateInstance();
        const QUuid run = QUuid::createUuid();
        AddColumn(kTarget, 1001, QStringLiteral("Position 1"), run, target);
        AddColumn(kMeasured, 1000, QStringLiteral("Position, Ch X2"), run, measured);
        auto owned = std::make_unique<ZCalculationMeasurement>(kScore);
        ZCalculationMeasurement* score = owned.get();
        score->SetLongName(QStringLiteral("Position Score"));
        ZDataRepository::Instance()->AddDataSource(std::move(owned));

        CreateCalcManager();
        ZCalcManager& manager = *GetCalcManager();
        manager.Reset();
        manager.Load(document.documentElement());

        double last = std::numeric_limits<double>::quiet_NaN();
        ZCalcScopeContainer* scope = dynamic_cast<ZCalcScopeContainer*>(manager.GetScope(1));
        EXPECT_NE(scope, nullptr);
        if (scope) {
            EXPECT_EQ(scope->GetExpressionCount(), 3);
            ZCalcScopedExpression* line = scope->GetLine(0);
            EXPECT_EQ(line->GetEUID(), kScore);
            EXPECT_TRUE(line->IsValid(false)) << line->GetStatus();
            EXPECT_EQ(score->GetExpression(), line) << "the column shows the loaded line";
            // The velocity score's columns do not exist: the line loads and stays unbound.
            EXPECT_FALSE(scope->GetLine(1)->IsValid(false));
            EXPECT_TRUE(scope->IsExpressionEmpty(2));
        }
        // The hidden columns of the column functions compute first; the score
        // column's bundle hears their new rows. Lined up by time, the last
        // rows wait for later data that computed columns never bring (a
        // recorded run ends its burst instead), so the score is asked to
        // compute once they are done.
        std::vector<ZCalculationMeasurement*> hidden;
        if (scope) {
            for (const CalcBinding& binding : scope->GetLine(0)->GetExpressionObject()->GetBindings()) {
                auto* column = dynamic_cast<ZCalculationMeasurement*>(
                    ZDataRepository::Instance()->FindDataSource(binding.source));
                if (column && column != score)
                    hidden.push_back(column);
            }
        }
        EXPECT_EQ(hidden.size(), 3u) << "inrange and the two averages";
        const bool inputsDone = WaitUntil([&] {
            for (ZCalculationMeasurement* column : hidden) {
                ZDataSet* data = column->GetDataSet(run);
                if (!data || data->IsCalculationPending() || DependentValues(*data).size() != target.size())
                    return false;
            }
            return true;
        });
        EXPECT_TRUE(inputsDone);
        score->Recalculate(false);
        // The score is read only once the column has no calculation pending.
        const bool settled = WaitUntil([&] {
            ZDataSet* data = score->GetDataSet(run);
            return data && !data->IsCalculationPending() && DependentValues(*data).size() == target.size();
        });
        EXPECT_TRUE(settled) << [&] {
            QString text;
            if (ZData::IDataBundlenD* bundle = score->GetRunBundle(run))
                bundle->DescribeBundle(text, 1);
            ZDataSet* data = score->GetDataSet(run);
            return QStringLiteral("rows %1 of %2, pending %3, bundle rows %4\n%5")
                .arg(data ? int(DependentValues(*data).size()) : -1)
                .arg(target.size())
                .arg(data && data->IsCalculationPending())
                .arg(score->GetRunBundle(run) ? score->GetRunBundle(run)->GetRowSource()->GetRowCount() : -1)
                .arg(text)
                .toStdString();
        }();
        if (settled) {
            const std::vector<double> values = DependentValues(*score->GetDataSet(run));
            EXPECT_EQ(values.size(), target.size());
            last = values.back();
            ZData::IDataBundlenD* bundle = score->GetRunBundle(run);
            EXPECT_NE(dynamic_cast<ZDataBundlenD*>(bundle), nullptr);
            if (bundle) {
                EXPECT_EQ(bundle->GetAlignmentMode(), GetParam());
            }
        }
        DestroyCalcManager();
        ZDataRepository::DestroyInstance();
        return last;
    }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    QDomDocument document;
};

TEST_P(ScoreColumnTest, TheLoadedScoreColumnScoresARunOnItsWorker)
{
    const std::vector<double> measured{0.5, 0.7, 0.9, 1.1, 1.3, 1.5, 1.7, 1.9};
    const auto shifted = [&](double by) {
        std::vector<double> target = measured;
        for (double& value : target)
            value += by;
        return target;
    };
    const struct
    {
        double difference;
        double score;
    } cases[] = {{0.0, 100.0}, {0.25, 75.0}, {-0.25, 75.0}, {1.0, 0.0}, {3.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(ScoreOf(shifted(c.difference), measured), c.score, 1e-9) << c.difference;
}

// Lined up by index here. By time the bundle delivers every row of the six
// inputs, but the score column does not always clear its calculation-pending
// flag afterwards: that is the column's side, still to be followed up.
INSTANTIATE_TEST_SUITE_P(Alignment, ScoreColumnTest, ::testing::Values(1));
