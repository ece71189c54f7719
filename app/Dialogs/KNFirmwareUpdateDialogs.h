#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class IKNWirelessLink;
class KNProgressDialog;
class NorvaFirmwareUpgradeRequestEventArgs;
class NorvaFirmwareUpgradeStatusEventArgs;
class QQmlEngine;
class QWidget;

// The main window's side of a firmware upgrade: the question before it, the
// progress dialog while the registry writes (the GUI thread is blocked the
// whole time), the outcome, and bringing a wireless sensor back after it has
// restarted with its new firmware. GUI thread.
class KNFirmwareUpdateDialogs : public QObject
{
    Q_OBJECT

public:
    static constexpr int kReconnectIntervalMs = 2500;
    // A device that has not come back by then is given up.
    static constexpr int kReconnectLimitMs = 60000;

    // The engine, the owner window and the link outlive this object. A
    // device not found again within `reconnectLimitMs` is given up.
    KNFirmwareUpdateDialogs(QQmlEngine* engine, QWidget* owner, IKNWirelessLink& link,
                            int reconnectLimitMs = kReconnectLimitMs);
    ~KNFirmwareUpdateDialogs() override;

    // The question's text: the header, then per component to be written its
    // name with the existing and the latest version, then the duration note.
    static QString BuildRequestMessage(const NorvaFirmwareUpgradeRequestEventArgs& request);
    // True when the device's wireless-sensor type takes a reconnection.
    static bool IsWirelessSensorType(int interfaceType)
    {
        return interfaceType >= 1024 && interfaceType <= 1279;
    }

    bool IsProgressOpen() const { return m_progress != nullptr; }
    // The question or the progress is on screen: the upgrade holds the
    // hardware's rescan, so the window waits with its own notices.
    bool IsUpgradeShowing() const { return m_asking || m_progress != nullptr; }
    bool IsReconnecting() const { return m_reconnectTimer.isActive(); }
    QString GetReconnectDeviceName() const { return m_reconnectName; }

public slots:
    // Asks the player; `accepted` is set before this returns, true only on Update.
    void ShowFirmwareUpdateRequest(NorvaFirmwareUpgradeRequestEventArgs& request);
    // Opens the progress dialog on the first report of a running upgrade,
    // moves its bar, and on the end closes it and tells the outcome. An end
    // report with no dialog open opens none.
    void ShowFirmwareUpdateStatus(NorvaFirmwareUpgradeStatusEventArgs& status);
    // The completion message; for a wireless sensor the link is dropped
    // first, then the scan starts and the device is looked for every 2500 ms.
    void ReestablishBLEConnectionSlot(int interfaceType, const QString& deviceName);

signals:
    // An upgrade has ended well (the controller takes the next motion sensor).
    void FirmwareUpdateCompleted();
    // Queued to ReestablishBLEConnectionSlot.
    void ReestablishBLEConnectionSignal(int interfaceType, const QString& deviceName);
    // The reconnection found the device (true) or gave up (false).
    void ReconnectFinished(bool found);

private:
    void OnReconnectTick();
    void CloseProgress();

    QQmlEngine* m_engine;
    QPointer<QWidget> m_owner;
    IKNWirelessLink& m_link;
    std::unique_ptr<KNProgressDialog> m_progress;
    QTimer m_reconnectTimer;
    QElapsedTimer m_reconnectClock;
    QString m_reconnectName;
    int m_reconnectType = 0;
    int m_reconnectLimitMs;
    bool m_asking = false;
};
