/*
 * Checks how a property set goes to XML and back, and what its setters and getters do at the edges
 * of their ranges. Save lets the class write its element under a fresh root, while MakeElement
 * builds that element by hand, so that odd, empty or absent attributes can be fed to Load. Load
 * gets the root and finds the element below it, so the tests pass the parent. RecordingProperties
 * keeps the names of the Apply calls it receives, which shows whether a change reaches the drawing
 * side and in what order.
 */
#include "Render/TwoDimension/ZDataRenderBasicProperties.h"
#include "RecordingProperties.h"

#include <QDomDocument>
#include <QSvgRenderer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The tag has to match what Save writes and Load looks for. With another tag MakeElement would
// build a tree in which Load finds nothing, and the cases that expect unchanged values would pass
// without testing anything.
const QString kElement = QStringLiteral("ZTwoDimensionDataRenderBasicProperties");

// A document with a root element that holds the saved property set.
struct SavedProperties
{
    // QDom elements only refer into the tree of their document, so the document travels with them;
    // without it the two elements below could lose their nodes once Save returns.
    QDomDocument document;
    QDomElement root;
    // Null when no child with the expected tag was written. Reading attributes from a null element
    // gives empty strings, not an error, so check for null first.
    QDomElement element;
};

// Runs the Save of the class on an empty root and looks the result up by tag.
SavedProperties Save(const ZDataRenderBasicProperties& properties)
{
    SavedProperties saved;
    saved.root = saved.document.createElement(QStringLiteral("Renderer"));
    saved.document.appendChild(saved.root);
    properties.Save(saved.root);
    saved.element = saved.root.firstChildElement(kElement);
    return saved;
}

// A root holding a property element made from attribute pairs.
QDomElement MakeElement(QDomDocument& document, const QList<QPair<QString, QString>>& attributes)
{
    // The caller supplies the document so that it outlives the returned root, which only points
    // into it.
    QDomElement root = document.createElement(QStringLiteral("Renderer"));
    document.appendChild(root);
    QDomElement element = document.createElement(kElement);
    for (const auto& attribute : attributes)
        element.setAttribute(attribute.first, attribute.second);
    // The root is returned, not the property element, because Load searches below what it is
    // given. With an empty attribute list the element still exists, which is a different input
    // from having no element.
    root.appendChild(element);
    return root;
}

} // namespace

// Pins the text of the stored defaults, not just their values: most flags are digits, but the
// black connecting line is written as the word FALSE, and the whole-number opacities have no
// decimal point.
TEST(ZDataRenderBasicPropertiesTest, NewSetSavesItsDefaultsWithAnOpaqueBlackColourChild)
{
    ZDataRenderBasicProperties properties;
    const SavedProperties saved = Save(properties);
    ASSERT_FALSE(saved.element.isNull());
    const QList<QPair<const char*, const char*>> expected = {
        {"ZTDDRBPShowRenderer", "1"},
        {"ZTDDRBPActive", "1"},
        {"ZTDDRBPColorChoiceStrategy", "2"},
        {"ZTDDRBPLineStyle", "1"},
        {"ZTDDRBPDataPointSize", "2"},
        {"ZTDDRBPDataSymbolSize", "13"},
        {"ZTDDRBPMasterOpacity", "25"},
        {"ZTDDRBPStatisticsOpacity", "1"},
        {"ZTDDRBPUseBlackForConnectingLine", "FALSE"},
    };
    // The attribute name is streamed into the failure message, since the compared values alone,
    // such as 1 against 2, would not tell which property went wrong.
    for (const auto& pair : expected)
        EXPECT_EQ(saved.element.attribute(QString::fromLatin1(pair.first)), QString::fromLatin1(pair.second))
            << pair.first;
    // The colour is not an attribute but a child element with one attribute for each channel.
    const QDomElement color = saved.element.firstChildElement(QStringLiteral("ZTDDRBPBaseColor"));
    ASSERT_FALSE(color.isNull());
    EXPECT_EQ(color.attribute(QStringLiteral("R")), QStringLiteral("0"));
    EXPECT_EQ(color.attribute(QStringLiteral("G")), QStringLiteral("0"));
    EXPECT_EQ(color.attribute(QStringLiteral("B")), QStringLiteral("0"));
    EXPECT_EQ(color.attribute(QStringLiteral("A")), QStringLiteral("255"));
}

