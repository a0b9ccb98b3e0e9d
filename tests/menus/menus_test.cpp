// Menu commands, read back from the real menus: items and their flags, the bar on its window, the
// table of numbered menus as it is rebuilt and destroyed, popup menus and the system menu opened
// from inside their modal loops, and items chosen through the window's own menu handling.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/image.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "tests/both_runtimes.h"
#include "host/user.h"

namespace {

using host::address_param;
using host::call;
using host::handle_param;
using host::Param;

// The state is compared as a whole number, not bit by bit: both buttons give 256 + 512 = 768, and
// 512 + 1 = 513 has an extra bit, so neither of these opens a menu in the cases below.
constexpr int left_button = 256;
constexpr int right_button = 512;
// Expected in the window's queue after popsmenu has seen the button held, with wparam 0 and the
// cursor position packed into lparam.
constexpr UINT popup_system_menu_message = 0x0313;
// A plain popup contains no pixel of this colour, which one test confirms first, so pixels counted
// later must come from the bitmap.
constexpr COLORREF bitmap_magenta = RGB(255, 0, 255);

// A snapshot of one menu item. The handles are borrowed copies that become stale when their menu
// or bitmap is destroyed. item_at fills the fields by position, so their order here must match the
// order of its return statement.
struct Item {
    UINT type = 0;
    UINT state = 0;
    UINT id = 0;
    HMENU submenu = nullptr;
    HBITMAP checked_bitmap = nullptr;
    HBITMAP unchecked_bitmap = nullptr;
    std::string text;
};

// Reads by position, because identifiers may repeat within a menu. A missing item is recorded as a
// failure but does not stop the test; the caller then gets zeroes and an empty text.
Item item_at(HMENU menu, int position) {
    char text[128] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    // MIIM_FTYPE with MIIM_STRING keeps type and text apart. The text goes into the zeroed buffer,
    // at most 127 characters and the terminator, so an item without text reads as an empty string.
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    EXPECT_TRUE(GetMenuItemInfoA(menu, position, TRUE, &info)) << "no item at position " << position;
    return {info.fType, info.fState, info.wID, info.hSubMenu, info.hbmpChecked, info.hbmpUnchecked, text};
}

// For a handle that is no longer a menu, GetMenuItemCount gives -1, the loop does not run and the
// result is empty.
std::vector<std::string> texts(HMENU menu) {
    std::vector<std::string> all;
    for (int position = 0; position < GetMenuItemCount(menu); ++position) all.push_back(item_at(menu, position).text);
    return all;
}

// Callers mask the answer. For an item with a submenu the high byte holds the submenu's item
// count, and for a position with no item the answer is -1, in which each flag looks set.
UINT state_at(HMENU menu, int position) { return GetMenuState(menu, position, MF_BYPOSITION); }

// Pixels of this colour on the window's menu bar, as the screen shows it.
int count_on_bar(HWND window, COLORREF colour) {
    // The picture starts at the corner of the whole window, frame included, so screen positions
    // are made relative to the frame rectangle before they index pixels.
    const host::Image picture = host::capture_window(window);
    RECT frame, client;
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const int left = origin.x - frame.left;
    // The client area starts directly below the bar, so its top edge is the bar's bottom. With the
    // frame at y 100 and the client origin at y 150, bottom is 50; a bar 20 high then covers rows
    // 30 to 49.
    const int bottom = origin.y - frame.top;
    int count = 0;
    for (int y = bottom - GetSystemMetrics(SM_CYMENU); y < bottom; ++y) {
        for (int x = left; x < left + client.right; ++x) count += picture.at(x, y) == colour;
    }
    return count;
}

// The menu bar lies outside the client area, so showing or removing it changes this height. The
// client rectangle starts at 0, which makes its bottom edge the height.
int client_height(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    return client.bottom;
}

// A hand inside the modal loop of a popup menu. The first time a menu shows, it notes where it
// is and what it shows, then presses the keys (none: it closes the menu). A menu still open at
// the next look is closed, so no test is left waiting in the loop.
class PopupHand {
public:
    // The callback captures this object, so a PopupHand must stay where it was built. It has to
    // exist before the command that opens the menu, since that command does not return until the
    // menu closes.
    explicit PopupHand(std::vector<WPARAM> keys = {}) : keys_(std::move(keys)), hand_([this] { return step(); }) {}

    // The rectangle, picture and item rectangles mean something once this is true; until then they
    // are empty.
    bool shown() const { return shown_; }
    const RECT& rect() const { return rect_; }
    const host::Image& picture() const { return picture_; }

    // Pixels of this colour in the picture of one item.
    int count_in_item(int position, COLORREF colour) const {
        // Item rectangles are in screen coordinates and the picture starts at the popup's corner,
        // hence the subtraction: an item at x 103 in a popup at x 100 starts in picture column 3.
        // at() throws if the menu never showed or has no such position.
        const RECT& item = item_rects_.at(position);
        int count = 0;
        for (int y = item.top - rect_.top; y < item.bottom - rect_.top; ++y) {
            for (int x = item.left - rect_.left; x < item.right - rect_.left; ++x) count += picture_.at(x, y) == colour;
        }
        return count;
    }

private:
    // Called repeatedly while the menu loop runs. It answers true once it has closed a menu
    // itself, and false while there is nothing to close or the posted keys still have to take
    // effect.
    bool step() {
        HWND popup = host::find_popup_menu();
        if (popup == nullptr) return false;
        // Second look at an open menu: the keys did not end it, as when Return is pressed on a
        // disabled item. Closing it lets the waiting command return.
        if (shown_) {
            EndMenu();
            return true;
        }
        shown_ = true;
        GetWindowRect(popup, &rect_);
        picture_ = host::capture_window(popup);
        // The popup window itself tells which menu it shows, so the hand needs no handle from the
        // test.
        auto menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
        for (int position = 0; position < GetMenuItemCount(menu); ++position) {
            RECT item{};
            // With no window given, the system finds the popup that shows this menu and answers in
            // screen coordinates. This works only while the menu is open, so the rectangles are
            // stored now.
            GetMenuItemRect(nullptr, menu, position, &item);
            item_rects_.push_back(item);
        }
        if (keys_.empty()) {
            EndMenu();
            return true;
        }
        // Posted, not sent: the menu's modal loop has to take the keys from the queue itself,
        // which it does after this step has returned.
        for (WPARAM key : keys_) PostMessageA(popup, WM_KEYDOWN, key, 0);
        return false;
    }

