// The drawing and region commands with each of their allocations (device contexts, bitmaps,
// brushes, pens, regions, SelectObject) made to fail in turn through the plugin's import table,
// as a full GDI heap on Windows 95/98 would: the command gives the result its description gives
// for that failure, or its normal result where failures go unreported, never crashes, leaves
// nothing behind and leaves the host's bitmap with what was selected into it.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/gdi_accounting.h"
#include "host/guarded_text.h"
#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "tests/reliability/sandbox.h"

namespace {

using host::call;

struct Bed {
    host::StandInWindow window{{.id = 0, .width = 200, .height = 150, .title = "failing calls"}};
    host::StandInWindow shaped{{.id = 4, .width = 180, .height = 120, .x = 300, .title = "failing calls, shaped"}};
    int button = -1;
    int input = -1;
    Bed() {
        window.set_position(10, 10);
        window.set_object_size(60, 24);
        button = window.add_button("button");
        window.set_position(10, 40);
        input = window.add_input("input");
        window.set_position(20, 60);
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 180; ++x) SetPixel(shaped.bitmap_dc(), x, y, (x / 20 + y / 20) % 2 ? RGB(255, 0, 0) : RGB(255, 255, 255));
        }
        call("clippos", 0, 0, 40, 30);
        // Figures with a pen and a hatched brush, so that each makes and selects two objects.
        static auto settings = host::GuardedVariable::integers({10, 10, 90, 70, PS_DASH, 1, 12, 12});
        call("gfinit", settings.record(), 3, HS_DIAGCROSS);
    }
};

struct FailingCase {
    const char* command;
    std::function<int(Bed&)> call_once;
    std::set<int> results;   // what a call may give when one of its allocations fails
    int kept_per_call = 0;   // objects its description says it keeps (in a table, on a control)
    int normal_result = 0;
};

const std::vector<FailingCase>& failing_cases() {
    static const std::vector<FailingCase> cases = {
        {"gfbox", [](Bed& bed) { return call("gfbox", bed.window.record(), 1, 2, 3); }, {0}},
        {"gfcircle", [](Bed& bed) { return call("gfcircle", bed.window.record(), 1, 2, 3); }, {0}},
        {"gfrndbox", [](Bed& bed) { return call("gfrndbox", bed.window.record(), 1, 2, 3); }, {0}},
        {"gfline", [](Bed& bed) { return call("gfline", bed.window.record()); }, {0}},
        {"gfpaint", [](Bed& bed) { return call("gfpaint", bed.window.record(), 100, 100); }, {0, -1}, 0, -1},
        {"btnout", [](Bed& bed) { return call("btnout", bed.window.record(), bed.button, 0); }, {0}},
        {"wsrgn ellipse", [](Bed& bed) { return call("wsrgn", bed.shaped.record(), 0, 0); }, {0}},
        {"wsrgn rounded", [](Bed& bed) { return call("wsrgn", bed.shaped.record(), 1, 1); }, {0}},
        {"skelton hole", [](Bed& bed) { return call("skelton", bed.shaped.record(), 0, 40, 30); }, {0}},
        {"skelton island", [](Bed& bed) { return call("skelton", bed.shaped.record(), 5, 40, 30); }, {0}},
        {"imgrgn2", [](Bed& bed) { return call("imgrgn2", bed.shaped.record(), 300, 40); }, {0, -1}},
        {"coloful", [](Bed& bed) { return call("coloful", bed.window.record(), bed.input, RGB(10, 200, 30)); }, {0, -1}, 1},
        {"putclip", [](Bed& bed) { return call("putclip", bed.window.record(), 80, 60); }, {0}},
        {"getclip", [](Bed& bed) { return call("getclip", bed.window.record()); }, {0}},
        {"deskcapt", [](Bed& bed) { return call("deskcapt", bed.window.record()); }, {0}},
        {"imgobj", [](Bed& bed) { return call("imgobj", bed.window.record(), bed.button); }, {0}, 1},
        {"dspicon", [](Bed& bed) {
             static host::GuardedText file("shell32.dll");
             return call("dspicon", bed.window.record(), file.address());
         }, {0}},
        {"stsicon", [](Bed& bed) { return call("stsicon", bed.window.record(), 0); }, {0}, 1},
        {"captmode 1", [](Bed& bed) {
             call("putclip", bed.window.record(), 40, 30);
             return call("captmode", bed.shaped.record(), 1, 0);
         }, {0}},
    };
    return cases;
}

std::string left_behind(const host::GdiAccounting& accounting) {
    std::string text;
    for (const auto& [object, made_by] : accounting.alive()) text += " " + made_by;
    return text;
}

}  // namespace

// The test's own region library (it answers the bounding box of the picture's non-white pixels),
// found by imgrgn only while this test runs.
class RegionLibraryInSearch {
public:
    RegionLibraryInSearch() {
        char path[MAX_PATH];
        GetModuleFileNameA(nullptr, path, sizeof path);
        std::string folder(path);
        folder = folder.substr(0, folder.find_last_of('\\')) + "\\fixtures\\with_dc2rgn";
        SetDllDirectoryA(folder.c_str());
    }
    ~RegionLibraryInSearch() { SetDllDirectoryA(nullptr); }
};

TEST(FailingCalls, EachAllocationFailingInTurnLeavesNothingBehind) {
    reliability::Sandbox sandbox;
    RegionLibraryInSearch region_library;
    int failures_made = 0;
    for (const FailingCase& failing : failing_cases()) {
        SCOPED_TRACE(failing.command);
        Bed bed;
        if (std::string(failing.command) == "stsicon") call("stsbar", bed.window.record(), 64, 0);
        // A first call puts in place what the command keeps, and counts its allocations.
        host::GdiAccounting accounting;
        accounting.fail_allocation(-1);
        const int normal_result = failing.call_once(bed);
        const int allocations = accounting.allocations();
        EXPECT_EQ(failing.normal_result, normal_result) << "the call without failures";
        EXPECT_GT(allocations, 0) << "the call allocates something that can fail";
        host::pump_messages();
        HDC dc = bed.window.bitmap_dc();
        const HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN), brush = GetCurrentObject(dc, OBJ_BRUSH),
                      bitmap = GetCurrentObject(dc, OBJ_BITMAP);
        for (int index = 0; index < allocations; ++index) {
            SCOPED_TRACE("allocation " + std::to_string(index) + " of " + std::to_string(allocations) + " fails");
            const std::size_t alive_before = accounting.alive().size();
            accounting.fail_allocation(index);
            const int result = failing.call_once(bed);
            host::pump_messages();
            failures_made += accounting.failed() ? 1 : 0;
            EXPECT_EQ(1u, failing.results.count(result)) << "gave " << result;
            EXPECT_LE(accounting.alive().size(), alive_before + failing.kept_per_call)
                << "left behind:" << left_behind(accounting);
            EXPECT_EQ(0, accounting.foreign_given_back()) << "deleted objects it did not make";
            EXPECT_EQ(pen, GetCurrentObject(dc, OBJ_PEN)) << "the host's pen selected again";
            EXPECT_EQ(brush, GetCurrentObject(dc, OBJ_BRUSH)) << "the host's brush selected again";
            EXPECT_EQ(bitmap, GetCurrentObject(dc, OBJ_BITMAP)) << "the host's bitmap still selected";
        }
        accounting.fail_allocation(-1);
        EXPECT_EQ(1u, failing.results.count(failing.call_once(bed))) << "a call after the failures works again";

    }
    std::printf("failing calls: %zu commands, %d allocations made to fail\n", failing_cases().size(), failures_made);
}
