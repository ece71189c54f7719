// Feeds arbitrary bytes to the data set's block reader, the way received
// transport blocks reach it: with and without independent values, forced
// into a data set of file-backed numeric stores.
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<ZDataCache> Store(double first)
{
    auto store = std::make_unique<ZDataCache>(true);
    for (int i = 0; i < 4; ++i)
        store->AppendValue(ZDataValue(first + i));
    return store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir staging;
    static const bool ready = [] {
        SetExperimentStagingPath(QDir(staging.path()));
        return true;
    }();
    (void)ready;
    const char* bytes = reinterpret_cast<const char*>(data);
    for (bool withIndependent : {true, false}) {
        ZDataSet dataSet(QUuid(), 1, 1, true, ZDataSet::TimeVariable, Store(0.0), Store(100.0), nullptr);
        dataSet.ReadSerializedBlock(bytes, qint64(size), withIndependent, ZDataSet::BlockForce);
        dataSet.GetDataCount();
    }
    return 0;
}
