/*
 * These tests check how a renderer input record follows the data bundle it is bound to. Binding,
 * through a renderer or directly, gives the record two tokens and one handler on the bundle's
 * BundleDeleted event. A copy must hold its own handler, and unbinding or the bundle's death must
 * end the link. The handler count of the fake bundle shows who is still subscribed, and a
 * temporary Qt message handler collects what is logged.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRendererInputDefinition.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A Qt message handler is a plain function without user data, so the list to fill is reached
// through this global. While it is null, Capture drops the text.
QStringList* g_messages = nullptr;

void Capture(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_messages)
        g_messages->append(text);
}

// Collects the log lines written while it lives.
struct MessageCapture
{
    MessageCapture()
    {
        // The list is in place before the handler goes in, so the first message already finds it.
        // One capture may live at a time, because the end of each clears the shared pointer.
        g_messages = &messages;
        previous = qInstallMessageHandler(Capture);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(previous);
        g_messages = nullptr;
    }
    QStringList messages;
    QtMessageHandler previous;
};

} // namespace

TEST(ZTwoDimensionDataRendererInputDefinitionTest, CopyKeepsRendererTokensAndSetIdAfterTheSourceGoes)
{
    FakeRendererDataBundle bundle;
    ZTwoDimensionDataRender renderer(nullptr, &bundle, nullptr, nullptr, nullptr, nullptr);
    auto source = std::make_unique<ZTwoDimensionDataRendererInputDefinition>();
    source->SetRenderer(&renderer);
    source->renderSetId = 17;

    ZTwoDimensionDataRendererInputDefinition copy(*source);
    // Taken while source and copy are both subscribed. Only the drop by one is checked, so
    // handlers held by anyone else on this bundle don't matter.
    const int handlersWithBoth = bundle.BundleDeleted.GetHandlerCount();
    source.reset();
    EXPECT_EQ(bundle.BundleDeleted.GetHandlerCount(), handlersWithBoth - 1);

    EXPECT_EQ(copy.GetRenderer(), &renderer);
    EXPECT_EQ(copy.GetDataBundle(), &bundle);
    EXPECT_EQ(copy.GetIndependentToken(), bundle.tokens[0]);
    EXPECT_EQ(copy.GetDependentToken(), bundle.tokens[1]);
    EXPECT_EQ(copy.renderSetId, 17);

    // A vector of records copies and assigns freely.
    QVector<ZTwoDimensionDataRendererInputDefinition> records(3);
    records[1] = copy;
    // Appending may reallocate the vector, which moves or copies records that already hold a
    // subscription.
    records.append(copy);
    EXPECT_EQ(records[1].GetDependentToken(), bundle.tokens[1]);
    EXPECT_EQ(records.last().renderSetId, 17);
}

TEST(ZTwoDimensionDataRendererInputDefinitionTest, DeletedBundleLeavesARecordThatNeverTouchesIt)
{
    auto bundle = std::make_unique<FakeRendererDataBundle>();
    // Saved by value, since the bundle is gone when the comparison is made.
    const ZDataToken dependent = bundle->tokens[1];
    ZTwoDimensionDataRendererInputDefinition record;
    record.SetDataBundle(bundle.get());
    EXPECT_EQ(bundle->BundleDeleted.GetHandlerCount(), 1);

    bundle.reset();
    EXPECT_EQ(record.GetDataBundle(), nullptr);
    // The bundle's death clears the pointer but keeps the tokens. They return to the default only
    // with the explicit SetDataBundle(nullptr) further down.
    EXPECT_EQ(record.GetDependentToken(), dependent);
    // Unbinding and destroying the record now must not reach the bundle
    // (the address sanitizer watches).
    ZTwoDimensionDataRendererInputDefinition copy(record);
    EXPECT_EQ(copy.GetDataBundle(), nullptr);
    record.SetDataBundle(nullptr);
    EXPECT_EQ(record.GetDependentToken(), ZDataToken::DefaultToken());
}

TEST(ZTwoDimensionDataRendererInputDefinitionTest, UnbindingLeavesInvalidTokensAndNoSubscription)
{
    FakeRendererDataBundle bundle;
    ZTwoDimensionDataRendererInputDefinition record;
    record.SetDataBundle(&bundle);
    record.renderSetId = 3;
    record.SetDataBundle(nullptr);
    EXPECT_EQ(bundle.BundleDeleted.GetHandlerCount(), 0);
    EXPECT_EQ(record.GetIndependentToken(), ZDataToken::DefaultToken());
    EXPECT_EQ(record.GetDependentToken(), ZDataToken::DefaultToken());

    record.SetDataBundle(&bundle);
    // Setting a null renderer also drops a bundle that was bound directly, together with its
    // handler.
    record.SetRenderer(nullptr);
    EXPECT_EQ(record.GetRenderer(), nullptr);
    EXPECT_EQ(record.GetDataBundle(), nullptr);
    EXPECT_EQ(bundle.BundleDeleted.GetHandlerCount(), 0);

    // A renderer without a bundle gives the renderer and nothing else.
    ZTwoDimensionDataRender bare(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    record.SetRenderer(&bare);
    EXPECT_EQ(record.GetRenderer(), &bare);
    EXPECT_EQ(record.GetDataBundle(), nullptr);
}

TEST(ZTwoDimensionDataRendererInputDefinitionTest, CopyingAnEmptyRecordLogsAndStaysEmpty)
{
    FakeRendererDataBundle bundle;
    ZTwoDimensionDataRender renderer(nullptr, &bundle, nullptr, nullptr, nullptr, nullptr);
    ZTwoDimensionDataRendererInputDefinition empty;
    empty.renderSetId = 9;
    // Starts after the empty record is built, so the single message counted comes from the copy.
    MessageCapture capture;
    ZTwoDimensionDataRendererInputDefinition copy(empty);
    // The 9 set above is not carried over: a source without a bundle leaves the copy with a set id
    // of 0.
    EXPECT_EQ(copy.renderSetId, 0);
    EXPECT_EQ(copy.GetRenderer(), nullptr);
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.messages.first().startsWith(
        QStringLiteral("ZTwoDimensionDataRendererInputDefinition Bundle is Empty")));

    // Assigning an empty record over a bound one empties it.
    ZTwoDimensionDataRendererInputDefinition bound;
    bound.SetRenderer(&renderer);
    bound = empty;
    EXPECT_EQ(bound.GetDataBundle(), nullptr);
    EXPECT_EQ(bound.GetRenderer(), nullptr);
}
