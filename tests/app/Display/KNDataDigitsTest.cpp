#include "Display/KNDataDigits.h"
#include "Display/KNAppearance.h"

#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/ZDataSelectorGraphicsItem.h"
#include "Plot/ZTextElement.h"
#include "fakes/FakeDataRead.h"
#include "fakes/FakeMeterBundle.h"
#include "fakes/FakeRunMeasurement.h"
#include "support/TestPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

class DataDigitsTest : public ::testing::Test
{
protected:
    void SetUp() override { ZDataRepository::CreateInstance(); }
    void TearDown() override
    {
        m_scene.clear();
        m_bundles.reset();
        ZDataRepository::DestroyInstance();
    }

    // A display in the scene at (x, 0), 240 x 100, and its bundle.
    KNDataDigits* Make(bool isScore, double x, FakeMeterBundle*& bundle)
    {
        auto* digits = new KNDataDigits(isScore);
        m_scene.addItem(digits);
        digits->setGeometry(x, 0, 240, 100);
        bundle = m_bundles->last;
        return digits;
    }

    QImage Render()
    {
        QImage image(500, 100, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        m_scene.render(&painter, QRectF(0, 0, 500, 100), QRectF(0, 0, 500, 100));
        return image;
    }

    std::unique_ptr<ScopedFakeMeterBundles> m_bundles = std::make_unique<ScopedFakeMeterBundles>();
    QGraphicsScene m_scene;
};

} // namespace

TEST_F(DataDigitsTest, ScoreNotYetFinalShowsDashesWhereTheMeasurementShowsTheValue)
{
    FakeMeterBundle* scoreBundle = nullptr;
    FakeMeterBundle* measurementBundle = nullptr;
    KNDataDigits* score = Make(true, 0, scoreBundle);
    KNDataDigits* measurement = Make(false, 250, measurementBundle);
    scoreBundle->SetLatest(QStringLiteral("87.00"), 0x400);
    measurementBundle->SetLatest(QStringLiteral("87.00"), 0x400);
    score->UpdateDisplay();
    measurement->UpdateDisplay();
    EXPECT_EQ(score->GetValueElement()->GetText(), QStringLiteral("-.--"));
    EXPECT_EQ(measurement->GetValueElement()->GetText(), QStringLiteral("87.00"));

    scoreBundle->SetLatest(QStringLiteral("91.50"));
    score->UpdateDisplay();
    EXPECT_EQ(score->GetValueElement()->GetText(), QStringLiteral("91.50"));
    scoreBundle->hasValue = false;
    score->UpdateDisplay();
    EXPECT_EQ(score->GetValueElement()->GetText(), QStringLiteral("-.--"));
}

TEST_F(DataDigitsTest, GameColoursAndPrinterFriendlyColours)
{
    KNAppearance appearance;
    FakeMeterBundle* bundle = nullptr;
    KNDataDigits* digits = Make(false, 0, bundle);
    bundle->SetLatest(QStringLiteral("88.88"));
    digits->UpdateDisplay();
    EXPECT_EQ(digits->GetBackgroundBrush().color(), QColor(QStringLiteral("#447fc1")));
    EXPECT_EQ(digits->GetFramePen().color(), QColor(Qt::transparent));
    EXPECT_EQ(digits->GetValueElement()->GetColor(), QColor(Qt::white));
    EXPECT_TRUE(digits->GetValueElement()->font().bold());
    EXPECT_EQ(digits->GetValueElement()->font().family(), appearance.GetDisplayFont().family());

    const QImage normal = Render();
    QTemporaryDir folder;
    SaveTestPicture(normal, QStringLiteral("digits-normal.png"), folder);
    EXPECT_EQ(normal.pixelColor(3, 3), QColor(0x44, 0x7f, 0xc1));
    int white = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 240; ++x)
            white += normal.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
    EXPECT_GT(white, 200); // the digits

    appearance.SetPrinterFriendly(true);
    const QImage printed = Render();
    SaveTestPicture(printed, QStringLiteral("digits-printer.png"), folder);
    EXPECT_EQ(printed.pixelColor(3, 3), QColor(Qt::white));
    EXPECT_EQ(printed.pixelColor(0, 50), QColor(Qt::black)); // the frame
    EXPECT_EQ(digits->GetValueElement()->GetColor(), QColor(Qt::black));

    appearance.SetPrinterFriendly(false);
    EXPECT_EQ(Render(), normal);
}

