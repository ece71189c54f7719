#pragma once

#include "DataStore/Selections/ISelectionTokenServices.h"

class ZDataRepository;

// The repository's token operations as the selections reach them: installed
// while the repository is started, so that selections compare columns with
// the repository's rules (independent columns by their kind). Called on the
// GUI thread and on the selection thread: it reads the source list under the
// repository's source-list lock.
class ZRepositoryTokenServices : public ZData::ISelectionTokenServices
{
public:
    explicit ZRepositoryTokenServices(const ZDataRepository& repository) : m_repository(repository) {}

    bool CompareTokens(const ZDataToken& a, const ZDataToken& b, unsigned flags) const override;
    ZDataToken MakeToken(const QUuid& euid, const QUuid& dataSetId) const override;
    ZDataToken GetMasterTimeToken() const override;
    ZDataToken GetIndexToken() const override;

private:
    const ZDataRepository& m_repository;
};
