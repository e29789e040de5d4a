#pragma once
// Message waiting: per identity (index 0 to 11) the voice-mail account and
// the new and old voice-message counts of the last message summary, an
// alert that new voice messages arrived, and the received text messages.
//
// The alert is kept per identity, so that a summary of one identity never
// sounds or silences another's. Indices outside 0..11 are refused by every
// operation. At most kMaxMessages text messages are kept; while that many
// are stored, a new one is dropped and the stored ones stay.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

class Mwi {
 public:
  static constexpr int kIdentities = 12;
  static constexpr int kMaxMessages = 100;

  struct voice_message_data {
    str account;
    unsigned int identity = 0;
    int new_count = 0;
    int total_count = 0;  // new plus old
  };
  struct text_message {
    str sender;
    int identity = 0;
    str text;
  };

  Mwi() = default;

  // The fields of one message-summary body: the account, the
  // Messages-Waiting text and the Voice-Message text ("2/8 (0/2)").
  void ParseMessageSummary(int i, const str& account, const str& waiting, const str& voice);
  // Creates, updates or removes the identity's data. new_count "New" with
  // an empty old_count: messages wait, counts not given.
  void Update(int i, const str& account, bool waiting, const str& new_count, const str& old_count);
  // Forgets the identity's voice-message data; the flags stay.
  void RemoveAccount(int i);

  bool HasAccount(int i) const { return find(i) != nullptr; }
  // Empty, 0 or 0 for an identity without data.
  str GetAccount(int i) const;
  int GetNewCount(int i) const;
  int GetOldCount(int i) const;

  // New voice messages arrived for the identity; the idle screen clears it
  // once it has sounded.
  int GetAlert(int i) const { return valid(i) ? alert[i] : 0; }
  void SetAlert(int i, int value);
  // A summary said that messages wait without giving their counts.
  bool CountsMissing() const { return counts_missing != 0; }

  void AddMessage(int i, const str& sender, const str& text);
  bool HasMessage(int i) const { return find_message(i) != nullptr; }
  // The text of the identity's oldest message; empty when none.
  str GetMessageText(int i) const;
  // The identity's oldest message; ask HasMessage first (an empty record
  // otherwise).
  const text_message& GetMessage(int i) const;
  void RemoveMessage(int i);
  int GetMessageCount() const { return messages.count(); }

 private:
  static bool valid(int i) { return i >= 0 && i < kIdentities; }
  const voice_message_data* find(int i) const;
  const text_message* find_message(int i) const;

  smap<unsigned int, voice_message_data> accounts;
  list<text_message> messages;  // oldest first
  int alert[kIdentities] = {};
  int counts_missing = 0;
};
