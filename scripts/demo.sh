#!/usr/bin/env bash
# Set up, build, and run the main job: the headless host loads the plug-in and imports the bundled sample scene.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIRVO_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
sample="$root/samples/House.KIRVO"
if [ -f "$sample" ] && "$build/bin/kirvo-host" --help | grep -q '^  import'; then
  exec "$build/bin/kirvo-host" --plugins "$build/plugins" import "$sample"
fi
exec "$build/bin/kirvo-host" --plugins "$build/plugins"
