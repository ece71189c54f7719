// Encrypted entries through the archive: the traditional encryption and
// AES, the password's bytes, the entries that go unencrypted, and archives
// whose encryption fields are damaged.
#include "Zip/CZipAddRequest.h"
#include "Zip/CZipAesCryptograph.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipCrc32Cryptograph.h"
#include "Zip/CZipCryptograph.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"

#include "ZipTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

// Writes archives in memory, reads them back, and looks at or alters the bytes in between.
// MakeArchive turns a list of items into archive bytes, and Read opens such bytes with a password
// and reduces the outcome to a ReadResult. LocalAt, CentralAt and ExtraRecord find the header
// fields in the same bytes, so a test can check a field or damage it before calling Read again.
// HandEncryptedArchive and RawAesArchive build entries without the archive writer, for cases that
// need exact control of the fields. The tests share constants and helpers but no changing state,
// so their order doesn't matter.
struct Item
{
    QString name;
    QByteArray data;
    // Tests that count bytes in the archive use 0, which stores the data unchanged, so positions
    // follow from its size; 6 deflates it.
    int level = -1;
};

// An archive written in memory with the encryption method and password.
QByteArray MakeArchive(const std::vector<Item>& items, int method, const QString& password, int flags = 0,
                       int system = -1)
{
    // Declared before the archive, which works on it by reference, so that it is destroyed after
    // it.
    CZipMemFile memory;
    CZipArchive archive;
    EXPECT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    // The system decides how the password's characters become bytes, so it is set before the
    // password; -1 leaves the archive's own choice.
    if (system >= 0) {
        EXPECT_TRUE(archive.SetSystemCompatibility(system));
    }
    EXPECT_TRUE(archive.SetEncryptionMethod(method));
    // An empty password is accepted and leaves the entries unencrypted, which is how the tests get
    // a plain archive to compare with.
    EXPECT_TRUE(archive.SetPassword(password));
    for (const Item& item : items) {
        CZipMemFile source;
        source.Write(item.data.constData(), quint32(item.data.size()));
        CZipAddRequest request;
        request.sourceFile = &source;
        request.entryName = item.name;
        request.level = item.level;
        // With 0, the default, the special treatment of empty and small files is off, so an empty
        // file would be encrypted too.
        request.flags = flags;
        EXPECT_TRUE(archive.AddEntry(request));
    }
    // Adding entries must not use up or change the password.
    EXPECT_EQ(archive.GetPassword(), password);
    // The bytes form a complete archive only after closing, so they are taken from memory
    // afterwards. QByteArray copies them, and the result outlives the memory file.
    archive.CloseArchive();
    return QByteArray(memory.GetData(), int(memory.GetLength()));
}

struct ReadResult
{
    // The code raised, -1 when the entry did not open, 0 when all went well.
    int code = 0;
    QByteArray data;
    // True once the last byte was delivered, even if a check failed after that. It tells a refusal
    // at the start from a CRC or AES code that didn't match at the end.
    bool complete = false;
};

ReadResult Read(const QByteArray& bytes, ZipIndex index, const QString& password, quint32 extraIgnored = 0,
                int system = -1)
{
    ReadResult result;
    CZipMemFile memory;
    memory.Write(bytes.constData(), quint32(bytes.size()));
    CZipArchive archive;
    try {
        if (!archive.OpenArchiveFile(memory, ZipOpenMode::Normal)) {
            result.code = -1;
            return result;
        }
        if (system >= 0)
            archive.SetSystemCompatibility(system);
        // Adds to the checks the archive already ignores instead of replacing them.
        archive.SetIgnoredChecks(archive.GetIgnoredChecks() | extraIgnored);
        archive.SetPassword(password);
        if (!archive.OpenEntryForReading(index)) {
            result.code = -1;
            archive.CloseArchive();
            return result;
        }
        // 333 is 20 times 16 plus 13, so successive reads start in the middle of an AES block.
        char buffer[333];
        while (const quint32 got = archive.ReadEntry(buffer, sizeof buffer))
            result.data.append(buffer, int(got));
        // Set before the entry is closed, because closing can raise the CRC or code error and the
        // result must still show that all data came.
        result.complete = true;
        archive.CloseEntryForReading();
        archive.CloseArchive();
    } catch (const CZipException& e) {
        // The data read up to the exception stays in the result, so tests can look at its size and
        // contents.
        result.code = e.GetCode();
        archive.CloseArchive(CZipArchive::CloseAfterException);
    }
    return result;
}

// Where an entry's local header, its extra field and its data start.
struct Local
{
    int header = 0;
    int extra = 0;
    int extraSize = 0;
    // In an encrypted entry this is where the encryption header or the salt starts, not the first
    // byte of the file's data.
    int data = 0;
};