    std::vector<WPARAM> keys_;
    bool shown_ = false;
    RECT rect_{};
    host::Image picture_;
    // One rectangle for each item, in menu order, so the index is the item's position.
    std::vector<RECT> item_rects_;
    // Declared last, so it is built after the members its callback uses and destroyed before them.
    host::ModalHand hand_;
};

// A 24-bit bitmap file of one colour in the temporary folder, removed again at scope end.
class BitmapFile {
public:
    BitmapFile(int width, int height, COLORREF colour) {
        char folder[MAX_PATH] = {};
        char name[MAX_PATH] = {};
        GetTempPathA(sizeof folder, folder);
        // With 0 as the number the system picks a unique name and creates an empty file under it;
        // the stream below then fills that file.
        GetTempFileNameA(folder, "cis", 0, name);
        path_ = name;

        // Bitmap rows are padded to a multiple of four bytes. Width 13 needs 39 bytes, and (39 +
        // 3) / 4 * 4 gives 40, one byte of padding.
        const int stride = (width * 3 + 3) / 4 * 4;
        BITMAPINFOHEADER info{};
        info.biSize = sizeof info;
        info.biWidth = width;
        // A positive height means that rows are stored from the bottom up. With a single colour
        // the order makes no difference here.
        info.biHeight = height;
        info.biPlanes = 1;
        info.biBitCount = 24;
        info.biCompression = BI_RGB;
        info.biSizeImage = static_cast<DWORD>(stride * height);
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;  // "BM"
        // The headers take 14 + 40 = 54 bytes, where the pixels begin. A 13 x 11 bitmap has 40 *
        // 11 = 440 pixel bytes, so its file size is 494.
        file.bfOffBits = sizeof file + sizeof info;
        file.bfSize = file.bfOffBits + info.biSizeImage;
        std::vector<unsigned char> rows(info.biSizeImage, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned char* pixel = &rows[static_cast<std::size_t>(y * stride + x * 3)];
                // 24-bit pixels are stored blue, green, red, the reverse of the order in RGB().
                pixel[0] = GetBValue(colour);
                pixel[1] = GetGValue(colour);
                pixel[2] = GetRValue(colour);
            }
        }
        // Binary mode keeps bytes that equal a newline from being expanded. The stream closes when
        // the constructor ends, so the file is complete before a command can load it.
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
        out.write(reinterpret_cast<const char*>(&info), sizeof info);
        out.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size()));
    }
    ~BitmapFile() { DeleteFileA(path_.c_str()); }
    // Copying is ruled out because each copy would delete the same file when it goes out of scope.
    BitmapFile(const BitmapFile&) = delete;
    BitmapFile& operator=(const BitmapFile&) = delete;

    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

// Short forms of the commands around one window. The usual order is set, which makes an empty menu
// and makes it current, then add, which appends to the current menu, then show, which puts menu 0
// on the window.
class Menus : public ::testing::Test {
protected:
    // Numbers 0 to 255 are accepted. Calling it for a number already in use destroys that menu and
    // starts an empty one, so a test that wants to add to an existing menu uses select instead.
    int set(int n) { return call("menuset", window_.record(), n); }
    // There is no menu number among the arguments: the item goes to the current menu. With
    // MF_POPUP the id is not an identifier but the number of the menu to hang there.
    static int add(const char* text, int id, int flags = 0) {
        return call("menuadd", 0, address_param(text), id, flags);
    }
    // Changes the current menu without touching its items; an empty entry gives -1.
    static int select(int n) { return call("menusel", n); }
    void show() { call("menudsp", window_.record()); }
    HMENU bar() const { return GetMenu(window_.hwnd()); }

    // Menu n hung as the bar's only title and shown, so that its handle can be read.
    HMENU hang_into_bar(int n) {
        set(0);
        // Menu 0 is now the current one. A test that goes on adding to menu n must select it
        // first, otherwise its items land on the bar.
        add("Title", n, MF_POPUP);
        show();
        return GetSubMenu(bar(), 0);
    }

    host::StandInWindow window_;
};

// Each case becomes the item at the same position, so the table and the menu are compared index by
// index.
TEST_F(Menus, AppendedItemsCarryTheScriptsFlags) {
    const struct {
        const char* text;
        int id;
        int flags;
        UINT type;
        UINT state;  // as GetMenuState answers it, less the type bits; the system's own for a separator
    } cases[] = {
        {"Plain", 11, MF_STRING, MFT_STRING, 0},
        {"Greyed", 12, MF_GRAYED, MFT_STRING, MF_GRAYED},
        {"Disabled", 13, MF_DISABLED, MFT_STRING, MF_DISABLED},
        {"Checked", 14, MF_CHECKED, MFT_STRING, MF_CHECKED},
        {"Checked and greyed", 15, MF_CHECKED | MF_GRAYED, MFT_STRING, MF_CHECKED | MF_GRAYED},
        {"Next column", 16, MF_MENUBREAK, MFT_MENUBREAK, 0},
        {"Next column with bar", 17, MF_MENUBARBREAK, MFT_MENUBARBREAK, 0},
        {"ignored", 18, MF_SEPARATOR, MFT_SEPARATOR, 0},
    };
    ASSERT_EQ(0, set(1));
    for (const auto& c : cases) EXPECT_EQ(0, add(c.text, c.id, c.flags)) << c.text;
    // The items are already in place: hanging the menu gives access to its handle and does not
    // copy or change it.
    HMENU menu = hang_into_bar(1);
    // Must stop the test on a mismatch, because the loop below uses item positions as indexes into
    // the table.
    ASSERT_EQ(static_cast<int>(std::size(cases)), GetMenuItemCount(menu));

    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        const auto& c = cases[position];
        SCOPED_TRACE(c.text);
        const Item item = item_at(menu, position);
        EXPECT_EQ(c.type, item.type) << "item type";
        if (c.type == MFT_SEPARATOR) {
            EXPECT_EQ("", item.text) << "a separator has no text";
            continue;
        }
        // GetMenuState also reports type bits such as MF_MENUBREAK. The mask leaves the three
        // state flags; for the checked and greyed item that is 8 | 1 = 9.
        const UINT state = state_at(menu, position) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        EXPECT_EQ(c.state, state) << "item state";
        EXPECT_EQ(c.text, item.text);
        EXPECT_EQ(static_cast<UINT>(c.id), item.id);
        EXPECT_EQ(nullptr, item.submenu);
    }
}

