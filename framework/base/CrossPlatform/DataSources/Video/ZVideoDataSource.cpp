/*
 * Owns the file sets of a video source and steers the hardware's capture so that recordings end up
 * in them. Live file sets sit in a map by id, and those deleted with the undo option wait in a
 * list; additions, deletions and undeletions raise events. A recording starts in
 * BeginVideoRecording, which adds its file set at once or, in mode 4, holds it apart in
 * m_recordingOwned until a trigger or the end of recording adds it. FinishVideoRecording then
 * completes the recording or drops what is still held. m_recording and m_playback only point at
 * file sets and must be cleared when these go.
 */
#include "DataSources/Video/ZVideoDataSource.h"

#include "DataStore/FileSets/ZFileSet.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/StagingFileNames.h"
#include "DataStore/Values/ZDataCodes.h"
#include "HardwareInterfaces/IVideoCapture.h"
#include "HardwareInterfaces/IVideoMeasurement.h"

#include <QDebug>
#include <QDomElement>
#include <algorithm>

const QUuid ZVideoDataSource::LatestFileSetID{QStringLiteral("{7ccc2ef6-49bc-4761-8470-aa7c8aef7a14}")};

namespace {

const QString kFileSetElement = QStringLiteral("FileSet");

} // namespace

ZVideoDataSource::ZVideoDataSource(const QUuid& euid)
{
    SetEUID(euid);
    SetGenericTypeAndUnit(0, 0, true, false, 0);
}

ZVideoDataSource::~ZVideoDataSource()
{
    // The file sets go first, so handlers of their deletion still find the source's members
    // intact.
    ClearFileSets();
    AnnounceDestruction();
}

void ZVideoDataSource::Register()
{
    ZDataSourceFactory::Register(SourceType, [](const ZDataSourceFactory::Args& args) {
        return std::unique_ptr<ZData::IDataSource>(std::make_unique<ZVideoDataSource>(args.euid));
    });
}

void ZVideoDataSource::SetMeasurementName(const QString& name)
{
    // The old name is read before the base class replaces it, because the event carries both.
    const QString old = GetMeasurementName();
    if (name == old)
        return;
    ZDataSource::SetMeasurementName(name);
    if (MeasurementNameChanged.GetHandlerCount() > 0) {
        ZData::ZNameChangedEventArgs args(old, name, 4);
        MeasurementNameChanged.Raise(*this, args);
    }
}

// ---- the hardware's stream ----

bool ZVideoDataSource::AttachVideoMeasurement(Zuzer::IVideoMeasurement* measurement)
{
    // The first measurement stays: a later one is refused until then unchanged names and pointer
    // remain as they are.
    if (!measurement || m_measurement)
        return false;
    m_measurement = measurement;
    // The qualified calls bypass this class's SetMeasurementName, so attaching does not raise
    // MeasurementNameChanged.
    ZDataSource::SetMeasurementName(measurement->GetName());
    ZDataSource::SetLongName(measurement->GetName());
    return true;
}

Zuzer::IVideoCapture* ZVideoDataSource::GetVideoCapture() const
{
    // The cast gives null both when nothing is attached and when the measurement offers no
    // capture, so callers need just one test.
    return dynamic_cast<Zuzer::IVideoCapture*>(m_measurement);
}

bool ZVideoDataSource::IsVideoCaptureReady() const
{
    Zuzer::IVideoCapture* capture = GetVideoCapture();
    return capture && capture->IsCaptureReady();
}

QUuid ZVideoDataSource::GetVideoSensorId() const
{
    return m_measurement ? m_measurement->GetEUID() : QUuid();
}

QString ZVideoDataSource::GetVideoSensorDescription() const
{
    if (Zuzer::IVideoCapture* capture = GetVideoCapture())
        return capture->GetCaptureName();
    return m_measurement ? m_measurement->GetName() : QString();
}

// ---- file sets ----

void ZVideoDataSource::CreateFileSet(const QUuid& id, int32_t runNumber)
{
    // A negative run number becomes 0; cast directly, -1 would turn into 4294967295.
    AddFileSet(std::make_unique<ZFileSet>(id, uint32_t(std::max(runNumber, 0)), RunGroup, false, this));
}

bool ZVideoDataSource::AddFileSet(std::unique_ptr<ZFileSet> fileSet)
{
    if (!fileSet)
        return false;
    const QUuid id = fileSet->GetDataSetID();
    if (id.isNull() || m_fileSets.count(id)) {
        qWarning() << "ZVideoDataSource: ignoring a file set whose id is null or taken:" << id;
        return false;
    }
    // The pointer is taken before ownership moves into the map. The event follows the insertion,
    // so a handler can already look the file set up by its id.
    ZFileSet* added = fileSet.get();
    m_fileSets.emplace(id, std::move(fileSet));
    if (FileSetAdded.GetHandlerCount() > 0) {
        ZFileSetEventArgs args(id, added->GetDataGroup(), int32_t(added->GetDataGroupNumber()), added);
        FileSetAdded.Raise(*this, args);
    }
    return true;
}

