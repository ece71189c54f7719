/*
 * Checks how paths and URLs are split, joined, decoded and classified, and how folder settings are
 * stored. The path routines are called directly and write into buffers the caller supplies, so
 * those tests need no window. The folder test uses the fixture because its setters change state
 * held by the library and by a window's context. Its steps run in order, each starting from the
 * settings the earlier ones left.
 */
#include "TeskPaths.h"
#include "TeskTestFixture.h"
#include "tesk.h"

#include <QTemporaryDir>

#include <cstring>
#include <string>

namespace {

TEST(TeskPathRoutines, SeparatorsAndSplitting)
{
    // A forward slash wins when both kinds occur, and is also the default when the path has
    // neither.
    EXPECT_STREQ(TeskPaths::ChooseSeparator("c:/x"), "/");
    EXPECT_STREQ(TeskPaths::ChooseSeparator("c:\\x"), "\\");
    EXPECT_STREQ(TeskPaths::ChooseSeparator("c:\\x/y"), "/");
    EXPECT_STREQ(TeskPaths::ChooseSeparator("plain"), "/");

    // The separator stays with the folder, so folder and name put together give the path back. A
    // drive colon also ends a folder: "D:c.txt" splits into "D:" and "c.txt".
    const struct
    {
        const char* path;
        const char* folder;
        const char* name;
    } splits[] = {
        {"c:\\dl\\a.htm", "c:\\dl\\", "a.htm"}, {"/tmp/x/b.png", "/tmp/x/", "b.png"},
        {"D:c.txt", "D:", "c.txt"},             {"name", "", "name"},
        {"", "", ""},
    };
    for (const auto& s : splits) {
        // Only one size is passed to SplitPath, so both arrays have the same length.
        char folder[64], name[64];
        TeskPaths::SplitPath(s.path, folder, name, sizeof folder);
        EXPECT_STREQ(folder, s.folder) << s.path;
        EXPECT_STREQ(name, s.name) << s.path;
    }
    EXPECT_EQ(TeskPaths::SameDocument("C:\\Docs\\A.HTM", "c:\\docs\\a.htm"), 1);
    // A name without a folder matches on the name alone; when both sides have folders, those must
    // agree too. Case is ignored.
    EXPECT_EQ(TeskPaths::SameDocument("a.htm", "c:/docs/A.htm"), 1);
    EXPECT_EQ(TeskPaths::SameDocument("c:/one/a.htm", "c:/two/a.htm"), 0);
}

TEST(TeskPathRoutines, JoinUrlResolvesReferences)
{
    // A relative name replaces whatever follows the base's last separator, while a fragment keeps
    // the page: "#frag" gives "page.htm#frag". A host without a path gets a slash first.
    const struct
    {
        const char* base;
        const char* name;
        const char* joined;
    } cases[] = {
        {"http://host/dir/page.htm", "pic.png", "http://host/dir/pic.png"},
        {"http://host/dir/page.htm", "/abs.png", "http://host/abs.png"},
        {"http://host/dir/sub/page.htm", "../up.png", "http://host/dir/up.png"},
        {"http://host/dir/page.htm", "a.htm?x=1#top", "http://host/dir/a.htm?x=1#top"},
        {"http://host/dir/page.htm", "#frag", "http://host/dir/page.htm#frag"},
        {"http://host", "a.png", "http://host/a.png"},
        {"http://host/p.htm", "https://other/x.png", "https://other/x.png"},
        {"c:\\docs\\page.htm", "pic.png", "c:\\docs\\pic.png"},
        {"/srv/www/page.htm", "pic.png", "/srv/www/pic.png"},
        {"page.htm", "pic.png", "pic.png"},
    };
    for (const auto& c : cases) {
        char joined[300];
        TeskPaths::JoinUrl(c.base, c.name, joined, sizeof joined);
        EXPECT_STREQ(joined, c.joined) << c.base << " + " << c.name;
    }
}

TEST(TeskPathRoutines, PercentEscapes)
{
    // Decoding happens in place. An escape without two hex digits stays as written, and so does
    // %00, whose decoded zero would end the string early.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a%20b", "a b"}, {"%41%6a", "Aj"},     {"%zz.htm", "%zz.htm"}, {"x%2", "x%2"},
        {"%", "%"},       {"%00end", "%00end"}, {"100%", "100%"},       {"%4g", "%4g"},
    };
    for (const auto& c : cases) {
        char text[64];
        std::strcpy(text, c.in);
        TeskPaths::DecodePercent(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
    // 1 * 16 + 15 = 31. A character that is no hex digit counts as zero, so "z1" gives 0 * 16 + 1
    // = 1.
    EXPECT_EQ(TeskPaths::HexValue("1F", 2), 31);
    EXPECT_EQ(TeskPaths::HexValue("z1", 2), 1);
}

TEST(TeskPathRoutines, NumericReferencesAndWidening)
{
    std::uint16_t wide[TeskPaths::TextMax + 1];
    // 8364 becomes U+20AC and 169 becomes U+00A9, but the reference to 65, a plain ASCII letter,
    // stays as text.
    TeskPaths::DecodeNumericRefs(wide, "a&#8364;b&#169;&#65;");
    const std::u16string expected = u"a\u20ACb\u00A9&#65;";
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), expected);
    // Text starting with "mailto:" is copied with its references undecoded.
    TeskPaths::DecodeNumericRefs(wide, "mailto:x&#8364;");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), u"mailto:x&#8364;");

    char narrow[16];
    // 0xFE is kept as one byte, while 0xFF and 0x20AC each become a blank.
    const std::uint16_t text[] = {'a', 0x20AC, 0xFE, 0xFF, 0};
    TeskPaths::NarrowText(narrow, text);
    EXPECT_STREQ(narrow, "a \xFE ");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath("f.bin"));
    EXPECT_EQ(TeskPaths::FileSizeOf(path.constData()), -1);
    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    // QFile buffers its writes, so the file is closed before its size is read from disk.
    file.close();
    EXPECT_EQ(TeskPaths::FileSizeOf(path.constData()), 5);
}

