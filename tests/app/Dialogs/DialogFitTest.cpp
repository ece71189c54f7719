/*
 * Opens message, warning, save and sensor dialogs with a short or a long text and checks that the
 * text ends above the buttons, that the gap between them stays small and that the dialog is not
 * too tall. For each case a measuring step is queued first and then runs inside the dialog's own
 * loop, since Exec does not return while the dialog is open. The step leaves its figures in a Fit
 * and ends the loop with 5, and the checks follow once Exec is back.
 */
#include "DialogTestSupport.h"

#include "DataStore/Repository/ZDataRepository.h"
#include "Dialogs/KNMessageBox.h"
#include "Dialogs/KNSaveWarningBox.h"
#include "Dialogs/KNSensorWarningDialog.h"
#include "Dialogs/KNWarningBox.h"

#include <QUuid>

namespace {

// A message dialog opens at the height its text needs once wrapped at the
// dialog's own width: no wide empty band between the text and the buttons,
// and no text running under them.
class DialogFitTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ZDataRepository::CreateInstance();
    }
    // Runs before the fixture's members are destroyed, so the engine and the owner window still
    // exist when the repository goes.
    void TearDown() override { ZDataRepository::DestroyInstance(); }

    // Heights and positions in scene units. The zeros of an unmeasured Fit would pass all the
    // upper limits below, so opened has to be checked before them.
    struct Fit
    {
        bool opened = false;
        qreal textBottom = 0;
        qreal buttonTop = 0;
        qreal dialogHeight = 0;
    };

    // Waits until the open animation is over, then measures in the scene.
    static Fit Measure(ZAppDialog& dialog, const char* buttonName)
    {
        Fit fit;
        auto* dialogItem = qobject_cast<QQuickItem*>(dialog.FindQmlDialog());
        QQuickItem* text = Item(dialog, QStringLiteral("messageText"));
        QQuickItem* button = Item(dialog, QString::fromLatin1(buttonName));
        if (!dialogItem || !text || !button)
            return fit;
        // The half unit forgives a fractional final size: with a desired height of 180, 179.5 is
        // enough. A property that is not set yet reads as 0, which any height reaches, hence the
        // last condition.
        fit.opened = WaitFor([&] {
            return dialog.isVisible() && dialogItem->height() >= dialogItem->property("desiredHeight").toReal() - 0.5 &&
                   dialogItem->width() >= dialogItem->property("desiredWidth").toReal() - 0.5 &&
                   dialogItem->property("desiredHeight").toReal() > 1;
        });
        QTest::qWait(50);
        // paintedHeight covers the lines really drawn after wrapping, while the item's own height
        // may be larger. Mapping both items to the scene makes their positions comparable.
        fit.textBottom = text->mapToScene({0, 0}).y() + text->property("paintedHeight").toReal();
        fit.buttonTop = button->mapToScene({0, 0}).y();
        fit.dialogHeight = dialogItem->height();
        return fit;
    }
};

TEST_F(DialogFitTest, MessageDialogsAreAsTallAsTheirWrappedText)
{
    const QString shortText = QStringLiteral("A sensor was not found.");
    const QString longText = QStringLiteral(
        "The motion sensor was not found. Connect it to the computer with its cable, or choose a wireless "
        "interface below, then wait a moment: the game goes on by itself as soon as the sensor answers. "
        "Runs already recorded are kept.");
    struct Case
    {
        const char* kind;
        // The address doubles as the mark for short or long, so a case must point at one of the
        // two strings above, not at a copy.
        const QString* text;
    };
    const Case cases[] = {{"message", &shortText}, {"message", &longText}, {"warning", &shortText},
                          {"warning", &longText},  {"save", &longText},    {"sensor", &shortText},
                          {"sensor", &longText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.text == &longText ? " long" : " short"));
        std::unique_ptr<ZAppDialog> dialog;
        const char* buttonName = "okButton";
        const QString kind = QString::fromLatin1(c.kind);
        if (kind == QLatin1String("message")) {
            dialog = std::make_unique<KNMessageBox>(QStringLiteral("Title"), *c.text, QStringLiteral("OK"),
                                                    QStringLiteral("Cancel"), &m_engine, m_owner.get());
        } else if (kind == QLatin1String("warning")) {
            dialog = std::make_unique<KNWarningBox>(QStringLiteral("Title"), *c.text, &m_engine, m_owner.get());
        } else if (kind == QLatin1String("save")) {
            dialog = std::make_unique<KNSaveWarningBox>(QStringLiteral("Title"), *c.text, &m_engine,
                                                        m_owner.get());
            buttonName = "saveButton";
        } else {
            dialog = std::make_unique<KNSensorWarningDialog>(QUuid::createUuid(), true, *c.text,
                                                             QStringLiteral("Sensor Not Found"), &m_engine,
                                                             m_owner.get());
            buttonName = "chooseButton";
        }
        Fit fit;
        WhenRunning(0, [&] {
            fit = Measure(*dialog, buttonName);
            // 5 shows that this step ended the dialog; the watchdog in Exec would give -99.
            dialog->done(5);
        });
        EXPECT_EQ(Exec(*dialog), 5);
        ASSERT_TRUE(fit.opened);
        EXPECT_LE(fit.textBottom, fit.buttonTop) << "text under the buttons";
        // Text ending at 120 over buttons at 190 leaves 70 and passes; buttons at 210 would leave
        // 90 and fail.
        EXPECT_LE(fit.buttonTop - fit.textBottom, 80) << "empty band between the text and the buttons";
        EXPECT_LE(fit.dialogHeight, c.text == &longText ? 300 : 220);
    }
}

} // namespace
