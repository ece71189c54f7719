/*
 * Lets selections scan a live data set through a pointer that can be cleared under them. Each read
 * loads the atomic pointer once and either forwards to the data set or answers with the
 * no-connection result. When the data set or the column goes, ForgetReader runs before the pointer
 * is cleared, so scans end while both objects still exist.
 */
#include "DataStore/Selections/ZDataSetSelectionColumn.h"

#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Selections/ZSelectionManager.h"

namespace {

constexpr int kNoDataConnection = static_cast<int>(ZData::DataError::NoDataConnection);

} // namespace

ZDataSetSelectionColumn::ZDataSetSelectionColumn(ZDataSet& dataSet, const ZDataToken& token,
                                                 int32_t sourceType, ZSelectionManager& manager)
    : m_dataSet(&dataSet), m_token(token), m_sourceType(sourceType), m_manager(manager)
{
    dataSet.Deleted.AddHandler(MakeDelegate(this, &ZDataSetSelectionColumn::OnDataSetDeleted));
}

ZDataSetSelectionColumn::~ZDataSetSelectionColumn()
{
    // Must come first: a scan still running calls this object's virtual methods, which need it
    // whole.
    m_manager.ForgetReader(this);
    // Null here means the data set went first, so its event must not be touched.
    if (ZDataSet* dataSet = m_dataSet.exchange(nullptr))
        dataSet->Deleted.RemoveHandler(MakeDelegate(this, &ZDataSetSelectionColumn::OnDataSetDeleted));
}

void ZDataSetSelectionColumn::OnDataSetDeleted(ZDataSet&, ZData::ZDataSetDeletedEventArgs&)
{
    // No scan may read the data set once its destruction goes on.
    m_manager.ForgetReader(this);
    m_dataSet.store(nullptr);
}

uint32_t ZDataSetSelectionColumn::GetDataCount() const
{
    // One load into a local, so the test and the call see the same pointer.
    const ZDataSet* dataSet = m_dataSet.load();
    return dataSet ? dataSet->GetDataCount() : 0;
}

int ZDataSetSelectionColumn::GetDataAtIndices(uint32_t first, uint32_t& count,
                                              QVector<ZDataValue>& values) const
{
    const ZDataSet* dataSet = m_dataSet.load();
    if (!dataSet)
        return kNoDataConnection;
    return static_cast<int>(dataSet->GetDataAtIndices(first, count, values));
}

int ZDataSetSelectionColumn::ReadDataInto(uint32_t first, uint32_t& count, ZDataValue* destination) const
{
    const ZDataSet* dataSet = m_dataSet.load();
    if (!dataSet) {
        // The count is also an output; 0 says that nothing was written to the destination.
        count = 0;
        return kNoDataConnection;
    }
    return static_cast<int>(dataSet->ReadDataInto(first, count, destination));
}

int ZDataSetSelectionColumn::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    const ZDataSet* dataSet = m_dataSet.load();
    if (!dataSet)
        return kNoDataConnection;
    return static_cast<int>(dataSet->GetDataAtIndex(index, value));
}
