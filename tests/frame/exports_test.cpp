// The export table, the imports and the version resource of the DLL file, and koexver.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "frame/command_table.h"
#include "host/pe_file.h"
#include "host/plugin.h"

namespace {

// Checks the built DLL from outside, both as a file and as a loaded module. The command table is
// expanded into decorated export names, which are compared with the export list parsed from the
// file and then looked up in the loaded module. The import tests walk the parsed module and
// function lists against permitted and forbidden names. VersionResource loads the version block
// before each of its tests, and the last test calls koexver itself.
std::vector<std::string> decorated_command_names() {
    std::vector<std::string> names;
// For koexver this pushes "_koexver@16", the stdcall decoration: a leading underscore and the byte
// size of the arguments, here four parameters of 4 bytes.
#define CISWWRA_NAME(name, ...) names.push_back("_" #name "@16");
    CISWWRA_COMMANDS(CISWWRA_NAME)
#undef CISWWRA_NAME
    return names;
}

host::PeFile plugin_file() {
    // Reads the DLL by its path on each call. Throwing on failure ends the calling test as failed,
    // so no caller has to test for a missing result.
    const auto pe = host::PeFile::read(host::Plugin::instance().path());
    if (!pe) throw std::runtime_error("Ciswwra.dll is not a readable 32-bit PE file");
    return *pe;
}

TEST(Exports, ExactlyTheCommandTableUnderDecoratedNames) {
    const host::PeFile pe = plugin_file();
    EXPECT_EQ("Ciswwra.dll", pe.export_module_name);

    std::vector<std::string> expected = decorated_command_names();
    std::vector<std::string> exported = pe.exported_names;
    // The two lists need not come in the same order, so both are sorted first. Comparing whole
    // vectors also catches an extra or doubled name.
    std::sort(expected.begin(), expected.end());
    std::sort(exported.begin(), exported.end());
    EXPECT_EQ(expected, exported) << "the DLL must export the commands of the table and nothing else";
}

TEST(Exports, EveryCommandIsReachableByGetProcAddress) {
    for (const std::string& name : decorated_command_names()) {
        SCOPED_TRACE(name);
        EXPECT_NE(nullptr, GetProcAddress(host::Plugin::instance().module(), name.c_str()))
            << "expected the runtime's lookup by decorated name to find the command";
    }
}

TEST(Exports, ImportsOnlySystemLibraries) {
    // Written in lower case because the lookup below is exact. shlwapi.dll counts as a system
    // library here; a later test with a stricter rule refuses it as an import.
    const std::set<std::string> system_libraries = {"kernel32.dll", "user32.dll",  "gdi32.dll", "shell32.dll",
                                                    "comctl32.dll", "comdlg32.dll", "shlwapi.dll", "mpr.dll",
                                                    "advapi32.dll", "msvcrt.dll"};
    const host::PeFile pe = plugin_file();
    // Without this, an import table that came back empty would pass, since the loop would check
    // nothing.
    EXPECT_FALSE(pe.imported_modules.empty());
    // The loop takes a copy because the name is lowered in place; import tables may spell it
    // KERNEL32.dll or kernel32.dll.
    for (std::string module : pe.imported_modules) {
        std::transform(module.begin(), module.end(), module.begin(), [](unsigned char c) { return std::tolower(c); });
        SCOPED_TRACE(module);
        EXPECT_TRUE(system_libraries.count(module) == 1) << "imports " << module << ", which is not a system library";
    }
}

TEST(Exports, ImportsNothingThatWindows98OrNT4Lacks) {
    // What the MinGW runtime brings in with C++ exceptions and thread-safe statics (through
    // winpthread): each is missing on Windows 98, NT 4 or both, where the DLL would then not load.
    const std::set<std::string> missing_before_2000 = {"GetTickCount64", "AddVectoredExceptionHandler",
                                                       "RemoveVectoredExceptionHandler", "TryEnterCriticalSection",
                                                       "GetHandleInformation"};
    const host::PeFile pe = plugin_file();
    EXPECT_FALSE(pe.imported_functions.empty());
    for (const std::string& function : pe.imported_functions) {
        SCOPED_TRACE(function);
        EXPECT_EQ(0u, missing_before_2000.count(function)) << "imports " << function;
    }
}

TEST(Exports, ImportsNoCallThatWindows95OrNT4WithoutInternetExplorer4Lacks) {
    // shlwapi comes only with Internet Explorer 4, GetDiskFreeSpaceExA only from Windows 95 OSR2 on:
    // both are looked up when a command needs them. Importing either would keep the DLL from loading.
    const host::PeFile pe = plugin_file();
    // Either list being empty stops the test, because its loop below would otherwise pass without
    // looking at an import.
    ASSERT_FALSE(pe.imported_modules.empty() || pe.imported_functions.empty()) << "expected the imports read";
    for (std::string module : pe.imported_modules) {
        std::transform(module.begin(), module.end(), module.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_NE("shlwapi.dll", module) << "imports shlwapi.dll";
    }
    for (const std::string& function : pe.imported_functions) {
        EXPECT_NE("GetDiskFreeSpaceExA", function) << "imports GetDiskFreeSpaceExA";
    }
}

class VersionResource : public ::testing::Test {
protected:
    // A failed ASSERT here makes the framework skip the test body, so the tests can query data_
    // without checking that it was filled.
    void SetUp() override {
        const std::string path = host::Plugin::instance().path();
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
        ASSERT_GT(size, 0u) << "expected a version resource in " << path;
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data_.data()));
    }