Local LocalAt(const QByteArray& bytes, int header)
{
    Local local;
    local.header = header;
    // A local header has 30 fixed bytes, with the name's length at 26 and the extra field's at 28.
    // A header at 0 with a 3-byte name and 11 extra bytes gives extra 33 and data 44.
    const int nameSize = ZipTest::ReadU16(bytes, header + 26);
    local.extraSize = ZipTest::ReadU16(bytes, header + 28);
    local.extra = header + 30 + nameSize;
    local.data = local.extra + local.extraSize;
    return local;
}

// Counts signatures from the start, with entry 0 being the first. The entry must exist, and the
// data before it must not contain the same four bytes, or the count is off.
int CentralAt(const QByteArray& bytes, int entry)
{
    int at = -1;
    for (int i = 0; i <= entry; ++i)
        at = bytes.indexOf(QByteArray("PK\x01\x02", 4), at + 1);
    return at;
}

// The body of extra record tag in the extra field at [at, at + size).
QByteArray ExtraRecord(const QByteArray& bytes, int at, int size, quint16 tag)
{
    // A record needs at least its 4 bytes of tag and length, so a shorter rest at the end stops
    // the search. The first record with the tag wins.
    for (int p = at; p + 4 <= at + size;) {
        const quint16 id = ZipTest::ReadU16(bytes, p);
        const quint16 length = ZipTest::ReadU16(bytes, p + 2);
        if (id == tag)
            return bytes.mid(p + 4, length);
        p += 4 + length;
    }
    // Empty both when the tag is absent and when its record has no body.
    return QByteArray();
}

QByteArray CentralAesRecord(const QByteArray& bytes, int entry)
{
    const int central = CentralAt(bytes, entry);
    // A central header has 46 fixed bytes, with the name's length at 28 and the extra field's at
    // 30. Its extra field is separate from the local one, so it is measured on its own.
    const int nameSize = ZipTest::ReadU16(bytes, central + 28);
    return ExtraRecord(bytes, central + 46 + nameSize, ZipTest::ReadU16(bytes, central + 30), 0x9901);
}

QByteArray AesRecord(quint16 version, const char* vendor, int strength, quint16 method)
{
    QByteArray record;
    // Numbers are little-endian: tag 0x9901, then the length 7 for version, vendor, strength and
    // method (2 + 2 + 1 + 2). The whole record takes 11 bytes. Nothing is checked, so tests can
    // ask for invalid values.
    record.append(char(0x01)).append(char(0x99)).append(char(7)).append(char(0));
    record.append(char(version & 0xFF)).append(char(version >> 8));
    record.append(vendor, 2);
    record.append(char(strength));
    record.append(char(method & 0xFF)).append(char(method >> 8));
    return record;
}

// Plain ASCII, so it has the same bytes in UTF-8 and Windows-1252, and keys set up by hand from it
// match those of the archive on any system.
const char* const kPassword = "correct horse";

TEST(ZipEncryptionTest, TraditionalEntriesCarryTwelveMoreBytesAndReadBack)
{
    const QByteArray text = QByteArray("a line of text that deflate likes\n").repeated(60);
    const QByteArray noise = ZipTest::RandomBytes(1500, 5);
    const std::vector<Item> items = {{QStringLiteral("text"), text, 6}, {QStringLiteral("noise"), noise, 0}};
    // The same items without a password are the measure for the sizes and CRCs below.
    const QByteArray plain = MakeArchive(items, 0, QString());
    const QByteArray secret = MakeArchive(items, 0, QString::fromLatin1(kPassword));

    CZipMemFile pm, sm;
    pm.Write(plain.constData(), quint32(plain.size()));
    sm.Write(secret.constData(), quint32(secret.size()));
    CZipArchive p, s;
    ASSERT_TRUE(p.OpenArchiveFile(pm, ZipOpenMode::Normal));
    ASSERT_TRUE(s.OpenArchiveFile(sm, ZipOpenMode::Normal));
    for (ZipIndex i = 0; i < 2; ++i) {
        SCOPED_TRACE(int(i));
        const CZipFileHeader* header = s.GetEntryHeader(i);
        EXPECT_EQ(header->GetEncryptionMethod(), 0);
        EXPECT_EQ(header->GetFlags() & 0x9, 0x9); // encrypted, with a data descriptor
        EXPECT_EQ(header->GetCompressedSize(), p.GetEntryHeader(i)->GetCompressedSize() + 12);
        // The CRC is that of the unencrypted data, so encryption must not change it.
        EXPECT_EQ(header->GetCrc32(), p.GetEntryHeader(i)->GetCrc32());
        const ReadResult back = Read(secret, i, QString::fromLatin1(kPassword));
        EXPECT_EQ(back.code, 0);
        EXPECT_EQ(back.data, items[size_t(i)].data);
    }
    // Stored noise makes the sum visible: 1500 bytes and the 12 of the header are 1512.
    EXPECT_EQ(s.GetEntryHeader(1)->GetCompressedSize(), quint64(noise.size() + 12));
    p.CloseArchive();
    s.CloseArchive();
}

