#!/usr/bin/env bash
# Installs the Debian packages of the given purposes of scripts/packages.txt
# (program, tests, package, browser) that are not installed yet, with sudo
# when not root.
# Usage: scripts/install-packages.sh PURPOSE...
set -euo pipefail
list=$(dirname "$0")/packages.txt
[ $# -gt 0 ] || { echo "usage: $0 PURPOSE... (program, tests, package, browser)" >&2; exit 2; }
wanted=()
for purpose in "$@"; do
  if ! grep -qx "\[$purpose\]" "$list"; then
    echo "install-packages.sh: no purpose '$purpose' in $list" >&2
    exit 2
  fi
  # The names between the purpose's [header] and the next one.
  mapfile -t -O ${#wanted[@]} wanted < <(awk -v want="[$purpose]" '
    /^\[/ { inside = ($0 == want); next }
    inside && !/^#/ && NF { print }' "$list")
done
missing=()
for line in "${wanted[@]}"; do
  read -r p rule command <<<"$line"
  if [ "${rule:-}" = unless-command ] && command -v "$command" >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
