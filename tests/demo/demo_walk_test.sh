#!/usr/bin/env bash
# demo_walk_test.sh DEMO WORK
#
# scripts/demo (DEMO) walked headless as a person walks it, on the display
# that with-xvfb gives: real clicks and keys through xdotool put the first
# start's dialog away, search for the loopback tone and click its row; the
# media host's log then holds the song's ranges. Closing the window (the
# window manager's close request, WM_DELETE_WINDOW) ends the program with
# status 0, and every request the demo logged named a loopback address.
# TUNORA_DEMO_BUILD_DIR names the build tree whose programs run.
set -euo pipefail
demo="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
log="$work/requests.jsonl"
out="$work/demo.out"

export TUNORA_DEMO_WORK="$work"
export TUNORA_AUDIO_OUTPUT=null
unset TUNORA_DATA_DIR TUNORA_DOWNLOADS_DIR

"$demo" >"$out" 2>&1 &
demo_pid=$!
finish() {
  if kill -0 "$demo_pid" 2>/dev/null; then
    kill "$demo_pid" 2>/dev/null || true
    wait "$demo_pid" 2>/dev/null || true
  fi
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  import -window root "$work/failure.png" 2>/dev/null || true
  echo "---- the demo said:"
  tail -n 60 "$out"
  exit 1
}
# Waits up to $1 seconds for the command after it to succeed.
within() {
  local seconds="$1"
  shift
  for _ in $(seq $((seconds * 5))); do
    if "$@" >/dev/null 2>&1; then
      return 0
    fi
    kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended early"
    sleep 0.2
  done
  return 1
}
logged() { grep -q -- "$1" "$log"; }
shown() { xdotool search --onlyvisible --name '^Tunora Music$'; }
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep 0.5
}
# The colour the screen shows at X Y, as RRGGBB.
pixel() { import -window root -crop "1x1+$1+$2" +repage -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | tr -d '#'; }
# Whether the screen at X Y shows the colour RRGGBB, each channel within 24.
shows() {
  local at
  at=$(pixel "$1" "$2")
  [ -n "$at" ] || return 1
  for i in 0 2 4; do
    local d=$((16#${at:$i:2} - 16#${3:$i:2}))
    [ "${d#-}" -le 24 ] || return 1
  done
}
hides() { ! shows "$@"; }

within 120 shown || fail "no window"
window=$(shown | head -n 1)

# The first start's support dialog (its black Support button), put away
# with its "Maybe Later"; the update the release feed offers comes after it
# (its black Update button lower down), put away with its "Later".
within 60 shows 730 450 000000 || fail "no support dialog on the first start"
import -window root "$work/1-support.png"
click 655 462
within 10 hides 730 450 000000 || fail "the support dialog stays after Maybe Later"
if within 10 shows 780 495 000000; then
  import -window root "$work/1-update.png"
  click 686 480
  within 10 hides 780 495 000000 || fail "the update dialog stays after Later"
  echo "the update was offered"
fi
import -window root "$work/2-home.png"

# The rail's search destination, the field, the query and Enter: the song's
# row shows its artwork.
click 40 370
click 730 25
xdotool type --delay 50 "loopback tone"
xdotool key Return
within 30 logged '/youtubei/v1/search' || fail "no search was sent"
within 20 shows 292 144 2e7d6b || fail "no song row in the results"
import -window root "$work/3-results.png"

# The song's row plays it: the media host is asked for its ranges, and the
# mini player shows.
click 420 144
within 60 logged '"service":"media","method":"GET"' || fail "no media range was asked after the click"
within 20 shows 640 763 2e7d6b || fail "no mini player"
import -window root "$work/4-playing.png"

# The window's close request ends the program and then the demo.
python3 - "$window" <<'EOF'
# Sends WM_DELETE_WINDOW to the window, as a window manager's close button does.
import ctypes
import sys

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.xclient.data[1] = 0  # CurrentTime
x11.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
x11.XFlush(display)
x11.XCloseDisplay(display)
EOF

for _ in $(seq 300); do
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$demo_pid" 2>/dev/null && fail "the program did not end after its window's close"
status=0
wait "$demo_pid" || status=$?
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
grep -q "nothing left the loopback" "$out" || fail "the demo reports a request off the loopback"
grep -q "the hostile image was never fetched" "$out" || fail "the hostile image was fetched"

# Every logged request named a loopback address.
python3 - "$log" <<'EOF' || fail "a logged request named another host"
import ipaddress
import json
import sys
from urllib.parse import urlsplit

count = 0
for line in open(sys.argv[1], encoding="utf-8"):
    host = urlsplit(json.loads(line)["url"]).hostname
    if host != "localhost" and not ipaddress.ip_address(host).is_loopback:
        sys.exit("off the loopback: " + line)
    count += 1
print(count, "requests, all on the loopback")
EOF
echo "the demo's walk passed"
