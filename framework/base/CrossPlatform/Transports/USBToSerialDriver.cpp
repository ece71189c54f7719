/*
 * Turns serial port calls into USB bridge requests and buffers received bytes between two threads.
 * The data thread's loop in run moves bulk reads into the ring, and ReadData drains it, publishing
 * the count it waits for in m_wanted. An overflow flag set by the loop stops further storing until
 * ReadData reports it or PurgeRx clears it. Reading starts only once SetUsbDriver has been called;
 * until then the thread naps.
 */
#include "Transports/USBToSerialDriver.h"

#include "Transports/UsbDriver.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

#include <memory>

namespace {

constexpr int kDivisorClock = 750000;
constexpr int kUnproductiveReadsBeforeNap = 10;

bool IsRateByValue(int baud)
{
    return baud == 9600 || baud == 19200 || baud == 38400;
}

} // namespace

USBToSerialDriver::USBToSerialDriver(bool startThread)
    : m_driver(&UsbDriver::NullUsbDriver()), m_dataDriver(&UsbDriver::NullUsbDriver())
{
    if (startThread) {
        // Set before the thread starts, so a StopDataThread that follows at once still waits for
        // it.
        m_running = true;
        start(QThread::HighPriority);
    }
}

USBToSerialDriver::~USBToSerialDriver()
{
    StopDataThread();
    // A thread that did not end in time must not outlive its object.
    wait();
}

bool USBToSerialDriver::SetUsbDriver(UsbDriver* driver)
{
    // Null becomes the null driver, so the other methods can call through the pointer without a
    // test. Reads on it fail, and the data thread soon falls back to napping.
    UsbDriver* command = driver ? driver : &UsbDriver::NullUsbDriver();
    m_driver = command;
    m_dataDriver = command->GetDataDriver();
    // Enabled last, once both driver pointers are in place, because the data thread may read as
    // soon as it sees this.
    m_readingEnabled = true;
    return true;
}

UsbDriver* USBToSerialDriver::GetUsbDriver() const
{
    UsbDriver* driver = m_driver;
    return driver == &UsbDriver::NullUsbDriver() ? nullptr : driver;
}

bool USBToSerialDriver::StopDataThread()
{
    // The flag goes up before the wake. The data thread tests it under the idle mutex before
    // napping, so it either sees the flag or is already waiting when the wake comes.
    m_stop = true;
    WakeDataThread();
    m_driver.load()->VendorRequestOut(kRequestReset, 0, 0, nullptr, 0);
    if (m_running)
        wait(kStopWaitMs);
    // False means the thread was still running after kStopWaitMs; the destructor then waits
    // without a limit.
    return !m_running;
}

void USBToSerialDriver::WakeDataThread()
{
    QMutexLocker lock(&m_idleMutex);
    m_idleCondition.wakeAll();
}

void USBToSerialDriver::EmptyRing()
{
    QMutexLocker lock(&m_ringMutex);
    m_ring.Clear();
}

bool USBToSerialDriver::SetParams(int baud, int, int, int)
{
    UsbDriver* driver = m_driver;
    qDebug("Set Flow Control: RTS=%d, CTS=%d", 1, 0);
    bool ok = driver->VendorRequestOut(kRequestFlowControl, 1, 0, nullptr, 0);
    if (ok)
        ok = driver->VendorRequestOut(kRequestLineEnable, 1, 0, nullptr, 0);
    if (!ok || baud <= 0)
        return false;
    if (IsRateByValue(baud)) {
        qDebug("Set Baud Rate: %d", baud);
        ok = driver->VendorRequestOut(kRequestBaudRate, baud, 0, nullptr, 0);
    } else {
        // The division rounds down: 57600 gives 750000 / 57600 = 13.
        const int divisor = kDivisorClock / baud;
        qDebug("Set BRG Divisor: %d", divisor);
        ok = driver->VendorRequestOut(kRequestDivisor, divisor, 0, nullptr, 0);
    }
    if (!ok)
        return false;
    // Drops bytes received under the old line settings, so they do not mix with those that follow.
    EmptyRing();
    return driver->VendorRequestOut(kRequestReset, 0, 0, nullptr, 0);
}

void USBToSerialDriver::Flush()
{
    UsbDriver* driver = m_driver;
    for (int poll = 0; poll < kFlushPolls; ++poll) {
        uchar status[4] = {};
        int got = 0;
        if (!driver->VendorRequestIn(kRequestStatus, 0, 0, status, 4, &got) || got < 4)
            return;
        // Bytes 2 and 3 hold the count, low byte first: 0x10, 0x01 is 272. A refused or short
        // status also ends the flush, and the caller is not told which it was.
        if ((status[2] | (status[3] << 8)) == 0)
            return;
    }
}

void USBToSerialDriver::PurgeRx()
{
    m_driver.load()->VendorRequestOut(kRequestPurge, 1, 0, nullptr, 0);
    QMutexLocker lock(&m_ringMutex);
    m_ring.Clear();
    // The loss is forgotten along with the data, so the next ReadData does not fail for it and the
    // data thread stores again.
    m_overflow = false;
}

