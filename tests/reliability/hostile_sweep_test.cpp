// Every command of the table called with hostile values in each parameter in turn, against sane
// values for the others: integers at the edges of every range, strings, variables, buffers and
// window records (HSP 2's and HSP 3's) that end against an inaccessible page. A call that writes
// or reads past its bounds crashes the program (the sandbox names the call), a call that does not
// return ends it, and a call that was rejected must have changed nothing that can be seen.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frame/command_info.h"
#include "host/guarded_buffer.h"
#include "host/guarded_text.h"
#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "tests/reliability/sandbox.h"

namespace {

using ciswwra::CommandInfo;
using ciswwra::ParamKind;
using ciswwra::ResultKind;
using host::Param;

// Mostly neighbours on either side of a power of two, plus zero, -1 and the limits of int. The
// list serves integer and window-handle parameters alike. Each value costs one call per such
// parameter, so a command with four integer parameters is called 4 x 13 = 52 times on top of its
// sane call.
constexpr Param hostile_integers[] = {INT_MIN, -1, 0, 1, 63, 64, 127, 128, 255, 256, 65535, 65536, INT_MAX};

// The families of the command set; a family is swept by one test, in one process.
const std::map<std::string_view, std::vector<std::string_view>> families = {
    {"Frame", {"koexver", "toolcmd", "taskcmd"}},
    {"StatusBar", {"stsbar", "stscell", "stsclr", "stscolor", "stsicon", "stsinf"}},
    {"Toolbar", {"toolset", "tooladd", "tooldel", "toolopt", "toolclr", "tooltip", "objtips"}},
    {"Trackbar", {"trackbar", "trackget", "trackpos", "trackrng", "trackopt"}},
    {"ProgressSpin", {"progbar", "progcol", "progst", "spinctl", "spinrng"}},
    {"Menus", {"menuset", "menuadd", "menudsp", "menudel", "menusel", "menuchk", "menuopt", "menupop", "menubmp",
               "popsmenu"}},
    {"Tray", {"tasktry", "taskclr", "taskopt"}},
    {"ObjectCommands", {"btnable", "btngo", "btnout", "btntext", "destroy", "exfree", "exmove", "exobjsel",
                        "exojsize", "exscset", "inpswd"}},
    {"ObjectColours", {"coloful", "objcolor"}},
    {"WindowCommands", {"active", "actwin", "exhinfo", "formcl", "formdrag", "formunaj", "formx", "gethwnd",
                        "wsexwin", "wsflash", "wsicinf", "wsicon", "wsmove", "wsopicon", "wszoom"}},
    {"WindowShapes", {"getbmsize", "imgrgn", "imgrgn2", "skelton", "wsrgn"}},
    {"KeyboardMouse", {"dspcopy", "kevent", "keystat", "keytgl", "mevent", "msgetpos", "mspos"}},
    {"DragDrop", {"dragmode", "dragon"}},
    {"Cursors", {"chengecur", "drawcur", "objcur"}},
    {"Figures", {"gfbox", "gfcircle", "gfinit", "gfline", "gfpaint", "gfrndbox", "gdbox"}},
    {"ColourKey", {"xgrfcol", "xgrfpos", "xgrfset"}},
    {"IconsClipboard", {"captmode", "clippos", "clipsize", "deskcapt", "dspicon", "getclip", "geticon", "icondraw",
                        "imgobj", "putclip"}},
    {"Dialogs", {"exabout", "fontdlg", "fontinfo", "fprodlg", "helpset", "helpword", "selfoldlg"}},
    {"DateTime", {"exdate", "julius", "psdate", "pstime", "youbi"}},
    {"ProcessorMemory", {"excinfo", "exwinfo", "getcpu", "getplatos", "getproces", "getsysres", "getwinmem"}},
    {"DrivesPaths", {"getdvtype", "getexname", "getfreesp", "getlong", "getndrive", "getshort", "getsysdir",
                     "getsysfol", "gettmpdir"}},
    {"SystemTasks", {"cplrun", "extask", "restdlg", "scanrun", "scrmode", "wallset"}},
    {"Programs", {"delfolder", "dosexec", "exapend", "fdformat", "wsexec"}},
    {"NetworkDrives", {"netdlg", "netoff", "neton"}},
    {"Archive", {"kolha", "kolhabuf", "kolhacfg", "kolhack", "kolhact", "kolhaver"}},
    {"Text", {"getchr", "strcase"}},
};

// Integers of a sane call where 0 would be rejected or do nothing worth sweeping around.
const std::map<std::string_view, std::array<Param, 4>> sane_integers = {
    {"stsbar", {0, 64, 256, 0}},     {"trackbar", {0, 65, 0, 0}},      {"trackget", {65, 0, 0, 0}},
    {"trackpos", {65, 5, 0, 0}},     {"trackrng", {65, 0, 10, 1}},     {"trackopt", {65, 1, 5, 0}},
    {"progbar", {0, 66, 0, 0}},      {"progcol", {0, 66, 1, 0xFF}},    {"progst", {0, 66, 0, 0}},
    {"spinctl", {0, 67, 1, 0}},      {"spinrng", {67, 0, 10, 0}},      {"menuset", {0, 1, 0, 0}},
    {"menuadd", {0, 0, 100, 0}},     {"menusel", {1, 0, 0, 0}},        {"menuchk", {1, 0, 1, 0}},
    {"menuopt", {1, 0, 1, 0}},       {"menubmp", {0, 0, 1, 0}},        {"menudel", {1, 0, 0, 0}},
    {"tooladd", {0, 0, 1, 100}},     {"tooltip", {0, 0, 100, 0}},      {"toolopt", {0, 100, 1, 0}},
    {"objtips", {0, 0, 1, 0}},       {"xgrfset", {0, 8, 8, 0}},        {"xgrfcol", {0, 255, 0, 255}},
    {"gdbox", {0, 20, 10, 1}},       {"gfpaint", {0, 10, 10, 0}},      {"julius", {2000, 1, 1, 0}},
    {"youbi", {2000, 1, 1, 0}},      {"psdate", {2000, 1, 1, 0}},      {"pstime", {12, 0, 0, 0}},
    {"exdate", {2000, 1, 0, 0}},     {"gfinit", {0, 1, 0, 0}},
};

// The text ends up in the description of the call that is handed to the sandbox and to the test's
// trace, so it names the value as well as the kind.
std::string describe_param(ParamKind kind, Param value) {
    std::ostringstream text;
    text << ciswwra::to_string(kind) << " " << value;
    return text.str();
}

// One argument and the memory that stands behind it.
struct Argument {
    // What is passed to the command: the number itself, or an address or handle in integer form.
    Param value = 0;
    std::string description;
    // Keeps the guarded memory behind value alive whatever its type; a shared_ptr<void> made from
    // a typed one still runs the right destructor. It is null for numbers and for window records,
    // which belong to the Bed. Copies of an Argument share the same memory.
    std::shared_ptr<void> owner;
    // snapshot copies these ranges and compares them after a rejected call. Strings, numbers and
    // window records leave the list empty and are not compared this way.
    std::vector<std::pair<unsigned char*, std::size_t>> memory;  // what the command may write
};

// The script's side: two windows with host objects, and their records in guarded memory.
class Bed {
public:
    // Members are built in the order of their declaration, not of this list. guarded_bits_ takes
    // second_ in its constructor, so second_ has to stay declared before it.
    Bed()
        : main_({.id = 0, .width = 200, .height = 150, .title = "sweep main"}),
          second_({.id = 1, .width = 120, .height = 90, .x = 300, .title = "sweep second"}),
          palette_({.id = 2, .width = 64, .height = 48, .palette = true, .x = 500, .title = "sweep palette"}),
          hsp3_({.id = 3, .width = 120, .height = 90, .y = 300, .title = "sweep HSP 3", .runtime = host::Runtime::hsp3}),
          hsp3_without_objects_({.id = 4, .width = 80, .height = 60, .x = 300, .y = 300,
                                 .title = "sweep HSP 3 without objects", .runtime = host::Runtime::hsp3}),
          main_record_(sizeof(host::WindowRecord), host::GuardedEdge::end),
          second_record_(sizeof(host::WindowRecord), host::GuardedEdge::end),
          palette_record_(sizeof(host::WindowRecord), host::GuardedEdge::end),
          guarded_bits_(second_, {.width = 5, .height = 3}) {
        // The palette window and the last HSP 3 window are left out, so commands also meet windows
        // that hold no objects.
        for (host::StandInWindow* window : {&main_, &second_, &hsp3_}) {
            window->set_position(4, 4);
            window->set_object_size(60, 20);
            window->add_button("button");
            window->set_position(4, 30);
            window->add_input("input");
            window->set_position(10, 10);
        }
        // Comes after the objects are added, so that the guarded copies show the windows with
        // them.
        refresh();
    }

