#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <functional>

class IRendererDataBundle;
class ZDataSymbol;
class ZEventBase;

namespace ZData {
class IDataBundle;
class IDataInfo;
class IDataSource;
class ZDataBundleDeletedEventArgs;
class ZDataSymbolChangedEventArgs;
class ZInputDataSetChangedEventArgs;
class ZInputDataSourceChangedEventArgs;
class ZNameChangedEventArgs;
} // namespace ZData

// Follows what one input of a renderer's bundle reads: tells of a new data
// symbol of the input's data set (the run's look) and of a renamed source of
// the input (its names and its symbol name). When the bundle binds the input
// to another data set or source, the follower moves with it: watching the
// bundle's events itself, or told by its owner (Rebind) when the owner hears
// those events already. When the bundle goes, it stops. The handlers are
// called only for changes while following. GUI thread only.
class ZRendererInputFollower : public ZEventHandlerHost
{
public:
    using SymbolHandler = std::function<void(const ZDataSymbol&)>;
    using NameHandler = std::function<void(const ZData::ZNameChangedEventArgs&)>;

    // With watchesBundle false the owner calls Rebind when the input moves
    // and Release when the bundle goes.
    ZRendererInputFollower(IRendererDataBundle* bundle, int input, bool watchesBundle = true);
    ~ZRendererInputFollower() override;
    ZRendererInputFollower(const ZRendererInputFollower&) = delete;
    ZRendererInputFollower& operator=(const ZRendererInputFollower&) = delete;

    void SetSymbolHandler(SymbolHandler handler) { m_onSymbol = std::move(handler); }
    void SetNameHandler(NameHandler handler) { m_onName = std::move(handler); }

    // Starts or stops following; a follower starts stopped.
    void SetFollowing(bool following);
    bool IsFollowing() const { return m_following; }
    // What is followed now; null when nothing is.
    const ZData::IDataInfo* GetFollowedDataSet() const { return m_dataSet; }
    const ZData::IDataSource* GetFollowedSource() const { return m_source; }

    // While following: subscribes to the data set and source the input reads
    // now, leaving the earlier ones.
    void Rebind();
    // Leaves the data set and source (the bundle is going).
    void Release();

private:
    void SetBundleSubscribed(bool subscribed);
    void OnDataSetMoved(ZData::IDataBundle& bundle, ZData::ZInputDataSetChangedEventArgs& args);
    void OnSourceMoved(ZData::IDataBundle& bundle, ZData::ZInputDataSourceChangedEventArgs& args);
    void OnBundleDeleted(ZData::IDataBundle& bundle, ZData::ZDataBundleDeletedEventArgs& args);
    void OnSymbolChanged(ZData::IDataInfo& dataSet, ZData::ZDataSymbolChangedEventArgs& args);
    void OnNameChanged(ZData::IDataSource& source, ZData::ZNameChangedEventArgs& args);

    IRendererDataBundle* m_bundle;
    int m_input;
    bool m_watchesBundle;
    bool m_following = false;
    ZData::IDataBundle* m_events = nullptr;
    ZData::IDataInfo* m_dataSet = nullptr;
    ZData::IDataSource* m_source = nullptr;
    // The events subscribed to; an event that went with its object has left
    // this host's registry, so it is never touched again.
    ZEventBase* m_symbolEvent = nullptr;
    ZEventBase* m_nameEvent = nullptr;
    SymbolHandler m_onSymbol;
    NameHandler m_onName;
};
