#!/usr/bin/env bash
# ./quorrel demo: the site (sim/site/site_demo.sh), or with --chamber or --plugin the road of
# one measurement on a single chamber (sim/site/chamber_demo.sh).
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
args=()
chamber=0
for a in "$@"; do
  case "$a" in
    --chamber) chamber=1 ;;
    --plugin) chamber=1; args+=("$a") ;;
    -h|--help)
      "$HERE/site/site_demo.sh" --help
      echo
      echo "With --chamber (or --plugin), a single chamber instead:"
      "$HERE/site/chamber_demo.sh" --help
      exit 0 ;;
    *) args+=("$a") ;;
  esac
done
if [ "$chamber" -eq 1 ]; then exec "$HERE/site/chamber_demo.sh" "${args[@]}"; fi
exec "$HERE/site/site_demo.sh" "${args[@]}"
