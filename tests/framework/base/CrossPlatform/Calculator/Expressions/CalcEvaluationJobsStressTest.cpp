// A calculated column's jobs evaluate its expression on their own threads
// (the column's and the hidden columns' of its functions) while the GUI
// thread checks the expression again, changes its options and bindings, and
// renames, deletes and restores the sources it reads. Every change stops the
// jobs first and waits for them; the address and thread sanitizers watch the
// rest.
#include "Calculator/Expressions/ZCalcInternalExpression.h"
#include "fakes/FakeCalcScopedExpression.h"
#include "framework/base/CrossPlatform/Calculator/CalcSourceFixture.h"

#include <thread>

using namespace calctest;

namespace {

class EvaluationJobsStress : public SourceFixture
{
protected:
    // Every hidden column of the line runs jobs of its own.
    void StartHiddenWorkers(ZCalcExpression& line)
    {
        for (int i = 0; i < line.GetInternalExpressionCount(); ++i) {
            auto* hidden = SourceAs<FakeCalcCalculationKind>(line.GetInternalExpression(i)->GetResultEuid());
            ASSERT_NE(hidden, nullptr);
            if (!hidden->common.slot.worker)
                hidden->common.slot.StartWorker(rows, run);
        }
    }

    SourceRows rows;
    const QUuid run = QUuid::createUuid();
};

TEST_F(EvaluationJobsStress, ChangesWhileJobsRun)
{
    ZData::IDataSource* x = AddSource("x");
    ZData::IDataSource* y = AddSource("y");
    ZData::IDataSource* z = AddSource("z");
    std::vector<double> values;
    for (int i = 0; i < 400; ++i)
        values.push_back(i * 0.5);
    rows.Set(x->GetEUID(), values);
    rows.Set(y->GetEUID(), values);
    rows.Set(z->GetEUID(), values);

    ZCalcExpression* line = Line("s = avg([x]) + sin([y]) * 2 + sum(smooth(5, [x])) + [z]");
    ASSERT_EQ(line->GetCheckResult().status, CalcStatus::Valid);
    FakeCalcScopedExpression& scoped = Scoped(line);
    line->CreateResultSource(true);
    ASSERT_FALSE(line->GetResultEuid().isNull());
    auto* column = SourceAs<FakeCalcCalculationKind>(line->GetResultEuid());
    ASSERT_NE(column, nullptr);
    column->common.slot.worker = std::make_unique<FakeCalcWorker>(rows, run);
    line->RefreshResultSource(&scoped);
    ASSERT_EQ(column->GetExpression(), &scoped);
    rows.Place(*line);
    column->common.slot.Run();
    StartHiddenWorkers(*line);

    const long long startRows = column->common.slot.worker->RowsEvaluated();
    for (int round = 0; round < 60; ++round) {
        switch (round % 6) {
        case 0:
            line->Recheck(&scoped);
            break;
        case 1: {
            CalcExpressionOptions options = line->GetOptions();
            options.usesDeg = !options.usesDeg;
            bool changed = false;
            bool valueChanged = false;
            line->SetOptions(options, true, changed, valueChanged);
            break;
        }
        case 2:
            x->SetLongName(round % 12 == 2 ? QStringLiteral("x renamed") : QStringLiteral("x"));
            break;
        case 3:
            Repository().DeleteDataSource(z->GetEUID(), true);
            break;
        case 4:
            Repository().UndeleteDataSource(z->GetEUID());
            break;
        default:
            rows.Place(*line);
            break;
        }
        StartHiddenWorkers(*line);
        // Let the jobs get going between changes.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    const long long evaluated = column->common.slot.worker->RowsEvaluated() - startRows;
    EXPECT_GT(evaluated, 0) << "the column's jobs ran while the changes came";
    EXPECT_GE(column->common.slot.stops, 60);
    EXPECT_EQ(column->common.slot.stops - column->common.slot.resumes, 0);

    // Letting the expression go stops its jobs for good.
    column->SetExpression(nullptr, true, false);
    const long long after = column->common.slot.worker->RowsEvaluated();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(column->common.slot.worker->RowsEvaluated(), after);
}

} // namespace
