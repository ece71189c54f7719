#include "Plot/ZLinearScaleValues.h"

#include "Foundation/Xml/ZXmlHelpers.h"
#include "Plot/IScaleValueControllerOwner.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

const QString kElement = QStringLiteral("ZLinearAxisScaleValueController");
const QString kLockEndPoints = QStringLiteral("ZLASVCLockEndPoints");
const QString kManualScale = QStringLiteral("ZLASVCManuallyControlScaleSettings");
const QString kTickIndex = QStringLiteral("ZLASVCCurrentlySelectedTickSettingsIndex");
const QString kManualMinor = QStringLiteral("ZLASVCManuallyControlMinorDivisionCount");
const QString kMinorIndex = QStringLiteral("ZLASVCCurrentlySelectedMinorDivisionIndex");
const QString kMinimum = QStringLiteral("ZLASVCMinimumUnitValue");
const QString kMaximum = QStringLiteral("ZLASVCMaximumUnitValue");
const QString kUnitRange = QStringLiteral("ZLASVCUnitRange");
const QString kDesired = QStringLiteral("ZLASVCDesiredNumberOfMajorDivisions");
const QString kMajorCount = QStringLiteral("ZLASVCNumberOfMajorDivisions");
const QString kMinorCount = QStringLiteral("ZLASVCNumberOfMinorDivisions");
const QString kFirst = QStringLiteral("ZLASVCFirstMajorDivisionValue");
const QString kSize = QStringLiteral("ZLASVCMajorDivisionSize");
const QString kMantissa = QStringLiteral("ZLASVCUnitRangeMantissa");
const QString kExponent = QStringLiteral("ZLASVCUnitRangeExponent");
const QString kLastMinimum = QStringLiteral("ZLASVCLastCommandedMinimum");
const QString kLastMaximum = QStringLiteral("ZLASVCLastCommandedMaximum");

// A guard for the division search, far beyond what any finite range needs
// (about 2,000 table steps span the whole double range).
constexpr int kStepBudget = 2500;

