#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
#   setup.sh build   what building the plug-ins, the standalone application and the renderer needs
#   setup.sh test    that and the test tools (compilers for the sanitizer trees, GoogleTest, ...)
set -euo pipefail

build_packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxrender-dev libxcomposite-dev libgl-dev
)
test_packages=(
    googletest libgtest-dev libbenchmark-dev
    xvfb xauth libxtst-dev clang libclang-rt-14-dev
    libebur128-dev python3-mido locales lilv-utils sordi lv2-dev
    ardour chromium opus-tools pngquant
)

case "${1:-test}" in
    build) packages=("${build_packages[@]}") ;;
    test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]})); then
    echo "Installing Debian packages: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
    echo "Debian packages: all ${#packages[@]} needed are installed"
fi
