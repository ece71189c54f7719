// The measurement label's geometry: icon room, framed part, size hint, the
// text item's place and fitting to the text.

#include "Plot/ZDataSelectorGraphicsItemLayout.h"

#include "Plot/ZTextItemWidget.h"

#include <QFontMetricsF>
#include <QGraphicsLayoutItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// Works out where the icon, the text and the frame of a label go, reading and writing the owner's
// own fields. IconSpace is the shared term: LabelRect, SizeHint and UpdateEditorGeometry all
// reserve the width it returns, so a change there moves all three together. Text sizes come from
// the lines already laid out in the editor's document, not from the string. FitToText ties the
// parts together: it asks for the preferred size, places the editor and then resizes the label.
ZDataSelectorGraphicsItemLayout::ZDataSelectorGraphicsItemLayout(ZDataSelectorGraphicsItem& owner)
    : m_label(owner)
{
}

void ZDataSelectorGraphicsItemLayout::MeasureDocument(const QTextDocument* document, qreal& widest,
                                                      qreal& height)
{
    widest = 0.0;
    height = 0.0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
            height += layout->lineAt(i).height();
        }
    }
}

int ZDataSelectorGraphicsItemLayout::IconSpace() const
{
    const ZDataSelectorGraphicsItem& label = m_label;
    // The warning icon gates the run symbol's room too: with no icon set, Paint leaves the symbol
    // out as well.
    if (label.m_icon.isNull())
        return 0;
    if (label.ChannelHasDataSetSource() && label.m_runSelectionEnabled &&
        label.m_orientation != ZDataSelectorGraphicsItem::Vertical) {
        // The gap is added only when a name follows the symbol; a symbol alone needs just its own
        // width.
        if (label.m_showDataSetName && label.m_showDataSetSymbol)
            return label.m_iconSize.width() + kIconGap;
        if (label.m_showDataSetSymbol)
            return label.m_iconSize.width();
        return 0;
    }
    if (label.SensorUnavailable() && label.m_measurementSelectionEnabled)
        return label.m_iconSize.width() + kIconGap;
    return 0;
}

QRectF ZDataSelectorGraphicsItemLayout::LabelRect() const
{
    const QRectF whole = m_label.rect();
    if (!m_label.m_wrapText || !m_label.m_editor)
        return whole;
    const QTextDocument* document = m_label.m_editor->document();
    const qreal margin = document->documentMargin();
    // Half of everything goes on each side of the centre. With margin 4, icon room 22 and text 60
    // wide this ends at 4 + 11 + 30 = 45, a frame of 90, the same width SizeHint asks for.
    qreal halfWidth = margin + IconSpace() / 2.0;
    if (!m_label.m_runSelectionEnabled || m_label.m_showDataSetName) {
        qreal widest = 0.0;
        qreal height = 0.0;
        MeasureDocument(document, widest, height);
        halfWidth += widest / 2.0;
    }
    const qreal centre = whole.center().x();
    return QRectF(QPointF(centre - halfWidth, whole.top()), QPointF(centre + halfWidth, whole.bottom()));
}

QSizeF ZDataSelectorGraphicsItemLayout::SizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    Q_UNUSED(constraint);
    const QTextDocument* document = m_label.m_editor->document();
    const qreal margin = document->documentMargin();
    // Only the preferred size follows the text: the label never grows or
    // shrinks by itself (FitToText and the owners size it).
    if (which == Qt::MinimumSize)
        return QSizeF(0, 0);
    if (which == Qt::MaximumSize)
        return QSizeF((1 << 24) - 1, (1 << 24) - 1);
    if (m_label.m_wrapText) {
        qreal widest = 0.0;
        qreal height = 0.0;
        MeasureDocument(document, widest, height);
        return QSizeF(2 * margin + widest + IconSpace(), 2 * margin + height);
    }
    qreal lineWidth = 0.0;
    // Stands in when the document has no laid-out line, so that the hint stays one line high.
    qreal lineHeight = QFontMetricsF(m_label.m_editor->font()).height();
    // The document lays itself out again on demand: its lines may still be
    // those of the font before.
    document->size();
    const QTextBlock first = document->begin();
    if (first.isValid() && first.layout() && first.layout()->lineCount() > 0) {
        lineWidth = first.layout()->lineAt(0).naturalTextWidth();
        lineHeight = first.layout()->lineAt(0).height();
    }
    // With the run's name hidden the text width is left out, and only the symbol's room and the
    // margins remain.
    if (m_label.m_runSelectionEnabled && !m_label.m_showDataSetName && m_label.ChannelHasDataSetSource())
        return QSizeF(IconSpace() + 2 * margin, lineHeight + 2 * margin);
    return QSizeF(IconSpace() + lineWidth + 2 * margin, lineHeight + 2 * margin);
}

void ZDataSelectorGraphicsItemLayout::UpdateEditorGeometry()
{
    qreal left = 0.0;
    qreal top = 0.0;
    if (const QGraphicsLayoutItem* parent = m_label.parentLayoutItem()) {
        qreal right = 0.0;
        qreal bottom = 0.0;
        parent->getContentsMargins(&left, &top, &right, &bottom);
    }
    const QSizeF size = m_label.geometry().size();
    const int icon = IconSpace();
    m_label.m_editorRect = QRectF(left + icon, top, size.width() - icon, size.height());
    if (ZTextItemWidget* editor = m_label.m_editor) {
        editor->setPos(m_label.m_editorRect.topLeft());
        // A page size of -1 removes the width limit, so lines are not wrapped. In the wrapped case
        // the width is held at 0 or more, because Qt takes a negative text width as no limit.
        if (!m_label.m_wrapText)
            editor->document()->setPageSize(QSizeF(-1, -1));
        else
            editor->setTextWidth(std::max<qreal>(0.0, m_label.m_editorRect.width()));
    }
}

void ZDataSelectorGraphicsItemLayout::FitToText()
{
    if (!m_label.m_editor || m_label.m_icon.isNull())
        return;
    // Read before UpdateEditorGeometry, whose new text width can break the lines differently and
    // change what is measured.
    const QSizeF preferred = m_label.sizeHint(Qt::PreferredSize);
    UpdateEditorGeometry();
    const int orientation = m_label.m_orientation;
    if (!m_label.m_wrapText && (orientation == ZDataSelectorGraphicsItem::Horizontal ||
                                orientation == ZDataSelectorGraphicsItem::Vertical)) {
        // Whole pixels: the owners lay out around the label without
        // half-pixel seams.
        m_label.resize(std::ceil(preferred.width()), std::ceil(preferred.height()));
    } else {
        // The 8 is the padding of 4 on both sides. A label 200 wide with an unavailable sensor and
        // a 16 wide icon leaves 200 - 8 - 22 = 170 for the text; the adjusted call below then adds
        // 8 to the height.
        qreal available = m_label.rect().width() - 8;
        if (m_label.SensorUnavailable())
            available -= m_label.m_iconSize.width() + kIconGap;
        const QFontMetricsF metrics(m_label.font());
        const QRectF bounds =
            metrics
                .boundingRect(QRectF(0, 0, std::max<qreal>(available, 1.0), 1e6),
                              m_label.m_alignment | m_label.m_textFlags, m_label.GetLabelText())
                .adjusted(-4, -4, 4, 4);
        m_label.resize(std::ceil(preferred.width()), std::ceil(bounds.height()));
    }
    m_label.update();
}
