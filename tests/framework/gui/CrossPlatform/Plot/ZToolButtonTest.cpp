/*
 * Exercises tool buttons, the buttons that expand and collapse a panel, and a menu with a pointer
 * triangle, mostly by real mouse events and by reading pixels from grabbed images. The menu press
 * test swaps in a recording transformer, which is process-wide state and has to be reset
 * afterwards. The pointer tests share a fixture that shows a window first, because the expected
 * positions come from the button's global coordinates.
 */
#include "Plot/ZToolButton.h"
#include "Plot/Triangle.h"
#include "Plot/ZMenu.h"
#include "Plot/ZToolButtonController.h"
#include "Plot/ZToolButtonControllerWithIcon.h"
#include "Plot/ZViewSceneTransformer.h"
#include "support/TestPicture.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A square icon, red on its left half and blue on its right.
QIcon SplitIcon(int size)
{
    // The two halves differ in colour so that a turned icon can be recognised from two pixels.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::blue);
    QPainter painter(&pixmap);
    painter.fillRect(0, 0, size / 2, size, Qt::red);
    return QIcon(pixmap);
}

// The limits leave room for slight blending when the icon is drawn, while still rejecting a
// half-transparent red over a light background.
bool IsRed(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool IsBlue(QColor c)
{
    return c.blue() > 200 && c.red() < 60 && c.green() < 60;
}


// Records the menus a tool button asks the process-wide transformer to pop up.
class RecordingTransformer : public ZViewSceneTransformer
{
public:
    // Keeps the arguments and opens nothing, so a press that arrives here returns at once instead
    // of waiting in a menu loop.
    bool ShowMenuForWidget(QWidget* widget, QMenu* menu, const QPoint& point) override
    {
        lastWidget = widget;
        lastMenu = menu;
        lastPoint = point;
        return true;
    }
    QWidget* lastWidget = nullptr;
    QMenu* lastMenu = nullptr;
    QPoint lastPoint;
};

// Auto-raise drops the frame of an idle button, and the icon size equals the pixmap size, so the
// sampled pixels come from the icon unscaled.
std::unique_ptr<ZToolButton> IconButton(int orientation)
{
    auto button = std::make_unique<ZToolButton>(orientation, nullptr);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setIcon(SplitIcon(32));
    button->setIconSize(QSize(32, 32));
    return button;
}

} // namespace

TEST(ZToolButtonTest, VerticalButtonSwapsItsSizeHintAndPaintsTurnedAnticlockwise)
{
    auto horizontal = IconButton(ZToolButton::Horizontal);
    auto vertical = IconButton(ZToolButton::Vertical);
    horizontal->setText(QStringLiteral("A long caption"));
    vertical->setText(QStringLiteral("A long caption"));
    horizontal->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    vertical->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The caption beside the icon makes the hint clearly wider than high. With a square hint the
    // transposed comparison below would prove nothing.
    const QSize h = horizontal->sizeHint();
    EXPECT_GT(h.width(), h.height());
    EXPECT_EQ(vertical->sizeHint(), h.transposed());

    // With the icon alone: the icon's left half (red) ends up at the bottom.
    vertical->setToolButtonStyle(Qt::ToolButtonIconOnly);
    vertical->resize(vertical->sizeHint());
    const QImage image = vertical->grab().toImage();
    const QPoint c(image.width() / 2, image.height() / 2);
    // The icon is 32 pixels wide, so 8 pixels from the centre is the middle of a half. An
    // anticlockwise quarter turn takes left to bottom and right to top.
    EXPECT_TRUE(IsRed(image.pixelColor(c.x(), c.y() + 8)));
    EXPECT_TRUE(IsBlue(image.pixelColor(c.x(), c.y() - 8)));
    // The option describes the button before it is turned, so its rectangle has width and height
    // exchanged against the widget.
    EXPECT_EQ(vertical->PaintOption().rect.size(), vertical->size().transposed());
}

TEST(ZToolButtonTest, AlphaPaintsTheButtonTranslucent)
{
    auto button = IconButton(ZToolButton::Horizontal);
    button->resize(button->sizeHint());
    const QPoint red(button->width() / 2 - 8, button->height() / 2);
    const QColor opaque = button->grab().toImage().pixelColor(red);
    ASSERT_TRUE(IsRed(opaque));
    // Set by name through Qt's property system and read back through the getter, which shows that
    // both reach the same value.
    button->setProperty("Alpha", 0.5);
    EXPECT_DOUBLE_EQ(button->GetAlpha(), 0.5);
    const QColor background = button->palette().color(QPalette::Window);
    const QColor half = button->grab().toImage().pixelColor(red);
    // Pure red has no green, so at half opacity only half of the background's green is left, while
    // red lies midway between 255 and the background. A background of 240 in both channels would
    // give about 120 green and 247 red.
    EXPECT_NEAR(half.green(), background.green() / 2, 10);
    EXPECT_NEAR(half.red(), (255 + background.red()) / 2, 10);
}

