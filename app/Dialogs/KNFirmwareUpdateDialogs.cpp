/*
 * Carries a firmware upgrade from the player's consent, through the progress display, to the
 * return of a wireless sensor. ShowFirmwareUpdateRequest writes the answer into the request; each
 * later status report either opens or moves the progress dialog, or closes it and announces the
 * outcome. A good end goes through a queued signal to ReestablishBLEConnectionSlot, which starts a
 * scan, and a timer then polls the link's device list until the name turns up or the time limit
 * passes. A non-empty m_reconnectName means that a search is under way.
 */
#include "Dialogs/KNFirmwareUpdateDialogs.h"

#include "Dialogs/IKNWirelessLink.h"
#include "Dialogs/KNDialogResources.h"
#include "Dialogs/KNMessageBox.h"
#include "Dialogs/KNProgressDialog.h"
#include "Dialogs/KNWarningBox.h"
#include "Firmware/NorvaFirmwareUpgradeRequestEventArgs.h"
#include "Firmware/NorvaFirmwareUpgradeStatusEventArgs.h"

#include <QLocale>

namespace {

QString VersionText(const FirmwareVersion::Numbers& numbers)
{
    // Only the first two numbers are shown, and the C locale keeps the text the same in every
    // language: 1 and 12 give "1.12".
    const QLocale c = QLocale::c();
    return c.toString(numbers[0]) + QLatin1Char('.') + c.toString(numbers[1]);
}

} // namespace

KNFirmwareUpdateDialogs::KNFirmwareUpdateDialogs(QQmlEngine* engine, QWidget* owner, IKNWirelessLink& link,
                                                 int reconnectLimitMs)
    : m_engine(engine), m_owner(owner), m_link(link), m_reconnectLimitMs(reconnectLimitMs)
{
    m_reconnectTimer.setTimerType(Qt::CoarseTimer);
    m_reconnectTimer.setInterval(kReconnectIntervalMs);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &KNFirmwareUpdateDialogs::OnReconnectTick);
    // Queued, so that the status report that emits the signal returns to its caller before the
    // slot opens its modal box.
    connect(this, &KNFirmwareUpdateDialogs::ReestablishBLEConnectionSignal, this,
            &KNFirmwareUpdateDialogs::ReestablishBLEConnectionSlot, Qt::QueuedConnection);
}

// Defined here because the unique_ptr needs the complete KNProgressDialog, which the header only
// declares.
KNFirmwareUpdateDialogs::~KNFirmwareUpdateDialogs() = default;

QString KNFirmwareUpdateDialogs::BuildRequestMessage(const NorvaFirmwareUpgradeRequestEventArgs& request)
{
    const QChar newline(QLatin1Char('\n'));
    QString message = KNDialogResources::Text(10097) + newline;
    for (const FirmwareVersion& version : request.versions) {
        // A required upgrade lists every component, even one with nothing newer; an optional one
        // lists only those with a newer version.
        if (!request.required && !version.IsNewerAvailable())
            continue;
        if (version.HasCatalogVersion()) {
            message += newline + version.displayName + newline +
                       KNDialogResources::Text(10098).arg(VersionText(version.current)) + newline +
                       KNDialogResources::Text(10099).arg(VersionText(version.catalog)) + newline;
        } else {
            message += KNDialogResources::Text(10099).arg(QStringLiteral("0.0"));
        }
    }
    message += newline + KNDialogResources::Text(10100);
    return message;
}

void KNFirmwareUpdateDialogs::ShowFirmwareUpdateRequest(NorvaFirmwareUpgradeRequestEventArgs& request)
{
    KNMessageBox box(KNDialogResources::Text(10096), BuildRequestMessage(request),
                     KNDialogResources::Text(10101), KNDialogResources::Text(5014), m_engine, m_owner);
    // exec runs an event loop, and code called from it can ask IsUpgradeShowing, so the flag must
    // be up for exactly that time.
    m_asking = true;
    request.accepted = box.exec() == 1;
    m_asking = false;
}

