/*
 * Turns register writes, memory accesses and commands into vendor control requests, and moves the
 * sample stream from a bulk endpoint into a ring. The control requests go through RequestIn and
 * RequestOut, which check the length and hold the USB-driver lock for the call. The sample thread
 * reads the endpoint between timed waits and stores what comes, while ReadData empties the ring
 * for the caller. m_streaming and m_drain carry the state between the two sides: StartSampling
 * sets the first, and a read error or the first empty read during a drain clears it. Register
 * writes may also be queued, to leave together through FlushBatch.
 */
#include "Transports/QuartzDriver.h"

#include "Foundation/Timers/SleepMilliseconds.h"
#include "Transports/QuartzThread.h"
#include "Transports/UsbDriver.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QReadLocker>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// One turn in thousandths of a degree.
constexpr int kQuartzPhaseTurn = 360000;
// 2^32 / 360000, cut after five decimals. Even a whole turn times this, about 4294967295.6, stays
// below 2^32.
constexpr double kQuartzPhaseScale = 11930.46471;
// Whole register writes (two words, 8 bytes) that fit in one batch request.
constexpr int kQuartzWritesPerBatch = QuartzDriver::kMaxControlLength / 8;
constexpr int kQuartzStableReads = 4;
// Failed reads count against this limit too.
constexpr int kQuartzMaxIdReads = 10;
constexpr int kQuartzMaxIdFailures = 4;

// A null buffer passes only with length 0, which is how the commands without a data stage call in.
bool QuartzValidLength(const void* buffer, int length)
{
    return length >= 0 && length <= QuartzDriver::kMaxControlLength && (length == 0 || buffer);
}

// A rounded count of units for a register, or false when it leaves 32 bits.
bool QuartzRoundedUnits(double seconds, double unitsPerSecond, quint32* units)
{
    // Adding 0.5 before the cut rounds halves up: 2.5 units become 3. The range is tested while
    // the value is still a double, because converting one that does not fit quint32 is undefined.
    const double value = std::trunc(seconds * unitsPerSecond + 0.5);
    if (!std::isfinite(value) || value < 0.0 || value > 4294967295.0)
        return false;
    *units = quint32(value);
    return true;
}

} // namespace

QuartzDriver::QuartzDriver(bool startThread) : QuartzDriver(startThread, Timing()) {}

// Starts on the null driver, so m_usb points to an object before the first request and before the
// thread can run.
QuartzDriver::QuartzDriver(bool startThread, const Timing& timing)
    : m_timing(timing), m_usb(&UsbDriver::NullUsbDriver()), m_pollMs(timing.pollMs)
{
    if (startThread)
        StartThread();
}

QuartzDriver::~QuartzDriver()
{
    // The sample loop uses the ring, the mutexes and the flags, so it must have ended before the
    // members are destroyed.
    StopThread();
}

// ---- Device ---------------------------------------------------------------------

bool QuartzDriver::SetUsbDriver(UsbDriver* driver)
{
    // With null mapped to the null driver, m_usb is never null and the requests need no test for
    // it.
    UsbDriver* next = driver ? driver : &UsbDriver::NullUsbDriver();
    // The sample thread holds the read lock for one stream read at most;
    // cancel that read on the old device until the thread lets go.
    while (!m_usbLock.tryLockForWrite(10)) {
        // Read without the lock: m_usb changes only in this method, and the abort has to reach the
        // device while the sample thread still holds its read lock.
        if (UsbDriver* old = m_usb)
            old->AbortPipe(kStreamEndpoint);
    }
    // Holding the write lock means that no request or stream read is inside the old driver, so
    // nothing uses it after this.
    m_usb = next;
    m_usbLock.unlock();
    return true;
}

UsbDriver* QuartzDriver::GetUsbDriver() const
{
    QReadLocker lock(&m_usbLock);
    return m_usb;
}

bool QuartzDriver::RequestIn(int request, int value, int index, void* buffer, int length, int* transferred)
{
    // Cleared before the length check, so a refused request also reports 0 bytes.
    if (transferred)
        *transferred = 0;
    if (!QuartzValidLength(buffer, length))
        return false;
    QReadLocker lock(&m_usbLock);
    // The value and index fields of a control request are 16 bits wide; the masks keep the low
    // half, so -1 goes out as 0xFFFF.
    return m_usb->VendorRequestIn(request, value & 0xFFFF, index & 0xFFFF, buffer, length, transferred);
}

bool QuartzDriver::RequestOut(int request, int value, int index, const void* data, int length)
{
    if (!QuartzValidLength(data, length))
        return false;
    QReadLocker lock(&m_usbLock);
    return m_usb->VendorRequestOut(request, value & 0xFFFF, index & 0xFFFF, data, length);
}

