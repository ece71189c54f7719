#include "Plot/ZDataDigitsDisplay.h"

#include "Plot/ZDataSelectorGraphicsItem.h"
#include "Plot/ZTextElement.h"
#include "Plot/ZViewSceneTransformer.h"

#include "Analysis/ZDataStatsEventArgs.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControlEventArgs.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "fakes/FakeMeterBundle.h"
#include "fakes/ScopedNumberLanguage.h"
#include "fakes/StubDataSource.h"
#include "support/MessageCapture.h"
#include "support/TestPicture.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QChar kLeftToRightMark(0x200E);

// A digits meter whose data-set colour the test chooses.
class TestDigitsDisplay : public ZDataDigitsDisplay
{
public:
    bool GetChannelDataSetColor(QColor& color) const override
    {
        if (!dataSetColor.isValid())
            return false;
        color = dataSetColor;
        return true;
    }
    int updates = 0;
    void UpdateDisplay() override
    {
        ++updates;
        ZDataDigitsDisplay::UpdateDisplay();
    }
    QColor dataSetColor;
};

class DigitsDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZDataRepository::CreateInstance();
        if (ControlBeforeMeter())
            ZExperimentControl::Instance(); // the program makes it before any meter
        else
            delete ZExperimentControl::GetCurrent();
        m_bundles = std::make_unique<ScopedFakeMeterBundles>();
        m_meter = new TestDigitsDisplay;
        m_scene.addItem(m_meter);
        m_meter->BuildLayout();
        m_meter->resize(300, 120);
        m_bundle = m_bundles->last;
    }
    void TearDown() override
    {
        delete m_meter;
        m_bundles.reset();
        ZDataRepository::DestroyInstance();
    }

    virtual bool ControlBeforeMeter() const { return true; }

    // The meter's two labels showing custom texts, the measurement's reading
    // "Position (m)".
    void CustomTextLabels(ZDataSelectorGraphicsItem*& measurement, ZDataSelectorGraphicsItem*& run)
    {
        measurement = qobject_cast<ZDataSelectorGraphicsItem*>(m_meter->GetMeasurementSelector());
        run = qobject_cast<ZDataSelectorGraphicsItem*>(m_meter->GetRunSelector());
        ASSERT_TRUE(measurement && run);
        for (ZDataSelectorGraphicsItem* label : {measurement, run}) {
            label->SetCustomTextDisplayFlag(true);
            label->SetNamingConvention(IDataSelector::CustomText);
        }
        measurement->SetCustomText(QStringLiteral("Position (m)"));
    }

    void Recording(int newState, int mode)
    {
        ZExperimentControl* control = ZExperimentControl::Instance();
        ExperimentControls::ZExperimentControlEventArgs args({}, 0, newState, mode, false);
        control->StateChanged.Raise(*control, args);
    }
    void DataArrive()
    {
        ZData::ZBundleDataChangedEventArgs args(0, 1, 0);
        m_bundle->BundleDataChanged.Raise(*m_bundle, args);
    }

    QImage Render()
    {
        QImage image(300, 120, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        m_scene.render(&painter, QRectF(0, 0, 300, 120), m_meter->sceneBoundingRect());
        return image;
    }

    QGraphicsScene m_scene;
    std::unique_ptr<ScopedFakeMeterBundles> m_bundles;
    TestDigitsDisplay* m_meter = nullptr;
    FakeMeterBundle* m_bundle = nullptr;
};

} // namespace

TEST_F(DigitsDisplayTest, NoValueTextFollowsTheDecimalPointAndTheDigits)
{
    ASSERT_NE(m_bundle, nullptr);
    EXPECT_EQ(m_meter->GetOwnerDescription(), QStringLiteral("Common Meter object"));
    m_meter->UpdateDisplay();
    EXPECT_EQ(m_meter->GetValueElement()->GetText(), QStringLiteral("-.--"));

    ZNumberFormatter none;
    none.SetFixedDecimals(0);
    m_meter->SetNumberFormatter(none);
    m_meter->UpdateDisplay();
    EXPECT_EQ(m_meter->GetValueElement()->GetText(), QStringLiteral("-"));

    ScopedNumberLanguage german("dex"); // decimal comma
    ZNumberFormatter three;
    three.SetFixedDecimals(3);
    m_meter->SetNumberFormatter(three);
    EXPECT_EQ(m_meter->GetNoValueText(), QStringLiteral("-,---"));
}

