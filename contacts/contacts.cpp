/*
 * SetPriorities leaves its arguments unnamed and calls PENDING with its name.
 */
#include "contacts/contact_manager_registry.h"
#include "core/pending.h"

void ContactManagerRegistry::SetPriorities(const str&, bool) { PENDING("ContactManagerRegistry::SetPriorities"); }
