-- A headless Ardour session with one plug-in on a stereo track, driven by ardour-vst3-session.sh.
--   SESSION_MODE=create: new session, plug-in inserted, transport rolled over the Dummy backend's sine input,
--                        session saved.
--   SESSION_MODE=reload: the saved session loaded, the plug-in found again, session saved again.
local dir = os.getenv("SESSION_DIR")
local name = os.getenv("SESSION_NAME")
local plugin = os.getenv("PLUGIN_NAME")
local mode = os.getenv("SESSION_MODE")

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_driver("10x Speed")
backend:set_device_name("Sine Wave")

if mode == "create" then
    local s = create_session(dir, name, 48000)
    assert(s, "session not created")
    local track = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
                                          ARDOUR.TrackMode.Normal, true):front()
    local proc = ARDOUR.LuaAPI.new_plugin(Session, plugin, ARDOUR.PluginType.VST3, "")
    assert(not proc:isnil(), "plug-in not found: " .. plugin)
    assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "plug-in not inserted")
    track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
    Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(1500000)
    assert(Session:transport_rolling(), "transport does not roll")
    Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(300000)
else
    local s = load_session(dir, name)
    assert(s, "session not loaded")
    local track = Session:route_by_name("T")
    assert(not track:isnil(), "track lost")
    local proc = track:nth_plugin(0)
    assert(not proc:isnil(), "plug-in lost")
    assert(proc:display_name() == plugin, "another plug-in: " .. proc:display_name())
    ARDOUR.LuaAPI.usleep(300000)
end
assert(Session:save_state("", false, false, false, false, false) == 0, "session not saved")
close_session()
print("session " .. mode .. ": ok")
