/*
 * Supplies one curve with a repository bundle and keeps the case without one harmless: MakeBundle
 * then yields null, and GetRendererBundle passes null on instead of asking the base class.
 */
#include "Graph/KNRenderSetBundle.h"

#include "DataBundles/IDataBundle2D.h"
#include "DataBundles/ZDataBundle.h"
#include "DataStore/Repository/ZDataRepository.h"

namespace {

// The repository only records the owner while it makes the bundle.
ZData::IDataBundle2D* MakeBundle(ZData::IDataBundleOwner* owner)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return nullptr;
    ZData::IDataBundle* bundle = repository->CreateDataBundle2D(owner);
    auto* twoInputs = dynamic_cast<ZData::IDataBundle2D*>(bundle);
    if (bundle && !twoInputs)
        repository->DeleteDataBundle(bundle);
    return twoInputs;
}

} // namespace

// The owner interface is the first base in the class declaration, so it is already constructed
// when its pointer goes to the repository; the order of the bases matters.
KNRenderSetBundle::KNRenderSetBundle() : ZRenderSetBundle(MakeBundle(this)) {}

KNRenderSetBundle::~KNRenderSetBundle() = default;

IRendererDataBundle* KNRenderSetBundle::GetRendererBundle()
{
    return GetBundle() ? ZRenderSetBundle::GetRendererBundle() : nullptr;
}

void KNRenderSetBundle::ClearChannelFlag(int input)
{
    ZRenderSetBundle::ClearChannelFlag(input);
    if (auto* detail = dynamic_cast<ZDataBundle*>(GetBundle()))
        detail->SetInputTrackingMode(input, 0);
}
