/*
 * Holds one replaceable creator function for the whole program and makes curve-fit display items
 * by forwarding to it.
 */
#include "Render/CurveFits/ZCurveFitDisplayItemFactory.h"

namespace {

ZCurveFitDisplayItemFactory::Creator& RegisteredCurveFitCreator()
{
    // Constructed on the first call, so a Register made during static initialisation works in
    // whatever order the source files initialise.
    static ZCurveFitDisplayItemFactory::Creator creator;
    return creator;
}

} // namespace

void ZCurveFitDisplayItemFactory::Register(Creator creator)
{
    RegisteredCurveFitCreator() = std::move(creator);
}

void ZCurveFitDisplayItemFactory::Unregister()
{
    RegisteredCurveFitCreator() = nullptr;
}

bool ZCurveFitDisplayItemFactory::IsRegistered()
{
    return bool(RegisteredCurveFitCreator());
}

ZCurveFitDisplayItem* ZCurveFitDisplayItemFactory::Create(ZTwoDimensionDataRender& renderer, int fitType,
                                                          bool loading)
{
    const Creator& creator = RegisteredCurveFitCreator();
    // Before Register or after Unregister the creator is empty and the result is null, so callers
    // must check it.
    return creator ? creator(renderer, fitType, loading) : nullptr;
}
