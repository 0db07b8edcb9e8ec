#!/usr/bin/env bash
# Usage: InstallerTest.sh BUILD-FOLDER TEST-PROGRAM SOURCE-FOLDER
# The Windows installer of BUILD-FOLDER (package/quandel-setup-*.exe, which scripts/package-windows.sh makes)
# as an administrator uses it, under Wine in a fresh prefix: a silent install with a script folder and an
# install folder of its own, the files, the Start-menu entry, the uninstall entry and quandel.conf, the
# installed program's start, the worked example typed into the installed window (TEST-PROGRAM, copied into
# the program's folder) and written into the script folder, an upgrade over it that keeps quandel.conf, and
# the silent uninstall, which keeps the script folder. Every finding is printed; exit code 1 when there was one.
set -uo pipefail
build=$1
program=$2
source=$3
# The installed window needs a display: Wine's own, on a virtual X server.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
tmp=$(mktemp -d)
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
trap 'wineserver -k 2>/dev/null; rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
setups=("$build"/package/quandel-setup-*.exe)
setup=${setups[0]}
[ -f "$setup" ] || { echo "FAIL: no installer in $build/package (scripts/package-windows.sh makes it)"; exit 1; }
echo "installer: $(basename "$setup"), $(du -k "$setup" | cut -f1) KiB"
stage=$build/installer/program # what the installer holds, as scripts/package-windows.sh staged it
qt=$(sed -n 's|^Qt6_DIR:PATH=\(.*\)/lib/cmake/Qt6$|\1|p' "$build/CMakeCache.txt")

start=$(date +%s)
wineboot --init >/dev/null 2>&1
# Qt Test's results on standard output (Wine hands a Windows program no QT_ variable of Linux).
wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f >/dev/null
wineserver --wait
echo "fresh prefix: $(($(date +%s) - start)) s"
c=$WINEPREFIX/drive_c
# Paths with spaces and Chinese, as real ones have. The command line reaches the installer as typed,
# through cmd (Wine would quote each argument of its own).
install_win='C:\Program Files\阶梯生成器 测试'
install=$c/'Program Files/阶梯生成器 测试'
scripts_win='C:\阶梯 文件夹'
scripts=$c/'阶梯 文件夹'
cp "$setup" "$tmp/setup.exe"
setup_win="Z:$(echo "$tmp/setup.exe" | tr / '\\')"
run_setup() {
    timeout 300 wine cmd /c "$setup_win /S $*" >"$tmp/setup.log" 2>&1
    local status=$?
    wineserver --wait
    return $status
}

run_setup "/SCRIPTFOLDER=$scripts_win /D=$install_win" || { cat "$tmp/setup.log"; fail "the silent install ended with $?"; }

# The files: the program folder as staged, the icon, the uninstaller and the settings; in the 64-bit
# Program Files.
(cd "$stage" && find . -type f | sort) >"$tmp/want"
printf './%s\n' quandel.conf quandel.ico uninstall.exe >>"$tmp/want"
sort -o "$tmp/want" "$tmp/want"
(cd "$install" 2>/dev/null && find . -type f | sort) >"$tmp/have"
diff -u "$tmp/want" "$tmp/have" >"$tmp/files.diff" || { cat "$tmp/files.diff"; fail "the installed files"; }
for f in quandel.exe Qt6Core.dll platforms/qwindows.dll; do
    cmp -s "$stage/$f" "$install/$f" || fail "$f differs from the staged one"
done
x86_64-w64-mingw32-objdump -h "$install/quandel.exe" | grep -q '\.debug_' && fail "quandel.exe keeps its debugging sections"

# The Start-menu entry for all users: the program, its folder and the icon.
lnk=$c/ProgramData/Microsoft/Windows/'Start Menu'/Programs/阶梯生成器.lnk
if [ -f "$lnk" ]; then
    python3 - "$lnk" "$install_win" <<'PY' || fail "the Start-menu entry doesn't name the program and its icon"
import sys
data = open(sys.argv[1], "rb").read()
folder = sys.argv[2]
# The working folder and the icon as Unicode texts; the target in the shell's item list (its names in
# Unicode) and in the link information (in the ANSI code page, which can't spell every path).
for want in (folder, folder + "\\quandel.ico"):
    if want.encode("utf-16-le") not in data:
        print("the shortcut lacks", want)
        sys.exit(1)
if "quandel.exe".encode("utf-16-le") not in data and b"quandel.exe" not in data:
    print("the shortcut lacks quandel.exe")
    sys.exit(1)
PY
else
    fail "no Start-menu entry 阶梯生成器"
fi

# The uninstall entry in Windows' list of programs (the 64-bit registry).
uninstall_entry() {
    python3 - "$WINEPREFIX/system.reg" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
m = re.search(r'^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Quandel\][^\n]*\n(.*?)(?:\n\n|\Z)', text, re.S | re.M)
if not m:
    sys.exit(0)
for line in m.group(1).splitlines():
    kv = re.match(r'^"([^"]+)"=(.*)$', line)
    if not kv:
        continue
    value = kv.group(2)
    if value.startswith('"'):
        value = re.sub(r'\\x([0-9a-fA-F]{1,4})', lambda x: chr(int(x.group(1), 16)), value[1:-1])
        value = value.replace('\\\\', '\\').replace('\\"', '"')
    print(f"{kv.group(1)}={value}")
PY
}
uninstall_entry >"$tmp/entry"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for want in "DisplayName=阶梯生成器" "DisplayVersion=$version" "Publisher=Quandel" \
    "UninstallString=\"$install_win\\uninstall.exe\"" "QuietUninstallString=\"$install_win\\uninstall.exe\" /S" \
    "InstallLocation=$install_win"; do
    grep -qxF "$want" "$tmp/entry" || fail "the uninstall entry lacks $want"
