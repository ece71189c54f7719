/*
 * Records what an edit of a data set changed, so that it can be reversed, and converts that record
 * to and from XML. SaveDeletion must run while the samples are still in the segment, because it
 * reads them from there. RestoreDeletion puts them back and, on failure, removes reinserted
 * samples and swaps interval stores back. The record's type decides which of its fields Save
 * writes and which loader Load calls.
 */
#include "DataStore/DataSet/ZDataSetTransaction.h"

#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "DataStore/Storage/ZStringCache.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <QDomElement>
#include <algorithm>

using ZData::DataError;

namespace {


// A saved column handed back to its segment while a recovery may still fail.
constexpr int32_t kSwappedBack = -2;

// Limits how many values are held in the transfer vectors at once: 2500000 values go over as
// 1000000, 1000000 and 500000.
constexpr uint32_t kCopyChunk = 1000000;

// Copies count values of from, from index first on, kCopyChunk at a time: read
// as text when strings is set, then handed to write(offset, values, texts),
// which stores the chunk that starts offset values into the copy. done counts
// the values written so far, also when a chunk fails.
template <class Write>
DataError CopyInChunks(IDataStorage& from, uint32_t first, uint32_t count, bool strings, uint32_t& done,
                       Write write)
{
    QVector<ZDataValue> values;
    QVector<ZStringValue> texts;
    while (done < count) {
        uint32_t wanted = std::min(kCopyChunk, count - done);
        DataError error = strings ? from.GetStringValues(first + done, wanted, texts)
                                  : from.GetValues(first + done, wanted, values);
        // The request was above 0, so a 0 here means that the read delivered nothing. Without this
        // error the loop would never end.
        if (!Failed(error) && wanted == 0)
            error = DataError::InvalidIndex;
        if (!Failed(error))
            error = write(done, values, texts);
        if (Failed(error))
            return error;
        // Advances by what the read reported rather than by the chunk size, so a short read is
        // continued where it stopped.
        done += wanted;
    }
    return DataError::NoError;
}


// Saves what [first, last] (absolute) of one column is about to lose, by the
// kind of its store.
DataError SaveColumn(ZDataSegment& segment, bool independent, uint32_t first, uint32_t last, bool keep,
                     ZDataSetTransaction::SavedColumn& saved)
{
    IDataStorage* store = segment.GetStorage(independent);
    if (!store)
        return DataError::UnitializedStorage;
    // The stores count from the start of their segment: with base 1000, the range 1200 to 1299
    // becomes 200 to 299, a count of 100.
    const uint32_t firstLocal = first - segment.GetBaseIndex();
    const uint32_t lastLocal = last - segment.GetBaseIndex();
    const uint32_t count = lastLocal - firstLocal + 1;
    const int32_t kind = store->GetStorageType();
    switch (kind) {
    case IDataStorage::DataCache:
    case IDataStorage::StringCache: {
        // Stored columns have nothing else to prepare, so without keep the values are simply not
        // copied.
        if (!keep)
            return DataError::NoError;
        const bool strings = kind == IDataStorage::StringCache;
        std::unique_ptr<IDataStorage> copy;
        if (strings) {
            copy = std::make_unique<ZStringCache>(true);
        } else {
            auto values = std::make_unique<ZDataCache>(true);
            // Room is reserved before copying, so a lack of it shows before any value is read. The
            // sum is formed in 64 bits and capped, because a count of 4294967290 plus 10 would
            // wrap to 4 in 32 bits.
            if (!values->Reserve(uint32_t(std::min<uint64_t>(uint64_t(count) + 10, 0xFFFFFFFFull))))
                return DataError::StorageBufferError;
            copy = std::move(values);
        }
        uint32_t done = 0;
        const DataError error = CopyInChunks(
            *store, firstLocal, count, strings, done,
            [&](uint32_t, const QVector<ZDataValue>& values, const QVector<ZStringValue>& texts) {
                // The offset is not needed, since the chunks arrive in order and are appended.
                return strings ? copy->AppendStringValues(texts) : copy->AppendValues(values);
            });
        if (Failed(error))
            return error;
        // The record is filled only after the whole copy succeeded, so a failed copy leaves it
        // unchanged.
        saved.kind = kind;
        saved.store = std::move(copy);
        return DataError::NoError;
    }
    case IDataStorage::IntervalCache:
        if (keep) {
            // The whole store is cloned, not just the range, because RestoreColumn puts an
            // interval column back by swapping stores. The record takes ownership of the clone.
            IDataStorage* clone = store->Clone();
            if (!clone)
                return DataError::StorageBufferError;
            saved.kind = IDataStorage::IntervalCache;
            saved.store.reset(clone);
        }
        // Needed whether or not the deletion is kept. It comes after the clone, so the saved store
        // shows the column as it was before this call.
        segment.StoreComputedValuesForRemoval(independent, firstLocal, lastLocal);
        return DataError::NoError;
    case IDataStorage::IndexCache:
        if (keep) {
            saved.kind = IDataStorage::IndexCache;
            // The segment's count is enough here: RestoreColumn extends the column to it again
            // instead of inserting values.
            saved.count = segment.GetCount();
        }
        return DataError::NoError;
    case IDataStorage::EvaluationCache:
    case IDataStorage::ReferenceCache:
        // Columns of these two kinds refuse the deletion, even when nothing is to be kept.
        return DataError::InvalidOperation;
    default:
        return DataError::NoError;
    }
}

// Gives one column back what the deletion saved, at local; restored counts
// the samples put back into a stored column.
DataError RestoreColumn(ZDataSegment& segment, bool independent, uint32_t local,
                        ZDataSetTransaction::SavedColumn& saved, uint32_t& restored)
{
    // Cleared first, so that after an early failure RestoreDeletion finds nothing to take back
    // from this column.
    restored = 0;
    IDataStorage* store = segment.GetStorage(independent);
    if (!store)
        return DataError::UnitializedStorage;
    switch (saved.kind) {
    case IDataStorage::DataCache:
    case IDataStorage::StringCache: {
        if (!saved.store)
            return DataError::UnitializedStorage;
        const bool strings = saved.kind == IDataStorage::StringCache;
        // Each chunk goes in behind the one before. With local 40 and 1500000 samples, the first
        // chunk is inserted at 40 and the second at 1000040.
        return CopyInChunks(
            *saved.store, 0, saved.store->GetCount(), strings, restored,
            [&](uint32_t offset, const QVector<ZDataValue>& values, const QVector<ZStringValue>& texts) {
                return strings ? store->InsertStringValues(local + offset, texts)
                               : store->InsertValues(local + offset, values);
            });
    }
    case IDataStorage::IntervalCache: {
        if (!saved.store)
            return DataError::UnitializedStorage;
        // The segment's present store goes into the record, so a failure of
        // the other column can swap it back.
        saved.store = segment.SwapStorage(independent, std::move(saved.store));
        // Marks that the record now holds the segment's store instead of the saved one.
        // RestoreDeletion looks for this mark when it has to undo the swap.
        saved.kind = kSwappedBack;
        return DataError::NoError;
    }
    case IDataStorage::IndexCache:
        // A double holds each 32-bit count exactly, so the conversion loses nothing.
        return store->ExtendToValue(ZDataValue(double(saved.count)), false);
    default:
        // A column for which nothing was saved counts as restored.
        return DataError::NoError;
    }
}

// ---- saved form ----------------------------------------------------------------

const QString kDeletionElement = QStringLiteral("DeletionTransaction");
// Save and the loaders share these names. Changing one makes records that were saved under the old
// name unreadable.
const QString kExclusionElement = QStringLiteral("ExclusionTransaction");
const QString kOffsetElement = QStringLiteral("OffsetTransaction");
const QString kRunElement = QStringLiteral("ExclusionRecoveryRecord");
const QString kIndependentColumn = QStringLiteral("IndependentStorageElement");
const QString kDependentColumn = QStringLiteral("DependentStorageElement");
const QString kStorageType = QStringLiteral("StorageType");
const QString kDependentOffset = QStringLiteral("CurrentDependentDataOffset");
const QString kIndependentOffset = QStringLiteral("CurrentIndependentDataOffset");

// An unsigned 32-bit attribute; false when missing or not such a number.
bool ReadUnsigned(const QDomElement& element, const QString& name, const QString& fallback, uint32_t& value)
{
    bool ok = false;
    // A missing attribute is read as the fallback. Parsing in 64 bits lets 4294967296 be
    // recognised as too large instead of wrapping to 0, and value stays untouched on failure.
    const qulonglong read = element.attribute(name, fallback).toULongLong(&ok, 10);
    if (!ok || read > 0xFFFFFFFFull)
        return false;
    value = uint32_t(read);
    return true;
}

// QDomElement is a handle to a shared node, so attributes set on this copy appear in the caller's
// document.
void SaveColumn(QDomElement element, ZDataSetTransaction::SavedColumn& column)
{
    // Marks below -1 have a meaning only in memory. kSwappedBack, which is -2, is therefore
    // written as -1, the value LoadColumn also assumes when the attribute is missing.
    const int32_t kind = column.kind < -1 ? -1 : column.kind;
    element.setAttribute(kStorageType, QString::number(kind));
    if ((kind == IDataStorage::DataCache || kind == IDataStorage::IntervalCache ||
         kind == IDataStorage::StringCache) &&
        column.store)
        column.store->Save(element);
    else if (kind == IDataStorage::IndexCache)
        element.setAttribute(QStringLiteral("CacheDataCount"), QString::number(column.count));
}

void LoadColumn(const QDomElement& element, ZDataSetTransaction::SavedColumn& column)
{
    bool ok = false;
    const int kind = element.attribute(kStorageType, QStringLiteral("-1")).toInt(&ok, 10);
    // Resetting first means that the early returns below leave an empty column, not remains of an
    // earlier one.
    column = ZDataSetTransaction::SavedColumn();
    if (!ok)
        return;
    switch (kind) {
    case IDataStorage::DataCache:
        column.store = std::make_unique<ZDataCache>(true);
        break;
    case IDataStorage::IntervalCache:
        column.store = std::make_unique<ZIntervalCache>();
        break;
    case IDataStorage::StringCache:
        column.store = std::make_unique<ZStringCache>(true);
        break;
    case IDataStorage::IndexCache:
        // The kind is set only when the count is readable. Otherwise the column stays one with
        // nothing to restore.
        if (ReadUnsigned(element, QStringLiteral("CacheDataCount"), QStringLiteral("0"), column.count))
            column.kind = kind;
        return;
    default:
        return;
    }
    column.store->Load(element);
    // Set once the store has been filled. For data and string columns, ColumnFits then compares
    // the number of loaded values with the deletion's count.
    column.kind = kind;
}

// A saved stored column must hold exactly the samples the deletion took.
bool ColumnFits(const ZDataSetTransaction::SavedColumn& column, uint32_t count)
{
    // With a restoreCount of 100, a column of 90 values is refused, since restoring it would leave
    // the two columns with different lengths.
    if (column.kind == IDataStorage::DataCache || column.kind == IDataStorage::StringCache)
        return column.store && column.store->GetCount() == count;
    // Interval columns are saved whole and index columns as a count of the segment, so
    // restoreCount is no measure for them.
    return true;
}

bool LoadDeletion(const QDomElement& element, ZDataSetTransaction& record)
{
    const QDomElement deletion = element.firstChildElement(kDeletionElement);
    const QDomElement independent = deletion.firstChildElement(kIndependentColumn);
    const QDomElement dependent = deletion.firstChildElement(kDependentColumn);
    // Looking for a child of a null element gives a null element again, so one test after the
    // three lookups is enough.
    if (deletion.isNull() || independent.isNull() || dependent.isNull())
        return false;
    // The restored range must be a non-empty range of valid indexes.
    if (!ReadUnsigned(deletion, QStringLiteral("RestoreIndex"), QStringLiteral("0"), record.restoreIndex) ||
        !ReadUnsigned(deletion, QStringLiteral("RestoreCount"), QStringLiteral("1"), record.restoreCount) ||
        record.restoreCount == 0 || uint64_t(record.restoreIndex) + record.restoreCount > 0xFFFFFFFFull) {
        // The sum of index and count may reach 4294967295: index 4294967290 passes with count 5
        // and is dropped with count 6. A missing index reads as 0 and a missing count as 1.
        qWarning().noquote() << QStringLiteral(
                                    "ZDataSet: dropping a saved deletion whose RestoreIndex \"%1\" and "
                                    "RestoreCount \"%2\" are no range of samples")
                                    .arg(deletion.attribute(QStringLiteral("RestoreIndex")),
                                         deletion.attribute(QStringLiteral("RestoreCount")));
        return false;
    }
    record.segmentStart = 0;
    // The result is not tested, so an unreadable SegmentStart leaves 0 and does not drop the
    // record.
    ReadUnsigned(deletion, QStringLiteral("SegmentStart"), QStringLiteral("0"), record.segmentStart);
    LoadColumn(independent, record.independent);
    LoadColumn(dependent, record.dependent);
    return ColumnFits(record.independent, record.restoreCount) &&
           ColumnFits(record.dependent, record.restoreCount);
}

bool LoadExclusion(const QDomElement& element, ZDataSetTransaction& record)
{
    const QDomElement exclusion = element.firstChildElement(kExclusionElement);
    if (exclusion.isNull())
        return false;
    for (QDomElement run = exclusion.firstChildElement(kRunElement); !run.isNull();
         run = run.nextSiblingElement(kRunElement)) {
        const int action = run.attribute(QStringLiteral("RecoveryAction"), QStringLiteral("0")).toInt();
        // Only the run with an unknown action is skipped, and the remaining runs are still read.
        if (action != AttributeRangeChange::BecameExcluded && action != AttributeRangeChange::BecameIncluded)
            continue;
        AttributeRangeChange read;
        read.kind = action;
        // A run whose first and last index are equal is kept, while one that ends before it begins
        // is skipped.
        if (!ReadUnsigned(run, QStringLiteral("RecoveryBeginIndex"), QStringLiteral("0"), read.first) ||
            !ReadUnsigned(run, QStringLiteral("RecoveryEndIndex"), QStringLiteral("0"), read.last) ||
            read.last < read.first)
            continue;
        record.runs.append(read);
    }
    // An exclusion without usable runs still loads. Only a missing element makes the record fail.
    return true;
}

bool LoadOffset(const QDomElement& element, ZDataSetTransaction& record)
{
    const QDomElement offset = element.firstChildElement(kOffsetElement);
    if (offset.isNull())
        return false;
    double value = 0.0;
    // The attribute's name tells which column the offset belongs to. The dependent one is tried
    // first, and the independent one is used when that is missing or unreadable.
    if (offset.hasAttribute(kDependentOffset) && ReadDoubleAttribute(offset, kDependentOffset, value))
        record.dependentOffset = true;
    else if (offset.hasAttribute(kIndependentOffset) &&
             ReadDoubleAttribute(offset, kIndependentOffset, value))
        record.dependentOffset = false;
    else
        return false;
    record.offset = value;
    return true;
}

} // namespace

