/*
 * Runs small Jam programs against a recording host and checks how each text form of initial array
 * data lands in the elements, then feeds hand-packed compressed streams to
 * JamArrayData::AcaUnpack. The table cases wrap one declaration in a program, print the array and
 * compare that single line. RepeatStream builds one stream with StreamWriter; its Bytes go
 * straight to the unpacker, while its Text is embedded in programs.
 */
#include "Firmware/Jam/JamArrayData.h"
#include "Firmware/Jam/JamStatus.h"
#include "Firmware/Jam/JamSymbolTable.h"
#include "RecordingJamHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A declaration's initial data, read back element by element (element 0
// first) by the same program.
struct DataCase
{
    const char* name;
    // True wraps the declaration in a procedure run through the action RUN; false leaves it at top
    // level, ends with EXIT and passes no action.
    bool version2;
    const char* declaration; // of A
    int dimension;
    int status;
    const char* elements; // '0'/'1' per element, or decimal items joined by ','
};

// Builds one PRINT for the whole array. Items print with nothing between them, so integers get a
// quoted comma; without it 1 and 2 would read as 12.
std::string Dump(int dimension, bool integers)
{
    std::string print = "PRINT ";
    for (int i = 0; i < dimension; ++i)
        print += std::string(i && integers ? ", \",\", " : i ? ", " : "") + "A[" + std::to_string(i) + "]";
    return print + ";\n";
}

class JamInitialData : public ::testing::TestWithParam<DataCase>
{
};

TEST_P(JamInitialData, DecodesEachFormat)
{
    const DataCase& c = GetParam();
    // Matches only at the very start of the text, so a declaration that opens with another type
    // counts as not integer.
    const bool integers = std::string(c.declaration).rfind("INTEGER", 0) == 0;
    const std::string body = std::string(c.declaration) + "\n" + Dump(c.dimension, integers);
    const std::string program =
        c.version2 ? "ACTION RUN = P;\nPROCEDURE P;\n" + body + "ENDPROC;\n" : body + "EXIT 0;\n";
    RecordingJamHost host;
    const JamRunResult r = RunJamProgram(host, program, c.version2 ? "RUN" : nullptr);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) {
        ASSERT_EQ(host.printed.size(), 1u);
        EXPECT_EQ(host.printed[0], c.elements);
    }
}

// The versions differ in direction. With 8 elements, $80 sets element 7, while HEX 80 reads its
// first digit into elements 0 to 3, low bit first, and sets element 3. Integer lists reverse too:
// 1, 2, 3 leaves 3 in A[0] under version 2. RLC A2I3Q3 5 joins two zeros, three ones and the bits
// of 5. Runs must fill the array exactly, so I9 and I7 both fail.
INSTANTIATE_TEST_SUITE_P(
    Formats, JamInitialData,
    ::testing::Values(DataCase{"V2Bin", true, "BOOLEAN A[4] = #1000;", 4, 0, "0001"},
                      DataCase{"V1Bin", false, "BOOLEAN A[4] = BIN 1000;", 4, 0, "1000"},
                      DataCase{"V2Hex", true, "BOOLEAN A[8] = $80;", 8, 0, "00000001"},
                      DataCase{"V1Hex", false, "BOOLEAN A[8] = HEX 80;", 8, 0, "00010000"},
                      DataCase{"V2HexPartialNibble", true, "BOOLEAN A[6] = $12;", 6, 0, "100001"},
                      DataCase{"V1HexLowerCase", false, "BOOLEAN A[8] = hex a5;", 8, 0, "01011010"},
                      DataCase{"V1List", false, "BOOLEAN A[3] = 1, 0, 1;", 3, 0, "101"},
                      DataCase{"V1ListTooShort", false, "BOOLEAN A[3] = 1, 0;", 3, kJamSyntax, ""},
                      DataCase{"RlcOnes", false, "BOOLEAN A[8] = RLC I8;", 8, 0, "11111111"},
                      DataCase{"RlcMixed", false, "BOOLEAN A[8] = RLC A2I3Q3 5;", 8, 0, "00111101"},
                      DataCase{"RlcOverrun", false, "BOOLEAN A[8] = RLC I9;", 8, kJamSyntax, ""},
                      DataCase{"RlcShort", false, "BOOLEAN A[8] = RLC I7;", 8, kJamSyntax, ""},
                      DataCase{"RlcBadLetter", false, "BOOLEAN A[8] = RLC Z8;", 8, kJamSyntax, ""},
                      DataCase{"BinDigitTooMany", false, "BOOLEAN A[4] = BIN 10001;", 4, kJamSyntax, ""},
                      DataCase{"BinNotADigit", true, "BOOLEAN A[4] = #1020;", 4, kJamSyntax, ""},
                      DataCase{"UnknownFormat", false, "BOOLEAN A[4] = OCT 17;", 4, kJamSyntax, ""},
                      DataCase{"V2RefusesRlc", true, "BOOLEAN A[4] = RLC I4;", 4, kJamSyntax, ""},
                      DataCase{"V2IntegersReversed", true, "INTEGER A[3] = 1, 2, 3;", 3, 0, "3,2,1"},
                      DataCase{"V1IntegersInOrder", false, "INTEGER A[3] = 1, 2, 3;", 3, 0, "1,2,3"},
                      DataCase{"IntegerListWrongType", false, "BOOLEAN B;\nINTEGER A[2] = 1, B;", 2,
                               kJamTypeMismatch, ""}),
    [](const ::testing::TestParamInfo<DataCase>& info) { return std::string(info.param.name); });

