/*
 * Drives a ZDataSelectorGraphicsItem with fake columns, runs and bundles and checks what shows
 * from outside: text, zone, size, painted pixels, emitted signals and held handlers. A test
 * usually adds columns, binds the label to a bundle channel, and then raises a bundle or source
 * event by hand or sends hover, press and drop events. Fields of the fakes are written directly,
 * so state is set first and the matching event is raised afterwards. A press acts on the zone that
 * the hover before it set, so the two go in pairs. Pixel checks paint the scene into a QImage at
 * scale one, which lets scene distances be read as pixels.
 */
#include "ZDataSelectorTestSupport.h"

#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/ZNameChangedEventArgs.h"
#include "fakes/FakeDataRead.h"
#include "support/MessageCapture.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsLinearLayout>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// Goes into a token that decodes well but that the label has to refuse because of its type.
constexpr int kVideoSourceType = 201;

// A sensor column whose hardware measurement is absent: its sensor is not
// available.
class UnpluggedSensorColumn : public FakeRunMeasurement, public ZData::ISensorMeasurement
{
public:
    UnpluggedSensorColumn() : FakeRunMeasurement(1000, QStringLiteral("Position"), 0x200) {}
    QString GetSensorName() const override { return QStringLiteral("Motion"); }
    bool HasSensorQualifier() const override { return false; }
    void SetSensorQualifier(bool) override {}
    bool HasSymbolQualifier() const override { return false; }
    void SetSymbolQualifier(bool) override {}
    QUuid GetRealMeasurementEUID() const override { return QUuid(); }
    QUuid GetSensorEUID() const override { return QUuid(); }
    // Attaching reports failure and stores nothing, so GetHardwareMeasurement stays null for the
    // whole life of the column.
    bool AttachHardwareMeasurement(Zuzer::IMeasurement*) override { return false; }
    void DetachHardwareMeasurement() override {}
    Zuzer::IMeasurement* GetHardwareMeasurement() const override { return nullptr; }
    void RaiseSensorMeasurementEvent() override {}
    void SetSensorName(const QString&) override {}
    bool AttachHardwareOf(ZData::ISensorMeasurement&) override { return false; }
    void CollectRunIds(QList<QUuid>&) const override {}
    void RegisterObject(QObject*, bool) override {}
};

// A read of one run, as the bundle's data-set events carry it.
class RunRead : public FakeDataRead
{
public:
    // Keeps a bare pointer and does not delete it, so the run has to outlive the read.
    explicit RunRead(ZData::IDataInfo* run) : m_run(run) {}
    ZData::IDataInfo* GetDataInfo() override { return m_run; }

private:
    ZData::IDataInfo* m_run;
};

