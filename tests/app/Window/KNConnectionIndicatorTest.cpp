/*
 * Tests the connection indicator through its public calls, covering the pictures on its two
 * buttons, where the buttons sit, and when the slide between them ends. Each test builds its own
 * indicator, so no state passes from one to the next. Pictures are compared by resource path and
 * positions by exact geometry. The slide tests let real time pass with QTest::qWait, which keeps
 * the event loop running so that the animation can advance between calls.
 */
#include "Window/KNConnectionIndicator.h"
#include "IndicatorPictures.h"
#include "support/TestTimeScale.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QString IconOf(const QToolButton* button)
{
    return KNConnectionIndicator::IconPathOf(button);
}

// Waits until the running slide has ended.
void WaitForSlide(KNConnectionIndicator& indicator)
{
    // Gives up after 100 rounds of 10 ms, about one second, without reporting it. A slide that
    // never ends therefore shows up in the caller's geometry checks instead of hanging the test.
    for (int i = 0; i < 100 && indicator.IsAnimating(); ++i)
        QTest::qWait(10);
}

struct SensorPictureCase
{
    int sensorId;
    // Path expected on the sensor button after ShowConnected.
    const char* connected;
    // Path expected on the warning button after ShowDisconnected.
    const char* disconnected;
};

class IndicatorPictures : public ::testing::TestWithParam<SensorPictureCase>
{
};

TEST_P(IndicatorPictures, EachMotionSensorShowsItsOwnConnectedAndDisconnectedPicture)
{
    const SensorPictureCase& c = GetParam();
    KNConnectionIndicator indicator;
    indicator.ShowConnected(c.sensorId);
    EXPECT_EQ(IconOf(indicator.GetSensorButton()), QString::fromLatin1(c.connected));
    // Connecting must leave the warning button's picture alone; only the disconnect below replaces
    // it.
    EXPECT_EQ(IconOf(indicator.GetWarningButton()), kWarning);
    // Follows ShowConnected with no wait, so the picture has to change at once and not when the
    // slide ends.
    indicator.ShowDisconnected(c.sensorId);
    EXPECT_EQ(IconOf(indicator.GetWarningButton()), QString::fromLatin1(c.disconnected));
}

// Each entry runs the test body once with its own indicator. Another sensor is covered by adding
// an entry with its id and both paths.
INSTANTIATE_TEST_SUITE_P(
    MotionSensors, IndicatorPictures,
    ::testing::Values(SensorPictureCase{1130, ":/Resources/Images/TrellisMotion.ico",
                                        ":/Resources/Images/TrellisMotionDisconnect.ico"},
                      SensorPictureCase{2027, ":/Resources/Images/Rollerkit.ico",
                                        ":/Resources/Images/RollerkitDisconnect.ico"},
                      SensorPictureCase{21130, ":/Resources/Images/ClassicMotion.ico",
                                        ":/Resources/Images/ClassicMotionDisconnect.ico"},
                      SensorPictureCase{2048, ":/Resources/Images/WirelessBLEConnected.ico",
                                        ":/Resources/Images/WirelessBLEDisconnected.ico"}));

TEST(Indicator, StartsWithTheWarningInViewAndTheSensorButtonBelowIt)
{
    KNConnectionIndicator indicator;
    EXPECT_EQ(indicator.objectName(), QStringLiteral("PlaceHolder"));
    const QSize size = indicator.GetWarningButton()->sizeHint();
    EXPECT_EQ(IconOf(indicator.GetWarningButton()), kWarning);
    EXPECT_EQ(IconOf(indicator.GetSensorButton()), kWarning);
    EXPECT_EQ(indicator.GetWarningButton()->geometry(), QRect(QPoint(0, 0), size));
    // The sensor button starts exactly one button height down, directly under the warning button
    // and not overlapping it.
    EXPECT_EQ(indicator.GetSensorButton()->geometry(), QRect(QPoint(0, size.height()), size));
    EXPECT_FALSE(indicator.GetSensorButton()->isEnabled());
    EXPECT_EQ(indicator.GetWarningButton()->objectName(), QStringLiteral("ToolButton"));
}