// ---- Streaming ------------------------------------------------------------------

bool QuartzDriver::StartSampling(int rateCode)
{
    {
        QReadLocker lock(&m_usbLock);
        m_usb->ResetPipe(kStreamEndpoint);
    }
    // Leftover samples and flags of the last run are cleared before the device starts, so they
    // cannot be taken for part of the new stream.
    EmptyRing();
    m_drain = false;
    m_overflow = false;
    m_readError = false;
    const bool ok = RequestOut(kRequestStart, rateCode, 0, nullptr, 0);
    if (ok) {
        // Set only once the device accepted the start. The wake then ends the thread's idle wait,
        // which by default could last another 5 seconds.
        m_streaming = true;
        Wake();
    }
    return ok;
}

bool QuartzDriver::StopSampling()
{
    RequestOut(kRequestStop, 0, 0, nullptr, 0);
    if (m_streaming && IsThreadRunning()) {
        // The sample thread clears m_streaming and signals under this mutex. Holding it from here
        // to the wait means the signal cannot fall between the test and the wait and be missed.
        QMutexLocker lock(&m_wakeMutex);
        m_drain = true;
        m_wakePending = true;
        m_wakeCondition.wakeAll();
        QDeadlineTimer deadline(m_timing.drainWaitMs);
        // The condition may wake early, so the flag is tested again, and one deadline bounds the
        // waits together rather than each of them.
        while (m_streaming && !deadline.hasExpired())
            m_drainedCondition.wait(&m_wakeMutex, deadline);
        m_drain = false;
    }
    // Drained bytes landed in the ring as well, so it is emptied after the wait, not before.
    EmptyRing();
    return true;
}

bool QuartzDriver::ReadData(void* buffer, int length, int* transferred)
{
    int moved = 0;
    {
        QMutexLocker lock(&m_ringMutex);
        if (buffer && length > 0)
            m_ring.Read(buffer, length, &moved);
    }
    if (transferred)
        *transferred = moved;
    // No bytes while streaming is still success. False means that the ring gave nothing and the
    // stream has ended, so a caller can read on until then.
    return moved > 0 || m_streaming;
}

int QuartzDriver::AvailableSampleBytes() const
{
    QMutexLocker lock(&m_ringMutex);
    return m_ring.GetCount();
}

void QuartzDriver::SetPollInterval(int milliseconds)
{
    // A wait of 0 ms would return at once and make the sample loop spin while streaming, hence at
    // least 1.
    m_pollMs = std::max(1, milliseconds);
}

bool QuartzDriver::StartThread()
{
    if (IsThreadRunning())
        return true;
    EmptyRing();
    // Must be cleared before the start, as StopThread leaves it set and the loop would end at
    // once. The thread object is kept after a stop and started again here.
    m_stop = false;
    if (!m_thread)
        m_thread = std::make_unique<QuartzThread>(*this);
    m_thread->start(QThread::InheritPriority);
    return true;
}

void QuartzDriver::StopThread()
{
    if (!m_thread)
        return;
    // Set before the wake, so the woken loop sees it.
    m_stop = true;
    Wake();
    if (!m_thread->wait(ulong(m_timing.threadStopWaitMs))) {
        // It reads this object: cancel its read and wait on, as it must end
        // before the driver goes.
        qWarning("Quartz sample thread does not stop");
        while (!m_thread->wait(10)) {
            // A read lock is enough here and can be shared with the sample thread, which may hold
            // its own inside the very read to be cancelled.
            QReadLocker lock(&m_usbLock);
            m_usb->AbortPipe(kStreamEndpoint);
        }
    }
}

bool QuartzDriver::IsThreadRunning() const
{
    return m_thread && m_thread->isRunning();
}

void QuartzDriver::Wake()
{
    QMutexLocker lock(&m_wakeMutex);
    // The flag keeps a wake that comes while the thread is busy: the loop tests it before it waits
    // and skips the wait.
    m_wakePending = true;
    m_wakeCondition.wakeAll();
}

void QuartzDriver::EmptyRing()
{
    QMutexLocker lock(&m_ringMutex);
    m_ring.Clear();
}

