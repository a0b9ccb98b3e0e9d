// Toolbar and tooltip commands, read back from the real toolbar, its buttons and the tooltip
// windows.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/host_window.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "tests/both_runtimes.h"
#include "host/user.h"

namespace {

using host::address_param;
using host::call;

// As p3 of tooladd this asks for a separator; the other values used here are image indexes.
constexpr int separator = 2048;

// Window ID 1 never gets a toolbar in this program: toolclr stops there.
constexpr int id_without_toolbar = 1;

// Finds only the first toolbar in the parent's Z order, so it is unambiguous only while the parent
// has one.
HWND child_toolbar(HWND parent) { return FindWindowExA(parent, nullptr, TOOLBARCLASSNAMEA, nullptr); }

std::vector<HWND> child_toolbars(HWND parent) {
    std::vector<HWND> toolbars;
    // Each search starts after the child found last, and a null handle starts at the first child.
    // The result is in Z order, which callers should not take for the order of creation.
    for (HWND child = child_toolbar(parent); child != nullptr;
         child = FindWindowExA(parent, child, TOOLBARCLASSNAMEA, nullptr)) {
        toolbars.push_back(child);
    }
    return toolbars;
}

// The value is only compared, never called. GWL_WNDPROC exists in 32-bit builds only, where a
// procedure's address fits the LONG that GetWindowLongA returns.
WNDPROC window_procedure(HWND window) { return reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC)); }

// TB_GETBUTTON counts by position, separators included, while button_state below goes by command
// identifier. With a bad position the zeroed structure comes back.
TBBUTTON button_at(HWND toolbar, int position) {
    TBBUTTON button{};
    SendMessageA(toolbar, TB_GETBUTTON, position, reinterpret_cast<LPARAM>(&button));
    return button;
}

// Lists the identifiers from left to right, separators too, so one comparison checks both which
// buttons are left and their order.
std::vector<int> command_identifiers(HWND toolbar) {
    std::vector<int> identifiers;
    const int count = static_cast<int>(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) identifiers.push_back(button_at(toolbar, i).idCommand);
    return identifiers;
}

// TB_GETSTATE answers the TBSTATE_ bits, or -1 when no button has this identifier, so a missing
// button differs from a disabled one, whose state is 0.
int button_state(HWND toolbar, int command) {
    return static_cast<int>(SendMessageA(toolbar, TB_GETSTATE, command, 0));
}

// A copy of one tool's TOOLINFOA fields. The text is held as a string because the buffer it was
// read into lasts for one turn of the loop in tools_of.
struct Tool {
    UINT flags;
    HWND window;
    UINT_PTR id;
    RECT rect;
    HINSTANCE instance;
    std::string text;
};

std::vector<Tool> tools_of(HWND tips) {
    std::vector<Tool> tools;
    const int count = static_cast<int>(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[1024] = {};
        TOOLINFOA info{};
        // The V1 size ends the structure at lpszText, which older and newer versions of the common
        // controls both accept; a larger size can be refused by the older ones.
        info.cbSize = TTTOOLINFOA_V1_SIZE;
        // The message copies the text to wherever lpszText points, so the buffer has to be in
        // place before it is sent.
        info.lpszText = text;
        SendMessageA(tips, TTM_ENUMTOOLSA, i, reinterpret_cast<LPARAM>(&info));
        tools.push_back({info.uFlags, info.hwnd, info.uId, info.rect, info.hinst, text});
    }
    return tools;
}

// Carries the wanted owner into the enumeration callback and the matches back out, through the
// callback's single LPARAM.
struct TooltipSearch {
    HWND owner;
    std::vector<HWND> found;
};

// Tooltip windows are popups, so they are found among the thread's top-level windows by class and
// owner and not as children. Returning TRUE keeps the enumeration going, because one owner can
// have several.
BOOL CALLBACK collect_owned_tooltip_window(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TooltipSearch*>(param);
    char class_name[64] = {};
    GetClassNameA(window, class_name, sizeof class_name);
    if (lstrcmpiA(class_name, TOOLTIPS_CLASSA) == 0 && GetWindow(window, GW_OWNER) == search->owner) {
        search->found.push_back(window);
    }
    return TRUE;
}