    // The records as the host holds them now, copied to memory that ends against a guard page.
    void refresh() {
        // The command is given this copy, not the host's own record. The copy ends where the
        // accessible memory ends, so a read even one byte past the record faults at once instead
        // of picking up a neighbouring value.
        std::memcpy(main_record_.data(), &main_.fields(), sizeof(host::WindowRecord));
        std::memcpy(second_record_.data(), &second_.fields(), sizeof(host::WindowRecord));
        std::memcpy(palette_record_.data(), &palette_.fields(), sizeof(host::WindowRecord));
        hsp3_.record();  // HSP 3's records (guarded already) take the head as it is now
        hsp3_without_objects_.record();
    }

    // One lost window is enough to make the answer false.
    bool alive() const {
        return main_.alive() && second_.alive() && palette_.alive() && hsp3_.alive() && hsp3_without_objects_.alive();
    }
    host::StandInWindow& main() { return main_; }
    host::StandInWindow& second() { return second_; }

    struct RecordChoice {
        const char* name;
        Param record;
    };
    // The choices a window parameter is swept over. The first three are the guarded copies that
    // refresh fills; the others hand out their own records.
    std::vector<RecordChoice> records() {
        return {{"main window", host::address_param(main_record_.data())},
                {"second window", host::address_param(second_record_.data())},
                {"palette window", host::address_param(palette_record_.data())},
                {"5x3 guarded bitmap without DC", guarded_bits_.record()},
                {"HSP 3 window with objects", hsp3_.record()},
                {"HSP 3 window without objects", hsp3_without_objects_.record()}};
    }
    Param main_record() { return host::address_param(main_record_.data()); }

private:
    // The order of declaration counts: guarded_bits_ further down is built from second_.
    host::StandInWindow main_, second_, palette_, hsp3_, hsp3_without_objects_;
    host::GuardedBuffer main_record_, second_record_, palette_record_;
    host::GuardedBitmap guarded_bits_;
};

// The text is held by the Argument through its owner, and the list of writable memory stays empty.
Argument string_argument(std::string_view text, const char* name) {
    auto guarded = std::make_shared<host::GuardedText>(text);
    Argument argument{guarded->address(), std::string("string ") + name, guarded, {}};
    return argument;
}

// The variable is moved to its final place first and only then asked for its record and bytes, so
// both describe the object that the Argument keeps alive.
Argument variable_argument(host::GuardedVariable variable, const char* name) {
    auto guarded = std::make_shared<host::GuardedVariable>(std::move(variable));
    const auto bytes = guarded->bytes();
    Argument argument{guarded->record(), std::string("variable ") + name, guarded, {{bytes.data(), bytes.size()}}};
    return argument;
}

// The buffer is zeroed and at most size - 1 bytes of text are copied, so a terminating zero is
// left however long the text is. "sweep" in 1024 bytes leaves 1019 zeros. The size must be at
// least 1, or size - 1 would wrap.
Argument buffer_argument(std::string_view text, std::size_t size, const char* name) {
    auto guarded = std::make_shared<host::GuardedBuffer>(size, host::GuardedEdge::end);
    std::memset(guarded->data(), 0, size);
    std::memcpy(guarded->data(), text.data(), std::min(text.size(), size - 1));
    Argument argument{host::address_param(guarded->data()), std::string("buffer ") + name, guarded,
                      {{guarded->data(), size}}};
    return argument;
}

const std::string long_text(300, 'x');
const std::string very_long_text(5000, 'y');
std::string japanese_text() { return host::sjis(u8"日本語のテキスト ＭＳ ゴシック"); }

// Builds the harmless value for one parameter. The other parameters hold such values while one is
// varied, so that a call gets past its first checks and reaches the code that uses the hostile
// one.
Argument sane_argument(ParamKind kind, int index, const CommandInfo& info, Bed& bed) {
    const auto sane = sane_integers.find(info.name);
    // The table is looked up by command and position, and only integer parameters use the number.
    // For other kinds the table's entry is a placeholder. A command not listed gets 0 for each
    // integer.
    const Param integer = sane != sane_integers.end() ? sane->second[index] : 0;
    switch (kind) {
    case ParamKind::integer:
        return {integer, describe_param(kind, integer), nullptr, {}};
    case ParamKind::string:
        return string_argument("sweep", "\"sweep\"");
    case ParamKind::window:
        return {bed.main_record(), "main window", nullptr, {}};
    case ParamKind::variable:
        return variable_argument(host::GuardedVariable::integers(16), "of 16 integers");
    case ParamKind::buffer:
        return buffer_argument("sweep", 1024, "of 1024 bytes");
    case ParamKind::hwnd:
        return {host::handle_param(bed.main().hwnd()), "the main window's handle", nullptr, {}};
    case ParamKind::unused:
        return {0, "unused", nullptr, {}};
    }
    return {};
}

// A value in a window-handle parameter must never name a window of another program: the sweep
// would move, restyle or close it.
bool names_foreign_window(Param value) {
    // Goes through an unsigned 32-bit type so that a negative number is not sign-extended when
    // pointers are wider: -1 becomes 0xFFFFFFFF.
    HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(value)));
    // A number that is no window at all stays in the sweep, since a dead handle is one of the
    // cases to try.
    if (!IsWindow(window)) return false;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process != GetCurrentProcessId();
}

