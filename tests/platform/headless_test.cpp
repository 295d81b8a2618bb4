#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/headless.h"
#include "platform/launcher.h"

namespace fs = std::filesystem;

namespace {

using pc::Key;

// ---- key files ----

struct NamedCase {
  const char* text;
  Key key;
};

class NamedKeys : public ::testing::TestWithParam<NamedCase> {};

TEST_P(NamedKeys, ParseToTheirCodes) {
  std::vector<Key> keys;
  std::string error;
  ASSERT_TRUE(pc::ParseKeyFile(GetParam().text, keys, error)) << error;
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], GetParam().key);
}

std::vector<NamedCase> AllNamedKeys() {
  std::vector<NamedCase> cases = {
      {"<Enter>", Key::Char(13)},          {"<Esc>", Key::Char(27)},
      {"<Backspace>", Key::Char(8)},       {"<Tab>", Key::Char(9)},
      {"<Left>", Key::Extended(75)},       {"<Right>", Key::Extended(77)},
      {"<Up>", Key::Extended(72)},         {"<Down>", Key::Extended(80)},
      {"<Home>", Key::Extended(71)},       {"<End>", Key::Extended(79)},
      {"<Del>", Key::Extended(83)},        {"<Ins>", Key::Extended(82)},
      {"<PgUp>", Key::Extended(73)},       {"<PgDn>", Key::Extended(81)},
      {"<enter>", Key::Char(13)},          {"<ALT-m>", Key::Extended(50)},
  };
  static std::vector<std::string> names;  // keeps the generated texts alive
  names.clear();
  names.reserve(10 + 26 + 26);
  for (int f = 1; f <= 10; ++f) {
    names.push_back("<F" + std::to_string(f) + ">");
    cases.push_back({names.back().c_str(), Key::Extended(static_cast<std::uint8_t>(58 + f))});
  }
  for (char c = 'A'; c <= 'Z'; ++c) {
    names.push_back(std::string("<Alt-") + c + ">");
    cases.push_back({names.back().c_str(), Key::Extended(*pc::AltScanCode(c))});
    names.push_back(std::string("<Ctrl-") + c + ">");
    cases.push_back({names.back().c_str(), Key::Char(static_cast<std::uint8_t>(c - 'A' + 1))});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(KeyFile, NamedKeys, ::testing::ValuesIn(AllNamedKeys()));

TEST(KeyFile, CharactersLineEndsAndLiteralAngle) {
  std::vector<Key> keys;
  std::string error;
  ASSERT_TRUE(pc::ParseKeyFile("a<<b>\r\n1\n\xE2\x94\x80\xC3\xA9", keys, error)) << error;
  std::vector<Key> want = {Key::Char('a'), Key::Char('<'), Key::Char('b'), Key::Char('>'), Key::Char(13),
                           Key::Char('1'), Key::Char(13),  Key::Char(196), Key::Char(130)};
  EXPECT_EQ(keys, want);
  ASSERT_TRUE(pc::ParseKeyFile("", keys, error));
  EXPECT_TRUE(keys.empty());
}

struct BadCase {
  const char* text;
  const char* error;
};

class MalformedKeys : public ::testing::TestWithParam<BadCase> {};

TEST_P(MalformedKeys, AreReportedWithLineAndColumn) {
  std::vector<Key> keys;
  std::string error;
  EXPECT_FALSE(pc::ParseKeyFile(GetParam().text, keys, error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    KeyFile, MalformedKeys,
    ::testing::Values(BadCase{"12\nab<Foo>", "line 2, column 3: unknown key name <Foo>"},
                      BadCase{"<F11>", "line 1, column 1: unknown key name <F11>"},
                      BadCase{"<F0>", "line 1, column 1: unknown key name <F0>"},
                      BadCase{"x<Alt-1>", "line 1, column 2: unknown key name <Alt-1>"},
                      BadCase{"<Ctrl-AB>", "line 1, column 1: unknown key name <Ctrl-AB>"},
                      BadCase{"<>", "line 1, column 1: unknown key name <>"},
                      BadCase{"\xC3\xA9 <Enter",
                              "line 1, column 3: \"<\" without a closing \">\" (write \"<<\" for the character \"<\")"},
                      BadCase{"a <Up\n>", "line 1, column 3: \"<\" without a closing \">\" (write \"<<\" for the "
                                          "character \"<\")"},
                      BadCase{"\xE2\x82\xAC", "line 1, column 1: the character U+20AC is not on the keyboard (code page 437)"},
                      BadCase{"ab\xFF", "line 1, column 3: not UTF-8 text"}));

// Fed in pieces, cut anywhere, the parser gives the keys and the error of the whole.
TEST(KeyFile, AnyCutGivesTheSameKeysAndError) {
  for (std::string text : {std::string("a<<b>\r\n1\n\xE2\x94\x80\xC3\xA9<Alt-X>\r"), std::string("12\nab<Foo>"),
                           std::string("x\r\n<Up\n>"), std::string("\xC3\xA9\xC3"), std::string("<<<")}) {
    std::vector<Key> whole;
    std::string wholeError;
    const bool ok = pc::ParseKeyFile(text, whole, wholeError);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      for (std::size_t cut2 = cut; cut2 <= text.size(); ++cut2) {
        pc::KeyFileParser parser;
        std::vector<Key> keys;
        bool fine = parser.Feed(std::string_view(text).substr(0, cut), keys);
        fine = fine && parser.Feed(std::string_view(text).substr(cut, cut2 - cut), keys);
        fine = fine && parser.Feed(std::string_view(text).substr(cut2), keys);
        fine = fine && parser.Finish(keys);
        EXPECT_EQ(fine, ok) << text << " cut at " << cut << ", " << cut2;
        if (ok) {
          EXPECT_EQ(keys, whole) << text << " cut at " << cut << ", " << cut2;
        } else {
          EXPECT_EQ(parser.Error(), wholeError) << text << " cut at " << cut << ", " << cut2;
        }
      }
    }
  }
}

// ---- runs through the launcher ----

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("pc_headless_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& text) const { std::ofstream(File(name)) << text; }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int Run(std::vector<std::string> args, const pc::Program& program, pc::ProgramInfo info = {"test", "1.0",
                                                                                               "test program", "", {}, {}}) {
    args.insert(args.begin(), "test");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return pc::Launch(static_cast<int>(args.size()), argv.data(), info, program);
  }

  fs::path dir_;
};

// Draws a little picture, beeps, then waits for keys until Esc.
int Picture(pc::Machine& m) {
  int driver = pc::kDetect, mode = 0;
  m.InitGraph(driver, mode, "");
  if (m.GraphResult() != pc::grOk) return 0;
  m.SetFillStyle(pc::kSolidFill, 2);
  m.Bar(0, 0, 79, 31);
  m.SetColor(14);
  m.OutTextXY(96, 8, "Hello");
  m.Sound(100);
  m.Delay(5);
  m.NoSound();
  m.Sound(500);
  m.Delay(1000);
  m.NoSound();
  for (;;) {
    std::uint8_t k = m.ReadKey();
    if (k == 27) break;
    m.Sound(440);  // left sounding while the next key is awaited
    m.Delay(20);
  }
  m.CloseGraph();
  return 0;
}

// The program's own options are read with the launcher's; its preparation runs before
// any screen, and a status from it ends the run there.
TEST_F(HeadlessRun, ProgramOptionsAndPreparation) {
  Write("keys", "<Esc>");
  std::string setup;
  bool resume = false;
  int prepared = 0, ran = 0, refuse = 0;
  pc::ProgramInfo info{"test", "1.0", "test program", "", {}, {}};
  info.options = {{"--setup", "a file", "FILE", &setup, nullptr}, {"--resume", "a flag", "", nullptr, &resume}};
  info.prepare = [&] {
    ++prepared;
    return refuse;
  };
  const pc::Program program = [&](pc::Machine&) { return ++ran, 0; };
  EXPECT_EQ(Run({"--keys", File("keys"), "--setup", "x.json", "--resume"}, program, info), 0);
  EXPECT_EQ(setup, "x.json");
  EXPECT_TRUE(resume);
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(ran, 1);
  refuse = 2;
  EXPECT_EQ(Run({"--keys", File("keys")}, program, info), 2);
  EXPECT_EQ(prepared, 2);
  EXPECT_EQ(ran, 1);
  // A bad command line is refused before the preparation.
  EXPECT_EQ(Run({"--setup"}, program, info), 2);
  EXPECT_EQ(prepared, 2);
}

TEST_F(HeadlessRun, KeysRunningOutGiveStatus3AndTheDumps) {
  Write("keys", "x");
  int status = Run({"--keys", File("keys"), "--screenshot", File("s.png"), "--screen-text", File("s.txt"),
                    "--sound-log", File("s.log")},
                   Picture);
  EXPECT_EQ(status, pc::kKeysRanOutStatus);

  // The screenshot: 640 x 480 in the palette's colours.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, File("s.png").c_str())) << image.message;
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
    return pc::Rgb{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(10, 10), pc::VgaPalette()[2]);
  EXPECT_EQ(pixel(300, 300), pc::VgaPalette()[0]);

  // The screen text: 30 rows of 80 cells.
  std::string text = Read("s.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30);
  std::string first = text.substr(0, text.find('\n'));
  EXPECT_EQ(first, "██████████  Hello" + std::string(80 - 17, ' '));

  // The sound log, the tone still sounding at the end included.
  EXPECT_EQ(Read("s.log"), "100 5\n500 1000\n440 20\n");
}

// A key file that is a folder, cannot be read or has no end is refused with status 2
// and the reason, not taken for an empty one.
TEST_F(HeadlessRun, KeySourcesThatAreNoKeyFile) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--keys", dir_.string()}, Picture), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Is a directory"), std::string::npos);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--keys", File("missing")}, Picture), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("No such file"), std::string::npos);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--keys", "/dev/zero"}, Picture), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("/dev/zero: line 1, column 1: a NUL byte is no key"),
            std::string::npos);
  Write("big", std::string((1 << 20) + 1, 'x'));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--keys", File("big")}, Picture), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("1048577 bytes; a key file holds at most 1048576"),
            std::string::npos);
}