TEST_F(Menus, PopupFlagHangsTheNumberedMenu) {
    set(2);
    add("Inner", 201);
    set(1);
    add("Before", 101);
    EXPECT_EQ(0, add("Submenu", 2, MF_POPUP));
    // 256 and -1 are the nearest numbers on either side of the accepted range 0 to 255.
    EXPECT_EQ(-1, add("Too high", 256, MF_POPUP)) << "a menu number out of range";
    EXPECT_EQ(-1, add("Negative", -1, MF_POPUP));
    EXPECT_EQ(0, add("Checked submenu", 2, MF_POPUP | MF_CHECKED));
    HMENU menu = hang_into_bar(1);

    EXPECT_EQ((std::vector<std::string>{"Before", "Submenu", "Checked submenu"}), texts(menu))
        << "rejected items are not appended";
    const Item submenu = item_at(menu, 1);
    ASSERT_NE(nullptr, submenu.submenu);
    EXPECT_EQ((std::vector<std::string>{"Inner"}), texts(submenu.submenu)) << "menu 2 hangs there";
    EXPECT_EQ(submenu.submenu, item_at(menu, 2).submenu) << "the same menu hung twice";
    // Menu 2 has one item, so the unmasked state also carries a count of 1 in its high byte.
    EXPECT_EQ(static_cast<UINT>(MF_CHECKED), state_at(menu, 2) & MF_CHECKED);
}

TEST(MenuAdd, WithoutACurrentMenuIsRejected) {
    host::StandInWindow window;
    // This has to come before the first menuset, which would make a menu current.
    EXPECT_EQ(-1, call("menuadd", 0, address_param("nowhere"), 1, 0)) << "no menu was ever made";

    // The current menu is not reset when its menu is destroyed.
    ASSERT_EQ(0, call("menuset", window.record(), 0));
    // Menu 0 is needed as well: menudel -1 walks up from entry 0 and stops at the first empty one,
    // so without it menu 1 would survive. Menu 1 is made last to be the current one when it is
    // destroyed.
    ASSERT_EQ(0, call("menuset", window.record(), 1));
    ASSERT_EQ(0, call("menudel", -1));
    EXPECT_EQ(-1, call("menuadd", 0, address_param("gone"), 1, 0));
    EXPECT_EQ(-1, call("menusel", 1));
    // Filling the entry again is enough to make the commands work.
    ASSERT_EQ(0, call("menuset", window.record(), 1));
    EXPECT_EQ(0, call("menuadd", 0, address_param("back"), 1, 0));
}

TEST_F(Menus, NumbersOutOfRangeAndEmptyEntriesAreRejected) {
    BitmapFile bitmap(13, 13, bitmap_magenta);
    const Param path = address_param(bitmap.path());
    ASSERT_EQ(0, set(255));
    add("Item", 5);

    // Three kinds of number appear: 256 and below 0 are out of range, 7 is in range but empty, and
    // 255 is the highest valid one. menudel is tried with -2 because -1 is its request to destroy
    // menus in sequence.
    const struct {
        const char* command;
        Param p1, p2, p3, p4;
        int expected;
    } cases[] = {
        {"menuset", window_.record(), 256, 0, 0, -1},
        {"menuset", window_.record(), -1, 0, 0, -1},
        {"menusel", 256, 0, 0, 0, -1},
        {"menusel", -1, 0, 0, 0, -1},
        {"menusel", 7, 0, 0, 0, -1},
        {"menudel", 256, 0, 0, 0, -1},
        {"menudel", -2, 0, 0, 0, -1},
        {"menudel", 7, 0, 0, 0, -1},
        {"menuchk", 256, 0, 1, 0, -1},
        {"menuchk", 7, 0, 1, 0, -1},
        {"menuopt", 256, 0, 1, 0, -1},
        {"menuopt", 7, 0, 1, 0, -1},
        {"menubmp", 0, path, 256, 0, -1},
        {"menubmp", 0, path, -1, 0, -1},
        {"menubmp", 0, path, 7, 0, -1},
        {"menuchk", 255, 0, 1, 0, 0},
        {"menuopt", 255, 0, 2, 0, 0},
        {"menubmp", 0, path, 255, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.command << " " << c.p1 << " " << c.p2 << " " << c.p3);
        EXPECT_EQ(c.expected, call(c.command, c.p1, c.p2, c.p3, c.p4));
    }

    // The rejected calls left the current menu alone.
    add("Second", 6);
    HMENU menu = hang_into_bar(255);
    EXPECT_EQ((std::vector<std::string>{"Item", "Second"}), texts(menu));
    // Both flags come from the accepted rows at the end of the table: menuchk with 1 checked the
    // item, menuopt with 2 greyed it.
    EXPECT_EQ(static_cast<UINT>(MF_CHECKED | MF_GRAYED), state_at(menu, 0) & (MF_CHECKED | MF_GRAYED));
    // hang_into_bar left menu 0 current, so menu 255 has to be selected before the third item is
    // added.
    EXPECT_EQ(0, select(255));
    add("Third", 7);
    EXPECT_EQ(3, GetMenuItemCount(menu)) << "menusel 255 names menu 255";
}

// An invalid menu number is refused after the window has been subclassed, window ID 32 before
// that. A WM_COMMAND sent afterwards tells the two apart, though menuset returns -1 in each case.
TEST(MenuSet, SubclassesEvenWhenItRejectsTheNumber) {
    const struct {
        int window_id;
        int number;
        bool subclassed;
    } cases[] = {{0, 256, true}, {3, -5, true}, {32, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "window " << c.window_id << ", menu " << c.number);
        host::StandInWindow window({.id = c.window_id});
        EXPECT_EQ(-1, call("menuset", window.record(), c.number));
        // Reading toolcmd clears it, so a command latched earlier cannot pass for this one.
        call("toolcmd");
        SendMessageA(window.hwnd(), WM_COMMAND, 77, 0);
        // A subclassed window latches the identifier and toolcmd gives it back negated: 77 becomes
        // -77. Otherwise 0 means that nothing was latched.
        EXPECT_EQ(c.subclassed ? -77 : 0, call("toolcmd")) << "commands latched only on a subclassed window";
    }
    // The last case asked for menu 1, a valid number, so an empty entry 1 shows that the window ID
    // alone made the call fail.
    EXPECT_EQ(-1, call("menusel", 1)) << "window ID 32: no menu was made";
}

