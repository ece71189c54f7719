/*
 * Drives one spectrometer as an interface with a single channel. A data thread scans at the sample
 * period, averages and corrects each spectrum and queues band averages; PollForData later copies
 * the results out and raises them as measurement data. The spectrum mutex guards the spectra, the
 * tables made from the wavelengths and the reads; the queue mutex guards the queued samples and is
 * taken after it when both are held. The wait mutex covers the run's timing and the thread's
 * sleep. SetDriver must succeed before wavelengths exist, and PrepareSampling comes before
 * StartSampling to begin from empty queues.
 */
#include "Interfaces/OOInterface.h"

#include "Foundation/Process/ProgressCancelException.h"
#include "Foundation/Process/ProgressCounter.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "HardwareInterfaces/MeasurementEventArgs.h"
#include "Interfaces/OOCalibrationBlock.h"
#include "Interfaces/OOCalibrationFile.h"
#include "Interfaces/OODataThread.h"
#include "Interfaces/OOScanProcessing.h"
#include "Platform/ZMonotonicClock.h"
#include "Transports/UsbDriver.h"

#include <QDebug>
#include <QDir>
#include <QDomElement>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Counts every calibration file name made in this process.
std::atomic<int> g_calibrationNameCounter{0};

constexpr int kDataStagingFolder = 2;
// Pixels left out at each end of the spectrum when its peak is sought.
constexpr int kPeakMargin = 20;

// The counter becomes a double before it is multiplied, so a large count cannot overflow: 25000000
// ticks at 10 MHz give 2500 ms. A clock without a frequency reads as 0.
double ClockMs(const IMonotonicClock& clock)
{
    const qint64 frequency = clock.GetFrequency();
    return frequency > 0 ? double(clock.GetCounter()) * 1000.0 / double(frequency) : 0.0;
}

} // namespace

// Index of the content's single-value measurement; its spectrum is the measurement 5 further on.
// Transmittance is content 2, so its samples go to measurement 3 and its spectrum to 8. A content
// out of range gives -1.
int OOInterface::MeasurementOf(Content content)
{
    // Absorbance is measurement 2 and transmittance 3, the other way round
    // from the order the scan makes them.
    static constexpr int kMeasurement[ContentCount] = {0, 1, 3, 2, 4};
    return content >= 0 && content < ContentCount ? kMeasurement[content] : -1;
}

OOInterface::OOInterface(int type, DatasheetManager* datasheets, INorvaInterfaceHost* host,
                         const IMonotonicClock* clock)
    : NorvaInterface(datasheets, host), m_clock(clock ? clock : &ZMonotonicClock::Instance())
{
    SetInterfaceType(type);
    SetNameTag(type == ZData::OceanOptics ? QStringLiteral("OceanOptics") : QStringLiteral("Spectrometer"));
    for (auto& line : m_lampLines)
        line = false;
    for (auto& level : m_lampLevels)
        level = 0;
    m_scanRing.resize(1);
    NorvaInterfaceChannel* channel = AppendChannel();
    channel->SetName(QStringLiteral("Spectrometer"));
    channel->SetChannelId(0);
    channel->SetChannelType(2);
    // The clock runs and the channel exists before the thread starts, because the loop reads the
    // elapsed time on its first pass.
    m_runClock.start();
    m_thread = std::make_unique<OODataThread>(*this);
    m_thread->start(QThread::InheritPriority);
}

OOInterface::~OOInterface()
{
    // The flag is set before the wake, so the woken thread finds it and leaves the loop.
    m_stop = true;
    Wake();
    // A scan under way ends with its spectrum read. One stuck past the bound
    // (a device that stopped answering) holds the spectrum mutex and the
    // driver's: its transfers are cancelled until the thread lets go, and the
    // thread ends by itself, its locks released and the device left alone.
    if (!m_thread->wait(static_cast<unsigned long>(std::max(m_threadEndWaitMs, 0)))) {
        qWarning().noquote() << QStringLiteral(
            "OOInterface: the data thread did not end in time; its read is cancelled");
        // Repeated until the thread has ended, since a QThread must not be destroyed while it runs
        // and the loop still uses this object's members.
        do {
            m_driver.AbortTransfers();
        } while (!m_thread->wait(kAbortAgainMs));
    }
    m_thread.reset();
}

