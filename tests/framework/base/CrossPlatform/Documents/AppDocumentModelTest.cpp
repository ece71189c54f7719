// The document list: roles, selection, sorting, removing, copying, renaming.
#include "DocumentTestSupport.h"

#include "Documents/ZAppDocumentModel.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <QUrl>

using namespace DocumentTests;

namespace {

// Drives the list without a start document: OpenStartDocument is not called, so the rows are just
// what the tests put there. SetUp adds the tile as row 0, and documents follow from row 1 in the
// order in which they are added.
class AppDocumentModelTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // A static value shared by all managers, which is why TearDown clears it again.
        ZAppDocumentManager::s_createDocumentImage = QStringLiteral("qrc:/tile.png");
        manager = std::make_unique<TestManager>(true);
        model = manager->GetModel();
        // Watches the model during each test and aborts at the first broken rule of the item model
        // contract, such as a row change without its signals.
        tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model->AddDocument(manager->CreateDocumentObject(QStringLiteral("Create Document")));
    }
    void TearDown() override
    {
        // The tester observes a model obtained from the manager, so it has to go before the
        // manager does.
        tester.reset();
        manager.reset();
        ZAppDocumentManager::s_createDocumentImage.clear();
        DocumentFixture::TearDown();
    }

    // A document with a folder holding one file; each a little newer than the last.
    ZAppDocument* Add(const QString& name)
    {
        // Keeps the creation times apart; with equal times the order after sorting would not be
        // determined.
        QThread::msleep(15);
        // The file holds the document's own name, so after a copy or rename its content tells
        // which folder it came from.
        EXPECT_TRUE(
            WriteAll(Root() + QLatin1Char('/') + name + QStringLiteral("/data/a.tmp"), name.toUtf8()));
        ZAppDocument* document = manager->CreateDocumentObject(name);
        model->AddDocument(document);
        return document;
    }
    QStringList Names() const
    {
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->DocumentAt(row)->GetName();
        return names;
    }
    QVariant Data(int row, int role) const { return model->data(model->index(row), role); }

    std::unique_ptr<TestManager> manager;
    // Not owned here; valid only as long as the manager lives.
    ZAppDocumentModel* model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// The roles are written as numbers, so a shifted role value fails the test. The six named roles
// run from 257 to 262.
TEST_F(AppDocumentModelTest, RolesOfTheTileAndOfADocument)
{
    ZAppDocument* document = Add(QStringLiteral("Run"));
    model->SetCurrentDocumentName(QStringLiteral("Run"));
    EXPECT_EQ(model->roleNames().size(), 6);
    EXPECT_EQ(model->roleNames().value(257), QByteArray("name"));
    EXPECT_EQ(model->roleNames().value(262), QByteArray("isCurrentDocument"));

    EXPECT_EQ(Data(0, 258), QVariant(false));
    EXPECT_TRUE(Data(0, 260).toDateTime().isNull());
    EXPECT_EQ(Data(0, 261), QVariant(QStringLiteral("qrc:/tile.png")));
    // The tile gives no value at all here, whereas a document gives true or false.
    EXPECT_FALSE(Data(0, 262).isValid());

    EXPECT_EQ(Data(1, 257), QVariant(QStringLiteral("Run")));
    EXPECT_EQ(Data(1, 258), QVariant(true));
    EXPECT_EQ(Data(1, 259), QVariant(false));
    EXPECT_EQ(Data(1, 260).toDateTime(), document->GetCreationTime());
    // The address is built from the folder path alone; Add writes no thumbnail.png.
    EXPECT_EQ(Data(1, 261),
              QVariant(QUrl::fromLocalFile(Root() + QStringLiteral("/Run/thumbnail.png")).toString()));
    EXPECT_EQ(Data(1, 262), QVariant(true));
    // 263 answers although it is not among the named roles; 264 is past the end.
    EXPECT_EQ(Data(1, 263), QVariant(1));
    EXPECT_FALSE(Data(1, 264).isValid());
    EXPECT_FALSE(Data(2, 257).isValid());
    // A name cannot be written through setData; renaming goes through the manager, which also
    // moves the folder.
    EXPECT_FALSE(model->setData(model->index(1), QStringLiteral("x"), 257));
    EXPECT_EQ(manager->property("model").value<ZAppDocumentModel*>(), model);
}

TEST_F(AppDocumentModelTest, SelectingSignalsTheCountAndTheTileCannotBeSelected)
{
    Add(QStringLiteral("A"));
    Add(QStringLiteral("B"));
    QSignalSpy counts(manager.get(), &ZAppDocumentManager::DocumentSelectionChanged);
    EXPECT_FALSE(model->setData(model->index(0), true, 259));
    EXPECT_TRUE(model->setData(model->index(1), true, 259));
    EXPECT_TRUE(model->setData(model->index(2), true, 259));
    // A QSize does not convert to bool, so the call is refused and sends no signal. That leaves
    // two signals, with counts 1 and 2.
    EXPECT_FALSE(model->setData(model->index(1), QVariant::fromValue(QSize(1, 1)), 259));
    ASSERT_EQ(counts.size(), 2);
    EXPECT_EQ(counts[0][0].toInt(), 1);
    EXPECT_EQ(counts[1][0].toInt(), 2);
    EXPECT_EQ(manager->SelectedDocumentCount(), 2);

    counts.clear();
    model->ClearSelection();
    // How many signals clearing sends is left open; only the last one has to report zero.
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last()[0].toInt(), 0);
    EXPECT_EQ(Data(1, 259), QVariant(false));
}

