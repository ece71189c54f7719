/*
 * Raises real signals in the test process to check that KinetraSignalPipe hands them to a running
 * event loop, refuses a second installation, and restores the earlier handlers when destroyed.
 */
#include "Program/KinetraSignalPipe.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <csignal>

namespace {

// Safe to read right after raise(), which returns only once the handler has run.
int g_previousHandlerCalls = 0;
void PreviousHandler(int)
{
    ++g_previousHandlerCalls;
}

TEST(SignalPipe, TermAndIntReachTheGuiThreadsEventLoop)
{
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        KinetraSignalPipe pipe;
        ASSERT_TRUE(pipe.Install());
        int received = 0;
        QEventLoop loop;
        QObject::connect(&pipe, &KinetraSignalPipe::SignalReceived, &loop, [&](int s) {
            received = s;
            loop.exit(0);
        });
        // A zero timer fires only once the loop runs, so the signal arrives inside exec() and not
        // before it.
        QTimer::singleShot(0, [signalNumber] { ::raise(signalNumber); });
        // Only the pipe can end the loop with 0.
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
        EXPECT_EQ(loop.exec(), 0);
        EXPECT_EQ(received, signalNumber);
        EXPECT_EQ(pipe.GetLastSignal(), signalNumber);
    }
}

TEST(SignalPipe, PutsThePreviousHandlersBack)
{
    struct sigaction previous = {};
    previous.sa_handler = &PreviousHandler;
    sigemptyset(&previous.sa_mask);
    struct sigaction savedTerm = {};
    ASSERT_EQ(::sigaction(SIGTERM, &previous, &savedTerm), 0);
    {
        KinetraSignalPipe pipe;
        ASSERT_TRUE(pipe.Install());
        // A second pipe cannot take the signals over.
        KinetraSignalPipe second;
        // The refused pipe must also leave the first one's handlers in place, which the raise
        // below confirms.
        EXPECT_FALSE(second.Install());
        ::raise(SIGTERM);
        EXPECT_EQ(g_previousHandlerCalls, 0);
    }
    ::raise(SIGTERM);
    EXPECT_EQ(g_previousHandlerCalls, 1);
    ::sigaction(SIGTERM, &savedTerm, nullptr);
}

} // namespace
