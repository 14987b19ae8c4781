#include "framework/zip/zip_archive.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/buffer.h"
#include "tests/support/test_env.h"

namespace qx::utils {
namespace {

std::string held(const qx::common::Buffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.read_ptr()), buffer.size());
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Runs a command line of our own making (no outside text in it) and gives its exit status.
int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 engine(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(engine() & 0xFF);
  return bytes;
}

// Python's zipfile is the independent peer: it reads our archives and writes archives for us.
class ZipPeer : public ::testing::Test {
 protected:
  // Runs `script` with the temporary folder as its working folder; its exit status.
  int python(const std::string& script) {
    write_all(dir_.file("peer.py"), script);
    // The distribution's interpreter starts fastest; any python3 will do.
    const char* interpreter = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    return run("cd '" + dir_.path() + "' && " + interpreter + " peer.py");
  }

  std::string zip_to_string(const std::string& input, const std::string& password) {
    qx::common::Buffer out;
    EXPECT_EQ(zip_buffer(input.data(), static_cast<uint32_t>(input.size()), out, password), 0);
    return held(out);
  }

  palvo::test::TempDir dir_;
};

TEST_F(ZipPeer, OurArchivesOpenInPython) {
  struct Case {
    std::string input;
    std::string password;
  };
  const Case cases[] = {
      {"abc", ""},
      {"abc", "morvexdaln"},
      {"", ""},
      {std::string(100000, 'x') + "tail", "p@ss word"},
      {random_bytes(70000, 1), "morvexdaln"},
  };
  for (const Case& c : cases) {
    write_all(dir_.file("ours.zip"), zip_to_string(c.input, c.password));
    write_all(dir_.file("pwd"), c.password);
    // A wrong password never yields the content. The encryption's header checks one byte only,
    // so about one wrong password in 256 gets past it and fails later, in the inflater or at the
    // CRC: many are tried, so that both ways are taken.
    ASSERT_EQ(python("import zipfile, zlib\n"
                     "z = zipfile.ZipFile('ours.zip')\n"
                     "infos = z.infolist()\n"
                     "assert len(infos) == 1, infos\n"
                     "i = infos[0]\n"
                     "assert i.filename == '-', i.filename\n"
                     "assert i.compress_type == zipfile.ZIP_DEFLATED\n"
                     "pwd = open('pwd', 'rb').read()\n"
                     "assert bool(i.flag_bits & 1) == bool(pwd), i.flag_bits\n"
                     "for n in range(3000 if pwd else 0):\n"
                     "    try:\n"
                     "        z.read(i, pwd=b'wrong%d' % n + pwd)\n"
                     "    except (RuntimeError, zipfile.BadZipFile, zlib.error):\n"
                     "        continue\n"
                     "    raise SystemExit(3)\n"
                     "open('out.bin', 'wb').write(z.read(i, pwd=pwd or None))\n"),
              0)
        << "password '" << c.password << "', " << c.input.size() << " bytes";
    EXPECT_EQ(read_all(dir_.file("out.bin")), c.input);
  }
}

TEST_F(ZipPeer, ZipBufferAppendsAndRoundTrips) {
  qx::common::Buffer out;
  out.append("12345", 5);
  ASSERT_EQ(zip_buffer("abc", 3, out, ""), 0);
  ASSERT_GT(out.size(), 5u);
  EXPECT_EQ(held(out).substr(0, 5), "12345");
  EXPECT_EQ(held(out).substr(5, 4), std::string("PK\x03\x04", 4));

  const std::string archive = held(out).substr(5);
  qx::common::Buffer back;
  back.append(">", 1);
  ASSERT_EQ(unzip_first(archive.data(), static_cast<uint32_t>(archive.size()), back, ""), 0);
  EXPECT_EQ(held(back), ">abc");

  const std::string locked = zip_to_string("abc", "secret");
  struct Attempt {
    std::string password;
    int expected;
  };
  for (const Attempt& a : {Attempt{"secret", 0}, Attempt{"wrong", -1}, Attempt{"", -1}}) {
    qx::common::Buffer plain;
    plain.append("k", 1);
    EXPECT_EQ(unzip_first(locked.data(), static_cast<uint32_t>(locked.size()), plain, a.password), a.expected)
        << a.password;
    EXPECT_EQ(held(plain), a.expected == 0 ? "kabc" : "k") << "a failure leaves out as it was";
  }

  const std::string empty = zip_to_string("", "");
  qx::common::Buffer nothing;
  EXPECT_EQ(unzip_first(empty.data(), static_cast<uint32_t>(empty.size()), nothing, ""), 0);
  EXPECT_EQ(nothing.size(), 0u);
}

// The archive read may lie in the very buffer its entry is appended to, which must grow for it.
TEST_F(ZipPeer, AnArchiveUnpacksIntoTheBufferHoldingIt) {
  const std::string input = random_bytes(300000, 5);
  for (const std::string& entry : {std::string(), std::string("-")}) {
    qx::common::Buffer both;
    ASSERT_EQ(zip_buffer(input.data(), static_cast<uint32_t>(input.size()), both, "morvexdaln"), 0);
    const std::string archive = held(both);
    const int result = entry.empty() ? unzip_first(both.read_ptr(), both.size(), both, "morvexdaln")
                                     : unzip_entry(both.read_ptr(), both.size(), entry, both, "morvexdaln");
    ASSERT_EQ(result, 0) << entry;
    EXPECT_TRUE(held(both) == archive + input) << entry;
  }
}

TEST_F(ZipPeer, TenMebibytesOfNoiseRoundTrip) {
  const std::string input = random_bytes(kMaxZipEntryBytes, 7);
  const std::string archive = zip_to_string(input, "morvexdaln");
  // Noise does not shrink: the archive outgrows its input by more than 1024 bytes.
  EXPECT_GT(archive.size(), input.size() + 1024);
  qx::common::Buffer back;
  ASSERT_EQ(unzip_first(archive.data(), static_cast<uint32_t>(archive.size()), back, "morvexdaln"), 0);
  ASSERT_EQ(back.size(), input.size());
  EXPECT_TRUE(std::memcmp(back.read_ptr(), input.data(), input.size()) == 0);
}

TEST_F(ZipPeer, PythonArchivesOpenWithOurs) {
  ASSERT_EQ(python("import zipfile\n"
                   "with zipfile.ZipFile('peer.zip', 'w') as z:\n"
                   "    z.writestr('First.txt', 'first entry', compress_type=zipfile.ZIP_STORED)\n"
                   "    z.writestr('docs/', '')\n"
                   "    z.writestr('docs/Readme.TXT', 'read me ' * 1000, compress_type=zipfile.ZIP_DEFLATED)\n"
                   "    z.writestr('docs\\\\inner\\\\win.txt', 'backslashes', compress_type=zipfile.ZIP_DEFLATED)\n"),
            0);
  const std::string archive = read_all(dir_.file("peer.zip"));
  const auto size = static_cast<uint32_t>(archive.size());

  qx::common::Buffer first;
  ASSERT_EQ(unzip_first(archive.data(), size, first, ""), 0);
  EXPECT_EQ(held(first), "first entry");

  qx::common::Buffer named;
  ASSERT_EQ(unzip_entry(archive.data(), size, "DOCS/readme.txt", named, ""), 0) << "names match without case";
  EXPECT_EQ(named.size(), 8000u);
  qx::common::Buffer missing;
  EXPECT_EQ(unzip_entry(archive.data(), size, "docs/none.txt", missing, ""), -1);
  EXPECT_EQ(unzip_entry(archive.data(), size, std::string(256, 'a'), missing, ""), -1);

  const std::string destination = dir_.file("out");
  std::vector<std::string> names{"stale"};
  ASSERT_EQ(unzip_to_folder(archive.data(), size, destination, names, ""), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"First.txt", "docs/", "docs/Readme.TXT", "docs\\inner\\win.txt"}));
  EXPECT_EQ(read_all(destination + "/First.txt"), "first entry");
  EXPECT_EQ(read_all(destination + "/docs/Readme.TXT").size(), 8000u);
  EXPECT_EQ(read_all(destination + "/docs/inner/win.txt"), "backslashes") << "\\ separates folders";
}

