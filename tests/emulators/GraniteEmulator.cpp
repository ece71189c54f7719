/*
 * Plays the device end of a serial line and of a set of USB calls from one shared state, guarded
 * by m_mutex. Host bytes enter through ReceiveSerial and queue in m_pending; ProcessSerialLocked
 * cuts them into identifies, command blocks and data, and collects the replies for the sink. USB
 * calls bypass that parser but share the read replies and the streaming flag with it. Tests script
 * replies, lengths and faults first, then compare the recorded blocks, data and requests. Methods
 * ending in Locked expect the caller to hold the mutex, which is not recursive.
 */
#include "emulators/GraniteEmulator.h"

#include "emulators/DetachedCopy.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>

GraniteEmulator::GraniteEmulator() : m_identify(MakeIdentifyReply()) {}

GraniteEmulator::~GraniteEmulator() = default;

QByteArray GraniteEmulator::MakeIdentifyReply(char kind)
{
    // 8 and 16 characters, the kind at offset 24 and the four of 2.10 make 29, so the next line
    // adds 7 spaces to reach 36.
    QByteArray reply = QByteArray("NORVA   ") + QByteArray("GRANITE         ") + kind + QByteArray("2.10");
    reply.append(QByteArray(36 - reply.size(), ' '));
    return reply.left(36);
}

void GraniteEmulator::SetSerialSink(Sink sink)
{
    QMutexLocker lock(&m_mutex);
    m_sink = std::move(sink);
}

void GraniteEmulator::ReceiveSerial(const QByteArray& written)
{
    Sink sink;
    QByteArray reply;
    {
        // The scope ends before the sink runs: a sink that calls back into this object, even a
        // getter, would otherwise deadlock on the mutex.
        QMutexLocker lock(&m_mutex);
        m_pending.append(written);
        reply = ProcessSerialLocked();
        sink = m_sink;
    }
    if (sink && !reply.isEmpty())
        sink(reply);
}

QByteArray GraniteEmulator::ProcessSerialLocked()
{
    QByteArray reply;
    while (!m_pending.isEmpty()) {
        // Data is tested first, so a 0x01 or 0x02 inside a payload is not taken for a command. A
        // data phase may span calls: with a length of 10, chunks of 4 and 6 take m_dataRemaining
        // from 10 to 6 to 0, and only then is the entry recorded and the status sent.
        if (m_dataRemaining > 0) {
            const int n = std::min(m_dataRemaining, int(m_pending.size()));
            m_data.append(m_pending.left(n));
            m_pending.remove(0, n);
            m_dataRemaining -= n;
            if (m_dataRemaining == 0) {
                m_serialData.append(m_data);
                m_data.clear();
                if (!m_silent)
                    reply.append(char(m_status));
            }
            continue;
        }
        if (uchar(m_pending[0]) == 0x01) {
            m_pending.remove(0, 1);
            ++m_identifies;
            if (!m_silent)
                reply.append(m_identify);
            continue;
        }
        // A partial block stays in m_pending until a later call completes it.
        if (m_pending.size() < 6)
            break;
        const QByteArray block = m_pending.left(6);
        m_pending.remove(0, 6);
        m_blocks.append(block);
        const int command = uchar(block[0]);
        if (command == 0x02)
            m_streaming = true;
        else if (command == 0x05)
            m_streaming = false;
        // Without a set length this is 0 and no data phase follows. A command with both a read
        // reply and a length sends the reply now and the status after the data; silence drops
        // both, but the parsing goes on.
        m_dataRemaining = m_writeLengths.value(command, 0);
        if (!m_silent && m_readReplies.contains(command))
            reply.append(m_readReplies.value(command));
    }
    return reply;
}

void GraniteEmulator::SendSamples(const QByteArray& bytes)
{
    Sink sink;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_streaming)
            return;
        sink = m_sink;
    }
    if (sink)
        sink(bytes);
}

QVector<QByteArray> GraniteEmulator::GetSerialBlocks() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_blocks);
}

QVector<QByteArray> GraniteEmulator::GetSerialData() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_serialData);
}

int GraniteEmulator::GetIdentifyCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_identifies;
}

void GraniteEmulator::SetIdentifyReply(const QByteArray& reply)
{
    QMutexLocker lock(&m_mutex);
    m_identify = reply;
}

void GraniteEmulator::SetWriteLength(int command, int length)
{
    QMutexLocker lock(&m_mutex);
    m_writeLengths[command] = length;
}

