/*
 * Stores a bundle's modes and inputs as XML and brings them back. Saving reads the state straight
 * from the bundle and its inputs. Loading sets the modes first, then for each input its source,
 * tracking, number format, accuracy and adapters, in that order, largely through the same setters
 * that live changes use. A bundle mode that is missing or out of range keeps its present value.
 * LoadBundle aligns once after the last input; LoadInput shares the element code but neither marks
 * the bundle as loading nor aligns it.
 */
#include "DataBundles/ZBundlePersistence.h"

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

using ZData::DataError;

namespace {

// These names are the stored format, so a changed spelling would make the loader miss what
// documents already hold. kAllInputLocked and kTrackLatest are read but not written here; where
// one is present, it takes precedence over the matching tracking mode attribute.
const QString kAlignmentMode = QStringLiteral("BundleAlignmentMode");
const QString kGenericTokenMode = QStringLiteral("BundleGenericTokenMode");
const QString kBurstMode = QStringLiteral("BundleBurstMode");
const QString kAllInputTrackingMode = QStringLiteral("AllInputTrackingMode");
const QString kAllInputLocked = QStringLiteral("BundleAllInputLocked");
const QString kInputElement = QStringLiteral("BundleInput");
const QString kIndex = QStringLiteral("BundleIndex");
const QString kMeasId = QStringLiteral("BundleMeasID");
const QString kDataSetId = QStringLiteral("BundleDataSetID");
const QString kTrackingMode = QStringLiteral("InputDataSetTrackingMode");
const QString kTrackLatest = QStringLiteral("InputTrackLatestDataSet");
const QString kUsingDefaultFormat = QStringLiteral("InputUsingDefaultNumberFormat");
const QString kFormatter = QStringLiteral("InputNumberFormatter");
const QString kAccuracyType = QStringLiteral("AccuracyType");
const QString kMinAccuracy = QStringLiteral("MinAccuracy");
const QString kMaxAccuracy = QStringLiteral("MaxAccuracy");
const QString kMinErrorDataSetId = QStringLiteral("MinErrorDataSetID");
const QString kMaxErrorDataSetId = QStringLiteral("MaxErrorDataSetID");
const QString kUsingGlobalDefault = QStringLiteral("UsingGlobalDefaultAccuracy");
const QString kAdapterElement = QStringLiteral("DataAdapter");
const QString kAdapterType = QStringLiteral("DataAdapterType");

// An int attribute within [low, high]; anything else leaves the value as it was.
void ReadBounded(const QDomElement& element, const QString& name, int low, int high, int& value)
{
    qint32 read = 0;
    if (ReadIntAttribute(element, name, read) && read >= low && read <= high)
        value = read;
}

// An absent or malformed attribute gives the null id, which FindSource answers with no source.
QUuid ReadId(const QDomElement& element, const QString& name)
{
    return QUuid(element.attribute(name));
}

// The EUID a document names an input's source by: the repository's token of
// the independent kind for an independent column, else the source's own.
QUuid SavedSourceId(ZData::IDataSource* source)
{
    if (!source)
        return QUuid();
    if (!ZDataBundle::IsIndependentColumn(source->GetDataSourceType()))
        return source->GetEUID();
    auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source);
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!independent || !repository)
        return source->GetEUID();
    const int kind = independent->GetIndependentKind();
    // A kind outside 1..4 is saved as the null id, so on loading the input finds no source under
    // it.
    return kind >= 1 && kind <= 4 ? repository->MakeDataToken(kind).GetEUID() : QUuid();
}

ZData::IDataSource* FindSource(const QUuid& euid)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    return repository && !euid.isNull() ? repository->FindDataSource(euid) : nullptr;
}

} // namespace

ZBundlePersistence::ZBundlePersistence(ZDataBundle& bundle) : m_bundle(bundle) {}

