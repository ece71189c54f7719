/*
 * Checks the grid lines that ZDataArea computes from an axis's division layout, and the XML form
 * of its appearance settings. The grid tests script the layout on a fake axis whose positions
 * equal its values, call RecomputeGridlines, and read the line coordinates back as axis values.
 * Captured messages show when a layout was rejected or the walk along the axis was cut short. The
 * settings tests save to and load from a DOM tree and look at what missing or unreadable
 * attributes leave behind.
 */
#include "RenderTestSupport.h"
#include "support/MessageCapture.h"

#include <QDomDocument>
#include <gtest/gtest.h>

namespace {

// An axis whose division layout the test writes and whose positions are its
// values, so grid lines can be read as values.
class ScriptedLayoutAxis : public ZLinearAxis
{
public:
    ScriptedLayoutAxis(ZPlotArea* plotArea, bool horizontal)
        : ZLinearAxis(plotArea, plotArea, plotArea, horizontal, true)
    {
        InitializeDataSelector();
    }
    // The layout is handed out exactly as scripted, whatever the unit range, so a test can report
    // counts and sizes that do not fit the range at all.
    void GetTickLayout(int& minorCount, int& majorCount, double& first, double& size, double& tolerance,
                       int& decimals) const override
    {
        minorCount = minor;
        majorCount = major;
        first = firstMajor;
        size = divisionSize;
        tolerance = zeroTolerance;
        decimals = labelDecimals;
    }
    double ValueToPosition(double value) const override { return value; }

