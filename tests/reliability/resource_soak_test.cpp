// Commands that make or select GDI and USER objects, each called 10,000 times: every object a call
// makes is given back, or handed over where its description says it outlives the call (a region
// to its window, a bitmap to the clipboard), or kept by the plugin in place of the one it kept
// before; and the only windows left are those the description says outlive the call. Counted
// through the plugin's import table. On Windows 95/98 the GDI heap is 64 KB: a leak of one
// object a call ends the script there.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string_view>
#include <string>
#include <vector>

#include "host/creation_log.h"
#include "host/gdi_accounting.h"
#include "host/guarded_text.h"
#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "tests/reliability/sandbox.h"

namespace {

using host::call;
using host::Param;

// The 10,000 include the settling calls, so the comparison in soak() spans the last 9,900.
constexpr int soak_calls = 10000;
constexpr int settle_calls = 100;  // objects kept in the plugin's tables are in place after these

// What each command is called on: a main window with one button and one input field, and a second
// window for rows that work on another window or change a window's shape. The constructor's order
// matters, since each set_position belongs to the add that follows it and the last one leaves the
// main window at (20, 20) for the calls to come. soak() makes a new Bed for each case, so no row
// inherits what another did to its windows.
struct Bed {
    host::StandInWindow window{{.id = 0, .width = 200, .height = 150, .title = "soak"}};
    host::StandInWindow second{{.id = 3, .width = 100, .height = 80, .x = 300, .title = "soak second"}};
    int button = -1;
    int input = -1;
    Bed() {
        window.set_position(10, 10);
        window.set_object_size(60, 24);
        button = window.add_button("soak");
        window.set_position(10, 40);
        input = window.add_input("soak");
        window.set_position(20, 20);
    }
};

// One row of the table. prepare may be null, which soak() tests for; call_once may not. call_once
// receives the round, counted from 0 through settling and counting alike, so it can vary its
// arguments. The two kept counts are multiplied by the calls after settling, so they state growth
// per call and not a total.
struct SoakCase {
    const char* command;
    std::function<void(Bed&)> prepare;  // once, before counting
    std::function<void(Bed&, int round)> call_once;
    int objects_kept_per_call = 0;  // outliving by description, each call
    int windows_kept_per_call = 0;
};

// A small bitmap file in the temporary folder, removed at the end of the program's run.
const std::string& bitmap_file() {
    // The lambda runs on the first call only; later calls return the same path without writing
    // again.
    static const std::string path = [] {
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        // The process ID in the name keeps two runs at the same time from writing or deleting each
        // other's file.
        const std::string file = std::string(folder) + "ciswwra-soak-" + std::to_string(GetCurrentProcessId()) + ".bmp";
        constexpr int side = 13;
        // Rows of a bitmap are padded to a multiple of four bytes: 13 pixels of 3 bytes make 39,
        // and (39 + 3) / 4 * 4 gives 40, one byte of padding. The image is then 40 * 13 = 520
        // bytes.
        constexpr int stride = (side * 3 + 3) / 4 * 4;
        BITMAPFILEHEADER header{};
        BITMAPINFOHEADER info{sizeof info, side, side, 1, 24, BI_RGB, stride * side, 0, 0, 0, 0};
        // The letters "BM" in little-endian order, which mark a bitmap file.
        header.bfType = 0x4D42;
        // The pixels follow the two headers directly: 14 + 40 = 54 bytes in, which makes the whole
        // file 54 + 520 = 574 bytes.
        header.bfOffBits = sizeof header + sizeof info;
        header.bfSize = header.bfOffBits + info.biSizeImage;
        std::vector<char> bits(info.biSizeImage, 0x40);
        HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        DWORD written;
        WriteFile(handle, &header, sizeof header, &written, nullptr);
        WriteFile(handle, &info, sizeof info, &written, nullptr);
        WriteFile(handle, bits.data(), bits.size(), &written, nullptr);
        CloseHandle(handle);
        return file;
    }();
    return path;
}

struct RemoveBitmapFile {
    ~RemoveBitmapFile() { DeleteFileA(bitmap_file().c_str()); }
};

// The prepare step of the gfbox, gfcircle, gfrndbox and gfline rows. Because prepare runs before
// the accounting exists, whatever gfinit makes is not charged to the command being soaked.
void figure_settings() {
    auto settings = host::GuardedVariable::integers({10, 10, 90, 70, PS_DASH, 1, 12, 12});
    call("gfinit", settings.record(), 3, HS_DIAGCROSS);
}

// The table is built once and shared by all tests. Many rows derive arguments from the round, so
// neighbouring calls differ: round % 3 gives 0, 1, 2, 0. Texts passed by address are static inside
// their lambdas, so the address stays the same and valid through all rounds. The rows that create
// controls negate the result of call() to get the window handle back, and destroy that window
// before the next round.
const std::vector<SoakCase>& soak_cases() {
    static const std::vector<SoakCase> cases = {
        {"gfbox", [](Bed&) { figure_settings(); }, [](Bed& bed, int) { call("gfbox", bed.window.record(), 1, 2, 3); }},
        {"gfcircle", [](Bed&) { figure_settings(); }, [](Bed& bed, int) { call("gfcircle", bed.window.record(), 1, 2, 3); }},
        {"gfrndbox", [](Bed&) { figure_settings(); }, [](Bed& bed, int) { call("gfrndbox", bed.window.record(), 1, 2, 3); }},
        {"gfline", [](Bed&) { figure_settings(); }, [](Bed& bed, int) { call("gfline", bed.window.record()); }},
        {"gfpaint", nullptr, [](Bed& bed, int round) { call("gfpaint", bed.window.record(), 5 + round % 50, 100); }},
        {"gdbox", nullptr, [](Bed& bed, int round) { call("gdbox", bed.window.record(), 30, 20, round % 3); }},
        {"xgrfset", [](Bed& bed) { call("xgrfcol", bed.second.record(), 255, 0, 255); },
         [](Bed& bed, int) { call("xgrfset", bed.window.record(), 16, 16); }},
        {"stsicon", [](Bed& bed) { call("stsbar", bed.window.record(), 64, 0); },
         [](Bed& bed, int round) { call("stsicon", bed.window.record(), round % 2); }},
        {"menubmp",
         [](Bed& bed) {
             // The menu and its item are set up once; the rounds then set a bitmap on it again and
             // again, so each call after the first has an earlier bitmap to replace.
             call("menuset", bed.window.record(), 7);
             host::GuardedText item("item");
             call("menuadd", 0, item.address(), 100, 0);
         },
         [](Bed&, int) {
             static host::GuardedText path(bitmap_file());
             // A failed ASSERT leaves only this lambda, not the loop in soak(), so a bitmap that
             // does not load is reported again in each round.
             ASSERT_EQ(0, call("menubmp", 0, path.address(), 7, 0)) << "the bitmap file loads";
         }},
        {"tasktry", nullptr, [](Bed& bed, int) {
             static host::GuardedText tip("soak");
             call("tasktry", bed.window.record(), tip.address());
         }},
        {"coloful", nullptr, [](Bed& bed, int round) { call("coloful", bed.window.record(), bed.input, RGB(round % 256, 40, 90)); }},
        {"btnout", nullptr, [](Bed& bed, int round) { call("btnout", bed.window.record(), bed.button, round % 2); }},
        {"wsrgn", nullptr, [](Bed& bed, int round) { call("wsrgn", bed.second.record(), round % 3, round % 2); }},
        {"skelton", nullptr, [](Bed& bed, int round) { call("skelton", bed.second.record(), round % 8, 20, 10); }},
        {"imgrgn2", [](Bed& bed) { PatBlt(bed.second.bitmap_dc(), 10, 10, 30, 20, BLACKNESS); },
         [](Bed& bed, int) { call("imgrgn2", bed.second.record(), 300, 40); }},
        {"imgobj", nullptr, [](Bed& bed, int) { call("imgobj", bed.window.record(), bed.button); }},
        {"putclip", [](Bed&) { call("clippos", 0, 0, 30, 20); },
         [](Bed& bed, int round) { call("putclip", bed.window.record(), 30 + round % 2, 20); }},
        {"getclip", [](Bed& bed) {
             // The clipboard is filled before counting starts, so the bitmap putclip hands over
             // does not appear among the objects of getclip.
             call("clippos", 0, 0, 30, 20);
             call("putclip", bed.window.record(), 30, 20);
         },
         [](Bed& bed, int) { call("getclip", bed.second.record()); }},
        {"deskcapt", nullptr, [](Bed& bed, int) { call("deskcapt", bed.second.record()); }},
        {"dspicon", nullptr, [](Bed& bed, int) {
             static host::GuardedText file("shell32.dll");
             call("dspicon", bed.window.record(), file.address());
         }},
        {"drawcur", nullptr, [](Bed& bed, int round) {
             static host::GuardedText none("");
             call("drawcur", bed.window.record(), none.address(), round % 12, 0);
         }},
        {"geticon", nullptr, [](Bed&, int round) {
             static host::GuardedText file("shell32.dll");
             // geticon stores the icon's handle in this variable. The test's DestroyIcon does not
             // go through the plugin's import table, so the accounting still sees the icon as
             // alive; the 1 at the end of the row allows for it, 9,900 objects over the counted
             // calls.
             auto handles = host::GuardedVariable::integers(1);
             call("geticon", handles.record(), file.address(), round % 4);
             // The icon is the script's; the script's destruction is not the plugin's giving back.
             DestroyIcon(reinterpret_cast<HICON>(handles.ints()[0]));
         },
         1},
        {"icondraw", nullptr, [](Bed& bed, int round) {
             // A shared system icon, loaded once by the test itself: it needs no DestroyIcon and
             // is not among the plugin's objects.
             static const HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
             call("icondraw", bed.window.record(), host::handle_param(icon), round % 50, 10);
         }},
        {"fontdlg", nullptr, [](Bed& bed, int round) { call("fontdlg", bed.window.record(), round % 3 - 1); }},
        {"captmode", [](Bed& bed) {
             // As for getclip, the clipboard holds a bitmap before the first counted call.
             call("clippos", 0, 0, 30, 20);
             call("putclip", bed.window.record(), 30, 20);
         },
         [](Bed& bed, int) { call("captmode", bed.second.record(), 1, 0); }},
        // Creators: the test destroys each control again, as a script closing it would.
        {"stsbar", nullptr, [](Bed& bed, int round) { DestroyWindow(reinterpret_cast<HWND>(-call("stsbar", bed.window.record(), 64 + round % 64, 256))); }},
        {"trackbar", nullptr, [](Bed& bed, int round) { DestroyWindow(reinterpret_cast<HWND>(-call("trackbar", bed.window.record(), 64 + round % 64, round % 12))); }},
        {"progbar", nullptr, [](Bed& bed, int round) { DestroyWindow(reinterpret_cast<HWND>(-call("progbar", bed.window.record(), 64 + round % 64, round % 2))); }},
        {"spinctl", nullptr, [](Bed& bed, int round) { DestroyWindow(reinterpret_cast<HWND>(-call("spinctl", bed.window.record(), 64 + round % 64, bed.input, round % 2))); }},
        {"toolset+toolclr", nullptr, [](Bed& bed, int round) {
             // One round is the pair: what toolset makes has to be gone again after toolclr, as
             // the row allows no object or window to be kept.
             call("toolset", bed.window.record(), round % 2 ? 2048 : 0, round % 3);
             call("toolclr");
         }},
    };
    return cases;
}

// Turns the objects still alive into a list by origin for the failure message, so a leak points at
// the call that made it: three objects with the same origin X give " 3 from X;". Empty when
// nothing is alive.
std::string describe(const host::GdiAccounting& accounting) {
    std::string text;
    std::map<std::string, int> by_call;
    for (const auto& [object, made_by] : accounting.alive()) ++by_call[made_by];
    for (const auto& [made_by, count] : by_call) text += " " + std::to_string(count) + " from " + made_by + ";";
    return text;
}

// The log also lists windows destroyed since, so each handle is tested now instead of taking the
// size of the log.
int live_windows(const host::CreationLog& log) {
    int live = 0;
    for (const host::CreatedWindow& created : log.windows()) live += IsWindow(created.window) ? 1 : 0;
    return live;
}

// Runs the row whose command equals the argument and compares the objects and windows alive after
// settling with those alive at the end. A name that matches no row checks nothing, so the tests
// below must spell the command exactly as the table does.
void soak(std::string_view command) {
    // Declared first and so destroyed last: the replaced imports stay in place until the windows
    // of Bed are gone. Rows depend on them, as with fontdlg, whose ChooseFontA is answered at once
    // instead of opening a dialog.
    reliability::Sandbox sandbox;
    RemoveBitmapFile remove_bitmap_file;
    for (const SoakCase& soak : soak_cases()) {
        if (command != soak.command) continue;
        Bed bed;
        // Calling an empty std::function would throw, hence the test for rows without a prepare
        // step.
        if (soak.prepare) soak.prepare(bed);
        // Both counters start after prepare, so objects and windows from the setup stay out of the
        // comparison.
        host::GdiAccounting accounting;
        host::CreationLog log;
        const DWORD started = GetTickCount();
        int round = 0;
        for (; round < settle_calls; ++round) soak.call_once(bed, round);
        // Work still waiting in the message queue is done before the first count, as it is before
        // the last one, so both are taken in the same state.
        host::pump_messages();
        const std::size_t settled_objects = accounting.alive().size();
        const int settled_windows = live_windows(log);
        for (; round < soak_calls; ++round) {
            soak.call_once(bed, round);
            // Pumps at rounds 500, 1000 and so on to 9500, so posted messages do not pile up over
            // the whole run.
            if (round % 500 == 0) host::pump_messages();
        }
        host::pump_messages();
        const int calls_after_settling = soak_calls - settle_calls;
        // Equality, not an upper limit: an object too few fails as well as one too many. With
        // nothing kept per call the number must not move; for geticon it must grow by exactly
        // 9,900.
        EXPECT_EQ(settled_objects + static_cast<std::size_t>(soak.objects_kept_per_call) * calls_after_settling,
                  accounting.alive().size())
            << "objects alive after " << settle_calls << " and after " << soak_calls << " calls; left:"
            << describe(accounting) << " (made " << accounting.made() << ", given back " << accounting.given_back()
            << ", handed over " << accounting.handed_over() << ")";
        EXPECT_EQ(0, accounting.foreign_given_back()) << "deleted objects it did not make (the host's, or stock ones)";
        EXPECT_EQ(settled_windows + soak.windows_kept_per_call * calls_after_settling, live_windows(log))
            << "windows it made that are still there";
        // Printed for passing runs too. The unsigned subtraction gives the right time even if the
        // tick count wraps to 0 during the run.
        std::printf("soak %s: %d calls in %lu ms, %d objects made, %d given back, %d handed over, %zu alive\n",
                    soak.command, soak_calls, GetTickCount() - started, accounting.made(), accounting.given_back(),
                    accounting.handed_over(), accounting.alive().size());

    }
}

}  // namespace