// Lists the variants for one parameter by its kind. An unused parameter gives an empty list, so it
// is not varied and keeps its sane 0.
std::vector<Argument> hostile_arguments(ParamKind kind, Bed& bed) {
    std::vector<Argument> variants;
    switch (kind) {
    case ParamKind::integer:
    case ParamKind::hwnd:
        for (Param value : hostile_integers) {
            // Small numbers can happen to be live handles on the running system, so the list may
            // be shorter on one run than on another.
            if (kind == ParamKind::hwnd && names_foreign_window(value)) continue;
            variants.push_back({value, describe_param(kind, value), nullptr, {}});
        }
        // Besides numbers that are mostly no handles, real ones of the wrong sort are tried: a
        // window other than the main one, and a child control in place of a window.
        if (kind == ParamKind::hwnd) {
            variants.push_back({host::handle_param(bed.second().hwnd()), "the second window's handle", nullptr, {}});
            variants.push_back({host::handle_param(bed.main().object(0)), "a host button's handle", nullptr, {}});
        }
        break;
    case ParamKind::string:
        variants.push_back(string_argument("", "empty"));
        // 300 bytes is more than MAX_PATH (260), so a copy into a path buffer without a limit
        // would overflow it.
        variants.push_back(string_argument(long_text, "of 300 bytes"));
        variants.push_back(string_argument(very_long_text, "of 5000 bytes"));
        variants.push_back(string_argument(japanese_text(), "in Shift_JIS"));
        // 0x82 starts a two-byte character in Shift_JIS, but here the terminating zero follows it.
        // Code that steps two bytes after a lead byte would jump over the terminator and run into
        // the guard page.
        variants.push_back(string_argument("ab\x82", "ending in a lone lead byte"));
        variants.push_back(string_argument("C:\\", "a drive root"));
        break;
    case ParamKind::variable:
        // Capacities run from nothing up to 512 bytes, in HSP 2's layout first and then in HSP
        // 3's, so a command that assumes a minimum size meets a variable below it.
        variants.push_back(variable_argument(host::GuardedVariable::integers(0), "of capacity 0"));
        variants.push_back(variable_argument(host::GuardedVariable::integers(1), "of one integer"));
        variants.push_back(variable_argument(host::GuardedVariable::integers({INT_MIN, INT_MAX, -1, 256}),
                                             "of four edge integers"));
        variants.push_back(variable_argument(host::GuardedVariable::string("", 4), "string of 4 bytes"));
        variants.push_back(variable_argument(host::GuardedVariable::string(japanese_text(), 64),
                                             "string of 64 bytes in Shift_JIS"));
        variants.push_back(variable_argument(host::GuardedVariable::string(long_text, 512), "string of 512 bytes"));
        // HSP 3's copies: integers, strings of their exact block size, a clone of ten bytes.
        variants.push_back(variable_argument(host::GuardedVariable::integers(1, 0, host::Runtime::hsp3),
                                             "HSP 3, of one integer"));
        variants.push_back(variable_argument(
            host::GuardedVariable::integers({INT_MIN, INT_MAX, -1, 256}, host::Runtime::hsp3), "HSP 3, of four edge integers"));
        variants.push_back(variable_argument(host::GuardedVariable::string("", 64, host::Runtime::hsp3),
                                             "HSP 3, string of 64 bytes"));
        variants.push_back(variable_argument(host::GuardedVariable::string(japanese_text(), 71, host::Runtime::hsp3),
                                             "HSP 3, string of 71 bytes in Shift_JIS"));
        variants.push_back(variable_argument(host::GuardedVariable::string_clone("abc", 10), "HSP 3, clone of 10 bytes"));
        break;
    case ParamKind::buffer:
        // The size is the same for all of these; only the contents differ.
        variants.push_back(buffer_argument("", 1024, "empty, of 1024 bytes"));
        variants.push_back(buffer_argument(long_text, 1024, "of 1024 bytes holding 300"));
        variants.push_back(buffer_argument(japanese_text(), 1024, "of 1024 bytes in Shift_JIS"));
        break;
    case ParamKind::window:
        for (const auto& choice : bed.records()) variants.push_back({choice.record, choice.name, nullptr, {}});
        break;
    case ParamKind::unused:
        break;
    }
    return variants;
}

