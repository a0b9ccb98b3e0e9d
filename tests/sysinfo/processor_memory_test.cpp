// Processor, memory and platform queries. The same program runs twice: under the NT personality
// and, by its second name, under the Windows 95/98 one, where getsysres reaches Wine's real
// 16-bit user library. Answers that a test must choose (processor type, memory figures, counter
// readings, the tick count) come through the plugin's imports; the rest is checked against the
// system's own answers.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/host_variable.h"
#include "host/import_patch.h"
#include "host/plugin.h"
#include "tests/both_runtimes.h"
#include "tests/sysinfo/result_variables.h"

namespace {

using host::call;
using host::GuardedVariable;

// --- platform -------------------------------------------------------------------------------

bool on_windows_98() {
    OSVERSIONINFOA version{};
    // GetVersionExA uses the size to tell which form of the structure it was given and fails
    // without it. On failure the platform id would remain 0, which is not the 95/98 value, so the
    // function would answer false.
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

std::string program_name() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const char* name = std::strrchr(path, '\\');
    // The name begins after the last backslash; a path without one is already the bare name.
    return name != nullptr ? name + 1 : path;
}

using sysinfo_test::elements;
using sysinfo_test::expect_untouched;
using sysinfo_test::untouched_integers;

TEST(Platform, ThisProgramRunsUnderThePersonalityItsNameGives) {
    // Other tests skip themselves according to the personality found. If the setup had not given
    // the second program its version, the 95/98 tests would all be skipped without a failure; this
    // test makes that visible.
    const bool named_for_98 = program_name().find("win98") != std::string::npos;
    EXPECT_EQ(named_for_98, on_windows_98())
        << program_name() << ": scripts/setup sets the 95/98 personality for the programs named so";
}

// --- getplatos, and GetVersionExA failing ---------------------------------------------------

OSVERSIONINFOA answered_version;
bool version_query_succeeds = true;

BOOL WINAPI answer_version(OSVERSIONINFOA* version) {
    // Like the system's function, this refuses a structure whose size was not filled in, so a
    // command that forgets it fails here as well.
    if (!version_query_succeeds || version->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
    // Copying the prepared answer overwrites the whole structure, including the size, which the
    // tests leave at 0. The caller's value is saved and put back.
    const DWORD size = version->dwOSVersionInfoSize;
    *version = answered_version;
    version->dwOSVersionInfoSize = size;
    return TRUE;
}

TEST(Getplatos, StoresThePlatformOfThisSystem) {
    GuardedVariable platform = untouched_integers(1);
    EXPECT_EQ(0, call("getplatos", platform.record()));
    EXPECT_EQ(host::integer_type, platform.type());
    EXPECT_EQ(on_windows_98() ? 2 : 3, platform.ints()[0]) << "2 on Windows 95/98, 3 on NT";
}

TEST(Getplatos, CodeForEachPlatformAndVersion) {
    // On the 95/98 platform the major version decides between codes 1 and 2: 0 gives 1 and 4 gives
    // 2. On NT both versions tried give 3. For an unknown platform the command still returns 0 and
    // leaves the variable alone, so the code column is not looked at in that row.
    const struct {
        DWORD platform, major;
        bool written;
        int code;
    } cases[] = {
        {VER_PLATFORM_WIN32s, 3, true, 0},
        {VER_PLATFORM_WIN32_WINDOWS, 4, true, 2},
        {VER_PLATFORM_WIN32_WINDOWS, 0, true, 1},
        {VER_PLATFORM_WIN32_NT, 4, true, 3},
        {VER_PLATFORM_WIN32_NT, 6, true, 3},
        {3, 10, false, 0},  // a platform the command does not know
    };
    version_query_succeeds = true;
    host::PluginImportPatch patch("kernel32.dll", "GetVersionExA", reinterpret_cast<const void*>(answer_version));
    ASSERT_TRUE(patch.active());
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", platform " << c.platform
                                          << ", major version " << c.major);
        // Cleared for each case so that no field of the previous answer is carried over.
        answered_version = {};
        answered_version.dwPlatformId = c.platform;
        answered_version.dwMajorVersion = c.major;
        GuardedVariable platform = untouched_integers(1, runtime);
        EXPECT_EQ(0, call("getplatos", platform.record()));
        EXPECT_EQ(host::integer_type, platform.type());
        if (c.written) {
            EXPECT_EQ(c.code, platform.ints()[0]);
        } else {
            expect_untouched(platform);
        }
    }
}

TEST(VersionQueryFailing, GetplatosAndGetsysresAnswer0AndWriteNothing) {
    version_query_succeeds = false;
    host::PluginImportPatch patch("kernel32.dll", "GetVersionExA", reinterpret_cast<const void*>(answer_version));
    ASSERT_TRUE(patch.active());
    for (const char* command : {"getplatos", "getsysres"}) {
        SCOPED_TRACE(command);
        // Three elements suit getsysres, which stores three values; getplatos needs just the
        // first. Both return 0 here, so the untouched value is the only sign that the query
        // failed.
        GuardedVariable result = untouched_integers(3);
        EXPECT_EQ(0, call(command, result.record()));
        EXPECT_EQ(host::integer_type, result.type()) << "the type is set before the query";
        expect_untouched(result);
    }
    version_query_succeeds = true;
}

// --- getsysres --------------------------------------------------------------------------------

// The 16-bit side, reached as the test itself reaches it: the kernel's 16-bit loader by ordinal
// and krnl386's callback into 16-bit code, which returns DX:AX as Windows documents it.
using LoadLibrary16Function = WORD WINAPI(const char*);
using FreeLibrary16Function = void WINAPI(WORD);
using GetProcAddress16Function = DWORD WINAPI(WORD, const char*);
using Callback16Function = BOOL WINAPI(DWORD target, DWORD flags, DWORD argument_bytes, void* arguments, DWORD* result);
constexpr DWORD pascal_callback = 0;  // WCB16_PASCAL

