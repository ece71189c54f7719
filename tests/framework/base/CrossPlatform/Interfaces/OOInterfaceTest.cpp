// The spectrometer interface over an emulated spectrometer: averaging, which
// measurements get data with and without dark and reference spectra (by
// content, absorbance on 2 and 7, transmittance on 3 and 8), the published
// pixels, the errors that end a run, the type-20 wavelength block, the
// calibration file of a document, and a real run on the data thread.
#include "InterfaceModelFixture.h"

#include "Foundation/Settings/ZApplicationPaths.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Interfaces/OOCalibrationFile.h"
#include "Interfaces/OOInterface.h"
#include "Transports/SpectrometerDriver.h"
#include "emulators/SpectrometerEmulator.h"
#include "fakes/ScopedStagingFolder.h"
#include "support/MessageCapture.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>

#include <QDomDocument>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The same id creates the emulator and finds the driver's model entry, so the spectrumIn looked up
// in the tests belongs to the device being emulated.
constexpr int kUsb2000Plus = 0x101E;
// The raw count that stands for 100 percent. A raw reading is turned into percent by multiplying
// with 100 / 32767.
constexpr double kFullScale = 32767.0;
constexpr int kPixels = 2048;

// Raw readings of a flat spectrum at the percent of full scale.
QVector<quint16> Flat(double percent)
{
    // Rounding to whole counts shifts the level slightly: 40 percent is 13106.8, stored as 13107,
    // which reads back as about 40.0006. Expected values must allow for this or round the same
    // way.
    return QVector<quint16>(kPixels, quint16(std::lround(percent * kFullScale / 100.0)));
}

// Builds the emulated device and the interface over it, and offers two ways to scan: Scan works
// step by step without a data thread, StartInsideASlowRead leaves a real run in the middle of a
// read.
class OOInterfaceTest : public InterfaceModelTest
{
protected:
    // A USB2000+ whose wavelength coefficients give 350 nm + 0.5 nm per pixel.
    std::unique_ptr<SpectrometerEmulator> Device(const QByteArray& serial = "USB2+H0001")
    {
        auto device = std::make_unique<SpectrometerEmulator>(kUsb2000Plus);
        device->SetInformation(0, serial);
        // Entries 1 to 4 hold the wavelength polynomial as text, lowest order first, so pixel 300
        // lies at 350 + 0.5 * 300 = 500 nm.
        device->SetInformation(1, "350.0");
        device->SetInformation(2, "0.5");
        device->SetInformation(3, "0");
        device->SetInformation(4, "0");
        device->SetPixels(Flat(40.0));
        return device;
    }
    // The interface is handed the address of the caller's device, and the caller goes on owning
    // it. The check inside is an EXPECT because GoogleTest's ASSERT macros cannot be used in a
    // function that returns a value.
    std::unique_ptr<OOInterface> Attached(SpectrometerEmulator& device, int type = ZData::OceanOptics)
    {
        auto spectrometer = std::make_unique<OOInterface>(type, &datasheets, Host());
        EXPECT_TRUE(spectrometer->SetDriver(&device));
        // This poll places the sensor on channel 0. Before it SensorOf would return null, and
        // Listen, which follows that pointer unchecked, could not be used.
        spectrometer->PollForConnections();
        return spectrometer;
    }
    NorvaSensor* SensorOf(OOInterface& spectrometer)
    {
        // The cast gives null for an empty channel as well as for a sensor of another type, so
        // callers that are not sure test the result.
        return dynamic_cast<NorvaSensor*>(spectrometer.GetChannel(0)->GetSensor());
    }
    // Starts a run whose spectrum reads each take readMs and returns once the
    // data thread is inside the first of them.
    void StartInsideASlowRead(SpectrometerEmulator& device, OOInterface& spectrometer, int readMs)
    {
        NorvaSensor* sensor = SensorOf(spectrometer);
        // A failed ASSERT leaves only this helper, not the test. Callers therefore wrap the call
        // in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_NE(sensor, nullptr);
        sensor->SetSamplePeriod(0.1);
        const int spectrumIn = SpectrometerDriver::FindModel(kUsb2000Plus)->spectrumIn;
        // The history is cleared before the start so that a spectrum read made earlier cannot
        // satisfy the wait below. The delay also has to be in place before the thread makes its
        // first read.
        device.ClearHistory();
        device.SetSpectrumReadDelay(readMs);
        ASSERT_TRUE(spectrometer.PrepareSampling());
        ASSERT_TRUE(spectrometer.StartSampling(0));
        // The emulator's list of bulk reads is searched for one on the spectrum input; reads on
        // other inputs do not count.
        ASSERT_TRUE(WaitUntil([&] {
            for (const auto& read : device.GetBulkReads()) {
                if (read.first == spectrumIn)
                    return true;
            }
            return false;
        }));
    }
    // Listeners on the ten measurements.
    std::vector<std::unique_ptr<StreamPairs>> Listen(OOInterface& spectrometer)
    {
        std::vector<std::unique_ptr<StreamPairs>> listeners;
        for (const auto& measurement : SensorOf(spectrometer)->GetAllMeasurements())
            listeners.push_back(std::make_unique<StreamPairs>(*measurement));
        return listeners;
    }
    // Returns the indexes in ascending order, so a test can compare them with a plain list. A
    // listener that is not cleared still counts for data from earlier scans.
    static std::vector<int> WithData(const std::vector<std::unique_ptr<StreamPairs>>& listeners)
    {
        std::vector<int> indexes;
        for (size_t i = 0; i < listeners.size(); ++i) {
            if (!listeners[i]->values.empty())
                indexes.push_back(int(i));
        }
        return indexes;
    }
    // AcquireOnce takes the scan and PollForData hands it to the measurements; without the second
    // step the listeners would see nothing. The tests call PrepareSampling first but need no
    // StartSampling.
    void Scan(OOInterface& spectrometer, NorvaPollContext& poll)
    {
        spectrometer.AcquireOnce();
        spectrometer.PollForData(poll);
    }
};

