/*
 * Keeps a scale's range together with the divisions that cover it, all in one ZScaleState.
 * SetUnitRange checks and stores the ends, rebuilds the tick settings and lays the current
 * division size over the new range; ChooseMajorDivisionSize then searches for a fitting size. On a
 * plain number scale a size is a table multiplier times a power of ten, so exponent,
 * tickSettingsIndex and divisionSize have to change together. Date time mode hands these choices
 * to ZLinearScaleValuesDateTime. The layout divides by the division size, so a size must be finite
 * and above zero before a range is set.
 */
#include "Plot/ZLinearScaleValues.h"

#include "Plot/IScaleValueControllerOwner.h"
#include "Plot/ZLinearScaleValuesAlignment.h"
#include "Plot/ZLinearScaleValuesDateTime.h"
#include "Plot/ZLinearScaleValuesPersistence.h"

#include <QDebug>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// A guard for the division search, far beyond what any finite range needs
// (about 2,000 table steps span the whole double range).
constexpr int kStepBudget = 2500;

// Splits a value into a mantissa in [lower, upper] and a whole exponent in
// [-305, 306].
void SplitValue(double value, double upper, double lower, double& mantissa, double& exponent)
{
    double v = value;
    // Written as a negated test so that NaN is caught along with zero and negative values; all of
    // them become the smallest normal double.
    if (!(v >= DBL_MIN))
        v = DBL_MIN;
    if (v > DBL_MAX)
        v = DBL_MAX;
    double e = 0.0;
    // A value equal to upper is left alone: with bounds 1 and 10, 250 gives 2.5 and 2, while 10
    // stays 10 with exponent 0.
    while (v > upper) {
        if (e + 1.0 > 306.0) {
            v = 1.0;
            e = 306.0;
            break;
        }
        e += 1.0;
        v /= 10.0;
    }
    while (v < lower) {
        e -= 1.0;
        v *= 10.0;
        // Stopping here, and at 306 above, keeps the power of ten built from the exponent finite
        // and above zero.
        if (e <= -305.0) {
            v = 1.0;
            e = -305.0;
            break;
        }
    }
    mantissa = v;
    exponent = e;
}

// The farthest a range's ends may lie from 0.
constexpr double kLargestRangeEnd = 1e307;

double PowerOfTen(double exponent)
{
    return std::pow(10.0, exponent);
}

bool Finite(double value)
{
    return std::isfinite(value);
}

} // namespace

ZLinearScaleValues::ZLinearScaleValues()
{
    RebuildTickSettings();
}

double ZLinearScaleValues::Multiplier(int index) const
{
    if (m_tickSettings.isEmpty())
        return 1.0;
    // The clamp covers an index left over from a longer table.
    return m_tickSettings[std::clamp(index, 0, int(m_tickSettings.size()) - 1)].multiplier;
}

double ZLinearScaleValues::SizeAt(int index, double exponent) const
{
    // Exponent 2 with the 0.2 setting gives a size of 20.
    return PowerOfTen(exponent) * Multiplier(index);
}

double ZLinearScaleValues::TickSettingMinorCount() const
{
    if (m_tickSettings.isEmpty())
        return 1.0;
    const int index = std::clamp(m_state.tickSettingsIndex, 0, int(m_tickSettings.size()) - 1);
    return m_tickSettings[index].minorCount;
}

double ZLinearScaleValues::GetLastMajorDivisionValue() const
{
    return m_state.divisionSize * m_state.majorCount + m_state.firstMajorValue;
}

// Orders the ends and stores them with no other check, leaving divisions and data extents
// untouched. The caller must pass finite ends that already suit the divisions.
void ZLinearScaleValues::SetRangeDirectly(double minimum, double maximum)
{
    m_state.minimum = std::min(minimum, maximum);
    m_state.maximum = std::max(minimum, maximum);
    m_state.unitRange = m_state.maximum - m_state.minimum;
}

void ZLinearScaleValues::SetLastCommandedRange(double minimum, double maximum)
{
    m_state.lastCommandedMinimum = minimum;
    m_state.lastCommandedMaximum = maximum;
}

