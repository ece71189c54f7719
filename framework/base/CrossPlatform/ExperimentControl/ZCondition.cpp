/*
 * Keeps a condition's settings, watches the data source and bundles it depends on, and reports
 * through ConditionChanged and ConditionTriggered. The source is held by id, and FollowSource
 * starts and ends the repository subscriptions that go with it. When a source is deleted but can
 * come back, a listener on the m_recovery stack holds the settings that RestoreDataSource later
 * puts back. Bundles are held as plain pointers, and their Deleted event makes the condition
 * forget them. The channel list and the calculated-data flag are derived from the bundles and
 * recomputed when bundles are set, added or removed.
 */
#include "ExperimentControl/ZCondition.h"

#include "DataBundles/IBundleDetail.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/IRepository.h"
#include "DataStore/Values/ZDataCodes.h"
#include "ExperimentControl/ConditionSourceAccess.h"
#include "ExperimentControl/ConditionTester.h"
#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControl/ZRecoverableConditionDataSourceListener.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>

#include <algorithm>
#include <cmath>

using ExperimentControls::Error::Enum;
namespace Error = ExperimentControls::Error;

namespace {

constexpr int CalculationType = 1007;

// Two values hold the same number (NaN counting as one value) in the same state.
bool SameValue(const ZDataValue& a, const ZDataValue& b)
{
    if (a.GetState() != b.GetState())
        return false;
    const double x = a.GetRawValue();
    const double y = b.GetRawValue();
    // NaN is unequal to itself, so without the second test setting NaN again would count as a
    // change each time.
    return x == y || (std::isnan(x) && std::isnan(y));
}

double InSeconds(ZDuration length)
{
    // The length is the function's own copy, so converting it leaves the caller's unit alone.
    length.ConvertTo(ExperimentControls::SecondsUnit);
    return length.ToDouble();
}

QString NumberText(const ZDataValue& value)
{
    // Six significant digits are kept, so 0.12345678 is written as 0.123457 and reads back as
    // that.
    return QString::number(value.ToDouble(), 'g', 6);
}

// An integer attribute; a text that is no number reads as 0.
int IntegerOf(const QString& text)
{
    return text.trimmed().toInt();
}

// A double attribute ("inf" and "nan" included); a text that is no number reads as 0.
double DoubleOf(const QString& text)
{
    double value = 0.0;
    return StoredTextToDouble(text.trimmed(), value) ? value : 0.0;
}

bool IsMeasurement(const ZData::IDataSource& source)
{
    return ZData::IsMeasurementType(ConditionSourceAccess::SourceType(source));
}

} // namespace

ZCondition::ZCondition() : m_samplingRate(SamplingRate::Undefined()) {}

ZCondition::~ZCondition()
{
    // The subscriptions hold delegates to this object, so they are removed here, before a later
    // event could call into a destroyed condition. The last call also ends a wait for a source
    // that was not loaded yet.
    FollowBundle(m_mainBundle, false);
    for (IBundleDetail* bundle : m_furtherBundles)
        FollowBundle(bundle, false);
    FollowSource(QUuid(), false);
}

// ---- persistence ----

void ZCondition::Save(QDomElement& element)
{
    // The members themselves are converted, not copies, so saving changes the unit they are held
    // in. The unit is not written, and Load takes the bare numbers as seconds.
    m_preDataLength.ConvertTo(ExperimentControls::SecondsUnit);
    m_postDataLength.ConvertTo(ExperimentControls::SecondsUnit);
    element.setAttribute(QStringLiteral("Active"), m_active ? 1 : 0);
    element.setAttribute(QStringLiteral("KeepPreData"), m_keepPreData ? 1 : 0);
    element.setAttribute(QStringLiteral("PreDataLength"), NumberText(m_preDataLength));
    element.setAttribute(QStringLiteral("PostDataLength"), NumberText(m_postDataLength));
    element.setAttribute(QStringLiteral("OneShot"), m_oneShot ? 1 : 0);
    element.setAttribute(QStringLiteral("Threshold"), NumberText(m_threshold));
    element.setAttribute(QStringLiteral("Offset"), NumberText(m_offset));
    // A code without a name is written as its number, which reads back.
    const QString behavior = Conditions::ConditionBehavior::GetName(m_behavior);
    // Just receives the result of the check below, which asks whether the name can be read back;
    // the value itself is not used.
    int code = 0;
    element.setAttribute(QStringLiteral("Behavior"), Conditions::ConditionBehavior::FromName(behavior, code)
                                                         ? behavior
                                                         : QString::number(m_behavior));
    element.setAttribute(QStringLiteral("DataSource"), m_dataSource.toString());
}

