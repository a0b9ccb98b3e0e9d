// A small system-information panel: processor and clock rate, memory, platform and free
// resources, the system folder and the drives, as a script would print them into its window,
// in the left column below the figures.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "host/host_variable.h"
#include "host/plugin.h"

namespace {

using host::address_param;
using host::call;
using host::GuardedVariable;

// Each getter fills a variable whose contents are then formatted into a line. The memory and disk
// lines appear only when their call returns 0, so the result holds four to six lines, in display
// order.
std::vector<std::string> system_lines() {
    std::vector<std::string> lines;
    // Shared by the formatted lines: push_back copies it into a string, so the next snprintf may
    // overwrite it. Longer text is cut to 255 characters.
    char line[256];

    GuardedVariable processor = GuardedVariable::string("", 16);
    call("getproces", processor.record());
    GuardedVariable rate = GuardedVariable::integers(1);
    call("getcpu", rate.record());
    // getcpu stores the rate plus one, 0 without a time-stamp counter.
    std::snprintf(line, sizeof line, "Processor  %s, %d MHz", processor.text().c_str(),
                  rate.ints()[0] > 0 ? rate.ints()[0] - 1 : 0);
    lines.push_back(line);

    GuardedVariable memory = GuardedVariable::integers(7);
    if (call("getwinmem", memory.record(), 2) == 0) {
        // Element 2 is printed as the free amount and element 1 as the total, hence the reversed
        // argument order.
        std::snprintf(line, sizeof line, "Memory     %d %% in use, %d of %d MB free", memory.ints()[0], memory.ints()[2],
                      memory.ints()[1]);
        lines.push_back(line);
    }

    GuardedVariable platform = GuardedVariable::integers(1);
    call("getplatos", platform.record());
    GuardedVariable resources = GuardedVariable::integers(3);
    // The result of getsysres alone picks the 95/98 wording; the platform code counts only when
    // that call does not return 0, and 3 is then shown as Windows NT.
    if (call("getsysres", resources.record()) == 0) {
        std::snprintf(line, sizeof line, "Platform   Windows 95/98, resources %d/%d/%d %% free", resources.ints()[0],
                      resources.ints()[1], resources.ints()[2]);
    } else {
        std::snprintf(line, sizeof line, "Platform   %s (code %d)", platform.ints()[0] == 3 ? "Windows NT" : "Windows",
                      platform.ints()[0]);
    }
    lines.push_back(line);

    GuardedVariable folder = GuardedVariable::string("", 256);
    call("getsysdir", folder.record());
    lines.push_back("System     " + folder.text());

    static const char* const type_names[] = {"unknown", "none", "removable", "fixed", "network", "CD-ROM", "RAM disk"};
    std::string drives = "Drives    ";
    for (int number = 1; number <= 26; ++number) {
        GuardedVariable type = GuardedVariable::integers(1);
        char root[4] = "";
        call("getdvtype", type.record(), number, 0, address_param(root));
        // The range test drops types 0 and 1 and keeps the index inside the seven names. Type 3
        // with a root starting in C adds " C: fixed".
        if (type.ints()[0] >= 2 && type.ints()[0] <= 6) drives += std::string(" ") + root[0] + ": " + type_names[type.ints()[0]];
    }
    const std::string system_root = folder.text().substr(0, 3);
    GuardedVariable space = GuardedVariable::integers(4);
    if (call("getfreesp", space.record(), address_param(system_root.c_str())) == 0) {
        std::snprintf(line, sizeof line, "Disk       %s %d of %d MB free", system_root.c_str(), space.ints()[3],
                      space.ints()[2]);
        lines.push_back(line);
    }
    // Built before the disk line but added last, so the drives end the panel.
    lines.push_back(drives);
    return lines;
}

void show_system_information(host::StandInWindow& window) {
    HDC dc = window.bitmap_dc();
    RECT panel{10, 410, 310, 538};
    HBRUSH background = CreateSolidBrush(RGB(255, 255, 250));
    FillRect(dc, &panel, background);
    DeleteObject(background);
    FrameRect(dc, &panel, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));

    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(30, 40, 70));
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TextOutA(dc, panel.left + 8, panel.top + 6, "System information", 18);
    // Rows are 16 high and start at 436, so six lines end at 532, above the panel's bottom at 538;
    // a seventh would cross it.
    int y = panel.top + 26;
    for (const std::string& line : system_lines()) {
        RECT row{panel.left + 8, y, panel.right - 6, y + 16};
        // DT_NOPREFIX keeps an ampersand in a path from turning into an underline.
        DrawTextA(dc, line.c_str(), static_cast<int>(line.size()), &row, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        y += 16;
    }
    SelectObject(dc, old_font);
}

const demo::SceneRegistration scene("system information", 50, show_system_information);

}  // namespace