TEST(ZToolButtonTest, FeatureBitsAreClearedThenSetInThePaintOption)
{
    // Built without masks, the button hides the menu feature even though a menu is set, so the
    // style draws no menu mark.
    ZToolButton plain(nullptr);
    plain.setMenu(new QMenu(&plain));
    EXPECT_FALSE(plain.PaintOption().features & QStyleOptionToolButton::HasMenu);
    // The second argument holds the bits to clear and the third the bits to set. With nothing to
    // clear, the menu feature survives and the arrow is added.
    ZToolButton custom(nullptr, 0, QStyleOptionToolButton::Arrow);
    custom.setMenu(new QMenu(&custom));
    EXPECT_TRUE(custom.PaintOption().features & QStyleOptionToolButton::HasMenu);
    EXPECT_TRUE(custom.PaintOption().features & QStyleOptionToolButton::Arrow);
}

TEST(ZToolButtonTest, PressOnTheMenuArrowPopsTheMenuUpThroughTheTransformer)
{
    QGraphicsView view;
    RecordingTransformer transformer;
    ZToolButton button(nullptr);
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    button.setMenu(&menu);
    // This mode splits the button into an action part and an arrow at the right edge. At a width
    // of 60, x = 57 falls on the arrow and x = 5 on the action part.
    button.setPopupMode(QToolButton::MenuButtonPopup);
    button.resize(60, 24);
    button.show();

    // Without a transformer the button handles the press itself (its own
    // menu loop, closed here at once): nothing is recorded.
    QTimer::singleShot(50, &menu, &QMenu::hide);
    // The timer has to be started before this press, because the press does not return while the
    // button's own menu loop is running.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(57, 12));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(57, 12));
    EXPECT_EQ(transformer.lastMenu, nullptr);

    // The recorder exists since the start of the test but takes no part until it is registered
    // here together with a view.
    ZViewSceneTransformer::ChangeInstance(&view, &transformer);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 12)); // on the button part
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 12));
    EXPECT_EQ(transformer.lastMenu, nullptr);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(57, 12)); // on the arrow
    // Checked before the release, so it is the press alone that asks for the menu.
    EXPECT_EQ(transformer.lastMenu, &menu);
    EXPECT_EQ(transformer.lastWidget, &button);
    // The point is in the button's own coordinates. For a height of 24 it is (0, 23), since
    // QRect's bottom is the last row inside.
    EXPECT_EQ(transformer.lastPoint, button.rect().bottomLeft());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(57, 12));
    // The view and the recorder are locals, so the registration must be dropped before they go out
    // of scope or later tests would reach dead objects.
    ZViewSceneTransformer::ChangeInstance(nullptr, nullptr);
}

TEST(ZToolButtonControllerTest, TogglingShowsAndHidesTheControlledWidget)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* panel = new QWidget;
    // The false argument starts the controller collapsed, which is why the panel stays hidden even
    // after its host is shown.
    auto* controller = new ZToolButtonController(panel, false, &host);
    layout->addWidget(controller);
    layout->addWidget(panel);
    host.show();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(controller->isChecked());
    EXPECT_EQ(controller->objectName(), QStringLiteral("toolButtonController"));

    // Collapsing a collapsed controller changes nothing.
    controller->SlotToggled(false);
    EXPECT_FALSE(controller->IsExpanded());
    EXPECT_FALSE(panel->isVisible());

    QTest::mouseClick(controller, Qt::LeftButton);
    EXPECT_TRUE(controller->IsExpanded());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(controller->isChecked());

    // Disconnected, a click only checks the button.
    controller->SetToggleConnected(false);
    // The click unchecks the button while the panel stays open, so the checked state and the
    // expanded state can differ until the connection is restored.
    QTest::mouseClick(controller, Qt::LeftButton);
    EXPECT_TRUE(controller->IsExpanded());
    EXPECT_TRUE(panel->isVisible());
    controller->SetToggleConnected(true);
    controller->SetExpanded(false);
    EXPECT_FALSE(panel->isVisible());

    // QPointer turns null when its object is destroyed. It is checked with no event loop in
    // between, so the panel must be deleted at once and not by a deferred delete.
    QPointer<QWidget> watched(panel);
    controller->RemoveFromLayout(true);
    EXPECT_TRUE(watched.isNull());
    // Zero means that the controller has left the layout along with the panel.
    EXPECT_EQ(layout->count(), 0);
    // The controlled widget is gone: toggling is now a no-op, not a crash.
    controller->SlotToggled(true);
    EXPECT_FALSE(controller->IsExpanded());
}