TEST_F(ZipPeer, EncryptedArchivesFromZipOpenWithOurs) {
  write_all(dir_.file("a.txt"), "alpha alpha alpha");
  ASSERT_EQ(::mkdir(dir_.file("sub").c_str(), 0700), 0);
  write_all(dir_.file("sub/b.bin"), random_bytes(5000, 3));
  ASSERT_EQ(run("cd '" + dir_.path() + "' && zip -q -r -P morvexdaln enc.zip a.txt sub"), 0);
  const std::string archive = read_all(dir_.file("enc.zip"));
  const auto size = static_cast<uint32_t>(archive.size());

  qx::common::Buffer first;
  ASSERT_EQ(unzip_first(archive.data(), size, first, "morvexdaln"), 0);
  EXPECT_EQ(held(first), "alpha alpha alpha");
  qx::common::Buffer refused;
  EXPECT_EQ(unzip_first(archive.data(), size, refused, "wrong"), -1);

  std::vector<std::string> names;
  const std::string destination = dir_.file("dest");
  ASSERT_EQ(unzip_file_to_folder(destination, dir_.file("enc.zip"), names, "morvexdaln"), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub/", "sub/b.bin"}));
  EXPECT_EQ(read_all(destination + "/sub/b.bin"), read_all(dir_.file("sub/b.bin")));
  EXPECT_EQ(unzip_file_to_folder(destination, dir_.file("absent.zip"), names, ""), -1);
}

TEST_F(ZipPeer, NonArchivesAreRefused) {
  const std::string junk = "this is not a zip archive at all, only text";
  qx::common::Buffer out;
  out.append("keep", 4);
  EXPECT_EQ(unzip_first(junk.data(), static_cast<uint32_t>(junk.size()), out, ""), -1);
  EXPECT_EQ(unzip_entry(junk.data(), static_cast<uint32_t>(junk.size()), "-", out, ""), -1);
  EXPECT_EQ(held(out), "keep");
  std::vector<std::string> names{"stale"};
  EXPECT_EQ(unzip_to_folder(junk.data(), static_cast<uint32_t>(junk.size()), dir_.file("d"), names, ""), -1);
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(exists(dir_.file("d")));
  EXPECT_EQ(unzip_first(nullptr, 0, out, ""), -1);
}

TEST_F(ZipPeer, EntryNamesCannotLeaveTheDestination) {
  const std::string outside = dir_.file("outside");
  ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
  const std::string escapes[] = {
      "../escaped.txt",
      "inner/../../escaped.txt",
      "inner\\..\\..\\escaped.txt",
      "..\\escaped.txt",
      outside + "/absolute.txt",
      "C:/drive.txt",
      "c:drive.txt",
      "..",
  };
  std::string listing;
  for (const std::string& name : escapes) listing += name + "\n";
  write_all(dir_.file("names"), listing);
  ASSERT_EQ(python("import zipfile\n"
                   "for i, name in enumerate(open('names').read().splitlines()):\n"
                   "    with zipfile.ZipFile('slip%d.zip' % i, 'w') as z:\n"
                   "        z.writestr('good.txt', 'good')\n"
                   "        z.writestr(zipfile.ZipInfo(name), 'evil')\n"),
            0);
  for (size_t i = 0; i < std::size(escapes); ++i) {
    const std::string& name = escapes[i];
    const std::string archive = read_all(dir_.file("slip" + std::to_string(i) + ".zip"));
    const std::string destination = outside + "/dest/deeper";
    std::vector<std::string> names;
    EXPECT_EQ(unzip_to_folder(archive.data(), static_cast<uint32_t>(archive.size()), destination, names, ""), -1)
        << name;
    EXPECT_EQ(names, (std::vector<std::string>{"good.txt", name}));
    EXPECT_EQ(read_all(destination + "/good.txt"), "good") << "entries before the refused one stay";
    // Nothing landed anywhere else below the temporary folder.
    EXPECT_EQ(run("test -z \"$(find '" + dir_.path() + "' -name '*.txt' ! -path '" + destination + "/good.txt')\""), 0)
        << name;
    EXPECT_FALSE(exists("/drive.txt"));
    palvo::test::remove_tree(outside + "/dest");
  }
}

TEST_F(ZipPeer, LyingSizesAndBadCrcsAreRefused) {
  // Each case rewrites one field of the local and the central header of a Python-made archive.
  const std::string cases[][2] = {
      {"size", "0xFFFFFFF0"},  // about 4 GiB: must not be allocated
      {"size", "100"},         // fewer than are there
      {"size", "1000"},        // more than are there
      {"crc", "0x12345678"},
      {"size", "512"},         // the true size: this one reads
  };
  std::string listing;
  for (const auto& c : cases) listing += c[0] + " " + c[1] + "\n";
  write_all(dir_.file("fields"), listing);
  ASSERT_EQ(python("import struct, zipfile\n"
                   "with zipfile.ZipFile('d.zip', 'w') as z:\n"
                   "    z.writestr('payload.txt', 'payload ' * 64, compress_type=zipfile.ZIP_DEFLATED)\n"
                   "original = open('d.zip', 'rb').read()\n"
                   "for i, line in enumerate(open('fields').read().splitlines()):\n"
                   "    field, value = line.split()\n"
                   "    data = bytearray(original)\n"
                   "    for signature, offsets in ((b'PK\\x03\\x04', {'crc': 14, 'size': 22}),\n"
                   "                               (b'PK\\x01\\x02', {'crc': 16, 'size': 24})):\n"
                   "        struct.pack_into('<I', data, data.find(signature) + offsets[field], int(value, 0))\n"
                   "    open('d%d.zip' % i, 'wb').write(data)\n"),
            0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string label = cases[i][0] + " " + cases[i][1];
    const bool intact = i + 1 == std::size(cases);
    const std::string archive = read_all(dir_.file("d" + std::to_string(i) + ".zip"));
    const auto size = static_cast<uint32_t>(archive.size());
    qx::common::Buffer out;
    EXPECT_EQ(unzip_first(archive.data(), size, out, ""), intact ? 0 : -1) << label;
    EXPECT_EQ(out.size(), intact ? 512u : 0u) << label;
    qx::common::Buffer named;
    EXPECT_EQ(unzip_entry(archive.data(), size, "payload.txt", named, ""), intact ? 0 : -1) << label;
    std::vector<std::string> names;
    const std::string destination = dir_.file("d" + std::to_string(i));
    EXPECT_EQ(unzip_to_folder(archive.data(), size, destination, names, ""), intact ? 0 : -1) << label;
    EXPECT_EQ(exists(destination + "/payload.txt"), intact) << "a damaged entry leaves no file: " << label;
  }
}

}  // namespace
}  // namespace qx::utils
