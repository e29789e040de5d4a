#pragma once
// The web-service dispatcher: credentials, operations, tickets and sessions
// of the SOAP web services.

class Dispatcher {
 public:
  Dispatcher() = default;
};