void GraniteEmulator::SetReadReply(int command, const QByteArray& reply)
{
    QMutexLocker lock(&m_mutex);
    m_readReplies[command] = reply;
}

void GraniteEmulator::SetStatus(int status)
{
    QMutexLocker lock(&m_mutex);
    m_status = status;
}

void GraniteEmulator::SetSilent(bool silent)
{
    QMutexLocker lock(&m_mutex);
    m_silent = silent;
}

bool GraniteEmulator::IsStreaming() const
{
    QMutexLocker lock(&m_mutex);
    return m_streaming;
}

void GraniteEmulator::QueueStream(const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    m_stream.append(bytes);
}

void GraniteEmulator::SetMaxReadSize(int bytes)
{
    QMutexLocker lock(&m_mutex);
    // At least 1, so a read into a non-empty buffer makes progress while bytes are queued.
    m_maxReadSize = std::max(1, bytes);
}

void GraniteEmulator::FailRequests(int request, int count)
{
    QMutexLocker lock(&m_mutex);
    // A request of -1 matches every code; a negative count fails until it is replaced, and 0
    // switches the rule off.
    m_failures[request] = count;
}

void GraniteEmulator::FailBulkReads(int count)
{
    QMutexLocker lock(&m_mutex);
    m_failedReads = count;
}

void GraniteEmulator::Unplug()
{
    QMutexLocker lock(&m_mutex);
    m_plugged = false;
    m_streaming = false;
}

QVector<GraniteEmulator::Request> GraniteEmulator::GetRequests() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_requests);
}

int GraniteEmulator::GetStreamReadCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_streamReads;
}

int GraniteEmulator::GetResetPipeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pipeResets;
}

bool GraniteEmulator::TakeFailureLocked(int request)
{
    // The request's own rule goes before the -1 rule, and one failure uses up just one of them.
    // With {5: 1, -1: 2}, three calls for 5 fail and the fourth passes.
    for (int key : {request, -1}) {
        auto it = m_failures.find(key);
        if (it == m_failures.end() || it.value() == 0)
            continue;
        if (it.value() > 0)
            --it.value();
        return true;
    }
    return false;
}

bool GraniteEmulator::VendorRequestIn(int request, int value, int index, void* buffer, int length,
                                      int* transferred)
{
    QMutexLocker lock(&m_mutex);
    if (transferred)
        *transferred = 0;
    if (!m_plugged || length < 0 || (length > 0 && !buffer))
        return false;
    // Recorded before the failure check, so GetRequests also lists requests that were made to
    // fail.
    m_requests.append({true, request, value, index, length, QByteArray()});
    if (TakeFailureLocked(request) || !m_readReplies.contains(request))
        return false;
    const QByteArray answer = m_readReplies.value(request);
    const int n = std::min(length, int(answer.size()));
    if (n > 0)
        std::memcpy(buffer, answer.constData(), size_t(n));
    if (transferred)
        *transferred = n;
    return true;
}

bool GraniteEmulator::VendorRequestOut(int request, int value, int index, const void* data, int length)
{
    QMutexLocker lock(&m_mutex);
    if (!m_plugged || length < 0 || (length > 0 && !data))
        return false;
    m_requests.append(
        {false, request, value, index, length, QByteArray(static_cast<const char*>(data), length)});
    if (TakeFailureLocked(request))
        return false;
    if (request == 0x02)
        m_streaming = true;
    else if (request == 0x05)
        m_streaming = false;
    return true;
}

bool GraniteEmulator::BulkReadRequest(int endpoint, void* buffer, int length, int* transferred)
{
    QMutexLocker lock(&m_mutex);
    if (transferred)
        *transferred = 0;
    if (!m_plugged || endpoint != 0x82 || length < 0 || (length > 0 && !buffer))
        return false;
    ++m_streamReads;
    if (m_failedReads != 0) {
        if (m_failedReads > 0)
            --m_failedReads;
        return false;
    }
    // With 3000 bytes queued, a 4096-byte buffer and the 2048 cap, reads give 2048, then 952, then
    // succeed with 0.
    const int n = std::min({length, m_maxReadSize, int(m_stream.size())});
    if (n > 0)
        std::memcpy(buffer, m_stream.constData(), size_t(n));
    m_stream.remove(0, n);
    if (transferred)
        *transferred = n;
    return true;
}

bool GraniteEmulator::ResetPipe(int)
{
    QMutexLocker lock(&m_mutex);
    ++m_pipeResets;
    return m_plugged;
}

bool GraniteEmulator::AbortPipe(int)
{
    return true;
}
