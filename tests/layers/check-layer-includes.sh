#!/usr/bin/env bash
# check-layer-includes.sh CXX SEEN ABOVE DIRS: with the layer's include folders (DIRS, ':'
# separated), a header of its own (SEEN) is found and a header of a layer above (ABOVE) is not.
set -euo pipefail
cxx=$1 seen=$2 above=$3
flags=()
IFS=: read -ra dirs <<<"$4"
for d in "${dirs[@]}"; do flags+=(-I "$d"); done
found() { echo "#include \"$1\"" | "$cxx" -std=c++20 -E -x c++ "${flags[@]}" - >/dev/null 2>&1; }
found "$seen" || { echo "the layer's own header $seen is not found with: ${flags[*]}"; exit 1; }
if found "$above"; then echo "$above, a layer above, is visible"; exit 1; fi
echo "ok: $seen is seen, $above is not"
