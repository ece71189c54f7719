// A user-entered column's settings in documents, and its data sets' state
// once they are loaded.
#include "DataSources/UserColumns/ZUserColumnPersistence.h"

#include "DataSources/UserColumns/ZUserDataTextScan.h"
#include "DataSources/UserColumns/ZUserEnteredDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>
#include <algorithm>

namespace {

// These names are the document format: Save and Load share them, and changing one would make Load
// miss the setting in documents already saved.
const QString kUserColumnDataTypeAttribute = QStringLiteral("UserDataType2");
const QString kUserColumnStorageTypeAttribute = QStringLiteral("UserBuffStorageType");
const QString kUserColumnCreationAttribute = QStringLiteral("DataSetCreationFollowsRuns");
const QString kUserColumnDeletionAttribute = QStringLiteral("DataSetDeletionFollowsRuns");
const QString kUserColumnCopiesAttribute = QStringLiteral("NewDataSetCopiesPriorDataSet");
// Save below writes the three separate flags and not this one, but where it is present Load lets
// it overrule them.
const QString kUserColumnTracksRunsAttribute = QStringLiteral("DataSetsTrackRuns");
const QString kUserColumnAutoFormatAttribute = QStringLiteral("AutoDetectNumberFormat");
const QString kUserColumnEvaluatedTypeAttribute = QStringLiteral("UserDataEvaluatedType");
const QString kUserColumnSeparatorAttribute = QStringLiteral("UEDDecimalSeparator");

// The decimal separator numbers are written with now.
QString UserColumnDecimalPoint()
{
    // The fallback means that neither the saved attribute nor the comparison in AfterLoad ever
    // works with an empty separator.
    const QString& point = ZNumberConventions::DecimalPointText;
    return point.isEmpty() ? QStringLiteral(".") : point;
}

} // namespace

void ZUserColumnPersistence::Save(QDomElement& element)
{
    // The qualified name runs the base version directly; an unqualified call would be virtual and
    // go to the column's own override, if it has one.
    m_column.ZDataMeasurement::Save(element);
    WriteIntAttribute(element, kUserColumnDataTypeAttribute, m_column.m_dataType);
    WriteIntAttribute(element, kUserColumnStorageTypeAttribute, m_column.m_storageType);
    WriteBoolAttribute(element, kUserColumnCreationAttribute, m_column.m_creationFollowsRuns);
    WriteBoolAttribute(element, kUserColumnDeletionAttribute, m_column.m_deletionFollowsRuns);
    WriteBoolAttribute(element, kUserColumnCopiesAttribute, m_column.m_copiesPrior);
    WriteBoolAttribute(element, kUserColumnAutoFormatAttribute, m_column.m_autoDetectNumberFormat);
    // The evaluated type is what the values amount to now, which for an automatic column can
    // differ from the data type set. The separator is added only when that is numbers, the one
    // case in which Load reads it.
    const int evaluated = m_column.GetSourceState();
    WriteIntAttribute(element, kUserColumnEvaluatedTypeAttribute, evaluated);
    if (evaluated == ZUserEnteredDataMeasurement::NumberData)
        element.setAttribute(kUserColumnSeparatorAttribute, UserColumnDecimalPoint());
}

void ZUserColumnPersistence::Load(const QDomElement& element)
{
    // Tests the old data type, so it has to run before that is overwritten. AfterLoad starts
    // watching again if the loaded type is automatic.
    if (m_column.m_dataType == ZUserEnteredDataMeasurement::AutomaticData)
        m_column.WatchAll(false);
    m_column.m_removingAll = true;
    m_column.ZDataMeasurement::Load(element);
    m_column.m_removingAll = false;
    // These refer to data sets held before the load and would point at the wrong ones afterwards.
    // Id and index name one text entry together, so they are reset together.
    m_column.m_addedDataSets.clear();
    m_column.m_textEntryDataSet = QUuid();
    m_column.m_textEntryIndex = -1;

    qint32 dataType = ZUserEnteredDataMeasurement::AutomaticData;
    // A missing type and an unknown one are treated alike: the column becomes automatic and finds
    // out its type from the values.
    if (!ReadIntAttribute(element, kUserColumnDataTypeAttribute, dataType) ||
        !ZUserEnteredDataMeasurement::IsDataType(dataType))
        dataType = ZUserEnteredDataMeasurement::AutomaticData;
    m_column.m_dataType = dataType;

    bool tracksRuns = false;
    // The presence of the attribute decides, not its value: if it is there and false, all three
    // flags become false even where the separate attributes say true.
    if (ReadBoolAttribute(element, kUserColumnTracksRunsAttribute, tracksRuns)) {
        m_column.m_creationFollowsRuns = m_column.m_deletionFollowsRuns = m_column.m_copiesPrior = tracksRuns;
    } else {
        m_column.m_creationFollowsRuns = m_column.m_deletionFollowsRuns = m_column.m_copiesPrior = false;
        ReadBoolAttribute(element, kUserColumnCreationAttribute, m_column.m_creationFollowsRuns);
        ReadBoolAttribute(element, kUserColumnDeletionAttribute, m_column.m_deletionFollowsRuns);
        ReadBoolAttribute(element, kUserColumnCopiesAttribute, m_column.m_copiesPrior);
    }
    m_column.SetDataGroup(m_column.GetDataGroup());

    m_column.m_autoDetectNumberFormat = true;
    ReadBoolAttribute(element, kUserColumnAutoFormatAttribute, m_column.m_autoDetectNumberFormat);

    // New data sets store what the saved ones did; a document without the
    // attribute stores numbers for a number column and text otherwise.
    qint32 storage = 0;
    // An unknown storage number counts as missing. The fallback depends on m_dataType, which
    // therefore has to be settled first; an automatic column falls back to text.
    if (!ReadIntAttribute(element, kUserColumnStorageTypeAttribute, storage) ||
        (storage != ZUserEnteredDataMeasurement::TextStorage &&
         storage != ZUserEnteredDataMeasurement::NumberStorage))
        storage = m_column.m_dataType == ZUserEnteredDataMeasurement::NumberData
                      ? ZUserEnteredDataMeasurement::NumberStorage
                      : ZUserEnteredDataMeasurement::TextStorage;
    m_column.m_storageType = storage;

    qint32 evaluated = 0;
    // Both conditions are needed: the attribute has to be there and say numbers. Otherwise
    // AfterLoad gets no separator and rewrites nothing.
    const bool savedAsNumbers =
        ReadIntAttribute(element, kUserColumnEvaluatedTypeAttribute, evaluated) && evaluated == 1;
    // Comes last because AfterLoad relies on the data type, storage type and number-format flag
    // set above.
    AfterLoad(savedAsNumbers, savedAsNumbers ? element.attribute(kUserColumnSeparatorAttribute) : QString());
}

