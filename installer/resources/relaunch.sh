#!/bin/sh
# The Installer's relaunch script. A newly installed contextual-menu plug-in shows once the
# desktop's file manager starts afresh, so this asks every file manager of this user that is
# running and has a quit option to quit; the desktop session starts it again when it is next
# needed. With none running, or without pgrep, it does nothing. It never fails.
uid=$(id -u)
command -v pgrep >/dev/null 2>&1 || exit 0
for manager in nautilus nemo caja thunar; do
    if pgrep -x -u "$uid" "$manager" >/dev/null 2>&1 && command -v "$manager" >/dev/null 2>&1; then
        "$manager" -q >/dev/null 2>&1 </dev/null || true
    fi
done
exit 0
