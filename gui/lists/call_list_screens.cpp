/*
 * Builds the rows and texts of the call-list documents and the web page, and carries out what the
 * user picks from them. Opening a list registers functions through which the document fetches its
 * rows, details and presence; a picked row comes back as "Type,id", which FindEntry turns into a
 * copy of the entry. Rows are made by static callbacks run by ForEach and are then collected with
 * GetText. Calls, transfers, messages and document changes are requested through events. The
 * dialed, received and missed lists can also be written to the settings.
 */
#include "gui/lists/call_list_screens.h"

#include <algorithm>

#include "Common/eventloop/timer.h"
#include "contacts/contact_manager_registry.h"
#include "core/sip_text.h"
#include "gui/base/services.h"
#include "gui/base/text_forms.h"
#include "models/presence.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "xml/xml_tree.h"

namespace {

const char* const kChoiceDocument = "xml/gui/call_lists.xml";
const char* const kListDocument = "xml/gui/call_lists_list.xml";

// The rows follow kStoredTypes and the columns follow the order in which store_entry writes them,
// so a change to one order must be made in both places.
const int kRecordIds[3][6] = {
    {aid::callrecord_dialed_local, aid::callrecord_dialed_remote, aid::callrecord_dialed_time,
     aid::callrecord_dialed_date, aid::callrecord_dialed_duration, aid::callrecord_dialed_costs},
    {aid::callrecord_received_local, aid::callrecord_received_remote, aid::callrecord_received_time,
     aid::callrecord_received_date, aid::callrecord_received_duration, aid::callrecord_received_costs},
    {aid::callrecord_missed_local, aid::callrecord_missed_remote, aid::callrecord_missed_time,
     aid::callrecord_missed_date, aid::callrecord_missed_duration, aid::callrecord_missed_costs},
};
const int kStoredTypes[3] = {kCallListDialed, kCallListReceived, kCallListMissed};
constexpr int kStoredRecords = 5;

// A text that goes into a document through a list: markup characters as
// entities, "|" (the field separator) as a reference, and "$(" broken so
// that a party's name is never read as a macro.
str list_field(const str& text) {
  // The markup is escaped first; done later, it would also escape the "&" of "&#124;". "A|B"
  // becomes "A&#124;B".
  return xml_escape(text, true).replace_all(str("|"), str("&#124;")).replace_all(str("$("), str("$ ("));
}

// The type and id of "Type,id"; a missing id is -1.
void split_entry(const str& value, int& type, str& id) {
  str name;
  if (!value.split_at(str(","), name, id)) id = str("-1");
  type = call_list_type_by_name(name);
}

// The call-record settings of one list and the store they go to.
struct stored_records {
  const int* ids;
  settings* set;
};

// A ForEach callback used for its effect alone: it writes one entry into the array settings at its
// position and returns no text.
str store_entry(CallLists::iterator it, int, int position, void* context) {
  const stored_records* records = static_cast<const stored_records*>(context);
  const int* ids = records->ids;
  settings* set = records->set;
  set->set_array_value(ids[0], position, it->GetLocal());
  set->set_array_value(ids[1], position, it->GetRemote());
  set->set_array_value(ids[2], position, it->GetTime());
  set->set_array_value(ids[3], position, it->GetDate());
  set->set_array_value(ids[4], position, it->GetDuration());
  set->set_array_value(ids[5], position, it->GetCosts());
  return str();
}

str html_text(const str& text) { return xml_escape(text, true); }

// Display name and URI of a name-address.
void split_party(const str& party, str& display, str& uri) {
  str params;
  display = str();
  uri = str();
  parse_contact(party, display, uri, params, false);
}

}  // namespace

CallListsUtils::CallListsUtils(gui_settings_view& settings, CallLists& lists, ContactManagerRegistry& contacts,
                               Presence& presence)
    : settings_(settings), lists_(lists), contacts_(contacts), presence_(presence) {}