// Keys on a pipe are typed as they come: the program ends at its Esc although the
// writer has not closed the pipe; a bad key later in the stream ends the run with 2.
TEST_F(HeadlessRun, KeysOnAPipeAreTypedAsTheyCome) {
  ASSERT_EQ(::mkfifo(File("pipe").c_str(), 0600), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    const int fd = ::open(File("pipe").c_str(), O_WRONLY);
    const char keys[] = "ab\x1b";
    if (::write(fd, keys, 3) != 3) _exit(1);
    ::sleep(30);  // holds the pipe open; killed at the end of the test
    _exit(0);
  }
  EXPECT_EQ(Run({"--keys", File("pipe")}, Picture), 0);
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);

  const pid_t second = ::fork();
  if (second == 0) {
    const int fd = ::open(File("pipe").c_str(), O_WRONLY);
    const char keys[] = "ab<Nope>";
    if (::write(fd, keys, 8) != 8) _exit(1);
    ::sleep(30);
    _exit(0);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--keys", File("pipe"), "--screen-text", File("t.txt")}, Picture), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("line 1, column 3: unknown key name <Nope>"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(File("t.txt")));
  ::kill(second, SIGKILL);
  ::waitpid(second, nullptr, 0);

  // Keys without end (as from `yes`): typed while they come, refused past the limit.
  const pid_t endless = ::fork();
  if (endless == 0) {
    const int fd = ::open(File("pipe").c_str(), O_WRONLY);
    const std::string keys(4096, 'y');
    while (::write(fd, keys.data(), keys.size()) > 0) {
    }
    _exit(0);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--keys", File("pipe")}, Picture), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("more than 1048576 bytes of keys"), std::string::npos);
  ::kill(endless, SIGKILL);
  ::waitpid(endless, nullptr, 0);
}

TEST_F(HeadlessRun, ProgramEndingItselfGivesItsOwnStatus) {
  Write("keys", "ab<Esc>");
  EXPECT_EQ(Run({"--keys", File("keys"), "--screen-text", File("t.txt")}, Picture), 0);
  std::string text = Read("t.txt");  // back on the text screen: 25 rows
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_EQ(Run({"--keys", File("keys")}, [](pc::Machine&) { return 7; }), 7);
}

TEST_F(HeadlessRun, NoGraphicsAdapterLetsTheProgramSeeTheFailure) {
  Write("keys", "");
  int seen = 1;
  EXPECT_EQ(Run({"--keys", File("keys"), "--no-graphics"},
                [&](pc::Machine& m) {
                  int driver = pc::kDetect, mode = 0;
                  m.InitGraph(driver, mode, "");
                  seen = m.GraphResult();
                  return 0;
                }),
            0);
  EXPECT_EQ(seen, pc::grNotDetected);
}

TEST_F(HeadlessRun, TextScreenshotIsTheTextScreenInTheConsoleFont) {
  Write("keys", "");
  EXPECT_EQ(Run({"--keys", File("keys"), "--screenshot", File("t.png")},
                [](pc::Machine& m) {
                  m.TextMode(pc::kTextModeC80);
                  m.TextBackground(4);
                  m.ClrScr();
                  return 0;
                }),
            0);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, File("t.png").c_str()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 400u);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ((pc::Rgb{rgb[0], rgb[1], rgb[2]}), pc::VgaPalette()[4]);
}

