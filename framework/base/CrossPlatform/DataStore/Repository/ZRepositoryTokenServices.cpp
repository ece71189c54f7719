#include "DataStore/Repository/ZRepositoryTokenServices.h"

#include "DataStore/Repository/ZDataRepository.h"

#include <QReadLocker>

bool ZRepositoryTokenServices::CompareTokens(const ZDataToken& a, const ZDataToken& b, unsigned flags) const
{
    QReadLocker locker(&m_repository.m_sourcesLock);
    return m_repository.CompareTokens(a, b, static_cast<int>(flags));
}

ZDataToken ZRepositoryTokenServices::MakeToken(const QUuid& euid, const QUuid& dataSetId) const
{
    QReadLocker locker(&m_repository.m_sourcesLock);
    return m_repository.MakeToken(euid, dataSetId);
}

ZDataToken ZRepositoryTokenServices::GetMasterTimeToken() const
{
    QReadLocker locker(&m_repository.m_sourcesLock);
    return m_repository.GetMasterTimeToken();
}

ZDataToken ZRepositoryTokenServices::GetIndexToken() const
{
    QReadLocker locker(&m_repository.m_sourcesLock);
    return m_repository.GetIndexToken();
}
