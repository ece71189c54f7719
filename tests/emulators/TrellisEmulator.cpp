/*
 * Stands in for a USB device behind the UsbDriver interface: control requests, the same requests
 * tunnelled through a pair of bulk endpoints, and a stream of sensor records. Direct and tunnelled
 * requests meet in DispatchLocked, where a registered handler may answer before the built-in
 * replies do. Request 0x81 sets up a channel and 0x82 starts the stream, but records are made only
 * when BulkReadRequest asks for them, from the emulated time. State is guarded by m_mutex; methods
 * ending in Locked expect the caller to hold it, and m_changed wakes a blocked stream read to look
 * again.
 */
#include "emulators/TrellisEmulator.h"

#include "emulators/DetachedCopy.h"

#include "Transports/TrellisTunnel.h"
#include "Transports/UsbTransportConfig.h"

#include "emulators/EmulatedBytes.h"
#include <QMutexLocker>

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The largest payload that the 16-bit length in a stream block's header can state.
constexpr int kMaxBlock = 0xFFFF;

// The value gives the low half and the index the high half: value 0x1234 with index 0x0001 is
// address 0x00011234.
quint32 Address(const EmulatedRequest& request)
{
    return quint32(request.value & 0xFFFF) | (quint32(request.index & 0xFFFF) << 16);
}

} // namespace

// Builds a header of four 16-bit words (sensor id, maximum size, datasheet size, zero) with the
// datasheet right behind it. The stored size is the real length of the datasheet, whatever maximum
// is given.
QByteArray EmulatedSensor::MakeMemory(int sensorId, const QByteArray& datasheet, int maximumSize)
{
    QByteArray memory = EmulatedBytes::Word16(sensorId) + EmulatedBytes::Word16(maximumSize) +
                        EmulatedBytes::Word16(int(datasheet.size())) + EmulatedBytes::Word16(0);
    return memory + datasheet;
}

TrellisEmulator::TrellisEmulator(int productId, int channelCount)
    : m_vendorId(UsbTransportConfig::GetMakerVendorId()), m_productId(productId),
      m_reportedProductId(productId), m_deviceName(QStringLiteral("Emulated Trellis")),
      m_channels(std::max(channelCount, 0))
{
}

TrellisEmulator::~TrellisEmulator() = default;

// ---- Set-up -------------------------------------------------------------------

void TrellisEmulator::SetVendorId(int vendorId)
{
    QMutexLocker lock(&m_mutex);
    m_vendorId = vendorId;
}

// Resets the reported id as well, so a differing id from SetReportedProductId has to be set after
// this call.
void TrellisEmulator::SetProductId(int productId)
{
    QMutexLocker lock(&m_mutex);
    m_productId = productId;
    m_reportedProductId = productId;
}

// Changes what request 0xED answers but not GetProductId, so the two can disagree.
void TrellisEmulator::SetReportedProductId(int productId)
{
    QMutexLocker lock(&m_mutex);
    m_reportedProductId = productId;
}

void TrellisEmulator::SetDeviceName(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_deviceName = name;
}

void TrellisEmulator::SetInterfaceInfo(int id, int revision, const QByteArray& extra)
{
    QMutexLocker lock(&m_mutex);
    m_interfaceId = id;
    m_revision = revision;
    m_interfaceExtra = extra;
}

void TrellisEmulator::SetTunnelEndpoints(int first, int second)
{
    QMutexLocker lock(&m_mutex);
    m_tunnelAnswer = QByteArray(1, char(first)) + QByteArray(1, char(second));
    // Bit 0x80 marks an IN endpoint, so the pair may come in either order: (0x81, 0x02) and (0x02,
    // 0x81) both give IN 0x81 and OUT 0x02. Two endpoints of the same direction switch the tunnel
    // off with zeros, while request 0xF0 still answers the bytes as given.
    const bool firstIn = (first & 0x80) != 0;
    const bool secondIn = (second & 0x80) != 0;
    m_tunnelIn = firstIn == secondIn ? 0 : (firstIn ? first : second);
    m_tunnelOut = firstIn == secondIn ? 0 : (firstIn ? second : first);
}

// An empty handler removes the entry. Handlers run with m_mutex held, so they must not call this
// object's public methods, which would lock it again.
void TrellisEmulator::SetRequestHandler(int request, RequestHandler handler)
{
    QMutexLocker lock(&m_mutex);
    if (handler)
        m_handlers[request] = std::move(handler);
    else
        m_handlers.remove(request);
}

// Gives an empty function when none is set. SetRequestHandler takes that as a removal, so a saved
// result can be put back as it is.
TrellisEmulator::RequestHandler TrellisEmulator::GetRequestHandler(int request) const
{
    QMutexLocker lock(&m_mutex);
    return m_handlers.value(request);
}