TEST_F(HeadlessRun, MalformedKeyFileStopsBeforeTheRun) {
  Write("keys", "1\n2<Entr>");
  bool ran = false;
  testing::internal::CaptureStderr();
  int status = Run({"--keys", File("keys")}, [&](pc::Machine&) {
    ran = true;
    return 0;
  });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  EXPECT_FALSE(ran);
  EXPECT_NE(err.find("line 2, column 2: unknown key name <Entr>"), std::string::npos) << err;
}

TEST_F(HeadlessRun, UnwritableDumpIsAFailure) {
  Write("keys", "");
  testing::internal::CaptureStderr();
  int status = Run({"--keys", File("keys"), "--screen-text", File("no/such/dir/t.txt")}, [](pc::Machine&) { return 0; });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("cannot write"), std::string::npos);
}

TEST_F(HeadlessRun, BadOptionsAreUsageErrors) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"--bogus"}, [](pc::Machine&) { return 0; }), 2);
  EXPECT_EQ(Run({"--terminal", "--window"}, [](pc::Machine&) { return 0; }), 2);
  EXPECT_EQ(Run({"--keys", "x", "--terminal"}, [](pc::Machine&) { return 0; }), 2);
  EXPECT_EQ(Run({"--keys", File("missing")}, [](pc::Machine&) { return 0; }), 2);
  testing::internal::GetCapturedStderr();
}

}  // namespace
