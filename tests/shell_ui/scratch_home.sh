# Sourced by the tests that run the program binary, with a name for the
# folder: a scratch folder ($work) that is HOME and every XDG folder, so
# neither the user's settings nor /tmp are touched, and Qt's offscreen
# platform. At exit the program ($pid, when set) is killed and the folder
# removed.
#
#   . scratch_home.sh NAME
work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
chmod 700 "$work"
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work
export QT_QPA_PLATFORM=offscreen
