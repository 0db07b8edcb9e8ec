#!/usr/bin/env bash
# Cross-builds Quandel for Windows x64 with MinGW-w64, and leaves quandel.exe with every DLL it loads in
# build-windows/deploy/quandel/, a folder to zip and copy to a Windows machine.
#
#   scripts/build-windows.sh [build folder]     (default: build-windows)
#
# Qt (Core, Gui, Widgets, PrintSupport, Sql with its ODBC driver, Test, the windows platform plugin),
# libcurl (on Windows' own TLS, Schannel), pugixml, libxlsxwriter, libzip, libcsv and GoogleTest are built once from Debian's source
# packages into QUANDEL_WINDOWS_CACHE (default ~/.cache/quandel) and reused by later runs. The first run
# takes long: Qt alone is over a thousand compilations (see the README for the times measured).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
out=$(realpath -m "${1:-build-windows}")
cache=${QUANDEL_WINDOWS_CACHE:-$HOME/.cache/quandel}
qt_version=6.4.2
qt=$cache/qt-mingw-$qt_version
deps=$cache/deps-mingw
src=$cache/src
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)

bash scripts/setup-windows.sh
mkdir -p "$src" "$deps"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# source_of PACKAGE [FOLDER]: unpacks Debian's source package (with Debian's patches) once, into FOLDER
# of the cache's sources (default: the package's name); prints that folder.
source_of() {
    local package=$1 dir=$src/${2:-$1}
    if [ ! -f "$dir/.unpacked" ]; then
        (cd "$src" && rm -rf "$dir" && apt-get source --download-only "$package" >&2 &&
            dpkg-source -x "$(ls -t "${package}"_*.dsc | head -1)" "$dir" >&2)
        touch "$dir/.unpacked"
    fi
    echo "$dir"
}

# cross_cmake SOURCE BUILD PREFIX ARGS...: configures, builds and installs a CMake project for Windows.
cross_cmake() {
    local source=$1 build=$2 prefix=$3
    shift 3
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="/usr/x86_64-w64-mingw32;$prefix" \
        "${launcher[@]}" "$@"
    cmake --build "$build" -j "$jobs"
    cmake --install "$build"
}

# Qt: only the modules Quandel uses; no OpenGL, network, D-Bus or examples. No tablet events either: their
# Windows support needs wintab.h, which Debian's source package leaves out. Host tools (moc, rcc, uic)
# come from the host's Qt of the same version.
if [ ! -f "$qt/.complete" ]; then
    qtsrc=$(source_of qt6-base qtbase)
    start=$(date +%s)
    cross_cmake "$qtsrc" "$src/build-qt" "$qt" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_network=OFF -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_doubleconversion=OFF -DFEATURE_sql_odbc=ON -DFEATURE_sql_sqlite=OFF \
        -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF -DFEATURE_androiddeployqt=OFF \
        -DFEATURE_tabletevent=OFF -DINPUT_opengl=no
    echo "build-windows: Qt built in $(($(date +%s) - start)) s"
    touch "$qt/.complete"
fi

# pugixml, libcurl, libxlsxwriter, libzip, libcsv and GoogleTest, static, so that the deployment folder needs no DLL of theirs.
if [ ! -f "$deps/.pugixml" ]; then
    cross_cmake "$(source_of pugixml)" "$cache/build-pugixml" "$deps" -DBUILD_SHARED_LIBS=OFF \
        -DPUGIXML_BUILD_TESTS=OFF
    touch "$deps/.pugixml"
fi
if [ ! -f "$deps/.curl" ]; then
    # HTTP only, on Schannel; nothing the address lookup doesn't use.
    cross_cmake "$(source_of curl)" "$cache/build-curl" "$deps" -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF \
        -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF \
        -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DENABLE_MANUAL=OFF \
        -DHTTP_ONLY=ON -DENABLE_UNIX_SOCKETS=OFF
    touch "$deps/.curl"
fi
if [ ! -f "$deps/.xlsxwriter" ]; then
    cross_cmake "$(source_of libxlsxwriter)" "$cache/build-xlsxwriter" "$deps" -DBUILD_SHARED_LIBS=OFF \
        -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
    touch "$deps/.xlsxwriter"
fi
if [ ! -f "$deps/.libzip" ]; then
    # Reading workbooks only: deflate on zlib (libz-mingw-w64-dev), no encryption or other compression.
    cross_cmake "$(source_of libzip)" "$cache/build-libzip" "$deps" -DBUILD_SHARED_LIBS=OFF \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DBUILD_OSSFUZZ=OFF \
        -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
        -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF
    touch "$deps/.libzip"
fi
if [ ! -f "$deps/.csv" ]; then
    # One C file and its header; the source package builds it with autotools, which a cross build needs
    # no more than this.
    csvsrc=$(source_of libcsv)
    mkdir -p "$cache/build-csv" "$deps/include" "$deps/lib"
    x86_64-w64-mingw32-gcc-posix -O2 -c "$csvsrc/libcsv.c" -I "$csvsrc" -o "$cache/build-csv/libcsv.o"
    x86_64-w64-mingw32-ar rcs "$deps/lib/libcsv.a" "$cache/build-csv/libcsv.o"
    cp "$csvsrc/csv.h" "$deps/include/"
    touch "$deps/.csv"
fi
if [ ! -f "$deps/.googletest" ]; then
    cross_cmake /usr/src/googletest "$cache/build-googletest" "$deps" -DBUILD_SHARED_LIBS=OFF \
        -Dgtest_disable_pthreads=OFF
    touch "$deps/.googletest"
fi

# Quandel itself, with its tests; the benchmarks stay on Linux.
cmake -S "$repo" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$qt;$deps" -DCMAKE_FIND_ROOT_PATH="/usr/x86_64-w64-mingw32;$qt;$deps" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQUANDEL_BUILD_BENCHMARKS=OFF "${launcher[@]}"
cmake --build "$out" -j "$jobs"

bash scripts/deploy-windows.sh "$out" "$qt"
echo "build-windows: $out/deploy/quandel/quandel.exe"