void QuartzDriver::StoreStreamBytes(const uchar* bytes, int count)
{
    if (m_overflow)
        return; // dropped until the stream ends
    QMutexLocker lock(&m_ringMutex);
    // A block that does not fit is dropped whole, so the ring keeps an unbroken start of the
    // stream. With a full read of 16384 bytes, 245739 bytes in the ring still pass (262143 with
    // the margin) and 245740 do not.
    if (qint64(m_ring.GetCount()) + kRingMargin + count >= kRingSize) {
        // Setting the drain makes the sample thread go on reading and end the stream at its first
        // empty read, without a call to StopSampling.
        m_drain = true;
        m_overflow = true;
        return;
    }
    m_ring.Write(bytes, count);
}

void QuartzDriver::SampleThread()
{
    // One buffer serves all passes. Each pass waits, checks the flags and makes at most one read,
    // so while streaming the poll interval paces the reads.
    std::vector<uchar> buffer(static_cast<size_t>(kReadSize));
    while (!m_stop) {
        {
            QMutexLocker lock(&m_wakeMutex);
            if (!m_wakePending && !m_stop)
                m_wakeCondition.wait(&m_wakeMutex,
                                     ulong(m_streaming ? m_pollMs.load() : m_timing.idleWaitMs));
            // Cleared under the mutex, before the flags are looked at, so a wake that comes later
            // is kept for the next pass.
            m_wakePending = false;
        }
        if (m_stop)
            break;
        if (!m_streaming)
            continue;
        int received = 0;
        bool ok = false;
        {
            QReadLocker lock(&m_usbLock);
            ok = m_usb->BulkReadRequest(kStreamEndpoint, buffer.data(), kReadSize, &received);
        }
        // The read may have been cancelled by StopThread, so its result is not looked at once a
        // stop is asked for.
        if (m_stop)
            break;
        if (!ok) {
            qDebug("Sample thread bulk read error\n");
            QMutexLocker lock(&m_wakeMutex);
            // An error ends the stream. The signal frees a StopSampling that would otherwise wait
            // out its deadline.
            m_streaming = false;
            m_readError = true;
            m_drainedCondition.wakeAll();
            continue;
        }
        // Keeps the count within the buffer whatever the driver reported, as StoreStreamBytes
        // copies that many bytes.
        received = std::max(0, std::min(received, kReadSize));
        if (received == 0) {
            // An empty read alone only means that nothing is ready yet; it ends the stream only
            // during a drain.
            if (m_drain) {
                QMutexLocker lock(&m_wakeMutex);
                m_drain = false;
                m_streaming = false;
                m_drainedCondition.wakeAll();
            }
            continue;
        }
        StoreStreamBytes(buffer.data(), received);
    }
}

// ---- Registers ------------------------------------------------------------------

bool QuartzDriver::SendRegisterWrite(int subAddress, int reg, quint32 value)
{
    // Encoded byte by byte, so the order on the wire does not depend on the host.
    uchar data[4];
    qToLittleEndian<quint32>(value, data);
    return RequestOut(kRequestRegister, subAddress, reg, data, 4);
}

bool QuartzDriver::WriteRegister(int subAddress, int reg, quint32 value)
{
    if (m_batchMode) {
        // Two words per write, register in the high half and sub-address in the low: register 0x76
        // at sub-address 1 gives 0x00760001, then the value.
        m_batch.push_back((quint32(reg & 0xFFFF) << 16) | quint32(subAddress & 0xFFFF));
        m_batch.push_back(value);
        return true;
    }
    // Queued writes go first, so the device sees the writes in the order they were made. If they
    // fail, this one is not sent.
    if (!FlushBatch())
        return false;
    return SendRegisterWrite(subAddress, reg, value);
}

bool QuartzDriver::FlushBatch()
{
    if (m_batch.empty())
        return true;
    std::vector<quint32> words;
    // The queue is empty from here on, so writes of a failed request are not sent again by a later
    // flush.
    words.swap(m_batch);
    bool ok = true;
    const size_t perRequest = size_t(kQuartzWritesPerBatch) * 2;
    // 8191 writes, or 16382 words, fit in one request. For 10000 queued writes the first request
    // carries 65528 bytes and the second the remaining 14472. The first failure ends the loop.
    for (size_t at = 0; at < words.size() && ok; at += perRequest) {
        const size_t count = std::min(perRequest, words.size() - at);
        std::vector<uchar> bytes(count * 4);
        for (size_t i = 0; i < count; ++i)
            qToLittleEndian<quint32>(words[at + i], bytes.data() + 4 * i);
        ok = RequestOut(kRequestBatch, 0, 0, bytes.data(), int(bytes.size()));
    }
    return ok;
}

quint32 QuartzDriver::ReadRegister(int subAddress, int reg)
{
    uchar data[4] = {};
    int received = 0;
    // A short answer counts as a failure. The caller cannot tell a failure from a register that
    // holds 0.
    if (!RequestIn(kRequestRegister, subAddress, reg, data, 4, &received) || received < 4)
        return 0;
    return qFromLittleEndian<quint32>(data);
}

