// Rewrites the plain string literals of UTF-8 C++ sources so that their
// non-ASCII characters stand as CP932 byte escapes, for compilers that
// cannot be told to use CP932 as the execution character set.
//
//   cp932_literals --root DIR [--copy-to DIR] [--check FILE] FILE...
//
// Each FILE (relative to the root) is read; with --copy-to its rewritten
// text is written under that directory at the same relative path.  With
// --check a C++ file is written holding one static_assert per rewritten
// literal that compares the original literal with its rewritten form: a
// compiler that converts to CP932 itself proves there that the rewriting
// gives the same bytes.
//
// Prefixed literals (u8, u, U, L) keep their text; a non-ASCII plain raw
// string or character literal is refused.  Every converted byte becomes a
// three-digit octal escape, which cannot run into the text after it (a
// trail byte may be an ASCII code such as the backslash).
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Literal {
  std::string original;
  std::string rewritten;
  std::string where;
};

class Converter {
 public:
  Converter() : cd_(iconv_open("CP932", "UTF-8")) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The CP932 bytes of a UTF-8 text; false when a character has none.
  bool convert(const std::string& utf8, std::string* out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string in = utf8;
    char* from = in.data();
    size_t left = in.size();
    std::string buffer(in.size() * 2 + 8, '\0');
    char* to = buffer.data();
    size_t room = buffer.size();
    if (iconv(cd_, &from, &left, &to, &room) == static_cast<size_t>(-1)) return false;
    buffer.resize(buffer.size() - room);
    *out = buffer;
    return true;
  }

 private:
  iconv_t cd_;
};

bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsNonAscii(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }

std::string OctalEscape(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\%03o", byte);
  return text;
}

class Rewriter {
 public:
  Rewriter(Converter* converter, const std::string& name, std::vector<Literal>* literals)
      : converter_(converter), name_(name), literals_(literals) {}

  // The rewritten text, or false with a message on stderr.
  bool rewrite(const std::string& s, std::string* out) {
    s_ = &s;
    out->clear();
    size_t i = 0;
    line_ = 1;
    while (i < s.size()) {
      const char c = s[i];
      if (c == '\n') ++line_;
      if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
        const size_t end = s.find('\n', i);
        const size_t stop = end == std::string::npos ? s.size() : end;
        out->append(s, i, stop - i);
        i = stop;
      } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        const size_t end = s.find("*/", i + 2);
        const size_t stop = end == std::string::npos ? s.size() : end + 2;
        CountLines(i, stop);
        out->append(s, i, stop - i);
        i = stop;
      } else if (c >= '0' && c <= '9') {
        // A number may hold digit separators, which are not quotes.
        const size_t start = i;
        while (i < s.size() && (IsIdentifierChar(s[i]) || s[i] == '.' || s[i] == '\'' ||
                                ((s[i] == '+' || s[i] == '-') &&
                                 (s[i - 1] == 'e' || s[i - 1] == 'E' || s[i - 1] == 'p' || s[i - 1] == 'P')))) {
          ++i;
        }
        out->append(s, start, i - start);
      } else if (IsIdentifierChar(c)) {
        const size_t start = i;
        while (i < s.size() && IsIdentifierChar(s[i])) ++i;
        const std::string word = s.substr(start, i - start);
        out->append(word);
        if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
          if (!Quoted(word, &i, out)) return false;
        }
      } else if (c == '"' || c == '\'') {
        if (!Quoted("", &i, out)) return false;
      } else {
        out->push_back(c);
        ++i;
      }
    }
    return true;
  }

 private:
  void CountLines(size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      if ((*s_)[k] == '\n') ++line_;
    }
  }

  bool Fail(const char* what) {
    std::fprintf(stderr, "%s:%d: %s\n", name_.c_str(), line_, what);
    return false;
  }

  // A literal whose opening quote is at *i, after the identifier `prefix`
  // (which is already in `out`).
  bool Quoted(const std::string& prefix, size_t* i, std::string* out) {
    const std::string& s = *s_;
    const char quote = s[*i];
    const bool raw = quote == '"' && !prefix.empty() && prefix.back() == 'R' &&
                     (prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR");
    const std::string encoding = raw ? prefix.substr(0, prefix.size() - 1) : prefix;
    const bool plain = encoding.empty();
    if (!plain && encoding != "u8" && encoding != "u" && encoding != "U" && encoding != "L") {
      // A user-defined suffix or a macro name glued to a literal: the
      // literal itself starts here and has no prefix.
      return Quoted("", i, out);
    }
    const size_t start = *i;
    size_t end;
    if (raw) {
      const size_t open = s.find('(', start + 1);
      if (open == std::string::npos) return Fail("unterminated raw string");
      const std::string closing = ")" + s.substr(start + 1, open - start - 1) + "\"";
      const size_t close = s.find(closing, open + 1);
      if (close == std::string::npos) return Fail("unterminated raw string");
      end = close + closing.size();
    } else {
      end = start + 1;
      while (end < s.size() && s[end] != quote && s[end] != '\n') end += s[end] == '\\' ? 2 : 1;
      if (end >= s.size() || s[end] != quote) return Fail("unterminated literal");
      ++end;
    }
    const std::string text = s.substr(start, end - start);
    CountLines(start, end);
    bool nonAscii = false;
    for (char c : text) nonAscii = nonAscii || IsNonAscii(c);
    *i = end;
    if (!plain || !nonAscii) {
      out->append(text);
      return true;
    }
    if (raw) return Fail("a raw string with non-ASCII text cannot be rewritten");
    if (quote == '\'') return Fail("a character literal with non-ASCII text cannot be rewritten");

    std::string rewritten;
    for (size_t k = 0; k < text.size();) {
      if (text[k] == '\\') {
        rewritten.append(text, k, 2);
        k += 2;
        continue;
      }
      if (!IsNonAscii(text[k])) {
        rewritten.push_back(text[k++]);
        continue;
      }
      size_t run = k;
      while (run < text.size() && IsNonAscii(text[run])) ++run;
      std::string bytes;
      if (!converter_->convert(text.substr(k, run - k), &bytes)) {
        return Fail("text without a CP932 form");
      }
      for (char b : bytes) rewritten += OctalEscape(static_cast<unsigned char>(b));
      k = run;
    }
    out->append(rewritten);
    literals_->push_back(Literal{text, rewritten, name_ + ":" + std::to_string(line_)});
    return true;
  }

  Converter* converter_;
  std::string name_;
  std::vector<Literal>* literals_;
  const std::string* s_ = nullptr;
  int line_ = 1;
};

