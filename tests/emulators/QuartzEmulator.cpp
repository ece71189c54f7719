#include "emulators/QuartzEmulator.h"

#include "emulators/DetachedCopy.h"

#include "emulators/EmulatedBytes.h"

#include <QMutexLocker>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kQuartzEmulatorMaxControl = 0xFFFF;

quint32 QuartzRegisterKey(int subAddress, int reg)
{
    return (quint32(reg & 0xFFFF) << 16) | quint32(subAddress & 0xFFFF);
}

} // namespace

QuartzEmulator::QuartzEmulator() : m_adcCalibration(104, '\0'), m_configBlock(MakeConfigBlock(QByteArray()))
{
}

QuartzEmulator::~QuartzEmulator() = default;

void QuartzEmulator::SetInterfaceInfo(int id, int revision, int third)
{
    QMutexLocker lock(&m_mutex);
    m_interfaceId = id;
    m_revision = revision;
    m_third = third;
}

void QuartzEmulator::SetSensorMemory(int channel, const QByteArray& memory)
{
    QMutexLocker lock(&m_mutex);
    m_memories[channel] = memory;
}

void QuartzEmulator::SetSensorIdSequence(int channel, const QVector<int>& ids)
{
    QMutexLocker lock(&m_mutex);
    m_idSequences[channel] = ids;
}

void QuartzEmulator::QueueSpiReply(int channel, const QByteArray& reply)
{
    QMutexLocker lock(&m_mutex);
    m_spiReplies[channel].append(reply);
}

void QuartzEmulator::SetChannelSample(int channel, const QByteArray& sample)
{
    QMutexLocker lock(&m_mutex);
    m_channelSamples[channel] = sample;
}

void QuartzEmulator::SetStreamSource(StreamSource source, std::function<double()> clock)
{
    QMutexLocker lock(&m_mutex);
    m_source = std::move(source);
    m_sourceClock = std::move(clock);
}

void QuartzEmulator::SetRegister(int subAddress, int reg, quint32 value)
{
    QMutexLocker lock(&m_mutex);
    m_registers[QuartzRegisterKey(subAddress, reg)] = value;
}

quint32 QuartzEmulator::GetRegister(int subAddress, int reg) const
{
    QMutexLocker lock(&m_mutex);
    return m_registers.value(QuartzRegisterKey(subAddress, reg));
}

QVector<QPair<int, quint32>> QuartzEmulator::GetRegisterWrites() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_registerWrites);
}

void QuartzEmulator::SetAdcCalibration(const QByteArray& block)
{
    QMutexLocker lock(&m_mutex);
    m_adcCalibration = block;
}

void QuartzEmulator::SetConfigBlock(const QByteArray& block)
{
    QMutexLocker lock(&m_mutex);
    m_configBlock = block;
}

QByteArray QuartzEmulator::MakeConfigBlock(const QByteArray& payload)
{
    QByteArray block = EmulatedBytes::Word32(0xC0EDBABE) + EmulatedBytes::Word32(48) + payload;
    block = block.left(48);
    block.append(QByteArray(48 - block.size(), '\0'));
    return block;
}

QByteArray QuartzEmulator::GetScanList() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_scanList);
}

int QuartzEmulator::GetResetCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_resets;
}

void QuartzEmulator::QueueStream(const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    m_stream.append(bytes);
}

void QuartzEmulator::SetEndlessStream(int bytesPerRead)
{
    QMutexLocker lock(&m_mutex);
    m_endless = std::max(0, bytesPerRead);
}

void QuartzEmulator::SetMaxReadSize(int bytes)
{
    QMutexLocker lock(&m_mutex);
    m_maxReadSize = std::max(1, bytes);
}

void QuartzEmulator::SetIgnoresStop(bool ignores)
{
    QMutexLocker lock(&m_mutex);
    m_ignoresStop = ignores;
}

bool QuartzEmulator::IsStreaming() const
{
    QMutexLocker lock(&m_mutex);
    return m_streaming;
}

int QuartzEmulator::GetStartCode() const
{
    QMutexLocker lock(&m_mutex);
    return m_startCode;
}

