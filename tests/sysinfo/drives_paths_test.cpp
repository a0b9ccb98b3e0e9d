// Drive, folder and path queries against the system's own answers, on real files in a folder of
// the test's own; sizes and missing system calls come through the plugin's imports. Runs on code
// page 932, so that texts cut to a variable's room show whole double-byte characters.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/guarded_text.h"
#include "host/host_variable.h"
#include "host/import_patch.h"
#include "host/plugin.h"
#include "tests/both_runtimes.h"
#include "tests/sysinfo/result_variables.h"

namespace {

using host::address_param;
using host::call;
using host::GuardedVariable;

using sysinfo_test::elements;
using sysinfo_test::expect_untouched;
using sysinfo_test::untouched_integers;

// A string variable holding an earlier text, on HSP 2 typed as an integer so that the retyping
// shows (HSP 3 writes a string only into a string variable).
GuardedVariable string_variable(int capacity_bytes, std::string_view earlier = "earlier",
                                host::Runtime runtime = host::Runtime::hsp2) {
    GuardedVariable variable = GuardedVariable::string(earlier, capacity_bytes, runtime);
    if (runtime == host::Runtime::hsp2) variable.fields().type = host::integer_type;
    return variable;
}

// --- getdvtype, getndrive -------------------------------------------------------------------

TEST(Getdvtype, TypeAndRootOfEveryDriveNumber) {
    // Drive numbers count from 1, so 1 gives 'A' + 0 = "A:\", 3 gives "C:\" and 26 gives "Z:\".
    // Letters without a drive are part of the test too: GetDriveTypeA has an answer for a missing
    // root, so there is an expected value for each of the 26.
    for (int number = 1; number <= 26; ++number) {
        const std::string root = std::string(1, static_cast<char>('A' + number - 1)) + ":\\";
        for (const host::Runtime runtime : host::both_runtimes) {
            SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", " << root);
            GuardedVariable type = untouched_integers(1, runtime);
            // Four bytes are the exact need: three characters of the root and the NUL. One byte
            // more written by the command would reach the inaccessible page and fault.
            GuardedVariable root_buffer = GuardedVariable::string("", 4);  // ends against an inaccessible page
            EXPECT_EQ(0, call("getdvtype", type.record(), number, 0, address_param(root_buffer.bytes().data())));
            EXPECT_EQ(host::integer_type, type.type());
            EXPECT_EQ(static_cast<std::int32_t>(GetDriveTypeA(root.c_str())), type.ints()[0]);
            EXPECT_EQ(root, root_buffer.text());
        }
    }
}

TEST(Getdvtype, WithoutARootBufferOnlyTheType) {
    // With 0 as the buffer address the command still has to store the type and return 0, so the
    // type is compared with the system's answer for "C:\", drive number 3.
    GuardedVariable type = untouched_integers(1);
    EXPECT_EQ(0, call("getdvtype", type.record(), 3, 0, 0)) << "a null buffer is skipped, not written";
    EXPECT_EQ(static_cast<std::int32_t>(GetDriveTypeA("C:\\")), type.ints()[0]);
}

