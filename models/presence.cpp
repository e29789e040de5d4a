#include "models/presence.h"

#include "core/clock.h"


namespace {

int64_t now_us() { return clock_now_ms() * 1000; }

}  // namespace

Presence::Presence(links handed) : agent_state(AgentState::loggedOff), links_(std::move(handed)) {}

void Presence::SetCallbacks(request_callback on_request, agent_state_callback on_agent_state) {
  links_.on_request = std::move(on_request);
  links_.on_agent_state = std::move(on_agent_state);
  agent_state = AgentState::loggedOff;
}

str Presence::CanonicalUri(const str& address) const {
  return links_.canonical_uri ? links_.canonical_uri(address) : address;
}

str Presence::MakeKey(unsigned identity, const str& address) const {
  return CanonicalUri(address) + str::format("%u", identity);
}

int64_t Presence::age_seconds(const presence_info& info) {
  return (now_us() - info.updated_us + 500000) / 1000000;
}

Presence::state Presence::state_of(const presence_info& info, unsigned identity_index) const {
  if (links_.ocs_state && links_.ocs_state(static_cast<int>(identity_index) + 1) == 0) return unknown;
  return static_cast<Presence::state>(info.state);
}

Presence::state Presence::Request(unsigned identity, const str& address, change_callback callback) {
  const str canonical = CanonicalUri(address);
  const str key = canonical + str::format("%u", identity);
  if (presence_info* e = entries.find(key)) {
    if (e->kind == 0) {
      e->on_change = callback;
      return state_of(*e, identity);
    }
    if (e->kind == 1) {
      if (age_seconds(*e) < kFreshSeconds) return state_of(*e, identity);
      pending.push_back(canonical);
    }
  } else {
    presence_info fresh;
    fresh.identity = identity;
    fresh.uri = canonical;
    fresh.state = unknown;
    fresh.kind = 1;
    fresh.updated_us = now_us();
    fresh.on_change = callback;
    entries.insert(key, fresh);
    pending.push_back(canonical);
  }
  request_timer.start("models/presence.cpp", 75,
                      "enum Presence::state Presence::Request(unsigned int, const str &, void (*)(unsigned int, "
                      "const str &, unsigned int))",
                      0, OnRequestTimer, 0, this, reinterpret_cast<void*>(static_cast<uintptr_t>(identity)));
  return unknown;
}

void Presence::OnRequestTimer(void* self, void* identity) {
  Presence& model = *static_cast<Presence*>(self);
  if (model.pending.empty()) return;
  const list<str> addresses = model.pending;
  model.pending.clear();
  if (model.links_.on_request)
    model.links_.on_request(static_cast<unsigned>(reinterpret_cast<uintptr_t>(identity)), addresses);
}

int Presence::Find(const str& key, str& contact) const {
  const presence_info* e = entries.find(key);
  if (e == nullptr) return 0;
  contact = e->contact;
  return 1;
}

bool Presence::Update(unsigned identity, const str& address, int new_state, const str& text, const str& contact,
                      int kind) {
  const str canonical = CanonicalUri(address);
  const str key = canonical + str::format("%u", identity);
  if (presence_info* e = entries.find(key)) {
    e->state = new_state;
    e->contact = contact;
    e->text = text;
    e->updated_us = now_us();
    if (e->on_change != nullptr) e->on_change(identity, canonical, static_cast<unsigned>(new_state));
    return true;
  }
  presence_info fresh;
  fresh.state = new_state;
  fresh.text = text;
  fresh.contact = contact;
  fresh.updated_us = now_us();
  fresh.identity = identity;
  fresh.uri = canonical;
  fresh.kind = kind;
  entries.insert(key, fresh);
  return entries.contains(key);
}

Presence::state Presence::GetState(unsigned identity, const str& address) const {
  const presence_info* e = entries.find(MakeKey(identity, address));
  return e != nullptr ? state_of(*e, identity) : unknown;
}

str Presence::GetText(const str& key) const {
  const presence_info* e = entries.find(key);
  return e != nullptr ? e->text : str();
}

void Presence::drop(smap<str, presence_info>::iterator it) {
  if (!it->value.contact.empty() && links_.contact_remover) links_.contact_remover(it->value.contact);
  entries.erase(it);
}

void Presence::Remove(const str& key) {
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->key == key) return drop(it);
}

void Presence::Garbage() {
  for (auto it = entries.begin(); it != entries.end();) {
    auto current = it;
    ++it;
    if (current->value.kind == 1 && age_seconds(current->value) > kFreshSeconds) drop(current);
  }
}

str Presence::ToString() const { return str::format("presence: %d\n", entries.count()); }

void Presence::SetAgentState(int new_state, bool report) {
  agent_state = new_state;
  if (report && links_.on_agent_state) links_.on_agent_state(AgentState::ToString(new_state));
}

str Presence::StateGlyph(int state) {
  switch (state) {
    case 1:
    case 12:
      return str::utf16_from_codepoint(0x0866);
    case 2:
    case 3:
    case 10:
    case 11:
      return str::utf16_from_codepoint(0x0865);
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      return str::utf16_from_codepoint(0x0850);
    default:
      return str();
  }
}

str Presence::MbPresenceIcon(const str& text) { return StateGlyph(text.to_int(0)); }