// The handler runs under m_mutex, after the bytes are recorded; when it returns false the transfer
// fails and does not reach the tunnel.
void TrellisEmulator::SetBulkWriteHandler(int endpoint, BulkWriteHandler handler)
{
    QMutexLocker lock(&m_mutex);
    if (handler)
        m_bulkHandlers[endpoint] = std::move(handler);
    else
        m_bulkHandlers.remove(endpoint);
}

void TrellisEmulator::AttachSensor(int channel, const EmulatedSensor& sensor)
{
    QMutexLocker lock(&m_mutex);
    if (channel < 0 || channel >= m_channels.size())
        return;
    m_channels[channel].present = true;
    m_channels[channel].sensor = sensor;
}

// Period, record size and status code belong to the channel and stay, so a sensor attached later
// streams with the earlier set-up.
void TrellisEmulator::DetachSensor(int channel)
{
    QMutexLocker lock(&m_mutex);
    if (channel >= 0 && channel < m_channels.size()) {
        m_channels[channel].present = false;
        m_channels[channel].sensor = EmulatedSensor();
    }
}

void TrellisEmulator::SetChannelStatusCode(int channel, int code)
{
    QMutexLocker lock(&m_mutex);
    if (channel >= 0 && channel < m_channels.size())
        m_channels[channel].statusCode = code;
}

double TrellisEmulator::GetSamplePeriod(int channel) const
{
    QMutexLocker lock(&m_mutex);
    return channel >= 0 && channel < m_channels.size() ? PeriodLocked(m_channels[channel]) : 0.0;
}

int TrellisEmulator::GetRecordSize(int channel) const
{
    QMutexLocker lock(&m_mutex);
    return channel >= 0 && channel < m_channels.size() ? m_channels[channel].recordSize : 0;
}

// Free-running makes records as fast as they are read, without regard to time.
void TrellisEmulator::SetFreeRunning(bool freeRunning)
{
    QMutexLocker lock(&m_mutex);
    m_freeRunning = freeRunning;
    m_changed.wakeAll();
}

void TrellisEmulator::AdvanceTime(double seconds)
{
    QMutexLocker lock(&m_mutex);
    // Negative steps count as zero, so time does not run backwards.
    m_time += std::max(seconds, 0.0);
    m_changed.wakeAll();
}

// The function is called with m_mutex held, so it must not call back into this object. Passing an
// empty one stops following and leaves the time at the last value taken over.
void TrellisEmulator::FollowClock(std::function<double()> seconds)
{
    QMutexLocker lock(&m_mutex);
    m_clockSource = std::move(seconds);
    SyncClockLocked();
    m_changed.wakeAll();
}

void TrellisEmulator::SyncClockLocked()
{
    // The larger value wins: with m_time at 5 s and the clock at 3 s, time stays at 5 s until the
    // clock passes it. This keeps record times in order after AdvanceTime has run ahead.
    if (m_clockSource)
        m_time = std::max(m_time, m_clockSource());
}

double TrellisEmulator::GetTime() const
{
    QMutexLocker lock(&m_mutex);
    // Computes the same maximum as SyncClockLocked without storing it, since this method is const.
    return m_clockSource ? std::max(m_time, m_clockSource()) : m_time;
}

// Counts per channel and per start: with 100, each channel sends records 0 to 99 and then falls
// silent. A negative value means no limit.
void TrellisEmulator::SetSampleLimit(qint64 records)
{
    QMutexLocker lock(&m_mutex);
    m_sampleLimit = records;
}

// Each stream read that delivers bytes uses up one entry; once the list is empty, the maximum read
// size applies.
void TrellisEmulator::SetReadSizes(const QVector<int>& sizes)
{
    QMutexLocker lock(&m_mutex);
    m_readSizes = sizes;
}

void TrellisEmulator::SetMaxReadSize(int bytes)
{
    QMutexLocker lock(&m_mutex);
    // At least one byte, so that a read with data waiting can make progress.
    m_maxReadSize = std::max(bytes, 1);
}

// With nothing to deliver, a blocking read waits, while a non-blocking one succeeds with zero
// bytes. The wake-up lets a waiting read see the change.
void TrellisEmulator::SetBlockingStreamReads(bool blocking)
{
    QMutexLocker lock(&m_mutex);
    m_blockingReads = blocking;
    m_changed.wakeAll();
}

void TrellisEmulator::InjectStreamBytes(const QByteArray& bytes)
{
    // Added behind whatever is already queued, and readable even when no stream is running.
    QMutexLocker lock(&m_mutex);
    m_streamQueue += bytes;
    m_changed.wakeAll();
}

