#pragma once

#include "HardwareInterfaces/DownloadLoggedDataQueryArgs.h"
#include "fakes/FakeZuzer.h"

#include <QStringList>

// A hardware manager whose sampling a test scripts: the result the next
// starts give, and a log of the sampling calls ("StartSampling 0",
// "StopSampling 1 0"). Every connected sensor sits on a channel, is connected
// and turned on. Stopping with notify raises SamplingStopped, as the real
// manager does.
class ScriptedZuzer : public FakeZuzer
{
public:
    // Connects a sensor that delivers data: one measurement, switched on.
    FakeSensor* ConnectWorkingSensor(int sensorId = 1000, double period = 0.05)
    {
        FakeSensor* sensor = Connect(sensorId, period);
        sensor->AddMeasurement(QStringLiteral("Position"));
        return sensor;
    }

    Zuzer::ZuzerError::Enum StartSampling(bool restarting) override
    {
        if (keepLog)
            calls.append(QStringLiteral("StartSampling %1").arg(restarting));
        if (startResult == Zuzer::ZuzerError::Ok)
            sampling = true;
        return startResult;
    }
    Zuzer::ZuzerError::Enum StopSampling(bool notify, bool restarting) override
    {
        if (keepLog)
            calls.append(QStringLiteral("StopSampling %1 %2").arg(notify).arg(restarting));
        sampling = false;
        if (notify) {
            ZEventArgs args;
            SamplingStopped.Raise(*this, args);
        }
        return Zuzer::ZuzerError::Ok;
    }
    bool IsSampling() const override { return sampling; }
    void SetNewDataPaused(bool paused) override
    {
        if (keepLog)
            calls.append(QStringLiteral("SetNewDataPaused %1").arg(paused));
        newDataPaused = paused;
    }

    bool ExportSensorsLoggedData(const QVector<Zuzer::ISensor*>& sensors, bool) override
    {
        if (keepLog)
            calls.append(QStringLiteral("ExportSensorsLoggedData %1").arg(sensors.size()));
        Zuzer::DownloadLoggedDataQueryArgs query;
        DownloadLoggedDataQuery.Raise(*this, query);
        downloadAnswered = query.mDownloadData;
        return exportResult;
    }

    // Raises HardwareError with the code.
    void RaiseError(int code)
    {
        Zuzer::ErrorEventArgs args(code);
        HardwareError.Raise(*this, args);
    }
    int CountCalls(const QString& call) const { return calls.count(call); }

    Zuzer::ZuzerError::Enum startResult = Zuzer::ZuzerError::Ok;
    // What the download of logged data answers, and what the control told
    // the download question before it.
    bool exportResult = true;
    bool downloadAnswered = false;
    bool sampling = false;
    bool newDataPaused = false;
    QStringList calls;
    bool keepLog = true;
};
