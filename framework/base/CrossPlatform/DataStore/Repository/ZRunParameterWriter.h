#pragma once

#include <QUuid>

#include <vector>

class QDateTime;
class QString;

namespace Zuzer {
class ISensor;
} // namespace Zuzer

// Writes the parameters of the runs the repository's run control opens into
// the process-wide run-parameter store: a new run's number and name (a run
// that held the number under another id goes), the sampling mode, the sample
// periods of the run's sensors (those not excluded from rates, by EUID), and
// the times the run starts and stops. Without a store nothing is written.
// GUI thread.
class ZRunParameterWriter
{
public:
    // The id the store holds for the run number; a new id when it holds none.
    QUuid RunIdFor(int runNumber) const;
    // Number and name only for a run the store does not hold under that id;
    // mode and sample periods every time. Nothing for a null id.
    void Write(const std::vector<Zuzer::ISensor*>& sensors, const QUuid& runId, int runNumber,
               const QString& runName, int samplingMode) const;
    // One of the run's time parameters; nothing for a null run id.
    void WriteTime(const QUuid& runId, const QUuid& parameterId, const QDateTime& time) const;
};
