/*
 * Carries requests to one USB device, over the control pipe or, once EnableTunnel has found the
 * endpoints, as tunnelled exchanges on bulk pipes, and runs the sampling stream beside them. Many
 * methods only pack their arguments for VendorRequestIn or VendorRequestOut, which take the
 * USB-driver lock and then the request mutex. StartStreaming restarts the FIFOs, sends the start
 * request and wakes the stream thread, whose passes move bytes from the stream endpoint into the
 * FIFOs until a stop, an error or a new driver clears m_streaming. ReadStream empties the FIFOs on
 * the caller's thread.
 */
#include "Transports/TrellisDriver.h"
#include "Transports/TrellisOperations.h"

#include "Datasheets/DatasheetManager.h"

#include "Transports/TrellisThread.h"
#include "Transports/TrellisTunnel.h"
#include "Transports/UsbDriver.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// The length field of a USB control request has 16 bits.
constexpr int kMaxRequestLength = 0xFFFF;
constexpr int kInterfaceInfoLength = 63;
constexpr int kChannelStatusLength = 16;
constexpr int kChannelStatusFields = 15;
// Passes the stream thread makes without its wait after a start.
constexpr int kStartSkipCount = 5;
constexpr int kDrainLength = 1000;
constexpr quint32 kBulkCommandStart = 0xDECACAFE;
constexpr quint32 kBulkCommandEnd = 0x0FACE0FF;

// Process-wide counters of the tunnel, shared by every device; atomic, so two
// threads never take the same number at once.
std::atomic<unsigned> s_tunnelInSequence{0};
std::atomic<unsigned> s_tunnelOutSequence{0};

// A null buffer passes only with length 0, the form of a request that carries no data.
bool ValidLength(const void* buffer, int length)
{
    return length >= 0 && length <= kMaxRequestLength && (length == 0 || buffer);
}

// The header of the next tunnelled request; IN and OUT requests count apart.
TrellisTunnel::Request TunnelHeader(bool in, int request, int value, int index, int length)
{
    TrellisTunnel::Request header;
    // The cast wraps the number from 65535 to 0. Unlike the open-request numbers, 0 is handed out
    // here, and it is the first one.
    header.sequence = quint16((in ? s_tunnelInSequence : s_tunnelOutSequence).fetch_add(1));
    header.in = in;
    header.request = request;
    header.value = value;
    header.index = index;
    header.length = length;
    return header;
}

} // namespace

TrellisDriver::TrellisDriver(bool startThread) : TrellisDriver(startThread, Timing()) {}

TrellisDriver::TrellisDriver(bool startThread, const Timing& timing)
    : m_timing(timing), m_streamBuffer(size_t(kStreamReadSize)), m_extended(RequestsIn(), RequestsOut()),
      m_deviceFiles(RequestsIn(), RequestsOut()), m_jtag(RequestsIn(), RequestsOut()),
      m_logger(RequestsIn(), RequestsOut())
{
    // Started last, when the members are built, because the loop uses the flags, the FIFOs and the
    // stream buffer from its first pass.
    if (startThread)
        StartThread();
}

// The function captures this, so whoever holds it must not outlive the driver. The helpers are
// members and the driver cannot be copied, which keeps the pointer good.
TrellisRequestIn TrellisDriver::RequestsIn()
{
    return [this](int request, int value, int index, void* buffer, int length, int* transferred) {
        return VendorRequestIn(request, value, index, buffer, length, transferred);
    };
}

TrellisRequestOut TrellisDriver::RequestsOut()
{
    return [this](int request, int value, int index, const void* data, int length) {
        return VendorRequestOut(request, value, index, data, length);
    };
}

TrellisDriver::~TrellisDriver()
{
    // The thread runs SampleThread on this object, so it must have ended before the members are
    // destroyed.
    StopThread();
}

void TrellisDriver::SetUsbDriver(UsbDriver* driver)
{
    {
        QReadLocker lock(&m_usbLock);
        if (m_usb == driver)
            return;
    }
    // Cleared before the lock is sought, so that the stream thread takes the cancelled read for a
    // detach and not for a read error, and finds no reason to start another.
    m_streaming = false;
    // A stream read may be waiting on the old device: cancel it until the
    // stream thread lets go, so the caller may delete the old driver next.
    while (!m_usbLock.tryLockForWrite(10)) {
        // Reading m_usb without the lock is safe here: only this function
        // writes it, and the readers that hold the lock keep it alive.
        if (UsbDriver* old = m_usb)
            old->AbortPipe(kStreamEndpoint);
    }
    {
        // The endpoints belong to the old device, so they go in the same step as the pointer. A
        // request that waited for the lock then sees the new driver without a tunnel.
        QMutexLocker requestLock(&m_requestMutex);
        m_usb = driver;
        m_tunnelIn = 0;
        m_tunnelOut = 0;
    }
    // Cleared again, since a StartStreaming under way during the wait may have set it once more
    // for the old device.
    m_streaming = false;
    m_usbLock.unlock();
}

