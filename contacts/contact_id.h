#pragma once
// ManagerId names a contact store (kind and instance 1..12); ContactId
// names one contact (its store and a local id that a per-store counter of
// the process issues).

#include <cstdint>

#include "core/str.h"

class ManagerId {
 public:
  ManagerId() = default;  // the invalid id: type 9, instance 0
  ManagerId(int type, int instance);
  explicit ManagerId(unsigned packed);

  bool IsValid() const { return Valid(type_, instance_); }
  // type + 256 * instance.
  unsigned ToInt() const { return static_cast<unsigned>(type_) + 256u * static_cast<unsigned>(instance_); }
  bool operator==(const ManagerId& o) const { return type_ == o.type_ && instance_ == o.instance_; }
  bool operator!=(const ManagerId& o) const { return !(*this == o); }
  bool operator<(const ManagerId& o) const { return ToInt() < o.ToInt(); }
  int GetType() const { return type_; }
  int GetInstance() const { return instance_; }

 private:
  static bool Valid(int type, int instance) { return type >= 0 && type <= 8 && instance >= 1 && instance <= 12; }
  int32_t type_ = 9;
  int32_t instance_ = 0;
};

class ContactId {
 public:
  // A new id of the manager: a valid manager issues the next local id.
  explicit ContactId(const ManagerId& manager = ManagerId());
  // The id the text form ("256.7") names; issues nothing.
  explicit ContactId(const str& text);

  bool operator==(const ContactId& o) const { return manager == o.manager && localId == o.localId; }
  bool operator!=(const ContactId& o) const { return !(*this == o); }
  bool IsValid() const { return manager.IsValid(); }
  long GetLocalId() const { return localId; }
  ManagerId GetManagerId() const { return manager; }
  // Packed manager, ".", local id (unsigned).
  str ToString() const;

  // Holders of a stored memory contact; not compared.
  int32_t useCount = 0;

 protected:
  ManagerId manager;
  long localId = 0;
};