TEST_F(Menus, MenuchkSetsAndClearsCheckMarksByPosition) {
    set(1);
    // The items share one identifier, so a command that searched by identifier instead of position
    // would change the wrong one.
    for (const char* text : {"zero", "one", "two"}) add(text, 1);
    HMENU menu = hang_into_bar(1);
    // The rows build on each other and must stay in this order. After the first two, items one and
    // two are checked; the third clears item one. A p3 other than 0 or 1 fails and changes
    // nothing, while position 7, which has no item, still returns 0.
    const struct {
        int position;
        int p3;
        int expected;
        std::vector<bool> checked;
    } cases[] = {
        {1, 1, 0, {false, true, false}},
        {2, 1, 0, {false, true, true}},
        {1, 0, 0, {false, false, true}},
        {0, 2, -1, {false, false, true}},
        {0, -1, -1, {false, false, true}},
        {7, 1, 0, {false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "position " << c.position << ", p3 " << c.p3);
        EXPECT_EQ(c.expected, call("menuchk", 1, c.position, c.p3));
        std::vector<bool> checked;
        for (int position = 0; position < 3; ++position) checked.push_back((state_at(menu, position) & MF_CHECKED) != 0);
        EXPECT_EQ(c.checked, checked);
    }
}

TEST_F(Menus, MenuoptEnablesDisablesAndGreysByPosition) {
    set(1);
    for (const char* text : {"zero", "one"}) add(text, 1);
    HMENU menu = hang_into_bar(1);
    // The rows are cumulative, and both items are checked after each to show that the other one is
    // untouched. p3 0 enables, 1 disables without greying and 2 greys; 3 and -1 are refused.
    // Greying item 0 in the second row leaves item 1 disabled from the first.
    const struct {
        int position;
        int p3;
        int expected;
        UINT state0, state1;
    } cases[] = {
        {1, 1, 0, 0, MF_DISABLED},
        {0, 2, 0, MF_GRAYED, MF_DISABLED},
        {1, 0, 0, MF_GRAYED, 0},
        {1, 3, -1, MF_GRAYED, 0},
        {0, -1, -1, MF_GRAYED, 0},
        {0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "position " << c.position << ", p3 " << c.p3);
        EXPECT_EQ(c.expected, call("menuopt", 1, c.position, c.p3));
        EXPECT_EQ(c.state0, state_at(menu, 0) & (MF_GRAYED | MF_DISABLED));
        EXPECT_EQ(c.state1, state_at(menu, 1) & (MF_GRAYED | MF_DISABLED));
    }
}

TEST_F(Menus, MenudelRemovesOneItemAndOnlyDetachesItsSubmenu) {
    set(2);
    add("Inner", 201);
    set(1);
    add("First", 101);
    add("Submenu", 2, MF_POPUP);
    add("Last", 103);
    HMENU menu = hang_into_bar(1);
    // The handle is read now because the item that leads to it is about to be removed.
    HMENU inner = item_at(menu, 1).submenu;
    ASSERT_NE(nullptr, inner);

    EXPECT_EQ(0, call("menudel", 1, 1));
    EXPECT_EQ((std::vector<std::string>{"First", "Last"}), texts(menu));
    EXPECT_TRUE(IsMenu(inner)) << "the submenu is detached, not destroyed";
    EXPECT_EQ((std::vector<std::string>{"Inner"}), texts(inner));
    EXPECT_EQ(0, call("menudel", 1, 5)) << "a position with no item is not detected";
    EXPECT_EQ(0, call("menudel", 0, 0)) << "the bar loses its title";
    EXPECT_EQ(0, GetMenuItemCount(bar()));
    // Menu 1 lost its title on the bar but keeps its two remaining items.
    EXPECT_EQ(2, GetMenuItemCount(menu));
}

TEST_F(Menus, MenudelAllStopsAtTheFirstEmptyEntry) {
    // With the bar made below, entries 0, 1, 2 and 4 are filled and 3 stays empty. That gap is
    // where menudel -1 must stop.
    for (int n : {4, 2, 1}) {
        set(n);
        add("Item", 100 + n);
    }
    select(2);
    // Menu 2 will be destroyed while menu 4 hangs in it, and menu 4 in turn holds menu 1.
    // DestroyMenu takes submenus down with their parent, so menu 4 survives only if it is detached
    // first.
    add("Hangs 4", 4, MF_POPUP);
    select(4);
    add("Hangs 1", 1, MF_POPUP);
    add("Own item", 401);
    set(0);
    add("Menu 1", 1, MF_POPUP);
    add("Menu 2", 2, MF_POPUP);
    add("Menu 4", 4, MF_POPUP);
    show();
    HMENU shown_bar = bar();
    // The handles are kept because the bar they are read from will be gone when they are checked.
    const HMENU menus[] = {GetSubMenu(shown_bar, 0), GetSubMenu(shown_bar, 1), GetSubMenu(shown_bar, 2)};
    ASSERT_TRUE(IsMenu(menus[0]) && IsMenu(menus[1]) && IsMenu(menus[2]));
    const int height_with_bar = client_height(window_.hwnd());
    // Makes a menu current that is about to be destroyed, so that the later menuadd has no current
    // menu to work on.
    select(2);

    EXPECT_EQ(0, call("menudel", -1));
    EXPECT_FALSE(IsMenu(shown_bar)) << "entry 0 destroyed";
    EXPECT_FALSE(IsMenu(menus[0])) << "entry 1 destroyed";
    EXPECT_FALSE(IsMenu(menus[1])) << "entry 2 destroyed";
    EXPECT_EQ(nullptr, bar()) << "the window no longer shows the destroyed bar";
    EXPECT_GT(client_height(window_.hwnd()), height_with_bar) << "the client area takes the bar's place";
    for (int n : {0, 1, 2}) EXPECT_EQ(-1, select(n)) << "entry " << n << " is empty";
    EXPECT_EQ(-1, add("Current menu gone", 1));

    // Entry 4, behind the gap, stays usable; it lost the item that hung a destroyed menu.
    ASSERT_TRUE(IsMenu(menus[2])) << "entry 4 survives its parent";
    // Menu 4 held Item, Hangs 1 and Own item; the middle one went with menu 1.
    EXPECT_EQ((std::vector<std::string>{"Item", "Own item"}), texts(menus[2]));
    EXPECT_EQ(nullptr, item_at(menus[2], 0).submenu);
    EXPECT_EQ(0, select(4));
    EXPECT_EQ(0, add("Added later", 402));
    // Position 2 is the item just added, after Item and Own item.
    EXPECT_EQ(0, call("menuchk", 4, 2, 1));
    EXPECT_EQ(static_cast<UINT>(MF_CHECKED), state_at(menus[2], 2) & MF_CHECKED);

    EXPECT_EQ(0, call("menudel", -1)) << "entry 0 is empty now: nothing to do";
    EXPECT_TRUE(IsMenu(menus[2]));
}

TEST_F(Menus, RebuildingAMenuKeepsTheSubmenusHungIntoIt) {
    set(1);
    add("Open", 101);
    set(2);
    add("Submenu of 2", 1, MF_POPUP);
    // Menu 1 now has two parents, menu 2 and the bar. Each is destroyed in turn below, and each
    // would take menu 1 with it if the submenu were not detached first.
    HMENU menu1 = hang_into_bar(1);
    HMENU old_bar = bar();
    ASSERT_NE(nullptr, menu1);

    ASSERT_EQ(0, set(0)) << "the bar is rebuilt";
    EXPECT_FALSE(IsMenu(old_bar));
    EXPECT_TRUE(IsMenu(menu1)) << "menu 1 survives the destruction of the bar it hung in";
    ASSERT_EQ(0, set(2)) << "menu 2 is rebuilt";
    EXPECT_TRUE(IsMenu(menu1)) << "menu 1 survives the destruction of menu 2 too";
    EXPECT_EQ((std::vector<std::string>{"Open"}), texts(menu1));

    // Rebuilding menu 2 made it the current menu, so menu 1 must be selected before an item is
    // added to it.
    select(1);
    EXPECT_EQ(0, add("Save", 102)) << "menu 1 is still usable under its number";
    EXPECT_EQ(menu1, hang_into_bar(1)) << "and can hang in the new bar";
    EXPECT_EQ((std::vector<std::string>{"Open", "Save"}), texts(menu1));
}

TEST_F(Menus, RebuiltPopupTakesTheOldOnesPlaceInItsParents) {
    set(1);
    add("Old item", 101);
    set(2);
    add("Before", 201);
    add("Hangs 1", 1, MF_POPUP);
    set(0);
    add("File", 1, MF_POPUP);
    add("Edit", 2, MF_POPUP);
    add("Help", 9);
    show();
    // Menu 1 hangs in two parents, the bar at position 0 and menu 2 at position 1; both have to
    // receive the new handle.
    HMENU old_menu1 = GetSubMenu(bar(), 0);
    HMENU menu2 = GetSubMenu(bar(), 1);

    // This replaces the popup while the bar is showing. No menudsp follows, so the new submenu
    // must be put in place by menuset itself.
    ASSERT_EQ(0, set(1));
    add("New item", 111);
    EXPECT_FALSE(IsMenu(old_menu1));
    HMENU new_menu1 = GetSubMenu(bar(), 0);
    ASSERT_TRUE(IsMenu(new_menu1)) << "the bar's title holds no dead submenu";
    EXPECT_EQ((std::vector<std::string>{"New item"}), texts(new_menu1));
    EXPECT_EQ(new_menu1, GetSubMenu(menu2, 1)) << "nor does menu 2";
    EXPECT_EQ((std::vector<std::string>{"File", "Edit", "Help"}), texts(bar())) << "titles and positions stay";
    EXPECT_EQ((std::vector<std::string>{"Before", "Hangs 1"}), texts(menu2));
}

TEST_F(Menus, MenudspShowsTheBarAndMenusetTakesItOff) {
    // Measured before any bar is shown, to be compared with the height while the bar is up and
    // after it has gone.
    const int height_without_bar = client_height(window_.hwnd());
    EXPECT_EQ(0, call("menudsp", window_.record())) << "no bar made yet";
    EXPECT_EQ(nullptr, bar());

    set(0);
    add("Title", 5);
    EXPECT_EQ(nullptr, bar()) << "the bar shows only after menudsp";
    EXPECT_EQ(0, call("menudsp", window_.record()));
    ASSERT_NE(nullptr, bar());
    EXPECT_EQ((std::vector<std::string>{"Title"}), texts(bar()));
    EXPECT_LT(client_height(window_.hwnd()), height_without_bar) << "the bar takes room from the client area";
    RECT title{};
    EXPECT_TRUE(GetMenuItemRect(window_.hwnd(), bar(), 0, &title));
    EXPECT_GT(title.right - title.left, 0) << "the title is laid out on the bar";

    HMENU old_bar = bar();
    EXPECT_EQ(0, set(0));
    EXPECT_EQ(nullptr, bar()) << "menuset 0 takes the bar off the window before rebuilding it";
    EXPECT_FALSE(IsMenu(old_bar));
    EXPECT_EQ(height_without_bar, client_height(window_.hwnd()));
}

TEST_F(Menus, TheBarComesOffTheWindowLastShowingItBeforeItIsDestroyed) {
    host::StandInWindow other({.id = 1});
    set(0);
    add("Title", 5);
    show();
    HMENU shown = bar();
    ASSERT_NE(nullptr, shown);

    // The record names the other window while the bar is on the first one, so the command has to
    // remember where the bar was last shown.
    ASSERT_EQ(0, call("menuset", other.record(), 0)) << "the bar is rebuilt from another window";
    EXPECT_EQ(nullptr, bar()) << "the window that showed the old bar lets it go";
    EXPECT_FALSE(IsMenu(shown));

    add("Title", 5);
    show();
    ASSERT_NE(nullptr, bar());
    EXPECT_EQ(0, call("menudel", -1));
    EXPECT_EQ(nullptr, bar()) << "menudel -1 takes the bar off the window first";

    // A menu that is not the plugin's bar stays where it is.
    HMENU own = CreateMenu();
    AppendMenuA(own, MF_STRING, 1, "Own");
    SetMenu(window_.hwnd(), own);
    set(0);
    EXPECT_EQ(nullptr, bar()) << "menuset 0 takes any menu bar off the window it is called for";
    add("Title", 5);
    call("menudsp", other.record());
    // SetMenu does not destroy the menu it replaces, so the test's menu can go back on the first
    // window. The plugin's bar is now on the other one.
    SetMenu(window_.hwnd(), own);
    EXPECT_EQ(0, call("menudel", -1));
    EXPECT_EQ(own, bar()) << "a menu the plugin did not show is left alone";
    EXPECT_EQ(nullptr, GetMenu(other.hwnd()));
    // The menu is taken off the window before it is destroyed, so the window is not left with a
    // dead handle.
    SetMenu(window_.hwnd(), nullptr);
    DestroyMenu(own);
}

TEST_F(Menus, MenubmpPutsTheFilesBitmapInPlaceOfTheCheckMark) {
    BitmapFile file(13, 11, bitmap_magenta);
    set(1);
    add("zero", 100);
    add("one", 101, MF_CHECKED);
    HMENU menu = hang_into_bar(1);

    // The rows cover a normal item, a file that cannot be loaded, a position with no item, which
    // still returns 0, and the bar, which is menu 0.
    const struct {
        const char* path;
        int number;
        int position;
        int expected;
    } cases[] = {
        {file.path(), 1, 1, 0},
        {"C:\\no such folder\\none.bmp", 1, 0, -1},
        {file.path(), 1, 9, 0},
        {file.path(), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.path << " menu " << c.number << " position " << c.position);
        EXPECT_EQ(c.expected, call("menubmp", 0, address_param(c.path), c.number, c.position));
    }

    // The failing row aimed at position 0, so a bitmap there would have come from it.
    EXPECT_EQ(nullptr, item_at(menu, 0).checked_bitmap) << "a file that cannot be loaded changes nothing";
    const Item item = item_at(menu, 1);
    ASSERT_NE(nullptr, item.checked_bitmap);
    EXPECT_EQ(item.checked_bitmap, item.unchecked_bitmap) << "the same bitmap checked and unchecked";
    DIBSECTION dib{};
    // GetObject fills a whole DIBSECTION only for a DIB section; for an ordinary bitmap it returns
    // the smaller size of BITMAP.
    ASSERT_EQ(static_cast<int>(sizeof dib), GetObjectA(item.checked_bitmap, sizeof dib, &dib))
        << "loaded as a DIB section";
    // Width and height differ in the file, so swapped dimensions would be noticed.
    EXPECT_EQ(13, dib.dsBm.bmWidth) << "at the file's own size";
    EXPECT_EQ(11, dib.dsBm.bmHeight);
    EXPECT_NE(nullptr, item_at(bar(), 0).checked_bitmap) << "items of the bar take bitmaps too";
}

// Serial: what the screen shows of a window in front.
class MenuBarOnScreen : public Menus {};

TEST_F(MenuBarOnScreen, MenubmpRedrawsTheBarOfTheWindowThatShowsIt) {
    BitmapFile file(13, 13, bitmap_magenta);
    set(0);
    add("File", 5);
    show();
    ASSERT_TRUE(host::bring_to_front(window_.hwnd()));
    // Handles messages for a while so that the bar is painted before its pixels are counted.
    host::pump_for(50);
    const COLORREF text_colour = GetSysColor(COLOR_MENUTEXT);
    const int one_title = count_on_bar(window_.hwnd(), text_colour);
    ASSERT_GT(one_title, 20) << "the title is drawn on the bar";

    // Titles added to the shown bar appear only when the bar is drawn again.
    add("Window", 6);
    add("Help", 7);
    host::pump_for(50);
    // Appending to a bar on screen changes the menu but not its picture, so the count stays
    // exactly the same until the bar is drawn again.
    EXPECT_EQ(one_title, count_on_bar(window_.hwnd(), text_colour)) << "not drawn yet";
    EXPECT_EQ(-1, call("menubmp", 0, address_param("C:\\none.bmp"), 0, 0));
    host::pump_for(50);
    EXPECT_EQ(one_title, count_on_bar(window_.hwnd(), text_colour)) << "a failed call draws nothing";

    EXPECT_EQ(0, call("menubmp", 0, address_param(file.path()), 0, 0));
    host::pump_for(50);
    // The bar now holds File, Window and Help. If File alone gave 40 pixels, more than 80 are
    // required, which a redraw of the first title alone would not reach. The magenta bitmap does
    // not count as text.
    EXPECT_GT(count_on_bar(window_.hwnd(), text_colour), one_title * 2) << "the bar is drawn again with its three titles";
}

// Serial: the keys go through the system to the window in front.
class MenuKeyboard : public Menus {};

TEST_F(MenuKeyboard, ItemOfTheExampleBarChosenWithKeysReachesToolcmd) {
    // Menu 1 is built before the bar because the File title refers to it by number.
    ASSERT_EQ(0, set(1));
    ASSERT_EQ(0, add("Open", 101, 0));
    ASSERT_EQ(0, add("Save", 102, 0));
    ASSERT_EQ(0, set(0));
    ASSERT_EQ(0, add("File", 1, MF_POPUP));
    ASSERT_EQ(0, call("menudsp", window_.record()));
    ASSERT_NE(nullptr, bar());
    ASSERT_EQ((std::vector<std::string>{"File"}), texts(bar()));
    ASSERT_EQ((std::vector<std::string>{"Open", "Save"}), texts(GetSubMenu(bar(), 0)));

    // All keys at once: the first one starts the menu's modal loop, which takes the others.
    const struct {
        void (*press)();
        int expected;
    } cases[] = {
        {[] { host::synthesise_keys({VK_MENU, VK_DOWN, VK_RETURN}); }, -101},
        {[] { host::synthesise_keys({VK_MENU, VK_DOWN, VK_DOWN, VK_RETURN}); }, -102},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(-c.expected);
        ASSERT_TRUE(host::bring_to_front(window_.hwnd()));
        call("toolcmd");
        // Should the keys not end the menu, it is closed after a while.
        int looks = 0;
        // Looks are counted only while a popup is open; the 40th closes it and returns true. The
        // counter is captured by reference, so it is declared before the guard and outlives it.
        host::ModalHand guard([&looks] {
            if (host::find_popup_menu() == nullptr || ++looks < 40) return false;
            EndMenu();
            return true;
        });
        c.press();
        host::pump_for(50);
        EXPECT_EQ(c.expected, call("toolcmd")) << "the chosen item's identifier";
        // The first reading cleared the latch, so the choice is reported once.
        EXPECT_EQ(0, call("toolcmd"));
        EXPECT_FALSE(guard.done()) << "the menu was left open";
    }
}

// Serial: popup menus take the foreground and the mouse.
class MenuPopup : public Menus {
protected:
    // Menu 1 is made after menu 2 so that it is the current menu when a test begins.
    void SetUp() override {
        set(2);
        add("Other", 201);
        set(1);
        add("Open", 101);
        add("Save", 102);
    }

    // menupop on the window with this mouse state.
    int pop(int state, int p3) {
        // The command takes the mouse state from a plugin variable, not as a plain number, so the
        // state is wrapped in one that lives until the call returns.
        auto variable = host::GuardedVariable::integers({state});
        return call("menupop", variable.record(), handle_param(window_.hwnd()), p3);
    }
};

TEST_F(MenuPopup, OpensAtTheCursorOnlyForTheExactMouseState) {
    // With p3 1 the state must be exactly 256; with the other values tried, 0, 2 and -1, exactly
    // 512. A second button or an extra bit, as in 768 or 513, keeps the menu shut.
    const struct {
        int state;
        int p3;
        bool opens;
    } cases[] = {
        {left_button, 1, true},          {left_button + right_button, 1, false}, {right_button, 1, false},
        {right_button, 0, true},         {right_button, 2, true},                {right_button, -1, true},
        {left_button, 0, false},         {right_button + 1, 0, false},           {0, 0, false},
    };
    // Read once for the whole table; the corner checks rely on the cursor staying still during the
    // test.
    POINT cursor{};
    GetCursorPos(&cursor);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << ", p3 " << c.p3);
        host::MessageLog log;
        PopupHand hand;
        EXPECT_EQ(c.opens ? 0 : -1, pop(c.state, c.p3));
        host::pump_messages();
        EXPECT_EQ(c.opens, hand.shown());
        EXPECT_EQ(c.opens ? 1 : 0, log.count(window_.hwnd(), WM_ENTERMENULOOP));
        const auto opened = log.received(window_.hwnd(), WM_INITMENUPOPUP);
        // Stops the test on a wrong count, because opened[0] is read below. The wparam of
        // WM_INITMENUPOPUP is the handle of the menu about to open.
        ASSERT_EQ(c.opens ? 1u : 0u, opened.size());
        if (!c.opens) continue;
        EXPECT_EQ((std::vector<std::string>{"Open", "Save"}), texts(reinterpret_cast<HMENU>(opened[0].wparam)))
            << "the current menu is shown";
        EXPECT_EQ(cursor.x, hand.rect().left) << "its top-left corner at the cursor";
        EXPECT_EQ(cursor.y, hand.rect().top);
    }
}

