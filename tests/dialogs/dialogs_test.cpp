// Dialog and help commands. The font dialog, the folder browser and message boxes are the real
// ones, answered from inside their modal loops; the exact structures the plugin hands to the
// system are read through its intercepted calls, which answer as the dialogs would. The shell's
// properties sheet and the help program are never started: those calls are only recorded. Runs
// on code page 932, where face names, captions and messages are Shift_JIS.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/guarded_text.h"
#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "tests/both_runtimes.h"

namespace {

using host::address_param;
using host::call;

// What fontinfo hands back: six numbers and the face name.
struct FontInfo {
    // Holds, in this order, the pixel size, the style code, the point size and then red, green and
    // blue. MS Gothic at 10.5 points in bold red gives {13, 1, 10, 255, 0, 0}.
    std::vector<std::int32_t> numbers;
    std::string face;
};

FontInfo font_info() {
    // Both variables start with contents that fontinfo would not give back, so an element or a
    // name it failed to write shows up in the comparison. The checks here are EXPECT, because the
    // ASSERT macros cannot be used in a function that returns a value.
    auto numbers = host::GuardedVariable::integers(6, 0x5A5A5A5A);
    auto face = host::GuardedVariable::string("untouched", 32);  // the 32 bytes end against a guard page
    EXPECT_EQ(0, call("fontinfo", numbers.record(), 0, 0, address_param(face.bytes().data())));
    EXPECT_EQ(host::integer_type, numbers.type()) << "fontinfo types its variable as integer";
    return {std::vector<std::int32_t>(numbers.ints().begin(), numbers.ints().end()), face.text()};
}

const std::string ms_gothic = host::sjis(u8"ＭＳ ゴシック");

// ChooseFontA intercepted: the structure and the starting font as the plugin passed them, and an
// answer filled into them as the dialog would fill them.
struct FontAnswer {
    // The defaults describe an accepted dialog with an empty face, size 0, normal weight, upright
    // and black. The tests name just the members they care about in designated initialisers and
    // rely on these for the rest.
    bool chosen = true;
    std::string face;      // up to 32 bytes; 32 leaves no NUL in the field
    INT point_tenths = 0;  // the dialog's size in tenths of a point
    LONG weight = FW_NORMAL;
    BYTE italic = 0;
    COLORREF colour = 0;
};

// The answer and the records are globals because the replacement has ChooseFontA's fixed signature
// and gets no pointer to the test object. SetUp puts them back, so one test's answer does not
// reach the next.
FontAnswer font_answer;
std::vector<CHOOSEFONTA> font_requests;
std::vector<LOGFONTA> starting_fonts;

BOOL WINAPI answer_choose_font(LPCHOOSEFONTA choice) {
    // Both structures are copied before the answer is written into them. The copied CHOOSEFONTA
    // still points at the plugin's LOGFONTA, which the lines below change, so the starting font
    // needs a copy of its own.
    font_requests.push_back(*choice);
    starting_fonts.push_back(*choice->lpLogFont);
    // A cancelled answer leaves both structures as they came. The face, size and colour in
    // font_answer then never reach the plugin.
    if (!font_answer.chosen) return FALSE;
    LOGFONTA& font = *choice->lpLogFont;
    // The whole field is cleared first, so a face shorter than the starting one leaves no old
    // bytes behind it. The copy is cut at the field's 32 bytes, and a face of exactly 32 fills it
    // without a terminator. lfHeight is not touched: the size travels in iPointSize alone.
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    std::memcpy(font.lfFaceName, font_answer.face.data(), std::min(font_answer.face.size(), sizeof font.lfFaceName));
    font.lfWeight = font_answer.weight;
    font.lfItalic = font_answer.italic;
    choice->iPointSize = font_answer.point_tenths;
    choice->rgbColors = font_answer.colour;
    return TRUE;
}

class FontChoice : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the interception the real dialog would open and wait for a user, so the test
        // stops here if the patch did not take.
        ASSERT_TRUE(choose_font_.active()) << "the plugin imports ChooseFontA";
        font_answer = FontAnswer{};
        font_requests.clear();
        starting_fonts.clear();
    }

    // fontdlg answered with this choice; answers fontinfo's account of it.
    FontInfo choose(const FontAnswer& answer) {
        font_answer = answer;
        // Expects success, so it suits accepted answers. A test of a cancelled dialog sets
        // font_answer and calls fontdlg itself.
        EXPECT_EQ(0, call("fontdlg", window_.record()));
        return font_info();
    }

    // As a member, the patch is in place before SetUp runs and stays for the whole test body.
    host::PluginImportPatch choose_font_{"comdlg32.dll", "ChooseFontA", reinterpret_cast<const void*>(answer_choose_font)};
    host::StandInWindow window_;
};

// Runs first in its process: nothing has been chosen yet.
TEST(FontInfoAtStart, SixZerosAndAnEmptyName) {
    // The chosen font lives in the plugin and outlasts a single test, so this holds only while no
    // earlier test has had a font accepted. Shuffling the test order would break it. The empty
    // face also proves that fontinfo wrote the name, as the buffer started with other text.
    const FontInfo info = font_info();
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 0, 0, 0, 0}), info.numbers);
    EXPECT_EQ("", info.face);
}