// One creator serves both spectrometer types; the type it is called with later decides how the
// wavelength table is read. It captures the datasheet manager as a bare pointer, which must stay
// valid as long as the factory may call it.
void OOInterface::RegisterCreator(DatasheetManager* datasheets)
{
    const NorvaInterfaceFactory::Creator creator =
        [datasheets](int type, int, INorvaInterfaceHost* host) -> std::unique_ptr<INorvaInterface> {
        return std::make_unique<OOInterface>(type, datasheets, host);
    };
    NorvaInterfaceFactory::Register(ZData::OceanOptics, creator);
    NorvaInterfaceFactory::Register(ZData::NorvaSpectrometer, creator);
}

QString OOInterface::GetExtraInfoText() const
{
    QMutexLocker lock(&m_spectrumMutex);
    return m_serialNumber;
}

NorvaSensor* OOInterface::ChannelSensor() const
{
    NorvaInterfaceChannel* channel = GetChannel(0);
    return channel ? dynamic_cast<NorvaSensor*>(channel->GetSensor()) : nullptr;
}

// In seconds; 1 second while the channel has no sensor.
double OOInterface::SamplePeriod() const
{
    NorvaSensor* sensor = ChannelSensor();
    return sensor ? sensor->GetSamplePeriod(true) : 1.0;
}

// Taking the mutex keeps the wake from falling between the loop's check of its flags and its wait,
// where it would be lost.
void OOInterface::Wake()
{
    QMutexLocker lock(&m_waitMutex);
    m_wake.wakeAll();
}

// ---- the device ------------------------------------------------------------------------------

bool OOInterface::SetDriver(UsbDriver* device)
{
    // Held to the end, so the data thread cannot scan with the new device and the old tables.
    QMutexLocker lock(&m_spectrumMutex);
    if (!m_driver.SetUsbDriver(device))
        return false;
    m_device = device;
    if (!device)
        return true;
    QString serial;
    m_driver.QueryInformation(0, &serial);
    const int pixels = m_driver.GetPixelCount();
    // Dark and reference belong to one spectrometer. They stay when the serial number and the
    // pixel count both match, which lets spectra read by Load survive until their device is
    // connected.
    if ((!m_dark.isEmpty() && m_dark.size() != pixels) ||
        (!m_reference.isEmpty() && m_reference.size() != pixels) || serial != m_serialNumber) {
        m_dark.clear();
        m_reference.clear();
    }
    m_serialNumber = serial;
    // The new device has not been given the integration time yet; the next read sends it first.
    // The lamp lines are sent again right here.
    m_integrationTimePending = true;
    for (int line = 0; line < kLampLines; ++line)
        m_driver.SetStrobe(line, m_lampLines[size_t(line)].load());
    if (!BuildWavelengthTable())
        return false;
    // The lamp curve and the analysis pixel are worked out from the wavelengths, so they follow
    // the new table.
    SetLampTemperatureLocked(m_lampTemperature.load());
    SetAnalysisWavelengthLocked(m_analysisWavelength);
    return true;
}

// Called with the spectrum mutex held. The coefficients come from a binary block or from four text
// slots, depending on the interface type. The old table stays in place when a read fails.
bool OOInterface::BuildWavelengthTable()
{
    const int pixels = m_driver.GetPixelCount();
    QVector<double> table;
    if (GetInterfaceType() == ZData::NorvaSpectrometer) {
        uchar block[OOCalibrationBlock::kBlockSize] = {};
        int got = 0;
        if (!m_driver.ReadCalibrationBlock(0, block, OOCalibrationBlock::kBlockSize, &got) ||
            got != OOCalibrationBlock::kBlockSize) {
            qDebug().noquote() << QStringLiteral(
                                      "Failed to read back pixel-to-wavelength calibration coefficients: "
                                      "actual=%1")
                                      .arg(got);
            return false;
        }
        QVector<double> coefficients;
        OOCalibrationBlock::Header header;
        if (!OOCalibrationBlock::Parse(block, got, coefficients, &header)) {
            qDebug().noquote() << QStringLiteral(
                                      "Invalid calibration coefficient data: sig=%1, type=%2, cnt=%3")
                                      .arg(header.signature, 0, 16)
                                      .arg(header.type)
                                      .arg(header.byteCount);
            return false;
        }
        table = OOCalibrationBlock::Wavelengths(coefficients, pixels);
    } else {
        QVector<double> coefficients;
        // Slots 1 to 4 hold the polynomial from its constant term up, as text. It is parsed in the
        // C locale, so a decimal point works under any system language; text that is no number
        // counts as 0.
        for (int slot = 1; slot <= 4; ++slot) {
            QString text;
            if (!m_driver.QueryInformation(slot, &text))
                return false;
            bool ok = false;
            const double value = QLocale::c().toDouble(text.trimmed(), &ok);
            coefficients.append(ok ? value : 0.0);
        }
        table = OOCalibrationBlock::Wavelengths(coefficients, pixels);
    }
    m_wavelengths = table;
    OOScanProcessing::ValidRange(m_wavelengths, m_driver.GetRangeLow(), m_driver.GetRangeHigh(),
                                 m_firstValidPixel, m_lastValidPixel);
    return true;
}

