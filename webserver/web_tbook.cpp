// Phone-book, call-list and confirmation commands: the phone-book table,
// the fields of the edited entry, its buttons, the call lists and the
// confirmation question.

#include "core/encode.h"
#include "core/timeutil.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "settings/tbook_entry.h"
#include "contacts/call_lists.h"
#include "webserver/web_private.h"

namespace {

// Turns one family of page-template commands into HTML. EvalTemplateCommand offers tbook_command
// the commands that field_command and fkey_command did not take; it picks a helper by the keyword
// and returns false for a foreign one, so the search goes on. The helpers read state kept on the
// webserver object, such as tbook_edit and the confirmation labels, and the entries of
// phonebook(). Tags are evaluated from the top of a page down, so a command that changes this
// state affects the tags after it.
str decoded_text(int item) {
  str out;
  url_decode(out, get_web_text(item), true);
  return out;
}

// Builds a submit button whose name attribute tells the form handler what was pressed: with index
// 7, tbook_change yields the name TB_CHANGE_7. An unknown button name still yields a button, with
// an empty value and no name.
str button(webserver& ws, const web_command& c) {
  const str name = c.word(1);
  const str& index = ws.tbook_edit[webserver::kTbIndex];
  if (name == "get_photo_uri") {
    web_phonebook& book = ws.phonebook();
    const str number = ws.array_setting(aid::user_name, ws.line_index) + "@" +
                       ws.array_setting(aid::user_host, ws.line_index);
    // The photo button appears only if the line's own user@host address has a phone-book entry and
    // attribute 18 of that entry is filled.
    auto entry = book.tbook_find_by_number(number, true);
    if (!entry.valid() || book.tbook_get_attribute(*entry, 18, false).empty()) return str();
  }
  // Buttons that act on an entry need its index; "set_internal tbook_index" empties it, which
  // hides them further down the page.
  if (name.starts_with(str("tbook"), true) && index.empty()) return str();
  str out("<input type=\"submit\" value=\"");
  str label, field;
  if (name == "confirm_yes") {
    url_decode(label, ws.confirm_yes_label, true);
    field = ws.confirm_yes_name;
  } else if (name == "confirm_no") {
    url_decode(label, ws.confirm_no_label, true);
    field = ws.confirm_no_name;
  } else if (name == "tbook_addsub") {
    label = decoded_text(1065);
    field = "TB_ADD_MEMBER_" + index;
  } else if (name == "tbook_change") {
    label = decoded_text(1066);
    field = "TB_CHANGE_" + index;
  } else if (name == "get_photo_uri") {
    label = decoded_text(1080);
    field = str("GET_PHOTO_URI");
  }
  out += html_attr_escape(label);
  // The quote that starts this piece closes the value attribute, and the one on the next line
  // closes the name. Without a name, the next line's quote closes the value instead.
  if (!label.empty() || !field.empty()) out += "\" name=\"" + html_attr_escape(field);
  out += "\" " + tabindex_attribute(ws) + " class=\"button\">";
  return out;
}

str edit_field(webserver& ws, const str& field) {
  static const struct {
    const char* name;
    int index;
  } kFields[] = {{"name", webserver::kTbName},           {"number", webserver::kTbNumber},
                 {"search", webserver::kTbSearch},       {"first_name", webserver::kTbFirstName},
                 {"last_name", webserver::kTbLastName},  {"title", webserver::kTbTitle},
                 {"organization", webserver::kTbOrganization}, {"email", webserver::kTbEmail},
                 {"note", webserver::kTbNote},           {"birthday", webserver::kTbBirthday},
                 {"action_url", webserver::kTbActionUrl}};
  for (const auto& f : kFields)
    if (field == f.name) return html_attr_escape(ws.tbook_edit[f.index]);
  if (field == "photoFileName") {
    const str& photo = ws.tbook_edit[webserver::kTbPhoto];
    if (photo.empty()) return str("/mnt/photo/qelt_photo_unknown.png");
    int64_t seconds = 0;
    int millis = 0;
    get_local_time(&seconds, &millis, 0, 0, 0, 0, 0);
    // The clock reading makes the address differ from one page view to the next, so a browser
    // fetches a replaced photo instead of showing its cached one.
    return "/mnt/photo/" + url_encode(photo, true) + "?" + str(static_cast<long>(seconds), 0) + str(millis, 0);
  }
  return str("unknown");
}

// Passed through the void pointer of ForEach. It lives on the stack of list_include, so it must
// not be kept after that call.
struct call_list_context {
  webserver* ws;
  str context;
};

// The returned string is empty because list_include takes the finished rows from
// ws.call_list_html, not from this result.
str call_list_formatter(CallLists::iterator entry, int list_type, int, void* data) {
  call_list_context* c = static_cast<call_list_context*>(data);
  c->ws->call_list_row(*entry, list_type, c->context);
  return str();
}

str list_include(webserver& ws, const str& which) {
  // The list is withheld only when both settings apply; one alone still shows it.
  if (ws.setting(sid::user_admin_mode).equals("1", 1, true) && ws.setting_on(sid::admin_mode)) return str();
  // Missed calls are the default, so a misspelt list name shows them too.
  int list_type = 1;
  str context("misseddel=:m");
  if (which == "lastcalls") {
    list_type = 2;
    context = str("dialeddel=:d");
  } else if (which == "takencalls") {
    list_type = 3;
    context = str("receiveddel=:r");
  }
  // Without this reset a second list on the same page would repeat the rows of the first.
  ws.call_list_html = str();
  call_list_context data{&ws, context};
  ws.calls().call_lists().ForEach(list_type, call_list_formatter, &data, -1);
  return ws.call_list_html;
}

str identity_text(webserver& ws, const tbook_entry& entry) {
  const str context = ws.phonebook().tbook_get_attribute(entry, 5, true);
  if (context.empty()) return get_web_text(617);
  int n = -1;
  const str address = ws.identities().identity_address_of_line(context, n);
  if (n < 1 || n > 12) return get_web_text(617);
  if (address.empty()) return get_web_text_by_key(&ws.store(), "adr_lineid" + str(n, 0));
  return address;
}

// A type other than "vip" or "deny", an empty one included, gets text 54.
str type_text(web_phonebook& book, const tbook_entry& entry) {
  const str type = book.tbook_get_attribute(entry, 4, true);
  return get_web_text(type == "vip" ? 58 : type == "deny" ? 59 : 54);
}

// Prefers the member's own attribute 1 and falls back to a label for its kind; an unknown or empty
// kind gets text 1126.
str member_name(web_phonebook& book, const tbook_entry& member) {
  str name = book.tbook_get_attribute(member, 1, false);
  if (!name.empty()) return name;
  const str kind = book.tbook_get_attribute(member, 8, false);
  int item = kind == "sip" ? 1123 : kind == "mobile" ? 1124 : kind == "fixed" ? 1127 : kind == "home" ? 1125 : 1126;
  return get_web_text(item).trim_char(':');
}

str tbook_table(webserver& ws) {
  web_phonebook& book = ws.phonebook();
  list<tbook_entry> copy = book.tbook_entries();
  book.tbook_filter_list(copy, 6, str("Member_Alias"), false);
  list<str> texts, indexes, extras;
  book.tbook_list_texts(copy, 2, texts, indexes, extras);
  int row = 1;
  str out;
  auto index = indexes.begin();
  for (const str& display : texts) {
    const str index_text = index.valid() ? *index : str();
    // texts and indexes run in parallel, so the iterator moves before any "continue"; otherwise a
    // skipped row would pair later names with the wrong entries.
    if (index.valid()) ++index;
    if (index_text.empty()) continue;
    auto entry = book.tbook_find_by_id(index_text.to_int(-1));
    if (!entry.valid()) continue;
    const int kind = book.tbook_entry_kind(*entry);
    str number, type, identity;
    // Kind 2 is an entry with members: its own row leaves number, type and identity blank, and the
    // member rows below carry them. Only kind 1 has its line resolved to an address; other kinds
    // show attribute 5 as stored.
    if (kind != 2) {
      number = book.tbook_get_attribute(*entry, 2, true);
      type = type_text(book, *entry);
      identity = kind == 1 ? identity_text(ws, *entry) : book.tbook_get_attribute(*entry, 5, true);
    }
    out += ws.address_book_row(row, display, number, type, identity, str(entry->id, 0));
    if (kind != 2) continue;
    list<tbook_entry> members;
    book.tbook_collect_members(*entry, members);
    for (const tbook_entry& m : members) {
      // Member rows pass attribute 3 as the last argument, where the rows above pass the entry's
      // id.
      out += ws.address_book_row(row, "- " + member_name(book, m), book.tbook_get_attribute(m, 2, true),
                               type_text(book, m), identity_text(ws, m), book.tbook_get_attribute(m, 3, false));
    }
  }
  return out;
}

str outgoing_line_options(webserver& ws) {
  str out;
  for (int n = 1; n <= kIdentityCount; ++n) {
    const str value = "line" + str(n, 0);
    out += "<option value=" + value;
    // If the stored value matches no line, no option is marked and a drop-down list shows the
    // first.
    if (ws.tbook_edit[webserver::kTbOutgoing] == value) out += " selected";
    str address = ws.identities().identity_address(n);
    if (address.empty()) address = get_web_text_by_key(&ws.store(), "adr_lineid" + str(n, 0));
    out += ">" + html_attr_escape(address) + "</option>\n";
  }
  return out;
}

}  // namespace

