#pragma once

#include "DataStore/Values/ZDataToken.h"

#include <QUuid>

namespace ZData {

// The token operations of the data repository that the selections need:
// comparison of two column tokens by flags, the token of a source for a data
// set, and the tokens of the master time and index measurements. The data
// repository implements it and installs itself with ZSelectionTokenServices.
// Called on the thread that owns the document and on the selection thread.
class ISelectionTokenServices
{
public:
    // Flags of CompareTokens.
    static constexpr unsigned SameSourceOrIndependentKind = 0x10;
    static constexpr unsigned SameDataSet = 0x20;
    static constexpr unsigned SameUnit = 0x40;

    virtual ~ISelectionTokenServices() = default;

    virtual bool CompareTokens(const ZDataToken& a, const ZDataToken& b, unsigned flags) const = 0;
    virtual ZDataToken MakeToken(const QUuid& euid, const QUuid& dataSetId) const = 0;
    virtual ZDataToken GetMasterTimeToken() const = 0;
    virtual ZDataToken GetIndexToken() const = 0;
};

} // namespace ZData
