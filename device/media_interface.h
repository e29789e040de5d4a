#pragma once
// The media interface: everything that touches sound, stored sound files,
// DTMF or media streams is asked of lid with one LPCP request. No
// operation waits for a reply; requests built while lid is not connected
// are dropped.

#include <cstdint>
#include <optional>

#include "Common/eventloop/sobject.h"
#include "core/list.h"
#include "core/lpcp_link.h"
#include "core/str.h"

class settings;

// One payload format of a stream: the four bytes of the stream body.
struct payload_format {
  int codec_pt = 0;       // the phone's own payload number of the codec
  int negotiated_pt = 0;  // the number negotiated in SDP
  int variant = 14;       // codec variant code
  int numbering = 1;      // 0: lid files the format under negotiated_pt
};

// Everything a stream description ("TUNNEL <protocol> STREAM") carries.
struct stream_description {
  str protocol;  // "UDP" or "TCP"
  str rtp_name;
  int stream = -1;
  str remote;  // "address:port"
  bool read = false;
  bool write = false;
  str rtcp_name;  // empty: no RTCP
  str rtcp_remote;
  list<payload_format> formats;  // in the order of the media description
  bool dtmf_inband = false;
  bool dtmf_outband = false;
  int dtmf_outband_pt = 101;
  bool srtp = false;
  bool ssrtp = false;
  str rx_key;  // master key and salt, 30 bytes
  str tx_key;
  int auth_tag = 10;
  int mki_rx_length = 0;
  int mki_rx_value = 0;
  int mki_tx_length = 0;
  int mki_tx_value = 0;
  str ssrc;  // bytes
  int frame_length = 160;
  int payload_type = 0;
  bool g726_rfc3551 = false;
  str tos;
  int initial_keep_alives = 1;
  str cseq;  // the caller's
  bool relay = false;
  int turn_channel = 0;  // media through a TURN server with these channels
  int rtcp_turn_channel = 0;
};

// SRTP master key (16 bytes) and salt (14 bytes).
constexpr int kSrtpKeyAndSaltBytes = 30;

class MediaInterface : public SObject {
 public:
  ~MediaInterface() override = default;

  virtual int Init(const str& media_address) = 0;
  virtual void Shutdown(int how) = 0;
  virtual void AllowRtpOnMute(bool allow) = 0;
  virtual void ReloadMohFile() = 0;
  virtual void StoreRinger(const str& data) = 0;
  virtual void DeleteFile(const str& name) = 0;
  virtual void SetSpeakerVolume(int level, const str& name) = 0;
  virtual void SetDefaultDestination(int device) = 0;
  virtual void SetSpeakerDestination(int device, int unused) = 0;
  virtual void SetSpeakerMixer(int source) = 0;
  virtual void SetLogLevel(int level) = 0;
  virtual void SetMicSource(int device) = 0;
  virtual void SetMicGain(int gain, int unused, const str& name) = 0;
  virtual void PlayLocalDtmf(int volume, int micro_delay, bool on) = 0;
  virtual void PlayOnSpeakerMixer(const str& text) = 0;
  virtual void DtmfKey(bool pressed, char key) = 0;
  virtual void GenerateKeys(const str& keys) = 0;
  virtual void SpeakerSynth(const str& script) = 0;
  virtual void RingOrEarlyMedia(const str& ssrc, const str& timeout_ms, const str& script) = 0;
  virtual void SendTcpPdu(const str& name, const str& data) = 0;
  virtual void SendUdpPdu(const str& name, const str& remote, const str& data) = 0;
  virtual void RtpSetup(const str& protocol, const str& cseq, uint16_t rtp_port, uint16_t rtcp_port,
                        const str& rtp_name, const str& tos, const str& rtcp_name) = 0;
  virtual void MulticastSetup(const str& cseq, const str& name, const str& address, const str& port) = 0;
  virtual void TcpSetup(const str& cseq, const str& name, const str& remote, const str& tos) = 0;
  virtual void CloseTunnel(const str& protocol, const str& name) = 0;
  virtual void SetSymmetricRtp(const str& name, bool on) = 0;
  virtual void GetCallStats(const str& protocol, const str& cseq, const str& name, int stream,
                            const str& vq_report_index, const str& report_block) = 0;
  // False (nothing sent) when the description is refused: SRTP keys that
  // are not master key and salt in full.
  virtual bool SetupStream(const stream_description& d) = 0;
  virtual void HoldStream(const str& protocol, int stream, const str& rtp_name, const str& rtcp_name,
                          int hold_state) = 0;
  virtual void CloseStream(const str& ssrc, const int* hold) = 0;
};

