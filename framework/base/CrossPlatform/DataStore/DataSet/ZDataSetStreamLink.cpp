/*
 * Passes the events of one stream on to optional callbacks. Attach and Detach add and remove the
 * same four handlers, so a handler added in one must also be removed in the other. m_stream is
 * non-null just while those handlers are registered.
 */
#include "DataStore/DataSet/ZDataSetStreamLink.h"

#include "HardwareInterfaces/IDataStreamProvider.h"

#include <utility>

ZDataSetStreamLink::ZDataSetStreamLink(Handlers handlers) : m_handlers(std::move(handlers)) {}

ZDataSetStreamLink::~ZDataSetStreamLink()
{
    Detach();
}

void ZDataSetStreamLink::Attach(Zuzer::IDataStreamProvider* stream)
{
    if (!stream)
        return;
    // Detaching first also covers attaching the same stream again, which then does not end up with
    // two sets of handlers.
    Detach();
    m_stream = stream;
    stream->NewData.AddHandler(MakeDelegate(this, &ZDataSetStreamLink::OnNewData));
    stream->DataBlockStarting.AddHandler(MakeDelegate(this, &ZDataSetStreamLink::OnFrameBegin));
    stream->DataBlockFinished.AddHandler(MakeDelegate(this, &ZDataSetStreamLink::OnFrameEnd));
    stream->Destroying.AddHandler(MakeDelegate(this, &ZDataSetStreamLink::OnDestroying));
}

void ZDataSetStreamLink::Detach()
{
    if (!m_stream)
        return;
    m_stream->NewData.RemoveHandler(MakeDelegate(this, &ZDataSetStreamLink::OnNewData));
    m_stream->DataBlockStarting.RemoveHandler(MakeDelegate(this, &ZDataSetStreamLink::OnFrameBegin));
    m_stream->DataBlockFinished.RemoveHandler(MakeDelegate(this, &ZDataSetStreamLink::OnFrameEnd));
    m_stream->Destroying.RemoveHandler(MakeDelegate(this, &ZDataSetStreamLink::OnDestroying));
    m_stream = nullptr;
}

void ZDataSetStreamLink::OnNewData(Zuzer::IDataStreamProvider& sender, Zuzer::ZNewDataEventArgs& args)
{
    if (m_handlers.data)
        m_handlers.data(sender, args);
}

void ZDataSetStreamLink::OnFrameBegin(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&)
{
    if (m_handlers.frame)
        m_handlers.frame(true);
}

void ZDataSetStreamLink::OnFrameEnd(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&)
{
    if (m_handlers.frame)
        m_handlers.frame(false);
}

void ZDataSetStreamLink::OnDestroying(Zuzer::IDataStreamProvider& stream)
{
    if (&stream != m_stream)
        return;
    // Detaching comes before the callback, so GetStream() already returns null there and the
    // callback may attach another stream.
    Detach();
    if (m_handlers.lost)
        m_handlers.lost();
}
