#pragma once

#include "Transports/TrellisDeviceFiles.h"
#include "Transports/TrellisExtendedRequests.h"
#include "Transports/TrellisJtagPort.h"
#include "Transports/TrellisLocaleRecord.h"
#include "Transports/TrellisLoggerRecords.h"
#include "Transports/TrellisStreamFifos.h"

#include <QByteArray>
#include <QMutex>
#include <QReadWriteLock>
#include <QString>
#include <QVector>
#include <QWaitCondition>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <vector>

class QDomElement;
class TrellisThread;
class UsbDriver;

// The 16-byte channel status of request 0xF1.
struct TrellisChannelStatus
{
    int statusCode = 0; // 2: the device's own FIFO overflowed
    int flag = 0;
    qint16 values[4] = {};
    bool sensorPresent = false;
    int flags[3] = {};
    int signedByte = 0;
};

// Speaks the vendor requests of the maker's Trellis-line interfaces and
// handheld loggers to one device: directly on the control pipe, or through
// the device's bulk tunnel when it offers one. While the device samples, a
// stream thread reads bulk endpoint 0x82 into one FIFO per channel, which the
// interface empties from its poll.
//
// Locks: one request mutex makes each request (and each tunnelled
// request/reply pair) whole, whichever thread sends it; the FIFOs guard
// themselves and the stream demultiplexer; the USB-driver lock keeps the
// device from being swapped while a request or stream read uses it. The
// stream flags are atomic. No lock is held while another is taken in the
// reverse order: USB-driver lock, then request mutex or the FIFOs' mutex.
class TrellisDriver
{
public:
    // Stream error codes.
    enum StreamError
    {
        StreamOk = 0,
        StreamReadError = 1,
        StreamHardwareOverflow = 2,
        StreamFifoOverflow = 3,
        StreamBadBlock = 4,
    };

    static constexpr int kStreamEndpoint = 0x82;
    static constexpr int kBulkCommandEndpoint = 3;
    static constexpr int kFifoSize = TrellisStreamFifos::kFifoSize;
    static constexpr int kStreamReadSize = 4096;

    // How long the stream thread waits between reads while streaming and
    // while idle, and how long stopping it waits for it to end.
    struct Timing
    {
        int streamingWaitMs = 10;
        int idleWaitMs = 5000;
        int stopWaitMs = 5000;
    };

    // With startThread set, the stream thread starts at once (high priority).
    explicit TrellisDriver(bool startThread);
    TrellisDriver(bool startThread, const Timing& timing);
    // Stops the stream thread and deletes the FIFOs.
    ~TrellisDriver();
    TrellisDriver(const TrellisDriver&) = delete;
    TrellisDriver& operator=(const TrellisDriver&) = delete;

    // The device's driver, not owned (null detaches). Waits until no request
    // or stream read uses the old one, cancelling a stream read under way, so
    // the old driver may be deleted as soon as this returns. A new driver
    // starts on the control pipe and not streaming.
    void SetUsbDriver(UsbDriver* driver);
    UsbDriver* GetUsbDriver() const;

    // ---- Transport -------------------------------------------------------
    bool VendorRequestIn(int request, int value, int index, void* buffer, int length, int* transferred);
    bool VendorRequestOut(int request, int value, int index, const void* data, int length);
    // Request 0xF0: two endpoint addresses; exactly one of them IN makes the
    // tunnel. Otherwise (or on failure) requests use the control pipe.
    bool EnableTunnel();
    int GetTunnelOutEndpoint() const { return m_tunnelOut; }
    int GetTunnelInEndpoint() const { return m_tunnelIn; }

