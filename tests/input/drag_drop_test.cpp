// File drag and drop: real drop handles (a DROPFILES block in global memory, as the shell makes
// it) sent as WM_DROPFILES to host windows; the names and the drop information read from script
// buffers that end against an inaccessible page; acceptance read back from the window's extended
// style; the drop procedure chained with the shared procedure and with procedures of others.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/drop_files.h"
#include "host/guarded_memory.h"
#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "host/user.h"

namespace {

using host::call;

// The casts between LONG and a procedure pointer hold only where pointers are 32 bits wide;
// install_foreign below relies on the same.
WNDPROC window_procedure(HWND window) { return reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC)); }
// DragAcceptFiles works by setting or clearing this style bit, so the window itself tells its
// present state and the plugin need not be asked.
bool accepts_files(HWND window) { return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; }

// DragFinish frees the block, after which GlobalFlags no longer knows the handle. Ask soon after
// the drop: a freed handle value may be given out again by a later allocation.
bool released(HDROP drop) { return GlobalFlags(drop) == GMEM_INVALID_HANDLE; }

// The name text of a drop: every path with CR LF after it, then the NUL.
std::string names_text(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += path + "\r\n";
    // The NUL is added as a character, so size() counts it and the result can both size a buffer
    // and be compared byte for byte. "C:\x.y" gives 6 + 2 + 1 = 9 bytes.
    return text + '\0';
}

// Script buffers for dragon: the name buffer is exactly as large as asked, against the page.
class DropBuffers {
public:
    // The default fill of -7 is a value that no count, point or window ID in these tests takes, so
    // an information field still at -7 was not written.
    explicit DropBuffers(std::size_t name_bytes, std::int32_t fill = -7)
        : names_(name_bytes, host::GuardedEdge::end), info_(host::GuardedVariable::integers(4, fill)) {
        // With 'x' in every byte there is no NUL to begin with, so a terminator found later was
        // written by the drop.
        std::memset(names_.data(), 'x', name_bytes);
    }
    host::Param names_address() const { return host::address_param(names_.data()); }
    host::Param info_address() const { return host::address_param(info_.ints().data()); }
    // The whole buffer, not just the text up to the NUL, so that a comparison also covers the
    // bytes that should have stayed 'x'.
    std::string names() const { return std::string(reinterpret_cast<const char*>(names_.data()), names_.size()); }
    std::vector<std::int32_t> info() const { return {info_.ints().begin(), info_.ints().end()}; }

    // Registers raw addresses that later drops write through, so this object has to outlive every
    // drop sent before other buffers are registered.
    int dragon(const host::StandInWindow& window) const {
        return call("dragon", window.record(), names_address(), info_address());
    }

private:
    host::GuardedBuffer names_;
    host::GuardedVariable info_;
};

// For tests that don't look at the handle; those that check its release make the drop themselves
// and keep the handle.
void drop_on(HWND window, const std::vector<std::string>& paths, POINT point = {10, 20}) {
    host::drop_files(window, paths, point);
}

TEST(Drop, NamesAndInformationFillTheBuffersExactly) {
    const std::string longest = "C:\\" + std::string(252, 'n') + ".txt";
    // 3 + 252 + 4 = 259 characters, which with a NUL fills MAX_PATH (260) exactly.
    ASSERT_EQ(259u, longest.size());
    const struct {
        const char* what;
        std::vector<std::string> paths;
        POINT point;
        bool wide;
    } cases[] = {
        {"two files", {"C:\\a.txt", "C:\\b.txt"}, {10, 20}, false},
        {"one file", {"C:\\Program Files\\readme.txt"}, {0, 0}, false},
        {"the longest path", {longest, "C:\\c"}, {319, 239}, false},
        {"names in UTF-16, as NT drops them", {"C:\\wide\\one.txt", "D:\\two"}, {33, 44}, true},
    };
    host::StandInWindow window;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string expected = names_text(c.paths);
        // No spare byte: the two-file case needs 8 + 2 + 8 + 2 + 1 = 21 bytes and gets 21, so a
        // write of one byte more hits the inaccessible page.
        DropBuffers buffers(expected.size());
        // Registered anew for each case, because the buffers of the case before are gone by now.
        ASSERT_EQ(0, buffers.dragon(window));

        const HDROP drop = host::make_drop(c.paths, c.point, c.wide);
        // SendMessageA returns only after the window procedure has run, so the results can be read
        // at once without pumping messages.
        SendMessageA(window.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        EXPECT_EQ(expected, buffers.names()) << "paths, CR LF after each, one NUL, in a buffer of just that size";
        EXPECT_EQ((std::vector<std::int32_t>{static_cast<std::int32_t>(c.paths.size()), c.point.x, c.point.y, 0}),
                  buffers.info())
            << "count, drop point, window ID";
        EXPECT_TRUE(released(drop)) << "the drop handle is released";
    }
}

