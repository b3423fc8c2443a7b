#!/usr/bin/env bash
# Installs what the project needs on a Debian 12 machine (run as root):
# Debian packages that are missing, the pinned npm packages from
# package-lock.json, and the browser libraries copied into wwwroot/lib.
# Quick on a second run: installed packages and node_modules are skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config googletest libgtest-dev
  libboost-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  libcairo2-dev libpango1.0-dev libjpeg-dev fonts-liberation fontconfig
  poppler-utils qpdf
  chromium
  nodejs npm
  cups-client
  # The printing test's real printer: a private CUPS with a cups-pdf queue
  # (scripts/private-cups.sh); no system CUPS service is started.
  cups-daemon printer-driver-cups-pdf ghostscript
  # The server-mode tests start Firebird's server binary privately; the
  # shell tests fetch pages with curl; CPack's Debian package needs
  # dpkg-shlibdeps and file; the units are checked by systemd-analyze.
  firebird3.0-server curl
  dpkg-dev file systemd
  # The TLS proxy test runs Debian's nginx with a private configuration and a
  # self-signed certificate (openssl); no nginx service is started.
  nginx openssl
  # The fuzz build (scripts/fuzz.sh): clang with libFuzzer and the sanitizers.
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  # node and npm may come from outside Debian on some machines; only install them when absent.
  filtered=()
  for p in "${missing[@]}"; do
    case "$p" in
      nodejs) command -v node >/dev/null || filtered+=("$p") ;;
      npm) command -v npm >/dev/null || filtered+=("$p") ;;
      *) filtered+=("$p") ;;
    esac
  done
  if [ ${#filtered[@]} -gt 0 ]; then
    echo "Installing: ${filtered[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Packages with services (Firebird's server, CUPS) must not start them:
    # the tests start their own with private configurations. Where the
    # machine has no policy of its own, one is set for the install only.
    policy=/usr/sbin/policy-rc.d
    if [ ! -e "$policy" ]; then
      printf '#!/bin/sh\nexit 101\n' > "$policy"
      chmod 755 "$policy"
      trap 'rm -f "$policy"' EXIT
    fi
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${filtered[@]}"
  fi
fi

cd "$root"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
bash "$root/scripts/vendor-web-libs.sh"
