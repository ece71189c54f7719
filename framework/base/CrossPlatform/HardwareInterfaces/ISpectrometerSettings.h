#pragma once

namespace Zuzer {

// The settings of a spectrometer interface: integration time, averaging,
// smoothing, the analysis wavelength and band, the lamp lines, the dark and
// reference spectra and the automatic integration time. Reached through the
// interface's GetSpectrometerSettings. GUI thread.
class ISpectrometerSettings
{
public:
    virtual bool SetIntegrationTime(int microseconds) = 0;
    // Clamped to 1..25.
    virtual bool SetScansToAverage(int count) = 0;
    virtual bool SetBoxcarWidth(int halfWidth) = 0;
    // False when the wavelength lies outside the valid part of the table.
    virtual bool SetAnalysisWavelength(double nanometres) = 0;
    virtual bool SetBandwidth(double nanometres) = 0;
    virtual bool SetLampLine(int line, bool on) = 0;
    virtual bool SetLampLevel(int line, int level) = 0;
    virtual bool SetLampTemperature(double kelvin) = 0;
    virtual bool SetOptionFlag(bool on) = 0;
    virtual bool SetDeviceValue32(int value) = 0;
    virtual bool SetDeviceValue33(int value) = 0;
    virtual int GetIntegrationTime() const = 0;
    virtual int GetScansToAverage() const = 0;
    virtual int GetBoxcarWidth() const = 0;
    virtual double GetAnalysisWavelength() const = 0;
    virtual double GetBandwidth() const = 0;
    virtual bool GetLampLine(int line) const = 0;
    virtual double GetLampTemperature() const = 0;
    virtual bool GetOptionFlag() const = 0;
    virtual int GetDeviceValue32() const = 0;
    virtual int GetDeviceValue33() const = 0;
    // Each reads one spectrum from the device into the stored spectrum.
    virtual bool StoreReference() = 0;
    virtual bool StoreDark() = 0;
    virtual bool HasReference() const = 0;
    virtual bool HasDark() const = 0;
    virtual bool ClearDarkAndReference() = 0;
    // The longest integration time whose peak stays below saturation; throws
    // ProgressCancelException when the user cancels its progress.
    virtual bool AutoAdjustIntegrationTime() = 0;
    virtual ~ISpectrometerSettings() = default;
};

} // namespace Zuzer