void TrellisEmulator::InjectHardwareOverflow()
{
    QMutexLocker lock(&m_mutex);
    // A block header with 0xF0 in the channel byte and a length of zero. The status code set
    // beside it stays until SetChannelStatusCode changes it; starting a new stream does not clear
    // it.
    m_streamQueue += QByteArray::fromHex("c3f00000");
    for (Channel& channel : m_channels)
        channel.statusCode = 2;
    m_changed.wakeAll();
}

bool TrellisEmulator::IsStreaming() const
{
    QMutexLocker lock(&m_mutex);
    return m_streaming;
}

QVector<qint16> TrellisEmulator::GetStartCodes() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_startCodes);
}

bool TrellisEmulator::IsFramedStream() const
{
    QMutexLocker lock(&m_mutex);
    return m_framed;
}

// A positive count fails that many requests, a negative one fails them until it is replaced, and
// zero clears the fault. Request -1 stands for any request; TakeFailure applies these rules.
void TrellisEmulator::FailRequests(int request, int count)
{
    QMutexLocker lock(&m_mutex);
    m_requestFailures[request] = count;
}

void TrellisEmulator::FailBulk(int endpoint, int count)
{
    QMutexLocker lock(&m_mutex);
    m_bulkFailures[endpoint] = count;
}

// Faults queue up and are used one per tunnel reply, in the order given.
void TrellisEmulator::CorruptNextTunnelReply(TunnelFault fault)
{
    QMutexLocker lock(&m_mutex);
    m_tunnelFaults.append(fault);
}

// Ends the stream and fails a read that is waiting. Channel set-up and bytes already queued are
// kept, and Replug does not restart the stream; that takes another 0x82.
void TrellisEmulator::Unplug()
{
    QMutexLocker lock(&m_mutex);
    m_plugged = false;
    m_streaming = false;
    m_changed.wakeAll();
}

void TrellisEmulator::Replug()
{
    QMutexLocker lock(&m_mutex);
    m_plugged = true;
}

bool TrellisEmulator::IsPlugged() const
{
    QMutexLocker lock(&m_mutex);
    return m_plugged;
}

void TrellisEmulator::SetLogFileList(const QVector<quint16>& entries)
{
    QMutexLocker lock(&m_mutex);
    m_logFileList = entries;
}

void TrellisEmulator::SetLogFile(int file, const QByteArray& contents)
{
    QMutexLocker lock(&m_mutex);
    m_logFiles[file] = contents;
    m_logPositions[file] = 0;
}

void TrellisEmulator::SetInterfaceIdStorage(const QVector<quint16>& idSlots)
{
    QMutexLocker lock(&m_mutex);
    // Missing entries become 0xFFFF, the mark of an unused slot, and entries past the fourth are
    // ignored. Unlike a write through request 0x34, this leaves the reported product id alone.
    for (int i = 0; i < 4; ++i)
        m_idStorage[i] = i < idSlots.size() ? idSlots[i] : 0xFFFF;
}

QVector<quint16> TrellisEmulator::GetInterfaceIdStorage() const
{
    QMutexLocker lock(&m_mutex);
    return {m_idStorage[0], m_idStorage[1], m_idStorage[2], m_idStorage[3]};
}

bool TrellisEmulator::IsHostAttached() const
{
    QMutexLocker lock(&m_mutex);
    return m_hostAttached;
}

QVector<EmulatedRequest> TrellisEmulator::GetRequests() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_requests);
}

QVector<EmulatedRequest> TrellisEmulator::GetRequests(int request) const
{
    QMutexLocker lock(&m_mutex);
    QVector<EmulatedRequest> matching;
    for (const EmulatedRequest& r : m_requests) {
        if (r.request == request)
            matching.append(r);
    }
    return matching;
}

// Clears the recorded requests and bulk writes; the reset, abort and stream read counts go on.
void TrellisEmulator::ClearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    m_bulkWrites.clear();
}

QVector<QByteArray> TrellisEmulator::GetBulkWrites(int endpoint) const
{
    QMutexLocker lock(&m_mutex);
    return m_bulkWrites.value(endpoint);
}

int TrellisEmulator::GetResetPipeCount(int endpoint) const
{
    QMutexLocker lock(&m_mutex);
    return m_resets.value(endpoint);
}

int TrellisEmulator::GetAbortPipeCount(int endpoint) const
{
    QMutexLocker lock(&m_mutex);
    return m_aborts.value(endpoint);
}

int TrellisEmulator::GetStreamReadCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_streamReads;
}

qint64 TrellisEmulator::GetStreamedByteCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_streamedBytes;
}

// ---- UsbDriver -------------------------------------------------------------------

int TrellisEmulator::GetVendorId() const
{
    QMutexLocker lock(&m_mutex);
    return m_vendorId;
}

