// The document object: its folder's creation time and the "main.xml" it writes.
#include "DocumentTestSupport.h"

#include "Documents/FileException.h"

#include <QFileInfo>

using namespace DocumentTests;

namespace {

using AppDocumentTest = DocumentFixture;

TEST_F(AppDocumentTest, ANameWithoutFolderHasAnInvalidCreationTimeAndMakesTheRoot)
{
    const QString root =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Kinetra");
    // The root has to be absent here. If it already existed, the isDir() check below would pass
    // without the document having made anything.
    ASSERT_FALSE(QFileInfo::exists(root));
    TestDocument missing(QStringLiteral("nowhere"));
    EXPECT_FALSE(missing.GetCreationTime().isValid());
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_TRUE(root.startsWith(Home()));

    // The folder exists before its document is built, so the second object has something to read a
    // time from.
    QDir(root).mkdir(QStringLiteral("there"));
    TestDocument present(QStringLiteral("there"));
    EXPECT_TRUE(present.GetCreationTime().isValid());
    EXPECT_FALSE(present.IsSelected());
}

TEST_F(AppDocumentTest, MainFileReplacesALongerOneWithIndentedUtf8WithoutMark)
{
    const QString staging = Root() + QStringLiteral("/doc");
    QDir().mkpath(staging);
    SetExperimentStagingPath(QDir(staging));
    // 5000 bytes is far longer than the XML, so a write that did not truncate would leave a tail
    // of z behind the closing tag and fail the exact comparison.
    ASSERT_TRUE(WriteAll(staging + QStringLiteral("/main.xml"), QByteArray(5000, 'z')));

    TestDocument document(QStringLiteral("doc"));
    document.title = QStringLiteral("Gráfico");
    QDomDocument xml;
    ASSERT_TRUE(document.WriteDocument(xml));
    const QByteArray written = ReadAll(staging + QStringLiteral("/main.xml"));
    // The literal is split after \xa1 because a hex escape takes in all hex digits that follow,
    // and the f of "fico" is one. C3 A1 is á in UTF-8.
    EXPECT_EQ(written, QByteArray("<Kinetra>\n"
                                  " <Header Title=\"Gr\xc3\xa1"
                                  "fico\"/>\n"
                                  " <DataRepository/>\n"
                                  "</Kinetra>\n"));
    EXPECT_FALSE(written.startsWith("\xef\xbb\xbf"));
}

TEST_F(AppDocumentTest, AMainFileThatCannotBeWrittenRaises)
{
    TestDocument document(QStringLiteral("doc"));
    QDomDocument xml;
    // No staging folder at all, then one that does not exist.
    EXPECT_THROW(document.WriteDocument(xml), FileException);
    SetExperimentStagingPath(QDir(Home(QStringLiteral("gone/away"))));
    QDomDocument again;
    try {
        document.WriteDocument(again);
        // Reached only when nothing is raised; the check in the catch block alone would let that
        // pass unnoticed.
        ADD_FAILURE() << "written";
    } catch (const FileException& e) {
        EXPECT_EQ(e.GetReason(), FileException::MainFileFailed);
    }
}

} // namespace
