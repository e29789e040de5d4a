#pragma once
// The tone synthesizer's modes, as the audio component's set_synth_mode
// takes them.

namespace synth_mode {
constexpr int silence = 0;
constexpr int dial_tone = 1;
constexpr int ringback = 2;
constexpr int speech_path = 3;  // the call's own audio
constexpr int ringer = 5;
constexpr int ringer_replay = 6;
constexpr int congestion = 10;
constexpr int call_waiting = 11;
constexpr int dialling = 14;
constexpr int holding_reminder = 16;
constexpr int connect_indication = 18;
}  // namespace synth_mode