void OOInterface::PollForConnections()
{
    if (m_device && GetTransportKind() == 2) {
        const double now = ClockMs(*m_clock);
        // The query's answer is dropped; it only keeps traffic going on this kind of transport
        // when the last one is more than kKeepAliveMs old.
        if (now - m_lastKeepAlive > kKeepAliveMs) {
            m_driver.QueryInformation(1, nullptr);
            m_lastKeepAlive = now;
        }
    }
    NorvaInterfaceChannel* channel = GetChannel(0);
    // The sensor is fixed, not detected: an empty channel gets it back at the next poll.
    if (channel && !channel->GetSensor())
        AddSensorToChannel(channel, kSensorId, false);
}

// ---- the run ---------------------------------------------------------------------------------

bool OOInterface::PrepareSampling()
{
    if (m_sampling.load())
        return false;
    m_runPeriod = SamplePeriod();
    // Waits for a scan under way. The queue mutex is taken second, in the same order as in
    // AcquireOnce; the reverse order could deadlock.
    QMutexLocker spectrumLock(&m_spectrumMutex);
    SetScansToAverageLocked(m_scansToAverage.load());
    m_scanIndex = 0;
    for (auto& spectrum : m_spectra)
        spectrum.clear();
    QMutexLocker queueLock(&m_queueMutex);
    // Sample times are counted from this number, so the next run starts at time 0.
    m_sampleCounter = 0;
    for (auto& queue : m_queues)
        queue.clear();
    return true;
}

bool OOInterface::StartSampling(int)
{
    if (m_sampling.load())
        return false;
    m_runPeriod = SamplePeriod();
    // Clock, due time and flags change under the wait mutex, so the loop sees them together.
    QMutexLocker lock(&m_waitMutex);
    m_runClock.restart();
    // A thread asleep between runs scans as soon as it is woken, and the next scan is due one
    // period after this restart: with 0.5 s at about 0, 500 and 1000 ms.
    m_nextDue = 0;
    m_error = false;
    m_dataReady = false;
    m_sampling = true;
    m_wake.wakeAll();
    return true;
}

// Does not wait for a scan under way, which may still deliver its sample after this returns. The
// wake ends a timed wait early.
bool OOInterface::StopSampling()
{
    m_sampling = false;
    Wake();
    NorvaInterface::StopSampling();
    return true;
}

// Body of the data thread. It holds the wait mutex except while it sleeps or scans. Each pass
// moves the due time on by one period, sleeps if that lies ahead, then scans if sampling is on.
void OOInterface::AcquisitionLoop()
{
    QMutexLocker lock(&m_waitMutex);
    while (!m_stop.load()) {
        m_nextDue = NextDueMs(m_nextDue, m_runPeriod.load());
        const double elapsed = double(m_runClock.elapsed());
        if (elapsed < m_nextDue) {
            // Rounded up, so that the last 0.3 ms become a wait of 1 ms and not of 0. Without
            // sampling there is no timeout: only a wake brings the thread back, so whoever sets
            // the flag must also wake it.
            if (m_sampling.load())
                m_wake.wait(&m_waitMutex, static_cast<unsigned long>(std::ceil(m_nextDue - elapsed)));
            else
                m_wake.wait(&m_waitMutex);
        }
        if (m_stop.load())
            break;
        if (!m_sampling.load())
            continue;
        // The scan runs without the wait lock, so that a stop or the
        // destructor's wake never waits for a read under way; the flags are
        // read again under the lock before the next wait.
        lock.unlock();
        AcquireOnce();
        lock.relock();
    }
}