    // ---- Identity and status ----------------------------------------------
    // 0xF2: interface id, revision and up to extraSize bytes of extra
    // information (its first byte a letter naming the device kind).
    bool ReadInterfaceInfo(int* id, int* revision, uchar* extra = nullptr, int extraSize = 0,
                           int* extraCount = nullptr);
    // 0xF1; the fields reach byte 14, so fewer than 15 bytes fail.
    bool ReadChannelStatus(int channel, TrellisChannelStatus* status);
    // 0xEC: bit i set when a sensor is on channel i.
    bool ReadSensorPresence(quint32* mask);
    // 0xED: the product id, or -1.
    int ReadProductId();
    // 0x91: a 16-bit value, -1 when it did not come.
    int ReadDeviceWord();
    // An IN request without data (0xF3, 0xFF, 0x89, 0xEF, 0xF9, 0xFA ...).
    bool SendCommand(int request, int value = 0, int index = 0);

    // ---- Channels and sensors ---------------------------------------------
    // 0x01: the sensor's datasheet memory from its start.
    bool ReadDatasheetMemory(int channel, void* buffer, int length, int* transferred);
    // The datasheet the sensor on the channel keeps in its memory, imported
    // into the caller's sensor element. Up to five reads of the 8-byte header
    // (sensor id 1..0x7000, maximum size 4..8192, datasheet and extended sizes
    // at most 8192 each), then up to five reads of the whole datasheet, each
    // handed to the import; every rejected step is logged. True when an
    // import succeeded.
    bool ReadSensorDatasheet(int channel, QDomElement& sensor);
    static constexpr int kDatasheetAttempts = 5;
    static constexpr int kDatasheetHeaderSize = 8;
    // 0x02: with more than 5 bytes and both words non-zero, the block is sent
    // starting with the two words and its length.
    bool WriteChannelBlock(int channel, const void* data, int length, quint16 first = 0, quint16 second = 0);
    // 0x21: one sample record of the channel.
    bool ReadChannelSample(int channel, void* buffer, int length, int* transferred);
    // 0xC3: a page of the sensor's calibration memory.
    bool ReadSensorCalMemory(int channel, int page, void* buffer, int length, int* transferred);
    bool WriteSensorCalMemory(int channel, int page, const void* data, int length);
    // 0xC6: an exchange with the sensor's own processor.
    bool ReadSpiData(int channel, int command, int secondByte, int subAddress, void* buffer, int length,
                     int* transferred);
    bool WriteSpiData(int channel, int command, int secondByte, int subAddress, const void* data, int length);
    // 0x81: the channel's sampling set-up (period in ms when periodInMs, else µs).
    bool SetSamplePeriod(int channel, int period, int recordSize, int flag4, int flag5, int periodInMs,
                         int flag7);

    // ---- Sensor, file and identity operations (several requests each) -------
    // See TrellisOperations; these wait between requests on the caller's
    // thread.
    int ReadStableSensorId(int channel);
    bool ReadSensorText(int channel, QString& text);
    bool IsSensorPresent(int channel, int* flag = nullptr);
    bool ReadDeviceFileInfo(int entry, quint32* fourth, quint32* third, quint32* first, quint32* second,
                            QString* name, bool flagA = false, bool flagB = false);
    bool CheckNewFileSave(bool deleteFile);
    bool SetNewInterfaceID(int id);
    bool IsExternalMemoryBlank(bool* blank);
    // Up to 40 polls of the erase; see TrellisOperations for the programmer's
    // watched form.
    bool EraseExternalMemory();

