#!/usr/bin/env bash
# Packs a built page folder as vorlix-page-VERSION.tar.gz in OUT_DIR: the folder's files under
# vorlix-page-VERSION/ with their SHA256SUMS beside them, byte for byte the same from the same files
# whenever and wherever it is made (names sorted, one fixed time, owner 0, no name or time in the
# gzip header). Usage: page-bundle.sh PAGE_DIR VERSION OUT_DIR [EPOCH] (EPOCH, the files' time:
# SOURCE_DATE_EPOCH, else the last commit's time).
set -euo pipefail
[ $# -ge 3 ] && [ $# -le 4 ] || { echo "usage: page-bundle.sh PAGE_DIR VERSION OUT_DIR [EPOCH]" >&2; exit 2; }
page=$1 version=$2 out=$3
epoch=${4:-${SOURCE_DATE_EPOCH:-$(git -C "$(dirname "$0")" log -1 --format=%ct)}}
[ -f "$page/index.html" ] || { echo "page-bundle.sh: $page holds no built page (no index.html)" >&2; exit 1; }
name=vorlix-page-$version
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
cp -R "$page/." "$stage/$name/"
(cd "$stage/$name" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs -r -d '\n' sha256sum > SHA256SUMS)
# Folders 755 and files 644, whatever the umask and the page's own modes were.
find "$stage/$name" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
mkdir -p "$out"
tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --format=gnu \
    -C "$stage" -cf - "$name" | gzip -9n > "$out/$name.tar.gz"
echo "$out/$name.tar.gz: $(find "$stage/$name" -type f | wc -l) files, sha256 $(sha256sum < "$out/$name.tar.gz" | cut -d' ' -f1)"
