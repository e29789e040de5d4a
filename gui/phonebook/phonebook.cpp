// The phone book's construction, its questions to the components beside
// and above it, and the Edit screen's prompt it opens.

#include "gui/phonebook/phonebook.h"

#include <utility>

#include "gui/identities/identities.h"

// With flag 0 a filter drops the matches: this one leaves out the entries whose attribute 4 is
// "deny".
const tbook_filter kTbookFilterDeny = {4, "deny", 0};
// With flag 1 only the matches stay, here the entries whose attribute 20 is "true".
const tbook_filter kTbookFilterTrue = {20, "true", 1};
// Drops the entries whose attribute 6 carries the member mark, which leaves singles and masters.
const tbook_filter kTbookFilterMemberAlias = {6, "Member_Alias", 0};

// The components are kept as references, so they must live longer than the book. The subscription
// comes last because it hands out calls_answers_, which has to exist by then; the declaration
// order in the class ensures this.
gui_phonebook::gui_phonebook(gui_settings_view& settings, gui_services& services, gui_state_machine& machine,
                             gui_display& display, SelectionListCtx& selection, gui_identities& identities,
                             gui_edit& edit, gui_audio& audio, gui_calls& calls, ContactUtils& contact_lists,
                             timeout& inactivity_timer, Presence::change_callback presence_changed)
    : settings_(settings),
      services_(services),
      machine_(machine),
      display_(display),
      selection_list(selection),
      identities_(identities),
      edit_(edit),
      audio_(audio),
      calls_(calls),
      contact_lists_(contact_lists),
      inactivity_timer_(inactivity_timer),
      presence_changed_(std::move(presence_changed)),
      calls_subscription_(calls.events, calls_answers_) {
  tbook_reset_filters();
}

gui_phonebook::~gui_phonebook() = default;

str gui_phonebook::identity_display_text(int identity) { return identities_.identity_display_text(identity); }

str gui_phonebook::dial_uri(const str& number, unsigned identity, bool plus, bool strip_tel, bool rewrite) {
  return events.ask(&phonebook_events::dial_uri, str(), number, identity, plus, strip_tel, rewrite);
}

bool gui_phonebook::is_function_key(const str& key) {
  return events.ask(&phonebook_events::function_key, false, key);
}

bool gui_phonebook::function_key_pressed(const str& key) {
  return events.ask(&phonebook_events::function_key_pressed, false, key);
}

bool gui_phonebook::transfer_pending() {
  return events.ask(&phonebook_events::transfer_pending, false);
}

void gui_phonebook::set_edit_prompt(const tbook_prompt& prompt) {
  edit_.edit_title = prompt.title;
  // Written on each call, so a prompt that leaves its buffer unset also clears the text of the
  // prompt before it.
  edit_.edit_buffer = prompt.buffer;
  if (prompt.cursor >= 0) edit_.edit_cursor = prompt.cursor;
  // An empty hint and an unset one differ: the empty one wipes the old hint, as
  // tbook_open_number_list does, and the unset one leaves it standing.
  if (prompt.hint) edit_.edit_hint = *prompt.hint;
  edit_.edit_choice = prompt.editor;
  edit_.input_mode = prompt.input_mode;
  edit_.edit_return_state = prompt.return_state;
  edit_.edit_name = prompt.name;
  if (!prompt.sets_choices) return;
  // Only the pointer is passed on, so the choices must outlive the prompt, as the constant tables
  // of the entry screen do.
  edit_.edit_choice_list = prompt.choices;
  edit_.edit_choice_count = prompt.choice_count;
}