// What can be seen of the script's windows and memory.
struct WindowFacts {
    // The handle is part of the comparison, so a window that was destroyed and made again counts
    // as a change even if it looks the same.
    HWND window;
    LONG style, ex_style;
    RECT rect;
    std::string text;
    std::vector<BYTE> region;
    HMENU menu;
    // RECT has no comparison of its own, hence EqualRect. A field added to this struct has to be
    // added here too, or a change in it goes unnoticed.
    bool operator==(const WindowFacts& other) const {
        return window == other.window && style == other.style && ex_style == other.ex_style &&
               EqualRect(&rect, &other.rect) && text == other.text && region == other.region && menu == other.menu;
    }
};

// Reads everything through calls that leave the window as it is, because it runs just before the
// command as well as after a rejection.
WindowFacts facts_of(HWND window) {
    WindowFacts facts{window, GetWindowLongA(window, GWL_STYLE), GetWindowLongA(window, GWL_EXSTYLE), {}, {}, {}, nullptr};
    GetWindowRect(window, &facts.rect);
    char text[256] = "";
    // The timeout keeps a window that no longer answers from stalling the sweep; its text is then
    // left empty. For a control such as an input box this message gives the contents, so typed
    // text is compared as well, up to 255 bytes.
    if (SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 200,
                            nullptr)) {
        facts.text = text;
    }
    // GetWindowRgn copies into a region that must already exist, so an empty one is made for it. A
    // window without a region gives ERROR and leaves the list of bytes empty. The region is
    // deleted each time, since snapshots are taken for every window on every call.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(window, region) != ERROR) {
        // Called without a buffer, GetRegionData gives the number of bytes needed; the second call
        // fills them.
        facts.region.resize(GetRegionData(region, 0, nullptr));
        if (!facts.region.empty()) GetRegionData(region, facts.region.size(), reinterpret_cast<RGNDATA*>(facts.region.data()));
    }
    DeleteObject(region);
    // For a child window GetMenu has no defined result, so only the others are asked for a menu.
    if ((facts.style & WS_CHILD) == 0) {
        facts.menu = GetMenu(window);
        // The bar's items as the window shows them: titles and states.
        for (int item = 0; facts.menu != nullptr && item < GetMenuItemCount(facts.menu); ++item) {
            char title[64] = "";
            GetMenuStringA(facts.menu, item, title, sizeof title, MF_BYPOSITION);
            // For an item that opens a submenu, GetMenuState puts the number of its items in the
            // high byte, so a line added to that submenu shows here too. Titles are compared up to
            // 63 bytes.
            facts.text += std::string("|") + title + ":" + std::to_string(GetMenuState(facts.menu, item, MF_BYPOSITION));
        }
    }
    return facts;
}