// One flat colour lets a test find the painted icon by colour alone. QIcon scales the 32 pixel
// pixmap down to the size asked for, but does not scale it up.
QIcon SolidIcon(const QColor& color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Counts the pixels of the area that pass the test. The area is clipped to the image, so a part
// outside adds nothing and an area wholly outside gives 0. QRect's bottom() and right() are
// inclusive, hence the <= in both loops: QRect(8, 0, 10, 2) covers x 8 to 17 and y 0 to 1, which
// is 20 pixels.
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test)
{
    int count = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

using DataSelectorTest = SelectorFixture;

// With the custom text flag set a hover leaves zone 0, so the press that follows has no zone to
// act on: no signal and no menu.
TEST_F(DataSelectorTest, CustomTextDisplayIgnoresHoverAndClick)
{
    Bind(0, AddColumn(QStringLiteral("Position"), QStringLiteral("m")));
    m_label->SetShowUnits(false); // the whole label would be the measurement zone
    m_label->SetCustomTextDisplayFlag(true);
    ClickingTransformer transformer(m_view.get());
    int menus = 0;
    QObject::connect(m_label, &ZDataSelectorGraphicsItem::AboutToShowMenu, [&]() { ++menus; });

    Hover(Centre());
    EXPECT_EQ(m_label->GetZone(), 0);
    Press(Centre());
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(transformer.shown, 0);

    // No frame while hovered either; the same label without the flag is framed.
    const auto topEdgeDarkPixels = [&]() {
        // Image and scene rectangle have the same size, so the label's box in the scene is also
        // its box in the picture.
        QImage image(400, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        m_scene.render(&painter, QRectF(0, 0, 400, 100), QRectF(0, 0, 400, 100));
        painter.end();
        // toAlignedRect rounds outwards, so an edge at a fractional position still lies inside the
        // box.
        const QRect box = m_label->mapRectToScene(m_label->LabelRect()).toAlignedRect();
        // Looks at two rows along the top edge, leaving out 8 pixels at either end. A box from x
        // 10 to 209 is searched from 18 to 201.
        return CountPixels(image, QRect(box.left() + 8, box.top(), box.width() - 16, 2),
                           [](QRgb p) { return qGray(p) < 100; });
    };
    EXPECT_EQ(topEdgeDarkPixels(), 0);
    m_label->SetCustomTextDisplayFlag(false);
    // The earlier hover was ignored because of the flag, so the label has to be hovered again
    // before a frame can appear.
    Hover(Centre());
    // The bound only tells a drawn line from a few stray dark pixels; the exact length depends on
    // the label's width.
    EXPECT_GT(topEdgeDarkPixels(), 50);
}

// While the unit is shown, the centre gives zone 0 and a press opens nothing. Hiding the unit
// turns the whole label rectangle into zone 2.
TEST_F(DataSelectorTest, ShownUnitLeavesNoMeasurementZone)
{
    Bind(0, AddColumn(QStringLiteral("Position"), QStringLiteral("m")));
    ClickingTransformer transformer(m_view.get());
    // The first half rests on the unit still being shown after Bind, which can switch the setting
    // off for some columns.
    ASSERT_TRUE(m_label->GetShowUnits());
    Hover(Centre());
    EXPECT_EQ(m_label->GetZone(), 0);
    Press(Centre());
    EXPECT_EQ(transformer.shown, 0);

    m_label->SetShowUnits(false);
    const QRectF label = m_label->LabelRect();
    // The corners are tried one unit inside the rectangle: the zone has to reach out to them,
    // while the hover further down, 5 units outside, must miss it.
    for (const QPointF& point :
         {label.topLeft() + QPointF(1, 1), Centre(), label.bottomRight() - QPointF(1, 1)}) {
        Hover(point);
        EXPECT_EQ(m_label->GetZone(), 2) << point.x() << "," << point.y();
    }
    // The last point left the zone at 2, so this also checks that the zone is reset and not merely
    // left unset.
    Hover(label.bottomRight() + QPointF(5, 5));
    EXPECT_EQ(m_label->GetZone(), 0);
}

// Walks one label through several naming conventions. The steps build on each other: the custom
// text and the unit list set midway are still in force at the end.
TEST_F(DataSelectorTest, NamingConventionsPickTheShownName)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    Bind(0, column);
    EXPECT_EQ(m_label->GetLabelText(), QStringLiteral("Position (m)"));
    m_label->SetShowUnits(false);
    EXPECT_EQ(m_label->GetLabelText(), QStringLiteral("Position"));

    // Custom text with a source: the bundle builds the name from the text.
    m_label->SetNamingConvention(5);
    m_label->SetCustomText(QStringLiteral("Score"));
    // The angle brackets show that the text went through the bundle; a bare "Score" here would
    // mean that the label used it directly.
    EXPECT_EQ(m_label->GetLabelText(), QStringLiteral("<Score>"));
    // With units of the owner's own the text stands alone.
    m_label->SetCustomUnitList({0x200});
    // The same text is set again after the unit list, so the result does not depend on the list
    // alone making the label compose.
    m_label->SetCustomText(QStringLiteral("Score"));
    EXPECT_EQ(m_label->GetLabelText(), QStringLiteral("Score"));

    // Generic naming with a special current unit shows the custom text.
    m_label->SetNamingConvention(0);
    // Writing the field raises no event, so the label can only see the new unit the next time it
    // composes its text.
    column->m_unit = 0x8000;
    m_label->SetShowUnits(false);
    EXPECT_EQ(m_label->GetLabelText(), QStringLiteral("Score"));
}

// The missing signal alone would not be enough: a setter that silently composed the same text
// again would still raise the bundle's lookup count.
TEST_F(DataSelectorTest, SameNamingConventionEmitsAndComposesNothing)
{
    Bind(0, AddColumn(QStringLiteral("Position"), QStringLiteral("m")));
    int changed = 0;
    QObject::connect(m_label, &ZDataSelectorGraphicsItem::NamingConventionChanged, [&]() { ++changed; });
    // Taken after Bind, so that the lookups made while binding do not count.
    const int lookups = m_bundle.nameLookups;
    m_label->SetNamingConvention(m_label->GetNamingConvention());
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(m_bundle.nameLookups, lookups);
    // A convention that differs emits once and changes the text at once, which shows that the
    // counter above is really connected.
    m_label->SetNamingConvention(1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(m_label->GetLabelText(), QStringLiteral("Position short (m)"));
}

// Binding composes the text first and settles the unit setting afterwards, so the two may
// disagree. With base unit 0 and unit "m" the text reads "Position (m)" although GetShowUnits is
// already false.
TEST_F(DataSelectorTest, BindingComposesWithTheUnitSettingThenFollowsTheBaseUnit)
{
    struct Case
    {
        int baseUnit;
        const char* unitName;
        const char* text;
        bool showUnitsAfter;
    };
    // The setting stays on only in the last case, where the column has both a base unit of 0x200
    // and a unit name. In the third case the empty unit name also leaves the brackets out of the
    // text.
    const Case cases[] = {
        {0, "m", "Position (m)", false}, // composed with ShowUnits on, then off
        {-1, "m", "Position (m)", false},
        {0x200, "", "Position", false},
        {0x200, "m", "Position (m)", true},
    };
    for (const Case& c : cases) {
        FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QString::fromLatin1(c.unitName));
        // Set before Bind, because binding is what reads the base unit.
        column->m_baseUnit = c.baseUnit;
        // The cases share one label, and the case before may have left the setting off.
        m_label->SetShowUnits(true);
        Bind(0, column);
        EXPECT_EQ(m_label->GetLabelText(), QString::fromLatin1(c.text)) << c.baseUnit;
        EXPECT_EQ(m_label->GetShowUnits(), c.showUnitsAfter) << c.baseUnit;
    }
}

TEST_F(DataSelectorTest, IndexUnitChangeHidesTheUnit)
{
    // The 1006 sets this column apart from the plain one below, for which the same event leaves
    // the unit shown.
    FakeRunMeasurement* index = AddColumn(QStringLiteral("Index"), QStringLiteral("pt"), 0x200, 1006);
    Bind(1, index);
    // Set after Bind, since binding may itself switch the setting off and would then hide what the
    // event does.
    m_label->SetShowUnits(true);
    // The event names channel 1, the one the label is bound to; an event for another channel would
    // be ignored.
    ZData::ZInputUnitChangedEventArgs args(1, 0x200, 0x201);
    m_bundle.InputUnitChanged.Raise(m_bundle, args);
    EXPECT_FALSE(m_label->GetShowUnits());
    EXPECT_EQ(m_label->GetLabelText(), QStringLiteral("Index"));

    // The same change on a plain column keeps the unit.
    FakeRunMeasurement* plain = AddColumn(QStringLiteral("Force"), QStringLiteral("N"));
    Bind(1, plain);
    m_label->SetShowUnits(true);
    m_bundle.InputUnitChanged.Raise(m_bundle, args);
    EXPECT_TRUE(m_label->GetShowUnits());
    EXPECT_EQ(m_label->GetLabelText(), QStringLiteral("Force (N)"));
}

// The label sits on channel 0 and the events name channel 1. If it took them for its own, it would
// lose its run or move its handlers to the other column.
TEST_F(DataSelectorTest, EventsOfAnotherChannelChangeNothing)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeRunMeasurement* other = AddColumn(QStringLiteral("Velocity"), QStringLiteral("m/s"));
    FakeNamedRun* run = column->AddRun(QStringLiteral("Run 1"));
    m_label->SetRunSelectionEnabled(true);
    // Run selection and the data set flag are both in place before Bind, so that binding already
    // meets a run label and subscribes to the run.
    m_bundle.inputs[0].dataSetSource = true;
    Bind(0, column, run);
    const QString before = m_label->GetLabelText();
    const int registered = m_label->GetRegisteredEventCount();

    ZData::ZInputDataSetChangedEventArgs dataSet(1, QUuid(), nullptr, nullptr);
    m_bundle.InputDataSetChanged.Raise(m_bundle, dataSet);
    ZData::ZInputDataSourceChangedEventArgs source(1, other, column);
    m_bundle.InputDataSourceChanged.Raise(m_bundle, source);
    EXPECT_EQ(m_label->GetLabelText(), before);
    EXPECT_EQ(m_label->GetRegisteredEventCount(), registered);
    // The total alone could stay equal if one handler were dropped and another added, so the run's
    // own handler is checked as well.
    EXPECT_EQ(run->NameChanged.GetHandlerCount(), 1);
}

