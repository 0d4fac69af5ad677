#!/bin/sh
# Runs a test program in a private D-Bus session whose Secret Service is a
# GNOME keyring unlocked for the test, under an empty home folder.
set -eu
programa="$1"
casa=$(mktemp -d)
trap 'rm -rf "$casa"' EXIT
HOME="$casa" XDG_DATA_HOME="$casa/.local/share" XDG_CACHE_HOME="$casa/.cache" XDG_CONFIG_HOME="$casa/.config" \
    dbus-run-session -- sh -c '
        printf "%s" prueba | gnome-keyring-daemon --unlock --components=secrets >/dev/null
        # The daemon takes its name on the bus after it has returned: until
        # then a request would start a second one, locked, that asks for a
        # password on a screen there is none of.
        n=0
        until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
                grep -q "boolean true"; do
            n=$((n + 1))
            if [ "$n" -gt 1200 ]; then echo "con_llavero.sh: the keyring never took its name" >&2; exit 1; fi
            sleep 0.05
        done
        QUIVERAL_LLAVERO=1 "$1"' sh "$programa"
