#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class TrellisDriver;

// The operations of a Trellis-line device that take more than one request:
// a sensor id read until it is stable, the sensor's own name text, the
// sensor-present flag, a handheld logger's file information and its
// new-file-save marker, a new interface id written into the id storage, and
// the external memory's blank check and erase (the one erase every caller
// uses, the device programmer too). Bit vectors of any length go through the
// JTAG port's own shift (TrellisJtagPort). Built on the driver's single requests;
// runs on the caller's thread, as they do. The waits between requests go
// through a sleep function (tests pass their own).
class TrellisOperations
{
public:
    using Sleep = std::function<void(int milliseconds)>;

    static constexpr int kStableReads = 4;
    static constexpr int kMaxIdReads = 10;
    static constexpr int kTextReads = 10;
    static constexpr int kTextReadSize = 256;
    static constexpr int kTextOffset = 58;
    static constexpr quint32 kExternalMemoryAddress = 0x10000000;
    static constexpr int kBlankCheckSize = 64;
    static constexpr int kErasePollMs = 500;
    // An erase of the whole external memory takes seconds; one that has not
    // ended after 40 polls (20 s) will not.
    static constexpr int kErasePolls = 40;
    // The kind letter (first byte of the interface information's extra data)
    // of the handheld logger, which has no external memory to check.
    static constexpr char kHandheldLoggerKind = 'H';

    explicit TrellisOperations(TrellisDriver& driver, Sleep sleep = Sleep());

    // The sensor id (request 0x01, 2 bytes) once four reads in a row agree,
    // 50 ms after each read; 100 ms after a first or second failed read,
    // 1000 ms after a third, and 0 after a fourth. 0 when no value is stable
    // within 10 reads.
    int ReadStableSensorId(int channel);
    // The sensor's text (UTF-8 from byte 58 to its terminator) of the first
    // of up to 10 reads of 256 bytes that brings more than 62 bytes with
    // bytes 58 to 61 non-zero; empty, and false, otherwise.
    bool ReadSensorText(int channel, QString& text);
    // The channel status's sensor-present flag (and, when asked, its byte 1);
    // false and 0 when the request fails.
    bool IsSensorPresent(int channel, int* flag = nullptr);
    // A directory entry's record: its values and name, each output only when
    // given. False when the record read fails or is short.
    bool ReadDeviceFileInfo(int entry, quint32* fourth, quint32* third, quint32* first, quint32* second,
                            QString* name, bool flagA = false, bool flagB = false);
    // Whether the logger holds "\settings\NewFileSave" (deleted when asked).
    bool CheckNewFileSave(bool deleteFile);
    // Writes the id into the next free slot of the id storage and checks that
    // the device now reports it; an id already current only logs.
    bool SetNewInterfaceID(int id);
    // Whether the external memory reads as erased (64 bytes of 0xFF at its
    // start); fails for the handheld logger, when the device cannot say what
    // it is, and when the memory cannot be read.
    bool IsExternalMemoryBlank(bool* blank);
    enum EraseResult
    {
        kErased = 0,
        kEraseCommandFailed,
        kEraseReadFailed,
        kEraseTimedOut,
    };
    // What the caller shows of an erase under way: called with the poll's
    // number (from 0) before its reads, and after the wait that follows a
    // poll that found the erase unfinished.
    struct EraseWatch
    {
        std::function<void(int poll)> polling;
        std::function<void(int poll)> waited;
    };
    // Erases the external memory and waits for the erase to end: both of two
    // reads of its first byte give 0xFF. Up to polls polls, each one that
    // finds the erase unfinished followed by a wait of 500 ms. A failed read
    // ends it at once: a memory that does not answer is not waited for.
    EraseResult EraseExternalMemory(int polls = kErasePolls, const EraseWatch& watch = EraseWatch());

private:
    void Wait(int milliseconds);

    TrellisDriver& m_driver;
    Sleep m_sleep;
};
