#pragma once
// The "$name" query values of outgoing URLs (action URLs, provisioning and
// minibrowser addresses): each "name=$var" pair of a query gets the value
// of its variable, encoded; the other pairs stay as they are.

#include "core/str.h"
#include "core/uri.h"

class settings;

// The value of a "$" variable; empty for a name found nowhere.
using query_value_fn = str (*)(void* context, const str& name);

// The URL with every "$" value of its query replaced through `value_of`;
// the URL itself when its query holds no "$".
WebUri replace_query_values(const WebUri& url, query_value_fn value_of, void* context);

// A setting's value by name, scalar or indexed ("name[i]" or "namei");
// empty without a store and for a name the store masks, under any
// spelling it resolves by.
str query_setting_value(settings* set, const str& name);
