#pragma once
// ContactManagerOcip: the contacts of the last OCI-P directory search,
// made from the rows of the directory table of its response.

#include "contacts/contact_store.h"

class ocip_client;
class xml_tree;

class ContactManagerOcip : public DirectoryStore {
 public:
  // Searches through the client; without one (null) every search answers
  // ErrorNotInitialized.
  explicit ContactManagerOcip(int instance, ocip_client* client = nullptr);
  virtual ~ContactManagerOcip();
  ContactManagerOcip(const ContactManagerOcip& o);

  int Search(int type, const str& text, ContactSearchCallback callback, unsigned& started) override;

  static void OnDirectoryResponse(const xml_tree& response, void* data);
  void ProcessDirectory(const xml_tree& response);

 private:
  ocip_client* client_;
};
