/*
 * Makes, finds and lets go of the independent columns a bundle gets from the repository, and keeps
 * their list of served inputs in step. GetGenericTokenSource makes a column on first request,
 * follows its deletion and, for the time kinds, puts the bundle's time input on it.
 * OnIndependentTypeChanged then moves an input's token between columns as its value type changes.
 * A column leaves the list by its own deletion, by ForgetGenericTokenSource or by
 * ReleaseGenericTokenSources. The list holds plain pointers, so an entry must be gone before its
 * column is.
 */
#include "DataBundles/ZBundleGenericSources.h"

#include "DataBundles/ZDataBundle.h"

#include "DataBundles/ZDataInput.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/ZIndependentVariableTypeChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"

#include <algorithm>

namespace {

// Null for a null source and for one that is not an independent column, so callers have to test
// the result.
ZData::IIndependentMeasurement* AsGeneric(ZData::IDataSource* source)
{
    return dynamic_cast<ZData::IIndependentMeasurement*>(source);
}

// 0 lies outside the kinds 1 to 4, so a source that is no independent column matches none of them.
int KindOf(ZData::IDataSource* source)
{
    const ZData::IIndependentMeasurement* generic = AsGeneric(source);
    return generic ? generic->GetIndependentKind() : 0;
}

} // namespace

ZBundleGenericSources::ZBundleGenericSources(ZDataBundle& bundle) : m_bundle(bundle) {}

ZData::IDataSource* ZBundleGenericSources::GetGenericTokenSource(int kind)
{
    // Looked up before the checks below, so one column per kind is kept and a listed one is
    // returned even when no new one could be made.
    for (ZData::IDataSource* source : m_genericSources) {
        if (KindOf(source) == kind)
            return source;
    }
    ZDataRepository* repository = ZDataRepository::Instance();
    if (m_bundle.m_tornDown || kind < ZData::IIndependentMeasurement::kTimeKind || kind > 4 || !repository)
        return nullptr;
    ZData::IIndependentMeasurement* made =
        repository->CreateIndependentMeasurement(kind, &m_bundle.GetPublicInterface());
    auto* source = dynamic_cast<ZData::IDataSource*>(made);
    // One test covers both a repository that made nothing and a result that is no data source.
    if (!source)
        return nullptr;
    // The handler is bound to the bundle, not to this object; removing it later takes the same
    // pair of object and method.
    source->DataSourceDeleted.AddHandler(MakeDelegate(&m_bundle, &ZDataBundle::OnGenericSourceDeleted));
    made->SetFrozen(m_bundle.m_frozen);
    if (!m_bundle.m_frozen) {
        // Tokens are added between Defer and Resume, so the two calls must stay paired around the
        // loop. Unbound inputs have no column to serve and are passed over, and a frozen bundle
        // adds no tokens at all.
        made->DeferAssociationUpdates();
        for (const auto& input : m_bundle.m_inputs) {
            if (input->GetDataSource())
                made->AddColumnToken(input->GetToken());
        }
        made->ResumeAssociationUpdates();
    }
    // Listed before the time input is bound, so a request for the same kind made during that
    // binding finds this column instead of making a second.
    m_genericSources.push_back(source);
    if (kind == ZData::IIndependentMeasurement::kTimeKind ||
        kind == ZData::IIndependentMeasurement::kDateTimeKind) {
        // Kinds 1 and 2 share one time input: if the time column is made first and the date and
        // time column later, the input ends up reading the later one.
        if (!m_bundle.m_timeInput)
            m_bundle.m_timeInput = std::make_unique<ZDataInput>(nullptr);
        m_bundle.m_timeInput->SetDataSource(source, ZDataBundle::WellKnownTimeDataSetId);
        m_bundle.m_timeInput->SetTrackingMode(ZDataInput::StayOnDataSet);
        m_bundle.m_timeInput->SetFrozen(m_bundle.m_frozen);
        m_bundle.m_timeInput->SetDataSetAccessMode(m_bundle.RestingBurstState());
    }
    return source;
}

void ZBundleGenericSources::GetGenericTokenSources(std::vector<ZData::IDataSource*>& sources) const
{
    // Replaces what the caller's vector held; it does not append.
    sources = m_genericSources;
}

bool ZBundleGenericSources::HasTimeGenericTokenSource() const
{
    // Only the time kind counts; a date and time column alone leaves this false.
    return std::any_of(m_genericSources.begin(), m_genericSources.end(), [](ZData::IDataSource* source) {
        return KindOf(source) == ZData::IIndependentMeasurement::kTimeKind;
    });
}

