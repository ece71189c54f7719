/*
 * Checks the export of an experiment as a zip archive, first through the bare workspace template
 * and then through whole saves whose archives are read back entry by entry. A save loads the
 * template into a document, where an override of LoadTemplate can add elements, and packs main.xml
 * followed by the staged files that the FileName attributes name. The fixture supplies a target
 * folder, a staging folder to pack from, a file system that can be made to fail and a recorder of
 * progress calls. The progress sink is shared by the whole program, so it is set before a test
 * body runs and cleared after it.
 */
#include "Documents/ZDocumentFileSystem.h"
#include "ExportTestSupport.h"

#include "Export/OrreryExperimentFile.h"
#include "Export/OrreryWorkspaceTemplate.h"
#include "Foundation/Process/ProgressReporting.h"
#include "fakes/ScopedStagingFolder.h"
#include "framework/base/CrossPlatform/Zip/ZipTestSupport.h"

#include <QDomDocument>
#include <QTemporaryDir>

using namespace ExportTests;

namespace {

// Lists the direct child elements in document order, passing over text and comments. Repeated tags
// are kept, so comparing the result with a list checks order and count as well as names.
QStringList ChildNames(const QDomElement& element)
{
    QStringList names;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        names << child.tagName();
    return names;
}

// An exporter whose template also carries elements naming files, as the
// owners' elements name their sample files.
class NamingExport : public OrreryExperimentFile
{
public:
    // The names reach the document exactly as given, so a test can pass repeats, backslashes and
    // paths that climb out of the folder.
    NamingExport(const QString& target, IDocumentFileSystem& files, const QStringList& names)
        : OrreryExperimentFile(target, files), m_names(names)
    {
    }
    void LoadTemplate(QDomDocument& document) override
    {
        // The base has to fill the document first: without its Workspace the lookup below gives a
        // null element, and nodes appended to that are lost.
        OrreryExperimentFile::LoadTemplate(document);
        QDomElement workspace = document.documentElement().firstChildElement(QStringLiteral("Workspace"));
        QDomElement parent = workspace;
        for (const QString& name : m_names) {
            // Nested, so the names are found depth first.
            QDomElement set = document.createElement(QStringLiteral("DataSet"));
            set.setAttribute(QStringLiteral("FileName"), name);
            parent.appendChild(set);
            // Each new element becomes the parent of the next, so the names a and b give a DataSet
            // for b inside the DataSet for a. Walking depth first then meets the names in list
            // order.
            parent = set;
        }
    }

private:
    QStringList m_names;
};

} // namespace

