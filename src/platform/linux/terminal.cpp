// The ncursesw terminal backend: paints the 80 x 25 model at the top-left of the terminal and
// restores the terminal on every way out.
#include "platform/linux/terminal.hpp"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/cp437.hpp"
#include "platform/linux/signals.hpp"
#include "platform/linux/terminal_type.hpp"

// curses.h defines macros with common names (getch, clear, move...): it comes last.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

namespace vela::platform::linux_dev {

namespace {

// DOS colour numbers (blue 1, green 2, cyan 3, red 4...) to curses ones (red 1, green 2...).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr char kTooSmall[] = "Fenêtre trop petite : agrandir le terminal à 80 x 25 au moins.";

bool window_size(int fd, int& columns, int& rows) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return false;
  columns = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

struct Terminal::Curses {
  SCREEN* screen = nullptr;
  termios saved{};
};

std::string Terminal::check(int in_fd, int out_fd) {
  if (!::isatty(in_fd) || !::isatty(out_fd)) {
    return "l'entrée et la sortie standard doivent être un terminal : lancer vela dans un "
           "terminal, sans redirection.";
  }
  if (std::string problem = terminal_type_problem(out_fd); !problem.empty()) return problem;
  int columns = 0;
  int rows = 0;
  if (window_size(out_fd, columns, rows) && (columns < kScreenWidth || rows < kScreenHeight)) {
    return "le terminal fait " + std::to_string(columns) + " x " + std::to_string(rows) +
           " caractères : il en faut au moins 80 x 25, agrandir la fenêtre puis relancer.";
  }
  return {};
}

Terminal::Terminal(const Console& console, std::string_view title)
    : console_(console), curses_(std::make_unique<Curses>()) {
  ::tcgetattr(STDIN_FILENO, &curses_->saved);
  curses_->screen = ::newterm(nullptr, stdout, stdin);
  if (curses_->screen == nullptr) {
    const char* term = ::getenv("TERM");
    throw std::runtime_error(std::string("le type de terminal « ") + (term ? term : "") +
                             " » est inconnu : essayer TERM=xterm-256color.");
  }
  ::set_term(curses_->screen);
  install_fatal_restore(curses_->saved, STDOUT_FILENO);
  ::raw();  // Ctrl-C, Ctrl-Z... arrive as keys
  ::noecho();
  ::nonl();
  ::intrflush(stdscr, FALSE);
  ::keypad(stdscr, FALSE);  // keys are read and decoded by the keyboard, not by curses
  // Nor does curses look for typed keys to cut a refresh short: that check polls the input
  // twice at every refresh, a hundred times a second for the clock alone.
  ::typeahead(-1);
  ::leaveok(stdscr, FALSE);
  ::scrollok(stdscr, FALSE);
  if (::has_colors()) {
    ::start_color();
    colours_ = true;
    sixteen_colours_ = COLORS >= 16;
  }
  // Until the screen has once been left and taken back, ncurses sends its output after every
  // cursor move, which makes three or four write()s of each refresh of the clock, a hundred
  // times a second. Left and taken back here, before anything is drawn, a refresh goes out in
  // one write().
  ::endwin();
  ::refresh();
  // Title: save the terminal's own (xterm title stack), then set ours; pastes marked (bracketed
  // paste), so that pasted text is told from typed keys.
  std::string osc = "\x1b[?2004h\x1b[22;0t\x1b]0;";
  osc += title;
  osc += '\a';
  std::fflush(stdout);
  write_all(STDOUT_FILENO, osc);
  int columns = 0;
  int rows = 0;
  if (window_size(STDOUT_FILENO, columns, rows)) {
    too_small_ = columns < kScreenWidth || rows < kScreenHeight;
  }
}

Terminal::~Terminal() {
  if (!suspended_) ::endwin();
  std::fflush(stdout);
  // Back on the normal screen, the last station screen stays in view above the shell's prompt
  // and the exit sentences.
  if (painted_ && !too_small_) write_all(STDOUT_FILENO, screen_copy());
  write_all(STDOUT_FILENO, "\x1b[?2004l\x1b[23;0t");  // pastes unmarked, the title back
  ::delscreen(curses_->screen);
}

short Terminal::pair_for(uint8_t fg, uint8_t bg, bool& bold) {
  bold = false;
  if (!colours_) {
    bold = (fg & 8) != 0;
    return 0;
  }
  short fore = kCursesColour[fg & 7];
  if (sixteen_colours_) {
    if (fg & 8) fore = static_cast<short>(fore + 8);
  } else {
    bold = (fg & 8) != 0;
  }
  const short back = kCursesColour[bg & 7];
  short& pair = pairs_[static_cast<size_t>((fg & 15) | ((bg & 7) << 4))];
  if (pair == 0 && next_pair_ < COLOR_PAIRS) {
    ::init_pair(next_pair_, fore, back);
    pair = next_pair_++;
  }
  return pair;
}

void Terminal::handle_resize() {
  if (!take_resize()) return;
  int columns = 0;
  int rows = 0;
  if (!window_size(STDOUT_FILENO, columns, rows)) return;
  ::resizeterm(rows, columns);
  too_small_ = columns < kScreenWidth || rows < kScreenHeight;
  erase();
  if (too_small_) mvaddstr(0, 0, kTooSmall);
  ::clearok(curscr, TRUE);
  refresh();
  full_repaint_ = true;
}

std::string Terminal::screen_copy() const {
  std::string text;
  for (int row = 0; row < kScreenHeight; ++row) {
    int colours = -1;  // the colours set last on this row
    for (int column = 0; column < kScreenWidth; ++column) {
      const Cell& cell = shown_[static_cast<size_t>(row * kScreenWidth + column)];
      const int wanted = (cell.fg & 15) | ((cell.bg & 7) << 4);
      if (wanted != colours) {
        // ANSI colour numbers are the curses ones; the bright half of the foregrounds is 90-97.
        const int fore = kCursesColour[cell.fg & 7] + ((cell.fg & 8) ? 90 : 30);
        const int back = kCursesColour[cell.bg & 7] + 40;
        text += "\x1b[" + std::to_string(fore) + ";" + std::to_string(back) + "m";
        colours = wanted;
      }
      append_utf8(text, cp437_to_unicode(cell.ch));
    }
    // The colours end before the line does, so that the rows below take the terminal's own.
    text += "\x1b[0m\r\n";
  }
  return text;
}

void Terminal::paint() {
  const Console& console = console_;
  if (suspended_) return;
  handle_resize();
  if (too_small_) {
    if (full_repaint_) {
      erase();
      mvaddstr(0, 0, kTooSmall);
      refresh();
      full_repaint_ = false;
    }
    return;  // back at full size, handle_resize() asks for a full repaint
  }
  if (!full_repaint_ && console.generation() == painted_generation_) return;
  for (int row = 1; row <= kScreenHeight; ++row) {
    for (int column = 1; column <= kScreenWidth; ++column) {
      const Cell& cell = console.at(column, row);
      Cell& shown = shown_[static_cast<size_t>((row - 1) * kScreenWidth + column - 1)];
      if (!full_repaint_ && cell == shown) continue;
      shown = cell;
      bool bold = false;
      const short pair = pair_for(cell.fg, cell.bg, bold);
      wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
      cchar_t glyph{};
      ::setcchar(&glyph, text, bold ? A_BOLD : A_NORMAL, pair, nullptr);
      // The bottom-right cell reports an error (the cursor cannot move past it) but is drawn.
      mvwadd_wch(stdscr, row - 1, column - 1, &glyph);
    }
  }
  int cursor_column = console.cursor_column();
  int cursor_row = console.cursor_row();
  if (cursor_column < 1) cursor_column = 1;
  if (cursor_column > kScreenWidth) cursor_column = kScreenWidth;
  if (cursor_row < 1) cursor_row = 1;
  if (cursor_row > kScreenHeight) cursor_row = kScreenHeight;
  move(cursor_row - 1, cursor_column - 1);
  refresh();
  full_repaint_ = false;
  painted_ = true;
  painted_generation_ = console.generation();
}

void Terminal::suspend() {
  if (suspended_) return;
  // The screen stays (no switch to the normal screen, whose old contents would come back):
  // the station's screen as it stands is shown, cursor below the typed line, and only the
  // input modes are given back for the command.
  paint();
  ::def_prog_mode();
  ::reset_shell_mode();
  std::fflush(stdout);
  write_all(STDOUT_FILENO, "\x1b[?2004l");  // the command gets pastes as the terminal sends them
  suspended_ = true;
}

void Terminal::resume() {
  if (!suspended_) return;
  ::reset_prog_mode();
  write_all(STDOUT_FILENO, "\x1b[?2004h");
  // A command that used the alternate screen itself (a pager) may have left it on the way
  // out: the station's screen goes back there before it is repainted.
  if (const char* enter = ::tigetstr("smcup");
      enter != nullptr && enter != reinterpret_cast<char*>(static_cast<intptr_t>(-1))) {
    ::putp(enter);
  }
  suspended_ = false;
  ::clearok(curscr, TRUE);
  full_repaint_ = true;
  take_resize();  // the size is read afresh below: a change during the command counts
  int columns = 0;
  int rows = 0;
  if (window_size(STDOUT_FILENO, columns, rows)) {
    ::resizeterm(rows, columns);
    too_small_ = columns < kScreenWidth || rows < kScreenHeight;
  }
  refresh();
}

}  // namespace vela::platform::linux_dev
