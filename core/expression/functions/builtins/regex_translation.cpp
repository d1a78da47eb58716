/*
 * Rewrites a pattern in a single pass from left to right, without building a syntax tree. The main
 * loop drops ignorable text and hands the next construct to a dispatcher, whose helpers move a
 * shared cursor and append RE2 text to a shared output. Each finished item records its nesting
 * depth in the innermost open group, which is also how a following quantifier knows that it has
 * something to repeat. Unicode sets are pasted in as explicit code ranges. A false from any helper
 * ends the translation, and the partial output is dropped.
 */
#include "core/expression/functions/builtins/regex_translation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "core/expression/functions/builtins/regex_sets.h"
#include "core/expression/functions/builtins/unicode_text.h"
#include "core/expression/vm/date/text_scan.h"
#include "core/types/limits.h"

namespace qel::expression {

namespace {

constexpr bool is_ascii_alnum(char c) noexcept { return is_ascii_digit(c) || is_ascii_letter(c); }
constexpr bool is_ascii_punctuation(char c) noexcept {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

// The -1 also covers the '\0' that peek() gives at the end of the pattern, so an unfinished hex
// escape fails.
int hex_value(char c) noexcept {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_code(std::string& out, char32_t code) {
  // Eight hex digits hold any 32-bit value, so to_chars cannot run out of room.
  char digits[8];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(code), 16);
  out += "\\x{";
  out.append(digits, written.ptr);
  out += '}';
}

// The flags of the dialect. i, m, s and U mean the same to RE2 and are passed on; x and R are
// carried out here.
enum Flag : std::size_t { CaseInsensitive, MultiLine, DotMatchesNewLine, SwapGreed, Verbose, Crlf };
// A letter's position is its Flag value. The letters up to SwapGreed are the ones written to the
// output, so a flag carried out here must come after them in both lists.
constexpr std::string_view flag_letters = "imsUxR";
constexpr std::size_t flag_count = 6;
using Flags = std::array<bool, flag_count>;

// An open group: the flags to restore when it closes and the deepest nesting of its items.
struct Frame {
  Flags saved{};
  std::uint32_t deepest = 0;
};

struct Escape {
  enum class Kind { Literal, Set, Assertion };
  Kind kind = Kind::Literal;
  char32_t code = 0;                     // Literal
  const RegexSetText* fixed = nullptr;   // Set: \d, \s, \w
  // Owned by the escape, unlike `fixed`, which points at a set that lives as long as the process.
  std::optional<RegexSetText> property;  // Set: \p{…}
  bool negated = false;                  // Set
  std::string_view assertion;            // Assertion, in RE2 syntax

  // Valid only for Kind::Set; for other kinds `fixed` is null.
  const RegexSetText& set() const { return property ? *property : *fixed; }
};

// Good for one run: run() moves the output away and does not rewind the cursor. The pattern is
// only viewed, so its text must outlive the translator.
class Translator {
 public:
  explicit Translator(std::string_view pattern) : pattern_(pattern) {
    out_.reserve(pattern.size() + 16);
    // The base frame stands for the pattern outside any group and is never popped, so
    // frames_.back() is valid throughout.
    frames_.emplace_back();
  }

  std::optional<std::string> run() {
    // Checked first because the later steps decode characters at the cursor without any error
    // path.
    if (!is_valid_utf8(pattern_)) {
      return std::nullopt;
    }
    for (;;) {
      // Must precede the end test: under x a trailing comment or space would otherwise reach
      // step() with nothing left to read.
      skip_ignored();
      if (at_end()) {
        break;
      }
      if (!step()) {
        return std::nullopt;
      }
    }
    if (frames_.size() != 1) {
      return std::nullopt;  // a group left open
    }
    return std::move(out_);
  }

 private:
  bool at_end() const noexcept { return at_ >= pattern_.size(); }
  char peek(std::size_t ahead = 0) const noexcept {
    // A NUL character in the pattern looks the same as the end, so code that must tell them apart
    // asks at_end().
    return at_ + ahead < pattern_.size() ? pattern_[at_ + ahead] : '\0';
  }

  // Under x, white space and comments from # to the end of the line are not part of the
  // pattern (an escaped space or # still is).
  void skip_ignored() {
    if (!flags_[Verbose]) {
      return;
    }
    while (!at_end()) {
      if (peek() == '#') {
        while (!at_end() && peek() != '\n') {
          ++at_;
        }
        // The newline itself is left for the white-space test below.
        continue;
      }
      const Utf8Char read = decode_utf8(pattern_, at_);
      if (!is_white_space(read.code)) {
        return;
      }
      at_ += read.size;
    }
  }

  bool step() {
    // Expects at least one character at the cursor. Consumes one construct, for example a whole
    // class or escape, but only the opening part of a group.
    const char c = peek();
    switch (c) {
      case '(': return open_group();
      case ')': return close_group();
      case '|':
        ++at_;
        out_ += '|';
        // Makes "a|*" an error, since the quantifier has no item in its own branch.
        last_item_.reset();
        return true;
      case '*':
      case '+':
      case '?': ++at_; return repetition(std::string_view(&c, 1));
      case '{': return counted_repetition();
      case '[': return bracket_class();
      case '.':
        ++at_;
        // In CRLF mode a carriage return ends a line too, so the dot leaves it out.
        out_ += flags_[Crlf] && !flags_[DotMatchesNewLine] ? "[^\\x{a}\\x{d}]" : ".";
        return add_item(0);
      case '^':
      case '$':
        if (flags_[MultiLine] && flags_[Crlf]) {
          return false;  // line ends at "\r\n" need look-around
        }
        ++at_;
        out_ += c;
        return add_item(0);
      case '\\': {
        Escape escape;
        if (!read_escape(false, escape)) {
          return false;
        }
        switch (escape.kind) {
          case Escape::Kind::Literal: append_literal(escape.code); break;
          case Escape::Kind::Assertion: out_ += escape.assertion; break;
          case Escape::Kind::Set:
            // The complement is precomputed, so a negated set is also written as a positive class.
            append_set_class(escape.negated ? escape.set().complement_items : escape.set().items);
            break;
        }
        return add_item(0);
      }
      default: {
        const Utf8Char read = decode_utf8(pattern_, at_);
        at_ += read.size;
        append_literal(read.code);
        return add_item(0);
      }
    }
  }

  bool add_item(std::uint32_t depth) {
    // Plain items have depth 0; a group or a repetition is one deeper than its content. In
    // "((a)*)" the a is 0, the inner group 1, the star 2 and the outer group 3.
    if (depth > types::limits::regex_nesting_limit) {
      return false;
    }
    Frame& frame = frames_.back();
    frame.deepest = std::max(frame.deepest, depth);
    last_item_ = depth;
    return true;
  }

  void append_literal(char32_t code) {
    // Only letters and digits are copied bare. Other ASCII becomes a hex escape, so that "\*"
    // turns into "\x{2a}" and cannot act as an operator in RE2.
    if (code < 0x80 && is_ascii_alnum(static_cast<char>(code))) {
      out_ += static_cast<char>(code);
    } else if (code >= 0x80) {
      append_utf8(out_, code);
    } else {
      append_code(out_, code);
    }
  }

  // A set outside brackets; an empty one matches nothing.
  void append_set_class(const std::string& items) {
    if (items.empty()) {
      out_ += "[^\\x{0}-\\x{10ffff}]";
      return;
    }
    out_ += '[';
    out_ += items;
    out_ += ']';
  }

  // --- repetitions ---

  bool repetition(std::string_view operation) {
    if (!last_item_) {
      return false;  // nothing to repeat
    }
    out_ += operation;
    // Under x the lazy mark may stand apart from its quantifier: "a+ ?" becomes "a+?".
    skip_ignored();
    if (peek() == '?') {
      ++at_;
      out_ += '?';
    }
    // The repetition becomes the last item in turn, so a quantifier stacked on it adds one more
    // level.
    return add_item(*last_item_ + 1);
  }

  std::optional<std::uint32_t> read_count() {
    // Counts beyond RE2's limit of 1000 are refused by RE2; capping keeps the arithmetic small.
    constexpr std::uint32_t cap = 100'000;
    if (!is_ascii_digit(peek())) {
      return std::nullopt;
    }
    std::uint32_t value = 0;
    while (is_ascii_digit(peek())) {
      value = std::min(cap, value * 10 + static_cast<std::uint32_t>(peek() - '0'));
      ++at_;
    }
    return value;
  }

  // {n}, {n,} or {n,m}. Anything else after "{" is an error in the dialect, where RE2 would
  // read it as literal text.
  bool counted_repetition() {
    ++at_;
    skip_ignored();
    const std::optional<std::uint32_t> least = read_count();
    if (!least) {
      return false;
    }
    skip_ignored();
    // Rebuilt from the numbers instead of copied, which drops spaces allowed under x and leading
    // zeros: "{ 02 , 5 }" becomes "{2,5}".
    std::string operation = "{" + std::to_string(*least);
    if (peek() == ',') {
      ++at_;
      operation += ',';
      skip_ignored();
      if (is_ascii_digit(peek())) {
        const std::optional<std::uint32_t> most = read_count();
        // `most` has a value here, because a digit was just seen.
        if (*most < *least) {
          return false;
        }
        operation += std::to_string(*most);
        skip_ignored();
      }
    }
    if (peek() != '}') {
      return false;
    }
    ++at_;
    operation += '}';
    return repetition(operation);
  }

  // --- groups ---

  bool push_frame() {
    // The base frame is in the count, so at most regex_nesting_limit groups can be open at once.
    // Checking on the way in bounds the stack before any group closes.
    if (frames_.size() > types::limits::regex_nesting_limit) {
      return false;
    }
    // Saves the flags as they are now, so a caller that changes them for the group must push
    // first.
    frames_.push_back(Frame{flags_, 0});
    last_item_.reset();
    return true;
  }

  bool open_group() {
    ++at_;
    // The "?" must follow at once, even under x. In "( ?:a)" a plain group opens and the "?" then
    // fails with nothing to repeat.
    if (peek() != '?') {
      out_ += '(';
      return push_frame();
    }
    ++at_;
    switch (peek()) {
      case ':':
        ++at_;
        out_ += "(?:";
        return push_frame();
      case 'P':
        ++at_;
        if (peek() != '<') {
          return false;  // (?P=name) and (?P>name) refer back to a group
        }
        ++at_;
        return named_group();
      case '<':
        ++at_;
        if (peek() == '=' || peek() == '!') {
          return false;  // look-behind
        }
        return named_group();
      // Look-ahead ends up here as well and is refused, because "=" and "!" are not flag letters.
      default: return flag_group();
    }
  }

  bool named_group() {
    // Both spellings arrive here with the cursor just behind "<" and leave as "(?P<name>".
    const std::size_t start = at_;
    while (!at_end() && peek() != '>') {
      const char c = peek();
      const bool allowed = c == '_' || is_ascii_letter(c) || (at_ > start && is_ascii_digit(c));
      if (!allowed) {
        return false;
      }
      ++at_;
    }
    if (at_end() || at_ == start) {
      return false;
    }
    out_ += "(?P<";
    out_ += pattern_.substr(start, at_ - start);
    out_ += '>';
    ++at_;
    return push_frame();
  }

  // (?flags) for the rest of the enclosing group, or (?flags:…) for a group of its own.
  bool flag_group() {
    // With no flags set, "(?ix-s:" turns on i and x, clears s and writes "(?i-s:"; x stays in
    // flags_ only.
    Flags on{};
    Flags off{};
    Flags seen{};
    bool negating = false;
    bool negated_any = false;
    bool any = false;
    while (!at_end() && peek() != ':' && peek() != ')') {
      const char c = peek();
      ++at_;
      if (c == '-') {
        if (negating) {
          return false;
        }
        negating = true;
        continue;
      }
      const std::size_t flag = flag_letters.find(c);
      // A letter may appear once in total, so "(?i-i)" is refused like "(?ii)".
      if (flag == std::string_view::npos || seen[flag]) {
        return false;
      }
      seen[flag] = true;
      any = true;
      (negating ? off : on)[flag] = true;
      negated_any = negated_any || negating;
    }
    // Refuses "(?)" and a "-" with no letter after it, as in "(?i-)".
    if (at_end() || !any || (negating && !negated_any)) {
      return false;
    }
    const bool scoped = peek() == ':';
    ++at_;
    // The frame is pushed before flags_ changes, so closing the group brings the outer flags back.
    if (scoped && !push_frame()) {
      return false;
    }
    for (std::size_t flag = 0; flag < flag_count; ++flag) {
      // Without a colon the change applies in place and lasts until the enclosing group closes and
      // restores its saved flags, or to the end of the pattern at top level.
      flags_[flag] = (flags_[flag] || on[flag]) && !off[flag];
    }
    std::string passed;
    for (std::size_t flag = 0; flag <= SwapGreed; ++flag) {
      if (on[flag]) passed += flag_letters[flag];
    }
    std::string cleared;
    for (std::size_t flag = 0; flag <= SwapGreed; ++flag) {
      if (off[flag]) cleared += flag_letters[flag];
    }
    if (!cleared.empty()) {
      passed += '-';
      passed += cleared;
    }
    if (scoped) {
      out_ += "(?" + passed + ":";
    } else if (!passed.empty()) {
      // When only x or R changed there is nothing to tell RE2, so "(?x)" leaves no trace in the
      // output.
      out_ += "(?" + passed + ")";
    }
    // Without this, "a(?x)*" would repeat the a, since the flag group itself writes nothing.
    last_item_.reset();
    return true;
  }

  bool close_group() {
    ++at_;
    if (frames_.size() == 1) {
      return false;  // nothing to close
    }
    const Frame frame = frames_.back();
    frames_.pop_back();
    // Ends flags set inside the group: in "(a(?x) b) c" the first space is ignored and the second
    // is a literal.
    flags_ = frame.saved;
    out_ += ')';
    // Popping first makes the group an item of its parent. An empty group "()" has depth 1.
    return add_item(frame.deepest + 1);
  }

  // --- escapes ---

  // A code point of at most `digits` hex digits, or any number of them between braces; only
  // Unicode scalar values are characters.
  bool read_hex(std::size_t digits, char32_t& code) {
    const bool braced = peek() == '{';
    if (braced) {
      ++at_;
    }
    std::uint32_t value = 0;
    std::size_t count = 0;
    while (braced ? peek() != '}' : count < digits) {
      const int digit = hex_value(peek());
      if (digit < 0) {
        return false;
      }
      // Once past the last code point the value sticks at 0x110000, so a long run of digits can
      // neither overflow nor wrap back to a valid character.
      value = std::min<std::uint32_t>(value * 16 + static_cast<std::uint32_t>(digit), 0x110000);
      ++count;
      ++at_;
    }
    if (braced) {
      if (count == 0) {
        return false;
      }
      ++at_;
    }
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return false;
    }
    code = value;
    return true;
  }

  // \pL, \p{Greek}, \p{sc=Greek}, \p{sc:Greek}, \p{sc!=Greek} and the \P negations.
  bool read_property(bool negated, Escape& escape) {
    std::string name;
    if (peek() == '{') {
      ++at_;
      while (!at_end() && peek() != '}') {
        name += peek();
        ++at_;
      }
      if (at_end()) {
        return false;
      }
      ++at_;
    } else if (is_ascii_letter(peek())) {
      name = peek();
      ++at_;
    } else {
      return false;
    }
    if (const std::size_t unequal = name.find("!="); unequal != std::string::npos) {
      // Dropping the "!" leaves the name=value form, and the negation moves to the flag.
      // "\P{sc!=Greek}" is negated twice and so means Greek.
      name.erase(unequal, 1);
      negated = !negated;
    }
    std::replace(name.begin(), name.end(), ':', '=');
    // The name is pasted into an ICU set pattern, so characters with a meaning there, such as "}",
    // "]" or "^", must not get through.
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
      return is_ascii_alnum(c) || c == ' ' || c == '_' || c == '-' || c == '.' || c == '=';
    });
    if (name.empty() || !plain || std::count(name.begin(), name.end(), '=') > 1) {
      return false;
    }
    escape.property = regex_property_set(name);
    if (!escape.property) {
      return false;
    }
    escape.kind = Escape::Kind::Set;
    escape.negated = negated;
    return true;
  }