// A run's label names the run its channel shows. Before any run the channel
// holds a column without a data set: the label stays empty rather than
// showing the column's name, whatever changes on the column.
TEST_F(DataSelectorTest, ARunLabelNamesTheRunAndNeverTheColumn)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position Score"), QString());
    FakeRunMeasurement* other = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    m_label->SetRunSelectionEnabled(true);
    m_bundle.inputs[0].dataSetSource = true;
    // No run is passed, so the channel has a source but no data set.
    Bind(0, column);
    EXPECT_EQ(m_label->GetLabelText(), QString());

    // Goes through the changes that could make the label compose again: a new source, the unit
    // setting, the convention and a rename. It runs once without a run and once with one, so both
    // results face the same triggers.
    const auto events = [&](const char* step) {
        SCOPED_TRACE(step);
        ZData::ZInputDataSourceChangedEventArgs source(0, other, column);
        // The input takes the new source before the event is raised, so a label that reads the
        // channel in its handler finds the same column as in the event.
        m_bundle.inputs[0].source = other;
        m_bundle.InputDataSourceChanged.Raise(m_bundle, source);
        m_label->SetShowUnits(true);
        m_label->SetNamingConvention(IDataSelector::LongName);
        // The rename carries the long name kind, which matches the convention set just before; a
        // rename of another kind would not reach the text.
        ZData::ZNameChangedEventArgs renamed(QStringLiteral("Position"), QStringLiteral("Position 4"),
                                             ZData::ZNameChangedEventArgs::LongName);
        other->NameChanged.Raise(*other, renamed);
    };
    events("no run");
    EXPECT_EQ(m_label->GetLabelText(), QString());

    FakeNamedRun* run = other->AddRun(QStringLiteral("Ann - Position 1"));
    // Nothing is raised for the new run itself; the label picks it up while it handles the events
    // that follow.
    m_bundle.inputs[0].dataSet = run;
    events("a run");
    EXPECT_EQ(m_label->GetLabelText(), QStringLiteral("Ann - Position 1"));
}

