#!/bin/sh
# The Installer's relaunch script. A newly installed contextual-menu plug-in shows once the
# file manager starts afresh, so this asks every file manager of this user that is running
# (Nautilus, Nemo, Caja, Thunar, Dolphin) to quit and, once it has gone, starts it again the
# way it was started (the same program and arguments, from /proc), detached from the Installer,
# as this same user. A file manager that
# does not quit in time is left running and not started twice. With none running, or without
# pgrep, it does nothing. It never fails.
uid=$(id -u)
command -v pgrep >/dev/null 2>&1 || exit 0
saved=$(mktemp -d "${TMPDIR:-/tmp}/relaunch.XXXXXX") || exit 0
trap 'rm -rf "$saved"' EXIT

# Waits up to about five seconds for the processes to end; true when all have.
gone() {
    tries=50
    while [ "$tries" -gt 0 ]; do
        alive=
        for pid in "$@"; do
            kill -0 "$pid" 2>/dev/null && alive=1
        done
        [ -z "$alive" ] && return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

# Asks the file manager's processes to quit: Dolphin, which has no -q, each by its own name on
# the session bus, as KDE asks its applications; the others with -q.
ask_to_quit() {
    manager=$1
    shift
    if [ "$manager" != dolphin ]; then
        "$manager" -q
        return
    fi
    for pid in "$@"; do
        gdbus call -e -d "org.kde.dolphin-$pid" -o /MainApplication -m org.qtproject.Qt.QCoreApplication.quit ||
            dbus-send --session --type=method_call "--dest=org.kde.dolphin-$pid" /MainApplication \
                org.qtproject.Qt.QCoreApplication.quit
    done
}

for manager in nautilus nemo caja thunar dolphin; do
    pids=$(pgrep -x -u "$uid" "$manager" 2>/dev/null) || continue
    command -v "$manager" >/dev/null 2>&1 || continue
    # The command line of each, NUL-separated as the kernel keeps it.
    for pid in $pids; do
        cat "/proc/$pid/cmdline" > "$saved/$pid" 2>/dev/null || rm -f "$saved/$pid"
    done
    # shellcheck disable=SC2086
    ask_to_quit "$manager" $pids >/dev/null 2>&1 </dev/null || true
    # shellcheck disable=SC2086
    gone $pids || continue
    for pid in $pids; do
        [ -s "$saved/$pid" ] || continue
        # Each saved word is one argument; setsid starts it in a session of its own.
        xargs -0 setsid -f < "$saved/$pid" >/dev/null 2>&1 || true
    done
done
exit 0