// B10 clears 64 elements and I1 sets the one left, A[64]. The two INT ranges cover 32 elements
// each and must both be 0.
TEST(JamRlc, TwoCharacterLengthClearsSixtyFourElements)
{
    RecordingJamHost host;
    const JamRunResult r = RunJamProgram(
        host, "BOOLEAN A[65] = RLC B10I1;\nPRINT INT(A[31..0]), INT(A[63..32]), A[64];\nEXIT 0;\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(host.printed, (std::vector<std::string>{"001"}));
}

// Initial data longer than the statement buffer are read again from the text.
TEST(JamLongData, DataPastTheStatementBufferAreReadFromTheText)
{
    RecordingJamHost host;
    const std::string program =
        "BOOLEAN A[9000] = BIN 1" + std::string(8998, '0') + "1;\nPRINT A[0], A[1], A[8999];\nEXIT 0;\n";
    const JamRunResult r = RunJamProgram(host, program);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(host.printed, (std::vector<std::string>{"101"}));
}

// The packed bits of an ACA stream written by hand: stream bit k is bit k % 8
// of byte k / 8.
class StreamWriter
{
public:
    // Appends the low bits of value, least significant first; bits must not exceed 32. After the
    // 32-bit length and one flag, bit 4 of 0x10 becomes stream bit 37, which is bit 5 of byte 4.
    void Put(std::uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_bit) {
            if ((m_bit >> 3) >= m_bytes.size())
                m_bytes.push_back(0);
            if ((value >> i) & 1U)
                m_bytes[m_bit >> 3] = std::uint8_t(m_bytes[m_bit >> 3] | (1U << (m_bit & 7)));
        }
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // The 6-bit text of the stream.
    std::string Text() const
    {
        static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_@";
        std::string text;
        // Six stream bits make one character, the earliest as the lowest bit: a length of 8 sets
        // bit 3, so the text starts with 8. The 68 bits of RepeatStream take 12 characters.
        for (size_t k = 0; k < m_bit; k += 6) {
            int v = 0;
            for (int b = 0; b < 6; ++b) {
                const size_t at = k + size_t(b);
                // Positions past the last bit count as 0, which pads the final character and keeps
                // the read inside m_bytes.
                if (at < m_bit && ((m_bytes[at >> 3] >> (at & 7)) & 1))
                    v |= 1 << b;
            }
            text.push_back(kAlphabet[v]);
        }
        return text;
    }

private:
    std::vector<std::uint8_t> m_bytes;
    size_t m_bit = 0;
};

// Three literal bytes ending in 0x41, then a copy of five bytes from offset 1.
StreamWriter RepeatStream(std::uint32_t statedLength, std::uint32_t offset)
{
    StreamWriter s;
    s.Put(statedLength, 32);
    // Flag 0 announces three literal bytes, flag 1 below a copy made of an offset and an 8-bit
    // length.
    s.Put(0, 1);
    s.Put(0x10, 8);
    s.Put(0x20, 8);
    s.Put(0x41, 8);
    s.Put(1, 1);
    s.Put(offset, 2); // at 3 bytes written, offsets take 2 bits
    s.Put(5, 8);
    return s;
}

// The copy overlaps its own output: each byte written becomes the source of the next, so one 0x41
// grows into six. The call returns the unpacked length.
TEST(JamAca, BackReferenceOfOffsetOneRepeatsTheByte)
{
    std::vector<std::uint8_t> out;
    ASSERT_EQ(JamArrayData::AcaUnpack(RepeatStream(8, 1).Bytes(), &out, 8, 2), 8);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x10, 0x20, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41}));
}

