/*
 * These tests run the undo commands for the basic renderer properties against a target that
 * records the names of the Apply operations it is asked to run. A table drives one test over the
 * flag, integer and number properties, while colour, opacity limits, unknown ids and a null target
 * have tests of their own. Each command is built first, then redone, then undone, and the test
 * compares the member, the recorded calls and the saved XML attributes at each stage. Two further
 * commands change several properties at once: visibility together with active, and five statistics
 * flags.
 */
#include "Render/UndoCommands/ZRedoUndoBasicPropertyChange.h"
#include "RecordingProperties.h"
#include "Render/UndoCommands/ZRedoUndoDataPropertiesStatisticsChange.h"
#include "Render/UndoCommands/ZRedoUndoRendererVisibilityChange.h"

#include <QDomDocument>
#include <QDomNamedNodeMap>
#include <QMap>
#include <gtest/gtest.h>
#include <memory>

namespace {

using P = ZDataRenderBasicProperties;

// The saved attributes of a property set, by name.
QMap<QString, QString> Attributes(const P& properties)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Renderer"));
    document.appendChild(root);
    properties.Save(root);
    QMap<QString, QString> map;
    // Save puts an element of its own below root, so the attributes are read from the first child
    // and not from root.
    const QDomNamedNodeMap attributes = root.firstChildElement().attributes();
    for (int i = 0; i < attributes.count(); ++i)
        map.insert(attributes.item(i).nodeName(), attributes.item(i).nodeValue());
    return map;
}

// Counts the keys of a whose value in b is different. A key missing from b reads as a null string
// and so counts unless its value in a is empty; keys found only in b are not counted.
int DifferenceCount(const QMap<QString, QString>& a, const QMap<QString, QString>& b)
{
    int count = 0;
    for (auto it = a.begin(); it != a.end(); ++it)
        count += b.value(it.key()) != it.value();
    return count;
}

// Selects the constructor overload a case goes through: bool, int or double.
enum class Kind
{
    Flag,
    Integer,
    Number,
};

struct CommandCase
{
    int id;
    Kind kind;
    // One type serves the three kinds: a flag is 0 or 1, and small integers are exact in a double,
    // so the tests can compare with plain equality.
    double value;
    // The Apply operation that must run alone; empty when the base setter
    // runs none.
    const char* apply;
    // A plain function pointer is enough because the readers capture nothing.
    double (*read)(const P&);
};

// The type of the third argument picks the overload, so each branch converts explicitly. For
// example, a Flag case with value 0 passes false, and an Integer case with value 5 passes the int
// 5; without the conversion both would go in as doubles.
std::unique_ptr<ZRedoUndoBasicPropertyChange> MakeCommand(P* target, const CommandCase& c)
{
    switch (c.kind) {
    case Kind::Flag:
        return std::make_unique<ZRedoUndoBasicPropertyChange>(target, c.id, c.value != 0.0);
    case Kind::Integer:
        return std::make_unique<ZRedoUndoBasicPropertyChange>(target, c.id, int(c.value));
    case Kind::Number:
        return std::make_unique<ZRedoUndoBasicPropertyChange>(target, c.id, c.value);
    }
    // Reached only for a value outside the enumerators, as each of them returns above.
    return nullptr;
}

// Expands to a lambda that casts the member to double, so bool, integer and enum members can be
// compared with the value column alike.
#define READ(member) [](const P& p) { return double(p.member); }