UsbDriver* TrellisDriver::GetUsbDriver() const
{
    // The lock covers only the reading of the pointer. The caller must see to it that the driver
    // is not replaced and deleted while the result is in use.
    QReadLocker lock(&m_usbLock);
    return m_usb;
}

// ---- Transport ---------------------------------------------------------------

bool TrellisDriver::VendorRequestIn(int request, int value, int index, void* buffer, int length,
                                    int* transferred)
{
    if (!ValidLength(buffer, length))
        return false;
    QReadLocker usbLock(&m_usbLock);
    if (!m_usb)
        return false;
    QMutexLocker requestLock(&m_requestMutex);
    // An OUT endpoint of 0 means there is no tunnel. It is tested under the request mutex, so
    // EnableTunnel cannot change the pair between this test and the exchange.
    if (m_tunnelOut == 0)
        return m_usb->VendorRequestIn(request, value, index, buffer, length, transferred);
    const TrellisTunnel::Request header = TunnelHeader(true, request, value, index, length);
    return TrellisTunnel::ExchangeIn(*m_usb, m_tunnelOut, m_tunnelIn, header, buffer, transferred);
}

bool TrellisDriver::VendorRequestOut(int request, int value, int index, const void* data, int length)
{
    if (!ValidLength(data, length))
        return false;
    QReadLocker usbLock(&m_usbLock);
    if (!m_usb)
        return false;
    QMutexLocker requestLock(&m_requestMutex);
    if (m_tunnelOut == 0)
        return m_usb->VendorRequestOut(request, value, index, data, length);
    const TrellisTunnel::Request header = TunnelHeader(false, request, value, index, length);
    return TrellisTunnel::ExchangeOut(*m_usb, m_tunnelOut, m_tunnelIn, header, data);
}

bool TrellisDriver::EnableTunnel()
{
    {
        // Dropping the old tunnel first sends the request below down the control pipe, and leaves
        // requests there if a later check fails. This scope must end before that request, because
        // VendorRequestIn takes the same mutex and QMutex is not recursive.
        QReadLocker usbLock(&m_usbLock);
        QMutexLocker requestLock(&m_requestMutex);
        m_tunnelIn = 0;
        m_tunnelOut = 0;
    }
    uchar endpoints[2] = {};
    int received = 0;
    if (!VendorRequestIn(0xF0, 0, 0, endpoints, 2, &received) || received < 2)
        return false;
    // Bit 7 of a USB endpoint address is set for IN, so the order of the two does not matter: 0x02
    // followed by 0x81 gives out = 0x02 and in = 0x81. Two of the same direction cannot make a
    // pair.
    const bool firstIn = (endpoints[0] & 0x80) != 0;
    const bool secondIn = (endpoints[1] & 0x80) != 0;
    if (firstIn == secondIn)
        return false;
    const int in = firstIn ? endpoints[0] : endpoints[1];
    const int out = firstIn ? endpoints[1] : endpoints[0];
    if ((in & 0x0F) == 0 || (out & 0x0F) == 0)
        return false; // endpoint 0 is the control pipe itself
    // Both endpoints are stored under the request mutex, so no request sees one without the other.
    QReadLocker usbLock(&m_usbLock);
    QMutexLocker requestLock(&m_requestMutex);
    m_tunnelIn = in;
    m_tunnelOut = out;
    return true;
}

// A short reply counts as a failure, so callers decode only a full answer.
bool TrellisDriver::ReadExactly(int request, int value, int index, void* buffer, int length)
{
    int received = 0;
    return VendorRequestIn(request, value, index, buffer, length, &received) && received == length;
}

// ---- Identity and status -------------------------------------------------------