TEST(Getdvtype, NumbersOutside1To26AreRejected) {
    // 0 and 27 are the direct neighbours of the accepted range. INT_MIN and INT_MAX are there for
    // a range check that calculates first: INT_MIN - 1 would wrap round to a large positive
    // number.
    for (const host::Param number : {0, 27, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(::testing::Message() << "drive number " << number);
        GuardedVariable type = untouched_integers(1);
        // "xyz" with its NUL fills the same four bytes a root would take, so a root written in
        // spite of the rejection would show in the text.
        GuardedVariable root_buffer = GuardedVariable::string("xyz", 4);
        EXPECT_EQ(-1, call("getdvtype", type.record(), number, 0, address_param(root_buffer.bytes().data())));
        EXPECT_EQ(host::integer_type, type.type()) << "the type is set before the check";
        expect_untouched(type);
        EXPECT_EQ("xyz", root_buffer.text()) << "expected the buffer left alone";
    }
}

TEST(Getndrive, TypeOfTheRootPathOrRejection) {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    // The first character of the Windows folder's path is the system's drive letter, which gives
    // one root that surely exists. The other roots may or may not exist; the expected value is
    // asked of the system for each, so the test holds on either kind of machine.
    const std::string system_root = std::string(1, windows[0]) + ":\\";
    for (const char* root : {system_root.c_str(), "Z:\\", "Q:\\", "\\\\nowhere\\share\\"}) {
        SCOPED_TRACE(root);
        const host::GuardedText path(root);
        GuardedVariable type = untouched_integers(1);
        // The command returns 0 even for a root that does not exist: the kind of drive, including
        // "no such root", is told by the stored type alone.
        EXPECT_EQ(0, call("getndrive", type.record(), path.address()));
        EXPECT_EQ(static_cast<std::int32_t>(GetDriveTypeA(root)), type.ints()[0]);
    }
    GuardedVariable type = untouched_integers(1);
    // A null path is the rejected case. As with the rejected numbers of getdvtype, the variable
    // has already become an integer by then, but its value stays.
    EXPECT_EQ(-1, call("getndrive", type.record(), 0));
    EXPECT_EQ(host::integer_type, type.type());
    expect_untouched(type);
}

// --- getfreesp ------------------------------------------------------------------------------

TEST(Getfreesp, TheRealDisk) {
    // A null root makes both system queries answer for the current drive. The command takes 0 as
    // its path parameter for the same purpose.
    for (const char* root : {"C:\\", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(root != nullptr ? root : "the current drive");
        DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
        ASSERT_TRUE(GetDiskFreeSpaceA(root, &sectors, &bytes, &free_clusters, &clusters));
        ULARGE_INTEGER available{}, total{}, total_free{};
        ASSERT_TRUE(GetDiskFreeSpaceExA(root, &available, &total, &total_free));

        GuardedVariable space = untouched_integers(4);
        // The mode word starts at a value other than 2, so that the 2 found after the call must
        // have been stored by the command.
        space.fields().mode = 7;
        // The command receives a bare address, so the text must outlive the call; hence a named
        // string and not a temporary. A std::string cannot be built from a null pointer, so the
        // null root is handled apart and passed as 0.
        const std::string path = root != nullptr ? root : "";
        const host::Param p2 = root != nullptr ? address_param(path.c_str()) : 0;
        EXPECT_EQ(0, call("getfreesp", space.record(), p2));
        EXPECT_EQ(host::integer_type, space.type());
        EXPECT_EQ(2, space.fields().mode) << "expected the mode word 2";
        EXPECT_EQ(static_cast<std::int32_t>(sectors), space.ints()[0]);
        EXPECT_EQ(static_cast<std::int32_t>(bytes), space.ints()[1]);
        // Sizes are whole megabytes of 1,048,576 bytes, the remainder dropped. The total does not
        // change between the two queries and is compared exactly; the free space gets 256 MB of
        // tolerance.
        EXPECT_EQ(static_cast<std::int32_t>(total.QuadPart / (1024 * 1024)), space.ints()[2]);
        // Other programs may write to the disk meanwhile.
        EXPECT_NEAR(static_cast<double>(total_free.QuadPart / (1024 * 1024)), space.ints()[3], 256.0);
    }
}

// The disk of the example: 10,000,000,000 bytes, 2,000,000,000 free; 4096-byte clusters, so the
// cluster counts give the same sizes (rounded up to whole clusters).
struct DiskAnswer {
    bool clusters_succeed = true;
    bool bytes_succeed = true;
    // False makes answer_disk_lookup return null for GetDiskFreeSpaceExA, which is how a system
    // without that function looks to the plugin. That differs from bytes_succeed, where the
    // function is found and then fails.
    bool bytes_query_exists = true;
    // Counts calls of answer_bytes, failing ones included, since the count goes up before the
    // failure is decided.
    int bytes_queries = 0;
};
// Shared by the answering functions and the tests. It has to be global because the system's
// function signatures leave no place to pass a context; the fixture resets it before each test.
DiskAnswer disk;

// One cluster is 8 * 512 = 4096 bytes, so 2,441,407 clusters are 10,000,003,072 bytes. That is
// more than 32 bits hold, and a size calculated in 32 bits would come out wrong. On failure the
// output values are left as they were.
BOOL WINAPI answer_clusters(LPCSTR, DWORD* sectors, DWORD* bytes, DWORD* free_clusters, DWORD* clusters) {
    if (!disk.clusters_succeed) return FALSE;
    *sectors = 8;
    *bytes = 512;
    *free_clusters = 488'282;  // 2,000,003,072 bytes
    *clusters = 2'441'407;     // 10,000,003,072 bytes
    return TRUE;
}

// The space available to the caller is made half of the total free space, so that a mix-up shows:
// 1,000,000,000 bytes would be stored as 953 MB, while the expected 2,000,000,000 give 1907.
BOOL WINAPI answer_bytes(LPCSTR, ULARGE_INTEGER* available, ULARGE_INTEGER* total, ULARGE_INTEGER* total_free) {
    ++disk.bytes_queries;
    if (!disk.bytes_succeed) return FALSE;
    available->QuadPart = 1'000'000'000;
    total->QuadPart = 10'000'000'000;
    total_free->QuadPart = 2'000'000'000;
    return TRUE;
}

FARPROC WINAPI answer_disk_lookup(HMODULE module, LPCSTR name) {
    // GetProcAddress also accepts an ordinal, a small number in the low word with a zero high
    // word. Comparing such a value as a text would read from an invalid address, so the high word
    // is tested first.
    if (HIWORD(reinterpret_cast<std::uintptr_t>(name)) != 0 && std::strcmp(name, "GetDiskFreeSpaceExA") == 0) {
        return disk.bytes_query_exists ? reinterpret_cast<FARPROC>(answer_bytes) : nullptr;
    }
    return GetProcAddress(module, name);
}

// The patches are members: they are in place before SetUp runs and go away with the fixture, which
// GoogleTest builds anew for each test. SetUp stops the test if a patch did not take, because the
// real disk would then answer.
class GetfreespOfTheExampleDisk : public ::testing::Test {
protected:
    void SetUp() override {
        disk = {};
        ASSERT_TRUE(clusters_.active());
        ASSERT_TRUE(lookup_.active());
    }

    // The two queries are intercepted in different ways. GetDiskFreeSpaceA is replaced as an
    // import of its own, while GetDiskFreeSpaceExA is reached by a lookup at run time and is
    // therefore answered through GetProcAddress.
    host::PluginImportPatch clusters_{"kernel32.dll", "GetDiskFreeSpaceA", reinterpret_cast<const void*>(answer_clusters)};
    host::PluginImportPatch lookup_{"kernel32.dll", "GetProcAddress", reinterpret_cast<const void*>(answer_disk_lookup)};
};

TEST_F(GetfreespOfTheExampleDisk, SizesInMegabytesWithAndWithoutThe64BitQuery) {
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "with GetDiskFreeSpaceExA" : "without GetDiskFreeSpaceExA (Windows 95 before OSR2)");
        disk.bytes_query_exists = exists;
        disk.bytes_queries = 0;
        GuardedVariable space = untouched_integers(4);
        // The drive "D:\" need not exist, since both answering functions ignore the path they are
        // given.
        EXPECT_EQ(0, call("getfreesp", space.record(), address_param("D:\\")));
        // Both ways must agree. The byte query gives 10,000,000,000 / 1,048,576 = 9536 and
        // 2,000,000,000 / 1,048,576 = 1907; the cluster counts give slightly more bytes,
        // 10,000,003,072 and 2,000,003,072, which truncate to the same megabytes.
        EXPECT_EQ((std::vector<std::int32_t>{8, 512, 9536, 1907}), elements(space));
        // Where the 64-bit query exists it must be asked exactly once. Without this check a
        // command that calculated from the clusters in both rounds would pass, because the sizes
        // are equal.
        EXPECT_EQ(exists ? 1 : 0, disk.bytes_queries);
    }
}

