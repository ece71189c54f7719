// A data set driven by seeded random edits beside a plain vector of pairs
// that models it: after every step every read path (single reads, block
// reads, the read view and the time search) must agree with the model.
#include "DataSetFixture.h"
#include "DataStore/DataSet/ZDataSetReadView.h"

#include <algorithm>
#include <random>
#include <utility>

using namespace datasettest;

namespace {

// One row of the model: its position in the vector is the index the data set must give it,
// whichever segment holds it.
struct Sample
{
    double time;
    double value;
};

// The parameter is the seed of the random generator, so a failing run can be repeated by its seed.
class DataSetModelTest : public StagingFolderTest, public ::testing::WithParamInterface<unsigned>
{
protected:
    // Compares doubles exactly, since samples are stored and read back without arithmetic. An
    // ASSERT in here leaves just this helper, so a caller that loops has to ask HasFatalFailure
    // itself.
    void ExpectSameAsModel(const ZDataSet& dataSet, const std::vector<Sample>& model, int step)
    {
        ASSERT_EQ(dataSet.GetDataCount(), uint32_t(model.size())) << "step " << step;
        // Built afresh on each call, so the view is checked against the data set as it stands
        // after the latest edit.
        ZDataSetReadView view(dataSet);
        ASSERT_EQ(view.GetCount(), uint32_t(model.size()));
        ZDataValue value;
        ZDataValue time;
        for (uint32_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(dataSet.GetDataAtIndex(i, value), DataError::NoError) << "step " << step << " at " << i;
            ASSERT_EQ(dataSet.GetIndependentAtIndex(i, time), DataError::NoError);
            EXPECT_EQ(value.GetRawValue(), model[i].value) << "step " << step << " at " << i;
            EXPECT_EQ(time.GetRawValue(), model[i].time) << "step " << step << " at " << i;
            ASSERT_EQ(view.GetValue(i, value), DataError::NoError);
            EXPECT_EQ(value.GetRawValue(), model[i].value);
            ASSERT_EQ(view.GetIndependentValue(i, time), DataError::NoError);
            EXPECT_EQ(time.GetRawValue(), model[i].time);
        }
        // One past the end must fail and also clear the output: with a non-empty model, value
        // still held the last sample before this call.
        EXPECT_EQ(dataSet.GetDataAtIndex(uint32_t(model.size()), value), DataError::InvalidIndex);
        EXPECT_TRUE(value.IsEmpty());
        EXPECT_EQ(view.GetValue(uint32_t(model.size()), value), DataError::InvalidIndex);
        if (model.empty())
            return;
        uint32_t count = uint32_t(model.size());
        QVector<ZDataValue> block;
        ASSERT_EQ(dataSet.GetDataAtIndices(0, count, block), DataError::NoError);
        // Checked again after the call because the loop below indexes the block up to count.
        ASSERT_EQ(count, uint32_t(model.size()));
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(block[int(i)].GetRawValue(), model[i].value) << "block at " << i;
    }
};

TEST_P(DataSetModelTest, EditsAcrossSegmentsKeepEveryReadInStepWithAVectorModel)
{
    std::mt19937 rng(GetParam());
    auto dataSet = MakeTimeColumn({3});
    std::vector<Sample> model;
    for (int i = 0; i < 3; ++i)
        model.push_back({i / 10.0, 100.0 + i});
    // New times start far above those of the first three samples and rise by one, so each sample
    // is unique and a misplaced one shows by its numbers.
    double next = 1000.0;
    for (int step = 0; step < 300; ++step) {
        const uint32_t size = uint32_t(model.size());
        const int operation = std::uniform_int_distribution<int>(0, 10)(rng);
        // Reaches one beyond the end: with 3 samples it draws 0 to 4, where 3 is still a valid
        // insert position but 3 and 4 are both invalid for a delete or a replace.
        const uint32_t at = std::uniform_int_distribution<uint32_t>(0, size + 1)(rng);
        const Sample sample{next, -next};
        next += 1.0;
        if (operation <= 2) {
            ASSERT_EQ(dataSet->AppendData(ZDataValue(sample.time), ZDataValue(sample.value)),
                      DataError::NoError);
            model.push_back(sample);
        } else if (operation == 3) {
            // Brings no samples, so the model stays as it is. Later edits then have one more
            // segment border to cross.
            dataSet->StartNewSegment(Numbers({}), Numbers({}));
        } else if (operation == 4 && at <= size) {
            ASSERT_EQ(dataSet->InsertDataAtIndex(at, ZDataValue(sample.time), ZDataValue(sample.value)),
                      DataError::NoError)
                << "insert at " << at;
            model.insert(model.begin() + at, sample);
        } else if (operation == 5 || operation == 6) {
            const DataError error = dataSet->DeleteDataAtIndex(at);
            if (at < size) {
                ASSERT_EQ(error, DataError::NoError) << "delete at " << at;
                model.erase(model.begin() + at);
            } else {
                // A refused edit must also change nothing, which the comparison at the end of the
                // step confirms.
                EXPECT_NE(error, DataError::NoError);
            }
        } else if (operation == 7) {
            const DataError error =
                dataSet->ReplaceDataAtIndex(at, ZDataValue(sample.time), ZDataValue(sample.value));
            if (at < size) {
                ASSERT_EQ(error, DataError::NoError) << "replace at " << at;
                model[at] = sample;
            } else {
                EXPECT_NE(error, DataError::NoError);
            }
        } else if (operation == 10) {
            // Zero is a valid draw: an empty bulk append must succeed and add nothing.
            const uint32_t count = std::uniform_int_distribution<uint32_t>(0, 4)(rng);
            std::vector<ZDataValue> times;
            std::vector<ZDataValue> values;
            for (uint32_t k = 0; k < count; ++k) {
                // next has already moved past this step's sample. If that sample took 1000, three
                // bulk samples get 1001 to 1003 and next becomes 1004.
                times.push_back(ZDataValue(next + k));
                values.push_back(ZDataValue(-(next + k)));
                model.push_back({next + k, -(next + k)});
            }
            next += count;
            ASSERT_EQ(dataSet->AppendValueArrays(times.data(), values.data(), count, false),
                      DataError::NoError)
                << "bulk append of " << count;
        } else if (size > 0) {
            // Clamps the range into the data, both ends inclusive. With 5 samples, at 2 and a draw
            // of 4 give 2..4, and at 6 gives 4..4. The erase below adds one to last because its
            // end is exclusive.
            const uint32_t first = std::min(at, size - 1);
            const uint32_t last =
                std::min(size - 1, first + std::uniform_int_distribution<uint32_t>(0, 4)(rng));
            QUuid id;
            ASSERT_EQ(dataSet->DeleteDataRangeAtIndex(id, first, last, false), DataError::NoError)
                << "delete " << first << ".." << last;
            model.erase(model.begin() + first, model.begin() + last + 1);
        }
        // The helper knows the step alone, so the trace adds the operation and position to its
        // failures.
        SCOPED_TRACE(testing::Message() << "operation " << operation << " at " << at);
        ExpectSameAsModel(*dataSet, model, step);
        if (HasFatalFailure())
            return;
    }
}

// A block large enough to go through the store's file, appended after
// edits have spread the samples over segments, then edited around.
TEST_P(DataSetModelTest, ALargeBulkAppendAfterEditsAcrossSegmentsAgreesWithTheModel)
{
    std::mt19937 rng(GetParam());
    auto dataSet = MakeTimeColumn({3});
    std::vector<Sample> model;
    for (int i = 0; i < 3; ++i)
        model.push_back({i / 10.0, 100.0 + i});
    double next = 1000.0;
    // Extends the model and the data set by the same samples and returns the error, because ASSERT
    // needs a function returning void and so has to stand at the call.
    auto append = [&](uint32_t count) {
        std::vector<ZDataValue> times;
        std::vector<ZDataValue> values;
        for (uint32_t k = 0; k < count; ++k, next += 1.0) {
            times.push_back(ZDataValue(next));
            values.push_back(ZDataValue(-next));
            model.push_back({next, -next});
        }
        return dataSet->AppendValueArrays(times.data(), values.data(), count, false);
    };
    for (int step = 0; step < 20; ++step) {
        const uint32_t at = std::uniform_int_distribution<uint32_t>(0, uint32_t(model.size()) - 1)(rng);
        // Draws 2 and 3 both append, so appending is twice as likely as either other edit and the
        // column tends to grow.
        switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0:
            dataSet->StartNewSegment(Numbers({}), Numbers({}));
            break;
        case 1:
            ASSERT_EQ(dataSet->DeleteDataAtIndex(at), DataError::NoError);
            model.erase(model.begin() + at);
            break;
        default:
            ASSERT_EQ(append(std::uniform_int_distribution<uint32_t>(1, 3)(rng)), DataError::NoError);
        }
    }
    // Index of the block's first sample; the block then fills before to before + 6999.
    const uint32_t before = uint32_t(model.size());
    ASSERT_EQ(append(7000), DataError::NoError);
    // Compared before the edits that follow, so step 0 in a failure points to the bulk append and
    // step 1 to the later edits.
    ExpectSameAsModel(*dataSet, model, 0);
    // Edits inside the block and after it.
    ASSERT_EQ(dataSet->InsertDataAtIndex(before + 10, ZDataValue(-1.0), ZDataValue(-2.0)),
              DataError::NoError);
    model.insert(model.begin() + before + 10, Sample{-1.0, -2.0});
    // The insert moved the rest of the block up by one, so this removes the sample first appended
    // at offset 2999.
    ASSERT_EQ(dataSet->DeleteDataAtIndex(before + 3000), DataError::NoError);
    model.erase(model.begin() + before + 3000);
    ASSERT_EQ(dataSet->AppendData(ZDataValue(5.0), ZDataValue(6.0)), DataError::NoError);
    model.push_back({5.0, 6.0});
    ExpectSameAsModel(*dataSet, model, 1);
}