int TrellisEmulator::GetProductId() const
{
    QMutexLocker lock(&m_mutex);
    return m_productId;
}

QString TrellisEmulator::GetDeviceName() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_deviceName);
}

qint32 TrellisEmulator::GetUsbFrameNumber()
{
    QMutexLocker lock(&m_mutex);
    SyncClockLocked();
    // One frame per millisecond, so 1.5 s gives 1500. The mask keeps the count from going
    // negative, which leaves -1 to mean unplugged.
    return m_plugged ? qint32(qint64(std::floor(m_time * 1000.0)) & 0x7FFFFFFF) : -1;
}

// Tries the key's own entry before the one for -1. With {0xC6: 1, -1: 2}, the first 0xC6 uses its
// own count and the next two use the shared one. A negative count is not reduced, so it keeps
// failing.
bool TrellisEmulator::TakeFailure(QMap<int, int>& failures, int key)
{
    for (const int k : {key, -1}) {
        auto it = failures.find(k);
        if (it == failures.end() || it.value() == 0)
            continue;
        if (it.value() > 0)
            --it.value();
        return true;
    }
    return false;
}

bool TrellisEmulator::VendorRequestIn(int request, int value, int index, void* buffer, int length,
                                      int* transferred)
{
    QMutexLocker lock(&m_mutex);
    EmulatedRequest r{true, request & 0xFF, value & 0xFFFF, index & 0xFFFF, length, QByteArray(), false};
    // Recorded before any check, so refused and failed requests appear in the history too.
    m_requests.append(r);
    // The failure is tested last, so a request refused for another reason does not use up a
    // planned one.
    if (!m_plugged || length < 0 || (length > 0 && !buffer) || TakeFailure(m_requestFailures, r.request))
        return false;
    QByteArray answer;
    if (!DispatchLocked(r, &answer))
        return false;
    // A longer answer is cut to the length asked. A shorter one still succeeds, leaves the rest of
    // the buffer untouched and is told by the transferred count.
    const int n = std::min(int(answer.size()), length);
    if (n > 0)
        std::memcpy(buffer, answer.constData(), size_t(n));
    if (transferred)
        *transferred = n;
    return true;
}

bool TrellisEmulator::VendorRequestOut(int request, int value, int index, const void* data, int length)
{
    QMutexLocker lock(&m_mutex);
    EmulatedRequest r{false,
                      request & 0xFF,
                      value & 0xFFFF,
                      index & 0xFFFF,
                      length,
                      length > 0 && data ? QByteArray(static_cast<const char*>(data), length) : QByteArray(),
                      false};
    m_requests.append(r);
    if (!m_plugged || length < 0 || (length > 0 && !data) || TakeFailure(m_requestFailures, r.request))
        return false;
    QByteArray ignored;
    return DispatchLocked(r, &ignored);
}

bool TrellisEmulator::BulkWriteRequest(int endpoint, const void* data, int length, int* transferred)
{
    QMutexLocker lock(&m_mutex);
    if (!m_plugged || (endpoint & 0x80) || length < 0 || (length > 0 && !data) ||
        TakeFailure(m_bulkFailures, endpoint))
        return false;
    const QByteArray bytes(static_cast<const char*>(data), length);
    m_bulkWrites[endpoint].append(bytes);
    const auto bulkHandler = m_bulkHandlers.constFind(endpoint);
    if (bulkHandler != m_bulkHandlers.constEnd() && !bulkHandler.value()(bytes))
        return false;
    // A tunnelled request that is refused does not fail this write; the host finds the outcome in
    // the reply's status.
    if (m_tunnelOut != 0 && endpoint == m_tunnelOut)
        TunnelWriteLocked(bytes);
    if (transferred)
        *transferred = length;
    return true;
}

