// LHA archive handling, forwarded to the archiver library "unlha32". The library is loaded by
// name for each call and released before the command returns, so scripts can use the commands
// whenever it is installed and get -3 when it is not.
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "frame/hspdllh4.h"
#include "frame/system_functions.h"

using namespace ciswwra;

namespace {

// The script variable that receives the library's output text, as kolhabuf named it.
struct ArchiveBuffer {
    char* text = nullptr;
    int capacity_bytes = 0;
};
ArchiveBuffer archive_buffer;

// The most output the library is ever told it may write.
constexpr DWORD output_limit = 10000;
constexpr Result library_missing = -3;
constexpr int settings_dialog_mode = 0;
constexpr int archive_test_mode = 17;

using UnlhaEntry = int(WINAPI*)(HWND owner, LPCSTR command_line, LPSTR output, DWORD output_size);
using ConfigDialogEntry = BOOL(WINAPI*)(HWND owner, LPSTR options, int mode);
using CheckArchiveEntry = BOOL(WINAPI*)(LPCSTR archive, int mode);
using FileCountEntry = int(WINAPI*)(LPCSTR archive);
using VersionEntry = DWORD(WINAPI*)();

Result zero_or_minus_one(BOOL answer) { return answer != 0 ? -1 : 0; }

}  // namespace

// p1 window, p2 archiver command line. The output goes into the variable of kolhabuf, as much as
// it holds up to 10,000 bytes; before any kolhabuf there is no buffer.
Result __stdcall kolha(Param p1, Param p2, Param, Param) {
    const HostWindow window(p1);
    const DWORD output_size = archive_buffer.text != nullptr
                                  ? std::min<DWORD>(output_limit, static_cast<DWORD>(archive_buffer.capacity_bytes))
                                  : output_limit;
    const ScopedLibrary library("unlha32");
    const auto unlha = library.entry<UnlhaEntry>("Unlha");
    if (unlha == nullptr) return library_missing;
    return hand_back(unlha(window.window(), address_in<const char>(p2), archive_buffer.text, output_size));
}

// p1 string variable that receives the output of kolha (and the options of kolhacfg); hands back
// its size in bytes.
Result __stdcall kolhabuf(Param p1, Param, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::string);
    variable.set_mode(2);
    archive_buffer = {variable.text(), variable.capacity_bytes()};
    return hand_back(archive_buffer.capacity_bytes);
}

// p1 window: the library's settings dialog. -1 when it answers nonzero.
Result __stdcall kolhacfg(Param p1, Param, Param, Param) {
    const HostWindow window(p1);
    const ScopedLibrary library("unlha32");
    const auto config_dialog = library.entry<ConfigDialogEntry>("UnlhaConfigDialog");
    if (config_dialog == nullptr) return library_missing;
    return zero_or_minus_one(config_dialog(window.window(), archive_buffer.text, settings_dialog_mode));
}

// p2 archive file name: -1 when it passes the library's test (or no name is given), 0 when not.
Result __stdcall kolhack(Param, Param p2, Param, Param) {
    if (p2 == 0) return rejected;
    const ScopedLibrary library("unlha32");
    const auto check_archive = library.entry<CheckArchiveEntry>("UnlhaCheckArchive");
    if (check_archive == nullptr) return library_missing;
    return zero_or_minus_one(check_archive(address_in<const char>(p2), archive_test_mode));
}

// p2 archive file name: hands back the number of files in it.
Result __stdcall kolhact(Param, Param p2, Param, Param) {
    if (p2 == 0) return rejected;
    const ScopedLibrary library("unlha32");
    const auto file_count = library.entry<FileCountEntry>("UnlhaGetFileCount");
    if (file_count == nullptr) return library_missing;
    return hand_back(file_count(address_in<const char>(p2)));
}

// Hands back the library's version number, the low 16 bits of its answer.
Result __stdcall kolhaver(Param, Param, Param, Param) {
    const ScopedLibrary library("unlha32");
    const auto version = library.entry<VersionEntry>("UnlhaGetVersion");
    if (version == nullptr) return library_missing;
    return hand_back(static_cast<std::int32_t>(version() & 0xFFFF));
}
