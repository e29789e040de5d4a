#include "contacts/contact_id.h"

#include "core/smap.h"

ManagerId::ManagerId(int type, int instance) {
  if (!Valid(type, instance)) return;
  type_ = type;
  instance_ = instance;
}

ManagerId::ManagerId(unsigned packed) : ManagerId(static_cast<int>(packed & 0xffu), static_cast<int>(packed >> 8 & 0xffffffu)) {}

namespace {
// The next local id of each manager; lives as long as the process.
smap<ManagerId, long>& next_local_id() {
  static smap<ManagerId, long> table;
  return table;
}
}  // namespace

ContactId::ContactId(const ManagerId& m) : manager(m) {
  if (!m.IsValid()) return;
  long& next = next_local_id()[m];
  localId = next;
  next = static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(next) + 1u));
}

ContactId::ContactId(const str& text) {
  str before, after;
  text.split_at(str("."), before, after);
  manager = ManagerId(static_cast<unsigned>(before.to_int(0)));
  localId = after.to_int(0);
}

str ContactId::ToString() const {
  return str(manager.ToInt(), 0) + "." + str(static_cast<unsigned>(static_cast<uint32_t>(localId)), 0);
}