// A number out of range is not refused but moved to the nearest limit, and the setter still
// returns true: 0 and -3 become 1, 40 becomes 25.
TEST_F(OOInterfaceTest, ScansToAverageStayWithinOneToTwentyFive)
{
    OOInterface spectrometer(ZData::OceanOptics, &datasheets, Host());
    const struct
    {
        int asked;
        int kept;
    } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {7, 7}, {25, 25}, {40, 25}};
    for (const auto& c : cases) {
        EXPECT_TRUE(spectrometer.SetScansToAverage(c.asked));
        EXPECT_EQ(spectrometer.GetScansToAverage(), c.kept) << c.asked;
    }
}

// Follows what attaching alone sets up: the wavelength table, an analysis pixel, the serial number
// as extra text and, after the poll, the sensor with id 3001.
TEST_F(OOInterfaceTest, AttachingBuildsTheTableAndTheRescanPlacesTheSensor)
{
    auto device = Device();
    auto spectrometer = Attached(*device);
    EXPECT_TRUE(spectrometer->IsConnected());
    EXPECT_EQ(spectrometer->GetExtraInfoText(), QStringLiteral("USB2+H0001"));
    const QVector<double> wavelengths = spectrometer->GetWavelengths();
    ASSERT_EQ(wavelengths.size(), kPixels);
    EXPECT_DOUBLE_EQ(wavelengths[300], 500.0);
    // No analysis wavelength has been set here, so this is the pixel the interface chose itself,
    // the one at 500 nm.
    EXPECT_EQ(spectrometer->GetAnalysisPixel(), 300);
    EXPECT_TRUE(spectrometer->SetBandwidth(2.0));
    // A bandwidth of 2 nm at 0.5 nm per pixel is 4 pixels, which makes 2 on either side.
    EXPECT_EQ(spectrometer->GetBandHalfWidth(), 2);
    // The table ends at 350 + 2047 * 0.5 = 1373.5 nm, so 2000 nm is refused and the analysis pixel
    // stays where it was.
    EXPECT_FALSE(spectrometer->SetAnalysisWavelength(2000.0));
    EXPECT_EQ(spectrometer->GetAnalysisPixel(), 300);
    ASSERT_NE(SensorOf(*spectrometer), nullptr);
    EXPECT_EQ(SensorOf(*spectrometer)->GetSensorId(), 3001);
    EXPECT_EQ(spectrometer->GetChannel(0)->GetName(), QStringLiteral("Spectrometer"));
    // The interface acts as its own settings object, so no separate object has to be kept alive.
    EXPECT_EQ(spectrometer->GetSpectrometerSettings(), spectrometer.get());
}

