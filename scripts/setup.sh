#!/usr/bin/env bash
# Installs what the build, the tests and the demo need when it is missing. Quiet when nothing is.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ ninja-build pkg-config clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev nlohmann-json3-dev libsqlite3-dev libcrypt-dev sqlite3 libpq-dev postgresql
  zlib1g-dev libssl-dev openssl python3-django libedit-dev
  libzxcvbn-dev
  chromium
  libqrencode-dev zbar-tools librsvg2-bin
  haproxy socat
)
# Node.js may come with its own npm (from another package than Debian's npm); ask for the
# Debian packages only when the commands are absent.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  line="apt-get install -y --no-install-recommends ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing Debian packages. Run as root:" >&2
    echo "  apt-get update && $line" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Browser test driver: exact versions from the committed lock file. npm's own record of what it
# installed never equals the lock file byte for byte (it leaves out the root entry), so what
# tells is whether the lock file changed since: reinstalling each time would pull the modules
# away from browser tests running meanwhile.
if [[ -f tests/e2e/package-lock.json ]]; then
  if [[ ! tests/e2e/node_modules/.package-lock.json -nt tests/e2e/package-lock.json ]]; then
    (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
fi
