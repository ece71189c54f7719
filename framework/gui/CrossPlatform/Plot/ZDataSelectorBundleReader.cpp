/*
 * Answers a label's questions about the inputs of one bundle by asking the concrete ZDataBundle
 * behind the interface. The cast in the constructor settles the rest: each query tests that one
 * pointer first and gives an empty answer when it is null. The display name and the measurement
 * take a second step, finding the input's data source and then asking that source.
 */
#include "Plot/ZDataSelectorBundleReader.h"

#include "DataBundles/ZDataBundle.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"

namespace {
// Both ends belong to the range: 1000 and 1012 pass the test in GetMeasurement, 999 and 1013 do
// not.
constexpr int kFirstMeasurementType = 1000;
constexpr int kLastMeasurementType = 1012;
} // namespace

// The bundle is not owned, and a null argument casts to null like a bundle of another kind.
ZDataSelectorBundleReader::ZDataSelectorBundleReader(ZData::IDataBundle* bundle)
    : m_bundle(dynamic_cast<ZDataBundle*>(bundle))
{
}

bool ZDataSelectorBundleReader::HasDataSource(int input) const
{
    return m_bundle && m_bundle->HasInputSource(input);
}

bool ZDataSelectorBundleReader::HasDataSetSource(int input) const
{
    return m_bundle && m_bundle->IsDataSetInput(input);
}

ZDataToken ZDataSelectorBundleReader::GetToken(int input) const
{
    return m_bundle ? m_bundle->GetInputToken(input) : ZDataToken();
}

int ZDataSelectorBundleReader::GetUnit(int input) const
{
    return m_bundle ? int(m_bundle->GetInputUnit(input)) : -1;
}

QString ZDataSelectorBundleReader::GetUnitName(int input) const
{
    return m_bundle ? m_bundle->GetInputUnitName(input) : QString();
}

QString ZDataSelectorBundleReader::GetInputName(int input, int convention, int flags) const
{
    const ZData::IDataSource* source = GetDataSource(input);
    return source ? source->GetDisplayName(convention, flags) : QString();
}

// The bundle is asked only whether the input exists; the text then comes back unchanged and the
// flags are ignored.
QString ZDataSelectorBundleReader::GetInputNameWithText(int input, const QString& text, int) const
{
    return m_bundle && m_bundle->GetDataInput(input) ? text : QString();
}

QString ZDataSelectorBundleReader::GetInputUnitText(int input, int flags) const
{
    return m_bundle ? m_bundle->GetInputUnitLabel(input, flags) : QString();
}

ZData::IDataMeasurement* ZDataSelectorBundleReader::GetMeasurement(int input) const
{
    ZData::IDataSource* source = GetDataSource(input);
    if (!source)
        return nullptr;
    const int type = source->GetDataSourceType();
    if (type < kFirstMeasurementType || type > kLastMeasurementType)
        return nullptr;
    return dynamic_cast<ZData::IDataMeasurement*>(source);
}

ZData::IDataSource* ZDataSelectorBundleReader::GetDataSource(int input) const
{
    return m_bundle ? m_bundle->GetInputDataSource(input) : nullptr;
}

ZData::IDataInfo* ZDataSelectorBundleReader::GetDataSet(int input) const
{
    return m_bundle ? m_bundle->GetInputDataSet(input) : nullptr;
}
