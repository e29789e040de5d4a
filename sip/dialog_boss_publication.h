#pragma once
// Dialog information composed for the bosses whose calls an "ocs"
// identity handles: per boss a version and a 480 s refresh timer that runs
// while a confirmed call for the boss exists.

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

class sip;

struct PublishDialogInfoForBoss {
  timeout timer;
  int version = 0;
  str boss;  // the entry's key, for the timer
  int identity = 0;
};

class PublishDlgInfoBoss {
 public:
  static constexpr int kRefreshMs = 480000;

  // The stack whose legs are read; it also carries the refresh timer.
  void Publish(sip& stack, const str& boss, int identity);
  void RestartTimer(sip& stack, const str& boss, int identity);
  static void OnTimer(void* stack, void* entry);
  static bool HasConfirmedCall(sip& stack, const str& boss, int identity);
  int Version(const str& entity);
  void SetVersion(const str& entity, int version);
  void Remove(const str& boss);
  void Reset();
  // The publication element (with the boss's dialog-info document while
  // a confirmed call exists); empty when no leg of the boss was reported.
  static str ComposePublication(sip& stack, const str& boss, int identity, int version, const str& entity);

  const PublishDialogInfoForBoss* entry(const str& boss) const { return entries.find(boss); }
  int count() const { return entries.count(); }

 private:
  PublishDialogInfoForBoss& Entry(const str& boss);

  smap<str, PublishDialogInfoForBoss> entries;
};
