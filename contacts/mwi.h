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
    accounts_[account].has_account = true;
    accounts_[account].new_count = new_count;
    accounts_[account].old_count = old_count;
    if (!message_account.empty()) accounts_[account].message_account = message_account;
  }
  bool HasAccount(int account) const { return valid(account) && accounts_[account].has_account; }
  unsigned GetNewCount(int account) const { return valid(account) ? accounts_[account].new_count : 0; }
  unsigned GetOldCount(int account) const { return valid(account) ? accounts_[account].old_count : 0; }
  str GetMessageAccount(int account) const { return valid(account) ? accounts_[account].message_account : str(); }
  void AddMessage(int account, const str& text) {
    if (valid(account)) accounts_[account].messages.push_back(text);
  }
  bool HasMessage(int account) const { return valid(account) && !accounts_[account].messages.empty(); }
  // The text of the account's first message record; empty when none.
  str GetMessageText(int account) const {
    return HasMessage(account) ? accounts_[account].messages.front() : str();
  }
  // Forgets the account's voice-message data (its messages stay).
  void RemoveAccount(int account) {
    if (!valid(account)) return;
    account_data& a = accounts_[account];
    a.has_account = false;
    a.new_count = 0;
    a.old_count = 0;
    a.message_account.clear();
  }
  void RemoveMessage(int account) {
    if (HasMessage(account)) accounts_[account].messages.pop_front();
  }

 private:
  struct account_data {
    bool has_account = false;
    unsigned new_count = 0;
    unsigned old_count = 0;
    str message_account;
    list<str> messages;
  };
  static bool valid(int account) { return account >= 0 && account < kAccounts; }
  account_data accounts_[kAccounts];
};
