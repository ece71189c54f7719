#pragma once

#include "Plot/ZLinearScaleValues.h"

#include <QVector>

// The date/time side of a linear axis's scale values, where the unit is a
// second since the epoch: the seven range classes (seconds, minutes, hours,
// days, weeks, months, years), each with its own table of division sizes and
// minor counts, the label format of each class, and the choice of a division
// size from the table within the owner's major count. Made for one call on
// the scale values it works on. GUI thread only.
class ZLinearScaleValuesDateTime
{
public:
    using TickSetting = ZLinearScaleValues::TickSetting;

    explicit ZLinearScaleValuesDateTime(ZLinearScaleValues& values) : m_values(values) {}

    // The class (0-6) of a range in seconds.
    static int RangeClass(double range);
    // The division sizes (seconds) and minor counts of the range's class.
    static QVector<TickSetting> TickSettingsFor(double range);
    // The label format code of a tick label for a range.
    static int LabelFormat(double range, bool firstLabel);

    // The table of the current range, starting at its smallest division.
    void RecalculateTickSettings();
    // The first division on a whole division at or below the minimum, one
    // more division when the last would fall short, and the table's minor
    // count (nothing moves while the end points are locked).
    void ApplyFirstDivision();
    // The smallest division of the table whose count stays within the owner's
    // maximum (without an owner, the table's last), then the first division.
    void ChooseDivisionSize();

private:
    ZLinearScaleValues& m_values;
};