// The 16-bit functions the tests call themselves. A pointer stays null where the system does not
// offer the function, so the tests check the ones they depend on before using them.
struct SixteenBitSide {
    LoadLibrary16Function* load_library16;
    FreeLibrary16Function* free_library16;
    GetProcAddress16Function* get_proc_address16;
    Callback16Function* callback16;
};

SixteenBitSide sixteen_bit_side() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    SixteenBitSide side{};
    side.load_library16 = reinterpret_cast<LoadLibrary16Function*>(GetProcAddress(kernel, MAKEINTRESOURCEA(35)));
    side.free_library16 = reinterpret_cast<FreeLibrary16Function*>(GetProcAddress(kernel, MAKEINTRESOURCEA(36)));
    side.get_proc_address16 = reinterpret_cast<GetProcAddress16Function*>(GetProcAddress(kernel, MAKEINTRESOURCEA(37)));
    HMODULE krnl386 = LoadLibraryA("krnl386.exe16");
    if (krnl386 != nullptr) {
        side.callback16 = reinterpret_cast<Callback16Function*>(GetProcAddress(krnl386, "K32WOWCallback16Ex"));
    }
    return side;
}

// What GetFreeSystemResources answers the test for one kind, called straight through the callback.
WORD free_resources_as_the_test_reads_them(const SixteenBitSide& side, WORD kind) {
    // Loads the 16-bit User.exe, takes the function's 16-bit address, calls it with a single
    // two-byte argument and lets the library go again. The caller must have checked the pointers
    // in side.
    const WORD user16 = side.load_library16("User.exe");
    const DWORD target = side.get_proc_address16(user16, "GetFreeSystemResources");
    DWORD answer = 0;
    side.callback16(target, pascal_callback, sizeof kind, &kind, &answer);
    side.free_library16(user16);
    // A 16-bit function returns a WORD in AX, the low half of DX:AX. The high half carries nothing
    // for such a function and is dropped.
    return LOWORD(answer);
}

// A flat thunk service that keeps the rules as Windows documents them, standing in for Wine's
// own (which loses the 16-bit answer): it takes the target in EDX and the arguments between ESP
// and the 0x40-byte scratch area below the caller's EBP, fills that area as the real service does,
// calls the 16-bit function, hands back its DX:AX, removes the arguments and destroys EBX, ECX,
// ESI and EDI.
struct ThunkCall {
    DWORD target;
    std::ptrdiff_t argument_bytes;
    WORD argument;
};
std::vector<ThunkCall> thunk_calls;
Callback16Function* thunk_callback = nullptr;

extern "C" DWORD __cdecl answer_thunk_call(DWORD target, unsigned char* arguments, unsigned char* frame) {
    // The arguments end where the scratch area starts. With EBP at 0x1000 the area begins at
    // 0xFC0; a command that has pushed one WORD arrives with ESP at 0xFBE, and the difference is 2
    // bytes.
    unsigned char* scratch = frame - 0x40;
    ThunkCall record{target, scratch - arguments, 0};
    if (record.argument_bytes >= 2) std::memcpy(&record.argument, arguments, 2);
    thunk_calls.push_back(record);
    // Anything the command keeps in the 0x40 bytes below its EBP is destroyed here, so a command
    // that does not reserve the area fails its test. The arguments lie below it and are still
    // intact for the call that follows.
    std::memset(scratch, 0xCC, 0x40);
    DWORD answer = 0;
    // The 16-bit function is called only with the argument size it takes. With another size the
    // answer stays 0 and the recorded size tells the test what went wrong.
    if (record.argument_bytes == 2) thunk_callback(target, pascal_callback, 2, arguments, &answer);
    return answer;
}

// The return address cannot stay on the stack, which is cut back, nor in a register, since those
// are overwritten. One variable is enough because the calls do not nest.
extern "C" void* thunk_return_address = nullptr;

// Naked, so that no prologue of the compiler's comes first: EBP must still be the command's and
// the return address must be on top of the stack.
extern "C" __attribute__((naked)) void documented_qt_thunk() {
    // The return address is popped first, which leaves ESP at the arguments; that address, the
    // command's EBP and EDX go to answer_thunk_call. Setting ESP to EBP - 0x40 then drops the
    // three pushed values and the 16-bit arguments together. The answer is in EAX, and its high
    // half is copied to EDX to form DX:AX. The marks in EBX, ECX, ESI and EDI expose a command
    // that relies on them after the call.
    asm("popl  %eax\n\t"
        "movl  %eax, _thunk_return_address\n\t"
        "movl  %esp, %ecx\n\t"
        "pushl %ebp\n\t"
        "pushl %ecx\n\t"
        "pushl %edx\n\t"
        "call  _answer_thunk_call\n\t"
        "leal  -0x40(%ebp), %esp\n\t"
        "movl  %eax, %edx\n\t"
        "shrl  $16, %edx\n\t"
        "movl  $0xDEAD0001, %ebx\n\t"
        "movl  $0xDEAD0002, %ecx\n\t"
        "movl  $0xDEAD0003, %esi\n\t"
        "movl  $0xDEAD0004, %edi\n\t"
        "jmp   *_thunk_return_address");
}

// The plugin's GetProcAddress: QT_Thunk as the test chooses (the documented stand-in, or none).
const void* answered_thunk = nullptr;
FARPROC(WINAPI* system_get_proc_address)(HMODULE, LPCSTR) = GetProcAddress;

FARPROC WINAPI answer_get_proc_address(HMODULE module, LPCSTR name) {
    // An ordinal has a zero high word and must not be read as a text. A null answered_thunk
    // answers as a kernel without the service would.
    if (HIWORD(reinterpret_cast<std::uintptr_t>(name)) != 0 && std::strcmp(name, "QT_Thunk") == 0) {
        return reinterpret_cast<FARPROC>(const_cast<void*>(answered_thunk));
    }
    return system_get_proc_address(module, name);
}

// The registers a caller expects kept across a stdcall command, marked before the call and read
// after it.
struct KeptRegisters {
    // The assembly of call_marking_registers writes these at offsets 0, 4, 8 and 12, so their
    // order and size must not change without it.
    std::uint32_t ebx, esi, edi, ebp;
};

