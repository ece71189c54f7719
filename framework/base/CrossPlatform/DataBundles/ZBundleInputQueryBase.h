#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZStringValue.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Process/ZDataSymbol.h"

#include <QString>
#include <QVector>

#include <cstdint>

class IBundleDumpSink;
class ZBundleInputQueries;
class ZDataInput;

namespace ZData {
class IDataInfo;
class IDataSource;
class ISingleValueDataSource;
} // namespace ZData

// What a bundle tells of its inputs one by one (names, units, number
// formats, sources, tracking, accuracy and error columns), answered by the
// bundle's ZBundleInputQueries. A kind that shows a column through another
// bundle overrides the virtual ones. GUI thread.
class ZBundleInputQueryBase
{
public:
    virtual ~ZBundleInputQueryBase() = default;

    // ---- per-input queries (ZBundleInputQueries) ----
    // A kind computed from an inner bundle answers these for the column it
    // watches. The unit of the input's unit converter, else the source's
    // unit, else -1.
    virtual ZData::UnitType GetInputUnit(int input) const;
    // The input's own number format (set: no longer the source's), a default
    // formatter for a bad index; the source's format; back to the source's;
    // whether the input uses the source's.
    virtual void SetInputNumberFormatter(int input, const ZNumberFormatter& formatter);
    virtual ZNumberFormatter GetInputNumberFormatter(int input) const;
    virtual ZNumberFormatter GetInputSourceNumberFormatter(int input) const;
    virtual void ResetInputNumberFormatter(int input);
    virtual bool IsInputUsingDefaultNumberFormat(int input) const;
    // The bound data set; null when unbound or for a bad index.
    virtual ZData::IDataInfo* GetInputDataSet(int input) const;
    // The type code of the input's source; 0 when unbound.
    virtual int GetInputSourceType(int input) const;
    // Tracking mode 0 (stay on the bound data set), respectively 3 (follow
    // the latest data set) for one input.
    virtual void StayOnDataSet(int input);
    virtual void TrackLatestDataSet(int input);
    // The input's token. With resolve, a null EUID or data-set id is filled
    // in from the newest listener that waits for the input's lost data set
    // or source to come back. The run number is not consulted.
    virtual ZDataToken GetInputTokenForRun(int input, int run, bool resolve) const;
    // The token shown for the input: its token, or for an independent column
    // (time, index, frequency, wavelength) the repository's token of the
    // column of that kind.
    virtual ZDataToken GetInputDisplayToken(int input) const;
    // The index of the sample of the input's column at the independent value
    // (in the input's unit; with the offset, the data set's zero offset added
    // first) into index, -1 when the column has none there. InputIndexInvalid
    // for a bad index (index -1), NoDataConnection when the input reads no
    // data set.
    virtual ZData::DataError GetIndexAtValue(int input, double value, int& index) const;
    virtual ZData::DataError GetIndexAtValueWithOffset(int input, double value, int& index) const;
    // The zero offset of the input's data set in the input's unit; 0.0 for a
    // bad index or without a data set.
    virtual double GetInputZeroOffset(int input) const;
    // The input's data set holds raw data that no quick calculation,
    // smoothing or offset adapter changes on its way to the input.
    virtual bool IsInputRaw(int input) const;

    // ---- debugging ----
    // Writes the bundle and its inputs' adapter chains into the sink under
    // the parent node (-1: none), the bundle's node at the depth given
    // (ZBundleDump); the bundle's node.
    int Dump(IBundleDumpSink& sink, int parent, int depth) const;

