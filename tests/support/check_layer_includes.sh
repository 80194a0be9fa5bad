#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own. The layers, lowest first:
# core < platform < localization < selfupdate < app; a folder may include its own layer and any
# below it. Usage: check_layer_includes.sh SOURCE_DIR
set -euo pipefail
cd "${1:?source folder}"
layers=(core platform localization selfupdate app)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  above=("${layers[@]:i+1}")
  [ ${#above[@]} -gt 0 ] || continue
  pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($(IFS='|'; echo "${above[*]}"))/"
  if hits=$(grep -rnE --include='*.cpp' --include='*.h' "$pattern" "${layers[i]}"); then
    echo "Includes that climb above ${layers[i]}/:" >&2
    echo "$hits" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "No include climbs a layer."
exit $status
