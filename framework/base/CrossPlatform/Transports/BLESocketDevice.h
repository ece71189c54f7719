#pragma once

#include "Transports/IBLEDevice.h"

class WinBLEClient;

// A Bluetooth LE peripheral that lives in the bridge program: every
// operation becomes a bridge message, and the bridge's events come back
// through the Deliver operations (on the client's event thread). Its
// connected mark is what the last connect reply or event said.
class BLESocketDevice : public IBLEDevice
{
public:
    // client: the link (not owned; null: no link, every request fails).
    BLESocketDevice(const QString& name, int deviceTypeId, WinBLEClient* client, int replyWaitMs,
                    int connectWaitMs, const IMonotonicClock* clock = nullptr);
    // A connected device asks the bridge to disconnect it first.
    ~BLESocketDevice() override;

    // Already connected: true, nothing sent. Else the bridge's answer.
    bool Connect(int timeoutMs) override;
    // The in-use mark stays; true.
    bool Disconnect() override;
    bool IsConnected() const override;
    bool SetNotify(quint32 characteristicId, bool on) override;
    // Sent without waiting; false only without a link.
    bool SendData(quint32 characteristicId, const quint8* bytes, int length, bool responseWanted) override;
    bool DeliverData(quint32 characteristicId, const quint8* bytes, int length, int unused) override;
    void DeliverFailure(int code) override;
    void DeliverError(int a, int b) override;
    // Clears the connected mark, then tells the sink.
    virtual void DeliverDisconnect(int code);

private:
    WinBLEClient* const m_client;
    const int m_replyWaitMs;
    const int m_connectWaitMs;
};
