// A measurement's own attributes, data sets and snapshot numbering in documents.
#include "DataSources/Bases/ZMeasurementPersistence.h"

#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <QDomElement>

namespace {

const QString kMeasurementDataSetElement = QStringLiteral("DataSet");
const QString kMeasurementScopeMapElement = QStringLiteral("NextScopeSnapshotMap");
const QString kMeasurementFFTMapElement = QStringLiteral("NextFFTSnapshotMap");
const QString kMeasurementSnapshotElement = QStringLiteral("NextSnapshotElement");

// A missing, empty, negative or otherwise unreadable attribute gives 0, which a caller cannot tell
// from a stored 0. The unsigned range is needed because SaveSnapshotMap writes its signed numbers
// as unsigned: -1 is stored as 4294967295, is read back in full here and becomes -1 again in the
// cast to int32_t.
uint32_t MeasurementReadUnsigned(const QDomElement& element, const QString& name)
{
    bool ok = false;
    const uint value = element.attribute(name).toUInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

void ZMeasurementPersistence::Save(QDomElement& element)
{
    // Qualified on purpose: the measurement's own Save leads into this method, so a plain virtual
    // call would come straight back here without end.
    m_measurement.ZDataSource::Save(element);
    WriteIntAttribute(element, QStringLiteral("DataGroup"), m_measurement.m_dataGroup);
    WriteBoolAttribute(element, QStringLiteral("DataMeasNeverPreviews"), m_measurement.m_neverPreviews);
    WriteBoolAttribute(element, QStringLiteral("DataMeasExpectsFramedData"),
                       m_measurement.m_expectsFramedData);
    for (const QUuid& id : m_measurement.ListDataSetIDs(ZData::IDataMeasurement::OrdinaryDataSets)) {
        ZDataSet* dataSet = m_measurement.GetDataSet(id);
        // Checked before the child element is created, so a skipped data set leaves no empty
        // element behind. An ID whose data set is not found is passed over in the same way.
        if (!dataSet || dataSet->GetDataGroup() == ZDataMeasurement::UnsavedDataGroup)
            continue;
        QDomElement child = CreateChildElement(element, kMeasurementDataSetElement);
        dataSet->Save(child);
    }
    SaveSnapshotMap(element, kMeasurementScopeMapElement, m_measurement.m_nextScopeSnapshotMap);
    SaveSnapshotMap(element, kMeasurementFFTMapElement, m_measurement.m_nextFFTSnapshotMap);
}

void ZMeasurementPersistence::SaveSnapshotMap(QDomElement& element, const QString& name,
                                              const SnapshotMap& map)
{
    // An empty map leaves no element. Load clears both maps before reading, so the missing element
    // comes back as an empty map.
    if (map.empty())
        return;
    QDomElement mapElement = CreateChildElement(element, name);
    for (const auto& entry : map) {
        QDomElement child = CreateChildElement(mapElement, kMeasurementSnapshotElement);
        child.setAttribute(QStringLiteral("KeyDataGroupType"), QString::number(uint32_t(entry.first.first)));
        child.setAttribute(QStringLiteral("KeyDataGroupNumber"),
                           QString::number(uint32_t(entry.first.second)));
        child.setAttribute(QStringLiteral("DataGroupNumber"), QString::number(uint32_t(entry.second)));
    }
}

void ZMeasurementPersistence::LoadSnapshotMap(const QDomElement& element, const QString& name,
                                              SnapshotMap& map)
{
    // Repeated map elements are merged into one map, and where a key occurs twice the later entry
    // wins. The map is not cleared here; that is left to the caller.
    for (QDomElement mapElement = element.firstChildElement(name); !mapElement.isNull();
         mapElement = mapElement.nextSiblingElement(name)) {
        for (QDomElement child = mapElement.firstChildElement(kMeasurementSnapshotElement); !child.isNull();
             child = child.nextSiblingElement(kMeasurementSnapshotElement)) {
            // An entry lacking a key attribute is not dropped: that half of the key becomes 0, and
            // the entry may replace one stored under the same key.
            const auto key =
                std::make_pair(int32_t(MeasurementReadUnsigned(child, QStringLiteral("KeyDataGroupType"))),
                               int32_t(MeasurementReadUnsigned(child, QStringLiteral("KeyDataGroupNumber"))));
            map[key] = int32_t(MeasurementReadUnsigned(child, QStringLiteral("DataGroupNumber")));
        }
    }
}

void ZMeasurementPersistence::Load(const QDomElement& element)
{
    m_measurement.ZDataSource::Load(element);
    qint32 dataGroup = 0;
    const bool readGroup = ReadIntAttribute(element, QStringLiteral("DataGroup"), dataGroup);
    // Warns only if the attribute has text that could not be read; a document without it gets
    // group 0 silently.
    if (!readGroup && !element.attribute(QStringLiteral("DataGroup")).isEmpty())
        qWarning().noquote() << QStringLiteral(
                                    "ZDataMeasurement::Load: unreadable attribute DataGroup=\"%1\" ignored")
                                    .arg(element.attribute(QStringLiteral("DataGroup")));
    m_measurement.m_dataGroup = readGroup ? dataGroup : 0;
    // The results of the two reads below are not looked at, so the switches start from false and
    // not from what the measurement held before.
    m_measurement.m_neverPreviews = false;
    m_measurement.m_expectsFramedData = false;
    ReadBoolAttribute(element, QStringLiteral("DataMeasNeverPreviews"), m_measurement.m_neverPreviews);
    ReadBoolAttribute(element, QStringLiteral("DataMeasExpectsFramedData"),
                      m_measurement.m_expectsFramedData);
    // Has to come before the loop, which only adds: afterwards it would remove the data sets just
    // loaded.
    m_measurement.DeleteAllDataSets();
    for (QDomElement child = element.firstChildElement(kMeasurementDataSetElement); !child.isNull();
         child = child.nextSiblingElement(kMeasurementDataSetElement)) {
        auto dataSet = std::make_unique<ZDataSet>(&m_measurement);
        dataSet->Load(child);
        // The ID is known only once the data set has loaded, so it is tested after Load. On
        // continue the unique_ptr destroys the rejected object.
        if (dataSet->GetDataSetID() == ZData::ReservedDataSetID) {
            // The reserved data set is the kind's own and never saved: one
            // in a document is not taken.
            qWarning() << "ZDataMeasurement::Load: ignoring the reserved data set in the document of"
                       << m_measurement.GetEUID();
            continue;
        }
        // Ownership passes to the measurement here, and dataSet is empty afterwards.
        m_measurement.AddDataSet(std::move(dataSet));
    }
    // LoadSnapshotMap adds and overwrites but removes nothing, so old numbers would otherwise
    // survive under keys the document lacks.
    m_measurement.m_nextScopeSnapshotMap.clear();
    m_measurement.m_nextFFTSnapshotMap.clear();
    LoadSnapshotMap(element, kMeasurementScopeMapElement, m_measurement.m_nextScopeSnapshotMap);
    LoadSnapshotMap(element, kMeasurementFFTMapElement, m_measurement.m_nextFFTSnapshotMap);
}