// The checks all come before the first write, so a refusal leaves the state as it was. On success
// the ends may come in either order, and the division size is kept until a caller chooses a new
// one.
bool ZLinearScaleValues::SetUnitRange(double a, double b)
{
    if (a == b || !Finite(a) || !Finite(b))
        return false;
    // Ends this far out leave no room for the divisions around them: the
    // first and last division values (and the next larger division sizes)
    // would overflow past the largest double.
    if (std::max(std::fabs(a), std::fabs(b)) > kLargestRangeEnd)
        return false;
    if (IsDateTimeMode() && (a < 0.0 || std::fabs(b - a) < 2.0))
        return false;

    m_state.minimum = std::min(a, b);
    m_state.maximum = std::max(a, b);
    m_state.unitRange = m_state.maximum - m_state.minimum;

    double m = std::max(std::fabs(a), std::fabs(b));
    // Counts the digits before the decimal point of the larger end, so that the smallest width
    // allowed grows with the values: for 12345 it is 5 digits and about 2.2e-11.
    int digits = 1;
    while (m >= 10.0 && digits < 308) {
        ++digits;
        m /= 10.0;
    }
    const double eps = PowerOfTen(digits) * 2.220446049250313e-16;
    // Ends closer than this can't be told apart reliably as doubles, so the range is widened
    // evenly on both sides.
    if (m_state.unitRange < eps) {
        m_state.minimum -= eps / 2.0;
        m_state.maximum += eps / 2.0;
        m_state.unitRange = m_state.maximum - m_state.minimum;
    }

    if (IsDateTimeMode()) {
        RecalculateTickSettingsForDateTime();
        ApplyDateTimeFirstDivision();
    } else {
        RebuildTickSettings();
        RecalculateDivisionLayout();
    }
    // Copied after any widening, so the extents match the stored range. Extents set earlier are
    // lost here.
    m_state.lastCommandedMinimum = m_state.minimum;
    m_state.lastCommandedMaximum = m_state.maximum;
    return true;
}

bool ZLinearScaleValues::ExtendToIncludeRange(double low, double high)
{
    bool changed = false;
    if (low < m_state.minimum)
        changed = SetUnitRange(low, m_state.maximum) || changed;
    // Uses the minimum as the first step left it: 0 to 10 taking in -5 to 20 goes through -5 to 10
    // to -5 to 20. Either step can be refused without undoing the other.
    if (high > m_state.maximum)
        changed = SetUnitRange(m_state.minimum, high) || changed;
    return changed;
}

void ZLinearScaleValues::ComputeMajorCountForSize()
{
    const double size = m_state.divisionSize;
    // Counts from the division at or below the minimum. For 3 to 17 and size 5 that is 0, and 4
    // divisions reach 20.
    const double f = std::floor(m_state.minimum / size);
    double count = std::ceil((m_state.maximum - f * size) / size);
    // Rounding in the quotient can leave the last division just short of the maximum; one more
    // covers it.
    if (m_state.maximum > f * size + count * size)
        count += 1.0;
    m_state.majorCount = count;
}

int ZLinearScaleValues::StepToLargerDivision()
{
    int index = m_state.tickSettingsIndex + 1;
    double exponent = m_state.exponent;
    // Past the last setting the table starts again one exponent step higher, so 0.5 times 10 is
    // followed by 0.1 times 100, giving sizes of 5 and then 10.
    if (index >= m_tickSettings.size()) {
        index = 0;
        exponent += m_exponentStep;
    }
    // The largest division a double holds is the last one.
    if (!Finite(SizeAt(index, exponent)))
        return m_state.tickSettingsIndex;
    m_state.exponent = exponent;
    m_state.tickSettingsIndex = index;
    m_state.divisionSize = SizeAt(index, m_state.exponent);
    ComputeMajorCountForSize();
    return index;
}

int ZLinearScaleValues::StepToSmallerDivision()
{
    int index = m_state.tickSettingsIndex;
    // Going below the first setting wraps to the last one at the next lower exponent: from 10 to
    // 5.
    if (index <= 0) {
        index = int(m_tickSettings.size());
        m_state.exponent -= m_exponentStep;
    }
    index -= 1;
    m_state.tickSettingsIndex = index;
    m_state.divisionSize = SizeAt(index, m_state.exponent);
    ComputeMajorCountForSize();
    return index;
}