TEST_F(FontChoice, TheDialogIsAskedForScreenOrPrinterFontsFromTheStartingFont) {
    const struct {
        host::Param p2;
        HDC dc;
        DWORD flags;
    } cases[] = {
        {-5, nullptr, 0x200141}, {-1, nullptr, 0x200141}, {0, nullptr, 0x200141},
        {0x1234, reinterpret_cast<HDC>(0x1234), 0x200143}, {1, reinterpret_cast<HDC>(1), 0x200143},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p2);
        // SetUp clears the records once per test, not once per case, so they are cleared here for
        // the count of one below to hold.
        font_requests.clear();
        starting_fonts.clear();
        EXPECT_EQ(0, call("fontdlg", window_.record(), c.p2));
        ASSERT_EQ(1u, font_requests.size());
        const CHOOSEFONTA& request = font_requests[0];
        // The structure's size in a 32-bit process, where its handles and pointers take four bytes
        // each.
        EXPECT_EQ(60u, request.lStructSize);
        EXPECT_EQ(window_.hwnd(), request.hwndOwner);
        EXPECT_EQ(c.dc, request.hDC);
        // The two expected values differ in the bit 0x2 alone. It is set for the positive p2
        // values, which are also passed on as the device context; zero and negative ones give a
        // null context.
        EXPECT_EQ(c.flags, request.Flags) << std::hex << request.Flags;
        EXPECT_EQ(0, request.iPointSize);
        EXPECT_EQ(0u, request.rgbColors) << "black";
        EXPECT_EQ(0, request.lCustData);
        EXPECT_EQ(nullptr, request.lpfnHook);
        EXPECT_EQ(nullptr, request.lpTemplateName);
        EXPECT_EQ(nullptr, request.hInstance);
        EXPECT_EQ(nullptr, request.lpszStyle);
        EXPECT_EQ(0x2000, request.nFontType) << "screen font";
        EXPECT_EQ(0, request.nSizeMin);
        EXPECT_EQ(0, request.nSizeMax);

        // The default answer accepts the dialog and empties the face, yet the next case must again
        // start from MS Gothic. So this also shows that the dialog starts from the fixed font and
        // not from the one chosen last.
        LOGFONTA expected{};
        std::memcpy(expected.lfFaceName, ms_gothic.data(), ms_gothic.size());
        expected.lfWeight = 400;
        ASSERT_EQ(1u, starting_fonts.size());
        // Comparing raw memory is sound because LOGFONTA has no padding and the expected one was
        // zeroed. It also covers the bytes after the face name's terminator, which a string
        // comparison would miss.
        EXPECT_EQ(0, std::memcmp(&expected, &starting_fonts[0], sizeof expected))
            << "all zero but the weight 400 and the face name, got face \"" << starting_fonts[0].lfFaceName
            << "\" weight " << starting_fonts[0].lfWeight << " height " << starting_fonts[0].lfHeight;
    }
}

TEST_F(FontChoice, MsGothic10AndAHalfPointBoldRed) {
    // 105 tenths are cut to 10 points, which the size table turns into 13 pixels. Weight 700 with
    // italic left at 0 gives style 1.
    const FontInfo info = choose({.face = ms_gothic, .point_tenths = 105, .weight = 700, .colour = RGB(255, 0, 0)});
    EXPECT_EQ((std::vector<std::int32_t>{13, 1, 10, 255, 0, 0}), info.numbers);
    EXPECT_EQ(ms_gothic, info.face);
}

TEST_F(FontChoice, ColourComesBackAsRedGreenBlue) {
    // RGB packs red into the lowest byte, so this colour is the number 0x563412. Three different
    // components make a swapped order visible, which pure red or a grey could not do in full.
    const FontInfo info = choose({.face = "Courier", .point_tenths = 90, .colour = RGB(0x12, 0x34, 0x56)});
    EXPECT_EQ((std::vector<std::int32_t>{12, 0, 9, 0x12, 0x34, 0x56}), info.numbers);
    EXPECT_EQ("Courier", info.face);
}

TEST_F(FontChoice, PixelSizeOfEachPointSize) {
    // The listed sizes follow points times 96/72, rounded to the nearest pixel: 11 points make
    // 14.67 and so 15, 10 points make 13.33 and so 13. It is a table and not a formula, though: 13
    // points would compute to 17 but come back as 13. The tenths are dropped before the lookup, so
    // 119 becomes 11 points and then 15 pixels, not the 16 of 12 points.
    const struct {
        INT tenths;
        std::int32_t points;
        std::int32_t pixels;
    } cases[] = {
        {80, 8, 11},   {90, 9, 12},   {100, 10, 13}, {110, 11, 15}, {120, 12, 16}, {140, 14, 19},
        {160, 16, 21}, {180, 18, 24}, {200, 20, 27}, {220, 22, 29}, {240, 24, 32}, {260, 26, 35},
        {280, 28, 37}, {360, 36, 48}, {480, 48, 64}, {720, 72, 96},
        // Not listed: the point size is its own pixel size.
        {130, 13, 13}, {70, 7, 7},    {1000, 100, 100}, {5, 0, 0}, {150, 15, 15},
        // Tenths are cut off, never rounded.
        {119, 11, 15}, {729, 72, 96}, {89, 8, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tenths);
        const FontInfo info = choose({.face = "Arial", .point_tenths = c.tenths});
        ASSERT_EQ(6u, info.numbers.size());
        EXPECT_EQ(c.pixels, info.numbers[0]) << "pixel size";
        EXPECT_EQ(c.points, info.numbers[2]) << "point size";
    }
}

TEST_F(FontChoice, StyleCodeFromWeightAndItalic) {
    // The style code comes from exact pairs: weight 400 or 700 with an italic byte of 0 or 1.
    // Other values give 0, even where the font is plainly italic: weight 600 with italic 1 is
    // style 0, and so is weight 700 with italic 255.
    const struct {
        LONG weight;
        BYTE italic;
        std::int32_t style;
    } cases[] = {
        {400, 0, 0}, {700, 0, 1}, {400, 1, 2}, {700, 1, 3},
        {300, 0, 0}, {300, 1, 0}, {900, 0, 0}, {900, 1, 0},
        {0, 0, 0},   {600, 1, 0}, {700, 255, 0}, {400, 2, 0},
    };
    for (const auto& c : cases) {
        // The italic byte is widened to int for the message, as a BYTE would be printed as a
        // character.
        SCOPED_TRACE(::testing::Message() << "weight " << c.weight << ", italic " << int{c.italic});
        const FontInfo info = choose({.face = "Arial", .point_tenths = 120, .weight = c.weight, .italic = c.italic});
        ASSERT_EQ(6u, info.numbers.size());
        EXPECT_EQ(c.style, info.numbers[1]);
    }
}

