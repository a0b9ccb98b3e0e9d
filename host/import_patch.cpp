/*
 * Finds the slot of a loaded 32-bit module's import table that holds a named function's address,
 * and swaps that address while an ImportPatch lives. Only calls through this module's table are
 * redirected, not those of other modules or through addresses from GetProcAddress. The module must
 * stay loaded until the destructor has run.
 */
#include "host/import_patch.h"

#include <cstring>

#include "host/plugin.h"

namespace host {
namespace {

// Import tables may lie in read-only pages, so the page is made writable for the assignment and
// then given its former protection again.
void write_slot(void** slot, const void* value) {
    DWORD old_protection;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old_protection);
    *slot = const_cast<void*>(value);
    VirtualProtect(slot, sizeof *slot, old_protection, &old_protection);
    FlushInstructionCache(GetCurrentProcess(), slot, sizeof *slot);
}

void** find_import_slot(HMODULE module, const char* dll_name, const char* function_name) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return nullptr;

    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        // DLL names are compared without regard to case, function names exactly. The search goes
        // on after a matching DLL without the function, as a later descriptor may name the same
        // DLL.
        if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dll_name) != 0) continue;
        // The name table tells which function each slot of the address table holds.
        const DWORD names_rva = descriptor->OriginalFirstThunk != 0 ? descriptor->OriginalFirstThunk : descriptor->FirstThunk;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + names_rva);
        auto** slots = reinterpret_cast<void**>(base + descriptor->FirstThunk);
        for (int i = 0; names[i].u1.AddressOfData != 0; ++i) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL32(names[i].u1.Ordinal)) continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function_name) == 0) return &slots[i];
        }
    }
    return nullptr;
}

}  // namespace

ImportPatch::ImportPatch(HMODULE module, const char* dll_name, const char* function_name, const void* replacement)
    : slot_(find_import_slot(module, dll_name, function_name)) {
    if (slot_ == nullptr) return;
    // The old address must be saved before the write, which destroys it.
    original_ = *slot_;
    write_slot(slot_, replacement);
}

// Puts back the address found at construction. Patches on the same slot must therefore end in
// reverse order, as the later one saved the earlier one's replacement.
ImportPatch::~ImportPatch() {
    if (slot_ != nullptr) write_slot(slot_, original_);
}

PluginImportPatch::PluginImportPatch(const char* dll_name, const char* function_name, const void* replacement)
    : ImportPatch(Plugin::instance().module(), dll_name, function_name, replacement) {}

}  // namespace host
