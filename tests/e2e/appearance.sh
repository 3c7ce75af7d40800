#!/usr/bin/env bash
# The publisher's look: an installer built with its own icon, side image and
# banner in each of the three page styles. The builder refuses a picture of
# the wrong size or a broken PNG at its line; the built file's version
# resource names the product; the side-image and banner styles take their
# pictures from PNG files (an interlaced palette side image, a banner with
# transparency); each style shows its templates (plain: no picture; side
# image: the side image; banner: the banner with its two texts), which the
# screenshots under build/screenshots/ show; a PNG window background keeps
# its transparent colour. The buttons carry their small
# images (button_images) on the pages.
. "$BRISOLT_LIB"

builder=$BRISOLT_BIN_DIR/brisolt-build
[ -x "$builder" ] || e2e_skip "brisolt-build is not built"
[ -f "$BRISOLT_ENGINE" ] || e2e_skip "the engine is not built"

work=$(mktemp -d)
trap 'kill "${PRIVATE_XVFB_PID:-}" 2>/dev/null; rm -rf "$work"' EXIT
# The checks read pixels of the whole screen (the window background): on a
# display of its own no other test's window can lie over it.
private_display "$work/screen" || e2e_skip "no private display"
python3 "$BRISOLT_SOURCE_DIR/tests/e2e/make_pictures.py" "$work"
printf 'Styled.\r\n' >"$work/styled.txt"

# make_setup STYLE [SIDE_IMAGE [BANNER_IMAGE [APPEARANCE_LINES]]] - builds
# $work/STYLE.exe; SETUP names it. (The documentation's screenshots are cut
# from the three styles' runs: scripts/screenshots.sh.)
make_setup() {
  cat >"$work/$1.toml" <<TOML
[product]
name = "Styled Tool"
version = "3.1.4"
publisher = "Brisolt Styles"
default_dir = 'C:\Styled Tool'

[appearance]
icon = "product.ico"
side_image = "${2:-side.bmp}"
banner_image = "${3:-banner.bmp}"
banner_text = "Styled Tool 3.1"
page_style = "$1"
${4:-}

[options]
button_images = true

[[file]]
source = "styled.txt"
TOML
  SETUP=$work/$1.exe
  "$builder" build "$work/$1.toml" --engine "$BRISOLT_ENGINE" -o "$SETUP" 2>"$work/build-errors.txt"
}

# screen_pixel PNG X Y - "R G B" of a pixel of a screenshot (8-bit RGB rows
# without filters, as the screenshot helper writes them).
screen_pixel() {
  python3 - "$@" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
width = struct.unpack(">I", data[16:20])[0]
pos, idat = 8, b""
while pos < len(data):
    (n,) = struct.unpack(">I", data[pos:pos + 4])
    if data[pos + 4:pos + 8] == b"IDAT":
        idat += data[pos + 8:pos + 8 + n]
    pos += 12 + n
raw = zlib.decompress(idat)
x, y = int(sys.argv[2]), int(sys.argv[3])
at = y * (1 + 3 * width) + 1 + 3 * x
print(*raw[at:at + 3])
PY
}

# --- refusals of the builder ------------------------------------------------------------
make_setup side_image small.bmp
assert_eq 1 "$?" "a side image of the wrong size is refused"
assert_contains "$(cat "$work/build-errors.txt")" \
  "side_image.toml:9: error: 'side_image' must be 212 x 424 pixels, not 100 x 100 (save it as a 24-bit BMP or a PNG of 212 x 424 pixels)" \
  "the refusal names the line, the sizes and the fix"
make_setup side_image side.png cut.png
assert_eq 1 "$?" "a PNG banner cut short is refused"
assert_contains "$(cat "$work/build-errors.txt")" \
  "side_image.toml:10: error: 'banner_image' is a PNG file the builder cannot read: the file is cut short inside a chunk (save it as a 24-bit BMP or a PNG of 600 x 64 pixels)" \
  "the refusal names the line and what is wrong with the file"