void ZCondition::Load(const QDomElement& element)
{
    // A missing or empty attribute leaves its member as it was, so an element with few attributes
    // overlays the present settings. The members are written directly, without raising
    // ConditionChanged.
    const auto text = [&element](const char* name) { return element.attribute(QLatin1String(name)); };
    if (const QString value = text("Active"); !value.isEmpty())
        m_active = IntegerOf(value) != 0;
    if (const QString value = text("KeepPreData"); !value.isEmpty())
        m_keepPreData = IntegerOf(value) != 0;
    if (const QString value = text("PreDataLength"); !value.isEmpty())
        m_preDataLength = ZDuration(DoubleOf(value), ExperimentControls::SecondsUnit);
    if (const QString value = text("PostDataLength"); !value.isEmpty())
        m_postDataLength = ZDuration(DoubleOf(value), ExperimentControls::SecondsUnit);
    if (const QString value = text("OneShot"); !value.isEmpty())
        m_oneShot = IntegerOf(value) != 0;
    if (const QString value = text("Threshold"); !value.isEmpty())
        m_threshold = ZPhysicalQuantity(DoubleOf(value), 0);
    if (const QString value = text("Offset"); !value.isEmpty())
        m_offset = ZPhysicalQuantity(DoubleOf(value), 0);
    if (const QString value = text("Behavior"); !value.isEmpty()) {
        int behavior = 0;
        // A known name wins, and other text is read as a number: "3" gives 3 if it is no name, and
        // text that is neither gives 0.
        m_behavior = Conditions::ConditionBehavior::FromName(value, behavior) ? behavior : IntegerOf(value);
    }
    if (const QString value = text("DataSource"); !value.isEmpty()) {
        const QUuid sourceId(value);
        const bool changed = sourceId != m_dataSource;
        if (changed)
            FollowSource(QUuid(), false);
        m_dataSource = sourceId;
        // Runs before the source is looked up, so an override must cope with an id whose source is
        // not in the repository yet.
        if (changed)
            OnDataSourceChanged();
        if (!sourceId.isNull()) {
            if (ZData::IDataSource* source = ConditionSourceAccess::FindSource(sourceId)) {
                WireLoadedSource(*source);
            } else if (ZData::IRepository* repository = ConditionSourceAccess::Repository()) {
                // The source comes with the rest of the document.
                m_awaitedRepository = repository;
                repository->DataSourceAdded.AddHandler(MakeDelegate(this, &ZCondition::OnSourceAdded));
            }
        }
    }
}

void ZCondition::WireLoadedSource(ZData::IDataSource& source)
{
    // A source of another type keeps its id in m_dataSource but gets no deletion or unit
    // subscriptions. SetDataSource, by contrast, refuses such a source.
    if (IsMeasurement(source))
        FollowSource(source.GetEUID(), true);
}

void ZCondition::OnSourceAdded(ZData::IRepository& repository, ZData::ZDataSourceEventArgs& args)
{
    // The repository reports each added source, so others are passed over and the wait goes on.
    if (args.GetSource().GetEUID() != m_dataSource)
        return;
    repository.DataSourceAdded.RemoveHandler(MakeDelegate(this, &ZCondition::OnSourceAdded));
    // Cleared before the wiring, so that FollowSource does not try to remove the handler a second
    // time.
    m_awaitedRepository = nullptr;
    WireLoadedSource(args.GetSource());
}

// ---- settings ----

int ZCondition::Start()
{
    return Error::Ignored;
}

int ZCondition::Stop()
{
    return Error::Ignored;
}

int ZCondition::SetActive(bool active)
{
    if (active != m_active) {
        m_active = active;
        RaiseChanged();
    }
    return Error::Ok;
}

