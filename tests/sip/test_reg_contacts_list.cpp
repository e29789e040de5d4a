// Pieces of the contacts-list subscription.

#include "reg_fixture.h"

namespace {

TEST(ContactsListTest, EventText) {
  EXPECT_EQ(S(sip::contacts_list_event()),
            "ua-profile;profile-type=application;document=\"contacts-resource-list.xml\";auid=resource-lists");
}

TEST(ContactsListTest, ContentIdOfTheChangedDocument) {
  const std::pair<const char*, const char*> cases[] = {
      {"Content-Type: application/xcap-diff+xml\r\nContent-ID: <\"abc123\">x;y\r\n\r\n", "\"abc123\""},
      {"content-id:  <plain@host>  \r\n", "plain@host"},
      {"Content-Type: text/plain\r\n", ""},
  };
  for (const auto& [body, id] : cases) EXPECT_EQ(S(sip::external_body_content_id(str(body))), id) << body;
}

}  // namespace
