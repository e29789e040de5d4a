// The file a file URI may read: inside the base folder, links resolved.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/uri.h"

namespace {

class local_file : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/uri-local-XXXXXX";
    top_ = mkdtemp(tmpl);
    base_ = top_ + "/base/";
    std::system(("mkdir -p " + base_ + "sub " + top_ + "/outside").c_str());
    std::ofstream(base_ + "a.xml") << "inside";
    std::ofstream(base_ + "sub/b.xml") << "below";
    std::ofstream(top_ + "/secret.txt") << "secret";
    std::ofstream(top_ + "/outside/s.txt") << "secret";
    EXPECT_EQ(symlink("../secret.txt", (base_ + "out").c_str()), 0);
    EXPECT_EQ(symlink((top_ + "/outside").c_str(), (base_ + "dir").c_str()), 0);
    EXPECT_EQ(symlink("sub/b.xml", (base_ + "in").c_str()), 0);
  }
  void TearDown() override { std::system(("rm -rf " + top_).c_str()); }
  std::string of(const std::string& uri) {
    return local_file_of_uri(WebUri(str(uri.c_str()), false, false), str(base_.c_str())).c_str();
  }
  std::string top_, base_;
};

TEST_F(local_file, StaysInsideTheBaseFolder) {
  struct Case {
    std::string uri;
    std::string path;  // below the base folder; empty: refused
  };
  const Case cases[] = {
      {"file:///a.xml", "a.xml"},
      {"file:///sub/../a.xml", ""},  // ".." is dropped: "sub/a.xml" is no file
      {"file:///sub/./b.xml", "sub/b.xml"},
      {"file:///in", "in"},                   // a link to a file inside
      {"file:///../secret.txt", ""},
      {"file:///..%2fsecret.txt", ""},
      {"file:///%2e%2e/secret.txt", ""},
      {"file:///out", ""},                    // a link that leads out
      {"file:///dir/s.txt", ""},              // through a linked folder
      {"file://" + top_ + "/secret.txt", ""},  // absolute: taken below the base
      {"file:///missing.xml", ""},
      {"http://127.0.0.1/a.xml", ""},
  };
  for (const Case& c : cases) {
    std::string want = c.path.empty() ? "" : base_ + c.path;
    EXPECT_EQ(of(c.uri), want) << c.uri;
  }
}

}  // namespace
