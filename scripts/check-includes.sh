#!/usr/bin/env bash
# Fails when a folder includes from one it must not reach, so the layers stay one-way:
#   text/ reaches nothing above it; platform/ only text/; the start vocabulary (platform/start/:
#   plain values the host's start makes, which the call-up plans with) only text/; the call-up core
#   (callup/) only text/ and that vocabulary, its host services (callup/host/) platform/ too; settings/ text/ and platform/; the window's
#   pure rules (window/rules/) only text/; nothing below the Qt window includes Qt; the program's
#   front (app/) reaches no Qt and no Qt window, which only its window part (app/window/) loads.
# Usage: check-includes.sh [TREE]   (default: the tree this script is in)
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}

# platform/ is in rooms that stack (common/, places/, names/, programs/): each reaches the rooms
# before it; a file of platform/ in no room counts with common/.
# Each room and the rooms its files may include from (its own always). The longest matching
# prefix names a file's room, so callup/host/ is not callup/.
declare -A may=(
  [text]="text"
  [platform]="text platform/start platform platform/common"
  [platform/common]="text platform/start platform platform/common"
  [platform/places]="text platform/start platform platform/common platform/places"
  [platform/names]="text platform/start platform platform/common platform/places platform/names"
  [platform/programs]="text platform/start platform platform/common platform/places platform/names platform/programs"
  [platform/start]="text platform/start"
  [callup]="text platform/start callup"
  [callup/host]="text platform platform/common platform/places platform/names platform/programs platform/start callup callup/host"
  [settings]="text platform platform/common platform/places platform/names platform/programs platform/start settings"
  [window/rules]="text window/rules"
  [window/model]="text platform platform/common platform/places platform/names platform/programs platform/start callup settings window/rules window/model"
  [window]="text platform platform/common platform/places platform/names platform/programs platform/start callup callup/host settings window/rules window/model window"
  [app]="text platform platform/common platform/places platform/names platform/programs platform/start callup callup/host settings window/rules window/model app"
  [app/window]="text platform platform/common platform/places platform/names platform/programs platform/start callup callup/host settings window/rules window/model window app app/window"
  [tools/scan]="text platform platform/common platform/places platform/names platform/programs platform/start callup callup/host settings tools/scan"
  [tools/render]="text platform platform/common platform/places platform/names platform/programs platform/start callup settings window/rules window/model window tools/render"
)
# The rooms that see no Qt.
no_qt=" text platform platform/common platform/places platform/names platform/programs platform/start callup callup/host settings window/rules window/model app tools/scan "

room_of() {
  local path=$1 best=""
  for room in "${!may[@]}"; do
    if [[ $path == "$room/"* && ${#room} -gt ${#best} ]]; then best=$room; fi
  done
  printf '%s' "$best"
}

bad=0
while IFS= read -r -d '' file; do
  rel=${file#"$root"/}
  from=$(room_of "$rel")
  [ -n "$from" ] || continue
  while IFS= read -r hit; do
    line=${hit%%:*}
    text=${hit#*:}
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      target=$(room_of "${BASH_REMATCH[1]}")
      if [ -n "$target" ] && [[ " ${may[$from]} " != *" $target "* ]]; then
        echo "$rel:$line: includes \"${BASH_REMATCH[1]}\": $from/ may not reach $target/" >&2
        bad=1
      fi
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*|q[a-z]+\.h)\> ]] &&
      [[ $no_qt == *" $from "* ]]; then
      echo "$rel:$line: includes <${BASH_REMATCH[1]}>: $from/ sees no Qt" >&2
      bad=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$root" \( -path "$root/build*" -o -path "$root/.git" -o -path "$root/tests" \) -prune -o \
  -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if [ "$bad" -ne 0 ]; then
  echo "check-includes: includes across the layers (see above)" >&2
  exit 1
fi
echo "check-includes: every include keeps to its layer"
