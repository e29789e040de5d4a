// Requests for the phone's devices and media options: DISPLAY, MOH,
// SPEAKER, AUDIO, MIC, KEYS, FILE, PCAP and the one-value switches.

#include "core/message.h"
#include "core/lpcp.h"
#include "lid/devices.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/media/tone.h"
#include "lid/media_engine.h"
#include "lid/netsvc.h"

int mixer_mode = 0;
int default_audio_destination = 0;
int rtcp_enabled = 0;
int rtp_keepalive_enabled = 1;
int rtp_on_mute_allowed = 0;
int local_dtmf_enabled = 0;
int local_dtmf_volume = 8;
int capture_active = 0;
str fifo_buffer;
int fifo_low_mark = 0;
int fifo_high_mark = 0;
str headset_next_command;
int headset_resend_period = 700;

namespace {

lid::timeout g_knock_tone_timer;

str header(const str& request, const char* name) { return request_header(request, name); }
long number(const str& request, const char* name) { return header(request, name).to_long(); }

void stop_ding_tone(uint32_t, uint32_t) { dsp_play_tone(0, 2, 0, 0, 0, 0); }

// Device kind of a SPEAKER DESTINATION / AUDIO DEFAULT_DESTINATION value;
// -1 for a value that is not accepted, -2 for accepted without a change.
int destination_kind(const str& value, bool speaker_request) {
  str w1 = value.field(0, ' ');
  str w2 = value.field(1, ' ');
  auto pair_of = [&](const char* a, const char* b) { return (w1 == a && w2 == b) || (w1 == b && w2 == a); };
  if (pair_of("HANDSET", "SPEAKER")) return 5;
  if (pair_of("HEADSET", "SPEAKER")) return 6;
  if (word_is(w1, "SPEAKER")) return 2;
  if (speaker_request && word_is(w1, "RINGER")) return word_is(w2, "SPEAKER") ? 8 : 7;
  if (speaker_request && word_is(w1, "EXTERNAL")) return 1;
  if (word_is(w1, "HANDSET")) return 0;
  if (word_is(w1, "HEADSET")) return 1;
  if (speaker_request && word_is(w1, "HANDSFREE_NO_AEC")) return -2;
  if (speaker_request && (word_is(w1, "NON") || word_is(w1, "NONE"))) return 3;
  return -1;
}

void set_audio_mode_from_channels() {
  int active = 0;
  for (int c = 0; c < 2; ++c)
    if (!media_record(c).stream_name.empty()) ++active;
  dsp_set_audio_mode(active == 2 ? 2 : 1);
}

}  // namespace

// Stored files are the media engine's list, which FILE lines of tone
// scripts play by name.
str* stored_file_find(const str& name) {
  stored_file* f = find_stored_file(name);
  return f != nullptr ? &f->data : nullptr;
}

bool stored_file_delete(const str& name) { return delete_stored_file(name); }

void stored_files_clear() { clear_stored_files(); }

void lpcp_display(lpcp_link& link, const str& request) {
  str m = request_method(request);
  if (word_is(m, "BITMAP")) {
    str pos = header(request, "Pos");
    str size = header(request, "Size");
    lcd_draw_bitmap(static_cast<int>(pos.field(0, ' ').to_long()), static_cast<int>(pos.field(1, ' ').to_long()),
                    static_cast<int>(size.field(0, ' ').to_long()), static_cast<int>(size.field(1, ' ').to_long()),
                    request_body(request));
  } else if (word_is(m, "CLEAR_LID")) {
    lcd_clear();
  } else if (word_is(m, "ASCII")) {
    str pos = header(request, "Pos");
    lcd_draw_text(static_cast<int>(pos.field(0, ' ').to_long()), static_cast<int>(pos.field(1, ' ').to_long()),
                  request_body(request));
    lcd_flush();
  } else if (word_is(m, "CLEAR")) {
    call_timer_reset();
    lcd_flush_items();
    if (!word_is(header(request, "AnimOnly"), "true")) lcd_clear();
  } else if (word_is(m, "ON") || word_is(m, "OFF")) {
    lcd_set_backlight(word_is(m, "ON"));
    lcd_flush();
  } else if (word_is(m, "LED")) {
    // phoneapp sends the LED's lines as the body; the header form is read too.
    str led = header(request, "Led");
    str state = header(request, "State");
    str freq = header(request, "Freq");
    str colour = header(request, "Color");
    if (led.empty()) {
      str body = request_body(request);
      led = str::header_value(body, "Led");
      state = str::header_value(body, "State");
      freq = str::header_value(body, "Freq");
      colour = str::header_value(body, "Color");
    }
    lcd_set_led(led, state, static_cast<int>(freq.to_long()), colour);
  } else if (word_is(m, "CONTRAST")) {
    long v = number(request, "Value");
    if (v >= 32) v = 31;
    if (v < 0) v = 0;
    lcd_set_contrast(static_cast<int>(v));
  } else {
    lpcp_reply(link, request, "500 Bad Request");
    return;
  }
  lpcp_flush(link, request);
}

