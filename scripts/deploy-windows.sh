#!/usr/bin/env bash
# Gathers quandel.exe and what it loads into BUILD/deploy/quandel/, as windeployqt would: the DLLs it
# imports (followed through each DLL's own imports, Windows' own left out), the plugins Qt loads at run
# time (the windows platform, the Windows styles, the ODBC driver) and Qt's Chinese translations.
#
#   scripts/deploy-windows.sh BUILD QT_PREFIX
set -euo pipefail
build=$1
qt=$2
dest=$build/deploy/quandel
rm -rf "$dest"
mkdir -p "$dest/platforms" "$dest/styles" "$dest/sqldrivers" "$dest/translations"

cp "$build/bin/quandel.exe" "$dest/"
[ -f "$build/bin/quandel-check.exe" ] && cp "$build/bin/quandel-check.exe" "$dest/"
cp "$qt/plugins/platforms/qwindows.dll" "$dest/platforms/"
cp "$qt/plugins/styles/"*.dll "$dest/styles/" 2>/dev/null || true
cp "$qt/plugins/sqldrivers/qsqlodbc.dll" "$dest/sqldrivers/"
for qm in qtbase_zh_CN.qm qt_zh_CN.qm; do
    [ -f "/usr/share/qt6/translations/$qm" ] && cp "/usr/share/qt6/translations/$qm" "$dest/translations/"
done

# Where a DLL that isn't Windows' own comes from.
search=("$qt/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
find_dll() {
    local d
    for d in "${search[@]}"; do
        if [ -f "$d/$1" ]; then echo "$d/$1"; return 0; fi
    done
    return 1
}
# Follows the imports of every file placed so far until nothing new is found.
queue=("$dest"/*.exe "$dest"/*/*.dll)
declare -A seen=()
while ((${#queue[@]})); do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        key=${dll,,}
        [ -n "${seen[$key]:-}" ] && continue
        seen[$key]=1
        if source=$(find_dll "$dll"); then
            cp "$source" "$dest/"
            queue+=("$dest/$dll")
        fi
    done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
echo "deploy-windows: $(ls "$dest" | wc -l) entries in $dest"
