// The render set's element in a document: "ZRenderSet" with the set's
// instance id, the place and state of its dependent axis, its measurements
// and its renderers.
#include "Render/RenderSets/ZRenderSetPersistence.h"
#include "Render/RenderSets/ZRenderSetLookups.h"
#include "Render/RenderSets/ZRenderSetRoster.h"

#include "Render/Contracts/IRenderSetBundle.h"
#include "Render/PlotArea/ZAxisUsage.h"
#include "Render/PlotArea/ZPlotArea.h"

#include "Render/RenderSets/ZRenderSet.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <limits>

namespace {

const QString kInstanceId = QStringLiteral("ZRSInstanceIdentifier");
const QString kTokenElement = QStringLiteral("ZRSNonDataSelectorProvidedInputs");
// The element name is spelled so in every document written so far.
const QString kRendererElement = QStringLiteral("ZRSIndividualRenederer");

QDomDocument DocumentOf(const QDomNode& node)
{
    return node.isDocument() ? node.toDocument() : node.ownerDocument();
}

// A loaded instance id: malformed text reads as 0, negative ids as 0, and
// ids beyond int are brought down to the largest int. Every other id is kept
// as written, also one above the counter's raising limit: the program itself
// hands out such ids once a document has raised the counter to that limit,
// and they must come back unchanged when the document is opened again.
int LoadedInstanceId(const QDomElement& element)
{
    bool ok = false;
    const qlonglong value = element.attribute(kInstanceId).trimmed().toLongLong(&ok);
    if (!ok || value < 0)
        return 0;
    if (value > std::numeric_limits<int>::max()) {
        qWarning() << "ZRenderSet::Load: instance identifier" << value << "lowered to"
                   << std::numeric_limits<int>::max();
        return std::numeric_limits<int>::max();
    }
    return int(value);
}

} // namespace

QString ZRenderSetPersistence::ElementName()
{
    return QStringLiteral("ZRenderSet");
}

void ZRenderSetPersistence::Save(QDomNode& parent)
{
    QDomDocument document = DocumentOf(parent);
    if (document.isNull())
        return;
    QDomElement element = document.createElement(ElementName());
    if (element.isNull())
        return;
    element.setAttribute(kInstanceId, QString::number(m_set.m_instanceId));

    if (ZLinearAxis* axis = m_set.GetDependentAxis()) {
        const ZAxisUsage usage = m_set.m_plotArea ? m_set.m_plotArea->FindAxisUsage(axis) : ZAxisUsage();
        usage.Save(element);
        axis->Save(element);
    }
    for (ZDataToken token : m_set.m_dataTokens) {
        QDomElement tokenElement = document.createElement(kTokenElement);
        if (tokenElement.isNull())
            continue;
        token.Save(tokenElement);
        element.appendChild(tokenElement);
    }
    for (ZTwoDimensionDataRender* renderer : m_set.m_active) {
        QDomElement rendererElement = document.createElement(kRendererElement);
        if (rendererElement.isNull())
            continue;
        renderer->Save(rendererElement);
        element.appendChild(rendererElement);
    }
    parent.appendChild(element);
}

void ZRenderSetPersistence::Load(const QDomNode& parent)
{
    const QDomElement element = parent.firstChildElement(ElementName());
    if (element.isNull())
        return;

    m_set.m_instanceId = LoadedInstanceId(element);
    m_set.RaiseInstanceCounter(m_set.m_instanceId);

    ZAxisUsage usage;
    usage.Load(element);
    const int side = usage.GetRole() == ZAxisUsage::RightDependent ? ZAxisUsage::RightDependent
                                                                   : ZAxisUsage::LeftDependent;
    m_set.SetDependentAxis(m_set.m_plotArea ? m_set.m_plotArea->GetDependentAxis(side, usage.GetIndex())
                                            : nullptr);
    if (ZLinearAxis* axis = m_set.GetDependentAxis()) {
        axis->Load(element);
        // An axis without a measurement names none; a null token is no
        // measurement of this set.
        const ZDataToken axisToken = axis->GetMeasurementToken();
        if (!axisToken.GetEUID().isNull())
            m_set.InsertDataToken(axisToken);
    }

    for (QDomElement child = element.firstChildElement(kTokenElement); !child.isNull();
         child = child.nextSiblingElement(kTokenElement)) {
        ZDataToken token;
        token.Load(child);
        if (ZRenderSetLookups::FindMeasurement(token))
            m_set.InsertDataToken(token);
    }
    m_set.WatchTokenSources();

    int loaded = 0;
    for (QDomElement child = element.firstChildElement(kRendererElement); !child.isNull();
         child = child.nextSiblingElement(kRendererElement)) {
        if (loaded == m_set.kMaxLoadedRenderers) {
            qWarning() << "ZRenderSet::Load: more than" << m_set.kMaxLoadedRenderers
                       << "renderers in one set; the rest are not loaded";
            break;
        }
        std::unique_ptr<IRenderSetBundle> bundle = m_set.CreateDataBundle();
        if (!bundle)
            continue;
        IRenderSetBundle* held = bundle.get();
        m_set.m_bundles.push_back(std::move(bundle));
        ZTwoDimensionDataRender* renderer = m_set.CreateRenderer(
            m_set.m_plotArea, held, m_set.m_plotArea ? m_set.m_plotArea->GetIndependentAxis() : nullptr,
            m_set.GetDependentAxis(), m_set.m_plotArea, true, 0);
        if (!renderer) {
            m_set.m_bundles.pop_back();
            continue;
        }
        // A renderer built while reactions are off did not register itself.
        if (!m_set.m_active.contains(renderer) && !m_set.m_setAside.contains(renderer) &&
            !m_set.m_deletedData.contains(renderer))
            m_set.Roster().RegisterRenderer(renderer);
        renderer->Load(child);
        // The set's own SetPlotArea does nothing for the plot it already has,
        // so the renderer is given its place in the data area here.
        if (m_set.m_plotArea)
            renderer->SetPlotArea(m_set.m_plotArea);
        ++loaded;
    }
}

ZRenderSetPersistence::ZRenderSetPersistence(ZRenderSet& owner) : m_set(owner) {}