int ZCondition::SetOneShot(bool oneShot)
{
    if (oneShot != m_oneShot) {
        m_oneShot = oneShot;
        RaiseChanged();
    }
    return Error::Ok;
}

int ZCondition::SetFrameMode(int mode)
{
    if (mode == m_frameMode)
        return Error::Ok;
    // Stored as well as passed on, because a bundle set or added later is given the mode from this
    // member.
    m_frameMode = mode;
    if (m_mainBundle)
        m_mainBundle->SetBurstMode(mode);
    for (IBundleDetail* bundle : m_furtherBundles)
        bundle->SetBurstMode(mode);
    RaiseChanged();
    return Error::Ok;
}

int ZCondition::SetThreshold(const ZPhysicalQuantity& threshold)
{
    if (!SameValue(threshold, m_threshold)) {
        m_threshold = threshold;
        RaiseChanged();
    }
    return Error::Ok;
}

int ZCondition::SetOffset(const ZPhysicalQuantity& offset)
{
    if (!SameValue(offset, m_offset)) {
        m_offset = offset;
        RaiseChanged();
    }
    return Error::Ok;
}

int ZCondition::SetBehavior(int behavior)
{
    if (behavior != m_behavior) {
        m_behavior = behavior;
        RaiseChanged();
    }
    return Error::Ok;
}

int ZCondition::SetKeepPreData(bool keep)
{
    if (keep != m_keepPreData) {
        m_keepPreData = keep;
        RaiseChanged();
    }
    return Error::Ok;
}

int ZCondition::SetSamplingRate(const SamplingRate& rate)
{
    // Stored without a comparison and without ConditionChanged, unlike the other setters, so
    // listeners do not learn of a new rate from here.
    m_samplingRate = rate;
    return Error::Ok;
}

int ZCondition::SetTriggerBuffers(const std::pair<ZDuration, ZDuration>& buffers)
{
    // first is the length before the trigger and second the length after it. Both are replaced
    // together, so changing the two raises one event instead of two.
    if (buffers.first.IsSameLength(m_preDataLength) && buffers.second.IsSameLength(m_postDataLength))
        return Error::Ok;
    m_preDataLength = buffers.first;
    m_postDataLength = buffers.second;
    RaiseChanged();
    return Error::Ok;
}

void ZCondition::Fire(double value)
{
    // Neither m_active nor m_oneShot is consulted here; whoever calls decides whether the
    // condition may fire.
    Conditions::ZConditionTriggeredEventArgs args{ZDataValue(value)};
    ConditionTriggered.Raise(*this, args);
}

void ZCondition::RaiseChanged()
{
    Conditions::ZConditionEventArgs args(false);
    ConditionChanged.Raise(*this, args);
}

void ZCondition::OnUnitChanged(const ZData::IDataSource&) {}

int ZCondition::FindFirstPassing(const ZDataValue* values, int count)
{
    for (int i = 0; i < count; ++i) {
        // Samples that cannot be tested are stepped over and never reach Test. The search stops at
        // the first pass, so a Test that remembers earlier samples has not seen the later ones. A
        // count of 0 gives -1.
        if (ConditionTester::IsTestable(values[i]) && Test(values[i]))
            return i;
    }
    return -1;
}

// ---- the watched source ----

int ZCondition::SetDataSource(const QUuid& sourceId)
{
    // The checks come before any change, so a refused id leaves the present source, unit and
    // subscriptions as they were.
    if (!sourceId.isNull()) {
        ZData::IDataSource* source = ConditionSourceAccess::FindSource(sourceId);
        if (!source)
            return Error::ItemDoesNotExist;
        if (!IsMeasurement(*source))
            return Error::InvalidParameterValue;
        m_thresholdUnit = ConditionSourceAccess::DefaultUnit(*source);
    } else {
        m_thresholdUnit = 0;
    }
    if (sourceId == m_dataSource) {
        // Setting the same id again renews the subscriptions, which matters if the repository is
        // now another one, but raises no change. FollowSource removes the old handlers first, so
        // they are not doubled.
        FollowSource(sourceId, !sourceId.isNull());
        return Error::Ok;
    }
    FollowSource(QUuid(), false);
    m_dataSource = sourceId;
    if (!sourceId.isNull())
        FollowSource(sourceId, true);
    // Called once the id, unit and subscriptions are in place, and before listeners hear of the
    // change, so both see the new source.
    OnDataSourceChanged();
    RaiseChanged();
    return Error::Ok;
}

