/*
 * Checks the count-down clock shown between arming a run and its start. KNCountDownClock asks an
 * ICountDownSource for the time and threshold, Face turns these into a number and a sweep angle,
 * and HandleStateChange(from, to) shows or hides the item. The fixture changes time and threshold
 * through references, then renders the scene into an image to count colours.
 */
#include "Display/KNCountDownClock.h"
#include "Display/ICountDownSource.h"

#include "Plot/ZTextElement.h"
#include "support/TestPicture.h"

#include <QDir>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The run as the test sets it.
class FixedCountDown : public ICountDownSource
{
public:
    FixedCountDown(double& time, double& threshold) : m_time(time), m_threshold(threshold) {}
    double GetCurrentTime() const override { return m_time; }
    double GetStartThreshold() const override { return m_threshold; }

private:
    // References, so a test that changes the fixture's values changes what the clock reads next.
    // The referenced variables must outlive the clock.
    double& m_time;
    double& m_threshold;
};

class CountDownClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_clock = new KNCountDownClock(std::make_unique<FixedCountDown>(m_time, m_threshold));
        // The scene takes ownership of the clock, so m_clock is a plain observer.
        m_scene.addItem(m_clock);
        m_clock->setGeometry(0, 0, 200, 200);
    }

    QImage Render()
    {
        QImage image(200, 200, QImage::Format_ARGB32);
        // White marks what was not painted, and the tests rely on it to tell a blank clock from a
        // drawn one.
        image.fill(Qt::white);
        QPainter painter(&image);
        m_scene.render(&painter, QRectF(0, 0, 200, 200), QRectF(0, 0, 200, 200));
        return image;
    }

    double m_time = 0;
    double m_threshold = 3;
    // Declared after the two values, so it is destroyed before them, together with the clock whose
    // source refers to them.
    QGraphicsScene m_scene;
    KNCountDownClock* m_clock = nullptr;
};

} // namespace

TEST(KNCountDownClockFaceTest, NumberAndSweepTable)
{
    struct Case
    {
        double t;
        double c;
        bool drawn;
        int number;
        int span;
    };
    // A full circle is 5760, as Qt counts angles in sixteenths of a degree. The drawn rows follow
    // span = -5760 * (t + number): for t = -2.5 and number 3 that is -5760 * 0.5 = -2880, and for
    // t = 0.5 and number 1 it is -8640.
    const Case cases[] = {
        {-2.5, 3, true, 3, -2880},   // half a second into "3": half the circle
        {-0.001, 3, true, 1, -5754}, // the end of "1": almost the whole circle
        {-1.0, 3, true, 2, -5760},   // a whole second left
        {-3.0, 3, false, 0, 0},      // before the count-down
        {-1.5, 0, false, 0, 0},      // no threshold
        {-1.5, -3, true, 2, -2880},  // a negative threshold counts by its size
        {-1.5, kNaN, false, 0, 0},   // NaN threshold
        {kNaN, 3, false, 0, 0},      // NaN time
        {-1e300, 3, false, 0, 0},    // a time far off
        {0.5, 3, true, 1, -8640},    // past zero, still waiting
    };
    for (const Case& c : cases) {
        int number = 0;
        int span = 0;
        EXPECT_EQ(KNCountDownClock::Face(c.t, c.c, number, span), c.drawn) << c.t << " " << c.c;
        // When nothing is drawn, the two outputs carry no meaning and are not compared.
        if (c.drawn) {
            EXPECT_EQ(number, c.number) << c.t;
            EXPECT_EQ(span, c.span) << c.t;
        }
    }
}

TEST_F(CountDownClockTest, ShownOnlyFromArmingToTheNextChange)
{
    EXPECT_FALSE(m_clock->isVisible());
    m_clock->HandleStateChange(0, 1);
    EXPECT_TRUE(m_clock->isVisible());
    EXPECT_TRUE(m_clock->IsTimerRunning());
    EXPECT_EQ(m_clock->GetCountDownStart(), 3);
    m_clock->HandleStateChange(1, 2); // recording begins
    EXPECT_FALSE(m_clock->isVisible());
    EXPECT_FALSE(m_clock->IsTimerRunning());
    m_clock->HandleStateChange(2, 1); // waiting, but not from stopped
    EXPECT_FALSE(m_clock->isVisible());
    // Switches off the timer alone: the next arming still shows the clock.
    m_clock->SetTimerEnabled(false);
    m_clock->HandleStateChange(0, 1);
    EXPECT_TRUE(m_clock->isVisible());
    EXPECT_FALSE(m_clock->IsTimerRunning());
}

TEST_F(CountDownClockTest, TextElementIsInsetByATenthOfTheWidth)
{
    m_clock->resize(300, 200);
    // The inset is a tenth of the width on all four sides, also vertically: 300 / 10 = 30, which
    // leaves 300 - 60 = 240 by 200 - 60 = 140.
    EXPECT_EQ(m_clock->GetTextElement()->geometry(), QRectF(30, 30, 240, 140));
    m_clock->resize(0, 0); // no crash, nothing drawn
    m_clock->HandleStateChange(0, 1);
    Render();
}

TEST_F(CountDownClockTest, PaintsTheGreyDiscWhileCounting)
{
    m_clock->HandleStateChange(0, 1);
    // With a threshold of 3 this is half a second into "2", so the sweep covers half the circle
    // and both greys fill large areas.
    m_time = -1.5;
    const QImage image = Render();
    QTemporaryDir folder;
    SaveTestPicture(image, QStringLiteral("count-down.png"), folder);
    int light = 0;
    int dark = 0;
    int white = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p == QColor(Qt::white))
                ++white;
            else if (p.value() > 200)
                ++light;
            else if (p.value() > 120)
                ++dark;
        }
    EXPECT_GT(light, 5000);
    EXPECT_GT(dark, 5000);
    // The corners are covered too: no white square corner.
    EXPECT_NE(image.pixelColor(2, 2), QColor(Qt::white));

    m_threshold = kNaN; // a broken threshold at the next arming draws nothing
    // The clock appears when going from stopped to waiting, so it is stopped first and then armed
    // again to take up the new threshold.
    m_clock->HandleStateChange(1, 0);
    m_clock->HandleStateChange(0, 1);
    const QImage blank = Render();
    EXPECT_EQ(blank.pixelColor(100, 100), QColor(Qt::white));
    EXPECT_EQ(blank.pixelColor(2, 2), QColor(Qt::white));
}
