#!/usr/bin/env bash
# Builds the Debian package zolt_VERSION_ARCH.deb from a release build and the
# browser edition, and checks it with lintian; with --scorm, the browser
# edition as a SCORM 1.2 package for an LMS, zolt-scorm.zip, instead.
# Usage: scripts/package.sh [--build DIR] [OUTPUT_DIR]
#        scripts/package.sh --scorm [--site DIR] [OUTPUT_DIR]
#   --build DIR   package what is already built in DIR instead of setting up
#                 and building the preset package
#   --site DIR    pack the site already built in DIR instead of building it
#   OUTPUT_DIR    where the package goes (default: the checkout)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

scorm=false
if [ "${1:-}" = "--scorm" ]; then
  scorm=true
  shift
fi
# What is packed as built already: --build DIR, or --site DIR with --scorm.
given=""
if [ "${1:-}" = "$($scorm && echo --site || echo --build)" ]; then
  given=$(cd "$2" && pwd)
  shift 2
fi
out=$(mkdir -p "${1:-$top}" && cd "${1:-$top}" && pwd)

if $scorm; then
  site=$given
  if [ -z "$site" ]; then
    "$top/scripts/install-packages.sh" package
    site=$("$top/scripts/web.sh" --build | tee /dev/stderr | sed -n 's/^site: //p')
  fi
  # Dated as the Debian package is, by the last changelog entry.
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$top/packaging/debian/changelog" -S Timestamp) \
    exec /usr/bin/python3 "$top/scripts/scorm.py" "$site" "$top/src/teaching/challenges" "$out/zolt-scorm.zip"
fi

build=$given
if [ -z "$build" ]; then
  "$top/scripts/install-packages.sh" program package
  # Debian's hardening and reproducibility flags; source paths are mapped away.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  build=$("$top/scripts/configure.sh" package \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)")
  (cd "$top" && cmake --build --preset package -j"$(nproc)")
fi

if grep -Eq '^ZOLT_(SANITIZE:STRING=.+|FUZZ:BOOL=ON)$' "$build/CMakeCache.txt"; then
  echo "package.sh: $build is built with sanitizers or for fuzzing, not for a release" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
# The browser edition is built here, so that every package holds the same
# one, and under web.sh's lock until it is installed, so that no build of it
# meanwhile can leave half a site to pack. It is built where the build
# installs it from, BUILD/site of a web build, and nowhere else.
installs=$(sed -n 's/^ZOLT_WEB_DIR:PATH=//p' "$build/CMakeCache.txt")
if [ "${installs%/site}" = "$installs" ]; then
  echo "package.sh: $build installs the browser edition of $installs, not the site/ of a web build" >&2
  exit 1
fi
exec 9<"$top/scripts/web.sh"
flock 9
ZOLT_SITE_LOCKED=1 ZOLT_WEB_BUILD=${installs%/site} "$top/scripts/web.sh" --build | tee "$work/web.log" >&2
site=$(sed -n 's/^site: //p' "$work/web.log")
if [ "$installs" != "$site" ]; then
  echo "package.sh: $build installs the browser edition of $installs, not the site built in $site" >&2
  exit 1
fi
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
exec 9<&-
strip --remove-section=.comment --remove-section=.note "$stage"/usr/bin/*

version=$("$stage/usr/bin/zolt-sim" --version | awk '{ print $NF }')
logged=$(dpkg-parsechangelog -l "$top/packaging/debian/changelog" -S Version)
if [ "$version" != "$logged" ]; then
  echo "package.sh: the program is version $version, the changelog's last entry $logged" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)

doc=$stage/usr/share/doc/zolt
install -m 644 "$top/packaging/debian/copyright" "$doc/copyright"
gzip -9n -c "$top/packaging/debian/changelog" > "$doc/changelog.gz"
gzip -9n "$stage"/usr/share/man/man1/*.1
find "$stage" -type d -exec chmod 755 {} +

# The libraries' packages, found from the programs themselves.
mkdir -p "$work/debian"
printf 'Source: zolt\n\nPackage: zolt\nArchitecture: any\n' > "$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O "$stage/usr/bin/zolt" "$stage/usr/bin/zolt-sim" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')

mkdir -p "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
cat > "$stage/DEBIAN/control" <<CONTROL
Package: zolt
Version: $version
Architecture: $arch
Maintainer: zolt developers <zolt@example.org>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: education
Priority: optional
Description: cooperating concurrent activities on an 80x25 text screen
 zolt is a full-screen text-mode demonstration of cooperating concurrent
 activities, in Russian: a running header, random speaker music and two
 producer/consumer pipelines under a random scheduler, all controlled from
 the keyboard. It shows how threads, time slices, blocking buffers and
 interrupts interact.
 .
 zolt runs in a terminal; zolt-sim runs the same program on a virtual-time
 PC and prints its screens, for debugging, demonstrations and checks.
CONTROL
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

# Every file dated by the last changelog entry, so that a rebuild of the same
# version gives the same package.
export SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$top/packaging/debian/changelog" -S Timestamp)
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

deb=$out/zolt_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
lintian --fail-on error "$deb"
echo "$deb"
