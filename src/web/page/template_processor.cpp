/*
 * Turns template HTML into a flat list of segments and caches the result per file. ParseTemplate
 * first rewrites "../files/" paths. It then places position marks for head injection, the title
 * and the submit form, sorts them, and fills the gaps between them with text and {%NAME%} tag
 * segments from AddLiteral. LoadTemplate stats the file and returns the cached parse when the
 * modification time and size both match; otherwise it reads and parses the whole file and stores
 * the result under its path.
 */
#include "web/page/template_processor.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "rtl/strings.h"
#include "web/page/html_util.h"

namespace web {

namespace {

// Position of the first "<name" start tag (followed by '>', '/' or a blank)
// at or after `from`, without case; npos if none.
std::size_t FindStartTag(const std::string& html, const char* name, std::size_t from = 0) {
  std::size_t n = std::strlen(name);
  // Each character is lowered before comparing, so `name` must be given in lower case; "<HEAD>"
  // and "<Head class=x>" both match "head".
  for (std::size_t i = html.find('<', from); i != std::string::npos; i = html.find('<', i + 1)) {
    // Every later '<' is even closer to the end, so none of them can hold the name either and the
    // search stops.
    if (i + 1 + n > html.size()) return std::string::npos;
    bool match = true;
    for (std::size_t k = 0; k < n && match; ++k)
      match = rtl::LowerAscii(html[i + 1 + k]) == name[k];
    if (!match) continue;
    // When the name runs to the end of the input, it counts as a complete tag.
    char after = i + 1 + n < html.size() ? html[i + 1 + n] : '>';
    if (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\n' ||
        after == '\r') {
      return i;
    }
  }
  return std::string::npos;
}

// Position of the last "</name" end tag; npos if none.
std::size_t FindLastEndTag(const std::string& html, const char* name) {
  std::size_t n = std::strlen(name);
  // Walks backwards over each "</"; testing i == 0 first keeps the unsigned index from wrapping
  // below zero.
  for (std::size_t i = html.rfind("</"); i != std::string::npos;
       i = i == 0 ? std::string::npos : html.rfind("</", i - 1)) {
    if (i + 2 + n > html.size()) continue;
    bool match = true;
    for (std::size_t k = 0; k < n && match; ++k)
      match = rtl::LowerAscii(html[i + 2 + k]) == name[k];
    if (match) return i;
  }
  return std::string::npos;
}

std::size_t TagEnd(const std::string& html, std::size_t start) {
  // With no '>', the tag is taken to run to the end, so html.size() is returned.
  std::size_t end = html.find('>', start);
  return end == std::string::npos ? html.size() : end + 1;
}

// "../files/" at the start of an attribute value (or of a url( inside one)
// becomes "/files/", so templates work both served and opened from disk.
std::string RewriteFilesPaths(const std::string& html) {
  static const std::string kFrom = "../files/";
  // Without any "../files/" the text is returned unchanged, and the scan is skipped.
  if (html.find(kFrom) == std::string::npos) return html;
  std::string out;
  out.reserve(html.size());
  // The scan is inside a tag when the latest '<' comes after the latest '>' (or no '>' has been
  // seen yet).
  std::size_t last_lt = std::string::npos, last_gt = std::string::npos;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < html.size(); ++i) {
    char c = html[i];
    if (c == '<')
      last_lt = i;
    else if (c == '>')
      last_gt = i;
    else if (c == '.' && html.compare(i, kFrom.size(), kFrom) == 0 && i > 0) {
      char before = html[i - 1];
      bool in_tag =
          last_lt != std::string::npos && (last_gt == std::string::npos || last_gt < last_lt);
      // `<img src="../files/a.png">` becomes `<img src="/files/a.png">`, while
      // `<p>"../files/x"</p>` stays as it is because the last '>' follows the last '<'.
      if (in_tag && (before == '"' || before == '\'' || before == '=' || before == '(')) {
        out.append(html, copied, i - copied);
        out += "/files/";
        // Together with the loop's ++i, this lands i on the first character after the prefix,
        // which is where copying resumes.
        i += kFrom.size() - 1;
        copied = i + 1;
      }
    }
  }
  out.append(html, copied, std::string::npos);
  return out;
}

bool IsTagNameChar(char c) {
  return rtl::IsAsciiAlnum(c) || c == '_' || c == '.' || c == '-';
}

// A position in the rewritten HTML where ParseTemplate emits a segment. At an equal position,
// marks sort by order: form close (-2), title end (-1), head inject (0), title (1), form open (2).
struct Mark {
  std::size_t pos;
  int order;  // among marks at the same position
  TemplateSegment::Kind kind;
  std::string text;
};

// Splits literal text into text and tag segments.
void AddLiteral(ParsedTemplate& t, const std::string& html, std::size_t from, std::size_t to) {
  std::size_t pos = from;
  while (pos < to) {
    std::size_t open = html.find("{%", pos);
    if (open == std::string::npos || open >= to) break;
    std::size_t close = html.find("%}", open + 2);
    // A "%}" that lies beyond `to` leaves the rest as text, so a tag is never split across a mark.
    if (close == std::string::npos || close + 2 > to) break;
    std::size_t a = open + 2, b = close;
    while (a < b && (html[a] == ' ' || html[a] == '\t')) ++a;
    while (b > a && (html[b - 1] == ' ' || html[b - 1] == '\t')) --b;
    // After trimming spaces and tabs, a name of 1 to 128 letters, digits, '_', '.' or '-' is a
    // tag. For example, "{% Edit1 %}" gives the tag "Edit1" with upper "EDIT1".
    bool valid = a < b && b - a <= 128;
    for (std::size_t k = a; k < b && valid; ++k) valid = IsTagNameChar(html[k]);
    if (!valid) {
      // Not a tag: keep "{%" as text and look further.
      t.segments.push_back({TemplateSegment::kText, html.substr(pos, open + 2 - pos), {}});
      // Resuming just after "{%" lets a later "{%" inside the same braces still start a valid tag.
      pos = open + 2;
      continue;
    }
    if (open > pos)
      t.segments.push_back({TemplateSegment::kText, html.substr(pos, open - pos), {}});
    std::string name = html.substr(a, b - a);
    t.segments.push_back({TemplateSegment::kTag, name, rtl::UpperAscii(name)});
    pos = close + 2;
  }
  if (pos < to) t.segments.push_back({TemplateSegment::kText, html.substr(pos, to - pos), {}});
}

}  // namespace