// The tooltip windows that a window owns, in no particular order.
std::vector<HWND> owned_tooltip_windows(HWND owner) {
    TooltipSearch search{owner, {}};
    // EnumThreadWindows calls back before it returns, so passing the address of a local is enough.
    // Only windows made by the current thread are visited.
    EnumThreadWindows(GetCurrentThreadId(), collect_owned_tooltip_window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Every image of an image list drawn side by side onto white.
std::vector<COLORREF> image_strip(HIMAGELIST images) {
    int width = 0, height = 0;
    ImageList_GetIconSize(images, &width, &height);
    const int count = ImageList_GetImageCount(images);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // The bitmap is made to match the screen, not the memory DC: a new memory DC holds a
    // monochrome bitmap, and one made to match it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width * count, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Transparent pixels show what lies beneath, so a fixed background is needed for two strips to
    // compare equal.
    PatBlt(memory, 0, 0, width * count, height, WHITENESS);
    // Image i starts at x = i * width: with 16-pixel images the third one covers columns 32 to 47.
    for (int i = 0; i < count; ++i) ImageList_Draw(images, i, memory, i * width, 0, ILD_NORMAL);
    std::vector<COLORREF> pixels;
    // Pixels go row by row across the whole strip. Sets with different numbers of images give
    // vectors of different lengths and so never compare equal.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * count; ++x) pixels.push_back(GetPixel(memory, x, y));
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in
    // first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

// A module to put in a window's record as the host's instance: neither the program's own nor the
// plugin's, so that each control and tool shows which of the three it was given.
HINSTANCE record_instance() { return GetModuleHandleA("kernel32.dll"); }

// The list stays the toolbar's own: callers read it while the toolbar exists and do not destroy
// it.
HIMAGELIST toolbar_images(HWND toolbar) {
    return reinterpret_cast<HIMAGELIST>(SendMessageA(toolbar, TB_GETIMAGELIST, 0, 0));
}

// Each test starts with a window of ID 0 that holds one empty toolbar. toolset answers 0 and not a
// handle, so the fixture looks for the toolbar among the window's children.
class Toolbar : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, call("toolset", window_.record(), 0, 0));
        toolbar_ = child_toolbar(window_.hwnd());
        ASSERT_TRUE(IsWindow(toolbar_)) << "toolset made no toolbar";
    }

    // Three buttons and a separator: identifiers 101..104, the second one a separator.
    void add_four() {
        const struct {
            int image;
            int command;
        } buttons[] = {{1, 101}, {separator, 102}, {5, 103}, {0, 104}};
        // A failed ASSERT in a helper returns from the helper only, and the calling test goes on
        // with fewer buttons.
        for (const auto& b : buttons) ASSERT_EQ(0, call("tooladd", window_.record(), 0, b.image, b.command));
    }

    host::StandInWindow window_{{.id = 0, .width = 400, .height = 200}};
    HWND toolbar_ = nullptr;
};