bool ZLinearScaleValues::SelectLargerDivision()
{
    StepToLargerDivision();
    return ApplyTickSettingsIndex(m_state.tickSettingsIndex);
}

bool ZLinearScaleValues::SelectSmallerDivision()
{
    StepToSmallerDivision();
    return ApplyTickSettingsIndex(m_state.tickSettingsIndex);
}

// Makes size, major count, minor count and layout agree with the given setting. True means that
// the index differs from the stored one, or that date time mode made its own choice and ignored
// the index.
bool ZLinearScaleValues::ApplyTickSettingsIndex(int index)
{
    if (IsDateTimeMode()) {
        ChooseDateTimeDivisionSize();
        return true;
    }
    // An index outside the table starts again at the first setting rather than at the nearest one.
    if (index < 0 || index >= m_tickSettings.size())
        index = 0;
    const int previous = m_state.tickSettingsIndex;
    m_state.tickSettingsIndex = index;
    m_state.divisionSize = SizeAt(index, m_state.exponent);
    ComputeMajorCountForSize();
    if (m_state.manualMinorControl)
        TakeMinorCountFromChoices();
    else
        m_state.minorCount = m_tickSettings.isEmpty() ? 1.0 : m_tickSettings[index].minorCount;
    RecalculateDivisionLayout();
    return index != previous;
}

void ZLinearScaleValues::RecalculateDivisionLayout()
{
    // Locked end points keep their first value and count, whatever the range does.
    if (m_state.lockEndPoints)
        return;
    const double size = m_state.divisionSize;
    // Division lines fall on multiples of the size: for -3 to 17 and size 5 the first is -5, and 5
    // divisions reach 20.
    m_state.firstMajorValue = std::floor(m_state.minimum / size) * size;
    double count = std::ceil((m_state.maximum - m_state.firstMajorValue) / size);
    if (m_state.maximum > m_state.firstMajorValue + count * size)
        count += 1.0;
    m_state.majorCount = count;
    if (m_state.manualScaleControl || m_state.manualMinorControl)
        return;
    for (const TickSetting& setting : m_tickSettings) {
        // Matched by size and not by index, because RebuildTickSettings puts the index back to 0
        // while the size stays. The exact comparison holds for sizes made by SizeAt, which forms
        // the same product. Without a match the minor count stays.
        if (PowerOfTen(m_state.exponent) * setting.multiplier == size) {
            m_state.minorCount = setting.minorCount;
            break;
        }
    }
}

void ZLinearScaleValues::SplitUnitRange()
{
    SplitValue(m_state.unitRange, m_mantissaUpper, m_mantissaLower, m_state.mantissa, m_state.exponent);
}

// Starts from a size taken from the range's own power of ten, steps towards the target, and
// finally enlarges the size until the count fits the limit. Manual control leaves everything
// alone.
bool ZLinearScaleValues::ChooseMajorDivisionSize(double desiredCount)
{
    if (m_state.manualScaleControl)
        return false;
    if (IsDateTimeMode()) {
        ChooseDateTimeDivisionSize();
        return true;
    }
    double x = desiredCount;
    if (!Finite(x) || x <= 0.0)
        x = 1.0;
    // A range across zero with at most one division wanted is given five to aim for.
    if (m_state.minimum < 0.0 && m_state.maximum > 0.0 && x <= 1.0)
        x = 5.0;
    const double target = m_state.unitRange / x;
    SplitUnitRange();
    ApplyTickSettingsIndex(m_state.tickSettingsIndex);
    if (m_state.divisionSize == target)
        return false;

    // The limit can outweigh the wish. For 0 to 100, five divisions wanted, a limit of 10 and
    // index 0, the search starts at size 1 with 100 divisions, so the growing loop doesn't run.
    // After the step back to 0.5 the last loop climbs through 1, 2 and 5 to 10, which gives 10
    // divisions.
    const double limit = m_owner ? m_owner->GetMaximumMajorDivisionCount() : 10.0;
    int budget = kStepBudget;
    if (m_state.divisionSize > target) {
        while (budget-- > 0 && m_state.divisionSize > target && !(m_state.majorCount > limit))
            StepToSmallerDivision();
        // The loop stops once it has reached or passed the target or exceeded the limit, so one
        // step is taken back.
        StepToLargerDivision();
    } else {
        while (budget-- > 0 && target > m_state.divisionSize && !(m_state.majorCount > limit))
            StepToLargerDivision();
        StepToSmallerDivision();
    }
    budget = kStepBudget;
    while (budget-- > 0 && m_state.majorCount > limit)
        SelectLargerDivision();

    RecalculateDivisionLayout();
    // Keeps the count finite, since it bounds loops over the ticks.
    if (m_state.majorCount > kMajorCountLimit || !Finite(m_state.majorCount))
        m_state.majorCount = kMajorCountLimit;
    return true;
}

