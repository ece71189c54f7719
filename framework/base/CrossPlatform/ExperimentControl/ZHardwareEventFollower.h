#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <QMap>
#include <QUuid>

#include <map>
#include <memory>

class ZEventArgs;
class ZExperimentControl;
class ZExperimentSettings;

namespace Zuzer {
class ChannelEventArgs;
class DownloadLoggedDataQueryArgs;
class ErrorEventArgs;
class ISensor;
class IInterface;
class IZuzer;
class InterfaceEventArgs;
class InterfaceRemovedEventArgs;
class SensorEventArgs;
class VideoSensorConnectionEventArgs;
class VideoSensorEventArgs;
class VideoSensorRemovedEventArgs;
} // namespace Zuzer

// The experiment control's side of the hardware manager: what the control does
// when the hardware reports an error, a sensor or interface that comes or
// goes, a video sensor, or that sampling stopped. It hides the runs that lose
// their data with a sensor and restores them when it returns, keeps which
// interfaces are busy, and stops a recording that the hardware can no longer
// feed. It forwards what the experiment settings show of the hardware to the
// hooks of every numbered settings set. It follows one hardware manager, from
// the control's start to its shutdown. GUI thread.
class ZHardwareEventFollower : public ZEventHandlerHost
{
public:
    explicit ZHardwareEventFollower(ZExperimentControl& control);
    ZHardwareEventFollower(const ZHardwareEventFollower&) = delete;
    ZHardwareEventFollower& operator=(const ZHardwareEventFollower&) = delete;
    ~ZHardwareEventFollower() override;

    // Follows the hardware manager now current (leaving one followed before).
    void Start();
    // Leaves the manager followed, when it still lives, and forgets the
    // sensors that went away.
    void Shutdown();

    bool IsAnyInterfaceBusy() const;

private:
    // What a sensor that went away leaves behind: the run-parameter ids of
    // the runs hidden while it was away, by run number.
    struct SensorRecord
    {
        QMap<int, QUuid> hiddenRuns;
    };

    // Adds (subscribe) or removes the handler of every hardware event.
    void BindHardware(Zuzer::IZuzer& hardware, bool subscribe);
    // Calls the hook on every settings set with an id; a set deleted by an
    // earlier call is passed over.
    template <class Hook> void Forward(Hook hook);
    void OnZuzerError(Zuzer::IZuzer& hardware, Zuzer::ErrorEventArgs& args);
    void OnSensorAdded(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    void OnSensorConnected(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    void OnSensorTurnedOn(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    void OnSensorTurnedOff(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    void OnChannelChanged(Zuzer::IZuzer& hardware, Zuzer::ChannelEventArgs& args);
    void OnVideoSensorReady(Zuzer::IZuzer& hardware, Zuzer::VideoSensorEventArgs& args);
    void OnVideoSensorNotReady(Zuzer::IZuzer& hardware, Zuzer::VideoSensorEventArgs& args);
    void OnSensorDetached(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    void OnSensorAttachedAgain(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    void OnSensorDisconnected(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    void OnInterfaceAdded(Zuzer::IZuzer& hardware, Zuzer::InterfaceEventArgs& args);
    void OnInterfaceRemoved(Zuzer::IZuzer& hardware, Zuzer::InterfaceRemovedEventArgs& args);
    void OnInterfaceConnected(Zuzer::IZuzer& hardware, Zuzer::InterfaceEventArgs& args);
    void OnInterfaceDisconnected(Zuzer::IZuzer& hardware, Zuzer::InterfaceEventArgs& args);
    void OnSamplingStopped(Zuzer::IZuzer& hardware, ZEventArgs& args);
    void OnVideoSensorAnnounced(Zuzer::IZuzer& hardware, Zuzer::VideoSensorEventArgs& args);
    void OnVideoSensorLost(Zuzer::IZuzer& hardware, Zuzer::VideoSensorRemovedEventArgs& args);
    void OnVideoSensorBack(Zuzer::IZuzer& hardware, Zuzer::VideoSensorEventArgs& args);
    void OnVideoSensorConnected(Zuzer::IZuzer& hardware, Zuzer::VideoSensorConnectionEventArgs& args);
    void OnVideoSensorDisconnected(Zuzer::IZuzer& hardware, Zuzer::VideoSensorConnectionEventArgs& args);
    void OnDownloadLoggedDataQuery(Zuzer::IZuzer& hardware, Zuzer::DownloadLoggedDataQueryArgs& args);

    ZExperimentControl& m_control;
    Zuzer::IZuzer* m_hardware = nullptr;
    std::map<QUuid, std::unique_ptr<SensorRecord>> m_sensorRecords;
    QMap<Zuzer::IInterface*, bool> m_interfaceBusy;
};