  bool read_escape(bool in_class, Escape& escape) {
    // The cursor is on the backslash at entry and past the whole escape on success. Nothing is
    // skipped in between, which is what keeps an escaped space a literal under x.
    ++at_;
    if (at_end()) {
      return false;
    }
    const char c = peek();
    if (!is_ascii_alnum(c)) {
      // Punctuation stands for itself; \< and \> are word-boundary escapes that are refused.
      if ((!is_ascii_punctuation(c) && c != ' ') || c == '<' || c == '>') {
        return false;
      }
      ++at_;
      // `kind` is not set on this path, so the caller must pass a fresh Escape, whose default is
      // Literal.
      escape.code = static_cast<unsigned char>(c);
      return true;
    }
    ++at_;
    escape.kind = Escape::Kind::Literal;
    switch (c) {
      case 'a': escape.code = 0x07; return true;
      case 'f': escape.code = 0x0C; return true;
      case 't': escape.code = 0x09; return true;
      case 'n': escape.code = 0x0A; return true;
      case 'r': escape.code = 0x0D; return true;
      case 'v': escape.code = 0x0B; return true;
      case 'x': return read_hex(2, escape.code);
      case 'u': return read_hex(4, escape.code);
      case 'U': return read_hex(8, escape.code);
      case 'd':
      case 'D':
        escape.kind = Escape::Kind::Set;
        escape.fixed = &regex_digit_set();
        escape.negated = c == 'D';
        return true;
      case 's':
      case 'S':
        escape.kind = Escape::Kind::Set;
        escape.fixed = &regex_space_set();
        escape.negated = c == 'S';
        return true;
      case 'w':
      case 'W':
        escape.kind = Escape::Kind::Set;
        escape.fixed = &regex_word_set();
        escape.negated = c == 'W';
        return true;
      case 'p':
      case 'P': return read_property(c == 'P', escape);
      case 'A':
      case 'z':
        // An assertion matches a position, not a character, so it cannot be a member of a class.
        if (in_class) {
          return false;
        }
        escape.kind = Escape::Kind::Assertion;
        escape.assertion = c == 'A' ? "\\A" : "\\z";
        return true;
      default: return false;  // back-references, \b, \B and escapes the dialect lacks
    }
  }