DataError ZDataSetTransaction::SaveDeletion(ZDataSegment& segment, uint32_t first, uint32_t last, bool keep)
{
    type = Deletion;
    restoreIndex = first;
    // The range includes last, so 1200 to 1299 gives 100. last must not lie before first, or the
    // unsigned difference would wrap.
    restoreCount = last - first + 1;
    segmentStart = segment.GetBaseIndex();
    // The independent column goes first, and if it fails the dependent one is not touched.
    const DataError error = SaveColumn(segment, true, first, last, keep, independent);
    return Failed(error) ? error : SaveColumn(segment, false, first, last, keep, dependent);
}

DataError ZDataSetTransaction::RestoreDeletion(ZDataSegment& segment)
{
    const uint32_t base = segment.GetBaseIndex();
    // Testing restoreIndex against base first keeps the subtraction from wrapping. An index just
    // behind the last sample is allowed, for samples deleted at the end: with base 1000 and 500
    // samples, 1500 is accepted and 1501 is refused.
    if (base == ZDataSegment::NoIndex || restoreIndex < base || restoreIndex - base > segment.GetCount())
        return DataError::InvalidIndex;
    const uint32_t local = restoreIndex - base;
    uint32_t restoredIndependent = 0;
    uint32_t restoredDependent = 0;
    DataError error = RestoreColumn(segment, true, local, independent, restoredIndependent);
    if (!Failed(error))
        error = RestoreColumn(segment, false, local, dependent, restoredDependent);
    if (!Failed(error))
        return error;
    // Take back what one column got, so both keep the same count.
    if (restoredIndependent > 0)
        segment.GetIndependentStorage()->DeleteRange(local, local + restoredIndependent - 1);
    // With local 40 and 100 restored samples, 40 to 139 are deleted. The test for 0 matters
    // because the range would otherwise end at local - 1, which wraps when local is 0.
    if (restoredDependent > 0)
        segment.GetDependentStorage()->DeleteRange(local, local + restoredDependent - 1);
    for (bool isIndependent : {true, false}) {
        SavedColumn& saved = isIndependent ? independent : dependent;
        if (saved.kind != kSwappedBack)
            continue;
        // The second swap returns the segment's own store to it and the saved one to the record.
        // With the kind set back as well, the record can be used for another attempt.
        saved.store = segment.SwapStorage(isIndependent, std::move(saved.store));
        saved.kind = IDataStorage::IntervalCache;
    }
    // The error that stopped the restoring is returned, whatever the steps taken back above gave.
    return error;
}

