// Loads arbitrary documents into a started repository and checks what it
// promises: no crash, at most one live source per EUID, the built-in columns
// kept, and a second save of the loaded repository that loads again. Every
// source kind is a stand-in, but one that keeps its runs as real data sets: the
// "DataSet" children of its element go through the data set's own loaders, and
// their sample files come with the input (see support/StagedInput.h), so a
// document reaches the real data-set and sample-store loading.
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/IUserEnteredDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/ZXmlHelpers.h"
#include "fakes/PlainDataSource.h"
#include "support/StagedInput.h"
#include "support/XmlMutator.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QSet>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

const QString kDataSetElement = QStringLiteral("DataSet");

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
            uint32_t count = dataSet->GetDataCount();
            QVector<ZDataValue> values;
            dataSet->GetDataAtIndices(0, count, values);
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
    bool UsesPreferredColor() const override { return false; }
    quint32 GetPreferredColor() const override { return 0; }
    void SetPreferredColor(quint32) override {}
    bool AttachHardwareOf(ISensorMeasurement&) override { return true; }
    void CollectRunIds(QList<QUuid>& ids) const override { ids.append(m_euid); }
    void RegisterObject(QObject*, bool) override {}

    void SetValue(const ZDataValue&) override {}
    bool IsUserDefined() const override { return m_definition == 0; }
    int GetDefinitionId() const override { return m_definition; }
    void SetDefinitionId(int id) override { m_definition = id; }

    void FinishLoading() override {}
    void CreateRunsFor(const QList<QUuid>&) override {}

private:
    QUuid m_real;
    int m_definition = 0;
    std::vector<std::unique_ptr<ZDataSet>> m_dataSets;
};

ZDataRepository& Repository()
{
    FuzzSupport::EnsureApplication();
    static ZDataRepository* repository = [] {
        for (int32_t type :
             {100, 101, 200, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1009, 1010, 1011, 1012}) {
            ZDataSourceFactory::Register(type, [type](const ZDataSourceFactory::Args& args) {
                return std::unique_ptr<ZData::IDataSource>(std::make_unique<AnySource>(type, args.euid));
            });
        }
        auto* created = new ZDataRepository();
        created->Start();
        created->AddConstantDefinition(7, QStringLiteral("g"), QStringLiteral("g"), ZDataValue(9.81), 0, 0);
        return created;
    }();
    return *repository;
}

void CheckUniqueLiveEuids(const ZDataRepository& repository)
{
    QSet<QUuid> live;
    for (int i = 0; i < repository.GetSourceCount(); ++i) {
        const ZData::IDataSource* source = repository.GetSourceAt(i);
        if (source->IsDeleted())
            continue;
        if (live.contains(source->GetEUID()))
            std::abort();
        live.insert(source->GetEUID());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzSupport::ScratchStaging staging;
    ZDataRepository& repository = Repository();
    repository.ResetForNewExperiment();
    const FuzzSupport::StagedInput input = FuzzSupport::SplitStagedInput(data, size);
    // After the reset: the sources it destroyed took their sample files with them.
    staging.Refill(input);
    QDomDocument document;
    if (!document.setContent(input.document))
        return 0;
    repository.Load(document.documentElement());
    CheckUniqueLiveEuids(repository);
    if (!repository.GetMasterTimeMeasurement() || !repository.GetIndexMeasurement())
        std::abort();

    QDomDocument saved;
    QDomElement element = saved.createElement(QStringLiteral("DataRepository"));
    saved.appendChild(element);
    repository.Save(element);
    repository.ResetForNewExperiment();
    staging.Refill(input);
    repository.Load(element);
    CheckUniqueLiveEuids(repository);
    return 0;
}
