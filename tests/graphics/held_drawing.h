// Drawing that GDI still holds in its batch, as Windows NT holds drawing calls until GdiFlush or
// a later call that is not batched (Wine draws at once, so a test stands in for the batch). The
// drawing is done when the plugin calls GdiFlush, or at finish(), where the batch would have run
// on anyway. A command that touches a bitmap's bits without flushing first meets them as they
// were before the held drawing, and the drawing then lands over what the command did.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "host/import_patch.h"

class HeldDrawing {
public:
    explicit HeldDrawing(std::function<void()> drawing)
        : drawing_(std::move(drawing)), patch_("gdi32.dll", "GdiFlush", reinterpret_cast<const void*>(flush)) {
        held = this;
    }
    ~HeldDrawing() { held = nullptr; }
    HeldDrawing(const HeldDrawing&) = delete;
    HeldDrawing& operator=(const HeldDrawing&) = delete;

    void finish() {
        if (drawing_) std::exchange(drawing_, nullptr)();
    }

private:
    static BOOL WINAPI flush() {
        held->finish();
        return reinterpret_cast<decltype(&GdiFlush)>(held->patch_.original())();
    }

    static inline HeldDrawing* held = nullptr;
    std::function<void()> drawing_;
    host::PluginImportPatch patch_;
};
