#!/usr/bin/env bash
# The program's own settings store, as the installed program uses it: the
# file is $XDG_CONFIG_HOME/Tarvello/Tarvello.conf, and --reset-settings
# empties it before the window comes up. HOME and the XDG folders point into
# a scratch folder, so neither the user's settings nor /tmp are touched.
#
#   settings_store_test.sh PROGRAM
set -u
program=$1

. "$(dirname "$0")/scratch_home.sh" tarvello-settings-test

conf=$XDG_CONFIG_HOME/Tarvello/Tarvello.conf
mkdir -p "$XDG_CONFIG_HOME/Tarvello" "$work/chips"
cat >"$conf" <<CONF
[General]
chip_type=27256
last_folder=$work/chips
recent_files=$work/chips/kept.dat
CONF

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
remembered() {
    grep -qE '27256|kept\.dat|last_folder=.+' "$conf" 2>/dev/null
}

# The program runs until its window closes; it is stopped with SIGTERM once
# the file has lost what it remembered (QSettings replaces the file as a
# whole, so it is never seen half written), or after a minute.
"$program" --reset-settings --simulate >"$work/output.txt" 2>&1 &
pid=$!
for _ in $(seq 600); do
    if [ -f "$conf" ] && ! remembered; then
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if ! kill -0 "$pid" 2>/dev/null; then
    fail "the program ended by itself: $(cat "$work/output.txt")"
fi
kill -TERM "$pid" 2>/dev/null
wait "$pid"
status=$?
pid=
if [ "$status" -ne 143 ]; then
    fail "after SIGTERM the program ended with status $status instead of 143"
fi

if [ ! -f "$conf" ]; then
    fail "no settings file at $conf"
elif remembered; then
    fail "--reset-settings left the remembered values in $conf: $(cat "$conf")"
fi
if [ -e "$HOME/.config" ]; then
    fail "the program wrote under ~/.config although XDG_CONFIG_HOME is set"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
