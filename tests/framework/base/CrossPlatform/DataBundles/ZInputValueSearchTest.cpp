// The nearest sample above or below a value in one input's column: the
// bisection over a rising run and the scan over any other order give the
// answer a plain walk over the samples gives.
#include "DataBundles/ZInputValueSearch.h"
#include "BundleFixture.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataStore/Values/ZStringValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using ZData::DataError;

// Holds the bundle whose first input a test searches. Column builds a new bundle on every call and
// returns a reference into it, so a test must be done with one column before it asks for the next.
class InputValueSearchTest : public BundleTest
{
protected:
    void TearDown() override
    {
        // Dropped before the base teardown, so that the bundle goes while what BundleTest set up
        // is still there.
        bundle.reset();
        BundleTest::TearDown();
    }
    // One input over a run of the values (times 0, 1, ...), the samples at
    // the indices excluded.
    const ZDataInput& Column(const std::vector<double>& values, const std::set<uint32_t>& excluded = {})
    {
        TestMeasurementKind* sensor = AddMeasurement();
        std::vector<double> times;
        for (size_t i = 0; i < values.size(); ++i)
            times.push_back(double(i));
        const QUuid id = QUuid::createUuid();
        EXPECT_TRUE(sensor->AddDataSet(std::make_unique<ZDataSet>(id, 1u, 1, false, ZDataSet::TimeVariable,
                                                                  datasettest::Numbers(times),
                                                                  datasettest::Numbers(values), sensor)));
        bundle = std::make_unique<ZDataBundlenD>(nullptr);
        bundle->StopUpdates();
        bundle->AddInput(repository->MakeToken(sensor->GetEUID(), id));
        bundle->EndInputs();
        bundle->FlushAlignment();
        // Both ends of the range are the same index, so one sample goes at a time: 3 becomes {0,
        // 3, 3, false}.
        for (uint32_t at : excluded)
            EXPECT_EQ(DataError::NoError, bundle->ExcludeRanges({{0, at, at, false}}));
        return *bundle->GetDataInput(0);
    }
    // What a walk over every sample answers: the index of the nearest
    // sample more than 1e-9 above (below) the target that is not excluded.
    static int Expected(const std::vector<double>& values, const std::set<uint32_t>& excluded, double target,
                        bool above)
    {
        // Stays -1 when no sample qualifies, the same answer Find gives in its index.
        int best = -1;
        for (size_t i = 0; i < values.size(); ++i) {
            if (excluded.count(uint32_t(i)))
                continue;
            const double d = values[i] - target;
            // A sample within 1e-9 of the target counts as equal and lies on neither side. Target
            // 0.5 over 0, 0.5, 1 gives 1 above and 0 below.
            if (above ? d <= 1e-9 : d >= -1e-9)
                continue;
            if (best < 0 || (above ? values[i] < values[size_t(best)] : values[i] > values[size_t(best)]))
                best = int(i);
        }
        return best;
    }
    void ExpectMatchesWalk(const std::vector<double>& values, const std::set<uint32_t>& excluded)
    {
        const ZInputValueSearch search(Column(values, excluded));
        // Steps of 0.25 are exact in binary, so the loop really reaches 10.25. The range starts
        // under the smallest sample and ends over the largest, so targets with no answer on one
        // side are asked too.
        for (double target = -0.25; target <= 10.25; target += 0.25) {
            for (bool above : {true, false}) {
                ZDataValue found;
                ZStringValue text;
                // Neither -1 nor an index of the eleven samples, so a Find that leaves it
                // unwritten fails the comparison.
                int index = 99;
                bool more = false;
                ASSERT_EQ(DataError::NoError,
                          search.Find(ZDataValue(target), above, found, text, index, more));
                const int expected = Expected(values, excluded, target, above);
                EXPECT_EQ(expected, index) << "target " << target << (above ? " above" : " below");
                // With expected at -1 the subscript would run outside the vector, and after a
                // wrong index the value says nothing new.
                if (expected >= 0 && index == expected)
                    EXPECT_DOUBLE_EQ(values[size_t(expected)], found.GetRawValue()) << target;
            }
        }
    }

    std::unique_ptr<ZDataBundlenD> bundle;
};

TEST_F(InputValueSearchTest, BisectionOverARisingRunAgreesWithAWalk)
{
    // Whole and half values, so that targets fall on samples and between them.
    ExpectMatchesWalk({0, 0.5, 1, 2, 3.5, 4, 5, 6.5, 7, 9, 10}, {});
    // Takes out the first sample, the last two and two neighbours in the middle. From 1.5 upwards
    // the answer must pass 2 and 3.5 and stop at 4, index 5; above 7 nothing is left.
    ExpectMatchesWalk({0, 0.5, 1, 2, 3.5, 4, 5, 6.5, 7, 9, 10}, {0, 3, 4, 9, 10});
}

TEST_F(InputValueSearchTest, AScanOverAnyOrderAgreesWithAWalk)
{
    ExpectMatchesWalk({5, 0.5, 9, 2, 10, 4, 0, 6.5, 7, 3.5, 1}, {});
    // Drops 9, 10 and 0, the two largest and the smallest, so the extremes must come from the
    // samples that remain.
    ExpectMatchesWalk({5, 0.5, 9, 2, 10, 4, 0, 6.5, 7, 3.5, 1}, {2, 4, 6});
}

TEST_F(InputValueSearchTest, MoreSaysWhetherTheScanSawAnotherSampleOnThatSide)
{
    const ZInputValueSearch search(Column({3, 1, 2.6, 0, 4}));
    struct Case
    {
        double target;
        bool above;
        int index;
        // Above 2.5 lie 3, 2.6 and 4: the nearest is 2.6 at index 2, and more is true. Above 3.5
        // lies 4 alone, so more is false.
        bool more;
    } cases[] = {{2.5, true, 2, true}, {3.5, true, 4, false}, {0.5, false, 3, false}, {2.7, false, 2, true}};
    for (const Case& c : cases) {
        ZDataValue found;
        ZStringValue text;
        int index = -1;
        // Starts as the opposite of the expected answer, so Find has to write it.
        bool more = !c.more;
        EXPECT_EQ(DataError::NoError, search.Find(ZDataValue(c.target), c.above, found, text, index, more));
        EXPECT_EQ(c.index, index) << c.target;
        EXPECT_EQ(c.more, more) << c.target;
        EXPECT_FALSE(text.Text().isEmpty()) << c.target;
    }
}

TEST_F(InputValueSearchTest, WhatCannotBeSearchedAnswersNoIndex)
{
    ZDataValue found;
    ZStringValue text;
    int index = 5;
    bool more = true;
    const ZInputValueSearch rising(Column({1, 2, 3}));
    // NaN is no error: the call succeeds with index -1 and more false, both overwriting the values
    // set above.
    EXPECT_EQ(DataError::NoError, rising.Find(ZDataValue(std::nan("")), true, found, text, index, more));
    EXPECT_EQ(-1, index);
    EXPECT_FALSE(more);

    // A column without samples is an error, unlike a target that merely finds nothing. This call
    // also replaces the bundle behind rising, which is not used again.
    const ZInputValueSearch empty(Column({}));
    EXPECT_EQ(DataError::InvalidIndex, empty.Find(ZDataValue(1.0), true, found, text, index, more));

    TestBundle unbound(1);
    EXPECT_EQ(
        DataError::NoDataConnection,
        ZInputValueSearch(*unbound.GetDataInput(0)).Find(ZDataValue(1.0), true, found, text, index, more));
}

} // namespace