bool TrellisEmulator::BulkReadRequest(int endpoint, void* buffer, int length, int* transferred)
{
    QMutexLocker lock(&m_mutex);
    if (!(endpoint & 0x80) || length < 0 || (length > 0 && !buffer))
        return false;
    QByteArray* queue = nullptr;
    if (endpoint == kStreamEndpoint)
        queue = &m_streamQueue;
    else if (m_tunnelIn != 0 && endpoint == m_tunnelIn)
        queue = &m_tunnelReplies;
    else
        return false;

    // Aborts are counted, not flagged, so one made before this read began does not end it, while
    // one made during its wait does.
    const int abortsAtStart = m_aborts.value(endpoint);
    if (endpoint == kStreamEndpoint)
        ++m_streamReads;
    for (;;) {
        // Tested on every round, because a wake-up may come from Unplug or AbortPipe as well as
        // from new data.
        if (!m_plugged || TakeFailure(m_bulkFailures, endpoint) || m_aborts.value(endpoint) != abortsAtStart)
            return false;
        if (endpoint == kStreamEndpoint) {
            const int wanted = std::min(length, m_readSizes.isEmpty() ? m_maxReadSize : m_readSizes.first());
            // Records are made here, on the reader's thread and just before delivery; no
            // background thread fills the queue.
            GenerateLocked(wanted);
            if (!queue->isEmpty()) {
                // Taken off only when bytes are delivered, so idle reads do not use up the planned
                // sizes.
                if (!m_readSizes.isEmpty())
                    m_readSizes.removeFirst();
                const int n = std::min(wanted, int(queue->size()));
                std::memcpy(buffer, queue->constData(), size_t(n));
                queue->remove(0, n);
                m_streamedBytes += n;
                if (transferred)
                    *transferred = n;
                return true;
            }
            if (m_blockingReads) {
                // A followed clock brings samples without a wake-up.
                if (m_clockSource)
                    m_changed.wait(&m_mutex, 5);
                else
                    m_changed.wait(&m_mutex);
                continue;
            }
            if (transferred)
                *transferred = 0;
            return true;
        }
        // A tunnel reply that never came times out.
        if (queue->isEmpty())
            return false;
        // Replies lie end to end in the queue without boundaries, so a short read leaves the rest
        // of a reply for the next one.
        const int n = std::min(length, int(queue->size()));
        std::memcpy(buffer, queue->constData(), size_t(n));
        queue->remove(0, n);
        if (transferred)
            *transferred = n;
        return true;
    }
}

bool TrellisEmulator::ResetPipe(int endpoint)
{
    QMutexLocker lock(&m_mutex);
    ++m_resets[endpoint];
    if (!m_plugged)
        return false;
    // The device drops the replies it still holds when its tunnel pipe is reset.
    if (m_tunnelIn != 0 && endpoint == m_tunnelIn)
        m_tunnelReplies.clear();
    return true;
}

bool TrellisEmulator::AbortPipe(int endpoint)
{
    QMutexLocker lock(&m_mutex);
    // The raised count is what ends a waiting read on this endpoint. Waking alone would make it
    // look again and go back to waiting, as reads on other endpoints do.
    ++m_aborts[endpoint];
    m_changed.wakeAll();
    return m_plugged;
}

// The value is not used: an empty tunnel read fails at once, and a blocking stream read waits
// without a limit.
bool TrellisEmulator::SetPipeTimeout(int)
{
    QMutexLocker lock(&m_mutex);
    return m_plugged;
}

// ---- Requests ---------------------------------------------------------------------

void TrellisEmulator::TunnelWriteLocked(const QByteArray& bytes)
{
    QByteArray data;
    TrellisTunnel::Request header;
    // A request comes in one write, or as a bare header followed by its data. With a header
    // pending, the next write is taken as data whatever it holds.
    if (!m_tunnelPending.isEmpty()) {
        header = TrellisTunnel::DecodeRequest(reinterpret_cast<const uchar*>(m_tunnelPending.constData()));
        data = bytes;
        m_tunnelPending.clear();
    } else {
        // A write too short for a header, or with a wrong signature, is dropped without a reply,
        // so the host's next read finds nothing unless an earlier reply is still queued.
        if (bytes.size() < TrellisTunnel::kRequestHeaderSize)
            return;
        header = TrellisTunnel::DecodeRequest(reinterpret_cast<const uchar*>(bytes.constData()));
        if (header.signature != TrellisTunnel::kRequestSignature)
            return;
        data = bytes.mid(TrellisTunnel::kRequestHeaderSize);
        // An OUT request that announces data but brings none: keep the header and wait for the
        // second write.
        if (!header.in && header.length > 0 && data.isEmpty()) {
            m_tunnelPending = bytes.left(TrellisTunnel::kRequestHeaderSize);
            return;
        }
    }
    EmulatedRequest r{header.in,    header.request, header.value,
                      header.index, header.length,  header.in ? QByteArray() : data.left(header.length),
                      true};
    m_requests.append(r);
    QByteArray answer;
    // Draws on the same failure counts as direct requests, so a planned failure hits whichever
    // path comes first.
    const bool ok = !TakeFailure(m_requestFailures, r.request) && DispatchLocked(r, &answer);
    if (!r.in)
        answer.clear();
    // An IN answer is cut to the length asked, and an OUT request gets a reply without payload.
    answer.truncate(r.in ? r.length : 0);

    TrellisTunnel::Reply reply;
    reply.signature = TrellisTunnel::kReplySignature;
    reply.length = ok ? int(answer.size()) : 0;
    reply.status = ok ? 0 : 1;
    QByteArray payload = ok ? answer : QByteArray();
    int headerBytes = TrellisTunnel::kReplyHeaderSize;
    // The request has already been carried out here, so each fault damages the reply but not the
    // effect. With NoReply or Unplug, the host cannot tell that its request took place.
    if (!m_tunnelFaults.isEmpty()) {
        switch (m_tunnelFaults.takeFirst()) {
        case TunnelFault::BadSignature:
            reply.signature = 0xBEEF;
            break;
        case TunnelFault::BadStatus:
            reply.status = 7;
            payload = QByteArray(4, '\x5A');
            reply.length = int(payload.size());
            break;
        case TunnelFault::Oversize:
            // Makes the payload longer than asked: an IN for 8 bytes gets 12, padded with 0x5A,
            // and an OUT gets 4 where none are due. The header states the same excess length.
            payload = answer.leftJustified(r.in ? r.length + 4 : 4, '\x5A');
            reply.length = int(payload.size());
            break;
        case TunnelFault::ShortHeader:
            headerBytes = 5;
            payload.clear();
            break;
        case TunnelFault::NoReply:
            return;
        case TunnelFault::Unplug:
            m_plugged = false;
            m_streaming = false;
            m_changed.wakeAll();
            return;
        }
    }
    uchar encoded[TrellisTunnel::kReplyHeaderSize];
    TrellisTunnel::EncodeReply(encoded, reply);
    m_tunnelReplies += QByteArray(reinterpret_cast<const char*>(encoded), headerBytes) + payload;
}