extern "C" __attribute__((naked)) std::int32_t __cdecl call_marking_registers(host::Plugin::Command, host::Param,
                                                                              host::Param, host::Param, host::Param,
                                                                              KeptRegisters*) {
    // After the four saved registers and the return address, the command is at 20(%esp) and p4 at
    // 36(%esp). Each push moves ESP by 4, so the same offset yields p4, p3, p2 and p1 in turn. The
    // command removes its four parameters, as stdcall demands, and the sixth argument, the record,
    // is then at 40(%esp). EAX is not touched after the call and carries the command's result out.
    asm("pushl %ebx\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "pushl %ebp\n\t"
        "movl  20(%esp), %eax\n\t"
        "pushl 36(%esp)\n\t"  // p4 .. p1
        "pushl 36(%esp)\n\t"
        "pushl 36(%esp)\n\t"
        "pushl 36(%esp)\n\t"
        "movl  $0x11111111, %ebx\n\t"
        "movl  $0x22222222, %esi\n\t"
        "movl  $0x33333333, %edi\n\t"
        "movl  $0x44444444, %ebp\n\t"
        "call  *%eax\n\t"
        "movl  40(%esp), %ecx\n\t"
        "movl  %ebx, 0(%ecx)\n\t"
        "movl  %esi, 4(%ecx)\n\t"
        "movl  %edi, 8(%ecx)\n\t"
        "movl  %ebp, 12(%ecx)\n\t"
        "popl  %ebp\n\t"
        "popl  %edi\n\t"
        "popl  %esi\n\t"
        "popl  %ebx\n\t"
        "ret");
}

void expect_registers_kept(const KeptRegisters& kept) {
    // These values must match the marks that call_marking_registers loads before the call.
    EXPECT_EQ(0x11111111u, kept.ebx) << "EBX";
    EXPECT_EQ(0x22222222u, kept.esi) << "ESI";
    EXPECT_EQ(0x33333333u, kept.edi) << "EDI";
    EXPECT_EQ(0x44444444u, kept.ebp) << "EBP";
}

class Getsysres : public ::testing::Test {
protected:
    void SetUp() override {
        // The records and the chosen thunk are globals that outlive a test, so they are reset
        // here. The null thunk has an effect only in tests that also patch GetProcAddress.
        thunk_calls.clear();
        answered_thunk = nullptr;
    }

    std::int32_t call_getsysres(const GuardedVariable& variable, KeptRegisters& kept) {
        return call_marking_registers(host::Plugin::instance().find("getsysres"), variable.record(), 0, 0, 0, &kept);
    }
};

TEST_F(Getsysres, OnWindows98TheThreeAnswersOfThe16BitSide) {
    // The same tests are built into both programs; each one runs where its side exists and is
    // skipped in the other.
    if (!on_windows_98()) GTEST_SKIP() << "the 16-bit side exists under the 95/98 personality only";
    const SixteenBitSide side = sixteen_bit_side();
    ASSERT_NE(nullptr, side.load_library16);
    ASSERT_NE(nullptr, side.callback16) << "expected krnl386's K32WOWCallback16Ex";
    // The callback, the thunk and the patch must all be in place before the command is called,
    // since the command looks up QT_Thunk and calls it within that one call.
    thunk_callback = side.callback16;
    answered_thunk = reinterpret_cast<const void*>(documented_qt_thunk);
    host::PluginImportPatch patch("kernel32.dll", "GetProcAddress", reinterpret_cast<const void*>(answer_get_proc_address));
    ASSERT_TRUE(patch.active());

    GuardedVariable resources = untouched_integers(3);
    KeptRegisters kept{};
    EXPECT_EQ(0, call_getsysres(resources, kept));
    expect_registers_kept(kept);
    EXPECT_EQ(host::integer_type, resources.type());

    const WORD user16 = side.load_library16("User.exe");
    // The test finds the function's address on its own, to compare it with what the command put
    // into EDX.
    const DWORD target = side.get_proc_address16(user16, "GetFreeSystemResources");
    side.free_library16(user16);
    // An ASSERT, because the loop below indexes the first three records.
    ASSERT_EQ(3u, thunk_calls.size()) << "one thunk call for each kind";
    for (WORD kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(::testing::Message() << "kind " << kind);
        EXPECT_EQ(target, thunk_calls[kind].target) << "expected GetFreeSystemResources of User.exe in EDX";
        EXPECT_EQ(2, thunk_calls[kind].argument_bytes) << "expected one 16-bit argument right below the scratch area";
        EXPECT_EQ(kind, thunk_calls[kind].argument) << "system, GDI, USER in this order";
        const WORD expected = free_resources_as_the_test_reads_them(side, kind);
        EXPECT_EQ(expected, resources.ints()[kind]);
        // A percentage from 1 to 100. Excluding 0 matters here: it is what a lost answer would
        // look like.
        EXPECT_TRUE(resources.ints()[kind] >= 1 && resources.ints()[kind] <= 100) << resources.ints()[kind];
    }
}

TEST_F(Getsysres, OnWindows98ThroughTheSystemsOwnThunkService) {
    if (!on_windows_98()) GTEST_SKIP() << "the thunk service exists under the 95/98 personality only";
    // Wine's service loses the answer, but its scratch area, argument copy and stack adjustment
    // are the real ones: the call must come back with the frame and registers intact.
    GuardedVariable resources = untouched_integers(3);
    KeptRegisters kept{};
    EXPECT_EQ(0, call_getsysres(resources, kept));
    // All four marks must survive, although the service in between changes registers and moves the
    // stack pointer; the command has to save and restore them itself.
    expect_registers_kept(kept);
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_TRUE(resources.ints()[kind] >= 0 && resources.ints()[kind] <= 100)
            << "kind " << kind << ": " << resources.ints()[kind];
    }
}

