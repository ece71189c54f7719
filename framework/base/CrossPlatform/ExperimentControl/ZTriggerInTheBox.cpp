/*
 * Writes a trigger's settings to the trigger state of the connected hardware, so that the device
 * does the testing. CopyFrom, run by the constructor, loads a whole manager between Start and
 * Stop; later each setter writes its own part at once. The hardware is looked up at every call,
 * and without it the hardware step is skipped while the base still holds what was handed to it.
 * The destructor clears the edge kind and the measurement.
 */
#include "ExperimentControl/ZTriggerInTheBox.h"

#include "DataBundles/IBundleDetail.h"
#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZTriggerManager.h"
#include "HardwareInterfaces/IFrameMode.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"

namespace Error = ExperimentControls::Error;

ZTriggerInTheBox::ZTriggerInTheBox(ZTriggerManager& manager)
{
    CopyFrom(manager);
}

ZTriggerInTheBox::~ZTriggerInTheBox()
{
    if (Zuzer::IFrameMode* state = TriggerState()) {
        state->SetEdgeKind(0);
        state->SetTriggerMeasurement(nullptr);
    }
}

Zuzer::IFrameMode* ZTriggerInTheBox::TriggerState()
{
    Zuzer::IZuzer* hardware = Zuzer::IZuzer::GetCurrent();
    return hardware ? hardware->GetTriggerState() : nullptr;
}

// The names refer to the writing of settings, not to sampling: Start halts sampling that is under
// way, and Stop starts sampling once the settings are in.
int ZTriggerInTheBox::Start()
{
    Zuzer::IZuzer* hardware = Zuzer::IZuzer::GetCurrent();
    m_wasSampling = hardware && hardware->IsSampling();
    if (m_wasSampling)
        hardware->StopSampling(false, true);
    return Error::Ok;
}

int ZTriggerInTheBox::Stop()
{
    Zuzer::IZuzer* hardware = Zuzer::IZuzer::GetCurrent();
    if (hardware)
        hardware->StartSampling(true);
    m_wasSampling = hardware && hardware->IsSampling();
    return Error::Ok;
}

int ZTriggerInTheBox::SetActive(bool active)
{
    ZCondition::SetActive(active);
    // While inactive the hardware gets edge kind 1 and the base keeps the real behaviour. A
    // behaviour of 3 set while inactive is thus written as 1, and SetActive(true) later sends the
    // 3.
    if (Zuzer::IFrameMode* state = TriggerState())
        state->SetEdgeKind(active ? GetBehavior() : 1);
    return Error::Ok;
}

int ZTriggerInTheBox::SetBehavior(int behavior)
{
    ZCondition::SetBehavior(behavior);
    Zuzer::IFrameMode* state = TriggerState();
    if (state && !state->SetEdgeKind(IsActive() ? behavior : 1))
        return Error::InvalidCondition;
    return Error::Ok;
}

int ZTriggerInTheBox::SetOneShot(bool oneShot)
{
    ZCondition::SetOneShot(oneShot);
    if (Zuzer::IFrameMode* state = TriggerState())
        state->SetSingleFrame(oneShot);
    return Error::Ok;
}

int ZTriggerInTheBox::SetThreshold(const ZPhysicalQuantity& threshold)
{
    ZCondition::SetThreshold(threshold);
    // The level reaches the hardware in the unit of the values it samples.
    Zuzer::IFrameMode* state = TriggerState();
    // Without hardware the answer is Ok, as only a refusal by the device counts as
    // InvalidCondition.
    if (state && !state->SetLevel(threshold.ToDouble()))
        return Error::InvalidCondition;
    return Error::Ok;
}