    // ---- Handheld logger (0x85-0x8E, see TrellisLoggerRecords) -------------
    bool ReadLogFileList(quint16* entries, int count, int* received)
    {
        return m_logger.ReadLogFileList(entries, count, received);
    }
    bool ReadLogFileSize(int file, quint32* size) { return m_logger.ReadLogFileSize(file, size); }
    bool SetLogFilePosition(int file, quint32 position)
    {
        return m_logger.SetLogFilePosition(file, position);
    }
    bool ReadLogFile(int file, void* buffer, int length, int* transferred)
    {
        return m_logger.ReadLogFile(file, buffer, length, transferred);
    }
    bool SetHostAttached(int attached) { return m_logger.SetHostAttached(attached); }
    bool WriteDeviceRecord(int target, const TrellisDeviceRecord& record)
    {
        return m_logger.WriteDeviceRecord(target, record);
    }
    bool ReadDeviceRecord(TrellisDeviceRecord* record, int* received)
    {
        return m_logger.ReadDeviceRecord(record, received);
    }
    bool WriteLocaleRecord(const TrellisLocaleRecord* record) { return m_logger.WriteLocaleRecord(record); }
    bool WriteIndexedRecord(int index, const uchar* record)
    {
        return m_logger.WriteIndexedRecord(index, record);
    }
    bool ReadIndexedRecord(int index, uchar* record) { return m_logger.ReadIndexedRecord(index, record); }
    bool WriteWordTable(int value, int index, const quint32* words, int count)
    {
        return m_logger.WriteWordTable(value, index, words, count);
    }
    bool ReadWordTable(int value, int index, quint32* words, int count, int* received)
    {
        return m_logger.ReadWordTable(value, index, words, count, received);
    }

    // ---- Device files (0x90, see TrellisDeviceFiles) -------------------------
    quint16 OpenDeviceFile(const QString& path, quint32 first, quint32 second, quint32 third)
    {
        return m_deviceFiles.OpenDeviceFile(path, first, second, third);
    }
    bool CloseDeviceFile(int handle) { return m_deviceFiles.CloseDeviceFile(handle); }
    bool ReadDeviceFile(int handle, void* buffer, int length, int* transferred)
    {
        return m_deviceFiles.ReadDeviceFile(handle, buffer, length, transferred);
    }
    bool WriteDeviceFile(int handle, const void* data, int length)
    {
        return m_deviceFiles.WriteDeviceFile(handle, data, length);
    }
    bool SetDeviceFilePosition(int handle, quint32 position, bool alternate)
    {
        return m_deviceFiles.SetDeviceFilePosition(handle, position, alternate);
    }
    bool ReadDeviceFileBlock(int entry, uchar* record, bool flagA, bool flagB)
    {
        return m_deviceFiles.ReadDeviceFileBlock(entry, record, flagA, flagB);
    }
    quint16 GetNextDirectoryEntry(int directoryHandle)
    {
        return m_deviceFiles.GetNextDirectoryEntry(directoryHandle);
    }
    bool DeleteDeviceFile(const QString& path) { return m_deviceFiles.DeleteDeviceFile(path); }
    static constexpr int kDeviceFileRecordSize = TrellisDeviceFiles::kDeviceFileRecordSize;
    static void SetOpenRequestCounter(quint16 last) { TrellisDeviceFiles::SetOpenRequestCounter(last); }

    // ---- Memories and programmable logic ------------------------------------
    bool WriteMemory(quint32 address, const void* data, int length);              // 0xA0 OUT
    bool ReadMemory(quint32 address, void* buffer, int length, int* transferred); // 0xA0 IN
    bool HoldBridgeReset(bool hold);                                              // 0xA0 at 0x7F92
    bool CheckProgramResult();                                                    // 0xA1
    // The JTAG port (0xF4-0xF6, see TrellisJtagPort).
    bool JtagClock(int firstLevel, int secondLevel, int* input)
    {
        return m_jtag.JtagClock(firstLevel, secondLevel, input);
    }
    bool ShiftJtagBlock(int bitCount, const uchar* first, const uchar* second)
    {
        return m_jtag.ShiftJtagBlock(bitCount, first, second);
    }
    bool ReadJtagCapture(int bitCount, uchar* capture) { return m_jtag.ReadJtagCapture(bitCount, capture); }
    bool JtagShift(int bitCount, const uchar* tms, const uchar* tdi, uchar* tdo)
    {
        return m_jtag.JtagShift(bitCount, tms, tdi, tdo);
    }
    // The same shift under the name the sensor operations give it.
    bool ShiftJtagBits(int bitCount, const uchar* first, const uchar* second, uchar* capture)
    {
        return m_jtag.JtagShift(bitCount, first, second, capture);
    }
    bool WriteProgrammerBlock(const void* data, int length);              // 0xF8
    bool ReadProgrammerBlock(void* buffer, int length, int* transferred); // 0xF7

