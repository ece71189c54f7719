/*
 * Supplies a store's default paths in terms of the calls that a store has to implement itself.
 * Block reads go down from ReadSplitInto to ReadValuesInto and on to GetValues, and array appends
 * go down to AppendValues, so overriding a lower level also serves the levels above it. Counts of
 * block reads are in-out: the wanted number goes in and the delivered number comes out.
 */
#include "DataStore/Storage/IDataStorage.h"

#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"

#include <algorithm>

IDataStorage::DataError IDataStorage::ReadValuesInto(uint32_t first, uint32_t& count, ZDataValue* destination)
{
    const uint32_t room = count;
    QVector<ZDataValue> values;
    // GetValues overwrites count, so the copy is bounded by the room kept from before the call; a
    // longer vector cannot run past destination.
    const DataError error = GetValues(first, count, values);
    std::copy_n(values.constData(), std::min<uint64_t>(room, uint64_t(values.size())), destination);
    return error;
}

IDataStorage::DataError IDataStorage::ReadSplitInto(uint32_t first, uint32_t& count, double* values,
                                                    uint32_t* flags, bool& plain)
{
    // Pieces small enough for the stack; each read delivers at most what
    // was asked, and a short piece ends the read.
    constexpr uint32_t kPiece = 256;
    ZDataValue piece[kPiece];
    const uint32_t wanted = count;
    uint32_t done = 0;
    DataError error = DataError::NoError;
    plain = false;
    // For 600 wanted rows the reads ask for 256, 256 and 88; when the second gives only 100, the
    // loop ends with a count of 356.
    while (done < wanted) {
        uint32_t n = std::min(kPiece, wanted - done);
        const uint32_t asked = n;
        error = ReadValuesInto(first + done, n, piece);
        if (error != DataError::NoError && done > 0)
            error = DataError::NoError; // the rows read so far stand, as one block read would give them
        n = std::min(n, asked);
        for (uint32_t i = 0; i < n; ++i) {
            values[done + i] = piece[i].GetRawValue();
            flags[done + i] = piece[i].GetFlags();
        }
        done += n;
        if (n < asked || error != DataError::NoError)
            break;
    }
    count = done;
    // Every flags word is written here; plain only tells the reader so.
    plain = std::all_of(flags, flags + done, [](uint32_t word) { return word == ZDataValue::Real; });
    return error;
}

IDataStorage::DataError IDataStorage::AppendValueArray(const ZDataValue* values, uint32_t count)
{
    // Tested before the pointer, so an empty append succeeds even with a null array.
    if (count == 0)
        return DataError::NoError;
    if (values == nullptr)
        return DataError::InvalidValue;
    QVector<ZDataValue> block(static_cast<int>(count));
    std::copy_n(values, count, block.data());
    return AppendValues(block);
}

IDataStorage::DataError IDataStorage::AppendCountedValueArray(const ZDataValue* values, uint32_t count,
                                                              uint32_t /*provisional*/)
{
    return AppendValueArray(values, count);
}

uint32_t IDataStorage::FindAscendingPosition(const ZDataValue& key, bool& found)
{
    found = false;
    uint32_t low = 0;
    uint32_t high = GetCount();
    ZDataValue probe;
    // Values below low are smaller than the key. For 10, 20, 30 and key 25 the probes are 20 and
    // 30, and the answer is 2.
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        // A failed read ends the search with found false at the probed index, which is then no
        // proven insert position.
        if (GetValue(middle, probe) != DataError::NoError)
            return middle;
        if (probe == key) {
            found = true;
            return middle;
        }
        if (probe < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

IDataStorage::DataError IDataStorage::EvaluateAt(const ZDataValue&, ZDataValue&)
{
    return DataError::InvalidOperation;
}

bool IDataStorage::ClipReadRange(uint32_t first, uint32_t& count, uint32_t size)
{
    // This test also keeps size - first from wrapping. With size 10 and first 7, a count of 5
    // becomes 3.
    if (first >= size) {
        count = 0;
        return false;
    }
    count = std::min(count, size - first);
    return true;
}

IDataStorage::DataError IDataStorage::GetValueAsString(uint32_t index, ZStringValue& value)
{
    // Cleared first so that a failed read leaves no earlier text behind.
    value.Clear();
    ZDataValue number;
    const DataError error = GetValue(index, number);
    if (error == DataError::NoError)
        value = ZStringValue::FromValue(number);
    return error;
}

IDataStorage::DataError IDataStorage::GetValuesAsStrings(uint32_t first, uint32_t& count,
                                                         QVector<ZStringValue>& values)
{
    QVector<ZDataValue> numbers;
    const DataError error = GetValues(first, count, numbers);
    values.resize(numbers.size());
    for (int i = 0; i < numbers.size(); ++i)
        values[i] = ZStringValue::FromValue(numbers[i]);
    return error;
}