CZipAutoBuffer Bytes(const QByteArray& data)
{
    CZipAutoBuffer buffer(quint32(data.size()));
    // memcpy must not be given a null pointer even for zero bytes, which an empty buffer might
    // have.
    if (!data.isEmpty())
        std::memcpy(buffer.GetBuffer(), data.constData(), size_t(data.size()));
    return buffer;
}

// A stored entry encrypted traditionally by hand, without a descriptor:
// the check byte given, the data's real CRC in the headers.
QByteArray HandEncryptedArchive(const QByteArray& payload, quint8 check)
{
    // The 12-byte header is 11 random bytes and the check byte last, followed directly by the
    // payload.
    QByteArray block = ZipTest::RandomBytes(11, 9) + QByteArray(1, char(check)) + payload;
    CZipCrc32Cryptograph coder;
    coder.InitKeys(Bytes(kPassword));
    // Header and payload go through in one run, because the keys change with every byte and the
    // payload continues from where the header left them.
    coder.Encode(block.data(), quint32(block.size()));
    ZipTest::RawArchive raw;
    ZipTest::RawEntry entry;
    entry.name = "hand";
    // Encrypted, with the descriptor bit clear, so the reader takes the check byte from the CRC.
    entry.flags = 1;
    entry.data = block;
    entry.crc = ZipTest::Crc32(payload);
    // The uncompressed size leaves out the 12 header bytes that the data block includes.
    entry.uncompressedSize = payload.size();
    raw.entries.push_back(entry);
    return raw.Build();
}

TEST(ZipEncryptionTest, TheCheckByteIsTheTimeWithADescriptorElseTheCrc)
{
    // Written here: a descriptor, so the header ends in the time's high byte.
    const QByteArray bytes =
        MakeArchive({{QStringLiteral("a"), QByteArray("by the time"), 0}}, 0, QString::fromLatin1(kPassword));
    const Local local = LocalAt(bytes, 0);
    // Only the header is decoded. The keys start afresh at the entry's first encrypted byte, so
    // the 12 bytes can be read without the rest.
    QByteArray head = bytes.mid(local.data, 12);
    CZipCrc32Cryptograph decoder;
    decoder.InitKeys(Bytes(kPassword));
    decoder.Decode(head.data(), 12);
    // The local header keeps the DOS time at offset 10. Its low byte goes before the high one, and
    // the high one is the check.
    const quint16 dosTime = ZipTest::ReadU16(bytes, 10);
    EXPECT_EQ(quint8(head.at(11)), quint8(dosTime >> 8));
    EXPECT_EQ(quint8(head.at(10)), quint8(dosTime & 0xFF));

    // Without a descriptor the CRC's high byte is the check.
    const QByteArray payload("checked by the crc");
    const quint8 crcHigh = quint8(ZipTest::Crc32(payload) >> 24);
    const ReadResult right = Read(HandEncryptedArchive(payload, crcHigh), 0, QString::fromLatin1(kPassword));
    EXPECT_EQ(right.code, 0);
    EXPECT_EQ(right.data, payload);
    // Changing one bit ensures that the check byte differs, so this refusal doesn't depend on
    // chance.
    EXPECT_EQ(
        Read(HandEncryptedArchive(payload, quint8(crcHigh ^ 0x40)), 0, QString::fromLatin1(kPassword)).code,
        CZipException::BadPassword);
}

TEST(ZipEncryptionTest, WrongPasswordsAreRefusedOrFailTheCrc)
{
    // Stored random data decrypts to the full length under any key, so a password that passes the
    // check byte reaches the CRC.
    const QByteArray data = ZipTest::RandomBytes(300, 17);
    const QByteArray bytes = MakeArchive({{QStringLiteral("s"), data, 0}}, 0, QStringLiteral("right"));
    ASSERT_EQ(Read(bytes, 0, QStringLiteral("right")).data, data);
    // One wrong password in 256 passes the check byte and only the CRC
    // tells; 3000 of them leave that to chance with odds of 1 in 100000.
    int refused = 0;
    int badCrc = 0;
    for (int i = 0; i < 3000; ++i) {
        const ReadResult result = Read(bytes, 0, QStringLiteral("wrong %1").arg(i));
        if (result.code == CZipException::BadPassword)
            ++refused;
        else if (result.code == CZipException::BadCrc && result.complete)
            ++badCrc;
        else
            ADD_FAILURE() << "password " << i << " gave " << result.code;
    }
    EXPECT_GE(badCrc, 1);
    // About 12 of the 3000 should pass the check byte (3000 / 256), so 40 leaves ample room for
    // chance but would catch a much weaker check.
    EXPECT_LE(badCrc, 40);
    EXPECT_EQ(refused + badCrc, 3000);
}

