#pragma once

#include "ExperimentControl/ZSensorSettings.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <map>
#include <memory>
#include <vector>

namespace ExperimentControls {

// The sensor settings of one experiment settings set, keyed by the id of
// their sensor, in QUuid order; it owns them. GUI thread.
class SensorSettingsCollection
{
public:
    SensorSettingsCollection() = default;
    SensorSettingsCollection(const SensorSettingsCollection&) = delete;
    SensorSettingsCollection& operator=(const SensorSettingsCollection&) = delete;
    ~SensorSettingsCollection();

    ZSensorSettings* Find(const QUuid& sensorId) const;
    bool Contains(const QUuid& sensorId) const { return m_entries.count(sensorId) != 0; }
    // Stores the entry under its sensor's id; the entry it replaces, if any,
    // comes back.
    std::unique_ptr<ZSensorSettings> Insert(std::unique_ptr<ZSensorSettings> entry);
    // Takes the entry out; null when there is none.
    std::unique_ptr<ZSensorSettings> Take(const QUuid& sensorId);
    // The entries in key order.
    std::vector<ZSensorSettings*> GetEntries() const;
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    // Each entry's text and a line end, in key order.
    QString ToString() const;
    void DeleteAllEntries();

private:
    std::map<QUuid, std::unique_ptr<ZSensorSettings>> m_entries;
};

} // namespace ExperimentControls
