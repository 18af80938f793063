-- Drives Ardour headless (ardour7-lua, the Dummy backend): a MIDI track per plug-in format with the
-- test notes before the instrument; lists each format's presets as Ardour shows them and loads the
-- named ones from that list, each load timed; with CELVANE_EXPORTS set, exports after each load.
-- Environment: CELVANE_SESSION (folder), CELVANE_PRESETS (names, "|" apart), CELVANE_FORMATS ("VST3
-- LV2" unless set), CELVANE_EXPORTS (folder, optional).
local session_folder = os.getenv ("CELVANE_SESSION")
local exports = os.getenv ("CELVANE_EXPORTS")
local wanted = {}
for name in string.gmatch (os.getenv ("CELVANE_PRESETS"), "[^|]+") do table.insert (wanted, name) end

local function fail (message) print ("FAIL: " .. message); io.stdout:flush (); os.exit (1) end

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no Dummy backend")
if not create_session (session_folder, "celvane", 48000) then fail ("no session") end

local all_formats = {
	{ name = "VST3", id = "ABCDEF019182FAEB59656C76436C766E", type = ARDOUR.PluginType.VST3 },
	{ name = "LV2", id = "https://yelvo.audio/plugins/celvane", type = ARDOUR.PluginType.LV2 },
}
local formats = {}
for _, format in ipairs (all_formats) do
	if string.find (" " .. (os.getenv ("CELVANE_FORMATS") or "VST3 LV2") .. " ", " " .. format.name .. " ", 1, true) then
		table.insert (formats, format)
	end
end

-- Listing the plug-ins makes Ardour read its plug-in caches (the VST3 scanner's included).
local found = {}
for p in ARDOUR.LuaAPI.list_plugins ():iter () do found[p.unique_id] = true end

local tracks = {}
for _, format in ipairs (formats) do
	if not found[format.id] then fail (format.name .. ": Ardour did not find the plug-in") end
	local list = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
		true, ARDOUR.PluginInfo (), nil, nil, 1, format.name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
	local track = list:front ()
	local notes = ARDOUR.LuaAPI.new_luaproc (Session, "Celvane Test Notes")
	if notes:isnil () then fail ("the test notes script was not found") end
	track:add_processor_by_index (notes, 0, nil, true)
	local instrument = ARDOUR.LuaAPI.new_plugin (Session, format.id, format.type, "")
	if instrument:isnil () then fail (format.name .. ": Ardour did not find the plug-in") end
	track:add_processor_by_index (instrument, 1, nil, true)
	tracks[format.name] = { track = track, plugin = instrument:to_insert ():plugin (0) }
end

local preset = "c3e1e1d0-6a2b-4c1e-9d5e-3f2a1b0c9d8e" -- the test's own export preset: 24-bit WAV, no dither
for _, format in ipairs (formats) do
	-- Only this format's track plays into the export.
	for other, t in pairs (tracks) do t.track:set_active (other == format.name, nil) end
	local plugin = tracks[format.name].plugin

	local labels = {}
	for p in plugin:get_info ():get_presets (false):iter () do table.insert (labels, p.label) end
	print (format.name .. " presets: " .. #labels)
	for _, label in ipairs (labels) do print (format.name .. " preset: " .. label) end

	for _, name in ipairs (wanted) do
		local record = plugin:preset_by_label (name)
		if not record then fail (format.name .. ": no preset \"" .. name .. "\" in Ardour's list") end
		local started = os.clock ()
		io.stdout:flush ()
		if not plugin:load_preset (record) then fail (format.name .. ": loading \"" .. name .. "\" failed") end
		print (string.format ("%s loaded: %s (%.3f s)", format.name, name, os.clock () - started))

		if not os.getenv ("CELVANE_EXPORTS") then goto next end
		-- Each export in a folder of its own: the file is named after the session, not the export.
		local folder = exports .. "/" .. format.name .. " - " .. name
		os.execute ("mkdir -p '" .. folder .. "'")
		local export = Session:simple_export ()
		export:set_name (name)
		export:set_folder (folder)
		export:set_range (0, 4 * 48000)
		if not export:set_preset (preset) then fail ("the export preset was not found") end
		if not export:run_export () then fail (format.name .. ": exporting \"" .. name .. "\" failed") end
		print (format.name .. " exported: " .. name)
		io.stdout:flush ()
		::next::
	end
end
-- The session as saved, opened again: each instrument's state goes back through the same calls a
-- preset takes, within the same time limit.
if not os.getenv ("CELVANE_EXPORTS") then
	Session:save_state ("", false, false, false, false, false)
	close_session ()
	local started = os.clock ()
	io.stdout:flush ()
	if not load_session (session_folder, "celvane") then fail ("the saved session did not open") end
	print (string.format ("session restored (%.3f s)", os.clock () - started))
end
print ("done")
