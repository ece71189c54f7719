#include "AxisTestSupport.h"
#include "ZDataSelectorTestSupport.h"

#include "Plot/ZAxisTickLayout.h"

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
    QGraphicsWidget* CreateDataSelector() override
    {
        auto* label = new ZDataSelectorGraphicsItem(this, 0, false);
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        label->SetIcon(QIcon(pixmap));
        return label;
    }
    ZData::IDataBundle* GetSelectorBundle() const override { return m_bundle; }

private:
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
    for (const Case& c : {Case{true, 0, "Time (s)", 0.0}, Case{false, 1, "Position (m)", -90.0}}) {
        LabelledAxis axis(c.horizontal, &m_bundle, &container);
        axis.SetFont(QFont(QStringLiteral("DejaVu Sans"), 9));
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
        EXPECT_GE(ZAxisTickLayout::Thickness(axis), across + 8.0);

        // A longer name: the label grows and stays centred.
        position->m_name = QStringLiteral("Position of the cart on the track");
        time->m_name = QStringLiteral("Time since the start of the run");
        label->SetShowUnits(true);
        const QRectF grown = label->mapRectToParent(label->rect());
        EXPECT_GT(c.horizontal ? grown.width() : grown.height(), c.horizontal ? box.width() : box.height());
        EXPECT_NEAR(c.horizontal ? grown.center().x() : grown.center().y(), c.horizontal ? 250.0 : 200.0,
                    0.5);
        position->m_name = QStringLiteral("Position");
        time->m_name = QStringLiteral("Time");
    }
}

} // namespace
