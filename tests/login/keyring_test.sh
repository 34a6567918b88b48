#!/usr/bin/env bash
# The default password's round trip through a real keyring: kestrivane-password stores it from
# standard input, the login's reader finds it, an empty line removes it, and no file holds it in
# the clear.
set -euo pipefail
tool=$1 reader=$2
if [[ ${3:-} != --inside ]]; then
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
    mkdir -m 700 "$home/run"
    # The bus starts services with its own environment: a keyring it starts must keep to this home
    # too, never the home of the user running the tests. A keyring daemon finds a running one by its
    # control folder under XDG_RUNTIME_DIR, or by GNOME_KEYRING_CONTROL: shared, it would unlock
    # another test's daemon, or the user's, instead of starting its own on this bus.
    env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u GNOME_KEYRING_CONTROL \
        -u GNOME_KEYRING_PID HOME="$home" XDG_RUNTIME_DIR="$home/run" \
        dbus-run-session -- bash "$0" "$tool" "$reader" --inside
    exit
fi
home=$HOME
# A keyring of its own, unlocked with a throw-away password.
printf 'keyring-unlock' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
secret='Pa55 with spaces/and=marks'

# The daemon makes its login collection and points the default alias at it shortly after it
# starts; the tool needs both, unlocked.
ready=
for _ in $(seq 200); do
    alias=$(dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
        org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null | awk '/object path/ {print $3}')
    if [[ $alias == '"/org/freedesktop/secrets/collection/login"' ]] &&
        dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets/collection/login \
            org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked \
            2>/dev/null | grep -q 'boolean false'; then
        ready=1
        break
    fi
    sleep 0.1
done
[[ -n $ready ]] || { echo "the keyring made no unlocked default collection within 20 s"; exit 1; }
printf '%s\n' "$secret" | "$tool"
KV_EXPECT_PASSWORD=$secret "$reader"
if grep -r -F -q -- "$secret" "$home"; then
    echo "the password stands in the clear in a file under the home folder"
    exit 1
fi

printf '\n' | "$tool"
KV_EXPECT_PASSWORD= "$reader"
echo "keyring round trip passed"
