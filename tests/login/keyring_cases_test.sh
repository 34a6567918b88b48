#!/usr/bin/env bash
# kestrivane-password where the keyring cannot be used, each case on a real session bus of its own
# with a real gnome-keyring: it says what is wrong and what to do, and never waits longer than 10 s.
#   keyring_cases_test.sh TOOL
set -euo pipefail
tool=$1
here=$(realpath "$0")
failures=0
fail() {
    echo "FAIL [$case]: $*" >&2
    failures=$((failures + 1))
}

# run INPUT: runs the tool with INPUT on standard input; sets status, said (its standard error) and
# took (milliseconds).
run() {
    local start=$(date +%s%N)
    status=0
    said=$(printf '%s\n' "$1" | timeout 30 "$tool" 2>&1 >/dev/null) || status=$?
    took=$((($(date +%s%N) - start) / 1000000))
}

# What starting, a few answers of the bus and ending cost the tool in this run, measured by the
# cases before where the bus answers: several times as much on a busy machine or in a sanitizer's
# build as on a quiet one. Kept in a file, as each case runs in a process of its own. At least 5 s:
# ending with a call left unanswered costs more than ending after answers, and a wait that only
# D-Bus's own timeout ended (25 s) still fails.
overhead=5000
overhead_file=

# Takes twice the last run's time as the overhead, when more; never above 10 s, so that a wait
# beyond the tool's own (D-Bus gives up on its own after 25 s) still fails.
measured() {
    ((2 * took > overhead)) && overhead=$((2 * took))
    ((overhead <= 10000)) || overhead=10000
    [[ -z $overhead_file ]] || echo "$overhead" >"$overhead_file"
}

expect() {  # expect STATUS TEXT
    ((status == $1)) || fail "exit status $status, not $1; it said: $said"
    [[ $said == *"$2"* ]] || fail "it did not say '$2'; it said: $said"
    # Its wait for the keyring ends at 10 s; the process around the wait adds its overhead.
    ((took <= 10000 + overhead)) || fail "it took $took ms, more than 10 s and $overhead ms of overhead"
}

keyring_pid() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '/uint32/ {print $2}'
}

unlocked_keyring() {
    printf 'keyring-unlock' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    # The daemon makes its login collection and points the default alias at it shortly after it
    # starts; the tool asks for both.
    local alias
    for _ in $(seq 200); do
        alias=$(dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
            org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null | awk '/object path/ {print $3}')
        [[ $alias == '"/org/freedesktop/secrets/collection/login"' ]] &&
            dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets/collection/login \
                org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked \
                2>/dev/null | grep -q 'boolean false' && return 0
        sleep 0.1
    done
    fail "the keyring made no unlocked default collection within 20 s"
}

inside() {
    case=$1
    export HOME=$2
    mkdir -p "$HOME/.cache"
    overhead_file=$(dirname "$2")/overhead
    [[ -f $overhead_file ]] && overhead=$(<"$overhead_file")
    unset DISPLAY WAYLAND_DISPLAY XDG_DATA_HOME XDG_CONFIG_HOME
    case $case in
        no-service)
            run 'secret'
            expect 1 "no keyring service runs on the desktop session bus"
            expect 1 "sudo apt install gnome-keyring"
            measured
            ;;
        no-collection)
            gnome-keyring-daemon --start --components=secrets >/dev/null
            run 'secret'
            expect 1 "the keyring has no collection to keep passwords in yet"
            measured
            run ''
            expect 0 "nothing to remove"
            measured
            ;;
        locked)
            unlocked_keyring
            dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
                org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
            run 'secret'
            expect 1 'keyring is locked'
            expect 1 'Unlock it'
            measured
            ;;
        no-answer)
            unlocked_keyring
            # A second daemon the bus started while the first came up may take the name over from
            # it later: whichever holds the name when the tool asks is the one stopped.
            stopped=()
            for _ in 1 2 3; do
                pid=$(keyring_pid)
                [[ -n $pid ]] || break
                kill -STOP "$pid"
                stopped+=("$pid")
                run 'secret'
                [[ $(keyring_pid) == "$pid" ]] && break
            done
            ((${#stopped[@]})) || fail "no keyring process"
            ((${#stopped[@]})) && kill -CONT "${stopped[@]}"
            expect 1 "the keyring did not answer within 10 seconds"
            ((took >= 9000)) || fail "it gave up after $took ms, before its 10 s"
            ;;
        deletes)
            unlocked_keyring
            run 'secret'
            expect 0 ''
            measured
            for round in 1 2 3; do
                run ''
                expect 0 ''
                ((took <= 2000 + overhead)) || fail "delete $round took $took ms"
            done
            ;;
    esac
    exit $((failures > 0))
}

if [[ ${2:-} == --inside ]]; then inside "$3" "$4"; fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

case=no-bus
mkdir -p "$scratch/no-bus/run"
status=0
said=$(printf 'secret\n' | env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY \
    HOME="$scratch/no-bus" XDG_RUNTIME_DIR="$scratch/no-bus/run" timeout 30 "$tool" 2>&1 >/dev/null) || status=$?
took=0
expect 1 "there is no desktop session bus here"
expect 1 "Run kestrivane-password in a terminal of your desktop session"

# A bus that knows no services to start, so that nothing provides the keyring.
cat >"$scratch/bare-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$scratch</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

for case in no-service no-collection locked no-answer deletes; do
    mkdir -p "$scratch/$case"
    mkdir -m 700 "$scratch/$case/run"
    config=()
    [[ $case == no-service ]] && config=(--config-file="$scratch/bare-bus.conf")
    # The bus starts services with its own environment: they too must keep to the scratch home. A
    # keyring daemon finds a running one by its control folder under XDG_RUNTIME_DIR, or by
    # GNOME_KEYRING_CONTROL: shared, it would serve another case's bus, or the user's, not this one.
    if ! env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY -u GNOME_KEYRING_CONTROL \
        -u GNOME_KEYRING_PID HOME="$scratch/$case" XDG_RUNTIME_DIR="$scratch/$case/run" \
        dbus-run-session "${config[@]}" -- bash "$here" "$tool" --inside "$case" "$scratch/$case" \
        2> >(awk '/^FAIL / || !/fd limit|ctivat|gcr-prompter|cannot open display|GNOME_KEYRING|couldn.t initialize prompt|control socket|discover_other_daemon|^$/' >&2); then
        failures=$((failures + 1))
    fi
done

if ((failures)); then
    echo "$failures case(s) failed" >&2
    exit 1
fi
echo "keyring cases passed: no bus, no service, no collection, locked, no answer, deletes in a row"
