// The dialogs of watched entities as dialog-info documents describe them,
// and the group entry of a contact-group document.

#include "sip/sip_records.h"

#include "sip/message/from_to_spec.h"
#include "xml/xml_tree.h"

// The tags are seen from the watched party: its own tag becomes from-tag and its peer's becomes
// to-tag. The header therefore matches the dialog as the peer holds it.
str dialog_info::replaces_header() const {
  return str::format("Replaces: %s;from-tag=%s;to-tag=%s", call_id, local_tag, remote_tag);
}

namespace {

// The dialogs of one dialog-info element, appended to out.
void read_dialogs(const xml_tree& info, const str& entity_uri, const str& own_uri, bool all_dialogs,
                  list<dialog_info>& out) {
  const str entity = info.GetAttribute(str("entity"));
  for (auto it = info.ChildrenBegin(); it.valid(); ++it) {
    const xml_tree& dialog = *it;
    const xml_tree local = dialog.Xpath(str("local/target"));
    if (!local.IsValid()) continue;
    // Parsing reduces the attribute to its bare URI, the form in which it is compared below.
    const str local_target = from_to_spec(local.GetAttribute(str("uri"))).uri;
    if (local_target == own_uri) continue;
    if (!all_dialogs && !(local_target == entity_uri)) continue;
    const xml_tree state = dialog.Xpath(str("state"));
    // Dialogs in other states are dropped, so each record in the list stands for a confirmed call.
    if (!state.IsValid() || !(state.GetText() == "confirmed")) continue;
    dialog_info d;
    d.state = 1;
    const xml_tree rendering = local.Xpath(str("param[@pname='+sip.rendering']"));
    // State 2 means held: the local target says it renders no media. Without the parameter the
    // dialog stays at 1.
    if (rendering.IsValid() && rendering.GetAttribute(str("pvalue")) == "no") d.state = 2;
    d.id = dialog.GetAttribute(str("id"));
    d.call_id = dialog.GetAttribute(str("call-id"));
    d.local_tag = dialog.GetAttribute(str("local-tag"));
    d.remote_tag = dialog.GetAttribute(str("remote-tag"));
    const xml_tree remote_target = dialog.Xpath(str("remote/target"));
    if (remote_target.IsValid()) {
      d.remote_target = remote_target.GetAttribute(str("uri"));
      // The record is appended only at the end of the loop body, so this drops a call with the
      // phone itself.
      if (from_to_spec(d.remote_target).uri == own_uri) continue;
    }
    const xml_tree remote_identity = dialog.Xpath(str("remote/identity"));
    if (remote_identity.IsValid()) {
      d.remote_display = remote_identity.GetAttribute(str("display"));
      d.remote_identity = remote_identity.GetText();
    }
    // This is the document's entity attribute, not the watched URI; remove_dialogs_of compares
    // with it.
    d.entity = entity;
    out.push_back(d);
  }
}

}  // namespace

void watched_dialogs::read_dialog_info(const xml_tree& document, const str& own_uri, bool all_dialogs) {
  // Cleared before the validity test, so an invalid document leaves an empty list, not the
  // previous one.
  dialogs.clear();
  if (!document.IsValid()) return;
  // A bare dialog-info document is its own dialog-info element.
  if (document.GetTagName() == "dialog-info") {
    read_dialogs(document, uri, own_uri, all_dialogs, dialogs);
    return;
  }
  for (auto it = document.ChildrenBegin(); it.valid(); ++it) {
    const xml_tree info = it->Xpath(str("dialog-info"));
    if (!info.IsValid()) continue;
    read_dialogs(info, uri, own_uri, all_dialogs, dialogs);
  }
}

// Gives 0 without dialogs, 2 when at least one is held and 1 otherwise: states 1, 2, 1 give 2.
int watched_dialogs::dialog_status() const {
  if (dialogs.empty()) return 0;
  for (const dialog_info& d : dialogs)
    if (d.state == 2) return 2;
  return 1;
}

void watched_dialogs::remove_dialogs_of(const str& entity) {
  for (auto it = dialogs.begin(); it.valid();) {
    // erase yields the following element, so only the other branch advances.
    if (it->entity == entity) it = dialogs.erase(it);
    else ++it;
  }
}

bool watched_dialogs::find_dialog_by_target(dialog_info& out, const str& target) const {
  for (const dialog_info& d : dialogs)
    if (d.remote_target == target) {
      out = d;
      return true;
    }
  return false;
}

bool watched_dialogs::find_held_dialog(dialog_info& out) const {
  for (const dialog_info& d : dialogs)
    if (d.state == 2) {
      out = d;
      return true;
    }
  return false;
}

group_entry::group_entry(const str& xml) {
  xml_tree group(xml, false);
  if (!group.IsValid()) return;
  id = group.GetAttribute(str("id"));
  name = group.GetAttribute(str("name"));
  const str external = group.GetAttribute(str("externalURI"));
  if (external.empty()) return;
  // The attribute's value is itself XML text, so it is parsed a second time. The id and name set
  // above stay even when this fails or the group type is not "dg".
  xml_tree fragment(external, false);
  if (!fragment.IsValid() || !(fragment.GetAttribute(str("groupType")) == "dg")) return;
  is_distribution_group = true;
  email = fragment.GetChild(str("email")).GetText();
}
