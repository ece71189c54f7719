/*
 * Paints a tool button from a style option that it adjusts itself: PaintOption settles features,
 * menu state, orientation and text, and paintEvent adds opacity and rotation. The setters store
 * their value and ask for a repaint. GetShownText decides the text for the painting and also tells
 * the tool tip handler whether anything was cut. A left press on the menu arrow is offered to the
 * view-scene transformer first, and QToolButton handles the press whenever that does not show the
 * menu.
 */
#include "Plot/ZToolButton.h"

#include "Plot/ZViewSceneTransformer.h"

#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPen>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolTip>

namespace {

// A button's text shows "&&" as one "&" and "&x" as an underlined x.
QString WithoutMnemonics(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // The character after an '&' is copied unseen, so "A && B" gives "A & B" and "&File" gives
        // "File"; a single '&' at the very end stays.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text.at(i);
    }
    return plain;
}

} // namespace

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
    // The size hint is transposed when vertical, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void ZToolButton::SetSmoothPixmaps(bool smooth)
{
    m_smoothPixmaps = smooth;
    update();
}

void ZToolButton::SetElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    update();
}

QString ZToolButton::GetShownText() const
{
    const QString full = text();
    // Vertical text is left whole, as width() is then not the direction the text runs in.
    if (m_elideMode == Qt::ElideNone || m_orientation == Vertical || full.isEmpty())
        return full;
    // The size the button asks for holds the whole text; what it lacks of
    // that width comes off the text.
    const int excess = QToolButton::sizeHint().width() - width();
    if (excess <= 0)
        return full;
    const QString plain = WithoutMnemonics(full);
    const QFontMetrics metrics = fontMetrics();
    // With a hint of 120, a width of 90 and a text 80 wide, the excess is 30 and the text gets 50.
    const int room = metrics.horizontalAdvance(plain) - excess;
    QString shown = metrics.elidedText(plain, m_elideMode, qMax(0, room));
    // With no room at all the elided text can be empty; the ellipsis still shows that there is a
    // text.
    if (shown.isEmpty())
        shown = QStringLiteral("\u2026");
    // The mnemonic marks are gone by now, so each '&' left is a real one and is doubled to keep
    // the style from taking it as a mark.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return shown;
}

bool ZToolButton::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_elideMode != Qt::ElideNone) {
        const QString full = text();
        // A text that fits comes back unchanged, so a difference means it was cut.
        if (GetShownText() != full) {
            QString tip = WithoutMnemonics(full);
            // The button's own tip is added only when it says something other than the text.
            if (!toolTip().isEmpty() && toolTip() != tip)
                tip += QLatin1Char('\n') + toolTip();
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
            return true;
        }
    }
    return QToolButton::event(event);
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
    // Clearing comes before setting, so a bit in both masks ends up set. Features 20 with 16
    // cleared and 0 set leave 4.
    option.features =
        QStyleOptionToolButton::ToolButtonFeatures((int(option.features) & ~m_clearFeatures) | m_setFeatures);
    // While its menu is open the button is drawn pressed; with a separate menu part, that part is
    // the active one.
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
    // The painter is turned for a vertical button, so the option needs the turned size: a widget
    // 24 by 80 is painted as 80 by 24.
    if (m_orientation == Vertical)
        option.rect.setSize(option.rect.size().transposed());
    // Replaces the full text with the one cut to the present width.
    option.text = GetShownText();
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
        // The turn makes x run upwards, and the shift puts the origin at the bottom left corner.
        // In a widget 24 by 80, painter point (0, 0) lands at (0, 80) and (80, 0) at (0, 0).
        painter.rotate(-90);
        painter.translate(-height(), 0);
    }
    painter.setOpacity(m_alpha);
    const QStyleOptionToolButton option = PaintOption();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    // Neither the styles nor the style sheets mark the focus on a tool
    // button, so the button the keyboard is on draws its own dotted frame in
    // its text colour, once the keyboard has moved the focus in the window
    // (not for the focus a window gives its first button when it shows).
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(option.palette.color(QPalette::ButtonText), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so 2 off the
        // right and bottom leaves the same one-pixel margin as on the left and top.
        painter.drawRect(QRect(option.rect).adjusted(1, 1, -2, -2));
    }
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
        // When the transformer shows the menu, the press ends here; passing it on as well would
        // let QToolButton open the menu a second time.
        if (arrow.contains(event->pos()) && transformer &&
            transformer->ShowMenuForWidget(this, menu(), rect().bottomLeft())) {
            update();
            event->accept();
            return;
        }
    }
    QToolButton::mousePressEvent(event);
}