TEST_F(DataDigitsTest, WithoutAppearanceTheDigitsFallBackToDejaVu)
{
    FakeMeterBundle* bundle = nullptr;
    KNDataDigits* digits = Make(false, 0, bundle);
    EXPECT_EQ(digits->GetValueElement()->font().family(), QStringLiteral("DejaVu Sans"));
}

TEST_F(DataDigitsTest, RefreshTimersFollowTheRun)
{
    FakeMeterBundle* scoreBundle = nullptr;
    FakeMeterBundle* measurementBundle = nullptr;
    KNDataDigits* score = Make(true, 0, scoreBundle);
    KNDataDigits* measurement = Make(false, 250, measurementBundle);

    measurement->HandleStateChange(0, 2); // straight to recording
    score->HandleStateChange(0, 2);
    EXPECT_TRUE(measurement->IsRefreshTimerRunning());
    EXPECT_FALSE(score->IsRefreshTimerRunning());
    measurement->HandleStateChange(2, 0);
    EXPECT_FALSE(measurement->IsRefreshTimerRunning());

    measurement->HandleStateChange(0, 1); // armed: both refresh
    score->HandleStateChange(0, 1);
    EXPECT_TRUE(measurement->IsRefreshTimerRunning());
    EXPECT_TRUE(score->IsRefreshTimerRunning());
    measurement->HandleStateChange(1, 0);
    score->HandleStateChange(1, 0); // the score keeps polling while it settles
    EXPECT_FALSE(measurement->IsRefreshTimerRunning());
    EXPECT_TRUE(score->IsRefreshTimerRunning());
}

TEST_F(DataDigitsTest, ATokenGivenFromOutsideReachesTheInputAndStartsOnlyTheScoresRefresh)
{
    FakeMeterBundle* scoreBundle = nullptr;
    FakeMeterBundle* measurementBundle = nullptr;
    IEmbeddableContent* score = Make(true, 0, scoreBundle);
    KNDataDigits* measurementDigits = Make(false, 250, measurementBundle);
    IEmbeddableContent* measurement = measurementDigits;
    const ZDataToken scoreToken(QUuid::createUuid(), QUuid::createUuid(), 1000, 0);
    const ZDataToken positionToken(QUuid::createUuid(), QUuid::createUuid(), 1000, 0x200);

    score->ShowToken(scoreToken);
    measurement->ShowToken(positionToken);
    EXPECT_EQ(scoreBundle->token, scoreToken);
    EXPECT_EQ(measurementBundle->token, positionToken);
    // The score may still be computed: it polls at once; the measurement
    // waits for a run.
    EXPECT_TRUE(static_cast<KNDataDigits*>(score)->IsRefreshTimerRunning());
    EXPECT_FALSE(measurementDigits->IsRefreshTimerRunning());
}

