#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QVector>

#include <cstdlib>
#include <memory>
#include <vector>

#include "emulators/TrellisEmulator.h"

// The memories a Trellis-line device is programmed through, answering on a
// TrellisEmulator's request handlers (0xA0, 0xA1 and the 0xFB sub-commands
// of firmware writing): sparse RAM at 32-bit addresses (0xA0, with the USB
// controller's CPU-reset register at 0x7F92), an external flash that erases
// to 0xFF and where programming only clears bits, the staging area, the
// configuration EEPROM, the display, and the control-word copy machine that
// runs a copy command (flash, FPGA or power manager) in two phases: not
// started (0x7FFFFFFF) for a number of reads, then the bytes still to copy
// falling by a step per read, then 0. Faults per sub-command or address.
// Handlers run under the emulator's lock; this object keeps its own.
class TrellisFirmwareMemory
{
    // A zeroed memory whose pages the system hands over only as they are
    // touched (calloc), so that a device's megabyte of flash costs a test or
    // a fuzz run nothing until it is used.
    class ZeroedBytes
    {
    public:
        explicit ZeroedBytes(size_t size) : m_bytes(static_cast<uchar*>(std::calloc(size, 1))), m_size(size)
        {
        }
        uchar* data() const { return m_bytes.get(); }
        uchar* begin() const { return m_bytes.get(); }
        uchar* end() const { return m_bytes.get() + m_size; }
        uchar& operator[](size_t at) const { return m_bytes.get()[at]; }

    private:
        struct Free
        {
            void operator()(uchar* bytes) const { std::free(bytes); }
        };
        std::unique_ptr<uchar, Free> m_bytes;
        size_t m_size;
    };

public:
    static constexpr int kExtFlashSize = 0x100000;
    static constexpr int kStagingSize = 0x40000;
    static constexpr int kEepromSize = 0x10000;

    struct CopyCommand
    {
        int sub = 0;
        quint32 destination = 0;
        quint32 source = 0;
        quint32 length = 0;
    };

    // Installs the handlers on the emulator, which must outlive neither.
    explicit TrellisFirmwareMemory(TrellisEmulator& device);

    // The 0xFB sub-commands of firmware writing, for a device that answers
    // other sub-commands itself and hands these on: false when the
    // sub-command is not one of them.
    bool HandleExtendedRequest(const EmulatedRequest& request, bool* ok, QByteArray* answer);
    // Request 0xA0 likewise.
    bool HandleMemoryRequest(const EmulatedRequest& request, bool* ok, QByteArray* answer)
    {
        *ok = HandleMemory(request.in, request.value, request.index, request.data, request.length, answer);
        return true;
    }

    // ---- Contents
    QByteArray ReadRam(quint32 address, int count) const; // unwritten bytes read 0
    void WriteRam(quint32 address, const QByteArray& bytes);
    QByteArray ReadExtFlash(quint32 address, int count) const;
    void FillExtFlash(char byte);
    QByteArray ReadStaging(quint32 address, int count) const;
    void FillStaging(char byte);
    QByteArray ReadEeprom(int offset, int count) const;
    // What the copy commands delivered to the FPGA (0x17) and power manager (0x1B).
    QByteArray GetProgrammed(int sub) const;
    QVector<CopyCommand> GetCopyCommands() const;
    QVector<QByteArray> GetDisplayTexts() const;
    QVector<quint32> GetControlWordWrites() const;
    // The CPU-reset register's writes in order (1 hold, 0 release).
    QVector<int> GetCpuResetWrites() const;

    // ---- Behaviour
    // A whole-memory erase completes after this many reads of the external
    // memory (-1: never).
    void SetEraseReads(int reads);
    // A copy reports "not started" for startReads reads, then falls by step
    // bytes a read. A negative fault value is reported instead from the
    // start phase (phase 0) or the copy phase (phase 1).
    void SetCopyTiming(int startReads, int step);
    void SetCopyFault(int phase, qint32 value);
    // The copy never gets to 0.
    void SetCopyStalls(bool stalls);
    // A flash copy (0x11) stores the byte at this offset of what it copies
    // with one bit flipped, as a cell that did not take its value (-1: none).
    void SetFlashCopyFlip(int offset);
    // Request 0xA1's answer: whether the PSoC accepted its rows.
    void SetPsocImageValid(bool valid);
    // Request 0xA0 IN reads the external flash where it lies (the USB
    // bridge's mapping), RAM above it.
    void SetMemoryReadsExtFlash(bool mapped);
    // Reads of external memory, RAM and staging come back with one bit flipped.
    void SetCorruptReads(bool corrupt);

    // ---- Faults
    // Of the 0xFB sub-command (or -1 for request 0xA0 OUT, -2 for 0xA0 IN):
    // after `skip` successes, the next `count` fail.
    void FailSub(int sub, int count = 1, int skip = 0);
    // The write that releases the USB controller's CPU fails.
    void FailCpuRelease();
    int GetSubCount(int sub) const;

private:
    bool HandleMemory(bool in, int value, int index, const QByteArray& data, int length, QByteArray* answer);
    bool HandleExtended(bool in, int sub, int value, int indexLow, const QByteArray& data, int length,
                        QByteArray* answer);
    bool TakeFault(int sub);
    QByteArray Corrupt(QByteArray bytes) const;
    void RunCopyLocked(const CopyCommand& command);
    void AdvanceEraseLocked();

    mutable QMutex m_mutex;
    QMap<quint32, uchar> m_ram;
    ZeroedBytes m_extFlash;
    ZeroedBytes m_staging;
    std::vector<uchar> m_eeprom;
    QMap<int, QByteArray> m_programmed;
    QVector<CopyCommand> m_copies;
    QVector<QByteArray> m_display;
    QVector<quint32> m_controlWrites;
    QVector<int> m_cpuReset;

    int m_eraseReads = 1;
    int m_eraseLeft = -2; // -2: no erase under way
    int m_startReads = 2;
    int m_copyStep = 0x10000;
    int m_faultPhase = -1;
    qint32 m_faultValue = 0;
    bool m_stalls = false;
    int m_flashCopyFlip = -1;
    bool m_copyActive = false;
    int m_copyStartLeft = 0;
    qint64 m_copyLeft = 0;
    bool m_copyReported = false; // a count still to copy has been read
    CopyCommand m_pending;
    bool m_psocValid = true;
    bool m_memoryReadsFlash = false;
    bool m_corrupt = false;
    bool m_failRelease = false;

    struct Fault
    {
        int skip = 0;
        int count = 0;
    };
    QMap<int, Fault> m_faults;
    QMap<int, int> m_subCounts;
};