TEST_P(DataSetModelTest, TheTimeSearchAgreesWithUpperBoundOverTheModelAcrossSegments)
{
    std::mt19937 rng(GetParam());
    // The smallest step is 0.001, so the probes 0.0005 to either side of a sample fall between it
    // and its neighbours. Times only rise, as upper_bound requires.
    std::uniform_real_distribution<double> step(0.001, 0.5);
    auto dataSet = MakeTimeColumn({0});
    std::vector<double> times;
    double t = 1.0;
    for (int segment = 0; segment < 4; ++segment) {
        if (segment > 0)
            dataSet->StartNewSegment(Numbers({}), Numbers({}));
        // May be zero, so empty segments occur at the start, in the middle or at the end, and the
        // search must pass over them.
        const int samples = std::uniform_int_distribution<int>(0, 40)(rng);
        for (int i = 0; i < samples; ++i) {
            ASSERT_EQ(dataSet->AppendData(ZDataValue(t), ZDataValue(double(i))), DataError::NoError);
            times.push_back(t);
            t += step(rng);
        }
        t += 2.0; // a gap between segments
    }
    // One probe before the first possible time, 1.0, and one after the last.
    std::vector<double> probes{0.0, t + 1.0};
    for (double time : times) {
        probes.push_back(time);
        probes.push_back(time + 0.0005);
        probes.push_back(time - 0.0005);
    }
    for (double x : probes) {
        const auto after = std::upper_bound(times.begin(), times.end(), x);
        // The search gives the last sample at or before x. For times 1.0 and 1.3, x = 1.2 gives
        // index 0, x = 1.3 gives 1, and x = 0.5 gives kNone. A probe in a gap belongs to the last
        // sample before the gap, and with no samples each probe gives kNone.
        const uint32_t expected = after == times.begin() ? kNone : uint32_t(after - times.begin() - 1);
        EXPECT_EQ(dataSet->FindIndexOfValue(ZDataValue(x)), expected) << "time " << x;
    }
}

// Fixed seeds keep the runs repeatable. Each of the three tests runs once per seed.
INSTANTIATE_TEST_SUITE_P(Seeds, DataSetModelTest, ::testing::Values(1u, 7u, 42u, 2026u));

} // namespace