bool TrellisDriver::ReadInterfaceInfo(int* id, int* revision, uchar* extra, int extraSize, int* extraCount)
{
    uchar answer[kInterfaceInfoLength] = {};
    int received = 0;
    if (!VendorRequestIn(0xF2, 0, 0, answer, kInterfaceInfoLength, &received) || received < 2)
        return false;
    if (id)
        *id = answer[0];
    if (revision)
        *revision = answer[1];
    // The extra bytes follow the id and the revision. With 10 bytes received and room for 4,
    // min(8, 4) copies 4; without a buffer the count is 0.
    const int count = extra ? std::max(0, std::min(received - 2, extraSize)) : 0;
    if (count > 0)
        std::memcpy(extra, answer + 2, size_t(count));
    if (extraCount)
        *extraCount = count;
    return true;
}

bool TrellisDriver::ReadChannelStatus(int channel, TrellisChannelStatus* status)
{
    uchar answer[kChannelStatusLength] = {};
    int received = 0;
    if (!VendorRequestIn(0xF1, 0, channel, answer, kChannelStatusLength, &received) ||
        received < kChannelStatusFields)
        return false;
    // With a null status the call still tells whether a full answer came.
    if (status) {
        // Signed, so a byte of 0xFF becomes -1.
        status->statusCode = qint8(answer[0]);
        status->flag = answer[1];
        // Four little-endian words at bytes 2, 4, 6 and 8; the single-byte fields go on from byte
        // 10.
        for (int i = 0; i < 4; ++i)
            status->values[i] = qFromLittleEndian<qint16>(answer + 2 + 2 * i);
        status->sensorPresent = answer[10] != 0;
        for (int i = 0; i < 3; ++i)
            status->flags[i] = answer[11 + i];
        status->signedByte = qint8(answer[14]);
    }
    return true;
}

bool TrellisDriver::ReadSensorPresence(quint32* mask)
{
    uchar answer[4] = {};
    int received = 0;
    // One byte is enough, since the array starts as zeros: a one-byte answer of 0x05 gives the
    // mask 5, sensors on channels 0 and 2.
    if (!VendorRequestIn(0xEC, 0, 0, answer, 4, &received) || received <= 0)
        return false;
    if (mask)
        *mask = qFromLittleEndian<quint32>(answer);
    return true;
}

int TrellisDriver::ReadProductId()
{
    uchar answer[2] = {};
    // A 16-bit value lies between 0 and 65535, so -1 cannot be mistaken for one.
    return ReadExactly(0xED, 0, 0, answer, 2) ? qFromLittleEndian<quint16>(answer) : -1;
}

int TrellisDriver::ReadDeviceWord()
{
    uchar answer[2] = {};
    return ReadExactly(0x91, 0, 0, answer, 2) ? qFromLittleEndian<quint16>(answer) : -1;
}

bool TrellisDriver::SendCommand(int request, int value, int index)
{
    // The null buffer passes ValidLength because the length is 0.
    return VendorRequestIn(request, value, index, nullptr, 0, nullptr);
}

// ---- Channels and sensors --------------------------------------------------------

bool TrellisDriver::ReadDatasheetMemory(int channel, void* buffer, int length, int* transferred)
{
    return VendorRequestIn(0x01, 0, channel, buffer, length, transferred);
}

