#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"
#include "Plot/ZAppDialog.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>

class ZSensorMeasurement;

namespace ZData {
class IRepository;
class ISensorMeasurement;
class ZDataSourceReplacedEventArgs;
class ZSensorMeasurementEventArgs;
} // namespace ZData

// Tells the player that the motion sensor is missing or lost, and closes by
// itself with 1 when it comes back: at once when the repository replaces a
// data source, 700 ms after the last hardware-present event of the watched
// sensor column. Its button ("Choose Wireless Interface") ends with
// 123409825. GUI thread.
class KNSensorWarningDialog : public ZAppDialog, public ZEventHandlerHost
{
    Q_OBJECT

public:
    static constexpr int kChooseWirelessResult = 123409825;
    static constexpr int kSettleMs = 700;

    KNSensorWarningDialog(const QUuid& measurementId, bool buttonVisible, const QString& message,
                          const QString& title, QQmlEngine* engine, QWidget* owner);
    ~KNSensorWarningDialog() override;

signals:
    void sensorConnected(int result);

private:
    void OnDataSourceReplaced(ZData::IRepository& sender, ZData::ZDataSourceReplacedEventArgs& args);
    void OnSensorPresent(ZData::ISensorMeasurement& sender, ZData::ZSensorMeasurementEventArgs& args);
    void Subscribe(bool subscribed);

    ZData::IRepository* m_repository = nullptr;
    ZSensorMeasurement* m_measurement = nullptr;
    QTimer m_settle;
};
