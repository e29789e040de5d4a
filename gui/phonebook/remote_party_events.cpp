// What the SIP stack tells the GUI about the far party of a call while it
// lives (asserted identities, redirects, pickups, sipfrag INFOs), and the
// call-for / on-behalf-of line of the call screens.

#include "contacts/contact_manager_memory.h"
#include "core/log.h"
#include "core/sip_text.h"
#include "gui/phonebook/phonebook.h"
#include "models/presence.h"
#include "settings/language.h"
#include "sip/sip_interface.h"

namespace {

using R = ContactAccessResult;
constexpr int kConferenceBit = 4096;

void put_first(list<ContactId>& contacts, const ContactId& id) {
  auto it = contacts.find(id);
  if (it.valid()) contacts.erase(it);
  contacts.push_front(id);
}

}  // namespace

void gui_phonebook::if_remote_party(const str& call_id, const str& remote, const str& asserted_number,
                                 const str& asserted_name, int new_party_flag, int replace, int asserted,
                                 int diversion) {
  channel_iterator channel = calls_.find_channel_by_id_text(call_id);
  if (!channel.valid()) return;
  str display, uri, params;
  if (!remote.empty()) parse_contact(remote, display, uri, params, false);
  bool new_party = new_party_flag != 0;
  const int identity = channel->identity;
  if (asserted != 0 && !uri.empty() && contact_id_for_number(uri, identity) != channel->first_contact())
    new_party = true;
  if (new_party || replace != 0) {
    if (!uri.empty() && uri != channel->remote) channel->remote = uri;
    if (!uri.empty()) {
      ContactId id = contact_id_for_number(uri, identity);
      if (id.IsValid()) put_first(channel->contacts, id);
    }
  }
  if (channel->contacts.empty()) return;
  channel->set_diversion(diversion);

  ContactManagerRegistry& registry = contact_registry();
  ContactId chosen = channel->contacts.front();
  ContactId holder;
  ContactManager& manager = registry.GetManager(chosen.GetManagerId());
  if (chosen.GetManagerId().GetType() == ContactManagers::Memory && manager.IsValid() && !uri.empty())
    static_cast<ContactManagerMemory&>(manager).FindByNumber(uri, holder);
  if (!new_party && channel->contacts.count() >= 2 && !uri.empty()) {
    auto it = channel->contacts.find(holder);
    chosen = it.valid() ? *it : channel->contacts.front();
  }
  const ContactId before = chosen;
  if (registry.CreateContact(chosen) == R::AllGood) {
    if (chosen != before) {
      auto it = channel->contacts.find(before);
      if (it.valid()) *it = chosen;
    }
    if (asserted != 0 || !asserted_number.empty() || !asserted_name.empty()) {
      if (chosen != holder || contact_lacks_value(holder, asserted_number)) drop_sourced_details(chosen);
      else if (display.empty() && asserted_name.empty()) return;
    }
    if (!remote.empty()) store_remote_party(uri, display, chosen, asserted != 0);
    if (!asserted_number.empty()) {
      ContactDetail d(ContactManagers::Sip, DetailCategory::PhoneNumber, NumberSubCategory::Unqualified);
      d.SetValue(asserted_number);
      d.SetSource(SourceIndicator::AssertedTel);
      registry.AddDetail(chosen, d);
    }
    if (!asserted_name.empty()) {
      ContactDetail d(ContactManagers::Sip, DetailCategory::Name, NameSubCategory::DisplayName);
      d.SetValue(asserted_name);
      d.SetSource(SourceIndicator::AssertedTel);
      registry.AddDetail(chosen, d);
    }
  }
  calls_.call_ticker = str::join(contact_display_texts(channel->first_contact(), false), str()) + " ";
  machine_.DisplayState(false, false);
  machine_.goto_best_state(false);
}

void gui_phonebook::if_sipfrag_to(const str& call_id, const str& to) {
  channel_iterator channel = calls_.find_channel_by_id_text(call_id);
  if (!channel.valid()) return;
  const str text = format_remote_identity(to).trim();
  if (text.empty()) return;
  channel->remote_target_text = text;
  calls_.call_ticker = text + " ";
  machine_.DisplayState(false, false);
  machine_.goto_best_state(false);
}

str gui_phonebook::call_for_text(const line_status& channel) {
  const bool focus = channel.diversion != line_status::kDiversionUnknown && (channel.diversion & kConferenceBit) != 0;
  str text;
  const line_status::call_state_e s = channel.call_state;
  if (s == line_status::ringing || s == line_status::calling || s == line_status::ringback) {
    const str suffix = focus ? " (" + get_text(1195) + ")" : str();
    const int kind = channel.diversion == line_status::kDiversionUnknown ? 255 : (channel.diversion & 0xff);
    if (kind == 0) text = focus ? get_text(1195) : str();
    else if (kind >= 1 && kind <= 4) text = get_text(1190 + kind) + suffix;
    else if (kind == 5) text = get_text(1190) + suffix;
  } else if (s == line_status::connected) {
    if (focus) text = get_text(1195);
  } else {
    return str();
  }
  if (s == line_status::calling || s == line_status::ringback) return text;
  str on_behalf = services_.sip.call_line_uri(channel.id);
  str call_for = services_.sip.call_on_behalf_of(channel.id);
  if (on_behalf.empty() && call_for.empty()) return text;
  if (!text.empty()) text += " - ";
  str party;
  if (!on_behalf.empty()) {
    text += settings_.text_by_key(str("on_behalf_of")) + " ";
    party = on_behalf;
  } else {
    text += settings_.text_by_key(str("call_for")) + " ";
    party = call_for;
  }
  const unsigned index = static_cast<unsigned>(channel.identity - 1);
  Presence& presence = services_.presence;
  presence.Request(index, party, presence_changed_);
  str known;
  if (presence.Find(presence.MakeKey(index, contact_canonical_uri(party)), known) != 0) {
    Contact c;
    if (contact_registry().GetContact(ContactId(known), c) == R::AllGood) party = contact_text(c, 0);
  }
  return text + party;
}
