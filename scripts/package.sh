#!/usr/bin/env bash
# Builds the Debian packages (vorlix, vorlix-server) from a clean copy of the tree with
# `dpkg-buildpackage -us -uc -b`, checks them with lintian (no error, no warning) and packs the page
# (scripts/web.sh --bundle), all into dist/ with a SHA256SUMS. `package.sh --check` also builds the
# packages a second time, in another folder, later, under another time zone, locale and umask, and
# compares the two (diffoscope explains any difference), then runs the install/purge test (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
check=no
case "${1:-}" in
  "") ;;
  --check) check=yes ;;
  *) echo "usage: package.sh [--check]" >&2; exit 2 ;;
esac
scripts/deps.sh package
version=$(scripts/version.sh)
debian_version=$(dpkg-parsechangelog -SVersion)
# The packages say the version that the programs say, or none is built.
if [ "${debian_version%-*}" != "$version" ]; then
  echo "package.sh: debian/changelog is at $debian_version but CMakeLists.txt at $version: add an entry for $version-1" >&2
  exit 1
fi
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -STimestamp)
work=$PWD/build-package
dist=$PWD/dist
rm -rf "$work" "$dist"
mkdir -p "$work" "$dist"

# A copy of the tree's files as git knows them (committed or not, untracked too unless ignored),
# without any build folder: what a fresh clone of this tree holds.
copy_tree() {
  mkdir -p "$1"
  git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$1"
}

# Taken once, so that both builds build the same tree whatever is edited meanwhile.
copy_tree "$work/tree"

# build FOLDER [env...]: dpkg-buildpackage in FOLDER/vorlix-VERSION; the .debs land in FOLDER.
build() {
  local folder=$1
  shift
  mkdir -p "$folder/vorlix-$version"
  cp -a "$work/tree/." "$folder/vorlix-$version/"
  echo "package.sh: building in $folder/vorlix-$version" >&2
  (cd "$folder/vorlix-$version" &&
    env "$@" DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b >"$folder/build.log" 2>&1) ||
    { tail -n 40 "$folder/build.log" >&2; echo "package.sh: the build failed, log in $folder/build.log" >&2; exit 1; }
}

build "$work/one"
cp "$work"/one/*.deb "$dist/"
changes=$(ls "$work"/one/*.changes)
echo "package.sh: lintian $(lintian --version | cut -d' ' -f2) on $(basename "$changes")" >&2
lintian --fail-on error,warning --display-info "$changes" | tee "$dist/lintian.txt"
echo "package.sh: lintian: no error, no warning ($(wc -l <"$dist/lintian.txt") lines of notes)" >&2

scripts/web.sh --bundle
(cd "$dist" && sha256sum ./*.deb ./*.tar.gz | sed 's| \./| |' >SHA256SUMS)
cat "$dist/SHA256SUMS"
[ $check = yes ] || exit 0

# The second build: another path of another length, later, another zone, locale and umask.
sleep 2
(umask 0002 && build "$work/second/elsewhere" TZ=Etc/GMT-14 LC_ALL=C.UTF-8 LANG=C.UTF-8)
same=yes
for deb in "$work"/one/*.deb; do
  other=$work/second/elsewhere/$(basename "$deb")
  if cmp -s "$deb" "$other"; then
    echo "reproducible: $(basename "$deb") $(sha256sum <"$deb" | cut -d' ' -f1)"
  else
    same=no
    echo "NOT reproducible: $(basename "$deb"); diffoscope:"
    diffoscope --text "$dist/diffoscope-$(basename "$deb" .deb).txt" "$deb" "$other" || true
    head -n 60 "$dist/diffoscope-$(basename "$deb" .deb).txt"
  fi
done
[ $same = yes ] || { echo "package.sh: the two builds differ (dist/diffoscope-*.txt)" >&2; exit 1; }

# The install/purge test opens a room with the test's scripted game, vorlix-meetpeer.
scripts/deps.sh test
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$work/peer" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON "${launcher[@]}" >/dev/null
cmake --build "$work/peer" -j"$(nproc)" --target vorlix-meetpeer >/dev/null
python3 -B tests/package/install_purge_test.py --source . --peer "$work/peer/vorlix-meetpeer" --version "$version" \
  "$dist"/vorlix_*.deb "$dist"/vorlix-server_*.deb