void ZBundlePersistence::SaveBundle(QDomElement& element)
{
    WriteIntAttribute(element, kAlignmentMode, m_bundle.m_alignmentMode);
    WriteIntAttribute(element, kGenericTokenMode, m_bundle.m_genericTokenMode);
    WriteIntAttribute(element, kBurstMode, m_bundle.m_burstMode);
    WriteIntAttribute(element, kAllInputTrackingMode, m_bundle.m_allInputTrackingMode);
    // Inputs are matched by their stored index on loading, not by their order. A null entry leaves
    // an element without attributes, which LoadBundle passes over because its index cannot be
    // read.
    for (const auto& input : m_bundle.m_inputs) {
        QDomElement child = element.ownerDocument().createElement(kInputElement);
        WriteInputElement(input.get(), child);
        element.appendChild(child);
    }
}

void ZBundlePersistence::LoadBundle(const QDomElement& element)
{
    // Set while modes and inputs change piece by piece, and cleared again before the single
    // alignment at the end.
    m_bundle.m_loading = true;
    // A missing or unusable mode keeps the constructor's: a bundle read as
    // alignment mode 0 would never align.
    int alignment = int(m_bundle.m_alignmentMode);
    ReadBounded(element, kAlignmentMode, 0, 3, alignment);
    // ReadBounded takes an int reference, which cannot bind to the unsigned member, so the value
    // goes through a local.
    m_bundle.m_alignmentMode = uint32_t(alignment);
    ReadBounded(element, kGenericTokenMode, 0, 7, m_bundle.m_genericTokenMode);
    int burst = m_bundle.m_burstMode;
    ReadBounded(element, kBurstMode, 0, 2, burst);
    // Burst mode is applied through its setter, unlike the modes assigned directly, and the setter
    // is called even when the attribute is missing, then with the present value.
    m_bundle.SetBurstMode(burst);
    bool locked = false;
    // The flag knows just two states: true becomes FollowLatest and false StayOnDataSet. The
    // tracking mode with its range 0..3 is read only when the flag is absent.
    if (ReadBoolAttribute(element, kAllInputLocked, locked))
        m_bundle.m_allInputTrackingMode = locked ? ZDataInput::FollowLatest : ZDataInput::StayOnDataSet;
    else
        ReadBounded(element, kAllInputTrackingMode, 0, 3, m_bundle.m_allInputTrackingMode);
    for (QDomElement child = element.firstChildElement(kInputElement); !child.isNull();
         child = child.nextSiblingElement(kInputElement)) {
        bool ok = false;
        // A missing, negative or non-numeric index fails the conversion. An index past the end is
        // skipped too: with two inputs, an element for index 2 is ignored and no input is added
        // for it.
        const uint index = child.attribute(kIndex).toUInt(&ok, 10);
        if (ok && index < uint(m_bundle.GetInputCount()))
            ReadInputElement(m_bundle.m_inputs[index].get(), child);
        // Reading an input can set off a teardown of the bundle, after which the remaining
        // elements must not be applied.
        if (m_bundle.m_tornDown)
            break;
    }
    m_bundle.m_loading = false;
    // A loaded bundle is aligned before the event loop turns again.
    m_bundle.ResetAlignment(9, 0, false);
    m_bundle.FlushAlignment();
}

void ZBundlePersistence::SaveInput(int index, QDomElement& element)
{
    if (ZDataInput* input = m_bundle.GetDataInput(index))
        WriteInputElement(input, element);
}

void ZBundlePersistence::LoadInput(int index, const QDomElement& element)
{
    if (ZDataInput* input = m_bundle.GetDataInput(index))
        ReadInputElement(input, element);
}

