#pragma once

#include <QtGlobal>

struct NorvaDigitalEvent;

// What the decode loop of one sensor's macro list tells its macros while they
// step: the sample period and the time of the record being decoded, whether
// the pass only primes the macros (a raw pass: no pair reaches a measurement,
// no averaging, no previous-sample formulas), the unread bytes of the current
// record, the block of records being decoded and the digital event being
// offered. The macro list owns one and
// passes it to every step, so sensors never share decode state. Poll thread.
struct MacroDecodeContext
{
    // The next count bytes of the current record, which the caller reads;
    // null, with the record used up, when fewer remain or no record is being
    // decoded. The record's bounds hold: a reader never reaches the next one.
    const uchar* Take(qint64 count)
    {
        if (!record || count < 0 || recordEnd - record < count) {
            record = recordEnd;
            return nullptr;
        }
        const uchar* bytes = record;
        record += count;
        return bytes;
    }

    // T: seconds between records.
    double samplePeriod = 0.0;
    // Seconds: the time of the record being decoded.
    double currentTime = 0.0;
    bool rawPass = false;
    // The unread bytes of the current record, up to recordEnd; null outside a
    // record pass.
    const uchar* record = nullptr;
    const uchar* recordEnd = nullptr;
    // The event offered to the timer tests; null outside an event pass, so
    // an event is offered once.
    const NorvaDigitalEvent* digitalEvent = nullptr;
    // The sample period as the equation operations read it.
    double equationPeriod = 0.0;

    // The block being decoded: its bytes (null without), the bytes of one
    // record, the number of records, the time of the first and the period.
    const uchar* blockBytes = nullptr;
    qint64 recordSize = 0;
    qint64 blockRecords = 0;
    double blockStart = 0.0;
    double blockPeriod = 0.0;
};
