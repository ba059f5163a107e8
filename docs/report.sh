#!/bin/bash
# Makes docs/report.png, the README's picture of the demo's report: runs
# ./scripts/demo, then takes a screenshot of out/demo.html in headless Chromium.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/common.sh"
zam_install_packages chromium

"$root/scripts/demo"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
sandbox=()
[ "$(id -u)" != 0 ] || sandbox=(--no-sandbox)  # Chromium's sandbox refuses to run as root
chromium --headless --disable-gpu "${sandbox[@]}" --user-data-dir="$profile" \
    --hide-scrollbars --window-size=900,2000 --screenshot="$root/docs/report.png" \
    "file://$root/out/demo.html"
echo "The demo's report, as a picture: docs/report.png"