TEST(ZipEncryptionTest, EntriesOfOneSecondGetDifferentHeaderBytes)
{
    // Same password, same time and the same data: only the random header
    // bytes can make the encrypted headers differ.
    const QByteArray data("same data");
    std::vector<Item> items;
    for (int i = 0; i < 8; ++i)
        items.push_back({QStringLiteral("e%1").arg(i), data, 0});
    const QByteArray bytes = MakeArchive(items, 0, QString::fromLatin1(kPassword));
    std::set<QByteArray> heads;
    std::set<quint16> times;
    // The entries follow each other without gaps. From the start of the data it is 12 header
    // bytes, 9 of data and 16 of descriptor, so the next local header is 37 bytes on.
    for (int i = 0, at = 0; i < 8; ++i) {
        const Local local = LocalAt(bytes, at);
        times.insert(ZipTest::ReadU16(bytes, at + 10));
        heads.insert(bytes.mid(local.data, 12));
        at = local.data + 12 + data.size() + 16; // data descriptor with signature
    }
    EXPECT_EQ(heads.size(), 8u);
    // DOS times step by two seconds, so the loop may cross one step. At most two times can't
    // explain eight different headers.
    EXPECT_LE(times.size(), 2u);
}

TEST(ZipEncryptionTest, AesEntriesAddSaltVerifierAndCodeAndRecordTheirStrength)
{
    const QByteArray data = ZipTest::RandomBytes(1000, 21);
    for (const int strength : {1, 2, 3}) {
        SCOPED_TRACE(strength);
        // The salt has 8, 12 or 16 bytes, the verifier 2 and the authentication code 10, which
        // makes 20, 24 or 28 in all.
        const quint32 overhead = quint32(strength * 4 + 4 + 2 + 10);
        EXPECT_EQ(CZipCryptograph::GetEncryptedInfoSize(strength), overhead);
        // The code follows the data, so the part before the data is 10 bytes smaller.
        EXPECT_EQ(CZipCryptograph::GetEncryptedInfoSizeBeforeData(strength), overhead - 10);
        const QByteArray bytes =
            MakeArchive({{QStringLiteral("aes"), data, 0}}, strength, QStringLiteral("pw"));
        // Method 99 with a 7-byte record in both headers.
        const Local local = LocalAt(bytes, 0);
        EXPECT_EQ(ZipTest::ReadU16(bytes, 8), 99);
        EXPECT_EQ(ZipTest::ReadU16(bytes, 6) & 0x9, 0x1); // encrypted, no descriptor
        const QByteArray localRecord = ExtraRecord(bytes, local.extra, local.extraSize, 0x9901);
        ASSERT_EQ(localRecord.size(), 7);
        // A reader may use either header, so the two records have to agree.
        EXPECT_EQ(localRecord, CentralAesRecord(bytes, 0));
        EXPECT_EQ(ZipTest::ReadU16(localRecord, 0), 1); // AE-1
        EXPECT_EQ(localRecord.mid(2, 2), QByteArray("AE"));
        EXPECT_EQ(int(localRecord.at(4)), strength);
        EXPECT_EQ(ZipTest::ReadU16(localRecord, 5), 0); // stored underneath
        EXPECT_EQ(ZipTest::ReadU16(bytes, CentralAt(bytes, 0) + 10), 99);
        // Without a descriptor the local header has the final size: 1000 bytes become 1020 at
        // strength 1.
        EXPECT_EQ(ZipTest::ReadU32(bytes, 18), quint32(data.size()) + overhead);

        CZipMemFile memory;
        memory.Write(bytes.constData(), quint32(bytes.size()));
        CZipArchive archive;
        ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Normal));
        EXPECT_EQ(archive.GetEntryHeader(0)->GetEncryptionMethod(), strength);
        // The reader reports the compression method kept in the AES record, not the 99 in the
        // header's method field.
        EXPECT_EQ(archive.GetEntryHeader(0)->GetMethod(), 0);
        archive.CloseArchive();
        EXPECT_EQ(Read(bytes, 0, QStringLiteral("pw")).data, data);
        EXPECT_EQ(Read(bytes, 0, QStringLiteral("pW")).code, CZipException::BadPassword);
    }
}

