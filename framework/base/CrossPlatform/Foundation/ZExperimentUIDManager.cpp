/*
 * One instance, created on first use, hands out random QUuid identities; it keeps no state, so
 * Save and Load are empty.
 */
#include "Foundation/ZExperimentUIDManager.h"

ZExperimentUIDManager& ZExperimentUIDManager::Instance()
{
    static ZExperimentUIDManager instance;
    return instance;
}

QUuid ZExperimentUIDManager::CreateUID() const
{
    return QUuid::createUuid();
}

void ZExperimentUIDManager::Save(QDomElement&) {}

void ZExperimentUIDManager::Load(const QDomElement&) {}
