#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class TrellisDriver;

// One record of a pairing table: what the module lists, in the layout the
// interface keeps in its own memory (32 bytes).
struct PairingTableEntry
{
    quint16 signature = 0;
    quint16 sequence = 0;
    quint8 keyType = 255; // 255: the module gave none
    quint8 slot = 0;
    quint8 address[6] = {};
    quint8 linkKey[16] = {};
};

// The iWRAP Bluetooth module's identity and configuration, in text commands
// over the module UART that the TrellisDriver tunnels: its firmware version,
// address and name from the "INFO" and "SET" listings, the fixed script the
// wireless interfaces need (written, then verified against a new listing),
// its UART baud rate and the pairings it lists. Runs on the caller's thread;
// the waits between a command and its answer go through the sleep function.
class BTModuleSettings
{
public:
    using SleepFunction = std::function<void(int milliseconds)>;

    static constexpr int kTextSize = 4096;

    // The driver is not owned.
    explicit BTModuleSettings(TrellisDriver* driver);
    // Null restores the blocking sleep.
    void SetSleepFunction(SleepFunction sleep);

    bool LoadSettings();
    bool SaveSettings();
    // 0 when the rate could not be read.
    int GetBaudRate();
    // Only 115200 and 460800, on interfaces with product id 32 or 14; true
    // only when the module reports the new rate afterwards.
    bool SetBaudRate(int baud);
    bool ReadPairingTableFromModule(QList<PairingTableEntry>& entries);
    // The interface's own pairing table (module version 5.0.2 build 901 only
    // for the three operations that read the module first). Slots past 255
    // cannot be addressed (their requests would be the table's status
    // request) and are not read.
    bool ReadLocalPairingTable(QList<PairingTableEntry>& entries);
    bool TransferPairingTable();
    bool DumpPairingTable();
    bool ClearPairingTable();
    void DumpPairingTableEntry(const PairingTableEntry& entry) const;
    // The 32 bytes of an entry, and back.
    static QByteArray EncodeEntry(const PairingTableEntry& entry);
    static PairingTableEntry DecodeEntry(const uchar* bytes);
    static constexpr int kMaxLocalSlots = 256;
    void StopIap();
    void StartIap();

    int GetVersion(int part) const { return m_version[part]; }
    qint64 GetPackedVersion() const
    {
        return PackVersion(m_version[0], m_version[1], m_version[2], m_version[3]);
    }
    QString GetAddressText() const { return m_addressText; }
    const quint8* GetAddress() const { return m_address; }
    QString GetName() const { return m_name; }
    // The name SaveSettings gives the module.
    void SetName(const QString& name) { m_name = name; }
    const QByteArray& GetText() const { return m_text; }

    // major x 1,000,000 + minor x 100,000 + patch x 10,000 + build.
    static qint64 PackVersion(int major, int minor, int patch, int build);
    // The value after the key anywhere in the text, blanks and tabs skipped,
    // up to a line end and at most maximum - 1 characters; null when the key
    // is missing.
    static QByteArray FindValue(const QByteArray& text, const char* key, int maximum);
    // A pairing line of the module's listing; false for one that is not.
    static bool ParsePairingLine(const QString& line, PairingTableEntry* entry);
    // The script lines SaveSettings writes after the name.
    static const char* const kScript[];
    static const int kScriptLines;

private:
    struct LocalStatus
    {
        quint16 signature = 0;
        quint16 slotCount = 0;
        quint16 inUse = 0;
        quint16 sequence = 0;
        quint16 nextFree = 0;
    };
    bool ReadLocalStatus(LocalStatus* status);
    bool LocalTableSupported();
    bool SendText(const QByteArray& text);
    QByteArray ReceiveText();
    bool ReadInto(QByteArray& text, int maximum);
    void DropInput();
    void Sleep(int milliseconds);

    TrellisDriver* m_driver;
    SleepFunction m_sleep;
    QByteArray m_text;
    quint8 m_address[6] = {};
    QString m_addressText;
    QString m_name;
    int m_version[4] = {};
};
