// MediaLpcp11: each media operation is one LPCP request to lid.

#include "core/encode.h"
#include "core/log.h"
#include "core/lpcp.h"
#include "core/lpcp_link.h"
#include "core/text_util.h"
#include "device/media_interface.h"
#include "settings/settings.h"

namespace {

// The request lines that go out for every call, held once.
const str kSpeakerDestination("SPEAKER DESTINATION");
// The SPEAKER, MIC and DTMF lines start requests that are kept or built on the spot. The TUNNEL
// lines are picked by tunnel_words().
const str kSpeakerMixer("SPEAKER MIXER");
const str kSpeakerVolume("SPEAKER VOLUME");
const str kSpeakerSynth("SPEAKER SYNTH");
const str kMicSource("MIC SOURCE");
const str kMicGain("MIC GAIN");
const str kDefaultDestination("AUDIO DEFAULT_DESTINATION");
const str kPlayLocalDtmf("PLAY_LOCAL_DTMF");
const str kUdpClose("TUNNEL UDP CLOSE");
const str kTcpClose("TUNNEL TCP CLOSE");
const str kUdpRtpSetup("TUNNEL UDP RTP_SETUP");
const str kTcpRtpSetup("TUNNEL TCP RTP_SETUP");

// "TUNNEL <protocol> <what>"; the UDP and TCP lines are the ones held.
str tunnel_words(const str& protocol, const char* what, const str& udp, const str& tcp) {
  // For UDP and TCP the `what` argument is not used, so the caller must pass held lines that
  // already end in that word. Another protocol "X" with "CLOSE" is put together as "TUNNEL X
  // CLOSE".
  if (protocol.equals("UDP", 3, true)) return udp;
  if (protocol.equals("TCP", 3, true)) return tcp;
  return str("TUNNEL ") + protocol + " " + what;
}

// Builds the request anew on every call, with Value ahead of CSeq. Its callers have values that no
// kept slot is keyed by.
void send_value(lpcp_link& link, const str& words, const str& value) {
  lpcp_writer w(words);
  w.header("Value", value);
  w.header("CSeq", link.next_cseq());
  send_message(link, w);
}

// The kinds of kept requests.
enum kept_kind { kKeptDestination, kKeptMixer, kKeptMicSource, kKeptVolume, kKeptMicGain, kKeptDtmf };

// The request whose text before CSeq `build` makes, with the next CSeq:
// built once into `slot` and copied from there, or built afresh when there
// is no slot.
template <typename Build>
lpcp_writer kept_head(lpcp_link& link, std::optional<lpcp_writer>* slot, Build build) {
  // Without a slot this local one stands in, so both cases run through the same steps and the
  // built head is dropped on return.
  std::optional<lpcp_writer> fresh;
  if (slot == nullptr) slot = &fresh;
  if (!*slot) slot->emplace(build());
  // CSeq goes into a copy. Added to the slot itself it would stay there, and the next call would
  // send the old number with a new one behind it.
  lpcp_writer w = **slot;
  w.header("CSeq", link.next_cseq());
  return w;
}

// `build` runs only while the slot is empty. Whatever it writes must therefore be fixed by the
// slot's key, or a later call would send the values of an earlier one.
template <typename Build>
void send_kept(lpcp_link& link, std::optional<lpcp_writer>* slot, Build build) {
  lpcp_writer w = kept_head(link, slot, build);
  send_message(link, w);
}

// Leaves out CSeq on purpose, because the result is stored in a slot and kept_head() adds the
// number to every copy.
lpcp_writer value_head(const str& words, const str& value) {
  lpcp_writer w(words);
  w.header("Value", value);
  return w;
}

// Sends the message with its body; the caller wrote the body's own length
// as Content-Length on a request line without a colon, so the text is one
// whole message as it stands.
void send_sized(lpcp_link& link, lpcp_writer& w, const str& body) {
  // An empty result from finish() drops the whole request, since the body without its header lines
  // would be read as the start of another message.
  str message = w.finish();
  if (message.empty()) return;
  message.append(body);
  link.send_whole(message);
}

// Name (when given), Content-Length, CSeq, body.
void send_with_body(lpcp_link& link, const str& words, const str& name, const str& body) {
  lpcp_writer w(words);
  if (!name.empty()) w.header("Name", name);
  // The length has to be that of `body` exactly, because send_sized() appends the body unchanged
  // and nothing later corrects the header.
  w.header("Content-Length", body.length());
  w.header("CSeq", link.next_cseq());
  send_sized(link, w, body);
}

const char* bool_text(bool on) { return on ? "true" : "false"; }

}  // namespace