done
size=$(sed -n 's/^EstimatedSize=dword:\(.*\)$/\1/p' "$tmp/entry")
installed_k=$(du -sk "$install" | cut -f1)
if [ -z "$size" ] || [ $((16#$size)) -lt $((installed_k * 9 / 10)) ] || [ $((16#$size)) -gt $((installed_k * 11 / 10)) ]; then
    fail "the uninstall entry's size ${size:-none} is not the installed $installed_k KiB"
fi

# quandel.conf names the script folder, which exists.
conf_text() { iconv -f UTF-16 -t UTF-8 "$install/quandel.conf" 2>/dev/null | tr -d '\r'; }
conf_text | grep -qxF "ScriptFolder=$scripts_win" || { conf_text; fail "quandel.conf doesn't name $scripts_win"; }
[ -d "$scripts" ] || fail "no script folder $scripts_win"

# The installed program starts, with the settings beside it and the script in that folder.
said=$(cd "$tmp" && QUANDEL_EXIT_ON_FIRST_PAINT=1 timeout 120 wine "$install_win\\quandel.exe" 2>"$tmp/stderr" | tr -d '\r')
want="quandel: settings $install_win\\quandel.conf, script $scripts_win\\阶梯.txt"
[ "$said" = "$want" ] || { cat "$tmp/stderr"; fail "the installed program said \"$said\", not \"$want\""; }

# The worked example, typed into the installed window, lands in the script folder.
cp "$program" "$install/"
WINEPATH="Z:$(echo "$qt/bin" | tr / '\\')" # Qt Test, which the program folder hasn't
export WINEPATH
timeout 300 wine "$install_win\\$(basename "$program")" "$scripts_win" >"$tmp/window.log" 2>&1 ||
    { cat "$tmp/window.log"; fail "the worked example in the installed window"; }
grep -E "^(PASS|FAIL|Totals)" "$tmp/window.log" | tr -d "\r"
rm -f "$install/$(basename "$program")"
cmp -s "$scripts/阶梯.txt" "$source/tests/data/worked-example.gbk.txt" ||
    fail "the script folder doesn't hold the worked example's script"

# An upgrade, told neither folder: the same install folder and the same quandel.conf, an administrator's
# setting included.
printf '\r\n[Web]\r\nTimeoutMs=12345\r\n' | iconv -f UTF-8 -t UTF-16LE >>"$install/quandel.conf"
cp "$install/quandel.conf" "$tmp/conf.before"
run_setup "" || { cat "$tmp/setup.log"; fail "the silent upgrade ended with $?"; }
cmp -s "$tmp/conf.before" "$install/quandel.conf" || { conf_text; fail "the upgrade changed quandel.conf"; }
[ -f "$install/quandel.exe" ] || fail "the upgrade left no quandel.exe in $install_win"
# Told another script folder, an upgrade changes that line alone.
other_win='C:\其他 阶梯'
run_setup "/SCRIPTFOLDER=$other_win" || { cat "$tmp/setup.log"; fail "the upgrade to another script folder ended with $?"; }
conf_text | grep -qxF "ScriptFolder=$other_win" || { conf_text; fail "quandel.conf doesn't name $other_win after the upgrade"; }
conf_text | grep -qxF "TimeoutMs=12345" || fail "the upgrade to another script folder lost a setting"
[ -d "$c/其他 阶梯" ] || fail "no script folder $other_win"
said=$(cd "$tmp" && QUANDEL_EXIT_ON_FIRST_PAINT=1 timeout 120 wine "$install_win\\quandel.exe" 2>"$tmp/stderr" | tr -d '\r')
want="quandel: settings $install_win\\quandel.conf, script $other_win\\阶梯.txt"
[ "$said" = "$want" ] || { cat "$tmp/stderr"; fail "after the upgrade the program said \"$said\", not \"$want\""; }

# The silent uninstall: the program, the entry, the shortcut gone; the script folder and its script kept.
timeout 300 wine "$install_win\\uninstall.exe" /S >"$tmp/uninstall.log" 2>&1 || { cat "$tmp/uninstall.log"; fail "the silent uninstall"; }
wineserver --wait
[ ! -e "$install" ] || fail "the uninstall left $(cd "$install" && find . | tr '\n' ' ')"
[ ! -e "$lnk" ] || fail "the uninstall left the Start-menu entry"
uninstall_entry >"$tmp/entry"
[ ! -s "$tmp/entry" ] || fail "the uninstall left the uninstall entry"
cmp -s "$scripts/阶梯.txt" "$source/tests/data/worked-example.gbk.txt" || fail "the uninstall took the script"
[ -d "$c/其他 阶梯" ] || fail "the uninstall took the script folder $other_win"

echo "$failures findings"
[ $failures -eq 0 ]
