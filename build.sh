#!/usr/bin/env bash
# Sets up a Debian machine for Tallomint, builds it, and runs it or its tests.
#   ./build.sh run    install what is missing, build, start the program
#   ./build.sh test   install what is missing, build, run every test
#   ./build.sh bench  install what is missing, build, run the benchmark
#   ./build.sh format-check  install what is missing, fail when a source is not clang-formatted
set -euo pipefail
cd "$(dirname "$0")"

mode="${1:-run}"
shift || true

packages=(qt6-base-dev qt6-qpa-plugins libsqlitecpp-dev libsqlite3-dev sqlite3
          libhunspell-dev hunspell-en-us libpng-dev zlib1g-dev pkg-config ninja-build
          fonts-dejavu-core cmake g++ make xvfb xauth clang-format)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

if [ "$mode" = format-check ]; then
  # Every C++ source as .clang-format lays it out; lists the files that are not.
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
  exit
fi

# Ninja keeps both processors of a small machine busier than make does. A
# build folder made earlier keeps the generator it was made with.
export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
# WERROR=1 makes compiler warnings errors (CI sets it).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOMINT_WERROR="${WERROR:-OFF}"
# Each mode builds only what it runs.
case "$mode" in
  run) cmake --build build -j"$(nproc)" --target tallomint ;;
  bench) cmake --build build -j"$(nproc)" --target tallomint-bench ;;
  *) cmake --build build -j"$(nproc)" ;;
esac

headless() { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; }

case "$mode" in
  run)
    if headless; then
      echo "No display: Tallomint runs on a virtual screen (xvfb-run) that nobody sees." >&2
      echo "Stop it with Ctrl+C. README.md says how to see it from another machine." >&2
      exec xvfb-run -a -s "-screen 0 1280x900x24" ./build/tallomint "$@"
    fi
    exec ./build/tallomint "$@"
    ;;
  test)
    cd build
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
    ;;
  bench)
    QT_QPA_PLATFORM=offscreen ./build/tallomint-bench "$@"
    ;;
  *)
    echo "usage: $0 run|test|bench|format-check" >&2
    exit 2
    ;;
esac
