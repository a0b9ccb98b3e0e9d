// What the machine is: the processor's clock rate and type, the memory, the free system resources
// of Windows 95/98, the platform, a system colour and a system metric. Each command retypes its
// result variable first and writes only the elements the variable has room for.
#include <windows.h>

#include <cpuid.h>

#include <cmath>
#include <cstdint>

#include "frame/hspdllh4.h"
#include "frame/script_text.h"
#include "frame/system_functions.h"

using namespace ciswwra;

namespace {

// --- clock rate -----------------------------------------------------------------------------

constexpr DWORD measuring_ticks = 1000;

constexpr unsigned time_stamp_counter_feature = 1u << 4;  // CPUID leaf 1, EDX

bool has_time_stamp_counter() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid answers false where the processor has no CPUID instruction (or no leaf 1).
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & time_stamp_counter_feature) != 0;
}

std::uint64_t read_time_stamp_counter() {
    std::uint64_t count;
    asm volatile("rdtsc" : "=A"(count));
    return count;
}

// The counter's rate over one second of the tick count, in MHz, rounded to the nearest integer
// (halves to the even neighbour). The second starts on a tick edge and ends 1000 ticks after the
// tick read before that edge; elapsed ticks are counted by unsigned difference, so a tick count
// that wraps past 2^32 during the second does not end the measurement early.
std::int64_t measure_clock_rate() {
    const DWORD start = GetTickCount();
    while (GetTickCount() == start) {
    }
    const std::uint64_t first = read_time_stamp_counter();
    while (GetTickCount() - start < measuring_ticks) {
    }
    const std::uint64_t second = read_time_stamp_counter();
    const auto counted = static_cast<std::int64_t>(second - first);
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(counted) / 1'000'000.0));
}

// --- processor type -------------------------------------------------------------------------

struct ProcessorName {
    DWORD type;
    const char* name;
};

// The processor types of SYSTEM_INFO, by their numbers.
constexpr ProcessorName processor_names[] = {
    {386, "INTEL_386"},   {486, "INTEL_486"},   {586, "INTEL_PENTIUM"}, {860, "INTEL_860"},
    {2000, "MIPS_R2000"}, {3000, "MIPS_R3000"}, {4000, "MIPS_R4000"},   {21064, "ALPHA_21064"},
};
constexpr const char* unknown_processor_name = "UnKnown";
constexpr std::int32_t unknown_processor_type = 99999;

// --- memory ---------------------------------------------------------------------------------

constexpr DWORD memory_status_size = 32;
static_assert(sizeof(MEMORYSTATUS) == memory_status_size);
constexpr DWORD highest_reported_load = 98;

enum MemoryUnit : Param { bytes, kilobytes, megabytes };

std::int32_t in_unit(SIZE_T count, Param unit) {
    const auto value = static_cast<std::uint32_t>(count);
    if (unit == kilobytes) return static_cast<std::int32_t>(value / 1024);
    if (unit == megabytes) return static_cast<std::int32_t>(value / (1024 * 1024));
    return static_cast<std::int32_t>(value);  // bit for bit: 2 GB and more reads as negative
}

// --- free system resources of Windows 95/98 -------------------------------------------------

using LoadLibrary16Function = WORD WINAPI(const char* name);
using FreeLibrary16Function = void WINAPI(WORD instance);
using GetProcAddress16Function = DWORD WINAPI(WORD module, const char* name);

constexpr WORD load_library16_ordinal = 35;
constexpr WORD free_library16_ordinal = 36;
constexpr WORD get_proc_address16_ordinal = 37;
constexpr WORD lowest_valid_instance16 = 32;  // below: a load error code