// The timer holds a plain pointer to this object, so it must not outlive it.
CallListsUtils::~CallListsUtils() { refresh_timer_.stop(); }

// Both outputs are emptied first, so without an answer the caller gets false and empty texts
// instead of old ones.
bool CallListsUtils::document_shown(str& file_name, str& url) {
  file_name = str();
  url = str();
  return events.ask(&call_list_events::document_shown, false, file_name, url);
}

str CallListsUtils::selected_item_id() {
  return events.ask(&call_list_events::selected_item_id, str());
}

str CallListsUtils::party_text(const str& party) {
  return events.ask(&call_list_events::party_text, str(), party);
}

bool CallListsUtils::read_contact(const ContactId& id, Contact& out) {
  return id.IsValid() && contacts_.GetContact(id, out) == ContactAccessResult::AllGood;
}

// The display name, else first and last name.
str CallListsUtils::contact_name(const ContactId& contact) {
  Contact c;
  if (!read_contact(contact, c)) return str();
  list<ContactDetail> names = c.GetDetails(DetailCategory::Name, NameSubCategory::DisplayName);
  if (!names.empty() && !names.front().GetValue().empty()) return names.front().GetValue();
  list<ContactDetail> first = c.GetDetails(DetailCategory::Name, NameSubCategory::FirstName);
  list<ContactDetail> last = c.GetDetails(DetailCategory::Name, NameSubCategory::LastName);
  const str a = first.empty() ? str() : first.front().GetValue();
  const str b = last.empty() ? str() : last.front().GetValue();
  if (a.empty()) return b;
  return b.empty() ? a : a + " " + b;
}

// The number a call to the contact uses: its last InputForCall number.
str CallListsUtils::contact_call_number(const ContactId& contact) {
  Contact c;
  if (!read_contact(contact, c)) return str();
  str number;
  for (const ContactDetail& d : c.GetDetails(DetailCategory::PhoneNumber))
    if (d.GetSource() == SourceIndicator::InputForCall) number = d.GetValue();
  return number;
}

// The address presence is asked for.
str CallListsUtils::contact_presence_address(const ContactId& contact) {
  Contact c;
  if (!read_contact(contact, c)) return str();
  // Dialable numbers come first; only if there are none do all phone numbers count. The first of
  // the list is used.
  list<ContactDetail> numbers = c.GetDialableNumbers();
  if (numbers.empty()) numbers = c.GetDetails(DetailCategory::PhoneNumber);
  return numbers.empty() ? str() : numbers.front().GetValue();
}

// "sel" stands for the item selected in the document. Text that is no number gives -1.
int CallListsUtils::EntryId(const str& id_text) {
  if (id_text.trim() == "sel") return selected_item_id().to_int(-1);
  return id_text.to_int(-1);
}

// The type is set even when no entry is found, so callers must go by the result before they use
// the entry.
bool CallListsUtils::FindEntry(const str& value, int& type, call_list_entry& entry) {
  str id;
  split_entry(value, type, id);
  return lists_.GetEntryById(type, EntryId(id), entry) != 0;
}

// The short form of the date: time today, date without year this year,
// only the year before.
str CallListsUtils::WhenText(const call_list_entry& e, bool detail) {
  str time_now, date_now;
  events.raise(&call_list_events::now, time_now, date_now);
  const str date = e.GetDate();
  const str time = e.GetTime().trim();
  // An entry from today shows only its time, even in the detailed form.
  if (date == date_now) return time;
  // The year is taken as the last four characters of the date. With a slash the separator goes
  // too, so "24/12/2024" becomes "24/12", while "24.12.2024" keeps its dot and becomes "24.12.".
  if (date.right(4) == date_now.right(4)) {
    const str shortened = date.find('/') > 0 ? date.left(date.length() - 5) : date.left(date.length() - 4);
    return detail ? shortened + "  " + time : shortened;
  }
  return detail ? date + "  " + time : date.right(4);
}

