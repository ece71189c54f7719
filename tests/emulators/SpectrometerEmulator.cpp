#include "emulators/SpectrometerEmulator.h"

#include "emulators/DetachedCopy.h"

#include "Transports/SpectrometerDriver.h"
#include "Transports/UsbTransportConfig.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>

SpectrometerEmulator::SpectrometerEmulator(int productId) : m_productId(productId)
{
    const SpectrometerModel* model = SpectrometerDriver::FindModel(productId);
    m_pixels.fill(0, model ? model->pixels : 16);
}

void SpectrometerEmulator::SetTransportKind(int kind)
{
    QMutexLocker lock(&m_mutex);
    m_transportKind = kind;
}

void SpectrometerEmulator::SetHighSpeed(bool highSpeed)
{
    QMutexLocker lock(&m_mutex);
    m_highSpeed = highSpeed;
}

void SpectrometerEmulator::SetPixels(const QVector<quint16>& raw)
{
    QMutexLocker lock(&m_mutex);
    m_pixels = raw;
}

void SpectrometerEmulator::CutNextSpectrum(int bytes)
{
    QMutexLocker lock(&m_mutex);
    m_cut = bytes;
}

void SpectrometerEmulator::PrependToNextSpectrum(const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    m_prefix = bytes;
}

void SpectrometerEmulator::SetSpectrumReadDelay(int milliseconds)
{
    QMutexLocker lock(&m_mutex);
    m_readDelayMs = milliseconds;
}

void SpectrometerEmulator::SetIdentityText(const QByteArray& text)
{
    QMutexLocker lock(&m_mutex);
    m_identity = text;
}

void SpectrometerEmulator::SetInformation(int slot, const QByteArray& text)
{
    QMutexLocker lock(&m_mutex);
    m_information[slot] = text;
}

void SpectrometerEmulator::SetSetting(int request, int index, int value)
{
    QMutexLocker lock(&m_mutex);
    m_settings[(request << 16) | index] = value;
}

void SpectrometerEmulator::FailRequests(int request, int count)
{
    QMutexLocker lock(&m_mutex);
    m_requestFailures[request] = count;
}

void SpectrometerEmulator::FailBulk(int endpoint, int count)
{
    QMutexLocker lock(&m_mutex);
    m_bulkFailures[endpoint] = count;
}

void SpectrometerEmulator::Unplug()
{
    QMutexLocker lock(&m_mutex);
    m_plugged = false;
}

QVector<SpectrometerEmulator::Command> SpectrometerEmulator::GetCommands() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_commands);
}

QVector<QPair<int, int>> SpectrometerEmulator::GetBulkReads() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_bulkReads);
}

int SpectrometerEmulator::GetInterleavedCommandCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_interleaved;
}

void SpectrometerEmulator::ClearHistory()
{
    QMutexLocker lock(&m_mutex);
    m_commands.clear();
    m_bulkReads.clear();
}

int SpectrometerEmulator::GetVendorId() const
{
    return m_productId == SpectrometerDriver::kMakerProductId ? UsbTransportConfig::kDefaultMakerVendorId
                                                              : UsbTransportConfig::kSpectrometerVendorId;
}

int SpectrometerEmulator::GetTransportKind() const
{
    QMutexLocker lock(&m_mutex);
    return m_transportKind;
}

QByteArray SpectrometerEmulator::EncodeSpectrum(const QVector<quint16>& raw) const
{
    QByteArray bytes;
    const bool packets = m_productId == 0x1014 || m_productId == 0x1002;
    if (packets) {
        for (int at = 0; at < raw.size(); at += 64) {
            QByteArray low(64, '\0');
            QByteArray high(64, '\0');
            for (int k = 0; k < 64 && at + k < raw.size(); ++k) {
                low[k] = char(raw[at + k] & 0xFF);
                high[k] = char(raw[at + k] >> 8);
            }
            bytes += low + high;
        }
    } else {
        for (quint16 r : raw) {
            const quint16 w = m_productId == 0x1012 ? quint16((r + 0x2000) & 0x3FFF) : r;
            bytes.append(char(w & 0xFF));
            bytes.append(char(w >> 8));
        }
    }
    if (m_productId != SpectrometerDriver::kMakerProductId)
        bytes.append(char(0x69)); // the end-of-spectrum byte
    return bytes;
}

bool SpectrometerEmulator::TakeFailureLocked(QMap<int, int>& failures, int key)
{
    for (int k : {key, -1}) {
        auto it = failures.find(k);
        if (it == failures.end() || it.value() == 0)
            continue;
        if (it.value() > 0)
            --it.value();
        return true;
    }
    return false;
}

QByteArray SpectrometerEmulator::ReplyLocked(const QByteArray& command, bool vendor, int value) const
{
    const int code = uchar(command[0]);
    switch (code) {
    case 0x05: {
        const int slot = vendor ? value : (command.size() > 1 ? uchar(command[1]) : 0);
        QByteArray reply = QByteArray(1, char(0x05)) + char(slot) + m_information.value(slot).left(16);
        reply.append(QByteArray(20 - reply.size(), '\0'));
        return reply;
    }
    case 0x08: {
        QByteArray reply = (vendor ? QByteArray() : QByteArray(1, char(0x08))) + m_identity;
        reply.append('\0');
        return reply.left(64);
    }
    case 0xFE: {
        QByteArray reply(16, '\0');
        reply[14] = char(m_highSpeed ? 1 : 0);
        return reply;
    }
    default:
        return QByteArray();
    }
}

