#pragma once

#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

#include <functional>

class NorvaBLEDriver;

// The burst transfers of a wireless sensor, and the flash commands that move
// burst memory to and from flash: up to 1024 bytes between the
// computer and the sensor's burst memory, announced with command 9, carried
// as numbered packets (command 10 from the computer, response 10 from the
// sensor) and closed by a done exchange (command 11, response 11) that
// reports the packets still missing and a 16-bit checksum; missing packets
// go again, five times at most.
//
// The driver owns one and calls a transfer under its own mutex; responses 10
// and 11 arrive on the transport's thread through OnBurstData and
// OnBurstDone, which take only this object's mutex.
class NorvaBLEBurstTransfer
{
public:
    using Pause = std::function<void(int ms)>;

    static constexpr int kMaxTransfer = 1024;
    static constexpr int kMaxPackets = 32;
    static constexpr int kRetries = 5;
    static constexpr int kMaxPacketData = 144;

    NorvaBLEBurstTransfer(NorvaBLEDriver& driver, Pause pause);

    bool Write(const quint8* data, int length);
    bool Read(quint8* destination, int length);

    // The transfers' steps, each one command sent without waiting (and
    // without the driver's mutex: a transfer holds it). Command 9 announces
    // a burst of total bytes in packets of packetSize data bytes (direction 1
    // a read, 0 a write); command 10 carries one packet of a write, its index
    // then at most kMaxPacketData bytes; command 11 closes a write or asks a
    // read for its missing packets again (the word is 0 in every use).
    bool StartTransfer(int direction, int total, int packetSize);
    bool WritePacket(int index, const quint8* data, int length);
    bool SendDone(quint32 word);

    // The flash behind the burst memory (each command holds the driver's
    // mutex for itself). Command 13 (5000 ms): count bytes at the address of
    // the sensor's own flash (selector 0) or of an attached chip (1).
    bool EraseFlash(quint32 address, int count, int selector);
    // Command 14 (1000 ms): burst memory to a location's flash at the address,
    // or (read) the flash into burst memory; value gets the answer's 16-bit
    // start when there is one, else 0.
    bool XferBurstRam(bool read, int location, quint32 address, int count, int* value);
    // Command 16: the sensor restarts into what its flash holds.
    bool RestartDevice(quint32 argument);

    // Response 10 and response 11 (the transport's thread).
    void OnBurstData(const quint8* bytes, int length);
    void OnBurstDone(const quint8* bytes, int length);

    // The packet payload for a maximum packet size of the link.
    static int PacketPayload(int maxPacket);
    // The complement of the sum of the bytes, 16 bits.
    static quint16 Checksum(const quint8* bytes, int length);

private:
    bool WaitForDone(int ms);

    NorvaBLEDriver& m_driver;
    Pause m_pause;

    QMutex m_mutex;
    QWaitCondition m_doneChanged;
    quint32 m_missing = 0;
    quint8* m_destination = nullptr;
    int m_readTotal = 0;
    int m_payload = 16;
    bool m_done = false;
    quint16 m_deviceChecksum = 0;
};
