#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZStringValue.h"

#include <QString>
#include <QUuid>
#include <QVector>

class ZDataBundle;
class IBundleDumpSink;
class ZDataInput;
class ZDataSymbol;
class ZNumberFormatter;

namespace ZData {
class IDataInfo;
class IDataSource;
class ISingleValueDataSource;
} // namespace ZData

// Per-input queries and settings of a bundle: those a bundle computed from an
// inner bundle answers for the column it watches (unit, number format, data
// set, source type, data-set tracking and tokens), what the bundle tells of
// its inputs' sources, names and state, and the inputs' accuracy settings.
class ZBundleInputQueries
{
public:
    // Serves the bundle it is made for; the bundle owns it.
    explicit ZBundleInputQueries(ZDataBundle& bundle);
    ZBundleInputQueries(const ZBundleInputQueries&) = delete;
    ZBundleInputQueries& operator=(const ZBundleInputQueries&) = delete;

    // A kind computed from an inner bundle answers these for the column it
    // watches. The unit of the input's unit converter, else the source's
    // unit, else -1.
    ZData::UnitType GetInputUnit(int input) const;
    // The input's own number format (set: no longer the source's), a default
    // formatter for a bad index; the source's format; back to the source's;
    // whether the input uses the source's.
    void SetInputNumberFormatter(int input, const ZNumberFormatter& formatter);
    ZNumberFormatter GetInputNumberFormatter(int input) const;
    ZNumberFormatter GetInputSourceNumberFormatter(int input) const;
    void ResetInputNumberFormatter(int input);
    bool IsInputUsingDefaultNumberFormat(int input) const;
    // The bound data set; null when unbound or for a bad index.
    ZData::IDataInfo* GetInputDataSet(int input) const;
    // The type code of the input's source; 0 when unbound.
    int GetInputSourceType(int input) const;
    // Tracking mode 0 (stay on the bound data set), respectively 3 (follow
    // the latest data set) for one input.
    void StayOnDataSet(int input);
    void TrackLatestDataSet(int input);
    // The input's token. With resolve, a null EUID or data-set id is filled
    // in from the newest listener that waits for the input's lost data set
    // or source to come back. The run number is not consulted.
    ZDataToken GetInputTokenForRun(int input, int run, bool resolve) const;
    // The token shown for the input: its token, or for an independent column
    // (time, index, frequency, wavelength) the repository's token of the
    // column of that kind.
    ZDataToken GetInputDisplayToken(int input) const;
    // The index of the sample of the input's column at the independent value
    // (in the input's unit; with the offset, the data set's zero offset added
    // first) into index, -1 when the column has none there. InputIndexInvalid
    // for a bad index (index -1), NoDataConnection when the input reads no
    // data set.
    ZData::DataError GetIndexAtValue(int input, double value, int& index) const;
    ZData::DataError GetIndexAtValueWithOffset(int input, double value, int& index) const;
    // The zero offset of the input's data set in the input's unit; 0.0 for a
    // bad index or without a data set.
    double GetInputZeroOffset(int input) const;
    // The input's data set holds raw data and no quick calculation (1006),
    // smoothing (1010) or offset (1007) adapter changes it on its way to the
    // input; false for a bad index or without a data set.
    bool IsInputRaw(int input) const;
    // Writes the bundle and its inputs' adapter chains into the sink under
    // the parent node (-1: none), the bundle's node at the depth given
    // (ZBundleDump); the bundle's node.
    int Dump(IBundleDumpSink& sink, int parent, int depth) const;
    // Every bound input's source is ready (an unbound input counts as ready).
    bool AreInputSourcesReady() const;
    // Some input's token matches the token with the repository's match flags.
    bool ContainsToken(const ZDataToken& token, int matchFlags) const;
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
    QString GetInputName(int input, int flags) const;
    QString GetInputLongName(int input, int flags) const;
    QString GetInputUnitLabel(int input, int flags) const;
    // The symbol of the input's data set or single-value source (a default
    // symbol without one).
    ZDataSymbol GetInputDataSymbol(int input) const;
    // The same symbol into `symbol`; false (symbol unchanged) when the input
    // reads neither a data set with a symbol nor a single-value source.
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
    // Raises InputNumberFormatterChanged.
    void OnNumberFormatterChanged(ZDataInput& input, const ZNumberFormatter& oldFormatter);

private:
    friend class ZDataBundle;

    ZDataBundle& m_bundle;
};