// Ends whatever subscriptions exist and then, if asked, starts new ones, so one function serves
// for switching, renewing and stopping. The id is merely checked for null: the subscriptions cover
// the whole repository, and the handlers pick out their source by comparing with m_dataSource.
void ZCondition::FollowSource(const QUuid& sourceId, bool follow)
{
    ZData::IRepository* current = ConditionSourceAccess::Repository();
    // A repository that is gone took its subscriptions with it.
    if (m_followedRepository && m_followedRepository == current) {
        current->DataSourceDeleted.RemoveHandler(MakeDelegate(this, &ZCondition::OnSourceDeleted));
        current->DataSourceGenericTypeUnitChanged.RemoveHandler(
            MakeDelegate(this, &ZCondition::OnSourceUnitChanged));
    }
    m_followedRepository = nullptr;
    // A condition still waiting for its source to be loaded stops waiting, so a source that
    // arrives late cannot be wired after another choice was made.
    if (m_awaitedRepository && m_awaitedRepository == current)
        current->DataSourceAdded.RemoveHandler(MakeDelegate(this, &ZCondition::OnSourceAdded));
    m_awaitedRepository = nullptr;
    if (!follow || sourceId.isNull() || !current)
        return;
    current->DataSourceDeleted.AddHandler(MakeDelegate(this, &ZCondition::OnSourceDeleted));
    current->DataSourceGenericTypeUnitChanged.AddHandler(
        MakeDelegate(this, &ZCondition::OnSourceUnitChanged));
    // Remembered so that the next call can tell whether its handlers sit in the repository that is
    // current then.
    m_followedRepository = current;
}

void ZCondition::OnSourceUnitChanged(ZData::IRepository&, ZData::ZDataSourceGenericTypeUnitChangedArgs& args)
{
    if (!m_dataSource.isNull() && args.GetSource().GetEUID() == m_dataSource)
        OnUnitChanged(args.GetSource());
}

void ZCondition::OnSourceDeleted(ZData::IRepository&, ZData::ZDataSourceDeletedEventArgs& args)
{
    if (m_dataSource.isNull() || args.GetSource().GetEUID() != m_dataSource)
        return;
    const QUuid sourceId = m_dataSource;
    // Only a deletion that can be undone is remembered: the newest on top,
    // and only the top listens.
    if (args.GetCanUndelete()) {
        if (!m_recovery.empty())
            m_recovery.back()->Listen(false);
        // The settings are captured before the lines below clear the source and switch the
        // condition off. The lengths go in as seconds, the unit RestoreDataSource assumes when it
        // rebuilds them.
        m_recovery.push_back(std::make_unique<ZRecoverableConditionDataSourceListener>(
            *this, sourceId, m_behavior, m_threshold.ToDouble(), m_keepPreData, InSeconds(m_preDataLength),
            InSeconds(m_postDataLength)));
        m_recovery.back()->Listen(true);
    }
    FollowSource(QUuid(), false);
    m_dataSource = QUuid();
    m_thresholdUnit = 0;
    OnDataSourceChanged();
    // Comes last, so listeners to the change it raises already find the source gone. It raises
    // nothing if the condition was inactive before.
    SetActive(false);
}

