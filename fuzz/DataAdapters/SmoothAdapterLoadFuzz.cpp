// Reads arbitrary document text as a smoothing adapter's element, on the root
// element and on every child of it. Checks: no crash or leak; the loaded
// length is odd, at least 3 and within the filter's maximum, its half width
// half of it; a save of what was loaded loads again with the same rank and
// length; and the adapter is usable: over a straight line (which a filter of
// order 4 keeps as it is) every single read and a block read from each of a
// few starts give the line back, and agree with one another.
#include "DataAdapters/ZSmoothAdapter.h"
#include "Foundation/Numerics/ZSmoothingFilter.h"
#include "fakes/FakeVectorColumnAdapter.h"
#include "support/XmlMutator.h"
#include "support/XmlElements.h"

#include <QDomDocument>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void CheckLength(const ZSmoothAdapter& adapter)
{
    const uint32_t length = adapter.GetLength();
    if (length < 3 || length % 2 == 0 || length > uint32_t(ZSmoothingFilter::GetMaximumLength()))
        std::abort();
    if (adapter.GetHalfWidth() != length / 2)
        std::abort();
}

bool OnLine(const ZDataValue& value, uint32_t index)
{
    if (value.GetState() != ZDataValue::Real)
        return false;
    const double expected = double(index);
    return std::fabs(value.GetRawValue() - expected) <= 1e-6 * std::max(1.0, expected);
}

// Reads the line 0, 1, 2, ... of count values through the adapter.
void ReadLine(ZSmoothAdapter& adapter, uint32_t count)
{
    FakeVectorColumnAdapter source;
    source.Fill(int(count), 1.0);
    adapter.SetUpstreamAdapter(&source);
    for (uint32_t i = 0; i < count; ++i) {
        ZDataValue value;
        if (adapter.GetDataAtIndex(i, value) != ZData::DataError::NoError || !OnLine(value, i))
            std::abort();
    }
    const uint32_t step = std::max(1u, count / 5);
    for (uint32_t first = 0; first < count; first += step) {
        QVector<ZDataValue> block;
        uint32_t read = count;
        if (adapter.GetDataAtIndices(first, read, block) != ZData::DataError::NoError)
            std::abort();
        if (read != count - first || uint32_t(block.size()) != read)
            std::abort();
        for (uint32_t k = 0; k < read; ++k)
            if (!OnLine(block[int(k)], first + k))
                std::abort();
    }
    ZDataValue last;
    if (adapter.GetLastData(last) != ZData::DataError::NoError || !OnLine(last, count - 1))
        std::abort();
    adapter.DetachUpstream();
}

void ReadAdapter(const QDomElement& element)
{
    ZSmoothAdapter adapter(0);
    adapter.Load(element);
    CheckLength(adapter);

    QDomDocument document;
    QDomElement saved = document.createElement(QStringLiteral("DataAdapter"));
    document.appendChild(saved);
    adapter.Save(saved);
    ZSmoothAdapter again(7, 3);
    again.Load(saved);
    if (again.GetRank() != adapter.GetRank() || again.GetLength() != adapter.GetLength())
        std::abort();

    // Shorter than the window, and (for the shorter windows) long enough for
    // inner windows read a tile at a time.
    const uint32_t length = adapter.GetLength();
    ReadLine(adapter, 4);
    ReadLine(adapter, std::min<uint32_t>(length + 2, 300));
    if (length < 150)
        ReadLine(adapter, 2 * length + 67);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::ForRootAndItsChildren(data, size, [](const QDomElement& element) { ReadAdapter(element); });
    return 0;
}