// Averages over the scans taken so far until three are there, then over the latest three. The
// expected percentages are about 10, 15, 30 and 56.7, so a wrong window shows at once.
TEST_F(OOInterfaceTest, ThreeScansAverageTheFirstThenTwoThenThreeThenTheRing)
{
    auto device = Device();
    auto spectrometer = Attached(*device);
    ASSERT_TRUE(spectrometer->SetScansToAverage(3));
    ASSERT_TRUE(spectrometer->PrepareSampling());
    const double percents[] = {10.0, 20.0, 60.0, 90.0};
    std::vector<double> raw;
    for (double percent : percents) {
        device->SetPixels(Flat(percent));
        spectrometer->AcquireOnce();
        // QVector::value returns 0 for an index that does not exist, so an empty spectrum makes
        // the comparison fail instead of ending the test with a crash.
        raw.push_back(spectrometer->GetSpectrum(OOInterface::Raw).value(100));
    }
    const double scale = 100.0 / kFullScale;
    // Repeats the rounding to whole counts done by Flat, which is what makes the narrow tolerance
    // of 1e-9 possible.
    const auto reading = [&](double percent) { return std::lround(percent * kFullScale / 100.0) * scale; };
    EXPECT_NEAR(raw[0], reading(10), 1e-9);
    EXPECT_NEAR(raw[1], (reading(10) + reading(20)) / 2, 1e-9);
    EXPECT_NEAR(raw[2], (reading(10) + reading(20) + reading(60)) / 3, 1e-9);
    // The fourth scan pushes the first out: the 10 percent reading no longer takes part.
    EXPECT_NEAR(raw[3], (reading(20) + reading(60) + reading(90)) / 3, 1e-9);
}

