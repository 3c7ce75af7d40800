#!/usr/bin/env bash
# The pages at two DPI settings of the prefix (LogPixels 96 and 144, that is
# 100 % and 150 %): the engine declares itself DPI aware, so Windows does not
# stretch it; its pages are laid out in dialog units, which follow the font,
# and the side image is drawn scaled to its control. The page and its
# picture grow by the factor of the setting (within the rounding of the
# font), and nothing is cut off. Screenshots of both go to build/screenshots/.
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
read -r w144 h144 iw144 ih144 < <(sizes_at 144)
echo "page ${w96}x${h96} -> ${w144}x${h144}, side image ${iw96}x${ih96} -> ${iw144}x${ih144}"
# scaled A B - B / A lies between 1.3 and 1.7 (1.5 with the font's rounding).
scaled() { awk -v a="$1" -v b="$2" 'BEGIN { r = b / a; exit !(a > 0 && r >= 1.3 && r <= 1.7) }'; }
assert_success "the page is wider at 150 %" scaled "$w96" "$w144"
assert_success "the page is higher at 150 %" scaled "$h96" "$h144"
assert_success "the side image grows with its page" scaled "$iw96" "$iw144"
assert_success "the side image keeps its place to the bottom line" scaled "$ih96" "$ih144"

e2e_finish
