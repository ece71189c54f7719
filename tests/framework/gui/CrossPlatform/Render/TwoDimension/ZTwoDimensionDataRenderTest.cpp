/*
 * Exercises a two-dimensional data renderer through its public fields and through what its
 * collaborators see: a recording owner, a fake data bundle, axes, an aggregator and a plot.
 * Typically a test builds the renderer, calls a setter or raises a bundle event, then compares
 * fields and recorded callbacks. Throughout, input 0 is the independent input and input 1 the
 * dependent one. Bundles, owners and axes are declared ahead of the renderer so that they outlive
 * it, because its destructor still tells the owner and unsubscribes from the bundle.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceDeletedEventArgs.h"
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionEventArgs.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/ITwoDimensionDataRendererOwner.h"
#include "Render/CurveFits/ZCurveFitDisplayItemFactory.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderAggregator.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderPalette.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderStatistics.h"
#include "RenderSetTestSupport.h"
#include "RenderTestSupport.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Keeps what the callbacks were given, in call order, so a test can compare whole lists and notice
// a missing, extra or misplaced call. Callbacks with an empty body leave no trace.
class RecordingOwner : public ITwoDimensionDataRendererOwner
{
public:
    void RendererCreated(ZTwoDimensionDataRender* renderer) override { created.append(renderer); }
    bool RendererDataSetDeleted(ZTwoDimensionDataRender*) override { return true; }
    void RendererDataSetUndeleted(ZTwoDimensionDataRender*) override {}
    void RendererNotice(ZTwoDimensionDataRender*, int kind) override { kinds.append(kind); }
    void RendererCurveFitRequest(ZTwoDimensionDataRender*, int, int, int) override {}
    void RendererActiveChanged(ZTwoDimensionDataRender*, bool active) override
    {
        notices << (active ? QStringLiteral("active") : QStringLiteral("inactive"));
    }
    // The token goes into the same list that ReleaseRenderer fills, so a test has to know which of
    // the two calls came first or last.
    void RendererVisibilityChanged(ZTwoDimensionDataRender*, const ZDataToken& token, bool visible) override
    {
        notices << (visible ? QStringLiteral("shown") : QStringLiteral("hidden"));
        tokens.append(token);
    }
    void RendererSourceTypeChanged(ZTwoDimensionDataRender*, int, const ZDataToken&, int,
                                   const ZDataToken&) override
    {
    }
    // The pointer is stored for comparison by address only: after the renderer's destructor has
    // run, the list still holds it and it must not be dereferenced.
    bool ReleaseRenderer(ZTwoDimensionDataRender* renderer, const ZDataToken& token) override
    {
        deleted.append(renderer);
        tokens.append(token);
        return true;
    }
    void RendererDataSetRenamed(ZTwoDimensionDataRender*, const ZDataToken&) override {}
    void RendererLockChanged(ZTwoDimensionDataRender*, const ZDataToken&, bool locked) override
    {
        notices << (locked ? QStringLiteral("locked") : QStringLiteral("unlocked"));
    }
    void RendererCurveFitsChanged(ZTwoDimensionDataRender*, ZCurveFitDisplayItem* item, bool removed) override
    {
        fitNotices.append({item, removed});
    }
    // Item and removed flag of each call; the item is null when a fit was asked for but none could
    // be made.
    QList<QPair<ZCurveFitDisplayItem*, bool>> fitNotices;
    QList<ZTwoDimensionDataRender*> created;
    QList<ZTwoDimensionDataRender*> deleted;
    QList<ZDataToken> tokens;
    // Shared by the visibility, active and lock callbacks, so the order between different kinds of
    // change can be checked too.
    QStringList notices;
    QList<int> kinds;
};

// The scene drawn into a white image of its own size.
QImage Draw(QGraphicsScene& scene)
{
    QImage image(120, 80, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so without the fill the later comparisons with white
    // would mean nothing.
    image.fill(Qt::white);
    QPainter painter(&image);
    // Source and target rectangles are equal, so nothing is scaled and scene point (45, 30) is
    // image pixel (45, 30). The tests that use this give their scene the same 120 by 80 rectangle.
    scene.render(&painter, QRectF(0, 0, 120, 80), QRectF(0, 0, 120, 80));
    return image;
}

// Adds 1 for each pixel that is not opaque white, so faint antialiased edge pixels count as well;
// a blank drawing gives 0.
int CountColoured(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

} // namespace

TEST(ZTwoDimensionDataRenderTest, OwnerHearsOfCreationAndOfDeletionWithTheDependentToken)
{
    FakeRendererDataBundle bundle;
    RecordingOwner owner;
    // After the first argument come the bundle, the owner, the x axis, the y axis and the
    // aggregator; later tests add a plot area and a flag asking for default ranges.
    auto renderer =
        std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, &owner, nullptr, nullptr, nullptr);
    // Taken now because the unique_ptr is empty after reset, while the recorded pointers still
    // have to be compared with something.
    ZTwoDimensionDataRender* address = renderer.get();
    EXPECT_EQ(owner.created, QList<ZTwoDimensionDataRender*>{address});
    EXPECT_EQ(renderer->GetToken(), bundle.tokens[1]);
    renderer.reset();
    EXPECT_EQ(owner.deleted, QList<ZTwoDimensionDataRender*>{address});
    // value(0) yields a default token when the list is empty, so a missing notice fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(owner.tokens.value(0), bundle.tokens[1]);

    // Showing, activating and locking are told; creation tells nothing more.
    ZTwoDimensionDataRender told(nullptr, &bundle, &owner, nullptr, nullptr, nullptr);
    EXPECT_TRUE(owner.notices.isEmpty());
    told.SetShowRenderer(false);
    // Setting the field by itself is not the notification; ApplyActive acts on it and leads to the
    // single "inactive" entry expected below.
    told.active = false;
    told.ApplyActive();
    told.SetLockRenderer(true);
    EXPECT_EQ(owner.notices,
              (QStringList{QStringLiteral("hidden"), QStringLiteral("inactive"), QStringLiteral("locked")}));
    // The lock and active callbacks store no token, so the last one comes from the hiding.
    EXPECT_EQ(owner.tokens.last(), bundle.tokens[1]);
    told.SetRendererOwner(nullptr);

    // A detached renderer tells nobody.
    ZTwoDimensionDataRender detached(nullptr, &bundle, &owner, nullptr, nullptr, nullptr);
    detached.SetRendererOwner(nullptr);
    // Three renderers were built with this owner, so created holds 3; only the first has been
    // destroyed by now, so deleted holds 1.
    EXPECT_EQ(owner.created.size(), 3);
    EXPECT_EQ(owner.deleted.size(), 1);
}

// Notes, when told of the release, what the renderer still holds.
class ReleaseWatcher : public RecordingOwner
{
public:
    // Takes its snapshot inside the callback, while the renderer can still be asked for its
    // statistics, and only then lets the base class record the call.
    bool ReleaseRenderer(ZTwoDimensionDataRender* renderer, const ZDataToken& token) override
    {
        // A record counts whether it is active or parked: the sum tells if the renderer is still
        // managed at all.
        inAggregator = aggregator->GetActiveRecordCount() + aggregator->GetParkedRecordCount();
        followingBundle = bundle->BundleDataChanged.GetHandlerCount();
        hadStatistics =
            renderer->Statistics().GetStatisticsLine(1, ZTwoDimensionDataRender::MinimumSlot) != nullptr;
        return RecordingOwner::ReleaseRenderer(renderer, token);
    }
    // This and the bundle must be set before a watched renderer is destroyed, because
    // ReleaseRenderer dereferences both without a check.
    ZTwoDimensionDataRenderAggregator* aggregator = nullptr;
    FakeRendererDataBundle* bundle = nullptr;
    // No count can be -1, so a callback that never came is told apart from one that found nothing.
    int inAggregator = -1;
    int followingBundle = -1;
    bool hadStatistics = false;
};

TEST(ZTwoDimensionDataRenderTest, TheOwnerIsToldFirstThenTheAggregatorBundleAndLinesGo)
{
    FakeRendererDataBundle bundle;
    ZTwoDimensionDataRenderAggregator aggregator(nullptr, nullptr);
    ZLinearAxis y(nullptr, nullptr, nullptr, false, false);
    ReleaseWatcher owner;
    owner.aggregator = &aggregator;
    owner.bundle = &bundle;
    // Read before the renderer exists, so that its own subscription shows up as exactly one more
    // handler, and its removal as a return to this number.
    const int handlersBefore = bundle.BundleDataChanged.GetHandlerCount();
    auto renderer =
        std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, &owner, nullptr, &y, &aggregator);
    // The flags are plain fields; ApplySelectedStatisticsVisibility turns them into lines, and the
    // assertion after it makes sure there is a minimum line of input 1 to lose.
    renderer->showMinimumStatistic = true;
    renderer->showSelectedStatistics = true;
    renderer->ApplySelectedStatisticsVisibility();
    ASSERT_NE(renderer->Statistics().GetStatisticsLine(1, ZTwoDimensionDataRender::MinimumSlot), nullptr);
    ASSERT_EQ(aggregator.GetActiveRecordCount(), 1);

    renderer.reset();
    // Told while it was still managed, following its bundle and holding its lines.
    EXPECT_EQ(owner.inAggregator, 1);
    EXPECT_EQ(owner.followingBundle, handlersBefore + 1);
    EXPECT_TRUE(owner.hadStatistics);
    // Then every link went.
    EXPECT_EQ(aggregator.GetActiveRecordCount() + aggregator.GetParkedRecordCount(), 0);
    // A handler left behind would be called on a destroyed renderer the next time the bundle
    // raises the event.
    EXPECT_EQ(bundle.BundleDataChanged.GetHandlerCount(), handlersBefore);
    EXPECT_EQ(owner.deleted.size(), 1);
}

TEST(ZTwoDimensionDataRenderTest, RendererForgetsADeletedBundle)
{
    auto bundle = std::make_unique<FakeRendererDataBundle>();
    ZTwoDimensionDataRender renderer(nullptr, bundle.get(), nullptr, nullptr, nullptr, nullptr);
    // The usual order is turned round here: the bundle goes first, and the renderer has to drop
    // its pointer, since its own destructor runs later. Its token then falls back to the default
    // one.
    bundle.reset();
    EXPECT_EQ(renderer.GetDataBundle(), nullptr);
    EXPECT_EQ(renderer.GetToken(), ZDataToken::DefaultToken());
}

TEST(ZTwoDimensionDataRenderTest, HoverMarkerIsDrawnWhereTheStateAndPointSayIt)
{
    QGraphicsScene scene(0, 0, 120, 80);
    // Allocated with new because addItem hands ownership to the scene, which deletes the item when
    // it goes out of scope.
    auto* renderer = new ZTwoDimensionDataRender(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    scene.addItem(renderer);
    renderer->baseColor = QColor(200, 20, 20);
    // With neither bundle nor marker nothing is painted, so the coloured pixels found later belong
    // to the marker.
    EXPECT_EQ(CountColoured(Draw(scene)), 0);

    // The pointer at (10, 70), the marked data point at (40, 30), both in
    // the renderer's pixels: the ring goes round the point, not the pointer.
    renderer->SetHoverMarker(1, QPointF(10, 70), QPointF(40, 30));
    EXPECT_EQ(renderer->markerState, 1);
    const QImage image = Draw(scene);
    // Only a lower bound, since the exact number of pixels depends on how the ring is rasterised.
    EXPECT_GT(CountColoured(image), 20);
    // The ring sits 5 pixels around the point, in the base colour at full opacity.
    const QRgb ring = image.pixel(45, 30);
    // Red hardly separates ring from background: 200 blended with white stays above 150 at any
    // coverage. Green does, running from 20 at full coverage to 255 at none, so a value below 120
    // needs a coverage of more than about 57 percent.
    EXPECT_GT(qRed(ring), 150);
    EXPECT_LT(qGreen(ring), 120);
    // The middle of the ring stays open, and (15, 70), 5 pixels from the pointer at (10, 70),
    // shows that no ring was drawn there.
    EXPECT_EQ(image.pixel(40, 30), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(15, 70), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(80, 30), qRgb(255, 255, 255));

    // The same state at (almost) the same point changes nothing.
    renderer->SetHoverMarker(1, QPointF(90, 60), QPointF(40 + 1e-13, 30));
    // The data point differs by only 1e-13 and counts as equal, so the whole call is dropped,
    // including the new pointer position (90, 60).
    EXPECT_EQ(renderer->markerPosition, QPointF(10, 70));
    // A point on a segment: the ring round it and a line from the pointer.
    renderer->SetHoverMarker(2, QPointF(90, 60), QPointF(90, 30));
    EXPECT_EQ(renderer->markerPosition, QPointF(90, 60));
    const QImage moved = Draw(scene);
    // The old ring at 40 + 5 is gone and the new one is at 90 + 5. Pixel (90, 45) lies halfway
    // along the line from the pointer at (90, 60) to the point at (90, 30).
    EXPECT_EQ(moved.pixel(45, 30), qRgb(255, 255, 255));
    EXPECT_NE(moved.pixel(95, 30), qRgb(255, 255, 255));
    EXPECT_NE(moved.pixel(90, 45), qRgb(255, 255, 255));

    // State 0 draws no marker, whatever positions come with it.
    renderer->SetHoverMarker(0, QPointF(90, 30), QPointF(1.5, 2.5));
    EXPECT_EQ(CountColoured(Draw(scene)), 0);
}

TEST(ZTwoDimensionDataRenderTest, PaletteGoesRoundElevenEntriesAndADataSetKeepsItsOwnColour)
{
    FakeRendererDataBundle bundle;
    std::vector<std::unique_ptr<ZTwoDimensionDataRender>> renderers;
    // Twelve renderers are one more than the palette has entries, so the last must come round to
    // the colour of the first. They share one bundle, which shows that the colour follows the
    // renderer's serial and not its data.
    for (int i = 0; i < 12; ++i)
        renderers.push_back(
            std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, nullptr, nullptr, nullptr));
    // The first serial is read rather than assumed, and the checks work from it: if it were 4, the
    // renderers would have 4 to 15, and serials 4 and 15 would share a colour.
    const int first = renderers.front()->GetRendererSerial();
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(renderers[i]->GetRendererSerial(), first + i);
        EXPECT_EQ(renderers[i]->baseColor,
                  QColor(QString::fromLatin1(ZTwoDimensionDataRenderPalette::ColorName(first + i))));
        EXPECT_EQ(renderers[i]->lineStyle, ZTwoDimensionDataRenderPalette::LineStyle(first + i));
    }
    EXPECT_EQ(renderers[11]->baseColor, renderers[0]->baseColor);
}

TEST(ZTwoDimensionDataRenderTest, CopyingRendererDefaultsLimitsTheOpacityAndLeavesTheIdentityAlone)
{
    // The settings fall into three groups: copied as they are, such as line thickness; copied
    // within limits, the statistics opacity; and not taken over, such as line style, base colour
    // and the curve fit switch.
    ZDataRenderBasicProperties defaults;
    defaults.lineThicknessSetting = 3;
    defaults.dataPointAppearance = 2;
    defaults.showMinimumStatistic = true;
    defaults.showAreaUnderCurve = true;
    defaults.lineStyle = 5;
    defaults.baseColor = QColor(Qt::blue);
    defaults.masterOpacity = 99;
    defaults.showCurveFits = true;
    defaults.fillDescenderOrRectangle = true;
    // The opacity is held between 0.05 and 1: 0.0 and -2.0 are both raised to 0.05, 1.5 is cut to
    // 1.0, and 0.4 passes unchanged. The lower limit keeps the statistics from becoming invisible.
    struct Case
    {
        double given;
        double copied;
    } cases[] = {{0.0, 0.05}, {-2.0, 0.05}, {1.5, 1.0}, {0.4, 0.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        defaults.statisticsOpacity = c.given;
        // A new target for each case, so that no value can be left over from the case before.
        ZDataRenderBasicProperties target;
        // Style and colour differ from those in the defaults, so copying them by mistake would
        // show.
        target.lineStyle = 2;
        target.baseColor = QColor(Qt::green);
        target.CopyRendererDefaults(defaults);
        EXPECT_DOUBLE_EQ(target.statisticsOpacity, c.copied);
        EXPECT_EQ(target.lineThicknessSetting, 3);
        EXPECT_EQ(target.dataPointAppearance, 2);
        EXPECT_TRUE(target.showMinimumStatistic);
        EXPECT_TRUE(target.fillDescenderOrRectangle);
        EXPECT_EQ(target.lineStyle, 2);
        EXPECT_EQ(target.baseColor, QColor(Qt::green));
        // The defaults carry 99, but the target comes out with 25.
        EXPECT_EQ(target.masterOpacity, 25.0);
        EXPECT_FALSE(target.showCurveFits);
        EXPECT_FALSE(target.showAreaUnderCurve);
    }
}

TEST(ZTwoDimensionDataRenderTest, ARendererOnAPlotStartsFromThePlotsDefaults)
{
    RecordingPlotAreaOwner plotOwner;
    ZPlotArea plot(nullptr, &plotOwner);
    // The plot's defaults must be filled in before the renderer is built, because its constructor
    // reads them; no later call in this test passes them on.
    plot.GetRendererDefaults().statisticsOpacity = 0.0;
    plot.GetRendererDefaults().showAreaUnderCurve = true;
    plot.GetRendererDefaults().dataPointSize = 7;
    plot.GetRendererDefaults().lineStyle = 5;
    FakeRendererDataBundle bundle;
    ZTwoDimensionDataRender renderer(nullptr, &bundle, nullptr, nullptr, nullptr, nullptr, &plot);
    EXPECT_EQ(renderer.GetPlotArea(), &plot);
    EXPECT_EQ(renderer.parentItem(), plot.GetDataArea());
    // The 0.0 set on the plot goes through the same lower limit as in CopyRendererDefaults.
    EXPECT_DOUBLE_EQ(renderer.statisticsOpacity, 0.05);
    // CopyRendererDefaults alone leaves this flag untouched, as the test above shows, yet a
    // renderer built on a plot does start with the plot's value.
    EXPECT_TRUE(renderer.showAreaUnderCurve);
    EXPECT_EQ(renderer.dataPointSize, 7);
    // The palette entry for the serial wins over the style 5 set in the plot's defaults.
    EXPECT_EQ(renderer.lineStyle, ZTwoDimensionDataRenderPalette::LineStyle(renderer.GetRendererSerial()));
    // A graphics item is deleted by its parent, and this one lives on the stack, so it is taken
    // off the data area before both go out of scope.
    renderer.setParentItem(nullptr);
}

TEST(ZTwoDimensionDataRenderTest, ALostDependentSourceHidesTheRendererAndItsReturnRestoresIt)
{
    FakeRendererDataBundle bundle;
    RecordingOwner owner;
    ZTwoDimensionDataRender renderer(nullptr, &bundle, &owner, nullptr, nullptr, nullptr);
    // A source of input 0 is not the renderer's concern.
    ZData::ZInputDataSourceDeletedEventArgs independent(0, nullptr, true);
    bundle.InputDataSourceDeleted.Raise(bundle, independent);
    EXPECT_TRUE(renderer.showRenderer);

    // Input 1 is what the renderer draws, so losing its source hides the renderer, both in its own
    // flag and as a graphics item.
    ZData::ZInputDataSourceDeletedEventArgs gone(1, nullptr, true);
    bundle.InputDataSourceDeleted.Raise(bundle, gone);
    EXPECT_FALSE(renderer.showRenderer);
    EXPECT_FALSE(renderer.isVisible());
    // Cleared by hand so that the check below proves the restoring event sets it again, rather
    // than merely leaving it alone.
    renderer.active = false;
    ZData::ZInputDataSourceChangedEventArgs back(1, nullptr, nullptr);
    bundle.InputDataSourceRestored.Raise(bundle, back);
    EXPECT_TRUE(renderer.showRenderer);
    EXPECT_TRUE(renderer.active);

    // Held by an undo command: the visibility is the command's to restore.
    renderer.held = true;
    renderer.SetShowRenderer(false);
    // The current and the remembered visibility are both false here, and neither the loss nor the
    // return of the source may bring the renderer back while it is held.
    renderer.shownBeforeSourceDeleted = false;
    bundle.InputDataSourceDeleted.Raise(bundle, gone);
    bundle.InputDataSourceRestored.Raise(bundle, back);
    EXPECT_FALSE(renderer.showRenderer);
    renderer.held = false;
    renderer.SetRendererOwner(nullptr);
}

TEST(ZTwoDimensionDataRenderTest, AFinalDataSetDeletionReleasesTheRendererFromItsOwner)
{
    FakeRendererDataBundle bundle;
    RecordingOwner owner;
    ZTwoDimensionDataRender renderer(nullptr, &bundle, &owner, nullptr, nullptr, nullptr);
    // The last argument tells whether the data set can come back. With true the renderer is only
    // hidden and keeps its owner, so that the restoring event can show it again.
    ZData::ZInputDataSetDeletedEventArgs recoverable(1, QUuid::createUuid(), nullptr, true);
    bundle.InputDataSetDeleted.Raise(bundle, recoverable);
    EXPECT_FALSE(renderer.showRenderer);
    EXPECT_EQ(renderer.GetRendererOwner(), &owner);
    EXPECT_TRUE(owner.deleted.isEmpty());
    ZData::ZInputDataSetChangedEventArgs restored(1, QUuid(), nullptr, nullptr);
    bundle.InputDataSetRestored.Raise(bundle, restored);
    EXPECT_TRUE(renderer.showRenderer);

    ZData::ZInputDataSetDeletedEventArgs lost(1, QUuid::createUuid(), nullptr, false);
    bundle.InputDataSetDeleted.Raise(bundle, lost);
    // After a final deletion the owner has been told once and the link is cut, so the destructor
    // finds no owner to tell a second time.
    EXPECT_EQ(renderer.GetRendererOwner(), nullptr);
    EXPECT_EQ(owner.deleted, QList<ZTwoDimensionDataRender*>{&renderer});
}

TEST(ZTwoDimensionDataRenderTest, OffsetAndSmoothingPropertiesBecomeAdaptersOfTheInputs)
{
    FakeRendererDataBundle bundle;
    ZTwoDimensionDataRender renderer(nullptr, &bundle, nullptr, nullptr, nullptr, nullptr);
    // Each row gives a property value and the descriptor it must lead to. An offset of 0 or NaN
    // and a span of 1 or less ask for removal with rank 0; for example, -1.0 as independent offset
    // gives SetOrAdd on input 0 with type 1007 and rank 300.
    struct Case
    {
        const char* name;
        int property; // 0 independent offset, 1 dependent offset, 2 smoothing span
        double value;
        int input;
        int action;
        int type;
        int rank;
    } cases[] = {
        {"an offset adds or updates", 1, 2.5, 1, ZDataAdapterDescriptor::SetOrAdd, 1007, 300},
        {"a zero offset removes", 1, 0.0, 1, ZDataAdapterDescriptor::Remove, 1007, 0},
        {"a NaN offset removes", 0, std::nan(""), 0, ZDataAdapterDescriptor::Remove, 1007, 0},
        {"an independent offset", 0, -1.0, 0, ZDataAdapterDescriptor::SetOrAdd, 1007, 300},
        {"a span of 5 smooths", 2, 5, 1, ZDataAdapterDescriptor::SetOrAdd, 1010, 49},
        {"a span of 1 removes", 2, 1, 1, ZDataAdapterDescriptor::Remove, 1010, 0},
        {"a span of 0 removes", 2, 0, 1, ZDataAdapterDescriptor::Remove, 1010, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One renderer runs through all rows, so the record is emptied each time; the size check
        // then proves that applying one property sends one descriptor and does not resend the
        // others.
        bundle.appliedAdapters.clear();
        if (c.property == 0) {
            renderer.independentOffset = c.value;
            renderer.ApplyIndependentOffset();
        } else if (c.property == 1) {
            renderer.dependentOffset = c.value;
            renderer.ApplyDependentOffset();
        } else {
            renderer.smoothingPointCount = int(c.value);
            renderer.ApplyDataSmoothingSpan();
        }
        ASSERT_EQ(bundle.appliedAdapters.size(), 1);
        const ZDataAdapterDescriptor& applied = bundle.appliedAdapters[0].second;
        EXPECT_EQ(bundle.appliedAdapters[0].first, c.input);
        EXPECT_EQ(applied.action, c.action);
        EXPECT_EQ(applied.type, c.type);
        EXPECT_EQ(applied.rank, c.rank);
        // The offset or span travels in parameter1 and matters only when adding. The NaN row does
        // not get here, which it must not, since NaN compares unequal even to itself.
        if (c.action == ZDataAdapterDescriptor::SetOrAdd) {
            EXPECT_EQ(applied.parameter1.toDouble(), c.value);
        }
    }
}

TEST(ZTwoDimensionDataRenderTest, AnAxisRangeChangeClearsTheHighlightAndRestartsDrawing)
{
    ZLinearAxis x(nullptr, nullptr, nullptr, true, false);
    ZLinearAxis y(nullptr, nullptr, nullptr, false, false);
    x.resize(100, 20);
    y.resize(20, 100);
    // Set before the axes start notifying, so that the change further down is the first range
    // change the renderer hears of.
    x.SetUnitRange(0, 10);
    y.SetUnitRange(0, 10);
    // From here on the axes tell their customers.
    x.InitializeDataSelector();
    y.InitializeDataSelector();
    FakeRendererDataBundle bundle;
    bundle.SetSeries({QPointF(1, 1), QPointF(2, 2)});
    ZTwoDimensionDataRender renderer(nullptr, &bundle, nullptr, &x, &y, nullptr);
    renderer.SetHoverMarker(1, QPointF(10, 90), QPointF(1, 1));
    // Building the renderer may have started the timer; it is stopped so that finding it running
    // later proves a restart.
    renderer.StopIncrementalDrawing();
    ASSERT_FALSE(renderer.IsDrawTimerRunning());

    // A new range moves the points to other pixels, so the marker's stored place no longer fits
    // and the curve has to be drawn afresh.
    y.SetUnitRange(0, 20);
    EXPECT_EQ(renderer.markerState, 0);
    EXPECT_TRUE(renderer.IsDrawTimerRunning());
    // The series has two points, so 1 is the index of the last one.
    EXPECT_EQ(renderer.windowEndIndex, 1u);
}

TEST(ZTwoDimensionDataRenderTest, SelectionEventsTellTheOwnerAndArmTheStatisticsChecks)
{
    FakeRendererDataBundle bundle;
    RecordingOwner owner;
    ZTwoDimensionDataRender renderer(nullptr, &bundle, &owner, nullptr, nullptr, nullptr);
    ZSelection selection;
    ZData::ZSelectionEventArgs args(selection, selection);
    // Removal is raised first because it must leave the check flags alone; after an addition they
    // would be set already and would prove nothing.
    bundle.SelectionRemoved.Raise(bundle, args);
    EXPECT_FALSE(renderer.dependentStatisticsCheckPending);
    EXPECT_EQ(owner.kinds, QList<int>{5});
    bundle.SelectionAdded.Raise(bundle, args);
    EXPECT_TRUE(renderer.dependentStatisticsCheckPending);
    EXPECT_TRUE(renderer.independentStatisticsCheckPending);
    // Both events reach the owner as the same kind, so it cannot tell an addition from a removal
    // by that number.
    EXPECT_EQ(owner.kinds, (QList<int>{5, 5}));
    renderer.SetRendererOwner(nullptr);
}

TEST(ZTwoDimensionDataRenderTest, DefaultRangesWidenOnlyTheAxesOfSensorMeasurements)
{
    // Each axis is judged by the type of its own input: type 1000 widens x from 1..2 to 0..17 and
    // y from 1..2 to -7..7, while with another type, or without the request, the axis keeps 1..2.
    struct Case
    {
        const char* name;
        int independentType;
        int dependentType;
        bool apply;
        double xLow, xHigh, yLow, yHigh;
    } cases[] = {
        {"sensor on both", 1000, 1000, true, 0.0, 17.0, -7.0, 7.0},
        {"time against sensor", 1002, 1000, true, 1.0, 2.0, -7.0, 7.0},
        {"sensor against calculated", 1000, 1007, true, 0.0, 17.0, 1.0, 2.0},
        {"not asked", 1000, 1000, false, 1.0, 2.0, 1.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPlotAreaOwner plotOwner;
        ZPlotArea plot(nullptr, &plotOwner);
        // Axes of the plot, which allows them to scale themselves.
        SizedAxis& x = *new SizedAxis(&plot, true, 10);
        SizedAxis& y = *new SizedAxis(&plot, false, 10);
        x.resize(200, 10);
        y.resize(10, 200);
        // The starting range lies inside both default ranges, so extending the axis ends exactly
        // on the default limits.
        x.SetUnitRange(1.0, 2.0);
        y.SetUnitRange(1.0, 2.0);
        x.SetAutomaticScalingMechanism(ZLinearAxis::ExtendExactly);
        y.SetAutomaticScalingMechanism(ZLinearAxis::ExtendExactly);
        FakeRendererDataBundle bundle;
        // The tokens must be in place before the renderer is built, because the widening happens
        // in its constructor and depends on their types.
        bundle.tokens[0] = ZDataToken(QUuid::createUuid(), QUuid::createUuid(), c.independentType, 0x100);
        bundle.tokens[1] = ZDataToken(QUuid::createUuid(), QUuid::createUuid(), c.dependentType, 0x200);
        auto renderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &x, &y, nullptr,
                                                                  &plot, c.apply);
        EXPECT_DOUBLE_EQ(x.GetMinimum(), c.xLow);
        EXPECT_DOUBLE_EQ(x.GetMaximum(), c.xHigh);
        EXPECT_DOUBLE_EQ(y.GetMinimum(), c.yLow);
        EXPECT_DOUBLE_EQ(y.GetMaximum(), c.yHigh);
        renderer.reset();
    }
}

TEST(ZTwoDimensionDataRenderTest, ACurveFitIsTheRegisteredDisplaysAndNoneWithoutOne)
{
    FakeRendererDataBundle bundle;
    RecordingOwner owner;
    ZTwoDimensionDataRender renderer(nullptr, &bundle, &owner, nullptr, nullptr, nullptr);
    // Registration is shared by the whole process, so the test first makes sure that no earlier
    // one left a factory behind.
    ASSERT_FALSE(ZCurveFitDisplayItemFactory::IsRegistered());
    EXPECT_EQ(renderer.AddCurveFit(1, true, true), nullptr);
    // The owner is notified even though no item could be made, and gets a null item.
    ASSERT_EQ(owner.fitNotices.size(), 1);
    EXPECT_EQ(owner.fitNotices[0].first, nullptr);

    std::vector<int> asked;
    // The callback holds a reference to the local vector, so it must not stay registered beyond
    // this test.
    ZCurveFitDisplayItemFactory::Register([&](ZTwoDimensionDataRender& r, int type, bool loading) {
        asked.push_back(type);
        EXPECT_TRUE(loading);
        return new PlainCurveFitItem(&r, type);
    });
    ZCurveFitDisplayItem* item = renderer.AddCurveFit(2, true, true);
    // Done before the next ASSERT, which would leave the function on failure and skip any clean-up
    // placed after it.
    ZCurveFitDisplayItemFactory::Unregister();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(asked, std::vector<int>({2}));
    EXPECT_EQ(item->GetCurveFitType(), 2);
    // The renderer owns the new item and tells its owner of it.
    EXPECT_EQ(renderer.GetCurveFitItems(), QVector<ZCurveFitDisplayItem*>({item}));
    ASSERT_EQ(owner.fitNotices.size(), 2);
    EXPECT_EQ(owner.fitNotices[1].first, item);
    EXPECT_FALSE(owner.fitNotices[1].second);
    EXPECT_FALSE(ZCurveFitDisplayItemFactory::IsRegistered());
}

// A fit display over a bundle of its own, as a display reading the fitted
// data through another bundle than the renderer's would be.
class SeparateSourceCurveFitItem : public PlainCurveFitItem
{
public:
    // Passes the other bundle on to the base item, with 1 as its fit type.
    SeparateSourceCurveFitItem(ZTwoDimensionDataRender* renderer, IRendererDataBundle* source)
        : PlainCurveFitItem(renderer, 1, source)
    {
    }
};

TEST(ZTwoDimensionDataRenderTest, AUnitChangeOfAnInputReachesTheSameInputOfEveryCurveFitsBundle)
{
    FakeRendererDataBundle bundle;
    FakeRendererDataBundle shownFit;
    FakeRendererDataBundle asideFit;
    ZTwoDimensionDataRender renderer(nullptr, &bundle, nullptr, nullptr, nullptr, nullptr);
    auto* shown = new SeparateSourceCurveFitItem(&renderer, &shownFit);
    auto* aside = new SeparateSourceCurveFitItem(&renderer, &asideFit);
    renderer.AdoptCurveFit(shown);
    renderer.AdoptCurveFit(aside);
    // A fit put aside must still follow unit changes, or it would come back with the old unit.
    renderer.CurveFits().PutAside(aside);

    bundle.SetInputUnit(1, 0x300);
    bundle.SetInputUnit(0, 0x140);
    // The same unit again is no change: nothing more is passed on.
    bundle.SetInputUnit(1, 0x300);
    for (FakeRendererDataBundle* fit : {&shownFit, &asideFit}) {
        EXPECT_EQ(fit->inputUnits[1], 0x300);
        EXPECT_EQ(fit->inputUnits[0], 0x140);
        // Three units were set on the renderer's bundle, but the repeated 0x300 on input 1 is
        // stopped there, leaving two requests for each fit.
        EXPECT_EQ(fit->unitRequests.size(), 2);
    }
    // The shown fit and the one put aside are disposed of by different calls, both made while
    // their bundles still exist.
    renderer.RemoveCurveFit(1);
    renderer.CurveFits().DeleteSetAside(aside);
}
