/*
 * Keeps the row arithmetic shared by the fixed-value previews and turns changes into events for
 * the rows they show. The shown count is cached, so code that alters the leading count, the fixed
 * count or the fixed entry must call UpdateShownCount() before it raises a change. Upstream
 * changes enter through RaiseDataChanged, which passes on those that touch leading rows or carry
 * an owner or reset mark.
 */
#include "DataAdapters/ZPreviewDataFixedAdapterBase.h"

#include <algorithm>

using ZData::DataError;

ZPreviewDataFixedAdapterBase::ZPreviewDataFixedAdapterBase(uint32_t rank, uint32_t leadingCount,
                                                           uint32_t fixedCount)
    : ZDataAdapter(rank), m_leading(leadingCount), m_fixedCount(fixedCount)
{
}

void ZPreviewDataFixedAdapterBase::UpdateShownCount()
{
    m_shown = IsFixedEmpty() ? m_leading : m_leading + m_fixedCount;
}

void ZPreviewDataFixedAdapterBase::SetLeadingCount(uint32_t leadingCount, bool quiet)
{
    if (leadingCount == m_leading)
        return;
    const uint32_t previous = m_leading;
    const uint32_t oldShown = m_shown;
    m_leading = leadingCount;
    UpdateShownCount();
    // Rows from the smaller leading count on show other values now, up to
    // the longer of the old and the new view.
    const uint32_t first = std::min(previous, m_leading);
    // With three fixed entries, moving P1 from 5 to 8 takes the shown count from 8 to 11, so rows
    // 5 to 10 are reported.
    const uint32_t end = std::max(oldShown, m_shown);
    if (!quiet && end > first && DataChanged.GetHandlerCount() > 0) {
        ZData::ZDataChangedEventArgs args(first, end - 1, ZData::DataChangeType::Modified);
        DataChanged.Raise(*this, args);
    }
}

void ZPreviewDataFixedAdapterBase::RaiseFixedChanged(uint32_t oldShown)
{
    if (DataChanged.GetHandlerCount() == 0)
        return;
    const uint32_t end = std::max(oldShown, m_shown);
    if (end <= m_leading)
        return; // no preview row was shown before or after
    // The range is cut to rows the upstream holds, unless it reports none. With P1 5 and 8 rows
    // shown, an upstream of 6 gives row 5 alone; an upstream of 4 gives last 3, below P1, and
    // nothing is raised.
    const uint32_t upstreamCount = ZDataAdapter::GetDataCount();
    const uint32_t last = upstreamCount > 0 ? std::min(upstreamCount - 1, end - 1) : end - 1;
    if (last < m_leading)
        return;
    ZData::ZDataChangedEventArgs args(m_leading, last, ZData::DataChangeType::Modified);
    DataChanged.Raise(*this, args);
}

void ZPreviewDataFixedAdapterBase::DescribeCounts(ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = GetAdapterType();
    descriptor.rank = int(GetRank());
    descriptor.parameter1 = m_leading;
    descriptor.parameter2 = m_fixedCount;
}

// Updates the count without raising DataChanged, unlike SetLeadingCount() when it is not quiet.
void ZPreviewDataFixedAdapterBase::SetParameter1(QVariant value)
{
    const uint32_t leading = value.toUInt();
    if (leading == m_leading)
        return;
    m_leading = leading;
    UpdateShownCount();
}

void ZPreviewDataFixedAdapterBase::SetParameter2(QVariant value)
{
    m_fixedCount = value.toUInt();
    UpdateShownCount();
}

void ZPreviewDataFixedAdapterBase::SetUpstreamAdapter(ZDataAdapter* adapter)
{
    ZDataAdapter::SetUpstreamAdapter(adapter);
    if (adapter)
        UpdateShownCount();
}

void ZPreviewDataFixedAdapterBase::RaiseDataChanged(ZData::IDataRead&, ZData::ZDataChangedEventArgs& args)
{
    const uint32_t oldShown = m_shown;
    UpdateShownCount();
    if (DataChanged.GetHandlerCount() == 0)
        return;
    // A reset reaches the input whatever it covers: the input's owner drops
    // this preview then.
    const bool passes = args.GetOwnerFlag() || args.HasResetMark();
    // Rows from P1 on show the fixed entry, so an upstream change there alters nothing visible.
    // With P1 5, a plain change starting at 4 goes on and one starting at 5 stops here.
    if (args.GetFirstIndex() >= m_leading && !passes)
        return;
    // A marked change is stretched to the last shown row. With nothing shown it keeps its own last
    // index, since m_shown - 1 would wrap to 0xFFFFFFFF.
    const bool ownRange = (m_shown == oldShown && !passes) || m_shown == 0;
    const uint32_t last = ownRange ? args.GetLastIndex() : m_shown - 1;
    ZData::ZDataChangedEventArgs relayed = args.Relayed(args.GetFirstIndex(), last, args.GetChangeType());
    DataChanged.Raise(*this, relayed);
}

DataError ZPreviewDataFixedAdapterBase::GetIndependentAtIndex(uint32_t, ZDataValue&) const
{
    return DataError::InvalidOperation;
}

DataError ZPreviewDataFixedAdapterBase::GetIndependentAtIndices(uint32_t, uint32_t&,
                                                                QVector<ZDataValue>&) const
{
    return DataError::InvalidOperation;
}
