#!/usr/bin/env bash
# The Windows installer under Wine, as a Windows user meets it, all in one new prefix: a truncated download
# fails and changes nothing; an older release, then this one, installed silently, leave one entry in Installed
# apps and this one's files; the files, the registry, the entry and the Start menu's shortcuts are where they
# belong; the screensaver from System32 finds its stars through the registry; the demo from its shortcut's
# target in its working folder shows them; the older release refuses to go back over this one; the same one
# again changes nothing; the uninstall leaves nothing of the program but the user's settings. Then the
# programs' icon, and signing with a throw-away certificate.
# Usage: tests/packages/msi.sh MSI ZIP FILES OUT [CASE...]   (FILES: the folder tools/package.sh made the
# installer from; OUT: screenshots and logs; cases: truncated upgrade install saver demo reinstall uninstall
# icon sign, every one by default, in that order, on which the installing ones depend)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
msi=$(realpath "$1") zip=$(realpath "$2") files=$(realpath "$3") out=$4
shift 4
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(truncated upgrade install saver demo reinstall uninstall icon sign)
mkdir -p "$out"
out=$(realpath "$out")
rm -rf "${out:?}"/*

# The installer's tools and Wine; the desktop helpers' virtual display comes with the test tools
# (tests/wine/tools.sh installs what it builds with).
"$root/tools/install-deps.sh" package
source "$root/tests/wine/tools.sh"
wine_test_tools "$root"
tools=$root/build-wine-tests

temp=$(mktemp -d "${TMPDIR:-/tmp}/galaxies-msi.XXXXXX")
trap 'WINEPREFIX=$temp/prefix wineserver -k 2>/dev/null || true; rm -rf "$temp"' EXIT
source "$root/tests/wine/prefix.sh"
wine_prefix "$temp/prefix"
drive=$WINEPREFIX/drive_c
folder="$drive/Program Files/Galaxies"
version=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductVersion" { print $2 }')
product=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }')
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

failures=0
fail() {
  echo "FAIL: $case: $*" >&2
  failures=$((failures + 1))
  return 1
}
# msiexec ARGS...: Wine's msiexec, silent, its log in OUT; prints its exit code as Windows reports it, from
# waitexit.exe: wine's own status will not do, as Wine 8.0's wineserver SIGKILLs a Unix side still exiting
# soon after the Windows exit, which a loaded machine sees as 137.
msiexec_status() {
  local code=$temp/msiexec-code status
  rm -f "$code"
  wine "$tools/waitexit.exe" "$code" msiexec "$@" /qn /l*v "$(winepath -w "$out/msiexec-$case-$RANDOM.log")" \
    >/dev/null 2>&1 || status=$?
  wineserver -w
  if [ -s "$code" ]; then
    tr -d '\r\n' <"$code"
    echo
  else
    echo "unknown (waitexit.exe ended with ${status:-0})"
  fi
}
# reg_value KEY NAME: a registry value's data, as reg query prints it.
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }'
}
# The Installed apps entries named Galaxies, one "CODE VERSION" a line.
entries() {
  local key
  wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' | grep -i '^HKEY' | while read -r key; do
    [ "$(reg_value "$key" DisplayName)" = Galaxies ] && echo "${key##*\\} $(reg_value "$key" DisplayVersion)"
  done
  return 0
}
# snapshot NAME: the prefix's file list and a registry export, in OUT as NAME-files.txt and NAME-registry.txt.
snapshot() {
  wineserver -w
  (cd "$WINEPREFIX" && find drive_c -printf '%y %p\n' | LC_ALL=C sort) >"$out/$1-files.txt"
  wine regedit /E "$(winepath -w "$temp/$1.reg")" >/dev/null 2>&1
  wineserver -w
  iconv -f UTF-16LE -t UTF-8 "$temp/$1.reg" | tr -d '\r' | sed 's/^\xef\xbb\xbf//' >"$out/$1-registry.txt"
}
# changes BEFORE AFTER: the lines that differ between two snapshots, files and registry, as diff marks them.
changes() {
  diff "$out/$1-files.txt" "$out/$2-files.txt" | grep '^[<>]' || true
  # The registry's lines by key, so that a value shows under its key.
  local a b
  a=$(awk '/^\[/ { key = $0; next } NF { print key " " $0 }' "$out/$1-registry.txt" | LC_ALL=C sort)
  b=$(awk '/^\[/ { key = $0; next } NF { print key " " $0 }' "$out/$2-registry.txt" | LC_ALL=C sort)
  diff <(echo "$a") <(echo "$b") | grep '^[<>]' || true
}
# What the program leaves in a prefix, named: its folders and files, its keys, its product code, packed or
# not, as Windows Installer keeps it.
# packed_guid GUID: the GUID as Windows Installer's registry keys name products and components.
packed_guid() {
  python3 -c '
import sys
g = sys.argv[1].strip("{}").split("-")
print(g[0][::-1] + g[1][::-1] + g[2][::-1] + "".join(p[1] + p[0] for p in [g[3][i:i + 2] for i in range(0, 4, 2)] + [g[4][i:i + 2] for i in range(0, 12, 2)]))
' "$1"
}
packed=$(packed_guid "$product")
ours_pattern="galaxies|${product//[\{\}]/}|$packed"

# shortcut NAME: the .lnk files of that name in both Start Menus, the machine's and the user's.
shortcuts() {
  find "$drive/ProgramData/Microsoft/Windows/Start Menu" "$drive/users" -name "$1.lnk" 2>/dev/null | sort
}
lnk_field() { lnkinfo "$1" | tr -d '\r' | sed -n "s/^\t$2[\t ]*: //p"; }

# The desktop helpers under Wine, for the saver's and the demo's windows, in an Xvfb of the case's own.
desktop() {
  set +e
  CASE=$case OUT=$out/$case
  source "$root/tests/desktop/wine.sh" "$files" "$tools"
  xvfb_start "$1" "$OUT"
  on_exit 'wineserver -k 2>/dev/null'
  # The cases' helpers end a failed case with exit 1: a case runs in a subshell of its own.
}
# demo_in FOLDER EXE: the demo started in FOLDER as a user's shortcut starts it: the question, No, the
# window with stars, and Escape ends it.
demo_in() {
  : >"$OUT/app.log"
  wine_start "$1" "$2"
  answer "Start FullScreen?" no
  window_of Quorlith window
  poll 20 "stars in the window (last shot $OUT/stars.png)" stars_shown
  shot demo >/dev/null
  key_down Escape
  app_wait_exit 20
  key_up Escape
  [ "$APP_CODE" = 27 ] || fail "the demo ended with $APP_CODE after Escape, not 27"
}

# lower_msi FILE: the older release, 1.2.0, made by wixl from its own installer source (its component GUIDs,
# and its ProductCode as tools/package.sh derived it from its version) and this one's files, its read-me
# marked as the old one's.
old_wxs=$here/galaxies-1.2.0.wxs
lower_msi() {
  local old=$temp/old-files
  rm -rf "$old" && cp -R "$files" "$old"
  echo "The older release's read-me." >"$old/README.txt"
  cp "$old_wxs" "$old/galaxies.wxs"
  (cd "$old" && wixl -a x64 -D Version=1.2.0 -D ProductCode="{73752540-516C-5243-8089-59E01514C01F}" \
    -o "$1" galaxies.wxs 2>"$out/wixl-old.log")
}
# component_keys WXS: the registry keys under which Windows Installer counts the components of that source.
component_keys() {
  local guid
  grep -o 'Guid="[0-9A-F-]*"' "$1" | cut -d'"' -f2 | while read -r guid; do
    echo "Installer\\UserData\\S-1-5-18\\Components\\$(packed_guid "$guid")]"
  done
}

case_truncated() {
  snapshot before-truncated
  head -c $(($(stat -c %s "$msi") / 2)) "$msi" >"$temp/truncated.msi"
  local status
  status=$(msiexec_status /i "$(winepath -w "$temp/truncated.msi")")
  [ "$status" != 0 ] || fail "msiexec installed a truncated installer with status 0"
  [[ $status =~ ^[0-9]+$ ]] || fail "msiexec's status for a truncated installer is $status"
  echo "  a truncated installer: msiexec's status $status"
  snapshot after-truncated
  local ours
  ours=$(changes before-truncated after-truncated | grep -i -E "$ours_pattern" || true)
  [ -z "$ours" ] || fail "a truncated installer left: $ours"
  [ -z "$(entries)" ] || fail "a truncated installer made an Installed apps entry: $(entries)"
}

case_upgrade() {
  lower_msi "$temp/old.msi"
  local status
  status=$(msiexec_status /i "$(winepath -w "$temp/old.msi")")
  [ "$status" = 0 ] || fail "the older release's install ended with $status"
  [ "$(entries | awk '{print $2}')" = 1.2.0 ] || fail "after the older release, the entries are: $(entries)"
  status=$(msiexec_status /i "$(winepath -w "$msi")")
  [ "$status" = 0 ] || fail "msiexec /i /qn over the older release ended with $status, not 0"
  [ "$(entries)" = "$product $version" ] || fail "after the upgrade, the entries are: $(entries | tr '\n' ';')"
  cmp -s "$folder/README.txt" "$files/README.txt" || fail "the upgrade left the older release's read-me"
  # Each file once in the prefix, where it belongs: the older release's removal took none of this one's.
  local name place found
  for name in "galaxies.exe|Program Files/Galaxies" "README.txt|Program Files/Galaxies" \
    "LICENSE.txt|Program Files/Galaxies" "Star.bmp|Program Files/Galaxies/Data" "galaxies.scr|windows/system32"; do
    IFS='|' read -r name place <<<"$name"
    mapfile -t found < <(cd "$drive" && find . -path ./windows/Installer -prune -o -name "$name" -print)
    [ "${found[*]}" = "./$place/$name" ] || fail "after the upgrade, $name is at: ${found[*]:-nowhere}"
  done
  [ -n "$(reg_value 'HKLM\Software\Galaxies' InstallFolder)" ] || fail "after the upgrade, InstallFolder is gone"
  [ "$(reg_value 'HKLM\Software\Galaxies' Shortcuts)" = 0x1 ] || fail "after the upgrade, the Shortcuts value is gone"
  for name in Galaxies "Galaxies screensaver settings"; do
    mapfile -t found < <(shortcuts "$name")
    [ ${#found[@]} = 1 ] || fail "after the upgrade, ${#found[@]} shortcuts named \"$name\": ${found[*]}"
  done
  # Windows Installer's count of each component: this release's, and none of the older one's.
  snapshot after-upgrade
  local key
  while read -r key; do
    [ "$(grep -c -F "$key" "$out/after-upgrade-registry.txt")" = 1 ] || fail "this release's component $key is not registered once"
  done < <(component_keys "$files/galaxies.wxs")
  while read -r key; do
    ! grep -q -F "$key" "$out/after-upgrade-registry.txt" || fail "the older release's component $key is still registered"
  done < <(component_keys "$old_wxs")
  echo "  1.2.0, then $version: one entry; each file, value, shortcut and component once, the saver in System32"
}

case_install() {
  [ -n "$(entries)" ] || {
    local status
    status=$(msiexec_status /i "$(winepath -w "$msi")")
    [ "$status" = 0 ] || fail "msiexec /i /qn ended with $status, not 0"
  }
  local file
  for file in galaxies.exe Data/Star.bmp README.txt; do
    cmp -s "$folder/$file" "$files/$file" || fail "C:\\Program Files\\Galaxies\\$file is not the package's"
  done
  cmp -s "$folder/LICENSE.txt" "$files/LICENSE" || fail "C:\\Program Files\\Galaxies\\LICENSE.txt is not the licence"
  cmp -s "$drive/windows/system32/galaxies.scr" "$files/galaxies.scr" || fail "System32 has no galaxies.scr of the package's"
  [ "$(reg_value 'HKLM\Software\Galaxies' InstallFolder)" = 'C:\Program Files\Galaxies\' ] ||
    fail "InstallFolder is '$(reg_value 'HKLM\Software\Galaxies' InstallFolder)'"
  # The Installed apps entry, and its icon, which Windows Installer keeps with the product.
  local key="$uninstall_key\\$product" name want
  for name in "DisplayName Galaxies" "DisplayVersion $version" "Publisher The Galaxies authors" \
    "UninstallString MsiExec.exe /X$product"; do
    want=${name#* }
    [ "$(reg_value "$key" "${name%% *}")" = "$want" ] ||
      fail "the entry's ${name%% *} is '$(reg_value "$key" "${name%% *}")', not '$want'"
  done
  local icon
  icon=$(reg_value "HKLM\\Software\\Classes\\Installer\\Products\\$packed" ProductIcon)
  cmp -s "$(winepath -u "$icon" 2>/dev/null)" "$files/galaxies.ico" || fail "the entry's icon '$icon' is not galaxies.ico"
  # The shortcuts, read from the .lnk files themselves, from whichever Start Menu Wine put them in.
  local lnk target arguments work
  for lnk in "Galaxies|C:\\Program Files\\Galaxies\\galaxies.exe|" \
    "Galaxies screensaver settings|C:\\windows\\system32\\galaxies.scr|/c"; do
    IFS='|' read -r name target arguments <<<"$lnk"
    mapfile -t found < <(shortcuts "$name")
    [ ${#found[@]} = 1 ] || { fail "${#found[@]} shortcuts named \"$name\": ${found[*]}"; continue; }
    echo "  \"$name\": ${found[0]#"$drive/"}"
    [ "$(lnk_field "${found[0]}" 'Local path')" = "$target" ] ||
      fail "\"$name\" starts '$(lnk_field "${found[0]}" 'Local path')', not '$target'"
    [ "$(lnk_field "${found[0]}" 'Command line arguments')" = "$arguments" ] ||
      fail "\"$name\" has the arguments '$(lnk_field "${found[0]}" 'Command line arguments')', not '$arguments'"
    work=$(lnk_field "${found[0]}" 'Working directory')
    [ "$work" = 'C:\Program Files\Galaxies\' ] || fail "\"$name\" starts in '$work'"
    icon=$(lnk_field "${found[0]}" 'Icon location')
    cmp -s "$(winepath -u "$icon" 2>/dev/null)" "$files/galaxies.ico" || fail "\"$name\" has the icon '$icon'"
  done
}

case_saver() {
  (
    desktop 1024x768x24
    mkdir -p "$OUT/elsewhere"
    [ ! -e "$drive/windows/system32/Data" ] || fail "System32 has a Data folder: the saver would not need the registry"
    # As Windows starts it: by its path in System32, from another folder; no Data\Star.bmp is beside it there.
    wine_start "$OUT/elsewhere" 'C:\windows\system32\galaxies.scr' /s
    expect_popup
    shot saver >/dev/null
    xdotool key a
    app_wait_exit 20
    [ "$APP_CODE" = 0 ] || fail "the saver ended with $APP_CODE after a key, not 0"
    wineserver -w
    # The settings entry in the Start menu, as the shortcut starts it; OK saves the settings, so that the
    # uninstall is seen to keep them.
    local lnk target arguments work
    lnk=$(shortcuts "Galaxies screensaver settings" | head -n1)
    target=$(lnk_field "$lnk" 'Local path') arguments=$(lnk_field "$lnk" 'Command line arguments')
    work=$(winepath -u "$(lnk_field "$lnk" 'Working directory')")
    wine_start "$work" "$target" $arguments
    poll 20 "the settings dialog" host dialog
    shot dialog >/dev/null
    host set 20 30 >/dev/null
    app_wait_exit 20
    [ "$APP_CODE" = 0 ] || fail "the dialog ended with $APP_CODE after OK, not 0"
  ) || fail "the saver from System32 (screenshots in $out/saver)"
}

case_demo() {
  (
    desktop 1024x768x16
    local lnk target work
    lnk=$(shortcuts Galaxies | head -n1)
    target=$(lnk_field "$lnk" 'Local path') work=$(lnk_field "$lnk" 'Working directory')
    demo_in "$(winepath -u "$work")" "$target"
  ) || fail "the demo from its shortcut (screenshots in $out/demo)"
}

case_reinstall() {
  # The older release refuses to go back over this one, and leaves it as it was.
  [ -f "$temp/old.msi" ] || lower_msi "$temp/old.msi"
  local status
  status=$(msiexec_status /i "$(winepath -w "$temp/old.msi")")
  # 1603, "fatal error". The message is the launch condition's, which msiexec shows when it has a UI.
  [ "$status" = 1603 ] || fail "the older release over this one ended with $status, not 1603"
  echo "  the older release over this one: msiexec's status $status"
  grep -a -q "WIX_DOWNGRADE_DETECTED = $product" "$out"/msiexec-reinstall-*.log ||
    fail "msiexec did not find this release as the newer one"
  msiinfo export "$temp/old.msi" LaunchCondition | tr -d '\r' |
    grep -q -x $'NOT WIX_DOWNGRADE_DETECTED\tA newer version of Galaxies is already installed. Uninstall it first to install this one.' ||
    fail "the installer's downgrade message is not its launch condition's"
  [ "$(entries)" = "$product $version" ] || fail "after the refused downgrade, the entries are: $(entries | tr '\n' ';')"
  cmp -s "$folder/README.txt" "$files/README.txt" || fail "the refused downgrade changed the read-me"
  # The same release again: msiexec finds it installed, writes its files and values again, the same ones, and
  # notes where it came from in Windows Installer's own list of sources.
  snapshot before-again
  status=$(msiexec_status /i "$(winepath -w "$msi")")
  [ "$status" = 0 ] || fail "the same release again ended with $status"
  snapshot after-again
  local ours
  ours=$(changes before-again after-again | grep -i -E "$ours_pattern" | grep -v -F '\SourceList' || true)
  [ -z "$ours" ] || fail "the same release again changed: $ours"
  [ "$(entries)" = "$product $version" ] || fail "after the same release again, the entries are: $(entries | tr '\n' ';')"
}

case_uninstall() {
  local status
  status=$(msiexec_status /x "$(winepath -w "$msi")")
  [ "$status" = 0 ] || fail "msiexec /x /qn ended with $status, not 0"
  snapshot after-uninstall
  [ -z "$(entries)" ] || fail "the entry is still there: $(entries)"
  # What differs from the new prefix: the user's settings, if a case saved them, and what Wine itself changed.
  local diffs ours
  diffs=$(changes before-truncated after-uninstall)
  ours=$(grep -i -E "$ours_pattern" <<<"$diffs" | grep -v -F 'Software\Galaxies\Screensaver]' || true)
  [ -z "$ours" ] || fail "the uninstall left: $ours"
  grep -v -i -E "$ours_pattern" <<<"$diffs" >"$out/wine-own-changes.txt" || true
  echo "  what Wine itself changed in the prefix, beside the user's settings ($out/wine-own-changes.txt):"
  cut -c1-150 "$out/wine-own-changes.txt" | sed 's/^/    /'
  if [[ " ${cases[*]} " == *" saver "* ]]; then
    [ "$(reg_value 'HKCU\Software\Galaxies\Screensaver' Zoom)" = 20 ] ||
      fail "the user's settings did not stay after the uninstall"
  fi
}

case_icon() {
  # The icon resource of both programs, in the installer and in the zip: the committed icon's pictures.
  local unpacked=$temp/icon want
  rm -rf "$unpacked" && mkdir -p "$unpacked/msi" "$unpacked/zip"
  (cd "$unpacked/msi" && msiextract "$msi" >/dev/null)
  unzip -q "$zip" -d "$unpacked/zip"
  want=$(icotool -l "$root/packaging/windows/galaxies.ico")
  local program
  while read -r program; do
    wrestool -l --type=14 "$program" | grep -q group_icon || { fail "no icon group in ${program#"$unpacked/"}"; continue; }
    wrestool -x --type=14 "$program" >"$temp/extracted.ico"
    [ "$(icotool -l "$temp/extracted.ico")" = "$want" ] || fail "${program#"$unpacked/"} has another icon"
    echo "  ${program#"$unpacked/"}: the icon, $(grep -c . <<<"$want") sizes"
  done < <(find "$unpacked" -name 'galaxies.exe' -o -name 'galaxies.scr' | sort)
}

case_sign() {
  # A throw-away CA and a code-signing certificate of its, in a password-protected PKCS#12 file.
  local ca=$temp/ca
  mkdir -p "$ca"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$ca/ca.key" -out "$ca/ca.pem" -days 2 -subj "/CN=Galaxies test CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout "$ca/signer.key" -out "$ca/signer.csr" -subj "/CN=Galaxies test signer" 2>/dev/null
  printf 'extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\n' >"$ca/ext.cnf"
  openssl x509 -req -in "$ca/signer.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca.key" -CAcreateserial -days 2 \
    -extfile "$ca/ext.cnf" -out "$ca/signer.pem" 2>/dev/null
  printf 'not-on-the-command-line' >"$ca/password"
  openssl pkcs12 -export -in "$ca/signer.pem" -inkey "$ca/signer.key" -out "$ca/signer.p12" -passout "file:$ca/password"
  local signed=$temp/signed
  (cd "$root" && tools/package.sh --only msi --out "$signed/dist" --build "$signed/build" --sign "$ca/signer.p12" \
    --sign-password-file "$ca/password") >"$out/signed-build.log" 2>&1 ||
    { fail "the signed build failed ($out/signed-build.log)"; return; }
  local unpacked=$signed/unpacked
  mkdir -p "$unpacked"
  (cd "$unpacked" && msiextract "$signed/dist/"*.msi >/dev/null)
  local file
  for file in "$signed/dist/"*.msi "$(find "$unpacked" -name galaxies.exe)" "$(find "$unpacked" -name galaxies.scr)"; do
    osslsigncode verify -CAfile "$ca/ca.pem" -in "$file" >"$out/verify-$(basename "$file").log" 2>&1 ||
      { fail "osslsigncode verify fails for the signed $(basename "$file")"; continue; }
    # One byte flipped: a third of the way into a program, in its code; in the installer's cabinet.
    cp "$file" "$temp/flipped"
    local at=$(($(stat -c %s "$file") / 3))
    [[ $file != *.msi ]] || at=$(($(grep -obUa MSCF "$file" | head -n1 | cut -d: -f1) + 1000))
    local byte
    byte=$(od -An -tu1 -j "$at" -N1 "$file" | tr -d ' ')
    printf "\\$(printf %03o $((byte ^ 255)))" | dd of="$temp/flipped" bs=1 seek="$at" conv=notrunc 2>/dev/null
    if osslsigncode verify -CAfile "$ca/ca.pem" -in "$temp/flipped" >/dev/null 2>&1; then
      fail "a flipped byte in $(basename "$file") still verifies"
    else
      echo "  $(basename "$file"): signed, verified with the test CA; one flipped byte fails"
    fi
  done
  # The password from the environment does as well; the unsigned build stays unsigned.
  (cd "$root" && GALAXIES_SIGN_PASSWORD=not-on-the-command-line tools/package.sh --only zip --out "$signed/zip" \
    --build "$signed/build" --sign "$ca/signer.p12") >"$out/signed-zip.log" 2>&1 ||
    fail "the signed zip from the environment's password failed ($out/signed-zip.log)"
  unzip -q -o "$signed/zip/"*.zip galaxies.exe -d "$signed/zip"
  osslsigncode verify -CAfile "$ca/ca.pem" -in "$signed/zip/galaxies.exe" >/dev/null 2>&1 ||
    fail "the zip's galaxies.exe, signed with the environment's password, does not verify"
  osslsigncode verify -CAfile "$ca/ca.pem" -in "$msi" >/dev/null 2>&1 && fail "the unsigned installer verifies"
  # The signed program still runs.
  (
    desktop 1024x768x16
    local run=$temp/signed-run
    mkdir -p "$run/Data"
    cp "$(find "$unpacked" -name galaxies.exe)" "$run/"
    cp "$files/Data/Star.bmp" "$run/Data/"
    demo_in "$run" galaxies.exe
  ) || fail "the signed galaxies.exe under Wine (screenshots in $out/sign)"
}

for case in "${cases[@]}"; do
  start=$SECONDS
  before=$failures
  echo "== installer: $case"
  "case_$case" || true
  [ "$failures" = "$before" ] && echo "PASS: installer $case ($((SECONDS - start)) s)" ||
    echo "FAILED: installer $case ($((SECONDS - start)) s)"
done
[ "$failures" = 0 ] || { echo "The installer's cases failed $failures checks (logs in $out)" >&2; exit 1; }
echo "All ${#cases[@]} installer cases passed"