TEST_F(GetfreespOfTheExampleDisk, FailingQueriesWriteNothing) {
    for (const bool clusters_fail : {true, false}) {
        SCOPED_TRACE(clusters_fail ? "GetDiskFreeSpaceA failing" : "GetDiskFreeSpaceExA failing");
        // Exactly one of the two queries fails in each round. In the second round the cluster
        // query has succeeded and 8 and 512 are known, yet nothing may be stored: a failing byte
        // query does not make the command fall back on the cluster counts.
        disk.clusters_succeed = !clusters_fail;
        disk.bytes_succeed = clusters_fail;
        GuardedVariable space = untouched_integers(4);
        EXPECT_EQ(-1, call("getfreesp", space.record(), address_param("D:\\")));
        EXPECT_EQ(host::integer_type, space.type());
        EXPECT_EQ(2, space.fields().mode);
        expect_untouched(space);
    }
}

TEST_F(GetfreespOfTheExampleDisk, WritesOnlyTheElementsTheVariableHolds) {
    // Two elements leave no room for the sizes. The command still returns 0 and stores the sectors
    // per cluster and bytes per sector, the first two of its four values.
    GuardedVariable space = untouched_integers(2);
    EXPECT_EQ(0, call("getfreesp", space.record(), address_param("D:\\")));
    EXPECT_EQ((std::vector<std::int32_t>{8, 512}), elements(space));
}