TEST(Drop, NothingWrittenPastTheFinalNul) {
    host::StandInWindow window;
    DropBuffers buffers(64);
    ASSERT_EQ(0, buffers.dragon(window));
    drop_on(window.hwnd(), {"C:\\x.y"});
    // The text takes 9 of the 64 bytes; the other 55 must still hold the fill.
    EXPECT_EQ(names_text({"C:\\x.y"}) + std::string(64 - 9, 'x'), buffers.names());
}

TEST(Drop, BuffersRegisteredAsNoAddressAreLeftAlone) {
    host::StandInWindow window;
    ASSERT_EQ(0, call("dragon", window.record(), 0, 0));
    const HDROP drop = host::make_drop({"C:\\a.txt"}, {1, 2});
    // A write through either null address would fault here, so coming back at all is part of the
    // check.
    SendMessageA(window.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    EXPECT_TRUE(released(drop)) << "the drop is finished without writing anywhere";
}

// A procedure of someone else's (as the colour procedures are) chaining on to what it replaced.
struct ForeignProcedure {
    WNDPROC previous = nullptr;
    int commands = 0;
    int drops = 0;
    bool drop_released = false;
};
// A window procedure carries no context of its own, so the state lives here, one slot for each
// instance of the template below.
ForeignProcedure foreign[3];

template <int n>
LRESULT CALLBACK foreign_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) ++foreign[n].commands;
    if (message == WM_DROPFILES) {
        ++foreign[n].drops;
        // Taken on arrival, since only then does it tell whether the handle was released before or
        // after this procedure had its turn.
        foreign[n].drop_released = released(reinterpret_cast<HDROP>(wparam));
    }
    return CallWindowProcA(foreign[n].previous, window, message, wparam, lparam);
}
const WNDPROC foreign_procedures[] = {foreign_procedure<0>, foreign_procedure<1>, foreign_procedure<2>};

// Puts slot n on top of the window's present chain and clears its counters. Install a slot only
// once on a window: a second time, previous could become the slot's own procedure and the chain
// would call itself without end.
void install_foreign(HWND window, int n) {
    foreign[n] = {};
    foreign[n].previous = reinterpret_cast<WNDPROC>(
        SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(foreign_procedures[n])));
}

TEST(Drop, PassedOnAfterTheHandleIsReleased) {
    host::StandInWindow window;
    // Installed before dragon, so it lies behind the drop procedure and gets the message from it.
    install_foreign(window.hwnd(), 0);
    DropBuffers buffers(32);
    ASSERT_EQ(0, buffers.dragon(window));
    drop_on(window.hwnd(), {"C:\\a.txt"});
    EXPECT_EQ(1, foreign[0].drops) << "the procedure behind sees WM_DROPFILES once";
    EXPECT_TRUE(foreign[0].drop_released) << "after the handle was released";
    EXPECT_EQ(1, buffers.info()[0]) << "and the drop was stored";
    // The answer has to travel back through both the drop procedure and the foreign one.
    EXPECT_EQ(1, SendMessageA(window.hwnd(), WM_ERASEBKGND, 0, 0)) << "the host procedure's answer comes back";
}

