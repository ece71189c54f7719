/*
 * Turns command blocks into USB vendor requests and moves samples from the bulk endpoint through a
 * ring to the reader. A start command prepares the ring, pipe and flags, and sets m_streaming once
 * the device accepts; a stop command raises m_reset, which the stream thread turns into a cleared
 * m_streaming. The thread also ends streaming itself on a read error or a nearly full ring, and
 * leaves a flag that stays set until the next start command. Wake cuts the thread's waits short
 * whenever its state changes.
 */
#include "Transports/GraniteUSBDriver.h"

#include "Transports/GraniteThread.h"
#include "Transports/UsbDriver.h"

#include <QMutexLocker>
#include <QReadLocker>

#include <algorithm>
#include <vector>

GraniteUSBDriver::GraniteUSBDriver(bool startThread) : GraniteUSBDriver(startThread, Timing()) {}

GraniteUSBDriver::GraniteUSBDriver(bool startThread, const Timing& timing)
    : m_timing(timing), m_usb(&UsbDriver::NullUsbDriver())
{
    // Started in the constructor body, when the locks, flags and ring that the thread uses are
    // already initialized.
    if (startThread)
        StartThread();
}

GraniteUSBDriver::~GraniteUSBDriver()
{
    StopThread();
}

void GraniteUSBDriver::SetUsbDriver(UsbDriver* driver)
{
    UsbDriver* next = driver ? driver : &UsbDriver::NullUsbDriver();
    // The stream thread holds the read lock during a bulk read, so the write lock may not come by
    // itself. Every 10 ms without it, the pending read is aborted to make the thread let go.
    while (!m_usbLock.tryLockForWrite(10)) {
        if (UsbDriver* old = m_usb)
            old->AbortPipe(kStreamEndpoint);
    }
    m_usb = next;
    m_usbLock.unlock();
}

UsbDriver* GraniteUSBDriver::GetUsbDriver() const
{
    QReadLocker lock(&m_usbLock);
    return m_usb;
}

bool GraniteUSBDriver::SendGraniteRequest(const uchar command[kBlockSize], bool isWrite, void* data,
                                          int length, int* transferred, int timeoutMs)
{
    Q_UNUSED(timeoutMs);
    if (transferred)
        *transferred = 0;
    // The length field of a USB control transfer has 16 bits, hence the limit of 0xFFFF.
    if (!command || length < 0 || length > 0xFFFF || (length > 0 && !data))
        return false;
    const int request = command[0];
    // The 1000 Hz block 0D 00 0F 42 40 00 gives value 0x0F00 and index 0x4042.
    const int value = command[1] + command[2] * 256;
    const int index = command[3] + command[4] * 256;
    if (!isWrite && data && length > 0) {
        // Samples are taken from the ring without asking the device; with byte 1 nonzero the
        // request goes to the device instead.
        if (request == kCommandStreamData && command[1] == 0)
            return ReadStreamData(data, length, transferred);
        QReadLocker lock(&m_usbLock);
        return m_usb->VendorRequestIn(request, value, index, data, length, transferred);
    }
    const void* out = isWrite ? data : nullptr;
    const int outLength = isWrite ? length : 0;
    if (request == kCommandStart) {
        {
            // Old samples go before the device starts sending new ones. The scope frees the ring
            // mutex before the USB lock is taken, which keeps the lock order.
            QMutexLocker lock(&m_ringMutex);
            m_ring.Clear();
        }
        ResetStreamPipe();
        m_overflow = false;
        m_readError = false;
        bool ok = false;
        {
            QReadLocker lock(&m_usbLock);
            ok = m_usb->VendorRequestOut(request, value, index, out, outLength);
        }
        // If the device refuses the start, m_streaming keeps its value, but the ring and the error
        // flags are already cleared.
        if (ok) {
            m_streaming = true;
            m_reset = false;
            Wake();
        }
        return ok;
    }
    if (request == kCommandStop) {
        // Only a request: m_streaming stays true until the thread takes it up, so ReadStreamData
        // may return true a little longer.
        m_reset = true;
        Wake();
    }
    QReadLocker lock(&m_usbLock);
    return m_usb->VendorRequestOut(request, value, index, out, outLength);
}