bool ReadFile(const std::filesystem::path& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  *out = ss.str();
  return true;
}

// Writes only when the text changed, so that what depends on the file is
// not rebuilt for nothing.
bool WriteFileIfChanged(const std::filesystem::path& path, const std::string& text) {
  std::string old;
  if (ReadFile(path, &old) && old == text) return true;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

std::string CheckSource(const std::vector<Literal>& literals) {
  std::string s =
      "// Generated by cp932_literals: each rewritten literal beside its original.\n"
      "#include <cstddef>\n\n"
      "namespace {\n"
      "template <std::size_t N, std::size_t M>\n"
      "constexpr bool SameBytes(const char (&a)[N], const char (&b)[M]) {\n"
      "  if (N != M) return false;\n"
      "  for (std::size_t i = 0; i < N; ++i) {\n"
      "    if (a[i] != b[i]) return false;\n"
      "  }\n"
      "  return true;\n"
      "}\n";
  for (const Literal& l : literals) {
    s += "static_assert(SameBytes(" + l.original + ", " + l.rewritten + "), \"" + l.where + "\");\n";
  }
  s += "}  // namespace\n";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path root;
  std::filesystem::path copyTo;
  std::filesystem::path check;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--root" || arg == "--copy-to" || arg == "--check") && i + 1 < argc) {
      (arg == "--root" ? root : arg == "--copy-to" ? copyTo : check) = argv[++i];
    } else {
      files.push_back(arg);
    }
  }
  if (root.empty()) {
    std::fprintf(stderr, "usage: cp932_literals --root DIR [--copy-to DIR] [--check FILE] FILE...\n");
    return 2;
  }
  Converter converter;
  if (!converter.ok()) {
    std::fprintf(stderr, "cp932_literals: no UTF-8 to CP932 conversion on this system\n");
    return 1;
  }
  std::vector<Literal> literals;
  bool ok = true;
  for (const std::string& name : files) {
    std::string text;
    if (!ReadFile(root / name, &text)) {
      std::fprintf(stderr, "cp932_literals: cannot read %s\n", name.c_str());
      ok = false;
      continue;
    }
    std::string rewritten;
    Rewriter rewriter(&converter, name, &literals);
    if (!rewriter.rewrite(text, &rewritten)) {
      ok = false;
      continue;
    }
    if (!copyTo.empty() && !WriteFileIfChanged(copyTo / name, rewritten)) {
      std::fprintf(stderr, "cp932_literals: cannot write %s\n", (copyTo / name).c_str());
      ok = false;
    }
  }
  if (ok && !check.empty() && !WriteFileIfChanged(check, CheckSource(literals))) {
    std::fprintf(stderr, "cp932_literals: cannot write %s\n", check.c_str());
    ok = false;
  }
  return ok ? 0 : 1;
}