TEST(ZipEncryptionTest, SmallAesEntriesStoreNoCrcAndLargerOnesHaveItChecked)
{
    struct Case
    {
        int size;
        quint16 version;
    };
    // 19 and 20 lie on either side of the limit between the two versions; 1 and 4000 are well away
    // from it.
    for (const Case c : {Case{1, 2}, Case{19, 2}, Case{20, 1}, Case{4000, 1}}) {
        SCOPED_TRACE(c.size);
        const QByteArray data = QByteArray("0123456789abcdef").repeated(250).left(c.size);
        const QByteArray bytes = MakeArchive({{QStringLiteral("x"), data, 6}}, 3, QStringLiteral("pw"));
        const int central = CentralAt(bytes, 0);
        EXPECT_EQ(ZipTest::ReadU16(CentralAesRecord(bytes, 0), 0), c.version);
        const quint32 stored = c.version == 2 ? 0 : ZipTest::Crc32(data);
        // The CRC is at offset 14 of the local header and at 16 of the central one. Both must hold
        // the same value.
        EXPECT_EQ(ZipTest::ReadU32(bytes, 14), stored);
        EXPECT_EQ(ZipTest::ReadU32(bytes, central + 16), stored);
        EXPECT_EQ(Read(bytes, 0, QStringLiteral("pw")).data, data);

        // The same other CRC in both headers: AE-1 compares it with the
        // data; AE-2 ignores it, as libzip writes the real one there.
        QByteArray other = bytes;
        // For AE-1 one bit of the stored CRC is changed, so it can't match. For AE-2 the stored
        // zero is replaced by the data's real CRC, which must do no harm.
        const quint32 value = c.version == 1 ? stored ^ 0x01000000 : ZipTest::Crc32(data);
        for (const int at : {14, central + 16}) {
            // Writes the value with its lowest byte first, so 0x12345678 becomes 78 56 34 12.
            for (int i = 0; i < 4; ++i)
                other[at + i] = char(value >> (8 * i));
        }
        const ReadResult result = Read(other, 0, QStringLiteral("pw"));
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(result.data, data);
        // The AES code still matches in both versions because the encrypted bytes are unchanged,
        // so the CRC alone decides.
        EXPECT_EQ(result.code, c.version == 1 ? CZipException::BadCrc : 0);
    }
}

TEST(ZipEncryptionTest, AChangedAesByteFailsTheCodeAfterTheLastByte)
{
    const QByteArray data = ZipTest::RandomBytes(2000, 8);
    const QByteArray bytes = MakeArchive({{QStringLiteral("t"), data, 0}}, 2, QStringLiteral("pw"));
    const Local local = LocalAt(bytes, 0);
    // Strength 2 has a salt of 2 * 4 + 4 bytes.
    const int salt = 12;
    struct Case
    {
        const char* what;
        int at;
    };
    // After the salt and the 2-byte verifier come 2000 data bytes and 10 of code, so the three
    // changes fall 14, 2013 and 2023 bytes after the start. None touches the salt or verifier, so
    // the password is still accepted.
    for (const Case c : {Case{"first data byte", local.data + salt + 2},
                         Case{"last data byte", local.data + salt + 2 + 1999},
                         Case{"code byte", local.data + salt + 2 + 2000 + 9}}) {
        SCOPED_TRACE(c.what);
        QByteArray changed = bytes;
        changed[c.at] = char(changed.at(c.at) ^ 0x20);
        const ReadResult result = Read(changed, 0, QStringLiteral("pw"));
        EXPECT_TRUE(result.complete);
        // A changed byte doesn't alter the length, so all the data is delivered before the code
        // fails.
        EXPECT_EQ(result.data.size(), data.size());
        EXPECT_EQ(result.code, CZipException::BadAesAuthCode);
    }
}

TEST(ZipEncryptionTest, IgnoringThePasswordCheckLetsOnlyTheDataAndCodeTell)
{
    const QByteArray data = ZipTest::RandomBytes(500, 4);
    for (const int method : {0, 1}) {
        SCOPED_TRACE(method);
        // The traditional header is random, and one header in 256 lets this
        // wrong password through its check byte; such an archive shows
        // nothing here, so another is made.
        QByteArray bytes;
        for (int attempt = 0; attempt < 8; ++attempt) {
            // Stored, so that the garbage a wrong key gives still has the full length; a deflated
            // entry could fail in decompression first.
            bytes = MakeArchive({{QStringLiteral("i"), data, 0}}, method, QStringLiteral("right"));
            if (Read(bytes, 0, QStringLiteral("wrong")).code == CZipException::BadPassword)
                break;
        }
        // Confirms the starting point: with the check on, this password is refused, so what
        // follows comes from ignoring it.
        ASSERT_EQ(Read(bytes, 0, QStringLiteral("wrong")).code, CZipException::BadPassword);
        const ReadResult result = Read(bytes, 0, QStringLiteral("wrong"), CZipCentralDir::CheckPassword);
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(result.data.size(), data.size());
        EXPECT_NE(result.data, data);
        // Traditional entries have nothing but the CRC to tell a wrong key by, while AES entries
        // fail at the authentication code.
        EXPECT_EQ(result.code, method == 0 ? CZipException::BadCrc : CZipException::BadAesAuthCode);
        // The right password with the check ignored reads as before.
        EXPECT_EQ(Read(bytes, 0, QStringLiteral("right"), CZipCentralDir::CheckPassword).data, data);
    }
}

