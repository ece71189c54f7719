#pragma once

#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataSources/Bases/ZDataSourceWithInterface.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <QStringList>
#include <memory>

// The least concrete kinds on the source and measurement bases: a type code
// of the test's choosing, class and state 1, and capabilities the test sets.
// Everything else is the bases' own behaviour.
class TestSourceKind : public ZDataSourceWithInterface<ZData::IDataSource>
{
public:
    explicit TestSourceKind(int32_t type = 1007, const QUuid& euid = QUuid::createUuid()) : m_type(type)
    {
        SetEUID(euid);
    }
    ~TestSourceKind() override { AnnounceDestruction(); }

    int32_t GetDataSourceType() const override { return m_type; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    bool CanSetCustomUnit() const override { return canSetCustomUnit; }
    bool CanSetGenericType() const override { return canSetGenericType; }
    bool CanSetUnit() const override { return canSetUnit; }
    bool GetDataSetsTrackRuns() const override { return false; }
    bool IsCalculated() const override { return false; }
    bool GetNameSource(bool& useStoredNames) const override
    {
        useStoredNames = storedNamesWanted;
        return nameSourceAnswers;
    }

    bool canSetCustomUnit = true;
    bool canSetGenericType = true;
    bool canSetUnit = true;
    bool nameSourceAnswers = false;
    bool storedNamesWanted = false;

private:
    int32_t m_type;
};

// A measurement that keeps one data set per run: numeric samples, type code
// of the test's choosing (a calculated column by default, which the
// repository lets the user delete).
class TestMeasurementKind : public ZDataMeasurementWithInterface<ZData::IDataMeasurement>
{
public:
    explicit TestMeasurementKind(const QUuid& euid = QUuid::createUuid(), int32_t type = 1007)
        : ZDataMeasurementWithInterface(euid), m_type(type)
    {
    }
    ~TestMeasurementKind() override { AnnounceDestruction(); }

    int32_t GetDataSourceType() const override { return m_type; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    bool CanSetCustomUnit() const override { return true; }
    bool CanSetGenericType() const override { return true; }
    bool CanSetUnit() const override { return true; }
    bool GetDataSetsTrackRuns() const override { return true; }
    bool IsCalculated() const override { return false; }
    int32_t GetMeasurementDataType() const override { return 1; }
    int32_t GetValueType() const override { return valueType; }
    int32_t GetDataSetValueType(const QUuid& id) const override
    {
        return GetDataSet(id) ? dataSetIndependentKind : 0;
    }
    int32_t GetGroupValueType(int32_t) const override { return groupIndependentKind; }
    QUuid GetIndependentSourceID(const QUuid&) const override { return independentSource; }
    bool GetHardwareFlag(const QUuid&) const override { return timingRate > 0.0; }
    double GetHardwareRate() const override { return timingRate; }
    bool IsStreaming() const override { return streaming; }

    using ZDataMeasurement::SetDataGroup;

    // What the measurement reports of the independent values of its data
    // sets: their kind for a data set it holds, their kind without a data
    // set, and the column that holds them.
    int32_t dataSetIndependentKind = 0;
    int32_t groupIndependentKind = 0;
    // What its values count over as a column (1 time, 2 index), as the
    // calculator asks when it chooses how its inputs' rows line up.
    int32_t valueType = 0;
    QUuid independentSource;
    // The time base (seconds per sample) the measurement offers for its
    // data sets; none when 0.
    double timingRate = 0.0;
    // Whether the measurement's hardware stream runs (its data sets ask).
    bool streaming = false;

private:
    int32_t m_type;
};

// Registers TestMeasurementKind as the creator of the given type codes while
// it lives; every measurement built is listed in `created`.
class ScopedTestMeasurementKinds
{
public:
    explicit ScopedTestMeasurementKinds(QList<int32_t> types = {1007}) : m_types(std::move(types))
    {
        for (int32_t type : m_types) {
            ZDataSourceFactory::Register(type, [this, type](const ZDataSourceFactory::Args& args) {
                auto source = std::make_unique<TestMeasurementKind>(args.euid, type);
                created.append(source.get());
                return std::unique_ptr<ZData::IDataSource>(std::move(source));
            });
        }
    }
    ~ScopedTestMeasurementKinds()
    {
        for (int32_t type : m_types)
            ZDataSourceFactory::Unregister(type);
    }
    ScopedTestMeasurementKinds(const ScopedTestMeasurementKinds&) = delete;
    ScopedTestMeasurementKinds& operator=(const ScopedTestMeasurementKinds&) = delete;