    // ---- Extended requests (0xFB) -------------------------------------------
    // The sub-command goes in the high byte of wIndex, indexLow in its low byte.
    bool ExtendedRequestIn(int sub, int value, int indexLow, void* buffer, int length, int* transferred)
    {
        return m_extended.ExtendedRequestIn(sub, value, indexLow, buffer, length, transferred);
    }
    bool ExtendedRequestOut(int sub, int value, int indexLow, const void* data, int length)
    {
        return m_extended.ExtendedRequestOut(sub, value, indexLow, data, length);
    }
    // 0x01
    bool ShowDisplayText(int position, const QByteArray& text)
    {
        return m_extended.ShowDisplayText(position, text);
    }
    // 0x03
    bool WriteStagingMemory(quint32 address, const void* data, int length)
    {
        return m_extended.WriteStagingMemory(address, data, length);
    }
    bool ReadStagingMemory(quint32 address, void* buffer, int length, int* transferred)
    {
        return m_extended.ReadStagingMemory(address, buffer, length, transferred);
    }
    // 0x04
    bool ReadExtMemory(quint32 address, void* buffer, int length, int* transferred)
    {
        return m_extended.ReadExtMemory(address, buffer, length, transferred);
    }
    // 0x05
    bool WriteExtMemory(quint32 address, const void* data, int length)
    {
        return m_extended.WriteExtMemory(address, data, length);
    }
    // 0x06
    bool EraseExtMemoryAt(quint32 address) { return m_extended.EraseExtMemoryAt(address); }
    // 0x0B
    bool EraseExtMemory() { return m_extended.EraseExtMemory(); }
    // 0x10: at most 32 bytes to a chip on the device's SPI bus; more is refused.
    bool WriteSpiBusChip(int value, const void* data, int length)
    {
        return m_extended.WriteSpiBusChip(value, data, length);
    }
    bool ReadSpiBusChip(int value, void* buffer, int length, int* transferred)
    {
        return m_extended.ReadSpiBusChip(value, buffer, length, transferred);
    }
    // 0x11, 0x17 or 0x1B: the parameters of a chip-programming step.
    bool WriteProgrammingParameters(int sub, quint32 a, quint32 b, quint32 c)
    {
        return m_extended.WriteProgrammingParameters(sub, a, b, c);
    }
    // The Bluetooth module's sub-commands, the one table the driver and the
    // emulated modules share. Parity sits at 0x28 and the iAP switch at 0x27
    // ("a module setting" of the request table); 0x12 both prepares the
    // module for a download and restarts it into its firmware.
    enum ModuleRequest
    {
        kModuleRestart = 0x12,
        kModuleSerial = 0x14,
        kModuleReset = 0x21,
        kModuleIapState = 0x27,
        kModuleSerialParity = 0x28,
        kModuleUartBaud = 0x2F,
        kModuleBootloader = 0x32,
    };
    // 0x12
    bool PrepareModuleDownload() { return m_extended.PrepareModuleDownload(); }
    // A plain restart of the module into its firmware (0x12, no data).
    bool RestartModule() { return m_extended.RestartModule(); }
    // 0x14
    bool WriteModuleSerial(const void* data, int length)
    {
        return m_extended.WriteModuleSerial(data, length);
    }
    bool ReadModuleSerial(void* buffer, int length, int* transferred)
    {
        return m_extended.ReadModuleSerial(buffer, length, transferred);
    }
    // 0x27: the interface's iAP engine on the module link off (0) or on (1).
    bool SetModuleIapState(int state) { return m_extended.SetModuleIapState(state); }
    // 0x18
    bool WriteControlWord(quint32 word) { return m_extended.WriteControlWord(word); }
    // 0x19
    bool ReadControlWord(quint32* word) { return m_extended.ReadControlWord(word); }
    // 0x1E: three versions, each (high byte) × 65536 + (low byte).
    bool ReadModuleVersions(int* versions) { return m_extended.ReadModuleVersions(versions); }
    // 0x21
    bool ResetModule(int mode) { return m_extended.ResetModule(mode); }
    // 0x22: a big-endian 16-bit version.
    bool ReadModuleVersion(int value, int* version) { return m_extended.ReadModuleVersion(value, version); }
    // 0x25: exactly 10 bytes.
    bool ReadBatteryStatus(quint32* value, bool* flag0, bool* flag1)
    {
        return m_extended.ReadBatteryStatus(value, flag0, flag1);
    }
    // 0x28
    bool SetModuleSerialParity(int parity) { return m_extended.SetModuleSerialParity(parity); }
    // 0x34: the four 16-bit idSlots of the interface-id storage.
    bool ReadInterfaceIdStorage(quint16* idSlots, int* received)
    {
        return m_extended.ReadInterfaceIdStorage(idSlots, received);
    }
    bool WriteInterfaceIdStorage(const quint16* idSlots)
    {
        return m_extended.WriteInterfaceIdStorage(idSlots);
    }