TEST(Indicator, AnotherSensorChangesNoPicture)
{
    KNConnectionIndicator indicator;
    indicator.ShowConnected(1130);
    indicator.ShowConnected(9999);
    // The picture from 1130 must survive the call with the unknown id 9999.
    EXPECT_EQ(IconOf(indicator.GetSensorButton()), QStringLiteral(":/Resources/Images/TrellisMotion.ico"));
    indicator.ShowDisconnected(-1);
    EXPECT_EQ(IconOf(indicator.GetWarningButton()), kWarning);
    // A document naming a sensor the indicator does not know keeps a picture.
    indicator.ShowDisconnectedPicture(9999);
    EXPECT_EQ(IconOf(indicator.GetWarningButton()), kWarning);
    // A known id does change the picture through this same call, which shows that the unchanged
    // picture above comes from the id.
    indicator.ShowDisconnectedPicture(2027);
    EXPECT_EQ(IconOf(indicator.GetWarningButton()),
              QStringLiteral(":/Resources/Images/RollerkitDisconnect.ico"));
}

TEST(Indicator, ConnectionSlidesTheSensorButtonIntoViewIn250Ms)
{
    KNConnectionIndicator indicator;
    // The spy has to exist before the slide starts, because it records only signals emitted after
    // its creation.
    QSignalSpy finished(&indicator, &KNConnectionIndicator::AnimationFinished);
    const int h = indicator.height();
    const QSize size = indicator.GetWarningButton()->sizeHint();
    indicator.ShowConnected(1130);
    EXPECT_TRUE(indicator.IsAnimating());
    QTest::qWait(100);
    // 100 ms into a 250 ms slide the signal must not have come yet. The wait below then needs a
    // new emission to succeed.
    EXPECT_EQ(finished.count(), 0);
    ASSERT_TRUE(finished.wait(ScaledMs(1000)));
    EXPECT_EQ(indicator.GetWarningButton()->geometry(), QRect(QPoint(0, -h), size));
    EXPECT_EQ(indicator.GetSensorButton()->geometry(), QRect(QPoint(0, 0), size));
    EXPECT_TRUE(indicator.IsShowingSensor());
}

TEST(Indicator, SensorRepluggedDuringTheSlideEndsWhereTheLastEventSays)
{
    KNConnectionIndicator indicator;
    QSignalSpy finished(&indicator, &KNConnectionIndicator::AnimationFinished);
    const int h = indicator.height();
    const QSize size = indicator.GetWarningButton()->sizeHint();

    // Unplugged and plugged again inside one slide: the sensor shows.
    indicator.ShowConnected(1130);
    QTest::qWait(60);
    // Arrives about 60 ms into the slide, and the next connect at about 120 ms, so both events
    // land before 250 ms have passed.
    indicator.ShowDisconnected(1130);
    QTest::qWait(60);
    indicator.ShowConnected(1130);
    WaitForSlide(indicator);
    QTest::qWait(20);
    // Three events give a single finish signal. The extra 20 ms above leaves time for a surplus
    // one to appear.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(indicator.GetSensorButton()->geometry(), QRect(QPoint(0, 0), size));
    EXPECT_EQ(indicator.GetWarningButton()->geometry(), QRect(QPoint(0, -h), size));

    // Plugged and unplugged: the warning shows.
    indicator.ShowDisconnected(1130);
    QTest::qWait(60);
    indicator.ShowConnected(1130);
    QTest::qWait(60);
    indicator.ShowDisconnected(1130);
    WaitForSlide(indicator);
    EXPECT_EQ(indicator.GetWarningButton()->geometry(), QRect(QPoint(0, 0), size));
    EXPECT_EQ(indicator.GetSensorButton()->geometry(), QRect(QPoint(0, h), size));
    EXPECT_FALSE(indicator.IsShowingSensor());
}

TEST(Indicator, ResetDuringASlidePutsBothButtonsBackAtOnce)
{
    KNConnectionIndicator indicator;
    QSignalSpy finished(&indicator, &KNConnectionIndicator::AnimationFinished);
    const QSize size = indicator.GetWarningButton()->sizeHint();
    indicator.ShowConnected(2048);
    QTest::qWait(50);
    indicator.Reset();
    EXPECT_FALSE(indicator.IsAnimating());
    EXPECT_EQ(IconOf(indicator.GetSensorButton()), kWarning);
    EXPECT_EQ(indicator.GetWarningButton()->geometry(), QRect(QPoint(0, 0), size));
    EXPECT_EQ(indicator.GetSensorButton()->geometry(), QRect(QPoint(0, size.height()), size));
    // Waits longer than a full 250 ms slide. Had the slide survived Reset, it would have signalled
    // or moved the buttons by now.
    QTest::qWait(300);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(indicator.GetWarningButton()->geometry(), QRect(QPoint(0, 0), size));
}

} // namespace
