#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <cstdint>

namespace ZData {
class IDataInfo;
class IDataParameterControl;
class ZDataParameterValueChangedEventArgs;
} // namespace ZData

// What the run parameters hold for the data sets of runs: a run's name, its
// start and stop times, a data set's sampling mode; and, while a data set
// follows them, the renaming of its run there, raised as the data set's
// NameChanged. The answers are empty (or 0) without a parameter manager.
class ZDataSetRunParameters : public ZEventHandlerHost
{
public:
    explicit ZDataSetRunParameters(ZData::IDataInfo& dataSet);
    ZDataSetRunParameters(const ZDataSetRunParameters&) = delete;
    ZDataSetRunParameters& operator=(const ZDataSetRunParameters&) = delete;

    // Starts following the parameter manager's changes, once.
    void Follow();
    void StopFollowing();
    bool IsFollowing() const { return m_following; }

    static QString GetRunName(uint32_t run);
    // False, with nothing changed, when the run does not exist.
    static bool SetRunName(uint32_t run, const QString& name);
    static QDateTime GetRunTime(uint32_t run, const QUuid& parameter);
    static int32_t GetSamplingMode(const QUuid& dataSetId);

private:
    void OnParameterChanged(ZData::IDataParameterControl& sender,
                            ZData::ZDataParameterValueChangedEventArgs& args);

    ZData::IDataInfo& m_dataSet;
    bool m_following = false;
};
