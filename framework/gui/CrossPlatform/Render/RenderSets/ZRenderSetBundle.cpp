/*
 * Passes a render set's input bindings on to a repository bundle and hands that bundle back on
 * destruction. Each call fetches the bundle from the adapter again, since the repository may have
 * deleted it meanwhile; without one, setters do nothing and the token getter answers the default
 * token.
 */
#include "Render/RenderSets/ZRenderSetBundle.h"

#include "DataBundles/IDataBundle2D.h"
#include "DataBundles/ZDataBundle.h"
#include "DataStore/Repository/ZDataRepository.h"

namespace {

// Null goes in and comes out as null, and a bundle of another class gives null too, so callers
// need a single test.
ZDataBundle* Detail(ZData::IDataBundle2D* bundle)
{
    return dynamic_cast<ZDataBundle*>(bundle);
}

} // namespace

ZRenderSetBundle::ZRenderSetBundle(ZData::IDataBundle2D* bundle) : m_adapter(bundle) {}

ZRenderSetBundle::~ZRenderSetBundle()
{
    ZData::IDataBundle2D* bundle = m_adapter.GetBundle();
    ZDataRepository* repository = ZDataRepository::Instance();
    // Skipped when the repository has already deleted the bundle or no longer exists itself.
    if (bundle && repository)
        repository->DeleteDataBundle(bundle);
}

void ZRenderSetBundle::ClearChannelFlag(int input)
{
    if (input >= 0 && input < 2)
        m_channelFlags[input] = false;
}

void ZRenderSetBundle::SetInputToken(int input, const ZDataToken& token)
{
    if (ZData::IDataBundle2D* bundle = m_adapter.GetBundle())
        bundle->SetInputToken(input, token);
}

ZDataToken ZRenderSetBundle::GetInputToken(int input) const
{
    ZDataBundle* detail = Detail(m_adapter.GetBundle());
    return detail ? detail->GetInputToken(input) : ZDataToken::DefaultToken();
}

void ZRenderSetBundle::SetInputUnitType(int input, int unitType)
{
    if (ZDataBundle* detail = Detail(m_adapter.GetBundle()))
        detail->SetInputUnit(input, unitType);
}

void ZRenderSetBundle::HoldInputs()
{
    if (ZDataBundle* detail = Detail(m_adapter.GetBundle()))
        detail->Hold();
}

void ZRenderSetBundle::BindNaturalIndependentInput()
{
    if (ZData::IDataBundle2D* bundle = m_adapter.GetBundle())
        bundle->BindMissingInput();
}