// Each value must differ from what a fresh property set holds, or the test stops at its first
// assertion. Values must also be ones the setter stores unchanged: 100.5 for the master opacity
// lies between the limits of 1 and 255 that a later test pins down. Ids 31 and 32 have an empty
// name because their setters run no Apply operation. A new property needs a row here to be
// covered.
const CommandCase kCases[] = {
    {1, Kind::Flag, 0, "ApplyRendererVisibility", READ(showRenderer)},
    {3, Kind::Integer, 5, "ApplyLineStyle", READ(lineStyle)},
    {4, Kind::Flag, 0, "ApplyActive", READ(active)},
    {5, Kind::Integer, 1, "ApplyColorChoiceStrategy", READ(colorChoiceStrategy)},
    {6, Kind::Flag, 0, "ApplyConnectingLines", READ(showConnectingLines)},
    {7, Kind::Integer, 2, "ApplyConnectingLineStyle", READ(connectingLineStyle)},
    {8, Kind::Integer, 3, "ApplyLineThickness", READ(lineThicknessSetting)},
    {9, Kind::Flag, 0, "ApplySolidLine", READ(useSolidLine)},
    {10, Kind::Flag, 0, "ApplyDataPointsVisibility", READ(showDataPoints)},
    {11, Kind::Integer, 6, "ApplyDataPointSize", READ(dataPointSize)},
    {12, Kind::Flag, 1, "ApplyDataSymbolVisibility", READ(showDataSymbol)},
    {13, Kind::Integer, 20, "ApplyDataSymbolSize", READ(dataSymbolSize)},
    {14, Kind::Flag, 1, "ApplyMasterOpacityUse", READ(applyMasterOpacity)},
    {15, Kind::Number, 100.5, "ApplyMasterOpacity", READ(masterOpacity)},
    {16, Kind::Flag, 0, "ApplyAntialiasing", READ(antialiasedDrawing)},
    {17, Kind::Flag, 1, "ApplySelectedStatisticsVisibility", READ(showSelectedStatistics)},
    {18, Kind::Flag, 1, "ApplyMinimumStatisticVisibility", READ(showMinimumStatistic)},
    {19, Kind::Flag, 1, "ApplyMaximumStatisticVisibility", READ(showMaximumStatistic)},
    {20, Kind::Flag, 0, "ApplyMeanStatisticVisibility", READ(showMeanStatistic)},
    {21, Kind::Flag, 1, "ApplyStandardDeviationStatisticVisibility", READ(showStandardDeviationStatistic)},
    {22, Kind::Flag, 0, "ApplyStandardDeviationGradientVisibility", READ(showStandardDeviationGradient)},
    {23, Kind::Flag, 1, "ApplyModeStatisticVisibility", READ(showModeStatistic)},
    {24, Kind::Flag, 1, "ApplyMedianStatisticVisibility", READ(showMedianStatistic)},
    {25, Kind::Number, 0.5, "ApplyStatisticsOpacity", READ(statisticsOpacity)},
    {26, Kind::Flag, 1, "ApplyNonTimeIndependentStatisticsVisibility",
     READ(showNonTimeIndependentStatistics)},
    {27, Kind::Integer, 5, "ApplyDataSmoothingSpan", READ(smoothingPointCount)},
    {28, Kind::Number, 1.25, "ApplyIndependentOffset", READ(independentOffset)},
    {29, Kind::Number, -2.5, "ApplyDependentOffset", READ(dependentOffset)},
    {30, Kind::Flag, 0, "ApplyUncertaintyVisibility", READ(showUncertainty)},
    {31, Kind::Flag, 1, "", READ(showIndependentUncertainty)},
    {32, Kind::Flag, 1, "", READ(showDependentUncertainty)},
    {33, Kind::Flag, 1, "ApplyAreaUnderCurve", READ(showAreaUnderCurve)},
    {34, Kind::Integer, 2, "ApplyDataPointAppearance", READ(dataPointAppearance)},
    {35, Kind::Flag, 0, "ApplyHeadOfDataWhenRecording", READ(showHeadOfDataWhenRecording)},
    {36, Kind::Flag, 1, "ApplyBlackConnectingLine", READ(useBlackForConnectingLine)},
    {37, Kind::Flag, 1, "ApplyFillDescenderOrRectangle", READ(fillDescenderOrRectangle)},
    {38, Kind::Flag, 1, "ApplyRendererLock", READ(lockRenderer)},
    {39, Kind::Flag, 1, "ApplyCurveFitsVisibility", READ(showCurveFits)},
};

// Carries only the table row; the target is made afresh inside the test, so no case sees the
// changes of another.
class ZRedoUndoBasicPropertyChangeTest : public ::testing::TestWithParam<CommandCase>
{
};

} // namespace

