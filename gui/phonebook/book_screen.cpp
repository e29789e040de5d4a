// The book's screen's own steps: the choice of the list format, a pick
// on the Edit screen, jumping to an initial with the completion server's
// suggestion, and dialling an entry.

#include "gui/identities/identities.h"
#include "gui/base/dial_key.h"
#include "gui/calls/calls.h"
#include "gui/phonebook/phonebook.h"
#include "settings/language.h"
#include "sip/sip_interface.h"

namespace {
// Carries out single steps of the phone-book screen that lead elsewhere. The sort choice and the
// picks fill a prompt, hand it over and switch to the Edit state, which goes back to the state
// recorded in the prompt. Jumping and dialling work directly on the selection list and on the
// calls. The choice count must match the table below, because the prompt passes table and count on
// together.
constexpr int kSortChoices = 8;
constexpr int kSortTitleText = 967;

// Stored value (the list format code) and its label's language text, in
// the order the editor steps through them.
const edit_choice_item tbook_sort_choices[kSortChoices] = {
    {str("6"), 927}, {str("8"), 931},  {str("9"), 932}, {str("10"), 934},
    {str("11"), 938}, {str("13"), 939}, {str("7"), 930}, {str("12"), 933},
};

}  // namespace

// Offers the list formats by label, starting with the stored one. Nothing is written to the
// setting here.
void gui_phonebook::open_tbook_sort_choice() {
  tbook_prompt prompt;
  prompt.title = get_text(kSortTitleText);
  // A reference into the prompt: what is assigned to it below, up to set_edit_prompt(), becomes
  // the prompt's text.
  str& edit_buffer = prompt.buffer;
  edit_buffer = setting(sid::tbook_sort);
  prompt.cursor = edit_buffer.length();
  prompt.return_state = machine_.state;
  prompt.name = "tbook_sort";
  events.raise(&phonebook_events::dial_text_set, str());
  prompt.choices = tbook_sort_choices;
  prompt.choice_count = kSortChoices;
  prompt.editor = 5;
  prompt.input_mode = text_mode::digits;
  // A stored code that the table lacks, such as "1", leaves the first choice on show, which is
  // code 6.
  int shown = 0;
  for (int i = 0; i < prompt.choice_count; ++i) {
    if (!edit_buffer.equals(tbook_sort_choices[i].value, false)) continue;
    shown = i;
    break;
  }
  // The code was needed for the comparison above; from here on the buffer holds the label the user
  // sees.
  edit_buffer = get_text(tbook_sort_choices[shown].text);
  set_edit_prompt(prompt);
  machine_.goto_state(gui_state::edit);
}

// The caller fills selection_list and sets addressbook_purpose beforehand. The return state is
// fixed to the phone book because enter_on_addressbook() finishes the pick there, according to
// that purpose.
void gui_phonebook::addressbook_pick(const str& title_key) {
  tbook_prompt prompt;
  prompt.title = settings_.text_by_key(title_key);
  events.raise(&phonebook_events::dial_text_set, str());
  prompt.cursor = 0;
  prompt.input_mode = text_mode::digits;
  prompt.editor = 6;
  prompt.return_state = gui_state::addressbook;
  prompt.sets_choices = false;
  set_edit_prompt(prompt);
  machine_.goto_state(gui_state::edit);
}

void gui_phonebook::jump_tbook(const str& text, bool suggest) {
  // Both sides are cut to one character and raised to upper case in UCS-2, so a typed "ä" also
  // finds a row starting with "Ä".
  const str wanted = text.utf8_substr(0, 1).utf8_to_ucs2().ucs2_to_upper();
  int row = 0;
  for (const str& item : selection_list.items) {
    if (item.utf8_substr(0, 1).utf8_to_ucs2().ucs2_to_upper().equals(wanted, true)) {
      // The first matching row is selected and the cursor entry follows it. If no row matches, the
      // selection stays where it was.
      selection_list.select(row);
      selection_list.set_cursor_row(0);
      tbook_follow_selection();
      break;
    }
    ++row;
  }
  // The event goes out whether or not a row matched. Its handler reports through `suggested`, and
  // only then is the display redrawn here.
  bool suggested = false;
  events.raise(&phonebook_events::search_typed, text, suggest, suggested);
  if (suggested) machine_.DisplayState(false, false);
}

// Returns true once a call has been started. False means no entry, or a call with this number that
// is already being set up, up or held.
bool gui_phonebook::tbook_dial_entry(entry_it entry, const str& key) {
  if (!entry.valid()) return false;
  const str number = tbook_get_attribute(*entry, 2, true);
  channel_iterator channel = calls_.find_channel_by_uri(number);
  if (channel.valid()) {
    switch (channel->call_state) {
      case line_status::connected:
      case line_status::holding:
      case line_status::on_hold:
      case line_status::ringing:
      case line_status::calling:
      case line_status::ringback:
      // A channel in any other state, for example a closed one, does not stop a new call.
      case line_status::auto_redial: return false;
      default: break;
    }
  }
  // The entry's context picks the outgoing identity; if that yields no address, a usable identity
  // is taken instead.
  int line = 0;
  str caller = identities_.identity_address_of_line(entry->context, line);
  if (caller.empty()) caller = identities_.usable_identity_address();
  calls_.dial(audio_device_of_dial_key(key), entry->number, caller, str(), false);
  return true;
}
