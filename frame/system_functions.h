// Calls that some of the systems the plugin serves lack (Windows 95 and NT 4 without Internet
// Explorer 4, Windows 95 before OSR2): looked up when a command needs them, never imported, so
// the DLL loads everywhere and the command falls back or declines where a call is missing.
#pragma once

#include <windows.h>

namespace ciswwra {

// The function exported by a system library under this name (or MAKEINTRESOURCEA(ordinal)), or
// nullptr. The library is loaded if the process has not loaded it yet, and stays loaded.
// Looked up on every call, so that a test can answer the lookup through the plugin's imports.
template <typename Function>
Function* find_system_function(const char* library, const char* name) {
    HMODULE module = GetModuleHandleA(library);
    if (module == nullptr) module = LoadLibraryA(library);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace ciswwra
