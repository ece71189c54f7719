// The wireless sensor interface's GUI-thread costs. One 50 ms data poll of
// the wireless motion sensor at its fastest period over the emulated sensor:
// the device's packets are delivered (as the transport's thread would) while
// the timer is paused, then the poll takes the decoded records and hands them
// to the sensor; beside it the sensor's decode of the same bytes alone. And
// the magnetic declination: one whole call (the coefficient file read, the
// model advanced to the date, the synthesis) and the synthesis alone over a
// model read once, on a synthetic degree-12 coefficient file, beside the
// same declination from GeographicLib's spherical harmonics over the same
// coefficients (an outside reference; nothing in the product links it).
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/ZNewDataEventArgs.h"
#include "Interfaces/BLEInterface.h"
#include "Interfaces/MagneticModel/MagneticModel.h"
#include "Transports/NorvaBLEDriver.h"
#include "emulators/WirelessSensorEmulator.h"
#include "fakes/FakeKeyboardState.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/SphericalHarmonic1.hpp>
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kWirelessMotion = 1042;
constexpr int kWirelessMotionSensor = 2048;
constexpr double kPollSeconds = 0.05;

// Counts the position pairs the polls yield.
struct PositionCount : ZEventHandlerHost
{
    void OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
    {
        pairs += args.GetRecordCount();
    }
    qint64 pairs = 0;
};

// The product's datasheets and the motion interface connected to the
// emulated sensor, prepared and started at the sensor's fastest period.
struct WirelessRig
{
    WirelessRig()
    {
        datasheets.SetKeyboardState(std::make_unique<FakeKeyboardState>());
        datasheets.SetDatasheetFolder(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR));
        datasheets.GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
        datasheets.SummarizeSensors();
        NorvaSensor::RegisterCreator(&datasheets);
        wireless = std::make_unique<BLEInterface>(kWirelessMotion, 0, &datasheets);
        wireless->SetDriverFactory([this] {
            return std::make_unique<NorvaBLEDriver>([this](const QString& name) -> IBLEDevice* {
                return name == device.GetName() ? &device : nullptr;
            });
        });
        if (!wireless->ConnectToHardware(device.GetName()))
            return;
        wireless->PollForConnections();
        sensor = wireless->GetChannelCount() > 0 ? wireless->GetChannel(0)->GetNorvaSensor() : nullptr;
        if (!sensor || sensor->GetSensorId() != kWirelessMotionSensor)
            return;
        sensor->SetSamplePeriod(sensor->GetMaxRatePeriod(false, false));
        period = sensor->GetSamplePeriod(true);
        for (const auto& measurement : sensor->GetAllMeasurements())
            measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
        if (NorvaMeasurement* position = sensor->FindMeasurementById(1))
            position->NewData.AddHandler(MakeDelegate(&positions, &PositionCount::OnNewData));
        ready = period > 0.0 && wireless->PrepareSampling() &&
                wireless->StartSampling(INorvaInterface::kNoStartCode);
    }
    ~WirelessRig()
    {
        if (ready)
            wireless->StopSampling();
        wireless.reset();
    }
    // One poll's worth of echo times (two 16-bit halves a record).
    QVector<qint32> Echoes(int poll) const
    {
        QVector<qint32> halves;
        const int records = std::max(1, int(std::lround(kPollSeconds / period)));
        for (int k = 0; k < records; ++k) {
            const double t = period * (poll * records + k);
            const quint32 echo = quint32(std::lround((2.0 + 0.5 * std::sin(t)) / 343.0 * 1e6));
            halves.append(qint32(echo & 0xFFFF));
            halves.append(qint32(echo >> 16));
        }
        return halves;
    }

    DatasheetManager datasheets;
    PositionCount positions;
    WirelessSensorEmulator device{QStringLiteral("WSN 900"), kWirelessMotion};
    std::unique_ptr<BLEInterface> wireless;
    NorvaSensor* sensor = nullptr;
    double period = 0.0;
    bool ready = false;
};

