// The pushed call view: the fragment of each call event and the call state
// shown to a new client. Texts that come from outside (parties, pictures)
// are HTML-escaped wherever they land in the fragment.

#include "gui/web_push/web_push.h"

#include "core/encode.h"
#include "core/uri.h"
#include "gui/base/services.h"
#include "gui/calls/calls.h"
#include "settings/language.h"
#include "gui/lists/call_list_screens.h"

namespace {

// Percent-encodes byte by byte all but ASCII letters, digits, '-', '.' and '_': "+49 30" becomes
// "%2b49%2030". The result holds no quote, '<' or '&', so it can stand in an href without further
// escaping.
str url_part(const str& text) {
  str out;
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < text.length(); ++i) {
    // The unsigned type matters: a negative char would give a negative index into kHex. Byte 0xC3
    // gives 12 and 3, hence "%c3".
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

str html(const str& text) { return html_escape(text, false); }

str web_text(int id) { return get_web_text(id); }

// Escaped for a quoted attribute value: quotes as well.
str html_attribute(const str& text) {
  // Quotes are replaced after html(); the other way round, the '&' of "&#34;" would be escaped a
  // second time.
  return html(text).replace_all(str("\""), str("&#34;")).replace_all(str("'"), str("&#39;"));
}

// A picture only from a web address; anything else shows none.
str picture_element(const str& uri) {
  const WebUri parsed(uri, false, false);
  // Any other scheme, such as "file", yields an empty text, so callers can append the result
  // without a check.
  if (uri.empty() || !(parsed.HasScheme("http") || parsed.HasScheme("https"))) return str();
  return "<img align=\"right\" src=\"" + html_attribute(uri) + "\"></img>";
}

}  // namespace

// Leaves `text` alone, so the party is shown as it came.
void web_push_events::format_party(const str&, str&) {}

str gui_web_push::web_party_text(const str& party) {
  if (party.empty()) return str();
  str text = party;
  events.raise(&web_push_events::format_party, party, text);
  // Drops the first and last character of a text in angle brackets: "<sip:a@b>" has 9 characters
  // and keeps the 7 of "sip:a@b". The minimum of 3 leaves at least one character. The result is
  // still unescaped; web_call_fragment escapes it for each place it lands in.
  if (text.length() >= 3 && text[0] == '<') text = text.substr(1, text.length() - 2);
  return text;
}

void gui_web_push::push_web_call_status(const str& event, const str& call_id, const str& text,
                                        const str& free_picture, const str& ring_picture) {
  // Cheap when nobody listens: the call events call this on every report.
  if (!settings_.setting_bool(sid::with_flash) || !host_.has_web_push_clients()) return;
  const str fragment = web_call_fragment(event, call_id, text, free_picture, ring_picture);
  if (!fragment.empty()) host_.push_web_status(fragment);
}

str gui_web_push::web_call_fragment(const str& event, const str& call_id, const str& text, const str& free_picture,
                                    const str& ring_picture) {
  const bool ring = event == "RING" || event == "INTRUDE";
  const bool connected = event == "CONNECTED", busy = event == "BUSY", free = event == "FREE";
  // FINISHED and CLOSED pass this check but enter no branch below, so their fragment carries the
  // call lists without a call.
  if (!ring && !connected && !busy && !free && event != "FINISHED" && event != "CLOSED") return str();
  str out = "<body>";
  if (ring) {
    out += picture_element(ring_picture);
    out += "<span class='section'>" + html(web_text(601)) + "</span><br>\n";
    out += "<a href=\"index?accept=" + url_part(call_id) + "\">" + html(web_party_text(text)) + "</a>";
  } else if (connected || busy || free) {
    // An ID that is no number turns into -1. When no channel is found, the call part is left out
    // and the lists still follow.
    gui_calls::channel_iterator channel = calls_.find_channel_by_id(call_id.to_int(-1));
    if (channel.valid()) {
      const str party = web_party_text(channel->remote);
      if (free) {
        if (!free_picture.empty()) {
          // The picture is kept on the channel because the later CONNECTED and BUSY events read it
          // from there, not from their arguments.
          channel->picture = WebUri(free_picture, true, true);
          out += picture_element(free_picture);
        }
      } else if (channel->picture.IsSet()) {
        out += picture_element(channel->picture.ToString(false));
      }
      const int label = connected ? 600 : busy ? 602 : 603;
      out += "<span class='section'>" + html(web_text(label)) + "</span>";
      // For BUSY, `text` is an extra note behind the label, while the party comes from the
      // channel. CONNECTED and FREE ignore `text`.
      out += busy ? " " + html(text) + "<br>\n" : str("<br>\n");
      // After BUSY there is nothing to hang up, so the link dials the party again; otherwise it
      // ends the call.
      out += "<a href=\"index?" + str(busy ? "number=" : "hangup=") + url_part(party) + "\">" + html(party) + "</a>";
    }
  }
  return out + call_lists_.WebCallListsHtml();
}

// Shows a new client one call at most, by rank: outgoing, then ringing, then connected or on hold.
// Each match returns at once, so a lower rank never replaces a higher one.
void gui_web_push::push_web_line_state() {
  list<int> outgoing;
  outgoing.push_back(line_status::calling);
  outgoing.push_back(line_status::ringback);
  gui_calls::channel_iterator c = calls_.find_channel(outgoing, false, false);
  if (c.valid()) {
    // The channel's own picture goes in as the free picture, since the FREE branch shows only that
    // argument.
    push_web_call_status("FREE", str(c->id, 0), "LOCAL", c->picture.ToString(false), str());
    return;
  }
  c = calls_.find_channel(line_status::ringing);
  if (c.valid()) {
    push_web_call_status("RING", str(c->id, 0), c->remote, str(), c->picture.ToString(false));
    return;
  }
  c = calls_.find_channel(line_status::connected, line_status::on_hold);
  if (c.valid()) {
    // The empty texts are enough: for CONNECTED the fragment takes party and picture from the
    // channel.
    push_web_call_status("CONNECTED", str(c->id, 0), str(), str(), str());
    return;
  }
  push_web_call_status("CLOSED", str(), str(), str(), str());
}
