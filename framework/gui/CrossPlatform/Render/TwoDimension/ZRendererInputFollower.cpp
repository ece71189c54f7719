/*
 * Keeps one handler on the data set and one on the source that a bundle input reads, and passes
 * their symbol and name changes to the owner's callbacks. A bundle event, or the owner, calls
 * Rebind, which asks the bundle for the current pair and moves the handlers if it differs from the
 * remembered one. Either object can vanish in between, so a remembered pointer is used only while
 * its event is still in this host's registry.
 */
#include "Render/TwoDimension/ZRendererInputFollower.h"

#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "Foundation/Events/ZEvent.h"
#include "Render/Contracts/IRendererDataBundle.h"

ZRendererInputFollower::ZRendererInputFollower(IRendererDataBundle* bundle, int input, bool watchesBundle)
    : m_bundle(bundle), m_input(input), m_watchesBundle(watchesBundle)
{
}

ZRendererInputFollower::~ZRendererInputFollower()
{
    SetFollowing(false);
}

void ZRendererInputFollower::SetFollowing(bool following)
{
    // Repeating the current state does nothing, so handlers are not added twice.
    if (following == m_following)
        return;
    // Set before Rebind is called, because Rebind returns at once while this is false.
    m_following = following;
    if (following) {
        // The events object is remembered so that unsubscribing reaches the one subscribed to,
        // even if the bundle would answer with another later. It stays null when the owner does
        // the watching, and SetBundleSubscribed then does nothing.
        if (m_bundle && m_watchesBundle)
            m_events = &m_bundle->GetBundleEvents();
        SetBundleSubscribed(true);
        Rebind();
    } else {
        Release();
        SetBundleSubscribed(false);
        m_events = nullptr;
    }
}

void ZRendererInputFollower::SetBundleSubscribed(bool subscribed)
{
    // BundleDeleted stands for the whole group: once it has left the registry the events object is
    // gone, and removing handlers would touch dead memory.
    if (!m_events || (!subscribed && !IsRegistered(&m_events->BundleDeleted)))
        return;
    ZData::IDataBundle& events = *m_events;
    const auto dataSetMoved = MakeDelegate(this, &ZRendererInputFollower::OnDataSetMoved);
    const auto sourceMoved = MakeDelegate(this, &ZRendererInputFollower::OnSourceMoved);
    // The different moves share one handler because Rebind asks what is read now and needs nothing
    // from the arguments.
    for (auto* event : {&events.InputDataSetChanged, &events.InputDataSetSet, &events.InputDataSetCleared,
                        &events.InputDataSetFollowed, &events.InputDataSetRestored})
        SetSubscribed(*event, dataSetMoved, subscribed);
    for (auto* event : {&events.InputDataSourceChanged, &events.InputDataSourceSet,
                        &events.InputDataSourceCleared, &events.InputDataSourceRestored})
        SetSubscribed(*event, sourceMoved, subscribed);
    SetSubscribed(events.BundleDeleted, MakeDelegate(this, &ZRendererInputFollower::OnBundleDeleted),
                  subscribed);
}

void ZRendererInputFollower::Release()
{
    if (m_dataSet && IsRegistered(m_symbolEvent))
        m_dataSet->SymbolChanged.RemoveHandler(MakeDelegate(this, &ZRendererInputFollower::OnSymbolChanged));
    if (m_source && IsRegistered(m_nameEvent))
        m_source->NameChanged.RemoveHandler(MakeDelegate(this, &ZRendererInputFollower::OnNameChanged));
    m_dataSet = nullptr;
    m_source = nullptr;
    m_symbolEvent = nullptr;
    m_nameEvent = nullptr;
}

void ZRendererInputFollower::Rebind()
{
    if (!m_following)
        return;
    ZData::IDataInfo* dataSet = m_bundle ? m_bundle->GetInputDataSet(m_input) : nullptr;
    ZData::IDataSource* source = m_bundle ? m_bundle->GetInputDataSource(m_input) : nullptr;
    // A data set or source whose event left the registry is gone: its
    // address may be a new object's.
    const bool sameDataSet = dataSet == m_dataSet && (!dataSet || IsRegistered(m_symbolEvent));
    const bool sameSource = source == m_source && (!source || IsRegistered(m_nameEvent));
    // The pair moves as a whole: if only the source changed, the data set's handler is removed and
    // added again too.
    if (sameDataSet && sameSource)
        return;
    Release();
    m_dataSet = dataSet;
    m_source = source;
    if (m_dataSet) {
        // The event's address is kept so that a later registry check need not go through an object
        // that may be gone.
        m_symbolEvent = &m_dataSet->SymbolChanged;
        m_dataSet->SymbolChanged.AddHandler(MakeDelegate(this, &ZRendererInputFollower::OnSymbolChanged));
    }
    if (m_source) {
        m_nameEvent = &m_source->NameChanged;
        m_source->NameChanged.AddHandler(MakeDelegate(this, &ZRendererInputFollower::OnNameChanged));
    }
}

void ZRendererInputFollower::OnDataSetMoved(ZData::IDataBundle&, ZData::ZInputDataSetChangedEventArgs&)
{
    Rebind();
}

void ZRendererInputFollower::OnSourceMoved(ZData::IDataBundle&, ZData::ZInputDataSourceChangedEventArgs&)
{
    Rebind();
}

void ZRendererInputFollower::OnBundleDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    Release();
    // Needs m_events, so that pointer is cleared only afterwards. Following stays switched on, but
    // with a null bundle Rebind finds nothing to follow.
    SetBundleSubscribed(false);
    m_events = nullptr;
    m_bundle = nullptr;
}

void ZRendererInputFollower::OnSymbolChanged(ZData::IDataInfo&, ZData::ZDataSymbolChangedEventArgs& args)
{
    // Calling an empty std::function would throw, and setting a handler is optional.
    if (m_onSymbol)
        m_onSymbol(args.GetSymbol());
}

void ZRendererInputFollower::OnNameChanged(ZData::IDataSource&, ZData::ZNameChangedEventArgs& args)
{
    if (m_onName)
        m_onName(args);
}
