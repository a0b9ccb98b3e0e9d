// Archive commands against the test's own archiver library "unlha32" (tests/archive/fixture):
// it records the calls, answers what the test sets and writes a text of a chosen length into the
// output buffer. A test puts the folder of one build of it into the library search for as long
// as it needs it; the plugin's LoadLibraryA, GetProcAddress and FreeLibrary are watched (and
// passed on) to tell what it loaded and released.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/guarded_text.h"
#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/import_patch.h"
#include "host/plugin.h"
#include "tests/both_runtimes.h"
#include "tests/archive/fixture/unlha32_fixture.h"

namespace {

using host::address_param;
using host::call;

// The folder of one build of the test library, beside the program's folder.
std::string fixture_folder(const std::string& build) {
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string folder = program;
    folder.erase(folder.find_last_of('\\'));
    return folder + "\\..\\fixtures\\unlha32\\" + build;
}

// While it lives, LoadLibraryA("unlha32") finds the library of this build.
class LibraryInSearch {
public:
    // The folder set here counts for the whole process, so the plugin's own LoadLibraryA searches
    // it as well as the test's.
    explicit LibraryInSearch(const std::string& build) : set_directory_(find_set_directory()) {
        set_directory_(fixture_folder(build).c_str());
    }
    // Null brings back the default search order, not the folder set before. Two of these must
    // therefore not overlap: the first one destroyed would end the search for the other as well.
    ~LibraryInSearch() { set_directory_(nullptr); }
    LibraryInSearch(const LibraryInSearch&) = delete;
    LibraryInSearch& operator=(const LibraryInSearch&) = delete;

private:
    using SetDllDirectoryFunction = BOOL(WINAPI*)(LPCSTR);
    // Static because it runs in the member initialiser and needs nothing of the object.
    static SetDllDirectoryFunction find_set_directory() {
        return reinterpret_cast<SetDllDirectoryFunction>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDllDirectoryA")));
    }
    SetDllDirectoryFunction set_directory_;
};

// The full library found and held loaded by the test, so that what it records outlives the
// plugin's release of it.
class HeldLibrary {
public:
    // Never throws when the library or one of its entries is missing; the pointers then stay null
    // and loaded() answers false, which a test must check before anything else.
    HeldLibrary() : module_(LoadLibraryA("unlha32")) {
        answer_ = find<FixtureAnswerFunction>("FixtureAnswer");
        reset_ = find<FixtureResetFunction>("FixtureReset");
        record_ = find<FixtureRecordFunction>("FixtureRecord");
        if (reset_ != nullptr) reset_();
    }
    // Harmless after an explicit release(), which leaves the handle null.
    ~HeldLibrary() { release(); }
    HeldLibrary(const HeldLibrary&) = delete;
    HeldLibrary& operator=(const HeldLibrary&) = delete;