    // Looks up one string in the table for language 0411 (Japanese) and code page 03a4, which is
    // hexadecimal for 932. A missing entry gives "<missing>" rather than a null pointer, so a
    // comparison fails with a readable text.
    std::string text(const char* name) {
        char* value = nullptr;
        UINT length = 0;
        const std::string query = std::string("\\StringFileInfo\\041103a4\\") + name;
        if (!VerQueryValueA(data_.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || value == nullptr) {
            return "<missing>";
        }
        return value;
    }

    // Holds the whole version block. VerQueryValueA returns pointers into it, so it must not be
    // resized while one is in use.
    std::vector<char> data_;
};

TEST_F(VersionResource, FixedVersionIs2300) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root query asks for the fixed block. ASSERT is needed because fixed may stay null on
    // failure and is dereferenced next.
    ASSERT_TRUE(VerQueryValueA(data_.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(MAKELONG(3, 2), fixed->dwFileVersionMS);
    EXPECT_EQ(0u, fixed->dwFileVersionLS);
    EXPECT_EQ(MAKELONG(3, 2), fixed->dwProductVersionMS);
    EXPECT_EQ(0u, fixed->dwProductVersionLS);
    EXPECT_EQ(static_cast<DWORD>(VFT_DLL), fixed->dwFileType);
}

TEST_F(VersionResource, TextsReadBackOnAJapaneseSystem) {
    // The A functions return the resource's Unicode strings converted to the system code page, so
    // the Shift_JIS bytes below match only where that is 932.
    ASSERT_EQ(932u, GetACP()) << "this test runs with the Japanese code page";
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        // Shift_JIS bytes of the full-width description, spelt out so that the check does not
        // depend on how this file was compiled.
        {"FileDescription", "\x82\x67\x82\x72\x82\x6f\x8a\x67\x92\xa3\x83\x76\x83\x89\x83\x4f\x83\x43\x83\x93"},
        {"ProductVersion", "230"},
        {"InternalName", "Ciswwra"},
        {"OriginalFilename", "Ciswwra.dll"},
        {"FileVersion", "2.3.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, text(c.name));
    }
    EXPECT_EQ(host::sjis(u8"ＨＳＰ拡張プラグイン"), text("FileDescription"));
    for (const char* name : {"CompanyName", "LegalCopyright", "ProductName"}) {
        SCOPED_TRACE(name);
        EXPECT_NE("<missing>", text(name));
    }
}

TEST(Koexver, Returns230WhateverItsParameters) {
    const struct {
        host::Param p1, p2, p3, p4;
    } cases[] = {{0, 0, 0, 0}, {1, 2, 3, 4}, {-1, -1, -1, -1}, {INT32_MIN, INT32_MAX, 0x12345678, -230}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p1 << ", " << c.p2 << ", " << c.p3 << ", " << c.p4);
        // The version comes back negated. The cases include both ends of the 32-bit range, and
        // -230 itself as a parameter.
        EXPECT_EQ(-230, host::call("koexver", c.p1, c.p2, c.p3, c.p4));
    }
}

}  // namespace