void lpcp_moh(lpcp_link& link, const str& request) {
  if (request_method(request) == "RELOAD_FILE") moh_reload();
  lpcp_flush(link, request);
}

void lpcp_speaker(lpcp_link& link, const str& request) {
  str m = request_method(request);
  if (word_is(m, "DESTINATION")) {
    int kind = destination_kind(header(request, "Value"), true);
    if (kind == -1) {
      lpcp_reply(link, request, "500 Bad Request");
      return;
    }
    if (kind >= 0) dsp_set_audio_device(kind, 0);
  } else if (word_is(m, "VOLUME")) {
    dsp_set_output_level(static_cast<int>(number(request, "Value")));
  } else if (word_is(m, "MIXER")) {
    str v = header(request, "Value");
    if (word_is(v, "KNOCKING")) {
      str play = header(request, "Play");
      long p1 = play.field(0, ' ').to_long(), p2 = play.field(1, ' ').to_long();
      long p3 = play.field(2, ' ').to_long(), p4 = play.field(3, ' ').to_long();
      dsp_play_tone(1, 2, static_cast<int>(p1), static_cast<int>(p2), 0, static_cast<int>(p3));
      g_knock_tone_timer.start(static_cast<uint32_t>(p4 * (p2 + p3)), stop_ding_tone, 0, 0);
      return;
    }
    if (word_is(v, "RTP") || word_is(v, "MULTICAST")) {
      mixer_mode = 2;
    } else if (word_is(v, "SYNTH") || word_is(v, "RTP-SYNTH")) {
      mixer_mode = 1;
    } else if (word_is(v, "OFF")) {
      mixer_mode = 0;
    } else if (word_is(v, "IDLE")) {
      // phoneapp's mixer source with the stop script: the script silences
      // the player, so nothing changes here and nothing is answered.
      return;
    } else if (!word_is(v, "SYNTH-RTP")) {
      lpcp_reply(link, request, "500 Bad Request");
      return;
    }
    set_audio_mode_from_channels();
  } else if (word_is(m, "SYNTH")) {
    if (!tone_script_parse_and_start(request_body(request))) {
      lpcp_reply(link, request, "500 Bad Request");
      return;
    }
  } else if (word_is(m, "RING_OR_EARLY_MEDIA")) {
    rtp_stream* r = find_voice_channel(header(request, "SSRC").from_hex());
    if (r == nullptr) {
      lpcp_reply(link, request, "404 Not found");
      return;
    }
    str body = request_body(request);
    if (body.empty()) {
      rtp_stream_set_mode(*r, 0);
      return;
    }
    if (!tone_script_parse_and_start(body)) {
      lpcp_reply(link, request, "500 Bad Request");
      return;
    }
    long t = number(request, "Timeout");
    r->early_media_timeout = t < 0 ? 1000 : static_cast<int>(t);
    rtp_stream_set_mode(*r, 1);
  } else {
    lpcp_reply(link, request, "500 Bad Request");
    return;
  }
  lpcp_flush(link, request);
}

void lpcp_audio(lpcp_link& link, const str& request) {
  if (request_method(request) == "DEFAULT_DESTINATION") {
    int kind = destination_kind(header(request, "Value"), false);
    if (kind >= 0) {
      default_audio_destination = kind;
      return;
    }
  }
  lpcp_reply(link, request, "503 Not implemented");
}

void lpcp_mic(lpcp_link& link, const str& request) {
  str m = request_method(request);
  if (word_is(m, "SOURCE")) {
    str v = header(request, "Value");
    if (word_is(v, "HANDSET")) {
      dsp_set_audio_device(0, 0);
    } else if (word_is(v, "HEADSET")) {
      dsp_set_audio_device(1, 0);
    } else if (word_is(v, "NONE")) {
      dsp_set_audio_device(3, 0);
    } else {
      lpcp_reply(link, request, "404 Not Found");
    }
  } else if (word_is(m, "GAIN")) {
    dsp_set_volume(static_cast<int>(number(request, "Value")));
  } else {
    lpcp_reply(link, request, "500 Bad Request");
  }
}

void lpcp_keys(lpcp_link& link, const str& request) {
  str m = request_method(request);
  if (word_is(m, "CLICK")) {
    if (!word_is(header(request, "Value"), "OFF")) lpcp_reply(link, request, "500 Bad Request");
  } else if (word_is(m, "GENERATE")) {
    dtmf_play_sequence(dial_key_filter(header(request, "Value")));
  } else {
    lpcp_reply(link, request, "500 Bad Request");
  }
}

