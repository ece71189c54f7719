#pragma once

#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataSources/Independent/ZIndependentMeasurement.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"

// The wavelength column that goes with spectra (type 1012): per run, the
// wavelengths of the associated spectrum data sets. The repository keeps one
// of its own, inactive and hidden; each data bundle that plots against
// wavelength gets a child of it, which mirrors its names, units and format
// while the parent lives. GUI thread.
class ZWavelengthMeasurement
    : public ZDataMeasurementWithInterface<ZData::IDataMeasurement, ZIndependentMeasurement>,
      public ZData::IIndependentMeasurement
{
    using Joined = ZDataMeasurementWithInterface<ZData::IDataMeasurement, ZIndependentMeasurement>;

public:
    ZWavelengthMeasurement(const QUuid& euid, ZWavelengthMeasurement* parent, void* bundle);
    ~ZWavelengthMeasurement() override;

    // Registers the creator of type 1012 with the data-source factory.
    static void Register();

    int32_t GetDataSourceType() const override { return 1012; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    int32_t GetDataGroup() const override { return 1; }
    QString GetMeasurementName() const override { return GetLongName(); }
    bool CanSetCustomUnit() const override { return false; }
    bool CanSetGenericType() const override { return false; }
    bool CanSetUnit() const override { return false; }
    bool GetDataSetsTrackRuns() const override { return true; }
    bool IsCalculated() const override { return false; }
    int32_t GetMeasurementDataType() const override { return 1; }
    int32_t GetValueType() const override { return 6; }
    int32_t GetDataSetValueType(const QUuid&) const override { return 2; }
    int32_t GetGroupValueType(int32_t) const override { return 2; }
    bool GetHardwareFlag(const QUuid&) const override { return true; }
    double GetResolution() const override { return 0.0; }
    double GetPrecision() const override { return 1e-8; }
    void CreateDataSet(QUuid&, const QString&, int32_t, int32_t) override {}
    void Save(QDomElement&) override {}
    void Load(const QDomElement&) override {}

    // ZData::IIndependentMeasurement: the repository's side.
    void RegisterColumn(const ZDataToken& token) override;
    void BeginLoad() override { BeginAssociationUpdate(); }
    void EndLoad() override { EndAssociationUpdate(); }
    int GetIndependentKind() const override { return ZIndependentMeasurement::GetIndependentKind(); }
    bool HasOwnerBundle() const override { return GetOwnerBundle() != nullptr; }
    void ResetIndependent() override {}
    void DeferAssociationUpdates() override { BeginAssociationUpdate(); }
    void ResumeAssociationUpdates() override { EndAssociationUpdate(); }
    void UnregisterColumn(const ZDataToken& token) override;
    void AddColumnToken(const ZDataToken& token) override { AddAssociation(token); }
    void RemoveColumnToken(const ZDataToken& token) override { RemoveAssociation(token); }
    void ChangeColumnDataSet(const ZDataToken& token, const QUuid& dataSetId) override
    {
        SetAssociationDataSet(token, dataSetId);
    }
    void SetFrozen(bool frozen) override { SetInactive(frozen); }
};
