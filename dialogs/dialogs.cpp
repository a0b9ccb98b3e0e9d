// The system's standard dialogs on behalf of a script: the font dialog with the font it chose
// kept for fontinfo, the folder browser, a file's properties sheet, a message box and help.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

#include "frame/hspdllh4.h"
#include "frame/script_text.h"

using namespace ciswwra;

namespace {

// The font chosen by the last font dialog that ended with OK; zeros and no name before that.
struct ChosenFont {
    char face_name[LF_FACESIZE];  // at most 31 bytes and the NUL
    std::int32_t style_code;
    std::int32_t point_size;
    std::int32_t pixel_size;
    COLORREF colour;
};
ChosenFont chosen_font;

// The help file that helpword opens, as helpset named it: a path, so at most MAX_PATH bytes with
// its NUL.
char help_file_name[MAX_PATH];

// The structures as the first systems know them; a larger one would be refused there.
static_assert(sizeof(CHOOSEFONTA) == 60);
static_assert(sizeof(SHELLEXECUTEINFOA) == 60);
static_assert(sizeof(BROWSEINFOA) == 32);

constexpr DWORD screen_font_flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_NOSIZESEL;
constexpr DWORD printer_font_flags = screen_font_flags | CF_PRINTERFONTS;
static_assert(screen_font_flags == 0x200141 && printer_font_flags == 0x200143);

constexpr const char starting_face[] = "ＭＳ ゴシック";

constexpr std::int32_t regular_style = 0;
constexpr std::int32_t bold_style = 1;
constexpr std::int32_t italic_style = 2;
constexpr std::int32_t bold_italic_style = 3;

// Pixel heights of the sizes the font dialog lists, point size x 4 / 3 rounded; any other size
// is taken as its own pixel height.
std::int32_t pixel_size_of(std::int32_t points) {
    constexpr struct {
        std::int32_t points;
        std::int32_t pixels;
    } listed[] = {
        {8, 11},  {9, 12},  {10, 13}, {11, 15}, {12, 16}, {14, 19}, {16, 21}, {18, 24},
        {20, 27}, {22, 29}, {24, 32}, {26, 35}, {28, 37}, {36, 48}, {48, 64}, {72, 96},
    };
    for (const auto& size : listed) {
        if (size.points == points) return size.pixels;
    }
    return points;
}

// Only the plain normal and bold weights count; light, heavy and other italic bytes are regular.
std::int32_t style_code_of(LONG weight, BYTE italic) {
    if (italic == 0 && weight == FW_NORMAL) return regular_style;
    if (italic == 0 && weight == FW_BOLD) return bold_style;
    if (italic == 1 && weight == FW_NORMAL) return italic_style;
    if (italic == 1 && weight == FW_BOLD) return bold_italic_style;
    return regular_style;
}

constexpr Param help_on_help_request = 1;

}  // namespace

// p1 owner window, p2 printer device context (0 or negative: screen fonts only).
Result __stdcall fontdlg(Param p1, Param p2, Param, Param) {
    const HostWindow window(p1);
    LOGFONTA font{};
    std::memcpy(font.lfFaceName, starting_face, sizeof starting_face);
    font.lfWeight = FW_NORMAL;

    CHOOSEFONTA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = window.window();
    choice.hDC = p2 >= 0 ? handle_from<HDC>(p2) : nullptr;
    choice.lpLogFont = &font;
    choice.Flags = p2 > 0 ? printer_font_flags : screen_font_flags;
    choice.nFontType = SCREEN_FONTTYPE;
    if (!ChooseFontA(&choice)) return rejected;

    // The name field may be full to its last byte; the name kept is cut to whole characters.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, font.lfFaceName, LF_FACESIZE);
    copy_text_within(chosen_font.face_name, sizeof chosen_font.face_name, face);
    chosen_font.point_size = choice.iPointSize / 10;
    chosen_font.pixel_size = pixel_size_of(chosen_font.point_size);
    chosen_font.colour = choice.rgbColors;
    chosen_font.style_code = style_code_of(font.lfWeight, font.lfItalic);
    return succeeded;
}