// Counts from the previous due time and not from now, so the length of a scan does not shift the
// later ones. After a scan of 2.5 s at a period of 1 s the missed times are already past, and
// scans follow without a wait until they catch up. A negative period counts as 0.
double OOInterface::NextDueMs(double previousDueMs, double periodSeconds)
{
    return previousDueMs + std::max(periodSeconds, 0.0) * 1000.0;
}

// The caller holds the spectrum mutex. The flag is cleared before the time is loaded, so a time
// set in between raises it again and is sent with the next read instead of being lost.
bool OOInterface::ReadSpectrumLocked(QVector<double>& spectrum)
{
    if (m_integrationTimePending.exchange(false))
        m_driver.SetIntegrationTime(quint32(std::max(m_integrationTime.load(), 0)));
    return m_driver.ReadSpectrum(spectrum);
}

void OOInterface::AcquireOnce()
{
    QMutexLocker lock(&m_spectrumMutex);
    // At least 1, as it is used as a divisor for the ring slot.
    const int scans = std::max(1, m_scansToAverage.load());
    QVector<double> spectrum;
    if (!ReadSpectrumLocked(spectrum)) {
        // Nothing is reported from this thread; PollForData finds the flag, ends the run and
        // reports the error.
        m_error = true;
        return;
    }
    const int n = spectrum.size();
    // Smoothing comes before averaging, so the ring holds smoothed scans.
    OOScanProcessing::Boxcar(spectrum, m_boxcarWidth.load());

    QVector<double>& raw = m_spectra[Raw];
    if (scans < 2) {
        raw = spectrum;
    } else {
        if (m_scanRing.size() != scans)
            m_scanRing.resize(scans);
        // The newest scan replaces the oldest: with 4 scans, index 5 goes to slot 1.
        m_scanRing[m_scanIndex % scans] = spectrum;
        if (m_scanIndex == 0 || raw.size() != n) {
            raw.resize(n);
            m_sum.resize(n);
        }
        // Until the ring is full the average covers the scans made so far: at index 1 it is 2 of
        // 4.
        const int used = std::min(m_scanIndex + 1, scans);
        // Summed afresh from the ring for each scan, so rounding errors do not build up over a
        // long run.
        std::fill(m_sum.begin(), m_sum.end(), 0.0);
        for (int slot = 0; slot < used; ++slot) {
            const QVector<double>& scan = m_scanRing[slot];
            for (int p = 0; p < n && p < scan.size(); ++p)
                m_sum[p] += scan[p];
        }
        for (int p = 0; p < n; ++p)
            raw[p] = m_sum[p] / used;
        ++m_scanIndex;
    }

    const OOScanProcessing::Corrections corrected =
        OOScanProcessing::Correct(raw, m_dark, m_reference, m_lampCurve, m_spectra[DarkCorrected],
                                  m_spectra[Transmittance], m_spectra[Absorbance], m_spectra[LampWeighted]);

    const int a = m_analysisPixel;
    const int wb = m_bandHalfWidth;
    // The whole band must lie inside the table: with 2048 wavelengths and a half width of 3 the
    // pixel may be 3 to 2044. Pixel 0 gives no samples.
    if (a != 0 && wb <= a && a < m_wavelengths.size() - wb) {
        QMutexLocker queueLock(&m_queueMutex);
        // The time is nominal, the sample number times the period and not a clock reading: sample
        // 4 at 0.5 s is stamped 2 s.
        const double t = m_sampleCounter * m_runPeriod.load();
        // Time and value go in as two neighbouring entries; PollForData relies on that pairing.
        const auto append = [&](Content content) {
            m_queues[content] << t << OOScanProcessing::BandAverage(m_spectra[content], a, wb);
        };
        append(Raw);
        // A content whose correction could not be made gets no sample, so the queues may differ in
        // length.
        if (corrected.dark)
            append(DarkCorrected);
        if (corrected.reference) {
            append(Absorbance);
            append(Transmittance);
            append(LampWeighted);
        }
        ++m_sampleCounter;
    }
    // Set last, when spectra and queues are complete.
    m_dataReady = true;
}

