// The phone-book and dial-plan documents.

#include "settings/dialplan_template.h"
#include "settings/settings.h"
#include "settings/settings_host.h"
#include "settings/settings_private.h"
#include "settings/tbook_entry.h"
#include "xml/xml_tree.h"

int settings::dialplan_template_counter = 0;

namespace {

constexpr int kMaxTbookEntries = 200;
const char* const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

str escaped(const str& text) { return xml_escape(text, false, false, false); }

void add_line(str& out, const char* tag, const str& text) {
  if (text.empty()) return;
  out += str::format("<%S>%s</%S>\r\n", tag, escaped(text), tag);
}

}  // namespace

void settings::read_tbook_item(xml_tree& item, bool one_byte) {
  list<tbook_entry>* book = host_ != nullptr ? host_->phone_book() : nullptr;
  if (book == nullptr || item.GetTagName().empty()) return;
  if (book->count() >= kMaxTbookEntries) return;
  tbook_entry e;
  e.name = item.GetAttribute("name", one_byte);
  e.number = item.GetAttribute("number", one_byte);
  for (auto it = item.GetChildList().begin(); it.valid(); ++it) {
    const str& tag = it->GetTagName();
    str text = it->GetText(one_byte).trim(StrConst::kWhiteSpace);
    if (tag == "name") e.name = text;
    else if (tag == "number") e.number = text;
    else if (tag == "search") e.search = text;
    else if (tag == "first_name") e.first_name = text;
    else if (tag == "last_name") e.last_name = text;
    else if (tag == "title") e.title = text;
    else if (tag == "organization") e.organization = text;
    else if (tag == "email") e.email = text;
    else if (tag == "note") e.note = text;
    else if (tag == "photo_filename") e.photo_filename = text;
    else if (tag == "group") e.group = text;
    else if (tag == "number_type") e.number_type = text;
    else if (tag == "entry_id") e.entry_id = text;
    else if (tag == "action_url") e.action_url = WebUri(text, true, true);
    else if (tag == "birthday" && text.find('.') < 0) {
      // A year alone, as the writer puts it when day or month is unknown.
      e.birthday_year = text;
    } else if (tag == "birthday") {
      e.birthday_day = static_cast<unsigned char>(text.field(0, '.').to_int(0) & 0xff);
      e.birthday_month = static_cast<unsigned char>(text.field(1, '.').to_int(0) & 0xff);
      str before, rest;
      text.split_at(".", before, rest);
      rest.split_at(".", before, e.birthday_year);
      if (e.birthday_day > 31 || e.birthday_month > 12) {
        e.birthday_day = 0;
        e.birthday_month = 0;
      }
    }
  }
  if (e.number.empty()) return;
  str index = item.GetAttribute("index", one_byte);
  int id = index.to_int(0);
  if (!item.HasAttribute("index") || id < 0 || id >= kMaxTbookEntries) {
    id = host_->tbook_free_id();
    if (id < 0) return;
  }
  e.id = id;
  e.context = item.GetAttribute("context", one_byte).trim(StrConst::kWhiteSpace);
  e.type = item.GetAttribute("type", one_byte).trim(StrConst::kWhiteSpace);
  host_->tbook_normalize_group(e.type, e.group);
  e.fav = parse_bool(item.GetAttribute("fav", one_byte).trim(StrConst::kWhiteSpace), false);
  e.mod = parse_bool(item.GetAttribute("mod", one_byte).trim(StrConst::kWhiteSpace), false);

  auto found = host_->tbook_find_by_id(id);
  // An item never takes over another number's entry: it is matched by its
  // number, or becomes an entry of its own under a free id.
  const bool id_taken = found.valid() && found->number != e.number;
  if (id_taken) found = book->end();
  if (!found.valid()) {
    for (auto it = book->begin(); it.valid(); ++it) {
      if (it->number != e.number || it->context != e.context) continue;
      if (it->first_name == "Member_Alias" && it->last_name == e.number) continue;
      if (e.first_name == "Member_Alias" && e.last_name == it->number) continue;
      found = it;
      break;
    }
  }
  if (found.valid()) {
    tbook_entry& t = *found;
    t.context = e.context;
    t.type = e.type;
    t.name = e.name;
    t.search = e.search;
    t.first_name = e.first_name;
    t.last_name = e.last_name;
    t.title = e.title;
    t.organization = e.organization;
    t.email = e.email;
    t.note = e.note;
    t.photo_filename = e.photo_filename;
    t.action_url = e.action_url;
    t.group = e.group;
    t.birthday_day = e.birthday_day;
    t.birthday_month = e.birthday_month;
    t.birthday_year = e.birthday_year;
  } else {
    if (id_taken) {
      e.id = host_->tbook_free_id();
      if (e.id < 0) return;
    }
    // The stored file keeps its order, so that it reads back as it was
    // written; other documents add their entries in name order.
    auto pos = loading ? book->end() : book->begin();
    while (pos.valid() && !str::less_nocase(e.name, pos->name)) ++pos;
    book->insert(pos, e);
  }
  // Whatever provisioning changes in the phone book must be stored.
  if (provisioning_import) tbook_changed = 1;
}