    int minor = 0;
    int major = 5;
    double firstMajor = 0.0;
    double divisionSize = 1.0;
    double zeroTolerance = 1e-9;
    int labelDecimals = 0;
};

// The first five numbers describe the layout and range fed in; majorValues, minorLines and log are
// what must come out. Major values are listed in the order they are drawn.
struct GridCase
{
    const char* name;
    int minor;
    // This count is held against a limit but does not end the walk. Cases with a count of 0 still
    // draw up to one hundred lines, stepping from first by size until the maximum is reached.
    int major;
    double first;
    double size;
    double maximum;
    bool showMajor;
    bool showMinor;
    QList<double> majorValues;
    int minorLines;
    const char* log;
};

class DataAreaGrid : public ::testing::TestWithParam<GridCase>
{
};

TEST_P(DataAreaGrid, HorizontalLinesFollowThePrimaryAxisLayout)
{
    const GridCase& c = GetParam();
    TestPlotArea plot(nullptr);
    plot.resize(300, 200);
    auto* axis = new ScriptedLayoutAxis(&plot, false);
    plot.AddDependentAxis(axis, ZAxisUsage(&plot, 1, 0));
    plot.SetPrimaryDependentAxis(axis);
    // The minimum lies far below every first value used, so only the maximum bounds the lines that
    // a case expects.
    ASSERT_TRUE(axis->SetUnitRange(-1000.0, c.maximum));
    axis->minor = c.minor;
    axis->major = c.major;
    axis->firstMajor = c.first;
    axis->divisionSize = c.size;
    ZDataArea* area = plot.GetDataArea();
    // With no independent axis there are no vertical lines, so the counts below belong to the
    // horizontal ones alone.
    area->SetIndependentAxis(nullptr);
    area->SetShowMajorDivisions(c.showMajor);
    area->SetShowMinorDivisions(c.showMinor);

    // Capturing starts after the set-up, so that messages from adding the axis or changing its
    // range are not mistaken for those of the recompute.
    MessageCapture capture;
    area->RecomputeGridlines();

    QList<double> majorValues;
    for (const QLineF& line : area->GetMajorLines()) {
        // Position equals value on this axis, so y1 is the division's value. Each line must also
        // span the full width of the data area.
        majorValues.append(line.y1());
        EXPECT_DOUBLE_EQ(line.x1(), 0.0);
        EXPECT_DOUBLE_EQ(line.x2(), area->rect().right());
    }
    // Long lists are compared by length only; the short ones must match value for value.
    if (c.majorValues.size() <= 10) {
        EXPECT_EQ(majorValues, c.majorValues);
    } else {
        EXPECT_EQ(majorValues.size(), c.majorValues.size());
    }
    EXPECT_EQ(area->GetMinorLines().size(), c.minorLines);
    QStringList gridLog;
    for (const QString& line : capture.GetLines()) {
        // Only the messages of the horizontal pass are kept, so that others logged during the
        // recompute do not fail the case.
        if (line.startsWith(QStringLiteral("ComputeHorizontalGridlines")))
            gridLog.append(line);
    }
    if (*c.log)
        EXPECT_EQ(gridLog, QStringList{QString::fromLatin1(c.log)});
    else
        EXPECT_TRUE(gridLog.isEmpty()) << gridLog.join(QLatin1Char('\n')).toStdString();
}

// Lists count values one unit apart: Range(1, 3) gives 1, 2, 3.
QList<double> Range(double from, int count)
{
    QList<double> values;
    for (int i = 0; i < count; ++i)
        values.append(from + i);
    return values;
}

// The walk stops with a message once it has made one hundred major lines, even if the hundredth is
// exactly the maximum; ninety-nine end quietly. A division size of 0 never advances, and this same
// limit ends it. Four minor divisions need three lines between them, so majors at 1 and 2 give 2 x
// 3 = 6 minor lines. With majors off and minors on, the three major positions move to the minor
// list. From -2 to 2 the value 0 is left out of the majors, as the origin line takes its place.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataAreaGrid,
    ::testing::Values(
        GridCase{"FirstAboveMaximumGivesNothing", 5, 5, 20, 1, 10, true, true, {}, 0, ""},
        GridCase{"TooManyMajorIsRejected",
                 2,
                 101,
                 0,
                 1,
                 10,
                 true,
                 true,
                 {},
                 0,
                 "ComputeHorizontalGridlines INVALID Input: Major-101 Minor-2"},
        GridCase{"TooManyMinorIsRejected",
                 21,
                 5,
                 0,
                 1,
                 10,
                 true,
                 true,
                 {},
                 0,
                 "ComputeHorizontalGridlines INVALID Input: Major-5 Minor-21"},
        GridCase{"LongWalkStopsAtOneHundred", 0, 0, 1, 1, 1000, true, true, Range(1, 100), 0,
                 "ComputeHorizontalGridlines SAFETY EXIT: First Major-1 Size-1 Unit Maximum-1000"},
        GridCase{"ExactlyOneHundredAlsoExits", 0, 0, 1, 1, 100, true, true, Range(1, 100), 0,
                 "ComputeHorizontalGridlines SAFETY EXIT: First Major-1 Size-1 Unit Maximum-100"},
        GridCase{"NinetyNineEndsQuietly", 0, 0, 1, 1, 99, true, true, Range(1, 99), 0, ""},
        GridCase{"OneMinorDivisionGivesNoMinorLines", 1, 5, 1, 1, 5, true, true, {1, 2, 3, 4, 5}, 0, ""},
        GridCase{"MinorLinesFillEachDivision", 4, 5, 1, 1, 2, true, true, {1, 2}, 6, ""},
        GridCase{"MajorOffDrawsMajorsAsMinor", 0, 5, 1, 1, 3, false, true, {}, 3, ""},
        GridCase{"BothOffDrawsNothing", 4, 5, 1, 1, 3, false, false, {}, 0, ""},
        GridCase{"ZeroGetsTheOriginLineInstead", 0, 5, -2, 1, 2, true, true, {-2, -1, 1, 2}, 0, ""},
        GridCase{"ZeroDivisionSizeEndsAtTheWalkLimit", 0, 5, 1, 0, 5, true, true, Range(1, 100), 0,
                 "ComputeHorizontalGridlines SAFETY EXIT: First Major-1 Size-0 Unit Maximum-5"}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST(DataAreaGridVertical, VerticalLinesUseTheIndependentAxisAndTheirOwnMessages)
{
    TestPlotArea plot(nullptr);
    plot.resize(300, 200);
    auto* axis = new ScriptedLayoutAxis(&plot, true);
    ASSERT_TRUE(axis->SetUnitRange(0.0, 3.0));
    axis->firstMajor = 1;
    axis->major = 3;
    ZDataArea* area = plot.GetDataArea();
    area->SetIndependentAxis(axis);
    area->RecomputeGridlines();
    ASSERT_EQ(area->GetMajorLines().size(), 3);
    // The first major value 1 becomes the x of a line running from the top of the area to its
    // bottom.
    EXPECT_EQ(area->GetMajorLines().first(), QLineF(1, 0, 1, area->rect().bottom()));

    // The three lines computed above must go as well: a rejected layout leaves an empty grid, not
    // the previous one.
    axis->major = 500;
    MessageCapture capture;
    area->RecomputeGridlines();
    EXPECT_TRUE(area->GetMajorLines().isEmpty());
    EXPECT_TRUE(capture.GetLines().contains(
        QStringLiteral("ComputeVerticalGridlines INVALID Input: Major-500 Minor-0")));
    // This axis was never added to the plot, so the test removes it from the data area before
    // deleting it, leaving no pointer to it behind.
    area->SetIndependentAxis(nullptr);
    delete axis;
}

TEST(DataAreaGridVertical, AGridAxisDestroyedUnderTheDataAreaIsForgotten)
{
    TestPlotArea plot(nullptr);
    plot.resize(300, 200);
    ZLinearAxis* first = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    plot.SetPrimaryDependentAxis(first);
    ASSERT_EQ(plot.GetDataArea()->GetGridAxis(), first);
    // Deleting the axis directly, without taking it off the plot first, must clear the grid axis,
    // the primary axis and its entry among the left axes.
    delete first;
    EXPECT_EQ(plot.GetDataArea()->GetGridAxis(), nullptr);
    EXPECT_EQ(plot.GetPrimaryDependentAxis(), nullptr);
    EXPECT_EQ(plot.GetLeftAxes().size(), 1);
    // Both calls run after the deletion to show that neither still reaches for the axis that has
    // gone.
    plot.GetDataArea()->RecomputeGridlines();
    plot.UpdateDataAreaGeometry();
}

// --- Appearance settings persistence -------------------------------------

TEST(DataAreaSettings, SaveAndLoadRoundTripColoursAndFlags)
{
    ZDataAreaAppearanceSettings saved;
    saved.SetMajorGridColor(QColor(1, 2, 3, 4));
    saved.SetOriginColor(QColor(200, 100, 50, 25));
    saved.SetUseOpacity(false);
    saved.SetShowMinorDivisions(false);
    saved.SetShowBorder(true);
    saved.SetShowHorizontalOriginLine(false);
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Plot"));
    document.appendChild(root);
    QDomNode node = root;
    saved.Save(node);
    const QDomElement element = root.firstChildElement(QStringLiteral("ZDataAreaAppearanceSettings"));
    EXPECT_EQ(element.attribute(QStringLiteral("ZDAASShowMajorDivisions")), QStringLiteral("1"));
    EXPECT_EQ(element.attribute(QStringLiteral("ZDAASUseOpacity")), QStringLiteral("0"));
    // Alpha is stored as its own attribute beside the colour channels, so translucency survives
    // the round trip.
    EXPECT_EQ(element.firstChildElement(QStringLiteral("ZDAASMajorGridColor")).attribute(QStringLiteral("A")),
              QStringLiteral("4"));

    ZDataAreaAppearanceSettings loaded;
    loaded.Load(root);
    EXPECT_EQ(loaded.GetMajorGridColor(), QColor(1, 2, 3, 4));
    // The minor grid and border colours were not set before saving, so they come back as the
    // defaults.
    EXPECT_EQ(loaded.GetMinorGridColor(), QColor(240, 240, 240, 166));
    EXPECT_EQ(loaded.GetOriginColor(), QColor(200, 100, 50, 25));
    EXPECT_EQ(loaded.GetBorderColor(), QColor(188, 202, 255, 180));
    EXPECT_FALSE(loaded.GetUseOpacity());
    EXPECT_TRUE(loaded.GetShowMajorDivisions());
    EXPECT_FALSE(loaded.GetShowMinorDivisions());
    EXPECT_TRUE(loaded.GetShowBorder());
    EXPECT_FALSE(loaded.GetShowHorizontalOriginLine());
}

TEST(DataAreaSettings, MissingAttributesTurnFlagsOffExceptTheOriginLineAndBadColoursStay)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Plot"));
    QDomElement element = document.createElement(QStringLiteral("ZDataAreaAppearanceSettings"));
    root.appendChild(element);
    // Text that is not a number reads as off, while any number but zero, here 2, reads as on. The
    // major flag has no attribute and turns off although its default is on.
    element.setAttribute(QStringLiteral("ZDAASShowMinorDivisions"), QStringLiteral("x"));
    element.setAttribute(QStringLiteral("ZDAASUseOpacity"), QStringLiteral("2"));
    QDomElement colour = document.createElement(QStringLiteral("ZDAASMajorGridColor"));
    // One unreadable channel rejects the whole colour: red 9 is not applied either, and the
    // default 192, 192, 192, 166 stays.
    colour.setAttribute(QStringLiteral("R"), QStringLiteral("9"));
    colour.setAttribute(QStringLiteral("G"), QStringLiteral("nan"));
    element.appendChild(colour);

    ZDataAreaAppearanceSettings settings;
    settings.SetShowHorizontalOriginLine(false);
    settings.Load(root);
    EXPECT_FALSE(settings.GetShowMajorDivisions());
    EXPECT_FALSE(settings.GetShowMinorDivisions());
    EXPECT_TRUE(settings.GetUseOpacity());
    EXPECT_FALSE(settings.GetShowHorizontalOriginLine());
    EXPECT_EQ(settings.GetMajorGridColor(), QColor(192, 192, 192, 166));

    // A null element leaves the object as it was. The flag is set to the opposite of its default
    // first, so a reset to defaults would show.
    ZDataAreaAppearanceSettings untouched;
    untouched.SetShowMajorDivisions(false);
    untouched.Load(QDomElement());
    EXPECT_FALSE(untouched.GetShowMajorDivisions());
}

} // namespace
