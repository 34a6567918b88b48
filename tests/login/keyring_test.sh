#!/usr/bin/env bash
# The default password's round trip through a real keyring: kestrivane-password stores it from
# standard input, the login's reader finds it, an empty line removes it, and no file holds it in
# the clear.
set -euo pipefail
tool=$1 reader=$2
if [[ ${3:-} != --inside ]]; then
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
    # The bus starts services with its own environment: a keyring it starts must keep to this home
    # too, never the home of the user running the tests.
    env -u DISPLAY -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_RUNTIME_DIR HOME="$home" \
        dbus-run-session -- bash "$0" "$tool" "$reader" --inside
    exit
fi
home=$HOME
# A keyring of its own, unlocked with a throw-away password.
printf 'keyring-unlock' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
secret='Pa55 with spaces/and=marks'

# The daemon makes its collection shortly after it starts: the first store may come too early.
stored=
for _ in $(seq 40); do
    if printf '%s\n' "$secret" | "$tool" 2>/dev/null; then stored=1; break; fi
    sleep 0.25
done
[[ -n $stored ]] || { printf '%s\n' "$secret" | "$tool"; exit 1; }
KV_EXPECT_PASSWORD=$secret "$reader"
if grep -r -F -q -- "$secret" "$home"; then
    echo "the password stands in the clear in a file under the home folder"
    exit 1
fi

printf '\n' | "$tool"
KV_EXPECT_PASSWORD= "$reader"
echo "keyring round trip passed"