TEST(ToolbarCreation, StyleSubclassAndPlace) {
    // Only a p2 of exactly 2048 makes the toolbar flat. 2049 and -2048 (0xFFFFF800) have bit 0x800
    // set as well and still expect the plain style.
    const struct {
        int p2;
        bool flat;
    } cases[] = {{2048, true}, {2049, false}, {0, false}, {2048 | 1, false}, {-2048, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p2);
        host::StandInWindow window({.id = 0, .width = 360, .height = 120});
        window.fields().instance = host::handle_param(record_instance());
        // Read before toolset, since afterwards the window would already answer with the replaced
        // procedure.
        const WNDPROC host_procedure = window_procedure(window.hwnd());
        EXPECT_EQ(0, call("toolset", window.record(), c.p2, 0)) << "the handle is not handed back";
        HWND toolbar = child_toolbar(window.hwnd());
        ASSERT_TRUE(IsWindow(toolbar));
        EXPECT_NE(host_procedure, window_procedure(window.hwnd())) << "the window is subclassed";
        EXPECT_EQ(0, GetDlgCtrlID(toolbar)) << "control identifier 0";
        EXPECT_EQ(record_instance(), reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(toolbar, GWLP_HINSTANCE)))
            << "the host's module instance from its record";
        const auto style = static_cast<DWORD>(GetWindowLongA(toolbar, GWL_STYLE));
        // 0x50000301 is WS_CHILD, WS_VISIBLE, TBSTYLE_WRAPABLE, TBSTYLE_TOOLTIPS and CCS_TOP; the
        // flat toolbar adds TBSTYLE_FLAT, 0x800.
        EXPECT_EQ(c.flat ? 0x50000B01u : 0x50000301u, style) << std::hex << style;
        EXPECT_EQ(0, GetWindowLongA(toolbar, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY);
        EXPECT_NE(nullptr, reinterpret_cast<HWND>(SendMessageA(toolbar, TB_GETTOOLTIPS, 0, 0)))
            << "the toolbar made its own tooltip window";
        RECT client, rect;
        GetClientRect(window.hwnd(), &client);
        GetWindowRect(toolbar, &rect);
        MapWindowPoints(nullptr, window.hwnd(), reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(0, rect.top) << "placed along the top edge";
        EXPECT_EQ(client.right, rect.right - rect.left);
    }
}

TEST(ToolbarCreation, ImageSetChosenByP3) {
    // 0, 1, 4, 5, 8 and 9 pick a set, with the odd ones large. Values between them (2, 3), beyond
    // them (10, 2048) or negative fall back to the small standard set.
    const struct {
        int p3;
        int system_set;
        int size;
    } cases[] = {
        {0, IDB_STD_SMALL_COLOR, 16},  {1, IDB_STD_LARGE_COLOR, 24},  {4, IDB_VIEW_SMALL_COLOR, 16},
        {5, IDB_VIEW_LARGE_COLOR, 24}, {8, IDB_HIST_SMALL_COLOR, 16}, {9, IDB_HIST_LARGE_COLOR, 24},
        {3, IDB_STD_SMALL_COLOR, 16},  {2, IDB_STD_SMALL_COLOR, 16},  {-1, IDB_STD_SMALL_COLOR, 16},
        {10, IDB_STD_SMALL_COLOR, 16}, {2048, IDB_STD_SMALL_COLOR, 16},
    };
    host::StandInWindow window({.id = 0});
    // The system's image sets as a toolbar of the test's own loads them, on a window of its own.
    host::StandInWindow reference_window({.id = 2});
    auto system_images = [&reference_window](int system_set) {
        HWND reference = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD, 0, 0, 0, 0, reference_window.hwnd(),
                                         nullptr, GetModuleHandleA(nullptr), nullptr);
        // A toolbar made with CreateWindowExA must be told the size of TBBUTTON before it is given
        // images or buttons.
        SendMessageA(reference, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        SendMessageA(reference, TB_LOADIMAGES, system_set, reinterpret_cast<LPARAM>(HINST_COMMCTRL));
        // The pixels are copied out before the toolbar is destroyed, so the strip does not depend
        // on the image list any more.
        std::vector<COLORREF> strip = image_strip(toolbar_images(reference));
        DestroyWindow(reference);
        return strip;
    };
    // If two sets looked alike, the comparisons in the loop could pass with the wrong set loaded.
    ASSERT_NE(system_images(IDB_STD_SMALL_COLOR), system_images(IDB_VIEW_SMALL_COLOR)) << "the sets differ";

    for (const auto& c : cases) {
        SCOPED_TRACE(c.p3);
        ASSERT_EQ(0, call("toolset", window.record(), 0, c.p3));
        HWND toolbar = child_toolbar(window.hwnd());
        HIMAGELIST images = toolbar_images(toolbar);
        ASSERT_NE(nullptr, images) << "the toolbar has images";
        int width = 0, height = 0;
        ImageList_GetIconSize(images, &width, &height);
        EXPECT_EQ(c.size, width);
        EXPECT_EQ(c.size, height);
        EXPECT_EQ(system_images(c.system_set), image_strip(images)) << "expected system set " << c.system_set;
        // All cases share one window. With the old toolbar gone, child_toolbar finds the new one
        // in the next round.
        DestroyWindow(toolbar);
    }
}

TEST_F(Toolbar, TooladdAppendsButtonsAndSeparatorsInOrder) {
    add_four();
    // The separator expects image 0 and state 0: the 2048 that asked for it is not stored as an
    // image, and it is not enabled like the buttons.
    const struct {
        int image;
        int command;
        int state;
        int style;
    } expected[] = {
        {1, 101, TBSTATE_ENABLED, TBSTYLE_BUTTON},
        {0, 102, 0, TBSTYLE_SEP},
        {5, 103, TBSTATE_ENABLED, TBSTYLE_BUTTON},
        {0, 104, TBSTATE_ENABLED, TBSTYLE_BUTTON},
    };
    ASSERT_EQ(4, SendMessageA(toolbar_, TB_BUTTONCOUNT, 0, 0));
    int previous_right = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TBBUTTON button = button_at(toolbar_, i);
        EXPECT_EQ(expected[i].image, button.iBitmap);
        EXPECT_EQ(expected[i].command, button.idCommand) << "the separator keeps p4 as its identifier too";
        EXPECT_EQ(expected[i].state, button.fsState);
        EXPECT_EQ(expected[i].style, button.fsStyle);
        EXPECT_EQ(0u, button.dwData);
        // TB_GETBUTTONTEXTA answers -1 for a button without text and 0 for an empty one; both
        // count as no text.
        EXPECT_LE(SendMessageA(toolbar_, TB_GETBUTTONTEXTA, button.idCommand, 0), 0) << "no text";
        RECT item;
        SendMessageA(toolbar_, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_GE(item.left, previous_right) << "laid out left to right";
        previous_right = item.right;
    }
    RECT item, bar;
    SendMessageA(toolbar_, TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&item));
    GetClientRect(toolbar_, &bar);
    EXPECT_GE(bar.bottom, item.bottom) << "the toolbar is as high as its buttons";
    // Operation -1 answers the number of buttons negated, with separators counted, hence -4.
    EXPECT_EQ(-4, call("toolopt", window_.record(), 0, -1)) << "three buttons and a separator";

    // Wine's toolbar fits its height to new rows by itself, Windows' only when asked: the request
    // after the insert is what can be seen here.
    host::MessageLog log;
    ASSERT_EQ(0, call("tooladd", window_.record(), 0, 2, 105));
    std::vector<UINT> asked;
    // Keeps only the two messages of interest sent to this toolbar, so other traffic during the
    // call does not disturb the check on their order.
    for (const auto& message : log.messages()) {
        if (message.window == toolbar_ && (message.message == TB_INSERTBUTTONA || message.message == TB_AUTOSIZE)) {
            asked.push_back(message.message);
        }
    }
    EXPECT_EQ((std::vector<UINT>{TB_INSERTBUTTONA, TB_AUTOSIZE}), asked) << "inserted, then asked to fit its buttons";
}