# --- the three styles ------------------------------------------------------------------------
for style in plain side_image banner; do
  case $style in
    plain) assert_success "build the $style installer" make_setup $style ;;
    side_image) assert_success "build the $style installer with a PNG side image" make_setup $style side.png ;;
    banner) assert_success "build the $style installer with a PNG banner" make_setup $style side.bmp banner.png ;;
  esac
  if [ "$style" = side_image ]; then
    version=$(filelist --version "$(win_path "$SETUP")" | tr -d '\r' | cut -f5)
    assert_eq "3.1.4.0" "$version" "the built installer's file version is the product's"
  fi
  BRISOLT_ENGINE=$SETUP start_engine
  if [ "$style" = banner ]; then
    # The banner's caption is the header; its texts are BannerText and the sub-title.
    greeting=(uidriver wait --class "#32770" --caption "Styled Tool Setup" --timeout 30)
    assert_eq "Styled Tool 3.1" "$("${greeting[@]}" --text-of 1034)" "the banner shows BannerText"
    assert_eq "Styled Tool Setup" "$("${greeting[@]}" --text-of 1035)" "and the sub-title"
  else
    greeting=(uidriver wait --class "#32770" --caption "Styled Tool Setup" --timeout 30)
  fi
  "${greeting[@]}" --text-of 1009 >/dev/null
  assert_eq " &Next >" "$("${greeting[@]}" --text-of 1001)" "Next has its image and a leading space ($style)"
  screenshot "$style-greeting"
  "${greeting[@]}" --press 1001 --wait-gone >/dev/null
  if [ "$style" = banner ]; then
    destination=(uidriver wait --class "#32770" --caption "Styled Tool Setup" --timeout 30)
    assert_eq "Choose the destination folder" "$("${destination[@]}" --text-of 1035)" \
      "the banner page's sub-title is message 24"
  else
    destination=(uidriver wait --class "#32770" --caption "Choose the destination folder" --timeout 30)
  fi
  controls=$("${destination[@]}" --dump | cut -f2 | tr '\n' ' ')
  case $style in
    plain) assert_success "the plain page has neither picture" test "${controls/1021/}" = "$controls" -a "${controls/1032/}" = "$controls" ;;
    side_image) assert_contains "$controls" " 1021 " "the side-image page has its picture" ;;
    banner) assert_contains "$controls" " 1032 " "the banner page has its banner" ;;
  esac
  screenshot "$style-destination"
  "${destination[@]}" --press 1003 --wait-gone >/dev/null
  # Wine's message boxes use the system's own buttons, which take no image
  # list; the box keeps its plain captions there.
  [ "$style" = side_image ] && screenshot "$style-cancel-box"
  box_answer "Styled Tool Setup" 1
  wait_exit "$BG_PID" 30
  assert_eq 1 "$EXIT_CODE" "Cancel in the $style style exits with 1"
done

# --- window values out of range are drawn safely ------------------------------------------------
# A title position and shadow beyond their range, a copyright position of 9,
# an unknown stretch mode, and a background bitmap cut short after its
# header: the window is drawn (the bitmap left out) and the page comes.
head -c 2000 "$work/side.bmp" >"$work/cut.bmp"
cat >"$work/odd.toml" <<'TOML'
[product]
name = "Styled Tool"

[appearance]
title = "Odd Values"
title_position = 200
title_shadow = 255
copyright_text = "(c) odd"
copyright_position = 9
bitmap = "cut.bmp"
bitmap_size = 100
stretch_mode = 9
top_color = "#FF0000"
bottom_color = "#FF0000"

[[file]]
source = "styled.txt"
TOML
assert_success "build the installer with odd window values" "$builder" build "$work/odd.toml" \
  --engine "$BRISOLT_ENGINE" -o "$work/odd.exe"
BRISOLT_ENGINE=$work/odd.exe start_engine
assert_success "the window is drawn" uidriver wait --class "SEA Window Class" --timeout 30
assert_success "the greeting page comes" uidriver wait --class "#32770" --caption "Styled Tool Setup" --timeout 30 --text-of 1009
screenshot odd-values
uidriver wait --class "#32770" --caption "Styled Tool Setup" --timeout 10 --press 1003 --wait-gone >/dev/null
wait_exit "$BG_PID" 30
assert_eq 1 "$EXIT_CODE" "the odd installer ends normally after Cancel"

# --- a PNG window background --------------------------------------------------------------------
# A palette PNG whose second entry is transparent, tiled over the window:
# the builder makes it a palette bitmap with that entry as the transparent
# index, so the gradient shows through every other square.
assert_success "build the installer with a PNG background" \
  make_setup banner side.bmp banner.bmp $'bitmap = "background.png"\nbitmap_size = 100\nstretch_mode = 3'
BRISOLT_ENGINE=$SETUP start_engine
uidriver wait --class "#32770" --caption "Styled Tool Setup" --timeout 30 --text-of 1009 >/dev/null
# The tests share one display: the window may be painted a moment after the
# page is there, and another test's full-screen window may lie over it for a
# while, so the screen is read again until the square shows (at most 20 s).
shot=${BRISOLT_BUILD_DIR:-.}/screenshots/${BRISOLT_TEST_NAME:-e2e}-background.png
for _ in $(seq 1 40); do
  screenshot background >/dev/null
  [[ "$(screen_pixel "$shot" 8 8)" == "240 140 20" ]] && break
  sleep 0.5
done
echo "screenshot: $shot"
assert_eq "240 140 20" "$(screen_pixel "$shot" 8 8)" "the background's opaque square is drawn"
read -r red green blue < <(screen_pixel "$shot" 24 8)
assert_success "its transparent square shows the gradient ($red $green $blue)" test "$red" -lt 20 -a "$blue" -gt 100
uidriver wait --class "#32770" --caption "Styled Tool Setup" --timeout 10 --press 1003 --wait-gone >/dev/null
wait_exit "$BG_PID" 30
assert_eq 1 "$EXIT_CODE" "the installer with a PNG background ends normally after Cancel"

e2e_finish