// The values differ from the defaults checked in the test above, so a property that Save or Load
// skips comes back with its default and fails. Doubles are compared exactly, which means the text
// must carry enough digits to rebuild the same bits.
TEST(ZDataRenderBasicPropertiesTest, SaveThenLoadGivesBackEverySavedProperty)
{
    ZDataRenderBasicProperties source;
    // Quotes and angle brackets must come back as they went in, with no extra escaping by one side
    // that the other does not undo.
    source.usageName = QStringLiteral("Position \"cart\" <1>");
    // Four different channel values, so that two swapped channels cannot go unnoticed.
    source.baseColor = QColor(10, 20, 30, 40);
    source.lineStyle = 4;
    source.showRenderer = false;
    source.lockRenderer = true;
    source.showCurveFits = true;
    source.active = false;
    source.colorChoiceStrategy = 1;
    source.showConnectingLines = false;
    source.connectingLineStyle = 3;
    source.lineThicknessSetting = 5;
    source.useSolidLine = false;
    source.showDataPoints = false;
    source.dataPointSize = 7;
    source.showDataSymbol = true;
    source.dataSymbolSize = 21;
    source.applyMasterOpacity = true;
    // A third has no finite decimal or binary form. Written with six digits it would be 33.3333,
    // which reads back as another double; 17 significant digits are enough for every double.
    source.masterOpacity = 100.0 / 3.0;
    source.antialiasedDrawing = false;
    source.showSelectedStatistics = true;
    source.showMinimumStatistic = true;
    source.showMaximumStatistic = true;
    source.showMeanStatistic = false;
    source.showStandardDeviationStatistic = true;
    source.showStandardDeviationGradient = false;
    source.showModeStatistic = true;
    source.showMedianStatistic = true;
    // Lies inside the range from 0.05 to 1 that Load enforces, so the clamp leaves it alone.
    source.statisticsOpacity = 0.1;
    source.showNonTimeIndependentStatistics = true;
    source.smoothingPointCount = 9;
    // This is the double next to -0.3. With 15 significant digits the text would round to -0.3 and
    // the comparison below would fail.
    source.independentOffset = -0.30000000000000004;
    // Needs an exponent in the text: in fixed notation with the usual few decimals it would turn
    // into 0.
    source.dependentOffset = 1e-300;
    source.showUncertainty = false;
    source.showIndependentUncertainty = true;
    source.showDependentUncertainty = true;
    source.showAreaUnderCurve = true;
    source.dataPointAppearance = 2;
    source.useBlackForConnectingLine = true;
    source.fillDescenderOrRectangle = true;

    const SavedProperties saved = Save(source);
    ZDataRenderBasicProperties loaded;
    // Loading into a fresh object makes sure that what is compared below came through the XML and
    // not from the source.
    loaded.Load(saved.root);

    EXPECT_EQ(loaded.usageName, source.usageName);
    EXPECT_EQ(loaded.baseColor, source.baseColor);
    EXPECT_EQ(loaded.lineStyle, 4);
    EXPECT_FALSE(loaded.showRenderer);
    EXPECT_TRUE(loaded.lockRenderer);
    EXPECT_TRUE(loaded.showCurveFits);
    EXPECT_FALSE(loaded.active);
    EXPECT_EQ(loaded.colorChoiceStrategy, 1);
    EXPECT_FALSE(loaded.showConnectingLines);
    EXPECT_EQ(loaded.connectingLineStyle, 3);
    EXPECT_EQ(loaded.lineThicknessSetting, 5);
    EXPECT_FALSE(loaded.useSolidLine);
    EXPECT_FALSE(loaded.showDataPoints);
    EXPECT_EQ(loaded.dataPointSize, 7);
    EXPECT_TRUE(loaded.showDataSymbol);
    EXPECT_EQ(loaded.dataSymbolSize, 21);
    EXPECT_TRUE(loaded.applyMasterOpacity);
    EXPECT_EQ(loaded.masterOpacity, source.masterOpacity);
    EXPECT_FALSE(loaded.antialiasedDrawing);
    EXPECT_TRUE(loaded.showSelectedStatistics);
    EXPECT_TRUE(loaded.showMinimumStatistic);
    EXPECT_TRUE(loaded.showMaximumStatistic);
    EXPECT_FALSE(loaded.showMeanStatistic);
    EXPECT_TRUE(loaded.showStandardDeviationStatistic);
    EXPECT_FALSE(loaded.showStandardDeviationGradient);
    EXPECT_TRUE(loaded.showModeStatistic);
    EXPECT_TRUE(loaded.showMedianStatistic);
    EXPECT_EQ(loaded.statisticsOpacity, 0.1);
    EXPECT_TRUE(loaded.showNonTimeIndependentStatistics);
    EXPECT_EQ(loaded.smoothingPointCount, 9);
    EXPECT_EQ(loaded.independentOffset, source.independentOffset);
    EXPECT_EQ(loaded.dependentOffset, 1e-300);
    EXPECT_FALSE(loaded.showUncertainty);
    EXPECT_TRUE(loaded.showIndependentUncertainty);
    EXPECT_TRUE(loaded.showDependentUncertainty);
    EXPECT_TRUE(loaded.showAreaUnderCurve);
    EXPECT_EQ(loaded.dataPointAppearance, 2);
    EXPECT_TRUE(loaded.useBlackForConnectingLine);
    EXPECT_TRUE(loaded.fillDescenderOrRectangle);
}

