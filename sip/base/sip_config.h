#pragma once
// The settings that the SIP code reads. The stack and what it calls read
// the store the stack was handed (sip_config); the one reader that is
// handed nothing (the name-address writer's display-name encoding) reads
// the store the program's stack registered, or the one a test installs.
// Without either every setting reads as empty.

#include "core/str.h"

class settings;

// The store a test installed, else the registered one; null without either.
settings* sip_settings();
// Installs a store in place of the registered one (null returns to it).
void sip_use_settings(settings* store);

// Makes a store the registered one for its own lifetime and puts back the
// one before (the program's stack registers the store it was handed).
class sip_settings_registration {
 public:
  explicit sip_settings_registration(settings& store);
  ~sip_settings_registration();
  sip_settings_registration(const sip_settings_registration&) = delete;
  sip_settings_registration& operator=(const sip_settings_registration&) = delete;

 private:
  settings& store_;
  settings* previous_;
};

// The registered store's setting read as a boolean ("on", "true", "yes",
// "1"); off without a store.
bool sip_setting_on(int id);

// The settings of one store as the SIP code reads them; without a store
// every setting reads as empty (a stack on its own). The store outlives it.
class sip_config {
 public:
  explicit sip_config(settings* store = nullptr) : store_(store) {}

  settings* store() const { return store_; }
  // The current text of a scalar setting.
  str setting(int id) const;
  // An indexed setting; identity i (0 to 11) is at index i + 1.
  str array_setting(int id, int index) const;
  // The setting read as a boolean ("on", "true", "yes", "1").
  bool setting_on(int id) const;
  bool array_setting_on(int id, int index) const;
  int setting_int(int id, int def) const;
  // The stored texts, before macros and address normalising: the key of a
  // memo of what is built from a setting.
  const str& setting_text(int id) const;
  const str& array_setting_text(int id, int index) const;

 private:
  settings* store_;
};