// Two snapshots are comparable only if they were taken with the same arguments, because memory is
// listed in the order of the arguments.
struct Snapshot {
    std::vector<WindowFacts> windows;
    std::vector<std::vector<unsigned char>> memory;
    std::vector<unsigned char> main_bits;
    std::int32_t command_latch, tray_latch;
    bool operator==(const Snapshot& other) const {
        return windows == other.windows && memory == other.memory && main_bits == other.main_bits &&
               command_latch == other.command_latch && tray_latch == other.tray_latch;
    }
};

// Returning TRUE asks for the next window; FALSE would end the enumeration early. The list travels
// through the LPARAM.
BOOL CALLBACK collect_window(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// Covers each top-level window of this thread and all their children, not just the Bed's, so a
// window that a rejected call created and left behind makes the lists differ.
Snapshot snapshot(Bed& bed, const std::vector<Argument>& arguments) {
    Snapshot shot{};
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), collect_window, reinterpret_cast<LPARAM>(&windows));
    // The count is taken before children are appended to the same list. EnumChildWindows goes down
    // through nested children by itself, so visiting the appended ones as well would list
    // grandchildren twice.
    const std::size_t top_level = windows.size();
    for (std::size_t i = 0; i < top_level; ++i) EnumChildWindows(windows[i], collect_window, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) shot.windows.push_back(facts_of(window));
    for (const Argument& argument : arguments) {
        for (const auto& [start, size] : argument.memory) shot.memory.emplace_back(start, start + size);
    }
    // GDI may hold drawing back in a batch. The pixels are read straight from memory below, so
    // pending drawing has to reach the bitmap first.
    GdiFlush();
    const auto& fields = bed.main().fields();
    // Three bytes a pixel, with the row length that row_stride gives, times the height. Only the
    // main window's bitmap is compared.
    const auto bytes = static_cast<std::size_t>(host::row_stride(fields.bitmap_width, 3)) * fields.bitmap_height;
    shot.main_bits.assign(bed.main().bits(), bed.main().bits() + bytes);
    // The latches are read by calling the plugin's own commands. These calls lie outside
    // begin_call and end_call, and the figures do not count them.
    shot.command_latch = host::call("toolcmd");
    shot.tray_latch = host::call("taskcmd");
    return shot;
}

// Commands whose -1 is an outcome after acting, not a rejection: gfpaint's border fill that fails
// by GDI's rules once the surface fill has run, and delfolder, which answers -1 whatever happens;
// getsysfol writes an empty string where the folder has no path before it answers -1; fontdlg
// and selfoldlg answer -1 for a dialog the user cancelled.
const std::set<std::string_view> minus_one_after_acting = {"gfpaint", "delfolder", "getsysfol", "fontdlg",
                                                           "selfoldlg"};

// Decides from the kind of result whether a call was turned down. Only then are the snapshots
// compared; for other calls the sweep asks no more than that they return without a fault. A result
// of 3 is a rejection for an error command but an ordinary answer for a status or handle command.
bool is_rejection(const CommandInfo& info, std::int32_t result) {
    if (minus_one_after_acting.count(info.name) == 1) return false;
    switch (info.result) {
    case ResultKind::status:
    case ResultKind::handle:
        return result == -1;
    case ResultKind::error:
        return result == -1 || result == 3;
    case ResultKind::value:
        return false;  // -1 may be the genuine value 1
    }
    return false;
}

// Totals for one family, printed at the end of its sweep.
struct Figures {
    int commands = 0;
    int calls = 0;
    int rejected = 0;
    // One rejected call can add two here: one for a change in what the snapshot holds and one for
    // reaching outside the process.
    int changed_by_rejection = 0;
    int measured_variables = 0;
};

// All four bytes are the same, so written_extent can look at single bytes without regard to byte
// order or alignment.
constexpr std::int32_t pattern = static_cast<std::int32_t>(0xA5A5A5A5);

// How far into its memory a call wrote: the last byte that no longer holds the pattern.
std::size_t written_extent(const Argument& argument) {
    // Reads the first memory range, so the argument must have one; the variable passed here does.
    const auto& [start, size] = argument.memory.front();
    // Searches from the end, so gaps the command left between its writes count as written. An
    // integer 5 stored in the first element leaves 05 00 00 00 and gives 4. A last byte that
    // happens to be written as 0xA5 looks untouched and shortens the result.
    for (std::size_t end = size; end > 0; --end) {
        if (start[end - 1] != 0xA5) return end;
    }
    return 0;
}