TEST_F(MenuPopup, ReadsTheStateWithoutRetaggingTheVariable) {
    for (const host::Runtime runtime : host::both_runtimes) {
        SCOPED_TRACE(host::runtime_name(runtime));
        // A string variable whose first four bytes hold the state.
        auto variable = runtime == host::Runtime::hsp2 ? host::GuardedVariable::integers({right_button})
                                                       : host::GuardedVariable::string("", 64, runtime);
        // 512 is stored as the bytes 0, 2, 0, 0. Read as text this is an empty string, so the menu
        // opens only if the command takes the raw integer.
        variable.ints()[0] = right_button;
        if (runtime == host::Runtime::hsp2) variable.fields().type = host::string_type;
        PopupHand hand;
        EXPECT_EQ(0, call("menupop", variable.record(), handle_param(window_.hwnd()), 0));
        EXPECT_TRUE(hand.shown());
        EXPECT_EQ(host::string_type, variable.type()) << "the variable's type tag is not touched";
        host::pump_messages();
    }
}

TEST_F(MenuPopup, ShowsTheCurrentMenuAndSendsTheChoiceToTheOwner) {
    // Disabled and greyed items cannot be chosen, so toolcmd stays 0 for options 1 and 2; the
    // difference between them is in how they are drawn.
    const struct {
        int current;
        int option;  // menuopt on the first item
        int expected;
        bool drawn_grey;
    } cases[] = {
        {1, 0, -101, false},
        {1, 1, 0, false},
        {1, 2, 0, true},
        {2, 0, -201, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "menu " << c.current << ", option " << c.option);
        ASSERT_EQ(0, call("menuopt", c.current, 0, c.option));
        ASSERT_EQ(0, select(c.current));
        call("toolcmd");
        // Down selects the first item and Return chooses it. If that item is disabled the menu
        // stays open, and the hand closes it at its next look.
        PopupHand hand({VK_DOWN, VK_RETURN});
        EXPECT_EQ(0, pop(right_button, 0));
        host::pump_messages();
        ASSERT_TRUE(hand.shown());
        EXPECT_EQ(c.expected, call("toolcmd")) << "the chosen item's identifier, latched on the owner window";
        const int grey = hand.count_in_item(0, GetSysColor(COLOR_GRAYTEXT));
        const int text = hand.count_in_item(0, GetSysColor(COLOR_MENUTEXT));
        if (c.drawn_grey) {
            EXPECT_GT(grey, 10) << "a greyed item is drawn grey";
        } else {
            EXPECT_EQ(0, grey) << "a disabled item is drawn as an enabled one";
            EXPECT_GT(text, 20);
        }
        call("menuopt", c.current, 0, 0);
    }
}

