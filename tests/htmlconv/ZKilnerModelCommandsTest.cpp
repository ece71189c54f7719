/*
 * Calls three editing commands through IKilnerCommands and hands each to the fixture's shared
 * check, which expects a log entry under the given name and a refusal for a window that is no
 * editor.
 */
#include "KilnerModelAreaFixture.h"

#include <vector>

namespace {

// The editing commands, reached through the command interface alone.
using ModelCommands = KilnerModelAreaTest<IKilnerCommands>;

TEST_F(ModelCommands, CommandsAreRecordedAndRefusedForAWindowThatIsNoEditor)
{
    ExpectRecordedAndRefused("KilnerRunCommand", [&](KilnerWnd w) { return area.KilnerRunCommand(w, 1); });
    ExpectRecordedAndRefused("KilnerSetCharStyle",
                             [&](KilnerWnd w) { return area.KilnerSetCharStyle(w, 1, 1, 0); });
    ExpectRecordedAndRefused("KilnerSetParaAlignment",
                             [&](KilnerWnd w) { return area.KilnerSetParaAlignment(w, 2, 1, 0); });
}

} // namespace
