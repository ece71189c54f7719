#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class NorvaBLEDriver;

// The probe and accessory commands of a wireless sensor: the serial line of
// a probe plugged into it (command 53: writes in pieces of 16, reads, baud
// rates), the CO2 probe's frames and the optical dissolved-oxygen probe's
// Modbus requests over that line, the device-specific commands 54 to 59, and
// the SPI transfers to a plug-in sensor's port (command 15).
//
// The driver owns one and lends it its command path; every exchange holds
// the driver's mutex for its own command only. Runs on the caller's thread;
// the pauses between a probe request and the read of its reply go through
// the pause given (the driver's, which sleeps the calling thread unless a
// test replaces it).
class NorvaBLEProbe
{
public:
    using Pause = std::function<void(int ms)>;

    static constexpr int kProbePiece = 16;
    static constexpr int kProbeCommandLimit = 60;

    NorvaBLEProbe(NorvaBLEDriver& driver, Pause pause);

    bool ProbeWrite(const quint8* bytes, int count);
    // Command 53 with a sub-command and up to 59 bytes.
    bool ProbeCommand(int sub, const quint8* bytes, int count);
    bool ProbeRead(quint8* buffer, int maximum, int& count);
    // 9600 or 115200; any other rate sends nothing.
    bool SetProbeBaudRate(int baud);
    bool ProbeSerialFlush();
    bool ProbeOff();
    bool ProbeOn();

    bool CO2WriteRam(const quint8* bytes, int count);
    bool CO2ReadDigits(int& value);
    bool CO2SendCommand88(int value);
    // The 9-byte frame of a CO2 probe command with five data bytes.
    static QByteArray CO2Frame(int command, const quint8 data[5]);
    // Modbus RTU's CRC-16 (sent low byte first).
    static quint16 ModbusCrc(const quint8* bytes, int count);
    bool ODOGetVersions(int& first, int& second, QString& serial);
    bool ODOReadSample(float& first, float& second);
    bool ODOGetUserCal(float& first, float& second);

    // Command 55 with sub-command 1: the 16-bit answer, -1 on failure, 0 for
    // an answer of another length.
    int GetDeviceValue();
    double GetDeviceValueHundredths();
    int GetDeviceValueSlow();
    bool SetDeviceFlag(int flag);
    bool SetDeviceWord(int value);
    bool HoldSpectralChip(bool hold);
    // Command 55 with a control id and value (1000 ms).
    bool SetControl(int control, int value);
    bool SendCommand54(const quint8* bytes, int count);
    bool SetChannelMode(int index, int mode);
    int GetAccessoryState(int which);
    bool IsCommand59Set();

    // Command 15: a plug-in sensor's SPI port, up to 16 bytes written and 16
    // read at once; the longer transfer goes in pieces of 16 under one hold
    // of the driver's mutex (writes longer than 16 cannot also read).
    bool XferSingleTrellisSpiData(int index, const quint8* write, int writeCount, quint8* read,
                                  int readCount);
    bool XferTrellisSpiData(int index, const quint8* write, int writeCount, quint8* read, int readCount);

private:
    // One Modbus request to the ODO probe and its checked reply (registers from byte 3).
    bool OdoRequest(const char* name, quint16 start, quint16 count, QByteArray& reply);
    // Command 55 with the payload; the response payload on success.
    bool DeviceCommand(const QByteArray& payload, int waitMs, QByteArray* response);

    NorvaBLEDriver& m_driver;
    Pause m_pause;
};