// The kernel's export of this ordinal, read from its export directory: Windows 95/98's
// GetProcAddress refuses kernel32 exports by ordinal. A forwarded export is followed by name.
void* kernel_export_by_ordinal(WORD ordinal) {
    auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA("kernel32.dll"));
    if (base == nullptr) return nullptr;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0) return nullptr;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    if (ordinal < exports->Base || ordinal - exports->Base >= exports->NumberOfFunctions) return nullptr;
    const DWORD rva = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions)[ordinal - exports->Base];
    if (rva == 0) return nullptr;
    const bool forwarded = rva >= directory.VirtualAddress && rva < directory.VirtualAddress + directory.Size;
    if (!forwarded) return const_cast<unsigned char*>(base + rva);

    // "module.function" or "module.#ordinal"
    const char* forward = reinterpret_cast<const char*>(base + rva);
    const char* dot = nullptr;
    for (const char* c = forward; *c != '\0'; ++c) {
        if (*c == '.') dot = c;
    }
    char module_name[MAX_PATH];
    if (dot == nullptr || dot - forward >= MAX_PATH) return nullptr;
    lstrcpynA(module_name, forward, static_cast<int>(dot - forward + 1));
    HMODULE module = GetModuleHandleA(module_name);
    if (module == nullptr) module = LoadLibraryA(module_name);
    if (module == nullptr) return nullptr;
    const char* function = dot + 1;
    if (function[0] == '#') {
        WORD forwarded_ordinal = 0;
        for (const char* digit = function + 1; *digit >= '0' && *digit <= '9'; ++digit) {
            forwarded_ordinal = static_cast<WORD>(forwarded_ordinal * 10 + (*digit - '0'));
        }
        function = MAKEINTRESOURCEA(forwarded_ordinal);
    }
    return reinterpret_cast<void*>(GetProcAddress(module, function));
}

}  // namespace

// Calls the 16-bit Pascal function at target (a segmented address) with one 16-bit argument
// through the kernel's flat thunk service, and answers the 16-bit result from AX.
//
// The service has rules of its own: it takes the target in EDX, uses the 0x40 bytes right below
// the caller's EBP as its scratch area, takes everything between ESP and that area as the
// arguments to copy onto the 16-bit stack, and hands back a stack from which the 16-bit side has
// popped them. It keeps EBP but may change any other register. So nothing of ours lives in the
// scratch area, the registers the C++ caller expects kept are saved above the frame, and the
// stack is restored from EBP rather than trusted.
extern "C" __attribute__((naked, used)) DWORD __cdecl ciswwra_call_16bit_pascal(void* /*thunk*/, DWORD /*target*/, DWORD /*argument*/) {
    asm(
        "pushl %ebx\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "pushl %ebp\n\t"
        "movl  %esp, %ebp\n\t"
        "movl  20(%ebp), %eax\n\t"  // thunk
        "movl  24(%ebp), %edx\n\t"  // 16:16 target
        "movl  28(%ebp), %ecx\n\t"  // argument
        "subl  $0x40, %esp\n\t"      // the service's scratch area
        "pushw %cx\n\t"              // the one 16-bit argument, just beneath it
        "call  *%eax\n\t"
        "movzwl %ax, %eax\n\t"
        "movl  %ebp, %esp\n\t"
        "popl  %ebp\n\t"
        "popl  %edi\n\t"
        "popl  %esi\n\t"
        "popl  %ebx\n\t"
        "ret");
}

namespace {

// The free part, in percent, of one kind of resource (0 system, 1 GDI, 2 USER) as the 16-bit
// user library answers it; false where a piece of the 16-bit side is missing. The libraries are
// loaded and released for each query.
bool query_free_resources(WORD kind, WORD& percent) {
    auto* load_library16 = reinterpret_cast<LoadLibrary16Function*>(kernel_export_by_ordinal(load_library16_ordinal));
    auto* free_library16 = reinterpret_cast<FreeLibrary16Function*>(kernel_export_by_ordinal(free_library16_ordinal));
    auto* get_proc_address16 =
        reinterpret_cast<GetProcAddress16Function*>(kernel_export_by_ordinal(get_proc_address16_ordinal));
    if (load_library16 == nullptr || free_library16 == nullptr || get_proc_address16 == nullptr) return false;

    const WORD user16 = load_library16("User.exe");
    if (user16 < lowest_valid_instance16) return false;
    bool answered = false;
    const DWORD target = get_proc_address16(user16, "GetFreeSystemResources");
    if (target != 0) {
        HMODULE kernel = LoadLibraryA("Kernel32.dll");
        if (kernel != nullptr) {
            void* thunk = reinterpret_cast<void*>(GetProcAddress(kernel, "QT_Thunk"));
            if (thunk != nullptr) {
                percent = static_cast<WORD>(ciswwra_call_16bit_pascal(thunk, target, kind));
                answered = true;
            }
            FreeLibrary(kernel);
        }
    }
    free_library16(user16);
    return answered;
}

constexpr DWORD windows_95_98_platform = VER_PLATFORM_WIN32_WINDOWS;

// The kinds GetFreeSystemResources takes.
constexpr WORD system_resources = 0;
constexpr WORD gdi_resources = 1;
constexpr WORD user_resources = 2;

// --- colours and metrics --------------------------------------------------------------------

constexpr Param last_colour_index = 28;
constexpr Param last_metric_index = 75;

}  // namespace