void ZCondition::RestoreDataSource(const QUuid& sourceId, int behavior, double threshold, bool keepPreData,
                                   double preDataLength, double postDataLength)
{
    ZData::IDataSource* source = ConditionSourceAccess::FindSource(sourceId);
    if (!source)
        source = ConditionSourceAccess::FindDeletedSource(sourceId);
    // The listener that called is on the stack: it is kept until the next
    // restore or the end of the condition.
    if (!m_recovery.empty()) {
        // Moving the listener out first means pop_back removes an empty pointer and destroys
        // nothing. The assignment does destroy the listener retired by the restore before this
        // one.
        m_retiredListener = std::move(m_recovery.back());
        m_recovery.pop_back();
        m_retiredListener->Listen(false);
        // The next older deletion takes its turn. If source A was deleted and then B, B's listener
        // is on top; once B is restored, A's begins to listen.
        if (!m_recovery.empty())
            m_recovery.back()->Listen(true);
    }
    // Leaves the settings alone when the source is found neither among the present nor the deleted
    // ones. The listener has been used up by then all the same.
    if (!source)
        return;
    FollowSource(QUuid(), false);
    m_dataSource = sourceId;
    m_thresholdUnit = ConditionSourceAccess::DefaultUnit(*source);
    // The members are written directly, not through the setters, so listeners get a single
    // ConditionChanged at the end, when the settings belong together again.
    m_active = true;
    m_behavior = behavior;
    m_threshold = ZPhysicalQuantity(threshold, 0);
    m_keepPreData = keepPreData;
    m_preDataLength = ZDuration(preDataLength, ExperimentControls::SecondsUnit);
    m_postDataLength = ZDuration(postDataLength, ExperimentControls::SecondsUnit);
    FollowSource(sourceId, true);
    OnDataSourceChanged();
    RaiseChanged();
}

// ---- trigger bundles ----

Zuzer::IMeasurement* ZCondition::ChannelOf(IBundleDetail* bundle, int input)
{
    return bundle ? ConditionSourceAccess::HardwareChannel(bundle->GetInputDataSource(input)) : nullptr;
}

bool ZCondition::IsUsableTriggerBundle(IBundleDetail* bundle, int input)
{
    // A hardware channel on the asked input is enough; failing that, the source on input 1 must be
    // of the calculation type. A null bundle gives false, which is why SetMainBundle can use its
    // bundle after this check without testing for null.
    if (ChannelOf(bundle, input))
        return true;
    if (!bundle)
        return false;
    ZData::IDataSource* source = bundle->GetInputDataSource(1);
    return source && ConditionSourceAccess::SourceType(*source) == CalculationType;
}

void ZCondition::FollowBundle(IBundleDetail* bundle, bool follow)
{
    // Lets callers pass m_mainBundle without asking whether one is set.
    if (!bundle)
        return;
    if (follow)
        bundle->Deleted.AddHandler(MakeDelegate(this, &ZCondition::OnBundleDeleted));
    else
        bundle->Deleted.RemoveHandler(MakeDelegate(this, &ZCondition::OnBundleDeleted));
}

int ZCondition::SetMainBundle(IBundleDetail* bundle, int input)
{
    if (bundle == m_mainBundle && input == m_mainInput)
        return Error::Ignored;
    if (!IsUsableTriggerBundle(bundle, input))
        return Error::Ignored;
    // Removing before adding keeps it to one subscription when the same bundle is set again with a
    // different input.
    FollowBundle(m_mainBundle, false);
    m_mainBundle = bundle;
    m_mainInput = input;
    FollowBundle(bundle, true);
    bundle->SetBurstMode(m_frameMode);
    // The derived channel list and flag are brought up to date before the event, so a listener
    // that reads them gets values for the new bundle.
    RebuildChannels();
    RecomputeReadsCalculatedData();
    RaiseChanged();
    return Error::Ok;
}

int ZCondition::AddTriggerBundle(IBundleDetail* bundle)
{
    // A bundle already in the list is refused, which keeps one entry and one list subscription for
    // each. The main bundle is not compared, so it may be added here too.
    if (!bundle ||
        std::find(m_furtherBundles.begin(), m_furtherBundles.end(), bundle) != m_furtherBundles.end() ||
        !IsUsableTriggerBundle(bundle, 1))
        return Error::Ignored;
    m_furtherBundles.push_back(bundle);
    FollowBundle(bundle, true);
    bundle->SetBurstMode(m_frameMode);
    RecomputeReadsCalculatedData();
    RebuildChannels();
    RaiseChanged();
    return Error::Ok;
}

int ZCondition::RemoveTriggerBundle(IBundleDetail* bundle)
{
    auto it = std::find(m_furtherBundles.begin(), m_furtherBundles.end(), bundle);
    // The main bundle is not searched for, so asking to remove it is ignored unless it was also
    // added as a further one.
    if (!bundle || it == m_furtherBundles.end())
        return Error::Ignored;
    m_furtherBundles.erase(it);
    FollowBundle(bundle, false);
    RebuildChannels();
    RecomputeReadsCalculatedData();
    RaiseChanged();
    return Error::Ok;
}