// A length that cannot be accepted gives -1, a fault met while reading the stream -3. With 12
// stated, too few bits remain after the 8 real bytes.
TEST(JamAca, MalformedStreamsAreRefused)
{
    std::vector<std::uint8_t> out;
    // offset 0 points at nothing written
    EXPECT_EQ(JamArrayData::AcaUnpack(RepeatStream(8, 0).Bytes(), &out, 8, 2), -3);
    // a stated length beyond what is expected
    EXPECT_EQ(JamArrayData::AcaUnpack(RepeatStream(9, 1).Bytes(), &out, 8, 2), -1);
    // a stated length the stream cannot reach (the stream runs out)
    EXPECT_EQ(JamArrayData::AcaUnpack(RepeatStream(12, 1).Bytes(), &out, 16, 2), -3);
    // a literal's length far beyond anything its stream could expand to
    EXPECT_EQ(JamArrayData::AcaUnpack(RepeatStream(0x7FFFFFFF, 1).Bytes(), &out, -1, 2), -1);
    // truncated inside the length
    EXPECT_EQ(JamArrayData::AcaUnpack(std::vector<std::uint8_t>{8, 0}, &out, 8, 2), -3);
}

TEST(JamAca, InitialDataAndLiteralsInPrograms)
{
    const std::string text = RepeatStream(8, 1).Text();
    // A[23..16] and A[63..56] are bytes 2 and 7, both 0x41 or 65, and A[7..0] is 0x10 or 16.
    // Dropping three characters leaves 54 bits, and the third literal needs 57.
    const struct
    {
        std::string body;
        const char* action;
        int status;
        const char* printed;
    } cases[] = {
        {"ACTION RUN = P;\nPROCEDURE P;\nBOOLEAN A[64] = @" + text +
             ";\nPRINT INT(A[23..16]), \",\", INT(A[63..56]);\nENDPROC;\n",
         "RUN", 0, "65,65"},
        {"BOOLEAN A[64] = ACA " + text + ";\nPRINT INT(A[7..0]);\nEXIT 0;\n", nullptr, 0, "16"},
        // the stream holds 8 bytes, the array 9
        {"BOOLEAN A[72] = ACA " + text + ";\nEXIT 0;\n", nullptr, kJamSyntax, ""},
        {"BOOLEAN A[64] = ACA " + text.substr(0, text.size() - 3) + ";\nEXIT 0;\n", nullptr, kJamSyntax, ""},
        {"BOOLEAN A[64] = ACA " + text + "!;\nEXIT 0;\n", nullptr, kJamSyntax, ""},
        // a literal in a scan: 64 bits
        {"ACTION RUN = P;\nPROCEDURE P;\nBOOLEAN C[64];\nDRSCAN 64, @" + text +
             ", CAPTURE C[63..0];\nPRINT C[0];\nENDPROC;\n",
         "RUN", 0, "0"},
    };
    for (const auto& c : cases) {
        RecordingJamHost host;
        const JamRunResult r = RunJamProgram(host, c.body, c.action);
        EXPECT_EQ(r.status, c.status) << c.body;
        if (c.status == 0) {
            ASSERT_EQ(host.printed.size(), 1u) << c.body;
            EXPECT_EQ(host.printed[0], c.printed) << c.body;
        }
    }
}

TEST(JamAca, LiteralScanSendsTheUnpackedBits)
{
    RecordingJamHost host;
    const std::string text = RepeatStream(8, 1).Text();
    ASSERT_EQ(
        RunJamProgram(host, "ACTION RUN = P;\nPROCEDURE P;\nDRSCAN 64, @" + text + ";\nENDPROC;\n", "RUN")
            .status,
        0);
    // data clocks follow the reset (6) and header (3): byte 0 is 0x10.
    std::uint32_t first = 0;
    // Bits leave lowest first, so of clocks 9 to 16 only clock 13 carries a 1.
    for (int i = 0; i < 8; ++i)
        first |= std::uint32_t(host.clocks[size_t(9 + i)].tdi) << i;
    EXPECT_EQ(first, 0x10u);
}

} // namespace