// Adds the dark and then the reference spectrum and watches the measurements fill up. Indexes 0 to
// 4 carry single values and 5 to 9 whole spectra, so each correction opens up a pair or more, five
// apart.
TEST_F(OOInterfaceTest, MeasurementsGetDataByTheCorrectionsThatRan)
{
    auto device = Device();
    auto spectrometer = Attached(*device);
    auto listeners = Listen(*spectrometer);
    ASSERT_EQ(listeners.size(), 10u);
    NorvaPollContext poll(nullptr, hardware, nullptr, nullptr);
    ASSERT_TRUE(spectrometer->PrepareSampling());
    Scan(*spectrometer, poll);
    // With neither dark nor reference only the raw pair has data.
    EXPECT_EQ(WithData(listeners), (std::vector<int>{0, 5}));

    device->SetPixels(Flat(5.0));
    ASSERT_TRUE(spectrometer->StoreDark());
    Scan(*spectrometer, poll);
    // The listeners have not been cleared, so 0 and 5 are still there from the first scan. What
    // the dark spectrum adds is 1 and 6.
    EXPECT_EQ(WithData(listeners), (std::vector<int>{0, 1, 5, 6}));

    device->SetPixels(Flat(85.0));
    ASSERT_TRUE(spectrometer->StoreReference());
    // Clearing here makes sure that the full list below is earned by the next scan alone.
    for (auto& listener : listeners)
        listener->Clear();
    device->SetPixels(Flat(45.0));
    Scan(*spectrometer, poll);
    EXPECT_EQ(WithData(listeners), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // T = (45 - 5) / (85 - 5) = 0.5: transmittance on 3 and 8, absorbance on 2 and 7.
    EXPECT_NEAR(listeners[3]->values.back(), 50.0, 0.01);
    // Absorbance is -log10(T), which for T = 0.5 is log10(2), about 0.301.
    EXPECT_NEAR(listeners[2]->values.back(), std::log10(2.0), 1e-3);
    // The spectrum is flat, so the first published pixel can stand for all of them and must agree
    // with the single value.
    EXPECT_NEAR(listeners[8]->values.front(), 50.0, 0.01);
    EXPECT_NEAR(listeners[7]->values.front(), std::log10(2.0), 1e-3);
    // One scan is one block, however many pixels it publishes.
    EXPECT_EQ(listeners[7]->blocksStarted, 1);
    EXPECT_EQ(listeners[7]->blocksFinished, 1);
}

// Sets the analysis wavelength to the start of the table, pixel 0, which leaves a scan with only
// the raw spectrum on index 5 to publish.
TEST_F(OOInterfaceTest, PixelsBelowSixAreNeverPublishedAndAnalysisPixelZeroGivesNoSingleValues)
{
    auto device = Device();
    auto spectrometer = Attached(*device);
    auto listeners = Listen(*spectrometer);
    ASSERT_TRUE(spectrometer->SetAnalysisWavelength(350.0));
    EXPECT_EQ(spectrometer->GetAnalysisPixel(), 0);
    NorvaPollContext poll(nullptr, hardware, nullptr, nullptr);
    ASSERT_TRUE(spectrometer->PrepareSampling());
    Scan(*spectrometer, poll);
    EXPECT_EQ(WithData(listeners), std::vector<int>{5});
    int first = -1;
    int last = -1;
    spectrometer->GetValidRange(first, last);
    // The valid range itself still begins at 0. Leaving out the pixels below 6 is done in
    // publishing, so the two must not be taken for the same limit.
    EXPECT_EQ(first, 0);
    ASSERT_FALSE(listeners[5]->times.empty());
    // For a spectrum the listener's times are wavelengths. The first is that of pixel 6, 353 nm,
    // and the count runs from 6 to the last valid pixel inclusive.
    EXPECT_DOUBLE_EQ(listeners[5]->times.front(), 350.0 + 6 * 0.5);
    EXPECT_EQ(listeners[5]->times.size(), size_t(last - 6 + 1));
}

// Unplugs the device between scans and checks that the error is noted by the scan, reported by the
// poll and reported only once.
TEST_F(OOInterfaceTest, AFailedReadEndsTheRunWithADataReadError)
{
    ManagerNotices notices(*hardware);
    auto device = Device();
    auto spectrometer = Attached(*device);
    ASSERT_TRUE(spectrometer->PrepareSampling());
    ASSERT_TRUE(spectrometer->StartSampling(0));
    // The run is stopped before the device is unplugged, so the read that fails is the one made by
    // AcquireOnce below and not one on the data thread.
    ASSERT_TRUE(spectrometer->StopSampling());
    device->Unplug();
    spectrometer->AcquireOnce();
    EXPECT_TRUE(spectrometer->HasError());
    NorvaPollContext poll(nullptr, hardware, nullptr, nullptr);
    spectrometer->PollForData(poll);
    // The second poll must not report the same error again; the list below holds exactly one
    // entry.
    spectrometer->PollForData(poll);
    EXPECT_EQ(notices.errors, std::vector<int>{int(Zuzer::ZuzerError::DataReadError)});
    EXPECT_FALSE(spectrometer->IsSampling());
}

// A peak of zero offers nothing to judge the integration time by, so the search gives up with an
// error.
TEST_F(OOInterfaceTest, AnAutomaticAdjustmentReadingZeroFailsAtOnce)
{
    ManagerNotices notices(*hardware);
    auto device = Device();
    auto spectrometer = Attached(*device);
    device->SetPixels(Flat(0.0));
    device->ClearHistory();
    EXPECT_FALSE(spectrometer->AutoAdjustIntegrationTime());
    // No step here set this time, so the check shows that the failed search leaves no trial value
    // behind.
    EXPECT_EQ(spectrometer->GetIntegrationTime(), 1000000);
    EXPECT_TRUE(spectrometer->HasError());
    NorvaPollContext poll(nullptr, hardware, nullptr, nullptr);
    // The manager hears of the error through a poll even though no run was ever started.
    spectrometer->PollForData(poll);
    EXPECT_EQ(notices.errors, std::vector<int>{int(Zuzer::ZuzerError::DataReadError)});
}

TEST_F(OOInterfaceTest, AnAutomaticAdjustmentSettlesBelowSaturation)
{
    auto device = Device();
    auto spectrometer = Attached(*device);
    // The emulated device does not integrate: every probe reads the same
    // peak, so each counts as saturated and the search narrows to the low end.
    EXPECT_TRUE(spectrometer->AutoAdjustIntegrationTime());
    EXPECT_FALSE(spectrometer->HasError());
    // The result is checked as a range from 10000 up to but not including 12000, so the test does
    // not depend on the exact steps of the search.
    EXPECT_LT(spectrometer->GetIntegrationTime(), 12000);
    EXPECT_GE(spectrometer->GetIntegrationTime(), 10000);
}

// Builds a block that is valid apart from the signature, which the caller chooses. The byte count
// follows from the coefficients, 24 for three of them. There is no bounds check, so no more than
// 31 coefficients fit into the 256 bytes.
QByteArray CalibrationBlock(quint32 signature, const QVector<double>& coefficients)
{
    QByteArray bytes(256, '\0');
    auto* data = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian(signature, data);
    qToLittleEndian(quint16(3), data + 4);
    qToLittleEndian(quint16(8 * coefficients.size()), data + 6);
    for (int k = 0; k < coefficients.size(); ++k) {
        quint64 bits = 0;
        std::memcpy(&bits, &coefficients[k], sizeof bits);
        qToLittleEndian(bits, data + 8 + 8 * k);
    }
    return bytes;
}

// Takes a good block through to the wavelength table and the valid range, then shows that a block
// with a wrong signature, or no block at all, makes attaching fail.
TEST_F(OOInterfaceTest, TheMakersModelTakesItsWavelengthsFromTheCalibrationBlock)
{
    SpectrometerEmulator device(0x0020);
    device.SetPixels(QVector<quint16>(3694, 1000));
    // The block has to be on the device before SetDriver, since a bad one already makes that call
    // fail.
    device.SetCalibrationBlock(CalibrationBlock(0x0CA1DA4A, {300.0, 0.2, 1e-6}));
    OOInterface spectrometer(ZData::NorvaSpectrometer, &datasheets, Host());
    ASSERT_TRUE(spectrometer.SetDriver(&device));
    const QVector<double> wavelengths = spectrometer.GetWavelengths();
    ASSERT_EQ(wavelengths.size(), 3694);
    // Pixel 1000 gives 300 + 0.2 * 1000 + 1e-6 * 1000 * 1000 = 501 nm.
    EXPECT_DOUBLE_EQ(wavelengths[1000], 300.0 + 200.0 + 1.0);
    int first = -1;
    int last = -1;
    spectrometer.GetValidRange(first, last);
    // The valid range takes in one pixel beyond 380 and 950 nm on either side. Here that is pixel
    // 399 at about 379.96 nm and pixel 3199 at about 950.03 nm.
    EXPECT_LT(wavelengths[first], 380.0);
    EXPECT_GE(wavelengths[first + 1], 380.0);
    EXPECT_GT(wavelengths[last], 950.0);
    EXPECT_LE(wavelengths[last - 1], 950.0);

    SpectrometerEmulator bad(0x0020);
    bad.SetCalibrationBlock(CalibrationBlock(0x0CA1DA4B, {300.0, 0.2}));
    OOInterface refused(ZData::NorvaSpectrometer, &datasheets, Host());
    EXPECT_FALSE(refused.SetDriver(&bad));
    SpectrometerEmulator erased(0x0020);
    // The same interface is tried a second time, so a refused device does not keep it from being
    // given another one.
    EXPECT_FALSE(refused.SetDriver(&erased));
}

// Saves the stored spectra, loads them into a second interface and compares. The spectra lie in a
// staged file, and the interface's element carries only its name and the serial number.
TEST_F(OOInterfaceTest, DarkAndReferenceTravelWithTheDocumentInOneFilePerInterface)
{
    ScopedStagingFolder staging;
    auto device = Device("SER-A");
    auto spectrometer = Attached(*device);
    device->SetPixels(Flat(5.0));
    ASSERT_TRUE(spectrometer->StoreDark());
    device->SetPixels(Flat(85.0));
    ASSERT_TRUE(spectrometer->StoreReference());

    QDomDocument document;
    QDomElement first = document.createElement(QStringLiteral("Interface"));
    ASSERT_TRUE(spectrometer->Save(first));
    const QString name =
        first.firstChildElement(QStringLiteral("SpectrometerCal")).attribute(QStringLiteral("FileName"));
    ASSERT_TRUE(name.startsWith(QStringLiteral("data/SpecCal_"))) << name.toStdString();
    EXPECT_EQ(QFile(staging.PathOf(name)).size(), OOCalibrationFile::SizeFor(kPixels));
    EXPECT_EQ(first.attribute(QStringLiteral("SerialNumber")), QStringLiteral("SER-A"));
    // Saving again must reuse the file name. A new one each time would leave a file behind for
    // every save.
    QDomElement again = document.createElement(QStringLiteral("Interface"));
    ASSERT_TRUE(spectrometer->Save(again));
    EXPECT_EQ(
        again.firstChildElement(QStringLiteral("SpectrometerCal")).attribute(QStringLiteral("FileName")),
        name);

    auto other = std::make_unique<OOInterface>(ZData::OceanOptics, &datasheets, Host());
    // No device is attached at this point, so the spectra and the serial number can come only from
    // the element and the file it names.
    ASSERT_TRUE(other->Load(first));
    EXPECT_EQ(other->GetDark(), spectrometer->GetDark());
    EXPECT_EQ(other->GetReference(), spectrometer->GetReference());
    EXPECT_EQ(other->GetSerialNumber(), QStringLiteral("SER-A"));
    // The same spectrometer attached again keeps them.
    EXPECT_TRUE(other->SetDriver(device.get()));
    EXPECT_TRUE(other->HasDark());

    auto third = std::make_unique<OOInterface>(ZData::OceanOptics, &datasheets, Host());
    third->StoreDark();
    QDomElement thirdElement = document.createElement(QStringLiteral("Interface"));
    third->Save(thirdElement);
    // A second interface saved to the same document gets a file of its own; with a shared name one
    // would overwrite the spectra of the other.
    EXPECT_NE(third->GetCalibrationFileName(), name);
    EXPECT_TRUE(third->GetCalibrationFileName().startsWith(QStringLiteral("data/SpecCal_")));
}

// The name comes from a document and is later used as a path, so only a file directly under data/
// is kept. A name that climbs out with .. is dropped even if it begins with data/, and so is an
// absolute path.
TEST_F(OOInterfaceTest, ACalibrationFileNameOutsideTheDataFolderIsNotFollowed)
{
    ScopedStagingFolder staging;
    const struct
    {
        const char* stored;
        const char* kept;
    } cases[] = {
        {"data/SpecCal_3.tmp", "data/SpecCal_3.tmp"},
        {"../../etc/passwd", ""},
        {"data/../../outside.tmp", ""},
        {"/tmp/SpecCal_1.tmp", ""},
        {"data/..", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OOInterface::SafeCalibrationFileName(QString::fromLatin1(c.stored)),
                  QString::fromLatin1(c.kept))
            << c.stored;
}

// A dark spectrum belongs to the device it was taken with. Attaching SER-B in place of SER-A must
// drop it, where the same serial number would have kept it.
TEST_F(OOInterfaceTest, ASpectrometerOfAnotherSerialNumberDropsTheStoredSpectra)
{
    auto device = Device("SER-A");
    auto spectrometer = Attached(*device);
    ASSERT_TRUE(spectrometer->StoreDark());
    auto replacement = Device("SER-B");
    ASSERT_TRUE(spectrometer->SetDriver(replacement.get()));
    EXPECT_FALSE(spectrometer->HasDark());
}

// Runs the real data thread with a period of 0.1 s and stops after two scans have come through.
TEST_F(OOInterfaceTest, ARunOnTheDataThreadDeliversScansUntilStopped)
{
    auto device = Device();
    auto spectrometer = Attached(*device);
    NorvaSensor* sensor = SensorOf(*spectrometer);
    ASSERT_NE(sensor, nullptr);
    sensor->SetSamplePeriod(0.1);
    StreamPairs raw(*sensor->GetAllMeasurements()[0]);
    ASSERT_TRUE(spectrometer->PrepareSampling());
    ASSERT_TRUE(spectrometer->StartSampling(0));
    // While a run is on, both a second start and a new preparation are refused, and the run goes
    // on undisturbed.
    EXPECT_FALSE(spectrometer->StartSampling(0));
    EXPECT_FALSE(spectrometer->PrepareSampling());
    NorvaPollContext poll(nullptr, hardware, nullptr, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        // The poll has to be part of the wait: scans taken by the data thread reach the listeners
        // only when this thread polls.
        spectrometer->PollForData(poll);
        return raw.values.size() >= 2;
    }));
    EXPECT_TRUE(spectrometer->StopSampling());
    EXPECT_DOUBLE_EQ(raw.times[0], 0.0);
    // The time of a scan is its place in the schedule, 0 and then 0.1 s, and not the moment it
    // happened to arrive, hence the narrow tolerance.
    EXPECT_NEAR(raw.times[1], 0.1, 1e-9);
}

