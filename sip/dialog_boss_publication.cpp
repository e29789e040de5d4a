/*
 * Composes, for each boss, a publication element describing the calls that one identity handles
 * for that boss, and keeps a refresh timer going while such a call is confirmed. A leg's call id
 * enters at publish_dialog_info_for_boss, which checks the leg and hands over to the
 * boss_publication of its registration. Publish stops the boss's timer, composes the text and then
 * either restarts the timer or resets the entry; the timer leads back into Publish, so each run
 * decides whether another follows. Composing also changes the shared leg list: it clears
 * watched_entity on the legs it reports.
 */
#include "sip/dialog_boss_publication.h"

#include <cstdlib>

#include "sip/sip.h"
#include "sip/sip_core.h"
#include "xml/xml_tree.h"

namespace {

// The instance of the publications, the same for the life of the program.
const str& publication_instance() {
  static str instance;
  if (instance.empty()) instance = str(static_cast<int>(random() & 0xffff), 0);
  return instance;
}

bool is_boss_leg(const connection& leg, const str& boss, int identity) {
  return leg.on_behalf_of == boss && leg.identity == identity;
}

}  // namespace

void sip::publish_dialog_info_for_boss(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return;
  // The range test comes first because the identity then indexes registrations.
  if (leg->identity < 0 || leg->identity >= 12 || !is_ocs_identity(leg->identity) || leg->retarget_private) return;
  if (leg->on_behalf_of.empty()) return;
  registrations[leg->identity].boss_publication.Publish(*this, leg->on_behalf_of, leg->identity);
}

// Finds or creates, so even reading the version of an unknown boss leaves an entry at version 0.
PublishDialogInfoForBoss& PublishDlgInfoBoss::Entry(const str& boss) {
  PublishDialogInfoForBoss* e = entries.find(boss);
  if (e != nullptr) return *e;
  PublishDialogInfoForBoss& fresh = entries.insert(boss, PublishDialogInfoForBoss());
  fresh.boss = boss;
  return fresh;
}

void PublishDlgInfoBoss::Publish(sip& stack, const str& boss, int identity) {
  // Stopped before anything else, so no way out of this function leaves the earlier timer running.
  if (PublishDialogInfoForBoss* e = entries.find(boss)) e->timer.stop();
  if (stack.connections.count(true) == 0) return;
  const str entity = boss;
  const int version = Version(entity);
  const str publication = ComposePublication(stack, boss, identity, version, entity);
  const bool confirmed = HasConfirmedCall(stack, boss, identity);
  // A confirmed call whose text came out empty takes neither branch: the entry stays, with its
  // timer stopped.
  if (!publication.empty() && confirmed) {
    RestartTimer(stack, boss, identity);
    return;
  }
  if (!confirmed) {
    Remove(boss);
    SetVersion(entity, 0);
  }
}

void PublishDlgInfoBoss::RestartTimer(sip& stack, const str& boss, int identity) {
  PublishDialogInfoForBoss& e = Entry(boss);
  e.identity = identity;
  // The callback gets the entry's address, which is why Remove and Reset stop the timer before the
  // entry goes.
  timeout::start(e.timer, "sip/presence_state.cpp", 2623, "void PublishDlgInfoBoss::RestartTimer(const str &, int)",
                 kRefreshMs, OnTimer, 0, &stack, &e);
}

void PublishDlgInfoBoss::OnTimer(void* stack, void* entry) {
  auto* e = static_cast<PublishDialogInfoForBoss*>(entry);
  if (e == nullptr || e->identity < 0 || e->identity > 11 || e->boss.empty()) return;
  const str boss = e->boss;  // the entry may go while publishing
  sip& owner = *static_cast<sip*>(stack);
  owner.registrations[e->identity].boss_publication.Publish(owner, boss, e->identity);
}

bool PublishDlgInfoBoss::HasConfirmedCall(sip& stack, const str& boss, int identity) {
  for (const connection& leg : stack.connections.legs)
    if (is_boss_leg(leg, boss, identity) && leg.dialog_state == dialog_phase::confirmed) return true;
  return false;
}

int PublishDlgInfoBoss::Version(const str& entity) { return Entry(entity).version; }

void PublishDlgInfoBoss::SetVersion(const str& entity, int version) { Entry(entity).version = version; }

void PublishDlgInfoBoss::Remove(const str& boss) {
  if (PublishDialogInfoForBoss* e = entries.find(boss)) e->timer.stop();
  entries.erase(boss);
}

void PublishDlgInfoBoss::Reset() {
  for (auto it = entries.begin(); it != entries.end(); ++it) it->value.timer.stop();
  entries.clear();
}

str PublishDlgInfoBoss::ComposePublication(sip& stack, const str& boss, int identity, int version,
                                           const str& entity) {
  // The 600 s outlast the 480 s refresh timer by 120 s, so a refresh falls due before the
  // publication expires.
  const int expires = HasConfirmedCall(stack, boss, identity) ? 600 : 0;
  str publication = str::format(
      "<publication categoryName=\"dialogInfo\" instance=\"%s\" container=\"0\" version=\"%d\" expireType=\"time\" "
      "expires=\"%d\" >",
      publication_instance().c_str(), version, expires);
  if (expires == 0) return publication + "</publication>";
  str dialogs;
  for (connection& leg : stack.connections.legs) {
    const bool reported = leg.dialog_state == dialog_phase::confirmed || leg.dialog_state == dialog_phase::terminated;
    if (!reported || !is_boss_leg(leg, boss, identity)) continue;
    // A terminated leg can add only this brief element, as dialog_element_xml returns nothing for
    // it.
    if (!leg.watched_entity.empty()) dialogs.append(stack.dialog_element_xml_brief(leg));
    dialogs.append(stack.dialog_element_xml(leg));
    // Cleared after both calls, since both read it; the replaced dialog is thus reported once.
    leg.watched_entity = str();
  }
  if (dialogs.empty()) return str();
  str entity_text;
  xml_escape(entity_text, entity);
  return publication +
         "<dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" "
         "xmlns:sa=\"urn:ietf:params:xml:ns:sa-dialog-info\"                         version=\"13\" state=\"full\" "
         "entity=\"" +
         entity_text + "\">" + dialogs + "</dialog-info></publication>";
}
