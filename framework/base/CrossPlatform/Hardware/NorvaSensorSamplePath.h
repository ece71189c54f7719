#pragma once

#include <QtGlobal>

class NorvaSensor;
struct NorvaDigitalEvent;

// A sensor's sample path and the start of its runs: the records an interface
// hands over, stamped with their times (kept record k at start + k x period,
// one in n kept when decimating) and decoded by the sensor's macros; its
// digital events; the reset before a run; and the tare and zero-on-read
// priming before sampling starts. The sensor's operations of the same names
// come here. Thread that drives the hardware manager.
class NorvaSensorSamplePath
{
public:
    // Decodes the whole records of the block (a trailing partial record is
    // never decoded); false for a sensor whose records have no bytes, or
    // when the block would carry the sensor's sample index past its range.
    static bool ProcessSampleData(NorvaSensor& sensor, const uchar* bytes, qint64 length, bool rawPass);
    static bool ProcessDigitalEvent(NorvaSensor& sensor, const NorvaDigitalEvent& event);
    // Before each run: the host's new-data pause is latched, the macros start
    // over and the sample index is 0 (1 for sensors whose first sample is at
    // one period).
    static void ResetMeasurements(NorvaSensor& sensor);
    static bool ClearZero(NorvaSensor& sensor);
    // Before sampling starts: tare and zero-on-read priming; false without an
    // interface or measurements.
    static bool PrepareStart(NorvaSensor& sensor);
};