TEST_F(Toolbar, ToolbarOperationsOnTheButtonAndTheBar) {
    add_four();
    constexpr int enabled = TBSTATE_ENABLED, checked = TBSTATE_CHECKED, pressed = TBSTATE_PRESSED;
    constexpr int hidden = TBSTATE_HIDDEN;
    // One button's state as the operations follow each other; nothing clears the check or press.
    const struct {
        int operation;
        int state;
        bool bar_visible;
    } steps[] = {
        {1, 0, true},
        {0, enabled, true},
        {1, 0, true},
        {6, enabled, true},
        {1, 0, true},
        {-4, enabled, true},
        {2, enabled | checked, true},
        {3, enabled | checked | pressed, true},
        {0, enabled | checked | pressed, true},
        {4, enabled | checked | pressed | hidden, true},
        {5, enabled | checked | pressed, true},
        {-2, enabled | checked | pressed, false},
        {-3, enabled | checked | pressed, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.operation);
        EXPECT_EQ(0, call("toolopt", window_.record(), 103, step.operation));
        EXPECT_EQ(step.state, button_state(toolbar_, 103));
        EXPECT_EQ(step.bar_visible, IsWindowVisible(toolbar_) != FALSE);
        EXPECT_EQ(enabled, button_state(toolbar_, 101)) << "the other buttons are untouched";
        EXPECT_EQ(enabled, button_state(toolbar_, 104));
    }
    // An unknown identifier is no error for toolopt: it answers 0, and the count below shows that
    // no button was lost.
    EXPECT_EQ(0, call("toolopt", window_.record(), 999, 1)) << "no button has identifier 999";
    EXPECT_EQ(-4, call("toolopt", window_.record(), 0, -1));
}