// A row is "|text|id|url" without a closing bar; the next row's bar or the one GetCallList adds
// ends it. The URL carries the command, dial or transfer by the present mode, and the "Type,id"
// that FindEntry and OnListInform take apart again.
str CallListsUtils::ItemText(CallLists::iterator it, int type, int, void* self) {
  CallListsUtils& u = *static_cast<CallListsUtils*>(self);
  const str name = u.EntryName(*it);
  const str command = u.transfer_mode ? str("calllisttransfer") : str("calllistdial");
  const str url = "qelt://mb_exit/#" + command + "=" + call_list_type_name(type) + "," + str(it->GetId(), 0);
  return "|" + list_field(u.WhenText(*it, false) + " " + name) + "|" + str(it->GetId(), 0) + "|" + list_field(url);
}

// The tab-separated columns must match the header in WebCallListsHtml. The third is the count for
// missed calls and the duration for the others; the link's type is d, m or, for any other list, r.
str CallListsUtils::WebRow(CallLists::iterator it, int type, int, void*) {
  str row = html_text(it->GetDate()) + "\t" + html_text(it->GetTime()) + "\t";
  row += type == kCallListMissed ? str(it->GetCount(), 0) : html_text(it->GetDuration());
  row += "\t" + html_text(gui_text::normalize_uri(it->GetLocal())) + "\t<a href=\"index.htm?indexdial=" +
         str(it->GetId(), 0);
  row += type == kCallListDialed ? ";type=d\">" : type == kCallListMissed ? ";type=m\">" : ";type=r\">";
  row += html_text(gui_text::normalize_uri(it->GetRemote())) + "</a>\n";
  return row;
}

str CallListsUtils::EntryName(const call_list_entry& entry) {
  if (!entry.GetContactId().IsValid()) return str();
  return events.ask(&call_list_events::entry_name, str(), entry.GetContactId(), entry.GetRemote());
}

// Cursors, type and transfer mode are set on every opening, before the early return. The three
// functions are added together and only once, so finding "call_list" is enough to know that the
// others are there.
void CallListsUtils::RegisterFunctions(int type, bool transfer) {
  lists_.ResetCursors();
  lists_.SetCurrentType(type);
  transfer_mode = transfer;
  bool registered = false;
  events.raise(&call_list_events::has_function, str("call_list"), registered);
  if (registered) return;
  events.raise(&call_list_events::add_function, str("call_list"),
               while_alive([](CallListsUtils& u, const str& a) { return u.GetCallList(a); }));
  events.raise(&call_list_events::add_function, str("call_list_details"),
               while_alive([](CallListsUtils& u, const str& a) { return u.EntryDetailText(a); }));
  events.raise(&call_list_events::add_function, str("calllistpresence"),
               while_alive([](CallListsUtils& u, const str& a) { return u.GetCallListPresence(a); }));
}

void CallListsUtils::OpenCallLists(int type, bool transfer) {
  // The functions must be registered before the document opens, because the document gets its rows
  // through them.
  RegisterFunctions(type, transfer);
  auto inform = while_alive([](CallListsUtils& u, int arg, const str& value) { u.OnListInform(arg, value); });
  if (type == kCallListNone) {
    bool opened = false;
    events.raise(&call_list_events::open_document, str(kChoiceDocument), str(), inform, opened);
    return;
  }
  // The type is read back from the lists, so the document's variables name the list that is really
  // current.
  const int current = lists_.GetCurrentType();
  const str fragment = "var:cancel=abort&var:calllist_type=" + call_list_type_name(current) +
                       "&var:calllist_title=" + call_list_title(current);
  bool opened = false;
  events.raise(&call_list_events::open_document, str(kListDocument), fragment, inform, opened);
}

bool CallListsUtils::IsCallListScreenOpen() {
  str file, url;
  if (!document_shown(file, url) || file.empty()) return false;
  // The shown name is looked for inside the full path, so "call_lists_list.xml" without its
  // folders matches as well. An empty name is refused above.
  return str(kListDocument).find(file, true) >= 0;
}