// Splits a value into a mantissa in [lower, upper] and a whole exponent in
// [-305, 306].
void SplitValue(double value, double upper, double lower, double& mantissa, double& exponent)
{
    double v = value;
    if (!(v >= DBL_MIN))
        v = DBL_MIN;
    if (v > DBL_MAX)
        v = DBL_MAX;
    double e = 0.0;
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

int ReadInt(const QDomElement& element, const QString& name)
{
    qint32 value = 0;
    return StoredTextToInt(element.attribute(name), value) ? value : 0;
}

double ReadDouble(const QDomElement& element, const QString& name)
{
    double value = 0.0;
    return StoredTextToDouble(element.attribute(name), value) ? value : 0.0;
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
    return m_tickSettings[std::clamp(index, 0, int(m_tickSettings.size()) - 1)].multiplier;
}

double ZLinearScaleValues::SizeAt(int index, double exponent) const
{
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
    int digits = 1;
    while (m >= 10.0 && digits < 308) {
        ++digits;
        m /= 10.0;
    }
    const double eps = PowerOfTen(digits) * 2.220446049250313e-16;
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
    m_state.lastCommandedMinimum = m_state.minimum;
    m_state.lastCommandedMaximum = m_state.maximum;
    return true;
}

bool ZLinearScaleValues::ExtendToIncludeRange(double low, double high)
{
    bool changed = false;
    if (low < m_state.minimum)
        changed = SetUnitRange(low, m_state.maximum) || changed;
    if (high > m_state.maximum)
        changed = SetUnitRange(m_state.minimum, high) || changed;
    return changed;
}

void ZLinearScaleValues::ComputeMajorCountForSize()
{
    const double size = m_state.divisionSize;
    const double f = std::floor(m_state.minimum / size);
    double count = std::ceil((m_state.maximum - f * size) / size);
    if (m_state.maximum > f * size + count * size)
        count += 1.0;
    m_state.majorCount = count;
}

int ZLinearScaleValues::StepToLargerDivision()
{
    int index = m_state.tickSettingsIndex + 1;
    double exponent = m_state.exponent;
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

bool ZLinearScaleValues::ApplyTickSettingsIndex(int index)
{
    if (IsDateTimeMode()) {
        ChooseDateTimeDivisionSize();
        return true;
    }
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
    if (m_state.lockEndPoints)
        return;
    const double size = m_state.divisionSize;
    m_state.firstMajorValue = std::floor(m_state.minimum / size) * size;
    double count = std::ceil((m_state.maximum - m_state.firstMajorValue) / size);
    if (m_state.maximum > m_state.firstMajorValue + count * size)
        count += 1.0;
    m_state.majorCount = count;
    if (m_state.manualScaleControl || m_state.manualMinorControl)
        return;
    for (const TickSetting& setting : m_tickSettings) {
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
    if (m_state.minimum < 0.0 && m_state.maximum > 0.0 && x <= 1.0)
        x = 5.0;
    const double target = m_state.unitRange / x;
    SplitUnitRange();
    ApplyTickSettingsIndex(m_state.tickSettingsIndex);
    if (m_state.divisionSize == target)
        return false;

    const double limit = m_owner ? m_owner->GetMaximumMajorDivisionCount() : 10.0;
    int budget = kStepBudget;
    if (m_state.divisionSize > target) {
        while (budget-- > 0 && m_state.divisionSize > target && !(m_state.majorCount > limit))
            StepToSmallerDivision();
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
    return m == std::floor(m) ? -exponent : 1.0 - exponent;
}

void ZLinearScaleValues::SetManuallyControlMinorDivisionCount(bool manual)
{
    m_state.manualMinorControl = manual;
    if (manual)
        TakeMinorCountFromChoices();
}

void ZLinearScaleValues::TakeMinorCountFromChoices()
{
    if (m_state.minorDivisionIndex >= m_minorChoices.size())
        m_state.minorDivisionIndex = 0;
    if (m_state.minorDivisionIndex >= 0 && m_state.minorDivisionIndex < m_minorChoices.size())
        m_state.minorCount = m_minorChoices[m_state.minorDivisionIndex];
    else
        m_state.minorCount = TickSettingMinorCount();
}

void ZLinearScaleValues::SetMinorDivisionIndex(int index)
{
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
        m_tickSettings = {{0.1, 5.0}, {0.2, 4.0}, {0.5, 5.0}};
        m_minorChoices = {2.0, 4.0, 5.0, 10.0};
        return;
    }
    switch (DateTimeClass(m_state.unitRange)) {
    case 0:
        m_tickSettings = {{1, 5}, {2, 4}, {5, 5}, {30, 3}, {60, 6}};
        break;
    case 1:
        m_tickSettings = {{60, 6}, {300, 5}, {900, 4}, {1800, 6}};
        break;
    case 2:
        m_tickSettings = {{3600, 6}, {21600, 6}, {43200, 6}};
        break;
    case 3:
        m_tickSettings = {{86400, 4}};
        break;
    case 4:
        m_tickSettings = {{604800, 7}};
        break;
    case 5:
        m_tickSettings = {{2592000, 4}};
        break;
    default:
        m_tickSettings = {{31536000, 2}, {157680000, 2}, {315360000, 5}, {3153600000.0, 2}};
        break;
    }
}

int ZLinearScaleValues::DateTimeClass(double range)
{
    if (range < 150.0)
        return 0;
    if (range < 21600.0)
        return 1;
    if (range < 259200.0)
        return 2;
    if (range < 1123200.0)
        return 3;
    if (range < 5184000.0)
        return 4;
    if (range < 63072000.0)
        return 5;
    return 6;
}

int ZLinearScaleValues::GetDateTimeLabelFormat(bool firstLabel) const
{
    switch (DateTimeClass(m_state.unitRange)) {
    case 0:
    case 1:
    case 2:
        return firstLabel ? 1 : 5;
    case 3:
    case 4:
        return firstLabel ? 7 : 4;
    case 5:
        return firstLabel ? 6 : 3;
    default:
        return 2;
    }
}

void ZLinearScaleValues::SetMajorDivisionSize(double size)
{
    m_state.divisionSize = size;
    if (size == 1.0)
        qDebug() << "division size is 1";
}

void ZLinearScaleValues::RecalculateTickSettingsForDateTime()
{
    RebuildTickSettings();
    const double size = Multiplier(0);
    if (std::isnan(size)) {
        qDebug() << "ApplyCurrentTickSettings NaN";
        SetMajorDivisionSize(1.0);
        return;
    }
    if (std::isinf(size)) {
        qDebug() << "ApplyCurrentTickSettings Infinity";
        SetMajorDivisionSize(1.0);
        return;
    }
    SetMajorDivisionSize(size);
}

void ZLinearScaleValues::ApplyDateTimeFirstDivision()
{
    if (m_state.lockEndPoints)
        return;
    const double size = m_state.divisionSize;
    m_state.firstMajorValue = std::floor(m_state.minimum / size) * size;
    if (m_state.minimum > m_state.firstMajorValue &&
        m_state.maximum > m_state.firstMajorValue + m_state.majorCount * size)
        m_state.majorCount += 1.0;
    m_state.minorCount = TickSettingMinorCount();
}

void ZLinearScaleValues::ChooseDateTimeDivisionSize()
{
    if (m_tickSettings.isEmpty())
        RebuildTickSettings();
    const double previousSize = m_state.divisionSize;
    const int last = int(m_tickSettings.size()) - 1;
    auto countAt = [this](int index) {
        const double multiplier = m_tickSettings[index].multiplier;
        return multiplier == 0.0 ? 1.0 : std::ceil(m_state.unitRange / multiplier);
    };
    int index = 0;
    double count = countAt(0);
    bool capped = false;
    const double limit = m_owner ? m_owner->GetMaximumMajorDivisionCount() : -1.0;
    if (!m_owner || limit < count) {
        while (!m_owner || count > limit) {
            if (index >= last) {
                if (!m_owner)
                    break;
                while (m_state.unitRange > previousSize * count && count < 100.0)
                    count += 1.0;
                capped = true;
                break;
            }
            ++index;
            count = countAt(index);
        }
    }
    double finalCount = count;
    if (m_owner) {
        const double minimumCount = m_owner->GetMinimumMajorDivisionCount();
        if (minimumCount > count)
            finalCount = minimumCount;
        else if (count > limit && !capped)
            finalCount = limit;
    }
    index = std::clamp(index, 0, last);
    m_state.tickSettingsIndex = index;
    m_state.majorCount = finalCount;
    m_state.minorCount = m_tickSettings[index].minorCount;
    SetMajorDivisionSize(m_tickSettings[index].multiplier);
    ApplyDateTimeFirstDivision();
}

int ZLinearScaleValues::ZeroClass(double low, double high)
{
    if (low <= 0.0 && 0.0 <= high)
        return high >= std::fabs(low) ? 3 : 2;
    if (high < 0.0)
        return 1;
    return 0;
}

int ZLinearScaleValues::ViewClass(double cmin, double cmax, double first, double last, double* fraction)
{
    const double span = cmax - cmin;
    const bool minInside = first <= cmin && cmin <= last;
    const bool maxInside = first <= cmax && cmax <= last;
    int viewClass = 3;
    double inView = 0.0;
    if (cmin > last) {
        viewClass = 1;
    } else if (cmax < first) {
        viewClass = 5;
    } else if (minInside && maxInside) {
        viewClass = 0;
        inView = (last - first) / span;
    } else if (cmin <= first && last <= cmax) {
        viewClass = 3;
        inView = (last - first) / span;
    } else if (minInside) {
        viewClass = 2;
        inView = (last - cmin) / span;
    } else if (maxInside) {
        viewClass = 4;
        inView = (cmax - first) / span;
    } else {
        inView = (last - first) / span;
    }
    if (fraction)
        *fraction = inView;
    return viewClass;
}

// The end-point search: moves the tick index and exponent of the model until
// a window of N divisions starting at division F shows the commanded range.
struct ZLinearScaleValues::Search
{
    ZLinearScaleValues& model;
    double count;
    double firstIndex;
    double cmin;
    double cmax;
    int tableSize;

    // The candidate window of the current index and exponent.
    double Size() const { return model.SizeAt(model.m_state.tickSettingsIndex, model.m_state.exponent); }
    double First() const { return Size() * firstIndex; }
    double Last() const { return First() + Size() * count; }
    int Class(double* fraction = nullptr) const { return ViewClass(cmin, cmax, First(), Last(), fraction); }
    void Larger() { model.StepToLargerDivision(); }
    void Smaller() { model.StepToSmallerDivision(); }

    void Grow(int stopClass, bool larger)
    {
        const ZScaleState remembered = model.m_state;
        double fraction = 0.0;
        int viewClass = Class(&fraction);
        if (fraction >= 0.0) {
            for (int budget = tableSize * 5; budget > 0; --budget) {
                larger ? Larger() : Smaller();
                double next = 0.0;
                viewClass = Class(&next);
                if (viewClass == 0 || viewClass == stopClass || next < fraction)
                    break;
                fraction = next;
            }
        }
        if (viewClass == stopClass && stopClass != 0)
            model.m_state = remembered;
        else if (viewClass != 0)
            larger ? Smaller() : Larger();
    }

    // False when the value passed to the far side of the window.
    bool SearchValue(double v)
    {
        auto where = [&] { return v > Last() ? 1 : (v < First() ? 5 : 0); };
        int budget = tableSize * 50;
        const int start = where();
        if (start == 0) {
            while (budget-- > 0 && where() == 0)
                Smaller();
            Larger();
            return true;
        }
        if (start == 1) {
            while (budget-- > 0 && where() == 1)
                Larger();
            return where() != 5;
        }
        const bool grow = First() <= 0.0 && Last() >= 0.0;
        while (budget-- > 0 && where() == 5)
            grow ? Larger() : Smaller();
        return where() != 1;
    }

    bool Run(int mode)
    {
        const int budget15 = tableSize * 15;
        if (mode == 0) {
            if (firstIndex == 0.0)
                return SearchValue(cmax);
            if (cmin > 0.0) {
                for (int b = budget15; b > 0 && cmin < Last(); --b)
                    Smaller();
                Grow(5, true);
            } else {
                for (int b = budget15; b > 0 && cmax > First(); --b)
                    Larger();
                Grow(1, false);
            }
            return true;
        }
        if (mode == 1) {
            if (firstIndex + count == 0.0)
                return SearchValue(cmin);
            if (cmax < 0.0) {
                for (int b = budget15; b > 0 && cmax > First(); --b)
                    Smaller();
                Grow(1, true);
            } else {
                for (int b = budget15; b > 0 && cmin < Last(); --b)
                    Larger();
                Grow(5, false);
            }
            return true;
        }
        const int viewClass = Class();
        if (viewClass == 0) {
            for (int b = budget15; b > 0 && Class() == 0; --b)
                Smaller();
            Larger();
        } else if ((viewClass == 3 || viewClass == 4 || viewClass == 5) && firstIndex == 0.0 && cmin < 0.0) {
            if (cmax < Last()) {
                for (int b = budget15; b > 0 && cmax < Last(); --b)
                    Smaller();
                Larger();
            } else {
                for (int b = budget15; b > 0 && cmax > Last(); --b)
                    Larger();
            }
        } else {
            for (int b = budget15; b > 0 && Class() != 0; --b)
                Larger();
        }
        return true;
    }
};

int ZLinearScaleValues::AlignToDivisionPattern(double count, double minorCount, double firstIndex,
                                               int referenceZeroClass)
{
    if (referenceZeroClass < 0 || referenceZeroClass > 3 || m_tickSettings.isEmpty())
        return 0;
    if (!Finite(count) || !Finite(firstIndex))
        return 0;
    const double cmin = m_state.lastCommandedMinimum;
    const double cmax = m_state.lastCommandedMaximum;
    const int own = ZeroClass(cmin, cmax);
    if ((referenceZeroClass == 0 && own == 1) || (referenceZeroClass == 1 && own == 0))
        return 0;

    const ZScaleState before = m_state;
    Search search{*this, count, firstIndex, cmin, cmax, int(m_tickSettings.size())};
    if (!search.Run(referenceZeroClass)) {
        m_state = before;
        return 0;
    }
    const int index = m_state.tickSettingsIndex;
    const double exponent = m_state.exponent;
    // The search stepped the counts and sizes; only its index and exponent are
    // kept, the rest comes from the pattern.
    m_state = before;
    m_state.tickSettingsIndex = index;
    m_state.exponent = exponent;
    m_state.divisionSize = SizeAt(index, exponent);
    m_state.firstMajorValue = m_state.divisionSize * firstIndex;
    m_state.majorCount = std::clamp(count, 0.0, kMajorCountLimit);
    m_state.minorCount = minorCount;
    return 1;
}

void ZLinearScaleValues::Save(QDomNode& node) const
{
    QDomDocument document = node.isDocument() ? node.toDocument() : node.ownerDocument();
    QDomElement element = document.createElement(kElement);
    if (element.isNull())
        return;
    WriteIntAttribute(element, kLockEndPoints, m_state.lockEndPoints ? 1 : 0);
    WriteIntAttribute(element, kManualScale, m_state.manualScaleControl ? 1 : 0);
    WriteIntAttribute(element, kTickIndex, m_state.tickSettingsIndex);
    WriteIntAttribute(element, kManualMinor, m_state.manualMinorControl ? 1 : 0);
    WriteIntAttribute(element, kMinorIndex, m_state.minorDivisionIndex);
    WriteDoubleAttribute(element, kMinimum, m_state.minimum);
    WriteDoubleAttribute(element, kMaximum, m_state.maximum);
    WriteDoubleAttribute(element, kUnitRange, m_state.unitRange);
    WriteDoubleAttribute(element, kDesired, m_state.desiredMajorCount);
    WriteDoubleAttribute(element, kMajorCount, m_state.majorCount);
    WriteDoubleAttribute(element, kMinorCount, m_state.minorCount);
    WriteDoubleAttribute(element, kFirst, m_state.firstMajorValue);
    WriteDoubleAttribute(element, kSize, m_state.divisionSize);
    WriteDoubleAttribute(element, kMantissa, m_state.mantissa);
    WriteDoubleAttribute(element, kExponent, m_state.exponent);
    WriteDoubleAttribute(element, kLastMinimum, m_state.lastCommandedMinimum);
    WriteDoubleAttribute(element, kLastMaximum, m_state.lastCommandedMaximum);
    node.appendChild(element);
}

void ZLinearScaleValues::SanitizeLoadedState(ZScaleState& state) const
{
    const int last = std::max(0, int(m_tickSettings.size()) - 1);
    state.tickSettingsIndex = std::clamp(state.tickSettingsIndex, 0, last);
    state.minorDivisionIndex = 0;
    if (!Finite(state.exponent))
        state.exponent = 0.0;
    state.exponent = std::clamp(std::round(state.exponent), -305.0, 306.0);
    if (!Finite(state.majorCount) || state.majorCount < 1.0)
        state.majorCount = 1.0;
    state.majorCount = std::min(std::floor(state.majorCount), kMajorCountLimit);
    if (!Finite(state.minorCount) || state.minorCount < 1.0)
        state.minorCount = 1.0;
    state.minorCount = std::min(state.minorCount, 100.0);
    if (!Finite(state.desiredMajorCount))
        state.desiredMajorCount = 8.0;
}

bool ZLinearScaleValues::Load(const QDomNode& node)
{
    const QDomElement element = node.firstChildElement(kElement);
    if (element.isNull())
        return false;
    ZScaleState state;
    state.lockEndPoints = ReadInt(element, kLockEndPoints) != 0;
    state.manualScaleControl = ReadInt(element, kManualScale) != 0;
    state.tickSettingsIndex = ReadInt(element, kTickIndex);
    state.manualMinorControl = ReadInt(element, kManualMinor) != 0;
    state.minimum = ReadDouble(element, kMinimum);
    state.maximum = ReadDouble(element, kMaximum);
    state.unitRange = ReadDouble(element, kUnitRange);
    state.desiredMajorCount = ReadDouble(element, kDesired);
    state.majorCount = ReadDouble(element, kMajorCount);
    state.minorCount = ReadDouble(element, kMinorCount);
    state.firstMajorValue = ReadDouble(element, kFirst);
    state.divisionSize = ReadDouble(element, kSize);
    state.mantissa = ReadDouble(element, kMantissa);
    state.exponent = ReadDouble(element, kExponent);
    state.lastCommandedMinimum =
        element.hasAttribute(kLastMinimum) ? ReadDouble(element, kLastMinimum) : state.minimum;
    state.lastCommandedMaximum =
        element.hasAttribute(kLastMaximum) ? ReadDouble(element, kLastMaximum) : state.maximum;
    SanitizeLoadedState(state);

    // A size of 0, a tiny or negative one or one that is not a number would
    // make every loop over ticks endless: choose one for the range instead.
    // A size that would give more divisions than any choice makes counts as
    // unusable as well.
    const bool sizeUsable =
        Finite(state.divisionSize) && state.divisionSize > 0.0 && Finite(state.maximum - state.minimum) &&
        std::fabs(state.maximum - state.minimum) / state.divisionSize <= kMajorCountLimit - 2.0;

    const ZScaleState previous = m_state;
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
        m_state.manualScaleControl = false;
        ChooseMajorDivisionSize(std::clamp(m_state.desiredMajorCount, 1.0, kMajorCountLimit));
        m_state.manualScaleControl = manual;
    }
    if (!Finite(m_state.firstMajorValue))
        m_state.firstMajorValue = std::floor(m_state.minimum / m_state.divisionSize) * m_state.divisionSize;
    m_state.majorCount = std::min(m_state.majorCount, kMajorCountLimit);
    return true;
}