bool GraniteUSBDriver::ReadStreamData(void* buffer, int length, int* transferred)
{
    int moved = 0;
    {
        QMutexLocker lock(&m_ringMutex);
        if (buffer && length > 0)
            m_ring.Read(buffer, length, &moved);
    }
    if (transferred)
        *transferred = moved;
    // Once the stream has ended, the result stays true while bytes remain, so a caller can drain
    // the ring until it gets false.
    return moved > 0 || m_streaming;
}

int GraniteUSBDriver::AvailableStreamBytes() const
{
    QMutexLocker lock(&m_ringMutex);
    return m_ring.GetCount();
}

bool GraniteUSBDriver::StartThread()
{
    if (IsThreadRunning())
        return true;
    // Left set by an earlier StopThread, this flag would end the new loop at once.
    m_stop = false;
    if (!m_thread)
        m_thread = std::make_unique<GraniteThread>(*this);
    m_thread->start(QThread::HighPriority);
    return true;
}

void GraniteUSBDriver::StopThread()
{
    if (!m_thread)
        return;
    m_stop = true;
    Wake();
    // A thread stuck in a bulk read does not see m_stop. After the first time-out the pipe is
    // aborted every 10 ms until the thread ends, with no upper limit, so on return the thread is
    // no longer using the driver.
    if (!m_thread->wait(ulong(m_timing.threadStopWaitMs))) {
        qWarning("Granite stream thread does not stop");
        while (!m_thread->wait(10)) {
            QReadLocker lock(&m_usbLock);
            m_usb->AbortPipe(kStreamEndpoint);
        }
    }
}

bool GraniteUSBDriver::IsThreadRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool GraniteUSBDriver::ReadStreamRaw(void* buffer, int length, int* transferred)
{
    QReadLocker lock(&m_usbLock);
    return m_usb->BulkReadRequest(kStreamEndpoint, buffer, length, transferred);
}

bool GraniteUSBDriver::ResetStreamPipe()
{
    QReadLocker lock(&m_usbLock);
    return m_usb->ResetPipe(kStreamEndpoint);
}

void GraniteUSBDriver::Wake()
{
    QMutexLocker lock(&m_wakeMutex);
    // Remembers a wake that comes while the thread is not waiting; the condition alone would lose
    // it, and an idle thread would sleep its full time.
    m_wakePending = true;
    m_wakeCondition.wakeAll();
}

void GraniteUSBDriver::StreamThread()
{
    std::vector<uchar> buffer(static_cast<size_t>(kReadSize));
    while (!m_stop) {
        {
            QMutexLocker lock(&m_wakeMutex);
            if (!m_wakePending && !m_stop)
                m_wakeCondition.wait(&m_wakeMutex,
                                     ulong(m_streaming ? m_timing.pollMs : m_timing.idleWaitMs));
            m_wakePending = false;
        }
        if (m_stop)
            break;
        // Reads and clears the request in one step, so a stop raised at that moment is not wiped
        // out unseen.
        if (m_reset.exchange(false)) {
            m_streaming = false;
            continue;
        }
        if (!m_streaming)
            continue;
        int received = 0;
        // Held to the end of this pass and released before the next wait, which gives SetUsbDriver
        // its chance to swap the device.
        QReadLocker usbLock(&m_usbLock);
        if (!m_usb->BulkReadRequest(kStreamEndpoint, buffer.data(), kReadSize, &received)) {
            // During shutdown a failed read can come from the abort in StopThread, so it is not
            // recorded as an error.
            if (m_stop)
                break;
            m_streaming = false;
            m_readError = true;
            m_usb->ResetPipe(kStreamEndpoint);
            continue;
        }
        // Keeps a count outside the buffer's size from making the ring write read beyond it.
        received = std::max(0, std::min(received, kReadSize));
        if (received == 0)
            continue;
        QMutexLocker lock(&m_ringMutex);
        // With a full read of 2048 bytes, this trips from 262144 - 20 - 2048 = 260076 bytes on.
        // The margin guarantees that the 15 marker bytes still fit.
        if (qint64(m_ring.GetCount()) + kRingMargin + received >= kRingSize) {
            m_streaming = false;
            m_overflow = true;
            const std::vector<uchar> marker(static_cast<size_t>(kOverflowMarkerLength), kOverflowMarker);
            m_ring.Write(marker.data(), kOverflowMarkerLength);
        } else {
            m_ring.Write(buffer.data(), received);
        }
    }
}
