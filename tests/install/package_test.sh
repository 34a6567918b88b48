#!/usr/bin/env bash
# Makes the Debian package from a build folder, checks what it holds and declares, unpacks it into a
# scratch root and starts the unpacked program there, away from the build and source folders.
# Also: lintian finds nothing to say, the menu entry and the metadata validate, and a stripped
# per-user install carries neither symbols nor the compiler's notes.
#   package_test.sh BUILD_DIR SCRATCH_DIR VERSION DEMO_SCRIPT
set -euo pipefail
build=$1 scratch=$2 version=$3 demo_script=$4

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$scratch"
mkdir -p "$scratch/pkg" "$scratch/root" "$scratch/home"

if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
fi
arch=$(dpkg --print-architecture)
deb=$scratch/pkg/kestrivane_${version}_${arch}.deb
[[ -f $deb ]] || { ls -l "$scratch/pkg" >&2; echo "FAIL: no $(basename "$deb")" >&2; exit 1; }

# --- what the package declares ----------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == kestrivane ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Maintainer) == "kestrivane developers <kestrivane@example.org>" ]] || fail "Maintainer is '$(field Maintainer)'"
depends=$(field Depends)
for package in libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 libqt6dbus6 libqt6keychain1 libsqlite3-0 libpq5 libmariadb3; do
    [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
        fail "Depends lacks $package: $depends"
done

# --- lintian, as pedantic as it gets: no error and no warning --------------------------------------
# Its remarks are shown too; a sanitized build, for one, leaves libc's fortified calls out on purpose.
lintian --pedantic --display-info "$deb" >"$scratch/lintian.txt" 2>&1 || true
grep -v -e '^running with root privileges' "$scratch/lintian.txt" >&2 || true
if grep -Eq '^(E|W): ' "$scratch/lintian.txt"; then fail "lintian reports errors or warnings (above)"; fi
grep -q '^Usage\|command not found' "$scratch/lintian.txt" && fail "lintian did not run: $(head -1 "$scratch/lintian.txt")"

# --- what it holds: exactly the programs, their manual pages, the menu entry, the metadata, the
# icons, the package's documents and the demo script ----------------------------------------------
icon_sizes=(16 22 24 32 48 64 128 256)
expected=(./usr/bin/kestrivane ./usr/bin/kestrivane-password ./usr/share/applications/kestrivane.desktop ./usr/share/kestrivane/kolva.sql
    ./usr/share/man/man1/kestrivane.1.gz ./usr/share/man/man1/kestrivane-password.1.gz
    ./usr/share/doc/kestrivane/changelog.gz ./usr/share/doc/kestrivane/copyright
    ./usr/share/metainfo/org.example.kestrivane.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/kestrivane.svg
    ./etc/xdg/kestrivane/registry.ini)
for size in "${icon_sizes[@]}"; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/kestrivane.png")
done
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort >"$scratch/files"
printf '%s\n' "${expected[@]}" | sort >"$scratch/expected"
if ! diff -u "$scratch/expected" "$scratch/files" >&2; then fail "file list (- expected, + packaged)"; fi
# Installed files belong to root, whoever built the package.
if dpkg-deb -c "$deb" | awk '$2 != "root/root"' | grep -q .; then
    fail "files not owned by root/root"
fi

# --- the unpacked files -----------------------------------------------------------------------
dpkg -x "$deb" "$scratch/root"
usr=$scratch/root/usr

# The machine registry for System Info: the administrator's to change, so kept over upgrades; the tools it
# names are suggested.
cmp -s "$build/packaging/registry.ini" "$scratch/root/etc/xdg/kestrivane/registry.ini" ||
    fail "etc/xdg/kestrivane/registry.ini differs from the build's"
grep -q '^PATH=installed:/usr/bin/gnome-control-center info-overview | /usr/bin/kinfocenter | /usr/bin/hardinfo$' \
    "$scratch/root/etc/xdg/kestrivane/registry.ini" || fail "registry.ini does not name the tools in /usr/bin"
[[ $(dpkg-deb --info "$deb" conffiles) == /etc/xdg/kestrivane/registry.ini ]] ||
    fail "conffiles is '$(dpkg-deb --info "$deb" conffiles 2>&1)'"
[[ $(field Suggests) == "gnome-control-center | kinfocenter | hardinfo" ]] || fail "Suggests is '$(field Suggests)'"
bin=$usr/bin/kestrivane
[[ -x $bin ]] || fail "usr/bin/kestrivane is not executable"
# The installed program must not reach back into a build folder for libraries.
if readelf -d "$bin" | grep -Eq 'R(UN)?PATH'; then fail "binary keeps an RPATH: $(readelf -d "$bin" | grep -E 'R(UN)?PATH')"; fi
if ldd "$bin" | grep -q 'not found'; then fail "unresolved libraries: $(ldd "$bin" | grep 'not found')"; fi
cmp -s "$demo_script" "$usr/share/kestrivane/kolva.sql" || fail "share/kestrivane/kolva.sql differs from the source"

desktop=$usr/share/applications/kestrivane.desktop
for line in '[Desktop Entry]' 'Type=Application' 'Name=kestrivane' 'Exec=kestrivane %f' 'Icon=kestrivane' 'Terminal=false' \
    'MimeType=application/vnd.sqlite3;application/x-sqlite3;'; do
    grep -qxF "$line" "$desktop" || fail "desktop entry lacks '$line'"
done
desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate refuses the menu entry"
appstreamcli validate --no-net --pedantic "$usr/share/metainfo/org.example.kestrivane.metainfo.xml" >"$scratch/appstream.txt" 2>&1 ||
    { cat "$scratch/appstream.txt" >&2; fail "appstreamcli refuses the metadata"; }
for program in kestrivane kestrivane-password; do
    file -b "$usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped: $(file -b "$usr/bin/$program")"
    readelf -d "$usr/bin/$program" | grep -q 'BIND_NOW' || fail "$program is not bound at start (-z now)"
    readelf -lW "$usr/bin/$program" | grep -q 'GNU_RELRO' || fail "$program has no read-only relocations (-z relro)"
    page=$usr/share/man/man1/$program.1.gz
    [[ $(zcat "$page" | head -c 3) == '.TH' ]] || fail "$page is not a manual page"
    warnings=$(zcat "$page" | LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null) || true
    [[ -z $warnings ]] || fail "$page: $warnings"
done
for size in "${icon_sizes[@]}"; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/kestrivane.png
    file -b "$png" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
        fail "${size}x${size} icon is: $(file -b "$png")"
done

# --- the unpacked program starts: it shows its login dialog and waits there -------------------
# A home of its own, so no settings or data of the user running the test are read or written.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share
export XDG_RUNTIME_DIR=$scratch/home/run
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
(cd "$scratch/home" && exec env -u LD_LIBRARY_PATH "$bin" >"$scratch/run.log" 2>&1) &
pid=$!
sleep 2
if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
else
    status=0
    wait "$pid" || status=$?
    fail "the installed program ended at once with status $status: $(cat "$scratch/run.log")"
fi
# Nothing but the sign-in makes the demo database: waiting at the login dialog leaves none.
[[ ! -e $XDG_DATA_HOME/kestrivane/kolva.db ]] || fail "kolva.db made before any sign-in"

# --- a per-user install, stripped as the README says: no symbols, no compiler notes --------------
cmake --install "$build" --prefix "$scratch/user" --strip >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; fail "cmake --install --strip"; }
for program in kestrivane kestrivane-password; do
    installed=$scratch/user/bin/$program
    file -b "$installed" | grep -q ', stripped' || fail "installed $program is not stripped"
    if readelf -SW "$installed" | grep -Eq ' \.comment | \.note '; then fail "installed $program keeps .comment or .note"; fi
