#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <functional>

namespace Zuzer {
class IDataStreamProvider;
class IZuzer;
class MeasurementEventArgs;
class ZNewDataEventArgs;
} // namespace Zuzer

// A data set's subscription to the one hardware stream it follows: the
// stream's new data and the begin and end of its collection frames go to the
// handlers it was made with. A stream destroyed first is let go as it goes
// (and the handlers are told it is lost); the link lets go of its stream when
// it is destroyed. The stream raises its events on the GUI thread, where the
// link is attached and detached too.
class ZDataSetStreamLink : public ZEventHandlerHost
{
public:
    struct Handlers
    {
        std::function<void(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs&)> data;
        // true when a frame begins, false when it ends.
        std::function<void(bool)> frame;
        // The stream followed is being destroyed and was let go.
        std::function<void()> lost;
    };

    explicit ZDataSetStreamLink(Handlers handlers);
    ZDataSetStreamLink(const ZDataSetStreamLink&) = delete;
    ZDataSetStreamLink& operator=(const ZDataSetStreamLink&) = delete;
    ~ZDataSetStreamLink() override;

    // Follows the stream, letting go of the one followed before; null does nothing.
    void Attach(Zuzer::IDataStreamProvider* stream);
    // Lets go of the stream followed, if any.
    void Detach();
    Zuzer::IDataStreamProvider* GetStream() const { return m_stream; }

private:
    void OnNewData(Zuzer::IDataStreamProvider& sender, Zuzer::ZNewDataEventArgs& args);
    void OnFrameBegin(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&);
    void OnFrameEnd(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&);
    void OnDestroying(Zuzer::IDataStreamProvider& stream);

    Handlers m_handlers;
    Zuzer::IDataStreamProvider* m_stream = nullptr;
};