// --- getlong, getshort ----------------------------------------------------------------------

// A folder of the test's own with a long name with spaces, holding one file of a long name.
class LongNamedFile : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        ASSERT_NE(0u, GetTempPathA(MAX_PATH, temp));
        // The process id keeps the folders of two copies running at the same time apart.
        // GetTempPathA ends its answer with a backslash, so the name can be appended directly.
        folder_ = std::string(temp) + "Ciswwra folder " + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
        file_ = folder_ + "\\A long file name with spaces.text";
        HANDLE handle = CreateFileA(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, handle);
        // The file was opened without sharing, so the handle has to be closed before the commands
        // look at the file and before TearDown deletes it.
        CloseHandle(handle);
        char current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, current);
        previous_directory_ = current;
    }
    void TearDown() override {
        // The order matters. Windows does not remove a folder that is a process's current
        // directory, so the test first goes back to where it was; then the file goes, because
        // RemoveDirectoryA takes empty folders only.
        SetCurrentDirectoryA(previous_directory_.c_str());
        DeleteFileA(file_.c_str());
        RemoveDirectoryA(folder_.c_str());
    }

    std::string folder_, file_, previous_directory_;
};

TEST_F(LongNamedFile, GetlongGivesTheFullPath) {
    // The relative names in the table are resolved against the current directory, so it has to be
    // the test's folder before the command runs. TearDown puts the former one back.
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    // The paths are resolved as text, without looking at the disk: "sub\..\other name.txt" loses
    // "sub" although no such folder was made. For ".." the expected path is the folder's own path
    // up to, but without, its last backslash.
    const struct {
        const char* given;
        std::string full;
    } cases[] = {
        {"A long file name with spaces.text", file_},
        {".\\A long file name with spaces.text", file_},
        {"..", folder_.substr(0, folder_.rfind('\\'))},
        {"sub\\..\\other name.txt", folder_ + "\\other name.txt"},  // need not exist
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const host::GuardedText path(c.given);
        GuardedVariable full = string_variable(256);
        EXPECT_EQ(0, call("getlong", full.record(), path.address()));
        EXPECT_EQ(host::string_type, full.type());
        EXPECT_EQ(c.full, full.text());
    }
}

TEST_F(LongNamedFile, GetshortGivesThe83Form) {
    char expected[MAX_PATH] = "";
    ASSERT_NE(0u, GetShortPathNameA(file_.c_str(), expected, MAX_PATH));
    const host::GuardedText path(file_);
    GuardedVariable short_form = string_variable(256);
    EXPECT_EQ(0, call("getshort", short_form.record(), path.address()));
    EXPECT_EQ(host::string_type, short_form.type());
    EXPECT_EQ(expected, short_form.text());
    EXPECT_EQ(std::string::npos, short_form.text().find(' ')) << "no element of a short form has a space";
    // Makes sure that something was shortened. GetShortPathNameA hands back the long name where
    // the volume keeps no 8.3 names, so this test needs a temporary folder on a volume that does
    // keep them.
    EXPECT_NE(file_, short_form.text());
}

// --- getsysdir, gettmpdir -------------------------------------------------------------------

