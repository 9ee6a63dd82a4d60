#!/bin/sh
# Removes what "cmake --install" wrote into the prefix this script was installed into, and
# nothing else: the files listed in installed-files beside it, then the folders the installs
# made, each only when it is empty. Installed as PREFIX/lib/delvetree/uninstall; it removes
# itself last. Run "cmhost uninstall" first for each user who ran the Installer or cmhost
# integrate.
#   uninstall [--help]
# Exit status: 0 removed, 1 a file could not be removed (its line says which), 2 bad usage.
set -u
case ${1:-} in
    "") ;;
    -h | --help)
        echo "usage: $0"
        echo "Removes the Delvetree that cmake --install put into this prefix."
        exit 0
        ;;
    *)
        echo "uninstall: unknown argument $1 (usage: $0)" >&2
        exit 2
        ;;
esac
here=$(cd -- "$(dirname -- "$0")" && pwd -P) || exit 1
prefix=$(dirname -- "$(dirname -- "$here")")
record=$here/installed-files
if [ ! -f "$record" ]; then
    echo "uninstall: $record is missing, so what was installed is not known; nothing was removed" >&2
    exit 1
fi
# Read whole before anything goes, since the record lists itself.
lines=$(cat -- "$record") || exit 1
status=0
# A line names a path below the prefix; one that would lead out of it is skipped.
inside() {
    case /$1/ in
        */../* | *//*) return 1 ;;
    esac
    return 0
}
old_ifs=$IFS
IFS='
'
for line in $lines; do
    case $line in
        "file "*)
            path=${line#file }
            inside "$path" || continue
            if [ -e "$prefix/$path" ] || [ -L "$prefix/$path" ]; then
                rm -f -- "$prefix/$path" || status=1
            fi
            ;;
    esac
done
for line in $lines; do
    case $line in
        "folder "*)
            path=${line#folder }
            inside "$path" || continue
            rmdir -- "$prefix/$path" 2>/dev/null || true
            ;;
    esac
done
IFS=$old_ifs
if [ "$status" -eq 0 ]; then
    echo "removed Delvetree from $prefix"
else
    echo "uninstall: some files in $prefix could not be removed; see above" >&2
fi
exit "$status"