void ZBundlePersistence::WriteInputElement(ZDataInput* input, QDomElement& element)
{
    if (!input)
        return;
    WriteIntAttribute(element, kIndex, input->GetInputIndex());
    element.setAttribute(kMeasId, SavedSourceId(input->GetDataSource()).toString());
    // Without a data set the null id is written, so the attribute is there in either case.
    element.setAttribute(kDataSetId,
                         (input->GetDataSet() ? input->GetDataSet()->GetDataSetID() : QUuid()).toString());
    WriteIntAttribute(element, kTrackingMode, input->GetTrackingMode());
    WriteBoolAttribute(element, kUsingDefaultFormat, input->IsUsingDefaultNumberFormat());
    SaveNumberFormatter(element, kFormatter, input->GetNumberFormatter());
    const int type = input->GetAccuracyType();
    WriteIntAttribute(element, kAccuracyType, type);
    // The type decides what the two accuracy attributes hold: ids of error columns for type 3,
    // plain numbers otherwise. A reader therefore has to know the type first. Slot 1 is the
    // minimum and slot 0 the maximum, here and in ReadInputElement.
    if (type == 3) {
        element.setAttribute(kMinAccuracy, input->GetErrorToken(1).GetEUID().toString());
        element.setAttribute(kMaxAccuracy, input->GetErrorToken(0).GetEUID().toString());
        element.setAttribute(kMinErrorDataSetId, input->GetErrorToken(1).GetDataSetID().toString());
        element.setAttribute(kMaxErrorDataSetId, input->GetErrorToken(0).GetDataSetID().toString());
    } else {
        WriteDoubleAttribute(element, kMinAccuracy, input->GetAccuracy(1));
        WriteDoubleAttribute(element, kMaxAccuracy, input->GetAccuracy(0));
    }
    WriteBoolAttribute(element, kUsingGlobalDefault, input->IsUsingGlobalDefaultAccuracy());
    // Follows the chain from the input upstream, so the adapter nearest the input is saved first.
    for (ZDataAdapter* adapter = input->GetUpstreamAdapter(); adapter;
         adapter = adapter->GetUpstreamAdapter()) {
        const int adapterType = adapter->GetAdapterType();
        // Adapters with these two codes are left out, but the walk goes on to those further
        // upstream.
        if (adapterType == 1000 || adapterType == 1001)
            continue;
        QDomElement child = element.ownerDocument().createElement(kAdapterElement);
        WriteIntAttribute(child, kAdapterType, adapterType);
        adapter->Save(child);
        element.appendChild(child);
    }
}

