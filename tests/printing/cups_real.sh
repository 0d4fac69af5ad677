#!/usr/bin/env bash
# Prints a ticket on a real print queue: a private CUPS server (its own
# configuration, spool and socket in a temporary folder) with a cups-pdf
# queue on 58 mm paper. The test program is told the server through
# CUPS_SERVER; the ticket must come out of cups-pdf as a PDF 58 mm wide.
# The server also has a stopped queue ("Detenida", disabled), and the test
# program runs once more with the server's socket gone (CUPS not running):
# the gate must say that nothing was printed.
#
# Runs at the same time as other runs (another build, another checkout):
# cups-pdf reads its settings only from /etc/cups, so each run gives its
# queue an instance of its own there (cups-pdf-<instance>.conf, removed at
# the end) whose output, spool and log folders are in this run's temporary
# folder. The job is found by the id the private server gave it.
# Exit 77 (skipped) when CUPS, cups-pdf or poppler-utils are missing.
set -euo pipefail
programa=$1
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
for x in /usr/sbin/cupsd /usr/sbin/lpadmin /usr/sbin/cupsdisable /usr/bin/lpstat /usr/lib/cups/backend/cups-pdf "$ppd" /etc/cups; do
    [ -e "$x" ] || { echo "skipped: $x is missing"; exit 77; }
done
command -v pdfinfo >/dev/null || { echo "skipped: pdfinfo is missing"; exit 77; }
# The cups-pdf backend runs as root only.
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root"; exit 77; }

tmp=$(mktemp -d)
instancia=quiveral-$(basename "$tmp" | tr -c 'A-Za-z0-9\n' '-')
ajustes=/etc/cups/cups-pdf-$instancia.conf
pid=
terminar() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -f "$ajustes"
    rm -rf "$tmp"
}
trap terminar EXIT
trap 'exit 1' INT TERM HUP

mkdir -p "$tmp"/{etc,spool,cache,state,log,tmp,run}
chmod 755 "$tmp" "$tmp"/*
chmod 1777 "$tmp/tmp"
salida=$tmp/pdf
socket=$tmp/run/cups.sock
cat >"$tmp/etc/cupsd.conf" <<CONF
Listen $socket
LogLevel warn
WebInterface No
Browsing Off
PreserveJobHistory Yes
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
cat >"$ajustes" <<CONF
Out $salida
AnonDirName $salida
Spool $tmp/spool-pdf
Log $tmp/log
GSTmp $tmp/tmp
CONF

/usr/sbin/cupsd -f -c "$tmp/etc/cupsd.conf" -s "$tmp/etc/cups-files.conf" &
pid=$!
for _ in $(seq 50); do
    [ -S "$socket" ] && break
    sleep 0.2
done
[ -S "$socket" ] || { echo "FAIL: the private cupsd did not start"; cat "$tmp/log/error_log" 2>/dev/null; exit 1; }

export CUPS_SERVER=$socket
/usr/sbin/lpadmin -p Termica_58mm -v "cups-pdf:/$instancia" -E -P "$ppd" -o PageSize=Custom.58x210mm 2>/dev/null

/usr/sbin/lpadmin -p Detenida -v "cups-pdf:/$instancia" -E -P "$ppd" 2>/dev/null
/usr/sbin/cupsdisable Detenida

QUIVERAL_CUPS_PRIVADO=1 "$programa"
CUPS_SERVER=$tmp/run/apagado.sock QUIVERAL_CUPS_PRIVADO=apagado "$programa"

# The one job of the private server, once it has completed: its id, and
# the file cups-pdf named after it.
trabajo=
for _ in $(seq 150); do
    trabajo=$(lpstat -W completed -o Termica_58mm 2>/dev/null | awk 'NR == 1 { sub(/^Termica_58mm-/, "", $1); print $1 }' || true)
    [ -n "$trabajo" ] && break
    sleep 0.2
done
[ -n "$trabajo" ] || { echo "FAIL: the job did not complete"; lpstat -o 2>&1; tail -20 "$tmp/log/error_log" 2>/dev/null; exit 1; }
# cups-pdf labels the file with the id: "job_<id>-<title>.pdf" or
# "<title>-job_<id>.pdf", as the queue's label option says.
shopt -s nullglob
pdfs=("$salida"/job_"$trabajo"-*.pdf "$salida"/*-job_"$trabajo".pdf)
[ "${#pdfs[@]}" -eq 1 ] || { echo "FAIL: no PDF of job $trabajo in $salida"; ls -la "$salida" 2>&1; tail -20 "$tmp/log/"cups-pdf* 2>/dev/null; exit 1; }
nuevo=${pdfs[0]}
ancho=$(pdfinfo "$nuevo" | sed -nE 's/^Page size:[[:space:]]+([0-9.]+) x .*/\1/p')
# 58 mm is 164.4 points.
if ! awk -v a="$ancho" 'BEGIN { exit !(a > 163 && a < 166) }'; then
    echo "FAIL: the ticket is $ancho points wide, not 58 mm"
    exit 1
fi
echo "ticket printed on Termica_58mm: job $trabajo, $(basename "$nuevo"), $ancho points wide"