bool TrellisEmulator::DispatchLocked(const EmulatedRequest& request, QByteArray* answer)
{
    // Brings m_time up to date first, since a stream start and a single record both depend on it.
    SyncClockLocked();
    auto handler = m_handlers.find(request.request);
    if (handler != m_handlers.end()) {
        bool ok = false;
        // A handler's return value says whether it took the request, and ok says whether the
        // request succeeded. Returning false passes it on to the built-in answer.
        if (handler.value()(request, &ok, answer))
            return ok;
    }
    return BuiltInLocked(request, answer);
}

bool TrellisEmulator::BuiltInLocked(const EmulatedRequest& r, QByteArray* answer)
{
    const int channel = r.index & 0xFF;
    const bool validChannel = channel < m_channels.size();
    switch (r.request) {
    case 0xF0:
        if (!r.in || m_tunnelAnswer.isEmpty())
            return false;
        *answer = m_tunnelAnswer;
        return true;
    case 0xF2:
        *answer = QByteArray(1, char(m_interfaceId)) + QByteArray(1, char(m_revision)) + m_interfaceExtra;
        answer->truncate(63);
        return r.in;
    case 0xF1: {
        if (!r.in || !validChannel)
            return false;
        // Byte 0 is the status code and byte 10 tells whether a sensor is present; an empty
        // channel answers too.
        QByteArray status(16, '\0');
        status[0] = char(m_channels[channel].statusCode);
        status[10] = m_channels[channel].present ? 1 : 0;
        *answer = status;
        return true;
    }
    case 0xEC: {
        // One bit per channel: sensors on channels 0 and 2 give 5. Channels from 32 up have no
        // bit.
        quint32 mask = 0;
        for (int i = 0; i < m_channels.size() && i < 32; ++i) {
            if (m_channels[i].present)
                mask |= 1u << i;
        }
        *answer = EmulatedBytes::Word32(mask);
        return r.in;
    }
    case 0xED:
        *answer = EmulatedBytes::Word16(m_reportedProductId);
        return r.in;
    case 0x01:
        // The whole memory is offered and the caller's length cuts it, so a host can read the
        // header alone.
        if (!r.in || !validChannel || !m_channels[channel].present)
            return false;
        *answer = m_channels[channel].sensor.memory;
        return true;
    // Answers the record that falls at the present time: with a period of 10 ms, 0.255 s after the
    // stream start gives record 25. The lower bound on the period avoids dividing by zero on a
    // channel not set up.
    case 0x21:
        if (!r.in || !validChannel || !m_channels[channel].present)
            return false;
        // A channel never set up for a run answers with a record of the
        // size asked, as the sensor knows its own record.
        *answer = RecordLocked(
            channel,
            qint64(std::floor((m_time - m_streamStart) / std::max(PeriodLocked(m_channels[channel]), 1e-6))),
            m_channels[channel].recordSize > 0 ? m_channels[channel].recordSize : r.length);
        return true;
    case 0xC3:
        if (!validChannel || !m_channels[channel].present)
            return false;
        if (r.in)
            *answer = m_channels[channel].sensor.calibrationPages.value(r.value);
        else
            m_channels[channel].sensor.calibrationPages[r.value] = r.data;
        return true;
    case 0xC6:
        if (!validChannel || !m_channels[channel].present)
            return false;
        if (r.in)
            *answer = (r.value & 0xFF) == 0x40 ? QByteArray(1, char(m_channels[channel].sensor.statusByte))
                                               : QByteArray(r.length, '\0');
        return true;
    case 0x81: {
        // Bytes 0-1 hold the period, bytes 2-3 the record size, and a nonzero byte 6 makes the
        // period milliseconds instead of microseconds: a period of 10 is then 10 ms, not 10 µs.
        if (r.in || !validChannel || r.data.size() < 8)
            return false;
        Channel& c = m_channels[channel];
        c.period = qFromLittleEndian<quint16>(r.data.constData());
        c.recordSize = qFromLittleEndian<quint16>(r.data.constData() + 2);
        c.periodInMs = r.data[6] != 0;
        return true;
    }
    case 0x82:
        if (r.in)
            return false;
        StartStreamLocked(r);
        return true;
    case 0x83:
        if (r.in)
            return false;
        // Stops new records; bytes already queued can still be read.
        m_streaming = false;
        return true;
    case 0x85: {
        QByteArray list;
        for (const quint16 entry : m_logFileList)
            list += EmulatedBytes::Word16(entry);
        *answer = list;
        return r.in;
    }
    case 0x86:
        if (!r.in || !m_logFiles.contains(r.value))
            return false;
        *answer = EmulatedBytes::Word32(quint32(m_logFiles.value(r.value).size()));
        return true;
    case 0x87:
        if (r.in || !m_logFiles.contains(r.value) || r.data.size() < 4)
            return false;
        m_logPositions[r.value] = qFromLittleEndian<quint32>(r.data.constData());
        return true;
    case 0x88: {
        if (!r.in || !m_logFiles.contains(r.value))
            return false;
        quint32& position = m_logPositions[r.value];
        *answer = m_logFiles.value(r.value).mid(int(position), r.length);
        // Moves on by what was really returned, so repeated reads walk through the file and come
        // back empty at its end. Request 0x87 sets the position.
        position += quint32(answer->size());
        return true;
    }
    case 0x8A:
        m_hostAttached = r.value != 0;
        return r.in;
    case 0x90:
        return m_files.Handle(r.value, r.index, r.in, r.data, answer, r.length);
    case 0xA0:
        if (r.in) {
            // The memory is sparse: addresses not yet written read as 0xFF.
            QByteArray bytes(r.length, '\xFF');
            for (int i = 0; i < r.length; ++i)
                bytes[i] = char(m_memory.value(Address(r) + quint32(i), 0xFF));
            *answer = bytes;
        } else {
            for (int i = 0; i < r.data.size(); ++i)
                m_memory[Address(r) + quint32(i)] = uchar(r.data[i]);
        }
        return true;
    case 0xA1:
        *answer = QByteArray(1, '\x01');
        return r.in;
    case 0xFB:
        return ExtendedLocked(r, answer);
    default:
        return false;
    }
}

