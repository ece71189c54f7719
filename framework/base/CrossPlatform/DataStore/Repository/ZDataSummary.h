#pragma once

#include "DataStore/Repository/ZDataSummaryDefinition.h"

#include <QString>

namespace Zuzer {
class ISensor;
}

namespace ZData {
class IDataInfo;
class IDataSource;
} // namespace ZData

// A filled data-summary tree: each node names what it lists by its kind
// (2..5 a sensor, 6 a video, 7..10 a group, 11 a column, 12 a data set of the
// parent column, 13..23 a heading). Nodes borrow the sensors, columns and data
// sets they name; headings own their text.
class ZDataSummary : public ZDataSummaryDefinition
{
public:
    ZDataSummary() = default;
    explicit ZDataSummary(int kind) : ZDataSummaryDefinition(kind) {}

    ZDataSummary* AddChild(int kind) override;
    ZDataSummary* ChildSummary(int index) const;

    // Payloads: each answers only for its kinds, else null (or empty).
    Zuzer::ISensor* GetSensor() const { return GetKind() >= 2 && GetKind() <= 5 ? m_sensor : nullptr; }
    ZData::IDataSource* GetVideo() const { return GetKind() == 6 ? m_source : nullptr; }
    ZData::IDataSource* GetColumn() const { return GetKind() == 11 ? m_source : nullptr; }
    ZData::IDataInfo* GetDataSet() const { return GetKind() == 12 ? m_dataSet : nullptr; }
    QString GetHeading() const { return GetKind() >= 13 ? m_heading : QString(); }
    // The node a hidden-sources heading was made under.
    ZDataSummary* GetParentSummary() const { return GetKind() == 23 ? m_parent : nullptr; }

    void SetSensor(Zuzer::ISensor* sensor) { m_sensor = sensor; }
    void SetSource(ZData::IDataSource* source) { m_source = source; }
    void SetDataSet(ZData::IDataInfo* dataSet) { m_dataSet = dataSet; }
    void SetHeading(const QString& heading) { m_heading = heading; }
    void SetParentSummary(ZDataSummary* parent) { m_parent = parent; }

    // The node's display text: names of sensors, columns and data sets, the
    // heading for most headings; empty for groups and the index, frequency
    // and hidden-sources headings.
    QString Text() const;
    // The subtree, one line per node, each indented by its depth.
    QString Dump(int indent = 0) const;

private:
    Zuzer::ISensor* m_sensor = nullptr;
    ZData::IDataSource* m_source = nullptr;
    ZData::IDataInfo* m_dataSet = nullptr;
    QString m_heading;
    ZDataSummary* m_parent = nullptr;
};
