// Toolbar along the top edge of a script window, with the system's own button images, and
// tooltips for its buttons and for any control. Each window ID has one current toolbar, the one
// created last on a window of that ID; all toolbar commands but toolclr act on it.
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <optional>

#include "frame/hspdllh4.h"
#include "frame/object_table.h"
#include "frame/plugin_instance.h"
#include "frame/window_subclass.h"

using namespace ciswwra;

namespace {

constexpr int toolbar_slot_count = 32;
constexpr DWORD toolbar_style = WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS | TBSTYLE_WRAPABLE | CCS_TOP;
constexpr Param flat_toolbar = TBSTYLE_FLAT;
constexpr Param separator_image = 2048;
constexpr WPARAM system_image_count = 16;

// The control reads the button record in the layout of the system's first toolbar version.
static_assert(sizeof(TBBUTTON) == 20);

// The toolbars by window ID. Entries are overwritten by toolset and never cleared.
std::array<HWND, toolbar_slot_count> toolbar_table{};

// The toolbar of the window's ID; nothing for an ID that has no entry.
std::optional<HWND> resolve_toolbar(const HostWindow& window) {
    const int id = window.id();
    if (id < 0 || id >= toolbar_slot_count) return std::nullopt;
    return toolbar_table[id];
}

// The system image sets a script may choose; any other choice gives the small standard images.
UINT_PTR system_image_set(Param choice) {
    switch (choice) {
    case IDB_STD_LARGE_COLOR:
    case IDB_VIEW_SMALL_COLOR:
    case IDB_VIEW_LARGE_COLOR:
    case IDB_HIST_SMALL_COLOR:
    case IDB_HIST_LARGE_COLOR:
        return static_cast<UINT_PTR>(choice);
    default:
        return IDB_STD_SMALL_COLOR;
    }
}

TBBUTTON button_record(Param image, Param command) {
    TBBUTTON button{};
    button.idCommand = command;
    if (image == separator_image) {
        button.fsStyle = TBSTYLE_SEP;
    } else {
        button.iBitmap = image;
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = TBSTYLE_BUTTON;
    }
    return button;
}

// A tool record in the layout of the first tooltip version, which every system version reads.
TOOLINFOA tool_record(UINT flags, HWND window, UINT_PTR tool, HINSTANCE instance, Param text) {
    TOOLINFOA tool_info{};
    tool_info.cbSize = TTTOOLINFOA_V1_SIZE;
    tool_info.uFlags = flags;
    tool_info.hwnd = window;
    tool_info.uId = tool;
    tool_info.hinst = instance;
    tool_info.lpszText = address_in<char>(text);
    return tool_info;
}

}  // namespace

// p1 window, p2 2048 for a flat toolbar, p3 system image set.
Result __stdcall toolset(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    if (!InstallSubclass(window.window(), window.id())) return rejected;

    InitCommonControls();
    const DWORD style = toolbar_style | (p2 == flat_toolbar ? TBSTYLE_FLAT : 0);
    HWND toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", style, 0, 0, 0, 0, window.window(), nullptr,
                                   window.instance(), nullptr);
    if (toolbar == nullptr) return rejected;

    SendMessageA(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBADDBITMAP images{HINST_COMMCTRL, system_image_set(p3)};
    SendMessageA(toolbar, TB_ADDBITMAP, system_image_count, reinterpret_cast<LPARAM>(&images));
    toolbar_table[window.id()] = toolbar;
    return succeeded;
}

// p1 window, p3 image index or 2048 for a separator, p4 command identifier. Appends at the end.
Result __stdcall tooladd(Param p1, Param, Param p3, Param p4) {
    const auto toolbar = resolve_toolbar(HostWindow(p1));
    if (!toolbar) return rejected;

    const TBBUTTON button = button_record(p3, p4);
    const LRESULT count = SendMessageA(*toolbar, TB_BUTTONCOUNT, 0, 0);
    SendMessageA(*toolbar, TB_INSERTBUTTONA, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&button));
    SendMessageA(*toolbar, TB_AUTOSIZE, 0, 0);
    return succeeded;
}