// The run's symbol is drawn in the space an icon keeps left of the name;
// without that space it would cover the name's first letters.
TEST_F(DataSelectorTest, ARunSymbolIsDrawnOnlyWhereTheLabelKeepsSpaceForIt)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeNamedRun* run = column->AddRun(QStringLiteral("Unknown - Position 1"));
    m_label->SetRunSelectionEnabled(true);
    m_bundle.inputs[0].dataSetSource = true;
    Bind(0, column, run);
    m_label->resize(200, 24);
    // Paints the label with or without the symbol and otherwise alike, so a difference between two
    // pictures can only come from the symbol.
    const auto render = [&](bool symbol) {
        m_label->SetShowDataSetSymbol(symbol);
        QImage image(200, 24, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The source is the label's own rectangle mapped to the scene, so the picture holds just
        // the label wherever it stands.
        m_scene.render(&painter, QRectF(0, 0, 200, 24), m_label->mapRectToScene(QRectF(0, 0, 200, 24)));
        return image;
    };
    EXPECT_EQ(render(true), render(false)) << "a symbol was drawn over the name";
    m_label->SetIcon(SolidIcon(Qt::red));
    // A label with an icon may fit itself to its text, so its size is put back to the 200 by 24
    // that the picture covers.
    m_label->resize(200, 24);
    EXPECT_NE(render(true), render(false)) << "no symbol in the space kept for it";
}

