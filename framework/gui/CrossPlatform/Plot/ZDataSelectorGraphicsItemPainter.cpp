// The measurement label's painting: frame, text and the icon left of it.

#include "Plot/ZDataSelectorGraphicsItemPainter.h"

#include "Plot/ZDataSelectorGraphicsItemLayout.h"

#include "DataStore/DataSet/IDataInfo.h"
#include "Plot/IDataSelectorBundle.h"
#include "Plot/IGUIAppearance.h"
#include "Plot/ZDataSymbolRenderer.h"
#include "Plot/ZTextItemWidget.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextDocument>

// Draws the label in layers: the frame, then the text, then the icon at the left. Paint gets its
// rectangles from the layout's results, LabelRect and the editor rectangle, so those must be up to
// date before it runs. DrawsFrame and DrawsLeftIcon decide from the label's flags and data, and
// nothing in the label is changed while painting.
ZDataSelectorGraphicsItemPainter::ZDataSelectorGraphicsItemPainter(ZDataSelectorGraphicsItem& owner)
    : m_label(owner)
{
}

// Tells TextRect whether wrapped text must make room: for a run symbol that is switched on, or for
// the warning icon of an unavailable sensor.
bool ZDataSelectorGraphicsItemPainter::DrawsLeftIcon() const
{
    return (m_label.ChannelHasDataSetSource() && m_label.m_showDataSetSymbol) ||
           (m_label.SensorUnavailable() && m_label.m_measurementSelectionEnabled);
}

bool ZDataSelectorGraphicsItemPainter::DrawsFrame() const
{
    const ZDataSelectorGraphicsItem& label = m_label;
    // Feeds the last case below: a label with no source, no run selection and no custom text is
    // framed even without the pointer over it, so an empty one can still be seen.
    const bool hasSource = label.HasDataSource(label.m_channel) || label.ChannelHasDataSetSource();
    // The pointer's presence comes from the hover events: asking the view
    // (isUnderMouse) reads the cursor from the window system on every paint.
    return label.m_alwaysShowFrame || ((label.m_hovered || label.m_menuOpen) && !label.m_customTextDisplay) ||
           (!hasSource && !label.m_runSelectionEnabled && !label.m_customTextDisplay);
}

QRectF ZDataSelectorGraphicsItemPainter::TextRect() const
{
    constexpr int inset = ZDataSelectorGraphicsItemLayout::kTextInset;
    // The editor rectangle already starts right of the icon, so unwrapped text needs only the
    // inset.
    if (!m_label.m_wrapText)
        return m_label.m_editorRect.adjusted(inset, inset, -inset, -inset);
    QRectF area = m_label.rect().adjusted(inset, inset, -inset, -inset);
    const QFontMetricsF metrics(m_label.font());
    const int flags = m_label.m_alignment | m_label.m_textFlags;
    QRectF textRect;
    if (DrawsLeftIcon()) {
        // In a label 200 wide with a 16 wide icon the left edge moves from 4 to 4 + 16 + 6 = 26.
        // The text is then centred in 26 to 196, around 111, and not around the label's middle.
        area.setLeft(area.left() + m_label.m_iconSize.width() + ZDataSelectorGraphicsItemLayout::kIconGap);
        textRect = metrics.boundingRect(area, flags, m_label.GetLabelText());
        textRect.moveCenter(area.center());
    } else if (m_label.ChannelHasDataSetSource() && !m_label.m_showDataSetSymbol) {
        textRect = metrics.boundingRect(area, flags, m_label.GetLabelText());
        textRect.moveCenter(area.center());
    } else {
        // Takes the whole area and leaves the placing to the alignment flags given to drawText.
        textRect = area;
    }
    return textRect;
}

