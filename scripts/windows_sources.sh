#!/usr/bin/env bash
# Fetches the sources the Windows trees compile that no -dev package ships (pugixml), from
# Debian's source packages through apt, which checks them against the signed archive index.
# They go to build/sources and are never committed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/windows_sources.sh
  fetches the Debian source packages the Windows trees compile (pugixml) into build/sources"
. "$top/scripts/arguments.sh" "$@"
at_most 0 "$@"
dest="$top/build/sources"
[ -f "$dest/pugixml/src/pugixml.cpp" ] && exit 0
mkdir -p "$dest"
# A private apt state of source indices only: the machine's own lists stay as they are.
apt_dir=$(mktemp -d /tmp/tessel-apt-sources.XXXXXX)
trap 'rm -rf "$apt_dir"' EXIT
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/get"
: >"$apt_dir/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt_dir/sources.list"
fi
apt_options=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
             -o "Dir::State::Lists=$apt_dir/lists" -o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" update >/dev/null
(cd "$apt_dir/get" && apt-get "${apt_options[@]}" source --download-only pugixml >/dev/null)
orig=$(ls "$apt_dir"/get/pugixml_*.orig.tar.*)
rm -rf "$dest/pugixml.part" && mkdir -p "$dest/pugixml.part"
tar -xf "$orig" -C "$dest/pugixml.part" --strip-components=1
rm -rf "$dest/pugixml" && mv "$dest/pugixml.part" "$dest/pugixml"
echo "windows_sources: $(basename "$orig") in build/sources/pugixml"
