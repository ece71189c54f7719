#pragma once

#include "Plot/ZDataSelectorGraphicsItem.h"

class QTextDocument;

// The geometry of a measurement label: the room the warning icon or the run
// symbol takes, the framed part, the size the text asks for, where the text
// item sits, and fitting the label to its text. GUI thread only.
class ZDataSelectorGraphicsItemLayout
{
public:
    // Between the icon and the text, and around the painted text.
    static constexpr int kIconGap = 6;
    static constexpr int kTextInset = 4;

    explicit ZDataSelectorGraphicsItemLayout(ZDataSelectorGraphicsItem& owner);
    ZDataSelectorGraphicsItemLayout(const ZDataSelectorGraphicsItemLayout&) = delete;
    ZDataSelectorGraphicsItemLayout& operator=(const ZDataSelectorGraphicsItemLayout&) = delete;

    // The widest natural line and the summed line heights of a document.
    static void MeasureDocument(const QTextDocument* document, qreal& widest, qreal& height);

    // The width the warning icon or the run symbol takes left of the text.
    int IconSpace() const;
    // The framed part of the widget: all of it, or with wrapped text the
    // text's width centred in it.
    QRectF LabelRect() const;
    // Only the preferred size follows the text: the label never grows or
    // shrinks by itself.
    QSizeF SizeHint(Qt::SizeHint which, const QSizeF& constraint) const;
    // Places the text item right of the icon inside the layout's margins.
    void UpdateEditorGeometry();
    // Sizes a label with an icon to its text in whole pixels.
    void FitToText();

private:
    ZDataSelectorGraphicsItem& m_label;
};
