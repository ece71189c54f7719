/*
 * Hands out identities from the installed source function, or random ones from Qt when there is
 * none; Save and Load are empty because documents hold none of its state.
 */
#include "Foundation/Process/ZExperimentUIDManager.h"

ZExperimentUIDManager& ZExperimentUIDManager::Instance()
{
    static ZExperimentUIDManager instance;
    return instance;
}

QUuid ZExperimentUIDManager::CreateUID() const
{
    return m_source ? m_source() : QUuid::createUuid();
}

void ZExperimentUIDManager::SetSource(std::function<QUuid()> source)
{
    m_source = std::move(source);
}

void ZExperimentUIDManager::Save(QDomElement&) {}

void ZExperimentUIDManager::Load(const QDomElement&) {}
