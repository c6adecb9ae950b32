#!/usr/bin/env python3
# Quillomat - rolling capture plug-in
# Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
#
# Quillomat in a real DAW session, headless: Debian's Ardour (its Lua session runner) on a JACK
# server with the dummy driver, a track carrying the VST3 and the LV2 plug-in.
#   ArdourSession.py VST3_BUNDLE LV2_BUNDLE
# The preferences new instances start from are set to chosen values, so the session saves
# them; they are then reset to the defaults, and the reloaded session must bring the chosen
# values back into both plug-ins. Exits 77 (CTest's skip), saying why, where Ardour or JACK
# cannot run here.

import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SCANNER = "/usr/lib/ardour7/ardour-vst3-scanner"
LV2_URI = "https://tervalen.audio/plugins/quillomat"

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from host_checks import check, fail, server_output, start_jack, stop_jack, from_juce_base64, same_settings, settings_in, skip  # noqa: E402


def preferences(home, hue, grid, seconds, width, height):
    folder = os.path.join(home, ".config", "Tervalen Audio")  # the user's configuration folder
    os.makedirs(folder, exist_ok=True)
    values = {"hueOffset": hue, "showGrid": grid, "bufferSeconds": seconds, "editorWidth": width, "editorHeight": height}
    with open(os.path.join(folder, "Quillomat.settings"), "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n' + "".join(
            '  <VALUE name="%s" val="%s"/>\n' % item for item in values.items()) + "</PROPERTIES>\n")


# What a saved session holds of both plug-ins: the VST3's chunk, and the LV2's state directory.
def saved_settings(session_dir, snapshot):
    text = open(os.path.join(session_dir, snapshot + ".ardour")).read()
    chunk = re.search(r'type="vst3"[^>]*>.*?<chunk>([^<]*)</chunk>', text, re.S)
    vst3 = settings_in(base64.b64decode(chunk.group(1))) if chunk else None
    lv2 = None
    processor = re.search(r'<Processor id="(\d+)"[^>]*type="lv2"[^>]*>.*?state-dir="([^"]+)"', text, re.S)
    if processor:
        ttl = open(os.path.join(session_dir, "plugins", processor.group(1), processor.group(2), "state.ttl")).read()
        string = re.search(re.escape(LV2_URI) + r':StateString> "([^"]*)"', ttl)
        lv2 = settings_in(from_juce_base64(string.group(1))) if string else None
    return vst3, lv2


# Runs a Lua script in Ardour's session runner on a JACK server of its own: a server that
# outlived one client may refuse the next. A run whose server failed under it is tried again,
# after prepare() has put back what the run needs (a failed run may leave a half-made session).
# On a busy machine Ardour's JACK backend loses its server now and then, with no plug-in loaded
# as well (the server reads requests it does not know, and Ardour's next one fails): in a run of
# tests beside this one, several runs in a row can meet it, and each that does ends in seconds.
# A run that went wrong without Ardour reporting JACK errors is the result as it stands.
def run_lua(script, work, env, succeeded, prepare=lambda: None):
    path = os.path.join(work, "script.lua")
    open(path, "w").write(script)

    for attempt in range(10):
        prepare()
        server = start_jack(env, 1024, give_up=skip if attempt == 0 else fail)
        try:
            run = subprocess.run(["ardour7-lua", path], capture_output=True, text=True, env=env, timeout=300)
            said = server_output(server)
        finally:
            stop_jack(server)
            time.sleep(0.5)

        print(run.stdout[-2000:])
        if succeeded(run.stdout) or "[ERROR]: JACK:" not in run.stdout:
            return run.stdout
        print(said)
        print("(the JACK server failed under Ardour; trying again)")

    return run.stdout


CHOSEN = {"hueOffset": 0.25, "showGrid": 1.0, "bufferSeconds": 300.0, "editorWidth": 1000.0, "editorHeight": 500.0}


