ardour {
	["type"]    = "dsp",
	name        = "Celvane Test Notes",
	category    = "Utility",
	license     = "MIT",
	author      = "Celvane tests",
	description = [[A fixed chord at fixed transport positions, so that an export can be compared with the renderer playing the same notes.]]
}

-- { sample, status, note, velocity }: a chord one second in, released at 2.5 s (48 kHz).
local events = {
	{ 48000, 0x90, 48, 101 }, { 48000, 0x90, 55, 101 }, { 48000, 0x90, 64, 101 },
	{ 120000, 0x80, 48, 0 }, { 120000, 0x80, 55, 0 }, { 120000, 0x80, 64, 0 },
}

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 }, }
end

function dsp_run (_, _, n_samples)
	assert (type (midiout) == "table")
	if not Session:transport_rolling () then return end
	local position = Session:transport_sample ()
	local count = 1
	for _, e in ipairs (events) do
		if e[1] >= position and e[1] < position + n_samples then
			midiout[count] = { time = e[1] - position + 1, data = { e[2], e[3], e[4] } }
			count = count + 1
		end
	end
end