// Takes one label through binding, a source change, a change of bundle, a run and its removal, and
// unbinding. After each step the handlers counted on the events must equal the label's own count,
// so that no handler is left behind or forgotten.
TEST_F(DataSelectorTest, SubscriptionsAreLeftExactlyAsTheyWereMade)
{
    FakeRunMeasurement* first = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeRunMeasurement* second = AddColumn(QStringLiteral("Velocity"), QStringLiteral("m/s"));
    FakeNamedRun* run = first->AddRun(QStringLiteral("Run 1"));
    FakeSelectorBundle otherBundle;
    otherBundle.inputs[1].source = second;

    // Adds up the handlers on both bundles, both columns, the run and the repository. The sum
    // matches the label's count only while nothing else subscribes to these events, and an event
    // that the label newly subscribes to has to be added here.
    const auto handlers = [&]() {
        int count = 0;
        for (ZData::IDataBundle* bundle :
             {static_cast<ZData::IDataBundle*>(&m_bundle), static_cast<ZData::IDataBundle*>(&otherBundle)})
            count += bundle->InputDataSetChanged.GetHandlerCount() +
                     bundle->InputDataSourceChanged.GetHandlerCount() +
                     bundle->InputDataSourceReplaced.GetHandlerCount() +
                     bundle->BundleDeleted.GetHandlerCount() + bundle->InputUnitChanged.GetHandlerCount();
        for (FakeRunMeasurement* source : {first, second})
            count += source->NameChanged.GetHandlerCount() + source->DataSourceChanged.GetHandlerCount() +
                     source->UnitChanged.GetHandlerCount();
        count += run->NameChanged.GetHandlerCount() + run->SymbolChanged.GetHandlerCount();
        count += ZDataRepository::Instance()->DataSourceReplaced.GetHandlerCount();
        return count;
    };

    // Every step: the label's registry and the events' handler lists agree.
    Bind(0, first);
    EXPECT_EQ(handlers(), m_label->GetRegisteredEventCount());
    // The channel's input is not rewritten here, so the move of the handlers from first to second
    // rests on the sources that the event carries.
    ZData::ZInputDataSourceChangedEventArgs swap(0, second, first);
    m_bundle.InputDataSourceChanged.Raise(m_bundle, swap);
    EXPECT_EQ(first->NameChanged.GetHandlerCount(), 0);
    EXPECT_EQ(second->NameChanged.GetHandlerCount(), 1);
    EXPECT_EQ(handlers(), m_label->GetRegisteredEventCount());
    // Moving to another bundle has to release the handlers on the old one, since the label no
    // longer follows it.
    m_label->SetDataChannel(1, &otherBundle);
    EXPECT_EQ(m_bundle.BundleDeleted.GetHandlerCount(), 0);
    EXPECT_EQ(handlers(), m_label->GetRegisteredEventCount());
    m_label->SetRunSelectionEnabled(true);
    // The input is filled with source, run and data set flag before SetDataChannel, so that the
    // label finds the run while it binds.
    m_bundle.inputs[0] = FakeSelectorBundle::Input{first, run, true};
    m_label->SetDataChannel(0, &m_bundle);
    EXPECT_EQ(run->NameChanged.GetHandlerCount(), 1);
    EXPECT_EQ(handlers(), m_label->GetRegisteredEventCount());
    // The event has no new read, only the old one. Through it the label learns which run to
    // unsubscribe from.
    RunRead oldRead(run);
    ZData::ZInputDataSetChangedEventArgs gone(0, QUuid(), nullptr, &oldRead);
    m_bundle.InputDataSetChanged.Raise(m_bundle, gone);
    EXPECT_EQ(run->NameChanged.GetHandlerCount(), 0);
    EXPECT_EQ(handlers(), m_label->GetRegisteredEventCount());

    // Channel -1 with a null bundle unbinds the label. The handler on the repository has to go
    // too, as it is part of the sum.
    m_label->SetDataChannel(-1, nullptr);
    EXPECT_EQ(handlers(), 0);
    EXPECT_EQ(m_label->GetRegisteredEventCount(), 0);
}

// The bundle announces its own end, so the label has to let go of it before Raise returns. It ends
// up unbound: null bundle, channel -1 and no handlers.
TEST_F(DataSelectorTest, DeletedBundleUnbindsTheLabel)
{
    Bind(0, AddColumn(QStringLiteral("Position"), QStringLiteral("m")));
    ZData::ZDataBundleDeletedEventArgs args(&m_bundle);
    m_bundle.BundleDeleted.Raise(m_bundle, args);
    EXPECT_EQ(m_label->GetBundle(), nullptr);
    EXPECT_EQ(m_label->GetChannel(), -1);
    EXPECT_EQ(m_bundle.BundleDeleted.GetHandlerCount(), 0);
    EXPECT_EQ(m_label->GetRegisteredEventCount(), 0);
}

TEST_F(DataSelectorTest, SourceRenameFollowsOnlyTheShownConvention)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    Bind(0, column);
    m_label->SetShowUnits(false);
    // The column already answers with the new name while the short name event is handled. A label
    // that composed on that event would show "Distance" too early, so "Position" proves that the
    // event was passed over.
    column->m_name = QStringLiteral("Distance");
    ZData::ZNameChangedEventArgs shortName(QStringLiteral("a"), QStringLiteral("b"), 1);
    column->NameChanged.Raise(*column, shortName);
    EXPECT_EQ(m_label->GetLabelText(), QStringLiteral("Position"));
    // Kind 2 is the long name, the one the label shows, so now the text is composed again.
    ZData::ZNameChangedEventArgs longName(QStringLiteral("Position"), QStringLiteral("Distance"), 2);
    column->NameChanged.Raise(*column, longName);
    EXPECT_EQ(m_label->GetLabelText(), QStringLiteral("Distance"));
}