TEST_P(ZRedoUndoBasicPropertyChangeTest, RedoChangesOnlyItsPropertyAndUndoRestoresIt)
{
    const CommandCase& c = GetParam();
    RecordingProperties target;
    const double before = c.read(target);
    // An assertion and not an expectation: if the value were already there, redo and undo would
    // pass without doing anything.
    ASSERT_NE(before, c.value) << "the case must change the property";
    const QMap<QString, QString> saved = Attributes(target);

    auto command = MakeCommand(&target, c);
    EXPECT_EQ(command->text(), target.GetPropertyName(c.id));
    command->redo();
    EXPECT_EQ(c.read(target), c.value);
    // The first character tells whether a name is given. For an empty name the expected list is
    // empty too, so an unexpected Apply call fails the case as well.
    const QStringList expectedCalls = *c.apply ? QStringList{QString::fromLatin1(c.apply)} : QStringList{};
    EXPECT_EQ(target.calls, expectedCalls);
    // Properties that are saved show every other property untouched.
    EXPECT_LE(DifferenceCount(saved, Attributes(target)), 1);

    // Cleared so that the comparison after undo sees the calls of undo alone. Undo must run the
    // same single Apply as redo, otherwise the display would keep the new state.
    target.calls.clear();
    command->undo();
    EXPECT_EQ(c.read(target), before);
    EXPECT_EQ(target.calls, expectedCalls);
    // Stricter than the check after redo: not even the command's own attribute may differ now.
    EXPECT_EQ(Attributes(target), saved);

    // The old value is read afresh at every redo.
    target.calls.clear();
    command->redo();
    EXPECT_EQ(c.read(target), c.value);
}

INSTANTIATE_TEST_SUITE_P(EveryProperty, ZRedoUndoBasicPropertyChangeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique. The ids are unique in the table, so id
                             // 15 becomes Id15.
                             return "Id" + std::to_string(info.param.id);
                         });

TEST(ZRedoUndoBasicPropertyChangeTest, BaseColourCommandSetsAndRestoresTheColour)
{
    RecordingProperties target;
    ZRedoUndoBasicPropertyChange command(&target, P::BaseColorId, QColor(1, 2, 3, 4));
    EXPECT_EQ(command.text(), QStringLiteral("ZTDDR_BaseColor"));
    command.redo();
    EXPECT_EQ(target.baseColor, QColor(1, 2, 3, 4));
    command.undo();
    // Opaque black is the colour a fresh property set starts with. The alpha of 4 given to the
    // command must be undone along with the three colour parts.
    EXPECT_EQ(target.baseColor, QColor(0, 0, 0, 255));
    EXPECT_EQ(target.calls,
              (QStringList{QStringLiteral("ApplyBaseColor"), QStringLiteral("ApplyBaseColor")}));
}

TEST(ZRedoUndoBasicPropertyChangeTest, MasterOpacityIsKeptAnAlphaValue)
{
    // Opacity is held between 1 and 255: 0.3 and -5 rise to 1, 300 falls to 255, and 128 passes
    // unchanged.
    const struct
    {
        double given;
        double stored;
    } cases[] = {{0.3, 1.0}, {300.0, 255.0}, {-5.0, 1.0}, {128.0, 128.0}};
    for (const auto& c : cases) {
        P target;
        ZRedoUndoBasicPropertyChange command(&target, P::MasterOpacityId, c.given);
        command.redo();
        EXPECT_EQ(target.masterOpacity, c.stored) << c.given;
        command.undo();
        // 25 is what a fresh set starts with. Undo gives back this old value, whatever limit was
        // applied to the new one.
        EXPECT_EQ(target.masterOpacity, 25.0);
    }
    P target;
    // The integer overload must apply the same limit as the double one: 300 is stored as 255.
    ZRedoUndoBasicPropertyChange integer(&target, P::MasterOpacityId, 300);
    integer.redo();
    EXPECT_EQ(target.masterOpacity, 255.0);
}

