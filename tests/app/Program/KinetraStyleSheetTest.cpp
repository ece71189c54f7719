/*
 * Checks how a style sheet is loaded, enlarged and mirrored, and how the result looks on real
 * widgets. The first tests give text straight to Scale, the next ones go through Load with
 * temporary files, and the later ones use the sheets compiled into the program. Load decides by
 * language whether to scale at all, while right-to-left layout decides what becomes of a PAD_FIX
 * marker and the line after it. The last test sets a sheet on the application object and has to
 * clear it again, because all tests in the process share that object.
 */
#include "Program/KinetraStyleSheet.h"

#include "Plot/ZToolButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>

namespace {

// One row of the table: the sheet given to Scale and the exact text expected back, line feeds
// included.
struct ScaleCase
{
    const char* name;
    const char* sheet;
    bool rightToLeft;
    const char* expected;
};

TEST(StyleSheetScale, ScalesFontSizesAndMovesThePaddingForRightToLeft)
{
    // The sizes fit a factor of 1.2 with the fraction cut off: 12 gives 14.4 and becomes 14, while
    // 4 gives 4.8 and stays 4. At the upper end 1789569705 gives 2147483646, which still fits a
    // 32-bit int, but 2147483647 would not fit once scaled and is left alone. Each line comes back
    // ending in a line feed, even a last line that had none, but an empty sheet stays empty.
    const ScaleCase cases[] = {
        {"15pt grows to 18pt", "a { font-size:15pt; }\n", false, "a { font-size:18pt; }\n"},
        {"12pt grows to 14pt", "font-size:12pt;\n", false, "font-size:14pt;\n"},
        {"7pt grows to 8pt", "font-size:7pt;\n", false, "font-size:8pt;\n"},
        {"4pt stays", "font-size:4pt;\n", false, "font-size:4pt;\n"},
        {"blank after the key", "font-size: 10pt;\n", false, "font-size: 12pt;\n"},
        {"only the size changes", "font-size:5pt; margin:15px; width:5px;\n", false,
         "font-size:6pt; margin:15px; width:5px;\n"},
        {"unreadable size stays", "font-size:large;\n", false, "font-size:large;\n"},
        {"marker dropped, right becomes left",
         "/* PAD_FIX */\n    padding-right: 18px;\nx { margin-right: 2px; }\n", true,
         "    padding-left: 18px;\nx { margin-right: 2px; }\n"},
        {"marker kept left to right", "/* PAD_FIX */\npadding-right: 18px;\n", false,
         "/* PAD_FIX */\npadding-right: 18px;\n"},
        {"marker on the last line", "a\n/* PAD_FIX */\n", true, "a\n"},
        {"last line without a line feed", "font-size:10pt;", false, "font-size:12pt;\n"},
        {"empty sheet", "", false, ""},
        // Scaled past what a size can be, the value stays as it was.
        {"too large to scale stays", "font-size:2147483647pt;\n", false, "font-size:2147483647pt;\n"},
        {"largest that scales", "font-size:1789569705pt;\n", false, "font-size:2147483646pt;\n"},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KinetraStyleSheet::Scale(QString::fromUtf8(c.sheet), KinetraStyleSheet::kLargeScriptFactor,
                                           c.rightToLeft),
                  QString::fromUtf8(c.expected));
    }
}

TEST(StyleSheetLoad, ScalesOnlyTheLanguagesThatNeedIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sheet.css"));
    // Holds both things Scale can change, a font size and a marked padding line, so each
    // language's row shows which of the two were touched.
    const QByteArray sheet =
        "QMenu::item {\n    font-size:15pt;\n/* PAD_FIX */\n    padding-right: 18px;\n}\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sheet);
    file.close();

    struct
    {
        const char* language;
        bool rightToLeft;
        const char* expected;
    } cases[] = {
        {"jpn", false, "QMenu::item {\n    font-size:18pt;\n/* PAD_FIX */\n    padding-right: 18px;\n}\n"},
        {"arx", true, "QMenu::item {\n    font-size:18pt;\n    padding-left: 18px;\n}\n"},
        {"chx", false, "QMenu::item {\n    font-size:18pt;\n/* PAD_FIX */\n    padding-right: 18px;\n}\n"},
        {"tha", false, "QMenu::item {\n    font-size:18pt;\n/* PAD_FIX */\n    padding-right: 18px;\n}\n"},
        {"enu", false, sheet.constData()},
        {"kor", false, sheet.constData()},
    };
    // For jpn, arx, chx and tha 15pt becomes 18pt. For enu and kor the text comes back exactly as
    // written, marker included. Only the right-to-left row loses the marker and has its padding
    // moved to the left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(KinetraStyleSheet::Load(path, QLatin1String(c.language), c.rightToLeft),
                  QString::fromUtf8(c.expected));
    }
    // A file that cannot be opened gives an empty sheet.
    EXPECT_TRUE(
        KinetraStyleSheet::Load(dir.filePath(QStringLiteral("missing.css")), QStringLiteral("jpn"), false)
            .isEmpty());
}

