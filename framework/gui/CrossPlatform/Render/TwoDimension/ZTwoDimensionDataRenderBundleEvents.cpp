/*
 * Connects a renderer's handlers to the events of its bundle and disconnects the same ones again.
 * Subscribing and unsubscribing share one routine that differs only by a flag, so the list of
 * event and handler pairs exists once and both directions cover the same events. The bundle is
 * looked up in the renderer at each call, so unsubscribing has to happen while the renderer still
 * holds the bundle it subscribed to.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRenderBundleEvents.h"

#include "Analysis/ZDataStatsEventArgs.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZErrorOptionsChangedEventArgs.h"
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "Foundation/Events/ZEvent.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

ZTwoDimensionDataRenderBundleEvents::ZTwoDimensionDataRenderBundleEvents(ZTwoDimensionDataRender& renderer)
    : m_renderer(renderer)
{
}

void ZTwoDimensionDataRenderBundleEvents::Subscribe()
{
    Follow(true);
}

void ZTwoDimensionDataRenderBundleEvents::Unsubscribe()
{
    Follow(false);
}

void ZTwoDimensionDataRenderBundleEvents::Follow(bool on)
{
    if (!m_renderer.m_bundle)
        return;
    using R = ZTwoDimensionDataRender;
    R* renderer = &m_renderer;
    const auto bind = [&](auto& event, auto handler) {
        // The delegate is built afresh on each call from the same renderer and method, so leaving
        // an event depends on it matching the one made when joining.
        SetSubscribed(event, MakeDelegate(renderer, handler), on);
    };
    ZData::IDataBundle& events = m_renderer.m_bundle->GetBundleEvents();
    bind(events.BundleDeleted, &R::OnBundleDeleted);
    bind(events.BundleDataChanged, &R::OnBundleDataChangedEvent);
    bind(events.ErrorOptionsChanged, &R::OnErrorOptionsChanged);
    bind(events.InputStatisticsChanged, &R::OnStatisticsReady);
    bind(events.InputDataSourceDeleted, &R::OnSourceDeleted);
    bind(events.InputDataSourceChanged, &R::OnInputSourceChanged);
    bind(events.InputDataSetChanged, &R::OnInputDataSetChanged);
    bind(events.InputNumberFormatterChanged, &R::OnNumberFormatterChanged);
    bind(events.InputUnitChanged, &R::OnInputUnitChanged);
    bind(events.InputDataSourceRestored, &R::OnSourceUndeleted);
    bind(events.InputDataSetDeleted, &R::OnDataSetDeletedEvent);
    bind(events.InputDataSetRestored, &R::OnDataSetRestoredEvent);
    // Several selection events share a handler: added and changed arm the statistics check,
    // deactivated and removed do not.
    bind(events.SelectionAdded, &R::OnSelectionArming);
    bind(events.SelectionUpdated, &R::OnSelectionUpdated);
    bind(events.SelectionChanged, &R::OnSelectionArming);
    bind(events.SelectionDeactivated, &R::OnSelectionQuiet);
    bind(events.SelectionRemoved, &R::OnSelectionQuiet);
}
