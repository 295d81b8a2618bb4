#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, then builds and runs against it what a user
# would: the consumer project (static and shared libraries) and the examples with CMake's
# find_package(ravost), and the consumer with pkg-config. Each must print the same range
# of C-12 at 10 MeV/u in Mylar, and each example what the tree's own build of it prints;
# every installed header compiles on its own include directory, and the usage example
# at the top of ravost/physics.h compiles and runs.
#   tests/package/run.sh <build-dir> <work-dir>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="$(cd "$1" && pwd)"
work="$2"
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"

# step LOG COMMAND...: runs the command into $work/LOG, and shows the log when it fails.
step() {
  local log="$work/$1"
  shift
  "$@" >"$log" 2>&1 || { echo "failed: $*"; tail -n 40 "$log"; exit 1; }
}
step install.log cmake --install "$build" --prefix "$prefix"
step consumer-configure.log cmake -S "$here/consumer" -B "$work/consumer" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release
step consumer-build.log cmake --build "$work/consumer" -j 2
step examples-configure.log cmake -S "$source_dir/examples" -B "$work/examples" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release
step examples-build.log cmake --build "$work/examples" -j 2

pcdir="$(dirname "$(find "$prefix" -name 'ravost.pc' -print -quit)")"
libdir="$(dirname "$pcdir")"
includedir="$prefix/include"
export PKG_CONFIG_PATH="$pcdir"
# shellcheck disable=SC2046
step consumer-pkgconfig.log c++ -std=c++20 -O1 "$here/consumer/main.cpp" \
  -o "$work/consumer_pkgconfig" $(pkg-config --cflags --libs ravost) -Wl,-rpath,"$libdir"

# Every installed header compiles with the installed include directory alone (none of
# them may need a header that is not installed).
(cd "$includedir" && find ravost kintab -name '*.h' | sort | sed 's/.*/#include "&"/') >"$work/all_headers.cpp"
step headers.log c++ -std=c++20 -fsyntax-only -Wall -Wextra -I"$includedir" "$work/all_headers.cpp"

# The usage example at the top of ravost/physics.h compiles and runs as written there
# (the lines indented by three blanks in the file's first comment).
example="$(awk '!/^\/\//{exit} /^\/\/   /{print substr($0, 6)}' "$includedir/ravost/physics.h")"
{
  grep '^#include' <<<"$example"
  echo 'int main() {'
  grep -v '^#include' <<<"$example"
  echo '  return t.layers.empty() || !e;'
  echo '}'
} >"$work/header_example.cpp"
# shellcheck disable=SC2046
step header-example.log c++ -std=c++20 "$work/header_example.cpp" -o "$work/header_example" \
  $(pkg-config --cflags --libs ravost) -Wl,-rpath,"$libdir"
step header-example-run.log "$work/header_example"

static_out="$("$work/consumer/consumer_static")"
# Without the shared library (NT_SHARED_LIBRARY=OFF) there is no shared consumer.
shared=0
[ -e "$libdir/libravost.so" ] && shared=1
shared_out="$static_out"
[ $shared = 1 ] && shared_out="$("$work/consumer/consumer_shared")"
pkgconfig_out="$("$work/consumer_pkgconfig")"
example_out="$("$work/examples/range_in_mylar")"

echo "$static_out"
echo "$example_out"
fail=0
[ "$static_out" = "$shared_out" ] || { echo "static and shared consumers differ:"; echo "$shared_out"; fail=1; }
[ "$static_out" = "$pkgconfig_out" ] || { echo "CMake and pkg-config consumers differ:"; echo "$pkgconfig_out"; fail=1; }
# Every example built on the installed package prints what the tree's own build prints.
for example in range_in_mylar range_table materials_from_text traverse_stack inverse_questions \
  reaction_kinematics; do
  installed="$("$work/examples/$example")"
  tree="$("$build/examples/$example")"
  [ "$installed" = "$tree" ] || { echo "$example: installed and in-tree builds differ:"; echo "$installed"; echo "$tree"; fail=1; }
done
grep -q '^range of C-12 at 10 MeV/u in Mylar: [0-9]' <<<"$static_out" || { echo "no range printed"; fail=1; }
# The shared consumer loads the installed library, not one of the build tree.
if [ $shared = 1 ]; then
  # ldd's whole answer first: grep -q stops reading at the first match, and under
  # pipefail an ldd still writing then fails the pipe (SIGPIPE).
  deps="$(ldd "$work/consumer/consumer_shared")"
  grep -q "$libdir/libravost.so" <<<"$deps" ||
    { echo "consumer_shared does not load $libdir/libravost.so"; fail=1; }
fi
exit $fail