void lpcp_file(lpcp_link& link, const str& request) {
  str name = header(request, "Name");
  str m = request_method(request);
  if (word_is(m, "STORE")) {
    str body = request_body(request);
    str* data = stored_file_find(name);
    if (data == nullptr) data = &add_stored_file(name).data;
    if (data->length() + body.length() > kStoredFileCap) {
      lid_log(1, "FILE STORE: %s would exceed %d bytes, refused\n", name.c_str(), kStoredFileCap);
      lpcp_reply(link, request, "500 Bad Request");
      return;
    }
    data->append(body);
  } else if (word_is(m, "GET")) {
    str* data = stored_file_find(name);
    if (data == nullptr) {
      lpcp_reply(link, request, "404 Not found");
      return;
    }
    int head = message_header_end(request);
    str block = head > 0 ? request.left(head) : request;
    str reply = "LPCP/1.1 200 Ok\r\n" + str::header_line(block, "CSeq") + "\r\n" + str::header_line(block, "Name") +
                "\r\nContent-Length: " + str(data->length(), 0) + "\r\n\r\n" + *data;
    lpcp_write(link, reply);
  } else if (word_is(m, "DELETE")) {
    if (!stored_file_delete(name)) lpcp_reply(link, request, "404 Not found");
  } else if (word_is(m, "FIFO")) {
    media_engine_touch();
    if (word_is(header(request, "Reset"), "true")) fifo_buffer = str();
    str low = header(request, "L-Size");
    str high = header(request, "H-Size");
    if (!low.empty()) fifo_low_mark = static_cast<int>(low.to_long());
    if (!high.empty()) fifo_high_mark = static_cast<int>(high.to_long());
    int before = fifo_buffer.length();
    str body = request_body(request);
    if (before + body.length() > kFifoCap) {
      lid_log(1, "FILE FIFO: full, %d bytes dropped\n", body.length());
      return;
    }
    fifo_buffer.append(body);
    if (before <= fifo_high_mark && fifo_buffer.length() > fifo_high_mark)
      lpcp_send_file_fifo(link, fifo_buffer.length());
  } else {
    lpcp_reply(link, request, "500 Bad Request");
  }
}

void lpcp_pcap(lpcp_link& link, const str& request) {
  str m = request_method(request);
  if (word_is(m, "START")) {
    pcap_open_socket();
    capture_active = 1;
  } else if (word_is(m, "STOP")) {
    pcap_close_socket();
    capture_active = 0;
  } else {
    lpcp_reply(link, request, "500 Bad Request");
  }
}

void lpcp_rtcp(lpcp_link&, const str& request) { rtcp_enabled = word_is(header(request, "Value"), "on"); }

void lpcp_play_local_dtmf(lpcp_link&, const str& request) {
  local_dtmf_enabled = !word_is(header(request, "Value"), "off");
  str volume = header(request, "Volume");
  if (!volume.empty() && volume.is_number()) {
    long v = volume.to_long();
    local_dtmf_volume = v < 0 ? 0 : v > 15 ? 15 : static_cast<int>(v);
  }
}

void lpcp_wireless_hs_idle_timer(lpcp_link&, const str& request) {
  long v = header(request, "Value").to_long();
  // A period of 0 or less would re-arm the resend timer at once, forever.
  headset_resend_period = v < 1 ? 700 : static_cast<int>(v);
}

void lpcp_wireless_hs(lpcp_link& link, const str& request) {
  if (serial_fd <= 0) {
    lpcp_log(link, 6, "serial fd invalid\n");
    return;
  }
  str v = header(request, "Value");
  if (word_is(v, "Offhook")) {
    headset_next_command = "DTGOFFH";
  } else if (word_is(v, "Onhook")) {
    headset_next_command = "DTGONH";
  } else if (word_is(v, "Ringing")) {
    headset_next_command = "DTGRING";
  }
  if (!headset_timer_pending()) headset_send();
}

void lpcp_rtp_keepalive(lpcp_link&, const str& request) {
  rtp_keepalive_enabled = !word_is(header(request, "Value"), "off");
}

void lpcp_handsfree_roomtype(lpcp_link&, const str&) {}

void lpcp_allow_rtp_on_mute(lpcp_link&, const str& request) {
  rtp_on_mute_allowed = word_is(header(request, "Value"), "on");
}

void lpcp_touch_emu(lpcp_link& link, const str& request) {
  lpcp_writer w("TOUCHSCREEN " + request_method(request));
  w.header("Pos", header(request, "Pos"));
  w.header("CSeq", lpcp_next_cseq());
  lpcp_write(link, w.finish());
}
