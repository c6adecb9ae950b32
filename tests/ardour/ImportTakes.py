#!/usr/bin/env python3
# Quillomat - rolling capture plug-in
# Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
#
# Takes land in a real DAW where they were played. Our host plays through the bundle with its
# transport running and Ctrl+S saves each take from the plug-in's window (TimelineTake.sh):
# a plain take, and a take whose count-in began before the timeline's zero, selected from its
# sound after zero. Debian's Ardour, in its GUI on this X display with a JACK server on the
# dummy driver, then imports each "at its timestamp", and the region must lie at the sample
# where the selection was played.
#   ImportTakes.py HOST VST3_BUNDLE        (on an X display: see InXvfb.sh)
# Exits 77 (CTest's skip), saying why, where Ardour or JACK cannot run here.

import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time
from xml.etree import ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from host_checks import check, fail, skip, start_jack, stop_jack  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 48000
SUPERCLOCKS_PER_SECOND = 282240000  # Ardour 7's unit of audio time in a session file

# Ardour 7.3's UI signals, as the "signals" bit string of a Lua action hook: 49 of them, the
# most significant first, and the timer's is bit 46.
SIGNAL_COUNT, TIMER_SIGNAL = 49, 46

# The hook: some ticks after the editor opens, it imports the file at its timestamp (the
# largest audio-time position means "the file's own"), saves the session and writes a marker.
HOOK = r'''
local WAV = [=[%s]=]
local MARKER = [=[%s]=]
local ticks, done = 0, false
return function (signal, ref, ...)
  if done or not Session then return end
  ticks = ticks + 1
  if ticks < 30 then return end
  done = true
  local ok, err = pcall (function ()
    local files = C.StringVector ()
    files:push_back (WAV)
    local pos = Temporal.timepos_t.max (Temporal.TimeDomain.AudioTime)
    Editor:do_import (files, Editing.ImportDistinctFiles, Editing.ImportAsTrack, ARDOUR.SrcQuality.SrcBest,
      ARDOUR.MidiTrackNameSource.SMFTrackName, ARDOUR.MidiTempoMapDisposition.SMFTempoIgnore,
      pos, ARDOUR.PluginInfo (), ARDOUR.Track (), false)
    Session:save_state ("", false, false, false, false, false)
  end)
  local m = io.open (MARKER .. ".part", "w") m:write (ok and "ok\n" or ("error: " .. tostring (err) .. "\n")) m:close ()
  os.rename (MARKER .. ".part", MARKER) -- the marker is there only once it says how the import went
end
'''


def configure_ardour(home, wav, marker):
    config = os.path.join(home, ".config", "ardour7")
    os.makedirs(config, exist_ok=True)
    open(os.path.join(config, ".a7"), "w").close()  # no first-run wizard
    with open(os.path.join(config, "config"), "w") as out:  # the JACK engine, started at once
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<Ardour>\n  <Config>\n'
                  '    <Option name="try-autostart-engine" value="1"/>\n  </Config>\n  <Extra>\n'
                  '    <AudioMIDISetup>\n      <EngineStates>\n'
                  '        <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="%d"'
                  ' buffer-size="1024" n-periods="2" input-latency="0" output-latency="0" lm-input="0" lm-output="0"'
                  ' active="1" use-buffered-io="0" midi-option="" lru="%d">\n          <MIDIDevices/>\n'
                  '        </State>\n      </EngineStates>\n    </AudioMIDISetup>\n  </Extra>\n</Ardour>\n'
                  % (RATE, int(time.time())))

    signals = ["0"] * SIGNAL_COUNT
    signals[SIGNAL_COUNT - 1 - TIMER_SIGNAL] = "1"
    state = 's = {} s["n"] = "import" s["s"] = [====[-- a test]====] s["f"] = [====[%s]====] s["a"] = {} ' % (HOOK % (wav, marker))
    with open(os.path.join(config, "ui_scripts"), "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<UIScripts>\n  <ActionScript/>\n  <ActionHooks>\n'
                  '    <LuaCallback lua="Lua 5.3" id="424242" name="import" signals="%s">%s</LuaCallback>\n'
                  '  </ActionHooks>\n</UIScripts>\n' % ("".join(signals), base64.b64encode(state.encode()).decode()))