bool QuartzDriver::ReadRegisterFlag(int subAddress, int reg)
{
    return ReadRegister(subAddress, reg) != 0;
}

quint32 QuartzDriver::ReadConnectionMask()
{
    return ReadRegister(0, kRegisterConnections);
}

bool QuartzDriver::SetSamplePeriod(int subAddress, double seconds)
{
    // NaN would pass the comparison with 0, so it needs the test of its own.
    if (!std::isfinite(seconds) || seconds <= 0.0)
        return false;
    quint32 units = 0;
    // 2.5 s goes to register 3 as 2500, and 0.0005 s to register 4 as 500000. Nanoseconds for all
    // periods would leave 32 bits above about 4.29 s.
    if (seconds >= 1.0)
        return QuartzRoundedUnits(seconds, 1000.0, &units) &&
               WriteRegister(subAddress, kRegisterPeriodMs, units);
    return QuartzRoundedUnits(seconds, 1e9, &units) && WriteRegister(subAddress, kRegisterPeriodNs, units);
}

bool QuartzDriver::WriteMicroseconds(int subAddress, double seconds)
{
    quint32 units = 0;
    return QuartzRoundedUnits(seconds, 1e6, &units) &&
           WriteRegister(subAddress, kRegisterMicroseconds, units);
}

quint32 QuartzDriver::PhaseWord(qint64 thousandthsOfDegree)
{
    // The remainder takes the sign of the dividend, so a negative one is moved up by a turn. For
    // 90 degrees, -90000 becomes 270000 and the word is 3221225471, just under three quarters of
    // 2^32.
    qint64 p = (-thousandthsOfDegree) % kQuartzPhaseTurn;
    if (p < 0)
        p += kQuartzPhaseTurn;
    return quint32(std::trunc(double(p) * kQuartzPhaseScale));
}

bool QuartzDriver::WritePhase(int subAddress, qint64 thousandthsOfDegree)
{
    return WriteRegister(subAddress, kRegisterPhase, PhaseWord(thousandthsOfDegree));
}

// ---- Blocks and memory ----------------------------------------------------------

bool QuartzDriver::ReadInterfaceInfo(int* id, int* revision, int* third)
{
    char info[3] = {};
    int received = 0;
    if (!RequestIn(kRequestInterfaceInfo, 0, 0, info, 3, &received) || received < 3)
        return false;
    // The cast makes the byte signed also where plain char is unsigned: 0xFF gives -1. The outputs
    // are optional and stay untouched on failure.
    if (id)
        *id = qint8(info[0]);
    if (revision)
        *revision = qint8(info[1]);
    if (third)
        *third = qint8(info[2]);
    return true;
}

bool QuartzDriver::ReadChannelSample(int channel, void* buffer, int length, int* transferred)
{
    return RequestIn(kRequestChannelSample, channel, 0, buffer, length, transferred);
}

bool QuartzDriver::ReadSensorMemory(int channel, void* buffer, int length, int* transferred)
{
    return RequestIn(kRequestSensorMemory, channel, 0, buffer, length, transferred);
}

bool QuartzDriver::WriteChannelData(int value, const void* data, int length)
{
    return RequestOut(kRequestChannelData, value, 0, data, length);
}

bool QuartzDriver::ReadSpiData(int channel, void* buffer, int length, int* transferred)
{
    return RequestIn(kRequestSpi, channel, 0, buffer, length, transferred);
}

bool QuartzDriver::WriteSpiData(int channel, const void* data, int length)
{
    return RequestOut(kRequestSpi, channel, 0, data, length);
}

bool QuartzDriver::WriteScanList(const QVector<qint8>& entries)
{
    return RequestOut(kRequestScanList, 0, 0, entries.constData(), entries.size());
}

bool QuartzDriver::ReadAdcCalibration(QByteArray* block)
{
    QByteArray bytes(kAdcCalibrationSize, '\0');
    int received = 0;
    const bool ok = RequestIn(kRequestAdcCalibration, 0, 0, bytes.data(), kAdcCalibrationSize, &received) &&
                    received == kAdcCalibrationSize;
    // The caller gets a block of full size either way, with zeros instead of a partly filled one
    // on failure.
    if (block)
        *block = ok ? bytes : QByteArray(kAdcCalibrationSize, '\0');
    return ok;
}