// Tries an ampersand, a right-to-left name and a name of 10000 letters. The label text keeps each
// name as it is; an ampersand is not doubled here as it is in a menu entry.
TEST_F(DataSelectorTest, BadNamesSurvive)
{
    // The escapes are stored in the compiler's execution character set, which has to be UTF-8 for
    // fromUtf8 to read the letters back.
    const QString rtl = QString::fromUtf8("\u05de\u05d9\u05e7\u05d5\u05dd");
    const QString longName(10000, QLatin1Char('x'));
    for (const QString& name : {QStringLiteral("A & B"), rtl, longName}) {
        FakeRunMeasurement* column = AddColumn(name, QStringLiteral("m"));
        m_label->SetShowUnits(true);
        Bind(0, column);
        EXPECT_EQ(m_label->GetLabelText(), name + QStringLiteral(" (m)"));
        // The pixels are neither initialised nor looked at; painting such a name only has to come
        // to an end.
        QImage image(400, 100, QImage::Format_ARGB32);
        QPainter painter(&image);
        m_scene.render(&painter);
    }
}

TEST_F(DataSelectorTest, VerticalLabelRotatesAndAnchorsItsMenuAtTheTop)
{
    // The menu needs entries, because an empty one is not shown and would give no anchor to check.
    ListColumnsInMenus();
    Bind(1, AddColumn(QStringLiteral("Position"), QStringLiteral("m")));
    m_label->SetShowUnits(false);
    ClickingTransformer transformer(m_view.get());
    // In the label's own coordinates, as the anchors are, so the one rectangle serves both
    // orientations.
    const QRectF label = m_label->LabelRect();

    m_label->SetOrientation(2, false);
    EXPECT_DOUBLE_EQ(m_label->rotation(), -90.0);
    Hover(Centre());
    Press(Centre());
    ASSERT_EQ(transformer.shown, 1);
    // The anchor is the rectangle's top left while the label is turned and its bottom left while
    // it is level.
    EXPECT_EQ(transformer.anchor, label.topLeft());

    m_label->SetOrientation(1, false);
    EXPECT_DOUBLE_EQ(m_label->rotation(), 0.0);
    // Closing a menu sets the zone back to 0, so a second press needs a hover of its own.
    Hover(Centre());
    Press(Centre());
    ASSERT_EQ(transformer.shown, 2);
    EXPECT_EQ(transformer.anchor, label.bottomLeft());
}

// Without an icon the size given by resize holds, however long the text is. With one, the width
// grows well past the 50 set before.
TEST_F(DataSelectorTest, OnlyALabelWithAnIconFitsItselfToItsText)
{
    m_label->resize(50, 20);
    m_label->SetLabelText(QStringLiteral("A rather long measurement name"));
    EXPECT_EQ(m_label->size(), QSizeF(50, 20));

    m_label->SetIcon(SolidIcon(Qt::red));
    // The text is set once more now that the icon is there, so the fit is checked after both
    // calls.
    m_label->SetLabelText(QStringLiteral("A rather long measurement name"));
    EXPECT_GT(m_label->size().width(), 100.0);
}

