/*
 * Turns what the data store reports about a column into changes of the bundle's inputs. Each
 * handler finds the input's index, leaves a recovery listener where the change can be undone, then
 * rebinds through SetInputSource or updates the unit converter, and tells the bundle's own
 * subscribers. The order of snapshot, event and rebind matters: a snapshot has to be taken while
 * the input still shows its old state. A torn-down bundle raises no events, though its inputs
 * still let go of deleted data.
 */
#include "DataBundles/ZBundleSourceEvents.h"

#include "DataBundles/ZDataBundle.h"

#include "Analysis/ZInterpolationController.h"
#include "DataAdapters/ZAdapterOffset.h"
#include "DataAdapters/ZQuickCalcAdapter.h"
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZErrorOptionsChangedEventArgs.h"
#include "DataBundles/ZInputAdapterChangedEventArgs.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceReplacedEventArgs.h"
#include "DataBundles/ZInputDataSourceTypeChangingEventArgs.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataBundles/ZRecoverableDataListener.h"
#include "DataBundles/ZUpdateAlignedDataAttributeTaskArgs.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataBundleOwner.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Contracts/ZDataSetAddedEventArgs.h"
#include "DataStore/Contracts/ZUnitChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Selections/ZSelection.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include <QDomDocument>
#include <QDomElement>
#include <algorithm>

namespace {

// The data groups whose new data sets a bundle follows: a run, and a
// calibration when the bundle follows the special data sets.
constexpr int kNewRunGroup = 1;
constexpr int kCalibrationGroup = 0x600;

} // namespace

ZBundleSourceEvents::ZBundleSourceEvents(ZDataBundle& bundle) : m_bundle(bundle) {}

void ZBundleSourceEvents::OnDataSetAdded(ZDataInput& input, ZData::ZDataSetAddedEventArgs& args)
{
    if (m_bundle.m_tornDown)
        return;
    // The two follow flags are not combined: with m_followSpecialDataSets set, only the
    // calibration group counts and a new run of group 1 is passed over. Otherwise m_followNewRuns
    // takes group 1 for every input, but groups 2 and 3 only for an input without a data set
    // source.
    const int group = args.GetDataGroup();
    bool follow = false;
    if (m_bundle.m_followSpecialDataSets)
        follow = group == kCalibrationGroup;
    else if (m_bundle.m_followNewRuns)
        follow = group == kNewRunGroup || ((group == 2 || group == 3) && !input.HasDataSetSource());
    if (!follow)
        return;
    const int index = m_bundle.IndexOf(input);
    const int mode = input.GetTrackingMode();
    // Taken before the rebind, to be compared with what the input holds afterwards.
    ZData::IDataInfo* before = input.GetDataSet();
    if (mode == ZDataInput::FollowNewDataSets || mode == ZDataInput::FollowLatest) {
        m_bundle.SetInputSource(index, input.GetDataSource(), args.GetDataSetID(), true, false, false, false);
        // The input is fetched again by its index after the rebind, and the event goes out only
        // when the data set really differs, so a SetInputSource that changed nothing stays silent.
        ZDataInput* now = m_bundle.GetDataInput(index);
        if (now && now->GetDataSet() != before) {
            ZData::ZInputDataSetChangedEventArgs followed(index, args.GetDataSetID(),
                                                          ZDataBundle::ReadOf(now->GetDataSet()),
                                                          ZDataBundle::ReadOf(before));
            m_bundle.RaiseInputDataSetFollowed(followed);
        }
    } else if (!input.GetRememberedDataSetId().isNull() &&
               input.GetRememberedDataSetId() == args.GetDataSetID()) {
        // In the other tracking modes an input takes the new data set only when it is the one it
        // remembers. The null test comes first, so an input that remembers nothing cannot match a
        // null id. No followed event is raised on this path.
        m_bundle.SetInputSource(index, input.GetDataSource(), input.GetRememberedDataSetId(), true, false,
                                false, false);
    }
}

