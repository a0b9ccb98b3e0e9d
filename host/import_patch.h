// Redirects one import of a loaded module (the plugin) to a function of the test's, by rewriting
// the module's import address table, and puts the original back when it goes out of scope.
// Used for calls whose effects reach beyond the test: they are recorded and answered instead.
#pragma once

#include <windows.h>

namespace host {

class ImportPatch {
public:
    ImportPatch(HMODULE module, const char* dll_name, const char* function_name, const void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    // False when the module does not import the function (nothing was patched).
    bool active() const { return slot_ != nullptr; }
    const void* original() const { return original_; }

private:
    void** slot_ = nullptr;
    const void* original_ = nullptr;
};

// The plugin's imports: ImportPatch on the loaded Ciswwra.dll.
class PluginImportPatch : public ImportPatch {
public:
    PluginImportPatch(const char* dll_name, const char* function_name, const void* replacement);
};

}  // namespace host
