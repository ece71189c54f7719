/*
 * Passes every per-input question or setting to the ZBundleInputQueries object that
 * GetInputQueries() supplies, and hands its result back unchanged. Nothing is stored or checked
 * here, so bad indexes and unbound inputs are dealt with by that object. The accessor is pure
 * virtual and is asked anew on each call, so none of these methods may run from this class's
 * constructor or destructor. The methods up to IsInputRaw are virtual and a derived kind can
 * redirect them; those from Dump on are not, so they reach the kind's own collaborator even where
 * the virtual ones are overridden.
 */
#include "DataBundles/ZBundleInputQueryBase.h"

#include "DataBundles/ZBundleInputQueries.h"

ZData::UnitType ZBundleInputQueryBase::GetInputUnit(int input) const
{
    // The accessor is const yet yields a non-const reference, so the const queries and the setters
    // share it.
    return GetInputQueries().GetInputUnit(input);
}

// The five number-format methods belong together: a kind that redirects only the setter to an
// inner bundle would still read the format of its own input.
void ZBundleInputQueryBase::SetInputNumberFormatter(int input, const ZNumberFormatter& formatter)
{
    GetInputQueries().SetInputNumberFormatter(input, formatter);
}

ZNumberFormatter ZBundleInputQueryBase::GetInputNumberFormatter(int input) const
{
    return GetInputQueries().GetInputNumberFormatter(input);
}

ZNumberFormatter ZBundleInputQueryBase::GetInputSourceNumberFormatter(int input) const
{
    return GetInputQueries().GetInputSourceNumberFormatter(input);
}

void ZBundleInputQueryBase::ResetInputNumberFormatter(int input)
{
    GetInputQueries().ResetInputNumberFormatter(input);
}

bool ZBundleInputQueryBase::IsInputUsingDefaultNumberFormat(int input) const
{
    return GetInputQueries().IsInputUsingDefaultNumberFormat(input);
}

// Null covers both an unbound input and a bad index, so callers test the pointer before use and
// cannot tell the two cases apart by it.
ZData::IDataInfo* ZBundleInputQueryBase::GetInputDataSet(int input) const
{
    return GetInputQueries().GetInputDataSet(input);
}

int ZBundleInputQueryBase::GetInputSourceType(int input) const
{
    return GetInputQueries().GetInputSourceType(input);
}

// Mode 0 makes IsInputTracking false, and mode 3 from TrackLatestDataSet makes it true.
// IsInputTracking is not virtual, so it still reports this bundle's input when a kind redirects
// these two setters.
void ZBundleInputQueryBase::StayOnDataSet(int input)
{
    GetInputQueries().StayOnDataSet(input);
}

void ZBundleInputQueryBase::TrackLatestDataSet(int input)
{
    GetInputQueries().TrackLatestDataSet(input);
}

ZDataToken ZBundleInputQueryBase::GetInputTokenForRun(int input, int run, bool resolve) const
{
    return GetInputQueries().GetInputTokenForRun(input, run, resolve);
}

ZDataToken ZBundleInputQueryBase::GetInputDisplayToken(int input) const
{
    return GetInputQueries().GetInputDisplayToken(input);
}

// An index of -1 can mean a bad input or no sample at the value; the returned code separates them.
// Test for -1 before passing the index to ReadInputValue, whose uint32_t parameter would turn it
// into 4294967295.
ZData::DataError ZBundleInputQueryBase::GetIndexAtValue(int input, double value, int& index) const
{
    return GetInputQueries().GetIndexAtValue(input, value, index);
}

// With a zero offset of 2.0, a value of 3.0 is looked up at 5.0 here, but at 3.0 by
// GetIndexAtValue.
ZData::DataError ZBundleInputQueryBase::GetIndexAtValueWithOffset(int input, double value, int& index) const
{
    return GetInputQueries().GetIndexAtValueWithOffset(input, value, index);
}

// A result of 0.0 may be a real offset of zero or a missing data set; IsDataSetInput tells which.
double ZBundleInputQueryBase::GetInputZeroOffset(int input) const
{
    return GetInputQueries().GetInputZeroOffset(input);
}

bool ZBundleInputQueryBase::IsInputRaw(int input) const
{
    return GetInputQueries().IsInputRaw(input);
}

