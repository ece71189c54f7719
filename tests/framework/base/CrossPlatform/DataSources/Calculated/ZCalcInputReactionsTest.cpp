/*
 * Tests two decisions about queued requests: when two of them count as the same, and which records
 * the column declines to carry out. A request is a queued event whose kind tells what is asked and
 * whose args hold the data set id and the mode. Both tests build such records by hand, without
 * sensors or an expression.
 */
#include "DataSources/Calculated/ZCalcInputReactions.h"

#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Calculated/ZPendingCreateAndComputeDataSetAction.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

ZDataMeasurement::QueuedEvent RequestRecord(int32_t kind, const QUuid& id, quint8 mode)
{
    ZDataMeasurement::QueuedEvent record;
    record.kind = kind;
    // Apart from id and mode the arguments are fixed, so two records made here can differ in kind,
    // id and mode alone.
    record.args = std::make_unique<ZPendingCreateAndComputeDataSetAction>(id, 1, 1, mode, false, false);
    return record;
}

} // namespace

TEST(CalcInputReactions, DeferredRequestsAreTheSameByKindDataSetAndMode)
{
    const QUuid id = QUuid::createUuid();
    const int32_t run = ZCalculationMeasurement::NewRunRequest;
    const int32_t input = ZCalculationMeasurement::InputDataSetRequest;
    // Each case is compared with this record and changes at most one thing about it.
    const ZDataMeasurement::QueuedEvent first = RequestRecord(run, id, 0);
    struct Case
    {
        const char* what;
        ZDataMeasurement::QueuedEvent other;
        bool same;
    };
    Case cases[] = {
        {"the same request", RequestRecord(run, id, 0), true},
        {"another kind", RequestRecord(input, id, 0), false},
        {"another data set", RequestRecord(run, QUuid::createUuid(), 0), false},
        {"another mode", RequestRecord(run, id, 1), false},
        {"a record without a request", ZDataMeasurement::QueuedEvent{run, nullptr, nullptr}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZCalcInputReactions::IsSameRequest(first, c.other), c.same) << c.what;
}

TEST(CalcInputReactions, ARecordThatIsNoRequestIsLeftToTheBase)
{
    ZCalculationMeasurement column;
    ZDataMeasurement::QueuedEvent added{ZDataMeasurement::AddedEvent, nullptr, nullptr};
    // False tells the caller that the record was not handled here.
    EXPECT_FALSE(ZCalcInputReactions(column).CarryOutRequest(added));
    ZDataMeasurement::QueuedEvent bare{ZCalculationMeasurement::NewRunRequest, nullptr, nullptr};
    EXPECT_FALSE(ZCalcInputReactions(column).CarryOutRequest(bare)) << "a request kind without its record";
}