TEST(OrreryWorkspace, TheTemplateIsOneLineGraphOfPositionOverTime)
{
    QDomDocument document;
    QString error;
    ASSERT_TRUE(document.setContent(OrreryWorkspaceTemplate::Text(), &error)) << error.toStdString();
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("ZenithExperiment"));
    EXPECT_EQ(ChildNames(root), QStringList{QStringLiteral("Workspace")});
    // A missing level gives a null element, and asking that for a child gives null again. A broken
    // path therefore does not crash here but shows up as an empty GUID in the next check.
    const QDomElement item = root.firstChildElement(QStringLiteral("Workspace"))
                                 .firstChildElement(QStringLiteral("Workbook"))
                                 .firstChildElement(QStringLiteral("WorkbookPage"))
                                 .firstChildElement(QStringLiteral("WorkbookItem"));
    EXPECT_EQ(item.attribute(QStringLiteral("GUID")), QStringLiteral("ORLineGraph"));
    EXPECT_EQ(ChildNames(item),
              (QStringList{"BackgroundColor", "FrameColor", "Position", "Size", "DataOptions",
                           "WorkbookToolBar", "DisplayTitle", "ORLineGraph"}));

    const QDomElement buttons = item.firstChildElement(QStringLiteral("WorkbookToolBar"))
                                    .firstChildElement(QStringLiteral("VisibleButtons"));
    QStringList names;
    int index = 0;
    // The Index attribute must match the button's place in the list. A missing attribute converts
    // to 0, so only the first button could lack one without failing here.
    for (QDomElement b = buttons.firstChildElement(); !b.isNull(); b = b.nextSiblingElement(), ++index) {
        EXPECT_EQ(b.attribute(QStringLiteral("Index")).toInt(), index);
        EXPECT_EQ(b.attribute(QStringLiteral("IsChecked")), QStringLiteral("1"));
        names << b.attribute(QStringLiteral("Name"));
    }
    EXPECT_EQ(names.size(), 19);
    EXPECT_EQ(names.first(), QStringLiteral("PropAutoScale"));
    EXPECT_EQ(names.last(), QStringLiteral("Settings"));

    // The title is a whole HTML document held in one attribute. XML reads a raw line break inside
    // an attribute as a space, so the count of four below checks that the breaks come through
    // parsing.
    const QString title =
        item.firstChildElement(QStringLiteral("DisplayTitle")).attribute(QStringLiteral("DisplayTitleText"));
    EXPECT_TRUE(title.startsWith(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\"")));
    EXPECT_TRUE(title.endsWith(QStringLiteral(">[Graph title here]</p></body></html>")));
    EXPECT_EQ(title.count(QLatin1Char('\n')), 4);

    const QDomElement graph = item.firstChildElement(QStringLiteral("ORLineGraph"));
    EXPECT_EQ(ChildNames(graph), (QStringList{"LineGraphAutoScalingBehavior", "LineGraphStatisticsSelections",
                                              "LineGraphPlotAreaElement", "SmartToolOwner"}));
    EXPECT_EQ(graph.attribute(QStringLiteral("LineGraphMostRecentUserDefinedCurveFitExpression")),
              QStringLiteral("D*%1 + K"));
    const QDomElement plotArea = graph.firstChildElement(QStringLiteral("LineGraphPlotAreaElement"));
    EXPECT_EQ(ChildNames(plotArea),
              (QStringList{"ZPlotArea", "ZTwoDimensionDataRenderBasicProperties", "LineGraphLegendElement"}));
    const QDomElement plot = plotArea.firstChildElement(QStringLiteral("ZPlotArea"));
    EXPECT_EQ(ChildNames(plot),
              (QStringList{"ZDataAreaAppearanceSettings", "ZLinearAxis",
                           "ZTwoDimensionDataRenderBasicProperties", "ZPlotAreaRenderSet"}));
    // Time on the independent axis, Position on the render set's axis.
    const QDomElement time = plot.firstChildElement(QStringLiteral("ZLinearAxis")).firstChildElement();
    EXPECT_EQ(time.attribute(QStringLiteral("BundleMeasID")),
              QStringLiteral("{33128559-324b-4f2b-a1e8-0ff9876ec1b9}"));
    EXPECT_EQ(ChildNames(time), (QStringList{"InputNumberFormatter", "DataAdapter"}));
    // The first child is the InputNumberFormatter, as the list just compared shows. The bare count
    // notices an attribute that is dropped or added without naming all of them.
    EXPECT_EQ(time.firstChildElement().attributes().count(), 14);
    const QDomElement set = plot.firstChildElement(QStringLiteral("ZPlotAreaRenderSet")).firstChildElement();
    EXPECT_EQ(ChildNames(set),
              (QStringList{"ZAxisUsage", "ZLinearAxis", "ZRSNonDataSelectorProvidedInputs"}));
    // The input wanted here is the second child element of the render set's axis, whereas the time
    // input above is the first child of its own axis.
    const QDomElement position =
        set.firstChildElement(QStringLiteral("ZLinearAxis")).firstChildElement().nextSiblingElement();
    EXPECT_EQ(position.attribute(QStringLiteral("BundleMeasID")),
              QStringLiteral("{57c05ca9-802b-4d39-9323-8b9946387ac0}"));
    EXPECT_EQ(position.firstChildElement(QStringLiteral("DataAdapter"))
                  .attribute(QStringLiteral("ConverterBaseUnit")),
              QStringLiteral("1280"));
    const QDomElement properties =
        plot.firstChildElement(QStringLiteral("ZTwoDimensionDataRenderBasicProperties"));
    EXPECT_EQ(properties.attributes().count(), 35);
    EXPECT_EQ(properties.attribute(QStringLiteral("ZTDDRBPMasterOpacity")), QStringLiteral("25"));
}

class OrreryExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to write
        // into a folder that could not be made.
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(staging.IsValid());
        SetProgressSink(&progress);
    }
    // The sink points at a member of the fixture, so it must be cleared before that member is
    // destroyed.
    void TearDown() override { SetProgressSink(nullptr); }
    // The target has a folder of its own, apart from the staging folder, so listing that folder
    // shows whatever a save leaves behind.
    QString Target() const { return folder.path() + QStringLiteral("/game.orr"); }

    QTemporaryDir folder;
    ScopedStagingFolder staging;
    FaultyFiles files;
    ProgressRecorder progress;
};

