// The measurement label's words: composed text, names by convention,
// renaming and eliding.

#include "Plot/ZDataSelectorGraphicsItemText.h"

#include "Plot/ZDataSelectorGraphicsItemLayout.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Foundation/Numbers/NameUnitLabels.h"
#include "Plot/IDataSelectorBundle.h"

#include <QFontMetricsF>

#include <algorithm>

ZDataSelectorGraphicsItemText::ZDataSelectorGraphicsItemText(ZDataSelectorGraphicsItem& owner)
    : m_label(owner)
{
}

QString ZDataSelectorGraphicsItemText::Compose(ZData::IDataSource* source, bool withUnit,
                                               bool forceUnit) const
{
    const ZDataSelectorGraphicsItem& label = m_label;
    IDataSelectorBundle* reader = label.Reader();
    // The reader is needed as well as the source, because the names and units below are asked of
    // it by channel, not of the source.
    if (!source || !reader)
        return label.m_customText;
    const int convention = label.m_namingConvention;
    const int channel = label.m_channel;
    // With the CustomText convention even a run label skips this branch and is composed like a
    // measurement.
    if (label.m_runSelectionEnabled && convention != IDataSelector::CustomText) {
        // A run's label names the run its channel shows, never the column:
        // before any run it stays empty.
        ZData::IDataInfo* dataSet = label.m_showDataSetName && label.ChannelHasDataSetSource()
                                        ? reader->GetDataSet(channel)
                                        : nullptr;
        return dataSet ? dataSet->GetName() : QString();
    }
    // Bit 4 is set in each case, and the label's options add the others. With the ID name and the
    // symbol both on, a short name is asked for with 4 + 1 + 8 = 13, a generic name with 12, since
    // it never takes bit 1.
    int flags = 4;
    if (label.m_showChannelIDName && convention != IDataSelector::GenericName)
        flags |= 1;
    if (label.m_showMeasurementSymbol)
        flags |= 8;
    QString name = convention == IDataSelector::CustomText
                       ? reader->GetInputNameWithText(channel, label.m_customText, flags)
                       : reader->GetInputName(channel, convention, flags);
    // For a special unit the custom text replaces the generic name just read. The unit can still
    // be appended afterwards, so this must come before the join.
    if (convention == IDataSelector::GenericName &&
        ZUnitRegistry::IsSpecialUnit(ZDataSelectorGraphicsItem::CurrentUnit(source)))
        name = label.m_customText;
    if (!withUnit)
        return name;
    const QString unit = reader->GetInputUnitText(channel, flags);
    // A source of generic type 2 without a unit text returns its bare name even if forceUnit is
    // set. For other types the empty unit goes on to JoinNameAndUnit.
    if (source->GetGenericType() == 2 && unit.isEmpty())
        return name;
    // A symbol stays on one line with its unit even when the label wraps.
    const bool multiLine = label.m_wrapText && convention != IDataSelector::SymbolName;
    return JoinNameAndUnit(name, unit, multiLine, forceUnit);
}

QString ZDataSelectorGraphicsItemText::NameByConvention(ZData::IDataSource* source, int convention) const
{
    // Unlike Compose, a missing source gives an empty string here, not the custom text. The name
    // comes straight from the source, without a reader, flags or unit.
    if (!source)
        return QString();
    switch (convention) {
    case IDataSelector::GenericName:
        return ZUnitRegistry::IsSpecialUnit(ZDataSelectorGraphicsItem::CurrentUnit(source))
                   ? m_label.m_customText
                   : source->GetGenericTypeName();
    case IDataSelector::ShortName:
        return source->GetShortName();
    case IDataSelector::LongName:
        return source->GetLongName();
    case IDataSelector::SymbolName:
        return source->GetSymbolName();
    case IDataSelector::MeasurementName:
        return source->GetMeasurementName();
    default:
        return m_label.m_customText;
    }
}

void ZDataSelectorGraphicsItemText::Rename(ZData::IDataSource* source, const QString& text)
{
    // Without a source nothing is renamed, not even the label's own custom text in the default
    // case.
    if (!source)
        return;
    switch (m_label.m_namingConvention) {
    case IDataSelector::GenericName:
        return;
    case IDataSelector::ShortName:
        source->SetShortName(text);
        return;
    case IDataSelector::LongName:
        source->SetLongName(text);
        return;
    case IDataSelector::SymbolName:
        source->SetSymbolName(text);
        return;
    default:
        m_label.m_customText = text;
    }
}

QString ZDataSelectorGraphicsItemText::Shown() const
{
    const QString text = m_label.GetLabelText();
    // A wrapping label gets its full text, as it can use further lines instead of cutting.
    if (!m_label.m_elideText || m_label.m_wrapText)
        return text;
    // The text is drawn inside the editor's rectangle less the inset on both
    // sides: that is its room, not the whole label.
    const qreal room =
        std::max<qreal>(0.0, m_label.m_editorRect.width() - 2 * ZDataSelectorGraphicsItemLayout::kTextInset);
    return ElideKeepingEnd(text, QFontMetricsF(m_label.font()), room);
}

QString ZDataSelectorGraphicsItemText::ElideKeepingEnd(const QString& text, const QFontMetricsF& metrics,
                                                       qreal width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // The cut is made before the last " - ", or failing that before the last space. "Engine Speed
    // - Run 3" splits at 12 into "Engine Speed" and " - Run 3", and only the first part is
    // shortened. A separator at the very start would leave no head, so it counts as not found.
    int split = text.lastIndexOf(QLatin1String(" - "));
    if (split <= 0)
        split = text.lastIndexOf(QLatin1Char(' '));
    if (split > 0) {
        const QString head = text.left(split);
        const QString tail = text.mid(split);
        const QString ellipsis(QChar(0x2026));
        // The end is kept whole only if it fits together with an ellipsis. Otherwise no later
        // split is tried and the whole text is cut from the left at the bottom.
        if (metrics.horizontalAdvance(ellipsis + tail) <= width) {
            // The pieces are measured apart; a pixel less each turn keeps the
            // joined text inside the width whatever the shaping does.
            for (qreal room = width - metrics.horizontalAdvance(tail); room >= 0; room -= 1) {
                QString shown = metrics.elidedText(head, Qt::ElideRight, room);
                // When no room is left for any of the head, the ellipsis still shows that
                // something was cut.
                if (shown.isEmpty())
                    shown = ellipsis;
                shown += tail;
                if (metrics.horizontalAdvance(shown) <= width)
                    return shown;
            }
            // This pair was measured before the loop and is known to fit, so it is the answer when
            // no shortened head did.
            return ellipsis + tail;
        }
    }
    // Cutting on the left drops the start, so as much of the end as possible remains readable.
    return metrics.elidedText(text, Qt::ElideLeft, width);
}
