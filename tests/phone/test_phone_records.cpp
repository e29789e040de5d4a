// The prompt record and the container operations the phone unit relies
// on.

#include <gtest/gtest.h>

#include "core/list.h"
#include "core/log.h"
#include "gui/edit/challenge_entry.h"

TEST(phone_containers, FindEraseContains) {
  list<unsigned> l{4, 7, 4};
  auto first = l.find(4);
  auto last = l.find_last(4);
  ASSERT_TRUE(first.valid());
  ASSERT_TRUE(last.valid());
  // Iterators compare by position, not value: both point at a 4, but at the first and third items.
  EXPECT_NE(first, last);
  EXPECT_FALSE(l.find(5).valid());
  list<unsigned> one{9};
  auto it = one.find(9);
  // Erasing the last item returns an iterator that is not valid.
  EXPECT_FALSE(one.erase(it).valid());
  EXPECT_TRUE(one.empty());
  // Comparing str items ignores case.
  EXPECT_TRUE((list<str>{"Alice"}).contains("alice"));
}

TEST(challenge_entry, CopiesKeepTheirOwnStrings) {
  list<challenge_entry> queue;
  challenge_entry e;
  e.mode = 4;
  e.target = "callback";
  e.title = "Proxy user";
  queue.push_back(e);
  // The entry is reused after being queued, so shared storage would show up as a changed first
  // item.
  e.mode = 11;
  e.title = "Proxy password";
  queue.push_back(e);
  ASSERT_EQ(queue.count(), 2);
  EXPECT_EQ(queue.front().mode, 4);
  challenge_entry copy = queue.front();
  copy.title.append(" changed");
  EXPECT_EQ(queue.front().title, "Proxy user");
}
