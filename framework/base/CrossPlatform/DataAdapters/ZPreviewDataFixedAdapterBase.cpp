#include "DataAdapters/ZPreviewDataFixedAdapterBase.h"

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
    m_leading = leadingCount;
    UpdateShownCount();
    if (!quiet && DataChanged.GetHandlerCount() > 0) {
        ZData::ZDataChangedEventArgs args(previous, m_shown - 1, ZData::DataChangeType::Modified);
        DataChanged.Raise(*this, args);
    }
}

void ZPreviewDataFixedAdapterBase::RaiseFixedChanged(uint32_t oldShown)
{
    if (DataChanged.GetHandlerCount() == 0)
        return;
    const uint32_t upstreamLast = ZDataAdapter::GetDataCount() - 1;
    const uint32_t last = std::min(upstreamLast, std::max(oldShown, m_shown) - 1);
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
    if (args.GetFirstIndex() >= m_leading && !passes)
        return;
    const uint32_t last = (m_shown == oldShown && !passes) ? args.GetLastIndex() : m_shown - 1;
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
