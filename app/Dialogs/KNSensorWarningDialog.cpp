/*
 * Shows a sensor warning that closes itself when the sensor returns. Two events lead to
 * sensorConnected: a replaced data source emits it directly, while a sensor condition event starts
 * m_settle, whose timeout emits it. The signal is tied to the QML dialog's close signal, which
 * carries the result 1.
 */
#include "Dialogs/KNSensorWarningDialog.h"

#include "DataSources/Sensor/ZSensorMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Dialogs/KNDialogResources.h"

KNSensorWarningDialog::KNSensorWarningDialog(const QUuid& measurementId, bool buttonVisible,
                                             const QString& message, const QString& title, QQmlEngine* engine,
                                             QWidget* owner)
    : ZAppDialog(KNDialogResources::SourceUrl(QStringLiteral("KNSensorWarningDailog.qml")), engine, owner)
{
    if (QObject* dialog = FindQmlDialog()) {
        dialog->setProperty("message", message);
        dialog->setProperty("buttonText", KNDialogResources::Text(10032));
        dialog->setProperty("title", title);
        dialog->setProperty("buttonVisible", buttonVisible);
        dialog->setProperty("measurementID", measurementId.toString());
        // The QML's signal is known only at run time, hence the connection by name. It is queued,
        // so that the event handler has returned before the dialog closes.
        connect(this, SIGNAL(sensorConnected(int)), dialog, SIGNAL(close(int)), Qt::QueuedConnection);
    }

    // Starting a running timer sets it back to the full time: events at 0, 300 and 600 ms close
    // the dialog at about 1300 ms.
    m_settle.setSingleShot(true);
    m_settle.setTimerType(Qt::CoarseTimer);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { emit sensorConnected(1); });

    m_repository = ZDataRepository::Instance();
    // With a null id, or one that yields no ZSensorMeasurement, only the repository's event can
    // close the dialog.
    if (m_repository && !measurementId.isNull())
        m_measurement = dynamic_cast<ZSensorMeasurement*>(m_repository->FindSensorMeasurement(measurementId));
    Subscribe(true);
}

// The event host takes both subscriptions off the events that still exist
// (a column may be deleted while the dialog runs).
KNSensorWarningDialog::~KNSensorWarningDialog()
{
    m_settle.stop();
}

void KNSensorWarningDialog::Subscribe(bool subscribed)
{
    if (m_repository)
        SetSubscribed(m_repository->DataSourceReplaced,
                      MakeDelegate(this, &KNSensorWarningDialog::OnDataSourceReplaced), subscribed);
    if (m_measurement)
        SetSubscribed(m_measurement->SensorConditionEvent,
                      MakeDelegate(this, &KNSensorWarningDialog::OnSensorPresent), subscribed);
}

void KNSensorWarningDialog::OnDataSourceReplaced(ZData::IRepository&, ZData::ZDataSourceReplacedEventArgs&)
{
    // The arguments are not looked at, so the replacement of any data source closes the dialog,
    // not just that of the watched column.
    emit sensorConnected(1);
}

void KNSensorWarningDialog::OnSensorPresent(ZData::ISensorMeasurement&, ZData::ZSensorMeasurementEventArgs&)
{
    // Each event starts the wait again, so the dialog closes once the
    // hardware has settled.
    m_settle.start();
}