int MediaLpcp11::Init(const str&) { return 1; }

void MediaLpcp11::Shutdown(int) {}

// CSeq stands before Value here, the reverse of send_value(), so the request is written out by
// hand.
void MediaLpcp11::AllowRtpOnMute(bool allow) {
  lpcp_writer w("ALLOW_RTP_ON_MUTE");
  w.header("CSeq", link_.next_cseq());
  w.header("Value", allow ? "on" : "off");
  send_message(link_, w);
}

void MediaLpcp11::ReloadMohFile() {
  lpcp_writer w("MOH RELOAD_FILE");
  w.header("CSeq", link_.next_cseq());
  send_message(link_, w);
}

// Remembers the ringer data together with the connection it went out on. A new connection id or
// other data causes a fresh store, and a negative id never counts as a match, so the file is then
// sent every time.
void MediaLpcp11::StoreRinger(const str& data) {
  int link = link_.connection_id();
  // Each ringing call asks for the same file: lid has it already.
  if (link >= 0 && link == ringer_link_ && data.equals(ringer_data_, true)) return;
  // The old file is deleted before the new one is stored. This call also sets ringer_link_ to -1,
  // which is why the link and data are recorded after it and not before.
  DeleteFile("RINGER");
  send_with_body(link_, "FILE STORE", "RINGER", data);
  ringer_link_ = link;
  ringer_data_ = data;
}

void MediaLpcp11::DeleteFile(const str& name) {
  // Forgets that the ringer was stored, whoever asks for the deletion. Otherwise the next
  // StoreRinger() with the same data would return early although the file had been deleted.
  if (name.equals(str("RINGER"), true)) ringer_link_ = -1;
  lpcp_writer w("FILE DELETE");
  w.header("Name", name);
  w.header("Content-Length", 0);
  w.header("CSeq", link_.next_cseq());
  send_message(link_, w);
}

// Slots exist for values 0 to kKeptValues - 1. Anything else, negative values included, gives
// null, and kept_head() then builds the request without keeping it. `kind` is used as an index
// unchecked, so it must be one of the kept_kind values.
std::optional<lpcp_writer>* MediaLpcp11::kept_slot(int kind, int value) {
  return value >= 0 && value < kKeptValues ? &kept_[kind][value] : nullptr;
}

void MediaLpcp11::SetSpeakerVolume(int level, const str& name) {
  // The slot is keyed by level alone, so a request with a name must not use it: the name would be
  // kept and sent again for later calls without one.
  send_kept(link_, name.empty() ? kept_slot(kKeptVolume, level) : nullptr, [&] {
    lpcp_writer w(kSpeakerVolume);
    w.header("Value", level);
    if (!name.empty()) w.header("Name", name);
    return w;
  });
}

// Skips the request when the same device was last set on the same connection. After a reconnect
// the id differs and the device is sent again.
void MediaLpcp11::SetDefaultDestination(int device) {
  int link = link_.connection_id();
  // Every ringing call asks for the default destination it has already.
  if (link >= 0 && link == default_destination_link_ && device == default_destination_) return;
  send_value(link_, kDefaultDestination, audio_device_name(device));
  default_destination_link_ = link;
  default_destination_ = device;
}

// One kept request per device number, as the destination's name is all that varies. The second
// argument is not used.
void MediaLpcp11::SetSpeakerDestination(int device, int) {
  send_kept(link_, kept_slot(kKeptDestination, device),
            [&] { return value_head(kSpeakerDestination, audio_device_name(device)); });
}

// Keyed by the source number, in a row of its own, so source 2 and device 2 do not share a
// request.
void MediaLpcp11::SetSpeakerMixer(int source) {
  send_kept(link_, kept_slot(kKeptMixer, source), [&] { return value_head(kSpeakerMixer, audio_source_name(source)); });
}

void MediaLpcp11::SetLogLevel(int) {}

void MediaLpcp11::SetMicSource(int device) {
  send_kept(link_, kept_slot(kKeptMicSource, device),
            [&] { return value_head(kMicSource, audio_device_name(device)); });
}

