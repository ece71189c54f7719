/*
 * Binds a record to a renderer's bundle and keeps copies of the two input tokens read at that
 * moment. Binding goes through SetDataBundle, which pairs each subscription to the bundle's
 * deletion event with its removal. Copying, assignment and destruction rely on that pairing.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRendererInputDefinition.h"

#include "DataStore/Contracts/IDataBundle.h"
#include "Foundation/Events/ZEvent.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QDebug>

// The base is default-constructed, so no subscription is copied; CopyFrom makes this record's own.
ZTwoDimensionDataRendererInputDefinition::ZTwoDimensionDataRendererInputDefinition(
    const ZTwoDimensionDataRendererInputDefinition& other)
    : ZEventHandlerHost()
{
    CopyFrom(other);
}

ZTwoDimensionDataRendererInputDefinition&
ZTwoDimensionDataRendererInputDefinition::operator=(const ZTwoDimensionDataRendererInputDefinition& other)
{
    if (this != &other) {
        // CopyFrom returns early for a source without a bundle, so the old state must be cleared
        // first or it would survive the assignment.
        SetRenderer(nullptr);
        renderSetId = 0;
        CopyFrom(other);
    }
    return *this;
}

ZTwoDimensionDataRendererInputDefinition::~ZTwoDimensionDataRendererInputDefinition()
{
    // Unsubscribes, or the bundle would later call a destroyed record.
    SetDataBundle(nullptr);
}

void ZTwoDimensionDataRendererInputDefinition::CopyFrom(const ZTwoDimensionDataRendererInputDefinition& other)
{
    if (!other.m_bundle) {
        qDebug().noquote() << QStringLiteral("ZTwoDimensionDataRendererInputDefinition Bundle is Empty")
                           << "ZPlotAreaInterfaces" << __LINE__ << Q_FUNC_INFO;
        return;
    }
    // The renderer's bundle is the one bound; a renderer that changed its
    // bundle since gives the new one, as a fresh record would.
    SetRenderer(other.m_renderer);
    // Only a record bound straight to a bundle needs this; SetRenderer(nullptr) has just left it
    // unbound.
    if (!other.m_renderer)
        SetDataBundle(other.m_bundle);
    renderSetId = other.renderSetId;
}

void ZTwoDimensionDataRendererInputDefinition::SetRenderer(ZTwoDimensionDataRender* renderer)
{
    m_renderer = renderer;
    SetDataBundle(renderer ? renderer->GetDataBundle() : nullptr);
}

void ZTwoDimensionDataRendererInputDefinition::SetDataBundle(IRendererDataBundle* bundle)
{
    // Removing first means that setting the same bundle twice leaves one subscription.
    if (m_bundle)
        m_bundle->GetBundleEvents().BundleDeleted.RemoveHandler(
            MakeDelegate(this, &ZTwoDimensionDataRendererInputDefinition::OnBundleDeleted));
    m_bundle = bundle;
    if (m_bundle) {
        m_independentToken = m_bundle->GetResolvedInputToken(0);
        m_dependentToken = m_bundle->GetResolvedInputToken(1);
        m_bundle->GetBundleEvents().BundleDeleted.AddHandler(
            MakeDelegate(this, &ZTwoDimensionDataRendererInputDefinition::OnBundleDeleted));
    } else {
        m_independentToken = ZDataToken::DefaultToken();
        m_dependentToken = ZDataToken::DefaultToken();
    }
}

void ZTwoDimensionDataRendererInputDefinition::OnBundleDeleted(ZData::IDataBundle&,
                                                               ZData::ZDataBundleDeletedEventArgs&)
{
    // The event unsubscribes nobody: take this record off before forgetting.
    if (m_bundle)
        m_bundle->GetBundleEvents().BundleDeleted.RemoveHandler(
            MakeDelegate(this, &ZTwoDimensionDataRendererInputDefinition::OnBundleDeleted));
    // Set directly, because SetDataBundle(nullptr) would also reset the tokens.
    m_bundle = nullptr;
}