TEST_F(MenuPopup, ShowsTheBitmapOfMenubmpBesideTheItem) {
    BitmapFile file(13, 13, bitmap_magenta);
    // A first popup without a bitmap gives the baseline: none of the colour may be there already.
    PopupHand plain;
    ASSERT_EQ(0, pop(right_button, 0));
    ASSERT_TRUE(plain.shown());
    EXPECT_EQ(0, plain.picture().count(bitmap_magenta));

    ASSERT_EQ(0, call("menubmp", 0, address_param(file.path()), 1, 1));
    PopupHand decorated;
    ASSERT_EQ(0, pop(right_button, 0));
    ASSERT_TRUE(decorated.shown());
    // The bitmap has 13 * 13 = 169 pixels; a limit of 100 leaves room for some of them not being
    // shown.
    EXPECT_GT(decorated.picture().count(bitmap_magenta), 100) << "the 13 x 13 bitmap beside the second item";
}

TEST_F(MenuPopup, WithoutACurrentMenuShowsNothing) {
    // Makes the bar the current menu in place of menu 1. Entries 0, 1 and 2 are then filled
    // without a gap, so menudel -1 destroys all three.
    ASSERT_EQ(0, set(0));
    ASSERT_EQ(0, call("menudel", -1)) << "the current menu, the bar, is destroyed";
    host::MessageLog log;
    PopupHand hand;
    // The return value tells whether the mouse state matched, not whether a menu appeared.
    EXPECT_EQ(0, pop(right_button, 0)) << "the popup step ran";
    host::pump_messages();
    EXPECT_FALSE(hand.shown());
    EXPECT_EQ(0, log.count(window_.hwnd(), WM_INITMENUPOPUP));
}

