#!/usr/bin/env bash
# The program binary with a file named on its command line: the file is
# loaded at start, as Load loads it, which notes it first in "Recent files"
# in the settings store. HOME and the XDG folders point into a scratch
# folder, so neither the user's settings nor /tmp are touched.
#
#   start_file_test.sh PROGRAM
set -u
program=$1

. "$(dirname "$0")/scratch_home.sh" tarvello-start-file-test

conf=$XDG_CONFIG_HOME/Tarvello/Tarvello.conf
# Four bytes, "ABCD", at 0; a name with a space, as file managers pass them.
file="$work/rom image.hex"
printf ':0400000041424344F2\n:00000001FF\n' >"$file"

# The program runs until its window closes; it is stopped with SIGTERM once
# the settings name the file (QSettings replaces the file as a whole, so it
# is never seen half written), or after a minute.
"$program" --simulate "$file" >"$work/output.txt" 2>&1 &
pid=$!
noted=false
for _ in $(seq 600); do
    if grep -qF "recent_files=$file" "$conf" 2>/dev/null; then
        noted=true
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -TERM "$pid" 2>/dev/null
wait "$pid"
pid=

if ! $noted; then
    echo "FAIL: the file named on the command line was not loaded; settings:" >&2
    cat "$conf" >&2 2>/dev/null
    cat "$work/output.txt" >&2
    exit 1
fi
echo "all checks passed"