void ZDataSetTransaction::Save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("TransactionRecordType"), QString::number(type));
    element.setAttribute(QStringLiteral("TransactionRecordID"), id.toString());
    // A type without a case leaves just its number and id in the element, and Load returns null
    // for such an element.
    switch (type) {
    case Deletion: {
        QDomElement deletion = CreateChildElement(element, kDeletionElement);
        deletion.setAttribute(QStringLiteral("RestoreIndex"), QString::number(restoreIndex));
        deletion.setAttribute(QStringLiteral("RestoreCount"), QString::number(restoreCount));
        deletion.setAttribute(QStringLiteral("SegmentStart"), QString::number(segmentStart));
        SaveColumn(CreateChildElement(deletion, kIndependentColumn), independent);
        SaveColumn(CreateChildElement(deletion, kDependentColumn), dependent);
        break;
    }
    case Exclusion: {
        QDomElement exclusion = CreateChildElement(element, kExclusionElement);
        // Runs are written in list order, and LoadExclusion appends them in document order, so
        // their order survives saving.
        for (const AttributeRangeChange& run : runs) {
            QDomElement child = CreateChildElement(exclusion, kRunElement);
            child.setAttribute(QStringLiteral("RecoveryAction"), QString::number(run.kind));
            child.setAttribute(QStringLiteral("RecoveryBeginIndex"), QString::number(run.first));
            child.setAttribute(QStringLiteral("RecoveryEndIndex"), QString::number(run.last));
        }
        break;
    }
    case Offset:
        // Just one of the two attributes is written, and LoadOffset tells the column from which
        // one it finds.
        WriteDoubleAttribute(CreateChildElement(element, kOffsetElement),
                             dependentOffset ? kDependentOffset : kIndependentOffset, offset);
        break;
    default:
        break;
    }
}

std::unique_ptr<ZDataSetTransaction> ZDataSetTransaction::Load(const QDomElement& element)
{
    bool ok = false;
    const int readType = element.attribute(QStringLiteral("TransactionRecordType")).toInt(&ok, 10);
    // Without a numeric type there is no way to choose a loader, so the element gives no record.
    if (!ok)
        return nullptr;
    auto record = std::make_unique<ZDataSetTransaction>();
    record->type = readType;
    // Text that is no valid id gives a null QUuid and does not stop the loading.
    record->id = QUuid(element.attribute(QStringLiteral("TransactionRecordID")));
    bool loaded = false;
    switch (readType) {
    case Deletion:
        loaded = LoadDeletion(element, *record);
        break;
    case Exclusion:
        loaded = LoadExclusion(element, *record);
        break;
    case Offset:
        loaded = LoadOffset(element, *record);
        break;
    default:
        break;
    }
    // On failure the partly filled record is destroyed here, so callers get either a loaded record
    // or null.
    return loaded ? std::move(record) : nullptr;
}