// p1 variable: the processor's clock rate in MHz plus one, measured over one second of busy
// waiting. Without a time-stamp counter: 0, at once.
Result __stdcall getcpu(Param p1, Param, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::integer);
    if (!has_time_stamp_counter()) {
        store_ints(variable, {0});
        return succeeded;
    }
    const auto rate = static_cast<std::uint32_t>(measure_clock_rate());
    store_ints(variable, {static_cast<std::int32_t>(rate + 1u)});
    return succeeded;
}

// p1 variable: the processor type's name ("UnKnown" for types not listed); hands back the type.
Result __stdcall getproces(Param p1, Param, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::string);
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    for (const ProcessorName& row : processor_names) {
        if (row.type == system.dwProcessorType) {
            store_text(variable, row.name);
            return hand_back(static_cast<std::int32_t>(row.type));
        }
    }
    store_text(variable, unknown_processor_name);
    return hand_back(unknown_processor_type);
}

// p1 variable, p2 unit 0 bytes, 1 kilobytes, 2 megabytes: elements 0..6 the memory load and the
// physical, page-file and virtual totals and free amounts. A load above 98 percent: -1, nothing
// written; another unit: nothing written.
Result __stdcall getwinmem(Param p1, Param p2, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::integer);
    MEMORYSTATUS memory{};
    memory.dwLength = memory_status_size;
    GlobalMemoryStatus(&memory);
    if (memory.dwMemoryLoad > highest_reported_load) return rejected;
    if (p2 != bytes && p2 != kilobytes && p2 != megabytes) return succeeded;
    store_ints(variable, {static_cast<std::int32_t>(memory.dwMemoryLoad), in_unit(memory.dwTotalPhys, p2),
                          in_unit(memory.dwAvailPhys, p2), in_unit(memory.dwTotalPageFile, p2),
                          in_unit(memory.dwAvailPageFile, p2), in_unit(memory.dwTotalVirtual, p2),
                          in_unit(memory.dwAvailVirtual, p2)});
    return succeeded;
}

// p1 variable: elements 0..2 the free system, GDI and USER resources in percent, on Windows 95/98
// only (-1 elsewhere, or where its 16-bit side cannot be reached).
Result __stdcall getsysres(Param p1, Param, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::integer);
    OSVERSIONINFOA version;
    if (!read_system_version(version)) return succeeded;
    if (version.dwPlatformId != windows_95_98_platform) return rejected;
    WORD system = 0, gdi = 0, user = 0;
    if (!query_free_resources(system_resources, system) || !query_free_resources(gdi_resources, gdi) ||
        !query_free_resources(user_resources, user)) {
        return rejected;
    }
    store_ints(variable, {system, gdi, user});
    return succeeded;
}

// p1 variable: element 0 the platform, 0 Win32s, 2 Windows 95/98, 3 NT.
Result __stdcall getplatos(Param p1, Param, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::integer);
    OSVERSIONINFOA version;
    if (!read_system_version(version)) return succeeded;
    switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32s: store_ints(variable, {0}); break;
    case VER_PLATFORM_WIN32_WINDOWS: store_ints(variable, {version.dwMajorVersion > 0 ? 2 : 1}); break;
    case VER_PLATFORM_WIN32_NT: store_ints(variable, {3}); break;
    default: break;
    }
    return succeeded;
}

// p1 variable, p2 system colour index 0..28 (others mean 0): elements 0..2 red, green, blue.
Result __stdcall excinfo(Param p1, Param p2, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::integer);
    const int index = (p2 < 0 || p2 > last_colour_index) ? COLOR_SCROLLBAR : p2;
    const COLORREF colour = GetSysColor(index);
    store_ints(variable, {GetRValue(colour), GetGValue(colour), GetBValue(colour)});
    return succeeded;
}

// p1 variable, p2 system metric index 0..75: element 0 the metric.
Result __stdcall exwinfo(Param p1, Param p2, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::integer);
    if (p2 < 0 || p2 > last_metric_index) return rejected;
    store_ints(variable, {GetSystemMetrics(p2)});
    return succeeded;
}