// Works like SetSpeakerVolume(): the request is kept only when there is no name, with the gain as
// its key. The middle argument is not used.
void MediaLpcp11::SetMicGain(int gain, int, const str& name) {
  send_kept(link_, name.empty() ? kept_slot(kKeptMicGain, gain) : nullptr, [&] {
    lpcp_writer w(kMicGain);
    w.header("Value", gain);
    if (!name.empty()) w.header("Name", name);
    return w;
  });
}

void MediaLpcp11::PlayLocalDtmf(int volume, int micro_delay, bool on) {
  // Kept for on and off, each with the volume and delay it was built with.
  int* built = kept_dtmf_[on ? 1 : 0];
  std::optional<lpcp_writer>* slot = kept_slot(kKeptDtmf, on ? 1 : 0);
  // The slot is keyed by on or off alone, so a changed volume or delay must empty it first. If
  // "on" was built with volume 5 and delay 10, a call with 6 and 10 resets it and builds again,
  // while the "off" request stays as it was.
  if (built[0] != volume || built[1] != micro_delay) slot->reset();
  built[0] = volume;
  built[1] = micro_delay;
  send_kept(link_, slot, [&] {
    lpcp_writer w(kPlayLocalDtmf);
    w.header("Value", on ? StrConst::kOn : StrConst::kOff);
    w.header("Volume", volume);
    w.header("MicroDelay", micro_delay);
    return w;
  });
}

// Shares its request line with SetSpeakerMixer() but carries the text in a Play header. It is
// built for each call, since a request kept by source number would repeat an old text.
void MediaLpcp11::PlayOnSpeakerMixer(const str& text) {
  lpcp_writer w(kSpeakerMixer);
  w.header("Value", audio_source_name(4));
  w.header("Play", text);
  w.header("CSeq", link_.next_cseq());
  send_message(link_, w);
}

void MediaLpcp11::DtmfKey(bool, char) {}

void MediaLpcp11::GenerateKeys(const str& keys) { send_value(link_, "KEYS GENERATE", filterDtmfOnly(keys)); }

// Keeps the heads for two script lengths. A head holds nothing of the script except its length, so
// different scripts of equal length can share one.
void MediaLpcp11::SpeakerSynth(const str& script) {
  const int length = script.length();
  int slot = kept_synth_length_[0] == length ? 0 : (kept_synth_length_[1] == length ? 1 : -1);
  if (slot < 0) {
    // The two slots are replaced in turn, whichever was used last. With lengths 100 and 200 held
    // and slot 0 next, a script of 300 takes slot 0 and the following new length takes slot 1.
    slot = kept_synth_next_;
    kept_synth_next_ = 1 - slot;
    kept_synth_length_[slot] = length;
    // The old head must go along with the old length, or kept_head() would copy a Content-Length
    // that does not fit this script.
    kept_synth_[slot].reset();
  }
  lpcp_writer w = kept_head(link_, &kept_synth_[slot], [&] {
    lpcp_writer head(kSpeakerSynth);
    head.header("Content-Length", length);
    return head;
  });
  send_sized(link_, w, script);
}

// Ssrc is raw bytes and is written as hex text, while the timeout is passed on as the caller wrote
// it. The script follows as the body.
void MediaLpcp11::RingOrEarlyMedia(const str& ssrc, const str& timeout_ms, const str& script) {
  keep_unsent();
  lpcp_writer w("SPEAKER RING_OR_EARLY_MEDIA");
  w.header("SSRC", hex_encode(ssrc));
  w.header("Timeout", timeout_ms);
  w.header("Content-Length", script.length());
  w.header("CSeq", link_.next_cseq());
  send_sized(link_, w, script);
}

// Like the other tunnel requests apart from RTP_SETUP and CLOSE, this calls keep_unsent() before
// it sends. Those two work with the unsent_ records themselves.
void MediaLpcp11::SendTcpPdu(const str& name, const str& data) {
  keep_unsent();
  send_with_body(link_, "TUNNEL TCP PDU", name, data);
}

// Written out rather than passed to send_with_body(), because Remote has to stand between Name and
// Content-Length.
void MediaLpcp11::SendUdpPdu(const str& name, const str& remote, const str& data) {
  keep_unsent();
  lpcp_writer w("TUNNEL UDP PDU");
  w.header("Name", name);
  w.header("Remote", remote);
  w.header("Content-Length", data.length());
  w.header("CSeq", link_.next_cseq());
  send_sized(link_, w, data);
}