bool TrellisEmulator::ExtendedLocked(const EmulatedRequest& r, QByteArray* answer)
{
    // The sub-command is the high byte of the index: 0x3402 selects 0x34.
    const int sub = (r.index >> 8) & 0xFF;
    switch (sub) {
    case 0x34:
        if (r.in) {
            answer->clear();
            for (const quint16 slot : m_idStorage)
                *answer += EmulatedBytes::Word16(slot);
            return true;
        }
        if (r.data.size() != 8)
            return false;
        // The last used slot wins: 0x0010, 0x0020, 0xFFFF, 0xFFFF makes the device report 0x0020.
        // Four unused slots leave the reported id as it was.
        for (int i = 0; i < 4; ++i) {
            m_idStorage[i] = qFromLittleEndian<quint16>(r.data.constData() + 2 * i);
            // The device answers with its newest id from now on.
            if (m_idStorage[i] != 0xFFFF)
                m_reportedProductId = m_idStorage[i];
        }
        return true;
    // Reads return the last bytes written and do not consume them, unlike the serial echo of 0x14.
    case 0x10:
        if (r.in)
            *answer = m_spiBusChip.left(r.length);
        else
            m_spiBusChip = r.data;
        return true;
    case 0x14:
        if (r.in)
            *answer = m_moduleSerial.left(r.length);
        else
            m_moduleSerial += r.data; // the module echoes what it is sent
        // Only the bytes handed out are removed; the rest of the echo waits for the next read.
        if (r.in)
            m_moduleSerial.remove(0, int(answer->size()));
        return true;
    case 0x18:
        if (r.in || r.data.size() != 4)
            return false;
        m_controlWord = qFromLittleEndian<quint32>(r.data.constData());
        return true;
    case 0x19:
        *answer = EmulatedBytes::Word32(m_controlWord);
        return r.in;
    // Accepted as OUT requests without any effect here; as IN requests they fail.
    case 0x01:
    case 0x03:
    case 0x05:
    case 0x06:
    case 0x11:
    case 0x12:
    case 0x17:
    case 0x1B:
    case 0x21:
    case 0x27:
    case 0x28:
        return !r.in;
    case 0x04:
        *answer = QByteArray(r.length, '\xFF'); // erased external memory
        return r.in;
    case 0x0B:
        return r.in;
    default:
        return false;
    }
}