TEST_F(DigitsDisplayTest, ValueFlagsChooseStrikeOutAndColour)
{
    struct Case
    {
        const char* name;
        uint32_t attributes;
        QColor dataSetColor;
        QColor expected;
        bool struckOut;
    };
    const QColor teal(0, 128, 128);
    const Case cases[] = {
        {"plain", 0, teal, Qt::black, false},
        {"data-set colour", 0x400, teal, teal, false},
        {"data-set colour without a data set", 0x400, QColor(), Qt::black, false},
        {"excluded", 0x20000, teal, Qt::darkGray, true},
        {"excluded wins over the data-set colour", 0x20400, teal, Qt::darkGray, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_meter->dataSetColor = c.dataSetColor;
        m_bundle->SetLatest(QStringLiteral("12.50"), c.attributes);
        m_meter->UpdateDisplay();
        EXPECT_EQ(m_meter->GetValueElement()->GetText(), QStringLiteral("12.50"));
        EXPECT_EQ(m_meter->GetValueElement()->GetColor(), c.expected);
        EXPECT_EQ(m_meter->GetUnitElement()->GetColor(), c.expected);
        EXPECT_EQ(m_meter->GetValueElement()->font().strikeOut(), c.struckOut);
    }
}

TEST_F(DigitsDisplayTest, StruckOutValueIsPaintedDarkGrey)
{
    m_meter->SetUnitText(QStringLiteral("m/s"));
    m_bundle->SetLatest(QStringLiteral("88.88"), 0x20000);
    m_meter->UpdateDisplay();
    const QImage image = Render();
    QTemporaryDir folder;
    SaveTestPicture(image, QStringLiteral("meter-struck-out.png"), folder);
    // The digits, not the measurement label's frame above them.
    ZTextElement* value = m_meter->GetValueElement();
    const QRect digits = value->mapRectToScene(value->rect()).toAlignedRect().intersected(image.rect());
    ASSERT_FALSE(digits.isEmpty());
    int grey = 0;
    int black = 0;
    for (int y = digits.top(); y <= digits.bottom(); ++y)
        for (int x = digits.left(); x <= digits.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            grey += p == QColor(Qt::darkGray) ? 1 : 0;
            black += p.value() < 60 ? 1 : 0;
        }
    EXPECT_GT(grey, 100);
    EXPECT_EQ(black, 0);
}

TEST_F(DigitsDisplayTest, NegativeValueInRightToLeftLayoutGetsALeftToRightMark)
{
    struct Case
    {
        Qt::LayoutDirection direction;
        const char* value;
        bool marked;
    };
    const Case cases[] = {{Qt::RightToLeft, "-3.20", true},
                          {Qt::RightToLeft, "3.20", false},
                          {Qt::RightToLeft, "-", false},
                          {Qt::LeftToRight, "-3.20", false}};
    for (const Case& c : cases) {
        QApplication::setLayoutDirection(c.direction);
        m_bundle->SetLatest(QString::fromLatin1(c.value));
        m_meter->UpdateDisplay();
        const QString shown = m_meter->GetValueElement()->GetText();
        EXPECT_EQ(shown,
                  c.marked ? kLeftToRightMark + QString::fromLatin1(c.value) : QString::fromLatin1(c.value))
            << c.value;
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(DigitsDisplayTest, BalancingEndsWithTheUnitExactlyAsWideAsItsText)
{
    struct Case
    {
        const char* value;
        const char* unit;
        double fontRatio;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {"12.50", "m/s", 1.0, Qt::LeftToRight},         {"-0.001", "N", 1.0, Qt::LeftToRight},
        {"1234567.89", "rad/s²", 1.0, Qt::LeftToRight}, {"0.00", "", 1.0, Qt::LeftToRight},
        {"12.50", "m/s", 1.0, Qt::RightToLeft},         {"3.1", "kg", 0.5, Qt::LeftToRight},
    };
    int iterated = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.unit + (c.direction == Qt::RightToLeft ? " rtl" : ""));
        QApplication::setLayoutDirection(c.direction);
        m_meter->SetFontRatio(c.fontRatio);
        m_meter->SetUnitText(QString::fromUtf8(c.unit));
        m_bundle->SetLatest(QString::fromLatin1(c.value));
        m_meter->UpdateDisplay();
        const ZDataDigitsDisplay::BalanceResult result = m_meter->BalanceTextWidths();
        ZTextElement* unit = m_meter->GetUnitElement();
        ZTextElement* value = m_meter->GetValueElement();
        // The passes stop at the wanted ratio, or at the pass limit when
        // whole pixel sizes keep stepping over it.
        EXPECT_LE(result.passes, 30);
        if (!unit->GetText().isEmpty() && result.passes < 30) {
            EXPECT_LT(std::abs(result.sizeRatio - c.fontRatio), 0.004) << result.passes << " passes";
        }
        if (result.passes > 0) {
            ++iterated;
            // The unit's box is its text's width, in the font it ends with.
            const double text = QFontMetricsF(unit->font())
                                    .boundingRect(unit->rect(), int(unit->GetAlignment()), unit->GetText())
                                    .width();
            EXPECT_NEAR(unit->size().width(), text, 1e-6);
        }
        // The two boxes share the digits area without overlap.
        ZTextElement* left = c.direction == Qt::LeftToRight ? value : unit;
        ZTextElement* right = c.direction == Qt::LeftToRight ? unit : value;
        EXPECT_NEAR(left->geometry().right(), right->geometry().left(), 1e-6);
        EXPECT_NEAR(left->geometry().left(), 0, 1e-6);
        EXPECT_LE(right->geometry().right(), m_meter->GetDigitsArea()->size().width() + 1e-6);
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_GE(iterated, 3);
}

// A refresh with the same text skips measuring it again only while its box
// and font are those it was found to fit: the same digits in a font too
// large for the box (the value box refits its font when it is resized, not
// when it is given a font) still move the split.
TEST_F(DigitsDisplayTest, TheSameTextIsFittedAgainWhenItsFontChanged)
{
    m_meter->SetUnitText(QStringLiteral("m"));
    m_bundle->SetLatest(QStringLiteral("12.50"));
    m_meter->UpdateDisplay();
    ZTextElement* value = m_meter->GetValueElement();
    const auto fits = [value] {
        const double m = value->GetMargin();
        const QRectF needed = value->TextRangeRect(0, value->GetText().size()).adjusted(m, m, -m, -m);
        return value->rect().contains(needed);
    };
    ASSERT_TRUE(fits());
    QFont font = value->font();
    font.setPixelSize(font.pixelSize() * 3);
    value->SetFont(font);
    ASSERT_FALSE(fits());
    m_meter->UpdateDisplay();
    EXPECT_TRUE(fits());
}

TEST_F(DigitsDisplayTest, HugeUnitTextsAndOddValuesDoNotBreakBalancing)
{
    m_meter->SetUnitText(QString(1000, QLatin1Char('u')));
    for (const char* v : {"nan", "inf", "-inf", "1e308", "-0"}) {
        m_bundle->SetLatest(QString::fromLatin1(v));
        m_meter->UpdateDisplay();
        EXPECT_LE(m_meter->BalanceTextWidths().passes, 30);
        EXPECT_GE(m_meter->GetValueElement()->size().width(), 0);
    }
}

// The run's name sits in the top right corner beside the measurement's name
// in the top left; a name too long for the space between them is cut short
// instead of being drawn over the measurement's name and past the meter.
TEST_F(DigitsDisplayTest, ALongRunNameKeepsClearOfTheMeasurementName)
{
    ZDataSelectorGraphicsItem* measurement = nullptr;
    ZDataSelectorGraphicsItem* run = nullptr;
    ASSERT_NO_FATAL_FAILURE(CustomTextLabels(measurement, run));
    const struct
    {
        const char* what;
        QString name;
    } cases[] = {
        {"short", QStringLiteral("Run #8")},
        {"long", QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW - Position 1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run->SetCustomText(c.name);
        m_meter->layout()->activate();
        m_meter->GetSelectorBar()->layout()->activate();
        const QRectF bar = m_meter->GetSelectorBar()->geometry();
        const QRectF left = measurement->geometry();
        const QRectF right = run->geometry();
        EXPECT_LE(left.right(), right.left()) << "the names overlap";
        EXPECT_GE(right.left(), 0.0);
        EXPECT_NEAR(right.right(), bar.width() - 1, 1.0) << "the run's name leaves the right corner";
        EXPECT_GE(left.width(), measurement->effectiveSizeHint(Qt::PreferredSize).width() - 0.5)
            << "the measurement's name is cut";
        if (QString(c.what) == QLatin1String("short")) {
            EXPECT_NEAR(right.width(), run->effectiveSizeHint(Qt::PreferredSize).width(), 0.5)
                << "a short name keeps its width";
        }
    }
}

// In a narrow meter the run's name is cut in the player's name: which
// profile and which number the run is stays readable, and the text the label
// paints fits the room it has beside the measurement's name.
TEST_F(DigitsDisplayTest, ANarrowRunLabelKeepsTheProfileAndNumberAndCutsThePlayer)
{
    ZDataSelectorGraphicsItem* measurement = nullptr;
    ZDataSelectorGraphicsItem* run = nullptr;
    ASSERT_NO_FATAL_FAILURE(CustomTextLabels(measurement, run));
    const QString end = QStringLiteral(" - Position 1");
    const QString names[] = {
        QStringLiteral("Jonathan Worthington-Smythe"),
        QStringLiteral("Hans-J\u00fcrgen M\u00fcller-L\u00fcdenscheidt"),
        QStringLiteral("\u0410\u043b\u0435\u043a\u0441\u0430\u043d\u0434\u0440\u0430 "
                       "\u041a\u043e\u043d\u0441\u0442\u0430\u043d\u0442\u0438\u043d\u043e"
                       "\u043f\u043e\u043b\u044c\u0441\u043a\u0430\u044f"),
    };
    for (const int width : {240, 286, 340, 520}) {
        m_meter->resize(width, 120);
        for (const QString& name : names) {
            SCOPED_TRACE(QString::number(width).toStdString() + " " + name.toStdString());
            run->SetCustomText(name + end);
            m_meter->layout()->activate();
            m_meter->GetSelectorBar()->layout()->activate();
            const QString shown = run->GetShownText();
            const QFontMetricsF metrics(run->font());
            // The text is painted inside the label less its insets on both
            // sides (and less its icon, where it has one).
            const qreal room = run->size().width() - 8;
            EXPECT_LE(metrics.horizontalAdvance(shown), room + 0.01) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(end)) << shown.toStdString();
            if (shown != name + end) {
                EXPECT_TRUE(shown.startsWith(name.left(1))) << shown.toStdString();
                EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
            }
        }
    }
}

// The cut keeps the text's end: after the last " - ", else after the last
// blank; a text without a blank, or whose end alone is too wide, keeps as
// much of its end as fits.
TEST(DataSelectorElisionTest, CutsTheBeginningAndKeepsTheEnd)
{
    QFont font(QStringLiteral("DejaVu Sans"), 10);
    font.setKerning(false);
    const QFontMetricsF metrics(font);
    const QString ellipsis(QChar(0x2026));
    const auto width = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    const struct
    {
        const char* what;
        QString text;
        qreal width;
        QString expectedEnd; // null: the text comes back whole; empty: nothing fits
    } cases[] = {
        {"fits", QStringLiteral("Ann - Position 1"), width(QStringLiteral("Ann - Position 1")), QString()},
        {"player cut", QStringLiteral("Annabelle Lee - Velocity 2"),
         width(QStringLiteral("Ann\u2026 - Velocity 2")), QStringLiteral("\u2026 - Velocity 2")},
        {"only the end", QStringLiteral("Annabelle Lee - Velocity 2"),
         width(QStringLiteral("\u2026 - Velocity 2")), QStringLiteral("\u2026 - Velocity 2")},
        {"end too wide", QStringLiteral("Annabelle Lee - Velocity 2"), width(QStringLiteral("\u2026city 2")),
         QStringLiteral("y 2")},
        {"no separator", QStringLiteral("Measurement run 12"), width(QStringLiteral("Meas\u2026 12")),
         QStringLiteral("\u2026 12")},
        {"one word", QStringLiteral("Supercalifragilistic"), width(QStringLiteral("\u2026ilistic")),
         QStringLiteral("stic")},
        {"no room", QStringLiteral("Ann - Position 1"), 0.0, QStringLiteral("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = ZDataSelectorGraphicsItem::ElideKeepingEnd(c.text, metrics, c.width);
        EXPECT_LE(width(shown), c.width + 0.01) << shown.toStdString();
        if (c.expectedEnd.isNull())
            EXPECT_EQ(shown, c.text);
        else if (c.expectedEnd.isEmpty())
            EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        else
            EXPECT_TRUE(shown.endsWith(c.expectedEnd)) << shown.toStdString();
    }
    // The player's name keeps what fits of its beginning.
    const QString cut =
        ZDataSelectorGraphicsItem::ElideKeepingEnd(QStringLiteral("Annabelle Lee - Velocity 2"), metrics,
                                                   width(QStringLiteral("Annab\u2026 - Velocity 2")));
    EXPECT_TRUE(cut.startsWith(QStringLiteral("Ann")) && cut.contains(ellipsis)) << cut.toStdString();
}

TEST_F(DigitsDisplayTest, ContinuousRecordingSwitchesFromDataChangesToTheTimer)
{
    StubDataSource<> source(0, QUuid::createUuid(), 0);
    m_bundle->source = &source;
    m_meter->updates = 0;
    DataArrive();
    EXPECT_EQ(m_meter->updates, 1);

    Recording(2, 1); // recording, Continuous
    EXPECT_TRUE(m_meter->IsRefreshTimerRunning());
    EXPECT_FALSE(m_meter->IsFollowingBundleData());
    DataArrive();
    EXPECT_EQ(m_meter->updates, 1);

    Recording(0, 1); // stopped: one refresh, then data changes count again
    EXPECT_FALSE(m_meter->IsRefreshTimerRunning());
    EXPECT_EQ(m_meter->updates, 2);
    DataArrive();
    EXPECT_EQ(m_meter->updates, 3);

    Recording(2, 2); // Manual mode keeps following
    EXPECT_FALSE(m_meter->IsRefreshTimerRunning());
    DataArrive();
    EXPECT_EQ(m_meter->updates, 4);
    m_bundle->source = nullptr;
}

TEST_F(DigitsDisplayTest, RecordingWithoutASourceKeepsFollowingAndStopDoesNotLoseIt)
{
    Recording(4, 1); // monitoring, no source: nothing to refresh by timer
    EXPECT_FALSE(m_meter->IsRefreshTimerRunning());
    EXPECT_TRUE(m_meter->IsFollowingBundleData());
    Recording(0, 1);
    m_meter->updates = 0;
    DataArrive();
    EXPECT_EQ(m_meter->updates, 1);
}

TEST_F(DigitsDisplayTest, RefreshTimerRedrawsWhileRecording)
{
    StubDataSource<> source(0, QUuid::createUuid(), 0);
    m_bundle->source = &source;
    Recording(2, 1);
    m_meter->updates = 0;
    // The 100 ms timer redraws with no data arriving; a loaded machine may
    // deliver its ticks late, so the wait is long but ends at the second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_meter->updates >= 2; }, 10000));
    Recording(0, 1);
    m_bundle->source = nullptr;
}

TEST_F(DigitsDisplayTest, MissingSourceIsLoggedAndLeavesTheDisplay)
{
    m_bundle->SetLatest(QStringLiteral("4.00"));
    m_meter->UpdateDisplay();
    StubDataSource<> source(0, QUuid::createUuid(), 0);
    MessageCapture messages;
    ZData::ZInputDataSourceChangedEventArgs args(0, &source, nullptr); // the bundle lost it again
    m_bundle->InputDataSourceChanged.Raise(*m_bundle, args);
    EXPECT_TRUE(messages.GetLines().contains(
        QStringLiteral(" - Failed to find the data measurement from the repository.")));
    EXPECT_EQ(m_meter->GetValueElement()->GetText(), QStringLiteral("4.00"));

    // A source cleared: the no-value text and no unit.
    m_meter->SetUnitText(QStringLiteral("m"));
    ZData::ZInputDataSourceChangedEventArgs cleared(0, nullptr, &source);
    m_bundle->InputDataSourceChanged.Raise(*m_bundle, cleared);
    EXPECT_EQ(m_meter->GetValueElement()->GetText(), QStringLiteral("-.--"));
    EXPECT_TRUE(m_meter->GetUnitElement()->GetText().isEmpty());
}

TEST_F(DigitsDisplayTest, FormatterChangeFromTheBundleRewritesTheNoValueText)
{
    ZNumberFormatter one;
    one.SetFixedDecimals(1);
    ZData::ZInputNumberFormatterChangedEventArgs args(0, ZNumberFormatter(), one, 0);
    m_bundle->InputNumberFormatterChanged.Raise(*m_bundle, args);
    EXPECT_EQ(m_meter->GetValueElement()->GetText(), QStringLiteral("-.-"));
}

namespace {
// A meter built while no experiment control exists.
class DigitsDisplayBeforeControlTest : public DigitsDisplayTest
{
protected:
    bool ControlBeforeMeter() const override { return false; }
};
} // namespace

TEST_F(DigitsDisplayBeforeControlTest, JoinsTheControlMadeAfterIt)
{
    ASSERT_EQ(ZExperimentControl::GetCurrent(), nullptr);
    EXPECT_FALSE(m_meter->IsFollowingExperimentControl());
    StubDataSource<> source(0, QUuid::createUuid(), 0);
    m_bundle->source = &source;
    m_meter->UpdateDisplay(); // no control to ask: no crash

    ZExperimentControl::Instance();
    EXPECT_TRUE(m_meter->IsFollowingExperimentControl());
    Recording(2, 1); // at once, with no refresh in between
    EXPECT_TRUE(m_meter->IsRefreshTimerRunning());
    EXPECT_FALSE(m_meter->IsFollowingBundleData());
    Recording(0, 1);
    EXPECT_FALSE(m_meter->IsRefreshTimerRunning());
    EXPECT_TRUE(m_meter->IsFollowingBundleData());

    // The control goes and a new one comes: the meter follows the new one.
    delete ZExperimentControl::GetCurrent();
    EXPECT_FALSE(m_meter->IsFollowingExperimentControl());
    ZExperimentControl::Instance();
    EXPECT_TRUE(m_meter->IsFollowingExperimentControl());
    Recording(4, 1);
    EXPECT_TRUE(m_meter->IsRefreshTimerRunning());
    Recording(0, 1);

    // A meter outliving the control leaves cleanly (the fixture deletes it).
    delete ZExperimentControl::GetCurrent();
    m_bundle->source = nullptr;
}

TEST_F(DigitsDisplayTest, TheLabelsRequestsOfAnotherMeasurementOrRunReachTheChannelsInput)
{
    auto* measurement = qobject_cast<ZDataSelectorGraphicsItem*>(m_meter->GetMeasurementSelector());
    auto* run = qobject_cast<ZDataSelectorGraphicsItem*>(m_meter->GetRunSelector());
    ASSERT_TRUE(measurement && run);
    ZDataToken velocity(QUuid::createUuid(), QUuid(), 1000, 0x300);
    emit measurement->UserRequestMeasurementChange(measurement, velocity);
    EXPECT_EQ(m_bundle->token, velocity);

    ZDataToken secondRun(velocity.GetEUID(), QUuid::createUuid(), 1000, 0x300);
    emit run->UserRequestRunChange(run, secondRun);
    EXPECT_EQ(m_bundle->token, secondRun);
    // The run label asks for runs only, the measurement label for
    // measurements and units.
    emit run->UserRequestMeasurementChange(run, velocity);
    EXPECT_EQ(m_bundle->token, secondRun);
}

// A run's new colour reaches the digits that show it in the run's colour;
// only the run on show is followed, on the meter's own channel.
TEST_F(DigitsDisplayTest, ASymbolChangeOfTheRunOnShowRecoloursTheDigits)
{
    ZDataSet first(nullptr);
    ZDataSet second(nullptr);
    const QColor teal(0, 128, 128);
    const QColor plum(142, 69, 133);
    const QColor olive(128, 128, 0);
    m_bundle->SetLatest(QStringLiteral("3.20"), 0x400);
    m_meter->dataSetColor = teal;
    {
        ZData::ZInputDataSetChangedEventArgs args(0, QUuid::createUuid(), &first, nullptr);
        m_bundle->InputDataSetChanged.Raise(*m_bundle, args);
    }
    EXPECT_EQ(m_meter->GetValueElement()->GetColor(), teal);
    EXPECT_EQ(m_meter->GetFollowedDataSet(), static_cast<ZData::IDataInfo*>(&first));

    const auto recolour = [](ZDataSet& set, const QColor& colour) {
        ZDataSymbol symbol;
        symbol.SetColor(colour.rgba());
        set.SetSymbol(symbol);
    };
    m_meter->dataSetColor = plum;
    int updates = m_meter->updates;
    recolour(first, plum);
    EXPECT_EQ(m_meter->updates, updates + 1);
    EXPECT_EQ(m_meter->GetValueElement()->GetColor(), plum);
    EXPECT_EQ(m_meter->GetUnitElement()->GetColor(), plum);

    // Another channel's run changes nothing.
    {
        ZData::ZInputDataSetChangedEventArgs args(1, QUuid::createUuid(), &second, &first);
        m_bundle->InputDataSetChanged.Raise(*m_bundle, args);
    }
    EXPECT_EQ(m_meter->GetFollowedDataSet(), static_cast<ZData::IDataInfo*>(&first));

    // The channel's next run: the old one's symbol is no longer followed.
    {
        ZData::ZInputDataSetChangedEventArgs args(0, QUuid::createUuid(), &second, &first);
        m_bundle->InputDataSetChanged.Raise(*m_bundle, args);
    }
    updates = m_meter->updates;
    recolour(first, olive);
    EXPECT_EQ(m_meter->updates, updates);
    m_meter->dataSetColor = olive;
    recolour(second, olive);
    EXPECT_EQ(m_meter->updates, updates + 1);
    EXPECT_EQ(m_meter->GetValueElement()->GetColor(), olive);

    // No run any more: nothing is followed.
    {
        ZData::ZInputDataSetChangedEventArgs args(0, QUuid(), nullptr, &second);
        m_bundle->InputDataSetChanged.Raise(*m_bundle, args);
    }
    EXPECT_EQ(m_meter->GetFollowedDataSet(), nullptr);
    updates = m_meter->updates;
    recolour(second, teal);
    EXPECT_EQ(m_meter->updates, updates);
}

// The channel's statistics are kept as they come, and asked for afresh
// whenever the channel moves to another run.
TEST_F(DigitsDisplayTest, TheChannelsStatisticsAreKeptAndAskedForAgainOnANewRun)
{
    const auto heard = [this](int input, const QUuid& run) {
        ZDataStatsResult result;
        result.inputIndex = input;
        result.complete = true;
        result.dataSetId = run;
        ZData::ZDataStatsEventArgs args(result);
        m_bundle->InputStatisticsChanged.Raise(*m_bundle, args);
    };
    const QUuid run = QUuid::createUuid();
    heard(0, run);
    EXPECT_EQ(run, m_meter->GetStatisticsResult().dataSetId);
    heard(1, QUuid::createUuid());
    EXPECT_EQ(run, m_meter->GetStatisticsResult().dataSetId) << "another channel's statistics are not the meter's";

    ZDataSet next(nullptr);
    const int requests = m_bundle->statisticsRequests;
    ZData::ZInputDataSetChangedEventArgs args(0, QUuid::createUuid(), &next, nullptr);
    m_bundle->InputDataSetChanged.Raise(*m_bundle, args);
    EXPECT_TRUE(m_meter->GetStatisticsResult().dataSetId.isNull());
    EXPECT_FALSE(m_meter->GetStatisticsResult().complete);
    EXPECT_EQ(requests + 1, m_bundle->statisticsRequests);

    // Losing the run asks for nothing.
    ZData::ZInputDataSetChangedEventArgs gone(0, QUuid(), nullptr, &next);
    m_bundle->InputDataSetChanged.Raise(*m_bundle, gone);
    EXPECT_EQ(requests + 1, m_bundle->statisticsRequests);
}

TEST(ZMeterCommonTest, MeterWithoutRepositoryOrBundleShowsNothingAndSurvives)
{
    ZDataDigitsDisplay meter;
    meter.BuildLayout();
    EXPECT_EQ(meter.GetBundle(), nullptr);
    meter.UpdateDisplay();
    EXPECT_EQ(meter.GetNoValueText(), QString());
    meter.resize(200, 80);
    EXPECT_EQ(meter.BalanceTextWidths().passes, 0);
    ZDataToken token(QUuid::createUuid(), QUuid(), 1000, 0x300);
    meter.SlotUserRequestMeasurementChange(nullptr, token);
    meter.SlotUserRequestUnitChange(nullptr, 0x301);
    meter.SlotUserRequestRunChange(nullptr, token);
}

namespace {

// Pops the meter's menu up without blocking, so that the test can click it.
class MeterMenuTransformer : public ZViewSceneTransformer
{
public:
    bool ShowMenuAtItemPoint(QGraphicsItem*, QMenu* menu, const QPointF&) override
    {
        menu->popup(QPoint(0, 0));
        shown = menu;
        return true;
    }
    QMenu* shown = nullptr;
};

// Opens the meter's menu and clicks its "Show Statistics" entry.
void ClickShowStatistics(ZDataDigitsDisplay& meter, MeterMenuTransformer& transformer)
{
    QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
    event.setPos(QPointF(10, 10));
    transformer.shown = nullptr;
    meter.scene()->sendEvent(&meter, &event);
    ASSERT_NE(transformer.shown, nullptr) << "the meter opens a menu of its own";
    QMenu* menu = transformer.shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* entry = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Show Statistics"))
            entry = action;
    }
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    EXPECT_FALSE(menu->isVisible());
}

} // namespace

// The statistics line stays hidden until the meter's menu switches it on;
// it then asks the bundle for the channel's statistics and shows the mean,
// minimum and maximum it hears, in the channel's number format.
TEST_F(DigitsDisplayTest, TheMetersMenuShowsTheChannelsStatistics)
{
    MeterMenuTransformer transformer;
    ZViewSceneTransformer::ChangeInstance(nullptr, &transformer);
    ZTextElement* line = m_meter->GetStatisticsElement();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());
    const auto heard = [this](int input, std::initializer_list<std::pair<int, double>> entries) {
        ZDataStatsResult result;
        result.inputIndex = input;
        result.complete = true;
        result.statistics = ZDataStatsResult::FreshList();
        for (const auto& entry : entries)
            result.statistics[entry.first] = ZPhysicalQuantity(entry.second, ZData::UnitType(0));
        ZData::ZDataStatsEventArgs args(result);
        m_bundle->InputStatisticsChanged.Raise(*m_bundle, args);
    };
    heard(0, {{ZDataStatsResult::Mean, 9.0}});
    EXPECT_TRUE(line->GetText().isEmpty()) << "nothing is written while the line is off";

    const int requests = m_bundle->statisticsRequests;
    ClickShowStatistics(*m_meter, transformer);
    EXPECT_TRUE(m_meter->IsStatisticsShown());
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(m_bundle->statisticsEnabled);
    EXPECT_EQ(requests + 1, m_bundle->statisticsRequests);
    EXPECT_EQ(line->GetText(), QStringLiteral("Mean 9.00")) << "what was heard before shows at once";

    heard(0, {{ZDataStatsResult::Min, 0.5}, {ZDataStatsResult::Max, 2.0}, {ZDataStatsResult::Mean, 1.25}});
    EXPECT_EQ(line->GetText(), QStringLiteral("Mean 1.25   Min 0.50   Max 2.00"));
    heard(1, {{ZDataStatsResult::Mean, 7.0}});
    EXPECT_EQ(line->GetText(), QStringLiteral("Mean 1.25   Min 0.50   Max 2.00")) << "another channel's";

    ClickShowStatistics(*m_meter, transformer);
    EXPECT_FALSE(m_meter->IsStatisticsShown());
    EXPECT_FALSE(line->isVisible());
    ZViewSceneTransformer::ChangeInstance(nullptr, nullptr);
}