// Sends one setup for an RTP tunnel and, when named, its RTCP tunnel. A UDP setup is also recorded
// in unsent_, so that closing the tunnels before it has left can take it back. The CSeq is the
// caller's, not the link's next one.
void MediaLpcp11::RtpSetup(const str& protocol, const str& cseq, uint16_t rtp_port, uint16_t rtcp_port,
                           const str& rtp_name, const str& tos, const str& rtcp_name) {
  lpcp_writer w(tunnel_words(protocol, "RTP_SETUP", kUdpRtpSetup, kTcpRtpSetup));
  str names = rtp_name;
  if (!rtcp_name.empty()) {
    names.reserve(rtcp_name.length() + 1);
    // Both names share one header, parted by a blank: "a" and "b" give "a b". Without an RTCP name
    // the header holds just the RTP name, while Port still carries both numbers.
    names.append(' ').append(rtcp_name);
  }
  w.header("Name", names);
  str ports;
  // Two ports of at most five digits and a blank need 11 characters, as in "65535 65535".
  ports.reserve(12);
  ports.append_decimal(rtp_port).append(' ').append_decimal(rtcp_port);
  w.header("Port", ports);
  w.header("Tos", tos);
  w.header("CSeq", cseq);
  if (!protocol.equals("UDP", 3, true)) {
    send_message(link_, w);
    return;
  }
  str text = w.finish();
  if (text.empty()) return;
  const int place = link_.send_withdrawable(text);
  // Without a place in the queue there is nothing to withdraw later, so no record is made and a
  // close goes out by the ordinary way.
  if (place < 0) return;
  // Records are ordered from oldest to newest, so a full table gives up its oldest. That setup
  // stays queued; it merely can no longer be taken back.
  if (unsent_count_ == kUnsentSetups) drop_unsent(0);
  unsent_setup& s = unsent_[unsent_count_++];
  // drop_unsent() lowers the count without wiping the entry, so old closed flags and close places
  // could still be here and must be cleared before the entry is filled.
  s = unsent_setup();
  s.place = place;
  s.text = text;
  s.names[0] = rtp_name;
  s.names[1] = rtcp_name;
}

// Finds the tunnel's open record, the newest first, so a name used again matches its latest setup.
// An empty name is refused because a setup without RTCP stores an empty second name. `record` and
// `tunnel` are meaningful only when the result is true.
bool MediaLpcp11::find_unsent(const str& protocol, const str& name, int& record, int& tunnel) const {
  if (!protocol.equals("UDP", 3, true) || name.empty()) return false;
  for (record = unsent_count_ - 1; record >= 0; --record)
    for (tunnel = 0; tunnel < 2; ++tunnel)
      if (!unsent_[record].closed[tunnel] && unsent_[record].names[tunnel] == name) return true;
  return false;
}

// The close waits with the setup's record; the last close of the pair
// takes all of it back while the setup has not left.
void MediaLpcp11::close_unsent(int record, int tunnel, const str& text) {
  if (text.empty()) return;
  unsent_setup& s = unsent_[record];
  s.closed[tunnel] = true;
  s.close_place[tunnel] = link_.send_withdrawable(text);
  s.close_text[tunnel] = text;
  // An unnamed tunnel counts as closed. With "a" and "b" set up, closing "a" leaves the record
  // waiting and closing "b" completes it; with "a" alone the first close does.
  if ((s.closed[0] || s.names[0].empty()) && (s.closed[1] || s.names[1].empty())) {
    take_back(s);
    drop_unsent(record);
  }
}

// The setup first: when it has left, lid holds the tunnels and the closes
// must go too. Then the closes, the later one first.
void MediaLpcp11::take_back(unsent_setup& s) {
  // The text is passed along with the place for the withdrawal. If the setup cannot be withdrawn,
  // the queued closes are left alone and still go out.
  if (!link_.withdraw(s.place, s.text)) return;
  // Withdrawing the setup moves the closes too, so their places must be corrected before they are
  // used below. Take a setup of 80 bytes at 100 and closes at 180 and 230: they are now at 100 and
  // 150, and 150 is withdrawn first.
  shift_unsent(s.place, s.text.length());
  const int later = s.close_place[1] > s.close_place[0] ? 1 : 0;
  for (int n : {later, 1 - later}) {
    // A negative place means that this close has nothing in the queue to withdraw.
    if (s.close_place[n] < 0 || !link_.withdraw(s.close_place[n], s.close_text[n])) continue;
    shift_unsent(s.close_place[n], s.close_text[n].length());
  }
}

