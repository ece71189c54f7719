#pragma once

#include "Firmware/BcspCodec.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class TrellisEmulator;
struct EmulatedRequest;

// The iWRAP Bluetooth module behind a wireless interface's USB controller,
// answering the controller's module requests of a TrellisEmulator (0xFB:
// 0x14 its UART, 0x27 the iAP engine, 0x28 the UART's parity, 0x12 a
// restart, 0x2F the controller's side of the baud rate).
//
// In text mode it answers iWRAP lines: "INFO" (the version line "WRAP THOR
// AI (5.0.2 build 901)" ...), "SET" (the address, name, stored settings and
// pairings), "SET BT PAIR [KEYTYPE]", "SET BT PAIR *", "SET CONTROL" with its
// baud rate, and stores every other "SET" line. After "BOOT 0001" and even
// parity it is in its boot mode: BCSP on the UART (link establishment by
// SYNC/CONF, reliable packets acknowledged and repeats dropped) carrying DFU
// class requests on channel 12 with states 0 (application idle), 1 (detach),
// 2 (DFU idle), 5 (download idle) and 10 (error). A download that ends with
// its empty block is stored, and parity none then returns to text mode; an
// unfinished one leaves the module in boot mode, where even parity starts the
// boot loader's link afresh. Other 0xFB sub-commands go to the handler the
// device had before (a FirmwareDeviceEmulator's, for an interface that is
// itself upgraded).
class BluetoothModuleEmulator
{
public:
    // Installs the 0xFB handler on the device, which must outlive this.
    explicit BluetoothModuleEmulator(TrellisEmulator& device);
    ~BluetoothModuleEmulator();
    BluetoothModuleEmulator(const BluetoothModuleEmulator&) = delete;
    BluetoothModuleEmulator& operator=(const BluetoothModuleEmulator&) = delete;

    // ---- Text mode
    void SetVersionLine(const QString& line); // the whole "WRAP THOR AI (...)" line
    void SetAddress(const QString& text);     // as the listing writes it
    // Empty: the listing has no name line.
    void SetName(const QString& name);
    // Lines of "SET BT PAIR ..." as the listing writes them.
    void SetPairingLines(const QStringList& lines);
    QStringList GetSettingLines() const;
    QStringList GetReceivedLines() const;
    int GetBaudRate() const { return m_baud; }
    // The module takes a new rate but reports this one afterwards (0: the rate set).
    void SetReportedBaud(int baud);
    int GetControllerBaud() const;
    bool IsIapOn() const;

    // ---- The interface's local pairing table (requests 0xFB 0x30 and 0x31)
    void SetLocalTable(int slotCount, quint16 signature);
    QByteArray GetLocalSlot(int slot) const;
    int GetLocalSlotsInUse() const;

    // ---- Boot mode
    bool IsInBootMode() const;
    int GetDfuState() const;
    QByteArray GetStoredImage() const;
    QVector<int> GetDownloadBlocks() const; // block numbers, in order
    QVector<int> GetDownloadLengths() const;
    int GetAcksReceived() const;
    int GetDfuRequestsHandled() const;
    // The module starts the DFU side in this state on its next boot link.
    void SetDfuState(int state);

    // ---- Faults
    // The next answer on channel 12 goes twice.
    void RepeatNextAnswer();
    // Status answers carry this many data bytes (6 is right).
    void SetStatusLength(int length);
    // Status answers announce this many data bytes whatever they carry (-1:
    // what they carry).
    void SetAnnouncedStatusLength(int length);
    // The boot mode never sends a link message.
    void SetSilent(bool silent);
    // Bytes sent before every frame.
    void SetNoise(const QByteArray& noise);
    // The next frame goes out with a bad CRC.
    void CorruptNextFrame();

private:
    bool HandleRequest(const EmulatedRequest& request, bool* ok, QByteArray* answer);
    void TakeTextLocked(const QByteArray& bytes);
    void AnswerLineLocked(const QString& line);
    QString ListingLocked() const;
    void TakeBootBytesLocked(const QByteArray& bytes);
    void TakePacketLocked(const BcspPacket& packet);
    void HandleDfuLocked(const BcspPacket& packet);
    void QueueLocked(const BcspPacket& packet);
    void QueueLinkLocked(quint32 message);
    void StartBootLinkLocked();

    mutable QMutex m_mutex;
    TrellisEmulator& m_device;
    std::function<bool(const EmulatedRequest&, bool*, QByteArray*)> m_previous;

    QString m_versionLine = QStringLiteral("WRAP THOR AI (5.0.2 build 901)");
    QString m_address = QStringLiteral("00:07:80:12:34:56");
    QString m_name = QStringLiteral("Norva WL 0001");
    QStringList m_pairings;
    QMap<QString, QString> m_settings; // key: the first three words
    QStringList m_received;
    QByteArray m_lineBuffer;
    QByteArray m_out;
    int m_baud = 115200;
    int m_reportedBaud = 0;
    int m_controllerBaud = 115200;
    bool m_iap = true;
    int m_parity = 0;
    bool m_bootPending = false;

    bool HandleLocalTableLocked(const EmulatedRequest& request, QByteArray* answer);
    QVector<QByteArray> m_localSlots;
    quint16 m_localSignature = 0;
    quint16 m_localSequence = 0;

    bool m_boot = false;
    BcspReceiver m_receiver;
    BcspPacket m_incoming;
    bool m_linkUp = false;
    int m_idleReads = 0;
    int m_expectedSequence = 0;
    int m_transmitSequence = 0;
    int m_dfuState = 0;
    int m_startState = 2;
    int m_nextBlock = 0;
    QByteArray m_download;
    QByteArray m_stored;
    bool m_manifested = false;
    QVector<int> m_blocks;
    QVector<int> m_lengths;
    int m_acks = 0;
    int m_handled = 0;

    bool m_repeatNext = false;
    int m_statusLength = 6;
    int m_announcedLength = -1;
    bool m_silent = false;
    QByteArray m_noise;
    bool m_corruptNext = false;
};