TEST(ZToolButtonControllerTest, ArrowImageFollowsStateAndLayoutDirection)
{
    EXPECT_EQ(ZToolButtonController::ArrowImageName(true), QStringLiteral("DownArrow.ico"));
    EXPECT_EQ(ZToolButtonController::ArrowImageName(false), QStringLiteral("RightArrow.ico"));
    // The layout direction belongs to the whole application, so it is put back two lines below to
    // keep later tests unaffected. Only the collapsed arrow is checked in both directions.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(ZToolButtonController::ArrowImageName(false), QStringLiteral("LeftArrow.ico"));
    QApplication::setLayoutDirection(Qt::LeftToRight);
    // The images are not shipped: the controller builds with an empty icon.
    ZToolButtonController controller(nullptr, nullptr);
    // With no widget to control, the controller still reports itself expanded.
    EXPECT_TRUE(controller.IsExpanded());
}

TEST(ZToolButtonControllerTest, OverlayIconIsPaintedAtTheTopLeftCorner)
{
    ZToolButtonControllerWithIcon button(nullptr, nullptr);
    button.resize(60, 30);
    QPixmap green(8, 8);
    green.fill(Qt::green);
    button.SetOverlayIcon(QIcon(green), QSize(8, 8));
    QImage image = button.grab().toImage();
    // Pixel (2, 2) lies inside the 8 by 8 overlay when that is drawn from the corner. The same
    // pixel must lose its green once the overlay is cleared.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::green));
    button.ClearOverlayIcon();
    image = button.grab().toImage();
    EXPECT_NE(image.pixelColor(2, 2), QColor(Qt::green));
}

namespace {

class ZMenuPointerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The button is 120 by 30 pixels, and the offsets in the tests below are chosen against
        // that size.
        m_window.setGeometry(100, 100, 400, 300);
        m_button = new QToolButton(&m_window);
        m_button->setGeometry(50, 40, 120, 30);
        m_window.show();
        // The menu is a child of the button and the button a child of the window, so the window
        // member frees both and the raw pointers own nothing.
        m_menu = new ZMenu(m_button);
        m_menu->addAction(QStringLiteral("Open"));
        m_menu->addAction(QStringLiteral("Save"));
        m_menu->SetShowPointer(true);
    }
    QWidget m_window;
    QToolButton* m_button = nullptr;
    ZMenu* m_menu = nullptr;
};

} // namespace

TEST_F(ZMenuPointerTest, MenuBelowItsButtonPointsUpTenPercentIn)
{
    const QPoint bottomLeft = m_button->mapToGlobal(QPoint(0, m_button->height()));
    // The gap of 10 pixels under the button leaves room for the pointer above the menu.
    m_menu->popup(bottomLeft + QPoint(0, 10));
    Triangle* pointer = m_menu->GetPointer();
    ASSERT_TRUE(pointer->isVisible());
    EXPECT_EQ(pointer->GetDirection(), Triangle::ApexUp);
    const QPoint tl = m_button->mapToGlobal(QPoint(0, 0));
    const QRect g = m_menu->geometry();
    // The inset is int(0.1 * 119) = 11 pixels from the button's left edge. The pointer starts 8
    // rows above the menu and is 10 high, so it overlaps the menu by 2 rows.
    EXPECT_EQ(pointer->geometry(), QRect(tl.x() + int(0.1 * (m_button->width() - 1)), g.y() - 8, 15, 10));

    // The picture: menu and pointer where they sit on the screen.
    const QRect area = g.united(pointer->geometry());
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The menu is drawn first so that the pointer covers it in the rows they share. Subtracting
    // the area's corner turns screen positions into image positions.
    painter.drawPixmap(g.topLeft() - area.topLeft(), m_menu->grab());
    painter.drawPixmap(pointer->geometry().topLeft() - area.topLeft(), pointer->grab());
    painter.end();
    QTemporaryDir folder;
    SaveTestPicture(image, QStringLiteral("menu-pointer.png"), folder);
    // Just below the tip, inside the triangle: the pointer's blue.
    const QPoint tip = pointer->geometry().topLeft() - area.topLeft() + QPoint(7, 4);
    // Column 7 is the middle of the 15 pixel width. The second sample, 6 left and 2 up, is column
    // 1 of row 2, outside the slanted side.
    EXPECT_EQ(image.pixelColor(tip), QColor(0x00, 0x55, 0x96));
    // Beside the tip the background shows.
    EXPECT_EQ(image.pixelColor(tip - QPoint(6, 2)), QColor(Qt::white));
    m_menu->hide();
    EXPECT_FALSE(pointer->isVisible());
}

