// The default document's position score computed by the calculator over a
// synthetic run: the document's own formula, bound by EUID to a target
// column and a measured column of the same run, scores the run as
// 100 x (1 - mean |target - measured|), and 0 once that factor leaves 0..1.
#include "GameFixture.h"

#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "GameTargetTable.h"
#include "Startup/KinetraCreators.h"
#include "fakes/FakeDataBundlenD.h"
#include "framework/base/CrossPlatform/DataSources/TestKinds.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"
#include "framework/base/CrossPlatform/DataStore/StagingFolderFixture.h"
#include "support/WaitUntil.h"

#include <QDomDocument>
#include <QThread>

#include <cmath>
#include <limits>

using namespace datasettest;

class DocumentScoreFormula : public StagingFolderTest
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
        ZDataBundleFactory::Register(ZDataBundleFactory::BundlenD, [](ZData::IDataBundleOwner*) {
            return std::unique_ptr<ZData::IDataBundle>(new FakeDataBundlenD());
        });
        ZCalculationMeasurement::Register();
        QDomDocument document;
        ASSERT_TRUE(KNDefaultDocument::ReadDocument(MiniDocumentPath(), document));
        const QDomElement root = document.documentElement();
        const QDomElement score = root.firstChildElement("PositionScore");
        scoreId = QUuid(score.attribute("PositionScoreID"));
        targetId = QUuid(score.attribute("InitialPositionUED"));
        measuredId = QUuid(score.attribute("InitialPositionID"));
        calculator.appendChild(calculator.importNode(
            root.firstChildElement("DataRepository").firstChildElement("CalculationManager"), true));
    }
    void TearDown() override
    {
        ZDataSourceFactory::Unregister(ZCalculationMeasurement::Type);
        ZDataBundleFactory::Unregister(ZDataBundleFactory::BundlenD);
        ZUnitRegistry::Reset();
        queue.reset();
        StagingFolderTest::TearDown();
    }

    // A column of one run; its samples at the times given, else every 0.1 s.
    void AddColumn(const QUuid& euid, int32_t type, int32_t valueType, const QString& name, const QUuid& run,
                   const std::vector<double>& values, std::vector<double> times = {})
    {
        auto owned = std::make_unique<TestMeasurementKind>(euid, type);
        TestMeasurementKind* column = owned.get();
        column->SetLongName(name);
        column->ChangeGenericTypeAndUnit(6, 1280, true, 0);
        column->dataSetIndependentKind = 1;
        column->valueType = valueType;
        ZDataRepository::Instance()->AddDataSource(std::move(owned));
        const int rows = int(values.size());
        if (times.empty())
            times = Times(0, rows);
        EXPECT_TRUE(column->AddDataSet(std::make_unique<ZDataSet>(
            run, 1u, 1, false, ZDataSet::TimeVariable, Numbers(times), Numbers(values), column)));
    }

    // The last value of the score of a run with these columns; NaN when the
    // score produced nothing.
    double Score(const std::vector<double>& target, const std::vector<double>& measured,
                 const std::vector<double>& measuredTimes = {})
    {
        ZDataRepository::CreateInstance();
        const QUuid run = QUuid::createUuid();
        AddColumn(targetId, 1001, targetValueType, QStringLiteral("Position 1"), run, target);
        AddColumn(measuredId, 1000, 1, QStringLiteral("Position, Ch X2"), run, measured, measuredTimes);
        auto owned = std::make_unique<ZCalculationMeasurement>(scoreId);
        ZCalculationMeasurement* score = owned.get();
        score->SetLongName(QStringLiteral("Position Score"));
        ZDataRepository::Instance()->AddDataSource(std::move(owned));
        CreateCalcManager();
        ZCalcManager& manager = *GetCalcManager();
        manager.Reset();
        manager.Load(calculator.documentElement());

        double last = std::numeric_limits<double>::quiet_NaN();
        auto* scope = dynamic_cast<ZCalcScopeContainer*>(manager.GetScope(1));
        std::vector<ZCalculationMeasurement*> hidden;
        if (scope && scope->GetExpressionCount() > 0) {
            for (const CalcBinding& binding : scope->GetLine(0)->GetExpressionObject()->GetBindings()) {
                auto* column = dynamic_cast<ZCalculationMeasurement*>(
                    ZDataRepository::Instance()->FindDataSource(binding.source));
                if (column && column != score)
                    hidden.push_back(column);
            }
        }
        EXPECT_FALSE(hidden.empty());
        EXPECT_TRUE(WaitUntil([&] {
            for (ZCalculationMeasurement* column : hidden) {
                ZDataSet* data = column->GetDataSet(run);
                if (!data || data->IsCalculationPending() || DependentValues(*data).size() != target.size())
                    return false;
            }
            return true;
        }));
        score->Recalculate(false);
        if (WaitUntil([&] {
                ZDataSet* data = score->GetDataSet(run);
                return data && !data->IsCalculationPending() && !DependentValues(*data).empty();
            }))
            last = DependentValues(*score->GetDataSet(run)).back();
        DestroyCalcManager();
        ZDataRepository::DestroyInstance();
        return last;
    }

    // The game's targets are typed-in columns counted by index (value type
    // 2); its sensor counts over time.
    int32_t targetValueType = 2;
    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    QDomDocument calculator;
    QUuid scoreId;
    QUuid targetId;
    QUuid measuredId;
};

