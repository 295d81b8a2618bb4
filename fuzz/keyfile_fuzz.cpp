// The key-file parser on any text: cut into pieces anywhere it gives the keys and the
// error of the whole text, and the keys written back as a key file parse to the same
// keys.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "platform/cp437.h"
#include "platform/headless.h"

namespace {

// A key as a key file spells it.
std::string Spell(const pc::Key& k) {
  if (k.ascii == 0) {
    struct Named {
      std::uint8_t scan;
      const char* name;
    };
    static const Named kNames[] = {{pc::scan::kLeft, "<Left>"}, {pc::scan::kRight, "<Right>"},
                                   {pc::scan::kUp, "<Up>"},     {pc::scan::kDown, "<Down>"},
                                   {pc::scan::kHome, "<Home>"}, {pc::scan::kEnd, "<End>"},
                                   {pc::scan::kDel, "<Del>"},   {pc::scan::kIns, "<Ins>"},
                                   {pc::scan::kPgUp, "<PgUp>"}, {pc::scan::kPgDn, "<PgDn>"}};
    for (const Named& n : kNames) {
      if (n.scan == k.scan) return n.name;
    }
    for (int f = 1; f <= 10; ++f) {
      if (pc::FunctionScanCode(f) == k.scan) return "<F" + std::to_string(f) + ">";
    }
    for (char c = 'a'; c <= 'z'; ++c) {
      if (*pc::AltScanCode(c) == k.scan) return std::string("<Alt-") + c + ">";
    }
    FUZZ_CHECK(false && "an extended key that no name gives");
  }
  if (k.ascii == 13) return "\n";
  if (k.ascii >= 1 && k.ascii <= 26) return std::string("<Ctrl-") + static_cast<char>('a' + k.ascii - 1) + ">";
  if (k.ascii == '<') return "<<";
  if (k.ascii < 0x80) return std::string(1, static_cast<char>(k.ascii));
  std::string out;
  pc::AppendUtf8(out, pc::kCp437ToUnicode[k.ascii]);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::vector<pc::Key> whole;
  std::string error;
  const bool ok = pc::ParseKeyFile(text, whole, error);

  // The same text in three pieces, cut where the first two bytes say.
  const std::size_t cut1 = data[0] % (text.size() + 1);
  const std::size_t cut2 = cut1 + data[1] % (text.size() - cut1 + 1);
  pc::KeyFileParser parser;
  std::vector<pc::Key> pieces;
  bool fine = parser.Feed(text.substr(0, cut1), pieces);
  fine = fine && parser.Feed(text.substr(cut1, cut2 - cut1), pieces);
  fine = fine && parser.Feed(text.substr(cut2), pieces);
  fine = fine && parser.Finish(pieces);
  FUZZ_CHECK(fine == ok);
  if (!ok) {
    FUZZ_CHECK(parser.Error() == error);
    return 0;
  }
  FUZZ_CHECK(pieces == whole);

  std::string spelt;
  for (const pc::Key& k : whole) spelt += Spell(k);
  std::vector<pc::Key> again;
  FUZZ_CHECK(pc::ParseKeyFile(spelt, again, error));
  if (again != whole) {
    for (std::size_t i = 0; i < std::min(again.size(), whole.size()); ++i) {
      if (!(again[i] == whole[i])) {
        std::fprintf(stderr, "key %zu: %d/%d written back as %d/%d\n", i, whole[i].ascii, whole[i].scan,
                     again[i].ascii, again[i].scan);
        break;
      }
    }
  }
  FUZZ_CHECK(again == whole);
  return 0;
}