TEST(Drop, TheLatestDragonTakesTheDropsOfEveryWindow) {
    host::StandInWindow main_window({.id = 0});
    host::StandInWindow third({.id = 3, .x = 380});
    DropBuffers first(32), second(32);
    ASSERT_EQ(0, first.dragon(main_window));
    ASSERT_EQ(0, second.dragon(third));
    // All fill, as no drop has come yet; it must read the same after the drops on both windows.
    const std::string untouched = first.names();

    const struct {
        const host::StandInWindow& window;
        int id;
    } cases[] = {{main_window, 0}, {third, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        drop_on(c.window.hwnd(), {"C:\\a.txt", "C:\\b.txt"}, {7, 8});
        // Expected {2, 7, 8, 0} for the main window, then {2, 7, 8, 3}. Only the ID differs, so it
        // also proves that the second drop was written.
        EXPECT_EQ((std::vector<std::int32_t>{2, 7, 8, c.id}), second.info()) << "the second pair, with the window's ID";
        // The text is 21 bytes long; the rest of the 32-byte buffer is not of interest here.
        EXPECT_EQ(names_text({"C:\\a.txt", "C:\\b.txt"}), second.names().substr(0, 21));
        EXPECT_EQ((std::vector<std::int32_t>{-7, -7, -7, -7}), first.info()) << "the first pair is no longer written";
        EXPECT_EQ(untouched, first.names());
    }
}

TEST(Dragon, AgainOnTheWindowOnlyRegistersOtherBuffers) {
    host::StandInWindow window({.id = 2});
    DropBuffers first(32), second(32);
    ASSERT_EQ(0, first.dragon(window));
    // Taken after the first dragon: the second one must leave this very procedure in place, not
    // the one the window started with.
    const WNDPROC installed = window_procedure(window.hwnd());
    ASSERT_EQ(0, second.dragon(window));
    EXPECT_EQ(installed, window_procedure(window.hwnd())) << "no second procedure";

    drop_on(window.hwnd(), {"C:\\a.txt", "C:\\b.txt"}, {1, 2});
    // Count 2, point 1, 2 and ID 2. The first run through the drop procedure releases the handle,
    // so a second would find no files in it.
    EXPECT_EQ((std::vector<std::int32_t>{2, 1, 2, 2}), second.info()) << "stored once: a second run would count 0";
    EXPECT_EQ((std::vector<std::int32_t>{-7, -7, -7, -7}), first.info());
}

TEST(Dragon, WindowsWithoutADropSlotAreRefused) {
    host::StandInWindow registered({.id = 4});
    DropBuffers kept(32);
    // Registered first, so that a refused call which still replaced the buffers would show in the
    // drop below.
    ASSERT_EQ(0, kept.dragon(registered));
    // The IDs accepted elsewhere in these tests are 0 and 2 to 7; 1 and 8 lie right beside them,
    // the others further off.
    for (int id : {1, 8, 31, -1, 100}) {
        SCOPED_TRACE(id);
        host::StandInWindow window({.id = id});
        const WNDPROC before = window_procedure(window.hwnd());
        DropBuffers refused(32);
        EXPECT_EQ(-1, refused.dragon(window));
        EXPECT_EQ(before, window_procedure(window.hwnd())) << "no procedure";
        EXPECT_FALSE(accepts_files(window.hwnd())) << "files not accepted";

        drop_on(registered.hwnd(), {"C:\\kept"}, {3, 4});
        EXPECT_EQ((std::vector<std::int32_t>{1, 3, 4, 4}), kept.info()) << "the registered buffers stay";
        EXPECT_EQ((std::vector<std::int32_t>{-7, -7, -7, -7}), refused.info());
    }
}

TEST(Dragon, RefusedProcedureChangesNothing) {
    host::StandInWindow registered({.id = 5});
    DropBuffers kept(32);
    ASSERT_EQ(0, kept.dragon(registered));

    // The system refuses a new procedure for the desktop window.
    host::StandInWindow refused({.id = 6});
    // The record now names the desktop window while its ID stays 6, so the call gets past the ID
    // and fails at installing the procedure.
    refused.fields().window = host::handle_param(GetDesktopWindow());
    // Compared with its earlier state rather than with false, as the desktop's style is not the
    // test's to decide.
    const bool desktop_accepted = accepts_files(GetDesktopWindow());
    DropBuffers other(32);
    EXPECT_EQ(-1, other.dragon(refused));
    EXPECT_EQ(desktop_accepted, accepts_files(GetDesktopWindow()));
    drop_on(registered.hwnd(), {"C:\\kept"});
    EXPECT_EQ(1, kept.info()[0]) << "the registered buffers stay";
    EXPECT_EQ(-7, other.info()[0]);

    // The slot stays free: the real window of ID 6 still gets its procedure.
    host::StandInWindow window({.id = 6});
    // The same buffers that were refused a moment ago, so only the window handle differs between
    // failure and success.
    ASSERT_EQ(0, other.dragon(window));
    drop_on(window.hwnd(), {"C:\\six"});
    EXPECT_EQ(6, other.info()[3]);
}

TEST(Dragmode, SwitchesAcceptanceOnly) {
    host::StandInWindow window({.id = 7});
    EXPECT_FALSE(accepts_files(window.hwnd()));
    DropBuffers buffers(32);
    ASSERT_EQ(0, buffers.dragon(window));
    EXPECT_TRUE(accepts_files(window.hwnd())) << "dragon makes the window accept files";
    const WNDPROC installed = window_procedure(window.hwnd());

    // Of these modes only 1 turns acceptance on. It stands between the others so that each of them
    // finds acceptance on and has something to switch off; keep that order.
    const struct {
        int mode;
        bool accepts;
    } cases[] = {{0, false}, {1, true}, {5, false}, {1, true}, {-1, false}, {1, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(0, call("dragmode", window.record(), c.mode));
        EXPECT_EQ(c.accepts, accepts_files(window.hwnd()));
        EXPECT_EQ(installed, window_procedure(window.hwnd())) << "the procedure stays";
    }
    // Acceptance is off after the last mode, yet the message sent straight to the window is
    // stored: the style bit does not gate the drop procedure.
    drop_on(window.hwnd(), {"C:\\a"}, {9, 9});
    EXPECT_EQ((std::vector<std::int32_t>{1, 9, 9, 7}), buffers.info()) << "the buffers stay registered";
}

TEST(Dragmode, WithoutDragonInstallsNothing) {
    host::StandInWindow window({.id = 3});
    // Without dragon the window must keep the procedure it was created with, though its style
    // changes.
    const WNDPROC before = window_procedure(window.hwnd());
    EXPECT_EQ(0, call("dragmode", window.record(), 1));
    EXPECT_TRUE(accepts_files(window.hwnd()));
    EXPECT_EQ(before, window_procedure(window.hwnd()));
}

// The drop procedure, the shared procedure and procedures of others on one window, installed in
// every order: each message passes each procedure once and reaches the host's own.
TEST(DropProcedure, ChainsWithTheSharedProcedureAndOthersInAnyOrder) {
    const struct {
        const char* what;
        std::vector<char> order;  // d dragon, s stsbar, f a procedure of someone else's
    } cases[] = {
        {"dragon, then stsbar", {'d', 's'}},
        {"stsbar, then dragon", {'s', 'd'}},
        {"dragon, another, stsbar", {'d', 'f', 's'}},
        {"stsbar, another, dragon, another", {'s', 'f', 'd', 'f'}},
        {"another, dragon, another, stsbar, another", {'f', 'd', 'f', 's', 'f'}},
    };
    // Each stsbar call gets a number of its own: two rounds of five cases use 90 to 99.
    int number = 90;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, so that every chain starts from the host's procedure alone.
        host::StandInWindow window({.id = 0});
        DropBuffers buffers(32);
        int foreign_count = 0;
        // In the second round a plugin procedure may lie under others, as in "dragon, another,
        // stsbar", so looking only at the topmost procedure would not show that it is already
        // installed.
        for (int round = 0; round < 2; ++round) {
            // The second round installs the plugin's procedures again: nothing may change.
            for (char step : c.order) {
                if (step == 'd') {
                    ASSERT_EQ(0, buffers.dragon(window));
                }
                if (step == 's') {
                    ASSERT_LT(call("stsbar", window.record(), number++), 0);
                }
                // Only in the first round, as a slot must not enter one chain twice. The longest
                // order has three of them, which is the size of foreign.
                if (step == 'f' && round == 0) install_foreign(window.hwnd(), foreign_count++);
            }
        }
        // Reads off a command latched earlier, so that the -41 below can only come from the
        // message sent here.
        call("toolcmd");

        SendMessageA(window.hwnd(), WM_COMMAND, 41, 0);
        EXPECT_EQ(-41, call("toolcmd")) << "latched by the shared procedure";
        drop_on(window.hwnd(), {"C:\\a.txt", "C:\\b.txt"}, {4, 5});
        EXPECT_EQ((std::vector<std::int32_t>{2, 4, 5, 0}), buffers.info()) << "stored once";
        for (int n = 0; n < foreign_count; ++n) {
            EXPECT_EQ(1, foreign[n].commands) << "another procedure " << n << " passed once";
            EXPECT_EQ(1, foreign[n].drops);
        }
        host::resize_client(window.hwnd(), 301, 201);
        EXPECT_EQ(301, window.fields().window_width) << "the host's own procedure still runs at the end";
    }
}

TEST(DropProcedure, NewWindowWithTheIdOfAnEarlierOneGetsItsDrops) {
    DropBuffers buffers(32);
    {
        // Destroyed at the end of this block, while the buffers and whatever the plugin keeps for
        // ID 2 live on.
        host::StandInWindow earlier({.id = 2});
        ASSERT_EQ(0, buffers.dragon(earlier));
    }
    host::StandInWindow later({.id = 2});
    const WNDPROC host_procedure = window_procedure(later.hwnd());
    ASSERT_EQ(0, buffers.dragon(later));
    // A plugin that took ID 2 as already served would leave the host's procedure in place here.
    EXPECT_NE(host_procedure, window_procedure(later.hwnd())) << "the drop procedure on the new window";
    drop_on(later.hwnd(), {"C:\\later"}, {1, 1});
    EXPECT_EQ((std::vector<std::int32_t>{1, 1, 1, 2}), buffers.info()) << "the drop is stored";
    // 8 characters, CR LF and the NUL make 11 bytes.
    EXPECT_EQ(names_text({"C:\\later"}), buffers.names().substr(0, 11));
}

TEST(DropProcedure, TwoLiveWindowsOfOneIdKeepTheirOwnChains) {
    host::StandInWindow older({.id = 5});
    host::StandInWindow newer({.id = 5, .x = 380});
    DropBuffers buffers(32);
    ASSERT_EQ(0, buffers.dragon(older));
    ASSERT_EQ(0, buffers.dragon(newer));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "after the newer window took the slot" : "after dragon on the older one again");
        const struct {
            host::StandInWindow& window;
            // The width doubles as the drop's x. It is 303 and 313 in the first round, 304 and 314
            // in the second, so no result left from an earlier step can pass for a new one.
            int width;
        } cases[] = {{older, 303 + round}, {newer, 313 + round}};
        for (const auto& c : cases) {
            drop_on(c.window.hwnd(), {"C:\\x"}, {c.width, 0});
            EXPECT_EQ((std::vector<std::int32_t>{1, c.width, 0, 5}), buffers.info());
            host::resize_client(c.window.hwnd(), c.width, 200);
            EXPECT_EQ(c.width, c.window.fields().window_width) << "each window's own procedure still runs";
        }
        // Hands the ID back to the older window before the second round, in which both chains must
        // work as before.
        ASSERT_EQ(0, buffers.dragon(older));
    }
}

}  // namespace