// Calls that reach beyond the test, as the sandbox answered them (pauses and look-ups aside).
int outside_calls(const reliability::Sandbox& sandbox) {
    // The total runs for the sandbox's whole life, so a single call is judged by the difference
    // between two readings. The name Sleep is the one left out.
    int count = 0;
    for (const auto& [name, calls] : sandbox.intercepted_calls()) {
        if (name != "Sleep") count += calls;
    }
    return count;
}

class Sweep {
public:
    // Holds references to the figures and the sandbox, so both have to outlive this object.
    Sweep(Figures& figures, const reliability::Sandbox& sandbox)
        : figures_(figures), sandbox_(sandbox), bed_(std::make_unique<Bed>()) {}

    // Calls the command once with sane values, then once for each variant of each parameter with
    // the other three kept sane. Two hostile values are not combined, so a failure points at one
    // parameter.
    void command(const CommandInfo& info) {
        ++figures_.commands;
        std::vector<Argument> sane;
        for (int i = 0; i < 4; ++i) sane.push_back(sane_argument(info.params[i], i, info, *bed_));
        call(info, sane, "sane");
        for (int i = 0; i < 4; ++i) {
            std::vector<Argument> variants = hostile_arguments(info.params[i], *bed_);
            // The fixed variants may all be far from the size a command really writes, so a
            // variable parameter also gets sizes measured by running the command.
            if (info.params[i] == ParamKind::variable) {
                for (Argument& variant : variables_of_the_size_it_writes(info, sane, i)) variants.push_back(std::move(variant));
            }
            for (Argument& variant : variants) {
                // The copy shares the memory behind the sane values. What an earlier call wrote
                // into a sane variable or buffer is still there for the next one.
                std::vector<Argument> arguments = sane;
                arguments[i] = std::move(variant);
                call(info, arguments, "p" + std::to_string(i + 1));
            }
        }
    }

private:
    // A variable exactly as large as what the call writes into a large one, and one element
    // smaller: the command must keep within either.
    std::vector<Argument> variables_of_the_size_it_writes(const CommandInfo& info, const std::vector<Argument>& sane,
                                                          int index) {
        // Passes a variable of 256 patterned integers, sees how far the command wrote and sizes
        // two more from that. For 10 bytes written, (10 + 3) / 4 gives 3 elements, so the variants
        // hold 3 and 2 integers: 12 and 8 bytes.
        std::vector<Argument> arguments = sane;
        arguments[index] = variable_argument(host::GuardedVariable::integers(256, pattern), "of 256 patterned integers");
        call(info, arguments, "p" + std::to_string(index + 1) + " to measure what it writes");
        const std::size_t extent = written_extent(arguments[index]);
        std::vector<Argument> variants;
        // Nothing written, perhaps because the parameter is only read or the call was rejected,
        // gives no size to work from.
        if (extent == 0) return variants;
        const int units = static_cast<int>((extent + 3) / 4);
        ++figures_.measured_variables;
        // The description is a temporary string. That is enough, because variable_argument copies
        // it before the expression ends.
        variants.push_back(variable_argument(host::GuardedVariable::integers(units, pattern),
                                             ("exactly as large as the " + std::to_string(extent) + " bytes it writes").c_str()));
        // With one element the smaller variable would have none, and hostile_arguments already has
        // a variable of capacity 0.
        if (units > 1) {
            variants.push_back(variable_argument(host::GuardedVariable::integers(units - 1, pattern),
                                                 "one element smaller than what it writes"));
        }
        return variants;
    }

private:
    // Every call of the sweep goes through here: settle the windows, take the state, call, settle
    // again, and compare if the command reported a rejection.
    void call(const CommandInfo& info, const std::vector<Argument>& arguments, const std::string& varied) {
        std::ostringstream description;
        description << info.name << "(";
        for (std::size_t i = 0; i < arguments.size(); ++i) description << (i ? ", " : "") << arguments[i].description;
        description << ") varying " << varied;
        SCOPED_TRACE(description.str());

        // Messages still waiting from the previous call are handled before the first snapshot.
        // Otherwise their effects would show up after this call and be blamed on it.
        host::pump_messages();
        // Has to come before the snapshot and the call, so that the command sees records that
        // match the windows as they are now.
        bed_->refresh();
        const Snapshot before = snapshot(*bed_, arguments);
        const int outside_before = outside_calls(sandbox_);
        // The description is handed over before the call, because after a crash or a hang nothing
        // could be added any more. Only the plugin call lies between begin and end.
        reliability::Sandbox::begin_call(description.str());
        const std::int32_t result = host::call(info.name, arguments[0].value, arguments[1].value, arguments[2].value,
                                               arguments[3].value);
        reliability::Sandbox::end_call();
        ++figures_.calls;
        // A command may post a message rather than act at once, so the queue is emptied before the
        // second snapshot is taken.
        host::pump_messages();

        if (is_rejection(info, result)) {
            ++figures_.rejected;
            const Snapshot after = snapshot(*bed_, arguments);
            if (!(after == before)) {
                ++figures_.changed_by_rejection;
                ADD_FAILURE() << "rejected with " << result << ", yet the windows, the memory it was given, the "
                              << "bitmap or the latches changed";
            }
            // Launches, settings and keys leave no trace in the snapshot, so the sandbox's count
            // of answered calls is compared as well.
            if (outside_calls(sandbox_) != outside_before) {
                ++figures_.changed_by_rejection;
                ADD_FAILURE() << "rejected with " << result << ", yet it reached beyond the process (a launch, a "
                              << "setting, a key, a dialog)";
            }
        }
        if (!bed_->alive()) bed_ = std::make_unique<Bed>();
    }