TEST_F(FontChoice, FaceNamesAreKeptToAt31BytesOfWholeCharacters) {
    const std::string kanji = host::sjis(u8"明");
    // The byte counts in the cases below rest on this character taking two bytes.
    ASSERT_EQ(2u, kanji.size());
    const std::string x30(30, 'x');
    const std::string x31(31, 'x');
    std::string fifteen_kanji;
    for (int i = 0; i < 15; ++i) fifteen_kanji += kanji;
    // 31 bytes plus a terminator fill the 32-byte buffer. Thirty x and a double-byte character
    // make 32 bytes, so a cut at 31 would leave a lone lead byte; the whole character goes and 30
    // bytes remain. One letter and 15 double-byte characters come to exactly 31 and stay whole,
    // while 16 of them make 32 and lose the last.
    const struct {
        const char* what;
        std::string face;
        std::string kept;
    } cases[] = {
        {"31 bytes", x31, x31},
        {"32 bytes, no NUL in the field", x31 + "y", x31},
        {"a double-byte character across the limit", x30 + kanji, x30},
        {"one byte and 15 double-byte characters", "a" + fifteen_kanji, "a" + fifteen_kanji},
        {"16 double-byte characters", fifteen_kanji + kanji, fifteen_kanji},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.kept, choose({.face = c.face, .point_tenths = 100}).face);
    }
}

TEST_F(FontChoice, ACancelledDialogKeepsTheFontChosenBefore) {
    const FontInfo before = choose({.face = ms_gothic, .point_tenths = 240, .weight = 700, .italic = 1,
                                    .colour = RGB(1, 2, 3)});
    // The face is the same as the dialog's starting one, so the face alone could not show whether
    // the starting font had replaced the chosen one. The numbers can: 24 points are 32 pixels, and
    // bold with italic is style 3.
    ASSERT_EQ((std::vector<std::int32_t>{32, 3, 24, 1, 2, 3}), before.numbers);
    font_answer = {.chosen = false, .face = "Arial", .point_tenths = 80};
    EXPECT_EQ(-1, call("fontdlg", window_.record()));
    const FontInfo after = font_info();
    EXPECT_EQ(before.numbers, after.numbers);
    EXPECT_EQ(ms_gothic, after.face);
}

TEST_F(FontChoice, FontinfoWritesOnlyTheElementsTheVariableHolds) {
    choose({.face = "Arial", .point_tenths = 180, .weight = 700, .colour = RGB(10, 20, 30)});
    // The counts cover no elements at all, the space around the colour, the exact fit and two to
    // spare. With 4 elements, red must be written and green and blue left out.
    const int counts[] = {0, 1, 4, 5, 6, 8};
    for (const auto& [runtime, count] : both_runtimes::each_on_both_runtimes(counts)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", " << count);
        // The elements end against a guard page: a seventh write crashes the test.
        auto numbers = host::GuardedVariable::integers(count, -9, runtime);
        auto face = host::GuardedVariable::string("", 32);
        EXPECT_EQ(0, call("fontinfo", numbers.record(), 0, 0, address_param(face.bytes().data())));
        const std::vector<std::int32_t> all{24, 1, 18, 10, 20, 30};
        std::vector<std::int32_t> expected;
        // Elements past the sixth keep their starting value: a count of 8 expects {24, 1, 18, 10,
        // 20, 30, -9, -9}.
        for (int i = 0; i < count; ++i) expected.push_back(i < 6 ? all[i] : -9);
        EXPECT_EQ(expected, std::vector<std::int32_t>(numbers.ints().begin(), numbers.ints().end()));
        EXPECT_EQ("Arial", face.text());
    }
}

