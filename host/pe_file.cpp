/*
 * Parses a 32-bit PE image held wholly in memory. PeFile::read loads the bytes into a FileBytes,
 * checks the DOS and NT headers, gathers the section table, then follows the export and import
 * directories. Those hold addresses relative to the loaded image, so each goes through the
 * file_offset lambda before FileBytes reads there. A structure that runs past the end of the file
 * gives up the whole read, while an unreadable name is kept as an empty string.
 */
#include "host/pe_file.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace host {
namespace {

class FileBytes {
public:
    explicit FileBytes(std::vector<char> bytes) : bytes_(std::move(bytes)) {}

    template <typename T>
    std::optional<T> at(std::size_t offset) const {
        if (offset + sizeof(T) > bytes_.size()) return std::nullopt;
        T value;
        // Copying the bytes out allows an unaligned offset; T has to be trivially copyable.
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }

    std::optional<std::string> string_at(std::size_t offset) const {
        if (offset >= bytes_.size()) return std::nullopt;
        // The search is bounded by the end of the file, so a string without its NUL gives nullopt
        // instead of running on.
        const void* end = std::memchr(bytes_.data() + offset, 0, bytes_.size() - offset);
        if (end == nullptr) return std::nullopt;
        return std::string(bytes_.data() + offset, static_cast<const char*>(end));
    }

private:
    std::vector<char> bytes_;
};

}  // namespace

std::optional<PeFile> PeFile::read(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    const FileBytes file(std::vector<char>(std::istreambuf_iterator<char>(stream), {}));

    const auto dos = file.at<IMAGE_DOS_HEADER>(0);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return std::nullopt;
    const auto nt = file.at<IMAGE_NT_HEADERS32>(dos->e_lfanew);
    if (!nt || nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        return std::nullopt;
    }
    // The section table follows the optional header, whose size the file itself states: with
    // e_lfanew 128 and a size of 224 it starts at 128 + 24 + 224 = 376.
    const std::size_t sections_offset = dos->e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                                        nt->FileHeader.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections;
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
        const auto section = file.at<IMAGE_SECTION_HEADER>(sections_offset + i * sizeof(IMAGE_SECTION_HEADER));
        if (!section) return std::nullopt;
        sections.push_back(*section);
    }
    // Maps an address in the loaded image to its place in the file: with a section at 0x2000 whose
    // raw data starts at 0x600, 0x2010 becomes 0x610.
    auto file_offset = [&](DWORD rva) -> std::size_t {
        for (const IMAGE_SECTION_HEADER& section : sections) {
            const DWORD size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + size) {
                return rva - section.VirtualAddress + section.PointerToRawData;
            }
        }
        return static_cast<std::size_t>(-1);
    };

    PeFile pe;
    const IMAGE_DATA_DIRECTORY exports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (exports.VirtualAddress != 0) {
        const auto directory = file.at<IMAGE_EXPORT_DIRECTORY>(file_offset(exports.VirtualAddress));
        if (!directory) return std::nullopt;
        pe.export_module_name = file.string_at(file_offset(directory->Name)).value_or("");
        for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
            const auto name_rva = file.at<DWORD>(file_offset(directory->AddressOfNames) + 4 * i);
            if (!name_rva) return std::nullopt;
            pe.exported_names.push_back(file.string_at(file_offset(*name_rva)).value_or(""));
        }
    }
    const IMAGE_DATA_DIRECTORY imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress != 0) {
        for (std::size_t offset = file_offset(imports.VirtualAddress);; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto descriptor = file.at<IMAGE_IMPORT_DESCRIPTOR>(offset);
            if (!descriptor) return std::nullopt;
            // The descriptor array carries no count; an entry with Name 0 ends it.
            if (descriptor->Name == 0) break;
            pe.imported_modules.push_back(file.string_at(file_offset(descriptor->Name)).value_or(""));
            // Some linkers leave the first table out; on disk the second normally lists the same
            // names.
            const DWORD names = descriptor->OriginalFirstThunk != 0 ? descriptor->OriginalFirstThunk : descriptor->FirstThunk;
            for (std::size_t entry = file_offset(names);; entry += sizeof(DWORD)) {
                const auto thunk = file.at<DWORD>(entry);
                if (!thunk) return std::nullopt;
                if (*thunk == 0) break;
                // The high bit marks an import by ordinal, which has no name to read.
                if ((*thunk & IMAGE_ORDINAL_FLAG32) != 0) continue;
                // A hint word, then the name.
                pe.imported_functions.push_back(file.string_at(file_offset(*thunk) + 2).value_or(""));
            }
        }
    }
    return pe;
}

}  // namespace host