void USBToSerialDriver::PurgeTx()
{
    m_driver.load()->VendorRequestOut(kRequestPurge, 2, 0, nullptr, 0);
}

bool USBToSerialDriver::ReadData(void* buffer, int length, int* received, int timeoutMs)
{
    // A ring the data thread holds too long gives nothing this time.
    if (received)
        *received = 0;
    int held = 0;
    if (!m_ringMutex.tryLock(m_ringMutexWaitMs))
        return true;
    held = m_ring.GetCount();
    // Bytes stored before the overflow are handed out first; the failure is reported only when
    // none are left. Clearing the flag lets the data thread store again.
    if (m_overflow && held == 0) {
        m_overflow = false;
        m_ringMutex.unlock();
        qDebug("ReadData failed due to overflow");
        return false;
    }
    m_ringMutex.unlock();
    // A time-out of 0 skips the wait and takes what the ring holds now.
    if (held < length && timeoutMs != 0) {
        QMutexLocker lock(&m_readerMutex);
        m_wanted = length;
        // The data thread wakes readers under this mutex, so no wake-up is
        // lost between the test above and the wait.
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            // The ring mutex is taken here while the reader mutex is held. The data thread must
            // therefore release the ring before it takes the reader mutex, or the two could block
            // each other.
            if (!m_ringMutex.tryLock(m_ringMutexWaitMs))
                break;
            const bool enough = m_ring.GetCount() >= length || m_stop;
            m_ringMutex.unlock();
            if (enough || deadline.hasExpired() || !m_readerCondition.wait(&m_readerMutex, deadline))
                break;
        }
        m_wanted = 0;
    }
    int moved = 0;
    if (m_ringMutex.tryLock(m_ringMutexWaitMs)) {
        // Running out of time is no failure: the ring is read with whatever it holds and the call
        // returns true, so callers must look at received.
        m_ring.Read(buffer, length, &moved);
        m_ringMutex.unlock();
    }
    if (received)
        *received = moved;
    return true;
}

bool USBToSerialDriver::WriteData(const void* buffer, int length)
{
    // Ends a nap of the data thread, so an answer to this write need not wait out the rest of it.
    WakeDataThread();
    int written = 0;
    return m_driver.load()->BulkWriteRequest(kDataOut, buffer, length, &written);
}

void USBToSerialDriver::run()
{
    auto buffer = std::make_unique<uchar[]>(kBulkReadSize);
    int unproductive = 0;
    while (!m_stop) {
        // After eleven reads in a row without data, the thread naps up to 100 ms before the next
        // one; a read that brings bytes sets the count back to 0.
        if (!m_readingEnabled || unproductive > kUnproductiveReadsBeforeNap) {
            QMutexLocker lock(&m_idleMutex);
            if (!m_stop)
                m_idleCondition.wait(&m_idleMutex, kIdleNapMs);
        }
        if (!m_readingEnabled || m_stop)
            continue;
        int got = 0;
        const bool ok = m_dataDriver.load()->BulkReadRequest(kDataIn, buffer.get(), kBulkReadSize, &got);
        // A transport that reports more than the read asked for has not put
        // more in the buffer: only the buffer goes to the ring.
        got = std::max(0, std::min(got, kBulkReadSize));
        // Reading goes on during an overflow, but the bytes are dropped, so what the ring holds
        // stays an unbroken run from before the loss.
        if (m_overflow)
            continue;
        ++unproductive;
        if (ok) {
            if (got > 0)
                unproductive = 0;
            if (m_ringMutex.tryLock(m_ringMutexWaitMs)) {
                // A full read of 2048 bytes fits while the ring holds at most 63477: 63477 + 2048
                // + 10 = 65535. With one byte more the whole read is dropped, not cut.
                if (m_ring.GetCount() + got + kOverflowMargin >= kRingSize) {
                    qDebug("UsbToSerial Data thread overflow");
                    m_overflow = true;
                } else if (got > 0) {
                    m_ring.Write(buffer.get(), got);
                }
                m_ringMutex.unlock();
            }
        } else {
            // Clears the endpoint before the next try. Failed reads count as unproductive too, so
            // a lasting failure is retried at the napping pace.
            m_driver.load()->ResetPipe(kDataIn);
        }
        const int wanted = m_wanted;
        if (wanted > 0) {
            bool enough = false;
            if (m_ringMutex.tryLock(m_ringMutexWaitMs)) {
                enough = m_ring.GetCount() >= wanted;
                m_ringMutex.unlock();
            }
            if (enough) {
                QMutexLocker lock(&m_readerMutex);
                // Cleared so that later reads do not wake the reader again for the same request.
                m_wanted = 0;
                m_readerCondition.wakeAll();
            }
        }
    }
    m_running = false;
}
