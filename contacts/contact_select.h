#pragma once
// Choosing one detail of a contact to show or dial: the source priority of
// each detail's origin ranks it, and an identity the network asserted may
// take its place (setting prioritise_asserted). Each answers 1 when a detail
// was chosen and copied out, 0 when none was or its value was blanked.

#include "contacts/contact.h"

// `ranking` gives the source priorities and the prioritise_asserted setting.
int select_preferred_detail(const ContactManagerRegistry& ranking, const Contact& contact,
                            const list<ContactDetail>& details, ContactDetail& out);
int select_asserted_detail(const list<ContactDetail>& details, ContactDetail& out);
int select_sip_detail(const ContactManagerRegistry& ranking, const Contact& contact, const list<ContactDetail>& details,
                      ContactDetail& out);
