// The machine our programs run on: a text console, a 640 x 480 16-colour graphics
// screen, a keyboard, a speaker and a clock. A host (headless, terminal or window)
// drives it: it hands in keys and time and shows the screen (ScreenView).
//
// The operations keep the names and the meaning the programs were written against:
// console operations take 1-based columns and rows, graphics operations pixel
// coordinates relative to the current viewport.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/numread.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace pc {

class Machine;

// Thrown by a host to end the run (input exhausted, window closed, signal); main
// catches it and exits with `status`.
struct RunStopped {
  int status;
};

// What the machine asks of whoever runs it. All calls happen on the program's thread.
class Host {
 public:
  virtual ~Host() = default;
  // The program needs a key and none is queued: block until input has been queued with
  // Machine::PushKey, showing the screen meanwhile. A host whose input has ended throws
  // RunStopped.
  virtual void WaitForKey(Machine& m) = 0;
  // KeyPressed found the queue empty: queue pending input without waiting. A headless
  // host with no keys left throws RunStopped here too.
  virtual void PollKeys(Machine& m) = 0;
  // Let `ms` milliseconds pass and advance the clock (Machine::AdvanceClock) by the time
  // that passed: at once in a headless run, in real time in interactive ones.
  virtual void Sleep(Machine& m, int ms) = 0;
  // The speaker now plays `hz` (0: silent).
  virtual void SpeakerChanged(Machine& /*m*/, int /*hz*/) {}
};

struct MachineOptions {
  bool noGraphicsAdapter = false;  // InitGraph then fails with grNotDetected
};

// Graphics constants.
constexpr int kDetect = 0;          // InitGraph driver: detect the adapter
constexpr int kVga = 9;             // the one adapter our machine has
constexpr int kVgaHi = 2;           // its 640 x 480 mode
constexpr int grOk = 0;
constexpr int grNotDetected = -2;
constexpr int grNoInitGraph = -1;
constexpr int grInvalidDriver = -4;
constexpr int grInvalidMode = -10;
constexpr int grError = -11;  // for example an invalid viewport

constexpr int kSolidLn = 0, kDottedLn = 1;
constexpr int kNormWidth = 1, kThickWidth = 3;
constexpr int kEmptyFill = 0, kSolidFill = 1, kCloseDotFill = 11;
constexpr int kCopyPut = 0, kXorPut = 1, kOrPut = 2, kAndPut = 3, kNotPut = 4;
constexpr int kUserBitLn = 4;  // SetLineStyle with the caller's 16-bit pattern
constexpr int kTextModeC80 = 3;

// A character drawn as text on the graphics screen (by the console or OutTextXY), kept
// so that the cell view can show it as a character. x, y: top left corner of its glyph.
struct ImageGlyph {
  int x = 0;
  int y = 0;
  std::uint8_t ch = ' ';     // code page 437
  std::uint8_t height = 8;   // 8: graphics font, 16: console font
  std::uint32_t text = 0;    // which OutTextXY drew it (0: the console)
  bool operator==(const ImageGlyph&) const = default;
};

// A thick vertical line remembered for the cell view (a mark such as a stop line),
// so that it shows even where its pixels vanish in what surrounds them.
struct ImageMark {
  int x = 0;   // the line's middle column
  int y1 = 0;  // its ends, included
  int y2 = 0;
  std::uint8_t color = 15;
  bool operator==(const ImageMark&) const = default;
};

// A saved rectangle of the graphics screen (GetImage / PutImage).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // palette numbers, row-major
  std::vector<ImageGlyph> glyphs;    // texts inside the rectangle, relative to its corner
  std::vector<ImageMark> marks;      // thick vertical lines, relative to its corner
};

// One tone of the speaker: frequency and how long it sounded.
struct Tone {
  int hz;
  std::uint64_t ms;
};