// The real font dialog, answered from inside its loop.
class FontDialog : public ::testing::Test {
protected:
    // Selects an entry of one of the dialog's combo boxes as the user would, by the text or the
    // item data; answers whether it was found.
    static bool pick(HWND dialog, int combo_id, const std::string& text) {
        HWND combo = GetDlgItem(dialog, combo_id);
        // A start index of -1 searches the list from its first entry. When nothing matches the
        // answer is CB_ERR, which is negative, and select turns that into false.
        const LRESULT index = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text.c_str()));
        return select(dialog, combo_id, index);
    }
    // Finds an entry by the value stored with it, which does not depend on the language of the
    // labels. The first match wins; a missing control counts zero entries and so answers false.
    static bool pick_data(HWND dialog, int combo_id, LRESULT data) {
        HWND combo = GetDlgItem(dialog, combo_id);
        const auto count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            if (SendMessageA(combo, CB_GETITEMDATA, i, 0) == data) return select(dialog, combo_id, i);
        }
        return false;
    }
    static bool select(HWND dialog, int combo_id, LRESULT index) {
        if (index < 0) return false;
        HWND combo = GetDlgItem(dialog, combo_id);
        // CB_SETCURSEL changes the selection without notifying the parent, so the notification is
        // sent by hand; without it the dialog would go on with the old choice. It is sent and not
        // posted, so the dialog has dealt with it before the next box is used.
        SendMessageA(combo, CB_SETCURSEL, index, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(combo_id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
        return true;
    }
    static std::string text_of(HWND dialog, int id) {
        char text[256] = {};
        GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }

    static constexpr int face_combo = cmb1;
    static constexpr int style_combo = cmb2;
    static constexpr int size_combo = cmb3;
    static constexpr int colour_combo = cmb4;

    host::StandInWindow window_;
};

TEST_F(FontDialog, CancelledItReturnsMinusOneAndKeepsTheFont) {
    {
        // The patch lives in this inner block alone, so the later fontdlg call opens the real
        // dialog. The block first has a recognisable font accepted: 14 points are 19 pixels, in
        // bold blue. A font that was merely reset could not pass for it.
        host::PluginImportPatch choose_font("comdlg32.dll", "ChooseFontA", reinterpret_cast<const void*>(answer_choose_font));
        font_answer = {.face = "Courier", .point_tenths = 140, .weight = 700, .colour = RGB(0, 0, 255)};
        ASSERT_EQ(0, call("fontdlg", window_.record())) << "a font chosen before";
    }
    const FontInfo before = font_info();
    ASSERT_EQ((std::vector<std::int32_t>{19, 1, 14, 0, 0, 255}), before.numbers);
    HWND owner = nullptr;
    // The hand has to be ready before fontdlg is called, because that call does not return until
    // the dialog is closed. The function answers false while there is no dialog to act on and true
    // once it has given its answer.
    host::ModalHand hand([&] {
        HWND dialog = host::find_dialog();
        if (dialog == nullptr) return false;
        // The owner is read while the dialog still exists; after the call its handle no longer
        // names a window.
        owner = GetWindow(dialog, GW_OWNER);
        // The command is posted, so the dialog's own loop handles it after this function has
        // returned, and not in the middle of it.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    EXPECT_EQ(-1, call("fontdlg", window_.record()));
    EXPECT_TRUE(hand.done()) << "the dialog was shown";
    EXPECT_EQ(window_.hwnd(), owner);
    const FontInfo after = font_info();
    EXPECT_EQ(before.numbers, after.numbers);
    EXPECT_EQ(before.face, after.face);
}

TEST_F(FontDialog, AcceptedItKeepsTheFaceStyleSizeAndColourChosen) {
    // The face is taken from the dialog's own list, so the test does not depend on a particular
    // font being installed.
    std::string face;
    bool picked = false;
    host::ModalHand hand([&] {
        HWND dialog = host::find_dialog();
        if (dialog == nullptr) return false;
        // The first face of the list that is not a vertical (@) one.
        HWND faces = GetDlgItem(dialog, face_combo);
        const auto count = SendMessageA(faces, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count && face.empty(); ++i) {
            char name[LF_FACESIZE + 8] = {};
            // A name of 32 bytes or more would not fit LOGFONTA's face field with its terminator
            // and could not come back unchanged, so it is passed over. The check also keeps the
            // text within the buffer.
            if (SendMessageA(faces, CB_GETLBTEXTLEN, i, 0) >= LF_FACESIZE) continue;
            SendMessageA(faces, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
            if (name[0] != '@') face = name;
        }
        // The face comes first, because the dialog refills its style and size lists for the face
        // selected. Each further step runs only if the ones before it succeeded.
        picked = pick(dialog, face_combo, face);
        // Bold is the style entry whose weight is 700 and italic 0 (item data: weight, italic).
        picked = picked && pick_data(dialog, style_combo, MAKELONG(FW_BOLD, 0));
        picked = picked && pick(dialog, size_combo, "12");
        picked = picked && pick_data(dialog, colour_combo, RGB(255, 0, 0));
        // OK is posted even when an entry was not found. The dialog then still closes and the test
        // fails on picked below, where it would otherwise wait for ever.
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    // The result is kept and compared after the two ASSERTs, so a dialog that was not shown or a
    // missing entry is reported as itself and not as a wrong return value.
    const int result = call("fontdlg", window_.record());
    ASSERT_TRUE(hand.done()) << "the dialog was shown";
    ASSERT_TRUE(picked) << "face \"" << face << "\", bold, 12 points and red in the dialog's lists";
    EXPECT_EQ(0, result);
    const FontInfo info = font_info();
    // 12 points are 16 pixels, and weight 700 without italic is style 1.
    EXPECT_EQ((std::vector<std::int32_t>{16, 1, 12, 255, 0, 0}), info.numbers);
    EXPECT_EQ(face, info.face);
}

// The folder browser: SHGetMalloc, SHBrowseForFolderA and SHGetPathFromIDListA intercepted. The
// item list handed out comes from an allocator of the test's, which records what is freed.
class RecordingAllocator : public IMalloc {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Counts and never deletes, as the one allocator is a global. The count is unsigned, so one
    // Release too many from zero wraps to a huge value and fails the comparison with 0 just as a
    // missing one does.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    void* STDMETHODCALLTYPE Alloc(SIZE_T size) override { return HeapAlloc(GetProcessHeap(), 0, size); }
    void* STDMETHODCALLTYPE Realloc(void* block, SIZE_T size) override {
        return HeapReAlloc(GetProcessHeap(), 0, block, size);
    }
    void STDMETHODCALLTYPE Free(void* block) override {
        // The address is kept for comparison alone; the block behind it is gone after the next
        // line.
        freed.push_back(block);
        HeapFree(GetProcessHeap(), 0, block);
    }
    SIZE_T STDMETHODCALLTYPE GetSize(void* block) override { return HeapSize(GetProcessHeap(), 0, block); }
    int STDMETHODCALLTYPE DidAlloc(void*) override { return -1; }
    void STDMETHODCALLTYPE HeapMinimize() override {}

    ULONG references = 0;
    std::vector<void*> freed;
};

RecordingAllocator allocator;
std::vector<BROWSEINFOA> browse_requests;
// A copy of the title's text taken during the call, beside the raw pointer kept in
// browse_requests. One shows what the browser could read, the other where it was read from.
std::string title_seen;
bool folder_chosen = true;
bool path_formed = true;  // false: the chosen folder has no file-system path
LPITEMIDLIST handed_out = nullptr;
std::vector<std::pair<LPCITEMIDLIST, char*>> path_requests;
const char* const chosen_path = "C:\\chosen\\folder";

HRESULT WINAPI answer_get_malloc(IMalloc** result) {
    // The caller gets a reference of its own, as from the shell, and has to release it. The tests
    // expect the count to be back at 0 when selfoldlg returns.
    allocator.AddRef();
    *result = &allocator;
    return S_OK;
}

LPITEMIDLIST WINAPI answer_browse_for_folder(LPBROWSEINFOA browse) {
    browse_requests.push_back(*browse);
    title_seen = browse->lpszTitle != nullptr ? browse->lpszTitle : "<null>";
    // Written before the choice is looked at, so a cancelled browser leaves a display name behind
    // too. A test can then tell whether that name leaks into the script's buffer.
    lstrcpyA(browse->pszDisplayName, "display name");
    if (!folder_chosen) return nullptr;
    // The eight bytes are left unset and are no real item list. That is enough because the call
    // that would read them, SHGetPathFromIDListA, is intercepted as well and records just the
    // address.
    handed_out = static_cast<LPITEMIDLIST>(allocator.Alloc(8));
    return handed_out;
}

BOOL WINAPI answer_path_from_id_list(LPCITEMIDLIST list, LPSTR path) {
    path_requests.push_back({list, path});
    // As the shell does for a folder without a path: an empty text and failure.
    lstrcpyA(path, path_formed ? chosen_path : "");
    return path_formed;
}

class FolderChoice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(get_malloc_.active()) << "the plugin imports SHGetMalloc";
        ASSERT_TRUE(browse_.active()) << "the plugin imports SHBrowseForFolderA";
        ASSERT_TRUE(path_.active()) << "the plugin imports SHGetPathFromIDListA";
        // A reference or block left over from one test would otherwise fail the next one's counts.
        allocator.references = 0;
        allocator.freed.clear();
        browse_requests.clear();
        path_requests.clear();
        folder_chosen = true;
        path_formed = true;
        handed_out = nullptr;
    }

    host::PluginImportPatch get_malloc_{"shell32.dll", "SHGetMalloc", reinterpret_cast<const void*>(answer_get_malloc)};
    host::PluginImportPatch browse_{"shell32.dll", "SHBrowseForFolderA",
                                    reinterpret_cast<const void*>(answer_browse_for_folder)};
    host::PluginImportPatch path_{"shell32.dll", "SHGetPathFromIDListA",
                                  reinterpret_cast<const void*>(answer_path_from_id_list)};
    host::StandInWindow window_;
};

TEST_F(FolderChoice, TheBrowserGetsOwnerTitleBufferAndFlags) {
    // Zero and positive values of p3 reach the browser unchanged, while negative ones become 0.
    // The smallest integer is included because it is the one negative value that cannot be
    // negated.
    const struct {
        host::Param p3;
        UINT flags;
    } cases[] = {{1, 1}, {0, 0}, {0x41, 0x41}, {-3, 0}, {-1, 0}, {INT32_MIN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p3);
        browse_requests.clear();
        const host::GuardedText title("Pick a folder");
        auto path = host::GuardedVariable::string("", 260);
        EXPECT_EQ(0, call("selfoldlg", window_.record(), title.address(), c.p3, address_param(path.bytes().data())));
        ASSERT_EQ(1u, browse_requests.size());
        const BROWSEINFOA& request = browse_requests[0];
        EXPECT_EQ(window_.hwnd(), request.hwndOwner);
        EXPECT_EQ(nullptr, request.pidlRoot) << "the desktop";
        EXPECT_NE(nullptr, request.pszDisplayName) << "a display-name buffer";
        EXPECT_NE(reinterpret_cast<char*>(path.bytes().data()), request.pszDisplayName)
            << "the plugin's own, not the script's";
        // The plugin passes on the address of the script's title and makes no copy of it.
        EXPECT_EQ(address_param(request.lpszTitle), title.address());
        EXPECT_EQ("Pick a folder", title_seen);
        EXPECT_EQ(c.flags, request.ulFlags);
        EXPECT_EQ(nullptr, request.lpfn);
        EXPECT_EQ(0, request.lParam);
        EXPECT_EQ(0, request.iImage);
    }
}

TEST_F(FolderChoice, TheChosenFoldersPathIsWrittenAndItsItemListFreed) {
    // Whether the path could be formed is not looked at: a chosen folder is a success either way.
    const struct {
        // In the second case the intercepted call writes an empty text and fails. The buffer's
        // earlier contents must be gone and the return value still 0.
        bool formed;
        std::string text;
    } cases[] = {{true, chosen_path}, {false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formed ? "path formed" : "no path");
        path_formed = c.formed;
        path_requests.clear();
        allocator.freed.clear();
        auto path = host::GuardedVariable::string("before", 260);
        EXPECT_EQ(0, call("selfoldlg", window_.record(), address_param("title"), 1, address_param(path.bytes().data())));
        ASSERT_EQ(1u, path_requests.size());
        EXPECT_EQ(handed_out, path_requests[0].first) << "the item list the browser answered";
        EXPECT_EQ(reinterpret_cast<char*>(path.bytes().data()), path_requests[0].second) << "into the p4 buffer";
        EXPECT_EQ(c.text, path.text()) << "the path, not the display name";
        // Comparing the whole list shows that this one block was freed, once, and nothing else
        // with it.
        EXPECT_EQ((std::vector<void*>{handed_out}), allocator.freed) << "the item list freed with the shell's allocator";
        EXPECT_EQ(0u, allocator.references) << "the allocator released";
    }
}

TEST_F(FolderChoice, CancelledNothingIsFreedAndMinusOneReturned) {
    folder_chosen = false;
    auto path = host::GuardedVariable::string("before", 260);
    EXPECT_EQ(-1, call("selfoldlg", window_.record(), address_param("title"), 0, address_param(path.bytes().data())));
    EXPECT_TRUE(path_requests.empty()) << "no path is asked for";
    EXPECT_TRUE(allocator.freed.empty());
    EXPECT_EQ(0u, allocator.references) << "the allocator released on this path too";
    EXPECT_EQ("before", path.text()) << "the display name the browser wrote does not reach the buffer";
}

// The real folder browser, answered from inside its loop.
TEST(FolderDialog, CancelledOrAcceptedWithTheDesktopSelected) {
    host::StandInWindow window;
    // With the desktop selected, OK yields the directory behind it on disk. That path differs
    // between users and machines, so it is asked for here and not written into the test.
    char desktop[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE));
    const struct {
        // Cancel comes first and must leave the buffer as it was; OK must replace its text with
        // the desktop's path.
        int button;
        int result;
        std::string path;
    } cases[] = {{IDCANCEL, -1, "unchanged"}, {IDOK, 0, desktop}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        std::string title_shown;
        HWND owner = nullptr;
        auto path = host::GuardedVariable::string("unchanged", 260);
        host::ModalHand hand([&] {
            HWND dialog = host::find_dialog();
            if (dialog == nullptr) return false;
            title_shown = host::dialog_text(dialog);
            owner = GetWindow(dialog, GW_OWNER);
            PostMessageA(dialog, WM_COMMAND, c.button, 0);
            return true;
        });
        const std::string title = host::sjis(u8"フォルダを選んでください");
        EXPECT_EQ(c.result, call("selfoldlg", window.record(), address_param(title.c_str()), 1,
                                 address_param(path.bytes().data())));
        EXPECT_TRUE(hand.done()) << "the dialog was shown";
        EXPECT_EQ(window.hwnd(), owner);
        EXPECT_EQ(title, title_shown) << "the title above the tree";
        EXPECT_EQ(c.path, path.text());
    }
}

// fprodlg: ShellExecuteExA intercepted, the properties sheet never opens.
std::vector<SHELLEXECUTEINFOA> execute_requests;
// The verb and the file name are copied as text during the call, so the checks on them do not need
// the plugin's pointers to be valid afterwards.
std::vector<std::string> execute_verbs;
std::vector<std::string> execute_files;

BOOL WINAPI record_shell_execute(SHELLEXECUTEINFOA* request) {
    execute_requests.push_back(*request);
    execute_verbs.push_back(request->lpVerb != nullptr ? request->lpVerb : "<null>");
    execute_files.push_back(request->lpFile != nullptr ? request->lpFile : "<null>");
    // Failure is answered because success would not show whether fprodlg passes the shell's result
    // on.
    return FALSE;  // whatever it answers, fprodlg returns 0
}

TEST(PropertiesSheet, AskedOfTheShellForTheNamedFile) {
    host::PluginImportPatch execute("shell32.dll", "ShellExecuteExA", reinterpret_cast<const void*>(record_shell_execute));
    ASSERT_TRUE(execute.active()) << "the plugin imports ShellExecuteExA";
    host::StandInWindow window;
    const std::string name = host::sjis(u8"C:\\資料\\報告.txt");
    const host::GuardedText file(name);
    EXPECT_EQ(0, call("fprodlg", window.record(), file.address()));
    ASSERT_EQ(1u, execute_requests.size());

    // The whole structure is compared as memory, so a field set by mistake fails the test even if
    // it is not named here. In a 32-bit process the 60 bytes hold no padding.
    SHELLEXECUTEINFOA expected{};
    expected.cbSize = 60;
    expected.fMask = 0x0C;
    expected.hwnd = window.hwnd();
    // The verb's address is the plugin's own and cannot be foretold, so it is taken over from the
    // request. Its text is checked separately below.
    expected.lpVerb = execute_requests[0].lpVerb;
    expected.lpFile = reinterpret_cast<LPCSTR>(file.address());
    EXPECT_EQ(0, std::memcmp(&expected, &execute_requests[0], sizeof expected))
        << "size 60, mask 0x0C, the owner and the file, all else 0; got size " << execute_requests[0].cbSize
        << " mask " << execute_requests[0].fMask << " show " << execute_requests[0].nShow;
    EXPECT_EQ("properties", execute_verbs[0]);
    EXPECT_EQ(name, execute_files[0]);

    // A null name is turned down with -1 before the shell is called, so the count stays at one
    // from the call above.
    EXPECT_EQ(-1, call("fprodlg", window.record(), 0)) << "no name";
    EXPECT_EQ(1u, execute_requests.size()) << "nothing asked of the shell without a name";
}

// helpset and helpword: WinHelpA intercepted, the help program never starts.
struct HelpRequest {
    HWND window;
    // Tells a null file pointer from an empty name: no value for the first, an empty string for
    // the second. Help on help passes the first, a keyword before helpset the second.
    std::optional<std::string> file;
    UINT command;
    // Holds the keyword's address as a bare number, or 0, so it can be compared without being read
    // as text.
    ULONG_PTR data;
};
std::vector<HelpRequest> help_requests;

BOOL WINAPI record_win_help(HWND window, LPCSTR file, UINT command, ULONG_PTR data) {
    help_requests.push_back({window, file != nullptr ? std::optional<std::string>(file) : std::nullopt, command, data});
    return FALSE;  // as without a help program: whatever it answers, helpword returns 0
}

class Help : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win_help_.active()) << "the plugin imports WinHelpA";
        help_requests.clear();
    }
    HelpRequest word(host::Param keyword, host::Param request) {
        // Clearing first makes the count cover this call alone. If nothing was recorded the check
        // fails and an empty request is returned, so the caller's comparisons go on without
        // indexing an empty vector.
        help_requests.clear();
        EXPECT_EQ(0, call("helpword", window_.record(), keyword, request));
        EXPECT_EQ(1u, help_requests.size());
        return help_requests.empty() ? HelpRequest{} : help_requests[0];
    }

    host::PluginImportPatch win_help_{"user32.dll", "WinHelpA", reinterpret_cast<const void*>(record_win_help)};
    host::StandInWindow window_;
};

TEST_F(Help, BeforeHelpsetTheKeywordGoesWithAnEmptyFileName) {
    // The file name set by helpset stays in the plugin from test to test, so this must run before
    // the tests below that set one.
    const host::GuardedText keyword("index");
    const HelpRequest request = word(keyword.address(), 0);
    EXPECT_EQ(window_.hwnd(), request.window);
    EXPECT_EQ(std::optional<std::string>(""), request.file);
    EXPECT_EQ(0x0101u, request.command) << "HELP_KEY";
    EXPECT_EQ(static_cast<ULONG_PTR>(keyword.address()), request.data);
}

TEST_F(Help, EachRequestOpensTheFileOfHelpsetOrHelpOnHelp) {
    const std::string file = host::sjis(u8"C:\\ヘルプ\\manual.hlp");
    const host::GuardedText name(file);
    EXPECT_EQ(0, call("helpset", name.address()));
    EXPECT_TRUE(help_requests.empty()) << "helpset opens nothing";
    const host::GuardedText keyword(host::sjis(u8"索引"));

    // Exactly 1 asks for help on help, and the keyword and the file are then both dropped. Other
    // values mean a keyword lookup, including 0x101, which is the number of the command sent but
    // has no special meaning as p3.
    const struct {
        host::Param p3;
        bool help_on_help;
    } cases[] = {{0, false}, {5, false}, {-1, false}, {-7, false}, {2, false}, {0x101, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p3);
        const HelpRequest request = word(keyword.address(), c.p3);
        EXPECT_EQ(window_.hwnd(), request.window);
        if (c.help_on_help) {
            EXPECT_EQ(std::nullopt, request.file) << "no file";
            EXPECT_EQ(4u, request.command) << "HELP_HELPONHELP";
            EXPECT_EQ(0u, request.data);
        } else {
            EXPECT_EQ(std::optional<std::string>(file), request.file);
            EXPECT_EQ(0x0101u, request.command) << "HELP_KEY";
            EXPECT_EQ(static_cast<ULONG_PTR>(keyword.address()), request.data) << "the keyword's address";
        }
    }
}

