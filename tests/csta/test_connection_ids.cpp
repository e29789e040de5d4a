// The connection-id list: one CSTA id for one or more channels.

#include <gtest/gtest.h>

#include "csta/connection_ids.h"

TEST(connection_ids, MakingJoiningAndForgetting) {
  connection_id_registry reg;
  // With false this is a pure lookup: an unknown number gives "" and adds no entry.
  EXPECT_EQ(connection_id_for(reg, 5, false), "");
  EXPECT_EQ(reg.count(), 0);
  EXPECT_EQ(connection_id_for(reg, 5, true), "5");
  EXPECT_EQ(connection_id_for(reg, 6, true), "6");
  ASSERT_EQ(reg.count(), 2);

  // Joining replaces the entries of 5 and 6 by one, so the count falls from 2 to 1.
  EXPECT_EQ(make_connection_id(reg, list<unsigned>{5, 6}), "5|6");
  ASSERT_EQ(reg.count(), 1);
  EXPECT_EQ(connection_id_for(reg, 6, false), "5|6");
  EXPECT_EQ(connection_numbers_of(reg, "5|6"), (list<unsigned>{5, 6}));
  EXPECT_TRUE(connection_numbers_of(reg, "9").empty());

  // 5 and 6 share one id, listed once; the unknown 7 gets a new entry.
  EXPECT_EQ(connection_ids_for(reg, list<unsigned>{5, 6, 7}), (list<str>{"5|6", "7"}));
  EXPECT_EQ(reg.count(), 2);

  forget_connection_number(reg, 5);
  EXPECT_EQ(connection_id_for(reg, 6, false), "5|6");  // the id text stays
  // The entry goes with its last number, leaving the one for 7.
  forget_connection_number(reg, 6);
  EXPECT_EQ(reg.count(), 1);
  EXPECT_EQ(make_connection_id(reg, list<unsigned>()), "");
  EXPECT_EQ(reg.count(), 1);
}