TEST_F(ZMenuPointerTest, PlacementTable)
{
    // Offsets are from the button's top-left: y = 45 is 15 pixels below its lower edge, and x =
    // 130 is 10 pixels past its right edge.
    struct Case
    {
        const char* name;
        QPoint at; // relative to the button's global top-left
        bool shown;
        int direction;
        bool fromLeft; // measured from the button's left edge
    };
    const Case cases[] = {
        {"below, right of the left edge", {10, 45}, true, Triangle::ApexUp, true},
        {"below, left of the left edge", {-30, 45}, true, Triangle::ApexUp, false},
        {"beside", {130, 5}, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint tl = m_button->mapToGlobal(QPoint(0, 0));
        const QPoint br = m_button->mapToGlobal(m_button->rect().bottomRight());
        m_menu->popup(tl + c.at);
        Triangle* pointer = m_menu->GetPointer();
        EXPECT_EQ(pointer->isVisible(), c.shown);
        if (c.shown) {
            const double inset = 0.1 * (br.x() - tl.x());
            EXPECT_EQ(pointer->GetDirection(), c.direction);
            // The width difference is 119, so the inset is 11.9. With a left edge at 150, the
            // pointer starts at int(161.9) = 161 when measured from the left, and at int(269 -
            // 11.9 - 15) = 242 from the right, where 15 is the pointer's own width.
            EXPECT_EQ(pointer->x(), c.fromLeft ? int(tl.x() + inset) : int(br.x() - inset - 15));
        }
        // Hidden between cases so that a pointer left over from one case cannot satisfy or spoil
        // the next.
        m_menu->hide();
    }
}

TEST_F(ZMenuPointerTest, MenuAboveItsButtonPointsDown)
{
    m_menu->popup(m_button->mapToGlobal(QPoint(5, -100)));
    Triangle* pointer = m_menu->GetPointer();
    ASSERT_TRUE(pointer->isVisible());
    EXPECT_EQ(pointer->GetDirection(), Triangle::ApexDown);
    // QRect's bottom is the last row inside, so starting one row higher gives the same 2 row
    // overlap as for a menu below the button.
    EXPECT_EQ(pointer->y(), m_menu->geometry().bottom() - 1);
}

TEST(ZMenuTest, IgnoringEmptyClicksSwallowsClicksBesideTheActions)
{
    ZMenu menu;
    QAction* action = menu.addAction(QStringLiteral("Only"));
    // One action would fill the menu, so the extra height creates an area without any action to
    // click on.
    menu.setMinimumHeight(120);
    menu.popup(QPoint(200, 200));
    const QPoint onAction = menu.actionGeometry(action).center();
    const QPoint empty(menu.width() / 2, menu.height() - 5);
    ASSERT_EQ(menu.actionAt(empty), nullptr);

    menu.SetIgnoreEmptyClicks(true);
    QMouseEvent press(QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton, {});
    // The filter is called directly with the menu as the watched object. A result of true means
    // the event is swallowed and the menu never sees it.
    EXPECT_TRUE(menu.eventFilter(&menu, &press));
    QMouseEvent onPress(QEvent::MouseButtonPress, onAction, Qt::LeftButton, Qt::LeftButton, {});
    EXPECT_FALSE(menu.eventFilter(&menu, &onPress));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, onAction, Qt::LeftButton, Qt::LeftButton, {});
    // A double click is swallowed even on an action, where a single press passes.
    EXPECT_TRUE(menu.eventFilter(&menu, &dbl));

    menu.SetIgnoreEmptyClicks(false);
    // The same events pass once the switch is off, so the filter depends on the switch and not on
    // the events alone.
    EXPECT_FALSE(menu.eventFilter(&menu, &press));
    EXPECT_FALSE(menu.eventFilter(&menu, &dbl));
    menu.hide();
}