TEST_F(Help, HelpsetKeepsACopyThatALaterHelpsetReplaces) {
    std::string scratch = "first.hlp";
    call("helpset", address_param(scratch.c_str()));
    // Changes the script's string after helpset has returned. A plugin that had kept just the
    // address would no longer hand on the first name.
    scratch.assign("overwritten");
    EXPECT_EQ(std::optional<std::string>("first.hlp"), word(address_param("k"), 0).file)
        << "the name is copied, not its address kept";
    call("helpset", address_param("second.hlp"));
    EXPECT_EQ(std::optional<std::string>("second.hlp"), word(address_param("k"), 0).file);
    // An empty name replaces the stored one as well; it is not taken as a request to keep the old
    // file.
    call("helpset", address_param(""));
    EXPECT_EQ(std::optional<std::string>(""), word(address_param("k"), 0).file);
}

TEST_F(Help, HelpsetKeepsAtMostAPathsLengthOfWholeCharacters) {
    const std::string kanji = host::sjis(u8"章");
    const std::string x258(258, 'x');
    const std::string x259(259, 'x');
    // The limit is 259 bytes, which with a terminator makes 260, the length of MAX_PATH. 258 x and
    // a double-byte character come to 260 bytes, so the cut would fall between its two halves; the
    // character is dropped whole and 258 bytes are kept.
    const struct {
        const char* what;
        std::string name;
        std::string kept;
    } cases[] = {
        {"259 bytes", x259, x259},
        {"300 bytes", std::string(300, 'y'), std::string(259, 'y')},
        {"a double-byte character across the limit", x258 + kanji, x258},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const host::GuardedText name(c.name);
        EXPECT_EQ(0, call("helpset", name.address()));
        EXPECT_EQ(std::optional<std::string>(c.kept), word(address_param("k"), 0).file);
    }
}