// p1 integer array of six elements: pixel size, style code, point size, red, green, blue (only as
// many as it holds); p4 a buffer of 32 bytes for the face name.
Result __stdcall fontinfo(Param p1, Param, Param, Param p4) {
    HostVariable numbers(p1);
    const COLORREF colour = chosen_font.colour;
    store_ints(numbers, {chosen_font.pixel_size, chosen_font.style_code, chosen_font.point_size, GetRValue(colour),
                         GetGValue(colour), GetBValue(colour)});
    std::strcpy(address_in<char>(p4), chosen_font.face_name);
    return succeeded;
}

// p1 owner window, p2 title above the folder tree, p3 browse flags (negative: none), p4 a buffer
// of 260 bytes for the chosen folder's path, untouched when the browser is cancelled.
Result __stdcall selfoldlg(Param p1, Param p2, Param p3, Param p4) {
    const HostWindow window(p1);
    IMalloc* shell_allocator = nullptr;
    if (FAILED(SHGetMalloc(&shell_allocator))) shell_allocator = nullptr;

    // The shell's display name goes into a buffer of the plugin's: a cancelled browser may leave
    // it filled with stray bytes (Wine does), and the script's buffer then stays as it was.
    char display_name[MAX_PATH] = {};
    BROWSEINFOA browse{};
    browse.hwndOwner = window.window();
    browse.pszDisplayName = display_name;
    browse.lpszTitle = address_in<const char>(p2);
    browse.ulFlags = p3 >= 0 ? static_cast<UINT>(p3) : 0;
    LPITEMIDLIST folder = SHBrowseForFolderA(&browse);
    if (folder != nullptr) {
        SHGetPathFromIDListA(folder, address_in<char>(p4));
        if (shell_allocator != nullptr) shell_allocator->Free(folder);
    }
    if (shell_allocator != nullptr) shell_allocator->Release();
    return folder != nullptr ? succeeded : rejected;
}

// p1 owner window, p2 file or folder name. The properties sheet stays open after the command.
Result __stdcall fprodlg(Param p1, Param p2, Param, Param) {
    const HostWindow window(p1);
    if (p2 == 0) return rejected;
    SHELLEXECUTEINFOA request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_INVOKEIDLIST;
    request.hwnd = window.window();
    request.lpVerb = "properties";
    request.lpFile = address_in<const char>(p2);
    ShellExecuteExA(&request);
    return succeeded;
}

// p1 caption, p2 message, p3 message-box style (negative: an information box with OK, brought to
// the front). Hands back the button pressed; OK is 1, a value and not a rejection.
Result __stdcall exabout(Param p1, Param p2, Param p3, Param) {
    const UINT style = p3 >= 0 ? static_cast<UINT>(p3) : MB_SETFOREGROUND | MB_ICONINFORMATION | MB_OK;
    const int button =
        MessageBoxExA(GetActiveWindow(), address_in<const char>(p2), address_in<const char>(p1), style, 0);
    return hand_back(button);
}

// p1 help file name, kept for helpword; nothing is opened or checked.
Result __stdcall helpset(Param p1, Param, Param, Param) {
    copy_text_within(help_file_name, sizeof help_file_name, address_in<const char>(p1));
    return succeeded;
}

// p1 owner window, p2 keyword, p3 request: 1 help on using help, anything else the keyword's topic
// in the help file of helpset.
Result __stdcall helpword(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    if (p3 == help_on_help_request) {
        WinHelpA(window.window(), nullptr, HELP_HELPONHELP, 0);
    } else {
        WinHelpA(window.window(), help_file_name, HELP_KEY, static_cast<ULONG_PTR>(static_cast<std::uint32_t>(p2)));
    }
    return succeeded;
}
