/*
 * Checks the measurement label that an axis carries: which channel it reads, how it is turned and
 * placed, and how its requests travel on. An axis subclass supplies the label and the bundle,
 * while the fixture supplies the columns and the scene. InitializeDataSelector must run before the
 * label can be fetched from the axis. Requests start at the label, pass through the axis and end
 * in a recording owner, whose list the second test reads.
 */
#include "AxisTestSupport.h"
#include "ZDataSelectorTestSupport.h"

#include "Plot/ZAxisTickLayout.h"

#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>

namespace {

// An axis whose measurement label reads a fake bundle and carries an icon,
// so that it sizes itself to its text.
class LabelledAxis : public ZLinearAxis
{
public:
    LabelledAxis(bool horizontal, FakeSelectorBundle* bundle, IInterdependentSizeObjectContainer* container)
        : ZLinearAxis(nullptr, container, nullptr, horizontal, true), m_bundle(bundle)
    {
    }
    // Virtual, so it can only take effect after construction: during the base constructor a call
    // would not reach this class yet. The tests therefore call InitializeDataSelector on the
    // finished axis.
    QGraphicsWidget* CreateDataSelector() override
    {
        // Made for channel 0 whatever the direction. The vertical axis is later expected to show
        // channel 1, so the axis binds the channel itself.
        auto* label = new ZDataSelectorGraphicsItem(this, 0, false);
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        label->SetIcon(QIcon(pixmap));
        return label;
    }
    ZData::IDataBundle* GetSelectorBundle() const override { return m_bundle; }

private:
    // Not owned. The fixture's bundle outlives the axes, which are local to the tests.
    FakeSelectorBundle* m_bundle;
};

using AxisLabelTest = SelectorFixture;

TEST_F(AxisLabelTest, AxesBindTurnAndPlaceTheirLabels)
{
    FakeRunMeasurement* time = AddColumn(QStringLiteral("Time"), QStringLiteral("s"), 0x100, 1002);
    FakeRunMeasurement* position = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    m_bundle.inputs[0].source = time;
    m_bundle.inputs[1].source = position;
    RecordingSizeContainer container;

    struct Case
    {
        bool horizontal;
        int channel;
        const char* text;
        double rotation;
    };
    // A horizontal axis reads channel 0 and leaves its label level; a vertical one reads channel 1
    // and turns it by -90 degrees.
    for (const Case& c : {Case{true, 0, "Time (s)", 0.0}, Case{false, 1, "Position (m)", -90.0}}) {
        LabelledAxis axis(c.horizontal, &m_bundle, &container);
        axis.SetFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        // The lengths 500 and 400 give the centres 250 and 200 expected below.
        axis.resize(c.horizontal ? QSizeF(500, 60) : QSizeF(80, 400));
        axis.InitializeDataSelector();
        auto* label = qobject_cast<ZDataSelectorGraphicsItem*>(axis.GetDataSelector());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetChannel(), c.channel);
        EXPECT_EQ(label->GetLabelText(), QString::fromLatin1(c.text));
        EXPECT_FALSE(label->GetOwnerFlag());
        EXPECT_DOUBLE_EQ(label->rotation(), c.rotation);

        // Inside the axis: centred 5 above the bottom of a horizontal axis,
        // 5 right of the left edge of a vertical one, centred along it.
        const QRectF box = label->mapRectToParent(label->rect());
        // The box is in axis coordinates with the rotation applied, so on the vertical axis its
        // height is the length of the text.
        ASSERT_GT(box.width(), 20.0);
        if (c.horizontal) {
            EXPECT_NEAR(box.center().x(), 250.0, 0.5);
            EXPECT_NEAR(box.bottom(), 60.0 - 5.0, 0.5);
        } else {
            EXPECT_NEAR(box.left(), 5.0, 0.5);
            EXPECT_NEAR(box.center().y(), 200.0, 0.5);
            EXPECT_GT(box.height(), box.width()); // turned: long along the axis
        }
        // The axis is thick enough for the label across it.
        const double across = c.horizontal ? box.height() : box.width();
        // The thickness must cover the label's size across the axis plus 8.
        EXPECT_GE(ZAxisTickLayout::Thickness(axis), across + 8.0);

        // A longer name: the label grows and stays centred.
        position->m_name = QStringLiteral("Position of the cart on the track");
        time->m_name = QStringLiteral("Time since the start of the run");
        // Setting the name fields tells the label nothing; this call makes it take up the new text
        // before its box is measured again.
        label->SetShowUnits(true);
        const QRectF grown = label->mapRectToParent(label->rect());
        EXPECT_GT(c.horizontal ? grown.width() : grown.height(), c.horizontal ? box.width() : box.height());
        EXPECT_NEAR(c.horizontal ? grown.center().x() : grown.center().y(), c.horizontal ? 250.0 : 200.0,
                    0.5);
        // The second case expects the short names again in its label text.
        position->m_name = QStringLiteral("Position");
        time->m_name = QStringLiteral("Time");
    }
}

