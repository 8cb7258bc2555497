#!/usr/bin/env bash
# Every script and program the READMEs name answers --help with its usage on stdout and status 0,
# writes nothing to stderr and leaves nothing behind (it is run in an empty folder).
#   help_check.sh SOURCE_DIR PROGRAM...
set -uo pipefail
top=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0 count=0
for program in "$top/run" "$top/test" "$top"/scripts/*.sh "$top"/scripts/test.d/*.sh \
  "$top/tools/tour/shoot.sh" "$top/tools/art/generate.sh" "$top/bench/play/load.sh" \
  "$top/bench/play/startup.py" "$top/bench/play/check_db.py" "$@"; do
  [ -e "$program" ] || { echo "FAIL: $program is not there" >&2; failed=1; continue; }
  count=$((count + 1))
  case $program in
    *.py) cmd=(python3 "$program") ;;
    *.sh | */run | */test) cmd=(bash "$program") ;;
    *) cmd=("$program") ;;
  esac
  out=$(cd "$dir" && timeout 20 "${cmd[@]}" --help 2>"$dir/../help-err.$$" </dev/null)
  status=$?
  err=$(cat "$dir/../help-err.$$"; rm -f "$dir/../help-err.$$")
  left=$(ls -A "$dir")
  if [ $status != 0 ] || [ -z "$out" ] || [ -n "$err" ] || [ -n "$left" ]; then
    echo "FAIL: ${program#"$top/"} --help: status $status, stderr: ${err:0:300}, left: $left" >&2
    rm -rf "${dir:?}"/* "$dir"/.[!.]* 2>/dev/null
    failed=1
  fi
done
[ $failed = 0 ] && echo "ok: $count scripts and programs answer --help"
exit $failed