// Sleep in the plugin, intercepted: the mouse state changes while the command waits, and each
// wait's length is kept.
struct StateChange {
    // Points into the storage of the variable given to the command, so it must be set again for
    // each new variable and used only while that one lives.
    std::int32_t* state = nullptr;
    std::vector<std::int32_t> after_wait;  // the state after each wait
    std::vector<DWORD> waited;              // milliseconds, one entry a wait
} state_change;

// Stands in for Sleep and does not really wait. The nth wait writes the nth listed state; waits
// beyond the list leave the state alone but are still recorded. Sleep passes no context, so the
// data is in a global.
void WINAPI change_state_while_waiting(DWORD milliseconds) {
    const std::size_t wait = state_change.waited.size();
    if (wait < state_change.after_wait.size()) *state_change.state = state_change.after_wait[wait];
    state_change.waited.push_back(milliseconds);
}

constexpr DWORD settle_milliseconds = 20;

TEST_F(MenuPopup, ReadsTheStateOnceItHasWaited) {
    host::PluginImportPatch sleep("kernel32.dll", "Sleep", reinterpret_cast<const void*>(change_state_while_waiting));
    // Without the patch the wait would be real and the state would never change, so the cases
    // would prove nothing.
    ASSERT_TRUE(sleep.active());
    // The two rows are opposites: a command that read the state before waiting would get both
    // wrong.
    const struct {
        int before_wait;
        int after_wait;
        bool opens;
    } cases[] = {
        {0, right_button, true},
        {right_button, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.before_wait << " then " << c.after_wait);
        auto variable = host::GuardedVariable::integers({c.before_wait});
        // Replaces the whole record, so waits logged by the previous case are dropped.
        state_change = {variable.ints().data(), {c.after_wait}, {}};
        PopupHand hand;
        EXPECT_EQ(c.opens ? 0 : -1, call("menupop", variable.record(), handle_param(window_.hwnd()), 0));
        host::pump_messages();
        EXPECT_EQ(c.opens, hand.shown()) << "the state read after the wait decides";
        EXPECT_EQ(std::vector<DWORD>{settle_milliseconds}, state_change.waited) << "one wait of 20 ms, before the reading";
    }
}