TEST_F(Getsysres, OnWindows98WithoutTheThunkService) {
    if (!on_windows_98()) GTEST_SKIP() << "runs under the 95/98 personality";
    answered_thunk = nullptr;
    host::PluginImportPatch patch("kernel32.dll", "GetProcAddress", reinterpret_cast<const void*>(answer_get_proc_address));
    ASSERT_TRUE(patch.active());
    GuardedVariable resources = untouched_integers(3);
    // Without the service the command declines before it stores anything: the variable has become
    // an integer, its elements are as before.
    EXPECT_EQ(-1, call("getsysres", resources.record()));
    EXPECT_EQ(host::integer_type, resources.type());
    expect_untouched(resources);
}

int kernel_loads = 0;
int kernel_frees = 0;
// The handle the counted load returned, by which count_free_library recognises the matching
// release.
HMODULE loaded_kernel = nullptr;

HMODULE WINAPI count_load_library(LPCSTR name) {
    HMODULE module = LoadLibraryA(name);
    // Only loads of the kernel are counted, in whatever case the name is written; other libraries
    // are passed on uncounted.
    if (lstrcmpiA(name, "Kernel32.dll") == 0) {
        ++kernel_loads;
        loaded_kernel = module;
    }
    return module;
}

BOOL WINAPI count_free_library(HMODULE module) {
    if (module == loaded_kernel) ++kernel_frees;
    return FreeLibrary(module);
}

TEST_F(Getsysres, OnWindows98LoadsAndReleasesTheKernelForEachQuery) {
    if (!on_windows_98()) GTEST_SKIP() << "runs under the 95/98 personality";
    kernel_loads = kernel_frees = 0;
    host::PluginImportPatch load("kernel32.dll", "LoadLibraryA", reinterpret_cast<const void*>(count_load_library));
    host::PluginImportPatch free("kernel32.dll", "FreeLibrary", reinterpret_cast<const void*>(count_free_library));
    ASSERT_TRUE(load.active() && free.active());
    GuardedVariable resources = untouched_integers(3);
    EXPECT_EQ(0, call("getsysres", resources.record()));
    // One load for each of the three kinds. As many releases as loads means that the command
    // leaves no extra reference on the library behind.
    EXPECT_EQ(3, kernel_loads);
    EXPECT_EQ(3, kernel_frees);
}

TEST_F(Getsysres, OnNTDeclinesAndWritesNothing) {
    if (on_windows_98()) GTEST_SKIP() << "runs under the NT personality";
    GuardedVariable resources = untouched_integers(3);
    KeptRegisters kept{};
    // The refusal is checked through the marking call as well, because a command that leaves early
    // must restore the registers just as on its full path.
    EXPECT_EQ(-1, call_getsysres(resources, kept));
    expect_registers_kept(kept);
    EXPECT_EQ(host::integer_type, resources.type());
    expect_untouched(resources);
}

// --- getcpu ---------------------------------------------------------------------------------

std::uint64_t read_counter() {
    std::uint64_t count;
    // RDTSC puts the count into EDX:EAX, and the "A" constraint names exactly that pair in 32-bit
    // code. It would not do so in a 64-bit build.
    asm volatile("rdtsc" : "=A"(count));
    return count;
}

// The time-stamp counter's rate in MHz, as the test measures it against the performance counter.
double counter_rate_in_mhz() {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const std::uint64_t first = read_counter();
    do {
        // Waits for at least a quarter of a second. The loop may overshoot, so the rate is
        // calculated from the time that really passed: 100,000,000 counts in 0.25 seconds give 400
        // MHz.
        QueryPerformanceCounter(&end);
    } while (end.QuadPart - start.QuadPart < frequency.QuadPart / 4);
    const std::uint64_t second = read_counter();
    const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    return static_cast<double>(second - first) / seconds / 1e6;
}

TEST(Getcpu, MeasuresTheTimeStampCountersRate) {
    const double expected = counter_rate_in_mhz();
    GuardedVariable rate = untouched_integers(1);
    EXPECT_EQ(0, call("getcpu", rate.record()));
    EXPECT_EQ(host::integer_type, rate.type());
    // The command stores the rate plus one, so one is taken off before comparing. The 2 percent
    // allow for timing noise; at 3000 MHz that is 60 MHz either way.
    const double measured = rate.ints()[0] - 1;
    EXPECT_NEAR(expected, measured, expected * 0.02) << "the stored value is the rate plus one";
}

// RDTSC made to trap in this thread (Linux prctl PR_SET_TSC, PR_TSC_SIGSEGV, called straight
// through the kernel's entry), its readings answered by the test: from a list, or from the tick
// count the test answers (400,000 counts a tick, a 400 MHz processor).
std::deque<std::uint64_t> counter_readings;
// Kept in 64 bits although the plugin sees only the low 32. When the tick count wraps, the counter
// calculated from this value goes on rising, as a real one does.
std::uint64_t fake_ticks = 0;
DWORD tick_step = 1;
// Chooses where answer_counter takes its readings from: true calculates them from fake_ticks,
// false takes them from the list.
bool counter_follows_ticks = false;
constexpr std::uint64_t counts_per_tick = 400'000;

// The setting belongs to the calling thread, so the test must call the command on the same thread.
// A result of 0 means that the kernel accepted it.
long set_counter_trapping(bool trapping) {
    long result;
    const long pr_set_tsc = 26, pr_tsc_enable = 1, pr_tsc_sigsegv = 2;
    asm volatile("int $0x80"
                 : "=a"(result)
                 : "a"(172), "b"(pr_set_tsc), "c"(trapping ? pr_tsc_sigsegv : pr_tsc_enable)
                 : "memory");
    return result;
}