TEST_F(DataSelectorTest, UnavailableSensorTakesIconSpaceAndShowsTheWarningLeftOfTheText)
{
    auto owned = std::make_unique<UnpluggedSensorColumn>();
    owned->m_unitName = QStringLiteral("m");
    // The pointer is taken before the move, which leaves owned empty. From then on the repository
    // holds the column.
    UnpluggedSensorColumn* sensor = owned.get();
    ZDataRepository::Instance()->AddDataSource(std::move(owned));
    m_label->SetIcon(SolidIcon(QColor(255, 0, 255)));
    Bind(1, sensor);
    const int width = m_label->GetIconSize().width();
    // The space is the icon's width plus 6: an icon 16 wide takes 22.
    EXPECT_EQ(m_label->IconSpace(), width + 6);
    // The space depends on the measurement being selectable as well as on the sensor, so it goes
    // and comes back with this setting.
    m_label->SetMeasurementSelectionEnabled(false);
    EXPECT_EQ(m_label->IconSpace(), 0);
    m_label->SetMeasurementSelectionEnabled(true);
    // A plain column needs no icon.
    Bind(1, AddColumn(QStringLiteral("Force"), QStringLiteral("N")));
    EXPECT_EQ(m_label->IconSpace(), 0);
    Bind(1, sensor);

    m_label->SetShowUnits(false); // the whole label is a zone: hovering frames it
    // Keeps the label off the border of the scene part that is painted, so its top edge lies fully
    // inside the picture.
    m_label->setPos(10, 10);
    m_view->show();
    // The cursor is placed through the view's position on the screen, which can be relied on only
    // once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->setSceneRect(0, 0, 400, 100);
    const auto render = [&]() {
        QImage image(400, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        m_scene.render(&painter, QRectF(0, 0, 400, 100), QRectF(0, 0, 400, 100));
        return image;
    };
    const QRect labelBox = m_label->mapRectToScene(m_label->LabelRect()).toAlignedRect();
    // Parks the real cursor in the far corner of the view, so that the first picture shows a label
    // that is not hovered.
    QCursor::setPos(m_view->viewport()->mapToGlobal(QPoint(390, 95)));
    const QImage idle = render();
    // The cursor is moved and the hover event is sent as well, so the picture does not depend on
    // which of the two the label goes by.
    QCursor::setPos(m_view->viewport()->mapToGlobal(m_view->mapFromScene(m_label->mapToScene(Centre()))));
    Hover(Centre());
    const QImage hovered = render();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Set KINETRA_KEEP_TEST_IMAGES to look at the pictures afterwards.
    if (qEnvironmentVariableIsSet("KINETRA_KEEP_TEST_IMAGES")) {
        dir.setAutoRemove(false);
        qInfo().noquote() << "label pictures in" << dir.path();
    }
    ASSERT_TRUE(idle.save(dir.filePath(QStringLiteral("selector-idle.png"))));
    ASSERT_TRUE(hovered.save(dir.filePath(QStringLiteral("selector-hovered.png"))));

    // The icon: magenta pixels in the icon space, none right of it.
    const auto magenta = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) > 200; };
    const QRect iconArea(labelBox.left(), labelBox.top(), width + 6, labelBox.height());
    const QRect textArea(labelBox.left() + width + 6, labelBox.top(), labelBox.width() - width - 6,
                         labelBox.height());
    // Half of the icon's square is enough, which leaves room for scaling and soft edges: at width
    // 16, more than 128 of 256 pixels.
    EXPECT_GT(CountPixels(idle, iconArea, magenta), width * width / 2);
    EXPECT_EQ(CountPixels(idle, textArea, magenta), 0);
    // The text right of the icon: dark pixels.
    const auto dark = [](QRgb p) { return qGray(p) < 100 && !(qRed(p) > 200 && qBlue(p) > 200); };
    // Two pixels are left out along each side, so that a line on the border cannot pass for text.
    EXPECT_GT(CountPixels(idle, textArea.adjusted(2, 2, -2, -2), dark), 10);
    // The frame: the label's top edge is drawn only while hovered.
    const QRect topEdge(labelBox.left() + 8, labelBox.top(), labelBox.width() - 16, 2);
    EXPECT_EQ(CountPixels(idle, topEdge, dark), 0);
    // The strip is two rows high, and a line one row thick along it gives as many dark pixels as
    // it is wide. Asking for half of that allows for gaps and pale pixels.
    EXPECT_GT(CountPixels(hovered, topEdge, dark), topEdge.width() / 2);
}

TEST_F(DataSelectorTest, DropsAcceptOnlyDecodableTokensOfNonVideoSources)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    Bind(0, column);
    QList<ZDataToken> requests;
    QObject::connect(m_label, &ZDataSelectorGraphicsItem::UserRequestMeasurementChange,
                     [&](IDataSelector*, ZDataToken& token) { requests.append(token); });
    // Sends a hand-made drop straight to the label and returns whether it was accepted, without a
    // real drag.
    const auto drop = [&](QMimeData* mime) {
        QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDrop);
        event.setMimeData(mime);
        event.setPos(Centre());
        // A new event starts out accepted, so without this a drop that the label did not touch
        // would look like one it took.
        event.ignore();
        m_scene.sendEvent(m_label, &event);
        return event.isAccepted();
    };
    const auto enter = [&](QMimeData* mime) {
        QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDragEnter);
        event.setMimeData(mime);
        event.ignore();
        m_scene.sendEvent(m_label, &event);
        return event.isAccepted();
    };

    QMimeData good;
    // The token comes from the column itself, so its id is one the repository knows.
    column->GetDataToken().WriteToMimeData(good);
    EXPECT_TRUE(enter(&good));
    EXPECT_TRUE(drop(&good));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).GetEUID(), column->GetEUID());

    QMimeData video;
    ZDataToken(QUuid::createUuid(), QUuid(), kVideoSourceType, 0).WriteToMimeData(video);
    QMimeData empty;
    empty.setData(QStringLiteral("ZDataToken"), QByteArray());
    QMimeData truncated;
    // Keeps only the first 7 bytes of a good token, so the format is present but the content
    // breaks off.
    truncated.setData(QStringLiteral("ZDataToken"), good.data(QStringLiteral("ZDataToken")).left(7));
    QMimeData text;
    text.setText(QStringLiteral("Position"));
    // Enter and drop are tried apart, because a drop here reaches the label without an enter
    // before it and has to be refused in its own right.
    for (QMimeData* bad : {&video, &empty, &truncated, &text}) {
        EXPECT_FALSE(enter(bad));
        EXPECT_FALSE(drop(bad));
    }
    // Still the one request of the good drop: the refused ones must not emit either.
    EXPECT_EQ(requests.size(), 1);

    // A token of a source the repository no longer knows, with a type filter.
    m_label->SetGenericTypeFilter(7);
    QMimeData stale;
    // The id is freshly made, so the token decodes but a lookup in the repository finds nothing.
    ZDataToken(QUuid::createUuid(), QUuid(), 1001, 0x200).WriteToMimeData(stale);
    EXPECT_FALSE(drop(&stale));
    // The same filter lets the known column through, so the refusal above came from the unknown
    // source and not from the filter alone.
    EXPECT_TRUE(drop(&good));
    EXPECT_EQ(requests.size(), 2);
}

