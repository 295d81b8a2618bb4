#include "harness.h"

#include "ravost/shell.h"

#include <array>
#include <stdexcept>

namespace ravost::test {

Script& Script::Type(std::string_view text) {
  for (char c : text) keys.push_back(pc::Key::Char(c == '\n' ? 13 : static_cast<std::uint8_t>(c)));
  return *this;
}

Script& Script::Alt(char letter) {
  auto scan = pc::AltScanCode(letter);
  if (!scan) throw std::invalid_argument("not a letter");
  return Ext(*scan);
}

Script& Script::Right(int n) {
  for (int i = 0; i < n; ++i) Ext(pc::scan::kRight);
  return *this;
}

Script& Script::Left(int n) {
  for (int i = 0; i < n; ++i) Ext(pc::scan::kLeft);
  return *this;
}

Script& Script::Then(const Script& more) {
  keys.insert(keys.end(), more.keys.begin(), more.keys.end());
  return *this;
}

Script MenuFrom0(int index) {
  Script s;
  s.Right(index).Enter();
  return s;
}

namespace {

class MemoryFile final : public TableFile {
 public:
  MemoryFile(MemoryFiles& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
  void WriteLine(std::string_view line) override { WriteText(std::string(line) + "\r\n"); }
  void WriteText(std::string_view bytes) override {
    if (owner_.diskFull) {
      failed_ = true;
      return;
    }
    owner_.files[name_] += bytes;
  }
  bool CheckError() override {
    const bool f = failed_;
    failed_ = false;
    owner_.errorsReported += f;
    return f;
  }
  void Close() override {
    ++owner_.closed;
    if (owner_.onClose) owner_.onClose();
  }

 private:
  MemoryFiles& owner_;
  std::string name_;
  bool failed_ = false;
};

// The 8 x 8 glyph of every printable character, as drawn by OutTextXY.
using Glyph = std::array<std::uint8_t, 8>;

const std::map<Glyph, char>& GlyphTable() {
  static const std::map<Glyph, char> table = [] {
    ScriptHost host;
    pc::Machine m(host);
    int driver = pc::kDetect, mode = 0;
    m.InitGraph(driver, mode, "");
    std::map<Glyph, char> t;
    for (int c = 33; c < 127; ++c) {
      m.SetViewPort(0, 0, m.GetMaxX(), m.GetMaxY(), true);
      m.ClearViewPort();
      m.SetColor(15);
      m.OutTextXY(0, 0, std::string(1, static_cast<char>(c)));
      Glyph g{};
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          if (m.Pixels()[y * m.PixelWidth() + x] == 15) g[y] |= static_cast<std::uint8_t>(0x80 >> x);
        }
      }
      t.emplace(g, static_cast<char>(c));
    }
    t[Glyph{}] = ' ';
    return t;
  }();
  return table;
}

}  // namespace

std::unique_ptr<TableFile> MemoryFiles::Create(const std::string& name) {
  if (refuse.count(name)) return nullptr;
  files[name].clear();
  return std::make_unique<MemoryFile>(*this, name);
}

Session::Session(pc::MachineOptions options)
    : machine_(std::make_unique<pc::Machine>(host_, options)) {}

Outcome Session::Start(const Script& script) {
  for (const pc::Key& k : script.keys) machine_->PushKey(k);
  Outcome run;
  try {
    ravost::Session session(*machine_, state, files);
    session.startSetup = setup ? &*setup : nullptr;
    session.setupInForce = &inForce;
    run.status = StartUp(session);
    run.endedByEsc = true;
  } catch (const pc::RunStopped& stop) {
    run.inputRanOut = true;
    run.status = stop.status;
  }
  return run;
}

std::string Session::Console(int col, int row, int n) const {
  const pc::CellGrid g = machine_->Cells();
  std::string out;
  for (int c = col - 1; c < col - 1 + n && c < g.cols; ++c) {
    const char32_t ch = g.at(c, row - 1).ch;
    out += ch < 128 ? static_cast<char>(ch) : '#';
  }
  return out;
}

int Session::ConsoleColor(int col, int row) const {
  return machine_->Cells().at(col - 1, row - 1).fg;
}

std::string Session::Graph(int x, int y, std::size_t n, int color) const {
  const auto& table = GlyphTable();
  const std::uint8_t* px = machine_->Pixels();
  const int w = machine_->PixelWidth(), h = machine_->PixelHeight();
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    Glyph g{};
    for (int dy = 0; dy < 8; ++dy) {
      for (int dx = 0; dx < 8; ++dx) {
        const int xx = x + static_cast<int>(i) * 8 + dx, yy = y + dy;
        if (xx >= 0 && xx < w && yy >= 0 && yy < h && px[yy * w + xx] == color) {
          g[dy] |= static_cast<std::uint8_t>(0x80 >> dx);
        }
      }
    }
    auto it = table.find(g);
    out += it == table.end() ? '?' : it->second;
  }
  return out;
}

std::vector<std::pair<int, int>> Session::Find(std::string_view text, int color) const {
  std::vector<std::pair<int, int>> hits;
  const int w = machine_->PixelWidth(), h = machine_->PixelHeight();
  const std::uint8_t* px = machine_->Pixels();
  for (int y = 0; y + 8 <= h; ++y) {
    for (int x = 0; x + 8 * static_cast<int>(text.size()) <= w; ++x) {
      if (text[0] != ' ') {
        bool any = false;  // quick test: some pixel of the colour in the first cell
        for (int dy = 0; dy < 8 && !any; ++dy)
          for (int dx = 0; dx < 8 && !any; ++dx) any = px[(y + dy) * w + x + dx] == color;
        if (!any) continue;
      }
      if (Graph(x, y, text.size(), color) == text) hits.emplace_back(x, y);
    }
  }
  return hits;
}

std::vector<std::uint8_t> Session::Picture() const {
  const std::uint8_t* px = machine_->Pixels();
  return {px, px + machine_->PixelWidth() * machine_->PixelHeight()};
}

int Session::Pixel(int x, int y) const { return machine_->Pixels()[y * machine_->PixelWidth() + x]; }

int Session::Count(int x1, int y1, int x2, int y2, int color) const {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += Pixel(x, y) == color;
  return n;
}

std::vector<std::pair<int, int>> Session::Tones() const {
  std::vector<std::pair<int, int>> out;
  for (const pc::Tone& t : machine_->SoundLog()) out.emplace_back(t.hz, static_cast<int>(t.ms));
  return out;
}

Script Define(const std::vector<std::string>& elements, std::string_view state) {
  Script s;
  s.Line(std::to_string(elements.size())).Line(state);
  for (const std::string& e : elements) s.Line(e);
  return s;
}

Script Water() { return Define({"2 1 1.008", "1 8 16"}); }

}  // namespace ravost::test
