/*
 * Captures the messages HexDump emits and compares whole lines, so spacing and column positions
 * are checked too.
 */
#include "Foundation/Bytes/HexDump.h"

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(HexDump, PrintsSixteenBytesALineWithOffsetAndCharacters)
{
    // One byte more than a full line; the unprintable 0x01 must show as a dot.
    QByteArray bytes("ABCDEFGHIJKLMNO\x01Z");
    ASSERT_EQ(bytes.size(), 17);
    MessageCapture capture;
    HexDump(bytes.constData(), bytes.size());
    const QStringList lines = capture.GetLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0],
              QStringLiteral("0000: 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 01 ABCDEFGHIJKLMNO."));
    // Padding keeps the columns aligned: 15 absent bytes take 3 spaces each, 45 in all, then 15 in
    // the character column.
    EXPECT_EQ(lines[1], QStringLiteral("0010: 5a ") + QString(45, QChar(' ')) + QStringLiteral("Z") +
                            QString(15, QChar(' ')));
}

TEST(HexDump, NothingForNullOrEmpty)
{
    MessageCapture capture;
    HexDump(nullptr, 10);
    HexDump("abc", 0);
    HexDump("abc", -3);
    EXPECT_TRUE(capture.GetLines().isEmpty());
}

} // namespace
