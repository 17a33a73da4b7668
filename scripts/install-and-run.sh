#!/usr/bin/env bash
# Installs what is missing, builds, installs the program into its program folder
# and starts it. The folder is the first argument; without one it is ~/Trevalon of
# the user who runs the script. An existing Kelm.mdb in that folder is never
# replaced.
# Run as root (sudo), for a folder the office shares: the folder must be named
# (root's own ~/Trevalon is /root/Trevalon, which nobody else may enter), and the
# program is not started: a copy started as root would sign in nobody the office
# knows and leave root's files in the folder. Each user starts it as themselves
# once the folder is shared (README, "Sharing the database with the office").
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ge 1 ]; then
  prefix="$1"
elif [ "$(id -u)" -eq 0 ]; then
  echo "Run as root, name the program folder, e.g.: sudo $0 /opt/trevalon" >&2
  exit 2
else
  prefix="$HOME/Trevalon"
fi
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target Kelm kelm-passwd kelm-migrate shipped_db
cmake --install "$here/build" --prefix "$prefix"
if [ "$(id -u)" -eq 0 ]; then
  echo "Installed into $prefix; not started as root."
  echo "Share the folder with the office's group (README: \"Sharing the database with the office\"),"
  echo "then each user starts $prefix/Kelm as themselves."
  exit 0
fi
exec "$prefix/Kelm"
