/*
 * Keeps names in the order first added, checking for duplicates by linear search.
 */
#include "DataStore/Values/SensorNameRegistry.h"

SensorNameRegistry& SensorNameRegistry::Instance()
{
    static SensorNameRegistry registry;
    return registry;
}

void SensorNameRegistry::Add(const QString& name)
{
    if (!m_names.contains(name))
        m_names.append(name);
}
