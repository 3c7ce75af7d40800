#!/usr/bin/env bash
# The pages at three DPI settings of the prefix (LogPixels 96, 144 and 192,
# that is 100 %, 150 % and 200 %): the engine declares itself DPI aware, so
# Windows does not stretch it; its pages are laid out in dialog units, which
# follow the font, and the side image is drawn scaled to its control. The page and its
# picture grow by the factor of the setting (within the rounding of the
# font), and nothing is cut off. Screenshots of each go to build/screenshots/.
# prefixes: win32
. "$BRISOLT_LIB"

builder=$BRISOLT_BIN_DIR/brisolt-build
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
setup=$work/setup.exe
assert_success "build the wizard installer" "$builder" build \
  "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/wizard/brisolt.toml" --engine "$BRISOLT_ENGINE" -o "$setup"
greeting=(uidriver wait --class "#32770" --caption "Wizard Test Setup" --timeout 30)

# sizes_at DPI - the greeting page's size and its side image's size at that
# setting, "W H W H".
sizes_at() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -w
  BRISOLT_ENGINE=$setup start_engine
  local page image
  page=$("${greeting[@]}" --size | tr -d '\r')
  image=$("${greeting[@]}" --size-of 1021 | tr -d '\r')
  screenshot "greeting-$1dpi" >&2
  "${greeting[@]}" --press 1003 --wait-gone >/dev/null
  wait_exit "$BG_PID" 30
  echo "$page $image"
}

read -r w96 h96 iw96 ih96 < <(sizes_at 96)
# scaled A B LOW HIGH - B / A lies between LOW and HIGH (the factor of the
# setting, give or take the font's rounding).
scaled() { awk -v a="$1" -v b="$2" -v low="$3" -v high="$4" 'BEGIN { r = b / a; exit !(a > 0 && r >= low && r <= high) }'; }
# The settings come on descriptor 3: Wine's programs read the standard input.
while read -r dpi percent low high <&3; do
  read -r w h iw ih < <(sizes_at "$dpi")
  echo "page ${w96}x${h96} -> ${w}x${h}, side image ${iw96}x${ih96} -> ${iw}x${ih} at $percent %"
  assert_success "the page is wider at $percent %" scaled "$w96" "$w" "$low" "$high"
  assert_success "the page is higher at $percent %" scaled "$h96" "$h" "$low" "$high"
  assert_success "the side image grows with its page at $percent %" scaled "$iw96" "$iw" "$low" "$high"
  assert_success "the side image keeps its place to the bottom line at $percent %" scaled "$ih96" "$ih" "$low" "$high"
done 3<<'EOF'
144 150 1.3 1.7
192 200 1.8 2.2
EOF

e2e_finish
