#pragma once

// A started data repository whose every source kind is a stand-in that keeps
// its runs as real data sets: the "DataSet" children of a "DataSource" element
// go through the data set's own loaders, so a document reaches the real data-set
// and sample-store loading (see StagedInput.h for the sample files).

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/IUserEnteredDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "fakes/PlainDataSource.h"
#include "support/StagedInput.h"

#include <QDomDocument>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace FuzzSupport {

inline const QString kDataSetElement = QStringLiteral("DataSet");

// Aborts when a sample of the data set holds the canary value: a sample file
// outside the staging folder was read. Read one by one, so that an empty
// segment between others hides nothing.
inline void CheckNoCanaryIn(const ZDataSet& dataSet)
{
    for (uint32_t i = 0; i < dataSet.GetFullDataCount(); ++i) {
        ZDataValue dependent;
        ZDataValue independent;
        dataSet.GetFullDataAtIndex(i, dependent);
        dataSet.GetFullIndependentAtIndex(i, independent);
        if (IsCanaryValue(dependent.GetRawValue()) || IsCanaryValue(independent.GetRawValue()))
            std::abort();
    }
}

// A source of any kind that reads back what a document says of it.
class AnySource : public PlainDataSource,
                  public ZData::ISensorMeasurement,
                  public ZData::ISingleValueDataSource,
                  public ZData::IUserEnteredDataMeasurement
{
public:
    AnySource(int32_t type, const QUuid& euid) : PlainDataSource(type, euid, 0xFFF) {}

    void Save(QDomElement& element) override
    {
        element.setAttribute(QStringLiteral("EUID"), m_euid.toString());
        element.setAttribute(QStringLiteral("LongName"), m_name);
        if (!m_real.isNull())
            element.setAttribute(QStringLiteral("RealEUID"), m_real.toString());
        WriteIntAttribute(element, QStringLiteral("DefinitionId"), m_definition);
        for (const auto& dataSet : m_dataSets) {
            QDomElement child = element.ownerDocument().createElement(kDataSetElement);
            dataSet->Save(child);
            dataSet->SaveTransactions(child);
            element.appendChild(child);
        }
    }
    void Load(const QDomElement& element) override
    {
        m_euid = QUuid(element.attribute(QStringLiteral("EUID")));
        m_name = element.attribute(QStringLiteral("LongName"));
        m_real = QUuid(element.attribute(QStringLiteral("RealEUID")));
        qint32 id = 0;
        if (ReadIntAttribute(element, QStringLiteral("DefinitionId"), id))
            m_definition = id;
        m_dataSets.clear();
        for (QDomElement child = element.firstChildElement(kDataSetElement); !child.isNull();
             child = child.nextSiblingElement(kDataSetElement)) {
            auto dataSet = std::make_unique<ZDataSet>(nullptr);
            dataSet->Load(child);
            dataSet->LoadTransactions(child);
            CheckNoCanaryIn(*dataSet);
            m_dataSets.push_back(std::move(dataSet));
        }
    }

    QString GetSensorName() const override { return m_name; }
    bool HasSensorQualifier() const override { return false; }
    void SetSensorQualifier(bool) override {}
    bool HasSymbolQualifier() const override { return false; }
    void SetSymbolQualifier(bool) override {}
    QUuid GetRealMeasurementEUID() const override { return m_real; }
    QUuid GetSensorEUID() const override { return QUuid(); }
    bool AttachHardwareMeasurement(Zuzer::IMeasurement*) override { return false; }
    void DetachHardwareMeasurement() override {}
    Zuzer::IMeasurement* GetHardwareMeasurement() const override { return nullptr; }
    void RaiseSensorMeasurementEvent() override {}
    void SetSensorName(const QString&) override {}
    bool AttachHardwareOf(ISensorMeasurement&) override { return true; }
    void CollectRunIds(QList<QUuid>& ids) const override { ids.append(m_euid); }
    void RegisterObject(QObject*, bool) override {}

    void SetValue(const ZDataValue&) override {}
    int32_t GetValue(ZDataValue& value) const override
    {
        value = ZDataValue();
        return 1;
    }
    bool IsUserDefined() const override { return m_definition == 0; }
    int GetDefinitionId() const override { return m_definition; }
    void SetDefinitionId(int id) override { m_definition = id; }

    void FinishLoading() override {}
    void CreateRunsFor(const QList<QUuid>&) override {}

    const std::vector<std::unique_ptr<ZDataSet>>& Runs() const { return m_dataSets; }

private:
    QUuid m_real;
    int m_definition = 0;
    std::vector<std::unique_ptr<ZDataSet>> m_dataSets;
};

// The process's repository, started with every stand-in registered.
inline ZDataRepository& StandInRepository()
{
    FuzzSupport::EnsureApplication();
    static ZDataRepository* repository = [] {
        for (int32_t type :
             {100, 101, 200, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1009, 1010, 1011, 1012}) {
            ZDataSourceFactory::Register(type, [type](const ZDataSourceFactory::Args& args) {
                return std::unique_ptr<ZData::IDataSource>(std::make_unique<AnySource>(type, args.euid));
            });
        }
        // The process-wide repository, as in the program: columns and
        // measurements reach it through ZDataRepository::Instance().
        ZDataRepository::CreateInstance();
        ZDataRepository* created = ZDataRepository::Instance();
        created->AddConstantDefinition(7, QStringLiteral("g"), QStringLiteral("g"), ZDataValue(9.81), 0, 0);
        return created;
    }();
    return *repository;
}

} // namespace FuzzSupport