TEST_F(OrreryExport, MainXmlHasTheWorkspaceFirstAndTheCalculatorInsideTheRepository)
{
    // A staged main.xml must be neither packed nor overwritten. The archive holds one entry of
    // that name, which parses as the experiment, and the staged file still reads back as it was.
    ASSERT_TRUE(staging.WriteFile(QStringLiteral("main.xml"), "the document's own"));
    OrreryExperimentFile writer(Target(), files);
    ASSERT_TRUE(writer.Save());
    const std::vector<ArchiveEntry> entries = ReadArchive(Target());
    ASSERT_EQ(EntryNames(entries), QStringList{QStringLiteral("main.xml")});
    EXPECT_EQ(ReadFile(staging.PathOf(QStringLiteral("main.xml"))), QByteArray("the document's own"));

    const QByteArray text = entries[0].data;
    // These checks look at the raw bytes, because parsing would hide the declaration, the line
    // ends and the indentation.
    EXPECT_FALSE(text.startsWith("<?xml"));
    EXPECT_FALSE(text.contains('\r'));
    EXPECT_TRUE(text.contains("\n <Workspace>")) << "one blank per level";
    QDomDocument document;
    ASSERT_TRUE(document.setContent(text));
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("ZenithExperiment"));
    // The template alone has just the Workspace under its root, so the six elements after it are
    // added by the save, and their order counts.
    EXPECT_EQ(ChildNames(root), (QStringList{"Workspace", "Header", "NameFactory", "AVDeviceEnumerator",
                                             "Hardware", "DataRepository", "ExperimentControl"}));
    EXPECT_EQ(ChildNames(root.firstChildElement(QStringLiteral("DataRepository"))).last(),
              QStringLiteral("CalculationManager"));
    const QDomElement header = root.firstChildElement(QStringLiteral("Header"));
    EXPECT_EQ(header.attribute(QStringLiteral("Version")), QStringLiteral("1.0"));
    EXPECT_TRUE(header.hasAttribute(QStringLiteral("ImportedFileName")));
    EXPECT_EQ(header.attributes().count(), 7);
    EXPECT_EQ(progress.calls.first(), QStringLiteral("begin 4"));
    EXPECT_EQ(progress.calls.last(), QStringLiteral("end"));
}

TEST_F(OrreryExport, AReplacedFileKeepsItsPermissionsAndANewOneGetsTheUsualOnes)
{
    ASSERT_TRUE(staging.WriteFile(QStringLiteral("data/run1.bin"), QByteArray(100, 'a')));
    const QStringList names = {QStringLiteral("data/run1.bin")};
    {
        // The inner scope ends the writer's life before the permissions are read. No target exists
        // yet, so this save creates the file.
        NamingExport writer(Target(), files, names);
        ASSERT_TRUE(writer.Save());
    }
    EXPECT_EQ(ZDocumentFileSystem::Instance().GetPermissions(Target()),
              ZDocumentFileSystem::DefaultPermissions());
    // Narrowed between the two saves. The second save puts a newly written file in the target's
    // place, so 0600 survives only if it is carried over from the file being replaced.
    ASSERT_EQ(ZDocumentFileSystem::Instance().SetPermissions(Target(), 0600), 0);
    {
        NamingExport writer(Target(), files, names);
        ASSERT_TRUE(writer.Save());
    }
    EXPECT_EQ(ZDocumentFileSystem::Instance().GetPermissions(Target()), 0600);
}

TEST_F(OrreryExport, OnlyNamedFilesOfTheStagingSubfoldersArePackedVideosStored)
{
    ASSERT_TRUE(staging.WriteFile(QStringLiteral("data/run1.bin"), QByteArray(4000, 'a')));
    ASSERT_TRUE(staging.WriteFile(QStringLiteral("videos/clip.mp4"), QByteArray(4000, 'v')));
    // This file and the next are marked by their contents, which are searched for in the packed
    // entries further down.
    ASSERT_TRUE(staging.WriteFile(QStringLiteral("secret.txt"), "staging root"));
    ASSERT_TRUE(WriteFile(folder.path() + QStringLiteral("/outside.txt"), "outside"));
    // Nine names give two packed files. The repeat and the backslash form fold into the first
    // name, while the paths that leave the staging folder, the file in its root and the missing
    // file are passed over without failing the save.
    const QStringList names = {
        QStringLiteral("data/run1.bin"),
        QStringLiteral("videos/clip.mp4"),
        QStringLiteral("data/run1.bin"),
        QStringLiteral("../outside.txt"),
        QStringLiteral("data/../../outside.txt"),
        folder.path() + QStringLiteral("/outside.txt"),
        QStringLiteral("secret.txt"),
        QStringLiteral("data/missing.bin"),
        QStringLiteral("data\\run1.bin"),
    };
    NamingExport writer(Target(), files, names);
    ASSERT_TRUE(writer.Save());
    const std::vector<ArchiveEntry> entries = ReadArchive(Target());
    // One entry per name, however often and with whichever separators it
    // is named: other zip programs stop at a second one.
    EXPECT_EQ(EntryNames(entries), (QStringList{"main.xml", "data/run1.bin", "videos/clip.mp4"}));
    // Starts at 1 because entry 0 is main.xml, whose FileName attributes rightly contain the text
    // "outside".
    for (size_t i = 1; i < entries.size(); ++i) {
        const ArchiveEntry& entry = entries[i];
        EXPECT_FALSE(entry.data.contains("outside")) << entry.name.toStdString();
        EXPECT_FALSE(entry.data.contains("staging root")) << entry.name.toStdString();
    }
    // In the zip format method 8 is deflate and 0 is stored. Both sample files are 4000 equal
    // bytes, so the video is stored because of what it is and not because it would not shrink.
    EXPECT_EQ(entries[0].method, 8);
    EXPECT_EQ(entries[1].method, 8);
    EXPECT_EQ(entries[2].method, 0) << "videos are stored";
    EXPECT_EQ(entries[2].data, QByteArray(4000, 'v'));

    QByteArray listing;
    // A second, independent reader goes over the archive. Its testzip returns None when every
    // entry's checksum holds, and the listing is compared only when RunPython reports success.
    if (ZipTest::RunPython(
            QStringLiteral(
                "import sys, zipfile\n"
                "z = zipfile.ZipFile(sys.argv[1])\n"
                "assert z.testzip() is None\n"
                "print(' '.join('%s:%d' % (i.filename, i.compress_type) for i in z.infolist()))\n"),
            {Target()}, &listing)) {
        EXPECT_EQ(listing.trimmed(), QByteArray("main.xml:8 data/run1.bin:8 videos/clip.mp4:0"));
    }
}

