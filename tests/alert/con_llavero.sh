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
        QUIVERAL_LLAVERO=1 "$1"' sh "$programa"
