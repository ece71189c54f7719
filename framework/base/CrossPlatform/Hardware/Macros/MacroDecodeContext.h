#pragma once

class ZByteCursor;
struct NorvaDigitalEvent;

// What the decode loop of one sensor's macro list tells its macros while they
// step: the sample period and the time of the record being decoded, whether
// the pass only primes the macros (a raw pass: no pair reaches a measurement,
// no averaging, no previous-sample formulas), the bytes of the current record
// and the digital event being offered. The macro list owns one and passes it
// to every step, so sensors never share decode state. Poll thread.
struct MacroDecodeContext
{
    // T: seconds between records.
    double samplePeriod = 0.0;
    // Seconds: the time of the record being decoded.
    double currentTime = 0.0;
    bool rawPass = false;
    // The unread bytes of the current record, bounded to that record; null
    // outside a record pass.
    ZByteCursor* record = nullptr;
    // The event offered to the timer tests; null outside an event pass, so
    // an event is offered once.
    const NorvaDigitalEvent* digitalEvent = nullptr;
    // The sample period as the equation operations read it.
    double equationPeriod = 0.0;
};
