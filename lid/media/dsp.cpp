/*
 * Takes microphone samples from a WAV file and writes the mixed speaker signal to another file.
 * For each packet time mic_frame supplies the samples to send, play_frame queues received audio
 * per channel, and speaker_frame sums queues and tones, then removes what it used. mix_received
 * only reads a queue, so it has to run before speaker_frame takes the same audio away.
 */
#include "lid/media/dsp.h"

#include <algorithm>
#include <cmath>

#include "core/files.h"
#include "core/log.h"
#include "platform/platform.h"

namespace {

constexpr size_t kMaxQueued = 8000;  // one second per channel

// Saturates where a plain cast would wrap: 40000 becomes 32767, not -25536.
int16_t clip(int v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// The output limiter: a sample that the volume would raise past this level
// turns the gain down at once; the gain then comes back by 6 dB a second.
constexpr double kLimitLevel = 32000.0;
// Applied once per sample: after 8000 steps a gain of 0.5 is back at 1.0.
const double kLimiterRelease = std::pow(2.0, 1.0 / 8000.0);

}  // namespace

host_dsp& media_dsp() {
  static host_dsp dsp;
  return dsp;
}

void host_dsp::init(const std::string& mic_path, const std::string& speaker_path) {
  mic_.clear();
  mic_position_ = 0;
  str file = file_read(str(mic_path.c_str()));
  // An empty read leaves the microphone silent without a warning; a failed decode may have filled
  // part of mic_, hence the clear.
  if (!file.empty() && !wav_decode(file, mic_)) {
    log_printf(LOG_WARN, LOG_MOD_LID, "DSP: %s is no usable WAV file, microphone silent\n", mic_path.c_str());
    mic_.clear();
  }
  std::string speaker = platform_path(speaker_path);
  if (!speaker_.open(speaker))
    log_printf(LOG_WARN, LOG_MOD_LID, "DSP: cannot write %s\n", speaker.c_str());
}

void host_dsp::close() { speaker_.close(); }

void host_dsp::set_audio_device(int kind, int route) {
  if (kind < 0 || kind > 9) return;
  previous_device_ = device_;
  device_ = kind;
  if (kind == kAudioPaging) paging_route_ = route == 0 ? 0 : route == 1 ? 1 : 2;
  if (kind == kAudioNone) {
    audio_mode_ = 0;
    for (cadence_tone& t : tones_) t.stop();
    dtmf_.stop();
    inband_.stop();
  }
}

void host_dsp::set_volume(int number) {
  if (number < 0) number = 0;
  if (number > 8) number = 8;
  muted_ = number == 0;
  // Muting keeps the old gain.
  if (number > 0) mic_gain_ = number;
}

void host_dsp::set_output_level(int number) {
  // Level 8 gives attenuation 8, unity; level 16 gives 0, which is +12 dB.
  int a = 16 - number;
  attenuation_ = a < 0 ? 0 : a > 16 ? 16 : a;
}

void host_dsp::play_tone(bool on, int slot, int frequency, int on_ms, int frequency2, int off_ms) {
  if (slot < 0 || slot > 3) return;
  if (on) {
    tones_[slot].start(frequency, on_ms, frequency2, off_ms);
  } else {
    tones_[slot].stop();
  }
}

void host_dsp::local_dtmf(bool press, char key, int volume) {
  if (press) {
    dtmf_.start(key, volume);
  } else {
    dtmf_.stop();
  }
}

void host_dsp::call_dtmf_key(bool press, char key, int dtmf_type, bool local_enabled, int volume) {
  if (dtmf_type == 1) {
    if (press) {
      inband_.start(key, 15);
    } else {
      inband_.stop();
    }
  }
  // A release passes whatever the settings, so a local tone cannot hang after they change.
  if (dtmf_type == 1 || dtmf_type == 2 || local_enabled || !press) local_dtmf(press, key, volume);
}

void host_dsp::mic_frame(int16_t* out, int count) {
  // Gain 5 is unity; each step is 2 dB.
  double gain = std::pow(10.0, (mic_gain_ - 5) * 2 / 20.0);
  for (int i = 0; i < count; ++i) {
    // The position moves on while muted too; past the end of the file come zeros.
    int16_t s = mic_position_ < mic_.size() ? mic_[mic_position_++] : 0;
    int v = muted_ ? 0 : static_cast<int>(s * gain);
    // The in-band digit is added after the mute, so it is still sent from a muted microphone.
    out[i] = clip(v + inband_.next_sample());
  }
}

void host_dsp::play_frame(int channel, const int16_t* samples, int count) {
  if (channel < 0 || channel > 1 || count <= 0) return;
  pcm_samples& q = queued_[channel];
  q.append(samples, static_cast<size_t>(count));
  if (q.size() > kMaxQueued) q.erase(0, q.size() - kMaxQueued);  // the oldest audio goes
}

void host_dsp::mix_received(int channel, int16_t* samples, int count) const {
  if (channel < 0 || channel > 1 || count <= 0) return;
  const pcm_samples& q = queued_[channel];
  const int n = std::min(count, static_cast<int>(q.size()));
  for (int i = 0; i < n; ++i) samples[i] = clip(samples[i] + q[static_cast<size_t>(i)]);
}

void host_dsp::speaker_frame(int count, bool synth, tone_player& player) {
  last_frame_.assign(static_cast<size_t>(count), 0);
  // Attenuation 8 is unity; each step is 1.5 dB. The volumes above unity
  // would clip loud audio: the limiter holds the peaks below full scale.
  double gain = std::pow(10.0, -(attenuation_ - 8) * 1.5 / 20.0);
  for (int i = 0; i < count; ++i) {
    int v = 0;
    for (pcm_samples& q : queued_)
      if (static_cast<size_t>(i) < q.size()) v += q[static_cast<size_t>(i)];
    if (synth) v += player.next_sample();
    for (cadence_tone& t : tones_) v += t.next_sample();
    v += dtmf_.next_sample();
    const double raised = v * gain;
    const double peak = std::fabs(raised);
    // The gain carries over between frames. At +12 dB a sum of 20000 rises to about 79600, so the
    // gain drops to about 0.40 and the output is 32000.
    if (peak * limiter_gain_ > kLimitLevel) limiter_gain_ = kLimitLevel / peak;
    else limiter_gain_ = std::min(1.0, limiter_gain_ * kLimiterRelease);
    last_frame_[static_cast<size_t>(i)] = clip(static_cast<int>(raised * limiter_gain_));
  }
  for (pcm_samples& q : queued_) q.erase(0, std::min(q.size(), static_cast<size_t>(count)));
  // Without a device the frame is still mixed and the queues drained, so stale audio does not play
  // once a device is chosen.
  if (device_ != kAudioNone) speaker_.append(last_frame_.data(), count);
}
