#pragma once

#include <QString>
#include <QStringList>

// The process-wide list of the names of sensors in use, without duplicates;
// names are only ever added. GUI thread only.
class SensorNameRegistry
{
public:
    SensorNameRegistry(const SensorNameRegistry&) = delete;
    SensorNameRegistry& operator=(const SensorNameRegistry&) = delete;

    // Created on first use, lives until the process ends.
    static SensorNameRegistry& Instance();

    // Exact, case-sensitive comparison.
    bool Contains(const QString& name) const { return m_names.contains(name); }
    // Appends the name unless it is already listed.
    void Add(const QString& name);

private:
    SensorNameRegistry() = default;
    QStringList m_names;
};