LONG CALLBACK answer_counter(EXCEPTION_POINTERS* exception) {
    CONTEXT* context = exception->ContextRecord;
    const auto* instruction = reinterpret_cast<const unsigned char*>(context->Eip);
    // 0F 31 is RDTSC. An exception at another instruction is not this handler's and is passed on.
    if (instruction[0] != 0x0F || instruction[1] != 0x31) return EXCEPTION_CONTINUE_SEARCH;
    std::uint64_t reading = 0;
    if (counter_follows_ticks) {
        reading = fake_ticks * counts_per_tick;
    } else if (!counter_readings.empty()) {
        // Each RDTSC of this thread uses up one reading, so a list left empty shows that the
        // command read the counter as often as planned. Once the list is empty, the reading is 0.
        reading = counter_readings.front();
        counter_readings.pop_front();
    }
    context->Eax = static_cast<DWORD>(reading);
    context->Edx = static_cast<DWORD>(reading >> 32);
    // Steps over the two bytes of RDTSC. Without this the thread would resume at the same
    // instruction and trap again without end.
    context->Eip += 2;
    return EXCEPTION_CONTINUE_EXECUTION;
}

DWORD WINAPI answer_tick_count() {
    // The count moves before it is answered: from 5000 in steps of 1 the first answer is 5001. The
    // cast cuts it to 32 bits, so a start of 0xFFFFFFFE gives 0xFFFFFFFF, 0, 1 and so on.
    fake_ticks += tick_step;
    return static_cast<DWORD>(fake_ticks);
}

class TrappedCounter : public ::testing::Test {
protected:
    void SetUp() override {
        counter_readings.clear();
        counter_follows_ticks = false;
        fake_ticks = 5000;
        tick_step = 1;
        // The handler has to be there before the trap is switched on, as a trapped RDTSC without a
        // handler would end the program. TearDown goes the other way round: first the trap off,
        // then the handler removed.
        handler_ = AddVectoredExceptionHandler(1, answer_counter);
        ASSERT_EQ(0, set_counter_trapping(true)) << "expected the kernel to make RDTSC trap";
    }
    void TearDown() override {
        set_counter_trapping(false);
        RemoveVectoredExceptionHandler(handler_);
    }

    host::PluginImportPatch ticks_{"kernel32.dll", "GetTickCount", reinterpret_cast<const void*>(answer_tick_count)};
    void* handler_ = nullptr;
};

TEST_F(TrappedCounter, GetcpuRoundsHalvesToTheEvenRateAndAddsOne) {
    ASSERT_TRUE(ticks_.active());
    const struct {
        // The distance between the two counter readings. The command divides it by 1,000,000 and
        // adds one, so 400,500,000 is 400.5, rounds to the even 400 and is stored as 401, while
        // 401,500,000 rounds to 402 and is stored as 403.
        std::int64_t difference;
        int stored;
    } cases[] = {
        {400'000'000, 401},
        {400'500'000, 401},  // 400.5 goes to 400
        {401'500'000, 403},  // 401.5 goes to 402
        {400'499'999, 401},
        {400'500'001, 402},
        {0, 1},
        {-3'000'000, -2},  // a counter that went back: the difference is signed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "counter readings " << c.difference << " apart");
        // The first reading has a non-zero high half, so that both registers of the answer carry
        // something.
        const std::uint64_t first = 0x0000'1234'5678'9ABCull;
        // The conversion to unsigned is meant to wrap: adding the converted -3,000,000 gives a
        // second reading 3,000,000 below the first. The expected result is then -3 + 1 = -2.
        counter_readings = {first, first + static_cast<std::uint64_t>(c.difference)};
        GuardedVariable rate = untouched_integers(1);
        EXPECT_EQ(0, call("getcpu", rate.record()));
        EXPECT_EQ(c.stored, rate.ints()[0]);
        EXPECT_TRUE(counter_readings.empty()) << "expected the counter read twice";
    }
}