  // --- bracketed classes ---

  bool posix_class(std::string& items) {
    static constexpr std::array<std::string_view, 14> names{
        "alnum", "alpha", "ascii", "blank", "cntrl", "digit", "graph",
        "lower", "print", "punct", "space", "upper", "word",  "xdigit"};
    // The cursor is on "[:", so the name starts two bytes on. A ":]" found far away yields a name
    // that is not in the list and fails below.
    const std::size_t close = pattern_.find(":]", at_ + 2);
    if (close == std::string_view::npos) {
      return false;
    }
    std::string_view name = pattern_.substr(at_ + 2, close - at_ - 2);
    const bool negated = name.starts_with('^');
    if (negated) {
      name.remove_prefix(1);
    }
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      return false;  // the dialect reads this as a nested class
    }
    // Copied as written, "^" included, because RE2 knows these names and their negated form inside
    // a class. On failure neither `items` nor the cursor has changed.
    items += pattern_.substr(at_, close + 2 - at_);
    at_ = close + 2;
    return true;
  }

  // One literal or set of a class; the literal's code goes to `code`.
  bool class_item(Escape& item) {
    if (peek() == '\\') {
      return read_escape(true, item);
    }
    const Utf8Char read = decode_utf8(pattern_, at_);
    at_ += read.size;
    item.kind = Escape::Kind::Literal;
    item.code = read.code;
    return true;
  }

  // True when a "-" here would make the previous item a range's start.
  bool range_follows() const noexcept { return peek() == '-' && peek(1) != ']'; }

  bool bracket_class() {
    ++at_;
    skip_ignored();
    const bool negated = peek() == '^';
    if (negated) {
      ++at_;
    }
    // Members are collected as hex codes and ranges, so none can be read as syntax. "[^_a-f]"
    // becomes "[^\x{5f}\x{61}-\x{66}]".
    std::string items;
    bool first = true;
    for (;;) {
      skip_ignored();
      if (at_end()) {
        return false;
      }
      const char c = peek();
      // A "]" in first place, also after "^", is a literal: "[]a]" holds "]" and "a".
      if (c == ']' && !first) {
        ++at_;
        break;
      }
      first = false;
      if (c == '[') {
        if (peek(1) != ':' || !posix_class(items)) {
          return false;  // nested classes
        }
        skip_ignored();
        if (range_follows()) {
          return false;
        }
        continue;
      }
      if ((c == '&' || c == '-' || c == '~') && peek(1) == c) {
        return false;  // class operators
      }
      Escape low;
      if (!class_item(low)) {
        return false;
      }
      if (low.kind == Escape::Kind::Set) {
        // A negated set inside a class has to be added as its complement's ranges, since the class
        // can carry only one "^", for the whole of it.
        items += low.negated ? low.set().complement_items : low.set().items;
        skip_ignored();
        if (range_follows()) {
          return false;  // a class cannot bound a range
        }
        continue;
      }
      skip_ignored();
      // In "[a-]" the "-" stands before the closing bracket, so a is added alone and the "-"
      // becomes a literal on the next turn.
      if (!range_follows()) {
        append_code(items, low.code);
        continue;
      }
      ++at_;
      // Catches the "--" operator after a character, as in "[a--b]"; the check above sees it only
      // at the start of an item.
      if (peek() == '-') {
        return false;
      }
      skip_ignored();
      if (at_end() || peek() == '[') {
        return false;
      }
      Escape high;
      // Refuses a set as upper bound and a descending range such as "[z-a]"; equal ends are
      // accepted.
      if (!class_item(high) || high.kind != Escape::Kind::Literal || high.code < low.code) {
        return false;
      }
      append_code(items, low.code);
      items += '-';
      append_code(items, high.code);
    }
    if (items.empty()) {
      // Only sets that turned out empty: nothing matches, or with "^" everything does.
      out_ += negated ? "[\\x{0}-\\x{10ffff}]" : "[^\\x{0}-\\x{10ffff}]";
    } else {
      out_ += negated ? "[^" : "[";
      out_ += items;
      out_ += ']';
    }
    return add_item(0);
  }

  std::string_view pattern_;
  // Byte offset of the next unread character; it only moves forward.
  std::size_t at_ = 0;
  std::string out_;
  // The flags in force at the cursor, including x and R, which RE2 never sees.
  Flags flags_{};
  std::vector<Frame> frames_;
  // The nesting depth of the item a repetition would apply to; none right after "(", "|" or a
  // flag group.
  std::optional<std::uint32_t> last_item_;
};

}  // namespace

// A new Translator for each call, so no flags or open groups carry over between patterns.
std::optional<std::string> translate_regex(std::string_view pattern) {
  return Translator(pattern).run();
}

}  // namespace qel::expression
