/*
 * Turns the data layer's integer codes into diagnostic names and answers yes-or-no questions about
 * them. Group codes are sparse and are looked up by searching a table of code and name pairs,
 * while error and change codes run from 0 without gaps and index plain arrays of names. The
 * predicates take raw integers, so a code that matches no enumerator simply answers false. They
 * hold no state, and some build on others, so a change to one group or source test reaches the
 * wider test that calls it.
 */
#include "DataStore/Values/ZDataCodes.h"

#include <iterator>

namespace ZData {

namespace {

template <typename E> constexpr int32_t C(E value)
{
    return ToCode(value);
}

// Pairs a code with its name, because group codes jump from 12 to 0x600 and beyond and cannot
// serve as array positions.
struct CodeName
{
    int32_t code;
    const char* name;
};

constexpr CodeName kGroupNames[] = {
    {C(DataGroup::InvalidDataGroupEnum), "InvalidDataGroupEnum"},
    {C(DataGroup::Run), "Run"},
    {C(DataGroup::UserEnteredData), "UserEnteredData"},
    {C(DataGroup::Model), "Model"},
    {C(DataGroup::ImmediateCalculation), "ImmediateCalculation"},
    {C(DataGroup::ExperimentalConstants), "ExperimentalConstants"},
    {C(DataGroup::CurveFitGroup), "CurveFitGroup"},
    {C(DataGroup::NaturalIndependent), "NaturalIndependent"},
    {C(DataGroup::FFTSnapshot), "FFTSnapshot"},
    {C(DataGroup::ScopeSnapshot), "ScopeSnapshot"},
    {C(DataGroup::MixedDataCalculation), "MixedDataCalculation"},
    {C(DataGroup::HistogramSnapshot), "HistogramSnapshot"},
    {C(DataGroup::ExplanatoryVideo), "ExplanatoryVideo"},
    {C(DataGroup::VideoSnapshot), "VideoSnapshot"},
    {C(DataGroup::Trial), "Trial"},
    {C(DataGroup::RunControlParameter), "RunControlParameter"},
    {C(DataGroup::Other), "Other"},
    {C(DataGroup::None), "None"},
    {C(DataGroup::UserDefined), "UserDefined"},
};

// The position is the DataError code, so a new name must go where its enumerator's value puts it;
// an insertion in the middle would shift every later name.
constexpr const char* kErrorNames[] = {
    "NoError",           "UnitializedStorage",    "InvalidIndex",
    "DataIsReadOnly",    "StorageBufferError",    "ValueNotFound",
    "InputIndexInvalid", "InputValueOutOfRange",  "NoDataConnection",
    "FileSystemError",   "InvalidOperation",      "UndefinedResult",
    "InvalidValue",      "StorageBufferOverflow", "TransactionIDNotFound",
};

// Indexed by DataChangeType in the same way, from Undefined at 0 to FrameComplete at 8.
constexpr const char* kChangeNames[] = {
    "Undefined",           "Appended",          "Inserted",      "Modified", "Deleted", "Attribute_Selection",
    "Attribute_Exclusion", "Attribute_Preview", "FrameComplete",
};

template <size_t N> QString NameAt(const char* const (&names)[N], int32_t code)
{
    // The negative test must come before the cast to size_t. With the 15 error names, code 14
    // gives the last one and code 15 gives a null QString.
    if (code < 0 || static_cast<size_t>(code) >= N)
        return QString();
    return QString::fromLatin1(names[code]);
}

} // namespace

QString DataGroupToString(int32_t group)
{
    for (const CodeName& entry : kGroupNames) {
        if (entry.code == group)
            return QString::fromLatin1(entry.name);
    }
    // Groups without a table entry end here, for example code 12.
    return QString();
}

QString DataErrorToString(int32_t error)
{
    return NameAt(kErrorNames, error);
}

QString DataChangeTypeToString(int32_t change)
{
    return NameAt(kChangeNames, change);
}

bool IsMeasurementType(int32_t sourceType)
{
    // Covers the whole block 1000 to 1012, so Calculation (1007) and ModelRange (1005) count too,
    // while constants (100) and videos (200 to 202) do not.
    return sourceType >= C(DataSourceType::SensorMeasurement) && sourceType <= C(DataSourceType::Wavelength);
}

bool IsSensorMeasurementType(int32_t sourceType)
{
    return sourceType == C(DataSourceType::SensorMeasurement);
}

bool IsUserEnteredType(int32_t sourceType)
{
    return sourceType == C(DataSourceType::UserEntered);
}

bool IsTimeType(int32_t sourceType)
{
    return sourceType == C(DataSourceType::Time);
}

bool IsCalculatedSourceType(int32_t sourceType)
{
    return sourceType == C(DataSourceType::ImmediateCalculation) ||
           sourceType == C(DataSourceType::Calculation);
}

bool IsExpressionSourceType(int32_t sourceType)
{
    return IsCalculatedSourceType(sourceType) || sourceType == C(DataSourceType::ModelRange);
}

bool IsSingleValueSourceType(int32_t sourceType)
{
    return sourceType == C(DataSourceType::ExperimentalConstant) ||
           sourceType == C(DataSourceType::ImmediateCalculation);
}

bool IsVideoSourceType(int32_t sourceType)
{
    // VideoAnalysis (1009) lies outside this range and is not a video source.
    return sourceType >= C(DataSourceType::Video) && sourceType <= C(DataSourceType::Video3);
}

bool IsNaturalIndependentType(int32_t sourceType)
{
    // The two timer types, 1003 and 1004, are not included although they sit next to Time.
    return sourceType == C(DataSourceType::Time) || sourceType == C(DataSourceType::Index) ||
           sourceType == C(DataSourceType::Frequency) || sourceType == C(DataSourceType::Wavelength);
}

bool IsSnapshotDataGroup(int32_t group)
{
    // Listed one by one because group 10, MixedDataCalculation, lies between the snapshot groups 9
    // and 11.
    return group == C(DataGroup::FFTSnapshot) || group == C(DataGroup::ScopeSnapshot) ||
           group == C(DataGroup::HistogramSnapshot);
}

bool IsSnapshotLikeDataGroup(int32_t group)
{
    return IsSnapshotDataGroup(group) || group == C(DataGroup::SnapshotLikeGroup);
}

bool IsAttributeChange(int32_t change)
{
    return change == C(DataChangeType::Attribute_Selection) ||
           change == C(DataChangeType::Attribute_Exclusion) || change == C(DataChangeType::Attribute_Preview);
}

bool IsTimeAlignment(int32_t alignment)
{
    return alignment == C(BundleAlignment::Time_Interleaved) ||
           alignment == C(BundleAlignment::Time_Interpolated);
}

} // namespace ZData
