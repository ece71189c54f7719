/*
 * Answers token questions by passing each one on to m_repository and keeps no result here; the
 * comparison flags are cast from unsigned to the int that the repository's call is given.
 */
#include "DataStore/ZRepositoryTokenServices.h"

#include "DataStore/ZDataRepository.h"

bool ZRepositoryTokenServices::CompareTokens(const ZDataToken& a, const ZDataToken& b, unsigned flags) const
{
    return m_repository.CompareTokens(a, b, static_cast<int>(flags));
}

ZDataToken ZRepositoryTokenServices::MakeToken(const QUuid& euid, const QUuid& dataSetId) const
{
    return m_repository.MakeToken(euid, dataSetId);
}

ZDataToken ZRepositoryTokenServices::GetMasterTimeToken() const
{
    return m_repository.GetMasterTimeToken();
}

ZDataToken ZRepositoryTokenServices::GetIndexToken() const
{
    return m_repository.GetIndexToken();
}
