#!/usr/bin/env bash
# The installed AppStream metadata validates, launches the installed desktop entry, and names the
# release that the program, the package's changelog and the metadata agree on.
# Usage: metainfo_test.sh BUILD_DIR
source "$(dirname "$0")/stage.sh" "$1"

metainfo=$(echo "$stage"/usr/share/metainfo/*.metainfo.xml)
[ -f "$metainfo" ] || fail "no metainfo file in /usr/share/metainfo"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli does not accept ${metainfo##*/}"
id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")
[ "${metainfo##*/}" = "$id.metainfo.xml" ] || fail "${metainfo##*/} is not named for its id $id"
desktop=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -f "$stage/usr/share/applications/$desktop" ] || fail "it launches $desktop, which is not installed"

program=$("$stage/usr/bin/tablo-uploader" --version)
changelog=$(zcat "$stage/usr/share/doc/tablo-uploader/changelog.gz" | sed -nE '1s/^tablo-uploader \(([^)]+)\).*/\1/p')
release=$(sed -nE 's|.*<release version="([^"]+)".*|\1|p' "$metainfo" | head -n 1)
[ "$program" = "tablo-uploader $changelog" ] || fail "--version says '$program', the changelog $changelog"
[ "$release" = "$changelog" ] || fail "the metadata's release is $release, the changelog's $changelog"
echo "metainfo $id validates; release $release"
