#pragma once

#include <QVector>
#include <cstdint>

class QDomElement;
struct ZDataAdapterDescriptor;
class ZDataStatsResult;
class ZDataSymbol;
class ZNumberFormatter;
class ZDataToken;
class ZDataValue;

namespace ZData {
class IDataBundle;
class IDataBundle2D;
class IDataInfo;
class IDataSource;
} // namespace ZData

// The side of a two-dimensional data bundle (input 0 the independent data,
// input 1 the dependent data) that renderers, their input definitions and
// the renderer aggregator use. ZRendererBundleAdapter implements it over the
// data layer's bundle; tests use a fake. Its events (deleted, data changed,
// statistics, nearest point found) are raised on GetBundleEvents(), on the
// GUI thread, whatever thread computed them.
//
// The reading operations answer for a bundle without points unless a
// bundle overrides them, so a bundle that only serves ranges and nearest
// points (the aggregator's) needs nothing more.
class IRendererDataBundle
{
public:
    virtual ~IRendererDataBundle() = default;

    virtual ZData::IDataBundle& GetBundleEvents() = 0;
    // The source the input reads; null when unbound.
    virtual ZData::IDataSource* GetInputDataSource(int input) const { return nullptr; }
    // The data set (run) the input reads; null when it reads none.
    virtual ZData::IDataInfo* GetInputDataSet(int input) const { return nullptr; }
    // The input's token; a token naming only a measurement is replaced by
    // the token of the data set the input reads now. The default token for
    // an input that does not exist.
    virtual ZDataToken GetResolvedInputToken(int input) const = 0;
    // The input's current statistics; when they are not computed yet the
    // result is not complete and the statistics event follows later.
    virtual ZDataStatsResult GetInputStatistics(int input) const = 0;
    // Starts a search for the point nearest to (x, y), distances weighted per
    // axis; the answer comes as the nearest-point event, at once or later.
    virtual void FindNearestPoint(double independentValue, double dependentValue, double independentWeight,
                                  double dependentWeight, int flags) = 0;

    // ---- reading, for drawing ----
    // Every input reads valid data (an input without a source counts as valid).
    virtual bool AreAllInputsValid() const { return true; }
    // A run is being recorded into the bundle's columns.
    virtual bool IsReceivingData() const { return false; }
    // The dependent source is live (recording or monitoring).
    virtual bool IsSourceActive() const { return false; }
    virtual uint32_t GetPointCount() const { return 0; }
    // The independent values grow by one fixed step from point to point.
    virtual bool HasConstantIndependentStep() const { return false; }
    virtual double GetIndependentStep() const { return 0.0; }
    // False when the index cannot be read.
    virtual bool ReadPoint(uint32_t index, ZDataValue& independent, ZDataValue& dependent) const;
    // Up to count points from start; both lists get the same length, which
    // is returned (fewer than asked near the end, 0 past it).
    virtual uint32_t ReadPoints(uint32_t start, uint32_t count, QVector<ZDataValue>& independent,
                                QVector<ZDataValue>& dependent) const;
    // ReadPoints into caller memory with room for count points, each value
    // split into its double (xs, ys) and its flags word (xFlags, yFlags):
    // the same points and the same count. The default reads through
    // ReadPoints.
    virtual uint32_t ReadSplitPoints(uint32_t start, uint32_t count, double* xs, uint32_t* xFlags, double* ys,
                                     uint32_t* yFlags) const;
    // The non-negative uncertainty of one side (0 plus, 1 minus) of the
    // input's value at the index; 0 for an input that does not exist.
    virtual double GetUncertainty(int input, uint32_t index, int side) const;
    // The input's column has selections.
    virtual bool HasSelections(int input) const;
    // The error options of an input: whether its uncertainty is shown.
    virtual bool GetShowUncertainty(int input) const;
    virtual void SetShowUncertainty(int input, bool show);
    // The error amount of one bound (0 plus, 1 minus) of an input and how it
    // applies: mode 1 a percentage of the value, any other an amount.
    virtual double GetErrorValue(int input, int which) const;
    virtual int GetErrorMode(int input) const;
    // The amount of one bound in the input's current mode; the mode (0 the
    // source's own, 1 percent, 2 an amount, 3 error columns).
    virtual void SetErrorValue(int input, int which, double value);
    virtual void SetErrorMode(int input, int mode);
    // The error column of one bound (0 plus, 1 minus); the default token
    // when none.
    virtual ZDataToken GetErrorToken(int input, int which) const;
    virtual void SetErrorToken(int input, int which, const ZDataToken& token);
    // The mode the input's source proposes; 0 without a source.
    virtual int GetDefaultErrorMode(int input) const;
    // Takes the error settings the input's source proposes.
    virtual void ResetErrorOptions(int input);

    // The data symbol (shape and colour) of the data set an input reads;
    // false when the input reads no data set.
    virtual bool GetInputDataSymbol(int input, ZDataSymbol& symbol) const;
    // The number format the input's values are shown in.
    virtual ZNumberFormatter GetInputNumberFormatter(int input) const;
    // Shows the input's values in the unit (a unit code of the input's
    // quantity); the bundle raises its unit-changed event when the unit is a
    // new one. Nothing for a bundle that keeps no units.
    virtual void SetInputUnit(int input, int unit);

    // Adds, updates or removes an adapter of the input's chain as the
    // descriptor says; the bundle then raises its own notices.
    virtual void ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor);
    // The descriptor of the input's adapter of the type; false (descriptor
    // left as given) when the input has none.
    virtual bool GetAdapterDescriptor(int input, int type, ZDataAdapterDescriptor& descriptor) const;

    // ---- curve fits ----
    // The data-layer bundle a curve fit of this data follows; null when
    // there is none.
    virtual ZData::IDataBundle2D* GetFitSource() const { return nullptr; }
    // The offset subtracted from x before a fitted model is evaluated: the
    // start date-time a clock-time input adds to its values (a fit is made
    // over the times relative to it). The user's offsets are adapters of the
    // inputs that the fit reads through, so they take no part; 0 by default.
    virtual double GetInputOffset(int input) const;
    // The smallest start and the largest end of the selections of the
    // input's column, in axis units; false when it has none.
    virtual bool GetSelectionRange(int input, double& start, double& end) const;

    // ---- persistence ----
    // Writes the bundle's own element into the renderer's element, and reads
    // it back; nothing for a bundle that keeps no state of its own.
    virtual void SaveBundle(QDomElement& element) const;
    virtual void LoadBundle(const QDomElement& element);
};
