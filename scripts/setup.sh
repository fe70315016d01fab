#!/usr/bin/env bash
# Installs every Debian package the project needs (run as root on Debian 12).
# The scripts run it through setup_machine (scripts/lib.sh), once per run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/lib.sh
. "$here/lib.sh"
mapfile -t packages < <(grep -vE '^\s*(#|$)' "$here/debian-packages.txt")
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
quietly setup.log \
    apt-get install -y -qq --no-install-recommends "${packages[@]}"