TEST(ZipEncryptionTest, AesStrengthsOutsideOneToThreeAreRefused)
{
    for (const int strength : {0, 4, -1, 255}) {
        SCOPED_TRACE(strength);
        // Set to 0 before each attempt, so a call that raises nothing can't pass with the code of
        // an earlier one.
        int code = 0;
        try {
            CZipAesCryptograph cryptograph(strength);
        } catch (const CZipException& e) {
            code = e.GetCode();
        }
        EXPECT_EQ(code, CZipException::GenericError);
        code = 0;
        try {
            // Strength 0 is refused here as well, although GetEncryptedInfoSize accepts 0 below
            // and gives the traditional 12 bytes.
            CZipCryptograph::GetEncryptedInfoSizeBeforeData(strength);
        } catch (const CZipException& e) {
            code = e.GetCode();
        }
        EXPECT_EQ(code, CZipException::GenericError);
    }
    // The factory: AES for 1 to 3, none for 255, the traditional one else.
    for (const int method : {1, 2, 3}) {
        const auto cryptograph = CZipCryptograph::CreateCryptograph(method);
        // ASSERT, because the next line casts without a check and uses the pointer.
        ASSERT_NE(dynamic_cast<CZipAesCryptograph*>(cryptograph.get()), nullptr);
        EXPECT_EQ(static_cast<CZipAesCryptograph*>(cryptograph.get())->GetStrength(), method);
        EXPECT_TRUE(cryptograph->CanHandle(method));
        EXPECT_FALSE(cryptograph->CanHandle(0));
    }
    EXPECT_EQ(CZipCryptograph::CreateCryptograph(255), nullptr);
    // 7 is no known method and gets the traditional cryptograph like 0, which itself says it can
    // handle 0 but not 1.
    for (const int method : {0, 7}) {
        const auto cryptograph = CZipCryptograph::CreateCryptograph(method);
        EXPECT_NE(dynamic_cast<CZipCrc32Cryptograph*>(cryptograph.get()), nullptr);
        EXPECT_TRUE(cryptograph->CanHandle(0));
        EXPECT_FALSE(cryptograph->CanHandle(1));
    }
    EXPECT_EQ(CZipCryptograph::GetEncryptedInfoSize(0), 12u);
    EXPECT_EQ(CZipCryptograph::GetEncryptedInfoSize(255), 0u);
}

TEST(ZipEncryptionTest, PasswordsAreUtf8OnUnixAndMacSystemsElseWindows1252)
{
    // Both special characters exist in Windows-1252, as E9 and 80, so the word can be written on
    // either kind of system but with different bytes.
    const QString word = QStringLiteral("caf\u00e9 \u20ac");
    // Written on system 3 the bytes are UTF-8; a reader on system 0 that
    // means the same bytes types their Windows-1252 reading.
    const QByteArray data("accented");
    for (const int method : {0, 3}) {
        SCOPED_TRACE(method);
        const QByteArray unix = MakeArchive({{QStringLiteral("u"), data, 0}}, method, word, 0, 3);
        const QByteArray dos = MakeArchive({{QStringLiteral("d"), data, 0}}, method, word, 0, 0);
        // With no system forced, the same text opens both archives although their password bytes
        // differ.
        EXPECT_EQ(Read(unix, 0, word).data, data);
        EXPECT_EQ(Read(dos, 0, word).data, data);
        const QByteArray utf8 = word.toUtf8();
        // Each UTF-8 byte is read as a Windows-1252 character. C3, A9 and E2 are the same in
        // Latin-1, but 82 is U+201A there, so it is added by its code, as is AC.
        const QString asCp1252 = QString::fromLatin1("caf\xc3\xa9 \xe2") + QChar(0x201A) + QChar(0x00AC);
        ASSERT_EQ(utf8, QByteArray("caf\xc3\xa9 \xe2\x82\xac"));
        EXPECT_EQ(Read(unix, 0, asCp1252, 0, 0).data, data);
        if (method != 0) { // the traditional check lets 1 in 256 through
            // On system 0 the word gives E9 and 80 where the entry was encrypted with C3 A9 and E2
            // 82 AC, so the keys differ.
            EXPECT_EQ(Read(unix, 0, word, 0, 0).code, CZipException::BadPassword);
        }
        // Windows-1252 bytes read back on system 0 only.
        EXPECT_EQ(Read(dos, 0, word, 0, 0).data, data);
        if (method != 0) {
            EXPECT_EQ(Read(dos, 0, word, 0, 3).code, CZipException::BadPassword);
        }
    }
}