int QuartzEmulator::GetStreamReadCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_streamReads;
}

int QuartzEmulator::GetEmptyReadCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_emptyReads;
}

void QuartzEmulator::FailRequests(int request, int count)
{
    QMutexLocker lock(&m_mutex);
    m_failures[request] = count;
}

void QuartzEmulator::FailBulkReads(int count)
{
    QMutexLocker lock(&m_mutex);
    m_failedReads = count;
}

void QuartzEmulator::Unplug()
{
    QMutexLocker lock(&m_mutex);
    m_plugged = false;
    m_streaming = false;
}

QVector<QuartzEmulator::Request> QuartzEmulator::GetRequests() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_requests);
}

QVector<QuartzEmulator::Request> QuartzEmulator::GetRequests(int request) const
{
    QMutexLocker lock(&m_mutex);
    QVector<Request> chosen;
    for (const Request& r : m_requests)
        if (r.request == request)
            chosen.append(r);
    return chosen;
}

void QuartzEmulator::ClearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    m_registerWrites.clear();
}

int QuartzEmulator::GetResetPipeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pipeResets;
}

bool QuartzEmulator::TakeFailureLocked(int request)
{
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

void QuartzEmulator::WriteRegisterLocked(int subAddress, int reg, quint32 value)
{
    m_registers[QuartzRegisterKey(subAddress, reg)] = value;
    m_registerWrites.append({int(QuartzRegisterKey(subAddress, reg)), value});
}

bool QuartzEmulator::VendorRequestIn(int request, int value, int index, void* buffer, int length,
                                     int* transferred)
{
    QMutexLocker lock(&m_mutex);
    if (transferred)
        *transferred = 0;
    if (!m_plugged || length < 0 || length > kQuartzEmulatorMaxControl || (length > 0 && !buffer))
        return false;
    m_requests.append({true, request, value, index, QByteArray()});
    if (TakeFailureLocked(request))
        return false;
    QByteArray answer;
    switch (request) {
    case 0x01: {
        QByteArray memory = m_memories.value(value);
        QVector<int>& ids = m_idSequences[value];
        if (!ids.isEmpty()) {
            memory = EmulatedBytes::Word16(ids.first()) + memory.mid(2);
            if (ids.size() > 1)
                ids.removeFirst();
        }
        if (memory.isEmpty())
            return false;
        answer = memory;
        break;
    }
    case 0x61:
        answer = EmulatedBytes::Word32(m_registers.value(QuartzRegisterKey(value, index)));
        break;
    case 0x66:
        answer = m_adcCalibration;
        break;
    case 0xC6: {
        QVector<QByteArray>& replies = m_spiReplies[value];
        if (replies.isEmpty())
            return false;
        answer = replies.first();
        if (replies.size() > 1)
            replies.removeFirst();
        break;
    }
    case 0x21:
        if (!m_channelSamples.contains(value))
            return false;
        answer = m_channelSamples.value(value);
        break;
    case 0xA1:
        if (value != 0xF000 || index != 0xD41F)
            return false;
        answer = m_configBlock;
        break;
    case 0xF2:
        if (m_busyLeft != 0) {
            if (m_busyLeft > 0)
                --m_busyLeft;
            return false;
        }
        answer = QByteArray(1, char(m_interfaceId)) + char(m_revision) + char(m_third);
        break;
    case 0xA3:
        m_allocations.append(quint32(value & 0xFFFF) | (quint32(index & 0xFFFF) << 16));
        answer = EmulatedBytes::Word32(m_ramAddress);
        break;
    case 0xF3:
        break;
    default:
        return false;
    }
    const int n = std::min(length, int(answer.size()));
    if (n > 0)
        std::memcpy(buffer, answer.constData(), size_t(n));
    if (transferred)
        *transferred = n;
    return true;
}

bool QuartzEmulator::VendorRequestOut(int request, int value, int index, const void* data, int length)
{
    QMutexLocker lock(&m_mutex);
    if (!m_plugged || length < 0 || length > kQuartzEmulatorMaxControl || (length > 0 && !data))
        return false;
    const QByteArray bytes(static_cast<const char*>(data), length);
    m_requests.append({false, request, value, index, bytes});
    if (TakeFailureLocked(request))
        return false;
    switch (request) {
    case 0x61:
        if (length != 4)
            return false;
        WriteRegisterLocked(value, index, qFromLittleEndian<quint32>(bytes.constData()));
        return true;
    case 0x62:
        if (length % 8 != 0)
            return false;
        for (int at = 0; at < length; at += 8) {
            const quint32 address = qFromLittleEndian<quint32>(bytes.constData() + at);
            WriteRegisterLocked(int(address & 0xFFFF), int(address >> 16),
                                qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        }
        return true;
    case 0x65:
        m_scanList = bytes;
        return true;
    case 0x60:
        ++m_resets;
        return true;
    case 0x82:
        m_streaming = true;
        m_startCode = value;
        m_startSeconds = m_sourceClock ? m_sourceClock() : 0.0;
        return true;
    case 0x83:
        if (!m_ignoresStop)
            m_streaming = false;
        return true;
    case 0xA0: {
        const quint32 address = quint32(value & 0xFFFF) | (quint32(index & 0xFFFF) << 16);
        for (int i = 0; i < bytes.size(); ++i)
            m_ram[address + quint32(i)] = uchar(bytes[i]);
        return true;
    }
    case 0xA2: {
        if (length != 16)
            return false;
        const auto* words = reinterpret_cast<const uchar*>(bytes.constData());
        const quint32 address = qFromLittleEndian<quint32>(words);
        const quint32 count = qFromLittleEndian<quint32>(words + 8);
        const quint32 checksum = qFromLittleEndian<quint32>(words + 12);
        QByteArray copy(int(count), '\0');
        quint32 sum = 0;
        for (quint32 i = 0; i < count; ++i)
            copy[int(i)] = char(m_ram.value(address + i, 0));
        for (int at = 0; at + 4 <= copy.size(); at += 4)
            sum += qFromLittleEndian<quint32>(copy.constData() + at);
        if (count % 4 != 0 || ~sum != checksum) {
            ++m_rejectedCopies;
            return false;
        }
        m_configEeprom = copy;
        m_busyLeft = m_copyBusyReads;
        return true;
    }
    case 0xA5:
        ++m_restarts;
        return true;
    case 0x02:
    case 0x70:
    case 0x72:
    case 0xA1:
    case 0xA4:
    case 0xC6:
        return true;
    default:
        return false;
    }
}

bool QuartzEmulator::BulkReadRequest(int endpoint, void* buffer, int length, int* transferred)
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
    if (m_streaming && m_endless > 0 && m_stream.size() < m_endless) {
        for (int i = 0; i < m_endless; ++i)
            m_stream.append(char(m_pattern++));
    }
    if (m_streaming && m_source && m_sourceClock) {
        const auto reg = [this](int sub, int number) { return m_registers.value(QuartzRegisterKey(sub, number)); };
        m_stream += m_source(m_sourceClock() - m_startSeconds, reg);
    }
    const int n = std::min({length, m_maxReadSize, int(m_stream.size())});
    if (n > 0)
        std::memcpy(buffer, m_stream.constData(), size_t(n));
    m_stream.remove(0, n);
    if (n == 0)
        ++m_emptyReads;
    if (transferred)
        *transferred = n;
    return true;
}

bool QuartzEmulator::ResetPipe(int)
{
    QMutexLocker lock(&m_mutex);
    ++m_pipeResets;
    return m_plugged;
}

bool QuartzEmulator::AbortPipe(int)
{
    return true;
}

void QuartzEmulator::SetRamAddress(quint32 address)
{
    QMutexLocker lock(&m_mutex);
    m_ramAddress = address;
}

void QuartzEmulator::SetCopyBusyReads(int busyReads)
{
    QMutexLocker lock(&m_mutex);
    m_copyBusyReads = busyReads;
}

QVector<quint32> QuartzEmulator::GetRamAllocations() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_allocations);
}

QByteArray QuartzEmulator::GetConfigEeprom() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_configEeprom);
}

int QuartzEmulator::GetRejectedCopyCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_rejectedCopies;
}

int QuartzEmulator::GetRestartCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_restarts;
}
