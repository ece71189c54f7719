#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <QUuid>
#include <vector>

class ZDataRepository;
class ZRepositorySourceList;

namespace Zuzer {
class IMeasurement;
class IZuzer;
class InterfaceSubtypeChangedEventArgs;
class MeasurementAddedEventArgs;
class MeasurementEventArgs;
class MeasurementQueryEventArgs;
class MeasurementRemovedEventArgs;
class SensorEventArgs;
class SensorQueryEventArgs;
class VideoMeasurementEventArgs;
class VideoMeasurementRemovedEventArgs;
class VideoSensorConnectionEventArgs;
class VideoSensorEventArgs;
class VideoSensorQueryEventArgs;
class VideoSensorRemovedEventArgs;
} // namespace Zuzer

// The repository's side of the hardware manager: the sensor columns and video
// sources that follow the hardware's measurements, and the repository's
// answers to the hardware's removal queries. It follows one hardware manager
// at a time, and only while the repository is started. GUI thread.
class ZRepositoryHardwareFollower : public ZEventHandlerHost
{
public:
    ZRepositoryHardwareFollower(ZDataRepository& repository, const ZRepositorySourceList& sources);
    ZRepositoryHardwareFollower(const ZRepositoryHardwareFollower&) = delete;
    ZRepositoryHardwareFollower& operator=(const ZRepositoryHardwareFollower&) = delete;

    // Follows the hardware manager now current (the repository starts).
    void Start();
    // Leaves the manager followed, when it still lives, and forgets it.
    void Shutdown();
    // The manager followed; null once it has gone.
    Zuzer::IZuzer* GetHardwareManager() const;
    // Follows that manager instead (null: none), leaving the previous one's
    // events; events are followed only while the repository is started.
    void SetHardwareManager(Zuzer::IZuzer* hardware);
    // Keeps every live sensor column in use (one use each, new columns
    // included) while set.
    void SetKeepSensorMeasurementsInUse(bool keep);

private:
    // Adds (subscribe) or removes the handler of every hardware event.
    void BindHardware(Zuzer::IZuzer& hardware, bool subscribe);
    void OnMeasurementAdded(Zuzer::IZuzer& sender, Zuzer::MeasurementAddedEventArgs& args);
    void OnMeasurementRemoved(Zuzer::IZuzer& sender, Zuzer::MeasurementRemovedEventArgs& args);
    void OnMeasurementRestored(Zuzer::IZuzer& sender, Zuzer::MeasurementEventArgs& args);
    void OnMeasurementRemovalQuery(Zuzer::IZuzer& sender, Zuzer::MeasurementQueryEventArgs& args);
    void OnMeasurementChanged(Zuzer::IZuzer& sender, Zuzer::MeasurementEventArgs& args);
    void OnSensorBatchBegin(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void OnSensorBatchEnd(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void OnSensorAdded(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void OnSensorDeletionQuery(Zuzer::IZuzer& sender, Zuzer::SensorQueryEventArgs& args);
    void OnSensorDescriptionChanged(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void OnSensorChanged(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void OnVideoSensorAdded(Zuzer::IZuzer& sender, Zuzer::VideoSensorEventArgs& args);
    void OnVideoSensorLost(Zuzer::IZuzer& sender, Zuzer::VideoSensorRemovedEventArgs& args);
    void OnVideoSensorChanged(Zuzer::IZuzer& sender, Zuzer::VideoSensorEventArgs& args);
    void OnVideoSensorConnected(Zuzer::IZuzer& sender, Zuzer::VideoSensorConnectionEventArgs& args);
    void OnVideoSensorDisconnected(Zuzer::IZuzer& sender, Zuzer::VideoSensorConnectionEventArgs& args);
    void OnVideoMeasurementAdded(Zuzer::IZuzer& sender, Zuzer::VideoMeasurementEventArgs& args);
    void OnVideoMeasurementRemoved(Zuzer::IZuzer& sender, Zuzer::VideoMeasurementRemovedEventArgs& args);
    void OnVideoMeasurementRestored(Zuzer::IZuzer& sender, Zuzer::VideoMeasurementEventArgs& args);
    void OnVideoSensorDeletionQuery(Zuzer::IZuzer& sender, Zuzer::VideoSensorQueryEventArgs& args);
    void OnInterfaceSubtypeChanged(Zuzer::IZuzer& sender, Zuzer::InterfaceSubtypeChangedEventArgs& args);
    void RestoreMeasurement(Zuzer::IMeasurement* measurement);
    // The master columns put off (defer) or resume updating their associations.
    void DeferMasterAssociations(bool defer);
    // Whether the live source with that EUID may not be taken from the
    // hardware; adds its use count to the sum.
    bool IsSourceHeld(const QUuid& euid, int& useCount) const;
    // Whether a sensor with these measurements may go: none of its columns
    // holds runs and none is in use.
    template <class Measurement> bool MayTakeFromHardware(const std::vector<Measurement*>& measurements) const
    {
        int useCount = 0;
        for (const Measurement* measurement : measurements) {
            if (measurement && IsSourceHeld(measurement->GetEUID(), useCount))
                return false;
        }
        return useCount == 0;
    }

    ZDataRepository& m_repository;
    const ZRepositorySourceList& m_sources;
    Zuzer::IZuzer* m_hardware = nullptr;
    bool m_keepSensorMeasurementsInUse = false;
};