    // Three writes to bulk endpoint 3: a start marker, the block, and an end
    // marker with the two arguments; the last write's result.
    bool SendBulkCommand(const void* data, int length, quint16 first, quint16 second);

    // ---- Stream --------------------------------------------------------------
    bool StartThread();
    void StopThread();
    bool IsThreadRunning() const;
    // Replaces the FIFOs by count empty ones.
    void SetFifoCount(int count);
    int GetFifoCount() const;
    // One rate code per FIFO, -1 for a channel that stays off.
    bool StartStreaming(const QVector<qint16>& rateCodes);
    bool StopStreaming(int indexValue, int parameter);
    bool ConfigureStopOptions();
    // Takes at most length bytes, in whole granules, out of the channel's FIFO.
    // True when bytes came or the stream goes on; false once it ended and the
    // FIFO is empty, or for a channel without a FIFO.
    bool ReadStream(int channel, void* buffer, int length, int granule, int* transferred);
    int GetStreamError() const { return m_streamError; }
    bool IsStreaming() const { return m_streaming; }
    bool ResetStreamPipe();
    bool ReadStreamRaw(void* buffer, int length, int* transferred);
    // Sorts bytes read from the stream endpoint into the channel FIFOs
    // (framed by channel when the device has more than one FIFO) and ends the
    // stream on a fault; nothing while the stream is not running. The stream
    // thread's own path (PollStreamOnce).
    void QueueStreamBytes(const uchar* bytes, int count);

    // The stream thread's loop; it runs on the stream thread.
    void SampleThread();
    // One pass of that loop after its wait: reads the stream endpoint once
    // when streaming. Tests call it on their own thread with no stream thread.
    void PollStreamOnce();

    // ---- Firmware writing ------------------------------------------------------
    // The names the device programmer speaks in, over the requests above.
    bool SetUsbCpuReset(bool hold); // 0xA0 at 0x7F92, one byte
    bool CheckPsocImage();          // 0xA1: true when the byte is nonzero
    // Bulk pipe 3: the row bytes framed with the array id and row number.
    bool WritePsocRow(int arrayId, int row, int count, const void* bytes);
    // 0xFB 0x01 at a character position; length 0 takes the text's length.
    bool DisplayText(int position, const char* text, int length = 0);
    bool EraseExtMemorySector(quint32 address); // 0xFB 0x06: the 4 KB sector there
    // 0xFB 0x11 / 0x17 / 0x1B: the device copies length bytes from RAM at
    // source into its flash, its FPGA configuration or its power manager.
    bool ProgramFlashFromRam(quint32 destination, quint32 source, quint32 length);
    bool ProgramFpgaFromRam(quint32 destination, quint32 source, quint32 length);
    bool ProgramMsp430FromRam(quint32 destination, quint32 source, quint32 length);
    // 0xFB 0x10: at most 32 bytes of the configuration EEPROM at an offset.
    bool WriteConfigEeprom(const void* bytes, int offset, int count);
    bool ReadConfigEeprom(void* buffer, int offset, int count, int* received);

