/*
 * Checks the Base64 functions against fixed texts, against Qt's encoder and against malformed
 * input. The encoders write into a caller's buffer, so two helpers size it, call them and return
 * the text for comparison. The decoder fills a QByteArray and reports success, and the tests hold
 * it to leaving that array empty on failure.
 */
#include "Foundation/Bytes/Base64.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>

#include <cstring>
#include <vector>

namespace {

QByteArray Encode(const QByteArray& bytes)
{
    // One extra char for the terminator. The '#' filling makes a missing terminator visible, which
    // a zeroed buffer would hide.
    std::vector<char> text(size_t(Base64EncodedLength(bytes.size()) + 1), '#');
    const qint64 written = Base64Encode(bytes.constData(), bytes.size(), text.data());
    EXPECT_EQ(text[size_t(written)], '\0');
    return QByteArray(text.data(), int(written));
}

// No length comes back here, so the result is read up to the terminator; a missing one would let
// '#' into the text.
QByteArray EncodeTwoRuns(const QByteArray& a, const QByteArray& b)
{
    std::vector<char> text(size_t(Base64EncodedLength(a.size() + b.size()) + 1), '#');
    Base64EncodeTwoRuns(a.constData(), a.size(), b.constData(), b.size(), text.data());
    return QByteArray(text.data());
}

TEST(Base64Encode, PadsTheLastGroup)
{
    // The last two rows reach '/' and '+', the alphabet's final values. The explicit length keeps
    // the trailing zero byte: FF FE 00 splits into 63, 63, 56, 0, which is "//4A".
    struct Case
    {
        QByteArray bytes;
        QByteArray text;
    } cases[] = {
        {"", ""},
        {"M", "TQ=="},
        {"Ma", "TWE="},
        {"Man", "TWFu"},
        {"Many", "TWFueQ=="},
        {QByteArray("\xFF\xFE\x00", 3), "//4A"},
        {"\xFB\xEF", "++8="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(Base64Encode, AgreesWithQtOnRandomData)
{
    QRandomGenerator random(42);
    // Consecutive lengths pass through all three remainders of a group, so each padding form is
    // compared.
    for (int length = 0; length < 70; ++length) {
        QByteArray bytes(length, '\0');
        for (char& b : bytes)
            b = char(random.bounded(256));
        EXPECT_EQ(Encode(bytes), bytes.toBase64()) << length;
        // The split may be 0 or the full length, leaving one run empty, and often falls inside a
        // three-byte group.
        const int split = length ? int(random.bounded(length + 1)) : 0;
        EXPECT_EQ(EncodeTwoRuns(bytes.left(split), bytes.mid(split)), bytes.toBase64())
            << length << "/" << split;
    }
}

// A group may span the seam: "M" and "an" encoded apart would give "TQ==" and "YW4=", not "TWFu".
TEST(Base64EncodeTwoRuns, JoinsTheRunsIntoOneStream)
{
    EXPECT_EQ(EncodeTwoRuns("M", "an"), QByteArray("TWFu"));
    EXPECT_EQ(EncodeTwoRuns("Man", ""), QByteArray("TWFu"));
    // An empty first run still encodes the second.
    EXPECT_EQ(EncodeTwoRuns("", "Ma"), QByteArray("TWE="));
    EXPECT_EQ(EncodeTwoRuns("", ""), QByteArray(""));
    char text[8] = "#######";
    // A null first run counts as empty whatever its length says.
    Base64EncodeTwoRuns(nullptr, 5, "Man", 3, text);
    EXPECT_EQ(QByteArray(text), QByteArray("TWFu"));
}

// Padding maps to 64, outside the 0 to 63 of the alphabet. Foreign characters map to 0 just like
// 'A', so a caller cannot detect bad text from this value alone.
TEST(Base64DecodeChar, MapsTheAlphabetAndPadding)
{
    struct Case
    {
        char c;
        int value;
    } cases[] = {{'A', 0},  {'Z', 25}, {'a', 26}, {'z', 51}, {'0', 52}, {'9', 61},
                 {'+', 62}, {'/', 63}, {'=', 64}, {'-', 0},  {'\n', 0}, {char(0xC3), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Base64DecodeChar(c.c), c.value) << int(c.c);
}

TEST(Base64Decode, RoundTripsAndRejectsMalformedText)
{
    QByteArray out;
    EXPECT_TRUE(Base64Decode("TWFueQ==", 8, out));
    EXPECT_EQ(out, QByteArray("Many"));
    EXPECT_TRUE(Base64Decode("//4A", 4, out));
    EXPECT_EQ(out, QByteArray("\xFF\xFE\x00", 3));
    EXPECT_TRUE(Base64Decode("", 0, out));
    EXPECT_TRUE(out.isEmpty());

    // Covers foreign characters, line breaks and blanks, lengths that are not a multiple of four,
    // and padding anywhere but at the very end.
    const char* invalid[] = {"TWF!",     "TW-u", "TWFu\n",   "TWE",  "T===", "TQ=a",
                             "TQ==TWFu", "=WFu", "TWFu====", "TW u", "TQ=",  "\xC3\xA9QQ"};
    for (const char* text : invalid) {
        // The old content shows that a failed decode clears the output.
        out = "stale";
        EXPECT_FALSE(Base64Decode(text, qint64(strlen(text)), out)) << text;
        EXPECT_TRUE(out.isEmpty()) << text;
    }
    EXPECT_FALSE(Base64Decode(nullptr, 4, out));
    EXPECT_FALSE(Base64Decode("TWFu", -4, out));
}

} // namespace
