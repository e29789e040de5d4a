// The cyclic file reader of music on hold.

#include "lid/cyclic_file_reader.h"
#include "lid_fixture.h"

namespace {

TEST_F(LidTest, CyclicReaderLoopsAndReloads) {
  write_host_file("/mnt/moh.wav", "ABC");
  cyclic_file_reader reader("/mnt/moh.wav");
  std::string got;
  for (int i = 0; i < 5; ++i) got.push_back(static_cast<char>(reader.next_byte()));
  EXPECT_EQ(got, "ABCAB");
  write_host_file("/mnt/moh.wav", "xy");
  EXPECT_EQ(reader.load(), 2);
  EXPECT_EQ(reader.next_byte(), 'x');
  cyclic_file_reader missing("/mnt/none.wav");
  EXPECT_EQ(missing.load(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(missing.next_byte(), 0);
}

}  // namespace
