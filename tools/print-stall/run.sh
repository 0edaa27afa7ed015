#!/usr/bin/env bash
# Runs print-stall on each way to print against a private print scheduler (cupsd on a socket of
# its own, no network) with one queue of Debian's PDF printer, live and stopped before "Печать"
# and at the set-up dialog's close (after the toolkit's dialog took its Ok; "accept": before it),
# and prints a line a run with the machine's load.
#     tools/print-stall/run.sh [build folder] [hold seconds]
# PATHS, STOPS and CANCELS ("--cancel", or "''" for none) narrow the runs.
# Needs cupsd and the PDF printer (scripts/packages.txt: cups-daemon, cups-client,
# printer-driver-cups-pdf) and pdfinfo; runs as root, as cupsd starts the PDF backend only so.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
hold=${2:-15}
tool=$build/bin/print-stall
[ -x "$tool" ] || tool=$build/tools/print-stall/print-stall
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
for need in /usr/sbin/cupsd lpadmin "$ppd" "$tool"; do
  command -v "$need" >/dev/null 2>&1 || [ -e "$need" ] || { echo "print-stall: $need is missing" >&2; exit 2; }
done

dir=$(mktemp -d /tmp/print-stall.XXXXXX)
chmod 755 "$dir"
mkdir -p "$dir"/{spool,cache,state,log,tmp,home}
chmod 1777 "$dir/tmp"
socket=$dir/cups.sock
cat >"$dir/cupsd.conf" <<CONF
Listen $socket
Browsing Off
WebInterface No
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
CONF
/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" &
cupsd=$!
cleanup() { kill -CONT "$cupsd" 2>/dev/null || true; kill "$cupsd" 2>/dev/null || true; wait "$cupsd" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT
export CUPS_SERVER=$socket HOME=$dir/home QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for _ in $(seq 50); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
lpadmin -p Lab -E -v cups-pdf:/ -P "$ppd"
lpadmin -d Lab

"$tool" --stop start --hold "$hold" --cupsd "$cupsd" 2>>"$dir/log/tool" || echo "stop=start failed"
jobs_done() { lpstat -W completed -o Lab 2>/dev/null | wc -l; }
# The PDF printer writes into the PDF folder of the job's user's home: the pages of what a run
# printed, then the files are removed.
pdfs=$(getent passwd "$(id -un)" | cut -d: -f6)/PDF
listed() { ls "$pdfs" 2>/dev/null | sort; }
pages_printed() {
  local total=0 file n
  while IFS= read -r file; do
    [ -n "$file" ] || continue
    n=$(pdfinfo "$pdfs/$file" 2>/dev/null | awk '/^Pages:/ { print $2 }')
    total=$(( total + ${n:-0} ))
    rm -f "$pdfs/$file"
  done < <(comm -13 <(echo "$1") <(listed))
  echo "$total"
}
for path in ${PATHS:-preview menu loaded}; do
  for stop in ${STOPS:-live before dialog accept}; do
    for cancel in ${CANCELS:-"" --cancel}; do
      { [ "$stop" = live ] || [ "$stop" = accept ]; } && [ -n "$cancel" ] && continue
      before=$(jobs_done)
      files=$(listed)
      line=$("$tool" --path "$path" --stop "$stop" --hold "$hold" $cancel --cupsd "$cupsd" 2>>"$dir/log/tool") \
        || line="path=$path stop=$stop cancel=${cancel:+1} failed: $(tail -3 "$dir/log/tool")"
      for _ in $(seq 100); do [ "$(jobs_done)" -gt "$before" ] && break; [ -n "$cancel" ] && break; sleep 0.1; done
      echo "$line jobs_completed=$(( $(jobs_done) - before )) pages=$(pages_printed "$files")"
    done
  done
done
