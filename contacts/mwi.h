#pragma once
// Message waiting: the received messages and voice-message data per account
// (identity index 0..11).

#include "core/list.h"
#include "core/str.h"

class Mwi {
 public:
  static constexpr int kAccounts = 12;
  Mwi() = default;

  // Voice-message data from a message summary of an account.
  void SetSummary(int account, unsigned new_count, unsigned old_count, const str& message_account) {
    if (!valid(account)) return;
    if (new_count > accounts_[account].new_count) new_messages_ = true;
    accounts_[account].has_account = true;
    accounts_[account].new_count = new_count;
    accounts_[account].old_count = old_count;
    if (!message_account.empty()) accounts_[account].message_account = message_account;
  }
  bool HasAccount(int account) const { return valid(account) && accounts_[account].has_account; }
  unsigned GetNewCount(int account) const { return valid(account) ? accounts_[account].new_count : 0; }
  unsigned GetOldCount(int account) const { return valid(account) ? accounts_[account].old_count : 0; }
  str GetMessageAccount(int account) const { return valid(account) ? accounts_[account].message_account : str(); }
  // Received text messages: one list for all identities, oldest first, at
  // most kMaxMessages records. The identity index is stored as given (-2
  // for an address no identity owns).
  struct message {
    str sender;
    int identity = 0;
    str text;
  };
  static constexpr int kMaxMessages = 100;
  void AddMessage(int identity, const str& sender, const str& text) {
    if (messages_.size() >= kMaxMessages) return;
    messages_.push_back(message{sender, identity, text});
    new_messages_ = true;
  }
  // Set when new voice messages (a higher new count) or a text message
  // arrived; the idle screen's message-waiting tone reads and clears it.
  bool HasNewMessageFlag() const { return new_messages_; }
  void ClearNewMessageFlag() { new_messages_ = false; }
  bool HasMessage(int identity) const { return find_message(identity) != nullptr; }
  // The text of the identity's oldest message; empty when none.
  str GetMessageText(int identity) const {
    const message* m = find_message(identity);
    return m != nullptr ? m->text : str();
  }
  // The identity's oldest message; ask HasMessage first.
  const message& GetMessage(int identity) const {
    static const message none;
    const message* m = find_message(identity);
    return m != nullptr ? *m : none;
  }
  int GetMessageCount() const { return messages_.size(); }
  // Forgets the account's voice-message data (its messages stay).
  void RemoveAccount(int account) {
    if (!valid(account)) return;
    account_data& a = accounts_[account];
    a.has_account = false;
    a.new_count = 0;
    a.old_count = 0;
    a.message_account.clear();
  }
  void RemoveMessage(int identity) {
    for (auto it = messages_.begin(); it.valid(); ++it)
      if (it->identity == identity) {
        messages_.erase(it);
        return;
      }
  }

 private:
  struct account_data {
    bool has_account = false;
    unsigned new_count = 0;
    unsigned old_count = 0;
    str message_account;
  };
  static bool valid(int account) { return account >= 0 && account < kAccounts; }
  const message* find_message(int identity) const {
    for (const message& m : messages_)
      if (m.identity == identity) return &m;
    return nullptr;
  }
  account_data accounts_[kAccounts];
  list<message> messages_;
  bool new_messages_ = false;
};
