#pragma once

class NorvaHardware;
class QDomElement;

// The hardware manager's "Hardware" element of a document: saves the
// derivative settings, the sensors on no channel and every interface, and
// loads them in place of the configuration that exists.
//
// Threads: the GUI thread, as the manager's document operations.
class NorvaHardwareSettings
{
public:
    explicit NorvaHardwareSettings(NorvaHardware& hardware);
    NorvaHardwareSettings(const NorvaHardwareSettings&) = delete;
    NorvaHardwareSettings& operator=(const NorvaHardwareSettings&) = delete;

    int Save(QDomElement& element);
    // 0 read through, NorvaHardware::kSettingsLoadFailed when it stopped
    // part-way (what was read before stays) or when a load is running.
    int Load(const QDomElement& element);
    bool IsLoading() const { return m_loading; }
    // The "Version" of the last loaded element.
    int GetVersion() const { return m_version; }

private:
    int LoadSteps(const QDomElement& element);

    NorvaHardware& m_hardware;
    bool m_loading = false;
    int m_version = 0;
};
