#!/usr/bin/env bash
# Ardour 7 with its GUI on a virtual X server of its own opens a session whose track holds the plug-in, with the
# plug-in's editor open; the editor must show inside Ardour's plug-in window, which is written to OUT.png.
# Then the pointer works the editor there: a click on the gear must open the settings panel (OUT-settings.png),
# and "5.1 ITU" taken from the channel layout's menu (OUT-layout.png) must reach the meter's state that Ardour
# saves on Ctrl+S (parameter 13, "Channel Configuration"). Each of the two edits must mark the session modified
# (a "*" before the main window's title), which opening the session and the editor must not.
#   ardour-editor-screenshot.sh vst3|lxvst PLUGIN NAME VENDOR OUT.png
# PLUGIN is the VST3 bundle or the VST2 library.
set -euo pipefail
kind=$1 plugin=$2 name=$3 vendor=$4 out=$5
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb_pid="" ardour_pid=""
cleanup() {
    if [ -n "$ardour_pid" ]; then kill "$ardour_pid" 2>/dev/null || true; wait "$ardour_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$work/home" "$work/config/ardour7" "$work/cache" "$work/plugins"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
case "$kind" in
vst3)
    bundle=$(cd "$plugin" && pwd)
    export VST3_PATH=$(dirname "$bundle")
    LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f "$bundle" >/dev/null 2>&1 || true
    type=VST3 title="T: $name (by $vendor) [VST3]" state_kind=vst3
    ;;
lxvst)
    cp "$plugin" "$work/plugins/"
    copy="$work/plugins/$(basename "$plugin")"
    # Ardour ignores a scanner cache older than the library: give the copy a whole second in the past.
    touch -d "@$(($(date +%s) - 5))" "$copy"
    export LXVST_PATH=$work/plugins
    LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst-scanner -f "$copy" >/dev/null 2>&1 || true
    type=LXVST title="T: $name (by $vendor) [VST]" state_kind=vst2-bank
    ;;
*) fail "kind must be vst3 or lxvst" ;;
esac

# The session, made headless, with the editor window marked open.
unset DISPLAY
export SESSION_DIR=$work/session PLUGIN_NAME=$name PLUGIN_TYPE=$type
timeout 300 ardour7-lua "$here/editor-session.lua" </dev/null >"$work/create.log" 2>&1 ||
    fail "creating the session: $(tail -n 20 "$work/create.log")"
python3 "$here/open-editor-on-load.py" "$work/session/editor.ardour" "$kind" >/dev/null

# Ardour's own settings: no first-run dialogs, the Dummy backend started at once.
touch "$work/config/ardour7/.a7"
cat >"$work/config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Sine Wave" input-device="Sine Wave" output-device="Sine Wave" sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0" input-channels="0" output-channels="0" active="1" use-buffered-io="0" midi-option="None (Dummy)" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML

# A virtual X server on a display number free both as a lock file and as an abstract socket.
for _ in $(seq 20); do
    n=$((1000 + RANDOM % 30000))
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix; then
        continue
    fi
    Xvfb ":$n" -nolisten tcp -screen 0 1600x1200x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -S "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -S "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        break
    fi
    xvfb_pid=""
done
[ -n "$xvfb_pid" ] || fail "Xvfb did not start"