// The type is filled in even when the result is false.
bool CallListsUtils::IsCallListScreenOpen(int& type) {
  type = lists_.GetCurrentType();
  return IsCallListScreenOpen();
}

void CallListsUtils::OnListInform(int, const str& selected_value) {
  str url;
  for (const str& line : selected_value.tokenize(str("\n")))
    if (url.empty() && line.starts_with(str("_url:"), true)) url = line.substr(5);
  const int hash = url.find('#');
  if (hash < 0) return;
  str command, value, name, rest;
  url.substr(hash + 1).split_at(str("="), command, value);
  value.split_at(str(","), name, rest);
  if (call_list_type_by_name(name) == kCallListMissed) events.raise(&call_list_events::missed_calls_seen);
}

str CallListsUtils::GetCallList(const str& type_name) {
  const int type = call_list_type_by_name(type_name);
  if (type == kCallListMissed) lists_.ResetMissedCounter();
  lists_.ForEach(type, ItemText, this, -1);
  str text = lists_.GetText();
  // The list opens focused on its newest entry: the missed calls are seen.
  if (type == kCallListMissed && !text.empty()) events.raise(&call_list_events::missed_calls_seen);
  if (text.empty()) {
    str file, url;
    document_shown(file, url);
    // An empty list still gives one complete row: the "no data" text, an empty id and the URL of
    // the document now shown.
    return "|" + list_field(settings_.text_by_key(str("list_no_data"))) + "||" + list_field(url) + "|";
  }
  return text + "|";
}

str CallListsUtils::EntryDetailText(const str& argument) {
  int type = 0;
  call_list_entry e;
  const bool found = FindEntry(argument, type, e);
  const str no_data = settings_.text_by_key(str("list_no_data"));
  // The texts below cover only the types from kCallListMissed to kCallListParked, and the list
  // must have a cursor; anything else gets the "no data" text.
  if (!found || type < kCallListMissed || type > kCallListParked || !lists_.HasCursor(type))
    return no_data;
  auto t = [this](const char* key) { return settings_.text_by_key(str(key)); };
  const str to = t("list_details_to"), from = t("list_details_from"), time = t("list_details_time"),
            duration = t("list_details_duration");
  const str when = WhenText(e, true).trim();
  str out;
  if (type == kCallListParked) {
    const str local = party_text(e.GetLocal());
    // A parked entry without a call id is shown as already unparked, with the party that retrieved
    // it when that is known. One with a call id is offered for unparking.
    if (e.call_id.empty()) {
      const str label = t("call_unparked");
      if (!local.empty())
        out = str::format("%s - %s\n%s: %s\n%s %s\n%s %s", label, e.GetRemote(), t("retr_by"), local, time, when,
                          duration, e.GetDuration().trim());
      else
        out = str::format("%s - %s\n%s %s\n%s %s", label, e.GetRemote(), time, when, duration,
                          e.GetDuration().trim());
    } else {
      out = str::format("%s\n%s %s", t("unpark_with") + " " + e.GetRemote(), time, when);
    }
  } else {
    str a, b, d_label = duration, d = e.GetDuration().trim(), costs = e.GetCosts();
    // For a dialed call the remote party is "to" and the local one "from"; for received and missed
    // calls it is the other way round.
    if (type == kCallListDialed) {
      a = party_text(e.GetRemote());
      b = party_text(e.GetLocal());
    } else {
      a = party_text(e.GetLocal());
      b = party_text(e.GetRemote());
    }
    // A missed call has no duration to show, so its number of attempts takes that place and the
    // costs are left out.
    if (type == kCallListMissed) {
      d_label = t("list_details_missed");
      d = str(e.GetCount(), 0);
      costs = str();
    }
    const str costs_label = costs.empty() ? str() : t("list_details_costs");
    out = str::format("%s %s\n%s %s\n%s %s\n%s %s\n%s %s", to, a, from, b, time, when, d_label, d, costs_label, costs);
  }
  if (!e.on_behalf_of.empty()) out += "\n" + t("on_behalf_of") + ": " + e.on_behalf_of;
  return out;
}