    Figures& figures_;
    const reliability::Sandbox& sandbox_;
    std::unique_ptr<Bed> bed_;
};

// Gives null for a name the table does not have; sweep_family then passes over it.
const CommandInfo* find_command(std::string_view name) {
    for (const CommandInfo& info : ciswwra::command_infos) {
        if (info.name == name) return &info;
    }
    return nullptr;
}

void sweep_family(std::string_view family) {
    // Declared ahead of the sweep, and the sweep has a scope of its own, so the windows it made
    // are closed while the sandbox is still in place.
    reliability::Sandbox sandbox;
    Figures figures;
    {
        Sweep sweep(figures, sandbox);
        // at() throws for a family the map does not have, so a misspelt name in a TEST below fails
        // instead of sweeping nothing.
        for (std::string_view name : families.at(family)) {
            if (const CommandInfo* info = find_command(name)) sweep.command(*info);
        }
    }
    int intercepted = 0;
    // Unlike outside_calls, this total includes Sleep.
    for (const auto& [name, count] : sandbox.intercepted_calls()) intercepted += count;
    std::printf("sweep %s: %d commands, %d calls, %d rejected, %d of them changed something; %d variables sized "
                "to what the command writes; %d calls answered by the sandbox\n",
                std::string(family).c_str(), figures.commands, figures.calls, figures.rejected,
                figures.changed_by_rejection, figures.measured_variables, intercepted);
    // Each such change was already reported with its call; this sums up the family once more.
    EXPECT_EQ(0, figures.changed_by_rejection);
}

// Imports that reach no further than the test's own windows, memory and files: the sweep lets
// them through. Everything else the plugin imports must be answered by the sandbox.
const std::set<std::string> imports_safe_in_the_sweep = {
    // window, menu and message calls on the script's windows
    "AppendMenuA", "CallWindowProcA", "CheckMenuItem", "CreateMenu", "CreatePopupMenu", "CreateWindowExA",
    "DefWindowProcA", "DestroyMenu", "DestroyWindow", "DrawMenuBar", "EnableMenuItem", "GetClientRect",
    "GetCursorPos", "GetMenu", "GetMenuItemCount", "GetPropA", "GetSubMenu", "GetWindowLongA", "InvalidateRect",
    "PostMessageA", "PostQuitMessage", "RemoveMenu", "RemovePropA", "SendMessageA", "SetActiveWindow",
    "SetForegroundWindow", "SetMenu", "SetMenuItemBitmaps", "SetMenuItemInfoA", "SetPropA", "SetWindowLongA",
    "ShowWindow", "TrackPopupMenu", "LoadImageA",
    // common controls
    "CreateUpDownControl", "InitCommonControls",
    // drawing into the script's bitmaps
    "CreateHatchBrush", "CreatePen", "CreateSolidBrush", "DeleteObject", "Ellipse", "ExtFloodFill", "GdiFlush",
    "GetPixel", "GetStockObject", "LineTo", "MoveToEx", "Rectangle", "RoundRect", "SelectObject",
    // the process itself and the language runtime
    "DeleteCriticalSection", "EnterCriticalSection", "FreeLibrary", "GetLastError", "GetLocalTime",
    "GetModuleHandleA", "InitializeCriticalSection", "IsDBCSLeadByte", "LeaveCriticalSection", "LoadLibraryA",
    "TlsGetValue", "VirtualProtect", "VirtualQuery", "_amsg_exit", "_initterm", "_iob", "_lock", "_unlock", "abort",
    "calloc", "free", "fwrite", "memmove", "realloc", "strlen", "strncmp", "vfprintf",
    // the taskbar's state, read only
    "SHAppBarMessage",
    // controls and windows of the test
    "EnableWindow", "FindWindowExA", "GetActiveWindow", "GetDesktopWindow", "GetFocus", "GetForegroundWindow",
    "GetMenuItemInfoA", "GetWindowRect", "IsWindow", "MoveWindow", "ReleaseCapture", "SetCursorPos", "SetFocus",
    "SetWindowRgn", "SetWindowTextA", "ShowScrollBar", "WindowFromPoint", "GetSysColor", "GetSystemMetrics",
    // drawing, icons and the clipboard of the test's own display
    "BitBlt", "StretchBlt", "CreateBrushIndirect", "CreateCompatibleBitmap", "CreateCompatibleDC", "CreateRectRgn",
    "CreateRoundRectRgn", "DeleteDC", "DestroyIcon", "DrawIconEx", "ExtractIconA", "GetCurrentObject", "GetObjectA",
    "GetWindowDC", "ReleaseDC", "SetBkColor", "SetTextColor", "CloseClipboard", "EmptyClipboard",
    "GetClipboardData", "IsClipboardFormatAvailable", "OpenClipboard", "SetClipboardData",
    // the system's state, read only, and memory and text of the process
    "GetDiskFreeSpaceA", "GetDriveTypeA", "GetFullPathNameA", "GetShortPathNameA", "GetSystemDirectoryA",
    "GetSystemInfo", "GetTempPathA", "GetTickCount", "GetVersionExA", "GlobalMemoryStatus", "SHGetMalloc",
    "SHGetPathFromIDListA", "SHGetSpecialFolderLocation", "GetProcessHeap", "HeapAlloc", "HeapFree", "lstrcpyA",
    "lstrcpynA", "memcpy", "strcpy",
    // a named mutex lives as long as the process
    "CreateMutexA",
    // windows, menus, cursors, drops and regions of the test
    "CloseWindow", "DeleteMenu", "FlashWindow", "GetClassNameA", "GetSystemMenu", "GetWindowTextA", "IsIconic",
    "IsZoomed", "OpenIcon", "SetClassLongA", "SetCursor", "LoadCursorA", "LoadCursorFromFileA", "DestroyCursor",
    "DrawIcon", "GetKeyState", "DragAcceptFiles", "DragFinish", "DragQueryFileA", "DragQueryPoint", "CombineRgn",
    "CreateEllipticRgn", "ExtCreateRegion", "GetDIBits", "GetWindowsDirectoryA", "lstrcatA", "lstrlenA",
    // the state of the test's own device contexts, read only
    "GetDIBColorTable", "GetGraphicsMode", "GetMapMode", "GetViewportOrgEx", "GetWindowOrgEx",
};

}  // namespace

