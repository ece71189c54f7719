#pragma once

#include "HardwareInterfaces/IVideoCapture.h"
#include "HardwareInterfaces/IVideoMeasurement.h"

#include <QFile>
#include <QStringList>
#include <QUuid>

// A video stream of the hardware that records: every call is logged, and the
// file it is told to record into is written at once (like a camera starting
// its file), so that tests can see which files exist and which go.
class FakeVideoCapture : public Zuzer::IVideoMeasurement, public Zuzer::IVideoCapture
{
public:
    explicit FakeVideoCapture(const QString& name = QStringLiteral("Camera")) : m_name(name) {}

    // IVideoMeasurement
    QUuid GetEUID() const override { return m_euid; }
    QString GetName() const override { return m_name; }

    // IVideoCapture
    QString GetCaptureName() const override { return captureName; }
    bool IsCaptureReady() const override { return ready; }
    bool IsCaptureAvailable() const override { return available; }
    void StopCapture() override { calls << QStringLiteral("stop"); }
    void SetCaptureFileName(const QString& path) override
    {
        calls << QStringLiteral("file");
        files << path;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("video");
    }
    QString GetCaptureFileSuffix() const override { return suffix; }
    double GetCaptureStartOffset() const override { return startOffset; }
    void SetCaptureLive(bool live) override { calls << QStringLiteral("live %1").arg(live); }
    void SetCaptureHold(bool hold) override { calls << QStringLiteral("hold %1").arg(hold); }

    QString captureName = QStringLiteral("Camera");
    QString suffix = QStringLiteral(".mp4");
    double startOffset = 0.25;
    bool ready = true;
    bool available = true;
    QStringList calls;
    // The paths it was told to record into.
    QStringList files;

private:
    QString m_name;
    QUuid m_euid = QUuid::createUuid();
};
