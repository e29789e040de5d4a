#pragma once
// Small records shared by several subsystems: the key of a subscription,
// the three-part name of a registered callback and the callback object.

#include <functional>
#include <utility>

#include "core/list.h"
#include "core/str.h"
#include "core/var_set.h"

// What a subscription is made for. Texts compare without regard to case.
struct SubscriptionKey {
  int identity = 0;    // identity number, 1 to 12; 0 when unset
  str event;           // event package
  str target;
  list<str> routes;    // route URIs of a function key's subscription
  str contact;         // the URI subscribed to

  SubscriptionKey() = default;
  SubscriptionKey(int identity_number, const str& event_package, const str& target_text,
                  const list<str>& route_list, const str& contact_uri)
      : identity(identity_number), event(event_package), target(target_text),
        routes(route_list), contact(contact_uri) {}

  bool operator==(const SubscriptionKey& o) const {
    return identity == o.identity && event == o.event && target == o.target &&
           contact == o.contact && routes == o.routes;
  }
  bool operator!=(const SubscriptionKey& o) const { return !(*this == o); }

  void SetContact(const str& uri) { contact = uri; }
};

// The same record under the name the phone book and presence code use.
using SubscriptionConfig = SubscriptionKey;

// A three-part name. Equal when all parts are equal ignoring ASCII case;
// ordered part by part with str::less_nocase.
struct ComposedId {
  str first;
  str second;
  str third;

  ComposedId() = default;
  ComposedId(const str& a, const str& b, const str& c) : first(a), second(b), third(c) {}

  str GetFirst() const { return first; }
  str GetSecond() const { return second; }
  str GetThird() const { return third; }

  bool Compare(const ComposedId& o) const { return first == o.first && second == o.second && third == o.third; }
  bool operator==(const ComposedId& o) const { return Compare(o); }
  bool operator!=(const ComposedId& o) const { return !(*this == o); }
  bool operator<(const ComposedId& o) const {
    if (first != o.first) return str::less_nocase(first, o.first);
    if (second != o.second) return str::less_nocase(second, o.second);
    return str::less_nocase(third, o.third);
  }
};

struct CallbackHandler {
  // A registered callback: the function and its parameter set, which the
  // function receives. Copies copy the function and the whole set.
  struct CallbackObject {
    std::function<void(var_set&)> callback;
    var_set params;

    CallbackObject() = default;
    explicit CallbackObject(std::function<void(var_set&)> fn) : callback(std::move(fn)) {}
  };
};
