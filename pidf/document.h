/*
 * Declares the element classes from the presence root down to the status of a tuple. Presence owns
 * its tuples by value, a Tuple owns its Status, and Status owns the location and E911 elements, so
 * copying a Presence copies the whole tree and references from the accessors last no longer than
 * their owner.
 */
#pragma once
// The presence document level of PIDF: presence, tuple, status and contact.

#include "core/list.h"
#include "core/smap.h"
#include "pidf/location.h"

namespace pidf {

class Contact : public Base {
 public:
  Contact();
  ~Contact() override = default;
};

class Status : public Base {
 public:
  Status();
  Status(const Status& other) = default;
  // With assignment deleted here, Tuple cannot be assigned either, as it holds a Status by value;
  // both can still be copy-constructed.
  Status& operator=(const Status&) = delete;
  ~Status() override = default;
  int Parse(element_iterator element) override;
  str Serialize() override;
  void SetIndent(int level) override;
  Basic& basic() { return basic_; }
  Geopriv& geopriv() { return geopriv_; }
  const Geopriv& geopriv() const { return geopriv_; }
  MsftE911PidfExtn& e911_extension() { return e911_extension_; }

 private:
  Basic basic_;
  Geopriv geopriv_;
  MsftE911PidfExtn e911_extension_;
};

class Tuple : public Base {
 public:
  Tuple();
  Tuple(const Tuple& other) = default;
  ~Tuple() override = default;
  int Parse(element_iterator element) override;
  str Serialize() override;
  void SetIndent(int level) override;
  Status& status() { return status_; }
  const Status& status() const { return status_; }
  Contact& contact() { return contact_; }
  list<LanguageBase>& notes() { return notes_; }
  Base& timestamp() { return timestamp_; }

 private:
  Status status_;
  Contact contact_;
  list<LanguageBase> notes_;
  Base timestamp_;
};

class Presence : public Base {
 public:
  Presence();
  Presence(const Presence& other) = default;
  Presence& operator=(const Presence& other);
  ~Presence() override = default;
  int Parse(element_iterator element) override;
  str Serialize() override;
  void SetIndent(int level) override;
  smap<str, Tuple>& tuples() { return tuples_; }
  const smap<str, Tuple>& tuples() const { return tuples_; }
  list<LanguageBase>& notes() { return notes_; }

 private:
  // Keyed by the tuple's id attribute when filled by Parse, and written in map order. Code that
  // inserts a tuple itself has to keep key and attribute equal, since nothing here compares them.
  smap<str, Tuple> tuples_;
  list<LanguageBase> notes_;
};

// Parses a document text into a fresh document; 1 when it is defined.
int parse_document(Presence& document, const str& text);

}  // namespace pidf
