#include "Plot/ZDataSelectorBundleReader.h"

#include "DataBundles/IBundleDetail.h"
#include "DataBundles/ZDataInput.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"

namespace {
constexpr int kFirstMeasurementType = 1000;
constexpr int kLastMeasurementType = 1012;
} // namespace

ZDataSelectorBundleReader::ZDataSelectorBundleReader(ZData::IDataBundle* bundle)
    : m_detail(dynamic_cast<IBundleDetail*>(bundle))
{
}

ZDataInput* ZDataSelectorBundleReader::Input(int input) const
{
    if (!m_detail || input < 0 || input >= m_detail->GetInputCount())
        return nullptr;
    return dynamic_cast<ZDataInput*>(m_detail->GetInput(input));
}

bool ZDataSelectorBundleReader::HasDataSource(int input) const
{
    return GetDataSource(input) != nullptr;
}

bool ZDataSelectorBundleReader::HasDataSetSource(int input) const
{
    const ZDataInput* in = Input(input);
    return in && in->HasDataSetSource();
}

ZDataToken ZDataSelectorBundleReader::GetToken(int input) const
{
    const ZDataInput* in = Input(input);
    return in ? in->GetToken() : ZDataToken();
}

int ZDataSelectorBundleReader::GetUnit(int input) const
{
    const ZDataInput* in = Input(input);
    return in ? in->GetUnit() : -1;
}

QString ZDataSelectorBundleReader::GetUnitName(int input) const
{
    const ZData::IDataSource* source = GetDataSource(input);
    return source ? source->GetUnitName() : QString();
}

QString ZDataSelectorBundleReader::GetInputName(int input, int convention, int flags) const
{
    const ZData::IDataSource* source = GetDataSource(input);
    return source ? source->GetDisplayName(convention, flags) : QString();
}

QString ZDataSelectorBundleReader::GetInputNameWithText(int input, const QString& text, int) const
{
    return Input(input) ? text : QString();
}

QString ZDataSelectorBundleReader::GetInputUnitText(int input, int) const
{
    return GetUnitName(input);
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
    const ZDataInput* in = Input(input);
    return in ? in->GetDataSource() : nullptr;
}

ZData::IDataInfo* ZDataSelectorBundleReader::GetDataSet(int input) const
{
    const ZDataInput* in = Input(input);
    return in ? in->GetDataSet() : nullptr;
}
