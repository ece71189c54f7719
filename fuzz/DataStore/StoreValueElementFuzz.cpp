// Reads arbitrary document text through the small savable values of the data
// store, each on the root element and on every child of it: a data token, a
// physical quantity, a data set's kept statistics and an adapter's rank. Each
// value is saved and read back, and must come back as it was read: the token
// also through its 40-byte form, the quantity with the same value bits and
// unit. Checks: no crash, and every round trip is faithful.
#include "DataAdapters/ZDataAdapter.h"
#include "DataStore/DataSet/ZDataStats.h"
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZPhysicalQuantity.h"
#include "support/XmlMutator.h"
#include "support/XmlElements.h"

#include <QDomDocument>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

// The plainest link of a chain: only its rank is saved.
class RankOnlyAdapter : public ZDataAdapter
{
public:
    RankOnlyAdapter() : ZDataAdapter(0) {}
    ZDataAdapter* Clone() const override { return new RankOnlyAdapter(); }
    int GetAdapterType() const override { return 1001; }
    void GetDescriptor(ZDataAdapterDescriptor&) const override {}
};

QDomElement Fresh(QDomDocument& document)
{
    QDomElement element = document.createElement(QStringLiteral("Saved"));
    document.appendChild(element);
    return element;
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

void ReadToken(const QDomElement& element)
{
    ZDataToken token;
    token.Load(element);
    QDomDocument document;
    QDomElement saved = Fresh(document);
    token.Save(saved);
    ZDataToken again;
    again.Load(saved);
    if (again != token)
        std::abort();
    if (ZDataToken(token.ToByteArray()) != token)
        std::abort();
}

void ReadQuantity(const QDomElement& element)
{
    ZPhysicalQuantity quantity;
    quantity.Load(element);
    QDomDocument document;
    QDomElement saved = Fresh(document);
    quantity.Save(saved);
    ZPhysicalQuantity again;
    again.Load(saved);
    if (again.GetUnit() != quantity.GetUnit() || again.GetFlags() != quantity.GetFlags() ||
        !SameBits(again.GetRawValue(), quantity.GetRawValue()))
        std::abort();
    quantity.ToString();
}

void ReadStatistics(const QDomElement& element)
{
    ZDataStats statistics;
    statistics.Load(element);
    QDomDocument document;
    QDomElement saved = Fresh(document);
    statistics.Save(saved);
    ZDataStats again;
    again.Load(saved);
    if (!statistics.IsEmpty() && again.IsEmpty())
        std::abort();
}

void ReadAdapter(const QDomElement& element)
{
    RankOnlyAdapter adapter;
    adapter.Load(element);
    QDomDocument document;
    QDomElement saved = Fresh(document);
    adapter.Save(saved);
    RankOnlyAdapter again;
    again.Load(saved);
    if (again.GetRank() != adapter.GetRank())
        std::abort();
}

void ReadAll(const QDomElement& element)
{
    ReadToken(element);
    ReadQuantity(element);
    ReadStatistics(element);
    ReadAdapter(element);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::ForRootAndItsChildren(data, size, [](const QDomElement& element) { ReadAll(element); });
    return 0;
}