TEST_F(TrappedCounter, GetcpuMeasuresFromTheTickBeforeTheEdgeEvenAcrossTheWrap) {
    ASSERT_TRUE(ticks_.active());
    // With the tick count moving 10 a call, the edge comes 10 ticks after the first reading and
    // the second counter reading 1000 ticks after that first reading: 990 ticks are measured. Moving
    // 1 a call, 999 ticks are: the deadline is the 1000th tick, not one before or after it.
    counter_follows_ticks = true;
    // In the first case the tick count is read as 5010, changes to 5020, where the counter is read
    // first, and reaches the deadline 5010 + 1000 = 6010. That is 990 * 400,000 = 396,000,000
    // counts, stored as 397. In the second, the first tick is 0xFFFFFF0A and the deadline wraps to
    // 0x2F2, so comparing the tick counts directly, without taking their difference, would end the
    // measurement too early.
    const struct {
        std::uint64_t start;
        DWORD step;
        int stored;
    } cases[] = {
        {5000, 10, 397},        // 990 ticks at 400 MHz measure 396 MHz
        {0xFFFFFF00, 10, 397},  // the tick count wraps during the second
        {0xFFFFFFF0, 10, 397},  // the edge itself is past the wrap
        {5000, 1, 401},         // 999 ticks measure 399.6, so 400 MHz
        {0xFFFFFFFE, 1, 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tick count starting at " << c.start << ", moving " << c.step << " a call");
        fake_ticks = c.start;
        tick_step = c.step;
        GuardedVariable rate = untouched_integers(1);
        EXPECT_EQ(0, call("getcpu", rate.record()));
        EXPECT_EQ(c.stored, rate.ints()[0]);
    }
}

// The processor's CPUID answered by the test: the command runs one instruction at a time (the
// trap flag) from its first instruction, each CPUID it is about to execute is answered from the
// test's processor and stepped over, and once leaf 1 is answered or the command has returned it
// runs freely again. The counter and the tick count stay those of TrappedCounter, so a command
// that measures shows it in the readings it takes.
struct AnsweredProcessor {
    bool has_cpuid;  // false: the ID flag cannot be changed, as on processors before the Pentium
    // Answered in EAX for leaf 0. With 0 here, a question for leaf 1 gets zeros in all four
    // registers.
    DWORD highest_leaf;
    DWORD leaf1_edx;
};
AnsweredProcessor answered_processor{};
std::vector<DWORD> cpuid_leaves;  // the leaves the command asked for
// True while the command is run step by step. The test sets it right before the call; answer_cpuid
// clears it, and so ends the stepping.
bool stepping = false;
DWORD original_id_flag = 0;
int steps = 0;
constexpr DWORD trap_flag = 0x100, id_flag = 0x200000;
// Keeps a command that neither returns nor asks for leaf 1 from being stepped forever; at the
// limit it runs on freely and the test reports the failure.
constexpr int step_limit = 100'000;

// A label inside call_stepping, right behind the call, declared as a function to have its address.
// It is not meant to be called.
extern "C" void stepped_command_returned();

LONG CALLBACK answer_cpuid(EXCEPTION_POINTERS* exception) {
    // A trapped RDTSC also arrives here first, because this handler is registered later and in
    // front of answer_counter. Passing it on lets that one supply the reading.
    if (!stepping || exception->ExceptionRecord->ExceptionCode != EXCEPTION_SINGLE_STEP) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    CONTEXT* context = exception->ContextRecord;
    // The first trap comes at the command's first instruction, before it could change anything, so
    // this is the ID flag as the command found it.
    if (steps++ == 0) original_id_flag = context->EFlags & id_flag;
    // A program detects CPUID by flipping this flag and reading it back. Putting the old value
    // back after each instruction makes the flip appear to have no effect, as on a processor
    // without CPUID.
    if (!answered_processor.has_cpuid) context->EFlags = (context->EFlags & ~id_flag) | original_id_flag;
    const auto* instruction = reinterpret_cast<const unsigned char*>(context->Eip);
    const bool returned = context->Eip == reinterpret_cast<DWORD>(&stepped_command_returned);
    // 0F A2 is CPUID. The trap comes before the instruction at EIP has run, so the answer can be
    // put into the registers and the real processor is not asked. At the return address the bytes
    // belong to the test and are not examined.
    if (!returned && instruction[0] == 0x0F && instruction[1] == 0xA2) {
        const DWORD leaf = context->Eax;
        cpuid_leaves.push_back(leaf);
        context->Eax = context->Ebx = context->Ecx = context->Edx = 0;
        if (leaf == 0) {
            context->Eax = answered_processor.highest_leaf;
            context->Ebx = 0x756E6547;  // "GenuineIntel"
            context->Edx = 0x49656E69;
            context->Ecx = 0x6C65746E;
        } else if (leaf == 1 && answered_processor.highest_leaf >= 1) {
            context->Eax = 0x0543;  // family 5, model 4
            context->Edx = answered_processor.leaf1_edx;
        }
        // Skips the two bytes of CPUID, so that the real instruction does not overwrite the
        // answer.
        context->Eip += 2;
        // The features are known after leaf 1, so the command may go on at full speed. The
        // measuring loop that can follow need not be stepped.
        if (leaf >= 1) stepping = false;
    }
    if (returned || steps >= step_limit) stepping = false;
    // The flags resumed with decide whether the next instruction traps, so the trap flag is set
    // again for each step and cleared to end the stepping.
    context->EFlags = stepping ? (context->EFlags | trap_flag) : (context->EFlags & ~trap_flag);
    return EXCEPTION_CONTINUE_EXECUTION;
}

// Calls a command with p1 only, the trap flag set for its first instruction on.
extern "C" __attribute__((naked)) std::int32_t __cdecl call_stepping(host::Plugin::Command, host::Param) {
    // The trap flag is set by the last instruction before the call. The processor traps after the
    // instruction that follows popfl, which is the call itself, and so stops at the command's
    // first instruction. The command removes its four parameters, which leaves the return address
    // on top for the final ret, with the result still in EAX.
    asm("movl  4(%esp), %eax\n\t"
        "movl  8(%esp), %ecx\n\t"
        "pushl $0\n\t"
        "pushl $0\n\t"
        "pushl $0\n\t"
        "pushl %ecx\n\t"
        "pushfl\n\t"
        "orl   $0x100, (%esp)\n\t"
        "popfl\n\t"
        "call  *%eax\n\t"
        ".globl _stepped_command_returned\n"
        "_stepped_command_returned:\n\t"
        "ret");
}

TEST_F(TrappedCounter, GetcpuWithoutATimeStampCounterStores0AtOnce) {
    ASSERT_TRUE(ticks_.active());
    // Bit 4 of EDX in leaf 1 reports the time-stamp counter. 0x1BF has it set; clearing it gives
    // 0x1AF, so the last two rows differ in that bit alone.
    constexpr DWORD time_stamp_counter = 1u << 4;
    const struct {
        const char* processor;
        AnsweredProcessor answers;
        bool measures;
    } cases[] = {
        {"no CPUID instruction", {false, 0, 0}, false},
        {"CPUID without leaf 1", {true, 0, 0}, false},
        {"leaf 1 without the counter's bit", {true, 1, 0x0000'01BF & ~time_stamp_counter}, false},
        {"leaf 1 with the counter's bit", {true, 1, 0x0000'01BF}, true},
    };
    // Placed in front of the fixture's handler. It reacts to single steps while stepping is set,
    // so the two do not get in each other's way.
    void* handler = AddVectoredExceptionHandler(1, answer_cpuid);
    ASSERT_NE(nullptr, handler);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processor);
        answered_processor = c.answers;
        cpuid_leaves.clear();
        steps = 0;
        const std::uint64_t first = 0x0000'1234'5678'9ABCull;
        // 400,000,000 counts apart, which a command that measures turns into 400 + 1 = 401. Both
        // readings and the tick count are set anew, as the previous case may have used them.
        counter_readings = {first, first + 400'000'000};
        fake_ticks = 5000;
        GuardedVariable rate = untouched_integers(1);
        stepping = true;
        const std::int32_t result = call_stepping(host::Plugin::instance().find("getcpu"), rate.record());
        stepping = false;
        // Reaching the limit would mean that the stepping was broken off, and the checks below
        // would then say nothing about the answered processor.
        EXPECT_LT(steps, step_limit) << "expected the command to return or ask for leaf 1 within the steps";
        EXPECT_EQ(0, result);
        EXPECT_EQ(host::integer_type, rate.type());
        if (c.measures) {
            EXPECT_TRUE(!cpuid_leaves.empty() && cpuid_leaves.back() == 1) << "expected leaf 1 asked last";
            EXPECT_EQ(401, rate.ints()[0]);
            EXPECT_TRUE(counter_readings.empty()) << "expected the counter read twice";
        } else {
            EXPECT_EQ(0, rate.ints()[0]) << "expected 0 stored";
            EXPECT_EQ(2u, counter_readings.size()) << "expected the counter not read";
            // answer_tick_count moves fake_ticks with each call, so the unchanged 5000 proves that
            // none was made.
            EXPECT_EQ(5000u, fake_ticks) << "expected no tick count read: the command returns at once";
        }
        if (!c.answers.has_cpuid) {
            EXPECT_TRUE(cpuid_leaves.empty()) << "expected no CPUID executed";
        }
    }
    // Taken out before the fixture's TearDown removes its own handler, so no later test meets a
    // handler for stepping.
    RemoveVectoredExceptionHandler(handler);
}

// --- getproces ------------------------------------------------------------------------------

DWORD answered_processor_type = 0;

void WINAPI answer_system_info(SYSTEM_INFO* info) {
    // The real query fills the other fields; just the processor type is replaced.
    GetSystemInfo(info);
    info->dwProcessorType = answered_processor_type;
}

TEST(Getproces, NameAndNumberOfEveryProcessorType) {
    // A known type returns its number negated, and an unknown one returns -99999 with the name
    // "UnKnown". 587 stands next to a known number to show that the match is exact.
    const struct {
        DWORD type;
        const char* name;
        int result;
    } cases[] = {
        {386, "INTEL_386", -386},         {486, "INTEL_486", -486},         {586, "INTEL_PENTIUM", -586},
        {860, "INTEL_860", -860},         {2000, "MIPS_R2000", -2000},      {3000, "MIPS_R3000", -3000},
        {4000, "MIPS_R4000", -4000},      {21064, "ALPHA_21064", -21064},   {0, "UnKnown", -99999},
        {8664, "UnKnown", -99999},        {587, "UnKnown", -99999},         {0xFFFFFFFF, "UnKnown", -99999},
    };
    host::PluginImportPatch patch("kernel32.dll", "GetSystemInfo", reinterpret_cast<const void*>(answer_system_info));
    ASSERT_TRUE(patch.active());
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "processor type " << c.type);
        answered_processor_type = c.type;
        // Each variable ends against an inaccessible page. 16 bytes hold every name; in 12 bytes
        // INTEL_PENTIUM (13 characters) is cut, and in 4 bytes all are.
        const int sizes[] = {16, 12, 4};
        // The integer variable of HSP 2 gets bytes / 4 elements, so 12 bytes are three integers,
        // and has to be retyped as a string by the command.
        for (const auto& [runtime, bytes] : both_runtimes::each_on_both_runtimes(sizes)) {
            SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", " << bytes << "-byte variable");
            // HSP 2: integers until now; HSP 3: a string block of that size.
            GuardedVariable name = runtime == host::Runtime::hsp2
                                       ? GuardedVariable::integers(bytes / 4, sysinfo_test::untouched_value)
                                       : GuardedVariable::string("", bytes, runtime);
            EXPECT_EQ(c.result, call("getproces", name.record()));
            EXPECT_EQ(host::string_type, name.type());
            // One byte is needed for the NUL: 12 bytes leave 11 characters, "INTEL_PENTI", and 4
            // bytes leave "INT".
            EXPECT_EQ(std::string(c.name).substr(0, bytes - 1), name.text()) << "expected the name within the variable";
        }
    }
}

