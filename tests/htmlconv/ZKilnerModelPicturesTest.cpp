/*
 * Tests importing, describing, releasing and refilling pictures in a window. Encoded PNG bytes go
 * in, and the id that comes back serves both as a picture and as a font of that window. Ids are
 * looked up per window, so the same number means nothing in another one. Most checks use
 * IKilnerPictures, with the model's own accessors as the second view.
 */
#include "KilnerModelAreaFixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <functional>

namespace {

// The picture operations reached through the picture interface alone, as a
// part of the library that knows only IKilnerPictures would call them.
class ModelPictures : public KilnerModelAreaTest<IKilnerPictures>
{
protected:
    // Encodes a black image of the given size in memory. The buffer writes into png and has to be
    // open for writing before save can use it.
    static QByteArray Png(const QSize& size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }
};

TEST_F(ModelPictures, APictureMadeThroughThePictureInterfaceIsAPictureFontOfItsWindow)
{
    // Has to live as long as bytes, which points into it and owns nothing.
    const QByteArray png = Png(QSize(5, 3));
    const auto* bytes = reinterpret_cast<const unsigned char*>(png.constData());
    const int picture = area.KilnerInsertPictureBuffer(wnd, bytes, png.size(), 1, 0);
    ASSERT_GT(picture, 0);

    // Starts at values the call should not return, so an output left unwritten does not pass for a
    // result.
    int flags = -1;
    int rect[4] = {};
    int align = -1;
    EXPECT_EQ(area.KilnerGetFontStyle(wnd, picture, &flags, rect, &align, nullptr),
              ZKilnerDocumentModel::PictureFontStyle);
    EXPECT_EQ(align, 1);
    // The rectangle holds left, top, right and bottom, so the differences give the 5 by 3 pixels
    // of the image.
    EXPECT_EQ(rect[2] - rect[0], 5);
    EXPECT_EQ(rect[3] - rect[1], 3);
    // The whole editor sees the same font through its joined interface.
    int style = 0;
    EXPECT_TRUE(model.FontStyleOf(wnd, picture, &style, nullptr));
    EXPECT_EQ(style, ZKilnerDocumentModel::PictureFontStyle);

    // Another window has no such picture.
    const KilnerWnd other = model.CreateEditorWindow();
    // Outputs that are not wanted may be null; the answer 0 alone says that this window has no
    // such picture.
    EXPECT_EQ(area.KilnerGetFontStyle(other, picture, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(model.Pictures(other)->PictureById(picture), nullptr);
}

TEST_F(ModelPictures, EveryOperationIsRecordedAndAWindowThatIsNoEditorAnswersZero)
{
    const QByteArray png = Png(QSize(2, 2));
    const auto* bytes = reinterpret_cast<const unsigned char*>(png.constData());
    // Made in the good window first, so the cases below use a picture id that exists and a refusal
    // comes from the window.
    const int picture = area.KilnerInsertPictureBuffer(wnd, bytes, png.size(), 0, 0);
    ASSERT_GT(picture, 0);
    char text[IKilnerEditor::KilnerTextSize] = "x";
    int a = 0;
    int b = 0;
    // Pairs the name expected in the log with the call itself. The common function type lets calls
    // with different arguments share one loop; the lambdas refer to the locals above and must run
    // within this test.
    const struct
    {
        const char* name;
        std::function<long long(KilnerWnd)> call;
    } cases[] = {
        {"KilnerInsertPictureBuffer",
         [&](KilnerWnd w) { return area.KilnerInsertPictureBuffer(w, bytes, png.size(), 0, 0); }},
        {"KilnerReleasePicture", [&](KilnerWnd w) { return area.KilnerReleasePicture(w, picture); }},
        {"KilnerPictureName", [&](KilnerWnd w) { return area.KilnerPictureName(w, picture, 1, text); }},
        {"KilnerSetObjectSize", [&](KilnerWnd w) { return area.KilnerSetObjectSize(w, picture, 9, 9); }},
        {"KilnerSetPictureFloat", [&](KilnerWnd w) { return area.KilnerSetPictureFloat(w, picture, 1, 0); }},
        {"KilnerCreateImageMap", [&](KilnerWnd w) { return area.KilnerCreateImageMap(w, "nav"); }},
        {"KilnerGetImageMapInfo", [&](KilnerWnd w) { return area.KilnerGetImageMapInfo(w, 1, text, &a); }},
        {"KilnerCreateObject", [&](KilnerWnd w) { return area.KilnerCreateObject(w, "{0}", 10, 10); }},
        {"KilnerCreateHorizontalRule",
         [&](KilnerWnd w) { return area.KilnerCreateHorizontalRule(w, 0, -50, 2, 0, 0); }},
        {"KilnerGetObjectInfo",
         [&](KilnerWnd w) {
             return area.KilnerGetObjectInfo(w, 1, &a, &b, nullptr, nullptr, nullptr, nullptr);
         }},
    };
    for (const auto& c : cases) {
        ExpectRecordedAndRefused(c.name, c.call);
    }
    // The accessor gives null for a window that is no editor, so its result needs a check before
    // use.
    EXPECT_EQ(model.Pictures(dialog), nullptr);
    EXPECT_EQ(model.AddEmbeddedObject(dialog, {}, QSize(4, 4)), 0);
}

TEST_F(ModelPictures, AnImportAfterAReleaseFillsTheReleasedPicture)
{
    QImage image(QSize(6, 4), QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const auto* bytes = reinterpret_cast<const unsigned char*>(png.constData());

    const int first = model.KilnerInsertPictureBuffer(wnd, bytes, png.size(), 0, 0);
    ASSERT_GT(first, 0);
    char name[] = "a.png";
    // With 0 as third argument the call stores the name, which is checked again after the release.
    model.KilnerPictureName(wnd, first, 0, name);
    // A negative measure keeps the present one: the width becomes 30 and the height stays 4.
    model.KilnerSetObjectSize(wnd, first, 30, -1);
    EXPECT_EQ(model.Pictures(wnd)->ShownSize(first), QSize(30, 4));

    EXPECT_EQ(model.KilnerReleasePicture(wnd, first), 1);
    const int again = model.KilnerInsertPictureBuffer(wnd, bytes, png.size(), 2, 0);
    // The released picture keeps its id and waits for the next import, so text that refers to the
    // id would show the new image.
    EXPECT_EQ(again, first);
    // The size set by hand is dropped and the image's own 6 by 4 counts again, while the name
    // given earlier stays.
    EXPECT_EQ(model.Pictures(wnd)->ShownSize(first), QSize(6, 4));
    EXPECT_EQ(model.Pictures(wnd)->PictureById(first)->name, QByteArray("a.png"));
    // The next import is a picture of its own; bytes that are no picture make none.
    EXPECT_NE(model.KilnerInsertPictureBuffer(wnd, bytes, png.size(), 0, 0), first);
    // Ten bytes are only the beginning of the PNG data and cannot be decoded, so no picture is
    // made.
    EXPECT_EQ(model.KilnerInsertPictureBuffer(wnd, bytes, 10, 0, 0), 0);
    EXPECT_EQ(model.KilnerInsertMetafile(wnd, "any.wmf", 0, 0), 0);
}

} // namespace
