#pragma once

#include "DataStore/IVideoDataSource.h"
#include "DataStore/ZDataToken.h"

// A video source for file-set tests: a fixed column token and an optional
// attached video sensor.
class FakeVideoDataSource : public ZData::IVideoDataSource
{
public:
    FakeVideoDataSource() : m_euid(QUuid::createUuid()) {}

    ZDataToken GetDataToken() const override { return ZDataToken(m_euid, QUuid(), 200, ZData::UnitType(0)); }
    QUuid GetEUID() const override { return m_euid; }
    bool HasVideoSensor() const override { return m_hasSensor; }
    QUuid GetVideoSensorId() const override { return m_sensorId; }
    QString GetVideoSensorDescription() const override { return m_description; }

    void AttachSensor(const QUuid& id, const QString& description)
    {
        m_hasSensor = true;
        m_sensorId = id;
        m_description = description;
    }

private:
    QUuid m_euid;
    bool m_hasSensor = false;
    QUuid m_sensorId;
    QString m_description;
};
