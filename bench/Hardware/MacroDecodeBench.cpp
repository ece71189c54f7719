// Decoding blocks of sample records through a sensor's measurement macros,
// beside hand-written loops doing the same arithmetic: a two-byte reading
// through a two-point calibration, and the motion sensor's chain (echo time,
// ultrasound position, velocity and acceleration by the averaging derivative
// over five points). Then the whole decode path of real measurements, which
// raise their new data to a listener, for a two-byte reading and for the
// motion sensor, each as it is and with a two-point calibration: what the
// calibration costs. Reported as
// records per second; "allocs/block" counts the heap allocations (every
// malloc, so Qt's and the standard library's) per decoded block once the run
// is under way, which must stay at zero.
#include "Datasheets/DatasheetManager.h"
#include "fakes/FakeKeyboardState.h"
#include "fakes/FakeMacroSensor.h"
#include "fakes/FakeMeasurementSensor.h"

#include <benchmark/benchmark.h>

#include <QDomDocument>
#include <QTemporaryDir>
#include <QtEndian>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

// Every allocation of the process goes through these, and is counted.
extern "C" {
// The C library's own entry points. The replacements below call these, since calling malloc from
// within malloc would recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);
}

namespace {

// Atomic because any thread may allocate. It is constant-initialized, so allocations made by other
// static initializers before main are already counted correctly.
std::atomic<long long> g_allocations{0};

} // namespace

