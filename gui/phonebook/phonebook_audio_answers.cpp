// The phone book's answer to the audio: the group and category of the
// entry of a caller's number, which choose the ringer.

#include "gui/audio/audio.h"
#include "gui/phonebook/phonebook.h"

namespace {
constexpr int kGroupAttribute = 9;
constexpr int kCategoryAttribute = 4;
}  // namespace

gui_phonebook::audio_answers::audio_answers(gui_phonebook& book, gui_audio& audio)
    : book_(book), registration_(audio.events, *this) {}

void gui_phonebook::audio_answers::phone_book_caller(const str& remote, audio_phone_book_caller& caller) {
  if (book_.tbook_entries.empty()) return;
  gui_phonebook::entry_it entry = book_.tbook_find_by_number(gui_text::uri_user_or_host(remote), false);
  if (!entry.valid()) return;
  caller.found = true;
  caller.group = book_.tbook_get_attribute(*entry, kGroupAttribute, true);
  caller.category = book_.tbook_get_attribute(*entry, kCategoryAttribute, false);
}
