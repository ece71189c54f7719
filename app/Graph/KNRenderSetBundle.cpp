#include "Graph/KNRenderSetBundle.h"

#include "DataBundles/IDataBundle2D.h"
#include "DataBundles/ZDataBundle.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Render/ZRendererBundleAdapter.h"

KNRenderSetBundle::KNRenderSetBundle()
{
    ZDataRepository* repository = ZDataRepository::Instance();
    m_bundle =
        repository ? dynamic_cast<ZData::IDataBundle2D*>(repository->CreateDataBundle2D(this)) : nullptr;
    if (m_bundle)
        m_reader = std::make_unique<ZRendererBundleAdapter>(m_bundle);
}

KNRenderSetBundle::~KNRenderSetBundle()
{
    m_reader.reset();
    if (m_bundle) {
        if (ZDataRepository* repository = ZDataRepository::Instance())
            repository->DeleteDataBundle(m_bundle);
    }
}

IRendererDataBundle* KNRenderSetBundle::GetRendererBundle()
{
    return m_reader.get();
}

void KNRenderSetBundle::ClearChannelFlag(int input)
{
    if (auto* detail = dynamic_cast<ZDataBundle*>(m_bundle))
        detail->SetInputTrackingMode(input, 0);
}

void KNRenderSetBundle::SetInputToken(int input, const ZDataToken& token)
{
    if (m_bundle)
        m_bundle->SetInputToken(input, token);
}

ZDataToken KNRenderSetBundle::GetInputToken(int input) const
{
    auto* detail = dynamic_cast<ZDataBundle*>(m_bundle);
    return detail ? detail->GetInputToken(input) : ZDataToken::DefaultToken();
}

void KNRenderSetBundle::SetInputUnitType(int input, int unitType)
{
    if (auto* detail = dynamic_cast<ZDataBundle*>(m_bundle))
        detail->SetInputUnit(input, ZData::UnitType(unitType));
}
