/*
 * Holds an axis's behaviour settings as plain fields with defaults, behind virtual accessors that
 * a subclass may override. A caller sets as many values as it needs and then calls BehaviorChanged
 * once, which each concrete class must supply. No setter checks its value or touches another
 * field, so combinations are the caller's concern.
 */
#pragma once

// How an axis reacts to the user and to new data: its locks, zero rules,
// allowable values and automatic scaling mechanism. The setters only store;
// BehaviorChanged applies them.
class IAxisBehaviorControl
{
public:
    enum AutomaticScalingMechanism
    {
        NoAutomaticScaling = 0,
        ExtendWithMargin = 1,
        ExtendWithPixelMargin = 2,
        ExtendExactly = 3,
        PageOrSlide = 4,
        Slide = 5,
    };

    virtual ~IAxisBehaviorControl() = default;
    virtual void BehaviorChanged() = 0;

    virtual void SetTranslationLocked(bool locked) { m_translationLocked = locked; }
    virtual bool GetTranslationLocked() const { return m_translationLocked; }
    virtual void SetScalingLocked(bool locked) { m_scalingLocked = locked; }
    virtual bool GetScalingLocked() const { return m_scalingLocked; }
    virtual void SetStopAtZero(bool stop) { m_stopAtZero = stop; }
    virtual bool GetStopAtZero() const { return m_stopAtZero; }
    virtual void SetSnapToZero(bool snap) { m_snapToZero = snap; }
    virtual bool GetSnapToZero() const { return m_snapToZero; }
    virtual void SetSnapDistance(double pixels) { m_snapDistance = pixels; }
    virtual double GetSnapDistance() const { return m_snapDistance; }
    // The enforce flag and its bound are separate: storing a bound does not switch enforcement on,
    // and switching it off keeps the bound for later.
    virtual void SetEnforceMinimumAllowableUnitValue(bool enforce) { m_enforceMinimum = enforce; }
    virtual bool GetEnforceMinimumAllowableUnitValue() const { return m_enforceMinimum; }
    virtual void SetMinimumAllowableUnitValue(double value) { m_minimumAllowable = value; }
    virtual double GetMinimumAllowableUnitValue() const { return m_minimumAllowable; }
    virtual void SetEnforceMaximumAllowableUnitValue(bool enforce) { m_enforceMaximum = enforce; }
    virtual bool GetEnforceMaximumAllowableUnitValue() const { return m_enforceMaximum; }
    // The two bounds are not compared, so a maximum of -200 is kept beside the default minimum of
    // -100.
    virtual void SetMaximumAllowableUnitValue(double value) { m_maximumAllowable = value; }
    virtual double GetMaximumAllowableUnitValue() const { return m_maximumAllowable; }

    int GetAutomaticScalingMechanism() const { return m_mechanism; }
    // Not virtual, unlike the setters above, so a subclass sees a new mechanism only by reading
    // m_mechanism. Being an int, it also accepts numbers outside the enum.
    void SetAutomaticScalingMechanism(int mechanism) { m_mechanism = mechanism; }

protected:
    int m_mechanism = NoAutomaticScaling;
    bool m_translationLocked = false;
    bool m_scalingLocked = false;
    bool m_stopAtZero = false;
    bool m_snapToZero = true;
    double m_snapDistance = 10.0;
    bool m_enforceMinimum = false;
    double m_minimumAllowable = -100.0;
    bool m_enforceMaximum = false;
    double m_maximumAllowable = 100.0;
};
