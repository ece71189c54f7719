#pragma once

#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "Plot/IDataSelectorBundle.h"

#include <QMap>
#include <QString>

// A bundle whose inputs a test sets directly: each input's source, run and
// unit. Names are the source's display names; a name built from a text is
// marked so that a test can tell it from the text itself. Counts the name
// lookups, so that a test sees whether the label composed its text.
class FakeSelectorBundle : public ZData::IDataBundle, public IDataSelectorBundle
{
public:
    struct Input
    {
        ZData::IDataSource* source = nullptr;
        ZData::IDataInfo* dataSet = nullptr;
        bool dataSetSource = false;
        int unit = -1;
        // Null: the source's own unit name.
        QString unitName;
        bool hasUnitName = false;
    };

    // ZData::IDataBundle
    QUuid GetEUID() const override { return m_euid; }
    void Retire() override {}
    void ReplaceSource(const QUuid&, const QUuid&, bool) override {}
    void SetDetached(bool) override {}

    // IDataSelectorBundle
    bool HasDataSource(int input) const override { return GetDataSource(input) != nullptr; }
    bool HasDataSetSource(int input) const override { return inputs.value(input).dataSetSource; }
    ZDataToken GetToken(int input) const override
    {
        const Input in = inputs.value(input);
        if (!in.source)
            return ZDataToken();
        const ZDataToken own = in.source->GetDataToken();
        return ZDataToken(own.GetEUID(), in.dataSet ? in.dataSet->GetDataSetID() : QUuid(),
                          own.GetSourceType(), own.GetUnitType());
    }
    int GetUnit(int input) const override { return inputs.contains(input) ? inputs.value(input).unit : -1; }
    QString GetUnitName(int input) const override
    {
        const Input in = inputs.value(input);
        if (in.hasUnitName)
            return in.unitName;
        return in.source ? in.source->GetUnitName() : QString();
    }
    QString GetInputName(int input, int convention, int flags) const override
    {
        ++nameLookups;
        const Input in = inputs.value(input);
        return in.source ? in.source->GetDisplayName(convention, flags) : QString();
    }
    QString GetInputNameWithText(int input, const QString& text, int) const override
    {
        ++nameLookups;
        return inputs.value(input).source ? QStringLiteral("<%1>").arg(text) : QString();
    }
    QString GetInputUnitText(int input, int) const override { return GetUnitName(input); }
    ZData::IDataMeasurement* GetMeasurement(int input) const override
    {
        return dynamic_cast<ZData::IDataMeasurement*>(GetDataSource(input));
    }
    ZData::IDataSource* GetDataSource(int input) const override { return inputs.value(input).source; }
    ZData::IDataInfo* GetDataSet(int input) const override { return inputs.value(input).dataSet; }

    QUuid m_euid = QUuid::createUuid();
    QMap<int, Input> inputs;
    mutable int nameLookups = 0;
};