// One test for each row, so that a single command can be run by filter and a failure names it. A
// new row needs its own line here to be run.
TEST(ResourceSoak, Gfbox) { soak("gfbox"); }
TEST(ResourceSoak, Gfcircle) { soak("gfcircle"); }
TEST(ResourceSoak, Gfrndbox) { soak("gfrndbox"); }
TEST(ResourceSoak, Gfline) { soak("gfline"); }
TEST(ResourceSoak, Gfpaint) { soak("gfpaint"); }
TEST(ResourceSoak, Gdbox) { soak("gdbox"); }
TEST(ResourceSoak, Xgrfset) { soak("xgrfset"); }
TEST(ResourceSoak, Stsicon) { soak("stsicon"); }
TEST(ResourceSoak, Menubmp) { soak("menubmp"); }
TEST(ResourceSoak, Tasktry) { soak("tasktry"); }
TEST(ResourceSoak, Coloful) { soak("coloful"); }
TEST(ResourceSoak, Btnout) { soak("btnout"); }
TEST(ResourceSoak, Wsrgn) { soak("wsrgn"); }
TEST(ResourceSoak, Skelton) { soak("skelton"); }
TEST(ResourceSoak, Imgrgn2) { soak("imgrgn2"); }
TEST(ResourceSoak, Imgobj) { soak("imgobj"); }
TEST(ResourceSoak, Putclip) { soak("putclip"); }
TEST(ResourceSoak, Getclip) { soak("getclip"); }
TEST(ResourceSoak, Deskcapt) { soak("deskcapt"); }
TEST(ResourceSoak, Dspicon) { soak("dspicon"); }
TEST(ResourceSoak, Drawcur) { soak("drawcur"); }
TEST(ResourceSoak, Geticon) { soak("geticon"); }
TEST(ResourceSoak, Icondraw) { soak("icondraw"); }
TEST(ResourceSoak, Captmode) { soak("captmode"); }
TEST(ResourceSoak, Fontdlg) { soak("fontdlg"); }
TEST(ResourceSoak, Stsbar) { soak("stsbar"); }
TEST(ResourceSoak, Trackbar) { soak("trackbar"); }
TEST(ResourceSoak, Progbar) { soak("progbar"); }
TEST(ResourceSoak, Spinctl) { soak("spinctl"); }
// A test name must be a valid identifier, so the "+" of the row's command is written out here.
TEST(ResourceSoak, ToolsetAndToolclr) { soak("toolset+toolclr"); }