    // Precondition of answer, reset and record, which call through their pointers unchecked. It
    // turns false again after release(), when those pointers lead into a library that may be
    // unloaded.
    bool loaded() const { return module_ != nullptr && answer_ != nullptr && reset_ != nullptr && record_ != nullptr; }
    HMODULE module() const { return module_; }
    void answer(DWORD value, int output_length = 0) const { answer_(value, output_length); }
    void reset() const { reset_(); }
    const Unlha32Record& record() const { return *record_(); }
    // Lets go of the library; answers whether that unloaded it (no other reference was left).
    bool release() {
        // A second call finds the handle null and answers false without freeing a reference that
        // is not the test's.
        if (module_ == nullptr) return false;
        FreeLibrary(std::exchange(module_, nullptr));
        // GetModuleHandleA adds no reference, so asking does not itself keep the library loaded.
        // One load left open by the plugin would keep the module there and make this false.
        return GetModuleHandleA("unlha32") == nullptr;
    }

private:
    template <typename Function>
    Function find(const char* name) const {
        // Without a module all three lookups give null, so the constructor can go on and leave the
        // verdict to loaded().
        return module_ == nullptr ? nullptr
                                  : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

    // Must stay declared before the module: members are initialised in this order, and
    // LoadLibraryA finds the library only once the folder is in the search. It is also destroyed
    // last, after the destructor body has released the library.
    LibraryInSearch search_{"full"};
    HMODULE module_;
    FixtureAnswerFunction answer_;
    FixtureResetFunction reset_;
    FixtureRecordFunction record_;
};

// The plugin's library calls, watched and passed on.
struct LibraryCalls {
    std::vector<std::string> loaded;  // names given to LoadLibraryA
    // One entry for each name in the list above, at the same index; a forced answer is recorded
    // like a real one. Tests compare this list with the freed handles to pair loads with releases.
    std::vector<HMODULE> load_results;
    std::vector<std::string> looked_up;
    std::vector<HMODULE> freed;
};
// Global because the replacement functions have the plain Windows signatures and get no object to
// write to. It collects until cleared, so tests that expect exact lists empty it before each
// command.
LibraryCalls library_calls;
// When set, LoadLibraryA answers this in place of loading.
std::optional<HMODULE> forced_load_result;

HMODULE WINAPI watch_load_library(LPCSTR name) {
    // A null name is recorded as a marker, since a std::string cannot be built from a null
    // pointer.
    library_calls.loaded.push_back(name != nullptr ? name : "<null>");
    // The optional tells "not forced" from "forced to null", and null is one of the answers a test
    // forces.
    HMODULE module = forced_load_result ? *forced_load_result : LoadLibraryA(name);
    library_calls.load_results.push_back(module);
    return module;
}

FARPROC WINAPI watch_get_proc_address(HMODULE module, LPCSTR name) {
    // GetProcAddress also takes an ordinal in place of a name: a number below 65536, with a zero
    // high word. Such a value must not be read as text, so a marker stands for it.
    library_calls.looked_up.push_back(HIWORD(reinterpret_cast<DWORD_PTR>(name)) != 0 ? name : "<ordinal>");
    return GetProcAddress(module, name);
}

BOOL WINAPI watch_free_library(HMODULE module) {
    // Recorded whether or not the release succeeds. The handle serves only for comparison later
    // and is not used to reach the module.
    library_calls.freed.push_back(module);
    return FreeLibrary(module);
}

// GoogleTest makes a new fixture object for each test, so the import patches are members: in place
// before SetUp and until after TearDown.
class Archive : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, so no test judges the plugin by calls that
        // are not being watched.
        ASSERT_TRUE(load_.active()) << "the plugin imports LoadLibraryA";
        ASSERT_TRUE(lookup_.active()) << "the plugin imports GetProcAddress";
        ASSERT_TRUE(free_.active()) << "the plugin imports FreeLibrary";
        // Both are globals that outlive the fixture object and may still hold what the previous
        // test left.
        library_calls = {};
        forced_load_result.reset();
        // A reference leaked by an earlier test would let the plugin find the library without any
        // search folder, and the tests of a missing library would then prove nothing.
        ASSERT_EQ(nullptr, GetModuleHandleA("unlha32")) << "no archiver library is loaded at the start";
    }
    void TearDown() override {
        // The plugin keeps the buffer of the last kolhabuf for the rest of the process: leave it
        // on a variable that outlives every test, not on one this test frees.
        static auto parked = host::GuardedVariable::string("", 10000);
        // The test body's variables are already destroyed here, so the plugin may hold a dead
        // address until this call replaces it; no command that would write there runs in between.
        call("kolhabuf", parked.record());
    }

    host::PluginImportPatch load_{"kernel32.dll", "LoadLibraryA", reinterpret_cast<const void*>(watch_load_library)};
    host::PluginImportPatch lookup_{"kernel32.dll", "GetProcAddress", reinterpret_cast<const void*>(watch_get_proc_address)};
    host::PluginImportPatch free_{"kernel32.dll", "FreeLibrary", reinterpret_cast<const void*>(watch_free_library)};
    host::StandInWindow window_;
};

// The five commands that call the library, each with the parameters a script would pass.
struct LibraryCommand {
    const char* name;
    // Also the second half of a folder name: the build "without-UnlhaGetVersion" is the one used
    // to test a library lacking that entry.
    const char* entry;
    host::Param p1;
    host::Param p2;
};

// The rows hold bare addresses of the window record and the text, so both must outlive the
// returned list.
std::vector<LibraryCommand> library_commands(const host::StandInWindow& window, const host::GuardedText& text) {
    return {
        {"kolha", "Unlha", window.record(), text.address()},
        {"kolhacfg", "UnlhaConfigDialog", window.record(), 0},
        {"kolhack", "UnlhaCheckArchive", 0, text.address()},
        {"kolhact", "UnlhaGetFileCount", 0, text.address()},
        {"kolhaver", "UnlhaGetVersion", 0, 0},
    };
}