void KNFirmwareUpdateDialogs::ShowFirmwareUpdateStatus(NorvaFirmwareUpgradeStatusEventArgs& status)
{
    if (status.done) {
        // The end is told even when no progress was on screen; it never opens one.
        CloseProgress();
        // A failure ends here: neither the completion signal nor the reconnection follows.
        if (status.failed) {
            const QChar newline(QLatin1Char('\n'));
            KNWarningBox box(KNDialogResources::Text(10107),
                             newline + KNDialogResources::Text(10108) + newline, m_engine, m_owner);
            box.exec();
            return;
        }
        emit FirmwareUpdateCompleted();
        emit ReestablishBLEConnectionSignal(status.interfaceId, status.deviceName);
        return;
    }
    if (!m_progress) {
        const QString message =
            KNDialogResources::Text(10103) + QStringLiteral("\n\n") + KNDialogResources::Text(10102);
        m_progress =
            std::make_unique<KNProgressDialog>(KNDialogResources::Text(10081), message, m_engine, m_owner);
        // This exec does not wait for the player, so the report that opened the dialog goes on to
        // set its bar below, where a value over 100 is cut to 100.
        m_progress->exec();
    }
    // -1 means the registry waits for the device: the bar stays where it is.
    if (status.progress >= 0)
        m_progress->SetProgress(static_cast<float>(qMin(status.progress, 100)));
}

void KNFirmwareUpdateDialogs::CloseProgress()
{
    if (m_progress) {
        m_progress->close();
        // The empty pointer makes IsProgressOpen false and lets the next running report open a new
        // dialog.
        m_progress.reset();
    }
}

void KNFirmwareUpdateDialogs::ReestablishBLEConnectionSlot(int interfaceType, const QString& deviceName)
{
    const QChar newline(QLatin1Char('\n'));
    KNMessageBox box(KNDialogResources::Text(10105), newline + KNDialogResources::Text(10106) + newline,
                     KNDialogResources::Text(5013), m_engine, m_owner);
    // Type 1100 with a name is reconnected; the same type without a name, or type 1280, gets the
    // message only.
    const bool wireless = IsWirelessSensorType(interfaceType) && !deviceName.isEmpty();
    if (wireless)
        m_link.DropLink(deviceName);
    box.exec();
    if (!wireless)
        return;
    // The search and its time limit begin once the box is closed, so reading time does not count.
    // A further call replaces the name and starts both clocks again.
    m_reconnectName = deviceName;
    m_reconnectType = interfaceType;
    m_link.StartScan();
    m_reconnectClock.start();
    m_reconnectTimer.start();
}

void KNFirmwareUpdateDialogs::OnReconnectTick()
{
    if (m_reconnectName.isEmpty()) {
        m_reconnectTimer.stop();
        return;
    }
    const QVector<Zuzer::DeviceEntry> devices = m_link.GetDevicesFound();
    for (int i = devices.size() - 1; i >= 0; --i) {
        if (devices[i].name != m_reconnectName)
            continue;
        m_link.StopScan();
        m_link.Connect(m_reconnectType, m_reconnectName);
        // Cleared and stopped before the signal, so that a receiver already sees IsReconnecting as
        // false.
        m_reconnectName.clear();
        m_reconnectTimer.stop();
        emit ReconnectFinished(true);
        return;
    }
    // The limit is tested on a tick only, after the list was searched, so a device seen on the
    // last tick still counts. With 60000 ms and a tick every 2500 ms, the search ends at about the
    // 24th tick.
    if (m_reconnectClock.elapsed() < m_reconnectLimitMs)
        return;
    // The device never came back: stop looking and say so.
    m_reconnectTimer.stop();
    m_reconnectName.clear();
    m_link.StopScan();
    // Sent before the box, whose exec returns only when the player has closed it.
    emit ReconnectFinished(false);
    KNWarningBox box(KNDialogResources::Text(10107), KNDialogResources::Text(10087), m_engine, m_owner);
    box.exec();
}