// The result is empty when the entry is unknown, "1" when no identity fits, and otherwise the
// state from the presence request as a number. The contact's address is preferred to the remote
// party of the call.
str CallListsUtils::GetCallListPresence(const str& argument) {
  int type = 0;
  call_list_entry e;
  if (!FindEntry(argument, type, e)) return str();
  str address = contact_presence_address(e.GetContactId());
  if (address.empty()) {
    str display;
    split_party(e.GetRemote(), display, address);
  }
  int identity = e.GetIdentityIndex();
  if (identity == -1) {
    int number = 0;
    events.raise(&call_list_events::identity_for_address, e.GetLocal(), number);
    // The host's answer counts from 1 and stays 0 when nothing fits: 3 becomes index 2, and 0
    // becomes -1, which ends the request below.
    identity = number - 1;
  }
  if (identity < 0) return str("1");
  auto changed = while_alive([](CallListsUtils& u, unsigned, const str&, unsigned) { u.PresenceRefresh(); });
  return str(static_cast<int>(presence_.Request(static_cast<unsigned>(identity), address, changed)), 0);
}

// Each change refreshes the document at once. The timer is not restarted while it runs, so a burst
// of changes leads to one further refresh, 250 ms after the first of them.
void CallListsUtils::PresenceRefresh() {
  if (!refresh_timer_.armed()) TIMEOUT_START(refresh_timer_, 250, OnRefreshTimer, 0, this, nullptr);
  events.raise(&call_list_events::refresh_document);
}

void CallListsUtils::OnRefreshTimer(void* self, void*) {
  CallListsUtils& u = *static_cast<CallListsUtils*>(self);
  str file, url;
  if (!u.document_shown(file, url)) return;
  // The selected item is selected again by its id before the refresh, so that the focus stays on
  // the same entry. If the document has closed meanwhile, nothing is done.
  u.events.raise(&call_list_events::select_item_by_id, u.selected_item_id());
  u.events.raise(&call_list_events::refresh_document);
}

void CallListsUtils::OnCallListDial(const str& value) {
  int type = 0;
  call_list_entry e;
  if (!FindEntry(value, type, e)) return;
  // A parked call without a call id has already been fetched, so there is nothing to dial; the
  // list closes and a message names the parties.
  if (type == kCallListParked && e.call_id.empty()) {
    events.raise(&call_list_events::close_document);
    events.raise(&call_list_events::show_message, settings_.text_by_key(str("call_unparked")),
                 e.GetRemote() + " " + e.GetLocal(), 15000);
    return;
  }
  str number = e.GetRemote();
  // The contact's own number for calls replaces the number in the list, except for a parked call,
  // which must be reached at the address it was parked on.
  if (type != kCallListParked && e.GetContactId().IsValid()) {
    const str chosen = contact_call_number(e.GetContactId());
    if (!chosen.empty()) number = chosen;
  }
  events.raise(&call_list_events::make_call, e.GetLocal(), number);
  events.raise(&call_list_events::close_document);
}

// Unlike dialling, this works only while a document is shown, and it closes that document before
// the number is handed over. The entry is a copy and stays valid after the closing.
void CallListsUtils::OnCallListPrepare2Dial(const str& value) {
  str file, url;
  if (!document_shown(file, url)) return;
  int type = 0;
  call_list_entry e;
  if (!FindEntry(value, type, e)) return;
  events.raise(&call_list_events::close_document);
  events.raise(&call_list_events::prepare_to_dial, e.GetRemote());
}