// Bytes taken back at `place` move what was queued after them forward.
void MediaLpcp11::shift_unsent(int place, int length) {
  for (int i = 0; i < unsent_count_; ++i) {
    unsent_setup& s = unsent_[i];
    // The comparison is strict, so the place just taken back keeps its value. Negative places are
    // never above it and stay negative. If 80 bytes go at 100, a text at 250 moves to 170 and one
    // at 60 stays.
    if (s.place > place) s.place -= length;
    for (int& close : s.close_place)
      if (close > place) close -= length;
  }
}

// Closes the gap and keeps the order from oldest to newest. A reference to a record at or behind
// `index` means another entry afterwards, so close_unsent() calls this last.
void MediaLpcp11::drop_unsent(int index) {
  for (int i = index; i + 1 < unsent_count_; ++i) unsent_[i] = unsent_[i + 1];
  --unsent_count_;
}

void MediaLpcp11::MulticastSetup(const str& cseq, const str& name, const str& address, const str& port) {
  keep_unsent();
  lpcp_writer w("TUNNEL UDP MULTICAST_SETUP");
  w.header("MC_Local_Port", port);
  w.header("MC_IP", address);
  w.header("Name", name);
  w.header("CSeq", cseq);
  send_message(link_, w);
}

// The setup of a TCP tunnel names its remote end and is sent without a record in unsent_, so a
// later close always goes out as a request of its own.
void MediaLpcp11::TcpSetup(const str& cseq, const str& name, const str& remote, const str& tos) {
  keep_unsent();
  lpcp_writer w("TUNNEL TCP SETUP");
  w.header("Name", name);
  w.header("Remote", remote);
  w.header("Tos", tos);
  w.header("CSeq", cseq);
  send_message(link_, w);
}

void MediaLpcp11::CloseTunnel(const str& protocol, const str& name) {
  lpcp_writer w(tunnel_words(protocol, "CLOSE", kUdpClose, kTcpClose));
  w.header("Name", name);
  // The number is drawn before it is known whether the close will be sent, so a close that is
  // taken back with its setup leaves a gap in the CSeq sequence.
  w.header("CSeq", link_.next_cseq());
  int record = -1, tunnel = -1;
  // A close for a recorded UDP setup is queued so that it can be withdrawn. All others, including
  // a second close of the same tunnel, are sent in the ordinary way.
  if (find_unsent(protocol, name, record, tunnel)) close_unsent(record, tunnel, w.finish());
  else send_message(link_, w);
}

void MediaLpcp11::SetSymmetricRtp(const str& name, bool on) {
  keep_unsent();
  lpcp_writer w("TUNNEL UDP SYMRTP");
  w.header("Name", name);
  w.header("State", on ? "on" : "off");
  w.header("CSeq", link_.next_cseq());
  send_message(link_, w);
}

void MediaLpcp11::GetCallStats(const str& protocol, const str& cseq, const str& name, int stream,
                               const str& vq_report_index, const str& report_block) {
  keep_unsent();
  lpcp_writer w(str("TUNNEL ") + protocol + " GET_CALL_STATS");
  w.header("Name", name);
  w.header("Stream", stream);
  w.header("CSeq", cseq);
  if (!vq_report_index.empty()) w.header("vq-report-index", vq_report_index);
  // The report block is header lines of the caller's; each goes through
  // the writer so none can end the header block early.
  str block = report_block;
  // Blank lines are skipped and a line without a colon is logged and dropped, while the remaining
  // lines still go out. A line "A: 1" becomes header A with value 1.
  while (!block.empty()) {
    str line = block.pop_line();
    if (line.empty()) continue;
    str name_part;
    str value;
    if (!line.split_at(":", name_part, value)) {
      log_printf(LOG_ERROR, LOG_MOD_PHN, "GET_CALL_STATS: dropped report line without a name\n");
      continue;
    }
    w.header(name_part.trim(), value.trim());
  }
  send_message(link_, w);
}

// Packs four bytes per format, in list order and without a separator, so three formats give 12
// bytes. Each field is cut to its low 8 bits. Payload type 0 (PCMU) gives a zero byte, so the
// result must be handled by length and not as a C string.
str stream_body(const list<payload_format>& formats) {
  str body;
  for (const payload_format& f : formats) {
    body.append(static_cast<char>(f.codec_pt & 0xff));
    body.append(static_cast<char>(f.negotiated_pt & 0xff));
    body.append(static_cast<char>(f.variant & 0xff));
    body.append(static_cast<char>(f.numbering & 0xff));
  }
  return body;
}