QList<IBundleDetail*> ZCondition::GetTriggerBundles() const
{
    // The main bundle comes first, followed by the further ones in the order they were added.
    QList<IBundleDetail*> bundles;
    if (m_mainBundle)
        bundles.append(m_mainBundle);
    for (IBundleDetail* bundle : m_furtherBundles)
        bundles.append(bundle);
    return bundles;
}

int ZCondition::GetMainBundle(IBundleDetail*& bundle, int& input) const
{
    bundle = m_mainBundle;
    input = m_mainInput;
    return Error::Ok;
}

void ZCondition::OnBundleDeleted(IBundleDetail& bundle)
{
    // The bundle is compared by address and nothing is called on it, since it is going away. Both
    // places are checked because one bundle can be the main one and a further one at once.
    if (&bundle == m_mainBundle)
        m_mainBundle = nullptr;
    m_furtherBundles.erase(std::remove(m_furtherBundles.begin(), m_furtherBundles.end(), &bundle),
                           m_furtherBundles.end());
}

void ZCondition::RebuildChannels()
{
    m_channels.clear();
    const auto add = [this](Zuzer::IMeasurement* channel) {
        // Null stands for an input without a hardware channel and is skipped. A channel reached
        // through several inputs is listed once, at its first place: if the main input is 0, both
        // calls below find the same channel and the second adds nothing.
        if (channel && std::find(m_channels.begin(), m_channels.end(), channel) == m_channels.end())
            m_channels.push_back(channel);
    };
    if (m_mainBundle) {
        add(ChannelOf(m_mainBundle, m_mainInput));
        add(ChannelOf(m_mainBundle, 0));
    }
    for (IBundleDetail* bundle : m_furtherBundles)
        add(ChannelOf(bundle, 1));
}

void ZCondition::RecomputeReadsCalculatedData()
{
    const auto calculated = [](IBundleDetail* bundle, int input) {
        ZData::IDataSource* source = bundle ? bundle->GetInputDataSource(input) : nullptr;
        return source && ConditionSourceAccess::SourceType(*source) == CalculationType;
    };
    // Worked out afresh from the bundles, not adjusted step by step, so removing the last bundle
    // with calculated data turns the flag off. Without bundles it is false.
    bool reads = calculated(m_mainBundle, 0) || calculated(m_mainBundle, m_mainInput);
    for (IBundleDetail* bundle : m_furtherBundles)
        reads = reads || calculated(bundle, m_mainInput);
    m_readsCalculatedData = reads;
}

// ---- copying ----

void ZCondition::CopyFrom(const ZCondition& other)
{
    if (&other == this)
        return;
    m_preDataLength = other.m_preDataLength;
    m_postDataLength = other.m_postDataLength;
    m_active = other.m_active;
    m_oneShot = other.m_oneShot;
    m_threshold = other.m_threshold;
    m_frameMode = other.m_frameMode;
    m_offset = other.m_offset;
    m_behavior = other.m_behavior;
    m_dataSource = other.m_dataSource;
    m_thresholdUnit = other.m_thresholdUnit;
    m_samplingRate = other.m_samplingRate;
    m_keepPreData = other.m_keepPreData;

    // The old bundle must be let go before its pointer is overwritten, or its Deleted event would
    // keep a handler that this condition can no longer remove. The further bundles below follow
    // the same order.
    FollowBundle(m_mainBundle, false);
    m_mainBundle = other.m_mainBundle;
    m_mainInput = other.m_mainInput;
    FollowBundle(m_mainBundle, true);
    // m_frameMode was copied above, so the bundle is given the other condition's mode, not the one
    // held here before.
    if (m_mainBundle)
        m_mainBundle->SetBurstMode(m_frameMode);
    for (IBundleDetail* bundle : m_furtherBundles)
        FollowBundle(bundle, false);
    m_furtherBundles = other.m_furtherBundles;
    for (IBundleDetail* bundle : m_furtherBundles)
        FollowBundle(bundle, true);
    m_readsCalculatedData = other.m_readsCalculatedData;
}