// The interface waits for its data thread's scan under way (within its
// bound of kThreadEndWaitMs) instead of stopping the thread in the middle.
TEST_F(OOInterfaceTest, AScanUnderWayFinishesBeforeTheInterfaceGoes)
{
    constexpr int kScanMs = 400;
    // If the bound were ever lowered below the length of the scan, the test would check the
    // cancelling instead of the waiting; this stops the build first.
    static_assert(kScanMs < OOInterface::kThreadEndWaitMs, "the scan ends within the bound");
    auto device = Device();
    auto spectrometer = Attached(*device);
    ASSERT_NO_FATAL_FAILURE(StartInsideASlowRead(*device, *spectrometer, kScanMs));

    MessageCapture messages;
    QElapsedTimer timer;
    timer.start();
    // Destroying the interface is the step under test, so the capture and the timer are started
    // just before it.
    spectrometer.reset();
    EXPECT_LT(timer.elapsed(), OOInterface::kThreadEndWaitMs);
    EXPECT_FALSE(messages.GetLines().contains(
        QStringLiteral("OOInterface: the data thread did not end in time; its read is cancelled")));
    // No abort on the spectrum input means that the read ended by itself.
    EXPECT_EQ(device->GetAbortCount(SpectrometerDriver::FindModel(kUsb2000Plus)->spectrumIn), 0);
}