# The positions, in samples, of the regions on the tracks' playlists of a saved Ardour 7 session
# (a region's "length" is "a<length>@a<position>", in superclocks).
def region_positions(session_file):
    root = ElementTree.parse(session_file).getroot()
    return [int(region.get("length").split("@a")[1]) * RATE // SUPERCLOCKS_PER_SECOND
            for playlist in root.iter("Playlist") for region in playlist.findall("Region")]


# Imports the file at its timestamp into a new session in Ardour's GUI: the regions' positions.
def imported_positions(wav, work, env):
    run = tempfile.mkdtemp(prefix="import-", dir=work)
    home = os.path.join(run, "home")
    env = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local", "share"))
    session, marker = os.path.join(run, "session"), os.path.join(run, "marker")
    made = subprocess.run(["ardour7-new_session", "-s", str(RATE), session, "session"], env=env, capture_output=True, text=True)
    check(made.returncode == 0, "a new Ardour session at %d Hz" % RATE)
    configure_ardour(home, wav, marker)

    server = start_jack(env, 1024)
    ardour = subprocess.Popen(["ardour", "-n", "-a", session], env=env, stdout=open(os.path.join(run, "ardour.log"), "w"),
                              stderr=subprocess.STDOUT)
    try:
        # However slow the machine: until the hook has run, or Ardour has gone.
        while not os.path.exists(marker) and ardour.poll() is None:
            time.sleep(0.2)

        if not os.path.exists(marker):
            print(open(os.path.join(run, "ardour.log")).read()[-3000:])
            fail("Ardour ended before it imported the take")

        result = open(marker).read().strip()
        check(result == "ok", "Ardour imported %s at its timestamp and saved the session (%s)" % (os.path.basename(wav), result))

        # Ctrl+Q to the editor: the session is saved, so Ardour quits without asking.
        subprocess.run(["xdotool", "search", "--name", " - Ardour$", "windowactivate", "--sync", "key", "ctrl+q"], env=env,
                       capture_output=True)
        try:
            ardour.wait(timeout=60)
        except subprocess.TimeoutExpired:
            pass
    finally:
        if ardour.poll() is None:
            ardour.kill()
            ardour.wait()
        stop_jack(server)

    return region_positions(os.path.join(session, "session.ardour"))


def main():
    host, bundle = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])

    for tool in ("ardour", "ardour7-new_session", "jackd", "jack_wait", "xdotool"):
        if shutil.which(tool) is None:
            skip("%s is not installed" % tool)

    work = tempfile.mkdtemp(prefix="quillomat-ardour-import-")
    env = dict(os.environ, TMPDIR=work, JACK_NO_AUDIO_RESERVATION="1")
    env.pop("JACK_DEFAULT_SERVER", None)  # Ardour's JACK backend joins the default server

    try:
        takes = os.path.join(work, "takes")
        os.makedirs(takes)
        played = subprocess.run([os.path.join(HERE, "..", "TimelineTake.sh"), host, bundle, takes], env=env)
        check(played.returncode == 0, "our host played the takes through the bundle and saved them from its window")

        # Where the transport started, where the sound (and so the selection) started.
        for start, sound, what in ((48000, 48000, "a plain take"), (-1000, 1000, "a take whose count-in began before zero")):
            positions = imported_positions(os.path.join(takes, "%d_%d.wav" % (start, sound)), work, env)
            check(positions == [sound], "%s, selected from sample %d: Ardour places its region at %s"
                  % (what, sound, ", ".join(map(str, positions)) or "nothing"))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("All checks passed.")


if __name__ == "__main__":
    main()
