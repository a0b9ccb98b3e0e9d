/*
 * Routes a plugin's imported GDI, USER and shell calls through replacement functions that keep
 * count of the objects. One table, ACCOUNTED_IMPORTS, is expanded for the pointers to the
 * originals, for the replacement functions and, in the constructor, for the patches. The
 * replacements are free functions, so they reach the live GdiAccounting through its static
 * current. Calls that allocate first ask allocation_fails, which numbers them and may force a
 * failure; the objects they make are then noted in alive_, from which a give-back or hand-over
 * removes the handle.
 */
#include "host/gdi_accounting.h"

#include <shellapi.h>

#include "host/import_patch.h"

namespace host {

// Only one accounting may live at a time: a second would take over the calls, and the first one
// destroyed would leave null for the other.
GdiAccounting* GdiAccounting::current = nullptr;

namespace {

// One replacement function per accounted import, with the original it calls.
#define ACCOUNTED_IMPORTS(MAKES, GIVES_BACK, OTHER)                                                                   \
    MAKES("gdi32.dll", CreatePen, HPEN, (int a, int b, COLORREF c), (a, b, c))                                        \
    MAKES("gdi32.dll", CreatePenIndirect, HPEN, (const LOGPEN* a), (a))                                              \
    MAKES("gdi32.dll", CreateSolidBrush, HBRUSH, (COLORREF a), (a))                                                   \
    MAKES("gdi32.dll", CreateHatchBrush, HBRUSH, (int a, COLORREF b), (a, b))                                         \
    MAKES("gdi32.dll", CreatePatternBrush, HBRUSH, (HBITMAP a), (a))                                                  \
    MAKES("gdi32.dll", CreateBrushIndirect, HBRUSH, (const LOGBRUSH* a), (a))                                        \
    MAKES("gdi32.dll", CreateCompatibleDC, HDC, (HDC a), (a))                                                         \
    MAKES("gdi32.dll", CreateDCA, HDC, (LPCSTR a, LPCSTR b, LPCSTR c, const DEVMODEA* d), (a, b, c, d))               \
    MAKES("gdi32.dll", CreateCompatibleBitmap, HBITMAP, (HDC a, int b, int c), (a, b, c))                             \
    MAKES("gdi32.dll", CreateBitmap, HBITMAP, (int a, int b, UINT c, UINT d, const void* e), (a, b, c, d, e))         \
    MAKES("gdi32.dll", CreateDIBSection, HBITMAP, (HDC a, const BITMAPINFO* b, UINT c, void** d, HANDLE e, DWORD f),  \
          (a, b, c, d, e, f))                                                                                         \
    MAKES("gdi32.dll", CreateDIBitmap, HBITMAP,                                                                       \
          (HDC a, const BITMAPINFOHEADER* b, DWORD c, const void* d, const BITMAPINFO* e, UINT f), (a, b, c, d, e, f)) \
    MAKES("gdi32.dll", CreateRectRgn, HRGN, (int a, int b, int c, int d), (a, b, c, d))                               \
    MAKES("gdi32.dll", CreateRectRgnIndirect, HRGN, (const RECT* a), (a))                                            \
    MAKES("gdi32.dll", CreateEllipticRgn, HRGN, (int a, int b, int c, int d), (a, b, c, d))                           \
    MAKES("gdi32.dll", CreateEllipticRgnIndirect, HRGN, (const RECT* a), (a))                                        \
    MAKES("gdi32.dll", CreateRoundRectRgn, HRGN, (int a, int b, int c, int d, int e, int f), (a, b, c, d, e, f))       \
    MAKES("gdi32.dll", CreatePolygonRgn, HRGN, (const POINT* a, int b, int c), (a, b, c))                             \
    MAKES("gdi32.dll", ExtCreateRegion, HRGN, (const XFORM* a, DWORD b, const RGNDATA* c), (a, b, c))                \
    MAKES("gdi32.dll", PathToRegion, HRGN, (HDC a), (a))                                                              \
    MAKES("gdi32.dll", CreateFontIndirectA, HFONT, (const LOGFONTA* a), (a))                                         \
    MAKES("gdi32.dll", CreateFontA, HFONT,                                                                           \
          (int a, int b, int c, int d, int e, DWORD f, DWORD g, DWORD h, DWORD i, DWORD j, DWORD k, DWORD l, DWORD m, \
           LPCSTR n),                                                                                                 \
          (a, b, c, d, e, f, g, h, i, j, k, l, m, n))                                                                 \
    MAKES("user32.dll", GetDC, HDC, (HWND a), (a))                                                                    \
    MAKES("user32.dll", GetWindowDC, HDC, (HWND a), (a))                                                              \
    MAKES("user32.dll", GetDCEx, HDC, (HWND a, HRGN b, DWORD c), (a, b, c))                                           \
    MAKES("user32.dll", LoadBitmapA, HBITMAP, (HINSTANCE a, LPCSTR b), (a, b))                                        \
    MAKES("user32.dll", CopyImage, HANDLE, (HANDLE a, UINT b, int c, int d, UINT e), (a, b, c, d, e))                 \
    MAKES("user32.dll", CopyIcon, HICON, (HICON a), (a))                                                              \
    MAKES("user32.dll", CreateIconIndirect, HICON, (ICONINFO * a), (a))                                               \
    MAKES("user32.dll", LoadCursorFromFileA, HCURSOR, (LPCSTR a), (a))                                                \
    GIVES_BACK("gdi32.dll", DeleteObject, BOOL, (HGDIOBJ a), (a), a)                                                  \
    GIVES_BACK("gdi32.dll", DeleteDC, BOOL, (HDC a), (a), a)                                                          \
    GIVES_BACK("user32.dll", ReleaseDC, int, (HWND a, HDC b), (a, b), b)                                              \
    GIVES_BACK("user32.dll", DestroyIcon, BOOL, (HICON a), (a), a)                                                    \
    GIVES_BACK("user32.dll", DestroyCursor, BOOL, (HCURSOR a), (a), a)                                                \
    OTHER("gdi32.dll", SelectObject)                                                                                  \
    OTHER("user32.dll", LoadImageA)                                                                                   \
    OTHER("user32.dll", SetWindowRgn)                                                                                 \
    OTHER("user32.dll", SetClipboardData)                                                                             \
    OTHER("shell32.dll", ExtractIconA)                                                                                \
    OTHER("shell32.dll", ExtractIconExA)

// The originals are kept untyped; callers pass decltype(&name), so signature and calling
// convention come from the Windows headers.
template <typename Function>
Function original_of(const void* original) {
    return reinterpret_cast<Function>(const_cast<void*>(original));
}

#define DECLARE_ORIGINAL(dll, name, ...) const void* original_##name = nullptr;
#define DECLARE_OTHER(dll, name) const void* original_##name = nullptr;
ACCOUNTED_IMPORTS(DECLARE_ORIGINAL, DECLARE_ORIGINAL, DECLARE_OTHER)

GdiAccounting& accounting() { return *GdiAccounting::current; }

// Expands to the replacement for a call that makes an object. accounted_CreateSolidBrush, for one,
// returns null without touching GDI when its number is the one to fail. The number is used up even
// when the original itself returns null, but only a real handle is noted, under the name of the
// call.
#define DEFINE_MAKES(dll, name, type, params, args)                              \
    type WINAPI accounted_##name params {                                        \
        if (accounting().allocation_fails()) return nullptr;                     \
        const type made = original_of<decltype(&name)>(original_##name) args;    \
        if (made != nullptr) accounting().note_made(made, #name);                \
        return made;                                                             \
    }
// The object is noted only after a nonzero result, so a refused DeleteObject leaves its handle in
// alive_. The last argument of the row picks the handle among the parameters: for ReleaseDC it is
// b, the DC, not a, the window. These calls take no allocation number.
#define DEFINE_GIVES_BACK(dll, name, type, params, args, object)                 \
    type WINAPI accounted_##name params {                                        \
        const type result = original_of<decltype(&name)>(original_##name) args;  \
        if (result) accounting().note_given_back(object);                        \
        return result;                                                           \
    }
// Empty, because the OTHER rows have rules of their own: each needs a function named accounted_
// plus the import, written by hand below, or the constructor does not compile.
#define DEFINE_OTHER(dll, name)
ACCOUNTED_IMPORTS(DEFINE_MAKES, DEFINE_GIVES_BACK, DEFINE_OTHER)

HGDIOBJ WINAPI accounted_SelectObject(HDC dc, HGDIOBJ object) {
    // Selecting an object the plugin made can fail for want of memory; selecting back what was
    // there before cannot, and is never made to.
    if (accounting().alive().count(object) == 1 && accounting().allocation_fails()) {
        return GetObjectType(object) == OBJ_REGION ? reinterpret_cast<HGDIOBJ>(ERROR) : nullptr;
    }
    accounting().note_selection();
    return original_of<decltype(&SelectObject)>(original_SelectObject)(dc, object);
}

HANDLE WINAPI accounted_LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags) {
    // Asked before the flags are looked at, so loading a shared image takes an allocation number
    // too, though it is not noted as made.
    if (accounting().allocation_fails()) return nullptr;
    HANDLE image = original_of<decltype(&LoadImageA)>(original_LoadImageA)(instance, name, type, width, height, flags);
    // A shared image belongs to the system and is never destroyed by its user.
    if (image != nullptr && (flags & LR_SHARED) == 0) accounting().note_made(image, "LoadImageA");
    return image;
}

int WINAPI accounted_SetWindowRgn(HWND window, HRGN region, BOOL redraw) {
    const int result = original_of<decltype(&SetWindowRgn)>(original_SetWindowRgn)(window, region, redraw);
    // Once the call succeeds the system owns the region, and the plugin must not delete it. A null
    // region only takes the window's region away, so nothing changes hands.
    if (result != 0 && region != nullptr) accounting().note_handed_over(region);
    return result;
}

HANDLE WINAPI accounted_SetClipboardData(UINT format, HANDLE data) {
    HANDLE result = original_of<decltype(&SetClipboardData)>(original_SetClipboardData)(format, data);
    // Null data promises to render the format later, so there is no handle to hand over. A global
    // memory block counts in handed_over_ as well, although alive_ does not hold it, since
    // GlobalAlloc is not in the table.
    if (result != nullptr && data != nullptr) accounting().note_handed_over(data);
    return result;
}

HICON WINAPI accounted_ExtractIconA(HINSTANCE instance, LPCSTR file, UINT index) {
    if (accounting().allocation_fails()) return nullptr;
    HICON icon = original_of<decltype(&ExtractIconA)>(original_ExtractIconA)(instance, file, index);
    // Index -1 asks for the number of icons in the file, and 1 means the file is no program: neither is an icon.
    if (index != static_cast<UINT>(-1) && reinterpret_cast<UINT_PTR>(icon) > 1) accounting().note_made(icon, "ExtractIconA");
    return icon;
}

UINT WINAPI accounted_ExtractIconExA(LPCSTR file, int index, HICON* large, HICON* small, UINT count) {
    // The whole call takes one allocation number, however many icons it yields; 0 reports that
    // none was extracted.
    if (accounting().allocation_fails()) return 0;
    const UINT result = original_of<decltype(&ExtractIconExA)>(original_ExtractIconExA)(file, index, large, small, count);
    // With index -1 and no arrays it only counts the icons of the file.
    if (index != -1 || large != nullptr || small != nullptr) {
        // Limited by the result too, since a file may hold fewer icons than asked for. The large
        // and the small icon of an index are separate handles: with count 2 and both arrays, up to
        // four are noted.
        for (UINT i = 0; i < count && i < result; ++i) {
            if (large != nullptr && large[i] != nullptr) accounting().note_made(large[i], "ExtractIconExA");
            if (small != nullptr && small[i] != nullptr) accounting().note_made(small[i], "ExtractIconExA");
        }
    }
    return result;
}

}  // namespace

// Defined here so that the header need not know PluginImportPatch. The list owns the patches for
// as long as the accounting lasts; names holds their import names in the same order.
struct GdiAccounting::Patches {
    std::vector<std::unique_ptr<PluginImportPatch>> list;
    std::vector<std::string> names;
};

GdiAccounting::GdiAccounting() : patches_(std::make_unique<Patches>()) {
    // Set before the first patch goes in, since a replacement function dereferences it at once.
    current = this;
// One block per table row. An active patch is moved into the list, to outlive the block, and its
// original is stored for the replacement to call; an inactive one is destroyed at the end of the
// block and its name left out of patched().
#define PATCH(dll, name, ...)                                                                                         \
    {                                                                                                                 \
        auto patch = std::make_unique<PluginImportPatch>(dll, #name, reinterpret_cast<const void*>(accounted_##name)); \
        if (patch->active()) {                                                                                        \
            original_##name = patch->original();                                                                      \
            patches_->names.push_back(#name);                                                                         \
            patches_->list.push_back(std::move(patch));                                                               \
        }                                                                                                             \
    }
#define PATCH_OTHER(dll, name) PATCH(dll, name)
    ACCOUNTED_IMPORTS(PATCH, PATCH, PATCH_OTHER)
#undef PATCH
#undef PATCH_OTHER
}

GdiAccounting::~GdiAccounting() {
    // The patches go before current is cleared: an import that still led to a replacement function
    // would make it dereference null.
    patches_.reset();
    current = nullptr;
}

std::vector<std::string> GdiAccounting::patched() const { return patches_->names; }

// Also restarts the numbering of allocations: a failure index set earlier stays in force and is
// counted from this point. Objects made before and deleted afterwards count as foreign, since
// alive_ has forgotten them.
void GdiAccounting::reset_counts() {
    alive_.clear();
    made_ = given_back_ = handed_over_ = foreign_given_back_ = selections_ = allocations_ = 0;
}

bool GdiAccounting::allocation_fails() {
    // Numbers start at 0 and go up by one for each call: after fail_allocation(2) two calls pass,
    // the third fails, and the later ones pass again. A fail_index_ of -1 matches no number.
    const bool fails = allocations_ == fail_index_;
    ++allocations_;
    if (fails) failed_ = true;
    return fails;
}

void GdiAccounting::note_made(HANDLE object, const char* call) {
    ++made_;
    // A handle value noted again, as when the system reuses one, keeps a single entry with the
    // latest call, while made_ counts both.
    alive_[object] = call;
}

void GdiAccounting::note_given_back(HANDLE object) {
    ++given_back_;
    // erase returns 0 for a handle not in alive_, such as a stock object; it then counts in both
    // given_back_ and foreign_given_back_.
    if (alive_.erase(object) == 0) ++foreign_given_back_;
}

void GdiAccounting::note_handed_over(HANDLE object) {
    ++handed_over_;
    // A handle that alive_ does not hold is no error here and does not count as foreign.
    alive_.erase(object);
}

}  // namespace host
