#!/usr/bin/env bash
# The layer above the platform builds for another operating system by adding a folder next to
# posix/: no POSIX, Linux or X11 header is included outside platform/, the posix/ folders, and
# what only runs here (tests, test helpers, benchmarks, fuzz targets). Lists every file that does.
# Usage: check_os_headers.sh SOURCE_DIR
set -euo pipefail
cd "$1"
pattern='#include <((unistd|fcntl|signal|pthread|poll|spawn|termios|dirent|dlfcn|errno|sched|pwd|grp|netdb|syslog|semaphore|strings)\.h|(sys|linux|arpa|netinet|asm|X11)/)'
found=$(git ls-files '*.cc' '*.h' 2>/dev/null || find . -name '*.cc' -o -name '*.h' | sed 's|^\./||')
bad=$(printf '%s\n' "$found" | grep -vE '^(platform/|tests/|bench/)|/posix/|/testing/|_test\.cc$|_fuzz\.cc$' |
      xargs -r grep -lE "$pattern" || true)
if [ -n "$bad" ]; then
  echo "operating-system headers outside platform/ and posix/ folders:"
  printf '  %s\n' $bad
  exit 1
fi
echo "no operating-system header outside platform/ and posix/ folders"