// One row of the load table: the attributes to store, an optional starting state and the condition
// that must be true after Load.
struct LoadCase
{
    // Becomes part of the test's name, so it may hold letters and digits only and must be unique
    // in the table.
    const char* name;
    QList<QPair<QString, QString>> attributes;
    // Runs before Load and may be null. It sets a value other than the default where a case has to
    // tell "kept" from "reset".
    std::function<void(ZDataRenderBasicProperties&)> prepare;
    std::function<bool(const ZDataRenderBasicProperties&)> holds;
};

// Empty on purpose: it only ties the parameter type to the tests below.
class ZDataRenderBasicPropertiesLoadTest : public ::testing::TestWithParam<LoadCase>
{
};

// Besides the condition of the row, the limits are checked for each row, so an input aimed at one
// property cannot push another out of its range.
TEST_P(ZDataRenderBasicPropertiesLoadTest, ReadsTheStoredForms)
{
    const LoadCase& c = GetParam();
    QDomDocument document;
    const QDomElement root = MakeElement(document, c.attributes);
    ZDataRenderBasicProperties properties;
    // A row with nullptr gives an empty std::function, and calling that would throw.
    if (c.prepare)
        c.prepare(properties);
    properties.Load(root);
    EXPECT_TRUE(c.holds(properties));
    // A NaN would slip through comparisons written the wrong way round, so finiteness is asked for
    // directly.
    EXPECT_TRUE(std::isfinite(properties.masterOpacity));
    EXPECT_GE(properties.masterOpacity, 1.0);
    EXPECT_LE(properties.masterOpacity, 255.0);
    EXPECT_GE(properties.statisticsOpacity, 0.05);
    EXPECT_LE(properties.statisticsOpacity, 1.0);
    EXPECT_TRUE(std::isfinite(properties.independentOffset));
    EXPECT_TRUE(std::isfinite(properties.dependentOffset));
}

// Black is the default, so a colour that Load had reset would show up against this red.
const auto kRed = [](ZDataRenderBasicProperties& p) { p.baseColor = QColor(200, 0, 0, 255); };

