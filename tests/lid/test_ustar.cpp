// Unpacking ustar archives made by GNU tar, and refusing hostile ones.

#include "lid/ustar.h"
#include "lid_fixture.h"

namespace {

class UstarTest : public LidTest {
 protected:
  // An archive made by GNU tar from files under a scratch folder.
  std::string make_tar(const std::string& setup, const std::string& members) {
    std::string dir = root_ + "/../" + root_.substr(root_.rfind('/') + 1) + ".src";
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "' && cd '" + dir + "' && " + setup +
                      " && tar --format=gnu -cf out.tar " + members;
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    FILE* f = fopen((dir + "/out.tar").c_str(), "rb");
    std::string out;
    char buf[4096];
    size_t n;
    while (f != nullptr && (n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    if (f) fclose(f);
    cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
    return out;
  }
  // Without the zero blocks at its end, so that the run ends by length and
  // the gathered texts come back.
  static std::string without_end(std::string a) {
    while (a.size() >= 512 && a.find_first_not_of('\0', a.size() - 512) == std::string::npos) a.resize(a.size() - 512);
    return a;
  }
  str extract(const std::string& archive) { return ustar_extract(str(archive.data(), static_cast<int>(archive.size()))); }
};

TEST_F(UstarTest, GnuTarArchiveIsUnpacked) {
  std::string tar = make_tar("mkdir -p mnt/html && printf 'hello' > mnt/html/a.txt && head -c 513 /dev/zero | tr '\\0' x > mnt/big",
                             "mnt mnt/html mnt/html/a.txt mnt/big");
  ASSERT_GT(tar.size(), 1024u);
  // The zero blocks at the end stop the run with the format text.
  EXPECT_STREQ(extract(tar).c_str(), "-02 No valid ustar tar format.");
  EXPECT_EQ(read_host_file("/mnt/html/a.txt"), "hello");
  EXPECT_EQ(read_host_file("/mnt/big"), std::string(513, 'x'));
}

TEST_F(UstarTest, HostileAndBrokenArchivesAreRefused) {
  EXPECT_STREQ(extract(std::string(1023, '\0')).c_str(), "-01 File to short.");
  std::string posix = make_tar("printf x > f", "--format=posix f");
  EXPECT_STREQ(extract(posix).c_str(), "-02 No valid ustar tar format.");

  std::string links = make_tar("ln -s /etc/passwd pw && printf 1 > real && ln real hard", "pw real hard");
  str result = extract(without_end(links));
  EXPECT_NE(std::string(result.c_str()).find("-11 Couldn't create symbolic link: /pw, //etc/passwd;"), std::string::npos)
      << result.c_str();
  EXPECT_NE(std::string(result.c_str()).find("-10 Couldn't create hard link: /hard"), std::string::npos);
  struct stat st;
  EXPECT_NE(lstat(path("/pw").c_str(), &st), 0);

  // Names that climb out of the root, by hand: GNU tar strips them itself.
  std::string evil = make_tar("printf owned > aaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaa");
  memcpy(&evil[0], "../../tmp/evil_lid", 18);
  result = extract(without_end(evil));
  EXPECT_NE(std::string(result.c_str()).find("-12 Unsafe file name: /../../tmp/evil_lid;"), std::string::npos)
      << result.c_str();
  EXPECT_NE(access((root_ + "/../../tmp/evil_lid").c_str(), F_OK), 0);

  // A FIFO entry is not made; an unknown type ends the run with its text.
  std::string fifo = make_tar("mkfifo p && printf x > f", "p f");
  str fifo_result = extract(without_end(fifo));
  EXPECT_NE(std::string(fifo_result.c_str()).find("-08 Couldn't create FIFO: /p;"), std::string::npos) << fifo_result.c_str();
  std::string odd = make_tar("printf x > f", "f");
  odd[156] = '7';
  EXPECT_STREQ(extract(odd).c_str(), "-09 No valid file type: 7, file: /f;");
}

}  // namespace
