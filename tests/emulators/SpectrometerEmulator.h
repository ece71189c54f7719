#pragma once

#include "Transports/UsbDriver.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QVector>
#include <QWaitCondition>

// A spectrometer of any row of the table from the device's side: the Ocean
// Optics form (commands written to the command endpoint, replies queued on
// the reply endpoint, the spectrum on 0x82, its first 2048 bytes on 0x86 for
// a high-speed model with a second endpoint) or, for the maker's model, the
// vendor form (the spectrum read from 0x82 after request 9, or as the reply
// to IN 9 over the wireless link). Spectra are made from raw pixel readings
// in the model's own encoding. Faults: failed requests and transfers, a
// spectrum cut short, stray bytes before it, unplugging. Safe on any thread.
class SpectrometerEmulator : public UsbDriver
{
public:
    struct Command
    {
        bool vendor = false;
        bool in = false;
        int request = 0;
        int value = 0;
        int index = 0;
        QByteArray bytes; // the Ocean Optics command bytes, or OUT data
    };

    explicit SpectrometerEmulator(int productId);

    void SetTransportKind(int kind);
    void SetHighSpeed(bool highSpeed);
    // The raw readings of the next spectra (one per pixel).
    void SetPixels(const QVector<quint16>& raw);
    // The next spectrum is cut after this many bytes (-1: whole).
    void CutNextSpectrum(int bytes);
    // Bytes sent ahead of the next spectrum on its endpoint.
    void PrependToNextSpectrum(const QByteArray& bytes);
    // Each spectrum read waits this long before it answers, as a device
    // busy integrating does (the lock is not held meanwhile). AbortPipe on
    // its endpoint ends the wait, and the read fails as a cancelled one.
    void SetSpectrumReadDelay(int milliseconds);
    void SetIdentityText(const QByteArray& text);
    void SetInformation(int slot, const QByteArray& text);
    void SetSetting(int request, int index, int value);
    // What reads of the calibration memory answer, from their offset (a
    // null array: 0x5A bytes, an erased memory).
    void SetCalibrationBlock(const QByteArray& block);
    void FailRequests(int request, int count = 1);
    void FailBulk(int endpoint, int count = 1);
    void Unplug();

    QVector<Command> GetCommands() const;
    // Every bulk read as (endpoint, bytes asked).
    QVector<QPair<int, int>> GetBulkReads() const;
    // Commands that arrived while a spectrum was still being read out.
    int GetInterleavedCommandCount() const;
    // How often AbortPipe was called on the endpoint.
    int GetAbortCount(int endpoint) const;
    // Whether a spectrum read waits in its delay now.
    bool IsSpectrumReadWaiting() const;
    void ClearHistory();
    // The spectrum bytes the model sends for the readings (its end byte too).
    QByteArray EncodeSpectrum(const QVector<quint16>& raw) const;

    int GetVendorId() const override;
    int GetProductId() const override { return m_productId; }
    int GetTransportKind() const override;
    bool VendorRequestIn(int request, int value, int index, void* buffer, int length,
                         int* transferred) override;
    bool VendorRequestOut(int request, int value, int index, const void* data, int length) override;
    bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred) override;
    bool BulkWriteRequest(int endpoint, const void* data, int length, int* transferred) override;
    bool AbortPipe(int endpoint) override;

private:
    bool TakeFailureLocked(QMap<int, int>& failures, int key);
    QByteArray ReplyLocked(const QByteArray& command, bool vendor, int value) const;
    void QueueSpectrumLocked();
    static void Deliver(const QByteArray& answer, void* buffer, int length, int* transferred);

    mutable QMutex m_mutex;
    const int m_productId;
    int m_transportKind = UsbTransportLocal;
    bool m_highSpeed = false;
    QVector<quint16> m_pixels;
    int m_cut = -1;
    QByteArray m_prefix;
    QByteArray m_identity = "Emulated spectrometer";
    QMap<int, QByteArray> m_information;
    QByteArray m_calibrationBlock;
    QMap<int, int> m_settings;         // (request << 16 | index) -> value
    QMap<int, QByteArray> m_endpoints; // bytes waiting per IN endpoint
    QMap<int, int> m_requestFailures;
    QMap<int, int> m_bulkFailures;
    bool m_plugged = true;
    QVector<Command> m_commands;
    QVector<QPair<int, int>> m_bulkReads;
    int m_interleaved = 0;
    int m_readDelayMs = 0;
    QWaitCondition m_aborted;
    QMap<int, int> m_aborts;
    int m_readsWaiting = 0;
};