// Runs first in its process: no kolhabuf has named a buffer yet.
TEST_F(Archive, BeforeKolhabufTheLibraryGetsNoBufferWithTheSize10000) {
    // The TearDown of any test names a buffer, so the state checked here is gone for good once one
    // test has finished in the process.
    HeldLibrary library;
    ASSERT_TRUE(library.loaded());
    // Asks for 50 characters of output although no buffer exists: both commands must still come
    // back with 0.
    library.answer(0, 50);
    const host::GuardedText command_line("x archive.lzh");
    EXPECT_EQ(0, call("kolha", window_.record(), command_line.address()));
    EXPECT_EQ(0, call("kolhacfg", window_.record()));
    ASSERT_EQ(2, library.record().count);
    const Unlha32Call& unlha = library.record().calls[0];
    EXPECT_EQ(nullptr, unlha.buffer) << "no output buffer";
    EXPECT_EQ(10000u, unlha.size);
    EXPECT_EQ(nullptr, library.record().calls[1].buffer) << "no option buffer";
}

TEST_F(Archive, WithoutTheLibraryEachCommandReturnsMinus3AndKolhabufStillWorks) {
    const host::GuardedText name("archive.lzh");
    for (const LibraryCommand& command : library_commands(window_, name)) {
        SCOPED_TRACE(command.name);
        library_calls = {};
        EXPECT_EQ(-3, call(command.name, command.p1, command.p2));
        // The whole list is compared, so a second attempt or another library name would fail too.
        EXPECT_EQ((std::vector<std::string>{"unlha32"}), library_calls.loaded);
        EXPECT_TRUE(library_calls.looked_up.empty()) << "nothing to look up in";
        EXPECT_TRUE(library_calls.freed.empty()) << "nothing to release";
    }
    auto output = host::GuardedVariable::string("", 64);
    EXPECT_EQ(-64, call("kolhabuf", output.record()));
}

TEST_F(Archive, AnswersBelow32FromTheLoaderCountAsFailure) {
    const host::GuardedText name("archive.lzh");
    // 31 is the last value that counts as an error, after the old Windows rule that a loader
    // answer below 32 is an error code and not a handle. A test for null alone would pass 1, 2 and
    // 31 on as modules.
    for (std::uintptr_t answer : {0u, 1u, 2u, 31u}) {
        SCOPED_TRACE(answer);
        forced_load_result = reinterpret_cast<HMODULE>(answer);
        for (const LibraryCommand& command : library_commands(window_, name)) {
            SCOPED_TRACE(command.name);
            library_calls = {};
            EXPECT_EQ(-3, call(command.name, command.p1, command.p2));
            EXPECT_EQ(1u, library_calls.loaded.size());
            EXPECT_TRUE(library_calls.looked_up.empty());
            EXPECT_TRUE(library_calls.freed.empty());
        }
    }
}

TEST_F(Archive, AMissingEntryGivesMinus3AndTheLibraryIsReleased) {
    const host::GuardedText name("archive.lzh");
    for (const LibraryCommand& command : library_commands(window_, name)) {
        SCOPED_TRACE(command.name);
        // Lives for one round of the loop, so the previous folder is out of the search before the
        // next is set.
        const LibraryInSearch search(std::string("without-") + command.entry);
        library_calls = {};
        EXPECT_EQ(-3, call(command.name, command.p1, command.p2));
        ASSERT_EQ(1u, library_calls.load_results.size());
        EXPECT_NE(nullptr, library_calls.load_results[0]) << "the library was found";
        EXPECT_EQ((std::vector<std::string>{command.entry}), library_calls.looked_up);
        // Equal lists mean exactly one release, of the very handle that was loaded: neither a leak
        // nor a double release.
        EXPECT_EQ(library_calls.load_results, library_calls.freed) << "released once";
        EXPECT_EQ(nullptr, GetModuleHandleA("unlha32")) << "its load count back to none";
    }
}

TEST_F(Archive, EachCommandLoadsTheLibraryCallsItsEntryAndReleasesIt) {
    // Only the search folder is set and no reference is held, so the plugin's load is the only one
    // and the module must be gone after each command.
    const LibraryInSearch search("full");
    const host::GuardedText name("archive.lzh");
    for (const LibraryCommand& command : library_commands(window_, name)) {
        SCOPED_TRACE(command.name);
        library_calls = {};
        // The result is left unchecked here; how answers become results is tested separately.
        call(command.name, command.p1, command.p2);
        EXPECT_EQ((std::vector<std::string>{"unlha32"}), library_calls.loaded);
        ASSERT_EQ(1u, library_calls.load_results.size());
        EXPECT_NE(nullptr, library_calls.load_results[0]);
        EXPECT_EQ((std::vector<std::string>{command.entry}), library_calls.looked_up);
        EXPECT_EQ(library_calls.load_results, library_calls.freed);
        EXPECT_EQ(nullptr, GetModuleHandleA("unlha32")) << "not kept loaded between commands";
    }
}