TEST_F(OrreryExport, AnEmptyTargetWritesNothing)
{
    OrreryExperimentFile writer(QString(), files);
    EXPECT_FALSE(writer.Save());
    // The refusal has to come before any progress is begun and before any file is created, a
    // temporary one included.
    EXPECT_TRUE(progress.calls.isEmpty());
    EXPECT_TRUE(files.created.isEmpty());
}

TEST_F(OrreryExport, ATargetIsReplacedOnlyByAWholeFile)
{
    ASSERT_TRUE(WriteFile(Target(), "old experiment"));
    ASSERT_TRUE(staging.WriteFile(QStringLiteral("data/run1.bin"), QByteArray(100, 'a')));
    // Each row arms one fault and leaves the others off: 0 is no error, and -1 means no limit on
    // writes or no cancelling. In the disk full row writesLeft is 0, so the very first write
    // fails.
    const struct
    {
        const char* what;
        int createError;
        int writesLeft;
        int replaceError;
        int cancelAtStep;
    } failures[] = {
        {"cannot create", EACCES, -1, 0, -1},
        {"disk full", 0, 0, 0, -1},
        {"rename refused", 0, -1, EXDEV, -1},
        {"cancelled while packing", 0, -1, 0, 10},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        // The same file system and recorder serve all the rows, so every setting is written again.
        // Without the reset of steps, counts from earlier rows would bring on the cancelling too
        // soon.
        files.createError = f.createError;
        files.writesLeft = f.writesLeft;
        files.replaceError = f.replaceError;
        progress.cancelAtStep = f.cancelAtStep;
        progress.steps = 0;
        progress.calls.clear();
        // The step after the sample file is packed comes before the archive is whole.
        NamingExport writer(Target(), files, {QStringLiteral("data/run1.bin")});
        // Cancelling leaves Save as an exception, while a failed file operation makes it return
        // false.
        if (f.cancelAtStep > 0)
            EXPECT_THROW(writer.Save(), ProgressCancelException);
        else
            EXPECT_FALSE(writer.Save());
        EXPECT_EQ(ReadFile(Target()), QByteArray("old experiment"));
        // The old target must be alone in the folder, so a temporary file has to be removed on
        // each of these ways out.
        EXPECT_EQ(FolderEntries(folder.path()), QStringList{QStringLiteral("game.orr")});
        // Each begin needs its end, also when an exception unwinds the save. A row that fails
        // before any begin passes with 0 on both sides.
        EXPECT_EQ(progress.calls.count(QStringLiteral("end")),
                  progress.calls.filter(QStringLiteral("begin")).size())
            << progress.calls.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(OrreryExport, ATargetInsideTheTemporaryFolderIsWrittenWhole)
{
    // The temporary file never takes the target's own name, wherever it is.
    const QString target =
        QDir::tempPath() + QStringLiteral("/") + QFileInfo(folder.path()).fileName() + ".orr";
    // The target lies directly in the system's temporary folder and borrows the unique name of the
    // fixture's folder, so parallel runs do not collide.
    OrreryExperimentFile writer(target, files);
    ASSERT_TRUE(writer.Save());
    EXPECT_EQ(EntryNames(ReadArchive(target)), QStringList{QStringLiteral("main.xml")});
    EXPECT_NE(files.created.value(0), target);
    // The target is outside the fixture's folder, which removes only itself, so it has to be
    // deleted by hand.
    QFile::remove(target);
}
