#!/bin/sh
# The Installer's relaunch script. A newly installed contextual-menu plug-in shows once the
# file manager starts afresh, so this asks each file manager of this user (Nautilus, Nemo, Caja,
# Thunar, Dolphin) that runs in this desktop session to quit and, once it has gone, starts it
# again the way it was started (the same program and arguments, from /proc), detached from the
# Installer, as this same user.
# File managers of the user's other sessions are left alone: the quit request reaches only the
# instance on this session's bus, and one of another session is neither waited for nor started
# here. A file manager that does not quit in time is left running and not started twice. With
# none running, or without pgrep, it does nothing. It never fails.
uid=$(id -u)
command -v pgrep >/dev/null 2>&1 || exit 0
saved=$(mktemp -d "${TMPDIR:-/tmp}/relaunch.XXXXXX") || exit 0
trap 'rm -rf "$saved"' EXIT

# The value of a variable in a process's environment (empty when it has none).
environment_of() {
    tr '\0' '\n' < "/proc/$1/environ" 2>/dev/null | sed -n "s/^$2=//p" | head -n 1
}

# Whether a process of this user runs in this session: the same display (X and Wayland), and
# the same session bus where both name one. Without a display of its own this session is known
# by its login session (XDG_SESSION_ID) alone; with neither, no process is taken for it.
in_this_session() {
    [ -r "/proc/$1/environ" ] || return 1
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        [ "$(environment_of "$1" DISPLAY)" = "${DISPLAY:-}" ] || return 1
        [ "$(environment_of "$1" WAYLAND_DISPLAY)" = "${WAYLAND_DISPLAY:-}" ] || return 1
    elif [ -n "${XDG_SESSION_ID:-}" ]; then
        [ "$(environment_of "$1" XDG_SESSION_ID)" = "$XDG_SESSION_ID" ] || return 1
    else
        return 1
    fi
    if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        bus=$(environment_of "$1" DBUS_SESSION_BUS_ADDRESS)
        [ -z "$bus" ] || [ "$bus" = "$DBUS_SESSION_BUS_ADDRESS" ] || return 1
    fi
    return 0
}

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
    all=$(pgrep -x -u "$uid" "$manager" 2>/dev/null) || continue
    command -v "$manager" >/dev/null 2>&1 || continue
    pids=
    for pid in $all; do
        in_this_session "$pid" && pids="$pids $pid"
    done
    [ -n "$pids" ] || continue
    # The command line of each, NUL-separated as the kernel keeps it.
    for pid in $pids; do
        cat "/proc/$pid/cmdline" > "$saved/$pid" 2>/dev/null || rm -f "$saved/$pid"
    done
    # shellcheck disable=SC2086
    ask_to_quit "$manager" $pids >/dev/null 2>&1 </dev/null || true
    # shellcheck disable=SC2086
    gone $pids || true
    # Each one that has quit comes back; one still running is left as it is.
    for pid in $pids; do
        kill -0 "$pid" 2>/dev/null && continue
        [ -s "$saved/$pid" ] || continue
        # Each saved word is one argument; setsid starts it in a session of its own.
        xargs -0 setsid -f < "$saved/$pid" >/dev/null 2>&1 || true
    done
done
exit 0
