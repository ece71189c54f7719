/*
 * Passes an axis's channel calls on to a bundle of the data store after checking the channel
 * number. With a null bundle or a number outside its inputs, setters do nothing and queries answer
 * with the default token, -1 or false. Saving and loading concern the bundle as a whole, so they
 * check just the pointer.
 */
#include "Plot/ZAxisDataBundle.h"

#include "DataBundles/ZDataBundle.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZDataToken.h"

namespace {
constexpr int kDateTimeKind = 2;
} // namespace

bool ZAxisDataBundle::HasChannel(int channel) const
{
    // The null test must come first, since the input count is read through the pointer. With 3
    // inputs, channels 0 to 2 pass.
    return m_bundle && channel >= 0 && channel < m_bundle->GetInputCount();
}

void ZAxisDataBundle::SetInputToken(int channel, const ZDataToken& token)
{
    if (HasChannel(channel))
        m_bundle->SetInputToken(channel, token);
}

ZDataToken ZAxisDataBundle::GetInputToken(int channel) const
{
    return HasChannel(channel) ? m_bundle->GetInputToken(channel) : ZDataToken::DefaultToken();
}

void ZAxisDataBundle::SetInputUnitType(int channel, int unitType)
{
    if (HasChannel(channel))
        m_bundle->SetInputUnit(channel, ZData::UnitType(unitType));
}

int ZAxisDataBundle::GetInputUnitType(int channel) const
{
    return HasChannel(channel) ? int(m_bundle->GetInputToken(channel).GetUnitType()) : -1;
}

bool ZAxisDataBundle::ApplyAdapterDescriptor(int channel, const ZDataAdapterDescriptor& descriptor)
{
    return HasChannel(channel) && m_bundle->ApplyAdapterDescriptor(channel, descriptor);
}

bool ZAxisDataBundle::IsClockTimeInput(int channel) const
{
    if (!HasChannel(channel))
        return false;
    ZDataRepository* repository = ZDataRepository::Instance();
    const ZDataToken token = m_bundle->GetInputToken(channel);
    // Without a repository or with a null EUID the cast receives a null pointer and yields null,
    // as it does for a source of another type, so the answer is false.
    auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(
        repository && !token.GetEUID().isNull() ? repository->FindDataSource(token.GetEUID()) : nullptr);
    return independent && independent->GetIndependentKind() == kDateTimeKind;
}

void ZAxisDataBundle::SaveInto(QDomElement& element) const
{
    if (m_bundle)
        m_bundle->SaveBundle(element);
}

void ZAxisDataBundle::LoadFrom(const QDomElement& element)
{
    if (m_bundle)
        m_bundle->LoadBundle(element);
}