void ZBundleSourceEvents::OnDataSetDeleted(ZDataInput& input, ZData::ZDataSetDeletedEventArgs& args)
{
    // A retired bundle waiting for its deletion still lets go of the data
    // set: the input must not keep pointing at it.
    if (m_bundle.m_tornDown) {
        input.DetachSourceAdapter();
        return;
    }
    // Kept for the lookup after the raise, when the input may no longer be in its place.
    const int index = m_bundle.IndexOf(input);
    // A deletion that can be undone leaves a listener with the input as it
    // was, to bring it back.
    if (args.GetCanUndelete() && input.GetDataSource()) {
        auto listener = std::make_unique<ZRecoverableDataListener>(&m_bundle, index);
        // The snapshot has to be made here: after the rebind at the end it would describe the
        // input without its deleted data set.
        listener->WatchDataSetDeleted(input.GetDataSource(), args.GetDataSetID(),
                                      m_bundle.m_recovery->SnapshotInput(input));
        m_bundle.m_recovery->AddRecoverableListener(std::move(listener));
    }
    // Built while the input still holds the data set, because ReadOf needs it. Subscribers
    // therefore hear of the deletion before the input is unbound.
    ZData::ZInputDataSetDeletedEventArgs deleted(
        index, args.GetDataSetID(), ZDataBundle::ReadOf(input.GetDataSet()), args.GetCanUndelete());
    // A handler may delete the bundle, and its m_alive member with it. The local copy of the
    // shared pointer keeps the flag readable, and it is tested first because m_tornDown can only
    // be read through a living bundle.
    const std::shared_ptr<bool> alive = m_bundle.m_alive;
    m_bundle.RaiseInputDataSetDeleted(deleted);
    if (!*alive || m_bundle.m_tornDown)
        return;
    ZDataInput* now = m_bundle.GetDataInput(index);
    // A handler may have put another input at this index or removed it. Only addresses are
    // compared, so the old reference is not read before it is known to be current.
    if (!now || now != &input)
        return;
    // A null id unbinds the data set but keeps the source. Under FollowLatest the measurement's
    // current data set takes over, unless it is still the one being deleted: with D1 deleted, a
    // current D2 is bound, while a current D1 gives the null id.
    QUuid next;
    if (input.GetTrackingMode() == ZDataInput::FollowLatest && input.GetMeasurement()) {
        next = input.GetMeasurement()->GetCurrentDataSetID();
        if (next == args.GetDataSetID())
            next = QUuid();
    }
    m_bundle.SetInputSource(index, input.GetDataSource(), next, true, false, false, false);
}

void ZBundleSourceEvents::OnDataSourceDeleted(ZDataInput& input, ZData::ZDataSourceDeletedEventArgs& args)
{
    const int index = m_bundle.IndexOf(input);
    // Fetched before the unbinding, since the listener and the event both need the source that the
    // input is about to lose.
    ZData::IDataSource* source = input.GetDataSource();
    if (args.GetCanUndelete() && source && !m_bundle.m_tornDown) {
        auto listener = std::make_unique<ZRecoverableDataListener>(&m_bundle, index);
        // An input may have a source without a data set; the listener then gets a null id.
        const QUuid dataSetId = input.GetDataSet() ? input.GetDataSet()->GetDataSetID() : QUuid();
        listener->WatchSourceDeleted(source, dataSetId, m_bundle.m_recovery->SnapshotInput(input));
        m_bundle.m_recovery->AddRecoverableListener(std::move(listener));
    }
    // Done for a torn-down bundle too, which skips only the listener and the event. Here the event
    // follows the unbinding, the reverse of the order used for a deleted data set.
    m_bundle.SetInputSource(index, nullptr, QUuid(), true, false, false, false);
    if (m_bundle.m_tornDown)
        return;
    ZData::ZInputDataSourceDeletedEventArgs deleted(index, source, args.GetCanUndelete());
    m_bundle.RaiseInputDataSourceDeleted(deleted);
}

void ZBundleSourceEvents::OnSourceUnitChanged(ZDataInput& input, ZData::ZUnitChangedEventArgs& args)
{
    if (m_bundle.m_tornDown || !input.GetDataSource())
        return;
    const int index = m_bundle.IndexOf(input);
    ZUnitConverterAdapter* converter = input.GetUnitConverter();
    if (!converter)
        return;
    // Looked up before a new listener is added, so that it can only be one left by an earlier unit
    // change of this input.
    ZRecoverableDataListener* older =
        m_bundle.FindRecoverableListener(ZRecoverableDataListener::UnitChanged, index);
    if (args.GetFlag() != 0) {
        // An undo is the business of the listener that waits for it; an
        // input that saw no change to undo only follows the source's unit.
        if (older)
            return;
    } else {
        // The change leaves a listener with the unit shown before; the
        // input's older one waits below it.
        if (older)
            older->Suspend();
        auto listener = std::make_unique<ZRecoverableDataListener>(&m_bundle, index);
        // The unit is read before the converter gets its new base below, so the listener remembers
        // what was shown until now.
        listener->WatchUnitChanged(input.GetDataSource(), int(converter->GetConverterUnit()));
        m_bundle.m_recovery->AddRecoverableListener(std::move(listener));
    }
    const ZData::UnitType oldBase = converter->GetBaseUnit();
    const ZData::UnitType newBase = input.GetDataSource()->GetBaseUnit();
    // With an unchanged base there is nothing to convert or announce, yet the listener added above
    // stays.
    if (oldBase == newBase)
        return;
    {
        // The write lock covers only the change of the converter and ends with the block. Raised
        // under the lock, the event could block a handler that needs the same lock.
        QWriteLocker chain(&m_bundle.m_chainLock);
        converter->SetBaseUnit(newBase);
    }
    ZData::ZInputUnitChangedEventArgs changed(index, oldBase, newBase);
    m_bundle.RaiseInputSourceUnitChanged(changed);
}
