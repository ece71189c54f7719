#pragma once

#include "Render/RenderSets/ZRenderSet.h"

// The extents of a render set's data, fitting its axes to them, where zero
// lies in the data, and the offsets and smoothing of its renderers.
// GUI thread only.
class ZRenderSetScaling
{
public:
    explicit ZRenderSetScaling(ZRenderSet& owner);
    ZRenderSetScaling(const ZRenderSetScaling&) = delete;
    ZRenderSetScaling& operator=(const ZRenderSetScaling&) = delete;

    // The independent (or dependent) range the renderers answered last: the
    // render aggregator's combined range, empty without one.
    QList<ZPhysicalQuantity> GetAnsweredRange(bool independent) const;
    // That range as two real, finite values; false otherwise.
    bool GetAnsweredIndependentRange(double& minimum, double& maximum) const;
    bool GetAnsweredDependentRange(double& minimum, double& maximum) const;
    // The value range of the measurement an axis shows: the token of the
    // axis's bundle on its channel, else the fallback token; false when the
    // repository or the source gives none.
    bool GetMeasurementRange(ZLinearAxis* axis, const ZDataToken& fallback, double& minimum,
                             double& maximum) const;
    // Asks the renderers' aggregator for their data ranges (nothing without one).
    void RequestDataRanges(int mode);
    // Widens the ranges by the largest pixel margins of the shown renderers,
    // converted by each axis; false when no shown renderer has margins.
    bool AddRendererMargins(bool applyIndependent, bool applyDependent, double& independentMinimum,
                            double& independentMaximum, double& dependentMinimum,
                            double& dependentMaximum) const;
    // The extents of the set's shown data: minimum and maximum points
    // (independent, dependent), each padded by its axis and widened by the
    // renderers' margins and the axes' customers. hasData tells whether the
    // renderers answered a dependent range; the result is true when any
    // dependent extent was found (answers or the axis's customers).
    bool GetDataExtents(QPointF& minimum, QPointF& maximum, bool& hasData) const;
    // Hands the dependent extents to the dependent axis (SetDataExtents).
    void StoreDataExtentsInAxis();
    // One undo macro: each requested axis is zoomed (translation locked),
    // slid (scaling locked) or set to the data extents.
    void ScaleAxesToData(bool dependent, bool independent);
    // The same extents set on the requested axes directly: no locks, no undo.
    void ScaleDependentAxisToData(bool dependent, bool independent);
    // One undo macro that sets the requested axes to explicit ranges (two
    // values each; an empty list leaves its axis).
    void SetAxisRangesWithUndo(bool dependent, bool independent, const QList<double>& independentRange,
                               const QList<double>& dependentRange);
    // Fits the requested locked axes (zoom or slide) or sets the others to
    // the answered ranges; no undo. True when a dependent range was answered.
    bool FitLockedAxesToData(QPointF& minimum, QPointF& maximum, bool dependent, bool independent);
    // IRenderSetRangeReceiver: fits the axes to the answers of a data-range
    // request, or without answers to the measurements' own ranges. True when
    // the last range set was taken.
    bool AutoScaleDependentAxis(const QList<ZPhysicalQuantity>& independent,
                                const QList<ZPhysicalQuantity>& dependent);
    // Where zero lies in the data of each axis: a class (0 all above, 1 all
    // below, 2 and 3 across it) and two fractions. Without extents the
    // ranges -1..10 and -1..1 are classified. Answers GetDataExtents's hasData.
    bool GetOriginPosition(int& independentClass, double& independentF1, double& independentF2,
                           int& dependentClass, double& dependentF1, double& dependentF2) const;
    // Sets the dependent axis to a range that puts its origin where the
    // plot's common arrangement wants it (mode 0 to 3, factors b and c).
    bool AlignDependentOrigin(int mode, double factorB, double factorC);
    // AlignDependentOrigin as one undo step when dependent; the independent
    // arguments and the point are not read.
    void SetAxisRanges(int dependentMode, double dependentB, double dependentC, bool dependent);
    // One property step per active renderer and offset: kind 0 reset, 1 set,
    // 2 add, 3 subtract amount minor divisions of the axis. No macro.
    void OffsetRenderers(int axisChoice, int kind, double amount);
    // Direct changes of every active renderer (no undo).
    void ApplyDependentOffset(double offset);
    void ApplyIndependentOffset(double offset);
    void ApplySmoothingPointCount(int count);
    // One property step per active renderer.
    void SetDataSmoothingSpan(int count);

private:
    ZRenderSet& m_set;
};
