/*
 * Feeds a curve fit with the points of a two-input bundle. Rows come through the bundle's
 * interface, while errors, date offsets and selections need the concrete ZDataBundle, which the
 * constructor finds once by a cast. When that cast gives null, rows can still be read, errors and
 * offsets answer 0.0 and there are no selections.
 */
#include "DataBundles/ZCurveFitBundleSource.h"

#include "DataBundles/IDataBundle2D.h"
#include "DataBundles/ZDataBundle.h"
#include "DataBundles/ZDataInput.h"
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSetKey.h"

#include <cmath>
#include <vector>

namespace {

// The selections of the input in the bundle's scope, oldest first.
std::vector<ZSelection> SelectionsOf(const ZDataBundle* bundle, int index)
{
    ZDataInput* input = bundle ? bundle->GetDataInput(index) : nullptr;
    if (!input)
        return {};
    return ZSelectionManager::Instance().CopySelections(bundle->GetSelectionScope(),
                                                        ZSelectionSetKey(input->GetToken()));
}

} // namespace

ZCurveFitBundleSource::ZCurveFitBundleSource(ZData::IDataBundle2D& bundle)
    : m_bundle(bundle), m_detail(dynamic_cast<ZDataBundle*>(&bundle))
{
}

int ZCurveFitBundleSource::GetAlignedCount() const
{
    return m_bundle.GetPointCount();
}

ZData::DataError ZCurveFitBundleSource::ReadPointRange(int start, int& count, QVector<ZDataValue>& x,
                                                       QVector<ZDataValue>& y) const
{
    // Negative values are refused before the casts to unsigned, where -1 would turn into
    // 4294967295.
    if (start < 0 || count < 0)
        return ZData::DataError::InvalidIndex;
    uint32_t n = uint32_t(count);
    const ZData::DataError error = m_bundle.ReadPointRange(uint32_t(start), n, x, y);
    count = int(n);
    return error;
}

double ZCurveFitBundleSource::GetYErrorAt(int index) const
{
    ZDataInput* input = m_detail ? m_detail->GetDataInput(1) : nullptr;
    if (!input || index < 0)
        return 0.0;
    // Input 1 is Y. A NaN or infinite error becomes 0.0, the same answer as for a missing input.
    const double error = input->GetErrorAt(uint32_t(index), 0);
    return std::isfinite(error) ? error : 0.0;
}

bool ZCurveFitBundleSource::IsInputTimeWithDate(int axis) const
{
    return m_detail && m_detail->IsInputTimeWithDate(axis);
}

double ZCurveFitBundleSource::GetInputDateOffset(int axis) const
{
    return m_detail ? m_detail->GetInputDateOffset(axis) : 0.0;
}

bool ZCurveFitBundleSource::SelectionRestrictsFit() const
{
    if (!m_detail || m_detail->GetInputCount() < 2)
        return false;
    const std::vector<ZSelection> xs = SelectionsOf(m_detail, 0);
    const std::vector<ZSelection> ys = SelectionsOf(m_detail, 1);
    if (xs.empty() && ys.empty())
        return false;
    // Later selections of a column are not looked at; a column without one is stood in for by an
    // empty selection.
    const ZSelection x = xs.empty() ? ZSelection() : xs.front();
    const ZSelection y = ys.empty() ? ZSelection() : ys.front();
    if (x.IsEmpty() && y.IsEmpty())
        return false;
    // Y decides alone: an active selection on X with an inactive one on Y leaves the fit
    // unrestricted.
    return y.IsActive();
}

bool ZCurveFitBundleSource::HasSelections() const
{
    return !SelectionsOf(m_detail, 0).empty() || !SelectionsOf(m_detail, 1).empty();
}