void BM_WirelessPollForDataAtTopRate(benchmark::State& state)
{
    WirelessRig rig;
    if (!rig.ready) {
        state.SkipWithError("the emulated wireless motion sensor did not start");
        return;
    }
    // The manager's poll: a context (no trigger, no manager).
    NorvaPollContext poll(nullptr, nullptr, nullptr, nullptr);
    qint32 previous = 0;
    int round = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QVector<qint32> halves = rig.Echoes(round++);
        rig.device.StreamPayloads(1, WirelessSensorEmulator::Compress(halves, previous, 19, true));
        previous = halves.last();
        bytes += halves.size() * 2;
        state.ResumeTiming();
        rig.wireless->PollForData(poll);
    }
    state.counters["period_ms"] = rig.period * 1000.0;
    state.counters["pairs/poll"] = double(rig.positions.pairs) / double(std::max(round, 1));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WirelessPollForDataAtTopRate)->Unit(benchmark::kMicrosecond);

// The reference: the sensor decoding the same poll's records handed to it
// directly, without the driver's packets.
void BM_WirelessSensorDecodeAlone(benchmark::State& state)
{
    WirelessRig rig;
    if (!rig.ready) {
        state.SkipWithError("the emulated wireless motion sensor did not start");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QVector<qint32> halves = rig.Echoes(round++);
        QByteArray records;
        for (qint32 half : halves) {
            records.append(char(half & 0xFF));
            records.append(char((half >> 8) & 0xFF));
        }
        state.ResumeTiming();
        rig.sensor->ProcessSampleData(reinterpret_cast<const quint8*>(records.constData()), records.size(),
                                      false);
    }
    state.counters["period_ms"] = rig.period * 1000.0;
    state.counters["pairs/poll"] = double(rig.positions.pairs) / double(std::max(round, 1));
}
BENCHMARK(BM_WirelessSensorDecodeAlone)->Unit(benchmark::kMicrosecond);