TEST(ZipEncryptionTest, GetPasswordGivesTextThatSetsTheSameBytes)
{
    // The third word has no characters in Windows-1252. The others do, including the last, whose
    // letters are the bytes FF and 8C.
    const QString words[] = {QStringLiteral("plain"), QStringLiteral("\u00e9t\u00e9 \u20ac"),
                             QStringLiteral("\u65e5\u672c"), QStringLiteral("\u00ff\u0152")};
    for (const int system : {0, 3, 7, 11, 20}) {
        for (const QString& word : words) {
            SCOPED_TRACE(system);
            SCOPED_TRACE(word.toStdString());
            CZipMemFile memory;
            CZipArchive archive;
            ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
            ASSERT_TRUE(archive.SetSystemCompatibility(system));
            ASSERT_TRUE(archive.SetPassword(word));
            EXPECT_TRUE(archive.WillEncrypt());
            const QString back = archive.GetPassword();
            const bool utf8 = system == 3 || system == 7 || system == 20;
            // Characters outside Windows-1252 can't return unchanged from a system that uses it,
            // so the third word is compared only where the bytes are UTF-8.
            if (utf8 || word != words[2]) {
                EXPECT_EQ(back, word);
            }
            // Setting it again: the entries it writes read with the first.
            ASSERT_TRUE(archive.SetPassword(back));
            // Whatever text came back the first time must be stable: setting it and asking again
            // gives the same text.
            EXPECT_EQ(archive.GetPassword(), back);
            archive.CloseArchive();
            // Closing forgets the password, so it can't carry over to the next archive.
            EXPECT_TRUE(archive.GetPassword().isEmpty());
        }
    }
}

TEST(ZipEncryptionTest, EmptyFilesAndFoldersStayUnencryptedAndThePasswordComesBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder")));
    CZipMemFile memory;
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    ASSERT_TRUE(archive.SetEncryptionMethod(3));
    ASSERT_TRUE(archive.SetPassword(QStringLiteral("pw")));
    // Sizes 0, 3 and 16 give the names f0, f3 and f16 and take indexes 0 to 2; the folder becomes
    // 3 and the empty encrypted file 4.
    for (const QByteArray& data : {QByteArray(), QByteArray("xyz"), QByteArray("longer than five")}) {
        CZipMemFile source;
        source.Write(data.constData(), quint32(data.size()));
        CZipAddRequest request;
        request.sourceFile = &source;
        request.entryName = QStringLiteral("f%1").arg(data.size());
        request.flags = CZipAddRequest::Default;
        ASSERT_TRUE(archive.AddEntry(request));
        // Leaving one entry unencrypted must not switch the password off for the next, so it is
        // checked after each addition.
        EXPECT_EQ(archive.GetPassword(), QStringLiteral("pw"));
    }
    ASSERT_TRUE(archive.AddFile(dir.path() + QStringLiteral("/folder"), -1, false));
    EXPECT_EQ(archive.GetPassword(), QStringLiteral("pw"));
    // Without flag 0x2 an empty file is encrypted.
    CZipMemFile empty;
    CZipAddRequest request;
    request.sourceFile = &empty;
    request.entryName = QStringLiteral("empty-encrypted");
    // StoreSmall alone, without the flag that exempts empty files.
    request.flags = CZipAddRequest::StoreSmall;
    ASSERT_TRUE(archive.AddEntry(request));

    EXPECT_FALSE(archive.GetEntryHeader(0)->IsEncrypted());
    EXPECT_TRUE(archive.GetEntryHeader(1)->IsEncrypted());
    EXPECT_EQ(archive.GetEntryHeader(1)->GetMethod(), 0); // stored, under AES
    EXPECT_TRUE(archive.GetEntryHeader(2)->IsEncrypted());
    EXPECT_TRUE(archive.GetEntryHeader(3)->IsDirectory());
    EXPECT_FALSE(archive.GetEntryHeader(3)->IsEncrypted());
    EXPECT_TRUE(archive.GetEntryHeader(4)->IsEncrypted());
    // No data at all, just what strength 3 adds: 16 of salt, 2 of verifier and 10 of code.
    EXPECT_EQ(archive.GetEntryHeader(4)->GetCompressedSize(), 28u);
    archive.CloseArchive();

    const QByteArray bytes(memory.GetData(), int(memory.GetLength()));
    // The empty file is read without a password, which works because it was not encrypted.
    EXPECT_EQ(Read(bytes, 0, QString()).code, 0);
    EXPECT_EQ(Read(bytes, 1, QStringLiteral("pw")).data, QByteArray("xyz"));
    EXPECT_EQ(Read(bytes, 2, QStringLiteral("pw")).data, QByteArray("longer than five"));
    EXPECT_EQ(Read(bytes, 4, QStringLiteral("pw")).code, 0);
}

TEST(ZipEncryptionTest, EncryptedEntriesNeedAPassword)
{
    const QByteArray data("guarded");
    for (const int method : {0, 1, 2, 3}) {
        SCOPED_TRACE(method);
        const QByteArray bytes = MakeArchive({{QStringLiteral("g"), data, -1}}, method, QStringLiteral("pw"));
        // A missing password is reported by the same code as a wrong one, for every method.
        EXPECT_EQ(Read(bytes, 0, QString()).code, CZipException::BadPassword);
        EXPECT_EQ(Read(bytes, 0, QStringLiteral("pw")).data, data);
        // Non-ASCII passwords work like any other.
        const QString russian = QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c");
        // Written for system 3, where the password is UTF-8, because Windows-1252 has no Cyrillic
        // letters.
        const QByteArray other = MakeArchive({{QStringLiteral("g"), data, -1}}, method, russian, 0, 3);
        EXPECT_EQ(Read(other, 0, russian).data, data);
    }
}