TEST(Getproces, ThisProcessor) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    GuardedVariable name = GuardedVariable::string("", 16);
    const int result = call("getproces", name.record());
    if (info.dwProcessorType == 586) {
        EXPECT_EQ(-586, result);
        EXPECT_EQ("INTEL_PENTIUM", name.text());
    } else {
        EXPECT_EQ(-static_cast<int>(info.dwProcessorType), result) << name.text();
    }
}

// --- getwinmem ------------------------------------------------------------------------------

MEMORYSTATUS answered_memory;
// The length the command had filled in before its query, kept for the test to check.
DWORD memory_record_length = 0;

void WINAPI answer_memory_status(MEMORYSTATUS* memory) {
    // Read before the prepared answer overwrites the structure and put back after it, because that
    // answer's own length is 0.
    memory_record_length = memory->dwLength;
    *memory = answered_memory;
    memory->dwLength = memory_record_length;
}

// The figures sit at the edges of the conversion. 0x80000000 and 0xFFFFFFFF are negative when seen
// as signed, so dividing them as signed numbers gives wrong results. The values with 1023 or one
// byte short of a megabyte show that remainders are dropped: 1023 bytes are 0 KB, and 1,048,575
// bytes are 1023 KB but 0 MB.
MEMORYSTATUS memory_status(DWORD load) {
    MEMORYSTATUS memory{};
    memory.dwMemoryLoad = load;
    memory.dwTotalPhys = 0x80000000;      // 2 GB
    memory.dwAvailPhys = 0xFFFFFFFF;      // 4 GB - 1
    memory.dwTotalPageFile = 3 * 1024 * 1024 + 1023;
    memory.dwAvailPageFile = 1023;
    memory.dwTotalVirtual = 0x7FFE0000;
    memory.dwAvailVirtual = 1024 * 1024 - 1;
    return memory;
}