bool tbook_command(webserver& ws, const web_command& c, str& out) {
  const str& k = c.keyword;
  if (k == "button") {
    out = button(ws, c);
  } else if (k == "set_internal") {
    // Produces no output, yet counts as handled.
    if (c.word(1) == "tbook_index") ws.tbook_edit[webserver::kTbIndex] = str();
  } else if (k == "edit") {
    out = edit_field(ws, c.word(1));
  } else if (k == "text_to_confirm") {
    out = html_attr_escape(ws.confirm_question);
  } else if (k == "finalize_checkbox_tag") {
    // Supplies only attributes for a checkbox tag that the page itself opens and closes.
    if (c.word(1) == "tbook_is_favorit") {
      out = tabindex_attribute(ws) + " name=\"tbook_favorit\"";
      if (ws.tbook_favorite) out += " checked";
    }
  } else if (k == "listinclude") {
    out = list_include(ws, c.word(1));
  } else if (k == "speed_dial") {
    if (ws.dialing_allowed()) {
      out = "<a href=\"speed.htm?speeddial=" + url_encode(c.word(1), true);
      // A plain link has no form fields, so the tag travels in the query when a token is required.
      if (ws.token_required()) out += "&amp;hidden_tag=" + ws.hidden_tag;
      out += "\"><img src=\"img/telephone.gif\" width=\"12\" height=\"12\" border=\"0\" alt=\"dial\"></a>";
    }
  } else if (k == "adrpreview") {
    // Shows the rows that parse_multipart_upload left from a CSV or Unicode upload; an XML import
    // empties them.
    out = ws.tbook_import_table(ws.phonebook().tbook_upload_rows());
  } else if (k == "tbook_selection_outgoing_line") {
    out = outgoing_line_options(ws);
  } else if (k == "tbook") {
    out = tbook_table(ws);
  } else {
    // Leaves out untouched for the next family. If none takes the command, the page shows
    // "(unknown ssi command)".
    return false;
  }
  return true;
}
