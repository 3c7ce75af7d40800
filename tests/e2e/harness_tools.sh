#!/usr/bin/env bash
# The inspection tools report exactly what Windows holds: registry values of
# every common type, subkeys, missing keys and values, and files with size,
# attributes and UTC time stamps. Other e2e tests rely on these outputs.
. "$BRISOLT_LIB"

# --- regcheck ---------------------------------------------------------------------
key='HKCU\Software\BrisoltHarness'
wine reg add "$key" /v Text /t REG_SZ /d 'C:\dir one' /f >/dev/null
wine reg add "$key" /v Num /t REG_DWORD /d 42 /f >/dev/null
wine reg add "$key" /v Multi /t REG_MULTI_SZ /d 'x\0y' /f >/dev/null
wine reg add "$key" /v Bin /t REG_BINARY /d 0102ff /f >/dev/null
wine reg add "$key" /ve /d 'default' /f >/dev/null
wine reg add "$key\\sub2" /f >/dev/null
wine reg add "$key\\sub1" /f >/dev/null

# value name | expected "type<TAB>data"
values=(
  Text  $'REG_SZ\tC:\\\\dir one'
  Num   $'REG_DWORD\t0x0000002A'
  Multi $'REG_MULTI_SZ\tx\\0y'
  Bin   $'REG_BINARY\t01 02 ff'
  @     $'REG_SZ\tdefault'
)
for ((i = 0; i < ${#values[@]}; i += 2)); do
  assert_eq "${values[i + 1]}" "$(regcheck get "$key" "${values[i]}")" "regcheck get ${values[i]}"
done
assert_eq 'C:\dir one' "$(regcheck raw "$key" Text)" "regcheck raw keeps backslashes"
assert_eq $'sub1\nsub2' "$(regcheck keys "$key")" "regcheck keys, sorted"
assert_eq 5 "$(regcheck values "$key" | wc -l)" "regcheck values lists every value"

rc=0; regcheck get "$key" Nope 2>/dev/null || rc=$?
assert_eq 1 "$rc" "missing value: exit code 1"
rc=0; regcheck exists "$key\\nope" 2>/dev/null || rc=$?
assert_eq 1 "$rc" "missing key: exit code 1"
assert_success "existing key: exit code 0" regcheck exists "$key"

if [ "$BRISOLT_PREFIX_KIND" = win64 ]; then
  wine reg add 'HKLM\Software\BrisoltView' /v Where /d sixty-four /reg:64 /f >/dev/null
  assert_eq $'REG_SZ\tsixty-four' "$(regcheck --view 64 get 'HKLM\Software\BrisoltView' Where)" \
    "64-bit view shows the 64-bit key"
  rc=0; regcheck --view 32 exists 'HKLM\Software\BrisoltView' 2>/dev/null || rc=$?
  assert_eq 1 "$rc" "32-bit view does not"
fi

# --- filelist ------------------------------------------------------------------------
root=$(unix_path 'C:\harness')
mkdir -p "$root/sub"
printf abc >"$root/sub/a b.txt"
: >"$root/sub/ro.txt"
touch -d '2020-01-02 03:04:05 UTC' "$root/sub/a b.txt" "$root/sub/ro.txt"
wine cmd /c attrib +r 'C:\harness\sub\ro.txt' >/dev/null

listing=$(filelist 'C:\harness')
assert_eq $'sub\\\nsub\\a b.txt\t3\t0x00000020\t2020-01-02 03:04:05\nsub\\ro.txt\t0\t0x00000021\t2020-01-02 03:04:05' \
  "$(cut -f1-4 <<<"$listing" | sed '1s/\t.*//')" "filelist: paths, sizes, attributes, UTC times"
assert_eq "sub\\" "$(filelist --no-recurse 'C:\harness' | cut -f1)" "filelist --no-recurse"
rc=0; filelist 'C:\nope' 2>/dev/null || rc=$?
assert_eq 1 "$rc" "filelist: missing path exits 1"
e2e_finish
