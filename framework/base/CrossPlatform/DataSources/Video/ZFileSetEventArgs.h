#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>
#include <cstdint>

class ZFileSet;

// A file set of a video source was added, deleted (with or without the
// undo option) or undeleted: its id, data group, run number and the file set.
// A handler of a final deletion must not keep the file set: it is destroyed
// right after the event.
class ZFileSetEventArgs : public ZEventArgs
{
public:
    ZFileSetEventArgs(const QUuid& id, int32_t dataGroup, int32_t runNumber, ZFileSet* fileSet,
                      bool canUndelete = false)
        : m_id(id), m_dataGroup(dataGroup), m_runNumber(runNumber), m_fileSet(fileSet),
          m_canUndelete(canUndelete)
    {
    }
    QUuid GetFileSetID() const { return m_id; }
    int32_t GetDataGroup() const { return m_dataGroup; }
    int32_t GetDataGroupNumber() const { return m_runNumber; }
    ZFileSet* GetFileSet() const { return m_fileSet; }
    bool GetCanUndelete() const { return m_canUndelete; }

private:
    QUuid m_id;
    int32_t m_dataGroup;
    int32_t m_runNumber;
    ZFileSet* m_fileSet;
    bool m_canUndelete;
};
