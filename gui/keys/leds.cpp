// The key LEDs as requests to lid: "DISPLAY LED" with the LED's id, state,
// blink frequency and colour, each change sent once; and the word lists
// that turn a state word into an LED state and colour.

#include "core/log.h"
#include "gui/keys/keys.h"

namespace {

const char* const kColourNames[6] = {"red", "green", "orange", "red_green", "red_orange", "green_orange"};

// LED ids skip 13 because index 0 already uses it: index 12 gives "12", index 13 gives "14".
str led_id(int index) { return index == 0 ? str("13") : str(index <= 12 ? index : index + 1, 0); }

}  // namespace

// An empty word is in no list, so an empty state text ends as an LED that is off and red.
bool gui_keys::in_word_list(const str& words, const str& word) {
  if (word.empty()) return false;
  for (const str& w : words.tokenize(str(" \t")))
    if (w == word) return true;
  return false;
}

// The lists are tried from top to bottom and the first hit wins, so a word in both led_on and
// led_blink_slow lights steadily. State and colour are looked up separately; a word in no colour
// list gives red.
void gui_keys::state_text_led(const str& text, int& state, int& colour) {
  if (in_word_list(setting(sid::led_on), text)) state = kLedOn;
  else if (in_word_list(setting(sid::led_blink_fast), text)) state = kLedFastBlink;
  else if (in_word_list(setting(sid::led_blink_medium), text)) state = kLedBlink;
  else if (in_word_list(setting(sid::led_blink_slow), text)) state = kLedSlowBlink;
  else state = kLedOff;
  if (in_word_list(setting(sid::led_green), text)) colour = kLedGreen;
  else if (in_word_list(setting(sid::led_red), text)) colour = kLedRed;
  else if (in_word_list(setting(sid::led_orange), text)) colour = kLedOrange;
  else colour = kLedRed;
}

void gui_keys::set_led(int index, int state_value, int colour, bool remember) {
  if (index < 0 || index >= kLeds) {
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Cannot Set LED cause it has an illegal index %d!\n", index);
    return;
  }
  // Both values are brought into range here, before they are stored and before the colour indexes
  // kColourNames.
  if (state_value < kLedOff || state_value > kLedSlowBlink) state_value = kLedOff;
  if (colour < 0 || colour > kLedGreenOrange) colour = kLedRed;
  // A remembered request equal to the last one is dropped. Two off requests count as equal
  // whatever their colours, since an off request carries no Color line. Without remember the
  // request goes out and the stored values stay as they were.
  if (remember) {
    if (state_value == led_states[index] && (state_value == kLedOff || colour == led_params[index])) return;
    led_states[index] = state_value;
    led_params[index] = colour;
  }
  str id = led_id(index);
  log_printf(LOG_DEBUG0, LOG_MOD_GUI, "GUI: set_led: nr %d id %s state %d\n", index, id.c_str(), state_value);
  str body = str("Led: ") + id;
  switch (state_value) {
    case kLedOn: body += "\r\nState: On\r\n"; break;
    case kLedBlink: body += "\r\nFreq: 1000\r\nState: Blink\r\n"; break;
    case kLedFastBlink:
      body += setting_bool(sid::blink_very_fast) ? "\r\nFreq: 125\r\nState: Blink\r\n" : "\r\nFreq: 500\r\nState: Blink\r\n";
      break;
    case kLedSlowBlink: body += "\r\nFreq: 2000\r\nState: Blink\r\n"; break;
    default: body += "\r\nState: Off\r\n"; break;
  }
  if (state_value != kLedOff) body += str("Color: ") + kColourNames[colour] + "\r\n";
  // Content-Length counts the body alone, so the body must be complete by now. Index 13, on,
  // colour 1 gives "Led: 14", "State: On" and "Color: green", 34 characters with the line ends.
  services_.lpcp.send(str("DISPLAY LED LPCP/1.1\r\nContent-Length: ") + str(body.length(), 0) + "\r\nCSeq: " +
                       services_.lpcp.next_cseq_text() + "\r\n\r\n" + body);
}
