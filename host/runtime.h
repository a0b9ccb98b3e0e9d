// The two runtimes whose records the stand-in host can lay out: HSP 2's own, and HSP 3's (its
// window record with an object list, and the 48-byte copy of a variable record it hands over).
#pragma once

namespace host {

enum class Runtime { hsp2, hsp3 };

inline constexpr Runtime both_runtimes[] = {Runtime::hsp2, Runtime::hsp3};

constexpr const char* runtime_name(Runtime runtime) { return runtime == Runtime::hsp2 ? "HSP 2" : "HSP 3"; }

}  // namespace host
