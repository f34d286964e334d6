# The guest side of the kernel tests: sourced by the guest's init before the
# case list. Each case prints its output and verdict on the console, where
# the host reads them; traced cases also cut QEMU's port trace with marks.

passed=0
failed=0
marks=0
cli=/opt/tarvello/tarvello-cli
win=/opt/tarvello/tarvello
export QT_QPA_PLATFORM=offscreen
export QT_PLUGIN_PATH=/opt/tarvello/plugins

say() { echo "$*"; }

# Runs a command string as USER (root, tester: in group lp, outsider: not).
as_user() {
    user=$1
    shift
    if [ "$user" = root ]; then
        sh -c "$*"
    else
        su -s /bin/sh "$user" -c "cd /tmp && export QT_QPA_PLATFORM=$QT_QPA_PLATFORM QT_PLUGIN_PATH=$QT_PLUGIN_PATH HOME=/tmp; $*"
    fi
}

# check NAME USER STATUS 'WORD|WORD...' 'COMMAND'
# The command's standard output and error together must hold every word,
# and it must exit with STATUS.
check() {
    name=$1 user=$2 want=$3 words=$4 command=$5
    as_user "$user" "$command" >/tmp/case.out 2>&1
    status=$?
    say "CASE $name"
    sed 's/^/OUT /' /tmp/case.out
    verdict=""
    [ "$status" = "$want" ] || verdict="exit status $status, not $want"
    old_ifs=$IFS
    IFS='|'
    for w in $words; do
        if ! grep -qF -- "$w" /tmp/case.out; then
            verdict="${verdict:+$verdict; }no \"$w\" in the output"
        fi
    done
    IFS=$old_ifs
    if [ -z "$verdict" ]; then
        passed=$((passed + 1))
        say "PASS $name"
    else
        failed=$((failed + 1))
        say "FAIL $name: $verdict"
    fi
}

# A check whose port accesses are compared on the host with what QEMU saw:
# traced NAME KIND USER STATUS WORDS COMMAND, where the command writes its
# trace to /tmp/trace and KIND is ppdev or raw.
traced() {
    name=$1 kind=$2
    shift 2
    rm -f /tmp/trace
    mark_begin "$name" "$kind"
    check "$name" "$@"
    mark_end "$name"
    emit_trace "$name" /tmp/trace
}

mark_begin() {
    marks=$((marks + 1))
    /opt/tarvello/port_helper mark "$marks"
    say "MARK $marks BEGIN $1 $2"
}
mark_end() {
    marks=$((marks + 1))
    /opt/tarvello/port_helper mark "$marks"
    say "MARK $marks END $1"
}
emit_trace() {
    if [ -f "$2" ]; then
        sed "s/^/TRACE $1 /" "$2"
    else
        say "TRACE $1 (none)"
    fi
}

# A checking step that is no program run: fact NAME 'SHELL TEST'.
fact() {
    if sh -c "$2" >/tmp/case.out 2>&1; then
        passed=$((passed + 1))
        say "PASS $1"
    else
        failed=$((failed + 1))
        sed 's/^/OUT /' /tmp/case.out
        say "FAIL $1"
    fi
}

modules=/lib/modules/$(uname -r)/kernel/drivers
load_parport() {
    insmod "$modules"/parport/parport.ko 2>/dev/null
    insmod "$modules"/parport/parport_pc.ko io=0x378 irq=7
    insmod "$modules"/char/ppdev.ko
}
unload_parport() {
    for m in ppdev lp parport_pc parport; do
        if grep -q "^$m " /proc/modules; then
            rmmod $m
        fi
    done
}

# Starts a holder in the background and waits until it says "claimed" or
# ends: hold NAME COMMAND; its pid is in $held.
hold() {
    rm -f /tmp/held.out
    sh -c "exec $2" >/tmp/held.out 2>&1 &
    held=$!
    while kill -0 "$held" 2>/dev/null && ! grep -q claimed /tmp/held.out; do
        usleep 20000
    done
}

# Starts the window program in the background (its arguments as given) and
# waits until it has opened the port, probed the board and sits idle in its
# event loop: blocked in poll (7) or ppoll (271). Its pid is in $window.
start_window() {
    "$win" "$@" >/tmp/window.out 2>&1 &
    window=$!
    while kill -0 "$window" 2>/dev/null; do
        case "$(cut -d' ' -f1 /proc/$window/syscall 2>/dev/null)" in
        7 | 271) break ;;
        esac
        usleep 50000
    done
}

# Ends the window program the orderly way and says how it ended.
stop_window() {
    kill -TERM "$window" 2>/dev/null
    wait "$window"
    window_status=$?
    sed 's/^/WINDOW /' /tmp/window.out
}
