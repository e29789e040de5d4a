#pragma once
// CWMP Fault texts, and recognising a Fault that the ACS sent.

#include <functional>

#include "core/list.h"
#include "core/str.h"

// The FaultString of a CWMP fault code; empty for a code not in the table.
str cwmp_fault_string(int code);
// The Fault element answering a request the client cannot serve.
str cwmp_fault_text(int code);
// The SetParameterValues Fault (9003) with one entry per refused name, in
// order; `modifier` gives a name's modifier in the parameter map. Names are
// XML-escaped.
str cwmp_set_parameter_values_fault(const list<str>& names, const std::function<int(const str&)>& modifier);
// True when the first element inside the received Body element (as
// soap_envelope::Parse keeps it) is a Fault, whatever its prefix.
bool cwmp_body_is_fault(const str& body_element);