TEST_F(Archive, TheEntriesGetTheirArguments) {
    // Each command releases the library when done. Without this extra reference it would unload,
    // and its record of the calls would be lost between commands.
    HeldLibrary library;
    ASSERT_TRUE(library.loaded());
    auto output = host::GuardedVariable::string("", 400);
    ASSERT_EQ(-400, call("kolhabuf", output.record()));
    void* const buffer = output.bytes().data();
    // Characters outside ASCII show that the name reaches the library byte for byte.
    const std::string archive = host::sjis(u8"C:\\書庫\\資料.lzh");
    const host::GuardedText name(archive);
    const host::GuardedText command_line("x -r2 archive.lzh C:\\out\\ *.*");

    EXPECT_EQ(0, call("kolha", window_.record(), command_line.address()));
    EXPECT_EQ(0, call("kolhacfg", window_.record()));
    EXPECT_EQ(0, call("kolhack", 0, name.address()));
    EXPECT_EQ(0, call("kolhact", 0, name.address()));
    EXPECT_EQ(0, call("kolhaver"));
    // Must hold before the entries are indexed below; they stand in the order of the five commands
    // above.
    ASSERT_EQ(5, library.record().count);
    const Unlha32Call* calls = library.record().calls;

    EXPECT_EQ(Unlha32Entry::unlha, calls[0].entry);
    EXPECT_EQ(window_.hwnd(), calls[0].owner);
    // The address is compared as well as the text: the library gets the script's own string, not a
    // copy.
    EXPECT_EQ(reinterpret_cast<const char*>(command_line.address()), calls[0].text_address);
    EXPECT_STREQ("x -r2 archive.lzh C:\\out\\ *.*", calls[0].text);
    EXPECT_EQ(buffer, calls[0].buffer) << "the variable of kolhabuf";
    EXPECT_EQ(400u, calls[0].size);

    EXPECT_EQ(Unlha32Entry::config_dialog, calls[1].entry);
    EXPECT_EQ(window_.hwnd(), calls[1].owner);
    EXPECT_EQ(buffer, calls[1].buffer) << "the option buffer";
    EXPECT_EQ(0, calls[1].mode);

    EXPECT_EQ(Unlha32Entry::check_archive, calls[2].entry);
    EXPECT_EQ(reinterpret_cast<const char*>(name.address()), calls[2].text_address);
    EXPECT_EQ(archive, calls[2].text);
    // The script passes only the archive name, so this mode comes from the plugin itself.
    EXPECT_EQ(17, calls[2].mode);

    EXPECT_EQ(Unlha32Entry::file_count, calls[3].entry);
    EXPECT_EQ(reinterpret_cast<const char*>(name.address()), calls[3].text_address);
    EXPECT_EQ(archive, calls[3].text);

    EXPECT_EQ(Unlha32Entry::version, calls[4].entry);

    // True only if the test held the last reference, so five loads were matched by five releases.
    EXPECT_TRUE(library.release()) << "every command released what it loaded";
}

