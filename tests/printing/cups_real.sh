#!/usr/bin/env bash
# Prints a ticket on a real print queue: a private CUPS server (its own
# configuration, spool and socket in a temporary folder) with a cups-pdf
# queue on 58 mm paper. The test program is told the server through
# CUPS_SERVER; the ticket must come out of cups-pdf as a new PDF 58 mm wide.
# Exit 77 (skipped) when CUPS, cups-pdf or poppler-utils are missing.
set -euo pipefail
programa=$1
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
for x in /usr/sbin/cupsd /usr/sbin/lpadmin /usr/lib/cups/backend/cups-pdf "$ppd"; do
    [ -e "$x" ] || { echo "skipped: $x is missing"; exit 77; }
done
command -v pdfinfo >/dev/null || { echo "skipped: pdfinfo is missing"; exit 77; }
# The cups-pdf backend runs as root only.
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root"; exit 77; }

tmp=$(mktemp -d)
pid=
salida=
nuevo=
habia=yes
terminar() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    [ -n "$nuevo" ] && rm -f "$nuevo"
    # The output folder goes too when cups-pdf made it for this test.
    [ -n "$salida" ] && [ "$habia" = no ] && rmdir "$salida" 2>/dev/null
    rm -rf "$tmp"
}
trap terminar EXIT

mkdir -p "$tmp"/{etc,spool,cache,state,log,tmp,run}
chmod 755 "$tmp" "$tmp"/*
chmod 1777 "$tmp/tmp"
socket=$tmp/run/cups.sock
cat >"$tmp/etc/cupsd.conf" <<CONF
Listen $socket
LogLevel warn
WebInterface No
Browsing Off
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$tmp/etc/cups-files.conf" <<CONF
ServerRoot $tmp/etc
RequestRoot $tmp/spool
TempDir $tmp/tmp
CacheDir $tmp/cache
StateDir $tmp/state
ErrorLog $tmp/log/error_log
AccessLog $tmp/log/access_log
PageLog $tmp/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
Sandboxing Relaxed
CONF

/usr/sbin/cupsd -f -c "$tmp/etc/cupsd.conf" -s "$tmp/etc/cups-files.conf" &
pid=$!
for _ in $(seq 50); do
    [ -S "$socket" ] && break
    sleep 0.2
done
[ -S "$socket" ] || { echo "FAIL: the private cupsd did not start"; cat "$tmp/log/error_log" 2>/dev/null; exit 1; }

CUPS_SERVER=$socket /usr/sbin/lpadmin -p Termica_58mm -v cups-pdf:/ -E -P "$ppd" -o PageSize=Custom.58x210mm 2>/dev/null

# Where cups-pdf puts the job of this user: its "Out" folder, ${HOME} being
# the user's home.
casa=$(getent passwd "$(id -un)" | cut -d: -f6)
salida=$casa/PDF
if [ -r /etc/cups/cups-pdf.conf ]; then
    linea=$(grep -E '^[[:space:]]*Out[[:space:]]' /etc/cups/cups-pdf.conf | tail -1 || true)
    if [ -n "$linea" ]; then
        salida=$(echo "$linea" | sed -E 's/^[[:space:]]*Out[[:space:]]+//; s/[[:space:]]+$//')
        salida=${salida//\$\{HOME\}/$casa}
    fi
fi
[ -d "$salida" ] || habia=no
antes=$(ls -1 "$salida"/*.pdf 2>/dev/null | sort || true)

CUPS_SERVER=$socket QUIVERAL_CUPS_PRIVADO=1 "$programa"

for _ in $(seq 150); do
    despues=$(ls -1 "$salida"/*.pdf 2>/dev/null | sort || true)
    nuevo=$(comm -13 <(echo "$antes") <(echo "$despues") | head -1)
    [ -n "$nuevo" ] && break
    sleep 0.2
done
[ -n "$nuevo" ] || { echo "FAIL: no new PDF in $salida"; tail -20 "$tmp/log/error_log" 2>/dev/null; exit 1; }
sleep 0.5
ancho=$(pdfinfo "$nuevo" | sed -nE 's/^Page size:[[:space:]]+([0-9.]+) x .*/\1/p')
# 58 mm is 164.4 points.
if ! awk -v a="$ancho" 'BEGIN { exit !(a > 163 && a < 166) }'; then
    echo "FAIL: the ticket is $ancho points wide, not 58 mm"
    exit 1
fi
echo "ticket printed on Termica_58mm: $(basename "$nuevo"), $ancho points wide"
