#!/usr/bin/env bash
# The plugin runs on a Pentium under Windows 95: no instruction the i586 lacks (CMOV, FCMOV,
# FCOMI/FUCOMI, MMX, SSE, AVX, XGETBV) outside the functions that run only after the processor and
# the system have said they have it (the keyed copy's vector loops; XGETBV behind the CPUID bit
# that says it exists), and no runtime pseudo-relocation, whose handler in the MinGW start-up
# code is built for newer processors (it has CMOV).
#   check_instruction_set.sh OBJDUMP MAP OBJECT...
set -u
objdump=$1 map=$2
shift 2
guarded='copy_blocks_(sse2|ssse3|avx2)|kept_register_state|read_vector_support'
status=0
for object in "$@"; do
    found=$("$objdump" -d -C --no-show-raw-insn "$object" | awk -v guarded="$guarded" '
        /^[0-9a-f]+ <.*>:$/ { function_name = $0; next }
        /\t(cmov|fcmov|fcomi|fucomi|xgetbv)|%[xy]?mm[0-9]/ {
            if (function_name !~ guarded) { print function_name; print "    " $0 }
        }' | head -n 6)
    if [[ -n "$found" ]]; then
        echo "FAIL: $(basename "$object") has instructions a Pentium lacks outside the guarded loops:"
        echo "$found"
        status=1
    fi
done
size=$(grep -E '^ +0x[0-9a-f]+ +__rt_psrelocs_size = ' "$map" | awk '{print $1}')
if [[ -z "$size" ]]; then
    echo "FAIL: $map does not give the size of the runtime pseudo-relocations"
    status=1
elif (( size != 0 )); then
    echo "FAIL: the DLL has runtime pseudo-relocations ($size bytes), handled by start-up code with CMOV"
    status=1
fi
(( status == 0 )) && echo "ok: $# objects, no instruction beyond the Pentium outside the guarded loops"
exit $status