// p1 window, p2 zero-based position of the button.
Result __stdcall tooldel(Param p1, Param p2, Param, Param) {
    const auto toolbar = resolve_toolbar(HostWindow(p1));
    if (!toolbar) return rejected;

    SendMessageA(*toolbar, TB_DELETEBUTTON, static_cast<WPARAM>(p2), 0);
    return succeeded;
}

// p1 window, p2 command identifier, p3 operation: -1 count, -2 hide and -3 show the toolbar;
// 1 disable, 2 check, 3 press, 4 hide, 5 show the button; anything else enables it.
Result __stdcall toolopt(Param p1, Param p2, Param p3, Param) {
    const auto toolbar = resolve_toolbar(HostWindow(p1));
    if (!toolbar) return rejected;

    const auto command = static_cast<WPARAM>(p2);
    switch (p3) {
    case -1: return hand_back(static_cast<std::int32_t>(SendMessageA(*toolbar, TB_BUTTONCOUNT, 0, 0)));
    case -2: ShowWindow(*toolbar, SW_HIDE); break;
    case -3: ShowWindow(*toolbar, SW_SHOW); break;
    case 1: SendMessageA(*toolbar, TB_ENABLEBUTTON, command, FALSE); break;
    case 2: SendMessageA(*toolbar, TB_CHECKBUTTON, command, TRUE); break;
    case 3: SendMessageA(*toolbar, TB_PRESSBUTTON, command, TRUE); break;
    case 4: SendMessageA(*toolbar, TB_HIDEBUTTON, command, TRUE); break;
    case 5: SendMessageA(*toolbar, TB_HIDEBUTTON, command, FALSE); break;
    default: SendMessageA(*toolbar, TB_ENABLEBUTTON, command, TRUE); break;
    }
    return succeeded;
}

// Destroys the toolbars of windows 0, 1, 2 ... up to the first window ID that never had one.
Result __stdcall toolclr(Param, Param, Param, Param) {
    for (HWND toolbar : toolbar_table) {
        if (toolbar == nullptr) break;
        DestroyWindow(toolbar);
    }
    return succeeded;
}

// p1 window, p2 tip text, p3 command identifier of the button it belongs to.
Result __stdcall tooltip(Param p1, Param p2, Param p3, Param) {
    const auto toolbar = resolve_toolbar(HostWindow(p1));
    if (!toolbar) return rejected;
    HWND tips = reinterpret_cast<HWND>(SendMessageA(*toolbar, TB_GETTOOLTIPS, 0, 0));
    if (tips == nullptr) return rejected;

    TOOLINFOA tool = tool_record(TTF_SUBCLASS, *toolbar, static_cast<UINT_PTR>(p3), plugin_instance(), p2);
    if (!SendMessageA(*toolbar, TB_GETRECT, static_cast<WPARAM>(p3), reinterpret_cast<LPARAM>(&tool.rect))) {
        return rejected;
    }
    // The tooltip window keeps its own copy of the text.
    SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    return succeeded;
}

// p1 window, p2 tip text, p3 object number 0..127. Each call makes a new tooltip window, owned by
// the script window, that shows the tip whenever the mouse rests on the control.
Result __stdcall objtips(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    const auto control = resolve_object(window, p3);
    if (!control) return rejected;

    HWND tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, window.window(), nullptr, window.instance(), nullptr);
    TOOLINFOA tool = tool_record(TTF_IDISHWND | TTF_SUBCLASS, window.window(), reinterpret_cast<UINT_PTR>(*control),
                                 GetModuleHandleA(nullptr), p2);
    SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    // A toolbar takes the new window as its own tooltip window.
    SendMessageA(*control, TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips), 0);
    return succeeded;
}
