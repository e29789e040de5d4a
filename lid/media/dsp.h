#pragma once
// The software DSP of host mode: audio device kind and audio mode, the
// microphone (from $PHONE_ROOT/audio/mic.wav, silence when absent) and the
// speaker (to $PHONE_ROOT/tmp/speaker.wav), gains and mute, the tone
// generator slots, the local DTMF tone, and the mix of everything that
// plays, one frame at a time.

#include <cstdint>
#include <string>

#include "lid/media/tone.h"
#include "lid/media/wav.h"

enum audio_device_kind : int {
  kAudioHandset = 0,
  kAudioHeadset = 1,
  kAudioSpeaker = 2,
  kAudioNone = 3,
  kAudioMicSampling = 4,
  kAudioHandsetSpeaker = 5,
  kAudioHeadsetSpeaker = 6,
  kAudioRinger = 7,
  kAudioRingerHeadset = 8,
  kAudioPaging = 9,
};

class host_dsp {
 public:
  // Reads the microphone file and starts the speaker file. The paths go
  // through platform_path.
  void init(const std::string& mic_path = "/audio/mic.wav",
            const std::string& speaker_path = "/tmp/speaker.wav");
  void close();

  // Device kind 0-9; the route is used by kind 9 only (0 handset, 1
  // headset, else loudspeaker). Kind 3 (none) also sets audio mode 0.
  void set_audio_device(int kind, int route);
  int audio_device() const { return device_; }
  int previous_audio_device() const { return previous_device_; }
  int paging_route() const { return paging_route_; }

  // 0 idle, 1 one call, 2 two voice channels (a conference).
  void set_audio_mode(int mode) { audio_mode_ = mode < 0 ? 0 : mode > 2 ? 2 : mode; }
  int audio_mode() const { return audio_mode_; }

  // Microphone gain 0-8 (0 mutes) and output level (attenuation 16 less
  // the number, limited to 0-16).
  void set_volume(int number);
  bool muted() const { return muted_; }
  int mic_gain() const { return mic_gain_; }
  void set_output_level(int number);
  int attenuation() const { return attenuation_; }
  // Whether voice frames go out as RTP: not while muted with fewer than
  // two active channels, unless RTP on mute is allowed.
  bool sends_voice(bool rtp_on_mute_allowed, int active_channels) const {
    return !muted_ || active_channels >= 2 || rtp_on_mute_allowed;
  }

  // Tone generator slots 0-3 (slot 2 is the knocking tone).
  void play_tone(bool on, int slot, int frequency, int on_ms, int frequency2, int off_ms);
  bool tone_active(int slot) const { return slot >= 0 && slot < 4 && tones_[slot].active(); }

  // The local DTMF tone of a dial key, at a volume of 0-15.
  void local_dtmf(bool press, char key, int volume);
  // A dial key during a call, by the stream's DTMF mode (0 none, 1 in
  // band, 2 RTP events): in band the tone goes into the microphone frames,
  // as events to the channel (dtmf_key there); the local tone sounds with
  // either, and with neither only when local DTMF is switched on.
  void call_dtmf_key(bool press, char key, int dtmf_type, bool local_enabled, int volume);
  bool local_dtmf_active() const { return dtmf_.active(); }

  // The next microphone frame (after gain and mute).
  void mic_frame(int16_t* out, int count);
  // Received audio of voice channel 0 or 1, queued for the next mixes.
  void play_frame(int channel, const int16_t* samples, int count);
  // Audio mode 2, a conference: adds the channel's received audio that the
  // next speaker frame plays to `samples` (what the other channel sends),
  // clipped, so that each far end hears the other.
  void mix_received(int channel, int16_t* samples, int count) const;
  // Mixes one frame: the queued audio of both channels, the tone player
  // when `synth` is set, the tone slots and the local DTMF tone; writes
  // it to the speaker file unless the device kind is none.
  void speaker_frame(int count, bool synth, tone_player& player);
  const pcm_samples& last_frame() const { return last_frame_; }
  uint32_t speaker_samples() const { return speaker_.samples_written(); }

 private:
  int device_ = kAudioNone;
  int previous_device_ = kAudioNone;
  int paging_route_ = 2;
  int audio_mode_ = 0;
  bool muted_ = false;
  int mic_gain_ = 5;
  int attenuation_ = 8;
  pcm_samples mic_;
  size_t mic_position_ = 0;
  pcm_samples queued_[2];
  cadence_tone tones_[4];
  dtmf_tone dtmf_;
  dtmf_tone inband_;
  wav_writer speaker_;
  pcm_samples last_frame_;
  double limiter_gain_ = 1.0;  // 1 while nothing would clip
};

host_dsp& media_dsp();
