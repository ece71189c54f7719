/*
 * Stands in for a video column and logs the run control calls made on it, without recording any
 * video. The identity made at construction also goes into the data token, so both stay the same
 * for the object's life. The attached measurement and the video sensor are separate: attaching or
 * detaching the one does not change what is reported of the other.
 */
#pragma once

#include "DataStore/Contracts/IVideoDataSource.h"
#include "DataStore/Values/ZDataToken.h"

#include <QStringList>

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

    // Run control: each call appended to `calls`.
    bool GetDataSetCreationFollowsRuns() const override { return true; }
    bool HoldsRun(int group, int number) const override
    {
        // Matches only the run last given to BeginCollection. Ending or deleting a run does not
        // clear it, and before the first run both numbers are -1.
        return group == m_heldGroup && number == m_heldNumber;
    }
    void BeginCollection(const QUuid&, int group, int number, int) override
    {
        calls.append(QStringLiteral("begin"));
        m_heldGroup = group;
        m_heldNumber = number;
    }
    void StartTriggeredRecording(double, bool, int) override { calls.append(QStringLiteral("trigger")); }
    void EndCollection() override { calls.append(QStringLiteral("end")); }
    void DeleteRun(const QUuid&, bool) override { calls.append(QStringLiteral("delete")); }
    void UndeleteRun(const QUuid&) override { calls.append(QStringLiteral("undelete")); }
    void BeginReplay(const QUuid&) override { calls.append(QStringLiteral("begin replay")); }
    void EndReplay() override { calls.append(QStringLiteral("end replay")); }

    bool AttachVideoMeasurement(Zuzer::IVideoMeasurement* measurement) override
    {
        // A null measurement is stored too, replacing the one before, and only the result tells
        // the caller that nothing was attached.
        m_measurement = measurement;
        return measurement != nullptr;
    }
    void DetachVideoMeasurement() override { m_measurement = nullptr; }

    QStringList calls;
    // Not owned; the test keeps the measurement alive while it is used here.
    Zuzer::IVideoMeasurement* m_measurement = nullptr;

    // Sets what the sensor queries report. Once called, HasVideoSensor stays true, as
    // DetachVideoMeasurement clears only the measurement.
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
    int m_heldGroup = -1;
    int m_heldNumber = -1;
};