TEST_F(Archive, EachCommandTurnsTheAnswerIntoItsResult) {
    HeldLibrary library;
    ASSERT_TRUE(library.loaded());
    const host::GuardedText name("archive.lzh");
    // Shows which part of the answer each command keeps. For 0x12345, kolha and kolhact negate all
    // 32 bits to -0x12345, kolhacfg and kolhack say only that it was not zero, and kolhaver
    // negates the low 16 bits to -0x2345.
    const struct {
        DWORD answer;
        int kolha;  // and kolhact: the answer negated
        int zero_or_not;  // kolhacfg and kolhack
        // The low word is taken as unsigned: 0x8000 gives -0x8000, where a signed reading would
        // give +0x8000. 0x10000 gives 0, as its low word is empty.
        int kolhaver;
    } cases[] = {
        {0, 0, 0, 0},
        {1, -1, -1, -1},
        {7, -7, -1, -7},
        {149, -149, -1, -149},
        {0x12345, -0x12345, -1, -0x2345},
        {0x8000, -0x8000, -1, -0x8000},
        {0xFFFF, -0xFFFF, -1, -0xFFFF},
        {0x10000, -0x10000, -1, 0},
        {static_cast<DWORD>(-5), 5, -1, -0xFFFB},
        {static_cast<DWORD>(-1), 1, -1, -0xFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "answer " << std::hex << c.answer);
        library.answer(c.answer);
        // Comes after the answer is set, so a reset clears the recorded calls but must leave the
        // answer in force.
        library.reset();
        EXPECT_EQ(c.kolha, call("kolha", window_.record(), name.address())) << "kolha";
        EXPECT_EQ(c.kolha, call("kolhact", 0, name.address())) << "kolhact";
        EXPECT_EQ(c.zero_or_not, call("kolhacfg", window_.record())) << "kolhacfg";
        EXPECT_EQ(c.zero_or_not, call("kolhack", 0, name.address())) << "kolhack";
        EXPECT_EQ(c.kolhaver, call("kolhaver")) << "kolhaver";
        EXPECT_EQ(5, library.record().count) << "each command called its entry";
    }
}

TEST_F(Archive, WithoutAnArchiveNameKolhackAndKolhactReturnMinus1WithoutLoading) {
    // With the library present, -1 can only come from the missing name; a failed load would have
    // given -3.
    HeldLibrary library;
    ASSERT_TRUE(library.loaded());
    library.answer(0);  // a failed test would give 0
    for (const char* command : {"kolhack", "kolhact"}) {
        SCOPED_TRACE(command);
        library_calls = {};
        EXPECT_EQ(-1, call(command, 0, 0));
        EXPECT_TRUE(library_calls.loaded.empty()) << "nothing loaded";
    }
    EXPECT_EQ(0, library.record().count);
}

TEST_F(Archive, KolhabufTypesTheVariableAndHandsBackItsSize) {
    // The capacity counts units of 4 bytes and the result is the size in bytes, negated: 16 gives
    // -64. 32767 gives -131068, which does not fit 16 bits, so the product must be formed in a
    // wider type. A negative capacity counts as no room: -1 gives 0, not 4.
    const struct {
        std::int16_t capacity_units;
        int result;
    } cases[] = {{16, -64}, {1, -4}, {10000, -40000}, {32767, -131068}, {0, 0}, {-1, 0}, {-32768, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity_units);
        // Starts as an integer variable with an unrelated mode, so the type and mode found
        // afterwards must have been written by the command.
        auto variable = host::GuardedVariable::integers(1);
        variable.fields().capacity = c.capacity_units;
        variable.fields().mode = 7;
        library_calls = {};
        EXPECT_EQ(c.result, call("kolhabuf", variable.record()));
        EXPECT_EQ(host::string_type, variable.type());
        EXPECT_EQ(2, variable.fields().mode);
        EXPECT_TRUE(library_calls.loaded.empty()) << "the library is not touched";
    }
}

TEST_F(Archive, KolhabufTakesTheAddressAndTheSizeOnce) {
    HeldLibrary library;
    ASSERT_TRUE(library.loaded());
    auto output = host::GuardedVariable::string("", 64);
    auto larger = host::GuardedVariable::string("larger", 256);
    ASSERT_EQ(-64, call("kolhabuf", output.record()));
    // The script re-dimensions the variable without a new kolhabuf: its record now names another,
    // larger buffer, which the library is not told of.
    output.fields().data = larger.fields().data;
    output.fields().capacity = larger.fields().capacity;
    // 100 characters fit the larger variable but not the first, so the length that arrives shows
    // which size was used.
    library.answer(0, 100);
    call("kolha", window_.record(), address_param("l archive.lzh"));
    call("kolhacfg", window_.record());
    ASSERT_EQ(2, library.record().count);
    // The variable's own block is still the one it was created with; only its record was pointed
    // elsewhere.
    EXPECT_EQ(static_cast<void*>(output.bytes().data()), library.record().calls[0].buffer) << "the first address";
    EXPECT_EQ(64u, library.record().calls[0].size) << "the first size";
    EXPECT_EQ(static_cast<void*>(output.bytes().data()), library.record().calls[1].buffer);
    EXPECT_EQ(63u, output.text().size()) << "the output went into the first buffer, cut to its 64 bytes";
    EXPECT_EQ("larger", larger.text());
}