// Passes on what the data thread left since the last poll: first the queued samples one by one,
// then the latest spectra as blocks. Scans between two polls keep their samples, but only the last
// spectrum of each content is seen.
void OOInterface::PollForData(NorvaPollContext& poll)
{
    if (m_error.load()) {
        m_sampling = false;
        m_error = false;
        m_dataReady = false;
        poll.ReportError(Zuzer::ZuzerError::DataReadError);
    }
    if (!m_dataReady.exchange(false))
        return;
    NorvaSensor* sensor = ChannelSensor();
    // Measurements 0 to 4 take the samples and 5 to 9 the spectra, so a sensor with fewer than ten
    // cannot be served.
    if (!sensor || sensor->GetAllMeasurements().size() < 10)
        return;
    const auto& measurements = sensor->GetAllMeasurements();

    // Copies taken under the locks; the events go out after.
    std::array<QVector<double>, ContentCount> queued;
    {
        QMutexLocker lock(&m_queueMutex);
        for (int c = 0; c < ContentCount; ++c) {
            // Rounded down to an even number, so a time is not parted from its value.
            const int whole = m_queues[size_t(c)].size() / 2 * 2;
            queued[size_t(c)] = m_queues[size_t(c)].mid(0, whole);
            m_queues[size_t(c)].remove(0, whole);
        }
    }
    std::array<QVector<double>, ContentCount> spectra;
    QVector<double> wavelengths;
    int first = 0;
    int last = 0;
    {
        QMutexLocker lock(&m_spectrumMutex);
        // QVector shares its data until one side writes, so these copies are cheap and the mutex
        // is held only briefly.
        spectra = m_spectra;
        wavelengths = m_wavelengths;
        first = m_firstValidPixel;
        last = m_lastValidPixel;
    }

    for (int c = 0; c < ContentCount; ++c) {
        NorvaMeasurement* measurement = measurements[size_t(MeasurementOf(Content(c)))].get();
        const QVector<double>& pairs = queued[size_t(c)];
        for (int i = 0; i + 1 < pairs.size(); i += 2)
            measurement->RaiseNewData(pairs.constData() + i, 1);
    }
    if (wavelengths.isEmpty())
        return;
    Zuzer::IZuzer* manager = poll.GetManager();
    for (int c = 0; c < ContentCount; ++c) {
        const QVector<double>& spectrum = spectra[size_t(c)];
        // Skips a spectrum that PrepareSampling cleared and no scan has filled yet.
        if (spectrum.size() < 10)
            continue;
        NorvaMeasurement* measurement = measurements[size_t(MeasurementOf(Content(c)) + 5)].get();
        // Listeners get a start event, the block and a finish event, in this order; without a
        // manager just the data goes out.
        if (manager) {
            poll.Raise([manager, measurement] {
                Zuzer::MeasurementEventArgs args(measurement);
                measurement->DataBlockStarting.Raise(*manager, args);
            });
        }
        std::vector<double> pairs;
        const int from = std::max(first, kFirstPublishedPixel);
        // Stops at the shortest of the valid range, the spectrum and the table, which need not
        // agree in length.
        for (int p = from; p <= last && p < spectrum.size() && p < wavelengths.size(); ++p) {
            pairs.push_back(wavelengths[p]);
            pairs.push_back(spectrum[p]);
        }
        if (!pairs.empty())
            measurement->RaiseNewData(pairs.data(), int(pairs.size() / 2));
        if (manager) {
            poll.Raise([manager, measurement] {
                Zuzer::MeasurementEventArgs args(measurement);
                measurement->DataBlockFinished.Raise(*manager, args);
            });
        }
    }
}

// ---- settings --------------------------------------------------------------------------------

bool OOInterface::ApplyIntegrationTime(int microseconds)
{
    // Sends the time at once and drops the pending mark, so the next read does not send it again.
    m_integrationTime = microseconds;
    m_integrationTimePending = false;
    return m_driver.SetIntegrationTime(quint32(std::max(microseconds, 0)));
}

