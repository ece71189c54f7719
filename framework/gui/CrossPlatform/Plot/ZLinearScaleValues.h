#pragma once

#include "Plot/ZScaleState.h"

#include <QVector>

class IScaleValueControllerOwner;
class QDomNode;

// The tick and division model of one linear axis: its unit range, the major
// division size chosen from a repeating table of mantissas (0.1, 0.2, 0.5 at
// a power of ten), the first major division, the major and minor counts and
// the label decimals. Held by value in every axis, which reads it as
// ZLinearAxis::ZLinearScaleValues. GUI thread only.
//
// Its collaborators, each made for one call on these values: the date/time
// tables (ZLinearScaleValuesDateTime, seconds since the epoch), the fitting
// to another axis's grid (ZLinearScaleValuesAlignment) and the saved form
// (ZLinearScaleValuesPersistence).
//
// Every loop here is bounded: the division search by the owner's count limit
// and a step budget, the end-point searches by multiples of the table size.
class ZLinearScaleValues
{
public:
    struct TickSetting
    {
        double multiplier;
        double minorCount;
    };

    ZLinearScaleValues();
    virtual ~ZLinearScaleValues() = default;
    ZLinearScaleValues(const ZLinearScaleValues&) = default;
    ZLinearScaleValues& operator=(const ZLinearScaleValues&) = default;

    // Writes "ZLinearAxisScaleValueController" under the node.
    virtual void Save(QDomNode& node) const;
    // Reads the first child "ZLinearAxisScaleValueController" of the node;
    // false (and nothing changed) when there is none or its range is unusable.
    virtual bool Load(const QDomNode& node);

    void SetOwner(IScaleValueControllerOwner* owner) { m_owner = owner; }
    IScaleValueControllerOwner* GetOwner() const { return m_owner; }

    const ZScaleState& GetState() const { return m_state; }
    // Replaces the seventeen values at once; nothing is recalculated.
    void SetState(const ZScaleState& state) { m_state = state; }

    // False, changing nothing, for equal ends, an end that is not finite or
    // one farther than 1e307 from 0.
    bool SetUnitRange(double a, double b);
    bool ExtendToIncludeRange(double low, double high);
    bool ChooseMajorDivisionSize(double desiredCount);
    bool ApplyTickSettingsIndex(int index);
    void ApplyCurrentTickSettings() { ApplyTickSettingsIndex(m_state.tickSettingsIndex); }
    // Stays at the largest division whose size is finite.
    int StepToLargerDivision();
    int StepToSmallerDivision();
    bool SelectLargerDivision();
    bool SelectSmallerDivision();
    void RecalculateDivisionLayout();
    void SplitUnitRange();
    double GetLabelDecimals() const;
    void RebuildTickSettings();
    void RecalculateTickSettingsForDateTime();
    void ChooseDateTimeDivisionSize();
    void SetMajorDivisionSize(double size);
    int AlignToDivisionPattern(double count, double minorCount, double firstIndex, int referenceZeroClass);

    double GetMinimum() const { return m_state.minimum; }
    double GetMaximum() const { return m_state.maximum; }
    double GetUnitRange() const { return m_state.unitRange; }
    double GetMajorDivisionSize() const { return m_state.divisionSize; }
    double GetMajorDivisionCount() const { return m_state.majorCount; }
    double GetFirstMajorDivisionValue() const { return m_state.firstMajorValue; }
    double GetLastMajorDivisionValue() const;
    double GetMinorDivisionCount() const { return m_state.minorCount; }
    double GetExponent() const { return m_state.exponent; }
    int GetTickSettingsIndex() const { return m_state.tickSettingsIndex; }
    int GetMinorDivisionIndex() const { return m_state.minorDivisionIndex; }

    // Writes the ends directly, ordered, without any recalculation (used when
    // an axis aligns itself to another one).
    void SetRangeDirectly(double minimum, double maximum);
    void SetLastCommandedRange(double minimum, double maximum);

    bool GetLockEndPoints() const { return m_state.lockEndPoints; }
    void SetLockEndPoints(bool lock) { m_state.lockEndPoints = lock; }
    bool GetManualScaleControl() const { return m_state.manualScaleControl; }
    void SetManualScaleControl(bool manual) { m_state.manualScaleControl = manual; }
    bool GetManuallyControlMinorDivisionCount() const { return m_state.manualMinorControl; }
    void SetManuallyControlMinorDivisionCount(bool manual);
    // The minor count at the current minor index, falling back to the current
    // tick setting's count when the index names no choice (always so in
    // date/time mode, where there are no choices).
    void TakeMinorCountFromChoices();
    void SetMinorDivisionIndex(int index);
    void NextMinorDivisionIndex();
    void PreviousMinorDivisionIndex();

    bool IsDateTimeMode() const { return m_dateTimeMode != 0.0; }
    void SetDateTimeMode(bool on) { m_dateTimeMode = on ? 1.0 : 0.0; }
    // The date/time class (0-6) of a range in seconds.
    static int DateTimeClass(double range);
    // The date/time format code of a tick label for the current range.
    int GetDateTimeLabelFormat(bool firstLabel) const;

    const QVector<TickSetting>& GetTickSettings() const { return m_tickSettings; }
    const QVector<double>& GetMinorDivisionChoices() const { return m_minorChoices; }

    // Zero class of a range: 3 straddling zero with hi >= |lo|, 2 straddling
    // otherwise, 1 entirely negative, 0 entirely positive.
    static int ZeroClass(double low, double high);
    // How [cmin, cmax] relates to the window [first, last]: 0 inside, 1 above,
    // 5 below, 2/4 one end inside, 3 the window inside the range or otherwise.
    static int ViewClass(double cmin, double cmax, double first, double last, double* fraction = nullptr);

    // A major count that no loop over ticks exceeds.
    static constexpr double kMajorCountLimit = 30.0;
    // The most tick lines an axis draws, and the most minor divisions it
    // draws within one major division.
    static constexpr int kMaxTickLines = int(kMajorCountLimit) + 1;
    static constexpr int kMaxMinorPerMajor = 100;

private:
    double Multiplier(int index) const;
    double SizeAt(int index, double exponent) const;
    void ComputeMajorCountForSize();
    void ApplyDateTimeFirstDivision();
    double TickSettingMinorCount() const;

    friend class ZLinearScaleValuesAlignment;
    friend class ZLinearScaleValuesDateTime;

    ZScaleState m_state;
    IScaleValueControllerOwner* m_owner = nullptr;
    QVector<TickSetting> m_tickSettings;
    QVector<double> m_minorChoices;
    double m_mantissaUpper = 10.0;
    double m_mantissaLower = 1.0;
    double m_exponentStep = 1.0;
    double m_dateTimeMode = 0.0;
};
