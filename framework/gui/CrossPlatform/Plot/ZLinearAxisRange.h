#pragma once

class QRectF;
class ZLinearAxis;

// Every change of a linear axis's unit range: set, translated, scaled,
// zoomed, put on zero, fitted to the data extents or widened to take in new
// data while a run records. Each change stays within the axis's allowable
// values and honours its locks; a refused change leaves the range as it was.
// After a change the axis's divisions, scale factor and label decimals follow
// and its customers are told. GUI thread only.
class ZLinearAxisRange
{
public:
    explicit ZLinearAxisRange(ZLinearAxis& axis);
    ZLinearAxisRange(const ZLinearAxisRange&) = delete;
    ZLinearAxisRange& operator=(const ZLinearAxisRange&) = delete;

    // Pulls the ends inside the enforced allowable values; true when one moved.
    bool ApplyAllowableLimits(double& minimum, double& maximum) const;
    // Whether a moved end would cross an enforced allowable value the range
    // does not cross already.
    bool MinimumCheckFails(double candidate) const;
    bool MaximumCheckFails(double candidate) const;
    // Sets finite ends, pulled inside the allowable values; nothing follows.
    bool Accept(double minimum, double maximum);

    bool Set(double a, double b);
    // Tells no customer, not even of new divisions; the plot area follows.
    bool SetQuietly(double a, double b);
    // Ignores the allowable values; the divisions are chosen again on request.
    bool SetKeepingDivisions(double a, double b, bool rechoose);
    // Widens or slides the range by the axis's mechanism so that low..high is
    // in view; false when the owner forbids it or the change is below a tenth
    // of a minor division.
    bool AutoScaleToInclude(double low, double high);
    // Shifts by units (a vertical axis the other way); an end on zero snaps
    // there and stays, and an axis told to stop at zero does not pass it.
    bool Translate(double units, bool notify, bool keepDivisions);
    // In manual scale control a drag steps the division size instead.
    bool StepDivisionsByPixels(double pixels);
    // Scales about the zero line to the window's extent along the axis.
    bool Scale(const QRectF& window, double amount, bool notify);
    void ZoomAbout(double factor, double value, bool notify);
    void StartAtZero();
    void CenterOnZero();
    // The last commanded data extents, and fitting the range to them.
    void SetDataExtents(double a, double b);
    void ScaleToDataExtents();
    int ClassifyDataExtents() const;
    // Fits the range to count major divisions of a grid another axis shows.
    void ApplyDivisionPattern(double count, double minorCount, double firstIndex, int zeroClass);

private:
    bool ScaleCore(double lo, double hi);
    // Divisions, scale factor and label decimals after a new range.
    void Follow(bool chooseDivisions);
    // A gesture under way starts again from the new range.
    void RefreshDragState();

    ZLinearAxis& m_axis;
};
