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

// A library of the script's own (an archiver, a region library), loaded by name for the length of
// one command and released on every path after a successful load.
class ScopedLibrary {
public:
    explicit ScopedLibrary(const char* name) : module_(LoadLibraryA(name)) {
        // Values below 32 were the error codes of the first systems' loader.
        if (reinterpret_cast<UINT_PTR>(module_) < 32) module_ = nullptr;
    }
    ~ScopedLibrary() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    ScopedLibrary(const ScopedLibrary&) = delete;
    ScopedLibrary& operator=(const ScopedLibrary&) = delete;

    explicit operator bool() const { return module_ != nullptr; }
    // The entry, or nullptr when the library or the entry is missing.
    template <typename Entry>
    Entry entry(const char* name) const {
        if (module_ == nullptr) return nullptr;
        return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

private:
    HMODULE module_;
};

// The system's version record in the size every system knows; false when the query fails.
inline bool read_system_version(OSVERSIONINFOA& version) {
    static_assert(sizeof(OSVERSIONINFOA) == 148);
    version = {};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) != FALSE;
}

}  // namespace ciswwra
