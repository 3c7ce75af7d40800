#!/usr/bin/env bash
# Small files written by several threads leave exactly what the sequential
# walk leaves. The same product is installed twice into the same starting
# state, once with the walk writing every file itself (BRISOLT_WRITERS=0)
# and once with four writer threads: Install.LOG (but its date and the
# random name of the next start's temporary file) and Uninstall.DAT are
# byte for byte the same, and so are the failure summary (a read-only file
# that refuses the write) and the replacement at the next start (a file in
# use). Every file has its content and time stamp, no partial file or
# staging folder is left, and the uninstallation removes what was
# installed.
. "$BRISOLT_LIB"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/install.bash"
. "$BRISOLT_SOURCE_DIR/tests/e2e/lib/uninstall.bash"
require_installer
require_uninstaller

work=$(mktemp -d)
locker_pid=""
cleanup() {
  [ -n "$locker_pid" ] && kill "$locker_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp "$BRISOLT_SOURCE_DIR/tests/e2e/fixtures/concurrent_writes/brisolt.toml" "$work/"
target=$(drive_c)/ConcTest

# small FILE SIZE DAY - a file of SIZE bytes of its own content, stamped at
# noon of day DAY of 2023.
small() {
  mkdir -p "$(dirname "$1")"
  { printf '%s\n' "$1"; head -c "$2" /dev/zero | tr '\0' 'x'; } | head -c "$2" >"$1"
  touch -d "2023-01-01 12:00:00 UTC + $3 days" "$1"
}
n=0
for folder in dirA rest/dirB rest/dirC rest/dirD; do
  for i in $(seq -w 0 79); do
    n=$((n + 1))
    small "$work/$folder/f$i.txt" $(( (n * 997) % 8000 + 1 )) $(( n % 300 ))
  done
done
for i in $(seq -w 0 39); do small "$work/more/g$i.txt" $(( 10#$i * 211 + 5 )) 7; done
small "$work/dirA/f40-busy.dll" 3000 20
small "$work/old/twice.txt" 100 10
small "$work/new/twice.txt" 200 30
build_setup "$work/brisolt.toml" "$work/setup.exe"
make_shared_dlls_key

# The state both installations start from: an older busy.dll held open
# without sharing, and a folder where dirC\f20.txt goes (Wine replaces a
# read-only file; nothing replaces a folder).
locker_input=""
prepare() {
  rm -rf "$target"
  mkdir -p "$target/dirA" "$target/dirC"
  printf 'old busy\n' >"$target/dirA/f40-busy.dll"
  touch -d '2001-01-01 00:00:00 UTC' "$target/dirA/f40-busy.dll"
  mkdir -p "$target/dirC/f20.txt"
  printf 'in the way\n' >"$target/dirC/f20.txt/inside.txt"
  touch -d '2001-01-01 00:00:00 UTC' "$target/dirC/f20.txt/inside.txt"
  wine "$BRISOLT_WIN_BIN_DIR/pendingops.exe" clear >/dev/null 2>&1
  locker_input=$work/hold-$1
  mkfifo "$locker_input"
  wine "$BRISOLT_WIN_BIN_DIR/filelocker.exe" 'C:\ConcTest\dirA\f40-busy.dll' 200 <"$locker_input" \
    >"$work/locker-$1.out" 2>&1 &
  locker_pid=$!
  exec 3>"$locker_input"
  for _ in $(seq 100); do grep -q locked "$work/locker-$1.out" && break; sleep 0.1; done
  assert_contains "$(cat "$work/locker-$1.out")" "locked" "busy.dll is held open ($1)"
}
release() {
  exec 3>&-
  wait "$locker_pid" 2>/dev/null
  locker_pid=""
}

# install WRITERS - one installation; its log (date and temporary names
# masked), Uninstall.DAT and file list go to $work/WRITERS.*
install() {
  prepare "$1"
  BRISOLT_WRITERS=$1 run_setup_auto "$work/setup.exe"
  assert_eq 1 "$EXIT_CODE" "the installation ends (writers: $1)"
  release
  tr -d '\r' <"$target/Uninstall/Install.LOG" |
    sed -E 's/^Install date: .*/Install date: -/; s/LKT[0-9A-Fa-f]+\.tmp/LKT-.tmp/g' >"$work/$1.log"
  cp "$target/Uninstall/Uninstall.DAT" "$work/$1.dat"
  # Files with size, attributes and stamp; folders without their stamp.
  filelist 'C:\ConcTest' | tr -d '\r' | grep -v -i -E '^uninstall\\|^dirA\\LKT' |
    awk -F'\t' -v OFS='\t' '$2 == "-" { $4 = "" } { print }' >"$work/$1.files"
  find "$target" -iname '*brisolt*' >"$work/$1.leftovers"
  ls "$target/dirA" | grep -i '^LKT' >"$work/$1.temporaries"
}

install 0
log=$(cat "$work/0.log")
# The sequential walk itself shows the cases the comparison covers.
assert_log_has "$log" "\"C:\\ConcTest\\dirA\\f40-busy.dll\" was successfully registered for replacement." \
  "the file in use is handed to the next start"
assert_contains "$(failure_lines "$log")" 'C:\ConcTest\dirC\f20.txt' "the file a folder is in the way of is in the failure summary"
assert_eq 2 "$(grep -c 'C:\\ConcTest\\dirB\\twice.txt$' <<<"$log")" "both writes of twice.txt are logged"

# The uninstallation of the first one leaves only what was there before.
# uninstall - the uninstallation, once the folder in the way is gone (the
# uninstaller would refuse to delete it as the recorded file).
uninstall() {
  rm -rf "$target/dirC/f20.txt"
  uninstall_product ConcTest "$target"
}
# remaining - what an uninstallation left in the installation folder.
remaining() { (cd "$target" 2>/dev/null && find . | grep -v -i '/LKT[0-9a-f]*\.tmp$' | sort); }
uninstall
assert_eq 0 "$EXIT_CODE" "the uninstallation of the sequential installation succeeds"
remaining >"$work/0.remaining"

install 4
assert_success "Install.LOG is the sequential walk's" cmp "$work/0.log" "$work/4.log"
cmp -s "$work/0.log" "$work/4.log" || diff "$work/0.log" "$work/4.log" | head -20 >&2
assert_success "Uninstall.DAT is the sequential walk's" cmp "$work/0.dat" "$work/4.dat"
assert_success "the installed files, their sizes, attributes and stamps are the sequential walk's" \
  cmp "$work/0.files" "$work/4.files"
cmp -s "$work/0.files" "$work/4.files" || diff "$work/0.files" "$work/4.files" | head -20 >&2
assert_eq "" "$(cat "$work/0.leftovers" "$work/4.leftovers")" "no partial file or staging folder is left"
assert_eq 1 "$(wc -l <"$work/4.temporaries")" "one temporary file waits for the next start"

# Every installed file holds its source and its time stamp.
bad=""
for source in "$work"/dirA/* "$work"/rest/*/* "$work"/more/*; do
  case $source in
    */dirA/*) installed=$target/dirA/${source##*/} ;;
    */more/*) installed=$target/dirB/${source##*/} ;;
    *) installed=$target/${source#"$work"/rest/} ;;
  esac
  case $installed in */f40-busy.dll | */dirC/f20.txt) continue ;; esac
  cmp -s "$source" "$installed" && [ "$(stat -c %Y "$source")" = "$(stat -c %Y "$installed")" ] ||
    bad+="${installed#"$target"/}"$'\n'
done
cmp -s "$work/new/twice.txt" "$target/dirB/twice.txt" || bad+="twice.txt"$'\n'
assert_eq "" "$(head -3 <<<"${bad%$'\n'}")" "every file is intact with its stamp"
assert_eq "$(stat -c %Y "$work/new/twice.txt")" "$(stat -c %Y "$target/dirB/twice.txt")" "twice.txt has the later entry's stamp"

uninstall
assert_eq 0 "$EXIT_CODE" "the uninstallation succeeds"
remaining >"$work/4.remaining"
assert_success "the uninstallation leaves what it left after the sequential walk" \
  cmp "$work/0.remaining" "$work/4.remaining"
assert_eq "" "$(grep -E '/(f[0-9]+|g[0-9]+|twice)\.txt$' "$work/4.remaining")" "no installed file stays"
wine "$BRISOLT_WIN_BIN_DIR/pendingops.exe" clear >/dev/null 2>&1
rm -rf "$target"
e2e_finish
