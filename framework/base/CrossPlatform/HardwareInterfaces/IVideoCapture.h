#pragma once

#include <QString>

namespace Zuzer {

// The recording side of a video stream: a video measurement that can write
// its pictures into a file implements it beside IVideoMeasurement. The
// recording source tells it the file to write, holds or releases the
// recording and reads back where the recording started.
class IVideoCapture
{
public:
    virtual ~IVideoCapture() = default;

    // The name the stream's files are named after.
    virtual QString GetCaptureName() const = 0;
    virtual bool IsCaptureReady() const = 0;
    virtual bool IsCaptureAvailable() const = 0;
    virtual void StopCapture() = 0;
    virtual void SetCaptureFileName(const QString& path) = 0;
    // The file-name extension of the files it writes, with its dot.
    virtual QString GetCaptureFileSuffix() const = 0;
    // Seconds between the start of the run and the first picture.
    virtual double GetCaptureStartOffset() const = 0;
    virtual void SetCaptureLive(bool live) = 0;
    virtual void SetCaptureHold(bool hold) = 0;
};

} // namespace Zuzer