std::string TemplateFileNameFor(const std::string& class_name) {
  std::string name = class_name;
  // Only the first character is dropped, and only when it is T or t; "Main" gives "Main.html".
  if (!name.empty() && (name[0] == 'T' || name[0] == 't')) name.erase(0, 1);
  return name + ".html";
}

std::shared_ptr<const ParsedTemplate> ParseTemplate(const std::string& source) {
  const std::string html = RewriteFilesPaths(source);
  std::vector<Mark> marks;

  // Head injection: right after <head>, or a head of our own after <html>,
  // or at the very start.
  std::size_t head = FindStartTag(html, "head");
  std::size_t head_end_pos = std::string::npos;
  if (head != std::string::npos) {
    marks.push_back({TagEnd(html, head), 0, TemplateSegment::kHeadInject, ""});
  } else {
    std::size_t html_tag = FindStartTag(html, "html");
    std::size_t at = html_tag == std::string::npos ? 0 : TagEnd(html, html_tag);
    // The "wrap" text tells this case apart from a real <head>; head_end_pos keeps the spot for
    // placing the form below.
    marks.push_back({at, 0, TemplateSegment::kHeadInject, "wrap"});
    head_end_pos = at;
  }

  // The page's own <title>, which a page Title replaces.
  std::size_t title = FindStartTag(html, "title");
  if (title != std::string::npos) {
    std::size_t content = TagEnd(html, title);
    std::size_t title_end = FindLastEndTag(html, "title");
    // The title is marked only when the last </title> comes after the start tag's end. Its content
    // moves into the kTitle segment, and the loop below skips it as literal text.
    if (title_end != std::string::npos && title_end >= content) {
      marks.push_back(
          {content, 1, TemplateSegment::kTitle, html.substr(content, title_end - content)});
      marks.push_back({title_end, -1, TemplateSegment::kTitleEnd, ""});
    }
  }

  // The submit form around the body's content.
  std::size_t body = FindStartTag(html, "body");
  std::size_t body_end = FindLastEndTag(html, "body");
  std::size_t form_open, form_close;
  // With a body, the form runs from after <body ...> to the last </body>, or to the end when that
  // tag is missing or comes earlier.
  if (body != std::string::npos) {
    form_open = TagEnd(html, body);
    form_close = (body_end != std::string::npos && body_end >= form_open) ? body_end : html.size();
  } else {
    // Without a body, the form starts after the last </head>, else at the injected head, else at
    // 0, and it ends at the last </html> or at the end.
    std::size_t head_close = FindLastEndTag(html, "head");
    form_open = head_close != std::string::npos
                    ? TagEnd(html, head_close)
                    : (head_end_pos == std::string::npos ? 0 : head_end_pos);
    std::size_t html_close = FindLastEndTag(html, "html");
    form_close =
        (html_close != std::string::npos && html_close >= form_open) ? html_close : html.size();
  }
  marks.push_back({form_open, 2, TemplateSegment::kFormOpen, ""});
  marks.push_back({form_close, -2, TemplateSegment::kFormClose, ""});

  std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) {
    return a.pos != b.pos ? a.pos < b.pos : a.order < b.order;
  });

  auto t = std::make_shared<ParsedTemplate>();
  std::size_t pos = 0;
  bool in_title = false;
  for (const Mark& m : marks) {
    // Text between marks is added unless it lies inside the title. pos only moves forward, so
    // marks sharing a position add no text between them.
    if (m.pos > pos && !in_title) AddLiteral(*t, html, pos, m.pos);
    if (m.pos > pos) pos = m.pos;
    if (m.kind == TemplateSegment::kTitle) {
      t->segments.push_back({TemplateSegment::kTitle, m.text, {}});
      in_title = true;
    } else if (m.kind == TemplateSegment::kTitleEnd) {
      in_title = false;
    } else {
      t->segments.push_back({m.kind, m.text, {}});
    }
  }
  if (pos < html.size()) AddLiteral(*t, html, pos, html.size());
  // Only text and title bytes count; tag, injection and form segments add nothing to literal_size.
  for (const auto& s : t->segments) {
    if (s.kind == TemplateSegment::kText || s.kind == TemplateSegment::kTitle)
      t->literal_size += s.text.size();
  }
  return t;
}

