// The two-input bundle's read into caller memory, split into doubles and
// flags words, must give exactly what its record read gives: the same points
// bit for bit, the same count and the same error, whether an input's values
// come straight from its data set's store or through its adapters.
#include "Bundle2DFixture.h"
#include "DataAdapters/ZAdapterOffset.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataStore/Storage/ZDataCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using ZData::DataError;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An adapter whose range reads deliver two values fewer than asked, or fail.
class CutRangeReads : public ZDataAdapter
{
public:
    explicit CutRangeReads(bool fail) : ZDataAdapter(60), m_fail(fail) {}
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return 1099; }
    void GetDescriptor(ZDataAdapterDescriptor&) const override {}
    DataError GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const override
    {
        if (m_fail) {
            count = 0;
            return DataError::StorageBufferError;
        }
        count = count > 2 ? count - 2 : 0;
        return ZDataAdapter::GetDataAtIndices(first, count, values);
    }

private:
    bool m_fail;
};

// Values of every kind a column holds: plain, negative, signed zero, NaN,
// infinite, imaginary, empty and with attribute bits.
std::vector<ZDataValue> EveryKind()
{
    return {ZDataValue(1.5),
            ZDataValue(-2.25),
            ZDataValue(-0.0),
            ZDataValue(kNaN),
            ZDataValue(kInf),
            ZDataValue(-kInf),
            ZDataValue::MakeImaginary(3.0),
            ZDataValue::FromRaw(ZDataValue::Empty, 0.0),
            ZDataValue(ZDataValue::SelectedBit, 7.0),
            ZDataValue(ZDataValue::ExcludedBit, -8.0),
            ZDataValue::FromRaw(ZDataValue::Real | 0x10000000u, 9.0),
            ZDataValue(1e300)};
}

std::vector<ZDataValue> Plain(int n)
{
    std::vector<ZDataValue> values;
    for (int i = 0; i < n; ++i)
        values.push_back(ZDataValue(100.0 + i * 0.5));
    return values;
}

struct Columns
{
    const char* name;
    std::vector<ZDataValue> x;
    std::vector<ZDataValue> y;
    // An offset adapter on y (its values come through the chain), or y's
    // range reads cut short or failing.
    bool offsetY;
    bool cutY;
    bool failY;
};

class Bundle2DSplitReadTest : public Bundle2DTest
{
protected:
    // A run of the sensor holding exactly these records (time i / 10).
    QUuid AddRecords(TestMeasurementKind* sensor, const std::vector<ZDataValue>& values)
    {
        std::vector<double> times;
        for (size_t i = 0; i < values.size(); ++i)
            times.push_back(double(i) / 10.0);
        auto samples = std::make_unique<ZDataCache>(true);
        EXPECT_TRUE(samples->Reserve(uint32_t(values.size())));
        for (const ZDataValue& v : values)
            EXPECT_EQ(DataError::NoError, samples->AppendValue(v));
        const QUuid id = QUuid::createUuid();
        EXPECT_TRUE(sensor->AddDataSet(std::make_unique<ZDataSet>(id, 1u, 1, false, ZDataSet::TimeVariable,
                                                                  datasettest::Numbers(times),
                                                                  std::move(samples), sensor)));
        return id;
    }
};

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST_F(Bundle2DSplitReadTest, GivesThePointsCountAndErrorOfTheRecordRead)
{
    const std::vector<Columns> columns = {
        {"plain, y shorter", Plain(300), Plain(290), false, false, false},
        {"every kind of value", EveryKind(), Plain(12), false, false, false},
        {"every kind on both sides", EveryKind(), EveryKind(), false, false, false},
        {"y through an adapter", EveryKind(), EveryKind(), true, false, false},
        {"y read short", Plain(40), Plain(40), false, true, false},
        {"y read failing", Plain(40), Plain(40), false, false, true},
    };
    for (const Columns& s : columns) {
        TestMeasurementKind* xSensor = AddMeasurement();
        TestMeasurementKind* ySensor = AddMeasurement();
        ZDataBundle2D bundle(nullptr);
        bundle.SetAlignmentMode(1);
        bundle.SetInputSource(0, xSensor, AddRecords(xSensor, s.x), true, false, false, false);
        bundle.SetInputSource(1, ySensor, AddRecords(ySensor, s.y), true, false, false, false);
        if (s.offsetY)
            bundle.AddInputAdapter(
                1, std::make_unique<ZAdapterOffset>(ZAdapterOffset::SnapshotZeroOffsetType, 2.0));
        if (s.cutY || s.failY)
            bundle.AddInputAdapter(1, std::make_unique<CutRangeReads>(s.failY));
        bundle.FlushAlignment();
        // The x input reads its store directly: the split read's own path.
        {
            uint32_t one = 1;
            double value = 0.0;
            uint32_t flags = 0;
            bool plain = false;
            DataError error = DataError::NoError;
            ASSERT_TRUE(bundle.GetDataInput(0)->ReadPlainValues(0, one, &value, &flags, plain, error))
                << s.name;
        }
        const uint32_t n = uint32_t(std::min(s.x.size(), s.y.size()));
        const uint32_t reads[][2] = {{0, 1000}, {0, n}, {3, 5}, {n - 1, 4}, {n, 1}, {n + 40, 2}, {2, 0}};
        for (const auto& r : reads) {
            const uint32_t start = r[0];
            const uint32_t asked = r[1];
            QVector<ZDataValue> xs;
            QVector<ZDataValue> ys;
            uint32_t expected = asked;
            const DataError error = bundle.ReadPointRange(start, expected, xs, ys);
            std::vector<double> x(asked + 1, -1.0);
            std::vector<double> y(asked + 1, -1.0);
            std::vector<uint32_t> xFlags(asked + 1, 0xEEEEEEEEu);
            std::vector<uint32_t> yFlags(asked + 1, 0xEEEEEEEEu);
            uint32_t count = asked;
            EXPECT_EQ(error, bundle.ReadSplitPointRange(start, count, x.data(), xFlags.data(), y.data(),
                                                        yFlags.data()))
                << s.name << " from " << start;
            EXPECT_EQ(expected, count) << s.name << " from " << start;
            if (error == DataError::InvalidIndex)
                continue;
            ASSERT_LE(count, asked) << s.name;
            ASSERT_EQ(int(count), xs.size()) << s.name;
            for (uint32_t i = 0; i < count; ++i) {
                EXPECT_TRUE(SameBits(x[i], xs[int(i)].GetRawValue())) << s.name << " x of " << start + i;
                EXPECT_TRUE(SameBits(y[i], ys[int(i)].GetRawValue())) << s.name << " y of " << start + i;
                EXPECT_EQ(xFlags[i], xs[int(i)].GetFlags()) << s.name << " x of " << start + i;
                EXPECT_EQ(yFlags[i], ys[int(i)].GetFlags()) << s.name << " y of " << start + i;
            }
            // Nothing is written past the room given.
            EXPECT_EQ(-1.0, x[asked]) << s.name;
            EXPECT_EQ(0xEEEEEEEEu, yFlags[asked]) << s.name;
        }
    }
}
