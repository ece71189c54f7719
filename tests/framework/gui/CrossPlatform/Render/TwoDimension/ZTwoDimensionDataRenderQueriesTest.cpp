/*
 * Exercises what a renderer answers about its data: saved state, nearest points, ranges widened by
 * uncertainty, error options, pixel margins and descriptive texts. Most tests build a QueryRig,
 * put series, ranges or modes straight into the fake bundle, call the renderer, and compare its
 * answer or the bundle's log of calls. The save tests write one renderer to XML and load it into
 * another that has its own bundle. Because the rig's axes map one unit to one pixel, expected
 * distances and margins can be read directly as data units.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRenderQueries.h"
#include "Plot/ZLinearAxis.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "RenderSetTestSupport.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QDomDocument>
#include <QDomElement>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A renderer over a bundle of points on axes of 1 pixel per unit (x 0..200,
// y 0..100 over 100 pixels, so the pixel y is 100 - y).
struct QueryRig
{
    // Each axis gets a length in pixels equal to its unit range, 200 for x and 100 for y. Changing
    // one without the other breaks the numbers expected by the search and margin tests.
    QueryRig() : x(nullptr, nullptr, nullptr, true, false), y(nullptr, nullptr, nullptr, false, false)
    {
        x.resize(200, 20);
        x.SetUnitRange(0, 200);
        y.resize(20, 100);
        y.SetUnitRange(0, 100);
        renderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &x, &y, nullptr);
    }
    ZLinearAxis x;
    ZLinearAxis y;
    FakeRendererDataBundle bundle;
    // Declared last so that it is destroyed first, while the bundle and axes it was given pointers
    // to still exist.
    std::unique_ptr<ZTwoDimensionDataRender> renderer;
};

// A QDomElement is a handle to a node shared with the document, so the returned value shows
// everything that Save added beneath it.
QDomElement SavedElement(QDomDocument& document, const ZTwoDimensionDataRender& renderer)
{
    QDomElement element = document.createElement(QStringLiteral("ZRSIndividualRenederer"));
    document.appendChild(element);
    renderer.Save(element);
    return element;
}

} // namespace

TEST(ZTwoDimensionDataRenderQueriesTest, ZValueAndUniqueIdSurviveSaveAndLoad)
{
    QueryRig saved;
    saved.renderer->setZValue(3.25);
    saved.renderer->lineThicknessSetting = 4;
    QDomDocument document;
    QDomElement element = SavedElement(document, *saved.renderer);
    EXPECT_FALSE(
        element.firstChildElement(QStringLiteral("ZTwoDimensionDataRenderBasicProperties")).isNull());
    EXPECT_TRUE(element.firstChildElement(QStringLiteral("ZRSCurveFit")).isNull());

    QueryRig loaded;
    // Two new renderers start with different ids, so the equality after Load shows that the id
    // came from the XML.
    EXPECT_NE(loaded.renderer->GetUniqueId(), saved.renderer->GetUniqueId());
    loaded.renderer->Load(element);
    EXPECT_EQ(loaded.renderer->zValue(), 3.25);
    EXPECT_EQ(loaded.renderer->GetUniqueId(), saved.renderer->GetUniqueId());
    EXPECT_EQ(loaded.renderer->lineThicknessSetting, 4);

    // Garbage keeps the z value and gives a fresh id; a missing id too.
    struct Case
    {
        // Qt's text-to-double conversion accepts "nan" as a number, so a successful parse is not
        // enough to reject it.
        const char* zValue;
        const char* id;
    } cases[] = {
        {"not a number", "{garbage}"}, {"nan", nullptr}, {"", "{00000000-0000-0000-0000-000000000000}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zValue);
        // A deep copy, because QDomElement handles share their node: setting attributes on element
        // itself would carry one case's damage into the next.
        QDomElement broken = element.cloneNode(true).toElement();
        broken.setAttribute(QStringLiteral("ZTDDRVisualLayeringZValue"), QString::fromLatin1(c.zValue));
        if (c.id)
            broken.setAttribute(QStringLiteral("ZTDDRUniqueId"), QString::fromLatin1(c.id));
        else
            broken.removeAttribute(QStringLiteral("ZTDDRUniqueId"));
        QueryRig again;
        // 7 differs from the saved 3.25, so finding it after Load shows that the present value was
        // kept.
        again.renderer->setZValue(7);
        again.renderer->Load(broken);
        EXPECT_EQ(again.renderer->zValue(), 7);
        EXPECT_FALSE(again.renderer->GetUniqueId().isNull());
        EXPECT_NE(again.renderer->GetUniqueId(), saved.renderer->GetUniqueId());
    }
}

// Saving drops an inactive fit. On loading, the plain renderer passes over the saved fits, while
// FittingRenderer turns each ZRSCurveFit element into an item, in document order.
TEST(ZTwoDimensionDataRenderQueriesTest, OnlyActiveCurveFitsAreSavedAndOnlyAFittingRendererRestoresThem)
{
    QueryRig saved;
    auto* active = new PlainCurveFitItem(saved.renderer.get(), 3);
    auto* inactive = new PlainCurveFitItem(saved.renderer.get(), 5);
    saved.renderer->AdoptCurveFit(active);
    saved.renderer->AdoptCurveFit(inactive);
    active->SetActive(true);
    inactive->SetActive(false);
    QDomDocument document;
    QDomElement element = SavedElement(document, *saved.renderer);
    const QDomNodeList fits = element.elementsByTagName(QStringLiteral("ZRSCurveFit"));
    // Stops the test unless exactly one fit was written, since its attributes are read next; type
    // 3 is the active item, type 5 the inactive one.
    ASSERT_EQ(fits.size(), 1);
    EXPECT_EQ(fits.at(0).toElement().attribute(QStringLiteral("ZCFDICurveFitType")), QStringLiteral("3"));
    // The property set and the bundle stand before the curve fits.
    EXPECT_EQ(element.lastChildElement().tagName(), QStringLiteral("ZRSCurveFit"));

    QueryRig plain;
    plain.renderer->Load(element);
    EXPECT_TRUE(plain.renderer->GetCurveFitItems().isEmpty());

    QueryRig rig;
    // Works on the rig's bundle and axes. Being declared after the rig, it is destroyed before
    // them.
    FittingRenderer fitting(nullptr, &rig.bundle, nullptr, &rig.x, &rig.y, nullptr);
    // A garbage fit type reads as 0.
    QDomElement garbage = element.cloneNode(true).toElement();
    // The copy is appended to garbage, a separate tree, so fits, which is a live list over
    // element, keeps its single entry.
    QDomElement second = fits.at(0).cloneNode(true).toElement();
    second.setAttribute(QStringLiteral("ZCFDICurveFitType"), QStringLiteral("x"));
    garbage.appendChild(second);
    fitting.Load(garbage);
    ASSERT_EQ(fitting.GetCurveFitItems().size(), 2);
    EXPECT_EQ(fitting.GetCurveFitItems().at(0)->GetCurveFitType(), 3);
    EXPECT_EQ(fitting.GetCurveFitItems().at(1)->GetCurveFitType(), 0);
    EXPECT_TRUE(fitting.GetCurveFitItems().at(0)->IsActive());
    EXPECT_TRUE(fitting.GetCurveFitItems().at(0)->IsEnabled());
}

// The limit is a squared pixel distance and is inclusive. From (20, 61) the point is 11 pixels
// away, 121 against 100, so nothing is found; from (20, 60) it is 10 pixels away, exactly 100, and
// is accepted.
TEST(ZTwoDimensionDataRenderQueriesTest, NearestDataPointIsFoundOnlyWithinTheDistance)
{
    QueryRig rig;
    rig.bundle.SetSeries({QPointF(10, 50), QPointF(20, 50)});
    QPointF found(-1, -1);
    // Index 1 is the second point of the series. A limit of 0 still accepts an exact hit.
    EXPECT_EQ(rig.renderer->FindNearestDataPoint(1, QPointF(20, 50), 0.0, found), 1);
    EXPECT_EQ(found, QPointF(20, 50));
    found = QPointF(-1, -1);
    EXPECT_EQ(rig.renderer->FindNearestDataPoint(1, QPointF(20, 61), 100.0, found), 0);
    // A failed search leaves the output argument as the caller set it.
    EXPECT_EQ(found, QPointF(-1, -1));
    EXPECT_EQ(rig.renderer->FindNearestDataPoint(1, QPointF(20, 60), 100.0, found), 1);
    // Indices outside the two-point series give 0 although the mouse is right on a point.
    EXPECT_EQ(rig.renderer->FindNearestDataPoint(-1, QPointF(20, 50), 100.0, found), 0);
    EXPECT_EQ(rig.renderer->FindNearestDataPoint(9, QPointF(20, 50), 100.0, found), 0);
}

// Result 3 stands for the segment after point 1, result 2 for the one before it and 0 for no
// match. The mouse is projected onto the segment, so (25, 53) becomes (25, 50). The position (14,
// 47) is nearer to point 0 than to point 1, 25 against 45 squared, and still counts for the
// segment that ends at point 1.
TEST(ZTwoDimensionDataRenderQueriesTest, NearestPointOnCurvePrefersTheSegmentAfterAndNeverANeighbour)
{
    QueryRig rig;
    // A straight line through three points at pixels (10, 50), (20, 50), (30, 50).
    rig.bundle.SetSeries({QPointF(10, 50), QPointF(20, 50), QPointF(30, 50)});
    struct Case
    {
        const char* name;
        QPointF mouse;
        int result;
        QPointF point;
    } cases[] = {
        {"between the middle and the next point", QPointF(25, 53), 3, QPointF(25, 50)},
        {"between the previous and the middle point", QPointF(14, 47), 2, QPointF(14, 50)},
        {"on the middle point: a tie goes after", QPointF(20, 50), 3, QPointF(20, 50)},
        {"on the next point itself", QPointF(30, 50), 0, QPointF(-1, -1)},
        {"too far", QPointF(25, 50 + 300), 0, QPointF(-1, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset in each round, so that (-1, -1) afterwards means the search did not touch it.
        QPointF found(-1, -1);
        // The limit of 50000 is squared too: the last position is 300 pixels off the line, which
        // makes 90000.
        EXPECT_EQ(rig.renderer->FindNearestPointOnCurve(1, c.mouse, 50000.0, found), c.result);
        // The projection is computed in single precision.
        EXPECT_NEAR(found.x(), c.point.x(), 1e-4);
        EXPECT_NEAR(found.y(), c.point.y(), 1e-4);
    }
}

TEST(ZTwoDimensionDataRenderQueriesTest, UncertaintyWidensTheDataRangeByPercentOrAmount)
{
    QueryRig rig;
    QPointF minimum;
    QPointF maximum;
    EXPECT_FALSE(rig.renderer->GetDataRangeWithUncertainty(minimum, maximum));

    rig.bundle.SetRange(1, 50, 100);
    rig.bundle.showUncertainty[1] = true;
    rig.bundle.errorMode[1] = 1;
    rig.bundle.errorValue[1][0] = 10; // plus 10 %
    rig.bundle.errorValue[1][1] = 20; // minus 20 %
    // Each percentage is taken of the bound it moves, not of the span: 100 plus 10 % of 100 is
    // 110, and 50 minus 20 % of 50 is 40.
    ASSERT_TRUE(rig.renderer->GetDataRangeWithUncertainty(minimum, maximum));
    EXPECT_DOUBLE_EQ(minimum.y(), 40.0);
    EXPECT_DOUBLE_EQ(maximum.y(), 110.0);
    // Only input 1 was given a range, so the x side comes back as NaN and callers must test for
    // it.
    EXPECT_TRUE(std::isnan(minimum.x()));

    // Any other mode: amounts.
    rig.bundle.errorMode[1] = 0;
    // As amounts the same settings give 50 - 20 = 30 and 100 + 10 = 110. The maximum matches the
    // percent case, so the minimum is what tells the modes apart.
    ASSERT_TRUE(rig.renderer->GetDataRangeWithUncertainty(minimum, maximum));
    EXPECT_DOUBLE_EQ(minimum.y(), 30.0);
    EXPECT_DOUBLE_EQ(maximum.y(), 110.0);

    QueryRig gone;
    // A range alone is not enough: showUncertainty is not switched on for this bundle, so the call
    // answers false.
    gone.bundle.SetRange(1, 50, 100);
    EXPECT_FALSE(gone.renderer->GetDataRangeWithUncertainty(minimum, maximum));
}

// Log entries name the call, then the input, then its arguments: "value 1 0 10" sets bound 0, the
// upper one, of input 1 to 10, and bound 1 is the lower one.
TEST(ZTwoDimensionDataRenderQueriesTest, AccuracyOptionsAreTheBundlesErrorOptions)
{
    QueryRig rig;
    // Built, the renderer takes the sources' proposals, dependent input first.
    EXPECT_EQ(rig.bundle.errorCalls, (QStringList{"mode 1 0", "reset 1", "mode 0 0", "reset 0"}));

    rig.bundle.errorCalls.clear();
    rig.renderer->SetDependentAccuracyType(1);
    rig.renderer->SetDependentMaxAccuracyPercent(10.0);
    rig.renderer->SetDependentMinAccuracyValue(20.0);
    rig.renderer->SetIndependentMaxAccuracyValue(0.5);
    EXPECT_EQ(rig.renderer->GetDependentAccuracyType(), 1);
    // Percent and amount reach the same bounds of the current mode.
    EXPECT_DOUBLE_EQ(rig.renderer->GetDependentMaxAccuracyValue(), 10.0);
    EXPECT_DOUBLE_EQ(rig.renderer->GetDependentMinAccuracyPercent(), 20.0);
    EXPECT_DOUBLE_EQ(rig.renderer->GetIndependentMaxAccuracy(), 0.5);
    const ZDataToken column(QUuid::createUuid(), QUuid::createUuid(), 1000, -1);
    rig.renderer->SetDependentMinErrorToken(ZDataTokenProperty(column));
    EXPECT_EQ(rig.renderer->GetDependentMinErrorToken(), column);
    // Binding the lower bound to a column leaves the upper bound's token empty.
    EXPECT_EQ(rig.renderer->GetDependentMaxErrorToken(), ZDataToken());

    // The mode's hook puts both bounds back in modes 1 and 2 only.
    struct Case
    {
        int mode;
        QStringList calls;
    } const cases[] = {
        {1, {"mode 1 1", "value 1 0 10", "value 1 1 20"}},
        {2, {"mode 1 2", "value 1 0 10", "value 1 1 20"}},
        {0, {"mode 1 0"}},
        {3, {"mode 1 3"}},
    };
    for (const Case& c : cases) {
        // The mode goes straight into the fake, not through the renderer's setter, so the hook has
        // to read it from the bundle.
        rig.bundle.errorMode[1] = c.mode;
        rig.bundle.errorCalls.clear();
        rig.renderer->ApplyDependentAccuracyType();
        EXPECT_EQ(rig.bundle.errorCalls, c.calls) << c.mode;
    }

    // Reload keeps the current mode; the reset takes the proposed one.
    rig.bundle.errorMode[0] = 2;
    rig.bundle.errorMode[1] = 1;
    // The proposed mode 3 differs from the current mode 1, so the log shows which of the two each
    // refresh used.
    rig.bundle.defaultErrorMode[1] = 3;
    rig.bundle.errorCalls.clear();
    rig.renderer->RefreshAccuracyTypes();
    EXPECT_EQ(rig.bundle.errorCalls, (QStringList{"mode 1 1", "reset 1", "mode 0 2", "reset 0"}));
    rig.bundle.errorCalls.clear();
    rig.renderer->RefreshDefaultAccuracyTypes();
    EXPECT_EQ(rig.bundle.errorCalls, (QStringList{"mode 1 3", "reset 1", "mode 0 0", "reset 0"}));
}

TEST(ZTwoDimensionDataRenderQueriesTest, PixelMarginsMakeRoomForMarksAndStatisticsLabels)
{
    QueryRig rig;
    rig.renderer->showDataPoints = true;
    rig.renderer->dataPointSize = 6;
    rig.renderer->showDataSymbol = true;
    rig.renderer->dataSymbolSize = 8;
    rig.renderer->showSelectedStatistics = true;
    rig.renderer->showMinimumStatistic = true;
    rig.renderer->showMaximumStatistic = true;
    double left;
    double right;
    double bottom;
    double top;
    ASSERT_TRUE(rig.renderer->GetPixelMargins(left, right, bottom, top));
    EXPECT_EQ(top, 25.0);
    EXPECT_EQ(bottom, 25.0);
    // The sides take the larger of the two mark sizes, 8 rather than 6 or their sum.
    EXPECT_EQ(left, 8.0);
    EXPECT_EQ(right, 8.0);
    // At 1 pixel per unit the range widens by the same numbers.
    QPointF minimum(10, 10);
    QPointF maximum(20, 20);
    ASSERT_TRUE(rig.renderer->WidenRangeByPixelMargins(minimum, maximum));
    // The left and bottom margins lower the minimum, 10 - 8 = 2 and 10 - 25 = -15; the right and
    // top ones raise the maximum, 20 + 8 = 28 and 20 + 25 = 45.
    EXPECT_EQ(minimum, QPointF(2, -15));
    EXPECT_EQ(maximum, QPointF(28, 45));

    rig.renderer->showDataPoints = false;
    rig.renderer->showDataSymbol = false;
    rig.renderer->showSelectedStatistics = false;
    // With nothing left to make room for, the answer is false and the range passed in keeps its
    // values.
    EXPECT_FALSE(rig.renderer->WidenRangeByPixelMargins(minimum, maximum));
    EXPECT_EQ(minimum, QPointF(2, -15));
}

TEST(ZTwoDimensionDataRenderQueriesTest, TextsNameUnknownSourcesAndKeepTheirSpelling)
{
    EXPECT_EQ(ZTwoDimensionDataRender::DescribeToken(ZDataToken(QUuid::createUuid(), QUuid(), 1000, 0)),
              QStringLiteral("No Associated Measurement (uninitialized Units) Set: \"Uninitialized DataSet\" "
                             "Group: \"None\" SourceType: \"SensorMeasurement\""));
    // The names are compared letter for letter, "TimeMeasurment" included, so respelling one in
    // the renderer alone fails here. Code 5 shows the fallback for an unknown type.
    struct Case
    {
        int code;
        const char* name;
    } types[] = {{1002, "TimeMeasurment"},
                 {100, "SingleValue"},
                 {1006, "IndexMeasurement"},
                 {1007, "DataCalculation"},
                 {5, "Unrecognized Type"}};
    for (const Case& c : types)
        EXPECT_EQ(ZTwoDimensionDataRender::SourceTypeName(c.code), QString::fromLatin1(c.name)) << c.code;
    EXPECT_EQ(ZTwoDimensionDataRenderQueries::DataGroupName(2048), QStringLiteral("Trial"));
    EXPECT_EQ(ZTwoDimensionDataRenderQueries::DataGroupName(7), QStringLiteral("Unknown Group"));

    // Without a bundle or axes the description falls back to a fixed text instead of needing a
    // source.
    ZTwoDimensionDataRender lone(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(lone.GetInputDescription(1), QStringLiteral("No Description"));
    EXPECT_EQ(lone.GetStandardDeviationText(), QStringLiteral("ZTDDR Standard Deviation"));
}
