#pragma once

#include "Plot/ZDataSelectorGraphicsItem.h"

// The words of a measurement label: the text it composes for its channel
// (the run's name, or the measurement's name by the naming convention with
// or without its unit), the name of a source by a convention and renaming a
// source by the label's convention, and cutting a text to the room it has
// so that its end stays readable. GUI thread only.
class ZDataSelectorGraphicsItemText
{
public:
    explicit ZDataSelectorGraphicsItemText(ZDataSelectorGraphicsItem& owner);
    ZDataSelectorGraphicsItemText(const ZDataSelectorGraphicsItemText&) = delete;
    ZDataSelectorGraphicsItemText& operator=(const ZDataSelectorGraphicsItemText&) = delete;

    // The custom text without a source or a reader.
    QString Compose(ZData::IDataSource* source, bool withUnit, bool forceUnit) const;
    QString NameByConvention(ZData::IDataSource* source, int convention) const;
    // A generic name is not the source's to change; a custom text is the label's.
    void Rename(ZData::IDataSource* source, const QString& text);
    // The label's text, elided to the text item's room less the insets when
    // the label elides and does not wrap.
    QString Shown() const;
    // See ZDataSelectorGraphicsItem::ElideKeepingEnd.
    static QString ElideKeepingEnd(const QString& text, const QFontMetricsF& metrics, qreal width);

private:
    ZDataSelectorGraphicsItem& m_label;
};
