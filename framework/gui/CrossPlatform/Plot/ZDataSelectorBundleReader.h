#pragma once

#include "Plot/IDataSelectorBundle.h"

class ZDataBundle;

namespace ZData {
class IDataBundle;
}

// The label's reading of the repository's own bundles: every name, unit and
// run comes from the bundle's own answers for its inputs. A bundle of
// another kind reads as a bundle without inputs.
class ZDataSelectorBundleReader : public IDataSelectorBundle
{
public:
    explicit ZDataSelectorBundleReader(ZData::IDataBundle* bundle);

    bool HasDataSource(int input) const override;
    bool HasDataSetSource(int input) const override;
    ZDataToken GetToken(int input) const override;
    int GetUnit(int input) const override;
    QString GetUnitName(int input) const override;
    QString GetInputName(int input, int convention, int flags) const override;
    QString GetInputNameWithText(int input, const QString& text, int flags) const override;
    QString GetInputUnitText(int input, int flags) const override;
    ZData::IDataMeasurement* GetMeasurement(int input) const override;
    ZData::IDataSource* GetDataSource(int input) const override;
    ZData::IDataInfo* GetDataSet(int input) const override;

private:
    ZDataBundle* m_bundle;
};