ardour -n -a "$work/session/editor.ardour" >"$work/ardour.log" 2>&1 &
ardour_pid=$!
pattern=$(sed 's/[][\.*^$()+?{}|]/\\&/g' <<<"$title")
# Polled rather than waited for with --sync: a window that Ardour destroys during xdotool's tree walk ends
# xdotool with an X error.
window=""
for _ in $(seq 360); do
    window=$(xdotool search --name "^$pattern\$" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    kill -0 "$ardour_pid" 2>/dev/null || break
    sleep 0.5
done
[ -n "$window" ] || fail "Ardour opened no editor window \"$title\": $(tail -n 20 "$work/ardour.log")"
# Time for the editor to paint a few frames of its run loop.
sleep 5
tree=$(xwininfo -tree -id "$window")
echo "$tree"
# The plug-in's own window is a descendant of Ardour's window: at least the meter's minimum editor size.
grep -qE '\b(9[3-9][0-9]|[1-9][0-9]{3})x(5[7-9][0-9]|[6-9][0-9]{2}|[1-9][0-9]{3})\+' <<<"$tree" ||
    fail "no editor window of the meter's size inside Ardour's window"
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
# A picture of one colour means the editor drew nothing.
colours=$(convert "$out" -format '%k' info:)
[ "$colours" -gt 50 ] || fail "the screenshot has only $colours colours"
echo "screenshot of \"$title\" in $out ($colours colours)"

# ---- The pointer in Ardour's window ----
pictures=$(dirname "$out")
base=$(basename "$out" .png)
plugin=$(awk '/ 935x575\+0\+0 /{print $1; exit}' <<<"$tree")
[ -n "$plugin" ] || fail "no window of the meter's default size in Ardour's window"
# The plug-in's window within Ardour's (below its toolbar), for pixels of Ardour's screenshots.
corner() { xwininfo -id "$1" | awk -v key="$2" '$0 ~ "Absolute upper-left " key {print $NF}'; }
dx=$(($(corner "$plugin" X) - $(corner "$window" X)))
dy=$(($(corner "$plugin" Y) - $(corner "$window" Y)))
# The colour of a pixel of the plug-in's window in a screenshot.
pixel() { convert "$1" -format "%[hex:p{$((dx + $2)),$((dy + $3))}]" info:; }
# A point of the open settings panel has the title bar's colour.
panel_shown() { [ "$(pixel "$1" 710 300)" = "$(pixel "$1" 30 40)" ]; }

# Ardour's main window; its title starts with "*" while the session has unsaved changes. Opening the session
# and the editor is no edit; the user's click in the editor is one, which must reach Ardour, or quitting would
# lose it.
main=$(xdotool search --name "^\\*?editor - Ardour\$" 2>/dev/null | head -n 1) || true
[ -n "$main" ] || fail "no main window of Ardour"
title() { xdotool getwindowname "$main" 2>/dev/null || true; }
modified() { [[ "$(title)" == \** ]]; }
! modified || fail "the session shows modified before any edit: \"$(title)\""

shot=$work/shot.png
import -window "$window" "$shot"
! panel_shown "$shot" || fail "the settings panel shows before any click"
xdotool mousemove --window "$plugin" 895 40 sleep 0.3 click 1
for _ in $(seq 40); do
    sleep 0.25
    import -window "$window" "$shot"
    panel_shown "$shot" && break
done
panel_shown "$shot" || fail "a click on the gear opened no settings panel"
cp "$shot" "$pictures/$base-settings.png"
echo "the gear opened the settings panel: $pictures/$base-settings.png"
for _ in $(seq 20); do
    modified && break
    sleep 0.25
done
modified || fail "the click on the gear left the session unmodified: \"$(title)\""
echo "the click on the gear marked the session modified: \"$(title)\""
# Saved, the session is unmodified until the next edit.
xdotool key --window "$main" ctrl+s
for _ in $(seq 40); do
    modified || break
    sleep 0.25
done
! modified || fail "Ctrl+S left the session modified: \"$(title)\""

# The channel layout's menu: our own override-redirect window on the root, new after the click.
windows() { xwininfo -root -children | awk '/^ +0x/{print $1}' | sort; }
before=$(windows)
xdotool mousemove --window "$plugin" 82 545 sleep 0.3 click 1
menu=""
for _ in $(seq 40); do
    sleep 0.25
    for id in $(comm -13 <(echo "$before") <(windows)); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        if grep -q "Override Redirect State: yes" <<<"$info" && grep -q "IsViewable" <<<"$info"; then
            menu=$id
        fi
    done
    [ -n "$menu" ] && break
done
[ -n "$menu" ] || fail "a click on the channel layout opened no menu"
# Its fourth item, "5.1 ITU": 4 pixels of margin, 22 per item.
xdotool mousemove --window "$menu" 40 $((4 + 3 * 22 + 11)) sleep 0.3 click 1
sleep 1
import -window "$window" "$pictures/$base-layout.png"
for _ in $(seq 20); do
    modified && break
    sleep 0.25
done
modified || fail "taking \"5.1 ITU\" left the session unmodified: \"$(title)\""
echo "taking \"5.1 ITU\" marked the session modified: \"$(title)\""

# Ctrl+S in Ardour's main window saves the session with the meter's state.
saved=false
for attempt in $(seq 0 59); do
    # Saved again every 5 s: on a busy machine the choice may reach the plug-in after an earlier save.
    [ $((attempt % 10)) -ne 0 ] || xdotool key --window "$main" ctrl+s
    sleep 0.5
    chunk=$(grep -o '<chunk[^>]*>[^<]*</chunk>' "$work/session/editor.ardour" | head -n 1 |
        sed 's/<[^>]*>//g') || true
    [ -n "$chunk" ] || continue
    base64 -d <<<"$chunk" >"$work/chunk.bin"
    # Ardour's container of a VST3 state starts with a 48-byte header.
    if [ "$kind" = vst3 ]; then
        tail -c +49 "$work/chunk.bin" >"$work/state.bin"
    else
        cp "$work/chunk.bin" "$work/state.bin"
    fi
    if python3 "$here/meter-parameter-check.py" "$state_kind" "$work/state.bin" 13 3; then
        saved=true
        break
    fi
done
$saved || fail "\"5.1 ITU\" did not reach the saved state"
echo "\"5.1 ITU\" reached the saved session: $pictures/$base-layout.png"