bool QuartzDriver::ReadConfigBlock(QByteArray* block)
{
    QByteArray bytes(kConfigBlockSize, '\0');
    int received = 0;
    // The address is split with its low half in the value and its high half in the index. The
    // magic and size words are looked at only after a full read.
    const bool ok =
        RequestIn(kRequestSecondMemory, 0xF000, 0xD41F, bytes.data(), kConfigBlockSize, &received) &&
        received == kConfigBlockSize && qFromLittleEndian<quint32>(bytes.constData()) == kConfigBlockMagic &&
        qFromLittleEndian<quint32>(bytes.constData() + 4) == quint32(kConfigBlockSize);
    if (block)
        *block = ok ? bytes : QByteArray(kConfigBlockSize, '\0');
    return ok;
}

bool QuartzDriver::ResetConfiguration()
{
    return RequestOut(kRequestReset, 0, 0, nullptr, 0);
}

bool QuartzDriver::WriteMemory(bool second, quint32 address, const void* data, int length)
{
    return RequestOut(second ? kRequestSecondMemory : kRequestMemory, int(address & 0xFFFF),
                      int(address >> 16), data, length);
}

bool QuartzDriver::ReadMemory(bool second, quint32 address, void* buffer, int length, int* transferred)
{
    // The 32-bit address travels as two 16-bit fields: 0xD41FF000 becomes value 0xF000 and index
    // 0xD41F.
    return RequestIn(second ? kRequestSecondMemory : kRequestMemory, int(address & 0xFFFF),
                     int(address >> 16), buffer, length, transferred);
}

bool QuartzDriver::ConfigMemoryCommand(const quint32 words[4])
{
    uchar data[16];
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<quint32>(words[i], data + 4 * i);
    return RequestOut(kRequestConfigMemoryCommand, 0, 0, data, 16);
}

quint32 QuartzDriver::ReadMemoryWord(quint32 address)
{
    uchar data[4] = {};
    int received = 0;
    if (!RequestIn(kRequestMemoryWord, int(address & 0xFFFF), int(address >> 16), data, 4, &received) ||
        received < 4)
        return 0;
    return qFromLittleEndian<quint32>(data);
}

bool QuartzDriver::CommandAt(quint32 address)
{
    return RequestOut(kRequestCommandAt, int(address & 0xFFFF), int(address >> 16), nullptr, 0);
}

bool QuartzDriver::Command()
{
    return RequestOut(kRequestCommand, 0, 0, nullptr, 0);
}

bool QuartzDriver::CommandAtIn(quint32 address)
{
    return RequestIn(kRequestCommandAtIn, int(address & 0xFFFF), int(address >> 16), nullptr, 0, nullptr);
}

bool QuartzDriver::Command70(int value, int index)
{
    return RequestOut(kRequestCommand70, value, index, nullptr, 0);
}

bool QuartzDriver::BlockRead71(int value, void* buffer, int length, int* transferred)
{
    return RequestIn(kRequestBlockRead71, value, 0, buffer, length, transferred);
}

bool QuartzDriver::Command72(int value)
{
    return RequestOut(kRequestCommand72, value, 0, nullptr, 0);
}

int QuartzDriver::ReadStableSensorId(int channel)
{
    // No 16-bit id equals -1, so the first good read starts the count at 1.
    int last = -1;
    int repeats = 0;
    int failures = 0;
    for (int read = 0; read < kQuartzMaxIdReads; ++read) {
        uchar data[2] = {};
        int received = 0;
        if (!RequestIn(kRequestSensorMemory, channel, 0, data, 2, &received) || received < 2) {
            // Failures add up over the whole call; a good read between them does not reset the
            // count.
            if (++failures >= kQuartzMaxIdFailures)
                return 0;
            SleepMilliseconds(failures == 3 ? 1000 : 100);
            continue;
        }
        const int id = qFromLittleEndian<quint16>(data);
        // A differing id starts a new run: 5, 7, 7, 7, 7 counts 1, 1, 2, 3, 4 and returns 7 at the
        // fifth read.
        repeats = id == last ? repeats + 1 : 1;
        last = id;
        if (repeats >= kQuartzStableReads)
            return id;
        SleepMilliseconds(50);
    }
    return 0;
}

// ---- Firmware writing ------------------------------------------------------------------------

quint32 QuartzDriver::AllocateRam(quint32 count)
{
    // The byte count travels in the place of the address.
    return ReadMemoryWord(count);
}

bool QuartzDriver::CopyRamToConfigEeprom(quint32 address, quint32 offset, quint32 count, quint32 checksum)
{
    // The order of the words is part of the command.
    const quint32 words[4] = {address, offset, count, checksum};
    return ConfigMemoryCommand(words);
}

bool QuartzDriver::RestartInterface()
{
    return Command();
}