// Starts from the table, so a command added there fails this test until some family lists it.
TEST(HostileSweep, EveryCommandOfTheTableBelongsToASweptFamily) {
    std::set<std::string_view> swept;
    for (const auto& [family, names] : families) swept.insert(names.begin(), names.end());
    for (const CommandInfo& info : ciswwra::command_infos) {
        EXPECT_EQ(1u, swept.count(info.name)) << info.name << " is in the command table but in no family of the sweep";
    }
}

// A new import in the plugin fails here until its name is put in the list above or the sandbox
// answers it. Listing it above means the sweep really runs it, with hostile values.
TEST(HostileSweep, EveryImportIsLetThroughKnowinglyOrAnsweredByTheSandbox) {
    const std::vector<std::string> imports = reliability::plugin_imports();
    ASSERT_FALSE(imports.empty());
    for (const std::string& function : imports) {
        EXPECT_TRUE(imports_safe_in_the_sweep.count(function) == 1 ||
                    reliability::Sandbox::intercepted_functions().count(function) == 1)
            << "the plugin imports " << function
            << ": decide whether the sweep may let it through or must answer it in the sandbox";
    }
}

// One test for each family, so a run can be limited to one by its name. Nothing loops over the map
// of families: a new key there is swept only once it has its own line here.
TEST(HostileSweep, Frame) { sweep_family("Frame"); }
TEST(HostileSweep, StatusBar) { sweep_family("StatusBar"); }
TEST(HostileSweep, Toolbar) { sweep_family("Toolbar"); }
TEST(HostileSweep, Trackbar) { sweep_family("Trackbar"); }
TEST(HostileSweep, ProgressSpin) { sweep_family("ProgressSpin"); }
TEST(HostileSweep, Menus) { sweep_family("Menus"); }
TEST(HostileSweep, Tray) { sweep_family("Tray"); }
TEST(HostileSweep, ObjectCommands) { sweep_family("ObjectCommands"); }
TEST(HostileSweep, ObjectColours) { sweep_family("ObjectColours"); }
TEST(HostileSweep, WindowCommands) { sweep_family("WindowCommands"); }
TEST(HostileSweep, WindowShapes) { sweep_family("WindowShapes"); }
TEST(HostileSweep, KeyboardMouse) { sweep_family("KeyboardMouse"); }
TEST(HostileSweep, DragDrop) { sweep_family("DragDrop"); }
TEST(HostileSweep, Cursors) { sweep_family("Cursors"); }
TEST(HostileSweep, Figures) { sweep_family("Figures"); }
TEST(HostileSweep, ColourKey) { sweep_family("ColourKey"); }
TEST(HostileSweep, IconsClipboard) { sweep_family("IconsClipboard"); }
TEST(HostileSweep, Dialogs) { sweep_family("Dialogs"); }
TEST(HostileSweep, DateTime) { sweep_family("DateTime"); }
TEST(HostileSweep, ProcessorMemory) { sweep_family("ProcessorMemory"); }
TEST(HostileSweep, DrivesPaths) { sweep_family("DrivesPaths"); }
TEST(HostileSweep, SystemTasks) { sweep_family("SystemTasks"); }
TEST(HostileSweep, Programs) { sweep_family("Programs"); }
TEST(HostileSweep, NetworkDrives) { sweep_family("NetworkDrives"); }
TEST(HostileSweep, Archive) { sweep_family("Archive"); }
TEST(HostileSweep, Text) { sweep_family("Text"); }