TEST_F(AppDocumentModelTest, SortingKeepsTheTileFirstAndPutsTheNewestNext)
{
    Add(QStringLiteral("Old"));
    model->sort();
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Create Document"), QStringLiteral("Old")}));
    Add(QStringLiteral("Middle"));
    Add(QStringLiteral("New"));
    model->sort();
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Create Document"), QStringLiteral("New"),
                                    QStringLiteral("Middle"), QStringLiteral("Old")}));
}

TEST_F(AppDocumentModelTest, RemovingDeletesTheFolderButNeverTheCurrentDocumentOrTheTile)
{
    Add(QStringLiteral("Live"));
    Add(QStringLiteral("Gone"));
    model->SetCurrentDocumentName(QStringLiteral("Live"));
    SetExperimentStagingPath(QDir(Root() + QStringLiteral("/Live")));

    // Row 1 is the current document and row 0 the tile. The third call asks for rows 2 and 3 of a
    // list that ends at row 2, and is refused as a whole, so "Gone" is still there afterwards.
    EXPECT_FALSE(model->removeRows(1, 1));
    EXPECT_FALSE(model->removeRows(0, 1));
    EXPECT_FALSE(model->removeRows(2, 2));
    EXPECT_TRUE(QFileInfo(Root() + QStringLiteral("/Live/data/a.tmp")).isFile());

    // Selecting the current document as well shows that deletion skips it and goes on to the next;
    // it also stays selected, hence the count of 1 at the end.
    model->setData(model->index(1), true, 259);
    model->setData(model->index(2), true, 259);
    QSignalSpy deleted(manager.get(), &ZAppDocumentManager::CurrentDocumentDeleted);
    manager->DeleteSelectedDocuments();
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Create Document"), QStringLiteral("Live")}));
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/Gone")));
    EXPECT_TRUE(QFileInfo(Root() + QStringLiteral("/Live/data/a.tmp")).isFile());
    EXPECT_EQ(deleted.size(), 0);
    EXPECT_EQ(model->SelectedCount(), 1);
}

TEST_F(AppDocumentModelTest, CopiesTakeAFreeNameAndTheFolderContent)
{
    Add(QStringLiteral("Run"));
    // This folder is on disk but not in the list, so the free name has to be looked for on disk.
    // It also explains the row count of 3: the tile, "Run" and the new copy.
    QDir(Root()).mkdir(QStringLiteral("Run - Copy"));
    model->setData(model->index(1), true, 259);
    QSignalSpy created(manager.get(), &ZAppDocumentManager::DocumentCreated);
    manager->CopySelectedDocuments();
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0][1].toString(), QStringLiteral("Run - Copy - Copy"));
    EXPECT_EQ(ReadAll(Root() + QStringLiteral("/Run - Copy - Copy/data/a.tmp")), QByteArray("Run"));
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_FALSE(model->FindDocument(QStringLiteral("Run - Copy - Copy"))->IsSelected());
}

TEST_F(AppDocumentModelTest, RenamingOntoATakenOrBadNameChangesNothing)
{
    Add(QStringLiteral("A"));
    Add(QStringLiteral("B"));
    model->SetCurrentDocumentName(QStringLiteral("A"));
    // One name already taken, one empty, and three that would lead out of the document's own place
    // under the root.
    for (const QString& name : {QStringLiteral("B"), QString(), QStringLiteral("../B"), QStringLiteral("x/y"),
                                QStringLiteral("..")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(manager->RenameDocument(1, QStringLiteral("A"), name));
        EXPECT_EQ(ReadAll(Root() + QStringLiteral("/A/data/a.tmp")), QByteArray("A"));
        EXPECT_EQ(ReadAll(Root() + QStringLiteral("/B/data/a.tmp")), QByteArray("B"));
    }
    // "C" is free, so the refusal comes from the old name, which does not match the document in
    // row 1.
    EXPECT_FALSE(manager->RenameDocument(1, QStringLiteral("Nobody"), QStringLiteral("C")));

    // Created after the refused attempts, so it counts the successful rename alone.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(manager->RenameDocument(1, QStringLiteral("A"), QStringLiteral("C")));
    EXPECT_EQ(ReadAll(Root() + QStringLiteral("/C/data/a.tmp")), QByteArray("A"));
    // Renaming the current document has to move four things together: the folder, the model's
    // current name, the stored setting and the staging path. If one lagged behind, later saves or
    // the next start would look for "A".
    EXPECT_EQ(model->CurrentDocumentName(), QStringLiteral("C"));
    EXPECT_EQ(Setting(QStringLiteral("CurrentDocument")).toString(), QStringLiteral("C"));
    EXPECT_EQ(QDir(GetExperimentStagingPath()).dirName(), QStringLiteral("C"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][2].value<QVector<int>>(), QVector<int>{257});
}

} // namespace
