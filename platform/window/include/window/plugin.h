/* The window presenter as a plugin: SDL2 and the libraries it pulls in are loaded only
 * when a window is opened, so that a headless or terminal run starts without them.
 *
 * The plugin (nt-window.so) is SDL2 and nothing of the program: the window, its
 * events turned into the machine's keys, the picture drawn into it, the speaker. The
 * host that drives the machine (platform/window/host.cpp) is in the program. Between
 * the two there is only plain C data: a table of functions taking numbers, texts and
 * pixel arrays. The program carries its own C++ runtime (linked statically) and the
 * plugin uses the shared one that SDL2's libraries may load anyway; with this
 * interface no C++ object, allocation or exception ever goes from one runtime to the
 * other. No function of the table throws.
 *
 * The plugin exports two C functions: NT_WINDOW_ENTRY, returning the table, and
 * NT_WINDOW_VERSION_ENTRY, the version it was built as. The program finds the plugin
 * beside its executable, in ../lib/nuclear-tools/ from there (../../lib/nuclear-tools/
 * from a helper program in libexec/nuclear-tools/), or in the build tree it was built
 * in, and refuses one of another version or another table.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NT_WINDOW_FILE "nt-window.so"
#define NT_WINDOW_ENTRY "nt_window_api"
#define NT_WINDOW_VERSION_ENTRY "nt_window_version"
#define NT_WINDOW_API_VERSION 1u
#define NT_WINDOW_MAX_KEYS 64

typedef struct nt_window nt_window; /* an open window, the plugin's own */

typedef struct nt_window_key {
  uint8_t ascii; /* character code, 0 for an extended key */
  uint8_t scan;  /* scan code when ascii is 0 */
} nt_window_key;

/* What the window's events brought, in order up to a close. */
typedef struct nt_window_events {
  nt_window_key keys[NT_WINDOW_MAX_KEYS];
  int key_count;
  int closed; /* the window was closed: no events were taken after that one */
  int redraw; /* the picture must be drawn again (exposed, resized, render targets lost) */
  int more;   /* keys is full and events may be left: ask again without waiting */
} nt_window_events;

typedef struct nt_window_functions {
  uint32_t version; /* NT_WINDOW_API_VERSION */
  uint32_t size;    /* sizeof(nt_window_functions) */
  /* Opens a window titled `title`, with text input and the speaker; NULL when it cannot,
   * with the reason in `error` (a NUL-ended text, cut to error_size bytes). */
  nt_window* (*open)(const char* title, char* error, size_t error_size);
  void (*close)(nt_window* w);
  /* Milliseconds of SDL's clock. */
  uint64_t (*ticks)(void);
  /* Waits up to wait_ms for an event (0: takes only those pending), then takes the
   * pending ones, stopping at a close or when `keys` is full. */
  void (*events)(nt_window* w, uint32_t wait_ms, nt_window_events* out);
  /* The size of the window's drawing area in pixels. */
  void (*output_size)(nt_window* w, int* width, int* height);
  /* Clears the drawing area and draws a width x height picture of palette numbers
   * (argb: the 16 colours as 0xAARRGGBB) into it, scaled by a whole factor and centred;
   * not shown until `show`. */
  void (*draw)(nt_window* w, const uint8_t* pixels, int width, int height, const uint32_t* argb);
  /* What was drawn, as RGB bytes, width x height being output_size's; 0 when it
   * cannot be read. */
  int (*read_pixels)(nt_window* w, uint8_t* rgb, int width, int height);
  /* Shows what was drawn. */
  void (*show)(nt_window* w);
  /* The speaker now plays hz (0: silent). */
  void (*speaker)(nt_window* w, int hz);
  /* Stops the audio device while nothing sounds. */
  void (*speaker_idle)(nt_window* w);
} nt_window_functions;

typedef const nt_window_functions* (*nt_window_api_function)(void);
typedef const char* (*nt_window_version_function)(void);

#ifdef __cplusplus
}
#endif
