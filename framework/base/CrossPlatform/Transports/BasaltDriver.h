#pragma once

#include "Transports/IFirmwareImageReader.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

class ISerialPort;

// The maker's Basalt interface on a serial line (a COM port or the maker's
// USB-to-serial bridge). Its main firmware runs from RAM: after power-up it
// has only a boot program, so connecting may load a patch and then the main
// firmware before the device answers in mode "RAM". Afterwards it offers the
// one-byte and short framed commands of a measurement; sample bytes are read
// straight from the port.
//
// Both code files are the maker's and are found by path: by default in the
// firmware folder of the installed resources. All calls come from the
// interface's thread; the driver keeps no state besides the port and paths.
class BasaltDriver
{
public:
    static constexpr quint32 kLoadAddress = 512;
    static constexpr int kImageSize = 16384;
    static constexpr int kPatchSize = 118;
    static constexpr int kPatchLinkByte = 35;
    static constexpr int kMaxFrameData = 240;
    static constexpr int kReplyTimeoutMs = 500;
    static constexpr int kIdentifyLength = 31;

    // Where the code comes from and how long the device needs to start it.
    struct Setup
    {
        // Empty: "BasaltPatch.bin" and "BasaltRam.S28" in the firmware folder.
        QString patchPath;
        QString firmwarePath;
        int patchStartMs = 100;
        int firmwareStartMs = 1000;
    };

    // What the device says of itself.
    struct Identity
    {
        QString model;
        QString version;
        QString mode;
    };

    // The port is borrowed (null: every command fails). The reader reads the
    // main firmware (null: the S-record reader).
    explicit BasaltDriver(ISerialPort* port = nullptr,
                          std::unique_ptr<IFirmwareImageReader> reader = nullptr);
    ~BasaltDriver();
    BasaltDriver(const BasaltDriver&) = delete;
    BasaltDriver& operator=(const BasaltDriver&) = delete;

    void SetPort(ISerialPort* port) { m_port = port; }
    ISerialPort* GetPort() const { return m_port; }
    void SetSetup(const Setup& setup) { m_setup = setup; }
    QString GetPatchPath() const;
    QString GetFirmwarePath() const;

    // Identifies the device and loads what it lacks; each step logs its line.
    bool Connect();
    // Up to two attempts; true for a reply whose model reads "Basalti".
    bool Identify(bool* isRam, bool* versionNot11, Identity* identity = nullptr);
    // Frames of at most 240 bytes, each answered by its checksum.
    bool Download(quint32 address, const void* data, int length);
    bool Execute();
    bool StartSampling();
    bool StopSampling();
    bool RequestSample();
    bool SetChannelConfig(int gain, int flags);
    bool SetTiming(quint32 a, quint32 b, quint16 c, quint8 d);
    bool SetTrigger(int a, int b, quint16 level);
    bool SetRotaryResolution(int code);
    bool ReadData(void* buffer, int length, int* transferred, int timeoutMs);
    bool WriteData(const void* data, int length);
    bool SendByte(quint8 byte);

    // One download frame of at most 240 data bytes and its checksum.
    static QByteArray MakeFrame(quint32 address, const void* data, int length, quint8* checksum);
    // The three fields of an identify reply, trimmed.
    static Identity ParseIdentity(const QByteArray& reply);

private:
    bool IsBridge() const;
    bool SetLine(int baud);
    bool LoadPatch(bool bridge);
    bool LoadFirmware();

    ISerialPort* m_port;
    std::unique_ptr<IFirmwareImageReader> m_reader;
    Setup m_setup;
};