TEST(FolderQueries, TheSystemAndTemporaryFolders) {
    char system[MAX_PATH], temp[MAX_PATH];
    ASSERT_NE(0u, GetSystemDirectoryA(system, MAX_PATH));
    ASSERT_NE(0u, GetTempPathA(MAX_PATH, temp));
    const struct {
        const char* command;
        std::string expected;
        std::uint16_t mode;  // the mode word afterwards
    } cases[] = {{"getsysdir", system, 0}, {"gettmpdir", temp, 7}};
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", " << c.command);
        GuardedVariable folder = string_variable(256, "earlier", runtime);
        // Setting 7 first separates the two commands: getsysdir stores 0 in the mode word, whereas
        // after gettmpdir the 7 is still there.
        if (runtime == host::Runtime::hsp2) folder.fields().mode = 7;
        EXPECT_EQ(0, call(c.command, folder.record()));
        EXPECT_EQ(host::string_type, folder.type());
        if (runtime == host::Runtime::hsp2) {
            EXPECT_EQ(c.mode, folder.fields().mode);
        } else {
            EXPECT_EQ(host::hsp3_own_memory, folder.hsp3_fields().mode) << "HSP 3's mode word is its own";
        }
        EXPECT_EQ(c.expected, folder.text());
    }
}

// --- getsysfol ------------------------------------------------------------------------------

std::string special_folder(int number) {
    char path[MAX_PATH] = "";
    // FALSE asks the shell not to create a missing folder, so the test changes nothing on the
    // machine. When the shell has no path for the number, the result is an empty text.
    return SHGetSpecialFolderPathA(nullptr, path, number, FALSE) ? path : "";
}