int ZBundleInputQueryBase::Dump(IBundleDumpSink& sink, int parent, int depth) const
{
    return GetInputQueries().Dump(sink, parent, depth);
}

// A bundle with no bound input at all also gives true, so true does not mean that there is data to
// read.
bool ZBundleInputQueryBase::AreInputSourcesReady() const
{
    return GetInputQueries().AreInputSourcesReady();
}

bool ZBundleInputQueryBase::ContainsToken(const ZDataToken& token, int matchFlags) const
{
    return GetInputQueries().ContainsToken(token, matchFlags);
}

// No match gives 0 here, whereas GetInputUnit reports a missing unit as -1, so the two results
// need different tests.
ZData::UnitType ZBundleInputQueryBase::GetTokenUnitValue(const ZDataToken& token) const
{
    return GetInputQueries().GetTokenUnitValue(token);
}

bool ZBundleInputQueryBase::AnyInputDataSetFlagA() const
{
    return GetInputQueries().AnyInputDataSetFlagA();
}

bool ZBundleInputQueryBase::AnyInputDataSetFlagB() const
{
    return GetInputQueries().AnyInputDataSetFlagB();
}

ZData::DataError ZBundleInputQueryBase::ReadInputValue(int input, uint32_t index, ZStringValue& text) const
{
    return GetInputQueries().ReadInputValue(input, index, text);
}

// The count is passed by reference and may come back changed, so a caller reading block by block
// sets it again before each call.
ZData::DataError ZBundleInputQueryBase::ReadInputRange(int input, uint32_t first, uint32_t& count,
                                                       QVector<ZStringValue>& texts) const
{
    return GetInputQueries().ReadInputRange(input, first, count, texts);
}

void ZBundleInputQueryBase::SetInputSourceById(int input, const QUuid& euid)
{
    GetInputQueries().SetInputSourceById(input, euid);
}

// True for a bad index, unlike HasInputSource, so a caller that needs a real source asks both.
bool ZBundleInputQueryBase::IsInputSourceReady(int input) const
{
    return GetInputQueries().IsInputSourceReady(input);
}

bool ZBundleInputQueryBase::IsInputTracking(int input) const
{
    return GetInputQueries().IsInputTracking(input);
}

bool ZBundleInputQueryBase::DoesInputSourceTrackRuns(int input) const
{
    return GetInputQueries().DoesInputSourceTrackRuns(input);
}

bool ZBundleInputQueryBase::HasInputSource(int input) const
{
    return GetInputQueries().HasInputSource(input);
}

bool ZBundleInputQueryBase::IsDataSetInput(int input) const
{
    return GetInputQueries().IsDataSetInput(input);
}

bool ZBundleInputQueryBase::IsInputSourceEditable(int input) const
{
    return GetInputQueries().IsInputSourceEditable(input);
}

bool ZBundleInputQueryBase::IsInputSingleValue(int input) const
{
    return GetInputQueries().IsInputSingleValue(input);
}

// Not the opposite of IsInputSingleValue: a bad index gives false from both.
bool ZBundleInputQueryBase::IsInputMeasurementOrUnbound(int input) const
{
    return GetInputQueries().IsInputMeasurementOrUnbound(input);
}

ZDataToken ZBundleInputQueryBase::GetInputSourceToken(int input) const
{
    return GetInputQueries().GetInputSourceToken(input);
}

QString ZBundleInputQueryBase::GetInputUnitName(int input) const
{
    return GetInputQueries().GetInputUnitName(input);
}

// The flags are tested by bit: 2 or 3 asks for the calculation's decoration, 1 does not.
QString ZBundleInputQueryBase::GetInputName(int input, int flags) const
{
    return GetInputQueries().GetInputName(input, flags);
}

QString ZBundleInputQueryBase::GetInputLongName(int input, int flags) const
{
    return GetInputQueries().GetInputLongName(input, flags);
}

QString ZBundleInputQueryBase::GetInputUnitLabel(int input, int flags) const
{
    return GetInputQueries().GetInputUnitLabel(input, flags);
}

ZDataSymbol ZBundleInputQueryBase::GetInputDataSymbol(int input) const
{
    return GetInputQueries().GetInputDataSymbol(input);
}

