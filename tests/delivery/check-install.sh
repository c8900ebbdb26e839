#!/usr/bin/env bash
# `cmake --install` into a staging folder: one folder with every deliverable,
# site.db and the shipped config.ini (kept when edited), the programs finding
# their libraries beside themselves, and a valid polkit action that names the
# installed updater with its display allowed and a Korean message.
set -u
build=$1
source_dir=$2
stage=$(mktemp -d "${TMPDIR:-/tmp}/tarvex-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
prefix=/opt/tarvex-check
fail() { echo "check-install: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
dir="$stage$prefix"
for file in Tarvexio Drovik Pelkin Updater libPelkinDll.so libcaptureimaging.so site.db config.ini; do
  [ -f "$dir/$file" ] || fail "$file is missing"
done
for program in Tarvexio Drovik Pelkin Updater; do
  [ -x "$dir/$program" ] || fail "$program is not executable"
done
cmp -s "$dir/config.ini" "$source_dir/common/config.ini" || fail "config.ini is not the shipped file"
grep -q '^;elevation_program=/usr/bin/pkexec$' "$dir/config.ini" || fail "config.ini does not list elevation_program"
"$source_dir/tests/delivery/check-runpath.sh" "$dir" >/dev/null || fail "an installed file searches outside its folder"

action=$(ls "$stage"/usr/share/polkit-1/actions/*.policy 2>/dev/null)
[ -n "$action" ] || fail "no polkit action under /usr/share/polkit-1/actions"
xmllint --noout --dtdvalid /usr/share/polkit-1/policyconfig-1.dtd "$action" || fail "the action is not valid"
path=$(xmllint --xpath 'string(//annotate[@key="org.freedesktop.policykit.exec.path"])' "$action")
[ "$path" = "$prefix/Updater" ] || fail "the action names '$path', not $prefix/Updater"
gui=$(xmllint --xpath 'string(//annotate[@key="org.freedesktop.policykit.exec.allow_gui"])' "$action")
[ "$gui" = true ] || fail "the action does not allow the display"
korean=$(xmllint --xpath 'string(//message[@xml:lang="ko"])' "$action")
case "$korean" in *인증이*) ;; *) fail "no Korean message" ;; esac

# A second install keeps what the administrator set.
echo '[hosts]' > "$dir/config.ini"
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null || fail "second install failed"
[ "$(cat "$dir/config.ini")" = '[hosts]' ] || fail "a second install replaced an edited config.ini"
echo "check-install: $dir and $(basename "$action") are complete"
