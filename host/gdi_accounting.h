// Counts the GDI and USER drawing objects the plugin makes and gives back, through its import
// table (Wine's GetGuiResources counts nothing), and can make one of those calls fail on purpose.
//
// Made: pens, brushes, bitmaps, regions, fonts, memory and window device contexts, images loaded
// without LR_SHARED, icons and cursors. Given back: DeleteObject, DeleteDC, ReleaseDC,
// DestroyIcon, DestroyCursor. Handed over (owned by the system from then on): a region given to
// a window by SetWindowRgn, data given to the clipboard by SetClipboardData.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

class GdiAccounting {
public:
    GdiAccounting();
    ~GdiAccounting();
    GdiAccounting(const GdiAccounting&) = delete;
    GdiAccounting& operator=(const GdiAccounting&) = delete;

    // The objects made and neither given back nor handed over, with the call that made each.
    const std::map<HANDLE, std::string>& alive() const { return alive_; }
    int made() const { return made_; }
    int given_back() const { return given_back_; }
    int handed_over() const { return handed_over_; }
    // Objects given back that the plugin did not make here (the host's own, or stock objects).
    int foreign_given_back() const { return foreign_given_back_; }
    // Calls of SelectObject, and how many of them selected back what was selected before.
    int selections() const { return selections_; }

    // Allocating calls counted so far (making an object, obtaining a DC, selecting an object it made).
    int allocations() const { return allocations_; }
    // Makes the allocating call with this number (0 the first from now) fail as the system would:
    // a null handle (HGDI_ERROR for SelectObject). -1 fails none.
    void fail_allocation(int index) {
        fail_index_ = index;
        allocations_ = 0;
        failed_ = false;
    }
    bool failed() const { return failed_; }
    // The names of the patched imports the plugin has (functions it does not import are skipped).
    std::vector<std::string> patched() const;

    void reset_counts();

    // Used by the replacement functions.
    static GdiAccounting* current;
    bool allocation_fails();
    void note_made(HANDLE object, const char* call);
    void note_given_back(HANDLE object);
    void note_handed_over(HANDLE object);
    void note_selection() { ++selections_; }

private:
    struct Patches;
    std::unique_ptr<Patches> patches_;
    std::map<HANDLE, std::string> alive_;
    int made_ = 0;
    int given_back_ = 0;
    int handed_over_ = 0;
    int foreign_given_back_ = 0;
    int selections_ = 0;
    int allocations_ = 0;
    int fail_index_ = -1;
    bool failed_ = false;
};

}  // namespace host