// A data thread stuck in a read past the bound has its read cancelled
// through the driver and ends by itself, its locks released: the interface
// goes at once and no transfer is left under way on the device. The bound is
// shortened here; the read would last a minute.
TEST_F(OOInterfaceTest, AReadStuckPastTheBoundIsCancelledAndTheThreadEndsBeforeTheInterfaceGoes)
{
    constexpr int kStuckMs = 60000;
    constexpr int kBoundMs = 100;
    auto device = Device();
    auto spectrometer = Attached(*device);
    // The bound is set before the run starts, so it already holds when the interface is destroyed.
    spectrometer->SetThreadEndWaitMs(kBoundMs);
    ASSERT_NO_FATAL_FAILURE(StartInsideASlowRead(*device, *spectrometer, kStuckMs));
    // A read that has been recorded need not be waiting yet. This makes sure the thread really is
    // stuck in it before the interface is destroyed.
    ASSERT_TRUE(WaitUntil([&] { return device->IsSpectrumReadWaiting(); }));

    MessageCapture messages;
    QElapsedTimer timer;
    timer.start();
    spectrometer.reset();
    // A quarter of the read's length, 15 s before scaling, is far above the bound of 100 ms and
    // still far below the minute a read left alone would take.
    EXPECT_LT(timer.elapsed(), ScaledMs(kStuckMs / 4));
    // The test owns the device, so it can still be asked about its transfers after the interface
    // has gone.
    EXPECT_FALSE(device->IsSpectrumReadWaiting());
    EXPECT_GE(device->GetAbortCount(SpectrometerDriver::FindModel(kUsb2000Plus)->spectrumIn), 1);
    EXPECT_TRUE(messages.GetLines().contains(
        QStringLiteral("OOInterface: the data thread did not end in time; its read is cancelled")));
}

} // namespace

namespace {

// Thirty scans a second for a minute end at 60 s: the due time keeps the
// third of a millisecond that whole-millisecond steps would drop each time
// (which ended the minute 600 ms early).
TEST(OOInterfaceScheduleTest, DueTimesDoNotDriftOnAFractionalMillisecondPeriod)
{
    // Each due time is computed from the one before, so any loss per step would add up over the
    // 1800 steps, 30 a second for 60 seconds.
    double due = 0.0;
    for (int scan = 0; scan < 1800; ++scan)
        due = OOInterface::NextDueMs(due, 1.0 / 30.0);
    EXPECT_NEAR(due, 60000.0, 1e-6);
    // A negative period leaves the due time exactly as it was, so the schedule cannot run
    // backwards.
    EXPECT_EQ(OOInterface::NextDueMs(5.0, -1.0), 5.0);
}

} // namespace