TEST_F(DataSelectorTest, MenuPositionWithoutTransformerUsesTheView)
{
    ListColumnsInMenus();
    Bind(0, AddColumn(QStringLiteral("Position"), QStringLiteral("m")));
    m_label->GetMainMenu()->addAction(QStringLiteral("entry"));
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    // A transformer left over from another test would be asked instead of the view, and the test
    // would then check the wrong path.
    ASSERT_EQ(ZViewSceneTransformer::Instance(), nullptr);
    // Follows the label's bottom left corner by hand, from label to scene to viewport to screen,
    // as the expected position.
    const QPoint labelOnScreen = m_view->viewport()->mapToGlobal(
        m_view->mapFromScene(m_label->mapToScene(m_label->LabelRect().bottomLeft())));
    const QPoint position = m_label->MenuPosition();
    // mapFromScene rounds to whole pixels, so a position worked out in another order may differ by
    // one or two.
    EXPECT_NEAR(position.x(), labelOnScreen.x(), 2);
    EXPECT_NEAR(position.y(), labelOnScreen.y(), 2);
}

TEST_F(DataSelectorTest, RenamingWithoutABundleWarns)
{
    MessageCapture capture;
    QString name = QStringLiteral("Run 7");
    // The label is not bound in this test, so its handler finds no bundle in which to rename the
    // run.
    emit m_label->DataSetNameChanged(m_label, name);
    // Has to stop the test when nothing was captured, because last() may not be called on an empty
    // list.
    ASSERT_FALSE(capture.GetLines().isEmpty());
    EXPECT_TRUE(capture.GetLines().last().contains(QStringLiteral(" - Data Channel not set.")));
}

} // namespace

// A label given another font in a layout asks for the height of that font at
// once: before its scene has polished it (a meter sets its fonts while it is
// built) and afterwards. The first picture of a new meter must not cut its
// label's text.
TEST_F(DataSelectorTest, ALabelInALayoutTakesTheHeightOfANewFontAtOnce)
{
    auto* holder = new QGraphicsWidget;
    m_scene.addItem(holder);
    auto* layout = new QGraphicsLinearLayout(Qt::Vertical);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(m_label);
    // The stretch takes up the rest of the holder's 200 units, so the label gets the height it
    // asks for and no more.
    layout->addStretch();
    holder->setLayout(layout);
    holder->resize(300, 200);
    m_label->SetLabelText(QStringLiteral("Position (m)"));

    const struct
    {
        int points;
        // When set, pending events are processed first, so the scene has polished the label. The
        // unpolished case has to come first, since polishing is not undone.
        bool polished;
    } cases[] = {{28, false}, {9, true}, {20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        if (c.polished)
            QCoreApplication::processEvents();
        QFont font = m_label->font();
        font.setPointSize(c.points);
        font.setBold(true);
        m_label->setFont(font);
        // Lays out now, without waiting for the posted layout request, so the size is checked
        // before any event is processed.
        layout->activate();
        // The sizes run 28, 9, 20, so a height kept from the font before breaks one bound or the
        // other: after shrinking it is above line + 12, after growing it is below line.
        const qreal line = QFontMetricsF(font).height();
        EXPECT_GE(m_label->size().height(), line) << "the label keeps the height of the font before";
        EXPECT_LE(m_label->size().height(), line + 12) << "the label keeps the height of the font before";
    }
    // The label has to leave the layout and lose its parent before the holder is deleted. As a
    // child it would be deleted with the holder, and m_label would point to a dead item.
    layout->removeAt(0);
    m_label->setParentItem(nullptr);
    delete holder;
}
