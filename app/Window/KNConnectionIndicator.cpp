/*
 * Keeps two stacked icon buttons in a frame the size of one and slides them so that one or the
 * other is in view. Connection events pick a picture from a table by sensor id, put it on the
 * button about to appear and start a slide. Slide, Reset and the destructor share m_animation,
 * which is set while a slide runs, and m_showingSensor holds the target side, not the current
 * position. SetPicture sets the icon and the path property together, so IconPathOf can tell which
 * picture a button shows.
 */
#include "Window/KNConnectionIndicator.h"

#include <QIcon>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QToolButton>

namespace {

struct SensorPictures
{
    int sensorId;
    const char* connected;
    const char* disconnected;
};

// An id missing here yields an empty path; each caller decides whether that keeps the old picture
// or falls back to the warning.
const SensorPictures kPictures[] = {
    {1130, ":/Resources/Images/TrellisMotion.ico", ":/Resources/Images/TrellisMotionDisconnect.ico"},
    {2027, ":/Resources/Images/Rollerkit.ico", ":/Resources/Images/RollerkitDisconnect.ico"},
    {21130, ":/Resources/Images/ClassicMotion.ico", ":/Resources/Images/ClassicMotionDisconnect.ico"},
    {2048, ":/Resources/Images/WirelessBLEConnected.ico", ":/Resources/Images/WirelessBLEDisconnected.ico"},
};

// The pointer goes into the static table, so it stays valid; null for an unknown id.
const SensorPictures* FindPictures(int sensorId)
{
    for (const SensorPictures& pictures : kPictures) {
        if (pictures.sensorId == sensorId)
            return &pictures;
    }
    return nullptr;
}

QToolButton* MakeButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("ToolButton"));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    return button;
}

} // namespace

KNConnectionIndicator::KNConnectionIndicator(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PlaceHolder"));
    setFrameShape(QFrame::NoFrame);
    m_warning = MakeButton(this);
    m_sensor = MakeButton(this);
    // Disabled, so the sensor button only displays; the warning button stays clickable.
    m_sensor->setEnabled(false);
    SetPicture(m_warning, WarningIcon(), false);
    SetPicture(m_sensor, WarningIcon(), false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PlaceButtons();
}

KNConnectionIndicator::~KNConnectionIndicator()
{
    // Ends the slide while the buttons it moves still exist; they are deleted later, with the
    // frame's children.
    if (m_animation)
        m_animation->stop();
}

QString KNConnectionIndicator::IconPathOf(const QToolButton* button)
{
    return button ? button->property(kIconPathProperty).toString() : QString();
}

QString KNConnectionIndicator::ConnectedIcon(int sensorId)
{
    const SensorPictures* pictures = FindPictures(sensorId);
    return pictures ? QString::fromLatin1(pictures->connected) : QString();
}

QString KNConnectionIndicator::DisconnectedIcon(int sensorId)
{
    const SensorPictures* pictures = FindPictures(sensorId);
    return pictures ? QString::fromLatin1(pictures->disconnected) : QString();
}

QString KNConnectionIndicator::WarningIcon()
{
    return QStringLiteral(":/Resources/Images/AppWarning.ico");
}

void KNConnectionIndicator::ShowConnected(int sensorId)
{
    const QString picture = ConnectedIcon(sensorId);
    if (!picture.isEmpty())
        SetPicture(m_sensor, picture, true);
    // The slide runs for an unknown id too; only the picture is left as it was.
    Slide(true);
}

void KNConnectionIndicator::ShowDisconnected(int sensorId)
{
    const QString picture = DisconnectedIcon(sensorId);
    if (!picture.isEmpty())
        SetPicture(m_warning, picture, false);
    Slide(false);
}

void KNConnectionIndicator::ShowDisconnectedPicture(int sensorId)
{
    const QString picture = DisconnectedIcon(sensorId);
    SetPicture(m_warning, picture.isEmpty() ? WarningIcon() : picture, false);
}

void KNConnectionIndicator::Reset()
{
    if (m_animation) {
        m_animation->stop();
        // stop() only schedules the deletion, so the group is deleted here to make IsAnimating
        // false at once.
        delete m_animation;
    }
    SetPicture(m_warning, WarningIcon(), false);
    SetPicture(m_sensor, WarningIcon(), false);
    m_showingSensor = false;
    PlaceButtons();
}

QSize KNConnectionIndicator::sizeHint() const
{
    return m_warning->sizeHint();
}

void KNConnectionIndicator::Slide(bool toSensor)
{
    // A second event during a slide starts from where the buttons are now;
    // only the last slide reports its end.
    if (m_animation) {
        m_animation->stop();
        delete m_animation;
    }
    m_showingSensor = toSensor;
    const QSize size = m_warning->sizeHint();
    const int height = this->height();
    // No start values are set, so each animation begins at its button's current geometry. With a
    // height of 32, showing the sensor ends with the warning at y = -32 and the sensor at 0; going
    // back ends at 0 and 32.
    auto* group = new QParallelAnimationGroup(this);
    auto* warning = new QPropertyAnimation(m_warning, "geometry", group);
    warning->setDuration(kAnimationMs);
    warning->setEndValue(QRect(QPoint(0, toSensor ? -height : 0), size));
    auto* sensor = new QPropertyAnimation(m_sensor, "geometry", group);
    sensor->setDuration(kAnimationMs);
    sensor->setEndValue(QRect(QPoint(0, toSensor ? 0 : height), size));
    connect(group, &QAbstractAnimation::finished, this, &KNConnectionIndicator::AnimationFinished);
    m_animation = group;
    // The group deletes itself through the event loop after it stops, which clears m_animation; a
    // slot called directly by AnimationFinished therefore still sees IsAnimating true.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void KNConnectionIndicator::PlaceButtons()
{
    const QSize size = m_warning->sizeHint();
    resize(size);
    m_warning->setGeometry(QRect(QPoint(0, 0), size));
    // Just below the frame's bottom edge, where the frame clips it out of sight.
    m_sensor->setGeometry(QRect(QPoint(0, size.height()), size));
}

void KNConnectionIndicator::SetPicture(QToolButton* button, const QString& path, bool connected)
{
    QIcon icon;
    if (connected) {
        icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
        // The sensor button is disabled, and Qt would grey the normal picture; giving the same
        // file for the disabled mode keeps a connected sensor in full colour.
        icon.addFile(path, QSize(), QIcon::Disabled, QIcon::Off);
        icon.addFile(path, QSize(), QIcon::Active, QIcon::On);
    } else {
        icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    }
    button->setIcon(icon);
    button->setProperty(kIconPathProperty, path);
}