// Only notes the time, so the caller does not wait for a scan under way; the next read sends it.
// The value is stored before the flag that announces it.
bool OOInterface::SetIntegrationTime(int microseconds)
{
    m_integrationTime = microseconds;
    m_integrationTimePending = true;
    return true;
}

// The caller holds the spectrum mutex. Old scans may remain in the ring, but with the index back
// at 0 each slot is overwritten before it is counted again.
void OOInterface::SetScansToAverageLocked(int count)
{
    count = std::min(std::max(count, 1), kMaxScansToAverage);
    m_scanRing.resize(count);
    m_scansToAverage = count;
    m_scanIndex = 0;
}

bool OOInterface::SetScansToAverage(int count)
{
    QMutexLocker lock(&m_spectrumMutex);
    SetScansToAverageLocked(count);
    return true;
}

bool OOInterface::SetBoxcarWidth(int halfWidth)
{
    m_boxcarWidth = std::max(halfWidth, 0);
    return true;
}

bool OOInterface::SetAnalysisWavelengthLocked(double nanometres)
{
    // Kept even when no pixel matches, so SetDriver can try it again on the next device's table.
    // The pixel in use then stays as it was.
    m_analysisWavelength = nanometres;
    const int pixel =
        OOScanProcessing::AnalysisPixel(m_wavelengths, m_firstValidPixel, m_lastValidPixel, nanometres);
    if (pixel < 0)
        return false;
    m_analysisPixel = pixel;
    return true;
}

bool OOInterface::SetAnalysisWavelength(double nanometres)
{
    QMutexLocker lock(&m_spectrumMutex);
    return SetAnalysisWavelengthLocked(nanometres);
}

double OOInterface::GetAnalysisWavelength() const
{
    QMutexLocker lock(&m_spectrumMutex);
    return m_analysisWavelength;
}

bool OOInterface::SetBandwidth(double nanometres)
{
    QMutexLocker lock(&m_spectrumMutex);
    m_bandwidth = nanometres;
    // Worked out around the current analysis pixel. Moving the analysis wavelength does not redo
    // it, so the bandwidth is set after the wavelength.
    m_bandHalfWidth = OOScanProcessing::BandHalfWidth(m_wavelengths, m_analysisPixel, nanometres);
    return true;
}

double OOInterface::GetBandwidth() const
{
    QMutexLocker lock(&m_spectrumMutex);
    return m_bandwidth;
}

bool OOInterface::SetLampLine(int line, bool on)
{
    if (line < 0 || line >= kLampLines)
        return false;
    // Remembered before it is sent, so SetDriver can apply it to a device connected later.
    m_lampLines[size_t(line)] = on;
    return m_driver.SetStrobe(line, on);
}

bool OOInterface::GetLampLine(int line) const
{
    return line >= 0 && line < kLampLines && m_lampLines[size_t(line)].load();
}

bool OOInterface::SetLampLevel(int line, int level)
{
    if (line < 0 || line >= kLampLines)
        return false;
    m_lampLevels[size_t(line)] = level;
    return m_driver.WriteSetting(34, level, line);
}

void OOInterface::SetLampTemperatureLocked(double kelvin)
{
    // Limited to the int range first, because converting a larger double is undefined; the
    // fraction is then cut off, so 2800.9 becomes 2800.
    const int truncated = int(std::max(std::min(kelvin, double(INT_MAX)), double(INT_MIN)));
    m_lampTemperature = truncated;
    m_lampCurve = OOScanProcessing::LampCurve(m_wavelengths, truncated, m_driver.GetPixelCount());
}

bool OOInterface::SetLampTemperature(double kelvin)
{
    QMutexLocker lock(&m_spectrumMutex);
    SetLampTemperatureLocked(kelvin);
    return true;
}

bool OOInterface::SetOptionFlag(bool on)
{
    m_optionFlag = on;
    return true;
}

bool OOInterface::SetDeviceValue32(int value)
{
    m_deviceValue32 = value;
    return m_driver.WriteSetting(32, value);
}

bool OOInterface::SetDeviceValue33(int value)
{
    m_deviceValue33 = value;
    return m_driver.WriteSetting(33, value);
}