TEST_F(AxisLabelTest, TheLabelsRequestsReachTheAxisOwner)
{
    FakeRunMeasurement* position = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeRunMeasurement* velocity = AddColumn(QStringLiteral("Velocity"), QStringLiteral("m/s"));
    m_bundle.inputs[1].source = position;
    RecordingAxisOwner owner;
    LabelledAxis axis(false, &m_bundle, nullptr);
    axis.resize(80, 400);
    axis.InitializeDataSelector();
    axis.SetOwner(&owner);
    // The label has to be in a scene for the drop event to be sent to it.
    m_scene.addItem(&axis);
    auto* label = qobject_cast<ZDataSelectorGraphicsItem*>(axis.GetDataSelector());
    ASSERT_NE(label, nullptr);

    // A person drops the velocity column on the label.
    QMimeData mime;
    velocity->GetDataToken().WriteToMimeData(mime);
    QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
    drop.setMimeData(&mime);
    drop.setPos(label->LabelRect().center());
    // Starts the event as ignored, so the acceptance checked below can only come from the handler.
    drop.ignore();
    m_scene.sendEvent(label, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(owner.requests.size(), 1);
    EXPECT_EQ(owner.requests.at(0).operation, QStringLiteral("UserRequestMeasurementChange"));
    EXPECT_EQ(owner.requests.at(0).axis, &axis);
    EXPECT_EQ(owner.requests.at(0).first.GetEUID(), velocity->GetEUID());

    // Each of the label's other requests reaches the owner operation of its name.
    ZDataToken added = velocity->GetDataToken();
    ZDataToken shown = position->GetDataToken();
    // The signals are emitted directly, so from here on only the forwarding from label to owner is
    // tested, not the gestures that lead to it.
    emit label->UserRequestAddMeasurement(label, added);
    emit label->UserRequestRemoveMeasurement(label, shown);
    emit label->UserRequestUnitChange(label, 0x201);
    emit label->ReplaceMeasurement(label, added, shown, false);
    emit label->ReplaceAddedMeasurement(label, added, shown, false);
    QStringList operations;
    for (const OwnerRequest& request : owner.requests)
        operations.append(request.operation);
    // Six entries for five signals, because the request from the drop is still first in the list.
    EXPECT_EQ(operations, (QStringList{"UserRequestMeasurementChange", "UserRequestAddMeasurement",
                                       "UserRequestRemoveMeasurement", "UserRequestUnitChange",
                                       "ReplaceMeasurement", "ReplaceAddedMeasurement"}));
    // Index 3 is the unit change and index 4 the first replacement, whose second token is the
    // column already shown.
    EXPECT_EQ(owner.requests.at(3).unitType, 0x201);
    EXPECT_EQ(owner.requests.at(4).second.GetEUID(), position->GetEUID());
    // addItem made the scene the owner of a stack object, so the axis is taken back before it is
    // destroyed.
    m_scene.removeItem(&axis);
}

} // namespace
