#pragma once

#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataSources/Independent/ZIndependentMeasurement.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "Foundation/Process/ZDataSymbol.h"

#include <QMap>
#include <QString>

// The time column (type 1002), in seconds or shown as dates and times. The
// repository keeps one primary column of each form, whose standing data set
// (run -2, "!Auto!") is the automatic time base; a data bundle that plots
// against time gets a hidden child that mirrors its primary's names, units
// and format, follows its renames, and falls back on following the primary
// while it has no other association. Each run's data set holds the union of
// the time stamps of the associated sensor (and other) data sets. GUI thread.
class ZTimeMeasurement
    : public ZDataMeasurementWithInterface<ZData::IDataMeasurement, ZIndependentMeasurement>,
      public ZData::IIndependentMeasurement
{
    using Joined = ZDataMeasurementWithInterface<ZData::IDataMeasurement, ZIndependentMeasurement>;

public:
    // The repository's process-wide name of the automatic run.
    static void SetAutoRunName(const QString& name);
    static QString GetAutoRunName();

    // A primary column.
    ZTimeMeasurement(const QUuid& euid, bool dateTime);
    // A child of parent, owned by the bundle (which this class never reads).
    ZTimeMeasurement(const QUuid& euid, bool dateTime, ZTimeMeasurement* parent, void* bundle);
    ~ZTimeMeasurement() override;

    // Registers the creator of type 1002 with the data-source factory.
    static void Register();

    bool IsDateTime() const { return m_dateTime; }
    // Takes the repository's shared time texts (set by the program's
    // language set-up) as this column's measurement, long and short names
    // and symbol; the fourth shared text is its generic-type name, read
    // whenever it is asked for (GetGenericTypeName). A text still holding
    // its untranslated key is skipped; a date-and-time column keeps its own
    // names. Children follow through the rename notices.
    void AdoptSharedNames();
    // Follows the parent when nothing else is followed.
    void AttachToParentIfUnassociated();
    void DetachFromParent() override;
    // Seconds from 1970-01-01 00:00 UTC to the start of the data set's run,
    // milliseconds kept: what a date-and-time reader adds to each value.
    // False when the data set or its start is unknown.
    bool GetStartOffset(const QUuid& dataSetId, double& seconds) const;
    // The symbols read from a document, by run number.
    const QMap<uint32_t, ZDataSymbol>& GetStoredSymbols() const { return m_storedSymbols; }

    // ZDataSource / ZDataMeasurement
    int32_t GetDataSourceType() const override { return 1002; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    // The shared fourth time text for a plain time column once it is
    // translated; otherwise the generic type's own name.
    QString GetGenericTypeName() const override;
    bool CanSetCustomUnit() const override { return false; }
    bool CanSetGenericType() const override { return false; }
    bool CanSetUnit() const override { return false; }
    void SetCustomUnitString(const QString&, int32_t) override {}
    void ChangeGenericTypeAndUnit(int32_t, ZData::UnitType, bool, int32_t) override {}
    void SetCustomGenericTypeAndUnit(int32_t, const QString&, int32_t) override {}
    bool GetDataSetsTrackRuns() const override { return true; }
    bool IsCalculated() const override { return false; }
    int32_t GetMeasurementDataType() const override { return 1; }
    int32_t GetValueType() const override { return 1; }
    int32_t GetDataSetValueType(const QUuid&) const override { return 2; }
    int32_t GetGroupValueType(int32_t) const override { return 2; }
    bool GetHardwareFlag(const QUuid&) const override { return true; }
    ZData::DataError GetValueRange(ZDataValue& minimum, ZDataValue& maximum) const override;
    double GetResolution() const override { return GetDefaultAccuracy(); }
    double GetPrecision() const override { return GetPrecisionValue(); }
    void CreateDataSet(QUuid&, const QString&, int32_t, int32_t) override {}
    void ResetDisplayDefaults() override;
    void SetNumberFormatter(const ZNumberFormatter& formatter) override;
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;
    void RaiseDataSetAdded(ZData::ZDataSetAddedEventArgs& args) override;
    void SetRecordingDataSet(const QUuid& dataSetId, int32_t recordingState) override;
    void AssociationAdding(ZDataAssociation* association) override;
    void AssociationRemoved(ZDataAssociation* association, bool silent) override;
    void DataSetCreated(ZDataSet* dataSet, int32_t runNumber) override;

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

private:
    void Initialize();
    void SetPrimaryNames();
    void OnParentNameChanged(ZData::IDataSource& sender, ZData::ZNameChangedEventArgs& args);
    void OnParentDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args) override;
    void OnParentUnitChanged(ZData::IDataSource& sender, ZData::ZUnitChangedEventArgs& args);
    void OnParentFormatterChanged(ZData::IDataSource& sender, ZData::ZNumberFormatterChangedEventArgs& args);
    void OnParentConventionChanged(ZData::IDataSource& sender, ZData::ZNamingConventionEventArgs& args);
    void OnParentShowUnitsChanged(ZData::IDataSource& sender, ZData::ZMeasurementShowUnitsArgs& args);
    void SubscribeToParent(bool subscribe);

    bool m_dateTime;
    QMap<uint32_t, ZDataSymbol> m_storedSymbols;
};