TEST_F(Toolbar, TooldelRemovesByPosition) {
    add_four();
    // Positions refer to what is left after the earlier steps: removing 0 leaves 102, 103, 104,
    // and then position 1 is 103. 2 and -1 lie outside the remaining two buttons, so they remove
    // nothing and still answer 0.
    const struct {
        int position;
        std::vector<int> left;
    } cases[] = {
        {0, {102, 103, 104}},
        {1, {102, 104}},
        {2, {102, 104}},
        {-1, {102, 104}},
        {0, {104}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(0, call("tooldel", window_.record(), c.position));
        EXPECT_EQ(c.left, command_identifiers(toolbar_));
    }
}

TEST_F(Toolbar, ClickOnAnEnabledButtonReachesToolcmd) {
    add_four();
    // Reading the latch empties it, so a click left over from an earlier test cannot be taken for
    // one made here.
    call("toolcmd");
    // Clicks the middle of the button, in the toolbar's client coordinates. The argument is a
    // position: 2 is identifier 103, because the separator takes position 1.
    auto click_button = [this](int position) {
        RECT item;
        SendMessageA(toolbar_, TB_GETITEMRECT, position, reinterpret_cast<LPARAM>(&item));
        host::click_at(toolbar_, {(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    };
    click_button(2);
    EXPECT_EQ(-103, call("toolcmd")) << "the third button's identifier, latched from its WM_COMMAND";
    EXPECT_EQ(0, call("toolcmd"));
    click_button(3);
    EXPECT_EQ(-104, call("toolcmd"));

    // Operation 1 disables the button, so the same click that gave -104 above must now leave the
    // latch empty.
    call("toolopt", window_.record(), 104, 1);
    click_button(3);
    EXPECT_EQ(0, call("toolcmd")) << "a disabled button sends nothing";
}

TEST_F(Toolbar, TooltipAddsAToolForTheButton) {
    add_four();
    HWND tips = reinterpret_cast<HWND>(SendMessageA(toolbar_, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(nullptr, tips);
    const struct {
        int command;
        std::string text;
        int expected;
    } cases[] = {
        {103, "Open a file", 0},
        {101, host::sjis(u8"新しいファイル"), 0},
        {999, "no such button", -1},
        {-1, "no such button either", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Tools are counted before and after each call, so the test need not know how many the
        // window holds already.
        const std::size_t before = tools_of(tips).size();
        std::string script_text = c.text;
        EXPECT_EQ(c.expected, call("tooltip", window_.record(), address_param(script_text.c_str()), c.command));
        // Overwrites the same buffer in place with as many characters. A tooltip window that had
        // kept only the pointer would now read back x's.
        script_text.assign(script_text.size(), 'x');  // the script's string need not last

        const std::vector<Tool> tools = tools_of(tips);
        if (c.expected != 0) {
            EXPECT_EQ(before, tools.size()) << "nothing added";
            continue;
        }
        EXPECT_EQ(before + 1, tools.size());
        // The newest tool is taken to be the last in the enumeration.
        const Tool& tool = tools.back();
        EXPECT_EQ(toolbar_, tool.window);
        EXPECT_EQ(static_cast<UINT_PTR>(c.command), tool.id);
        // TTF_SUBCLASS alone means the tool is a rectangle in the toolbar, with the command
        // identifier as its id. The tools of objtips also carry TTF_IDISHWND and use a window
        // handle as id.
        EXPECT_EQ(static_cast<UINT>(TTF_SUBCLASS), tool.flags);
        EXPECT_EQ(host::Plugin::instance().module(), tool.instance) << "the plugin's own module instance";
        EXPECT_EQ(c.text, tool.text) << "the tooltip window kept its own copy";
        RECT button;
        // TB_GETRECT takes the command identifier, unlike TB_GETITEMRECT in the tests above, which
        // takes a position.
        SendMessageA(toolbar_, TB_GETRECT, c.command, reinterpret_cast<LPARAM>(&button));
        EXPECT_TRUE(EqualRect(&button, &tool.rect)) << "the tool covers the button";
    }
}

TEST(ToolbarWindows, SecondToolsetTakesOverTheWindowsEntry) {
    host::StandInWindow window({.id = 0});
    ASSERT_EQ(0, call("toolset", window.record(), 0, 0));
    // Looked up while it is the only toolbar, so the handle is certain to be the first one.
    HWND older = child_toolbar(window.hwnd());
    call("tooladd", window.record(), 0, 0, 1);
    ASSERT_EQ(0, call("toolset", window.record(), 2048, 0));
    const std::vector<HWND> toolbars = child_toolbars(window.hwnd());
    ASSERT_EQ(2u, toolbars.size());
    // Compares handles because the Z order does not tell which toolbar came first.
    HWND newer = toolbars[0] == older ? toolbars[1] : toolbars[0];
    call("tooladd", window.record(), 0, 0, 2);
    EXPECT_TRUE(IsWindow(older)) << "the older toolbar stays";
    EXPECT_EQ(std::vector<int>{1}, command_identifiers(older));
    EXPECT_EQ(std::vector<int>{2}, command_identifiers(newer)) << "only the newer toolbar is reached";
}

TEST(ToolbarWindows, EachWindowIdReachesTheToolbarOfItsId) {
    host::StandInWindow window0({.id = 0});
    host::StandInWindow window2({.id = 2});
    ASSERT_EQ(0, call("toolset", window0.record(), 0, 0));
    ASSERT_EQ(0, call("toolset", window2.record(), 0, 0));
    HWND toolbar0 = child_toolbar(window0.hwnd());
    HWND toolbar2 = child_toolbar(window2.hwnd());
    // A later window of ID 2 without a toolbar of its own still reaches the one its ID holds.
    host::StandInWindow later2({.id = 2});

    call("tooladd", window0.record(), 0, 0, 10);
    call("tooladd", window2.record(), 0, 0, 20);
    call("tooladd", later2.record(), 0, 0, 21);
    call("tooladd", window2.record(), 0, 0, 22);
    EXPECT_EQ(std::vector<int>{10}, command_identifiers(toolbar0));
    EXPECT_EQ((std::vector<int>{20, 21, 22}), command_identifiers(toolbar2));
    EXPECT_EQ(nullptr, child_toolbar(later2.hwnd()));

    EXPECT_EQ(-1, call("toolopt", window0.record(), 0, -1));
    // The count asked through the later window is 3, one button added through it and two through
    // window2, so both windows share the entry of ID 2.
    EXPECT_EQ(-3, call("toolopt", later2.record(), 0, -1));
    // Both toolbars have a button at position 0, so a removal that reached the wrong entry would
    // show in one of the two lists.
    EXPECT_EQ(0, call("tooldel", window0.record(), 0));
    EXPECT_EQ(std::vector<int>{}, command_identifiers(toolbar0));
    EXPECT_EQ((std::vector<int>{20, 21, 22}), command_identifiers(toolbar2)) << "window 2's toolbar untouched";
    EXPECT_EQ(0, call("toolopt", window2.record(), 21, 1));
    EXPECT_EQ(0, button_state(toolbar2, 21)) << "disabled through window 2's entry";
}

TEST(ToolbarWindows, ToolclrStopsAtTheFirstWindowWithoutAToolbar) {
    host::StandInWindow window0({.id = 0});
    // This window exists but is never given a toolbar, so what stops toolclr is the empty entry,
    // not a missing window. Calling toolset on a window of this ID in another test could break
    // that, as the entries outlast a single test.
    host::StandInWindow window1({.id = id_without_toolbar});
    host::StandInWindow window2({.id = 2});
    ASSERT_EQ(0, call("toolset", window0.record(), 0, 0));
    ASSERT_EQ(0, call("toolset", window2.record(), 0, 0));
    HWND toolbar0 = child_toolbar(window0.hwnd());
    HWND toolbar2 = child_toolbar(window2.hwnd());

    EXPECT_EQ(0, call("toolclr"));
    EXPECT_FALSE(IsWindow(toolbar0)) << "the toolbar of window 0 is destroyed";
    EXPECT_TRUE(IsWindow(toolbar2)) << "window 1 has none, so window 2 keeps its toolbar";

    // Window 0's entry keeps the destroyed toolbar: commands on it do nothing and succeed.
    const struct {
        const char* command;
        int p2, p3, p4;
        int expected;
    } cases[] = {
        {"tooladd", 0, 1, 7, 0},  {"tooldel", 0, 0, 0, 0},   {"toolopt", 7, 1, 0, 0},
        {"toolopt", 0, -1, 0, 0}, {"toolopt", 0, -3, 0, 0},  {"tooltip", address_param("tip"), 7, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(c.expected, call(c.command, window0.record(), c.p2, c.p3, c.p4));
    }
    // tooladd does not bring the toolbar back: only toolset makes one.
    EXPECT_EQ(nullptr, child_toolbar(window0.hwnd()));
    EXPECT_EQ(0, call("toolclr")) << "a second toolclr meets only destroyed toolbars";
    EXPECT_TRUE(IsWindow(toolbar2));
}

TEST(ToolbarWindows, WindowIdsOutside0To31AreRejected) {
    // 32 is the first ID past the upper end and -1 the first below the lower one; 1000 lies far
    // outside.
    for (int id : {32, -1, 1000}) {
        SCOPED_TRACE(id);
        host::StandInWindow window({.id = id});
        const WNDPROC before = window_procedure(window.hwnd());
        EXPECT_EQ(-1, call("toolset", window.record(), 0, 0));
        EXPECT_EQ(nullptr, child_toolbar(window.hwnd())) << "nothing created";
        EXPECT_EQ(before, window_procedure(window.hwnd())) << "not subclassed";
        EXPECT_EQ(-1, call("tooladd", window.record(), 0, 1, 5));
        EXPECT_EQ(-1, call("tooldel", window.record(), 0));
        // For operation -1 this result looks the same as a toolbar with one button, which also
        // answers -1.
        EXPECT_EQ(-1, call("toolopt", window.record(), 5, -1));
        EXPECT_EQ(-1, call("tooltip", window.record(), address_param("tip"), 5));
    }
}

TEST(ObjectTips, AttachATipToHostAndPluginObjects) {
    for (const host::Runtime runtime : host::both_runtimes) {
        SCOPED_TRACE(host::runtime_name(runtime));
        host::StandInWindow window({.id = 0, .width = 400, .height = 300, .runtime = runtime});
        window.fields().instance = host::handle_param(record_instance());
        // The host's objects take the numbers 0 to 63, so the progress bar made next becomes
        // object 64, the first that is the plugin's own.
        for (int n = 0; n < 64; ++n) window.add_button(std::to_string(n).c_str());
        window.set_position(200, 10);
        HWND bar = reinterpret_cast<HWND>(-call("progbar", window.record(), 64));
        ASSERT_TRUE(IsWindow(bar));

        // The last case names the same control as the first and still expects another tooltip
        // window, so tips add up and do not replace each other.
        const struct {
            int number;
            HWND control;
            std::string text;
        } cases[] = {
            {63, window.object(63), "the last host object"},
            {0, window.object(0), host::sjis(u8"最初のボタン")},
            {64, bar, "a plugin object"},
            {63, window.object(63), "a second tip for the same control"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.number);
            const std::vector<HWND> before = owned_tooltip_windows(window.hwnd());
            // A new log for each case keeps the count of TB_SETTOOLTIPS at one, even for the
            // control that gets two tips.
            host::MessageLog log;
            EXPECT_EQ(0, call("objtips", window.record(), address_param(c.text.c_str()), c.number));

            const std::vector<HWND> after = owned_tooltip_windows(window.hwnd());
            ASSERT_EQ(before.size() + 1, after.size()) << "a new tooltip window every call";
            HWND tips = nullptr;
            // The new window is the one missing from the earlier list, as the enumeration promises
            // no order.
            for (HWND candidate : after) {
                if (std::find(before.begin(), before.end(), candidate) == before.end()) tips = candidate;
            }
            ASSERT_NE(nullptr, tips);
            // The mask takes in three styles and only TTS_ALWAYSTIP may be set, so a balloon or a
            // no-prefix tooltip would fail.
            EXPECT_EQ(TTS_ALWAYSTIP, GetWindowLongA(tips, GWL_STYLE) & (TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_BALLOON));
            EXPECT_EQ(record_instance(), reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(tips, GWLP_HINSTANCE)))
                << "the tooltip window is made with the host's module instance from its record";
            const std::vector<Tool> tools = tools_of(tips);
            ASSERT_EQ(1u, tools.size());
            EXPECT_EQ(static_cast<UINT>(TTF_IDISHWND | TTF_SUBCLASS), tools[0].flags);
            EXPECT_EQ(window.hwnd(), tools[0].window);
            // The tool carries the program's module while the tooltip window carries the record's.
            // record_instance differs from both the program's and the plugin's, so a mix-up shows.
            EXPECT_EQ(GetModuleHandleA(nullptr), tools[0].instance) << "the host program's module instance";
            EXPECT_EQ(reinterpret_cast<UINT_PTR>(c.control), tools[0].id) << "the tool is the control itself";
            EXPECT_EQ(c.text, tools[0].text);

            // The message goes to buttons and the progress bar alike, whatever the kind of
            // control.
            const auto offered = log.received(c.control, TB_SETTOOLTIPS);
            ASSERT_EQ(1u, offered.size()) << "the control is offered the tooltip window";
            EXPECT_EQ(reinterpret_cast<WPARAM>(tips), offered[0].wparam);
        }
    }
}

TEST(ObjectTips, NumbersOutside0To127AreRejected) {
    host::StandInWindow window({.id = 0});
    window.add_button("zero");
    // 128 and -1 are the nearest numbers on either side of the accepted range.
    for (int number : {128, -1, -2, 1000}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(-1, call("objtips", window.record(), address_param("tip"), number));
        EXPECT_TRUE(owned_tooltip_windows(window.hwnd()).empty()) << "no tooltip window made";
    }
    // 120 lies in range, though the test made no such object. Only the range is checked, so the
    // call answers 0.
    EXPECT_EQ(0, call("objtips", window.record(), address_param("tip"), 120)) << "an empty entry is used as found";
}

}  // namespace