// Serial: the system menu takes the active window and the mouse.
TEST(SystemMenu, OpensAtTheCursorOnlyWhileTheRightButtonStaysHeld) {
    host::StandInWindow window;
    host::PluginImportPatch sleep("kernel32.dll", "Sleep", reinterpret_cast<const void*>(change_state_while_waiting));
    ASSERT_TRUE(sleep.active());
    POINT cursor{};
    GetCursorPos(&cursor);
    // Each row lists the state after the first and after the second wait. Both readings must be
    // exactly 512; a release, a second button or an extra bit in either of them keeps the menu
    // shut.
    const struct {
        std::vector<std::int32_t> states;
        bool opens;
    } cases[] = {
        {{right_button, right_button}, true},
        {{left_button, left_button}, false},
        {{right_button, 0}, false},
        {{right_button, right_button + left_button}, false},
        {{0, right_button}, false},
        {{right_button + 1, right_button + 1}, false},
    };
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", " << c.states[0] << " then "
                                          << c.states[1]);
        // Starts at -1, which matches no button, so a reading made before the first wait would
        // fail.
        auto variable = host::GuardedVariable::integers({-1}, runtime);
        state_change = {variable.ints().data(), c.states, {}};
        host::MessageLog log;
        PopupHand hand;
        EXPECT_EQ(0, call("popsmenu", variable.record(), handle_param(window.hwnd())));
        // popsmenu returns 0 in each case and only posts its message. The system menu opens here,
        // when that message is handled, and the hand closes it.
        host::pump_messages();
        // The second wait happens only after a good first reading: states 512 and 0 give two
        // waits, 0 and 512 just one.
        const std::size_t readings = c.states[0] == right_button ? 2 : 1;
        EXPECT_EQ(std::vector<DWORD>(readings, settle_milliseconds), state_change.waited)
            << "20 ms before each reading; none after the first reading fails";

        const auto posted = log.received(window.hwnd(), popup_system_menu_message);
        ASSERT_EQ(c.opens ? 1u : 0u, posted.size());
        EXPECT_EQ(c.opens, hand.shown());
        if (!c.opens) continue;
        EXPECT_EQ(0u, posted[0].wparam);
        // x is in the low word and y in the high word: a cursor at 300, 200 gives 200 * 65536 +
        // 300 = 13107500.
        EXPECT_EQ(MAKELPARAM(cursor.x, cursor.y), posted[0].lparam) << "the cursor position in the message";
        const auto opened = log.received(window.hwnd(), WM_INITMENUPOPUP);
        ASSERT_EQ(1u, opened.size());
        // With FALSE, GetSystemMenu returns the window's current system menu and does not reset
        // it, so the handles can be compared.
        EXPECT_EQ(GetSystemMenu(window.hwnd(), FALSE), reinterpret_cast<HMENU>(opened[0].wparam))
            << "the window's system menu";
        EXPECT_EQ(cursor.x, hand.rect().left);
        EXPECT_EQ(cursor.y, hand.rect().top);
        EXPECT_EQ(window.hwnd(), GetActiveWindow());
    }
}

}  // namespace