using TeskFolders = TeskTest;

TEST_F(TeskFolders, FolderSettersAppendTheirSeparator)
{
    EXPECT_EQ(TeskSetDownloadDir("c:/x"), 1);
    EXPECT_EQ(library().DownloadDir(), QByteArray("c:/x/"));
    EXPECT_EQ(library().PictFileBase(), QByteArray("c:/x/tesk_"));
    // The appended separator follows the style already in the path. "D:" gets none, since the
    // colon already ends the folder.
    TeskSetDownloadDir("C:\\dl");
    EXPECT_EQ(library().DownloadDir(), QByteArray("C:\\dl\\"));
    TeskSetDownloadDir("D:");
    EXPECT_EQ(library().DownloadDir(), QByteArray("D:"));
    TeskSetDownloadDir("");
    EXPECT_EQ(library().PictFileBase(), QByteArray("tesk_"));

    TeskSetPictFolder("/pics");
    EXPECT_EQ(library().PictFolder(), QByteArray("/pics/"));
    TeskSetImageSrcFolder("img\\");
    EXPECT_EQ(library().ImageSrcFolder(), QByteArray("img\\"));
    TeskSetPictPrefix("p");
    EXPECT_EQ(library().PictPrefix(), QByteArray("p"));
    TeskSetPictFileBase("B_");
    EXPECT_EQ(library().PictFileBase(), QByteArray("B_"));

    const KilnerWnd wnd = NewWindow();
    // Without a context the setter returns 0; TeskInitialize has to come first.
    EXPECT_EQ(TeskSetDownloadDir2(wnd, "/d"), 0);
    ASSERT_EQ(TeskInitialize(wnd, NewWindow()), 1);
    EXPECT_EQ(TeskSetDownloadDir2(wnd, "/d/"), 1);
    EXPECT_STREQ(Context(wnd)->downloadDir, "/d/");
    // The per-window setter also replaces the library's file base, which was "B_" until here.
    EXPECT_EQ(library().PictFileBase(), QByteArray("/d/tesk_"));
    EXPECT_EQ(TeskSetPictFileBase2(wnd, "W_"), 1);
    EXPECT_STREQ(Context(wnd)->pictFileBase, "W_");

    std::strcpy(Context(wnd)->fileName, "/home/u/doc.htm");
    char folder[TeskLegacyBufferSize];
    EXPECT_EQ(TeskGetCurPath(wnd, folder), 1);
    EXPECT_STREQ(folder, "/home/u/");
}

TEST(TeskFileKinds, HttpAndLocalNames)
{
    const struct
    {
        const char* text;
        int http, local;
    } cases[] = {
        {"http://h/a", 1, 0}, {"https://h/a", 1, 0}, {"HTTP://h/a", 0, 0}, {"see http://h", 0, 0},
        {"c:x", 0, 1},        {"a\\b", 0, 1},        {"/tmp/a", 0, 0},     {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TeskIsHttpFile(c.text), c.http) << c.text;
        EXPECT_EQ(TeskIsLocalFile(c.text), c.local) << c.text;
    }
}

} // namespace
