// Loads a data set from arbitrary document text and arbitrary sample files in
// the staging "data" folder (see support/StagedInput.h) through the data set's
// own loaders (segments with their stores, then the undo records), and uses it
// as a document's reader and editor would: block reads, searches, the raw
// text, undo of every loaded record, an append, and a save that loads again.
// Checks: no crash, block reads deliver what the data set counts, and the
// saved data set loads back with the same number of samples.
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"
#include "support/StagedInput.h"
#include "support/XmlMutator.h"

#include <QDomDocument>
#include <QList>
#include <QUuid>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

constexpr ZData::DataError kNoError = ZData::DataError::NoError;

void Read(const ZDataSet& dataSet)
{
    const uint32_t count = dataSet.GetDataCount();
    uint32_t wanted = count;
    QVector<ZDataValue> values;
    if (dataSet.GetDataAtIndices(0, wanted, values) == kNoError && count != 0 && wanted != count)
        std::abort();
    wanted = count;
    QVector<ZStringValue> strings;
    dataSet.GetStringsAtIndex(0, wanted, strings);
    wanted = count;
    QVector<ZDataValue> independent;
    dataSet.GetIndependentAtIndices(0, wanted, independent);
    wanted = dataSet.GetFullDataCount();
    dataSet.GetFullDataAtIndices(0, wanted, values);
    ZDataValue value;
    ZStringValue text;
    dataSet.GetLastData(value);
    dataSet.GetLastString(text);
    if (count != 0) {
        ZDataValue x;
        dataSet.GetIndependentAtIndex(count / 2, x);
        uint32_t index = 0;
        dataSet.GetDataAtValue(x, index, value);
        dataSet.FindIndependentIndex(x, true, false);
        dataSet.FindIndexOfValue(x);
    }
    QByteArray raw;
    dataSet.GetRawDataText(0, count, count, true, raw);
    dataSet.GetRawDataText(0, count, 0, false, raw);
    dataSet.HasExcludedData();
    dataSet.GetStartTime();
    dataSet.GetStopTime();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::OutsideCheck outside;
    QDomDocument document;
    if (!FuzzSupport::StageAndParse(data, size, document))
        return 0;
    const QDomElement root = document.documentElement();

    auto dataSet = std::make_unique<ZDataSet>(nullptr);
    dataSet->Load(root);
    dataSet->LoadTransactions(root);
    Read(*dataSet);

    // Undo every loaded record, newest first, as the document's undo would.
    QList<QUuid> records;
    for (QDomElement record = root.firstChildElement(QStringLiteral("TransactionRecord")); !record.isNull();
         record = record.nextSiblingElement(QStringLiteral("TransactionRecord")))
        records.prepend(QUuid(record.attribute(QStringLiteral("TransactionRecordID"))));
    for (const QUuid& id : records) {
        dataSet->RecoverDeletedDataBlock(id);
        dataSet->RecoverExcludedDataBlock(id);
    }
    Read(*dataSet);
    dataSet->AppendPair(ZDataValue(1.0e6), ZDataValue(2.0), true);
    if (dataSet->GetDataCount() > 2) {
        QUuid id;
        dataSet->ExcludeDataRangeAtIndex(id, 1, 1);
        dataSet->_DeleteDataRange(id, 0, 1, true, false, true);
    }

    QDomDocument saved;
    QDomElement element = saved.createElement(QStringLiteral("DataSet"));
    saved.appendChild(element);
    dataSet->Save(element);
    dataSet->SaveTransactions(element);
    const uint32_t count = dataSet->GetDataCount();
    // Saved and opened again as a document is: the files packed, the data set
    // gone with its own, the files unpacked.
    FuzzSupport::ScratchStaging& staging = FuzzSupport::ProcessStaging();
    const FuzzSupport::StagedInput files = staging.Capture();
    dataSet.reset();
    staging.Refill(files);
    ZDataSet reloaded(nullptr);
    reloaded.Load(element);
    reloaded.LoadTransactions(element);
    if (reloaded.GetDataCount() != count)
        std::abort();
    Read(reloaded);
    return 0;
}
