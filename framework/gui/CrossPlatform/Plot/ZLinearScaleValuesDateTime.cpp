/*
 * Replaces the table of powers of ten by fixed tables of seconds for a date/time axis. RangeClass
 * sorts the range, and both the division table and the label format follow from that class.
 * ChooseDivisionSize walks the table towards larger divisions until the count suits the owner,
 * stores index, counts and size in the shared state, and ends with ApplyFirstDivision, which reads
 * them from there.
 */
#include "Plot/ZLinearScaleValuesDateTime.h"

#include "Plot/IScaleValueControllerOwner.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

int ZLinearScaleValuesDateTime::RangeClass(double range)
{
    // The limits are 150 seconds, 6 hours, 3 days, 13 days, 60 days and 730 days; a range equal to
    // a limit belongs to the next class.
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

QVector<ZLinearScaleValuesDateTime::TickSetting> ZLinearScaleValuesDateTime::TickSettingsFor(double range)
{
    switch (RangeClass(range)) {
    case 0:
        return {{1, 5}, {2, 4}, {5, 5}, {30, 3}, {60, 6}};
    case 1:
        return {{60, 6}, {300, 5}, {900, 4}, {1800, 6}};
    case 2:
        return {{3600, 6}, {21600, 6}, {43200, 6}};
    case 3:
        return {{86400, 4}};
    case 4:
        return {{604800, 7}};
    case 5:
        // Months are a fixed 30 days and the years below multiples of 365 days, so these divisions
        // don't follow the calendar.
        return {{2592000, 4}};
    default:
        return {{31536000, 2}, {157680000, 2}, {315360000, 5}, {3153600000.0, 2}};
    }
}

int ZLinearScaleValuesDateTime::LabelFormat(double range, bool firstLabel)
{
    switch (RangeClass(range)) {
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

void ZLinearScaleValuesDateTime::RecalculateTickSettings()
{
    m_values.RebuildTickSettings();
    const double size = m_values.Multiplier(0);
    // Multiplier reads the table, so the rebuild has to come first. A size that is not finite is
    // replaced by 1.
    if (std::isnan(size)) {
        qDebug() << "ApplyCurrentTickSettings NaN";
        m_values.SetMajorDivisionSize(1.0);
        return;
    }
    if (std::isinf(size)) {
        qDebug() << "ApplyCurrentTickSettings Infinity";
        m_values.SetMajorDivisionSize(1.0);
        return;
    }
    m_values.SetMajorDivisionSize(size);
}

void ZLinearScaleValuesDateTime::ApplyFirstDivision()
{
    ZScaleState& state = m_values.m_state;
    if (state.lockEndPoints)
        return;
    const double size = state.divisionSize;
    // A minimum of 130 with size 60 starts at 120. With a maximum of 430 and 5 divisions the last
    // would end at 420, so a sixth is added.
    state.firstMajorValue = std::floor(state.minimum / size) * size;
    if (state.minimum > state.firstMajorValue && state.maximum > state.firstMajorValue + state.majorCount * size)
        state.majorCount += 1.0;
    state.minorCount = m_values.TickSettingMinorCount();
}

void ZLinearScaleValuesDateTime::ChooseDivisionSize()
{
    if (m_values.m_tickSettings.isEmpty())
        m_values.RebuildTickSettings();
    ZScaleState& state = m_values.m_state;
    const QVector<TickSetting>& settings = m_values.m_tickSettings;
    const IScaleValueControllerOwner* owner = m_values.m_owner;
    // Taken before the new size is stored, because the fallback below measures the range with the
    // old one.
    const double previousSize = state.divisionSize;
    const int last = int(settings.size()) - 1;
    auto countAt = [&](int index) {
        const double multiplier = settings[index].multiplier;
        return multiplier == 0.0 ? 1.0 : std::ceil(state.unitRange / multiplier);
    };
    int index = 0;
    double count = countAt(0);
    bool capped = false;
    const double limit = owner ? owner->GetMaximumMajorDivisionCount() : -1.0;
    if (!owner || limit < count) {
        // A range of 300 with a limit of 4 needs 5 divisions of 60, so the walk moves on to size
        // 300 and a count of 1.
        while (!owner || count > limit) {
            if (index >= last) {
                if (!owner)
                    break;
                // Even the largest division gives too many: the count is kept, raised while the
                // previous size would not cover the range, and exempted from the owner's limit.
                while (state.unitRange > previousSize * count && count < 100.0)
                    count += 1.0;
                capped = true;
                break;
            }
            ++index;
            count = countAt(index);
        }
    }
    double finalCount = count;
    if (owner) {
        const double minimumCount = owner->GetMinimumMajorDivisionCount();
        if (minimumCount > count)
            finalCount = minimumCount;
        else if (count > limit && !capped)
            finalCount = limit;
    }
    index = std::clamp(index, 0, last);
    state.tickSettingsIndex = index;
    state.majorCount = finalCount;
    state.minorCount = settings[index].minorCount;
    m_values.SetMajorDivisionSize(settings[index].multiplier);
    ApplyFirstDivision();
}