TEST_F(Archive, TheOutputStopsAtTheVariablesEnd) {
    HeldLibrary library;
    ASSERT_TRUE(library.loaded());
    const host::GuardedText command_line("l archive.lzh");
    const std::string digits = "0123456789";
    // The text the library is expected to write, cut to a length: the digits over and over, so 12
    // gives "012345678901".
    auto pattern = [&](int length) {
        std::string text;
        for (int i = 0; i < length; ++i) text += digits[i % 10];
        return text;
    };
    // Two limits apply: the variable's capacity and a ceiling of 10000 bytes, so a variable of
    // 40000 bytes is still announced as 10000. One byte goes to the closing NUL: 63 characters
    // just fit into 64 bytes, while 200 are cut to 63.
    const struct {
        int capacity_bytes;
        int written;  // what the library is asked to write
        DWORD size;   // the size it is told
        int kept;     // characters in the variable afterwards
    } cases[] = {
        {64, 10, 64, 10},
        {64, 63, 64, 63},
        {64, 200, 64, 63},
        {40000, 12000, 10000, 9999},
        {10000, 20000, 10000, 9999},
        {8, 5, 8, 5},
    };
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", " << c.capacity_bytes << " bytes, "
                                          << c.written << " written");
        // The variable ends against a guard page: one byte past it crashes the test.
        auto output = host::GuardedVariable::string("", c.capacity_bytes, runtime);
        // Needed in each round, because the variable of the round before has been destroyed.
        ASSERT_EQ(-c.capacity_bytes, call("kolhabuf", output.record()));
        library.reset();
        library.answer(3, c.written);
        // A missing library gives -3 as well, so the count of one recorded call is what proves
        // that this is the negated answer 3.
        EXPECT_EQ(-3, call("kolha", window_.record(), command_line.address()));
        ASSERT_EQ(1, library.record().count);
        EXPECT_EQ(c.size, library.record().calls[0].size);
        EXPECT_EQ(pattern(c.kept), output.text());
    }
    // HSP 3's block of 71 bytes (its copy counts 18 units): the library is told 71, not 72.
    auto odd = host::GuardedVariable::string("", 71, host::Runtime::hsp3);
    // The size comes from the block itself; 18 units of 4 bytes would give 72, one byte past its
    // end.
    ASSERT_EQ(-71, call("kolhabuf", odd.record()));
    library.reset();
    library.answer(3, 100);
    EXPECT_EQ(-3, call("kolha", window_.record(), command_line.address()));
    ASSERT_EQ(1, library.record().count);
    EXPECT_EQ(71u, library.record().calls[0].size);
    EXPECT_EQ(pattern(70), odd.text());
}

TEST_F(Archive, AVariableWithoutRoomIsToldSizeNothing) {
    HeldLibrary library;
    ASSERT_TRUE(library.loaded());
    auto variable = host::GuardedVariable::string("", 4);
    // Only the record is changed: the variable keeps a real address, so the announced size alone
    // has to prevent writing.
    variable.fields().capacity = -1;
    EXPECT_EQ(0, call("kolhabuf", variable.record()));
    library.answer(0, 100);
    EXPECT_EQ(0, call("kolha", window_.record(), address_param("l archive.lzh")));
    ASSERT_EQ(1, library.record().count);
    EXPECT_EQ(0u, library.record().calls[0].size);
    EXPECT_EQ("", variable.text()) << "nothing written";
}

TEST_F(Archive, ALaterKolhabufReplacesTheBuffer) {
    HeldLibrary library;
    ASSERT_TRUE(library.loaded());
    // Different sizes as well as addresses, so a command that replaced only one of the two would
    // be noticed.
    auto first = host::GuardedVariable::string("first", 64);
    auto second = host::GuardedVariable::string("second", 128);
    call("kolhabuf", first.record());
    call("kolhabuf", second.record());
    // Twelve characters fit either variable, so output sent to the wrong one would overwrite
    // "first" and not merely be cut.
    library.answer(0, 12);
    call("kolha", window_.record(), address_param("l archive.lzh"));
    call("kolhacfg", window_.record());
    ASSERT_EQ(2, library.record().count);
    EXPECT_EQ(static_cast<void*>(second.bytes().data()), library.record().calls[0].buffer);
    EXPECT_EQ(128u, library.record().calls[0].size);
    EXPECT_EQ(static_cast<void*>(second.bytes().data()), library.record().calls[1].buffer);
    EXPECT_EQ("first", first.text()) << "the earlier variable is left alone";
    EXPECT_EQ("012345678901", second.text());
}

}  // namespace