// exabout: real message boxes, read and answered from inside their loops.
struct BoxSeen {
    std::string caption;
    std::string text;
    std::set<int> buttons;  // identifiers of the visible buttons
    HICON icon = nullptr;   // the icon shown, or none
    HWND owner = nullptr;
    bool in_front = false;
};

BOOL CALLBACK collect_box_controls(HWND child, LPARAM seen_address) {
    auto* seen = reinterpret_cast<BoxSeen*>(seen_address);
    // Controls that are present but hidden are not part of what a user sees. Returning TRUE goes
    // on to the next child.
    if (!IsWindowVisible(child)) return TRUE;
    char class_name[16] = {};
    GetClassNameA(child, class_name, sizeof class_name);
    const auto style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    if (lstrcmpiA(class_name, "Button") == 0) seen->buttons.insert(GetDlgCtrlID(child));
    // The kind of a static control is a number held in the low style bits and not a flag of its
    // own, so the bits are masked out and compared as a whole.
    if (lstrcmpiA(class_name, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
        seen->icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    }
    return TRUE;
}

// Shows exabout's box and presses a button in it once it is seen.
int exabout(const std::string& caption, const std::string& text, host::Param style, int button, BoxSeen& seen) {
    // Everything is read from the box before the button is pressed, since its windows are gone
    // once the call returns. The results reach the caller through seen.
    host::ModalHand hand([&] {
        HWND box = host::find_dialog();
        if (box == nullptr) return false;
        char title[256] = {};
        GetWindowTextA(box, title, sizeof title);
        seen.caption = title;
        // The message is the static control that is not an icon.
        seen.text = host::dialog_text(box);
        EnumChildWindows(box, collect_box_controls, reinterpret_cast<LPARAM>(&seen));
        seen.owner = GetWindow(box, GW_OWNER);
        seen.in_front = GetForegroundWindow() == box;
        // The message has the form of a real click: the button's identifier with BN_CLICKED, and
        // the button's own handle.
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
        return true;
    });
    const host::GuardedText caption_text(caption);
    const host::GuardedText message_text(text);
    const int result = call("exabout", caption_text.address(), message_text.address(), style);
    EXPECT_TRUE(hand.done()) << "the box was shown";
    return result;
}

TEST(AboutBox, StylesButtonsAndResults) {
    const std::string caption = host::sjis(u8"ソフトについて");
    const std::string text = host::sjis(u8"バージョン 2.30 です");
    // The system's icons are shared, so loading one here gives the same handle that the box shows.
    // That lets the icons be compared by handle.
    const HICON information = LoadIconA(nullptr, IDI_INFORMATION);
    const HICON question = LoadIconA(nullptr, IDI_QUESTION);
    const struct {
        const char* what;
        host::Param style;
        int button;
        // The result is the pressed button's identifier negated: Yes is 6 and gives -6, No is 7
        // and gives -7. A negative style is not used as style bits; it asks for the information
        // box with a single OK button, and -1 and -0x7FFF do the same.
        int result;
        std::set<int> buttons;
        HICON icon;
    } cases[] = {
        {"-1: information, OK", -1, IDOK, -1, {IDOK}, information},
        {"another negative style", -0x7FFF, IDOK, -1, {IDOK}, information},
        {"0: plain OK box", 0, IDOK, -1, {IDOK}, nullptr},
        {"yes/no, yes", MB_YESNO, IDYES, -6, {IDYES, IDNO}, nullptr},
        {"yes/no, no", MB_YESNO, IDNO, -7, {IDYES, IDNO}, nullptr},
        {"question, OK/cancel, cancel", MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL, -2, {IDOK, IDCANCEL}, question},
        {"abort/retry/ignore, abort", MB_ABORTRETRYIGNORE, IDABORT, -3, {IDABORT, IDRETRY, IDIGNORE}, nullptr},
        {"abort/retry/ignore, retry", MB_ABORTRETRYIGNORE, IDRETRY, -4, {IDABORT, IDRETRY, IDIGNORE}, nullptr},
        {"abort/retry/ignore, ignore", MB_ABORTRETRYIGNORE, IDIGNORE, -5, {IDABORT, IDRETRY, IDIGNORE}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new record for each case, because the set of buttons is only ever added to and would
        // carry over those of the box before.
        BoxSeen seen;
        EXPECT_EQ(c.result, exabout(caption, text, c.style, c.button, seen));
        EXPECT_EQ(caption, seen.caption) << "Shift_JIS caption";
        EXPECT_EQ(text, seen.text) << "Shift_JIS message";
        EXPECT_EQ(c.buttons, seen.buttons);
        EXPECT_EQ(c.icon, seen.icon);
    }
}

TEST(AboutBox, TheInformationBoxComesToTheFrontOwnedByTheActiveWindow) {
    host::StandInWindow window;
    SetForegroundWindow(window.hwnd());
    SetActiveWindow(window.hwnd());
    ASSERT_EQ(window.hwnd(), GetActiveWindow());
    BoxSeen seen;
    EXPECT_EQ(-1, exabout("caption", "text", -1, IDOK, seen));
    EXPECT_EQ(window.hwnd(), seen.owner) << "the thread's active window owns the box";
    EXPECT_TRUE(seen.in_front) << "brought to the foreground";
}

// The exact call behind the box: MessageBoxExA intercepted, answering a chosen button.
struct BoxRequest {
    HWND owner;
    // The two texts are kept as bare pointers because their addresses are what is compared: the
    // script's strings must be passed on and not copied.
    LPCSTR text;
    LPCSTR caption;
    UINT style;
    WORD language;
};
std::vector<BoxRequest> box_requests;
// Set before each call; it lets a case answer with a value that a real box does not return for a
// button, such as 0.
int box_answer = 0;

int WINAPI answer_message_box(HWND owner, LPCSTR text, LPCSTR caption, UINT style, WORD language) {
    box_requests.push_back({owner, text, caption, style, language});
    return box_answer;
}

TEST(AboutBox, TheStyleOwnerAndAnswerOfTheCall) {
    host::PluginImportPatch box("user32.dll", "MessageBoxExA", reinterpret_cast<const void*>(answer_message_box));
    ASSERT_TRUE(box.active()) << "the plugin imports MessageBoxExA";
    host::StandInWindow window;
    SetActiveWindow(window.hwnd());
    ASSERT_EQ(window.hwnd(), GetActiveWindow());
    const host::GuardedText caption("caption");
    const host::GuardedText text("text");
    const struct {
        // Negative values all become the one style 0x10040, even the smallest integer, and the
        // others pass through unchanged. The result is the answer negated, so a box that could not
        // be shown answers 0 and gives 0, which no pressed button does.
        host::Param p3;
        UINT style;
        int answer;
        int result;
    } cases[] = {
        {-1, 0x10040, IDOK, -1},
        {INT32_MIN, 0x10040, IDOK, -1},
        {0, 0, IDOK, -1},
        {MB_YESNO, MB_YESNO, IDNO, -7},
        {MB_YESNOCANCEL | MB_ICONWARNING, MB_YESNOCANCEL | MB_ICONWARNING, IDCANCEL, -2},
        {MB_OK, MB_OK, 0, 0},  // the box could not be shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p3);
        box_requests.clear();
        box_answer = c.answer;
        EXPECT_EQ(c.result, call("exabout", caption.address(), text.address(), c.p3));
        ASSERT_EQ(1u, box_requests.size());
        EXPECT_EQ(window.hwnd(), box_requests[0].owner) << "the thread's active window";
        EXPECT_EQ(address_param(box_requests[0].text), text.address());
        EXPECT_EQ(address_param(box_requests[0].caption), caption.address());
        EXPECT_EQ(c.style, box_requests[0].style) << std::hex << box_requests[0].style;
        // A language of 0 leaves the choice of the button texts' language to the system.
        EXPECT_EQ(0, box_requests[0].language);
    }
}

}  // namespace