int ZTriggerInTheBox::SetTriggerBuffers(const std::pair<ZDuration, ZDuration>& buffers)
{
    Zuzer::IFrameMode* state = TriggerState();
    if (!state)
        return Error::Ok;
    // Converted copies are used because the second attempt below needs the lengths as they were
    // given.
    ZDuration pre = buffers.first;
    ZDuration post = buffers.second;
    pre.ConvertTo(256);
    post.ConvertTo(256);
    if (state->SetTriggerWindow(pre.ToDouble(), post.ToDouble()))
        return Error::Ok;
    // Reached when the converted window was refused. InvalidParameterValue means the hardware then
    // took the unconverted numbers, InvalidCondition that it refused those too.
    return state->SetTriggerWindow(buffers.first.ToDouble(), buffers.second.ToDouble())
               ? Error::InvalidParameterValue
               : Error::InvalidCondition;
}

int ZTriggerInTheBox::SetMainBundle(IBundleDetail* bundle, int input)
{
    // The base goes first, because the channel written below is found from the main bundle and
    // input it holds.
    const int result = ZCondition::SetMainBundle(bundle, input);
    if (Zuzer::IFrameMode* state = TriggerState())
        state->SetTriggerMeasurement(ChannelOf(MainBundle(), MainInput()));
    return result;
}

int ZTriggerInTheBox::AddTriggerBundle(IBundleDetail* bundle)
{
    // Null is turned away before the base sees it, as the burst mode is set on the bundle itself.
    if (!bundle)
        return Error::Ignored;
    const int result = ZCondition::AddTriggerBundle(bundle);
    bundle->SetBurstMode(GetFrameMode());
    return result;
}

int ZTriggerInTheBox::SetFrameMode(int mode)
{
    for (IBundleDetail* bundle : GetTriggerBundles())
        bundle->SetBurstMode(mode);
    return Error::Ok;
}

int ZTriggerInTheBox::SetSamplingRate(const SamplingRate& rate)
{
    ZCondition::SetSamplingRate(rate);
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    if (ZExperimentSettings* active = control ? control->GetActiveSettingsOrNull() : nullptr) {
        QVector<Zuzer::ISensor*> sensors;
        for (Zuzer::IMeasurement* channel : GetChannels()) {
            // Null channels and channels without a sensor are passed over; if no sensor is left,
            // the active settings are not touched.
            if (Zuzer::ISensor* sensor = channel ? channel->GetSensor() : nullptr)
                sensors.append(sensor);
        }
        SamplingRate applied = rate;
        if (!sensors.isEmpty())
            active->SetSensorsSamplingRate(sensors, applied);
    }
    return Error::Ok;
}

void ZTriggerInTheBox::CopyFrom(const ZCondition& other)
{
    // The base copy must come first. SetBehavior is not called here, so SetActive below takes the
    // edge kind from the behaviour the base holds by then.
    ZCondition::CopyFrom(other);
    Start();
    SetOneShot(other.IsOneShot());
    SetThreshold(other.GetThreshold());
    SetTriggerBuffers(other.GetTriggerBuffers());
    IBundleDetail* main = nullptr;
    int input = 1;
    other.GetMainBundle(main, input);
    // If the base already has this main bundle and input, setting them again is spared and just
    // the measurement is written. The same branch serves a source without a main bundle.
    if (main && (main != MainBundle() || input != MainInput()))
        SetMainBundle(main, input);
    else if (Zuzer::IFrameMode* state = TriggerState())
        state->SetTriggerMeasurement(ChannelOf(main, input));
    SetFrameMode(other.GetFrameMode());
    SetActive(other.IsActive());
    SetChannels(other.GetChannels());
    Zuzer::IMeasurement* channel = ChannelOf(main, input);
    Zuzer::ISensor* sensor = channel ? channel->GetSensor() : nullptr;
    const SamplingRate rate = other.GetSamplingRate();
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    // Unlike SetSamplingRate, this reaches only the sensor of the main channel, and a rate whose
    // unit is -1 is not applied.
    if (sensor && control && rate.GetUnit() != -1)
        control->ApplyRateToSensor(*sensor, rate, true, 0);
    // Last, so that sampling starts with the complete set of trigger settings in place.
    Stop();
}