// Wine ends some folders' paths with a backslash in one call and not in the other.
std::string without_trailing_backslash(std::string path) {
    // Paths of three characters or fewer are left alone, because in "C:\" the backslash belongs to
    // the root. "C:\Fonts\" becomes "C:\Fonts".
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

TEST(Getsysfol, PathsOfSpecialFolders) {
    for (const int number : {CSIDL_DESKTOP, CSIDL_PROGRAMS, CSIDL_PERSONAL, CSIDL_STARTUP, CSIDL_FONTS, CSIDL_APPDATA,
                             CSIDL_HISTORY /* 34 */}) {
        SCOPED_TRACE(::testing::Message() << "folder " << number);
        const std::string expected = special_folder(number);
        ASSERT_FALSE(expected.empty()) << "the system has this folder";
        GuardedVariable folder = string_variable(256);
        EXPECT_EQ(0, call("getsysfol", folder.record(), number));
        EXPECT_EQ(host::string_type, folder.type());
        // Both sides are trimmed, since either call may be the one that adds the backslash.
        EXPECT_EQ(without_trailing_backslash(expected), without_trailing_backslash(folder.text()));
    }
}

TEST(Getsysfol, FoldersWithoutAPathGiveAnEmptyStringAndMinus1) {
    // My Computer, the recycle bin, the network and the printers have no path (Wine answers the
    // last two with their parse names, "::{...}"); 15 names no folder; negative numbers none.
    for (const host::Param number : {CSIDL_DRIVES, CSIDL_BITBUCKET, CSIDL_NETWORK, CSIDL_PRINTERS, 15, -1, INT_MIN}) {
        SCOPED_TRACE(::testing::Message() << "folder " << number);
        GuardedVariable folder = string_variable(256);
        // The command gets past its range check with these numbers, negative ones included, and
        // fails later. The sign of that is the text: it is replaced by an empty one here, while a
        // number above 34 leaves the earlier text in place.
        EXPECT_EQ(-1, call("getsysfol", folder.record(), number));
        EXPECT_EQ(host::string_type, folder.type());
        EXPECT_EQ("", folder.text());
    }
}

TEST(Getsysfol, NumbersAbove34AreRejected) {
    // 35 is the first number refused. CSIDL_WINDOWS, 36, names a real folder of the system and is
    // refused all the same, as the limit is on the number and not on what the shell knows.
    for (const host::Param number : {35, CSIDL_WINDOWS, INT_MAX}) {
        SCOPED_TRACE(::testing::Message() << "folder " << number);
        GuardedVariable folder = string_variable(256);
        EXPECT_EQ(-1, call("getsysfol", folder.record(), number));
        EXPECT_EQ(host::string_type, folder.type()) << "the type is set before the check";
        EXPECT_EQ("earlier", folder.text());
    }
}

// The shell's allocator as the plugin receives it: frees through the real one, and counts what it
// frees and whether it is let go again.
class CountingAllocator : public IMalloc {
public:
    // The real allocator is borrowed: this object neither adds a reference to it nor releases it.
    // The test that obtained it does that at its end.
    explicit CountingAllocator(IMalloc* real) : real_(real) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override { return real_->QueryInterface(id, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    // Reaching zero destroys nothing, unlike in an ordinary COM object, because this one lives on
    // the test's stack.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
    void* STDMETHODCALLTYPE Alloc(SIZE_T size) override { return real_->Alloc(size); }
    void* STDMETHODCALLTYPE Realloc(void* block, SIZE_T size) override { return real_->Realloc(block, size); }
    void STDMETHODCALLTYPE Free(void* block) override {
        // The address is kept to be compared later and is not read again after the block has been
        // freed.
        freed.push_back(block);
        real_->Free(block);
    }
    SIZE_T STDMETHODCALLTYPE GetSize(void* block) override { return real_->GetSize(block); }
    int STDMETHODCALLTYPE DidAlloc(void* block) override { return real_->DidAlloc(block); }
    void STDMETHODCALLTYPE HeapMinimize() override { real_->HeapMinimize(); }

    std::vector<void*> freed;
    int references = 0;  // the references the plugin holds

private:
    IMalloc* real_;
};

// Set by the test before the patches go in, since hand_allocator uses it without a check.
CountingAllocator* counting_allocator = nullptr;
std::vector<void*> handed_lists;  // the item-identifier lists the shell handed the plugin

HRESULT WINAPI hand_allocator(IMalloc** allocator) {
    // By COM's rule a function that hands out an interface adds a reference for the receiver. The
    // count is then 1, and the plugin's own Release must bring it back to 0.
    counting_allocator->AddRef();
    *allocator = counting_allocator;
    return S_OK;
}

HRESULT WINAPI hand_folder_list(HWND owner, int folder, LPITEMIDLIST* list) {
    const HRESULT result = SHGetSpecialFolderLocation(owner, folder, list);
    // A failed query hands out no list, so there is nothing the plugin would have to free and
    // nothing to record.
    if (SUCCEEDED(result)) handed_lists.push_back(*list);
    return result;
}

TEST(Getsysfol, ReleasesTheFoldersListWithTheShellsAllocator) {
    IMalloc* shell_allocator = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetMalloc(&shell_allocator)));
    CountingAllocator allocator(shell_allocator);
    counting_allocator = &allocator;
    host::PluginImportPatch malloc_patch("shell32.dll", "SHGetMalloc", reinterpret_cast<const void*>(hand_allocator));
    host::PluginImportPatch location_patch("shell32.dll", "SHGetSpecialFolderLocation",
                                           reinterpret_cast<const void*>(hand_folder_list));
    ASSERT_TRUE(malloc_patch.active() && location_patch.active());
    // The case of CSIDL_DRIVES covers the early way out: the shell hands out a list, no path can
    // be made of it, and the list must still be freed although the command returns -1.
    const struct {
        int number;
        int result;
        std::size_t lists;  // how many lists the shell hands out
    } cases[] = {{CSIDL_FONTS, 0, 1}, {CSIDL_DRIVES, -1, 1} /* no path */, {15, -1, 0} /* no such folder */};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "folder " << c.number);
        allocator.freed.clear();
        handed_lists.clear();
        GuardedVariable folder = string_variable(256);
        EXPECT_EQ(c.result, call("getsysfol", folder.record(), c.number));
        EXPECT_EQ(c.lists, handed_lists.size());
        // Comparing the two vectors checks the addresses, their order and their number at once, so
        // a list left over, freed twice or freed elsewhere all fail. For folder 15 both are empty.
        EXPECT_EQ(handed_lists, allocator.freed) << "expected each list the shell handed freed by its allocator";
        EXPECT_EQ(0, allocator.references) << "expected the allocator released";
    }
    counting_allocator = nullptr;
    shell_allocator->Release();
}

// --- getexname ------------------------------------------------------------------------------

