#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

class QAbstractAnimation;
class QToolButton;

// The motion sensor's connection indicator on the toolbar: two stacked icon
// buttons in a frame the size of one. The warning button (the visible one at
// first) shows a warning or the sensor's disconnected picture and is clicked
// for help; the sensor button below it shows the connected sensor. A
// connection slides the sensor button up into view, a loss slides the
// warning button back; the last event decides where they end. GUI thread.
class KNConnectionIndicator : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kAnimationMs = 250;

    explicit KNConnectionIndicator(QWidget* parent = nullptr);
    ~KNConnectionIndicator() override;

    QToolButton* GetWarningButton() const { return m_warning; }
    QToolButton* GetSensorButton() const { return m_sensor; }
    // The button property that holds the resource path of its picture.
    static constexpr const char* kIconPathProperty = "iconPath";
    // The resource path of the picture a button shows (its "iconPath" property).
    static QString IconPathOf(const QToolButton* button);

    // The pictures of the motion sensors by datasheet id; empty for a sensor
    // the indicator does not know.
    static QString ConnectedIcon(int sensorId);
    static QString DisconnectedIcon(int sensorId);
    static QString WarningIcon();

    // A sensor connected: its picture on the sensor button (unknown ids keep
    // the picture), and the sensor button slides into view.
    void ShowConnected(int sensorId);
    // A sensor went away: its disconnected picture on the warning button
    // (unknown ids keep the picture), and the warning button slides back.
    void ShowDisconnected(int sensorId);
    // The sensor's disconnected picture on the warning button without moving
    // anything; the warning picture for an unknown id.
    void ShowDisconnectedPicture(int sensorId);
    // Both buttons show the warning; the warning button in view, the sensor
    // button below it; a running slide stops.
    void Reset();

    bool IsAnimating() const { return !m_animation.isNull(); }
    // Whether the sensor button is (or is sliding) in view.
    bool IsShowingSensor() const { return m_showingSensor; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The last slide ended.
    void AnimationFinished();

private:
    void Slide(bool toSensor);
    void PlaceButtons();
    static void SetPicture(QToolButton* button, const QString& path, bool connected);

    QToolButton* m_warning = nullptr;
    QToolButton* m_sensor = nullptr;
    QPointer<QAbstractAnimation> m_animation;
    bool m_showingSensor = false;
};