bool MediaLpcp11::SetupStream(const stream_description& d) {
  keep_unsent();
  // Both keys are checked before anything is written, so a wrong length sends no stream request at
  // all and the caller gets false. The log shows the lengths, not the keys.
  if (d.srtp && (d.rx_key.length() != kSrtpKeyAndSaltBytes || d.tx_key.length() != kSrtpKeyAndSaltBytes)) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "Stream %s: SRTP keys must be %d bytes (rx %d, tx %d), not set up\n",
               d.rtp_name.c_str(), kSrtpKeyAndSaltBytes, d.rx_key.length(), d.tx_key.length());
    return false;
  }
  str body = stream_body(d.formats);
  // Payload type 101 on either side of a format is enough: codec 101 negotiated as 96 still sets
  // the flag. The header below then carries 101, not 96.
  bool telephone_event = false;
  for (const payload_format& f : d.formats)
    if (f.codec_pt == 101 || f.negotiated_pt == 101) telephone_event = true;
  lpcp_writer w(str("TUNNEL ") + d.protocol + " STREAM");
  w.header("Name", d.rtp_name);
  w.header("Stream", d.stream);
  w.header("Remote", d.remote);
  // Channel 0 stands for no TURN channel, and the header is then left out.
  if (d.turn_channel != 0) w.header("Turn-Channel", d.turn_channel);
  w.header("Read", bool_text(d.read));
  w.header("Write", bool_text(d.write));
  // RTCP-Remote and RTCP-Turn-Channel qualify the RTCP tunnel, so without its name they are left
  // out even if they are set.
  if (!d.rtcp_name.empty()) {
    w.header("RTCP-Name", d.rtcp_name);
    if (!d.rtcp_remote.empty()) w.header("RTCP-Remote", d.rtcp_remote);
    if (d.rtcp_turn_channel != 0) w.header("RTCP-Turn-Channel", d.rtcp_turn_channel);
  }
  // Read at every setup, so a changed setting takes effect with the next stream request. An empty
  // setting leaves the header out.
  str xr = settings_.get_value(sid::rtcp_xr);
  if (!xr.empty()) w.header("RTCP-XR", xr);
  // Inband wins when both flags are set: inband gives 1, outband alone gives 2, neither gives 0.
  w.header("Dtmf-Type", d.dtmf_inband ? 1 : (d.dtmf_outband ? 2 : 0));
  w.header("Dtmf-Outband-Codec", telephone_event ? 101 : 0);
  w.header("Tx-SRTP", bool_text(d.srtp));
  w.header("Rx-SRTP", bool_text(d.srtp));
  // The SSRTP, key, tag and MKI headers depend on srtp, so d.ssrtp has no effect on a stream
  // without it.
  if (d.srtp) {
    if (d.ssrtp) {
      w.header("Tx-SSRTP", "false");
      w.header("Rx-SSRTP", "true");
    }
    w.header("Rx-Key", hex_encode(d.rx_key));
    w.header("Tx-Key", hex_encode(d.tx_key));
    w.header("Auth-Tag", d.auth_tag);
    // Length first, then value: an MKI of length 4 with value 1 is written as "4 1".
    w.header("MKI-Rx", str::format("%d %d", d.mki_rx_length, d.mki_rx_value));
    w.header("MKI-tx", str::format("%d %d", d.mki_tx_length, d.mki_tx_value));
  }
  w.header("Ssrc", hex_encode(d.ssrc));
  w.header("Frame-Length", d.frame_length);
  w.header("Type", d.payload_type);
  w.header("G726-Type", d.g726_rfc3551 ? "RFC3551" : "AAL2");
  w.header("Tos", d.tos);
  w.header("Initial-Keep-Alives", d.initial_keep_alives);
  if (d.protocol == "TCP") w.header("OCS-Relay", bool_text(d.relay));
  w.header("CSeq", d.cseq);
  w.body(body);
  // False therefore means either refused keys or a failed send_message().
  return send_message(link_, w);
}

