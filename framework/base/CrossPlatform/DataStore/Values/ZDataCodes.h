#pragma once

#include <QString>
#include <QUuid>
#include <cstdint>

// The integer codes by which the data layer names its kinds of data source,
// its data groups, its operation results and its kinds of data change, with
// their diagnostic names and the predicates every subsystem asks of them.
namespace ZData {

// The fixed id of a measurement's reserved data set, which the data-set
// selections treat apart from the ordinary ones and no document holds.
constexpr QUuid ReservedDataSetID(0xdda94ba9, 0x0a86, 0x441f, 0xbf, 0x48, 0xb4, 0xdb, 0x4d, 0xbf, 0x23, 0xe8);

// Kind of a data source.
enum class DataSourceType : int32_t
{
    ExperimentalConstant = 100,
    ImmediateCalculation = 101,
    Video = 200,
    Video2 = 201,
    Video3 = 202,
    SensorMeasurement = 1000,
    UserEntered = 1001,
    Time = 1002,
    ClockTimer = 1003,
    DataTimer = 1004,
    ModelRange = 1005,
    Index = 1006,
    Calculation = 1007,
    Frequency = 1008,
    VideoAnalysis = 1009,
    Snapshot = 1010,
    Configurable = 1011,
    Wavelength = 1012,
};

// Kind of a set of data sets; group 1 is the ordinary recorded run.
enum class DataGroup : int32_t
{
    InvalidDataGroupEnum = 0,
    Run = 1,
    UserEnteredData = 2,
    Model = 3,
    ImmediateCalculation = 4,
    ExperimentalConstants = 5,
    CurveFitGroup = 6,
    NaturalIndependent = 7,
    FFTSnapshot = 8,
    ScopeSnapshot = 9,
    MixedDataCalculation = 10,
    HistogramSnapshot = 11,
    SnapshotLikeGroup = 12,
    CalibrationRun = 0x600,
    ExplanatoryVideo = 0x700,
    VideoSnapshot = 0x701,
    Trial = 0x800,
    RunControlParameter = 0x801,
    Other = 0xFFE,
    None = 0xFFF,
    UserDefined = 0x1000,
};

// The group codes the data layer compares most often, as the plain integers
// that data sets and run records carry.
constexpr int32_t RunGroupCode = static_cast<int32_t>(DataGroup::Run);
constexpr int32_t NoGroupCode = static_cast<int32_t>(DataGroup::None);

// Result of a data operation.
enum class DataError : int32_t
{
    NoError = 0,
    UnitializedStorage = 1,
    InvalidIndex = 2,
    DataIsReadOnly = 3,
    StorageBufferError = 4,
    ValueNotFound = 5,
    InputIndexInvalid = 6,
    InputValueOutOfRange = 7,
    NoDataConnection = 8,
    FileSystemError = 9,
    InvalidOperation = 10,
    UndefinedResult = 11,
    InvalidValue = 12,
    StorageBufferOverflow = 13,
    TransactionIDNotFound = 14,
};

// Whether a data operation failed.
constexpr bool Failed(DataError error)
{
    return error != DataError::NoError;
}

// Kind of change carried by the data-changed events.
enum class DataChangeType : int32_t
{
    Undefined = 0,
    Appended = 1,
    Inserted = 2,
    Modified = 3,
    Deleted = 4,
    Attribute_Selection = 5,
    Attribute_Exclusion = 6,
    Attribute_Preview = 7,
    FrameComplete = 8,
};

// Alignment modes of data bundles.
enum class BundleAlignment : int32_t
{
    Undefined = 0,
    Index = 1,
    Time_Interleaved = 2,
    Time_Interpolated = 3,
};

// The code of an enumerator, as files and events carry it.
template <typename E> constexpr int32_t ToCode(E value)
{
    return static_cast<int32_t>(value);
}

// Diagnostic names; a code without a name gives an empty text.
QString DataGroupToString(int32_t group);
QString DataErrorToString(int32_t error);
QString DataChangeTypeToString(int32_t change);

bool IsMeasurementType(int32_t sourceType);
bool IsSensorMeasurementType(int32_t sourceType);
bool IsUserEnteredType(int32_t sourceType);
bool IsTimeType(int32_t sourceType);
bool IsCalculatedSourceType(int32_t sourceType);
bool IsExpressionSourceType(int32_t sourceType);
bool IsSingleValueSourceType(int32_t sourceType);
bool IsVideoSourceType(int32_t sourceType);
// Time, index, frequency and wavelength.
bool IsNaturalIndependentType(int32_t sourceType);
bool IsSnapshotDataGroup(int32_t group);
// The snapshot groups and group 12.
bool IsSnapshotLikeDataGroup(int32_t group);
bool IsAttributeChange(int32_t change);
bool IsTimeAlignment(int32_t alignment);

inline bool IsMeasurementType(DataSourceType type)
{
    return IsMeasurementType(ToCode(type));
}
inline bool IsSnapshotDataGroup(DataGroup group)
{
    return IsSnapshotDataGroup(ToCode(group));
}
inline bool IsSnapshotLikeDataGroup(DataGroup group)
{
    return IsSnapshotLikeDataGroup(ToCode(group));
}
inline bool IsAttributeChange(DataChangeType change)
{
    return IsAttributeChange(ToCode(change));
}
inline QString DataErrorToString(DataError error)
{
    return DataErrorToString(ToCode(error));
}

} // namespace ZData