void settings::read_dialplan_template(xml_tree& templ, bool one_byte) {
  if (replace_dialplan) {
    dialplan_template_counter = 0;
    replace_dialplan = 0;
  }
  if (!loading) dialplan_stored = 0;
  if (templ.GetTagName().empty() || dialplan_template_counter >= kDialplanTemplateSlots) return;
  if (!templ.HasAttribute("rewrite") && !templ.HasAttribute("match")) return;
  dialplan_template* slots = host_ != nullptr ? host_->dialplan_slots() : nullptr;
  if (slots == nullptr) return;
  dialplan_template& slot = slots[dialplan_template_counter++];
  auto attr = [&templ, one_byte](const char* name, const char* def) {
    str v = templ.GetAttribute(name, one_byte);
    return v.empty() && def != nullptr ? str(def) : v;
  };
  slot.match = attr("match", nullptr);
  slot.timeout = attr("timeout", "0");
  slot.scheme = attr("scheme", "sip");
  slot.user = attr("user", "phone");
  slot.rewrite = attr("rewrite", nullptr);
  str identity = attr("identity", nullptr);
  slot.identity = identity.empty() ? -1 : identity.to_int(0);
}

str settings::write_tbook_xml(bool with_header) {
  str out;
  if (with_header) out += kXmlDeclaration;
  out += "<tbook e=\"2\">\r\n";
  if (list<tbook_entry>* book = host_ != nullptr ? host_->phone_book() : nullptr) {
    for (auto it = book->begin(); it.valid(); ++it) {
      const tbook_entry& e = *it;
      out += str::format("<item context=%s type=%s fav=%s mod=%s index=\"%d\">\r\n",
                         xml_quote_attribute(e.context), xml_quote_attribute(e.type),
                         xml_quote_attribute(e.fav ? StrConst::kTrue : StrConst::kFalse),
                         xml_quote_attribute(e.mod ? StrConst::kTrue : StrConst::kFalse), e.id);
      add_line(out, "name", e.name);
      add_line(out, "number", e.number);
      add_line(out, "number_type", e.number_type);
      add_line(out, "search", e.search);
      add_line(out, "first_name", e.first_name);
      add_line(out, "last_name", e.last_name);
      add_line(out, "title", e.title);
      add_line(out, "organization", e.organization);
      add_line(out, "email", e.email);
      add_line(out, "note", e.note);
      add_line(out, "photo_filename", e.photo_filename);
      if (e.action_url.IsSet()) add_line(out, "action_url", e.action_url.ToString());
      add_line(out, "group", e.group);
      str birthday = e.birthday_day != 0 && e.birthday_month != 0
                         ? str::format("%d.%d.", static_cast<int>(e.birthday_day),
                                       static_cast<int>(e.birthday_month)) + e.birthday_year
                         : e.birthday_year;
      add_line(out, "birthday", birthday);
      add_line(out, "entry_id", e.entry_id);
      out += "</item>\r\n";
    }
  }
  out += "</tbook>\r\n";
  return out;
}

str settings::write_dialplan_xml(bool with_header) {
  str out;
  if (with_header) out += kXmlDeclaration;
  out += "<dialplan e=\"2\">\r\n";
  if (const dialplan_template* slots = host_ != nullptr ? host_->dialplan_slots() : nullptr) {
    for (int i = 0; i < kDialplanTemplateSlots; ++i) {
      const dialplan_template& t = slots[i];
      if (t.match.empty()) continue;
      out += str::format("<template match=%s timeout=%s scheme=%s user=%s rewrite=%s",
                         xml_quote_attribute(t.match), xml_quote_attribute(t.timeout),
                         xml_quote_attribute(t.scheme), xml_quote_attribute(t.user),
                         xml_quote_attribute(t.rewrite));
      if (t.identity >= 1) out += str::format(" identity=%s", xml_quote_attribute(str(t.identity, 0)));
      out += " />\r\n";
    }
  }
  out += "</dialplan>\r\n";
  return out;
}