// ---- dark and reference ----------------------------------------------------------------------

bool OOInterface::StoreReference()
{
    QMutexLocker lock(&m_spectrumMutex);
    // A fresh read straight from the device, without the boxcar or the averaging of the scans.
    // StoreDark works the same way.
    return ReadSpectrumLocked(m_reference);
}

bool OOInterface::StoreDark()
{
    QMutexLocker lock(&m_spectrumMutex);
    return ReadSpectrumLocked(m_dark);
}

bool OOInterface::HasReference() const
{
    QMutexLocker lock(&m_spectrumMutex);
    return !m_reference.isEmpty();
}

bool OOInterface::HasDark() const
{
    QMutexLocker lock(&m_spectrumMutex);
    return !m_dark.isEmpty();
}

bool OOInterface::ClearDarkAndReference()
{
    QMutexLocker lock(&m_spectrumMutex);
    m_dark.clear();
    m_reference.clear();
    return true;
}

double OOInterface::MeasurePeak(int microseconds)
{
    // One lock over setting and reading, so no scan can come between them. A result of 0 means
    // failure to AutoAdjustIntegrationTime.
    QMutexLocker lock(&m_spectrumMutex);
    if (!ApplyIntegrationTime(microseconds))
        return 0.0;
    QVector<double> spectrum;
    if (!m_driver.ReadSpectrum(spectrum))
        return 0.0;
    // With 2048 pixels the peak is sought from pixel 20 to 2027.
    return OOScanProcessing::Peak(spectrum, kPeakMargin, spectrum.size() - 1 - kPeakMargin);
}

bool OOInterface::AutoAdjustIntegrationTime()
{
    // Stops the periodic scans during the search; the earlier state is put back on each way out.
    const bool wasSampling = m_sampling.exchange(false);
    ProgressCounter progress;
    progress.total = 10;
    const auto fail = [&] {
        m_error = true;
        m_sampling = wasSampling;
        ReportProgressEnd(progress);
        return false;
    };
    // The peak at 1 s serves as the saturated level with which the probes are compared.
    const double saturated = MeasurePeak(1000000);
    if (saturated == 0.0)
        return fail();
    try {
        ReportProgressBegin(progress);
        int low = 10000;
        int high = 1000000;
        int probe = 1000000;
        // Ten halvings between 10000 and 1000000 microseconds. The first probe is 505000: if its
        // peak lies more than 3 below the saturated level, the next is 752500, otherwise 257500.
        // MeasurePeak stores each time it tries, so the last probe remains as the setting.
        for (int step = 0; step < 10; ++step) {
            probe = (probe + low) / 2;
            const double peak = MeasurePeak(probe);
            if (peak == 0.0)
                return fail();
            if (saturated > peak + 3.0) {
                low = probe;
                // The next step halves between the probe and low, so the probe must start from the
                // upper end again.
                probe = high;
            } else {
                high = probe;
            }
            ReportProgressStep(progress);
        }
    } catch (const ProgressCancelException&) {
        // A cancelled search also raises the error flag, restores sampling and then lets the
        // exception go on to the caller.
        m_error = true;
        m_sampling = wasSampling;
        Wake();
        throw;
    }
    ReportProgressEnd(progress);
    m_sampling = wasSampling;
    // The idle thread sleeps without a timeout and would not notice the restored flag by itself.
    Wake();
    return true;
}

// ---- the document ----------------------------------------------------------------------------

