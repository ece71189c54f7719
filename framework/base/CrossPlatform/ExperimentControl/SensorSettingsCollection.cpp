/*
 * Owns settings objects in a map and moves that ownership in and out through unique_ptr. Find and
 * GetEntries give out plain pointers that must not outlive the entry, whereas Insert and Take hand
 * a displaced or removed entry to the caller, who then decides how long it lives.
 */
#include "ExperimentControl/SensorSettingsCollection.h"

namespace ExperimentControls {

SensorSettingsCollection::~SensorSettingsCollection()
{
    DeleteAllEntries();
}

ZSensorSettings* SensorSettingsCollection::Find(const QUuid& sensorId) const
{
    const auto found = m_entries.find(sensorId);
    return found != m_entries.end() ? found->second.get() : nullptr;
}

std::unique_ptr<ZSensorSettings> SensorSettingsCollection::Insert(std::unique_ptr<ZSensorSettings> entry)
{
    if (!entry)
        return nullptr;
    // The lookup creates an empty slot for a new id, so replaced is null in that case. The id is
    // read before the entry is moved away.
    std::unique_ptr<ZSensorSettings>& slot = m_entries[entry->GetSensorId()];
    std::unique_ptr<ZSensorSettings> replaced = std::move(slot);
    slot = std::move(entry);
    return replaced;
}

std::unique_ptr<ZSensorSettings> SensorSettingsCollection::Take(const QUuid& sensorId)
{
    const auto found = m_entries.find(sensorId);
    if (found == m_entries.end())
        return nullptr;
    std::unique_ptr<ZSensorSettings> entry = std::move(found->second);
    m_entries.erase(found);
    return entry;
}

std::vector<ZSensorSettings*> SensorSettingsCollection::GetEntries() const
{
    std::vector<ZSensorSettings*> entries;
    entries.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        entries.push_back(entry.second.get());
    return entries;
}

QString SensorSettingsCollection::ToString() const
{
    QString text;
    for (const auto& entry : m_entries)
        text += entry.second->ToString() + QLatin1Char('\n');
    return text;
}

void SensorSettingsCollection::DeleteAllEntries()
{
    // Taken out first: an entry's destruction unlinks it from the others.
    std::map<QUuid, std::unique_ptr<ZSensorSettings>> entries;
    // After the swap the member map is already empty, so a lookup made while the entries are being
    // destroyed finds nothing.
    entries.swap(m_entries);
    entries.clear();
}

} // namespace ExperimentControls