// A classic coefficient file of degree 12 (the real model's), values of the
// model's size.
struct CoefficientFile
{
    CoefficientFile()
    {
        QByteArray text = "2020.0            WMM-BENCH        12/10/2019\n";
        for (int n = 1; n <= 12; ++n) {
            for (int m = 0; m <= n; ++m)
                text += QByteArray::number(n) + " " + QByteArray::number(m) + " " +
                        QByteArray::number(-29000.0 / (n * n) + 37.0 * m, 'f', 1) + " " +
                        QByteArray::number(m == 0 ? 0.0 : 4500.0 / (n * n) - 11.0 * m, 'f', 1) + " " +
                        QByteArray::number(0.1 * m - 0.5, 'f', 1) + " " +
                        QByteArray::number(0.3 - 0.05 * n, 'f', 2) + "\n";
        }
        text += "999999999999999999999999999999999999999999999999\n";
        path = QFile::encodeName(dir.path() + QStringLiteral("/WMM.COF"));
        QFile file(dir.path() + QStringLiteral("/WMM.COF"));
        ok = file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
    QTemporaryDir dir;
    QByteArray path;
    bool ok = false;
};

void BM_DeclinationWholeCall(benchmark::State& state)
{
    CoefficientFile file;
    double latitude = -60.0;
    for (auto _ : state) {
        const MAG_DeclinationResult result =
            MAG_DeclinationAt(file.path.constData(), 15.0, latitude, 0.3, 2022, 6, 1, nullptr);
        benchmark::DoNotOptimize(result.declination);
        latitude = latitude > 60.0 ? -60.0 : latitude + 1.0;
    }
}
BENCHMARK(BM_DeclinationWholeCall)->Unit(benchmark::kMicrosecond);

void BM_DeclinationSynthesisAlone(benchmark::State& state)
{
    CoefficientFile file;
    MAGtype_MagneticModel* models[1] = {nullptr};
    if (!file.ok || !MAG_LoadModelFile(file.path.constData(), models, 1)) {
        state.SkipWithError("the coefficient file could not be read");
        return;
    }
    MAGtype_MagneticModel* timed = MAG_AllocateModelMemory(models[0]->nMax);
    MAGtype_Ellipsoid ellipsoid;
    MAGtype_Geoid geoid;
    MAG_InitEllipsoidAndGeoid(&ellipsoid, &geoid);
    MAGtype_Date date;
    date.Year = 2022;
    date.Month = 6;
    date.Day = 1;
    MAG_DecimalYearFromDate(&date, nullptr);
    double latitude = -60.0;
    for (auto _ : state) {
        MAGtype_CoordGeodetic geodetic;
        geodetic.phi = latitude;
        geodetic.lambda = 15.0;
        geodetic.HeightAboveEllipsoid = 0.3;
        MAGtype_CoordSpherical spherical;
        MAGtype_GeoMagneticElements elements;
        MAG_GeodeticToGeocentric(ellipsoid, geodetic, &spherical);
        MAG_AdvanceModelToDate(date, *models[0], timed);
        MAG_SynthesizeElements(ellipsoid, spherical, geodetic, *timed, &elements);
        benchmark::DoNotOptimize(elements.Decl);
        latitude = latitude > 60.0 ? -60.0 : latitude + 1.0;
    }
    MAG_FreeModelMemory(timed);
    MAG_FreeModelMemory(models[0]);
}
BENCHMARK(BM_DeclinationSynthesisAlone)->Unit(benchmark::kMicrosecond);

// The same declinations by GeographicLib: the model's coefficients and
// rates in its column order, summed at the geocentric position and turned
// into local north and east.
void BM_DeclinationGeographicLib(benchmark::State& state)
{
    CoefficientFile file;
    MAGtype_MagneticModel* models[1] = {nullptr};
    if (!file.ok || !MAG_LoadModelFile(file.path.constData(), models, 1)) {
        state.SkipWithError("the coefficient file could not be read");
        return;
    }
    const MAGtype_MagneticModel& model = *models[0];
    const int N = model.nMax;
    std::vector<double> C(size_t((N + 1) * (N + 2) / 2)), S(size_t(N * (N + 1) / 2));
    std::vector<double> C1(C.size()), S1(S.size());
    for (int m = 0; m <= N; ++m) {
        for (int n = std::max(m, 1); n <= N; ++n) {
            const size_t k = size_t(m * N - m * (m - 1) / 2 + n);
            const size_t ours = size_t(n * (n + 1) / 2 + m);
            C[k] = model.Main_Field_Coeff_G[ours];
            C1[k] = model.Secular_Var_Coeff_G[ours];
            if (m > 0) {
                S[k - size_t(N + 1)] = model.Main_Field_Coeff_H[ours];
                S1[k - size_t(N + 1)] = model.Secular_Var_Coeff_H[ours];
            }
        }
    }
    const GeographicLib::SphericalHarmonic1 field(C, S, N, C1, S1, N, 6371.2,
                                                  GeographicLib::SphericalHarmonic1::SCHMIDT);
    const GeographicLib::Geocentric earth(6378.137, 1 / 298.257223563);
    MAGtype_Date date;
    date.Year = 2022;
    date.Month = 6;
    date.Day = 1;
    MAG_DecimalYearFromDate(&date, nullptr);
    const double tau = date.DecimalYear - model.epoch;
    const double degree = std::acos(-1.0) / 180.0;
    double latitude = -60.0;
    for (auto _ : state) {
        double x = 0, y = 0, z = 0;
        earth.Forward(latitude, 15.0, 0.3, x, y, z);
        double gx = 0, gy = 0, gz = 0;
        field(tau, x, y, z, gx, gy, gz);
        const double phi = latitude * degree;
        const double lambda = 15.0 * degree;
        const double east = std::sin(lambda) * gx - std::cos(lambda) * gy;
        const double north = std::sin(phi) * std::cos(lambda) * gx + std::sin(phi) * std::sin(lambda) * gy -
                             std::cos(phi) * gz;
        benchmark::DoNotOptimize(std::atan2(east, north) / degree);
        latitude = latitude > 60.0 ? -60.0 : latitude + 1.0;
    }
    MAG_FreeModelMemory(models[0]);
}
BENCHMARK(BM_DeclinationGeographicLib)->Unit(benchmark::kMicrosecond);

} // namespace