// Prefer this overload when a missing symbol matters, since the other returns a default symbol
// without saying so.
bool ZBundleInputQueryBase::GetInputDataSymbol(int input, ZDataSymbol& symbol) const
{
    return GetInputQueries().GetInputDataSymbol(input, symbol);
}

int ZBundleInputQueryBase::GetInputSmoothingWidth(int input) const
{
    return GetInputQueries().GetInputSmoothingWidth(input);
}

ZData::IDataSource* ZBundleInputQueryBase::GetInputSensorMeasurement(int input) const
{
    return GetInputQueries().GetInputSensorMeasurement(input);
}

ZData::IDataSource* ZBundleInputQueryBase::GetInputCalculationMeasurement(int input) const
{
    return GetInputQueries().GetInputCalculationMeasurement(input);
}

ZData::IDataSource* ZBundleInputQueryBase::GetInputUserEnteredMeasurement(int input) const
{
    return GetInputQueries().GetInputUserEnteredMeasurement(input);
}

ZData::IDataSource* ZBundleInputQueryBase::GetInputSourceFromRepository(int input) const
{
    return GetInputQueries().GetInputSourceFromRepository(input);
}

ZData::ISingleValueDataSource* ZBundleInputQueryBase::GetInputSingleValueSource(int input) const
{
    return GetInputQueries().GetInputSingleValueSource(input);
}

void ZBundleInputQueryBase::UseInputSourceDefaultAccuracy(int input)
{
    GetInputQueries().UseInputSourceDefaultAccuracy(input);
}

// NaN compares false with every number, so a test such as error > limit quietly fails on an
// unreadable sample; check for NaN first.
double ZBundleInputQueryBase::GetInputErrorAt(int input, uint32_t index, int which) const
{
    return GetInputQueries().GetInputErrorAt(input, index, which);
}

double ZBundleInputQueryBase::GetInputSourceAccuracy(int input, int type, int which) const
{
    return GetInputQueries().GetInputSourceAccuracy(input, type, which);
}

double ZBundleInputQueryBase::GetInputAccuracy(int input, int which) const
{
    return GetInputQueries().GetInputAccuracy(input, which);
}

// The selector comes before the value, and swapped arguments still compile: (0, 0.5, 1) would cut
// 0.5 to selector 0 and set the accuracy to 1.0.
void ZBundleInputQueryBase::SetInputAccuracy(int input, int which, double value)
{
    GetInputQueries().SetInputAccuracy(input, which, value);
}

ZDataToken ZBundleInputQueryBase::GetInputErrorToken(int input, int which) const
{
    return GetInputQueries().GetInputErrorToken(input, which);
}

void ZBundleInputQueryBase::SetInputErrorToken(int input, int which, const ZDataToken& token)
{
    GetInputQueries().SetInputErrorToken(input, which, token);
}

ZDataToken ZBundleInputQueryBase::GetInputSourceErrorToken(int input, int which) const
{
    return GetInputQueries().GetInputSourceErrorToken(input, which);
}

int ZBundleInputQueryBase::GetInputSourceAccuracyType(int input) const
{
    return GetInputQueries().GetInputSourceAccuracyType(input);
}

int ZBundleInputQueryBase::GetInputAccuracyType(int input) const
{
    return GetInputQueries().GetInputAccuracyType(input);
}

void ZBundleInputQueryBase::SetInputAccuracyType(int input, int type)
{
    GetInputQueries().SetInputAccuracyType(input, type);
}

ZNumberFormatter ZBundleInputQueryBase::GetInputErrorNumberFormatter(int input, int which) const
{
    return GetInputQueries().GetInputErrorNumberFormatter(input, which);
}

// There is no selector because both error inputs are set together. With only one error column
// bound, the call changes nothing and GetInputErrorNumberFormatter keeps its earlier answer.
void ZBundleInputQueryBase::SetInputErrorNumberFormatter(int input, const ZNumberFormatter& formatter)
{
    GetInputQueries().SetInputErrorNumberFormatter(input, formatter);
}

void ZBundleInputQueryBase::SetInputShowErrors(int input, bool show)
{
    GetInputQueries().SetInputShowErrors(input, show);
}

bool ZBundleInputQueryBase::GetInputShowErrors(int input) const
{
    return GetInputQueries().GetInputShowErrors(input);
}
