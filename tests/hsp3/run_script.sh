#!/usr/bin/env bash
# Runs one HSP 3 script in the real HSP 3 runtime under Wine, as a ctest test.
#   run_script.sh NAME SCRIPT MODE BIN SOURCE RUNTIME WORK LIMIT
#   NAME     the test's name, also the compiled file's (NAME.ax)
#   SCRIPT   the script (Shift_JIS); files it includes are taken from the same folder
#   MODE     log: the script writes hsp3.log through check.as, and every line of it must be "ok ...",
#            ending with "end"; sample: the script must run to its end (exit status 0)
#   BIN      the build's bin/ (Ciswwra.dll, Ciswwra.as, hsp3debug/hsp3debug.dll)
#   SOURCE   ../shared/hsp3 (its build.sh); absent: the test is skipped (status 77)
#   RUNTIME  where build.sh puts hspcmp and hsp3.exe
#   WORK     a folder of the test's own, made anew
#   LIMIT    seconds the run may take
# Runs inside the display and Wine prefix of scripts/test. A message box of the runtime (a run-time
# error) fails the test at once with the box's text; so does a run past LIMIT (a modal loop).
set -u
name=$1 script=$2 mode=$3 bin=$4 source=$5 runtime=$6 work=$7 limit=$8

if [[ ! -x "$source/build.sh" ]]; then
    echo "SKIPPED: no HSP 3 runtime at $source (a checkout without ../shared/hsp3): $name not run"
    exit 77
fi
"$source/build.sh" "$runtime" >/dev/null || { echo "FAIL: building the HSP 3 runtime"; exit 1; }

rm -rf "$work" && mkdir -p "$work" || exit 1
script_folder=$(dirname "$script")
cp "$runtime/hsp3.exe" "$bin/Ciswwra.dll" "$bin/Ciswwra.as" "$bin/hsp3debug/hsp3debug.dll" "$work/" || exit 1
cp "$script_folder"/*.as "$work/" 2>/dev/null
cp "$script" "$work/" || exit 1
cd "$work" || exit 1
source_name=$(basename "$script")

if ! "$runtime/hspcmp" -d -o"$name.ax" "$source_name" >compile.log 2>&1; then
    iconv -f CP932 -t UTF-8 compile.log
    echo "FAIL: $source_name does not compile under HSP 3"
    exit 1
fi

# Japanese code page for the runtime and the plugin; message boxes traced so they can be read.
LC_ALL=ja_JP.UTF-8 WINEDEBUG=-all,trace+msgbox wine hsp3.exe "$name.ax" >run.log 2>&1 &
pid=$!
start=$SECONDS
verdict=""
while kill -0 "$pid" 2>/dev/null; do
    if grep -aq 'trace:msgbox:MSGBOX_OnInit' run.log; then
        # Wine writes the text as L"..." with \xxxx for each character beyond ASCII.
        text=$(grep -a 'trace:msgbox:MSGBOX_OnInit' run.log | head -n 1 | sed 's/.*MSGBOX_OnInit //' |
               perl -CS -pe 's/\\([0-9a-f]{4})/chr(hex($1))/ge; s/\\n/ /g')
        verdict="FAIL: a message box stopped the script: $text"
        break
    fi
    if ((SECONDS - start >= limit)); then
        verdict="FAIL: $source_name did not end within $limit s (waiting in a modal loop?)"
        break
    fi
    sleep 0.2
done
if [[ -n "$verdict" ]]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [[ -f hsp3.log ]] && iconv -f CP932 -t UTF-8 hsp3.log | tr -d '\r'
    echo "$verdict"
    exit 1
fi
wait "$pid"
status=$?
elapsed=$((SECONDS - start))

if [[ $mode == sample ]]; then
    if ((status != 0)); then
        echo "FAIL: $source_name ended with status $status"
        exit 1
    fi
    echo "$source_name ran to its end in the HSP 3 runtime in $elapsed s"
    exit 0
fi

if [[ ! -f hsp3.log ]]; then
    echo "FAIL: $source_name ended (status $status) without writing hsp3.log"
    exit 1
fi
log=$(iconv -f CP932 -t UTF-8 hsp3.log | tr -d '\r')
echo "$log"
failed=0
if grep -q '^FAIL' <<<"$log"; then
    failed=1
fi
if [[ $(tail -n 1 <<<"$log") != end ]]; then
    echo "FAIL: $source_name did not reach its end (the log's last line is not \"end\")"
    failed=1
fi
if grep -vq '^\(ok \|FAIL \|note \|end$\)' <<<"$log"; then
    echo "FAIL: unreadable log lines"
    failed=1
fi
exit $failed
