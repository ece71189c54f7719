/*
 * Shows a formula in a frame by owning a MmlDocument, passing settings on to it and painting it. A
 * font change must be followed by layout and then update, since painting and sizeHint use the size
 * the document reports.
 */
#include "QtMmlWidget.h"

#include "MmlDocument.h"

#include <QPaintEvent>
#include <QPainter>

QtMmlWidget::QtMmlWidget(QWidget* parent)
    : QFrame(parent, Qt::WindowFlags()), m_doc(std::make_unique<MmlDocument>())
{
    m_doc->setPixelSizeMode(false);
}

// Stays in this file, where MmlDocument is a complete type that unique_ptr can delete.
QtMmlWidget::~QtMmlWidget() = default;

QString QtMmlWidget::fontName(Mml::FontRole role) const
{
    return m_doc->fontName(role);
}

void QtMmlWidget::setFontName(Mml::FontRole role, const QString& name)
{
    m_doc->setFontName(role, name);
    m_doc->layout();
    update();
}

int QtMmlWidget::baseFontPointSize() const
{
    return m_doc->baseFontPointSize();
}

void QtMmlWidget::setBaseFontPointSize(int size)
{
    if (size < 4)
        return;
    m_doc->setBaseFontPointSize(size);
    m_doc->layout();
    update();
}

bool QtMmlWidget::setContent(const QString& text, QString* errorMsg, int* errorLine, int* errorColumn)
{
    const bool ok = m_doc->setContent(text, errorMsg, errorLine, errorColumn);
    if (ok)
        update();
    return ok;
}

void QtMmlWidget::clear()
{
    m_doc->clear();
}

void QtMmlWidget::dump() const
{
    m_doc->dump();
}

void QtMmlWidget::setDrawFrames(bool draw)
{
    MmlDocument::setDrawFrames(draw);
    update();
}

bool QtMmlWidget::drawFrames() const
{
    return MmlDocument::drawFrames();
}

QSize QtMmlWidget::sizeHint() const
{
    const QSize size = m_doc->size();
    // Only exactly 0 by 0 counts as no formula; a size with one side zero is returned as it is.
    return size == QSize(0, 0) ? QSize(100, 50) : size;
}

void QtMmlWidget::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // The base class has already drawn the border, and the clip keeps a formula larger than the
    // contents from running over it.
    if (event->rect().intersects(contentsRect()))
        painter.setClipRegion(event->region().intersected(contentsRect()));
    const QSize size = m_doc->size();
    // A formula 80 wide in a widget 200 wide starts at x = 60. One 100 wide in a widget of 80
    // starts at -10, so it is cut equally on both sides.
    m_doc->paint(&painter, QPoint((width() - size.width()) / 2, (height() - size.height()) / 2));
}
