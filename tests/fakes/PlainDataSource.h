#pragma once

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Values/ZDataToken.h"

#include <QList>
#include <QString>
#include <QUuid>

// A data source that keeps only its kind, EUID, name and its deleted and
// written marks; every other setting is fixed and every other notice ignored.
// Benchmarks and fuzz targets derive their columns from it and add what they
// save and load.
class PlainDataSource : public ZData::IDataSource
{
public:
    PlainDataSource(int32_t type, const QUuid& euid, int dataGroup)
        : m_type(type), m_euid(euid), m_dataGroup(dataGroup)
    {
    }

    QUuid GetEUID() const override { return m_euid; }
    int32_t GetType() const override { return m_type; }
    ZDataToken GetToken() const override { return ZDataToken(m_euid, QUuid(), m_type, -1); }
    QString GetName() const override { return m_name; }
    void SetName(const QString& name) override { m_name = name; }
    void SetSecondName(const QString&) override {}
    void SetSymbol(const QString&) override {}
    QString GetDisplayName() const override { return m_name; }
    QString GetLongName() const override { return m_name; }
    QString GetShortName() const override { return m_name; }
    QString GetMeasurementName() const override { return m_name; }
    QString GetSymbolName() const override { return m_name; }
    bool UsesName(const QString& name) const override { return name == m_name; }
    int GetNamingConvention() const override { return 0; }
    bool BuildsNameFromPrefix() const override { return false; }
    QString ComposeName(const QString& name) const override { return name; }
    int GetGenericType() const override { return 0; }
    int GetUnitType() const override { return -1; }
    void SetGenericTypeAndUnit(int, int, bool) override {}
    void SetGenericTypeAndUnitName(int, const QString&) override {}
    void SetUnitByName(const QString&) override {}
    int GetDataGroup() const override { return m_dataGroup; }
    bool IsVisible() const override { return true; }
    bool IsPersistent() const override { return true; }
    bool IsDeleted() const override { return m_deleted; }
    void SetDeleted(bool deleted) override { m_deleted = deleted; }
    bool IsWritten() const override { return m_written; }
    void SetWritten(bool written) override { m_written = written; }
    void SetRemovingWithRepository(bool) override {}
    int GetUseCount() const override { return 0; }
    void AddUse() override {}
    void ReleaseUse() override {}
    QList<QUuid> ListRelated(int, bool) const override { return {}; }
    void AddRelationship(int, int, const QUuid&) override {}
    void CopyDisplayPropertiesFrom(const IDataSource&) override {}
    void SetReplacedBy(const QUuid&) override {}
    void SetReplaces(const QUuid&) override {}
    void RaiseDeleted(ZData::ZDataSourceDeletedEventArgs&) override {}
    void RaiseUndeleted(ZData::ZDataSourceUndeletedEventArgs&) override {}

    // Open to the program that drives it, which fills and inspects them.
    int32_t m_type;
    QUuid m_euid;
    QString m_name;
    int m_dataGroup;
    bool m_deleted = false;
    bool m_written = false;
};