    // ---- what the bundle tells of its inputs (ZBundleInputQueries) ----
    // Every bound input's source is ready (an unbound input counts as ready).
    bool AreInputSourcesReady() const;
    // Some input's token matches the token with the repository's match flags.
    bool ContainsToken(const ZDataToken& token, int matchFlags) const;
    // The unit in which the bundle shows the token's column: that of the
    // first input matching it by column and run, else by column, else by
    // the loosest match; 0 when no input matches.
    ZData::UnitType GetTokenUnitValue(const ZDataToken& token) const;
    // Some unfrozen input's data set reports its first (live), respectively
    // second (growing) state flag.
    bool AnyInputDataSetFlagA() const;
    bool AnyInputDataSetFlagB() const;
    // The text of the input's value at the index in its number format, and
    // a range of texts (count in and out); InputIndexInvalid for a bad index.
    ZData::DataError ReadInputValue(int input, uint32_t index, ZStringValue& text) const;
    ZData::DataError ReadInputRange(int input, uint32_t first, uint32_t& count,
                                    QVector<ZStringValue>& texts) const;
    // Binds the input to the repository's source of the EUID, keeping its
    // data-set id (a null EUID unbinds it).
    void SetInputSourceById(int input, const QUuid& euid);
    // Per input, false (or true where said) for a bad index: its source is
    // ready (true for a bad index); it follows data sets (mode not 0); its
    // source keeps a data set per run; it has a source; it reads a data set;
    // its source can be edited; a single-value source (100, 101); no source
    // or a measurement (1000-1012).
    bool IsInputSourceReady(int input) const;
    bool IsInputTracking(int input) const;
    bool DoesInputSourceTrackRuns(int input) const;
    bool HasInputSource(int input) const;
    bool IsDataSetInput(int input) const;
    bool IsInputSourceEditable(int input) const;
    bool IsInputSingleValue(int input) const;
    bool IsInputMeasurementOrUnbound(int input) const;
    // The token of the input's data set with the input's own unit; the null
    // token for a bad index or an unbound input.
    ZDataToken GetInputSourceToken(int input) const;
    // The name of the unit the input shows (the source's unit text for the
    // data set's own unit 0x8000 or a unit the source does not list).
    QString GetInputUnitName(int input) const;
    // The input's name, long name and unit label; with flag bit 2 set, an
    // input with a quick calculation shows the calculation's decoration.
    static constexpr int DecorateWithCalculation = 2;
    QString GetInputName(int input, int flags) const;
    QString GetInputLongName(int input, int flags) const;
    QString GetInputUnitLabel(int input, int flags) const;
    // The symbol of the input's data set or single-value source (a default
    // symbol without one).
    ZDataSymbol GetInputDataSymbol(int input) const;
    // The same symbol into `symbol`; false (symbol unchanged) without one.
    bool GetInputDataSymbol(int input, ZDataSymbol& symbol) const;
    // The point count of the input's smoothing adapter (1010); 0 without one.
    int GetInputSmoothingWidth(int input) const;
    // The input's source when it is a sensor (1000), calculated (1007) or
    // typed-in (1001) column; null otherwise.
    ZData::IDataSource* GetInputSensorMeasurement(int input) const;
    ZData::IDataSource* GetInputCalculationMeasurement(int input) const;
    ZData::IDataSource* GetInputUserEnteredMeasurement(int input) const;
    // The repository's source registered under the input's EUID.
    ZData::IDataSource* GetInputSourceFromRepository(int input) const;
    // The single-value interface of a single-value source; null otherwise.
    ZData::ISingleValueDataSource* GetInputSingleValueSource(int input) const;

    // ---- accuracy and error columns of an input (forwards to the input) ----
    void UseInputSourceDefaultAccuracy(int input);
    // The absolute error at the sample (which: 0 maximum, 1 minimum); 0 for
    // a bad index, NaN when it cannot be read.
    double GetInputErrorAt(int input, uint32_t index, int which) const;
    double GetInputSourceAccuracy(int input, int type, int which) const;
    double GetInputAccuracy(int input, int which) const;
    void SetInputAccuracy(int input, int which, double value);
    ZDataToken GetInputErrorToken(int input, int which) const;
    // Binds the error column of the token (its data set resolved first).
    void SetInputErrorToken(int input, int which, const ZDataToken& token);
    ZDataToken GetInputSourceErrorToken(int input, int which) const;
    int GetInputSourceAccuracyType(int input) const;
    int GetInputAccuracyType(int input) const;
    void SetInputAccuracyType(int input, int type);
    // The formatter of the error column's input (the input's own without
    // one); setting reaches both error inputs, only when both exist.
    ZNumberFormatter GetInputErrorNumberFormatter(int input, int which) const;
    void SetInputErrorNumberFormatter(int input, const ZNumberFormatter& formatter);
    void SetInputShowErrors(int input, bool show);
    bool GetInputShowErrors(int input) const;

protected:
    ZBundleInputQueryBase() = default;
    ZBundleInputQueryBase(const ZBundleInputQueryBase&) = delete;
    ZBundleInputQueryBase& operator=(const ZBundleInputQueryBase&) = delete;

private:
    // The bundle's collaborator that answers.
    virtual ZBundleInputQueries& GetInputQueries() const = 0;
};
