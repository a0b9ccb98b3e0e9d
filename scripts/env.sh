# Shared settings of the scripts; sourced, not run.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
export WINEPREFIX="$BUILD/wineprefix"
export WINEARCH=win32
# No Mono or Gecko install prompts, no crash debugger (a crash ends the program at once with a
# failure instead of waiting for a person), no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d"
export WINEDEBUG=-all