void SpectrometerEmulator::QueueSpectrumLocked()
{
    QByteArray bytes = m_prefix + EncodeSpectrum(m_pixels);
    m_prefix.clear();
    if (m_cut >= 0) {
        bytes.truncate(m_cut);
        m_cut = -1;
    }
    const SpectrometerModel* model = SpectrometerDriver::FindModel(m_productId);
    if (model && model->secondSpectrumIn && m_highSpeed) {
        m_endpoints[model->secondSpectrumIn] += bytes.left(2048);
        m_endpoints[model->spectrumIn] += bytes.mid(2048);
    } else if (model) {
        m_endpoints[model->spectrumIn] += bytes;
    }
}

void SpectrometerEmulator::Deliver(const QByteArray& answer, void* buffer, int length, int* transferred)
{
    const int n = std::min(length, int(answer.size()));
    if (n > 0)
        std::memcpy(buffer, answer.constData(), size_t(n));
    if (transferred)
        *transferred = n;
}

bool SpectrometerEmulator::VendorRequestIn(int request, int value, int index, void* buffer, int length,
                                           int* transferred)
{
    QMutexLocker lock(&m_mutex);
    if (transferred)
        *transferred = 0;
    if (!m_plugged || length < 0 || (length > 0 && !buffer) ||
        m_productId != SpectrometerDriver::kMakerProductId)
        return false;
    m_commands.append({true, true, request, value, index, QByteArray()});
    if (TakeFailureLocked(m_requestFailures, request))
        return false;
    QByteArray answer;
    if (request == 9) {
        if (m_transportKind != UsbTransportWirelessLink)
            return false;
        QueueSpectrumLocked();
        answer = m_endpoints.take(0x82);
    } else if (request == 0x21 || request == 0x24) {
        const int v = m_settings.value(request << 16);
        answer = QByteArray(1, char(v & 0xFF)) + char(v >> 8);
    } else if (request == 0x22 || request == 0x25) {
        answer = QByteArray(1, char(m_settings.value((request << 16) | index)));
    } else if (request == 5 && index == 0xA500) {
        answer = m_calibrationBlock.isNull() ? QByteArray(length, char(0x5A))
                                             : m_calibrationBlock.mid(value, length);
    } else {
        answer = ReplyLocked(QByteArray(1, char(request)), true, value);
        if (answer.isEmpty())
            return false;
    }
    Deliver(answer, buffer, length, transferred);
    return true;
}

bool SpectrometerEmulator::VendorRequestOut(int request, int value, int index, const void* data, int length)
{
    QMutexLocker lock(&m_mutex);
    if (!m_plugged || length < 0 || (length > 0 && !data) ||
        m_productId != SpectrometerDriver::kMakerProductId)
        return false;
    m_commands.append(
        {true, false, request, value, index, QByteArray(static_cast<const char*>(data), length)});
    if (TakeFailureLocked(m_requestFailures, request))
        return false;
    if (request == 9)
        QueueSpectrumLocked();
    return true;
}

bool SpectrometerEmulator::BulkWriteRequest(int endpoint, const void* data, int length, int* transferred)
{
    QMutexLocker lock(&m_mutex);
    if (transferred)
        *transferred = 0;
    const SpectrometerModel* model = SpectrometerDriver::FindModel(m_productId);
    if (!m_plugged || !model || endpoint != model->commandOut || length <= 0 || !data)
        return false;
    const QByteArray command(static_cast<const char*>(data), length);
    m_commands.append({false, false, uchar(command[0]), 0, 0, command});
    if (!m_endpoints.value(model->spectrumIn).isEmpty() ||
        (model->secondSpectrumIn && !m_endpoints.value(model->secondSpectrumIn).isEmpty()))
        ++m_interleaved;
    if (TakeFailureLocked(m_bulkFailures, endpoint))
        return false;
    if (uchar(command[0]) == 0x09)
        QueueSpectrumLocked();
    else
        m_endpoints[model->replyIn] += ReplyLocked(command, false, 0);
    if (transferred)
        *transferred = length;
    return true;
}

bool SpectrometerEmulator::BulkReadRequest(int endpoint, void* buffer, int length, int* transferred)
{
    QMutexLocker lock(&m_mutex);
    if (transferred)
        *transferred = 0;
    if (!m_plugged || length < 0 || (length > 0 && !buffer))
        return false;
    m_bulkReads.append({endpoint, length});
    if (TakeFailureLocked(m_bulkFailures, endpoint))
        return false;
    const SpectrometerModel* model = SpectrometerDriver::FindModel(m_productId);
    if (m_readDelayMs > 0 && model &&
        (endpoint == model->spectrumIn || endpoint == model->secondSpectrumIn)) {
        const int abortsBefore = m_aborts.value(endpoint);
        QDeadlineTimer integrated(m_readDelayMs);
        ++m_readsWaiting;
        while (!integrated.hasExpired() && m_aborts.value(endpoint) == abortsBefore)
            m_aborted.wait(&m_mutex, integrated);
        --m_readsWaiting;
        if (m_aborts.value(endpoint) != abortsBefore)
            return false;
    }
    QByteArray& waiting = m_endpoints[endpoint];
    Deliver(waiting, buffer, length, transferred);
    waiting.remove(0, std::min(length, int(waiting.size())));
    return true;
}

bool SpectrometerEmulator::AbortPipe(int endpoint)
{
    QMutexLocker lock(&m_mutex);
    ++m_aborts[endpoint];
    m_aborted.wakeAll();
    return true;
}

int SpectrometerEmulator::GetAbortCount(int endpoint) const
{
    QMutexLocker lock(&m_mutex);
    return m_aborts.value(endpoint);
}

bool SpectrometerEmulator::IsSpectrumReadWaiting() const
{
    QMutexLocker lock(&m_mutex);
    return m_readsWaiting > 0;
}

void SpectrometerEmulator::SetCalibrationBlock(const QByteArray& block)
{
    QMutexLocker lock(&m_mutex);
    m_calibrationBlock = block;
}