TEST_F(DocumentScoreFormula, ScoresARunByItsMeanDistanceFromTheTarget)
{
    const std::vector<double> target = GameTargetTable::Samples(GameTargetTable::Full().targetLists[0][0]);
    const struct
    {
        double offset;
        double score;
    } cases[] = {{0.0, 100.0}, {0.125, 87.5}, {-0.125, 87.5}, {1.5, 0.0}};
    for (const auto& c : cases) {
        std::vector<double> measured = target;
        for (double& value : measured)
            value += c.offset;
        EXPECT_NEAR(Score(target, measured), c.score, 1e-9) << c.offset;
    }
}

// The whole road of the program: the product's bundles under the
// calculator, as the game runs it. Every column's calculation pending flag
// clears once its rows are written (Score waits for it).
class DocumentScoreRoad : public DocumentScoreFormula
{
protected:
    void SetUp() override
    {
        DocumentScoreFormula::SetUp();
        KinetraCreators::Register();
    }
    void TearDown() override
    {
        KinetraCreators::Unregister();
        DocumentScoreFormula::TearDown();
    }
};

// A target and a sensor column sampled twice as often. The game's target is
// counted by index, so the rows pair samples by index: the target's 21
// samples with the sensor's first 21. A target that counts over time lines
// the rows up by time: each target sample meets the sensor's reading at its
// time, 0.25 m off.
TEST_F(DocumentScoreRoad, RowsLineUpByIndexOrByTimeAsTheColumnsCount)
{
    std::vector<double> target;
    for (int i = 0; i <= 20; ++i)
        target.push_back(i / 10.0);
    std::vector<double> times;
    std::vector<double> measured;
    for (int i = 0; i <= 40; ++i) {
        times.push_back(i / 20.0);
        measured.push_back(i / 20.0 + 0.25);
    }
    double byIndex = 0.0;
    for (int i = 0; i <= 20; ++i)
        byIndex += std::abs(i / 10.0 - measured[size_t(i)]);
    byIndex = 100.0 * (1.0 - byIndex / 21.0);

    const struct
    {
        int32_t targetValueType;
        double score;
    } cases[] = {{2, byIndex}, {1, 75.0}};
    for (const auto& c : cases) {
        targetValueType = c.targetValueType;
        EXPECT_NEAR(Score(target, measured, times), c.score, 1e-9) << c.targetValueType;
    }
}

TEST_F(DocumentScoreRoad, ScoresARunThroughTheProductsBundles)
{
    const std::vector<double> target = GameTargetTable::Samples(GameTargetTable::Full().targetLists[0][0]);
    for (const int32_t valueType : {2, 1}) {
        targetValueType = valueType;
        for (const double offset : {0.0, 0.125, 1.5}) {
            std::vector<double> measured = target;
            for (double& value : measured)
                value += offset;
            EXPECT_NEAR(Score(target, measured), offset > 1.0 ? 0.0 : 100.0 * (1.0 - offset), 1e-9)
                << offset << " value type " << valueType;
        }
    }
}