void ZVideoDataSource::AnnounceDeletion(const QUuid& id, std::unique_ptr<ZFileSet> fileSet, bool undoable)
{
    // Callers have already taken the file set out of its container. With undo it moves to the
    // deleted list; otherwise the parameter keeps it alive until the event is over. The raw
    // pointer is valid for the event either way.
    ZFileSet* raw = fileSet.get();
    if (undoable)
        m_deletedFileSets.push_back(std::move(fileSet));
    if (FileSetDeleted.GetHandlerCount() > 0) {
        ZFileSetEventArgs args(id, raw->GetDataGroup(), int32_t(raw->GetDataGroupNumber()), raw, undoable);
        FileSetDeleted.Raise(*this, args);
    }
    // A final deletion destroys the file set here, with its file.
}

void ZVideoDataSource::DeleteFileSet(const QUuid& requested, bool undoable)
{
    const QUuid id = ResolveId(requested);
    auto found = m_fileSets.find(id);
    if (found != m_fileSets.end()) {
        // Taken out of the map before the event, so that handlers no longer find it. The recording
        // and playback pointers are cleared as well, or they would dangle after a final deletion.
        std::unique_ptr<ZFileSet> fileSet = std::move(found->second);
        m_fileSets.erase(found);
        if (fileSet.get() == m_recording)
            m_recording = nullptr;
        if (fileSet.get() == m_playback)
            m_playback = nullptr;
        AnnounceDeletion(id, std::move(fileSet), undoable);
        return;
    }
    // The id is not live here. A deletion with undo has nothing left to do, while a final one also
    // destroys a file set waiting in the deleted list.
    if (undoable)
        return;
    if (std::unique_ptr<ZFileSet> parked = TakeDeletedFileSet(id))
        AnnounceDeletion(id, std::move(parked), false);
}

std::unique_ptr<ZFileSet> ZVideoDataSource::TakeDeletedFileSet(const QUuid& id)
{
    // Searched from the back, since an id can be deleted, added again and deleted again; the
    // latest deletion is the one returned.
    for (auto it = m_deletedFileSets.rbegin(); it != m_deletedFileSets.rend(); ++it) {
        if ((*it)->GetDataSetID() != id)
            continue;
        std::unique_ptr<ZFileSet> taken = std::move(*it);
        // The base of a reverse iterator lies one past its element, hence the step. With three
        // entries and the match at index 2, it.base() is the end and std::next(it).base() is index
        // 2.
        m_deletedFileSets.erase(std::next(it).base());
        return taken;
    }
    return nullptr;
}

void ZVideoDataSource::UndeleteFileSet(const QUuid& requested)
{
    const QUuid id = ResolveId(requested);
    std::unique_ptr<ZFileSet> fileSet = TakeDeletedFileSet(id);
    if (!fileSet)
        return;
    ZFileSet* raw = fileSet.get();
    // The id may have been taken again since the deletion. The check comes before the move because
    // a failed emplace may still consume the pointer; the file set then returns to the deleted
    // list.
    if (!m_fileSets.count(id))
        m_fileSets.emplace(id, std::move(fileSet));
    else
        m_deletedFileSets.push_back(std::move(fileSet));
    if (FileSetUndeleted.GetHandlerCount() > 0) {
        ZFileSetEventArgs args(id, raw->GetDataGroup(), int32_t(raw->GetDataGroupNumber()), raw);
        FileSetUndeleted.Raise(*this, args);
    }
}

bool ZVideoDataSource::GetFileSetFileName(const QUuid& id, QString& path) const
{
    ZFileSet* fileSet = GetFileSet(id);
    if (!fileSet)
        return false;
    path = fileSet->GetFileName();
    return true;
}

ZFileSet* ZVideoDataSource::FindFileSet(int32_t dataGroup, int32_t runNumber) const
{
    for (const auto& entry : m_fileSets) {
        if (entry.second->GetDataGroup() == dataGroup &&
            int32_t(entry.second->GetDataGroupNumber()) == runNumber)
            return entry.second.get();
    }
    return nullptr;
}

ZFileSet* ZVideoDataSource::GetFileSet(const QUuid& requested) const
{
    const QUuid id = ResolveId(requested);
    if (id.isNull())
        return nullptr;
    auto found = m_fileSets.find(id);
    return found == m_fileSets.end() ? nullptr : found->second.get();
}