int ZBundleGenericSources::CountAlignableColumns() const
{
    int alignable = 0;
    // Only the first time column is left out. A time column and two sensor columns, all of time
    // data sets, give 2; two time columns and one sensor column also give 2.
    bool timeColumnPassed = false;
    for (const auto& input : m_bundle.m_inputs) {
        if (!input->IsTimeDataSet())
            continue;
        const ZData::IDataSource* source = input->GetDataSource();
        if (!timeColumnPassed && source &&
            source->GetDataSourceType() == ZData::ToCode(ZData::DataSourceType::Time)) {
            timeColumnPassed = true;
            continue;
        }
        ++alignable;
    }
    return alignable;
}

void ZBundleGenericSources::MakeTimeColumnWhenAligning()
{
    // One sensor column beside its time column counts 1, so nothing is made; a second sensor
    // column brings the count to 2. The test for an existing time column spares the count once
    // there is one.
    if (!m_bundle.m_clearing && !m_bundle.m_tornDown && !HasTimeGenericTokenSource() &&
        CountAlignableColumns() > 1)
        m_bundle.GetGenericTokenSource(ZData::IIndependentMeasurement::kTimeKind);
}

void ZBundleGenericSources::OnIndependentTypeChanged(ZDataInput& input,
                                                     ZData::ZIndependentVariableTypeChangedEventArgs& args)
{
    // The arguments carry value types (1 time, 2 row index, 6 wavelength),
    // the columns kinds: each column is matched by the value type it serves.
    if (m_bundle.m_frozen || m_bundle.m_tornDown || !input.GetDataSource() ||
        args.GetNewType() == args.GetOldType())
        return;
    const ZDataToken token = input.GetToken();
    // The list may change under a column's own reaction: walk a copy.
    const std::vector<ZData::IDataSource*> sources = m_genericSources;
    for (ZData::IDataSource* source : sources) {
        ZData::IIndependentMeasurement* generic = AsGeneric(source);
        // An independent column that is itself the input's source must not take its own token.
        if (!generic || source == input.GetDataSource())
            continue;
        const int served = ZData::IIndependentMeasurement::ValueTypeOfKind(generic->GetIndependentKind());
        // Old and new types differ here, so a column takes at most one branch. For a change from 1
        // to 2, a column serving 1 drops the token and one serving 2 takes it.
        if (served == args.GetOldType())
            generic->RemoveColumnToken(token);
        else if (served == args.GetNewType())
            generic->AddColumnToken(token);
    }
}

void ZBundleGenericSources::OnGenericSourceDeleted(ZData::IDataSource& sender,
                                                   ZData::ZDataSourceDeletedEventArgs&)
{
    const QUuid euid = sender.GetEUID();
    // Matched by EUID, since the sender comes as a reference and the list holds pointers. The
    // handler is not removed, because the column itself is being deleted.
    auto found = std::find_if(m_genericSources.begin(), m_genericSources.end(),
                              [&euid](ZData::IDataSource* source) { return source->GetEUID() == euid; });
    if (found == m_genericSources.end())
        return;
    ZData::IDataSource* gone = *found;
    m_genericSources.erase(found);
    // The time input lets go at once: the column is on its way out.
    if (m_bundle.m_timeInput && m_bundle.m_timeInput->GetDataSource() == gone)
        m_bundle.m_timeInput->SetDataSource(nullptr, QUuid());
}

void ZBundleGenericSources::ForgetGenericTokenSource(ZData::IDataSource* source)
{
    auto found = std::find(m_genericSources.begin(), m_genericSources.end(), source);
    // A source that is not in the list is left alone, its handlers and the time input included.
    if (found == m_genericSources.end())
        return;
    m_genericSources.erase(found);
    source->DataSourceDeleted.RemoveHandler(MakeDelegate(&m_bundle, &ZDataBundle::OnGenericSourceDeleted));
    if (m_bundle.m_timeInput && m_bundle.m_timeInput->GetDataSource() == source)
        m_bundle.m_timeInput->SetDataSource(nullptr, QUuid());
}

void ZBundleGenericSources::ReleaseGenericTokenSources()
{
    std::vector<ZData::IDataSource*> sources;
    // The list is emptied first, so whatever the removals below set off finds no columns here and
    // cannot disturb the loop.
    sources.swap(m_genericSources);
    ZDataRepository* repository = ZDataRepository::Instance();
    for (ZData::IDataSource* source : sources) {
        // Unhooked before removal, so the bundle is not called back for a deletion it asked for
        // itself.
        source->DataSourceDeleted.RemoveHandler(
            MakeDelegate(&m_bundle, &ZDataBundle::OnGenericSourceDeleted));
        if (repository)
            repository->RemoveDataSource(source);
    }
}
