/*
 * Pins the integer codes of several enumerations, the texts returned for them, and the sets of
 * codes that the classification functions accept. Enumerators are turned into integers with ToCode
 * and compared with literals written out here, so renumbering a listed enumerator makes a test
 * fail. The text and classification functions take plain integers, which lets the tests also pass
 * codes that have no enumerator text or belong to another enumeration.
 */
#include "DataStore/Values/ZDataCodes.h"

#include <gtest/gtest.h>

namespace {

TEST(ZDataCodes, EveryNamedCodeHasItsValueAndName)
{
    struct Case
    {
        int32_t code;
        int32_t expected;
        // An empty name stands for a code without a text of its own: 12 and 0x600 are valid
        // enumerators, yet DataGroupToString must return an empty string for them.
        const char* name;
    };
    const Case groups[] = {
        {ZData::ToCode(ZData::DataGroup::InvalidDataGroupEnum), 0, "InvalidDataGroupEnum"},
        {ZData::ToCode(ZData::DataGroup::Run), 1, "Run"},
        {ZData::ToCode(ZData::DataGroup::UserEnteredData), 2, "UserEnteredData"},
        {ZData::ToCode(ZData::DataGroup::Model), 3, "Model"},
        {ZData::ToCode(ZData::DataGroup::ImmediateCalculation), 4, "ImmediateCalculation"},
        {ZData::ToCode(ZData::DataGroup::ExperimentalConstants), 5, "ExperimentalConstants"},
        {ZData::ToCode(ZData::DataGroup::CurveFitGroup), 6, "CurveFitGroup"},
        {ZData::ToCode(ZData::DataGroup::NaturalIndependent), 7, "NaturalIndependent"},
        {ZData::ToCode(ZData::DataGroup::FFTSnapshot), 8, "FFTSnapshot"},
        {ZData::ToCode(ZData::DataGroup::ScopeSnapshot), 9, "ScopeSnapshot"},
        {ZData::ToCode(ZData::DataGroup::MixedDataCalculation), 10, "MixedDataCalculation"},
        {ZData::ToCode(ZData::DataGroup::HistogramSnapshot), 11, "HistogramSnapshot"},
        {ZData::ToCode(ZData::DataGroup::SnapshotLikeGroup), 12, ""},
        {ZData::ToCode(ZData::DataGroup::CalibrationRun), 0x600, ""},
        {ZData::ToCode(ZData::DataGroup::ExplanatoryVideo), 0x700, "ExplanatoryVideo"},
        {ZData::ToCode(ZData::DataGroup::VideoSnapshot), 0x701, "VideoSnapshot"},
        {ZData::ToCode(ZData::DataGroup::Trial), 0x800, "Trial"},
        {ZData::ToCode(ZData::DataGroup::RunControlParameter), 0x801, "RunControlParameter"},
        {ZData::ToCode(ZData::DataGroup::Other), 0xFFE, "Other"},
        {ZData::ToCode(ZData::DataGroup::None), 0xFFF, "None"},
        {ZData::ToCode(ZData::DataGroup::UserDefined), 0x1000, "UserDefined"},
    };
    for (const Case& c : groups) {
        EXPECT_EQ(c.expected, c.code);
        EXPECT_EQ(QString::fromLatin1(c.name), ZData::DataGroupToString(c.code));
    }

    // The position in the array is the code, so the order matters as much as the spelling: index 5
    // has to be the text for code 5.
    const char* errors[] = {"NoError",           "UnitializedStorage",    "InvalidIndex",
                            "DataIsReadOnly",    "StorageBufferError",    "ValueNotFound",
                            "InputIndexInvalid", "InputValueOutOfRange",  "NoDataConnection",
                            "FileSystemError",   "InvalidOperation",      "UndefinedResult",
                            "InvalidValue",      "StorageBufferOverflow", "TransactionIDNotFound"};
    // The bound repeats the number of texts above; a new error needs both a new entry and a higher
    // bound, and the check of code 15 below then has to move too.
    for (int32_t code = 0; code < 15; ++code)
        EXPECT_EQ(QString::fromLatin1(errors[code]), ZData::DataErrorToString(code));
    // The loop ties texts to bare numbers only. These two checks tie enumerators to the same
    // numbers, one of them at the end of the range.
    EXPECT_EQ(14, ZData::ToCode(ZData::DataError::TransactionIDNotFound));
    EXPECT_EQ(3, ZData::ToCode(ZData::DataError::DataIsReadOnly));
    // One past the last code and one below the first must both give an empty string. QString
    // compares null and empty as equal, so either would pass here.
    EXPECT_EQ(QString(), ZData::DataErrorToString(15));
    EXPECT_EQ(QString(), ZData::DataErrorToString(-1));

    const char* changes[] = {"Undefined",
                             "Appended",
                             "Inserted",
                             "Modified",
                             "Deleted",
                             "Attribute_Selection",
                             "Attribute_Exclusion",
                             "Attribute_Preview",
                             "FrameComplete"};
    // Same scheme as for the errors: index equals code, and code 9, the first one without a text,
    // is checked after the loop.
    for (int32_t code = 0; code < 9; ++code)
        EXPECT_EQ(QString::fromLatin1(changes[code]), ZData::DataChangeTypeToString(code));
    EXPECT_EQ(8, ZData::ToCode(ZData::DataChangeType::FrameComplete));
    EXPECT_EQ(QString(), ZData::DataChangeTypeToString(9));
}

TEST(ZDataCodes, SourceTypeValues)
{
    using T = ZData::DataSourceType;
    // The codes lie in separate blocks starting at 100, 200 and 1000, so each number is spelled
    // out instead of being derived from its position.
    const std::pair<T, int32_t> cases[] = {
        {T::ExperimentalConstant, 100},
        {T::ImmediateCalculation, 101},
        {T::Video, 200},
        {T::Video2, 201},
        {T::Video3, 202},
        {T::SensorMeasurement, 1000},
        {T::UserEntered, 1001},
        {T::Time, 1002},
        {T::ClockTimer, 1003},
        {T::DataTimer, 1004},
        {T::ModelRange, 1005},
        {T::Index, 1006},
        {T::Calculation, 1007},
        {T::Frequency, 1008},
        {T::VideoAnalysis, 1009},
        {T::Snapshot, 1010},
        {T::Configurable, 1011},
        {T::Wavelength, 1012},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, ZData::ToCode(c.first));
}

TEST(ZDataCodes, PredicatesAcceptExactlyTheirCodes)
{
    using Predicate = bool (*)(int32_t);
    struct Case
    {
        const char* name;
        Predicate predicate;
        // The full set of probed codes that must be accepted; each other probe has to be refused.
        // The sets overlap without containing each other: 101 is both calculated and single value,
        // 1007 is calculated only, and 100 is single value only.
        std::vector<int32_t> trueFor;
    } cases[] = {
        {"measurement",
         ZData::IsMeasurementType,
         {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012}},
        {"sensor", ZData::IsSensorMeasurementType, {1000}},
        {"user entered", ZData::IsUserEnteredType, {1001}},
        {"time", ZData::IsTimeType, {1002}},
        {"calculated", ZData::IsCalculatedSourceType, {101, 1007}},
        {"expression", ZData::IsExpressionSourceType, {101, 1005, 1007}},
        {"single value", ZData::IsSingleValueSourceType, {100, 101}},
        {"video", ZData::IsVideoSourceType, {200, 201, 202}},
        {"natural independent", ZData::IsNaturalIndependentType, {1002, 1006, 1008, 1012}},
        {"snapshot group", ZData::IsSnapshotDataGroup, {8, 9, 11}},
        {"snapshot-like group", ZData::IsSnapshotLikeDataGroup, {8, 9, 11, 12}},
        {"attribute change", ZData::IsAttributeChange, {5, 6, 7}},
        {"time alignment", ZData::IsTimeAlignment, {2, 3}},
    };
    // Holds the neighbours of each block, such as 99 and 102 or 199 and 203, to catch a range
    // check that is off by one. Small codes mean different things to different functions: 8 is a
    // snapshot group but not an attribute change.
    std::vector<int32_t> probes = {-1,  0,   1,   2,   3,   4,    5,     6,     7,     8,
                                   9,   10,  11,  12,  13,  99,   100,   101,   102,   199,
                                   200, 201, 202, 203, 999, 1013, 0x600, 0x700, 0x1000};
    // Adds the whole block from 1000 to 1012; its outer neighbours 999 and 1013 are already in the
    // list.
    for (int32_t code = 1000; code <= 1012; ++code)
        probes.push_back(code);
    for (const Case& c : cases) {
        for (int32_t code : probes) {
            // A code is tested only if it is among the probes, so a new entry in trueFor must be
            // added there as well or it goes unchecked.
            const bool expected = std::find(c.trueFor.begin(), c.trueFor.end(), code) != c.trueFor.end();
            EXPECT_EQ(expected, c.predicate(code)) << c.name << " of " << code;
        }
    }
}

} // namespace