def main():
    vst3_bundle, lv2_bundle = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])

    for tool in ("ardour7-lua", "jackd", "jack_wait", SCANNER):
        if shutil.which(tool) is None:
            skip("%s is not installed" % tool)

    work = tempfile.mkdtemp(prefix="quillomat-ardour-")
    home = os.path.join(work, "home")
    env = dict(os.environ, HOME=home, TMPDIR=work, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), LV2_PATH=os.path.join(home, ".lv2"), JACK_NO_AUDIO_RESERVATION="1")
    env.pop("JACK_DEFAULT_SERVER", None)  # Ardour's JACK backend joins the default server
    shutil.copytree(vst3_bundle, os.path.join(home, ".vst3", "Quillomat.vst3"))
    shutil.copytree(lv2_bundle, os.path.join(home, ".lv2", "Quillomat.lv2"))
    preferences(home, 0.25, 1, 300.0, 1000, 500)

    try:
        scan = subprocess.run([SCANNER, os.path.join(home, ".vst3", "Quillomat.vst3")], env=dict(env, LD_LIBRARY_PATH="/usr/lib/ardour7"),
                              capture_output=True, text=True, timeout=120)
        check(scan.returncode == 0, "Ardour's scanner indexed the VST3 bundle")

        session = os.path.join(work, "session")
        out = run_lua('''
AudioEngine:set_backend("JACK", "", "")
create_session("%s", "session", 48000)
local track = Session:new_audio_track(2, 2, nil, 1, "Take", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local vst3 = ARDOUR.LuaAPI.new_plugin(Session, "Quillomat", ARDOUR.PluginType.VST3, "")
local lv2 = ARDOUR.LuaAPI.new_plugin(Session, "%s", ARDOUR.PluginType.LV2, "")
print("loaded vst3", not vst3:isnil(), "lv2", not lv2:isnil())
track:add_processor_by_index(vst3, 0, nil, true)
track:add_processor_by_index(lv2, 1, nil, true)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
for _ = 1, 1200 do if Session:transport_sample() > 48000 or not AudioEngine:running() then break end ARDOUR.LuaAPI.usleep(50000) end
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
for _ = 1, 1200 do if not Session:transport_rolling() or not AudioEngine:running() then break end ARDOUR.LuaAPI.usleep(50000) end
print("rolled", Session:transport_sample())
Session:save_state("", false, false, false, false, false)
''' % (session, LV2_URI), work, env, lambda out: re.search(r"rolled\s+[1-9]", out) is not None,
                      lambda: shutil.rmtree(session, ignore_errors=True))
        check("loaded vst3 true lv2 true" in out, "the session carries the VST3 and the LV2 plug-in on one track")
        rolled = re.search(r"rolled\s+(\d+)", out)
        check(rolled is not None and int(rolled.group(1)) > 48000, "the transport rolled (%s samples)" % (rolled.group(1) if rolled else "no"))

        vst3, lv2 = saved_settings(session, "session")
        print("saved: vst3", vst3, "lv2", lv2)
        check(same_settings(vst3, CHOSEN), "the VST3's state in the session holds the chosen settings")
        check(same_settings(lv2, CHOSEN), "the LV2's state in the session holds them too")

        # New instances now start from the defaults: only the session can bring the values back.
        preferences(home, 0.0, 0, 120.0, 900, 420)
        out = run_lua('''
AudioEngine:set_backend("JACK", "", "")
load_session("%s", "session")
for p in Session:get_routes():iter() do
  local i = 0
  while not p:nth_plugin(i):isnil() do print("found", p:nth_plugin(i):name()); i = i + 1 end
end
Session:save_state("reloaded", false, false, false, false, false)
''' % session, work, env, lambda out: len(re.findall(r"found\s+Quillomat", out)) == 2)
        check(len(re.findall(r"found\s+Quillomat", out)) == 2, "the reloaded session has both plug-ins back")

        vst3, lv2 = saved_settings(session, "reloaded")
        print("reloaded: vst3", vst3, "lv2", lv2)
        check(same_settings(vst3, CHOSEN), "the VST3 restored its settings from the session")
        check(same_settings(lv2, CHOSEN), "the LV2 restored its settings from the session")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
