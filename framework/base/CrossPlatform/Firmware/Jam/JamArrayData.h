#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct JamHeapRecord;

// The textual forms of a BOOLEAN array's initial data (BIN, HEX, RLC and the
// compressed ACA form) and the ACA compressor's decoder. Every decoder works
// on the data text with whitespace removed, checks its length against the
// array's dimension and never writes outside the array or reads outside the
// text; malformed data are status 3.
class JamArrayData
{
public:
    enum Format
    {
        kList = 1,
        kBin,
        kHex,
        kRlc,
        kAca,
    };
    // The ACA window of each program version.
    static constexpr int kWindowVersion1 = 8192;
    static constexpr int kWindowVersion2 = 8191;

    // 0 to 63 for the 6-bit alphabet ('0'-'9', 'A'-'Z', 'a'-'z', '_', '@'), else -1.
    static int SixBitValue(int c);

    // Each decoder reads text from *at, fills the record's words and leaves *at
    // after what it used. requireEnd: the digits must be followed by ';'.
    static int LoadBin(JamHeapRecord& record, const std::string& text, int version);
    static int LoadHex(JamHeapRecord& record, const std::string& text, int version, bool requireEnd);
    static int LoadRlc(JamHeapRecord& record, const std::string& text);
    // The ACA text (ended by ';') into the array; its unpacked length must be
    // the array's byte count.
    static int LoadAca(JamHeapRecord& record, const std::string& text, int version);

    // 6-bit characters from *at into packed bytes until ';' (initial data) or
    // the first character that is not a letter, digit, '@' or '_'.
    static int PackText(const std::string& text, size_t* at, bool untilSemicolon,
                        std::vector<std::uint8_t>* packed);

    // Unpacks into *out: the unpacked length; -1 when the stated length
    // exceeds expected (or, with expected < 0, what the stream could expand
    // to); -3 for a stream that is malformed or ends early.
    static std::int64_t AcaUnpack(const std::vector<std::uint8_t>& packed, std::vector<std::uint8_t>* out,
                                  std::int64_t expected, int version);
};
