/*
 * Forwards the selections' token requests to ZRepositoryTokens, which takes no lock itself, while
 * holding the source list's read lock. The lock lasts until the result is built, so the GUI thread
 * cannot change the list during a lookup.
 */
#include "DataStore/Repository/ZRepositoryTokenServices.h"

#include "DataStore/Repository/ZRepositorySourceList.h"
#include "DataStore/Repository/ZRepositoryTokens.h"

#include <QReadLocker>

bool ZRepositoryTokenServices::CompareTokens(const ZDataToken& a, const ZDataToken& b, unsigned flags) const
{
    QReadLocker locker(&m_sources.GetLock());
    return m_tokens.CompareTokens(a, b, static_cast<int>(flags));
}

ZDataToken ZRepositoryTokenServices::MakeToken(const QUuid& euid, const QUuid& dataSetId) const
{
    QReadLocker locker(&m_sources.GetLock());
    return m_tokens.MakeToken(euid, dataSetId);
}

ZDataToken ZRepositoryTokenServices::GetMasterTimeToken() const
{
    QReadLocker locker(&m_sources.GetLock());
    return m_tokens.MakeDataToken(1);
}

ZDataToken ZRepositoryTokenServices::GetIndexToken() const
{
    QReadLocker locker(&m_sources.GetLock());
    // MakeDataToken numbers the index column 3, unlike the BuiltIn enum.
    return m_tokens.MakeDataToken(3);
}