TEST(ZipEncryptionTest, AnAesEntryThatFailsItsCodeLeavesNoFileBehind)
{
    QTemporaryDir dir;
    const QByteArray data = ZipTest::RandomBytes(3000, 2);
    QByteArray bytes = MakeArchive({{QStringLiteral("victim.bin"), data, 0}}, 1, QStringLiteral("pw"));
    const Local local = LocalAt(bytes, 0);
    // Strength 1 puts 8 bytes of salt and 2 of verifier before the data, so this changes data byte
    // 1500 of 3000. The password is still accepted, and the damage shows only at the code.
    bytes[local.data + 10 + 1500] = char(bytes.at(local.data + 10 + 1500) ^ 1);
    CZipMemFile memory;
    memory.Write(bytes.constData(), quint32(bytes.size()));
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Normal));
    archive.SetPassword(QStringLiteral("pw"));
    int code = 0;
    try {
        archive.ExtractEntry(0, dir.path());
    } catch (const CZipException& e) {
        code = e.GetCode();
    }
    EXPECT_EQ(code, CZipException::BadAesAuthCode);
    // The exception alone isn't enough: a file with unverified contents must not remain in the
    // target folder.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/victim.bin")));
    archive.CloseArchive(CZipArchive::CloseAfterException);
}

// A raw AES entry: the record and sizes as given.
QByteArray RawAesArchive(const QByteArray& record, quint16 flags, qint64 compressedSize, int dataSize = 40)
{
    ZipTest::RawArchive raw;
    ZipTest::RawEntry entry;
    entry.name = "raw";
    entry.method = 99;
    entry.flags = flags;
    // Random bytes serve as salt, verifier, data and code, so a password matches only by chance.
    entry.data = ZipTest::RandomBytes(dataSize, 1);
    entry.crc = 0;
    entry.uncompressedSize = 10;
    entry.compressedSize = compressedSize;
    // The same record goes into both headers, so a refusal comes from its contents and not from a
    // difference between them.
    entry.localExtra = record;
    entry.centralExtra = record;
    raw.entries.push_back(entry);
    return raw.Build();
}

TEST(ZipEncryptionTest, DamagedEncryptionFieldsAreRefused)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        // What reading gives: a code, or -1 for a refusal without one.
        int expected;
    };
    // Four bytes of tag and length and six of body remain. The length byte is lowered to 6 to
    // match, so the record is well formed but too short for an AES record.
    QByteArray sixBytes = AesRecord(2, "AE", 3, 0).left(10);
    sixBytes[2] = 6;
    // Strength 3 needs 16 bytes of salt, 2 of verifier and 10 of code, 28 in all. So 10 bytes end
    // inside the salt, 17 inside the verifier, and 27 are one short of a full code. The wrong
    // password case uses strength 1, whose 20 bytes fit well into the 40 given.
    const Case cases[] = {
        {"record of 6 bytes", RawAesArchive(sixBytes, 1, -1), -2},
        {"vendor version 3", RawAesArchive(AesRecord(3, "AE", 3, 0), 1, -1), -2},
        {"vendor id", RawAesArchive(AesRecord(2, "EA", 3, 0), 1, -1), -2},
        {"strength 0", RawAesArchive(AesRecord(2, "AE", 0, 0), 1, -1), -2},
        {"strength 4", RawAesArchive(AesRecord(2, "AE", 4, 0), 1, -1), -2},
        {"method 99 without encryption", RawAesArchive(AesRecord(2, "AE", 3, 0), 0, -1), -1},
        {"salt cut short", RawAesArchive(AesRecord(2, "AE", 3, 0), 1, 10, 10), CZipException::BadZipFile},
        {"verifier cut short", RawAesArchive(AesRecord(2, "AE", 3, 0), 1, 17, 17), CZipException::BadZipFile},
        {"code cut short", RawAesArchive(AesRecord(2, "AE", 3, 0), 1, 27, 27), CZipException::BadZipFile},
        {"wrong password", RawAesArchive(AesRecord(2, "AE", 1, 0), 1, -1), CZipException::BadPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult result = Read(c.bytes, 0, QStringLiteral("pw"));
        // -2 stands for either kind of refusal, BadZipFile or an entry or archive that doesn't
        // open, since a bad record may be noticed at either point.
        if (c.expected == -2)
            EXPECT_TRUE(result.code == CZipException::BadZipFile || result.code == -1) << result.code;
        else if (c.expected != CZipException::BadPassword)
            EXPECT_EQ(result.code, c.expected);
        else // 1 in 65536 random verifiers match
            EXPECT_TRUE(result.code == CZipException::BadPassword ||
                        result.code == CZipException::BadAesAuthCode);
        // Whatever the code, no damaged entry may be read to its end and reported as good.
        EXPECT_FALSE(result.complete && result.code == 0);
    }
}

} // namespace
