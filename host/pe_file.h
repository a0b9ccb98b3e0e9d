// Reads the export and import directories of a PE file from its bytes on disk, as a loader
// would see them, without loading it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

struct PeFile {
    std::string export_module_name;
    std::vector<std::string> exported_names;  // in the export directory's order
    std::vector<std::string> imported_modules;
    std::vector<std::string> imported_functions;  // by name, of all modules; ordinals left out

    static std::optional<PeFile> read(const std::string& path);
};

}  // namespace host
