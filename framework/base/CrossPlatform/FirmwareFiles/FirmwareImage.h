#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// One firmware file as a flat byte image for the device programmer: Intel
// HEX, Motorola S-records (S1, S2, S3), the PSoC bootloader's ".cyacd" rows,
// or a plain binary file, each optionally headed by a version stamp
// ("Version-" and four digits) that is skipped. A text image is placed into
// an address window the caller chooses; gaps keep the caller's fill byte. A
// firmware built as 64 KB bank files (fw.h03 to fw.h06 for fw.hex) is joined
// into one image with a mask of the 16 KB blocks to program.
//
// Every record's checksum is verified; a line that is no valid record of
// its format is error 2. File names are matched regardless of letter case.
class FirmwareImage
{
public:
    enum Error
    {
        kNoError = 0,
        kOpenFailed = 1,     // also: a banked image lacks its bank 3
        kBadRecord = 2,      // or a .cyacd row without exactly 288 data bytes
        kBanksDiffer = 3,    // two bank files differ in their shared lower 48 KB
        kBinaryTooShort = 4, // a binary file gave fewer bytes than its size
        kFileTooLarge = 5,   // larger than any firmware file: not read
    };

    // No firmware file comes near these: the largest window a device takes
    // is 16 MB (the Pelica's RAM), as text records about three times that.
    static constexpr qint64 kMaxTextFileSize = qint64(64) << 20;
    static constexpr qint64 kMaxBinaryFileSize = qint64(32) << 20;

    // The largest record data a line may carry (HEX and S-records hold at
    // most 255 bytes, a .cyacd row 288).
    static constexpr int kRecordBufferSize = 512;
    // Lines longer than this are no record of any of the formats.
    static constexpr int kMaxLineLength = 999;
    static constexpr int kCyacdRowSize = 0x120;

    // Reads a text image into the window [base, base + size) with gaps of
    // fill; a file that cannot be opened is looked for as bank files.
    bool Load(const QString& path, uint32_t base, uint32_t size, uint8_t fill);
    // Reads a whole file as the image, base address 0.
    bool LoadBinary(const QString& path);
    // The record reader behind Load: writes the records inside the window
    // into out (at least size bytes long; bytes no record covers keep what
    // the caller put there), then cuts out to the highest byte written.
    bool ParseFile(const QString& path, QByteArray& out, uint32_t base, uint32_t size);

    // Decodes one Intel HEX or S-record line. Any output may be null; with
    // no data buffer only the header is read. With one (kRecordBufferSize
    // bytes), the data are decoded and the record's checksum verified.
    static bool ParseRecord(const QByteArray& line, uint32_t* address, int* length, int* type, uint8_t* data);
    // Decodes one .cyacd row line, the same way.
    static bool ParseCyacdRow(const QByteArray& line, int* arrayId, int* row, int* length, uint8_t* data);

    const QByteArray& GetData() const;
    uint8_t GetBankMask() const;
    uint32_t GetBaseAddress() const;
    int GetLastError() const;
    // Stores the code; true exactly when it is 0.
    bool SetError(int code);

private:
    static bool ParseRecordText(const char* text, int characters, uint32_t* address, int* length, int* type,
                                uint8_t* data);
    static bool ParseCyacdRowText(const char* text, int characters, int* arrayId, int* row, int* length,
                                  uint8_t* data);
    bool LoadBanks(const QString& path, uint8_t fill);
    bool ParseText(const QByteArray& text, bool cyacd, QByteArray& out, uint32_t base, uint32_t size);

    int m_lastError = 0;
    uint32_t m_baseAddress = 0;
    uint32_t m_extendedAddress = 0;
    uint8_t m_bankMask = 0;
    QByteArray m_data;
};

// Converts 2 × count hexadecimal characters of text into count bytes; false,
// with nothing converted, when one of them is no hexadecimal digit or text
// is shorter.
bool HexToBytes(const char* text, int textLength, uint8_t* out, int count);
