#pragma once

#include "emulators/TrellisEmulator.h"
#include "emulators/TrellisFirmwareMemory.h"

#include <QByteArray>
#include <QMap>
#include <QVector>

// One of the maker's devices as a firmware upgrade sees it: a Trellis
// emulator with its firmware memories, answering the interface information
// with a version and a mode letter ('F' firmware, 'B' boot loader, 'M' the
// Tendril's boot firmware, 'X' the Pelica's extended loader, 'G' the
// Pelica's application), keeping a unique id where its family keeps one (in
// its RAM, or the Roamer's external flash, or the Dynamo's staging area),
// and noting each restart it is told to make (module reset, boot command,
// the Pelica's restart) for the test to carry out: the device keeps its
// memories across a restart and comes back under another identity. What the
// device runs changes on its own where a real one's would: the USB
// controller starts its RAM image when its CPU is let go, and the logger's
// boot loader starts the extended loader written into its RAM.
//
// A PSoC-family device (EnablePsocLoader) takes its firmware rows through
// bulk pipe 3 while its boot loader runs: each row framed by a start block
// (0xDECACAFE, 0) and an end block (0x0FACE0FF, array id, row number).
// Request 0xA1 answers 1 only when the rows since the loader started run
// without a gap from row 96 and every frame was whole; the control word 0
// then starts the new firmware (mode 'F' at the version given). Rows sent
// while the firmware runs are refused.
class FirmwareDeviceEmulator
{
public:
    struct Restart
    {
        int kind = 0; // 0x21 module reset, 0x0A boot command, 0x1A Pelica restart
        int value = 0;
        QByteArray data;
    };

    FirmwareDeviceEmulator(int productId, int major, int minor, char mode, const QByteArray& text = QByteArray());

    TrellisEmulator& Device() { return m_device; }
    TrellisFirmwareMemory& Memory() { return m_memory; }

    void SetVersion(int major, int minor, char mode, const QByteArray& text = QByteArray());
    // Plugged in again after an unplug: the device starts afresh in the
    // mode it was in (a loader forgets the rows of an unfinished image).
    void Replug();
    char GetMode() const { return m_mode; }
    void SetComponentVersions(quint16 first, quint16 second, quint16 third) { m_components = {first, second, third}; }
    void SetCpldVersion(int version) { m_cpld = version; }
    // The byte the Roamer's loader holds at 0x3FFF.
    void SetLoaderVersionByte(int value) { m_loaderByte = value; }
    // The third byte of the power manager's reply.
    void SetPowerManagerMode(char mode) { m_powerMode = mode; }
    // The id write (0xA0 OUT at the id's address, or the id block) is taken
    // and then forgotten.
    void SetForgetsUniqueId(bool forgets) { m_forgetsId = forgets; }

    // What the USB controller runs after each release of its CPU, in turn:
    // its mode letter and version (the RAM image just written started).
    struct Started
    {
        char mode = 'F';
        int major = 0;
        int minor = 0;
    };
    void QueueStartAfterRelease(Started started) { m_starts.push_back(started); }

    // The PSoC boot loader's answers; the firmware it starts reports this
    // version.
    void EnablePsocLoader(int firmwareMajor, int firmwareMinor);
    // The rows' bytes from the row on (array id * 256 + row), as far as
    // they run without a gap.
    QByteArray ReadPsocRows(int firstRow) const;
    int GetPsocRowCount() const { return m_psocRows.size(); }

    QVector<Restart> TakeRestarts();
    QVector<QByteArray> GetPeripheralCommands() const { return m_peripheral; }

private:
    bool TakePsocBulk(const QByteArray& bytes);
    bool IsPsocImageWhole() const;
    bool HandleExtended(const EmulatedRequest& request, bool* ok, QByteArray* answer);

    TrellisEmulator m_device;
    TrellisFirmwareMemory m_memory;
    int m_major;
    int m_minor;
    char m_mode;
    QByteArray m_text;
    QVector<quint16> m_components{0, 0, 0};
    int m_cpld = -1;
    int m_loaderByte = -1;
    char m_powerMode = 'B';
    bool m_forgetsId = false;
    QVector<Started> m_starts;
    QVector<Restart> m_restarts;
    QVector<QByteArray> m_peripheral;

    bool m_psoc = false;
    int m_psocMajor = 0;
    int m_psocMinor = 0;
    QMap<int, QByteArray> m_psocRows;
    // The rows and any broken frame since the loader last started.
    QVector<int> m_psocSession;
    bool m_psocBroken = false;
    int m_psocPart = 0; // 0 start block, 1 row bytes, 2 end block
    QByteArray m_psocPending;
};