// A sheet written with "\r\n" or a lone "\r" between its lines keeps its lines
// apart: a lone carriage return read away would join two selectors into one
// and hide a marker or a font size from the scaling.
TEST(StyleSheetLoad, EveryKindOfLineEndSeparatesLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sheet.css"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Mixes all three line ends. The "\r\n" after the marker counts as one end, so no blank line
    // appears between the marker and the padding it applies to.
    file.write("QMenu\rQLabel { font-size:15pt; }\r/* PAD_FIX */\r\npadding-right: 18px;\rfont-size:12pt;\n");
    file.close();

    EXPECT_EQ(KinetraStyleSheet::Load(path, QStringLiteral("enu"), false),
              QStringLiteral("QMenu\nQLabel { font-size:15pt; }\n/* PAD_FIX */\npadding-right: 18px;\n"
                             "font-size:12pt;\n"));
    // The same file with scaling on: 15pt and 12pt become 18pt and 14pt, and the marker is
    // recognised although a lone "\r" stands before it.
    EXPECT_EQ(KinetraStyleSheet::Load(path, QStringLiteral("arx"), true),
              QStringLiteral("QMenu\nQLabel { font-size:18pt; }\npadding-left: 18px;\nfont-size:14pt;\n"));
}

TEST(StyleSheetLoad, TheProgramsSheetsAreCompiledIn)
{
    // The argument picks the sheet by display scale: the one for 1 uses 10pt where the one for 2
    // uses 20pt.
    const QString normal =
        KinetraStyleSheet::Load(KinetraStyleSheet::GetResourcePath(1), QStringLiteral("enu"), false);
    const QString highDpi =
        KinetraStyleSheet::Load(KinetraStyleSheet::GetResourcePath(2), QStringLiteral("enu"), false);
    EXPECT_TRUE(normal.contains(QLatin1String("PAD_FIX")));
    EXPECT_TRUE(normal.contains(QLatin1String("font-size:10pt;")));
    EXPECT_TRUE(highDpi.contains(QLatin1String("font-size:20pt;")));
    // Arabic pads menu items on the left.
    const QString arabic =
        KinetraStyleSheet::Load(KinetraStyleSheet::GetResourcePath(1), QStringLiteral("arx"), true);
    EXPECT_FALSE(arabic.contains(QLatin1String("PAD_FIX")));
    EXPECT_TRUE(arabic.contains(QLatin1String("padding-left: 18px;")));
    EXPECT_TRUE(arabic.contains(QLatin1String("font-size:12pt;")));
}

// Keyboard-only players see which tool button Tab has reached: under either
// of the program's sheets the focused button is drawn with a frame of its
// text colour (white on the tool bar's blue).
TEST(StyleSheetLoad, TheButtonTheKeyboardIsOnIsMarked)
{
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        // Set on the application before the widgets are made, so they are styled from the start.
        qApp->setStyleSheet(
            KinetraStyleSheet::Load(KinetraStyleSheet::GetResourcePath(scale), QStringLiteral("enu"), false));
        QFrame bar;
        bar.setObjectName(QStringLiteral("ToolBar"));
        auto* layout = new QHBoxLayout(&bar);
        auto* record = new ZToolButton;
        record->setText(QStringLiteral("Record"));
        layout->addWidget(record);
        auto* other = new ZToolButton;
        other->setText(QStringLiteral("Share"));
        layout->addWidget(other);
        bar.show();
        QApplication::setActiveWindow(&bar);
        QApplication::processEvents();
        ASSERT_TRUE(bar.isActiveWindow());
        // The focus the window gives its first button as it shows is not marked.
        ASSERT_TRUE(record->hasFocus());
        // Qt sets this attribute on a window once the keyboard has moved the focus in it. It is
        // still unset here, so the focused button has to look plain.
        EXPECT_FALSE(bar.testAttribute(Qt::WA_KeyboardFocusChange));
        const QImage shown = record->grab().toImage();
        // Tab moves it on and back, as a player's key does.
        const auto pressTab = [] {
            // The focus widget is looked up at each press. With only two buttons in the bar, the
            // first Tab goes to the second button and the next one wraps round to the first.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &tab);
        };
        pressTab();
        ASSERT_TRUE(other->hasFocus());
        // The same button without focus, as the reference for both comparisons below.
        const QImage before = record->grab().toImage();
        pressTab();
        ASSERT_TRUE(record->hasFocus());
        const QImage focused = record->grab().toImage();
        EXPECT_NE(before, focused) << "the focused button looks like the others";
        // Counts pure white pixels in the second row from the top. They must fill more than a
        // quarter of it: for a button 80 pixels wide, at least 21.
        int white = 0;
        for (int x = 0; x < focused.width(); ++x)
            white += focused.pixel(x, 1) == qRgb(255, 255, 255) ? 1 : 0;
        EXPECT_GT(white, focused.width() / 4) << "no frame along the top edge";
        // Focus that did not come from the keyboard must leave the button pixel for pixel as it
        // looks without focus.
        EXPECT_EQ(shown, before);
    }
    qApp->setStyleSheet(QString());
}

} // namespace