// Absent, empty and unreadable attributes are different cases. An absent ShowRenderer keeps the
// value, but the absent non-time-independent flag becomes false even when it was true before; an
// empty size keeps 2. Unreadable integers become 0, and so does 1e308, which no int can hold. The
// two opacities end at a limit instead: 0.3 rises to 1, 300 drops to 255, and nan gives 1. Flags
// also differ in form: the word TRUE is false for Active, while the black line flag accepts the
// digit 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZDataRenderBasicPropertiesLoadTest,
    ::testing::Values(LoadCase{"ActiveWrittenAsTextIsFalse",
                               {{"ZTDDRBPActive", "TRUE"}},
                               nullptr,
                               [](const auto& p) { return !p.active; }},
                      LoadCase{"BlackConnectingLineReadsOneAsTrue",
                               {{"ZTDDRBPUseBlackForConnectingLine", "1"}},
                               nullptr,
                               [](const auto& p) { return p.useBlackForConnectingLine; }},
                      LoadCase{"MissingNonTimeIndependentFlagIsFalse",
                               {{"ZTDDRBPActive", "1"}},
                               [](auto& p) { p.showNonTimeIndependentStatistics = true; },
                               [](const auto& p) { return !p.showNonTimeIndependentStatistics && p.active; }},
                      LoadCase{"ShowRendererOnlyWhenPresent",
                               {},
                               [](auto& p) { p.showRenderer = false; },
                               [](const auto& p) { return !p.showRenderer; }},
                      LoadCase{"SizesOnlyWhenPresentAndNotEmpty",
                               {{"ZTDDRBPDataPointSize", ""}},
                               nullptr,
                               [](const auto& p) { return p.dataPointSize == 2 && p.dataSymbolSize == 13; }},
                      LoadCase{"MasterOpacityBelowOneIsRaised",
                               {{"ZTDDRBPMasterOpacity", "0.3"}},
                               nullptr,
                               [](const auto& p) { return p.masterOpacity == 1.0; }},
                      LoadCase{"MasterOpacityAboveAnAlphaIsLowered",
                               {{"ZTDDRBPMasterOpacity", "300"}},
                               nullptr,
                               [](const auto& p) { return p.masterOpacity == 255.0; }},
                      LoadCase{"MasterOpacityHuge",
                               {{"ZTDDRBPMasterOpacity", "1e308"}},
                               nullptr,
                               [](const auto& p) { return p.masterOpacity == 255.0; }},
                      LoadCase{"MasterOpacityNotANumber",
                               {{"ZTDDRBPMasterOpacity", "nan"}},
                               nullptr,
                               [](const auto& p) { return p.masterOpacity == 1.0; }},
                      LoadCase{"StatisticsOpacityClampedHigh",
                               {{"ZTDDRBPStatisticsOpacity", "7"}},
                               nullptr,
                               [](const auto& p) { return p.statisticsOpacity == 1.0; }},
                      LoadCase{"StatisticsOpacityNegative",
                               {{"ZTDDRBPStatisticsOpacity", "-3"}},
                               nullptr,
                               [](const auto& p) { return p.statisticsOpacity == 0.05; }},
                      LoadCase{"StatisticsOpacityText",
                               {{"ZTDDRBPStatisticsOpacity", "half"}},
                               nullptr,
                               [](const auto& p) { return p.statisticsOpacity == 0.05; }},
                      LoadCase{"InfiniteOffsetReadsAsZero",
                               {{"ZTDDRBPIndependentOffset", "inf"}, {"ZTDDRBPDependentOffset", "-inf"}},
                               nullptr,
                               [](const auto& p) {
                                   // QString reads "inf" as a real infinity, so the text parses
                                   // and the value must be caught afterwards. The next case shows
                                   // that size is no reason for a reset: 1e308 is finite and
                                   // stays.
                                   return p.independentOffset == 0.0 && p.dependentOffset == 0.0;
                               }},
                      LoadCase{"HugeOffsetStays",
                               {{"ZTDDRBPIndependentOffset", "1e308"}},
                               nullptr,
                               [](const auto& p) { return p.independentOffset == 1e308; }},
                      LoadCase{"NonNumericIntegerReadsAsZero",
                               {{"ZTDDRBPLineStyle", "x"}, {"ZTDDRBPDataSymbolSize", "1e308"}},
                               nullptr,
                               [](const auto& p) { return p.lineStyle == 0 && p.dataSymbolSize == 0; }},
                      LoadCase{"MissingColourChildKeepsTheColour",
                               {},
                               kRed,
                               [](const auto& p) { return p.baseColor == QColor(200, 0, 0, 255); }}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// The colour is taken as a whole or not at all.
TEST(ZDataRenderBasicPropertiesTest, BrokenColourChildKeepsTheColourAndWholeOneReplacesIt)
{
    QDomDocument document;
    QDomElement root = MakeElement(document, {});
    QDomElement color = document.createElement(QStringLiteral("ZTDDRBPBaseColor"));
    // Only R is unreadable. Taking over the good channels would give a mix such as (0, 5, 6, 7),
    // so the expected result is the old red.
    color.setAttribute(QStringLiteral("R"), QStringLiteral("abc"));
    color.setAttribute(QStringLiteral("G"), QStringLiteral("5"));
    color.setAttribute(QStringLiteral("B"), QStringLiteral("6"));
    color.setAttribute(QStringLiteral("A"), QStringLiteral("7"));
    // The first child of the root is the property element; the colour must hang below that, not
    // below the root.
    root.firstChildElement().appendChild(color);

    ZDataRenderBasicProperties properties;
    properties.baseColor = QColor(200, 0, 0, 255);
    properties.Load(root);
    EXPECT_EQ(properties.baseColor, QColor(200, 0, 0, 255));

    // The variable refers to the node already in the tree, so this edit is what the next Load
    // sees, with no need to append it again.
    color.setAttribute(QStringLiteral("R"), QStringLiteral("4"));
    properties.Load(root);
    EXPECT_EQ(properties.baseColor, QColor(4, 5, 6, 7));
}

// Load ends in the same Apply calls as a change by hand, except that the statistics opacity is
// stored without one. The colour comes first and the active state last.
TEST(ZDataRenderBasicPropertiesTest, LoadLetsTheDrawingClassReactButLeavesStatisticsOpacityQuiet)
{
    ZDataRenderBasicProperties defaults;
    const SavedProperties saved = Save(defaults);
    RecordingProperties properties;
    properties.Load(saved.root);
    // Must stop the test here, because first and last on an empty list are not allowed.
    ASSERT_FALSE(properties.calls.isEmpty());
    EXPECT_EQ(properties.calls.first(), QStringLiteral("ApplyBaseColor"));
    EXPECT_EQ(properties.calls.last(), QStringLiteral("ApplyActive"));
    EXPECT_TRUE(properties.calls.contains(QStringLiteral("ApplyRendererVisibility")));
    EXPECT_TRUE(properties.calls.contains(QStringLiteral("ApplyMedianStatisticVisibility")));
    EXPECT_FALSE(properties.calls.contains(QStringLiteral("ApplyStatisticsOpacity")));

    // The list only grows, so it is emptied to show that a null element causes no Apply call at
    // all.
    properties.calls.clear();
    properties.Load(QDomElement());
    EXPECT_TRUE(properties.calls.isEmpty());
}

// The setter limits the value before storing it and then makes exactly one Apply call, even when
// the input was out of range.
TEST(ZDataRenderBasicPropertiesTest, StatisticsOpacityIsKeptBetweenAFractionAndOne)
{
    // NaN needs its own row: comparisons with it are false, so a clamp that only asks whether the
    // value is below 0.05 or above 1 would store it as it is. Infinity simply meets the upper
    // limit.
    const struct
    {
        double given;
        double stored;
    } cases[] = {{1.5, 1.0},
                 {0.0, 0.05},
                 {-2.0, 0.05},
                 {0.5, 0.5},
                 {std::numeric_limits<double>::quiet_NaN(), 0.05},
                 {std::numeric_limits<double>::infinity(), 1.0}};
    for (const auto& c : cases) {
        // A new object for each row keeps earlier calls out of the list, which is compared as a
        // whole.
        RecordingProperties properties;
        properties.SetStatisticsOpacity(c.given);
        EXPECT_EQ(properties.statisticsOpacity, c.stored) << c.given;
        EXPECT_EQ(properties.calls, QStringList{QStringLiteral("ApplyStatisticsOpacity")});
    }
}

// Strategy 2 keeps red, green and blue and sets its own alpha, strategy 1 ignores the base colour
// for a light grey, and strategy 0 returns the base colour untouched even with the master opacity
// switched on.
TEST(ZDataRenderBasicPropertiesTest, EffectiveColourFollowsTheColourChoiceStrategy)
{
    // With strategy 2 the results fit half the master opacity cut to a whole number, but at least
    // 1: 25 gives 12, 255 gives 127, and 1 gives 1 and not 0. Strategy 1 takes the opacity in
    // full, also cut down: 200.9 gives 200.
    const struct
    {
        int strategy;
        bool applyMaster;
        double master;
        QColor expected;
    } cases[] = {
        {2, false, 25.0, QColor(10, 20, 30, 80)},     {2, true, 25.0, QColor(10, 20, 30, 12)},
        {2, true, 1.0, QColor(10, 20, 30, 1)},        {2, true, 255.0, QColor(10, 20, 30, 127)},
        {1, false, 25.0, QColor(235, 235, 235, 255)}, {1, true, 200.9, QColor(235, 235, 235, 200)},
        {0, true, 25.0, QColor(10, 20, 30, 40)},
    };
    for (const auto& c : cases) {
        ZDataRenderBasicProperties properties;
        // An alpha of 40 is expected from strategy 0 alone, so it reveals a base colour that was
        // passed through by mistake.
        properties.baseColor = QColor(10, 20, 30, 40);
        properties.colorChoiceStrategy = c.strategy;
        properties.applyMasterOpacity = c.applyMaster;
        properties.masterOpacity = c.master;
        EXPECT_EQ(properties.GetEffectiveColor(), c.expected) << c.strategy << " " << c.master;
    }
}

// The spellings are part of the contract, so tidying one up breaks this test.
TEST(ZDataRenderBasicPropertiesTest, PropertyNamesKeepTheirStoredSpellings)
{
    ZDataRenderBasicProperties properties;
    EXPECT_EQ(properties.GetPropertyName(39), QStringLiteral("ZTDDR_NoneSelected"));
    // Numbers outside the named properties, negative ones included, must give the fallback name
    // and not read past a table.
    EXPECT_EQ(properties.GetPropertyName(0), QStringLiteral("ZTDDR_NoneSelected"));
    EXPECT_EQ(properties.GetPropertyName(-1), QStringLiteral("ZTDDR_NoneSelected"));
    EXPECT_EQ(properties.GetPropertyName(40), QStringLiteral("ZTDDR_NoneSelected"));
    EXPECT_EQ(properties.GetPropertyName(1), QStringLiteral("ZTDDR_ShowRenderer"));
    EXPECT_EQ(properties.GetPropertyName(22), QStringLiteral("ZTDDR_ShowStandardDeviationStatisticGradient"));
    // The doubled prefix is expected here and for 33, while the other names checked have it once.
    EXPECT_EQ(properties.GetPropertyName(30), QStringLiteral("ZTDDR_ZTDDR_ShowUncertainty"));
    EXPECT_EQ(properties.GetPropertyName(33), QStringLiteral("ZTDDR_ZTDDR_ShowAreaUnderCurve"));
    EXPECT_EQ(properties.GetPropertyName(38), QStringLiteral("ZTDDR_LockRenderer"));
}

// Setting the symbol also has to rebuild its picture, so that the two agree before ApplyDataSymbol
// is called.
TEST(ZDataRenderBasicPropertiesTest, DataSymbolPictureFollowsTheSymbol)
{
    RecordingProperties properties;
    ZDataSymbol symbol(3);
    symbol.SetColor(qRgb(1, 2, 3));
    properties.SetDataSymbol(symbol);
    EXPECT_EQ(properties.dataSymbol.GetSymbol(), symbol);
    // QSvgRenderer is valid only after it has loaded a well-formed document, so this proves that a
    // picture was made from the symbol.
    EXPECT_TRUE(properties.dataSymbol.GetRenderer()->isValid());
    EXPECT_EQ(properties.calls, QStringList{QStringLiteral("ApplyDataSymbol")});
}