double ZLinearScaleValues::GetLabelDecimals() const
{
    double mantissa = 0.0;
    double exponent = 0.0;
    SplitValue(m_state.divisionSize, m_mantissaUpper, m_mantissaLower, mantissa, exponent);
    if (exponent >= 0.0)
        return 0.0;
    const double m = 10.0 * Multiplier(m_state.tickSettingsIndex);
    // A multiplier with one decimal needs only the exponent's places: size 0.5 has exponent -1 and
    // gets 1 decimal. A multiplier of 0.25 at that exponent would need 2.
    return m == std::floor(m) ? -exponent : 1.0 - exponent;
}

// Switching manual control off leaves the present minor count until a layout or a new setting
// replaces it.
void ZLinearScaleValues::SetManuallyControlMinorDivisionCount(bool manual)
{
    m_state.manualMinorControl = manual;
    if (manual)
        TakeMinorCountFromChoices();
}

void ZLinearScaleValues::TakeMinorCountFromChoices()
{
    // An index past the end wraps to the first choice. An empty list or a negative index falls
    // through to the count of the tick setting.
    if (m_state.minorDivisionIndex >= m_minorChoices.size())
        m_state.minorDivisionIndex = 0;
    if (m_state.minorDivisionIndex >= 0 && m_state.minorDivisionIndex < m_minorChoices.size())
        m_state.minorCount = m_minorChoices[m_state.minorDivisionIndex];
    else
        m_state.minorCount = TickSettingMinorCount();
}

void ZLinearScaleValues::SetMinorDivisionIndex(int index)
{
    // One past the last choice is allowed and wraps to the first when the count is taken. The
    // minor count itself doesn't change here.
    m_state.minorDivisionIndex = std::clamp(index, 0, int(m_minorChoices.size()));
}

void ZLinearScaleValues::NextMinorDivisionIndex()
{
    const int count = int(m_minorChoices.size());
    m_state.minorDivisionIndex = count == 0 ? 0 : (std::max(0, m_state.minorDivisionIndex) + 1) % count;
}

void ZLinearScaleValues::PreviousMinorDivisionIndex()
{
    const int count = int(m_minorChoices.size());
    if (count == 0) {
        m_state.minorDivisionIndex = 0;
        return;
    }
    // An index one past the end steps back to the last choice, and the first choice wraps round to
    // it.
    const int index = std::min(m_state.minorDivisionIndex, count) - 1;
    m_state.minorDivisionIndex = index < 0 ? count - 1 : index;
}

void ZLinearScaleValues::RebuildTickSettings()
{
    m_tickSettings.clear();
    m_minorChoices.clear();
    m_state.tickSettingsIndex = 0;
    if (!IsDateTimeMode()) {
        m_mantissaUpper = 10.0;
        m_mantissaLower = 1.0;
        m_exponentStep = 1.0;
        // The multipliers give steps of 1, 2 and 5 in each power of ten. The minor counts keep the
        // subdivisions round: 0.2 in 4 parts is 0.05, and 0.5 in 5 parts is 0.1.
        m_tickSettings = {{0.1, 5.0}, {0.2, 4.0}, {0.5, 5.0}};
        m_minorChoices = {2.0, 4.0, 5.0, 10.0};
        return;
    }
    // The minor choices stay empty on this path, so a manual minor count falls back to that of the
    // tick setting.
    m_tickSettings = ZLinearScaleValuesDateTime::TickSettingsFor(m_state.unitRange);
}