// Uses the same STREAM request line as SetupStream(), told apart by On-hold, and has no body.
// On-hold is true on every call; hold_state carries the actual state.
void MediaLpcp11::HoldStream(const str& protocol, int stream, const str& rtp_name, const str& rtcp_name,
                             int hold_state) {
  keep_unsent();
  lpcp_writer w(str("TUNNEL ") + protocol + " STREAM");
  w.header("Name", rtp_name);
  w.header("Stream", stream);
  if (!rtcp_name.empty()) w.header("RTCP-Name", rtcp_name);
  w.header("On-hold", "true");
  w.header("Hold-state", hold_state);
  w.header("CSeq", link_.next_cseq());
  send_message(link_, w);
}

// The stream is named by its SSRC in hex, not by tunnel name. A null `hold` is sent as 0, the same
// as a pointer to 0.
void MediaLpcp11::CloseStream(const str& ssrc, const int* hold) {
  keep_unsent();
  lpcp_writer w("TUNNEL STREAM CLOSE");
  w.header("SSRC", hex_encode(ssrc));
  w.header("CSeq", link_.next_cseq());
  w.header("Hold", hold != nullptr ? *hold : 0);
  send_message(link_, w);
}

namespace {

// Columns: PT, encoding, key, display, fmtp, clock, 10/20/30/40/60 ms,
// default entry, variant, 0, kbit/s, availability test.
const codec_entry kCodecs[] = {
    {9, "G722", "g722", "G.722", nullptr, 8000, {1, 1, 1, 1, 1}, 1, 14, 0, 64, 0},
    {0, "PCMU", "pcmu", "G.711u", nullptr, 8000, {1, 1, 1, 1, 1}, 1, 14, 0, 64, 0},
    {8, "PCMA", "pcma", "G.711a", nullptr, 8000, {1, 1, 1, 1, 1}, 1, 14, 0, 64, 0},
    {3, "GSM", "gsm", "GSM FR", nullptr, 8000, {0, 1, 0, 1, 1}, 1, 14, 0, 13, 0},
    {99, "G726-32", "g726-32", "G.726-32", nullptr, 8000, {1, 1, 1, 1, 1}, 1, 14, 0, 32, 0},
    {108, "AAL2-G726-32", "aal2-g726-32", "AAL2-G.726-32", nullptr, 8000, {1, 1, 1, 1, 1}, 1, 14, 0, 32, 0},
    {4, "G723", "g723", "G.723", nullptr, 8000, {0, 0, 1, 0, 1}, 1, 14, 0, 7, 0},
    {18, "G729", "g729", "G.729", "annexb=no", 8000, {1, 1, 1, 1, 1}, 1, 12, 0, 8, 0},
    {18, "G729", "g729-annexb=no", "G.729", "annexb=no", 8000, {1, 1, 1, 1, 1}, 0, 12, 0, 8, 0},
    {18, "G729A", "g729-annexb=no", "G.729", "annexb=no", 8000, {1, 1, 1, 1, 1}, 0, 12, 0, 8, 0},
    {18, "G729A", "g729-annexb=no", "G.729", nullptr, 8000, {1, 1, 1, 1, 1}, 0, 12, 0, 8, 0},
    {18, "G729", "g729-annexb=yes", "G.729ab", "annexb=yes", 8000, {1, 1, 1, 1, 1}, 0, 10, 0, 8, 0},
    {18, "G729", "g729-no-fmtp", "G.729ab", nullptr, 8000, {1, 1, 1, 1, 1}, 0, 10, 0, 8, 0},
    {13, "CN", "cn", "CN", nullptr, 8000, {1, 1, 1, 1, 1}, 0, 14, 0, 0, 0},
    {101, "telephone-event", "telephone-event", "DTMF", "0-15", 8000, {1, 1, 1, 1, 1}, 1, 14, 0, 0, 0},
    {101, "telephone-event", "telephone-event-0-16", "DTMF", "0-16", 8000, {1, 1, 1, 1, 1}, 0, 13, 0, 0, 0},
    {101, "telephone-event", "telephone-event-no-fmtp", "DTMF", nullptr, 8000, {1, 1, 1, 1, 1}, 0, 14, 0, 0, 0},
};

}  // namespace

// The table has no end marker, so callers must take its length from codec_table_size(). Payload
// type alone does not identify a row: 18 has six rows and 101 has three, which differ in name,
// key, fmtp or variant.
const codec_entry* codec_table() { return kCodecs; }

// Counts the rows from the array itself, so a row added to the table is included without further
// change.
int codec_table_size() { return static_cast<int>(sizeof(kCodecs) / sizeof(kCodecs[0])); }