// ---- Stream -----------------------------------------------------------------------

void TrellisEmulator::StartStreamLocked(const EmulatedRequest& r)
{
    m_startCodes.clear();
    // Without data, the value is the start code of channel 0 and records go out bare. With data,
    // there is one 16-bit code per channel and blocks get headers: FF FF 00 00 leaves channel 0
    // off and starts channel 1.
    if (r.data.isEmpty()) {
        m_framed = false;
        m_startCodes.append(qint16(r.value));
    } else {
        m_framed = true;
        for (int at = 0; at + 1 < r.data.size(); at += 2)
            m_startCodes.append(qFromLittleEndian<qint16>(r.data.constData() + at));
    }
    // Numbering and start time restart together, so record 0 is due at once.
    for (Channel& channel : m_channels)
        channel.nextRecord = 0;
    m_streamStart = m_time;
    m_streaming = true;
}

double TrellisEmulator::PeriodLocked(const Channel& channel) const
{
    return channel.period * (channel.periodInMs ? 1e-3 : 1e-6);
}

QByteArray TrellisEmulator::RecordLocked(int channel, qint64 index) const
{
    return RecordLocked(channel, index, m_channels[channel].recordSize);
}

QByteArray TrellisEmulator::RecordLocked(int channel, qint64 index, int size) const
{
    const Channel& c = m_channels[channel];
    QByteArray record;
    if (c.sensor.records)
        record = c.sensor.records(index, double(index) * PeriodLocked(c), size);
    // Cut or padded with zeros to exactly the size asked; in a stream without headers, one record
    // of another length would shift all that follow.
    record = record.left(size);
    if (record.size() < size)
        record.append(QByteArray(size - record.size(), '\0'));
    return record;
}

void TrellisEmulator::GenerateLocked(int wanted)
{
    SyncClockLocked();
    if (!m_streaming)
        return;
    QVector<int> active;
    for (int i = 0; i < m_startCodes.size() && i < m_channels.size(); ++i) {
        const Channel& c = m_channels[i];
        // The position in the start codes is the channel number, and -1 leaves that channel out. A
        // channel without a period or record size is skipped as well.
        if (m_startCodes[i] != -1 && c.present && c.period > 0 && c.recordSize > 0)
            active.append(i);
    }
    const auto due = [this](const Channel& c) {
        if (m_sampleLimit >= 0 && c.nextRecord >= m_sampleLimit)
            return false;
        // The small margin keeps rounding in summed time steps from delaying a record due exactly
        // now. With a 10 ms period, records 0, 1 and 2 are due 25 ms after the start.
        return m_freeRunning || m_streamStart + double(c.nextRecord) * PeriodLocked(c) <= m_time + 1e-9;
    };
    const auto queueBlocks = [this](int channel, const QByteArray& bytes) {
        // 70000 bytes become blocks of 65535 and 4465, each with its own header when framed, so a
        // block can end in the middle of a record.
        for (int at = 0; at < bytes.size(); at += kMaxBlock) {
            const QByteArray part = bytes.mid(at, kMaxBlock);
            if (m_framed) {
                m_streamQueue += char(0xC3);
                m_streamQueue += char(channel);
                m_streamQueue += EmulatedBytes::Word16(int(part.size()));
            }
            m_streamQueue += part;
        }
    };
    bool produced = true;
    // Free-running stops once enough is queued: for 100 bytes from an empty queue, two channels
    // with framed 4-byte records add 16 bytes a round and stop after 7 rounds, at 112. The
    // produced flag ends the loop when the sample limit or a lack of active channels leaves
    // nothing to add.
    while (produced && (!m_freeRunning || m_streamQueue.size() < wanted)) {
        produced = false;
        for (const int i : active) {
            Channel& c = m_channels[i];
            QByteArray bytes;
            // Clocked: every due record at once. Free-running: one per round.
            while (due(c) && (!m_freeRunning || bytes.isEmpty())) {
                bytes += RecordLocked(i, c.nextRecord);
                ++c.nextRecord;
            }
            if (!bytes.isEmpty()) {
                queueBlocks(i, bytes);
                produced = true;
            }
        }
        // When clocked, one pass has already taken every due record, each channel's as one run.
        if (!m_freeRunning)
            break;
    }
}
