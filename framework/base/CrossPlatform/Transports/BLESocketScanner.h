#pragma once

#include "BridgeProtocol/BridgeDeviceRecord.h"
#include "BridgeProtocol/BridgePeerCheck.h"
#include "Transports/ZBLEScanner.h"

#include <QString>

#include <memory>

class BLESocketDevice;
class QProcess;
class WinBLEClient;

// The Bluetooth LE scanner whose devices live in the bridge program: it ends
// stale copies of that program, starts it, owns the link (WinBLEClient) and
// keeps one BLESocketDevice per peripheral the bridge reports. The bridge
// process lives exactly as long as the scanner.
// The bridge's events reach the sinks on the client's event thread, under the
// delivery lock (see ZBLEScanner). A sink must not wait, inside an event, for
// a thread that is deleting this scanner's devices.
class BLESocketScanner : public ZBLEScanner
{
public:
    struct Settings
    {
        // The bridge program's file name, looked for in the program's folder.
        QString programFileName = QStringLiteral("OrreryWinBLEServer");
        // A full path instead of the name (tests); empty: the name beside the program.
        QString programPath;
        // False: no bridge is started (tests that play the bridge themselves).
        bool startProgram = true;
        quint16 bridgePort = 5150;
        quint16 listenPort = 5151;
        int replyWaitMs = 5000;
        int connectWaitMs = 50000;
        const IMonotonicClock* clock = nullptr;
        // Who owns a peer socket of the link (null: the system's own answer).
        BridgePeerCheck::UidLookup peerUid;
    };

    static constexpr qint64 kStaleMs = 15000;

    explicit BLESocketScanner(const Settings& settings);
    // Disconnects the connected devices, deletes every device, closes the
    // link and ends the bridge process (SIGTERM, SIGKILL after 3 s).
    ~BLESocketScanner() override;

    // The process-wide scanner, made on the first call with the settings
    // SetInstanceSettings gave (else the defaults).
    static BLESocketScanner* Instance();
    // Nothing when none was made.
    static void DestroyInstance();
    static bool HasInstance();
    static void SetInstanceSettings(const Settings& settings);

    // The first call that finds the link up also sends the resource folder
    // and language. Deletes the devices neither connected nor in use, asks
    // the bridge to scan; true. Asked before the bridge has connected, the
    // scan is sent at the first look at the devices after it has.
    bool StartScan() override;
    bool StopScan() override;
    // Not supported over the bridge: false.
    bool AdvertiseSyncName(const QString& name) override;
    void GetDevices(QVector<BLEDeviceRecord>& records) override;

    // The bridge's messages (client's event thread).
    void DispatchEvent(const QByteArray& frame);
    void OnDeviceRecord(const BridgeDeviceRecord& record);
    void OnDataEvent(const QString& name, quint32 characteristicId, const QByteArray& bytes);
    void OnDisconnectedEvent(const QString& name, int code);
    void OnErrorEvent(const QString& name, int a, int b);
    void OnRequestFailedEvent(const QString& name, int code);

    WinBLEClient* GetClient() const { return m_client.get(); }
    // The bridge program's path as this scanner starts it.
    QString GetProgramPath() const { return m_programPath; }
    bool IsBridgeRunning() const;

    // Ends every process of this user whose program file is exactly path
    // (not this process); answers how many were ended.
    static int EndStaleCopies(const QString& path);

private:
    BLESocketDevice* FindByNameLocked(const QString& name) const;
    void StartBridge();
    // The resources (first time) and the start of a scan; true when the
    // bridge acknowledged the start.
    bool SendScanStart();
    void SendPendingScanStart();

    const Settings m_settings;
    QString m_programPath;
    bool m_firstStart = true;
    // The scan asked for has reached the bridge.
    bool m_scanSent = false;
    std::unique_ptr<WinBLEClient> m_client;
    std::unique_ptr<QProcess> m_process;
};