QString OOInterface::SafeCalibrationFileName(const QString& stored)
{
    // Takes the last part of the stored path, with either kind of slash, and rebuilds the staging
    // path from it. The stored path is accepted only if both agree, so one that leads to another
    // folder gives an empty name and no file is read.
    const QString name = QFileInfo(QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    const QString safe = GetStagingSubfolderPath(kDataStagingFolder, name);
    return QDir::fromNativeSeparators(stored) == QDir::fromNativeSeparators(safe) ? safe : QString();
}

QString OOInterface::MakeCalibrationFileName() const
{
    const QDir data = GetStagingFolder(kDataStagingFolder);
    // The counter is shared by all interfaces of the process, so two of them do not get the same
    // name; names already present in the folder are passed over.
    for (;;) {
        const QString name = QStringLiteral("SpecCal_%1.tmp").arg(++g_calibrationNameCounter);
        if (!data.exists(name))
            return GetStagingSubfolderPath(kDataStagingFolder, name);
    }
}

bool OOInterface::Save(QDomElement& element)
{
    QVector<double> reference;
    QVector<double> dark;
    QVector<double> wavelengths;
    QString serial;
    {
        // Copies are taken under the lock and the file is written without it, so slow storage does
        // not hold up a scan.
        QMutexLocker lock(&m_spectrumMutex);
        reference = m_reference;
        dark = m_dark;
        wavelengths = m_wavelengths;
        serial = m_serialNumber;
    }
    if (HasExperimentStagingPath()) {
        // Chosen once and then kept, so later saves write to the same file.
        if (m_calibrationFileName.isEmpty())
            m_calibrationFileName = MakeCalibrationFileName();
        if (!reference.isEmpty() && reference.size() == dark.size() &&
            reference.size() == wavelengths.size()) {
            QDir staging(GetExperimentStagingPath());
            staging.mkpath(GetStagingSubfolderName(kDataStagingFolder));
            const qint64 written = OOCalibrationFile::Write(staging.filePath(m_calibrationFileName),
                                                            reference, dark, wavelengths);
            // The document refers to the file only when it was written whole, which for 2048
            // pixels means 49160 bytes.
            if (written == OOCalibrationFile::SizeFor(reference.size())) {
                QDomElement cal = element.ownerDocument().createElement(QStringLiteral("SpectrometerCal"));
                cal.setAttribute(QStringLiteral("FileName"), m_calibrationFileName);
                element.appendChild(cal);
            }
        }
    }
    element.setAttribute(QStringLiteral("SerialNumber"), serial);
    return NorvaInterface::Save(element);
}

bool OOInterface::Load(const QDomElement& element)
{
    const QString serial = element.attribute(QStringLiteral("SerialNumber"));
    const QDomElement cal = element.firstChildElement(QStringLiteral("SpectrometerCal"));
    // Without the element the attribute is empty, and so is the name; the read below is then
    // skipped and the spectra stay as they are.
    m_calibrationFileName = SafeCalibrationFileName(cal.attribute(QStringLiteral("FileName")));
    QVector<double> reference;
    QVector<double> dark;
    const bool read = !m_calibrationFileName.isEmpty() && HasExperimentStagingPath() &&
                      OOCalibrationFile::Read(
                          QDir(GetExperimentStagingPath()).filePath(m_calibrationFileName), reference, dark);
    {
        QMutexLocker lock(&m_spectrumMutex);
        // SetDriver compares this serial number with the device's and keeps the loaded spectra if
        // they match.
        m_serialNumber = serial;
        if (read) {
            m_reference = reference;
            m_dark = dark;
        }
    }
    return NorvaInterface::Load(element);
}

// ---- what a test reads -----------------------------------------------------------------------

int OOInterface::GetAnalysisPixel() const
{
    QMutexLocker lock(&m_spectrumMutex);
    return m_analysisPixel;
}

int OOInterface::GetBandHalfWidth() const
{
    QMutexLocker lock(&m_spectrumMutex);
    return m_bandHalfWidth;
}

QVector<double> OOInterface::GetWavelengths() const
{
    QMutexLocker lock(&m_spectrumMutex);
    return m_wavelengths;
}

// Returns a copy made under the lock, so a later scan does not change it; a content out of range
// gives an empty one.
QVector<double> OOInterface::GetSpectrum(Content content) const
{
    QMutexLocker lock(&m_spectrumMutex);
    return content >= 0 && content < ContentCount ? m_spectra[content] : QVector<double>();
}

QVector<double> OOInterface::GetDark() const
{
    QMutexLocker lock(&m_spectrumMutex);
    return m_dark;
}

QVector<double> OOInterface::GetReference() const
{
    QMutexLocker lock(&m_spectrumMutex);
    return m_reference;
}

void OOInterface::GetValidRange(int& first, int& last) const
{
    // Both ends are read under one lock, so they belong to the same wavelength table.
    QMutexLocker lock(&m_spectrumMutex);
    first = m_firstValidPixel;
    last = m_lastValidPixel;
}
