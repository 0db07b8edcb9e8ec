#!/usr/bin/env bash
# Usage: PackageTest.sh BUILD-FOLDER WITH-CHECK SOURCE-FOLDER (WITH-CHECK: 1 when the build has quandel-check)
# Makes the .deb of BUILD-FOLDER in a temporary folder and checks what a user gets. Every finding is printed;
# the exit code is 1 when there was one.
set -uo pipefail
build=$1
with_check=$2
source=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Nothing of this test reaches the real home.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_CACHE_HOME=$tmp/home/.cache
mkdir -p "$HOME"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The package lands in package/ under the folder cpack runs in.
if ! (cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/cpack") >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
debs=("$tmp"/package/*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAIL: no .deb made"; exit 1; }
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

# The files, exactly: the programs, settings, menu entry, icons, AppStream data and documents.
expected=(
    ./etc/quandel/quandel.conf
    ./usr/bin/quandel
    ./usr/lib/quandel/libquandel-print.so
    ./usr/share/applications/org.quandel.Quandel.desktop
    ./usr/share/doc/quandel/README.md
    ./usr/share/doc/quandel/changelog.gz
    ./usr/share/doc/quandel/copyright
    ./usr/share/icons/hicolor/scalable/apps/quandel.svg
    ./usr/share/man/man1/quandel.1.gz
    ./usr/share/metainfo/org.quandel.Quandel.metainfo.xml
)
for size in 16 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/quandel.png")
done
[ "$with_check" = 1 ] && expected+=(./usr/bin/quandel-check ./usr/share/man/man1/quandel-check.1.gz)
dpkg-deb -c "$deb" >"$tmp/listing"
awk '$1 !~ /^d/ {print $6}' "$tmp/listing" | sort >"$tmp/files"
printf '%s\n' "${expected[@]}" | sort >"$tmp/expected"
diff -u "$tmp/expected" "$tmp/files" >"$tmp/files.diff" || { cat "$tmp/files.diff"; fail "file list"; }
grep -q '^-rwxr-xr-x root/root .* ./usr/bin/quandel$' "$tmp/listing" ||
    fail "/usr/bin/quandel is not an executable of root's"
grep -q '^-rw-r--r-- root/root .* ./usr/lib/quandel/libquandel-print.so$' "$tmp/listing" ||
    fail "the print module is not a file of root's that all may read"
dpkg-deb --ctrl-tarfile "$deb" | tar -t >"$tmp/control-files"
grep -qx './conffiles' "$tmp/control-files" || fail "no conffiles"

# Depends: the libraries as dpkg-shlibdeps found them, and what the program loads without linking it.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
for want in 'libc6 (>=' 'libqt6widgets6 (>=' 'libqt6core6 (>=' 'libqt6printsupport6 (>=' 'adduser' \
    'qt6-qpa-plugins' 'qt6-translations-l10n' 'fonts-wqy-microhei | fonts-noto-cjk'; do
    [[ $depends == *"$want"* ]] || fail "Depends lacks $want"
done
for want in libqt6sql6-odbc tdsodbc; do
    [[ $recommends == *"$want"* ]] || fail "Recommends lacks $want"
done

# The libraries loaded at their first use, and the modules that others load then, as their table
# (platform/LateLibraryTable.cmake) lists them: each is brought by the field its row names, and a library's
# file is the package's. "$field: a, b" holds package
# as a whole name.
late=$build/late-libraries.txt
[ -s "$late" ] || fail "no table of late-loaded libraries in $late"
declare -A late_files=()
while read -r file package field; do
    late_files[$file]=1
    list=$(dpkg-deb -f "$deb" "$field")
    [[ ", $list," == *", $package"[,\ ]* ]] || fail "$field lacks $package, which has $file (loaded at its first use)"
    if [ "$file" = - ]; then # a module that others load: its package is one that this machine knows
        dpkg-query -W "$package" >/dev/null 2>&1 || fail "the table names $package, which no package list has"
        continue
    fi
    owner=$(dpkg-query -S "*/$file" 2>/dev/null | sed -n 's/:.*//p' | sort -u | tr '\n' ' ')
    [[ " $owner" == *" $package "* ]] || fail "$file is in package(s) $owner, the table says $package"
done <"$late"
# Nothing loads a library by name but LateLibrary, which takes only a row of the table (the print module,
# the program's own, by its path).
loaders=$(cd "$source" && grep -rlE '\b(QLibrary|dlopen|LoadLibrary[AW]?)\b' --include='*.cpp' --include='*.h' \
    app cipher dblocation platform rules script settings tools transfer | grep -v '^platform/LateLibrary\.' || true)
[ -z "$loaders" ] || fail "libraries loaded outside LateLibrary: $loaders"

# The field's validators, on the files as packaged.
root=$tmp/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/org.quandel.Quandel.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.quandel.Quandel.metainfo.xml" ||
    fail "appstreamcli validate"
# The print module, where the program looks for it (../lib/quandel from its folder), links Qt Print Support,
# and all that it needs is found.
module=$root/usr/lib/quandel/libquandel-print.so
readelf -d "$module" | grep -q 'NEEDED.*\[libQt6PrintSupport\.so\.6\]' || fail "the print module doesn't link Qt Print Support"
! ldd "$module" | grep -q 'not found' || fail "the print module lacks libraries: $(ldd "$module" | grep 'not found')"
# lintian's own checks: neither an error nor a warning.
start=$(date +%s)
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>&1 || fail "lintian found errors or warnings"
echo "lintian ($(($(date +%s) - start)) s):"
sed 's/^/  /' "$tmp/lintian"

# The unpacked program starts offscreen and reads the settings it is pointed at, /etc-style: first a file
# of the test's own, then the file the package installs.
mkdir -p "$tmp/etc/quandel" "$tmp/scripts"
printf '[Files]\nScriptFolder=%s\n' "$tmp/scripts" >"$tmp/etc/quandel/quandel.conf"
for conf in "$tmp/etc/quandel/quandel.conf:$tmp/scripts/阶梯.txt" \
    "$root/etc/quandel/quandel.conf:/var/lib/quandel/阶梯.txt"; do
    file=${conf%%:*}
    script=${conf#*:}
    said=$(cd "$tmp" && QUANDEL_CONF=$file QUANDEL_EXIT_ON_FIRST_PAINT=1 timeout 60 "$root/usr/bin/quandel" 2>"$tmp/stderr")
    status=$?
    want="quandel: settings $file, script $script"
    if [ $status -ne 0 ] || [ "$said" != "$want" ]; then
        cat "$tmp/stderr"
        fail "the program started with $file said \"$said\" (exit code $status), not \"$want\""
    fi
done

# The unpacked quandel-check writes a workbook, loading libxlsxwriter then; every library that a program of
# ours loads by name at run time (not a Qt plugin) is in the table.
if [ "$with_check" = 1 ]; then
    python3 "$source/tests/support/staff_files.py" make "$tmp/staff"
    (cd "$tmp/staff" && LD_DEBUG=files LD_DEBUG_OUTPUT="$tmp/ld" QUANDEL_CONF=/nonexistent timeout 60 \
        "$root/usr/bin/quandel-check" "$source/tests/data/worked-example.gbk.txt" --figures staff-gbk.csv \
        --out 结果.xlsx) >"$tmp/check.out" 2>&1 || { cat "$tmp/check.out"; fail "quandel-check --out 结果.xlsx"; }
    [ -s "$tmp/staff/结果.xlsx" ] || fail "quandel-check wrote no workbook"
    # What Qt (QLibrary) or the program itself loaded; glibc's own modules (iconv's) aside.
    loaded=$(cat "$tmp"/ld.* 2>/dev/null |
        sed -n 's/^[[:space:]]*[0-9]*:[[:space:]]*file=\([^ ]*\) .*dynamically loaded by \(.*libQt6Core\|.*quandel-check\).*/\1/p' |
        sort -u)
    grep -qx 'libxlsxwriter.so.4' <<<"$loaded" || fail "quandel-check loaded no libxlsxwriter.so.4 for the workbook: $loaded"
    for file in $loaded; do
        case $file in */qt6/plugins/*) continue ;; esac
        [ -n "${late_files[$(basename "$file")]:-}" ] || fail "quandel-check loaded $file, which the table of late-loaded libraries lacks"
    done
fi

echo "$failures findings"
[ $failures -eq 0 ]