void ZVideoDataSource::GetFileSets(QList<ZFileSet*>& fileSets) const
{
    fileSets.clear();
    // Keyed by run number, the map both sorts and leaves one file set per number: runs 3, 1, 2
    // come out as 1, 2, 3.
    QMap<uint32_t, ZFileSet*> byRun;
    for (const auto& entry : m_fileSets)
        byRun.insert(entry.second->GetDataGroupNumber(), entry.second.get());
    fileSets = byRun.values();
}

void ZVideoDataSource::GetFileSetIDs(QList<QUuid>& ids, int32_t flags) const
{
    ids.clear();
    std::vector<const ZFileSet*> selected;
    for (const auto& entry : m_fileSets) {
        // Flag 0x01 selects the ordinary file sets and 0x08 the one under the reserved id, so both
        // together select everything.
        const bool reserved = entry.first == ZData::ReservedDataSetID;
        if ((!reserved && (flags & 0x01)) || (reserved && (flags & 0x08)))
            selected.push_back(entry.second.get());
    }
    // Ordered by data group, then run number: (1, 5), (2, 1), (1, 2) become (1, 2), (1, 5), (2,
    // 1).
    std::stable_sort(selected.begin(), selected.end(), [](const ZFileSet* a, const ZFileSet* b) {
        if (a->GetDataGroup() != b->GetDataGroup())
            return a->GetDataGroup() < b->GetDataGroup();
        return a->GetDataGroupNumber() < b->GetDataGroupNumber();
    });
    for (const ZFileSet* fileSet : selected)
        ids.append(fileSet->GetDataSetID());
}

QUuid ZVideoDataSource::GetLatestFileSetID() const
{
    QUuid latest;
    uint32_t highest = 0;
    for (const auto& entry : m_fileSets) {
        const uint32_t number = entry.second->GetDataGroupNumber();
        // The highest run number wins, not the time of recording. On equal numbers the one visited
        // later wins, and an empty source yields a null id.
        if (latest.isNull() || number >= highest) {
            highest = number;
            latest = entry.first;
        }
    }
    return latest;
}

void ZVideoDataSource::ClearFileSets()
{
    while (!m_deletedFileSets.empty()) {
        std::unique_ptr<ZFileSet> fileSet = std::move(m_deletedFileSets.back());
        m_deletedFileSets.pop_back();
        const QUuid id = fileSet->GetDataSetID();
        AnnounceDeletion(id, std::move(fileSet), false);
    }
    // Every file set the source owns goes, whatever run it shares.
    QList<QUuid> ids;
    // The ids are copied out first, because DeleteFileSet erases from the map that would otherwise
    // be walked.
    GetFileSetIDs(ids, 0x01 | 0x08);
    for (const QUuid& id : ids)
        DeleteFileSet(id, false);
    // A held mode 4 recording is not in the map, so the loop above misses it and it is released
    // here.
    m_recording = nullptr;
    m_recordingOwned.reset();
    m_playback = nullptr;
}

void ZVideoDataSource::BeginReplay(const QUuid& runId)
{
    // An unknown run leaves the earlier playback file set in place.
    auto found = m_fileSets.find(runId);
    if (found != m_fileSets.end())
        m_playback = found->second.get();
}

bool ZVideoDataSource::HoldsRun(int dataGroup, int groupNumber) const
{
    return FindFileSet(dataGroup, groupNumber) != nullptr;
}

// ---- recording ----

void ZVideoDataSource::BeginVideoRecording(const QUuid& runId, int32_t dataGroup, int32_t runNumber,
                                           int32_t mode)
{
    Zuzer::IVideoCapture* capture = GetVideoCapture();
    if (!capture || !capture->IsCaptureAvailable())
        return;
    // Modes 1 and 3 turn the live picture off and go on to record. Mode 4 keeps it on with the
    // capture on hold, and also prepares a file set. Other modes only show the live picture.
    if (mode == 1 || mode == 3) {
        capture->SetCaptureLive(false);
    } else if (mode == 4) {
        capture->SetCaptureLive(true);
        capture->SetCaptureHold(true);
    } else {
        capture->SetCaptureLive(true);
        return;
    }
    capture = GetVideoCapture();
    // The capture must be ready after the switches above, and a recording still in progress is not
    // replaced.
    if (!capture || !capture->IsCaptureReady() || runId.isNull() || m_recording)
        return;
    auto fileSet = std::make_unique<ZFileSet>(runId, uint32_t(std::max(runNumber, 0)), dataGroup, true, this);
    // The capture names the extension; it cannot lead the file elsewhere.
    const QString path = fileSet->GetFileName() + ToFileNameComponent(capture->GetCaptureFileSuffix());
    if (!fileSet->SetFileName(path))
        qWarning() << "ZVideoDataSource: the capture's file name is refused, recording into"
                   << fileSet->GetFileName();
    // Read back from the file set, so the capture gets the name that stands even if the one with
    // the suffix was refused; it is also read before ownership moves.
    const QString recordingPath = fileSet->GetFileName();
    m_recording = fileSet.get();
    // Held apart, the file set raises no FileSetAdded, and is neither found by id nor saved until
    // something keeps it.
    if (mode == 4) {
        m_recordingOwned = std::move(fileSet);
    } else if (!AddFileSet(std::move(fileSet))) {
        // The refused file set is already destroyed, so the pointer must not outlive it, and the
        // capture gets no file name.
        m_recording = nullptr;
        return;
    }
    m_collectionMode = mode;
    capture->SetCaptureFileName(recordingPath);
}

