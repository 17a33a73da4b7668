#!/usr/bin/env bash
# Installs what is missing, builds, installs the program into its program folder
# and starts it. The folder is the first argument; without one it is ~/Trevalon of
# the user who runs the script. An existing Kelm.mdb in that folder is never
# replaced.
# Run as root (sudo) with a folder named, the install is for a folder the office
# shares, and the program is not started: a copy started as root would sign in
# nobody the office knows and leave root's files in the folder. Each user starts it
# as themselves once the folder is shared (README, "Sharing the database with the
# office"). Run as root without a folder, it is root's own ~/Trevalon, which
# nobody else may enter: installed and started as for any one user.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
shared=0
if [ $# -ge 1 ]; then
  prefix="$1"
  [ "$(id -u)" -eq 0 ] && shared=1
else
  prefix="$HOME/Trevalon"
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing into $prefix, root's own folder: no other user may enter it." >&2
    echo "For an office, name a shared folder: sudo $0 /opt/trevalon" >&2
  fi
fi
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target Kelm kelm-passwd kelm-migrate shipped_db
cmake --install "$here/build" --prefix "$prefix"
if [ "$shared" -eq 1 ]; then
  echo "Installed into $prefix; not started as root."
  echo "Share the folder with the office's group (README: \"Sharing the database with the office\"),"
  echo "then each user starts $prefix/Kelm as themselves."
  exit 0
fi
exec "$prefix/Kelm"
