#include "Plot/ZToolButton.h"

#include "Plot/ZViewSceneTransformer.h"

#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

ZToolButton::ZToolButton(QWidget* parent) : QToolButton(parent) {}

ZToolButton::ZToolButton(int orientation, QWidget* parent) : QToolButton(parent), m_orientation(orientation)
{
}

ZToolButton::ZToolButton(QWidget* parent, int clearFeatures, int setFeatures)
    : QToolButton(parent), m_clearFeatures(clearFeatures), m_setFeatures(setFeatures)
{
}

void ZToolButton::SetAlpha(double alpha)
{
    m_alpha = alpha;
    update();
}

void ZToolButton::SetOrientation(int orientation)
{
    m_orientation = orientation;
    updateGeometry();
    update();
}

void ZToolButton::SetSmoothPixmaps(bool smooth)
{
    m_smoothPixmaps = smooth;
    update();
}

QSize ZToolButton::sizeHint() const
{
    const QSize hint = QToolButton::sizeHint();
    return m_orientation == Vertical ? hint.transposed() : hint;
}

QSize ZToolButton::minimumSizeHint() const
{
    return QToolButton::minimumSizeHint();
}

QStyleOptionToolButton ZToolButton::PaintOption() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.features =
        QStyleOptionToolButton::ToolButtonFeatures((int(option.features) & ~m_clearFeatures) | m_setFeatures);
    if (menu() && menu()->isVisible()) {
        option.state |= QStyle::State_Active | QStyle::State_Sunken;
        if (isEnabled())
            option.state |= QStyle::State_Enabled;
        if (autoRaise())
            option.state |= QStyle::State_AutoRaise;
        if (isChecked())
            option.state |= QStyle::State_On;
        if (popupMode() == QToolButton::MenuButtonPopup) {
            option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
            option.activeSubControls = QStyle::SC_ToolButtonMenu;
        } else {
            option.subControls = QStyle::SC_ToolButton;
            option.activeSubControls = QStyle::SC_ToolButton;
        }
    }
    if (m_orientation == Vertical)
        option.rect.setSize(option.rect.size().transposed());
    option.text = text();
    option.icon = icon();
    option.iconSize = iconSize();
    return option;
}

void ZToolButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    if (m_smoothPixmaps)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_orientation == Vertical) {
        painter.rotate(-90);
        painter.translate(-height(), 0);
    }
    painter.setOpacity(m_alpha);
    painter.drawComplexControl(QStyle::CC_ToolButton, PaintOption());
}

void ZToolButton::mousePressEvent(QMouseEvent* event)
{
    const bool popsUp =
        popupMode() == QToolButton::MenuButtonPopup || popupMode() == QToolButton::InstantPopup;
    if (event->button() == Qt::LeftButton && popsUp && menu()) {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const QRect arrow =
            style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
        ZViewSceneTransformer* transformer = ZViewSceneTransformer::Instance();
        if (arrow.contains(event->pos()) && transformer &&
            transformer->ShowMenuForWidget(this, menu(), rect().bottomLeft())) {
            update();
            event->accept();
            return;
        }
    }
    QToolButton::mousePressEvent(event);
}
