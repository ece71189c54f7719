#pragma once

#include "Hardware/Macros/MacroDecodeContext.h"
#include "Hardware/Macros/NorvaMacroList.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"

#include <QtGlobal>

// The decode loop written the plain way, for checking the macro list's own:
// record after record, every macro's step in list order, reading the record's
// bytes through one cursor, then every sample buffer flushed. Both must hand
// the same pairs over and leave the macros in the same state.
inline void DecodeRecordByRecord(NorvaMacroList& list, const uchar* bytes, qint64 length, double period,
                                 double startTime, bool rawPass)
{
    const qint64 recordSize = list.RecordSize();
    qint64 records = 0;
    if (bytes && length > 0)
        records = recordSize > 0 ? length / recordSize : 1;
    MacroDecodeContext context;
    context.samplePeriod = period;
    context.currentTime = startTime;
    context.rawPass = rawPass;
    context.equationPeriod = period;
    if (rawPass)
        list.SetRawPass(true);
    for (qint64 k = 0; k < records; ++k) {
        context.samplePeriod = period;
        context.currentTime = startTime + double(k) * period;
        context.record = bytes + k * recordSize;
        context.recordEnd = context.record + recordSize;
        for (NorvaMeasurementMacro* macro : list.GetMacros()) {
            macro->SetX(context.currentTime);
            macro->ProcessStep(context);
        }
    }
    for (NorvaMeasurementMacro* macro : list.GetMacros())
        macro->GetSampleBuffer().Flush(true);
    if (rawPass)
        list.SetRawPass(false);
}
