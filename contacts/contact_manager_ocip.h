#pragma once
// ContactManagerOcip: the contacts of the last OCI-P directory search,
// made from the rows of the directory table of its response.

#include "contacts/contact_store.h"

class xml_tree;

class ContactManagerOcip : public DirectoryStore {
 public:
  explicit ContactManagerOcip(int instance);
  virtual ~ContactManagerOcip();
  ContactManagerOcip(const ContactManagerOcip& o);

  int Search(int type, const str& text, ContactSearchCallback callback, unsigned& started) override;

  static void OnDirectoryResponse(const xml_tree& response, void* data);
  void ProcessDirectory(const xml_tree& response);

  // Opens a session from the settings ocip_server and ocip_port.
  static void Connect();
  static void OnServerResolved(void*, void*);
};
