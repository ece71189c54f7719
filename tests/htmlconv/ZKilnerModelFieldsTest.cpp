#include "ZKilnerDocumentModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The field and link operations, reached through the field interface alone where a test shows dispatch.
class ModelFields : public ::testing::Test
{
protected:
    int Font(const char* face, int points, int style = 0, KilnerColor color = 0)
    {
        return model.KilnerSetFontEntry(wnd, -1, 1, face, points, style, color, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    }
    int Append(const char* text, int font = 0, int para = 0, int cell = 0)
    {
        return model.KilnerAppendText(wnd, text, font, para, cell, 0, 0, 0, 0);
    }
    // Each call is recorded under its name, once for a dialog (no editor)
    // and once for an unknown handle, and both answer `refused`.
    void ExpectRecordedAndRefused(const char* name, const std::function<long long(KilnerWnd)>& call,
                                  long long refused = 0)
    {
        model.ClearCalls();
        EXPECT_EQ(call(dialog), refused) << name;
        EXPECT_EQ(call(0x7777), refused) << name;
        EXPECT_EQ(model.CallCount(name), 2) << name;
    }

    ZKilnerDocumentModel model;
    IKilnerFields& area = model;
    KilnerWnd wnd = model.CreateEditorWindow();
    KilnerWnd dialog = model.CreateDialog();
};

TEST_F(ModelFields, AFontWithAFieldIsFoundByValue)
{
    const int plain = Font("Arial", 10);
    const std::uint16_t source[] = {'a', '.', 'g', 'i', 'f', 0};
    const std::uint16_t other[] = {'b', 0};
    const int field = model.KilnerFontIdWithField(wnd, plain, 20, source);
    EXPECT_NE(field, plain);
    EXPECT_EQ(model.KilnerFontIdWithField(wnd, plain, 20, source), field);
    EXPECT_NE(model.KilnerFontIdWithField(wnd, plain, 20, other), field);
    EXPECT_EQ(model.Fonts(wnd)->At(field)->fieldData, QStringLiteral("a.gif"));
    EXPECT_EQ(model.KilnerFontIdWithField(wnd, 999, 20, source), -1);
}

TEST_F(ModelFields, FieldOperationsAreRecordedAndRefusedForAWindowThatIsNoEditor)
{
    const std::uint16_t data[] = {'x', 0};
    std::uint16_t buffer[8] = {};
    char text[8] = {};
    ExpectRecordedAndRefused(
        "KilnerFontIdWithField", [&](KilnerWnd w) { return area.KilnerFontIdWithField(w, 0, 14, data); }, -1);
    ExpectRecordedAndRefused("KilnerGetFieldTextW",
                             [&](KilnerWnd w) { return area.KilnerGetFieldTextW(w, 0, buffer, 8); });
    ExpectRecordedAndRefused("KilnerGetFieldData",
                             [&](KilnerWnd w) { return area.KilnerGetFieldData(w, 0, text, 8); });
}

} // namespace
