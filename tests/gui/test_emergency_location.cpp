// The location document of the emergency calls: none until one is known,
// then written with the caller's address as its entity.

#include <gtest/gtest.h>

#include "emergency/emergency_calls.h"
#include "xml/xml_test_util.h"

TEST(emergency, LocationDocumentCarriesTheEntity) {
  EmergencyCalls e;
  EXPECT_FALSE(e.has_location());
  EXPECT_EQ(e.location_document(str("sip:100@example.com")).view(), "");

  ASSERT_EQ(pidf::parse_document(e.location(),
                                 str("<presence entity=\"pres:old@example.com\"><tuple id=\"1\"><status><geopriv>"
                                     "<location-info><civicAddress><country>DE</country><A3>Berlin</A3>"
                                     "</civicAddress></location-info><usage-rules/></geopriv></status></tuple>"
                                     "</presence>")),
            1);
  EXPECT_TRUE(e.has_location());
  const str doc = e.location_document(str("sip:a&b@example.com"));
  EXPECT_WELL_FORMED(doc);
  EXPECT_TRUE(doc.starts_with(str("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<presence entity=\"sip:a&amp;b@"
                                  "example.com\">\r\n  <tuple id=\"1\">"),
                              true))
      << doc.view();
  EXPECT_TRUE(doc.contains(str("\r\n            <A3>Berlin</A3>"), true)) << doc.view();
  // The stored document keeps its own entity.
  EXPECT_EQ(e.location().GetAttribute(str("entity")).view(), "pres:old@example.com");
}
