/*
 * Drives one Bluetooth LE peripheral by sending BGAPI commands to the dongle and waiting for the
 * events that answer them. Connect sends a command and sleeps on the procedure condition until the
 * scanner, which receives the dongle's events, calls OnConnectionStatus or OnProcedureCompleted.
 * Discovery fills the service and characteristic lists through OnGroupFound and
 * OnInformationFound, and later reads, writes and subscriptions turn a short id into an attribute
 * handle from those lists. They therefore fail until a Connect has discovered the characteristic.
 */
#include "Transports/BLEDDevice.h"

#include "Transports/BLEDScanner.h"
#include "Transports/BLEShortId.h"
#include "Transports/BgapiSend.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <algorithm>

namespace {

constexpr quint32 kBalanceService = 0x70C399CD;
constexpr quint32 kHeartRateService = 0x0D18;
constexpr quint32 kBalanceCharacteristic = 0x6EC399CD;
constexpr quint32 kHeartRateMeasurement = 0x372A;

// BGAPI delivers a UUID least significant byte first; the short id and the maker's prefix are
// taken from the written order, so both discovery handlers turn the bytes round first.
QByteArray Reversed(const QByteArray& bytes)
{
    QByteArray out = bytes;
    std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

BLEDDevice::BLEDDevice(BLEDScanner* scanner, const QByteArray& address, bool publicAddress,
                       const QString& name, int deviceTypeId, const IMonotonicClock* clock)
    : IBLEDevice(name, deviceTypeId, clock), m_scanner(scanner), m_address(address),
      m_publicAddress(publicAddress)
{
}

BLEDDevice::~BLEDDevice()
{
    if (m_connection >= 0)
        BgapiSend(BgapiMessages::kConnectionDisconnect, {int(m_connection)});
    SetConnectedMark(false);
}

// Must run before the command is sent: clearing afterwards could wipe out a completion that had
// already arrived, and not clearing would let the previous step's completion pass for this one.
void BLEDDevice::ClearProcedure()
{
    QMutexLocker lock(&m_procedureMutex);
    m_procedureDone = false;
}

bool BLEDDevice::WaitForProcedure()
{
    QMutexLocker lock(&m_procedureMutex);
    // The deadline is fixed once, so spurious wake-ups do not lengthen the wait.
    const QDeadlineTimer deadline(m_scanner->GetConnectStepMs());
    while (!m_procedureDone) {
        if (m_lost)
            return false;
        // The flag is read again on time-out, because the completion may have come just as the
        // time ran out.
        if (!m_procedureCondition.wait(&m_procedureMutex, deadline))
            return m_procedureDone;
    }
    return true;
}

// The flag is set under the procedure mutex so that a waiter cannot check it, miss the wake-up and
// then sleep out its whole step time.
void BLEDDevice::MarkLost()
{
    QMutexLocker lock(&m_procedureMutex);
    m_lost = true;
    m_procedureCondition.wakeAll();
}

bool BLEDDevice::Connect(int)
{
    ++m_connecting;
    // Lowers the count on every return path. It is declared before the other locals and so
    // destroyed after them; once the count is back to zero the scanner may delete a retired
    // device.
    struct Leaving
    {
        std::atomic<int>& count;
        ~Leaving() { --count; }
    } leaving{m_connecting};
    if (m_lost)
        return false;
    if (m_connection < 0) {
        const bool wasScanning = m_scanner->IsScanning();
        // Ending the procedure also cancels the pending connection attempt, after which discovery
        // is resumed as it was before the call.
        const auto fail = [&](const char* message) {
            qDebug("%s", message);
            if (wasScanning) {
                BgapiSend(BgapiMessages::kGapEndProcedure);
                BgapiSend(BgapiMessages::kGapDiscover, {1});
            }
            return false;
        };
        ClearProcedure();
        BgapiSend(BgapiMessages::kGapConnectDirect, {m_address, m_publicAddress ? 0 : 1, 10, 50, 500, 0});
        if (!WaitForProcedure())
            return fail("Timed out waiting for connection");

        bool discovered = false;
        // The lists outlive a disconnection, so a reconnect with services already known skips
        // discovery and reuses their handles.
        if (GetServices().isEmpty()) {
            discovered = true;
            ClearProcedure();
            // Asks over the whole handle range, 1 to 0xFFFF, for primary services: the bytes 00 28
            // are the UUID 0x2800, least significant first.
            BgapiSend(BgapiMessages::kReadByGroupType,
                      {int(m_connection), 1, 0xFFFF, QByteArray::fromHex("0028")});
            if (!WaitForProcedure())
                return fail("Timed out waiting for service discovery");
            for (const Service& service : GetServices()) {
                ClearProcedure();
                BgapiSend(BgapiMessages::kFindInformation,
                          {int(m_connection), service.firstHandle, service.lastHandle});
                if (!WaitForProcedure())
                    return fail("Timed out waiting for characteristic discovery");
            }
        }
        if (discovered)
            SetDiscovered(true);
        if (wasScanning)
            BgapiSend(BgapiMessages::kGapDiscover, {1});
    }
    SetConnectedMark(true);
    Touch();
    return true;
}

bool BLEDDevice::Disconnect()
{
    if (m_connection >= 0)
        BgapiSend(BgapiMessages::kConnectionDisconnect, {int(m_connection)});
    // The mark drops at once, so IsConnected turns false before the disconnection event clears the
    // handle.
    SetConnectedMark(false);
    Touch();
    return true;
}

bool BLEDDevice::IsConnected() const
{
    // Both are needed: the handle is set as soon as the link reports its status, the mark only
    // when Connect has finished discovery.
    return m_connection >= 0 && GetConnectedMark();
}

bool BLEDDevice::SetNotify(quint32 characteristicId, bool)
{
    // Zero is reserved in the attribute protocol and never names an attribute, so it can stand for
    // "not found".
    const int handle = FindAttrHandle(characteristicId);
    if (handle == 0)
        return false;
    BgapiSend(BgapiMessages::kAttributeWrite, {int(m_connection), handle + 1, QByteArray("\x01\x00", 2)});
    return true;
}

bool BLEDDevice::SendData(quint32 characteristicId, const quint8* bytes, int length, bool)
{
    const int handle = FindAttrHandle(characteristicId);
    if (handle == 0 || length < 0 || length > 255 || (length > 0 && !bytes))
        return false;
    // True means that the request was handed over, not that the peripheral took it; a refusal by
    // the dongle reaches the event handler as OnRequestFailed.
    BgapiSend(BgapiMessages::kAttributeWrite,
              {int(m_connection), handle, QByteArray(reinterpret_cast<const char*>(bytes), length)});
    return true;
}

bool BLEDDevice::RecvData(quint32 characteristicId, int)
{
    const int handle = FindAttrHandle(characteristicId);
    if (handle == 0)
        return false;
    BgapiSend(BgapiMessages::kReadByHandle, {int(m_connection), handle});
    return true;
}

int BLEDDevice::FindAttrHandle(quint32 shortId) const
{
    QMutexLocker lock(&m_attributeMutex);
    for (const Characteristic& characteristic : m_characteristics) {
        if (characteristic.id == shortId)
            return characteristic.handle;
    }
    return 0;
}

quint32 BLEDDevice::FindCharID(int attributeHandle) const
{
    QMutexLocker lock(&m_attributeMutex);
    for (const Characteristic& characteristic : m_characteristics) {
        if (characteristic.handle == attributeHandle)
            return characteristic.id;
    }
    return 0;
}

QVector<BLEDDevice::Service> BLEDDevice::GetServices() const
{
    QMutexLocker lock(&m_attributeMutex);
    return m_services;
}

QVector<BLEDDevice::Characteristic> BLEDDevice::GetCharacteristics() const
{
    QMutexLocker lock(&m_attributeMutex);
    return m_characteristics;
}

void BLEDDevice::OnConnectionStatus(int connection, int flags)
{
    // Stored before the waiter is released, because Connect uses the handle in its next command.
    m_connection = connection;
    QMutexLocker lock(&m_procedureMutex);
    // Bits 0 and 2 must both be set: flags 0x05 or 0x07 end the wait, 0x01 alone only records the
    // handle.
    if (!m_procedureDone && (flags & 0x05) == 0x05) {
        m_procedureDone = true;
        m_procedureCondition.wakeAll();
    }
}

void BLEDDevice::OnProcedureCompleted()
{
    QMutexLocker lock(&m_procedureMutex);
    m_procedureDone = true;
    m_procedureCondition.wakeAll();
}

void BLEDDevice::OnGroupFound(int firstHandle, int lastHandle, const QByteArray& uuid)
{
    const QByteArray written = Reversed(uuid);
    const quint32 id = GetShortId(reinterpret_cast<const quint8*>(written.constData()), written.size());
    // Groups that are not kept are never searched for characteristics, since Connect walks only
    // this list.
    if ((id >> 24) == 0x4A || id == kBalanceService || id == kHeartRateService) {
        QMutexLocker lock(&m_attributeMutex);
        m_services.append({id, firstHandle, lastHandle});
    }
}

void BLEDDevice::OnInformationFound(int handle, const QByteArray& uuid)
{
    const QByteArray written = Reversed(uuid);
    const quint32 id = GetShortId(reinterpret_cast<const quint8*>(written.constData()), written.size());
    // The size test comes first and guards the indexing; 16-bit UUIDs can match only by short id.
    const bool maker = written.size() == 16 && quint8(written[0]) == 0x4A && quint8(written[1]) == 0x5C;
    if (maker || id == kBalanceCharacteristic || id == kHeartRateMeasurement) {
        QMutexLocker lock(&m_attributeMutex);
        m_characteristics.append({id, handle});
    }
}