    QList<TestMeasurementKind*> created;

private:
    QList<int32_t> m_types;
};

// Records the events of a source's interface as short lines, with whether
// each came with the interface as sender.
class SourceEventLog : public ZEventHandlerHost
{
public:
    explicit SourceEventLog(ZData::IDataSource& source) : m_source(source)
    {
        source.NameChanged.AddHandler(MakeDelegate(this, &SourceEventLog::OnName));
        source.VisibilityChanged.AddHandler(MakeDelegate(this, &SourceEventLog::OnVisibility));
        source.BaseUnitChanged.AddHandler(MakeDelegate(this, &SourceEventLog::OnBaseUnit));
        source.UnitChanged.AddHandler(MakeDelegate(this, &SourceEventLog::OnUnit));
        source.NumberFormatterChanged.AddHandler(MakeDelegate(this, &SourceEventLog::OnFormatter));
        source.NamingConventionChanged.AddHandler(MakeDelegate(this, &SourceEventLog::OnConvention));
        source.ShowUnitsChanged.AddHandler(MakeDelegate(this, &SourceEventLog::OnShowUnits));
        source.ShowMeasurementSymbolChanged.AddHandler(MakeDelegate(this, &SourceEventLog::OnShowSymbol));
        source.ErrorChanged.AddHandler(MakeDelegate(this, &SourceEventLog::OnError));
        source.DataSourceDeleted.AddHandler(MakeDelegate(this, &SourceEventLog::OnDeleted));
    }

    QStringList lines;
    int foreignSenders = 0;

private:
    void Seen(ZData::IDataSource& sender, const QString& line)
    {
        if (&sender != &m_source)
            ++foreignSenders;
        lines << line;
    }
    void OnName(ZData::IDataSource& s, ZData::ZNameChangedEventArgs& a)
    {
        Seen(s, QStringLiteral("name %1 %2->%3").arg(a.GetNameKind()).arg(a.GetOldName(), a.GetNewName()));
    }
    void OnVisibility(ZData::IDataSource& s, ZData::ZVisibilityChangedEventArgs& a)
    {
        Seen(s, QStringLiteral("visible %1->%2").arg(a.GetOldVisible()).arg(a.GetNewVisible()));
    }
    void OnBaseUnit(ZData::IDataSource& s, ZData::ZUnitChangedEventArgs& a)
    {
        Seen(s, QStringLiteral("base unit %1->%2 flag %3")
                    .arg(a.GetOldUnit())
                    .arg(a.GetNewUnit())
                    .arg(a.GetFlag()));
    }
    void OnUnit(ZData::IDataSource& s, ZData::ZUnitChangedEventArgs& a)
    {
        Seen(s,
             QStringLiteral("unit %1->%2 flag %3").arg(a.GetOldUnit()).arg(a.GetNewUnit()).arg(a.GetFlag()));
    }
    void OnFormatter(ZData::IDataSource& s, ZData::ZNumberFormatterChangedEventArgs& a)
    {
        Seen(s, QStringLiteral("format digits %1->%2")
                    .arg(a.GetOldFormatter().GetDigits())
                    .arg(a.GetNewFormatter().GetDigits()));
    }
    void OnConvention(ZData::IDataSource& s, ZData::ZNamingConventionEventArgs& a)
    {
        Seen(s,
             QStringLiteral("convention new %1 old %2").arg(a.GetNewConvention()).arg(a.GetOldConvention()));
    }
    void OnShowUnits(ZData::IDataSource& s, ZData::ZMeasurementShowUnitsArgs& a)
    {
        Seen(s, QStringLiteral("show units %1").arg(a.GetShowUnits()));
    }
    void OnShowSymbol(ZData::IDataSource& s, ZData::ZShowMeasurementSymbolArgs& a)
    {
        Seen(s, QStringLiteral("show symbol %1").arg(a.GetShowSymbol()));
    }
    void OnError(ZData::IDataSource& s, ZData::ZErrorChangedEventArgs&) { Seen(s, QStringLiteral("error")); }
    void OnDeleted(ZData::IDataSource& s, ZData::ZDataSourceDeletedEventArgs& a)
    {
        Seen(s, QStringLiteral("deleted %1").arg(a.GetCanUndelete()));
    }

    ZData::IDataSource& m_source;
};
