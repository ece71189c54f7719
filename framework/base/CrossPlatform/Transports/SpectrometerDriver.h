#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <atomic>

class UsbDriver;

// One row of the spectrometer table: a model's endpoints and pixel count.
// An endpoint of 0 means the model has none.
struct SpectrometerModel
{
    const char* name;
    int productId;
    int commandOut;
    int replyIn;
    int spectrumIn;
    int secondSpectrumIn;
    int pixels;
    double range[2];
};

// The spectrometers the spectrometer interface works with: six Ocean Optics
// models, spoken to with one-byte commands on bulk endpoints, and the maker's
// own model, spoken to with the same commands as vendor requests (over the
// wireless link even the spectrum is a vendor-request reply). A spectrum comes
// back as doubles in percent of the model's full scale.
//
// Threads: every operation holds the driver's mutex for its whole exchange,
// so the interface's settings calls never interleave with a spectrum read of
// its acquisition thread. AbortTransfers alone takes another lock, so that
// it reaches a read under way.
class SpectrometerDriver
{
public:
    static constexpr int kMakerProductId = 0x0020;
    static constexpr int kStatusLength = 16;
    static constexpr int kInformationLength = 20;
    static constexpr int kIdentityLength = 64;
    // A high-speed model's first spectrum read, from its second endpoint.
    static constexpr int kFirstSpectrumRead = 2048;
    // USB650 and USB2000 spectra come in packets of 64 low then 64 high bytes.
    static constexpr int kPacketBytes = 128;

    SpectrometerDriver();
    SpectrometerDriver(const SpectrometerDriver&) = delete;
    SpectrometerDriver& operator=(const SpectrometerDriver&) = delete;

    // The table, and the row of a product id (null: none).
    static const QVector<SpectrometerModel>& Models();
    static const SpectrometerModel* FindModel(int productId);

    // Takes the device (borrowed; null forgets it and succeeds), finds its
    // row, reads the status for the high-speed flag and initialises it. False
    // for a product id outside the table or a failed exchange.
    bool SetUsbDriver(UsbDriver* driver);
    bool HasModel() const;
    QString GetModelName() const;
    int GetPixelCount() const;
    bool IsHighSpeed() const;
    bool IsVendorProtocol() const;
    bool IsOverWirelessLink() const;
    double GetRangeLow() const;
    double GetRangeHigh() const;

    // One spectrum, pixel by pixel in percent; out is left alone on failure.
    bool ReadSpectrum(QVector<double>& out);
    // Any thread, without waiting for an exchange under way: cancels the
    // transfers in flight on the model's bulk endpoints, and a spectrum read
    // under way fails at its next step instead of starting another transfer.
    // A transfer that begins after this returns is not touched (call again
    // until the reader has let go). Requests of the wireless link end by
    // their own time-out.
    void AbortTransfers();
    bool SetIntegrationTime(quint32 microseconds);
    bool SetStrobe(int index, bool on);
    bool SetTriggerMode(int mode);
    bool QueryInformation(int slot, QString* text);
    QString ReadIdentityText();
    bool Initialize();
    bool ReadStatus(QByteArray* status);

    // ---- The maker's model only (false or -1 on another).
    // OUT with wValue (0x20, 0x21, 0x24) or wValue and wIndex (0x22, 0x25).
    bool WriteSetting(int request, int value, int index = 0);
    // IN 0x21 and 0x24 (2 bytes, little-endian) or 0x22 and 0x25 (1 byte).
    int ReadSetting(int request, int index = 0);
    bool StartStream();            // OUT 0x82
    bool StopStream();             // OUT 0x83
    bool WriteExtended(int value); // OUT 0xFB, wIndex 0x2900
    // Request 5 with wIndex 0xA500: a block of the calibration memory.
    bool ReadCalibrationBlock(int offset, void* buffer, int length, int* transferred);
    bool WriteCalibrationBlock(int offset, const void* data, int length);

    // The conversion of raw spectrum bytes for a model: n = bytes / 2 values,
    // or for the USB650 and USB2000 whole packets up to the pixel count.
    // False when the bytes cannot make a spectrum of the model.
    static bool ConvertSpectrum(const SpectrometerModel& model, const uchar* bytes, int count,
                                QVector<double>& out);

private:
    bool IsPacketModel() const;
    // The Ocean Optics bytes on the command endpoint, or the vendor request
    // of the same number with the value and index.
    bool CommandLocked(const QByteArray& command, int vendorValue, int vendorIndex);
    // The same, then the reply: from the reply endpoint or as the IN request.
    bool ExchangeLocked(const QByteArray& command, int vendorValue, void* reply, int length, int* received);
    bool ReadStatusLocked(QByteArray* status);
    bool InitializeLocked();

    mutable QMutex m_mutex;
    UsbDriver* m_usb = nullptr;
    // The device and model AbortTransfers reaches, set with m_usb and
    // m_model under both locks.
    QMutex m_abortMutex;
    UsbDriver* m_abortUsb = nullptr;
    const SpectrometerModel* m_abortModel = nullptr;
    // Counts the aborts: a read that sees it change stops.
    std::atomic<unsigned> m_aborts{0};
    const SpectrometerModel* m_model = nullptr;
    bool m_vendor = false;
    bool m_wireless = false;
    bool m_highSpeed = false;
};
