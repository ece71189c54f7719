/*
 * Drives the label's pointer handling with hand-built mime data and scene events instead of a real
 * mouse. Outcomes are read from the decoded token, the event's accepted flag, the zone left on the
 * label and the menu position. The zone stays on the label between events, so the order of the
 * calls within a test matters.
 */
#include "ZDataSelectorTestSupport.h"

#include "Plot/ZDataSelectorGraphicsItemPointer.h"

#include <QGraphicsSceneDragDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>

using SelectorPointerTest = SelectorFixture;

TEST_F(SelectorPointerTest, OnlyTokensTheLabelTakesDecode)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    Bind(0, column);
    ZDataSelectorGraphicsItemPointer pointer(*m_label);
    ZDataToken token;
    EXPECT_FALSE(pointer.DecodeDroppable(nullptr, token));

    QMimeData good;
    column->GetDataToken().WriteToMimeData(good);
    ASSERT_TRUE(pointer.DecodeDroppable(&good, token));
    EXPECT_EQ(token.GetEUID(), column->GetEUID());

    QMimeData video;
    // This token is well formed but still refused, so the right mime format alone doesn't make
    // data droppable.
    ZDataToken(QUuid::createUuid(), QUuid(), 201, 0).WriteToMimeData(video);
    EXPECT_FALSE(pointer.DecodeDroppable(&video, token));
    QMimeData otherFormat;
    otherFormat.setText(QStringLiteral("Position"));
    EXPECT_FALSE(pointer.DecodeDroppable(&otherFormat, token));

    // The same mime data is refused under filter 3 and taken under filter 7, so the filter has to
    // be consulted on every decode.
    m_label->SetGenericTypeFilter(3);
    EXPECT_FALSE(pointer.DecodeDroppable(&good, token)) << "the column is of generic type 7";
    m_label->SetGenericTypeFilter(7);
    EXPECT_TRUE(pointer.DecodeDroppable(&good, token));
}

TEST_F(SelectorPointerTest, DraggingOverMarksTheMeasurementZoneAndLeavingClearsIt)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    Bind(0, column);
    ZDataSelectorGraphicsItemPointer pointer(*m_label);
    QMimeData good;
    column->GetDataToken().WriteToMimeData(good);
    QGraphicsSceneDragDropEvent move(QEvent::GraphicsSceneDragMove);
    // The event only borrows the mime data, which must therefore outlive it.
    move.setMimeData(&good);
    // Each event starts in the opposite state to the one expected, ignored here and accepted
    // further down, so the checks prove that DragMove itself decided.
    move.ignore();
    pointer.DragMove(&move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(m_label->GetZone(), ZDataSelectorGraphicsItem::MeasurementZone);
    pointer.DragLeave();
    EXPECT_EQ(m_label->GetZone(), ZDataSelectorGraphicsItem::NoZone);

    QMimeData text;
    text.setText(QStringLiteral("x"));
    QGraphicsSceneDragDropEvent refused(QEvent::GraphicsSceneDragMove);
    refused.setMimeData(&text);
    refused.accept();
    pointer.DragMove(&refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(m_label->GetZone(), ZDataSelectorGraphicsItem::NoZone);
}

TEST_F(SelectorPointerTest, HoverPicksTheZoneByWhatTheLabelShows)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeNamedRun* run = column->AddRun(QStringLiteral("Run 1"));
    m_bundle.inputs[0].dataSetSource = true;
    Bind(0, column, run);
    ZDataSelectorGraphicsItemPointer pointer(*m_label);
    // Sends one hover move at the given point, in the label's own coordinates, and returns the
    // zone the label holds afterwards.
    const auto hoverAt = [&](const QPointF& point) {
        QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
        event.setPos(point);
        pointer.HoverMove(&event);
        return m_label->GetZone();
    };
    EXPECT_EQ(hoverAt(Centre()), ZDataSelectorGraphicsItem::NoZone) << "the unit is shown";
    m_label->SetShowUnits(false);
    EXPECT_EQ(hoverAt(Centre()), ZDataSelectorGraphicsItem::MeasurementZone);
    // The label's rectangle starts at 0,0, so this point lies outside it. The measurement zone set
    // by the step before must be cleared, not just left unset.
    EXPECT_EQ(hoverAt(QPointF(-5, -5)), ZDataSelectorGraphicsItem::NoZone);
    // The same point now yields the run zone: the label's mode decides the zone here, not the
    // position.
    m_label->SetRunSelectionEnabled(true);
    EXPECT_EQ(hoverAt(Centre()), ZDataSelectorGraphicsItem::RunZone);
}

TEST_F(SelectorPointerTest, MenuGoesAboveTheLabelWhereTheScreenHasNoRoomBelow)
{
    // An entry gives the menu a real height to place.
    m_label->GetMainMenu()->addAction(QStringLiteral("entry"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ZDataSelectorGraphicsItemPointer pointer(*m_label);
    // Without a view the label's own coordinates stand for the screen's.
    m_view.reset();
    const QPoint high = pointer.MenuPosition();
    EXPECT_EQ(high.y(), 24) << "below the label";
    // The label now reaches past the last usable screen row: with a bottom() of 1079 it is 1080
    // high, so nothing fits below. A y of minus the menu's height then puts the menu's lower edge
    // on the label's top edge at 0.
    m_label->resize(200, screen.bottom() + 1);
    const QPoint low = pointer.MenuPosition();
    EXPECT_EQ(low.y(), -m_label->GetMainMenu()->sizeHint().height()) << "above the label";
}