int ZLinearScaleValues::DateTimeClass(double range)
{
    return ZLinearScaleValuesDateTime::RangeClass(range);
}

int ZLinearScaleValues::GetDateTimeLabelFormat(bool firstLabel) const
{
    return ZLinearScaleValuesDateTime::LabelFormat(m_state.unitRange, firstLabel);
}

void ZLinearScaleValues::SetMajorDivisionSize(double size)
{
    // Stores the size alone. Index, exponent, first value and count stay as they were until the
    // layout is worked out again.
    m_state.divisionSize = size;
    if (size == 1.0)
        qDebug() << "division size is 1";
}

void ZLinearScaleValues::RecalculateTickSettingsForDateTime()
{
    ZLinearScaleValuesDateTime(*this).RecalculateTickSettings();
}

void ZLinearScaleValues::ApplyDateTimeFirstDivision()
{
    ZLinearScaleValuesDateTime(*this).ApplyFirstDivision();
}

void ZLinearScaleValues::ChooseDateTimeDivisionSize()
{
    ZLinearScaleValuesDateTime(*this).ChooseDivisionSize();
}

int ZLinearScaleValues::ZeroClass(double low, double high)
{
    return ZLinearScaleValuesAlignment::ZeroClass(low, high);
}

int ZLinearScaleValues::ViewClass(double cmin, double cmax, double first, double last, double* fraction)
{
    return ZLinearScaleValuesAlignment::ViewClass(cmin, cmax, first, last, fraction);
}

int ZLinearScaleValues::AlignToDivisionPattern(double count, double minorCount, double firstIndex,
                                               int referenceZeroClass)
{
    return ZLinearScaleValuesAlignment(*this).Align(count, minorCount, firstIndex, referenceZeroClass);
}

void ZLinearScaleValues::Save(QDomNode& node) const
{
    ZLinearScaleValuesPersistence::Write(m_state, node);
}

bool ZLinearScaleValues::Load(const QDomNode& node)
{
    // Read into a local copy, so a failed read leaves the present scale untouched.
    ZScaleState state;
    if (!ZLinearScaleValuesPersistence::Read(node, int(m_tickSettings.size()), state))
        return false;

    // A size of 0, a tiny or negative one or one that is not a number would
    // make every loop over ticks endless: choose one for the range instead.
    // A size that would give more divisions than any choice makes counts as
    // unusable as well.
    const bool sizeUsable =
        Finite(state.divisionSize) && state.divisionSize > 0.0 && Finite(state.maximum - state.minimum) &&
        std::fabs(state.maximum - state.minimum) / state.divisionSize <= kMajorCountLimit - 2.0;

    const ZScaleState previous = m_state;
    // Has to be in place before SetUnitRange, which lays out the divisions with the loaded size
    // and locks.
    m_state = state;
    if (!sizeUsable) {
        m_state.unitRange = std::fabs(state.maximum - state.minimum);
        SplitUnitRange();
        m_state.divisionSize = SizeAt(m_state.tickSettingsIndex, m_state.exponent);
    }
    if (!SetUnitRange(state.minimum, state.maximum)) {
        m_state = previous;
        return false;
    }
    if (!sizeUsable) {
        const bool manual = m_state.manualScaleControl;
        // ChooseMajorDivisionSize returns at once under manual control, so it is lifted for this
        // one choice and then restored.
        m_state.manualScaleControl = false;
        ChooseMajorDivisionSize(std::clamp(m_state.desiredMajorCount, 1.0, kMajorCountLimit));
        m_state.manualScaleControl = manual;
    }
    // With locked end points the layout is skipped, so a loaded first value that is not finite
    // would otherwise remain.
    if (!Finite(m_state.firstMajorValue))
        m_state.firstMajorValue = std::floor(m_state.minimum / m_state.divisionSize) * m_state.divisionSize;
    // For the same reason a loaded count may still be too large here.
    m_state.majorCount = std::min(m_state.majorCount, kMajorCountLimit);
    return true;
}