TEST(ZRedoUndoBasicPropertyChangeTest, CommandsWithoutAPropertyChangeNothing)
{
    RecordingProperties target;
    const QMap<QString, QString> saved = Attributes(target);
    // The first three ids, 0, 40 and -3, match no property. The last two use known ids with a
    // value type that the property doesn't take.
    std::unique_ptr<ZRedoUndoBasicPropertyChange> commands[] = {
        std::make_unique<ZRedoUndoBasicPropertyChange>(&target, 0, true),
        std::make_unique<ZRedoUndoBasicPropertyChange>(&target, 40, 7),
        std::make_unique<ZRedoUndoBasicPropertyChange>(&target, -3, 1.5),
        // A colour belongs to the base colour only, a number never to it.
        std::make_unique<ZRedoUndoBasicPropertyChange>(&target, P::LineStyleId, QColor(Qt::red)),
        std::make_unique<ZRedoUndoBasicPropertyChange>(&target, P::BaseColorId, 5),
    };
    for (auto& command : commands) {
        command->redo();
        command->undo();
    }
    // Id 0 still has a text of its own, though the command changes nothing.
    EXPECT_EQ(commands[0]->text(), QStringLiteral("ZTDDR_NoneSelected"));
    EXPECT_TRUE(target.calls.isEmpty());
    EXPECT_EQ(Attributes(target), saved);

    // A command without a target does nothing either.
    ZRedoUndoBasicPropertyChange orphan(nullptr, P::ActiveId, false);
    // Both calls must return without touching the null target.
    orphan.redo();
    orphan.undo();
}

TEST(ZRedoUndoRendererVisibilityChangeTest, ShowingOrHidingAlsoSetsActiveAndUndoGivesBothBack)
{
    // The first two cases flip both members. In the third the renderer is already shown but not
    // active, so undo has to restore two different old values, true and false, and can't simply
    // invert the new one.
    const struct
    {
        bool shown;
        bool active;
        bool visible;
    } cases[] = {{true, true, false}, {false, false, true}, {true, false, true}};
    for (const auto& c : cases) {
        RecordingProperties target;
        target.showRenderer = c.shown;
        target.active = c.active;
        ZRedoUndoRendererVisibilityChange command(&target, c.visible);
        EXPECT_EQ(command.text(), QStringLiteral("ZTDDR_ShowRenderer"));
        command.redo();
        EXPECT_EQ(target.showRenderer, c.visible);
        EXPECT_EQ(target.active, c.visible);
        // Both Apply operations run in this order even when a member already has the wanted value,
        // as the shown flag does in the third case.
        EXPECT_EQ(target.calls,
                  (QStringList{QStringLiteral("ApplyRendererVisibility"), QStringLiteral("ApplyActive")}));
        command.undo();
        EXPECT_EQ(target.showRenderer, c.shown);
        EXPECT_EQ(target.active, c.active);
    }
}

TEST(ZRedoUndoDataPropertiesStatisticsChangeTest, FiveFlagsChangeTogetherWithOneApply)
{
    RecordingProperties target;
    // The mode statistic is not among the five flags. It is set beforehand so that a command which
    // reset it would be noticed.
    target.showModeStatistic = true;
    // The fourth flag is the mean. It is false because a fresh set has it true, and the other four
    // start false, so each of the five really changes.
    ZRedoUndoDataPropertiesStatisticsChange command(&target, true, true, true, false, true);
    EXPECT_TRUE(command.text().isEmpty());
    // Construction alone already runs the Apply operation once, while the flags still hold their
    // old values.
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("ApplyStatisticsSelection")});
    EXPECT_FALSE(target.showSelectedStatistics);

    command.redo();
    EXPECT_TRUE(target.showSelectedStatistics);
    EXPECT_TRUE(target.showMinimumStatistic);
    EXPECT_TRUE(target.showMaximumStatistic);
    EXPECT_FALSE(target.showMeanStatistic);
    EXPECT_TRUE(target.showStandardDeviationStatistic);
    EXPECT_TRUE(target.showModeStatistic);

    command.undo();
    EXPECT_FALSE(target.showSelectedStatistics);
    EXPECT_FALSE(target.showMinimumStatistic);
    EXPECT_FALSE(target.showMaximumStatistic);
    EXPECT_TRUE(target.showMeanStatistic);
    EXPECT_FALSE(target.showStandardDeviationStatistic);
    EXPECT_TRUE(target.showModeStatistic);
    // One call each from construction, redo and undo. The total of three shows that no flag runs
    // an Apply operation of its own.
    EXPECT_EQ(target.calls.count(QStringLiteral("ApplyStatisticsSelection")), 3);
    EXPECT_EQ(target.calls.size(), 3);
}
