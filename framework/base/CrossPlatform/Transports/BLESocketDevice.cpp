/*
 * Turns each device operation into a bridge message sent through the shared client, and hands the
 * bridge's events to the attached sink. Connect, Disconnect and SetNotify block until the bridge
 * replies or the wait given to the constructor ends; SendData does not wait. The bridge addresses
 * devices by name, so every message carries GetName().
 */
#include "Transports/BLESocketDevice.h"

#include "BridgeProtocol/BridgeMessageWriter.h"
#include "Transports/IBLEDeviceEvents.h"
#include "Transports/WinBLEClient.h"

BLESocketDevice::BLESocketDevice(const QString& name, int deviceTypeId, WinBLEClient* client, int replyWaitMs,
                                 int connectWaitMs, const IMonotonicClock* clock)
    : IBLEDevice(name, deviceTypeId, clock), m_client(client), m_replyWaitMs(replyWaitMs),
      m_connectWaitMs(connectWaitMs)
{
}

BLESocketDevice::~BLESocketDevice()
{
    // Deleting a connected device can block for up to m_connectWaitMs while the bridge answers.
    if (GetConnectedMark()) {
        SetConnectedMark(false);
        if (m_client)
            m_client->SendData(BridgeMessageWriter::Disconnect(GetName()), true, m_connectWaitMs);
    }
}

// The timeout argument is ignored; m_connectWaitMs limits the wait.
bool BLESocketDevice::Connect(int)
{
    if (GetConnectedMark()) {
        Touch();
        return true;
    }
    if (!m_client)
        return false;
    const bool connected = m_client->SendData(BridgeMessageWriter::Connect(GetName()), true, m_connectWaitMs);
    SetConnectedMark(connected);
    return connected;
}

bool BLESocketDevice::Disconnect()
{
    // Cleared before the request and whatever its outcome, so a missing reply still leaves the
    // device disconnected here.
    SetConnectedMark(false);
    if (m_client)
        m_client->SendData(BridgeMessageWriter::Disconnect(GetName()), true, m_connectWaitMs);
    return true;
}

bool BLESocketDevice::IsConnected() const
{
    return GetConnectedMark();
}

bool BLESocketDevice::SetNotify(quint32 characteristicId, bool on)
{
    if (!m_client)
        return false;
    return m_client->SendData(BridgeMessageWriter::SetNotify(GetName(), characteristicId, on), true,
                              m_replyWaitMs);
}

bool BLESocketDevice::SendData(quint32 characteristicId, const quint8* bytes, int length, bool)
{
    // Null bytes are accepted only with length 0, which sends an empty value.
    if (!m_client || length < 0 || (length > 0 && !bytes))
        return false;
    const QByteArray data(reinterpret_cast<const char*>(bytes), length);
    return m_client->SendData(BridgeMessageWriter::SendData(GetName(), characteristicId, data, false), false,
                              0);
}

bool BLESocketDevice::DeliverData(quint32 characteristicId, const quint8* bytes, int length, int)
{
    // Without a sink the data is dropped, and the answer is still true.
    if (IBLEDeviceEvents* sink = GetEventHandler())
        sink->OnRecvData(int(characteristicId), bytes, length);
    return true;
}

void BLESocketDevice::DeliverFailure(int code)
{
    if (IBLEDeviceEvents* sink = GetEventHandler())
        sink->OnRequestFailed(code);
}

void BLESocketDevice::DeliverError(int a, int b)
{
    if (IBLEDeviceEvents* sink = GetEventHandler())
        sink->OnError(a, b);
}

void BLESocketDevice::DeliverDisconnect(int code)
{
    // Cleared first so that a sink asking IsConnected inside OnDisconnected already gets false.
    SetConnectedMark(false);
    if (IBLEDeviceEvents* sink = GetEventHandler())
        sink->OnDisconnected(code);
}