void ZDataSelectorGraphicsItemPainter::Paint(QPainter& painter) const
{
    const ZDataSelectorGraphicsItem& item = m_label;
    painter.save();
    painter.setFont(item.font());
    painter.setClipRect(painter.clipBoundingRect().adjusted(-1, -1, 1, 1), Qt::IntersectClip);

    const QRectF label = item.LabelRect();
    if (DrawsFrame()) {
        const IGUIAppearance* appearance = IGUIAppearance::Instance();
        QLinearGradient gradient;
        if (appearance)
            gradient = item.m_zone == ZDataSelectorGraphicsItem::NoZone ? appearance->GetNormalGradient()
                                                                        : appearance->GetHoverGradient();
        // Runs straight down over the full height of the widget, also when wrapped text makes the
        // frame narrower than the widget.
        gradient.setStart(item.rect().topLeft());
        gradient.setFinalStop(item.rect().bottomLeft());
        painter.setPen(appearance ? appearance->GetHighlightPen() : QPen(Qt::black));
        painter.setBrush(gradient);
        painter.drawRoundedRect(label, 5, 5, Qt::AbsoluteSize);
    }

    const bool sensorIcon = item.SensorUnavailable() && item.m_measurementSelectionEnabled;
    const QRectF textRect = TextRect();
    // Skips the text of a label that selects only runs, has a data set and hides its name: there
    // the symbol stands alone.
    if (item.m_showDataSetName || item.m_measurementSelectionEnabled || item.m_unitSelectionEnabled ||
        (item.m_runSelectionEnabled && !item.ChannelHasDataSetSource())) {
        painter.setPen(item.m_textColor);
        painter.drawText(textRect, item.m_alignment | item.m_textFlags | Qt::TextIncludeTrailingSpaces,
                         item.GetShownText());
    }

    // The run's symbol goes only where the label keeps space for it: without
    // an icon the name starts at the left edge and the symbol would cover it.
    if ((item.m_showDataSetSymbol && item.m_runSelectionEnabled && item.IconSpace() > 0) || sensorIcon)
        PaintIcon(painter, label, sensorIcon);
    painter.restore();
}

void ZDataSelectorGraphicsItemPainter::PaintIcon(QPainter& painter, const QRectF& label,
                                                 bool sensorIcon) const
{
    const ZDataSelectorGraphicsItem& item = m_label;
    const QSize iconSize = item.m_iconSize;
    const QPointF centre = label.center();
    QRectF iconRect;
    if (!item.m_showDataSetName && !item.m_measurementSelectionEnabled) {
        const qreal lineHeight = QFontMetricsF(item.font()).height();
        const qreal margin = item.m_editor ? item.m_editor->document()->documentMargin() : 0.0;
        // Centres the icon in one line of text. With line height 14, margin 4 and icon height 16,
        // d is (14 + 8 - 16) / 2 = 3, so a label 22 high leaves exactly 16 for the icon. An icon
        // taller than the line makes d negative, and the rectangle grows instead.
        const qreal d = (lineHeight + 2 * margin - iconSize.height()) / 2.0;
        iconRect = label.adjusted(4, d, -4, -d);
    } else {
        // Beside text the icon keeps its own size, 4 in from the left edge and centred on the
        // label's height.
        iconRect = QRectF(QPointF(label.left() + 4, centre.y() - iconSize.height() / 2.0), iconSize);
    }
    IDataSelectorBundle* reader = item.Reader();
    ZData::IDataInfo* dataSet = reader ? reader->GetDataSet(item.m_channel) : nullptr;
    // The run symbol comes first. The warning icon is drawn only when run selection is off or the
    // channel has no data set.
    if (item.m_runSelectionEnabled && dataSet) {
        ZDataSymbol* symbol = dataSet->GetSymbol();
        ZDataSymbolRenderer renderer(symbol ? *symbol : ZDataSymbol());
        if (QSvgRenderer* svg = renderer.GetRenderer())
            svg->render(&painter, iconRect);
    } else if (sensorIcon && !item.m_icon.isNull()) {
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        // Smooths the icon if it has to be scaled to the rectangle; the former hint is put back
        // right after.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        item.m_icon.paint(&painter, iconRect.toRect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    }
}
