# Helpers of the exit-code end-to-end tests (deployment_exit_codes,
# restart_exit_codes). Source it after install.bash; it makes the scratch
# folder $work (removed on exit) with the product file, and $dir is the
# product's installation folder.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "tool" >"$work/tool.txt"
dir=$(unix_path 'C:\ExitCodes')

# make_setup NAME PRODUCT_LINES OPTION_LINES [EXTRA_TOML] - builds $work/NAME.exe.
make_setup() {
  {
    printf '[product]\nname = "Exit Tool"\ndefault_dir = "C:\\\\ExitCodes"\n%s\n' "$2"
    printf '[options]\nalways_log = true\n%s\n' "$3"
    printf '[[file]]\nsource = "tool.txt"\n%s\n' "${4:-}"
  } >"$work/$1.toml"
  build_setup "$work/$1.toml" "$work/$1.exe"
}

# start_code SETUP 'ARGS' [limited] - starts "SETUP ARGS" through runexit in
# the background (BG_PID). With "limited" the installer runs without
# administrator rights. runexit prints the whole exit code, which Wine cuts
# to its low 8 bits for Unix.
start_code() {
  BRISOLT_RAW_CMDLINE="\"$(win_path "$1")\" $2" BRISOLT_RUN_LIMITED=$([ "${3:-}" = limited ] && echo 1 || echo 0) \
    wine "$BRISOLT_WIN_BIN_DIR/runexit.exe" >"$work/code.txt" 2>"$work/runexit.err" </dev/null &
  BG_PID=$!
}

# answer_code - answers the boxes of the run start_code began until it ends,
# with BOX_PRESS (default No), else OK; BOXES holds their captions and
# texts. RUN_CODE is the whole exit code.
answer_code() {
  local i=0 out press=${BOX_PRESS:-7}
  BOXES=""
  while kill -0 "$BG_PID" 2>/dev/null && [ $i -lt 120 ]; do
    if out=$(uidriver wait --class "#32770" --timeout 1 --caption-text --text-of 65535 2>/dev/null); then
      BOXES+="${out//$'\n'/ | }"$'\n'
      uidriver wait --class "#32770" --timeout 2 --press "$press" --wait-gone >/dev/null 2>&1 ||
        uidriver wait --class "#32770" --timeout 2 --press 1 --wait-gone >/dev/null 2>&1 || true
    fi
    i=$((i + 1))
  done
  wait_exit "$BG_PID" 20
  RUN_CODE=$(tr -d '\r\n' <"$work/code.txt")
  [ -n "$RUN_CODE" ] || RUN_CODE="none ($(cat "$work/runexit.err"))"
}

# run_code SETUP 'ARGS' [limited] - both: a run without pages to walk.
run_code() {
  start_code "$@"
  answer_code
}

# walk_wizard - Next on the greeting, Install on the destination page of
# the run start_code began.
walk_wizard() {
  uidriver wait --class "#32770" --caption "Exit Tool Setup" --timeout 30 --press 1001 --wait-gone >/dev/null
  uidriver wait --class "#32770" --caption "Choose the destination folder" --timeout 30 --press 1001 --wait-gone >/dev/null
}
