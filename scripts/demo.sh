#!/usr/bin/env bash
# Set up, build, and run the main job: the headless host loads the plug-in and imports the bundled sample scene.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIRVO_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
# The import writes the scene's texture files beside the scene file, and the material library's file
# into the documents folder of the host's home: work on a copy in the build folder, which is the home.
demo="$build/demo"
mkdir -p "$demo"
cp "$root/samples/House.KIRVO" "$demo/House.KIRVO"
exec "$build/bin/kirvo-host" --plugins "$build/plugins" --home "$demo" import "$demo/House.KIRVO"