// Brings the column's derived state in line with the loaded data sets: the next data set number,
// the decimal separator in stored text, the first text entry, the number of decimals shown and the
// last evaluated type.
void ZUserColumnPersistence::AfterLoad(bool savedAsNumbers, const QString& savedSeparator)
{
    const QList<QUuid> listed = m_column.ListDataSetIDs(ZData::IDataMeasurement::AllDataSets);
    int highest = 0;
    for (const QUuid& id : listed) {
        // The base lookup takes the listed id as it is, past any resolving of keys by the column
        // itself.
        if (ZDataSet* dataSet = m_column.ZDataMeasurement::GetDataSet(id))
            highest =
                std::max(highest, int(std::min<uint32_t>(dataSet->GetDataGroupNumber(), INT32_MAX - 1)));
    }
    // Data sets numbered 1, 2 and 5 give 6, and an empty column gives 1. The cap at INT32_MAX - 1
    // above leaves room for this addition: a stored 4294967295 counts as 2147483646 and gives
    // 2147483647.
    m_column.m_nextDataSetNumber = highest + 1;

    // Numbers saved in a language with another decimal separator are
    // rewritten only when the document names that separator: a separator
    // guessed from the values could read "1,000" as one.
    const QString current = UserColumnDecimalPoint();
    // With "," saved and "." current, a stored "3,5" is to become "3.5". Number storage is left
    // out because it holds no written separators.
    const bool replace = savedAsNumbers &&
                         m_column.m_storageType != ZUserEnteredDataMeasurement::NumberStorage &&
                         ZUserDataTextScan::IsDecimalSeparator(savedSeparator) && savedSeparator != current;
    QList<QUuid> ids = listed;
    // Sorting makes the result independent of the listing order: the text entry remembered is the
    // one in the data set with the lowest id.
    std::sort(ids.begin(), ids.end());
    int decimals = 0;
    bool textFound = false;
    for (const QUuid& id : ids) {
        ZDataSet* dataSet = m_column.ZDataMeasurement::GetDataSet(id);
        if (!dataSet || !dataSet->HasData())
            continue;
        // Runs before the scan, so that the scan meets numbers in the current notation, and before
        // the textFound test, so that data sets after the first text entry are rewritten too.
        if (replace)
            ZUserDataTextScan::ReplaceDecimalSeparator(*dataSet, savedSeparator, current, decimals);
        // Once text is found the decimals are no longer used, so the remaining data sets need no
        // scan.
        if (textFound)
            continue;
        ZUserDataTextScan scan(*dataSet);
        const int entry = scan.FindTextEntry();
        // The widest value wins: data sets with one, three and two decimals give 3.
        decimals = std::max(decimals, scan.GetDecimalsSeen());
        if (entry != ZUserDataTextScan::NoEntry) {
            textFound = true;
            // Only an automatic column remembers where the text is; for a fixed type, finding it
            // merely stops the format from being adjusted.
            if (m_column.m_dataType == ZUserEnteredDataMeasurement::AutomaticData) {
                m_column.m_textEntryDataSet = id;
                m_column.m_textEntryIndex = entry;
            }
        }
    }
    // One text entry anywhere keeps the loaded number format, as do number storage and a
    // switched-off detection.
    if (!textFound && m_column.m_autoDetectNumberFormat &&
        m_column.m_storageType != ZUserEnteredDataMeasurement::NumberStorage)
        m_column.SetFormatDecimals(decimals, false);
    // Recorded after the text entry is known and before watching starts, so it describes the
    // column as loaded.
    m_column.m_lastEvaluatedType = m_column.GetSourceState();
    // Watching begins last, so the separator changes made above happen before it.
    if (m_column.m_dataType == ZUserEnteredDataMeasurement::AutomaticData)
        m_column.WatchAll(true);
}

void ZUserColumnPersistence::FinishLoading()
{
    // A column that does not follow runs has nothing to register.
    if (!m_column.GetDataSetsTrackRuns())
        return;
    // Needs the data sets in place, so it has to follow Load. Each one found is tied to its run
    // through RegisterRunFor.
    for (const QUuid& id : m_column.ListDataSetIDs(ZData::IDataMeasurement::AllDataSets)) {
        if (ZDataSet* dataSet = m_column.ZDataMeasurement::GetDataSet(id))
            m_column.RegisterRunFor(*dataSet);
    }
}
