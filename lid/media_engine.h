#pragma once
// The media session table and the media engine operations the tunnel and
// stream requests call: each voice channel record drives a media_channel
// of lid/media (RTP, RTCP, SRTP, codecs) on lid's sockets, a 20 ms media
// timer on lid's timer queue moves the audio between the channels and the
// software DSP, and a 5 s timer sends RTCP and the quality warnings.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"
#include "lid/codec_tables.h"
#include "lid/media/channel.h"
#include "lid/media/early_media.h"
#include "lid/media/jitter_buffer.h"
#include "lid/timer_queue.h"

class udp;
struct udp_stream;
struct tcp_stream;

struct rtp_stream {
  rtp_stream() { codec_tables_reset(codecs); }
  rtp_stream(const rtp_stream& o);
  rtp_stream& operator=(const rtp_stream& o);

  codec_tables codecs;
  str stream_name;
  str rtcp_name;
  int rtcp_channel = -1;
  str local_ssrc;
  str remote_ssrc;
  str stream_ssrc;
  int hold = 0;
  int hold_state = 0;
  int mode = 0;
  int early_media_timeout = 1000;
  int no_rtp_count = 0;
  int last_codec = 0;
  uint32_t received = 0;
  uint32_t sent = 0;
  int xr_enabled = 0;
  int srtp_tx = 0;
  int srtp_rx = 0;
  int payload_type = 0;
  int packet_samples = 160;
  // The channel's 5 s statistics timer (quality warnings); not copied.
  lid::timeout timer;
  media_channel media;
  early_media early;
  jitter_buffer jitter;
  pcm_buffer mic_pending;  // microphone samples not yet a whole packet
  bool paging = false;     // media started for a multicast paging stream
};

// Most bytes a media TCP connection keeps while waiting for whole packets.
constexpr int kMediaReceiveBufferCap = 256 * 1024;

rtp_stream& media_record(int channel);
list<rtp_stream>& kept_streams();
void media_set_ntp_reference(uint32_t ntp_seconds, uint32_t ntp_fraction, uint32_t local_seconds,
                             uint32_t local_microseconds);
uint32_t media_ntp_seconds();

void rtp_keepalive_send(udp& socket, const str& packet);
void stop_voice_channel(const str& name);
void drop_kept_stream(const str& name);
void bind_stream_record(const str& name, const str& rtcp_name, int channel);
void remove_double_ssrc(const str& name, const str& rtcp_name, rtp_stream& record);
bool close_stream_by_ssrc(const str& ssrc, int hold);
void rtcp_tick();
// Starts the once-a-second PERIODIC_RTP_STATS reports when a record names
// a stream and they are not running; they stop once no record does.
void periodic_rtp_stats_tick();
void report_rtcp_stats(rtp_stream& record);
void rtp_stream_reset(rtp_stream& record);
void rtp_stream_set_mode(rtp_stream& record, int mode);
void rtp_stream_randomize_start(rtp_stream& record);
void dsp_codec_option(rtp_stream& record, bool on);
void parse_srtp_setup(rtp_stream& record, const str& request);
// False (logged, the channel left stopped) for a stream description that
// cannot start: no usable codec, missing or short SRTP keys, a bad frame
// length.
[[nodiscard]] bool parse_codec_setup(rtp_stream& record, const str& request, bool read, bool write);
void parse_rtcp_xr_config(rtp_stream& record, const str& value);
void update_audio_mode();
str vq_session_report(rtp_stream& record, const str& remote, const str& request);
str call_stats_text(int channel);
rtp_stream* find_voice_channel(const str& ssrc);
void tcp_media_input(tcp_stream& stream, const str& data);
void media_play_rtp(udp_stream& stream, rtp_stream& record, const str& packet);
void media_rtcp_receive(rtp_stream& record, const str& packet);
void tcp_stream_set_options(const str& name, int kind, int channel, bool read, bool write, bool ocs,
                            int tos, int hold);
void stop_tcp_media_send(const str& name, const str& rtcp_name);
// A Remote text a stream can send to: empty, or a host and a port 1-65535.
bool stream_remote_ok(const str& remote);
// The multicast paging stream stopped: record 0 stops its paging media.
void media_paging_stopped();
// A dial key (or a KEYS GENERATE key) during a call: in band or as RTP
// events by the running channel's DTMF mode, with the local tone as the
// DSP decides. False when no call runs (the caller plays the local tone).
bool media_dtmf_key(bool press, char key);
// Tone script and music on hold.
bool tone_script_parse_and_start(const str& body);
// Reloads /mnt/moh.wav; its length.
int moh_reload();
// The next `count` bytes of music on hold: the file /mnt/moh.wav from its
// start round again, sent as the payload (G.711 data); zeros without a file.
str moh_payload(int count);
// Starts the media timer (and the one-time set-up) when it is not running.
void media_engine_touch();
// Once a pass, before the wait: stops the media timer while nothing plays
// (its next frame would do nothing but stop it), so that a tone started and
// stopped in one pass wakes no one; starts it again for that frame when
// something plays before the frame's time.
void media_engine_settle();
// Stops the media and statistics timers and every channel (tests, QUIT).
void media_engine_stop();
