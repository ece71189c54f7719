/*
 * Keeps one record for a pair of source and data set, with a count of the bindings that follow it
 * and a handler on the data set's name event. The first Follow hooks the event, further calls only
 * move the count, and the Release that brings it to zero unhooks it, so the two must be called in
 * pairs. A rename is handed on once, however many bindings share the record.
 */
#include "Calculator/Expressions/ZCalcDataSetNameWatch.h"

#include "DataStore/DataSet/IDataInfo.h"

#include <utility>

ZCalcDataSetNameWatch::ZCalcDataSetNameWatch(Finder find, Renamed renamed)
    : m_find(std::move(find)), m_renamed(std::move(renamed))
{
}

void ZCalcDataSetNameWatch::Follow(const QUuid& source, const QUuid& dataSet)
{
    for (Followed& record : m_followed) {
        if (record.source == source && record.dataSet == dataSet) {
            ++record.count;
            return;
        }
    }
    // A data set not found leaves no record, so GetCount stays 0 for it.
    ZData::IDataInfo* info = m_find ? m_find(source, dataSet) : nullptr;
    if (!info)
        return;
    m_followed.push_back({source, dataSet, 1, info});
    info->NameChanged.AddHandler(MakeDelegate(this, &ZCalcDataSetNameWatch::OnNameChanged));
}

void ZCalcDataSetNameWatch::Release(const QUuid& source, const QUuid& dataSet)
{
    for (auto it = m_followed.begin(); it != m_followed.end(); ++it) {
        if (it->source != source || it->dataSet != dataSet)
            continue;
        if (--it->count > 0)
            return;
        // The data set may be gone already; then its event went with it.
        ZData::IDataInfo* info = m_find ? m_find(source, dataSet) : nullptr;
        // The finder may return another object under the same IDs by now; the handler sits on the
        // recorded one.
        if (info && info == it->info)
            info->NameChanged.RemoveHandler(MakeDelegate(this, &ZCalcDataSetNameWatch::OnNameChanged));
        m_followed.erase(it);
        return;
    }
}

int ZCalcDataSetNameWatch::GetCount(const QUuid& source, const QUuid& dataSet) const
{
    for (const Followed& record : m_followed) {
        if (record.source == source && record.dataSet == dataSet)
            return record.count;
    }
    return 0;
}

void ZCalcDataSetNameWatch::ReleaseAll()
{
    for (const Followed& record : m_followed) {
        if (record.info)
            record.info->NameChanged.RemoveHandler(MakeDelegate(this, &ZCalcDataSetNameWatch::OnNameChanged));
    }
    m_followed.clear();
}

void ZCalcDataSetNameWatch::OnNameChanged(ZData::IDataInfo& dataSet, ZData::ZDataSetNameChangedEventArgs&)
{
    const QUuid id = dataSet.GetDataSetID();
    // The first match ends the search, so one event gives at most one call.
    for (const Followed& record : m_followed) {
        if (record.info == &dataSet || record.dataSet == id) {
            if (!record.source.isNull() && m_renamed)
                m_renamed(record.source, id);
            return;
        }
    }
}
