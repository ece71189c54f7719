#pragma once

#include "DataStore/Selections/ISelectionTokenServices.h"

class ZRepositorySourceList;
class ZRepositoryTokens;

// The repository's token operations as the selections reach them: installed
// while the repository is started, so that selections compare columns with
// the repository's rules (independent columns by their kind). Called on the
// GUI thread and on the selection thread: it reads the source list under the
// list's lock.
class ZRepositoryTokenServices : public ZData::ISelectionTokenServices
{
public:
    ZRepositoryTokenServices(const ZRepositorySourceList& sources, const ZRepositoryTokens& tokens)
        : m_sources(sources), m_tokens(tokens)
    {
    }

    bool CompareTokens(const ZDataToken& a, const ZDataToken& b, unsigned flags) const override;
    ZDataToken MakeToken(const QUuid& euid, const QUuid& dataSetId) const override;
    ZDataToken GetMasterTimeToken() const override;
    ZDataToken GetIndexToken() const override;

private:
    const ZRepositorySourceList& m_sources;
    const ZRepositoryTokens& m_tokens;
};