// The path in a script buffer with room for what operations 4 and 6 add.
struct PathBuffer {
    // The 64 bytes are the room a script must provide: operation 4 can append a backslash and
    // operation 6 puts a quote at each end, both in the caller's own string.
    explicit PathBuffer(std::string_view path) : buffer(GuardedVariable::string(path, 64)) {}
    host::Param address() const { return address_param(buffer.bytes().data()); }
    std::string text() const { return buffer.text(); }
    GuardedVariable buffer;
};

TEST(Getexname, TheTenOperations) {
    // With the plain path, operations 5 to 8 find nothing to do and return it unchanged. The last
    // rows give each its work: a trailing backslash for 5, a space that calls for quotes for 6,
    // quotes to remove for 7 and blanks at the ends for 8.
    const struct {
        const char* path;
        int operation;
        const char* result;
        const char* path_afterwards;  // nullptr: the result
    } cases[] = {
        {"C:\\dir\\file.txt", 0, "file.txt", nullptr},
        {"C:\\dir\\file.txt", 1, "C:\\dir", nullptr},
        {"C:\\dir\\file.txt", 2, ".txt", "C:\\dir\\file.txt"},
        {"C:\\dir\\file.txt", 3, "C:\\", nullptr},
        {"C:\\dir\\file.txt", 4, "C:\\dir\\file.txt\\", nullptr},
        {"C:\\dir\\file.txt", 5, "C:\\dir\\file.txt", nullptr},
        {"C:\\dir\\file.txt", 6, "C:\\dir\\file.txt", nullptr},
        {"C:\\dir\\file.txt", 7, "C:\\dir\\file.txt", nullptr},
        {"C:\\dir\\file.txt", 8, "C:\\dir\\file.txt", nullptr},
        {"C:\\dir\\file.txt", 9, "C:\\dir\\file", nullptr},
        // UNC paths
        {"\\\\server\\share\\dir\\a.b", 0, "a.b", nullptr},
        {"\\\\server\\share\\dir\\a.b", 1, "\\\\server\\share\\dir", nullptr},
        {"\\\\server\\share\\dir\\a.b", 3, "\\\\server\\share", nullptr},
        // no extension
        {"C:\\dir.d\\file", 2, "", "C:\\dir.d\\file"},
        {"C:\\dir.d\\file", 9, "C:\\dir.d\\file", nullptr},
        // trailing backslash, spaces, quotes, blanks
        {"C:\\dir\\", 4, "C:\\dir\\", nullptr},
        {"C:\\dir\\", 5, "C:\\dir", nullptr},
        {"C:\\my dir\\a b.txt", 6, "\"C:\\my dir\\a b.txt\"", nullptr},
        {"\"C:\\my dir\\a b.txt\"", 7, "C:\\my dir\\a b.txt", nullptr},
        {"  C:\\x.txt  ", 8, "C:\\x.txt", nullptr},
    };
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", " << c.path << ", operation "
                                          << c.operation);
        // Built anew for each case and runtime, because the command rewrites it; a second run on
        // the same buffer would start from the first one's result.
        PathBuffer path(c.path);
        GuardedVariable result = string_variable(256, "earlier", runtime);
        EXPECT_EQ(0, call("getexname", result.record(), path.address(), c.operation));
        EXPECT_EQ(host::string_type, result.type());
        EXPECT_EQ(c.result, result.text());
        EXPECT_EQ(c.path_afterwards != nullptr ? c.path_afterwards : c.result, path.text())
            << "expected the script's own string changed by every operation but 2";
    }
}

