#pragma once

#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataSymbolChangedEventArgs.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Foundation/Xml/ISavable.h"

#include <QString>
#include <QUuid>
#include <cstdint>

class ZDataToken;

namespace ZData {
class IDataParameterControl;
class IVideoDataSource;
class ZDataParameterValueChangedEventArgs;
} // namespace ZData

// The record of one video file that a video source keeps for one of its runs:
// described like a data set (id, name following the run's name, run times,
// symbol, token) but holding no samples. The file lives directly inside the
// staging "videos" folder under a name no other file set holds, and is
// deleted when the file set is destroyed. Used on the document's thread only.
class ZFileSet : public ZData::IDataInfo, public ISavable, public ZEventHandlerHost
{
public:
    // Owners pass the run's id, number and data group; before loading a saved
    // file set they pass a null id, 0, the run group and not read-only.
    ZFileSet(const QUuid& fileSetId, uint32_t dataGroupNumber, int32_t dataGroup, bool readOnly,
             ZData::IVideoDataSource* owner);
    ZFileSet(const ZFileSet&) = delete;
    ZFileSet& operator=(const ZFileSet&) = delete;
    ~ZFileSet() override;

    // IDataInfo
    QUuid GetDataSetID() const override { return m_id; }
    // A run's name is its "RunName" run parameter; other file sets keep their own.
    QString GetName() const override;
    // For a run, renames the run (the name-changed event then follows from the
    // run parameters); otherwise replaces the name and announces it.
    void SetName(const QString& name) override;
    void SetStartTime(const QDateTime&) override {}
    QDateTime GetStartTime() const override;
    QDateTime GetStopTime() const override;
    bool IsReadOnly() const override { return m_readOnly; }
    bool IsRunDataSet() const override;
    ZData::IDataRead* GetDataRead() override { return nullptr; }
    quint32 GetSymbolColor() override { return m_symbol.GetColor(); }
    // Takes the symbol and announces it (SymbolChanged) when it differs from the current one.
    void SetSymbol(const ZDataSymbol& symbol) override;
    ZDataSymbol* GetSymbol() override { return &m_symbol; }
    int32_t GetIndependentVariableType() const override { return 0; }
    bool HasUniformIndependentSpacing() const override { return false; }
    bool IsEditable() const override { return false; }
    double GetIndependentSpacing() const override { return 0.0; }
    bool IsDependentStrictlyIncreasing() const override { return false; }
    bool HasUniformDependentSpacing() const override { return false; }
    double GetDependentSpacing() const override { return 0.0; }
    bool IsLive() const override { return m_live; }
    bool IsGrowing() const override { return m_growing; }
    bool IsReplayActive() const override { return m_replayActive; }
    int32_t GetDataGroup() const override { return m_dataGroup; }
    uint32_t GetDataGroupNumber() const override { return m_dataGroupNumber; }
    uint64_t GetCollectionCounter() const override { return 0; }
    bool HasData() const override { return false; }
    bool HasExcludedData() const override { return false; }
    bool HasExcludedDataIn(uint32_t, uint32_t) const override { return false; }
    bool HasIncludedDataIn(uint32_t, uint32_t) const override { return false; }
    int32_t GetSamplingMode() const override { return 0; }
    bool IndependentHasOffset() const override { return false; }
    bool DependentHasOffset() const override { return false; }
    double GetIndependentOffset() const override { return 0.0; }
    double GetDependentOffset() const override { return 0.0; }

    // The owner's column token naming this file set as its data set.
    ZDataToken GetDataToken() const;
    // Whether the token names the owner's column and this file set.
    bool IsTokenForMe(const ZDataToken& token) const;

    // Absolute path of the video file. A writer checks IsInStagingSubfolder
    // (StagingFileNames.h) before writing it: the file set's own name is
    // composed in the staging "videos" folder whatever that folder is.
    QString GetFileName() const { return m_filePath; }
    // The file's path below the staging folder: "videos", separator, file name.
    QString GetRelativeFileName() const { return m_relativeFileName; }
    // Moves the record to another file directly inside the staging "videos"
    // folder. A path elsewhere (a linked "videos" folder included), a symbolic
    // link or a file another holder has is refused with a logged message:
    // false, nothing changes.
    bool SetFileName(const QString& path);

    double GetSyncOffset() const { return m_syncOffset; }
    void SetSyncOffset(double offset) { m_syncOffset = offset; }

    // Writes "Name", "FileSetID", "FileSetDataGroupNumber", "FileName",
    // "FileSetReadOnly", "FileSetSyncOffset" (when not 0) and a "DataSymbol" child.
    void Save(QDomElement& element) override;
    // Reads them back. A "FileName" that does not resolve inside the staging
    // "videos" folder, or that another file set holds, is ignored with a logged
    // message and the file set keeps its current file.
    void Load(const QDomElement& element) override;

private:
    void OnRunParameterChanged(ZData::IDataParameterControl& sender,
                               ZData::ZDataParameterValueChangedEventArgs& args);
    void RaiseNameChanged(const QString& name);
    // Takes the path for this file set; false when another file set holds it.
    bool TakeFile(const QString& path);

    QUuid m_id;
    uint32_t m_dataGroupNumber;
    int32_t m_dataGroup;
    QString m_name;
    QString m_filePath;
    QString m_relativeFileName;
    ZDataSymbol m_symbol;
    bool m_readOnly;
    bool m_live = false;
    bool m_growing = false;
    bool m_replayActive = false;
    double m_syncOffset = 0.0;
    ZData::IVideoDataSource* m_owner;
    bool m_subscribed = false;
};