namespace {

constexpr int kMaxSensorId = 0x7000;
constexpr int kMinDatasheetCapacity = 4;
constexpr int kMaxDatasheetBlock = 0x2000;

QString Hex4(int value)
{
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

// The number of bytes the datasheet behind an 8-byte header occupies, or -1
// (and a log line naming the field) when the header cannot be a datasheet's.
int DatasheetTotal(const uchar* header)
{
    const int sensorId = qFromLittleEndian<quint16>(header);
    const int capacity = qFromLittleEndian<quint16>(header + 2);
    const int size = qFromLittleEndian<quint16>(header + 4);
    const int extended = qFromLittleEndian<quint16>(header + 6);
    QString fault;
    // The chain stops at the first bad field, so a header logs one fault at most. A header of 0xFF
    // bytes already fails at the id, 65535 being above 0x7000.
    if (sensorId < 1 || sensorId > kMaxSensorId)
        fault = QStringLiteral("Read invalid sensor id: ") + Hex4(sensorId);
    else if (capacity < kMinDatasheetCapacity || capacity > kMaxDatasheetBlock)
        fault = QStringLiteral("Read invalid maximum datasheet size: ") + Hex4(capacity);
    else if (size > kMaxDatasheetBlock)
        fault = QStringLiteral("Read invalid datasheet size: ") + Hex4(size);
    else if (extended > kMaxDatasheetBlock)
        fault = QStringLiteral("Read invalid extended datasheet size: ") + Hex4(extended);
    if (!fault.isEmpty()) {
        qDebug().noquote() << fault;
        return -1;
    }
    // An extended size below 4 adds nothing: a size of 256 gives 256 with an extended size of 2,
    // and 272 with one of 16. The limits above keep the total at 16384 or less, within the length
    // of one request.
    return size + (extended >= 4 ? extended : 0);
}

// Back to an empty element, so an import that failed half-way leaves nothing
// behind for the next attempt.
void EmptyElement(QDomElement& element)
{
    // QDomElement is a handle to a shared node, so this empties the caller's own element.
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    // Removing an attribute shifts the rest, so taking item 0 until none is left reaches them all,
    // where a rising index would skip some.
    while (element.attributes().count() > 0)
        element.removeAttribute(element.attributes().item(0).nodeName());
}

} // namespace

bool TrellisDriver::ReadSensorDatasheet(int channel, QDomElement& sensor)
{
    // A null element has no node to import into, so it is refused before the device is asked.
    if (sensor.isNull())
        return false;
    int total = -1;
    // A failed read and a rejected header both leave the total negative and use up one attempt.
    // The first accepted header ends the loop, even with a total of 0.
    for (int attempt = 0; attempt < kDatasheetAttempts && total < 0; ++attempt) {
        uchar header[kDatasheetHeaderSize] = {};
        int received = 0;
        if (!ReadDatasheetMemory(channel, header, kDatasheetHeaderSize, &received) ||
            received < kDatasheetHeaderSize) {
            qDebug().noquote() << QStringLiteral("Failed to read the sensor id and data sheet size.");
            continue;
        }
        total = DatasheetTotal(header);
    }
    if (total < 0)
        return false;
    QByteArray datasheet(total, '\0');
    for (int attempt = 0; attempt < kDatasheetAttempts; ++attempt) {
        int received = 0;
        // The import needs the whole datasheet, so a short read costs an attempt like a failed
        // one.
        if (!ReadDatasheetMemory(channel, datasheet.data(), total, &received) || received != total) {
            qDebug().noquote() << QStringLiteral("Failed to read the sensor data sheet.");
            continue;
        }
        // Cleared before each import, or the remains of a failed one would mix with the next.
        EmptyElement(sensor);
        // The sensor's own names stay beside their tags: a sensor the
        // installed set does not know shows them where no tag resolves.
        if (DatasheetManager::ImportRawDS(QString(), datasheet, sensor, DatasheetManager::RawNames::Keep))
            return true;
        qDebug().noquote() << QStringLiteral("Failed to parse the sensor data sheet.");
    }
    // Reached also when no read succeeded. A false result after an accepted header therefore
    // leaves the element empty, while the two earlier returns leave it as it was.
    EmptyElement(sensor);
    return false;
}

bool TrellisDriver::WriteChannelBlock(int channel, const void* data, int length, quint16 first,
                                      quint16 second)
{
    // Checked before the copy and not only in the request, because QByteArray takes a negative
    // length to mean zero-terminated text.
    if (!ValidLength(data, length))
        return false;
    QByteArray block(static_cast<const char*>(data), length);
    // The words overwrite bytes 0 to 5 of the copy, hence the need for more than 5 bytes; the
    // caller's data stays as it is. The length counts these six bytes too, so a block of 100 bytes
    // carries 100 at byte 4.
    if (length > 5 && first != 0 && second != 0) {
        qToLittleEndian<quint16>(first, block.data());
        qToLittleEndian<quint16>(second, block.data() + 2);
        qToLittleEndian<quint16>(quint16(length), block.data() + 4);
    }
    return VendorRequestOut(0x02, 0, channel, block.constData(), length);
}

bool TrellisDriver::ReadChannelSample(int channel, void* buffer, int length, int* transferred)
{
    return VendorRequestIn(0x21, 0, channel, buffer, length, transferred);
}

bool TrellisDriver::ReadSensorCalMemory(int channel, int page, void* buffer, int length, int* transferred)
{
    return VendorRequestIn(0xC3, page, channel, buffer, length, transferred);
}

bool TrellisDriver::WriteSensorCalMemory(int channel, int page, const void* data, int length)
{
    return VendorRequestOut(0xC3, page, channel, data, length);
}

bool TrellisDriver::ReadSpiData(int channel, int command, int secondByte, int subAddress, void* buffer,
                                int length, int* transferred)
{
    // Two bytes share each 16-bit field, the first in the low half: command 0x12 with second byte
    // 0x34 makes 0x3412. The masks keep a larger argument from spilling into its neighbour.
    return VendorRequestIn(0xC6, (command & 0xFF) | ((secondByte & 0xFF) << 8),
                           (channel & 0xFF) | ((subAddress & 0xFF) << 8), buffer, length, transferred);
}

bool TrellisDriver::WriteSpiData(int channel, int command, int secondByte, int subAddress, const void* data,
                                 int length)
{
    return VendorRequestOut(0xC6, (command & 0xFF) | ((secondByte & 0xFF) << 8),
                            (channel & 0xFF) | ((subAddress & 0xFF) << 8), data, length);
}

bool TrellisDriver::SetSamplePeriod(int channel, int period, int recordSize, int flag4, int flag5,
                                    int periodInMs, int flag7)
{
    uchar block[8];
    // The field has 16 bits, so a period above 65535 µs has to be given in milliseconds, 100000 µs
    // as 100 with periodInMs set.
    qToLittleEndian<quint16>(quint16(period), block);
    qToLittleEndian<quint16>(quint16(recordSize), block + 2);
    block[4] = uchar(flag4);
    block[5] = uchar(flag5);
    block[6] = uchar(periodInMs);
    block[7] = uchar(flag7);
    return VendorRequestOut(0x81, 0, channel, block, 8);
}

// ---- Sensor, file and identity operations (TrellisOperations) ---------------------------

int TrellisDriver::ReadStableSensorId(int channel)
{
    // An operations object is built for the one call, here and in the methods below. The request
    // mutex covers single requests, so those of other threads may fall between the steps of an
    // operation.
    return TrellisOperations(*this).ReadStableSensorId(channel);
}

bool TrellisDriver::ReadSensorText(int channel, QString& text)
{
    return TrellisOperations(*this).ReadSensorText(channel, text);
}

bool TrellisDriver::IsSensorPresent(int channel, int* flag)
{
    return TrellisOperations(*this).IsSensorPresent(channel, flag);
}

bool TrellisDriver::ReadDeviceFileInfo(int entry, quint32* fourth, quint32* third, quint32* first,
                                       quint32* second, QString* name, bool flagA, bool flagB)
{
    return TrellisOperations(*this).ReadDeviceFileInfo(entry, fourth, third, first, second, name, flagA,
                                                       flagB);
}

bool TrellisDriver::CheckNewFileSave(bool deleteFile)
{
    return TrellisOperations(*this).CheckNewFileSave(deleteFile);
}

bool TrellisDriver::SetNewInterfaceID(int id)
{
    return TrellisOperations(*this).SetNewInterfaceID(id);
}

bool TrellisDriver::IsExternalMemoryBlank(bool* blank)
{
    return TrellisOperations(*this).IsExternalMemoryBlank(blank);
}

bool TrellisDriver::EraseExternalMemory()
{
    // Every outcome but kErased comes back as false; a caller that must tell them apart uses
    // TrellisOperations itself.
    return TrellisOperations(*this).EraseExternalMemory() == TrellisOperations::kErased;
}

// ---- Memories and programmable logic ----------------------------------------------------

bool TrellisDriver::WriteMemory(quint32 address, const void* data, int length)
{
    // The address is split over the two 16-bit fields, low half first: 0x00017F92 gives the value
    // 0x7F92 and the index 1.
    return VendorRequestOut(0xA0, int(address & 0xFFFF), int(address >> 16), data, length);
}

bool TrellisDriver::ReadMemory(quint32 address, void* buffer, int length, int* transferred)
{
    return VendorRequestIn(0xA0, int(address & 0xFFFF), int(address >> 16), buffer, length, transferred);
}

bool TrellisDriver::HoldBridgeReset(bool hold)
{
    const uchar byte = hold ? 1 : 0;
    return WriteMemory(UsbDriver::kBridgeResetRegister, &byte, 1);
}

bool TrellisDriver::CheckProgramResult()
{
    uchar answer = 0;
    // False stands for a failed request as well as for an answer of 0.
    return ReadExactly(0xA1, 0, 0, &answer, 1) && answer != 0;
}

bool TrellisDriver::WriteProgrammerBlock(const void* data, int length)
{
    return VendorRequestOut(0xF8, 0, 0, data, length);
}

bool TrellisDriver::ReadProgrammerBlock(void* buffer, int length, int* transferred)
{
    return VendorRequestIn(0xF7, 0, 0, buffer, length, transferred);
}

// ---- Extended requests ------------------------------------------------------------------

bool TrellisDriver::SendBulkCommand(const void* data, int length, quint16 first, quint16 second)
{
    if (!ValidLength(data, length))
        return false;
    uchar start[8];
    qToLittleEndian<quint32>(kBulkCommandStart, start);
    qToLittleEndian<quint32>(0, start + 4);
    uchar end[8];
    qToLittleEndian<quint32>(kBulkCommandEnd, end);
    // The two arguments travel behind the end marker; the start marker is followed by four zero
    // bytes instead.
    qToLittleEndian<quint16>(first, end + 4);
    qToLittleEndian<quint16>(second, end + 6);
    QReadLocker usbLock(&m_usbLock);
    if (!m_usb)
        return false;
    // Held over the three writes, so that no other request falls between the block and its
    // markers.
    QMutexLocker requestLock(&m_requestMutex);
    int moved = 0;
    m_usb->BulkWriteRequest(kBulkCommandEndpoint, start, 8, &moved);
    m_usb->BulkWriteRequest(kBulkCommandEndpoint, data, length, &moved);
    return m_usb->BulkWriteRequest(kBulkCommandEndpoint, end, 8, &moved);
}

// ---- Stream -------------------------------------------------------------------------------

bool TrellisDriver::StartThread()
{
    // A running thread is left alone, so a second call does no harm. One that has ended is started
    // again with the same object.
    if (m_thread && m_thread->isRunning())
        return true;
    // Cleared before the start, because SampleThread leaves its loop at once when it finds the
    // flag set.
    m_stop = false;
    if (!m_thread)
        m_thread = std::make_unique<TrellisThread>(*this);
    m_thread->start(QThread::HighPriority);
    return true;
}

void TrellisDriver::StopThread()
{
    if (!m_thread)
        return;
    // Set before the wake, so that the woken loop sees it and leaves instead of polling again.
    m_stop = true;
    Wake();
    // The thread may wait on a stream read: cancel it until the thread ends.
    // Past the time limit it is waited for still, since it uses this object.
    QDeadlineTimer deadline(m_timing.stopWaitMs);
    bool warned = false;
    while (!m_thread->wait(10)) {
        {
            // A read lock is enough and can be shared with the stream thread, which holds one
            // while its read waits. The abort is repeated after every 10 ms wait, since a single
            // one could come just before the thread enters its read.
            QReadLocker lock(&m_usbLock);
            if (m_usb)
                m_usb->AbortPipe(kStreamEndpoint);
        }
        if (!warned && deadline.hasExpired()) {
            qWarning() << "Trellis stream thread does not stop";
            warned = true;
        }
    }
}

bool TrellisDriver::IsThreadRunning() const
{
    return m_thread && m_thread->isRunning();
}

void TrellisDriver::SetFifoCount(int count)
{
    m_fifos.SetCount(count);
}

int TrellisDriver::GetFifoCount() const
{
    return m_fifos.GetCount();
}

bool TrellisDriver::StartStreaming(const QVector<qint16>& rateCodes)
{
    if (!m_fifos.Restart())
        return false;
    const int fifoCount = m_fifos.GetCount();
    // A channel beyond the end of the list counts as off: with 4 FIFOs and the codes 3 and -1,
    // only channel 0 samples.
    const auto codeOf = [&rateCodes](int channel) {
        return channel < rateCodes.size() ? rateCodes[channel] : -1;
    };
    bool anyOn = false;
    for (int i = 0; i < fifoCount; ++i)
        anyOn = anyOn || codeOf(i) != -1;
    // Nothing to sample counts as success. No request is sent and m_streaming stays as it was, but
    // the FIFOs have been restarted already.
    if (!anyOn)
        return true;

    // Cleared before streaming begins, because QueueStreamBytes drops its bytes while an error
    // stands.
    m_streamError = StreamOk;
    ResetStreamPipe();
    bool ok = false;
    if (fifoCount < 2) {
        // With one FIFO the code itself goes in the value field, without data. It cannot be -1
        // here, since the check above has returned in that case.
        ok = VendorRequestOut(0x82, quint16(codeOf(0)), 0, nullptr, 0);
    } else {
        std::vector<uchar> block(size_t(fifoCount) * 2);
        // Two bytes per FIFO in channel order; a channel that stays off is sent as 0xFFFF.
        for (int i = 0; i < fifoCount; ++i)
            qToLittleEndian<qint16>(codeOf(i), block.data() + 2 * i);
        ok = VendorRequestOut(0x82, 0, 0, block.data(), int(block.size()));
    }
    if (ok) {
        // A stop request the stream thread has not yet taken up would end the new stream on its
        // next pass, so it is cleared before m_streaming is set.
        m_reset = false;
        m_streaming = true;
        // The next five passes go without their wait, so reading begins at once.
        m_skipCount = kStartSkipCount;
        Wake();
    }
    return ok;
}

bool TrellisDriver::StopStreaming(int indexValue, int parameter)
{
    m_skipCount = 0;
    // Only asks for the stop: PollStreamOnce turns this flag into a cleared m_streaming on its
    // next pass, so IsStreaming may stay true for a moment after this call.
    m_reset = true;
    Wake();
    const uchar payload = 0;
    // The mask keeps the low 11 bits, so a parameter of 0x812 goes out as 0x012.
    const bool ok = VendorRequestOut(0x83, parameter & 0x7FF, indexValue, m_stopPayload ? &payload : nullptr,
                                     m_stopPayload ? 1 : 0);
    if (m_drainAfterStop) {
        // Two reads of up to 1000 bytes take what still waits on the endpoint. The bytes are
        // thrown away and do not reach the FIFOs, and the outcome of the reads does not change the
        // result.
        uchar scratch[kDrainLength];
        int received = 0;
        ReadStreamRaw(scratch, kDrainLength, &received);
        ReadStreamRaw(scratch, kDrainLength, &received);
    }
    return ok;
}

bool TrellisDriver::ConfigureStopOptions()
{
    // Both options are cleared first, so nothing set for an earlier device carries over to one
    // that needs neither.
    m_stopPayload = false;
    m_drainAfterStop = false;
    UsbDriver* usb = GetUsbDriver();
    if (usb && usb->GetProductId() == 8) {
        m_stopPayload = true;
        int id = 0;
        int revision = 0;
        // Id and revision are compared as one number: id 0 with revision 1 gives 1 and does not
        // drain, while revision 2, or id 1 with revision 0 (256), does.
        if (ReadInterfaceInfo(&id, &revision) && id * 256 + revision > 1)
            m_drainAfterStop = true;
    }
    return true;
}

bool TrellisDriver::ReadStream(int channel, void* buffer, int length, int granule, int* transferred)
{
    // A negative result means the channel cannot be served; the caller then gets a count of 0 and
    // false.
    const int moved = m_fifos.Take(channel, buffer, length, granule);
    if (transferred)
        *transferred = std::max(moved, 0);
    if (moved < 0)
        return false;
    // True with 0 bytes means that the stream runs but the FIFO had nothing to give. Bytes left
    // after the end are still handed out before the first false.
    return moved > 0 || m_streaming;
}

bool TrellisDriver::ResetStreamPipe()
{
    QReadLocker lock(&m_usbLock);
    return m_usb && m_usb->ResetPipe(kStreamEndpoint);
}

bool TrellisDriver::ReadStreamRaw(void* buffer, int length, int* transferred)
{
    // The request mutex is not taken, so a stream read that waits does not hold up the requests of
    // other threads.
    QReadLocker lock(&m_usbLock);
    return m_usb && m_usb->BulkReadRequest(kStreamEndpoint, buffer, length, transferred);
}

void TrellisDriver::QueueStreamBytes(const uchar* bytes, int count)
{
    // Bytes that come after the stream has ended are dropped. An error stands until the next
    // StartStreaming clears it.
    if (!bytes || count <= 0 || !m_streaming || m_streamError != StreamOk)
        return;
    const int error = m_fifos.QueueStreamBytes(bytes, count);
    if (error != StreamOk)
        EndStream(error);
}

void TrellisDriver::EndStream(int error)
{
    // The error is stored first, so a thread that sees the stream ended by it also finds the
    // cause.
    m_streamError = error;
    m_streaming = false;
}

void TrellisDriver::Wake()
{
    QMutexLocker lock(&m_wakeMutex);
    // Remembers a wake that comes while the thread is not waiting. Without it the wake would be
    // lost, and a new stream could sit out the idle wait, 5 seconds by default.
    m_wakePending = true;
    m_wakeCondition.wakeAll();
}

void TrellisDriver::SampleThread()
{
    while (!m_stop) {
        int skip = m_skipCount.load();
        bool skipped = false;
        // Takes one off the count. A failed exchange reloads skip, so when StopStreaming sets 0 in
        // between, the loop ends and the count does not fall below 0.
        while (skip > 0 && !skipped)
            skipped = m_skipCount.compare_exchange_weak(skip, skip - 1);
        if (!skipped) {
            QMutexLocker lock(&m_wakeMutex);
            // Waits once and not in a loop, because an early wake only costs one extra pass. The
            // flags are tested under the mutex that Wake takes, so a wake cannot slip in between
            // the test and the wait.
            if (!m_wakePending && !m_stop)
                m_wakeCondition.wait(&m_wakeMutex,
                                     ulong(m_streaming ? m_timing.streamingWaitMs : m_timing.idleWaitMs));
            m_wakePending = false;
        }
        if (m_stop)
            break;
        PollStreamOnce();
    }
}

void TrellisDriver::PollStreamOnce()
{
    // The exchange takes a stop request exactly once. It comes before the lock and the test below,
    // so no further read starts after a stop.
    if (m_reset.exchange(false))
        m_streaming = false;
    // Held for the whole read, so the driver cannot be replaced and deleted beneath it;
    // SetUsbDriver has to cancel the read to get past.
    QReadLocker usbLock(&m_usbLock);
    if (!m_usb || !m_streaming)
        return;
    int received = 0;
    if (!m_usb->BulkReadRequest(kStreamEndpoint, m_streamBuffer.data(), kStreamReadSize, &received)) {
        if (!m_streaming || m_stop)
            return; // detached or stopping while the read waited
        qDebug() << "Trellis stream read error";
        TrellisChannelStatus status;
        // Status code 2 tells an overflow in the device from a plain read error; if the status
        // cannot be read, it counts as a read error. The request takes m_usbLock a second time on
        // this thread, which works only because the lock is recursive.
        const bool overflow =
            ReadChannelStatus(m_fifos.GetCurrentChannel(), &status) && status.statusCode == 2;
        EndStream(overflow ? StreamHardwareOverflow : StreamReadError);
        m_usb->ResetPipe(kStreamEndpoint);
        return;
    }
    // Keeps the count within the buffer, whatever the USB driver reported. A negative count
    // becomes 0, which QueueStreamBytes ignores.
    received = std::max(0, std::min(received, kStreamReadSize));
    QueueStreamBytes(m_streamBuffer.data(), received);
}

// ---- Firmware writing -----------------------------------------------------------------------

bool TrellisDriver::SetUsbCpuReset(bool hold)
{
    return HoldBridgeReset(hold);
}

bool TrellisDriver::CheckPsocImage()
{
    return CheckProgramResult();
}

bool TrellisDriver::WritePsocRow(int arrayId, int row, int count, const void* bytes)
{
    // The array id and the row become the two 16-bit words of the end marker, so the device gets
    // them after the row bytes.
    return SendBulkCommand(bytes, count, quint16(arrayId), quint16(row));
}

bool TrellisDriver::DisplayText(int position, const char* text, int length)
{
    if (!text)
        return false;
    // A length of 0 or less takes the text up to its terminating zero. A positive length is used
    // as given, so the text must hold that many bytes.
    const int size = length > 0 ? length : int(std::strlen(text));
    return ShowDisplayText(position, QByteArray(text, size));
}

bool TrellisDriver::EraseExtMemorySector(quint32 address)
{
    return EraseExtMemoryAt(address);
}

bool TrellisDriver::ProgramFlashFromRam(quint32 destination, quint32 source, quint32 length)
{
    // This and the next two calls differ only in the sub-command, which selects the chip; the data
    // must already be in the device's RAM at source.
    return WriteProgrammingParameters(0x11, destination, source, length);
}

bool TrellisDriver::ProgramFpgaFromRam(quint32 destination, quint32 source, quint32 length)
{
    return WriteProgrammingParameters(0x17, destination, source, length);
}

bool TrellisDriver::ProgramMsp430FromRam(quint32 destination, quint32 source, quint32 length)
{
    return WriteProgrammingParameters(0x1B, destination, source, length);
}

bool TrellisDriver::WriteConfigEeprom(const void* bytes, int offset, int count)
{
    // The offset travels as the request's value and comes first there, unlike in this call. Longer
    // data than the 32 bytes allowed has to be split by the caller.
    return WriteSpiBusChip(offset, bytes, count);
}

bool TrellisDriver::ReadConfigEeprom(void* buffer, int offset, int count, int* received)
{
    return ReadSpiBusChip(offset, buffer, count, received);
}

// ---- Firmware upgrade of a whole device ---------------------------------------