TEST(Getwinmem, EveryUnitAndMemoryLoad) {
    // Unit 0 stores bytes, 1 divides by 1024 and 2 by 1024 * 1024; 0x7FFE0000 thus becomes
    // 2,097,024 or 2047. In bytes, 2 GB appears as INT_MIN because an element is a signed 32-bit
    // number. A load above 98 returns -1, while an unknown unit returns 0; neither stores
    // anything.
    const struct {
        DWORD load;
        host::Param unit;
        int result;
        std::vector<std::int32_t> elements;  // empty: nothing written
    } cases[] = {
        {42, 0, 0, {42, INT_MIN, -1, 3 * 1024 * 1024 + 1023, 1023, 0x7FFE0000, 1024 * 1024 - 1}},
        {42, 1, 0, {42, 2097152, 4194303, 3 * 1024, 0, 2097024, 1023}},
        {42, 2, 0, {42, 2048, 4095, 3, 0, 2047, 0}},
        {98, 2, 0, {98, 2048, 4095, 3, 0, 2047, 0}},
        {0, 0, 0, {0, INT_MIN, -1, 3 * 1024 * 1024 + 1023, 1023, 0x7FFE0000, 1024 * 1024 - 1}},
        {99, 0, -1, {}},
        {100, 1, -1, {}},
        {42, 3, 0, {}},
        {42, -1, 0, {}},
    };
    host::PluginImportPatch patch("kernel32.dll", "GlobalMemoryStatus", reinterpret_cast<const void*>(answer_memory_status));
    ASSERT_TRUE(patch.active());
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", load " << c.load << ", unit " << c.unit);
        answered_memory = memory_status(c.load);
        // Cleared first, so that the 32 found afterwards comes from this call. It is expected for
        // the refused loads and units too: the command asks the system before it looks at either.
        memory_record_length = 0;
        GuardedVariable memory = untouched_integers(7, runtime);
        EXPECT_EQ(c.result, call("getwinmem", memory.record(), c.unit));
        EXPECT_EQ(32u, memory_record_length) << "expected dwLength 32";
        EXPECT_EQ(host::integer_type, memory.type());
        if (c.elements.empty()) {
            expect_untouched(memory);
        } else {
            EXPECT_EQ(c.elements, elements(memory));
        }
    }
}

TEST(Getwinmem, WritesOnlyTheElementsTheVariableHolds) {
    host::PluginImportPatch patch("kernel32.dll", "GlobalMemoryStatus", reinterpret_cast<const void*>(answer_memory_status));
    answered_memory = memory_status(42);
    // Three elements take the load and the two figures for physical memory; the other four are
    // dropped and the result is still 0.
    GuardedVariable memory = untouched_integers(3);
    EXPECT_EQ(0, call("getwinmem", memory.record(), 2));
    EXPECT_EQ((std::vector<std::int32_t>{42, 2048, 4095}), elements(memory));
}

TEST(Getwinmem, ThisMachine) {
    MEMORYSTATUS expected{};
    expected.dwLength = sizeof expected;
    GlobalMemoryStatus(&expected);
    GuardedVariable memory = untouched_integers(7);
    const int result = call("getwinmem", memory.record(), 1);
    // The same limit as in the table: above 98 the real machine makes the command decline, and
    // there are no figures to compare.
    if (expected.dwMemoryLoad > 98) {
        EXPECT_EQ(-1, result) << "this machine's memory is nearly all in use";
        return;
    }
    EXPECT_EQ(0, result);
    // The load may change between the two queries, so 5 points of difference are allowed. Of the
    // sizes, only the totals are compared; what is available changes all the time.
    EXPECT_NEAR(expected.dwMemoryLoad, memory.ints()[0], 5);
    EXPECT_EQ(static_cast<std::int32_t>(expected.dwTotalPhys / 1024), memory.ints()[1]);
    EXPECT_EQ(static_cast<std::int32_t>(expected.dwTotalPageFile / 1024), memory.ints()[3]);
    EXPECT_EQ(static_cast<std::int32_t>(expected.dwTotalVirtual / 1024), memory.ints()[5]);
}

// --- excinfo, exwinfo -----------------------------------------------------------------------

TEST(Excinfo, RedGreenBlueOfTheSystemColourIndex0WhenOutOfRange) {
    // 28 is the highest index accepted. 29 and all numbers outside the range are not refused but
    // answered with the colour of index 0, so the command returns 0 throughout.
    const struct {
        host::Param given;
        int index;
    } cases[] = {{0, 0}, {COLOR_WINDOW, COLOR_WINDOW}, {COLOR_HIGHLIGHT, COLOR_HIGHLIGHT}, {28, 28},
                 {29, 0}, {-1, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", index " << c.given);
        const COLORREF colour = GetSysColor(c.index);
        GuardedVariable rgb = untouched_integers(3, runtime);
        EXPECT_EQ(0, call("excinfo", rgb.record(), c.given));
        EXPECT_EQ(host::integer_type, rgb.type());
        // A COLORREF holds red in its lowest byte, then green, then blue. Each goes into an
        // element of its own, as a number from 0 to 255.
        EXPECT_EQ((std::vector<std::int32_t>{GetRValue(colour), GetGValue(colour), GetBValue(colour)}),
                  elements(rgb));
    }
    // With a single element the command stores red and stops, still returning 0.
    GuardedVariable red_only = untouched_integers(1);
    EXPECT_EQ(0, call("excinfo", red_only.record(), COLOR_HIGHLIGHT));
    EXPECT_EQ(GetRValue(GetSysColor(COLOR_HIGHLIGHT)), red_only.ints()[0]);
}

TEST(Exwinfo, TheSystemMetricOrRejection) {
    // 75 is the last index accepted, and the expected value is the system's own for the same
    // index.
    for (const host::Param index : {0, 1, SM_CYCAPTION, 42, 75}) {
        SCOPED_TRACE(::testing::Message() << "index " << index);
        GuardedVariable metric = untouched_integers(1);
        EXPECT_EQ(0, call("exwinfo", metric.record(), index));
        EXPECT_EQ(GetSystemMetrics(index), metric.ints()[0]);
    }
    // 76 and SM_CMONITORS, 80, are metrics that newer systems know, yet the command refuses them:
    // its limit is fixed and does not depend on the system it runs on.
    for (const host::Param index : {76, -1, INT_MIN, SM_CMONITORS}) {
        SCOPED_TRACE(::testing::Message() << "index " << index);
        GuardedVariable metric = untouched_integers(1);
        EXPECT_EQ(-1, call("exwinfo", metric.record(), index));
        EXPECT_EQ(host::integer_type, metric.type()) << "the type is set before the check";
        expect_untouched(metric);
    }
}

}  // namespace