namespace {

// The file's modification time in nanoseconds and its size when it was parsed; a change in either
// makes LoadTemplate parse again.
struct CacheEntry {
  long long mtime_ns = 0;
  long long size = 0;
  std::shared_ptr<const ParsedTemplate> parsed;
};

std::mutex g_cache_mutex;
std::map<std::string, CacheEntry> g_cache;  // guarded by g_cache_mutex

std::string FileNameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::shared_ptr<const ParsedTemplate> LoadTemplate(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A missing file, or a path through a non-directory, drops any cached entry, so a template
    // removed while running stops being served.
    if (errno == ENOENT || errno == ENOTDIR) {
      std::lock_guard<std::mutex> lock(g_cache_mutex);
      g_cache.erase(path);
      return nullptr;
    }
    // The message reaches the browser: it names the file, not the folders.
    throw std::runtime_error("Não foi possível ler o modelo de página " + FileNameOf(path) + ".");
  }
  // Directories and other non-regular files count as no template and leave the cache untouched.
  if (!S_ISREG(st.st_mode)) return nullptr;
  long long mtime_ns =
      static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  long long size = static_cast<long long>(st.st_size);
  {
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    auto it = g_cache.find(path);
    if (it != g_cache.end() && it->second.mtime_ns == mtime_ns && it->second.size == size) {
      // Callers share the cached parse; a later replacement of the entry does not affect pointers
      // already returned.
      return it->second.parsed;
    }
  }
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("Não foi possível abrir o modelo de página " + FileNameOf(path) + ".");
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = ParseTemplate(text.str());
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  g_cache[path] = CacheEntry{mtime_ns, size, parsed};
  return parsed;
}

}  // namespace web