void ZBundlePersistence::ReadInputElement(ZDataInput* input, const QDomElement& element)
{
    if (!input)
        return;
    // Taken before SetInputSource, so that the check after it can compare the slot with the old
    // pointer without touching an input that may be gone.
    const int index = input->GetInputIndex();
    // An id that finds no source still goes through, as a null source together with the saved data
    // set id.
    m_bundle.SetInputSource(index, FindSource(ReadId(element, kMeasId)), ReadId(element, kDataSetId), true,
                            false, false, false);
    // Changing the source can tear the bundle down or put another input in this slot. In either
    // case the pointer is stale, and the rest of the element is dropped.
    if (m_bundle.m_tornDown || m_bundle.GetDataInput(index) != input)
        return;

    bool latest = false;
    if (ReadBoolAttribute(element, kTrackLatest, latest)) {
        input->SetTrackingMode(latest ? ZDataInput::FollowLatest : ZDataInput::StayOnDataSet);
    } else {
        // Starts from the present mode, so a missing or out-of-range attribute sets that mode
        // again.
        int mode = input->GetTrackingMode();
        ReadBounded(element, kTrackingMode, 0, 3, mode);
        input->SetTrackingMode(mode);
    }

    bool usingDefault = false;
    // Without the attribute the flag stays false and the formatter branch runs, which starts from
    // a copy of the input's present formatter.
    ReadBoolAttribute(element, kUsingDefaultFormat, usingDefault);
    if (usingDefault) {
        input->ResetNumberFormatter();
    } else {
        ZNumberFormatter formatter = input->GetNumberFormatter();
        LoadNumberFormatter(element, kFormatter, formatter);
        input->SetNumberFormatter(formatter, false);
    }

    // The minimum stands for the whole accuracy group: without it, the type and both limits stay
    // as they are.
    if (element.hasAttribute(kMinAccuracy)) {
        // Starts at 0 instead of the present type, so a stored type of 7, being outside 0..3, is
        // applied as 0.
        int type = 0;
        ReadBounded(element, kAccuracyType, 0, 3, type);
        input->SetAccuracyType(type);
        // The input is asked for its type instead of trusting the local, so the branch follows
        // what the setter really left in place.
        if (input->GetAccuracyType() == 3) {
            // The minimum's data set attribute decides for both tokens; without it, both get a
            // null data set id.
            const bool withDataSets = element.hasAttribute(kMinErrorDataSetId);
            const QUuid maxId = ReadId(element, kMaxAccuracy);
            const QUuid minId = ReadId(element, kMinAccuracy);
            const ZDataToken maxToken(maxId, withDataSets ? ReadId(element, kMaxErrorDataSetId) : QUuid(), 0,
                                      -1);
            const ZDataToken minToken(minId, withDataSets ? ReadId(element, kMinErrorDataSetId) : QUuid(), 0,
                                      -1);
            input->SetErrorToken(maxToken, 0, FindSource(maxId));
            input->SetErrorToken(minToken, 1, FindSource(minId));
        } else {
            double minimum = 0.0;
            double maximum = 0.0;
            // Each limit is set only if its number can be read, so one bad value does not disturb
            // the other side.
            if (ReadDoubleAttribute(element, kMinAccuracy, minimum))
                input->SetAccuracy(1, minimum);
            if (ReadDoubleAttribute(element, kMaxAccuracy, maximum))
                input->SetAccuracy(0, maximum);
        }
    }
    bool usingGlobal = false;
    // Applied after the accuracy setters, so the saved flag has the last word whatever they did to
    // it.
    if (ReadBoolAttribute(element, kUsingGlobalDefault, usingGlobal))
        input->SetUsingGlobalDefaultAccuracy(usingGlobal);

    // Adapters are handled in document order. An element without a readable type, or with a type
    // that none of the branches below knows, is passed over and the rest still load.
    for (QDomElement child = element.firstChildElement(kAdapterElement); !child.isNull();
         child = child.nextSiblingElement(kAdapterElement)) {
        qint32 type = 0;
        if (!ReadIntAttribute(child, kAdapterType, type))
            continue;
        if (type == ZUnitConverterAdapter::AdapterType) {
            // The scratch converter only reads the unit out of the element and never joins the
            // chain. The class-qualified call then sets the unit with ZDataBundle's own version,
            // even for a derived bundle.
            ZUnitConverterAdapter scratch;
            scratch.Load(child);
            m_bundle.ZDataBundle::SetInputUnit(index, scratch.GetConverterUnit());
        } else if (type == ZQuickCalcAdapter::AdapterType) {
            // A quick calculation comes back as saved; smoothing and previews
            // come back through their owners and the collection.
            if (ZDataAdapter* existing = input->GetUpstreamAdapter()
                                             ? input->GetUpstreamAdapter()->FindAdapterOfType(type, true)
                                             : nullptr) {
                // This adapter is already part of the chain, so its contents change only under the
                // write lock. A new one is loaded before it joins the chain, outside this lock.
                QWriteLocker chain(&m_bundle.m_chainLock);
                existing->Load(child);
            } else {
                auto quick = std::make_unique<ZQuickCalcAdapter>();
                quick->Load(child);
                // Ownership passes to the bundle with the move, so quick must not be used after
                // this call.
                m_bundle.AddInputAdapter(index, std::move(quick));
            }
        } else if (type == ZAdapterOffset::OffsetType || type == ZAdapterOffset::SnapshotZeroOffsetType) {
            // The adapter keeps the code it was saved with, so that a reloaded
            // zero offset is recognised and never added a second time.
            ZDataAdapter* existing = input->GetUpstreamAdapter()
                                         ? input->GetUpstreamAdapter()->FindAdapterOfType(type, true)
                                         : nullptr;
            if (existing) {
                QWriteLocker chain(&m_bundle.m_chainLock);
                existing->Load(child);
            } else {
                // The 0.0 only fills the constructor's argument until Load has read the element.
                auto* offset = new ZAdapterOffset(type, 0.0);
                offset->Load(child);
                // Set after Load, so that the default rank holds whatever the element contained.
                offset->SetRank(ZAdapterOffset::DefaultRank);
                input->AddUpstreamAdapter(offset);
                // An adapter that was linked in has a neighbour downstream. Without one it was not
                // taken, still belongs to this function and would leak if it were not deleted
                // here.
                if (!offset->GetDownstreamAdapter())
                    delete offset;
            }
        }
    }
}