done

# The README's figures for --strip hold, within a tenth, on the build they are said of: the default
# RelWithDebInfo without a sanitizer (decimal megabytes, as du --si and file managers count).
cache=$build/CMakeCache.txt
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$cache")
if [[ ${build_type:-RelWithDebInfo} == RelWithDebInfo ]] && grep -q '^KV_SANITIZE:BOOL=OFF' "$cache" &&
    ! grep -q '^KV_TSAN:BOOL=ON' "$cache"; then
    readme=$(dirname "$demo_script")/../README.md
    said=$(tr '\n' ' ' <"$readme" | grep -o 'goes from about [0-9.]* MB to about [0-9.]* MB' | awk '{print $4, $8}')
    [[ -n $said ]] || fail "README gives no sizes for --strip"
    full=$(stat -c %s "$build/kestrivane")
    stripped=$(stat -c %s "$scratch/user/bin/kestrivane")
    echo "kestrivane: $full bytes, $stripped stripped; README says ${said% *} MB and ${said#* } MB" >&2
    awk -v said="$said" -v full="$full" -v stripped="$stripped" 'BEGIN {
        split(said, mb, " ")
        ok = full >= mb[1] * 1e6 * 0.9 && full <= mb[1] * 1e6 * 1.1 &&
             stripped >= mb[2] * 1e6 * 0.9 && stripped <= mb[2] * 1e6 * 1.1
        exit !ok
    }' || fail "README's --strip sizes (${said% *} MB, ${said#* } MB) are not what the build measures ($full, $stripped bytes)"
fi
[[ ! -e $scratch/user/etc ]] || fail "a per-user install writes machine-wide configuration: $(find "$scratch/user/etc")"

# --- removing the per-user install as the README says: its files and the folders they leave empty go,
# a file of the user's and the folders holding it stay ------------------------------------------
mkdir -p "$scratch/user/share/applications" "$scratch/cwd"
echo '[Desktop Entry]' >"$scratch/user/share/applications/users-own.desktop"
ln -sfn "$build" "$scratch/cwd/build"
removal=$(awk '/^    xargs -d .\\n. rm -f/ {on = 1} on && /^$/ {exit} on {sub(/^    /, ""); print}' \
    "$(dirname "$demo_script")/../README.md")
[[ $removal == *install_manifest.txt*rmdir* ]] || fail "README's removal commands not found: '$removal'"
(cd "$scratch/cwd" && bash -euo pipefail -c "$removal") || fail "README's removal commands failed"
while IFS= read -r installed; do
    [[ ! -e $installed ]] || fail "left after removal: $installed"
done <"$build/install_manifest.txt"
[[ -f $scratch/user/share/applications/users-own.desktop ]] || fail "removal took the user's own file"
left_empty=$(find "$scratch/user" -type d -empty)
[[ -z $left_empty ]] || fail "removal left empty folders: $left_empty"

if ((failures)); then
    echo "$failures check(s) failed; the package is $deb" >&2
    exit 1
fi
echo "package $(basename "$deb"): $(wc -l <"$scratch/files") files, Depends: $depends"