void CallListsUtils::OnCallListTransfer(const str& value) {
  int type = 0;
  call_list_entry e;
  if (!FindEntry(value, type, e)) return;
  bool done = false;
  events.raise(&call_list_events::transfer, e.GetRemote(), e.GetLocal(), done);
  // The document closes whether or not the transfer was done.
  events.raise(&call_list_events::close_document);
}

// Only the name before the comma is used; the whole list of that type is cleared.
void CallListsUtils::OnCallListClear(const str& value) {
  str name, rest;
  value.split_at(str(","), name, rest);
  lists_.Clear(call_list_type_by_name(name));
}

void CallListsUtils::OnCallListDelete(const str& value) {
  int type = 0;
  str id;
  split_entry(value, type, id);
  // A blank id deletes nothing, while "sel" deletes the entry selected in the document.
  if (id.trim().empty()) return;
  lists_.DeleteEntry(EntryId(id), type);
}

// The contact's name is preferred to the display name sent with the call. Nothing is saved for a
// blank id, an unknown entry or a party without a URI.
void CallListsUtils::OnCallListSave(const str& value) {
  int type = 0;
  call_list_entry e;
  str name, id;
  value.split_at(str(","), name, id);
  if (id.trim().empty() || !FindEntry(value, type, e)) return;
  const str contact = e.GetContactId().IsValid() ? contact_name(e.GetContactId()) : str();
  str display, uri;
  split_party(e.GetRemote(), display, uri);
  if (!contact.empty()) display = contact;
  if (uri.empty()) return;
  events.raise(&call_list_events::save_to_phone_book, display, uri);
}

// Copies the newest state of the three lists into the settings; the lists themselves are not
// emptied. Without a store, or with save_latest_callrecords_to_flash off, nothing is written.
void CallListsUtils::ClearLists() {
  settings* set = settings_.store();
  if (set == nullptr) return;
  if (!parse_bool(set->get_value(sid::save_latest_callrecords_to_flash), false)) return;
  // Written over in place: a record that keeps its text leaves the settings
  // clean, so an unchanged list is not stored again; a record the list no
  // longer reaches is blanked and stored, so a shrunk list stays shrunk.
  for (int l = 0; l < 3; ++l) {
    stored_records records{kRecordIds[l], set};
    lists_.ForEach(kStoredTypes[l], store_entry, &records, kStoredRecords);
    // Blanking starts after the last record written: a list of 3 has records 3 and 4 blanked, and
    // a list of 8 has none, because the start is limited to 5.
    for (int i = std::min(lists_.Size(kStoredTypes[l]), kStoredRecords); i < kStoredRecords; ++i)
      for (int id : kRecordIds[l]) set->set_array_value(id, i, str());
  }
}

// The text ends with the closing body tag, so the caller must have opened the body.
str CallListsUtils::WebCallListsHtml() {
  // The third heading has to agree with what WebRow puts in that column for the same type.
  static const struct {
    int type;
    const char* title;
    const char* third;
  } kSections[] = {{kCallListDialed, "index_dialednumbers", "index_duration"},
                   {kCallListMissed, "index_missedcalls", "index_missed"},
                   {kCallListReceived, "index_receivedcalls", "index_duration"}};
  auto w = [this](const char* key) { return settings_.web_text_by_key(str(key)); };
  str out;
  for (const auto& s : kSections) {
    out += "<br><br><p class='section'>" + html_text(w(s.title)) + "</p>\n";
    out += "<textformat tabstops='[90,160,250,420]'><span class='header'>" + html_text(w("index_date")) + "\t" +
           html_text(w("index_time")) + "\t" + html_text(w(s.third)) + "\t" + html_text(w("index_local_identity")) +
           "\t" + html_text(w("index_number")) + "</span>\n";
    lists_.ForEach(s.type, WebRow, this, -1);
    // The rows are fetched right after their own ForEach, before the next section's run.
    out += lists_.GetText();
    out += "</textformat>\n";
  }
  return out + "</body>";
}
