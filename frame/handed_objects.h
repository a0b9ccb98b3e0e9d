// Objects the plugin made and handed to a control that does not free them (a status-bar part's
// icon, a menu item's bitmap): remembered, so that the plugin frees its own object once a later
// call has put another in its place, and never one the script or the host put there.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>

namespace ciswwra {

template <std::size_t capacity>
class HandedObjects {
public:
    // Remembers an object; when the table is full it is not remembered and simply stays.
    void remember(HANDLE object) {
        for (HANDLE& slot : slots_) {
            if (slot == nullptr) {
                slot = object;
                return;
            }
        }
    }
    // True when the object was one of the remembered ones; it is forgotten.
    bool forget(HANDLE object) {
        if (object == nullptr) return false;
        for (HANDLE& slot : slots_) {
            if (slot == object) {
                slot = nullptr;
                return true;
            }
        }
        return false;
    }

private:
    std::array<HANDLE, capacity> slots_{};
};

}  // namespace ciswwra
