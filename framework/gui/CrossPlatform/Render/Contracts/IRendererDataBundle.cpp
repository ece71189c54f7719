/*
 * Supplies the answers of a renderer bundle that leaves the optional operations alone: no points,
 * no selections, zero errors, a default token, and setters that do nothing. Reading is layered so
 * that overriding one level is enough: the default ReadSplitPoints goes through ReadPoints, which
 * goes through ReadPoint. The default ReadPoints is bounded by GetPointCount, so a bundle that
 * overrides ReadPoint must report its count as well, or the list reads return nothing.
 */
#include "Render/Contracts/IRendererDataBundle.h"

#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

#include <algorithm>
#include <cstdint>

bool IRendererDataBundle::ReadPoint(uint32_t, ZDataValue& independent, ZDataValue& dependent) const
{
    // Both outputs are cleared so that a caller reusing its variables does not keep the values of
    // an earlier point.
    independent.Clear();
    dependent.Clear();
    return false;
}

uint32_t IRendererDataBundle::ReadPoints(uint32_t start, uint32_t count, QVector<ZDataValue>& independent,
                                         QVector<ZDataValue>& dependent) const
{
    // Point by point through ReadPoint, so a bundle that only overrides
    // ReadPoint still draws; the first index that fails ends the read.
    independent.clear();
    dependent.clear();
    const uint32_t total = GetPointCount();
    if (start >= total)
        return 0;
    const uint32_t available = total - start;
    // Compares with the points left rather than adding start and count, a sum that could wrap
    // around in 32 bits. With 100 points, start 90 and count 50, available is 10 and n becomes 10.
    const uint32_t n = count < available ? count : available;
    independent.reserve(int(n));
    dependent.reserve(int(n));
    for (uint32_t i = 0; i < n; ++i) {
        ZDataValue x;
        ZDataValue y;
        // A pair is appended only after its read succeeded, so both lists keep the same length.
        if (!ReadPoint(start + i, x, y))
            break;
        independent.append(x);
        dependent.append(y);
    }
    return uint32_t(independent.size());
}

uint32_t IRendererDataBundle::ReadSplitPoints(uint32_t start, uint32_t count, double* xs, uint32_t* xFlags,
                                              double* ys, uint32_t* yFlags) const
{
    QVector<ZDataValue> independent;
    QVector<ZDataValue> dependent;
    ReadPoints(start, count, independent, dependent);
    // An override of ReadPoints decides its own list lengths, so the copy stops at the shorter
    // list and at count, the room the caller's arrays have. The cap at INT32_MAX keeps a large
    // count from turning negative as an int.
    const int n = std::min({independent.size(), dependent.size(), int(std::min<uint32_t>(count, INT32_MAX))});
    for (int i = 0; i < n; ++i) {
        xs[i] = independent[i].GetRawValue();
        xFlags[i] = independent[i].GetFlags();
        ys[i] = dependent[i].GetRawValue();
        yFlags[i] = dependent[i].GetFlags();
    }
    return uint32_t(n);
}

double IRendererDataBundle::GetUncertainty(int, uint32_t, int) const
{
    return 0.0;
}

bool IRendererDataBundle::HasSelections(int) const
{
    return false;
}

bool IRendererDataBundle::GetShowUncertainty(int) const
{
    return false;
}

void IRendererDataBundle::SetShowUncertainty(int, bool) {}

double IRendererDataBundle::GetErrorValue(int, int) const
{
    return 0.0;
}

int IRendererDataBundle::GetErrorMode(int) const
{
    return 0;
}

void IRendererDataBundle::SetErrorValue(int, int, double) {}

void IRendererDataBundle::SetErrorMode(int, int) {}

ZDataToken IRendererDataBundle::GetErrorToken(int, int) const
{
    return ZDataToken::DefaultToken();
}

void IRendererDataBundle::SetErrorToken(int, int, const ZDataToken&) {}

int IRendererDataBundle::GetDefaultErrorMode(int) const
{
    return 0;
}

void IRendererDataBundle::ResetErrorOptions(int) {}

void IRendererDataBundle::SetInputUnit(int, int) {}

ZNumberFormatter IRendererDataBundle::GetInputNumberFormatter(int) const
{
    return ZNumberFormatter();
}

void IRendererDataBundle::SaveBundle(QDomElement&) const {}

void IRendererDataBundle::LoadBundle(const QDomElement&) {}

bool IRendererDataBundle::GetInputDataSymbol(int, ZDataSymbol&) const
{
    return false;
}

double IRendererDataBundle::GetInputOffset(int) const
{
    return 0.0;
}

bool IRendererDataBundle::GetSelectionRange(int, double&, double&) const
{
    return false;
}

void IRendererDataBundle::ApplyAdapterDescriptor(int, const ZDataAdapterDescriptor&) {}

bool IRendererDataBundle::GetAdapterDescriptor(int, int, ZDataAdapterDescriptor&) const
{
    return false;
}
