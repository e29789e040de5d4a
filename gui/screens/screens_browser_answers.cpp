#include "gui/screens/screens_browser_answers.h"

#include "gui/action_urls/action_urls.h"
#include "gui/call_features/call_features.h"
#include "gui/dialing/dialing.h"
#include "gui/fkey_actions/fkey_actions.h"
#include "gui/identities/identities.h"
#include "gui/phonebook/phonebook.h"

screens_browser_answers::screens_browser_answers(const peers& parts, event_list<minibrowser::browser_events>& events)
    : parts_(parts), registration_(events, *this) {}

void screens_browser_answers::cmc_for_active_call(bool end) { parts_.features.cmc_for_active_call(end); }

void screens_browser_answers::make_dial_uri(const str& number, str& uri) {
  uri = parts_.dialing.make_dial_uri(number, static_cast<unsigned>(parts_.identities.current_identity()), false, true,
                                     false);
}

void screens_browser_answers::addressbook_list(list<str>& items, list<str>& values) {
  list<str> extras;
  gui_phonebook& book = parts_.phonebook;
  book.tbook_list_texts(book.tbook_entries, book.tbook_list_format(), items, values, extras);
}

void screens_browser_answers::replace_query_variables(WebUri& uri) {
  uri = parts_.action_urls.replace_query_variables(uri, str(), str());
}

void screens_browser_answers::run(minibrowser::effect what, const str& value) {
  if (what == minibrowser::effect::barge_in) parts_.fkey_actions.barge_in_answered(value == "yes");
}