void ZVideoDataSource::EndVideoRecording(double, bool, int32_t mode)
{
    Zuzer::IVideoCapture* capture = GetVideoCapture();
    // Modes 3 and 4 stop here too: a mode 4 file set that was never triggered stays held, for
    // FinishVideoRecording to drop.
    if (!capture || (mode != 1 && mode != 2))
        return;
    capture->SetCaptureLive(false);
    capture->StopCapture();
    if (m_recordingOwned) {
        // The pointer is taken before the move, which leaves m_recordingOwned empty;
        // FinishVideoRecording reads that as a recording that was kept.
        ZFileSet* recording = m_recordingOwned.get();
        if (!AddFileSet(std::move(m_recordingOwned)))
            m_recording = nullptr;
        else
            m_recording = recording;
    }
}

void ZVideoDataSource::FinishVideoRecording()
{
    if (!m_recording)
        return;
    Zuzer::IVideoCapture* capture = GetVideoCapture();
    if (capture)
        capture->SetCaptureHold(false);
    // Nothing held means that the file set is in the map, so it receives the offset at which the
    // capture started.
    if (!m_recordingOwned) {
        if (capture)
            m_recording->SetSyncOffset(capture->GetCaptureStartOffset());
    } else {
        // A preview nothing kept: its file goes with it.
        m_recordingOwned.reset();
    }
    m_recording = nullptr;
}

void ZVideoDataSource::BeginCollection(const QUuid& runId, int dataGroup, int runNumber, int samplingMode)
{
    // Stored before recording begins, since BeginVideoRecording can return early and EndCollection
    // needs the mode in any case.
    m_collectionMode = samplingMode;
    BeginVideoRecording(runId, dataGroup, runNumber, samplingMode);
}

void ZVideoDataSource::StartTriggeredRecording(double, bool, int)
{
    // Only a held mode 4 recording can be triggered; without one, or on a second trigger, nothing
    // happens.
    if (!m_recordingOwned)
        return;
    ZFileSet* recording = m_recordingOwned.get();
    if (AddFileSet(std::move(m_recordingOwned)))
        m_recording = recording;
    else
        m_recording = nullptr;
    if (Zuzer::IVideoCapture* capture = GetVideoCapture())
        capture->SetCaptureHold(false);
}

void ZVideoDataSource::EndCollection()
{
    // The order matters: the first call may keep a held file set, and the second destroys whatever
    // is still held. In mode 1 the capture stops and the offset is set; in mode 4 without a
    // trigger the first call does nothing and the second drops the preview. The mode is reset last
    // because the first call reads it.
    EndVideoRecording(0.0, false, m_collectionMode);
    FinishVideoRecording();
    m_collectionMode = 0;
}

// ---- persistence ----

void ZVideoDataSource::Save(QDomElement& element)
{
    ZDataSource::Save(element);
    QList<QUuid> ids;
    // Both flags include the reserved file set. File sets deleted with undo are not in the map and
    // so are not written.
    GetFileSetIDs(ids, 0x01 | 0x08);
    for (const QUuid& id : ids) {
        QDomElement child = element.ownerDocument().createElement(kFileSetElement);
        element.appendChild(child);
        m_fileSets.at(id)->Save(child);
    }
}

void ZVideoDataSource::Load(const QDomElement& element)
{
    ZDataSource::Load(element);
    // Emptied before reading, so that ids already present cannot cause loaded file sets to be
    // refused as repeats.
    ClearFileSets();
    for (QDomElement child = element.firstChildElement(kFileSetElement); !child.isNull();
         child = child.nextSiblingElement(kFileSetElement)) {
        // Begins with a null id and run 0; if loading leaves the id null, AddFileSet drops it with
        // a warning.
        auto fileSet = std::make_unique<ZFileSet>(QUuid(), 0u, RunGroup, false, this);
        fileSet->Load(child);
        // A repeated id keeps the first; the refused one holds only a file of its own.
        AddFileSet(std::move(fileSet));
    }
}