// The game's meters keep their channel's statistics, bind the run a token
// names and follow each new run; a token that names a column but no run
// shows the column's newest run.
TEST_F(DataDigitsTest, TheBundleFollowsNewRunsAndATokenWithoutARunShowsTheNewest)
{
    FakeMeterBundle* bundle = nullptr;
    KNDataDigits* digits = Make(false, 0, bundle);
    EXPECT_TRUE(bundle->statisticsEnabled);
    EXPECT_EQ(0, bundle->genericTokenMode);
    EXPECT_EQ(1, bundle->inputMode);

    auto column = std::make_unique<FakeRunMeasurement>(1000, QStringLiteral("Position"));
    FakeRunMeasurement* position = column.get();
    position->AddRun(QStringLiteral("Run 1"));
    FakeNamedRun* newest = position->AddRun(QStringLiteral("Run 2"));
    ZDataRepository::Instance()->AddDataSource(std::move(column));

    const struct
    {
        const char* name;
        ZDataToken given;
        QUuid bound;
    } cases[] = {
        {"no run: the newest", ZDataToken(position->GetEUID(), QUuid(), 1000, 0x200), newest->id},
        {"a run named stays", ZDataToken(position->GetEUID(), position->runs.front()->id, 1000, 0x200),
         position->runs.front()->id},
        {"a column not in the repository: no run", ZDataToken(QUuid::createUuid(), QUuid(), 1000, -1),
         QUuid()},
        {"no column at all", ZDataToken(), QUuid()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        digits->ShowToken(c.given);
        EXPECT_EQ(c.given.GetEUID(), bundle->token.GetEUID());
        EXPECT_EQ(c.bound, bundle->token.GetDataSetID());
        EXPECT_EQ(c.given.GetUnitType(), bundle->token.GetUnitType());
    }
}

// Given a column without a run (the player has none of the profile), a meter
// shows dashes for the run the column holds then, whoever's it is, and the
// values of the next run that comes (the one recorded now). Given the
// player's run, it shows that run.
TEST_F(DataDigitsTest, AColumnWithoutThePlayersRunShowsDashesUntilANewRunComes)
{
    auto column = std::make_unique<FakeRunMeasurement>(1000, QStringLiteral("Position"));
    FakeRunMeasurement* position = column.get();
    FakeNamedRun* others = position->AddRun(QStringLiteral("Anna - Position 1"));
    ZDataRepository::Instance()->AddDataSource(std::move(column));
    for (const bool isScore : {false, true}) {
        SCOPED_TRACE(isScore ? "score" : "measurement");
        FakeMeterBundle* bundle = nullptr;
        KNDataDigits* digits = Make(isScore, isScore ? 250 : 0, bundle);
        bundle->SetLatest(QStringLiteral("90.00"));

        digits->ShowToken(ZDataToken(position->GetEUID(), QUuid(), 1000, 0x200));
        ASSERT_EQ(bundle->token.GetDataSetID(), others->id);
        EXPECT_EQ(digits->GetWithheldDataSet(), others->id);
        EXPECT_EQ(digits->GetValueElement()->GetText(), digits->GetCurrentNoValueText());
        digits->UpdateDisplay();
        EXPECT_EQ(digits->GetValueElement()->GetText(), digits->GetCurrentNoValueText());

        // The bundle follows the run that starts recording.
        FakeDataRead recorded;
        ZData::ZInputDataSetChangedEventArgs next(digits->GetChannel(), QUuid::createUuid(), &recorded,
                                                  nullptr);
        bundle->SetLatest(QStringLiteral("0.61"));
        bundle->InputDataSetChanged.Raise(*bundle, next);
        digits->UpdateDisplay();
        EXPECT_EQ(digits->GetValueElement()->GetText(), QStringLiteral("0.61"));

        // The player's own run, named: shown whatever else the column holds.
        bundle->SetLatest(QStringLiteral("90.00"));
        digits->ShowToken(ZDataToken(position->GetEUID(), others->id, 1000, 0x200));
        EXPECT_TRUE(digits->GetWithheldDataSet().isNull());
        EXPECT_EQ(digits->GetValueElement()->GetText(), QStringLiteral("90.00"));
    }
}

// While its timer refreshes a display, it does not also redraw on every block
// of data (twenty a second while a run records); a manual recording, a
// sample at a time, is followed as it comes. Stopped, both follow the data.
TEST_F(DataDigitsTest, ARefreshedDisplayStopsFollowingEachBlockOfData)
{
    FakeMeterBundle* bundle = nullptr;
    KNDataDigits* measurement = Make(false, 0, bundle);
    EXPECT_TRUE(measurement->IsFollowingBundleData());
    measurement->HandleStateChange(0, 1);
    EXPECT_FALSE(measurement->IsFollowingBundleData());
    measurement->HandleStateChange(1, 2);
    EXPECT_FALSE(measurement->IsFollowingBundleData());
    measurement->HandleStateChange(2, 0);
    EXPECT_TRUE(measurement->IsFollowingBundleData());
    measurement->HandleStateChange(0, 2, true); // manual
    EXPECT_TRUE(measurement->IsRefreshTimerRunning());
    EXPECT_TRUE(measurement->IsFollowingBundleData());
    measurement->HandleStateChange(2, 0, true);

    // The score polls after the stop until its value settles, then follows
    // the data again.
    FakeMeterBundle* scoreBundle = nullptr;
    KNDataDigits* score = Make(true, 250, scoreBundle);
    score->HandleStateChange(0, 1);
    score->HandleStateChange(1, 2);
    EXPECT_FALSE(score->IsFollowingBundleData());
    score->HandleStateChange(2, 0);
    EXPECT_FALSE(score->IsFollowingBundleData());
    for (int tick = 0; tick <= KNDataDigits::kScorePollTicks && score->IsRefreshTimerRunning(); ++tick) {
        QTimerEvent event(score->GetRefreshTimerId());
        QCoreApplication::sendEvent(score, &event);
    }
    EXPECT_FALSE(score->IsRefreshTimerRunning());
    EXPECT_TRUE(score->IsFollowingBundleData());
}

TEST_F(DataDigitsTest, ScorePollingAfterTheRunEndsIsBounded)
{
    FakeMeterBundle* bundle = nullptr;
    KNDataDigits* score = Make(true, 0, bundle);
    bundle->SetLatest(QStringLiteral("50.00"), 0x400); // never becomes final
    score->HandleStateChange(0, 1);
    score->HandleStateChange(1, 0);
    const int id = score->GetRefreshTimerId();
    ASSERT_NE(id, -1);
    for (int tick = 0; tick < KNDataDigits::kScorePollTicks; ++tick) {
        QTimerEvent event(id);
        QCoreApplication::sendEvent(score, &event);
    }
    EXPECT_TRUE(score->IsRefreshTimerRunning());
    QTimerEvent last(id);
    QCoreApplication::sendEvent(score, &last);
    EXPECT_FALSE(score->IsRefreshTimerRunning());
    EXPECT_EQ(score->GetValueElement()->GetText(), QStringLiteral("-.--"));
}

TEST_F(DataDigitsTest, ScoreDisplayIsLabelledScoreInItsTextColour)
{
    KNAppearance appearance;
    FakeMeterBundle* scoreBundle = nullptr;
    FakeMeterBundle* measurementBundle = nullptr;
    KNDataDigits* score = Make(true, 0, scoreBundle);
    KNDataDigits* measurement = Make(false, 250, measurementBundle);
    auto* scoreLabel = qobject_cast<ZDataSelectorGraphicsItem*>(score->GetMeasurementSelector());
    auto* measurementLabel = qobject_cast<ZDataSelectorGraphicsItem*>(measurement->GetMeasurementSelector());
    ASSERT_TRUE(scoreLabel && measurementLabel);
    EXPECT_EQ(scoreLabel->GetNamingConvention(), 5);
    EXPECT_EQ(scoreLabel->GetLabelText(), QStringLiteral("Score"));
    EXPECT_NE(measurementLabel->GetNamingConvention(), 5);
    for (ZDataSelectorGraphicsItem* label : {scoreLabel, measurementLabel}) {
        EXPECT_TRUE(label->GetCustomTextDisplayFlag());
        EXPECT_FALSE(label->GetAllowChannelIDName());
        EXPECT_EQ(label->GetTextColor(), QColor(Qt::white));
    }

    // The word is drawn in white on the display's blue, then in black when
    // printer-friendly.
    const auto count = [&](const QImage& image, const QColor& colour) {
        const QRect box = scoreLabel->mapRectToScene(scoreLabel->rect()).toAlignedRect();
        int n = 0;
        for (int y = std::max(0, box.top()); y <= std::min(image.height() - 1, box.bottom()); ++y)
            for (int x = std::max(0, box.left()); x <= std::min(image.width() - 1, box.right()); ++x)
                n += QColor(image.pixel(x, y)) == colour ? 1 : 0;
        return n;
    };
    QCoreApplication::processEvents();
    const QImage normal = Render();
    EXPECT_GT(count(normal, Qt::white), 10);
    appearance.SetPrinterFriendly(true);
    EXPECT_EQ(scoreLabel->GetTextColor(), QColor(Qt::black));
    const QImage printed = Render();
    EXPECT_GT(count(printed, Qt::black), 10);
    appearance.SetPrinterFriendly(false);
}

// The first picture of a display built anew (a game opened, the scene built
// again) shows its label whole: the label's box has the height of the game
// font before the scene has turned once.
TEST_F(DataDigitsTest, ANewDisplaysLabelHasTheHeightOfItsFontInTheFirstPicture)
{
    // The game's font, larger than the text item's own.
    KNAppearance appearance;
    for (const bool isScore : {false, true}) {
        SCOPED_TRACE(isScore ? "score" : "measurement");
        FakeMeterBundle* bundle = nullptr;
        KNDataDigits* digits = Make(isScore, isScore ? 250 : 0, bundle);
        auto* label = qobject_cast<ZDataSelectorGraphicsItem*>(digits->GetMeasurementSelector());
        ASSERT_NE(label, nullptr);
        if (!isScore)
            label->SetLabelText(QStringLiteral("Position (m)"));
        // What painting the scene does before it draws: the pending layouts.
        digits->layout()->activate();
        digits->GetSelectorBar()->layout()->activate();
        // The text's line and the label's margin above and below it.
        const qreal needed = QFontMetricsF(label->font()).height() + 2 * 4;
        EXPECT_GE(label->size().height(), needed - 1) << "the label's text is cut at the bottom";
        EXPECT_GE(digits->GetSelectorBar()->size().height(), label->size().height());
    }
}