class MediaLpcp11 : public MediaInterface {
 public:
  // The requests go over the link; the store gives the RTCP-XR setting of
  // the streams. Both outlive the interface.
  MediaLpcp11(lpcp_link& link, settings& store) : link_(link), settings_(store) {}
  int Init(const str& media_address) override;
  void Shutdown(int how) override;
  void AllowRtpOnMute(bool allow) override;
  void ReloadMohFile() override;
  void StoreRinger(const str& data) override;
  void DeleteFile(const str& name) override;
  void SetSpeakerVolume(int level, const str& name) override;
  void SetDefaultDestination(int device) override;
  void SetSpeakerDestination(int device, int unused) override;
  void SetSpeakerMixer(int source) override;
  void SetLogLevel(int level) override;
  void SetMicSource(int device) override;
  void SetMicGain(int gain, int unused, const str& name) override;
  void PlayLocalDtmf(int volume, int micro_delay, bool on) override;
  void PlayOnSpeakerMixer(const str& text) override;
  void DtmfKey(bool pressed, char key) override;
  void GenerateKeys(const str& keys) override;
  void SpeakerSynth(const str& script) override;
  void RingOrEarlyMedia(const str& ssrc, const str& timeout_ms, const str& script) override;
  void SendTcpPdu(const str& name, const str& data) override;
  void SendUdpPdu(const str& name, const str& remote, const str& data) override;
  void RtpSetup(const str& protocol, const str& cseq, uint16_t rtp_port, uint16_t rtcp_port,
                const str& rtp_name, const str& tos, const str& rtcp_name) override;
  void MulticastSetup(const str& cseq, const str& name, const str& address, const str& port) override;
  void TcpSetup(const str& cseq, const str& name, const str& remote, const str& tos) override;
  void CloseTunnel(const str& protocol, const str& name) override;
  void SetSymmetricRtp(const str& name, bool on) override;
  void GetCallStats(const str& protocol, const str& cseq, const str& name, int stream,
                    const str& vq_report_index, const str& report_block) override;
  bool SetupStream(const stream_description& d) override;
  void HoldStream(const str& protocol, int stream, const str& rtp_name, const str& rtcp_name,
                  int hold_state) override;
  void CloseStream(const str& ssrc, const int* hold) override;

 private:
  lpcp_link& link_;
  settings& settings_;
  // The ringer file lid holds: its data and the LPCP link (socket id) that
  // stored it; -1 when not known. The same data is not stored again.
  int ringer_link_ = -1;
  str ringer_data_;
  // The default destination lid was last given over that link (socket
  // id; -1 when not known): lid keeps it, so the same one is not sent again.
  int default_destination_link_ = -1;
  int default_destination_ = -1;
  // The requests that go out for every call, kept up to their CSeq: one
  // per kind and small value (device, source, level), built on first use.
  static constexpr int kKeptKinds = 6;
  static constexpr int kKeptValues = 16;
  std::optional<lpcp_writer> kept_[kKeptKinds][kKeptValues];
  // The slot of a kind's value; null when the value has none.
  std::optional<lpcp_writer>* kept_slot(int kind, int value);
  // The volume and delay a kept PLAY_LOCAL_DTMF (off, on) was built with.
  int kept_dtmf_[2][2] = {{0, 0}, {0, 0}};
  // SPEAKER SYNTH up to its CSeq for the last two script lengths (a ringer
  // and its stop), and the slot the next new length takes.
  std::optional<lpcp_writer> kept_synth_[2];
  int kept_synth_length_[2] = {-1, -1};
  int kept_synth_next_ = 0;
  // A UDP RTP_SETUP that may not have left yet, and the closes of its
  // tunnels that followed: a port opened and closed again before the link
  // wrote anything of it is taken back whole, so lid neither opens nor
  // answers for it (a call that ends in the loop pass it came in).
  struct unsent_setup {
    int place = -1;
    str text;
    str names[2];
    bool closed[2] = {false, false};
    int close_place[2] = {-1, -1};
    str close_text[2];
  };
  static constexpr int kUnsentSetups = 4;
  unsent_setup unsent_[kUnsentSetups];
  int unsent_count_ = 0;
  // The newest record whose still open tunnel is `name`.
  bool find_unsent(const str& protocol, const str& name, int& record, int& tunnel) const;
  void close_unsent(int record, int tunnel, const str& text);
  void take_back(unsent_setup& s);
  void shift_unsent(int place, int length);
  void drop_unsent(int index);
  // A request that names a tunnel or a stream: what was asked before it
  // stays as sent.
  void keep_unsent() { unsent_count_ = 0; }
};

// The codec catalogue the SDP layer reads.
struct codec_entry {
  int pt;                // the phone's own (static) payload number
  const char* encoding;  // as in an SDP rtpmap
  const char* key;       // name in codec priority lists and settings
  const char* display;
  const char* fmtp;  // null: none
  int clock_rate;
  int ptime[5];       // supports 10, 20, 30, 40, 60 ms
  int default_entry;  // stands for its payload number in default lists
  int variant;        // sent as byte 2 of the stream body
  int reserved;
  int kbps;
  int needs_check;  // used only after a further availability test
};
const codec_entry* codec_table();
int codec_table_size();

// The stream body: 4 bytes a payload format.
str stream_body(const list<payload_format>& formats);
