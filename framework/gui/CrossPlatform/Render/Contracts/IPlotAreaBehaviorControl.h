/*
 * Separates plot-level settings, which are stored in the protected fields here, from per-axis
 * requests, which an implementation carries out. The non-virtual setters only store a code;
 * putting a code into effect on the axes is the job of the matching Apply method, so storing and
 * applying are separate calls. SetBehaviorWhenNewDataSetAdded() differs: it stores and then calls
 * a hook that a derived class may override.
 */
#pragma once

class ZLinearAxis;

// Behaviour requests for a plot's axes as a whole: locks, allowable limits,
// automatic scaling and self-layout. Requests name the axes they affect with
// an AffectedAxisChoice; the dependent axis is always the master dependent
// axis. Holds the plot-level behaviour settings.
class IPlotAreaBehaviorControl
{
public:
    // Plain values, not bit flags: both axes is 0, and DependentAxis | IndependentAxis gives 3,
    // which names no choice. The methods take the choice as an int, so the compiler does not check
    // it.
    enum AffectedAxisChoice
    {
        BothAxes = 0,
        DependentAxis = 1,
        IndependentAxis = 2,
    };

    virtual ~IPlotAreaBehaviorControl() = default;

    // Gives every axis the mechanism for a plot-level code; stores nothing.
    virtual void ApplyAutoScalingBehaviorWhenDataPointChanges(int code) = 0;
    // Does nothing unless overridden.
    virtual void ApplyAutoScalingBehaviorWhenNewDataSetAdded(int code) {}
    virtual void SetBehaviorWhenNewDataSetAdded(int behavior)
    {
        // Stored before the hook runs, so an override can read the new value from the getter. The
        // hook runs even when the value is unchanged.
        m_behaviorWhenNewDataSetAdded = behavior;
        OnBehaviorWhenNewDataSetAddedChanged();
    }
    virtual void OnBehaviorWhenNewDataSetAddedChanged() {}
    virtual void SetAxisAutoScalingBehaviorWhenDataPointChanges(int choice, int mechanism) = 0;
    virtual bool GetAxisAutoScalingBehaviorWhenDataPointChanges(int choice, int& mechanism) = 0;
    virtual void SetSelfLayout(bool selfLayout) { m_selfLayout = selfLayout; }
    virtual bool GetSelfLayout() const { return m_selfLayout; }
    virtual void SetTranslationLocked(int choice, bool locked) = 0;
    virtual bool GetTranslationLocked(int choice) = 0;
    virtual void SetScalingLocked(int choice, bool locked) = 0;
    virtual bool GetScalingLocked(int choice) = 0;
    virtual void SetMultiAxisLockMode(int mode) = 0;
    virtual void LinkIndependentAxis(ZLinearAxis* axis, int mode) = 0;
    // Each limit is a flag and a value, passed in separate calls.
    virtual void SetEnforceMinimumAllowableUnitValue(int choice, bool enforce) = 0;
    virtual bool GetEnforceMinimumAllowableUnitValue(int choice) = 0;
    virtual void SetMinimumAllowableUnitValue(int choice, double value) = 0;
    virtual double GetMinimumAllowableUnitValue(int choice) = 0;
    virtual void SetEnforceMaximumAllowableUnitValue(int choice, bool enforce) = 0;
    virtual bool GetEnforceMaximumAllowableUnitValue(int choice) = 0;
    virtual void SetMaximumAllowableUnitValue(int choice, double value) = 0;
    virtual double GetMaximumAllowableUnitValue(int choice) = 0;

    int GetAutoScalingBehaviorWhenDataPointChanges() const { return m_autoScalingWhenDataPointChanges; }
    void SetAutoScalingBehaviorWhenDataPointChanges(int code) { m_autoScalingWhenDataPointChanges = code; }
    int GetAutoScalingBehaviorWhenNewDataSetAdded() const { return m_autoScalingWhenNewDataSetAdded; }
    void SetAutoScalingBehaviorWhenNewDataSetAdded(int code) { m_autoScalingWhenNewDataSetAdded = code; }
    int GetBehaviorWhenNewDataSetAdded() const { return m_behaviorWhenNewDataSetAdded; }

protected:
    int m_autoScalingWhenDataPointChanges = 3;
    int m_autoScalingWhenNewDataSetAdded = 1;
    // A derived class that writes this field directly bypasses the change hook.
    int m_behaviorWhenNewDataSetAdded = 0;
    bool m_selfLayout = true;
    // No accessor here; only derived classes can reach it.
    bool m_autoScalingAllowed = true;
};