class Machine : public ScreenView {
 public:
  explicit Machine(Host& host, MachineOptions options = {});
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // ---- host side ----------------------------------------------------------------
  void PushKey(Key key);
  std::size_t QueuedKeys() const;
  std::uint64_t NowMs() const;
  void AdvanceClock(std::uint64_t ms);
  const std::vector<Tone>& SoundLog() const;  // tones that have ended, in order
  int SpeakerHz() const;                      // 0 when silent
  std::uint64_t SpeakerMs() const;            // how long the current tone has sounded

  // ---- keyboard -------------------------------------------------------------------
  bool KeyPressed();     // does not consume
  std::uint8_t ReadKey();  // one byte, no echo; extended keys give 0, then the scan code

  // ---- sound and time -------------------------------------------------------------
  void Sound(int hz);
  void NoSound();
  void Delay(int ms);

  // ---- text console ---------------------------------------------------------------
  void TextMode(int mode);
  void Window(int x1, int y1, int x2, int y2);  // 1-based screen cells, corners included
  void ClrScr();
  void ClrEol();
  void GotoXY(int x, int y);  // relative to the window
  int WhereX() const;
  int WhereY() const;
  void TextColor(int color);
  void TextBackground(int color);
  void Write(std::string_view text);  // code page 437 bytes
  void Write(char c);
  void WriteInt(long long value, int width = 0);
  void WriteReal(long double value, int width, int decimals);  // fixed form
  void WriteSci(long double value, int width);                 // scientific form
  void WriteLn();

  // Line input: the console's line stream (echo in the text colour, Backspace, Esc,
  // Enter), numbers read with common's rules.
  num::ReadStatus ReadInt(std::int16_t& value);
  num::ReadStatus ReadReal(double& value);
  num::ReadStatus ReadText(std::string& text, std::size_t maxLength);  // rest of a line
  num::ReadStatus ReadLn();                                            // discard the rest
  // One line typed with the console's line editing, without its line end (the Enter
  // moves the cursor to the next line). Always true: a host whose input has ended
  // throws RunStopped instead.
  bool EditLine(std::string& line);

  // ---- graphics -------------------------------------------------------------------
  void InitGraph(int& driver, int& mode, std::string_view driverPath);
  int GraphResult();  // last result, then reset to grOk
  void CloseGraph();
  void RestoreCrtMode();
  int GetMaxX() const;
  int GetMaxY() const;
  int GetMaxColor() const;
  void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
  void ClearViewPort();
  void SetColor(int color);
  int GetColor() const;
  void SetBkColor(int color);
  void SetFillStyle(int pattern, int color);
  void SetLineStyle(int style, unsigned pattern, int thickness);
  void Bar(int x1, int y1, int x2, int y2);
  void Line(int x1, int y1, int x2, int y2);
  void OutTextXY(int x, int y, std::string_view text);
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;
  std::size_t ImageSize(int x1, int y1, int x2, int y2) const;
  void GetImage(int x1, int y1, int x2, int y2, Image& image) const;
  void PutImage(int x, int y, const Image& image, int mode);

  // ---- the whole display at once ----------------------------------------------------
  // Everything that is shown or that decides how the next output is drawn: the text
  // screen, the console's window, cursor and colours, the graphics picture with its
  // texts and marks, the viewport and the drawing styles. Restoring gives back exactly
  // that display (the same pixels, the same cell view) for an overlay drawn meanwhile.
  // Keys, time and the speaker are not part of it.
  class DisplaySnapshot;
  std::shared_ptr<const DisplaySnapshot> SaveDisplay() const;
  void RestoreDisplay(const DisplaySnapshot& snapshot);

  // ---- ScreenView ------------------------------------------------------------------
  VideoMode Mode() const override;
  int PixelWidth() const override;
  int PixelHeight() const override;
  const std::uint8_t* Pixels() const override;
  const std::array<Rgb, 16>& Palette() const override;
  const TextCell& TextAt(int col, int row) const override;
  int CursorCol() const override;
  int CursorRow() const override;
  CellGrid Cells() const override;
  std::uint64_t Version() const override;

  struct Impl;  // the machine's state, known only to the platform's own sources

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc
