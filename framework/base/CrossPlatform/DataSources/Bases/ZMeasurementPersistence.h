#pragma once

#include <cstdint>
#include <map>
#include <utility>

class QDomElement;
class QString;
class ZDataMeasurement;

// A measurement in documents: beside its source's attributes, its data group
// and preview switches, one element per ordinary data set (data sets of the
// unsaved group stay out) and the next scope and spectrum snapshot numbers.
// Loading replaces every data set; a data group that cannot be read counts
// as 0 with a warning, and the reserved data set of a document is not taken.
// Made over one measurement for one call; the measurement's Save and Load
// come here. GUI thread only, as the measurement's loading.
class ZMeasurementPersistence
{
public:
    explicit ZMeasurementPersistence(ZDataMeasurement& measurement) : m_measurement(measurement) {}
    ZMeasurementPersistence(const ZMeasurementPersistence&) = delete;
    ZMeasurementPersistence& operator=(const ZMeasurementPersistence&) = delete;

    void Save(QDomElement& element);
    void Load(const QDomElement& element);

private:
    using SnapshotMap = std::map<std::pair<int32_t, int32_t>, int32_t>;

    static void SaveSnapshotMap(QDomElement& element, const QString& name, const SnapshotMap& map);
    static void LoadSnapshotMap(const QDomElement& element, const QString& name, SnapshotMap& map);

    ZDataMeasurement& m_measurement;
};