extern "C" {
// Relaxed order is enough: the count guards no other data, and only differences between two
// readings are used.
void* malloc(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
// Counts as one allocation even when the block is resized in place.
void* realloc(void* pointer, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
// Releases are not counted, but they must go to the same allocator that the functions above took
// the memory from.
void free(void* pointer)
{
    __libc_free(pointer);
}
}

namespace {

// The block builders, the time step between blocks and the per-record rates all depend on this
// size.
constexpr int kRecordsPerBlock = 1000;
// Blocks decoded before counting starts, so that first-time allocations and the filling of the
// derivative windows stay out of the figures.
constexpr int kWarmUpBlocks = 8;

// Decodes one block after another at advancing times; the owners only sum
// what they receive, as a receiver that copies the block would touch it.
void DecodeBlocks(benchmark::State& state, FakeMacroSensor& sensor, const QByteArray& block, double period)
{
    // A refused sensor is reported and left before the timing loop, so it yields an error and no
    // misleading speed.
    if (!sensor.accepted) {
        state.SkipWithError("the sensor was refused");
        return;
    }
    // The sensor is configured and its macros reset before the first decode, so the run starts
    // from a fresh state.
    sensor.Configure(16384, true);
    sensor.list.ResetMacros();
    for (const auto& owner : sensor.owners)
        owner->keepPairs = false;
    double start = 0.0;
    const double blockTime = kRecordsPerBlock * period;
    // The start time moves on here too. With a period of 0.001 s a block lasts 1 s, so the timed
    // loop begins at 8 s and follows the warm-up without a gap.
    for (int i = 0; i < kWarmUpBlocks; ++i, start += blockTime)
        sensor.Decode(block, start);
    const long long before = g_allocations.load();
    long long blocks = 0;
    for (auto _ : state) {
        sensor.Decode(block, start);
        start += blockTime;
        ++blocks;
    }
    // Read straight after the loop, because adding the counters below allocates memory itself and
    // would be counted.
    const long long allocations = g_allocations.load() - before;
    double sum = 0.0;
    for (const auto& owner : sensor.owners)
        sum += owner->sum;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(blocks * kRecordsPerBlock);
    // The test avoids dividing by zero if no block was timed. As an example, 500 allocations over
    // 250 blocks give 2.
    state.counters["allocs/block"] = blocks ? double(allocations) / double(blocks) : 0.0;
}

// May return a sensor that refused its description; DecodeBlocks tests for that before it decodes.
std::unique_ptr<FakeMacroSensor> SensorFrom(const QString& text, double period)
{
    QDomDocument document;
    document.setContent(text);
    return std::make_unique<FakeMacroSensor>(document.documentElement(), period);
}

// ---- a two-byte reading through a two-point calibration ----

QByteArray CountsBlock()
{
    // Two bytes per reading. The largest count is 999 * 37 = 36963, which fits 16 bits, so the
    // ramp does not wrap within a block.
    QByteArray block(2 * kRecordsPerBlock, Qt::Uninitialized);
    for (int k = 0; k < kRecordsPerBlock; ++k)
        qToLittleEndian<quint16>(quint16(k * 37), block.data() + 2 * k);
    return block;
}

void BM_TwoPointThroughMacros(benchmark::State& state)
{
    // Measurement 1 takes the raw count of measurement 0 and maps 0 to 0 and 65535 to 10, so a
    // count of 36963 becomes about 5.64. The hand-written version must use the same two points.
    auto sensor = SensorFrom(
        QStringLiteral("<Sensor ID=\"1000\">"
                       "<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"2\" Internal=\"1\"/>"
                       "<Measurement ID=\"1\" Type=\"UserCal\" Inputs=\"0\" Params=\"0,0,65535,10\"/>"
                       "</Sensor>"),
        0.001);
    DecodeBlocks(state, *sensor, CountsBlock(), 0.001);
}

void BM_TwoPointByHand(benchmark::State& state)
{
    const QByteArray block = CountsBlock();
    std::vector<double> pairs(2 * kRecordsPerBlock);
    const double x1 = 0, y1 = 0, x2 = 65535, y2 = 10;
    double start = 0.0;
    double sum = 0.0;
    for (auto _ : state) {
        // Worked out anew for each block, inside the timed part. Here the slope is 10 / 65535,
        // about 0.00015259.
        const double slope = (y2 - y1) / (x2 - x1);
        // Averages the intercepts that the two points give, so neither point is favoured. For
        // these points it comes to zero.
        const double intercept = (y1 + y2 - (x1 + x2) * slope) * 0.5;
        const uchar* bytes = reinterpret_cast<const uchar*>(block.constData());
        for (int k = 0; k < kRecordsPerBlock; ++k) {
            pairs[2 * size_t(k)] = start + k * 0.001;
            pairs[2 * size_t(k) + 1] = qFromLittleEndian<quint16>(bytes + 2 * k) * slope + intercept;
        }
        for (int k = 0; k < kRecordsPerBlock; ++k)
            sum += pairs[2 * size_t(k) + 1];
        start += kRecordsPerBlock * 0.001;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kRecordsPerBlock);
}

// ---- the motion chain ----

constexpr double kMotionPeriod = 0.05;

// The distance swings between 0.75 and 1.25 m once every 40 records. A block holds exactly 25
// swings, so decoding it again and again gives a continuous motion with no jump where blocks meet.
QByteArray EchoBlock()
{
    QByteArray block(4 * kRecordsPerBlock, Qt::Uninitialized);
    for (int k = 0; k < kRecordsPerBlock; ++k) {
        const double distance = 1.0 + 0.25 * std::sin(M_PI * k * kMotionPeriod);
        // The echo travels the distance twice at 343 m/s and is stored in whole microseconds: 1 m
        // gives 5831.
        qToLittleEndian<qint32>(qint32(std::lround(2 * distance / 343.0 * 1e6)), block.data() + 4 * k);
    }
    return block;
}

void BM_MotionChainThroughMacros(benchmark::State& state)
{
    // Each measurement feeds the next through Inputs: echo 0 to position 1, to velocity 2, to
    // acceleration 3. The 343 must match the speed used in EchoBlock and in the hand-written loop.
    auto sensor = SensorFrom(
        QStringLiteral("<Sensor ID=\"21130\">"
                       "<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"4\" Internal=\"1\"/>"
                       "<Measurement ID=\"1\" Type=\"USoundPos\" Inputs=\"0\" Params=\"343\"/>"
                       "<Measurement ID=\"2\" Type=\"Derivative\" Inputs=\"1\"/>"
                       "<Measurement ID=\"3\" Type=\"Derivative\" Inputs=\"2\" MeasType=\"Acceleration\"/>"
                       "</Sensor>"),
        kMotionPeriod);
    DecodeBlocks(state, *sensor, EchoBlock(), kMotionPeriod);
}

// The averaging derivative over the last five points, as the engine computes
// it once its window is full.
struct FivePointDerivative
{
    // Returns false, leaving the outputs unset, until five points are held; from then on every
    // call gives a result. The x values in the window must not all coincide, as their spacing is a
    // divisor.
    bool Add(double x, double y, double& outX, double& outY)
    {
        xs[next] = x;
        ys[next] = y;
        next = (next + 1) % 5;
        // The fourth point raises held to 4 and returns false; the fifth raises it to 5 and goes
        // on. After that the first test fails, so held stays at 5.
        if (held < 5 && ++held < 5)
            return false;
        // After the step above, next points at the oldest slot, so at(0) is the oldest point and
        // at(4) the newest.
        const auto at = [&](int i) { return size_t((next + i) % 5); };
        // The middle point enters both averages. Their centres lie one spacing before and after
        // it, hence the division by two spacings below. For y = 2x at x = 0, 0.05, 0.1, 0.15 and
        // 0.2, the averages are 0.1 and 0.3, and 0.2 / 0.1 gives 2 at x = 0.1.
        const double lower = (ys[at(0)] + ys[at(1)] + ys[at(2)]) / 3.0;
        const double upper = (ys[at(2)] + ys[at(3)] + ys[at(4)]) / 3.0;
        const double spacing = (xs[at(4)] - xs[at(0)]) / 4.0;
        outX = (xs[at(0)] + xs[at(4)]) / 2.0;
        outY = (upper - lower) / (spacing * 2.0);
        return true;
    }
    std::array<double, 5> xs{};
    std::array<double, 5> ys{};
    int next = 0;
    int held = 0;
};

void BM_MotionChainByHand(benchmark::State& state)
{
    const QByteArray block = EchoBlock();
    // Each record adds at most one pair to each vector, so room for a full block is enough and the
    // writes need no bounds check.
    std::vector<double> positions(2 * kRecordsPerBlock);
    std::vector<double> velocities(2 * kRecordsPerBlock);
    std::vector<double> accelerations(2 * kRecordsPerBlock);
    // The windows and the previous echo live outside the timing loop, so they carry over between
    // blocks. The first block gives 999 positions, 995 velocities and 991 accelerations; later
    // blocks give 1000 of each.
    FivePointDerivative velocity;
    FivePointDerivative acceleration;
    bool hasPrevious = false;
    double previousX = 0.0;
    double previousEcho = 0.0;
    double start = 0.0;
    double sum = 0.0;
    for (auto _ : state) {
        const uchar* bytes = reinterpret_cast<const uchar*>(block.constData());
        // These count doubles, not pairs, and start over with each block because the vectors are
        // overwritten.
        size_t p = 0, v = 0, a = 0;
        for (int k = 0; k < kRecordsPerBlock; ++k) {
            const double x = start + k * kMotionPeriod;
            const double echo = qFromLittleEndian<qint32>(bytes + 4 * k);
            // A position needs the echo after it, so the very first record is only remembered.
            if (!hasPrevious) {
                hasPrevious = true;
                previousX = x;
                previousEcho = echo;
                continue;
            }
            const double c = echo / 1e6;
            const double d = previousEcho / 1e6;
            const double px = previousX;
            // The position belongs to the previous record's time and is corrected for the change
            // to the current echo. Equal echoes of 5831 microseconds leave the factor at 1 and
            // give about 1.000 m; if the current echo is 5931, the result falls to about 0.999 m.
            const double py = (1.0 - (c - d) / (2.0 * kMotionPeriod + c - d)) * (d * 0.5 * 343.0);
            previousX = x;
            previousEcho = echo;
            positions[p++] = px;
            positions[p++] = py;
            double vx, vy, ax, ay;
            // The position is already stored, so a window that is still filling holds back only
            // the velocity and the acceleration.
            if (!velocity.Add(px, py, vx, vy))
                continue;
            velocities[v++] = vx;
            velocities[v++] = vy;
            if (!acceleration.Add(vx, vy, ax, ay))
                continue;
            accelerations[a++] = ax;
            accelerations[a++] = ay;
        }
        // Starts at 1 and steps by 2 to add the values and pass over the times, up to what this
        // block wrote.
        for (size_t i = 1; i < p; i += 2)
            sum += positions[i];
        for (size_t i = 1; i < v; i += 2)
            sum += velocities[i];
        for (size_t i = 1; i < a; i += 2)
            sum += accelerations[i];
        start += kRecordsPerBlock * kMotionPeriod;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kRecordsPerBlock);
}

// ---- the decode path of real measurements, with and without a calibration ----

// A datasheet manager with no datasheets: the measurements need none.
DatasheetManager& NoDatasheets()
{
    // Both are built on the first call and shared by the later benchmarks. The folder comes first
    // because the manager's setup needs its path.
    static QTemporaryDir folder;
    static DatasheetManager* manager = [] {
        auto* created = new DatasheetManager;
        created->SetKeyboardState(std::make_unique<FakeKeyboardState>());
        created->SetDatasheetFolder(folder.path());
        return created;
    }();
    return *manager;
}

// Sums every value raised, as a receiver that copies the block would touch it.
struct SummingListener : ZEventHandlerHost
{
    void OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
    {
        // Records are time and value pairs, so the value of record i sits at 2 * i + 1.
        for (int i = 0; i < args.GetRecordCount(); ++i)
            sum += args.GetRecords()[2 * i + 1];
    }
    double sum = 0.0;
};

// Follows the same steps as DecodeBlocks, but the values reach the listener through each
// measurement's new-data event, so the cost of raising it is included.
void DecodeThroughMeasurements(benchmark::State& state, const QString& measurements, const QByteArray& block,
                               double period)
{
    FakeMeasurementSensor sensor(QStringLiteral("<Sensor ID=\"1000\">%1</Sensor>").arg(measurements),
                                 NoDatasheets(), period);
    if (!sensor.accepted) {
        state.SkipWithError("the sensor was refused");
        return;
    }
    SummingListener listener;
    // Listeners are attached before the warm-up, so neither attaching them nor the first events
    // raised count as allocations of the run.
    for (Zuzer::IMeasurement* measurement : sensor.GetMeasurements())
        measurement->GetDataStreamProvider()->NewData.AddHandler(
            MakeDelegate(&listener, &SummingListener::OnNewData));
    sensor.Configure(16384, true);
    sensor.list.ResetMacros();
    double start = 0.0;
    const double blockTime = kRecordsPerBlock * period;
    for (int i = 0; i < kWarmUpBlocks; ++i, start += blockTime)
        sensor.Decode(block, start);
    const long long before = g_allocations.load();
    long long blocks = 0;
    for (auto _ : state) {
        sensor.Decode(block, start);
        start += blockTime;
        ++blocks;
    }
    // Taken before the counters are filled in, for the same reason as in DecodeBlocks.
    const long long allocations = g_allocations.load() - before;
    benchmark::DoNotOptimize(listener.sum);
    state.SetItemsProcessed(blocks * kRecordsPerBlock);
    state.counters["allocs/block"] = blocks ? double(allocations) / double(blocks) : 0.0;
}

void BM_MeasurementRawReading(benchmark::State& state)
{
    DecodeThroughMeasurements(state,
                              QStringLiteral("<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"2\"/>"),
                              CountsBlock(), 0.001);
}

// Decodes the same block as the raw reading, so the difference between the two is what the
// internal measurement and its calibration add.
void BM_MeasurementTwoPointCalibrated(benchmark::State& state)
{
    DecodeThroughMeasurements(
        state,
        QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"2\" Internal=\"1\"/>"
                       "<Measurement ID=\"1\" Type=\"UserCal\" Inputs=\"0\" Params=\"0,0,65535,10\"/>"),
        CountsBlock(), 0.001);
}

// The motion sensor's whole path, and the same with its position also given
// through a two-point calibration.
const QString kMotionMeasurements =
    QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"4\" Internal=\"1\"/>"
                   "<Measurement ID=\"1\" Type=\"USoundPos\" Inputs=\"0\" Params=\"343\"/>"
                   "<Measurement ID=\"2\" Type=\"Derivative\" Inputs=\"1\"/>"
                   "<Measurement ID=\"3\" Type=\"Derivative\" Inputs=\"2\" MeasType=\"Acceleration\"/>");

void BM_MeasurementMotionChain(benchmark::State& state)
{
    DecodeThroughMeasurements(state, kMotionMeasurements, EchoBlock(), kMotionPeriod);
}

// Measurement 4 is added beside the chain and maps 1 m to 1.02 m. Velocity and acceleration still
// derive from the uncalibrated position, so the extra time is that of one more calibrated output.
void BM_MeasurementMotionChainCalibrated(benchmark::State& state)
{
    DecodeThroughMeasurements(
        state,
        kMotionMeasurements +
            QStringLiteral("<Measurement ID=\"4\" Type=\"UserCal\" Inputs=\"1\" Params=\"0,0,1,1.02\"/>"),
        EchoBlock(), kMotionPeriod);
}

} // namespace

// Each macro benchmark is registered next to its counterpart, so their results appear on
// neighbouring lines.
BENCHMARK(BM_TwoPointThroughMacros);
BENCHMARK(BM_TwoPointByHand);
BENCHMARK(BM_MotionChainThroughMacros);
BENCHMARK(BM_MotionChainByHand);
BENCHMARK(BM_MeasurementRawReading);
BENCHMARK(BM_MeasurementTwoPointCalibrated);
BENCHMARK(BM_MeasurementMotionChain);
BENCHMARK(BM_MeasurementMotionChainCalibrated);