    // ---- Firmware upgrade of a whole device ---------------------------------
    // 0xFB 0x0C: the loader's memory (a 24-bit address).
    bool ReadLoaderMemory(quint32 address, void* buffer, int length, int* transferred)
    {
        return m_extended.ReadLoaderMemory(address, buffer, length, transferred);
    }
    // 0xFB 0x0A IN without data: a boot command (101 into the Roamer's boot
    // programming, 84 after it).
    bool SendBootCommand(int code) { return m_extended.SendBootCommand(code); }
    // 0xFB 0x1A OUT: a command to a peripheral of the handheld logger.
    bool SendPeripheralCommand(int command, int channel, const void* data, int length)
    {
        return m_extended.SendPeripheralCommand(command, channel, data, length);
    }
    // 0xFB 0x1C: a 6-byte header (wValue 0; its first word must not be 0, its
    // second goes to *status), then the reply (wValue 1).
    bool ReadPeripheralReply(int* status, void* buffer, int length)
    {
        return m_extended.ReadPeripheralReply(status, buffer, length);
    }
    // 0xFB 0x1E: three 16-bit words, each as (high byte) x 65536 | low byte;
    // all 0 and false when the request fails.
    bool ReadComponentVersions(int* first, int* second, int* third)
    {
        return m_extended.ReadComponentVersions(first, second, third);
    }
    // 0xFB 0x22: two bytes, big-endian; true only when exactly two came.
    bool ReadCpldVersion(int value, int* version) { return m_extended.ReadCpldVersion(value, version); }
    // 0xFB 0x24 | tag OUT with wValue = value.
    bool WriteIdBlock(int tag, int value, int length, const void* data)
    {
        return m_extended.WriteIdBlock(tag, value, length, data);
    }
    // The next entry of an open device folder (0x90 sub 10), 0 when none.
    quint16 GetDeviceFileStatus(int directoryHandle) { return GetNextDirectoryEntry(directoryHandle); }

private:
    bool ReadExactly(int request, int value, int index, void* buffer, int length);
    // The vendor requests above as the request helpers send them.
    TrellisRequestIn RequestsIn();
    TrellisRequestOut RequestsOut();
    void EndStream(int error);
    void Wake();

    Timing m_timing;
    mutable QReadWriteLock m_usbLock{QReadWriteLock::Recursive};
    UsbDriver* m_usb = nullptr;
    QMutex m_requestMutex;
    std::atomic<int> m_tunnelOut{0};
    std::atomic<int> m_tunnelIn{0};

    // Stop options.
    bool m_stopPayload = false;
    bool m_drainAfterStop = false;

    std::atomic<bool> m_streaming{false};
    std::atomic<bool> m_reset{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_streamError{StreamOk};
    std::atomic<int> m_skipCount{0};

    QMutex m_wakeMutex;
    QWaitCondition m_wakeCondition;
    bool m_wakePending = false;
    std::unique_ptr<TrellisThread> m_thread;

    TrellisStreamFifos m_fifos;
    std::vector<uchar> m_streamBuffer;
    // The request helpers, each sending through VendorRequestIn/Out.
    TrellisExtendedRequests m_extended;
    TrellisDeviceFiles m_deviceFiles;
    TrellisJtagPort m_jtag;
    TrellisLoggerRecords m_logger;
};
