#include "contacts/mwi.h"

#include "core/log.h"
#include "settings/settings.h"

namespace {

bool is_no_count(const str& new_count, const str& old_count) {
  return new_count.equals(str("New")) && old_count.empty();
}

}  // namespace

void Mwi::ParseMessageSummary(int i, const str& account, const str& waiting, const str& voice) {
  if (waiting.empty()) log_printf(LOG_ERROR, LOG_MOD_TOOLS, "STACKEVENT_MWI: Messages-Waiting/Message-Waiting not found\n");
  const bool w = parse_bool(waiting, true);
  str new_count("New"), old_count;
  if (!voice.empty()) {
    // "new/old (urgent new/urgent old)": the urgent counts are not used.
    const str word = voice.trim().field_by_set(0, str(" \r\n"));
    new_count = word.field(0, '/');
    old_count = word.find('/') >= 0 ? word.field(1, '/') : str();
  }
  Update(i, account, w, new_count, old_count);
}

void Mwi::Update(int i, const str& account, bool waiting, const str& new_text, const str& old_text) {
  if (!valid(i)) {
    log_printf(LOG_WARN, LOG_MOD_TOOLS, "Mwi: message summary for unknown identity index %d ignored\n", i);
    return;
  }
  const bool no_count = is_no_count(new_text, old_text);
  const int n = new_text.to_int(0);
  const int o = old_text.to_int(0);
  const unsigned key = static_cast<unsigned>(i);
  voice_message_data* data = accounts.find(key);
  if (data != nullptr && !waiting) {
    accounts.erase(key);
    alert[i] = 0;
    counts_missing = 0;
    return;
  }
  if (data != nullptr) {
    if (n > data->new_count) alert[i] = 1;
    if (no_count) {
      alert[i] = 1;
      data->new_count = 1;
      data->total_count = 1;
      counts_missing = 1;
    } else {
      data->new_count = n;
      data->total_count = o + n;
    }
    return;
  }
  if (!waiting) return;
  voice_message_data fresh;
  fresh.account = account;
  fresh.identity = key;
  fresh.new_count = no_count ? 1 : n;
  fresh.total_count = no_count ? 1 : o + n;
  if (no_count) counts_missing = 1;
  accounts.insert(key, fresh);
  alert[i] = 1;
}

void Mwi::RemoveAccount(int i) {
  if (valid(i)) accounts.erase(static_cast<unsigned>(i));
}

const Mwi::voice_message_data* Mwi::find(int i) const {
  return valid(i) ? accounts.find(static_cast<unsigned>(i)) : nullptr;
}

str Mwi::GetAccount(int i) const {
  const voice_message_data* data = find(i);
  return data != nullptr ? data->account : str();
}

int Mwi::GetNewCount(int i) const {
  const voice_message_data* data = find(i);
  return data != nullptr ? data->new_count : 0;
}

int Mwi::GetOldCount(int i) const {
  const voice_message_data* data = find(i);
  return data != nullptr ? data->total_count - data->new_count : 0;
}

void Mwi::SetAlert(int i, int value) {
  if (valid(i)) alert[i] = value != 0 ? 1 : 0;
}

void Mwi::AddMessage(int i, const str& sender, const str& text) {
  if (!valid(i)) {
    log_printf(LOG_WARN, LOG_MOD_TOOLS, "Mwi: text message for unknown identity index %d dropped\n", i);
    return;
  }
  if (messages.count() >= kMaxMessages) return;
  messages.push_back(text_message{sender, i, text});
}

const Mwi::text_message* Mwi::find_message(int i) const {
  if (!valid(i)) return nullptr;
  for (const text_message& m : messages)
    if (m.identity == i) return &m;
  return nullptr;
}

str Mwi::GetMessageText(int i) const {
  const text_message* m = find_message(i);
  return m != nullptr ? m->text : str();
}

const Mwi::text_message& Mwi::GetMessage(int i) const {
  static const text_message none;
  const text_message* m = find_message(i);
  return m != nullptr ? *m : none;
}

void Mwi::RemoveMessage(int i) {
  for (auto it = messages.begin(); it.valid(); ++it)
    if (it->identity == i) {
      messages.erase(it);
      return;
    }
}