TEST(Getexname, RejectedCallsLeaveBothStringsAlone) {
    for (const host::Param operation : {10, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(::testing::Message() << "operation " << operation);
        PathBuffer path("C:\\dir\\file.txt");
        GuardedVariable result = string_variable(256);
        EXPECT_EQ(-1, call("getexname", result.record(), path.address(), operation));
        EXPECT_EQ(host::string_type, result.type()) << "the type is set before the check";
        EXPECT_EQ("earlier", result.text());
        EXPECT_EQ("C:\\dir\\file.txt", path.text());
    }
    GuardedVariable result = string_variable(256);
    // Operation 0 is a valid one, so the -1 can come only from the null path.
    EXPECT_EQ(-1, call("getexname", result.record(), 0, 0)) << "a null path";
    EXPECT_EQ("earlier", result.text());
}

// Without Internet Explorer 4 there is no shlwapi.
HMODULE WINAPI no_shlwapi_loaded(LPCSTR name) {
    // The comparison ignores case, so the library is hidden however the plugin spells its name.
    // Other names get the system's real answer.
    return lstrcmpiA(name, "shlwapi.dll") == 0 ? nullptr : GetModuleHandleA(name);
}
HMODULE WINAPI no_shlwapi_to_load(LPCSTR name) {
    return lstrcmpiA(name, "shlwapi.dll") == 0 ? nullptr : LoadLibraryA(name);
}

TEST(Getexname, WithoutShlwapiMinus1) {
    // Both ways to the library are closed. It may already be loaded in this process, in which case
    // hiding it from LoadLibraryA alone could leave GetModuleHandleA to find it.
    host::PluginImportPatch loaded("kernel32.dll", "GetModuleHandleA", reinterpret_cast<const void*>(no_shlwapi_loaded));
    host::PluginImportPatch load("kernel32.dll", "LoadLibraryA", reinterpret_cast<const void*>(no_shlwapi_to_load));
    ASSERT_TRUE(loaded.active() && load.active());
    for (int operation = 0; operation <= 9; ++operation) {
        SCOPED_TRACE(::testing::Message() << "operation " << operation);
        PathBuffer path("C:\\dir\\file.txt");
        GuardedVariable result = string_variable(256);
        EXPECT_EQ(-1, call("getexname", result.record(), path.address(), operation));
        EXPECT_EQ("earlier", result.text());
        EXPECT_EQ("C:\\dir\\file.txt", path.text());
    }
}

// --- every string command into a variable smaller than its answer ---------------------------

TEST(SmallVariables, NothingIsWrittenPastTheVariable) {
    // Each variable (8 bytes) ends against an inaccessible page. The commands that copy the text
    // themselves cut it to whole characters; the system calls, told the room, refuse or cut.
    // The paths are rewritten in place: each runtime gets its own.
    for (const host::Runtime runtime : host::both_runtimes) {
        char system[MAX_PATH], temp[MAX_PATH];
        GetSystemDirectoryA(system, MAX_PATH);
        GetTempPathA(MAX_PATH, temp);
        // Operation 2 answers ".extension", ten characters. Eight bytes hold seven of them and the
        // NUL, hence ".extens".
        PathBuffer extension_path("C:\\dir\\file.extension");
        PathBuffer japanese(host::sjis(u8"D:\\xy\\フォルダ\\書類.txt"));
        const host::GuardedText full_path(system);
        // For the commands that copy, the expected text is the answer cut by hand: a fonts folder
        // "C:\windows\Fonts" would give "C:\wind". For the others the whole answer is kept, and
        // the check further down accepts a start of it.
        const struct {
            const char* command;
            host::Param p2, p3;
            bool copied_by_the_plugin;
            std::string expected;  // copied: the text cut; otherwise the whole answer
        } cases[] = {
            {"getexname", extension_path.address(), 2, true, ".extens"},
            {"getexname", japanese.address(), 1, true, "D:\\xy\\"},  // the next character would need bytes 7 and 8
            {"getsysfol", CSIDL_FONTS, 0, true, special_folder(CSIDL_FONTS).substr(0, 7)},
            {"getlong", full_path.address(), 0, false, system},
            {"getshort", full_path.address(), 0, false, system},
            {"getsysdir", 0, 0, false, system},
            {"gettmpdir", 0, 0, false, temp},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", " << c.command);
            GuardedVariable result = string_variable(8, "abc", runtime);
            // The return value is left unchecked, because the commands that leave the work to a
            // system call may report the lack of room or not. What counts here is the memory.
            call(c.command, result.record(), c.p2, c.p3);
            EXPECT_EQ(host::string_type, result.type());
            const std::string text = result.text();
            ASSERT_LT(text.size(), 8u) << "expected a NUL within the variable";
            if (c.copied_by_the_plugin) {
                EXPECT_EQ(c.expected, text);
            } else {
                // rfind with position 0 looks at the start of the text only, so it tests whether
                // the result is a prefix of the full answer.
                EXPECT_TRUE(text == "abc" || c.expected.rfind(text, 0) == 0)
                    << "expected the earlier text or a start of " << c.expected << ", got " << text;
            }
        }
    }
}

}  // namespace
