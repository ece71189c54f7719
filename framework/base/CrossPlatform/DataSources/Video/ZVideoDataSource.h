#pragma once

#include "DataSources/Bases/ZDataSourceWithInterface.h"
#include "DataSources/Video/ZFileSetEventArgs.h"
#include "DataStore/Contracts/IVideoDataSource.h"
#include "Foundation/Events/ZEvent.h"

#include <QList>
#include <QMap>
#include <QUuid>
#include <map>
#include <memory>
#include <vector>

class ZFileSet;

namespace Zuzer {
class IVideoCapture;
class IVideoMeasurement;
} // namespace Zuzer

// A video stream of the hardware in the data repository (data-source type
// 200). It holds no samples but one file set per recorded run: a video file
// in the staging "videos" folder. A run's file set is made when the run
// starts, its path handed to the stream's capture, and it is added when the
// run ends; file sets are deleted and undeleted with their runs and saved as
// "FileSet" children. The file sets confine their files to the "videos"
// folder, so nothing a document names is ever written or deleted elsewhere.
// GUI thread; no lock.
class ZVideoDataSource : public ZDataSourceWithInterface<ZData::IDataSource>, public ZData::IVideoDataSource
{
public:
    static constexpr int32_t SourceType = 200;
    static constexpr int32_t RunGroup = 1;
    // Stands for the file set of the highest run number where an id is taken.
    static const QUuid LatestFileSetID;

    explicit ZVideoDataSource(const QUuid& euid);
    ~ZVideoDataSource() override;

    // Registers the creator of this kind with the data-source factory.
    static void Register();

    // ZDataSource
    int32_t GetDataSourceType() const override { return SourceType; }
    int32_t GetSourceClass() const override { return 2; }
    int32_t GetSourceState() const override { return 4; }
    int32_t GetDataGroup() const override { return RunGroup; }
    bool IsEditable() const override { return false; }
    bool IsCalculated() const override { return false; }
    bool CanSetCustomUnit() const override { return false; }
    bool CanSetGenericType() const override { return false; }
    bool CanSetUnit() const override { return false; }
    bool GetDataSetsTrackRuns() const override { return true; }
    bool GetDataSetCreationFollowsRuns() const override { return true; }
    void ResetDisplayDefaults() override {}
    void SetCustomUnitString(const QString&, int32_t) override {}
    void ChangeGenericTypeAndUnit(int32_t, ZData::UnitType, bool, int32_t) override {}
    void SetCustomGenericTypeAndUnit(int32_t, const QString&, int32_t) override {}
    void SetNumberFormatter(const ZNumberFormatter&) override {}
    ZNumberFormatter GetNumberFormatter() const override { return ZNumberFormatter(); }
    void SetMeasurementName(const QString& name) override;
    double GetPrecision() const override { return 0.0; }
    ZDataToken GetDataToken() const override { return ZDataSource::GetDataToken(); }
    QUuid GetEUID() const override { return ZDataSource::GetEUID(); }
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // File sets. Operations taking an id accept LatestFileSetID.
    void CreateFileSet(const QUuid& id, int32_t runNumber);
    // Takes the file set in under its id; a null one or a taken id is refused
    // (false; the refused file set is destroyed, its own file only).
    bool AddFileSet(std::unique_ptr<ZFileSet> fileSet);
    void DeleteFileSet(const QUuid& id, bool undoable);
    void UndeleteFileSet(const QUuid& id);
    bool GetFileSetFileName(const QUuid& id, QString& path) const;
    ZFileSet* FindFileSet(int32_t dataGroup, int32_t runNumber) const;
    ZFileSet* GetFileSet(const QUuid& id) const;
    // One file set per run number, in ascending run number.
    void GetFileSets(QList<ZFileSet*>& fileSets) const;
    int32_t GetFileSetCount() const { return int32_t(m_fileSets.size()); }
    // Every file set the flags select (1 ordinary, 8 the reserved id), by
    // data group, run number and id; file sets sharing a run are all listed.
    void GetFileSetIDs(QList<QUuid>& ids, int32_t flags) const;
    QUuid GetLatestFileSetID() const;
    void ClearFileSets();
    bool HasFileSets() const { return !m_fileSets.empty(); }
    ZFileSet* GetRecordingFileSet() const { return m_recording; }
    ZFileSet* GetPlaybackFileSet() const { return m_playback; }
    int GetDeletedFileSetCount() const { return int(m_deletedFileSets.size()); }

    // Recording, by collection mode: 1 and 3 record, 4 records a preview
    // that is kept only when the run goes on, others show live pictures only.
    void BeginVideoRecording(const QUuid& runId, int32_t dataGroup, int32_t runNumber, int32_t mode);
    void EndVideoRecording(double endTime, bool flag, int32_t mode);
    void FinishVideoRecording();
    bool IsVideoCaptureReady() const;
    Zuzer::IVideoCapture* GetVideoCapture() const;
    Zuzer::IVideoMeasurement* GetVideoMeasurement() const { return m_measurement; }

    // ZData::IVideoDataSource: the repository's view.
    bool HasVideoSensor() const override { return m_measurement != nullptr; }
    QUuid GetVideoSensorId() const override;
    QString GetVideoSensorDescription() const override;
    bool HoldsRun(int dataGroup, int groupNumber) const override;
    void BeginCollection(const QUuid& runId, int dataGroup, int runNumber, int samplingMode) override;
    // A trigger makes a held preview a recorded run.
    void StartTriggeredRecording(double triggerTime, bool preTrigger, int samplingMode) override;
    void EndCollection() override;
    void DeleteRun(const QUuid& runId, bool keepForUndo) override { DeleteFileSet(runId, keepForUndo); }
    void UndeleteRun(const QUuid& runId) override { UndeleteFileSet(runId); }
    void BeginReplay(const QUuid& runId) override;
    void EndReplay() override { m_playback = nullptr; }
    bool AttachVideoMeasurement(Zuzer::IVideoMeasurement* measurement) override;
    void DetachVideoMeasurement() override { m_measurement = nullptr; }

    ZEvent<ZData::IDataSource&, ZData::ZNameChangedEventArgs&> MeasurementNameChanged;
    ZEvent<ZData::IVideoDataSource&, ZFileSetEventArgs&> FileSetAdded;
    ZEvent<ZData::IVideoDataSource&, ZFileSetEventArgs&> FileSetDeleted;
    ZEvent<ZData::IVideoDataSource&, ZFileSetEventArgs&> FileSetUndeleted;

private:
    QUuid ResolveId(const QUuid& id) const { return id == LatestFileSetID ? GetLatestFileSetID() : id; }
    // Announces the deletion; a final one destroys the file set with its file.
    void AnnounceDeletion(const QUuid& id, std::unique_ptr<ZFileSet> fileSet, bool undoable);
    std::unique_ptr<ZFileSet> TakeDeletedFileSet(const QUuid& id);

    std::map<QUuid, std::unique_ptr<ZFileSet>> m_fileSets;
    std::vector<std::unique_ptr<ZFileSet>> m_deletedFileSets;
    // The run's file set while it is recorded; owned here until it is added.
    ZFileSet* m_recording = nullptr;
    std::unique_ptr<ZFileSet> m_recordingOwned;
    ZFileSet* m_playback = nullptr;
    Zuzer::IVideoMeasurement* m_measurement = nullptr;
    int32_t m_collectionMode = 0;
};
