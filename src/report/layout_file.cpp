/*
 * Reads and writes the layout text format. Reader walks the text line by line, and the first
 * meaningful line must be 'report-layout version=1'. Report and page settings follow, and each
 * 'band' line opens a block of element lines closed by 'end'. An 'image' line is followed by
 * 'data' lines whose base64 is collected, then decoded when the next other line or the end of text
 * arrives. Attributes hands out each value of a line once and rejects leftovers. Faults become
 * LayoutFileError naming the line, the finished Layout must pass ValidateLayout, and WriteLayout
 * emits lines in an order Reader accepts.
 */
#include "report/layout_file.h"

#include <glib.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "report/atomic_file.h"
#include "report/base64.h"
#include "report/error.h"
#include "report/jpeg.h"
#include "report/layout_text.h"

namespace report {
namespace {

// Only files whose report-layout line carries this version are read, and WriteLayout writes it.
constexpr int kVersion = 1;
// Base64 characters per 'data' line that WriteElement writes.
constexpr size_t kBase64LineLength = 76;

// ---------------------------------------------------------------- reading

// A fault in the current line; the reader adds file and line.
struct LineFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The words of one line, consumed by name; leftovers are faults.
class Attributes {
 public:
  // Each word must be key=value and each key may appear once per line; a bare word or a repeated
  // key is a fault.
  explicit Attributes(const text::Line& line) : keyword_(line.keyword) {
    for (const auto& w : line.words) {
      if (w.key.empty())
        throw LineFault("valor solto \"" + w.value + "\" em '" + keyword_ + "' (use nome=valor)");
      if (!values_.emplace(w.key, w.value).second)
        throw LineFault("atributo " + w.key + " repetido");
    }
  }

  bool Has(const std::string& key) const { return values_.count(key) != 0; }

  // Str consumes the value, so a later Has or Str on the same key finds nothing; Done relies on
  // this to spot attributes no reader asked for. Values must also be valid UTF-8.
  std::string Str(const std::string& key) {
    auto it = values_.find(key);
    if (it == values_.end()) throw LineFault("falta o atributo " + key + " em '" + keyword_ + "'");
    std::string v = std::move(it->second);
    values_.erase(it);
    if (!g_utf8_validate(v.data(), static_cast<gssize>(v.size()), nullptr))
      throw LineFault("o atributo " + key + " não é texto UTF-8 válido");
    return v;
  }

  // Optional attribute: absent gives fallback, present is consumed and checked like Str.
  std::string StrOr(const std::string& key, std::string fallback) {
    return Has(key) ? Str(key) : fallback;
  }

  // from_chars must consume the whole value and does not depend on the locale; "12.5mm" or an
  // infinite value is a fault.
  double Num(const std::string& key) {
    const std::string v = Str(key);
    double out = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(out))
      throw LineFault("o atributo " + key + " deve ser um número (\"" + v + "\")");
    return out;
  }

  // Like Num but for int: "3.0" is refused, and values outside int's range fail through ec.
  int Int(const std::string& key) {
    const std::string v = Str(key);
    int out = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (ec != std::errc() || end != v.data() + v.size())
      throw LineFault("o atributo " + key + " deve ser um número inteiro (\"" + v + "\")");
    return out;
  }

  // Only the exact words yes and no are accepted; "true" or "1" are faults.
  bool Bool(const std::string& key) {
    const std::string v = Str(key);
    if (v == "yes") return true;
    if (v == "no") return false;
    throw LineFault("o atributo " + key + " deve ser yes ou no (\"" + v + "\")");
  }

  int Colour(const std::string& key) {
    const int c = Int(key);
    if (c < 0 || c > 0xFFFFFF)
      throw LineFault("o atributo " + key + " deve ser uma cor de 0 a 16777215");
    return c;
  }

  // The word none means no colour and is consumed here; any other value must be a colour, and a
  // missing key is a fault through Colour.
  std::optional<int> OptColour(const std::string& key) {
    if (Has(key) && values_.at(key) == "none") {
      values_.erase(key);
      return std::nullopt;
    }
    return Colour(key);
  }

  // Maps the value to one of the options; the fault lists every name, e.g. align=middle gives
  // "deve ser um destes: left, center, right".
  template <typename E>
  E Choice(const std::string& key, std::initializer_list<std::pair<const char*, E>> options) {
    const std::string v = Str(key);
    std::string names;
    for (const auto& [name, value] : options) {
      if (v == name) return value;
      names += names.empty() ? name : std::string(", ") + name;
    }
    throw LineFault("o atributo " + key + " deve ser um destes: " + names + " (\"" + v + "\")");
  }

  // Called after all of a line's values are read; the first key left over, in the map's
  // alphabetical order, is reported as unknown.
  void Done() const {
    if (!values_.empty())
      throw LineFault("atributo desconhecido " + values_.begin()->first + " em '" + keyword_ + "'");
  }

 private:
  std::string keyword_;
  std::map<std::string, std::string> values_;
};

// Reads the four box attributes; left and top may be negative, only the sizes must not be.
Box ReadBox(Attributes& a) {
  Box b;
  b.left = a.Num("left");
  b.top = a.Num("top");
  b.width = a.Num("width");
  b.height = a.Num("height");
  if (b.width < 0 || b.height < 0) throw LineFault("largura e altura não podem ser negativas");
  return b;
}

Font ReadFont(Attributes& a) {
  Font f;
  f.family = a.Str("font");
  f.size = a.Num("size");
  if (!(f.size > 0)) throw LineFault("o tamanho da fonte deve ser positivo");
  // One style word sets both flags: bold-italic sets bold and italic, regular sets neither.
  enum Style { Regular, Bold, Italic, BoldItalic };
  const Style s = a.Choice<Style>(
      "style",
      {{"regular", Regular}, {"bold", Bold}, {"italic", Italic}, {"bold-italic", BoldItalic}});
  f.bold = s == Bold || s == BoldItalic;
  f.italic = s == Italic || s == BoldItalic;
  f.colour = a.Colour("colour");
  return f;
}

Align ReadAlign(Attributes& a) {
  return a.Choice<Align>(
      "align", {{"left", Align::Left}, {"center", Align::Center}, {"right", Align::Right}});
}

class Reader {
 public:
  // text_ is a view, so the caller's text must outlive Read.
  Reader(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}

  Layout Read() {
    if (!g_utf8_validate(text_.data(), static_cast<gssize>(text_.size()), nullptr))
      throw LayoutFileError(file_, 0, "o arquivo não é texto UTF-8");
    size_t pos = 0;
    // pos <= size keeps a last line that has no newline; an empty text still yields one empty
    // line.
    while (pos <= text_.size()) {
      size_t end = text_.find('\n', pos);
      if (end == std::string_view::npos) end = text_.size();
      ++line_no_;
      // LineFault, std::invalid_argument and other report::Errors raised while handling the line
      // get the current line number. A LayoutFileError already names its place and passes on
      // unchanged.
      try {
        HandleLine(text_.substr(pos, end - pos));
      } catch (const LineFault& f) {
        throw LayoutFileError(file_, line_no_, f.what());
      } catch (const std::invalid_argument& f) {
        throw LayoutFileError(file_, line_no_, f.what());
      } catch (const LayoutFileError&) {
        throw;
      } catch (const Error& e) {
        throw LayoutFileError(file_, line_no_, e.what());
      }
      if (end == text_.size()) break;
      pos = end + 1;
    }
    // Data lines at the very end of the text complete the last image here, with faults reported at
    // the image's line.
    try {
      FinishImage();
    } catch (const LineFault& f) {
      throw LayoutFileError(file_, image_line_, f.what());
    }
    // A band still open at the end of the text is reported at the line that opened it.
    if (band_)
      throw LayoutFileError(file_, band_line_, "a banda " + band_->name + " não tem 'end'");
    if (!seen_version_)
      throw LayoutFileError(file_, 0,
                            "o arquivo não é um modelo de relatório (falta 'report-layout')");
    // report, paper and margins are required; the other single sections keep Layout's defaults
    // when absent.
    for (const char* required : {"report", "paper", "margins"})
      if (!sections_.count(required))
        throw LayoutFileError(file_, 0, std::string("falta a linha '") + required + "'");
    try {
      ValidateLayout(layout_);
    } catch (const Error& e) {
      throw LayoutFileError(file_, 0, e.what());
    }
    return std::move(layout_);
  }

 private:
  void HandleLine(std::string_view raw) {
    size_t first = raw.find_first_not_of(" \t\r");
    // Blank lines and # comments are skipped before FinishImage, so they do not end an open image
    // and may sit between its data lines.
    if (first == std::string_view::npos || raw[first] == '#') return;
    std::string_view rest = raw.substr(first);
    // Data lines are taken raw, without text::Split, and their chunk is appended to base64_.
    if (rest.substr(0, 5) == "data " || rest == "data") {
      // A piece of the open image in base64 ("=" padding included).
      if (!image_) throw LineFault("linha 'data' fora de uma imagem");
      rest.remove_prefix(4);
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
      while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.remove_suffix(1);
      // A chunk is one unbroken run: an empty data line or one with inner blanks is a fault.
      if (rest.empty() || rest.find_first_of(" \t") != std::string_view::npos)
        throw LineFault("a linha 'data' leva só um trecho em base64");
      base64_ += rest;
      return;
    }
    text::Line line = text::Split(raw);
    // Any other line ends the open image first. Its data is checked before the next element is
    // added, so image_ never points into an elements vector that is growing.
    FinishImage();
    // Until the version line is seen, no other keyword is accepted.
    if (!seen_version_) {
      if (line.keyword != "report-layout")
        throw LineFault(
            "o arquivo não é um modelo de relatório (a primeira linha deve ser 'report-layout')");
      Attributes a(line);
      const int v = a.Int("version");
      a.Done();
      if (v != kVersion)
        throw LineFault("versão " + std::to_string(v) + " do modelo não é suportada (esperada " +
                        std::to_string(kVersion) + ")");
      seen_version_ = true;
      return;
    }
    // Inside a band, every line is an element or 'end'.
    if (band_) {
      HandleElement(line);
      return;
    }
    HandleSetting(line);
  }

  // Records a single-occurrence section; a second line with the same keyword is a fault.
  void Once(const std::string& section) {
    if (!sections_.insert(section).second)
      throw LineFault("a linha '" + section + "' aparece duas vezes");
  }

  void HandleSetting(const text::Line& line) {
    const std::string& k = line.keyword;
    Attributes a(line);
    if (k == "report") {
      Once(k);
      layout_.name = a.Str("name");
      // pipeline may be absent and then stays empty; WriteLayout likewise leaves out an empty one.
      layout_.pipeline = a.StrOr("pipeline", "");
      // units must be present and must be millimetres; the value is not stored.
      if (a.Str("units") != "millimetres") throw LineFault("só a unidade millimetres é suportada");
      layout_.passes = a.Int("passes");
      layout_.auto_stop = a.Bool("auto-stop");
      layout_.columns = a.Int("columns");
      layout_.column_width = a.Num("column-width");
    } else if (k == "printer") {
      Once(k);
      layout_.printer.printer_name = a.Str("name");
      layout_.printer.bin_name = a.Str("bin");
      layout_.printer.document_name = a.Str("document");
      layout_.printer.save_with_device = a.Bool("save-with-device");
    } else if (k == "paper") {
      Once(k);
      Paper& p = layout_.printer.paper;
      p.name = a.Str("name");
      p.code = a.Int("code");
      p.width = a.Num("width");
      p.height = a.Num("height");
      p.landscape = a.Choice<bool>("orientation", {{"portrait", false}, {"landscape", true}});
      if (!(p.width > 0 && p.height > 0))
        throw LineFault("o papel deve ter largura e altura positivas");
    } else if (k == "margins") {
      Once(k);
      Margins& m = layout_.printer.margins;
      m.top = a.Num("top");
      m.bottom = a.Num("bottom");
      m.left = a.Num("left");
      m.right = a.Num("right");
      if (m.top < 0 || m.bottom < 0 || m.left < 0 || m.right < 0)
        throw LineFault("margens não podem ser negativas");
    } else if (k == "output") {
      Once(k);
      OutputSettings& o = layout_.output;
      o.device_type = a.Str("device");
      o.default_file_device = a.Str("file-device");
      o.text_file_name = a.StrOr("file", "");
      o.allow_print_to_file = a.Bool("print-to-file");
      o.show_print_dialog = a.Bool("print-dialog");
      o.show_cancel_dialog = a.Bool("cancel-dialog");
      o.modal_preview = a.Bool("modal-preview");
      o.open_file = a.Bool("open-file");
    } else if (k == "pdf") {
      Once(k);
      PdfSettings& p = layout_.pdf;
      p.embed_fonts = a.Str("fonts");
      p.font_encoding = a.Str("font-encoding");
      p.image_compression = a.Int("image-compression");
      p.encrypt = a.Bool("encrypt");
    } else if (k == "outline") {
      Once(k);
      OutlineSettings& o = layout_.outline;
      o.enabled = a.Bool("enabled");
      o.visible = a.Bool("visible");
      o.report_node = a.Bool("report-node");
      o.page_nodes = a.Bool("page-nodes");
    } else if (k == "thumbnails") {
      Once(k);
      layout_.thumbnails.enabled = a.Bool("enabled");
      layout_.thumbnails.visible = a.Bool("visible");
    } else if (k == "layer") {
      Once(k);
      layout_.layer_name = a.Str("name");
      layout_.layer_user_name = a.Str("user-name");
    } else if (k == "template") {
      Once(k);
      layout_.stored_template_file = a.Str("file");
    } else if (k == "parameter") {
      // parameter may repeat; each line adds one name, in file order.
      layout_.parameters.push_back(a.Str("name"));
    } else if (k == "band") {
      Band b;
      b.kind = a.Choice<BandKind>("kind", {{"header", BandKind::Header},
                                           {"detail", BandKind::Detail},
                                           {"footer", BandKind::Footer},
                                           {"group-header", BandKind::GroupHeader}});
      b.name = a.Str("name");
      b.height = a.Num("height");
      if (!(b.height > 0)) throw LineFault("a altura da banda deve ser positiva");
      b.background = a.OptColour("background");
      // group-field is read only for group headers; on another kind it stays in the map, and Done
      // reports it as unknown.
      if (b.kind == BandKind::GroupHeader) b.group_field = a.Str("group-field");
      layout_.bands.push_back(std::move(b));
      // band_ is taken after push_back. While it is set only element lines are handled, so
      // layout_.bands does not grow and the pointer stays valid.
      band_ = &layout_.bands.back();
      band_line_ = line_no_;
    } else if (k == "end") {
      throw LineFault("'end' sem banda aberta");
    } else {
      throw LineFault("palavra-chave desconhecida '" + k + "'");
    }
    // Every branch that does not throw ends here, so any attribute the branch did not read is a
    // fault.
    a.Done();
  }

  void HandleElement(const text::Line& line) {
    const std::string& k = line.keyword;
    Attributes a(line);
    // 'end' takes no attributes; Done refuses any that are given.
    if (k == "end") {
      a.Done();
      band_ = nullptr;
      return;
    }
    if (k == "label") {
      Label l;
      l.name = a.Str("name");
      l.box = ReadBox(a);
      l.caption = a.Str("caption");
      l.font = ReadFont(a);
      l.align = ReadAlign(a);
      l.auto_size = a.Bool("auto-size");
      band_->elements.emplace_back(std::move(l));
    } else if (k == "text") {
      DataText t;
      t.name = a.Str("name");
      t.box = ReadBox(a);
      t.pipeline = a.Str("pipeline");
      t.field = a.Str("field");
      t.font = ReadFont(a);
      t.align = ReadAlign(a);
      t.auto_size = a.Bool("auto-size");
      t.display_format = a.StrOr("format", "");
      band_->elements.emplace_back(std::move(t));
    } else if (k == "shape") {
      Shape s;
      s.name = a.Str("name");
      // type must be given and be rectangle; it is not stored.
      if (a.Str("type") != "rectangle")
        throw LineFault("só formas do tipo rectangle são suportadas");
      s.box = ReadBox(a);
      s.pen_colour = a.OptColour("pen");
      s.pen_width = a.Num("pen-width");
      s.brush_colour = a.OptColour("brush");
      band_->elements.emplace_back(std::move(s));
    } else if (k == "line") {
      Line l;
      l.name = a.Str("name");
      l.box = ReadBox(a);
      l.edge = a.Choice<LineEdge>("edge", {{"left", LineEdge::Left},
                                           {"top", LineEdge::Top},
                                           {"right", LineEdge::Right},
                                           {"bottom", LineEdge::Bottom}});
      l.weight = a.Num("weight");
      l.colour = a.Colour("colour");
      band_->elements.emplace_back(std::move(l));
    } else if (k == "image") {
      Image im;
      im.name = a.Str("name");
      im.box = ReadBox(a);
      if (a.Str("type") != "jpeg") throw LineFault("só imagens do tipo jpeg são suportadas");
      im.stretch = a.Bool("stretch");
      im.keep_aspect = a.Bool("keep-aspect");
      im.center = a.Bool("center");
      // The announced decoded size, checked against the joined data lines in FinishImage.
      const int bytes = a.Int("bytes");
      if (bytes <= 0) throw LineFault("o tamanho da imagem deve ser positivo");
      image_bytes_ = static_cast<size_t>(bytes);
      band_->elements.emplace_back(std::move(im));
      // image_ points at the element just added; FinishImage fills in its jpeg later.
      image_ = &std::get<Image>(band_->elements.back());
      image_line_ = line_no_;
      // This image's data starts empty.
      base64_.clear();
    } else if (k == "band") {
      throw LineFault("banda dentro da banda " + band_->name + " (falta 'end')");
    } else {
      throw LineFault("elemento desconhecido '" + k + "'");
    }
    a.Done();
  }

  // Completes the open image with the data lines that followed it.
  void FinishImage() {
    if (!image_) return;
    Image* im = image_;
    image_ = nullptr;
    // The current line number is put back once the checks pass.
    const int line = line_no_;
    line_no_ = image_line_;  // faults below belong to the image's line
    auto bytes = Base64Decode(base64_);
    if (!bytes) throw LineFault("os dados da imagem " + im->name + " não são base64 válido");
    // Example: bytes=100 needs exactly 100 decoded bytes, which is 136 base64 characters.
    if (bytes->size() != image_bytes_)
      throw LineFault("a imagem " + im->name + " tem " + std::to_string(bytes->size()) +
                      " bytes, mas a linha diz " + std::to_string(image_bytes_));
    try {
      // Only the header is parsed, proving the bytes are a JPEG with a size; the pixels are not
      // decoded here.
      ReadJpegSize(*bytes);
    } catch (const Error& e) {
      throw LineFault("imagem " + im->name + ": " + e.what());
    }
    im->jpeg = std::move(*bytes);
    base64_.clear();
    line_no_ = line;
  }

  std::string_view text_;
  std::string file_;
  int line_no_ = 0;
  bool seen_version_ = false;
  std::set<std::string> sections_;
  Layout layout_;
  Band* band_ = nullptr;  // the open band (points into layout_.bands)
  int band_line_ = 0;
  Image* image_ = nullptr;  // the image whose data lines are being read
  int image_line_ = 0;
  // The byte count the image line announced.
  size_t image_bytes_ = 0;
  // Base64 text of the open image's data lines, joined without separators.
  std::string base64_;
};

// ---------------------------------------------------------------- writing

const char* YesNo(bool b) {
  return b ? "yes" : "no";
}

// Optional colours are written as the word none, which OptColour reads back as no colour.
std::string Colour(std::optional<int> c) {
  return c ? std::to_string(*c) : "none";
}

std::string BoxText(const Box& b) {
  return " left=" + text::Number(b.left) + " top=" + text::Number(b.top) +
         " width=" + text::Number(b.width) + " height=" + text::Number(b.height);
}

std::string FontText(const Font& f) {
  // Inverse of ReadFont's style choice: both flags give bold-italic.
  const char* style =
      f.bold ? (f.italic ? "bold-italic" : "bold") : (f.italic ? "italic" : "regular");
  return " font=" + text::Quote(f.family) + " size=" + text::Number(f.size) + " style=" + style +
         " colour=" + std::to_string(f.colour);
}

// Writes the words ReadAlign maps back; the default branch covers Left.
const char* AlignText(Align a) {
  switch (a) {
    case Align::Center: return "center";
    case Align::Right: return "right";
    default: return "left";
  }
}

const char* EdgeText(LineEdge e) {
  switch (e) {
    case LineEdge::Top: return "top";
    case LineEdge::Right: return "right";
    case LineEdge::Bottom: return "bottom";
    default: return "left";
  }
}

const char* BandText(BandKind k) {
  switch (k) {
    case BandKind::Header: return "header";
    case BandKind::Footer: return "footer";
    case BandKind::GroupHeader: return "group-header";
    default: return "detail";
  }
}

// Each element writes every attribute its reader in HandleElement requires, with optional ones
// only when set.
void WriteElement(const Element& e, std::string& out) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Label>) {
          out += "  label name=" + text::Quote(x.name) + BoxText(x.box) +
                 " caption=" + text::Quote(x.caption) + FontText(x.font) +
                 " align=" + AlignText(x.align) + " auto-size=" + YesNo(x.auto_size) + "\n";
        } else if constexpr (std::is_same_v<T, DataText>) {
          out += "  text name=" + text::Quote(x.name) + BoxText(x.box) +
                 " pipeline=" + text::Quote(x.pipeline) + " field=" + text::Quote(x.field) +
                 FontText(x.font) + " align=" + AlignText(x.align) +
                 " auto-size=" + YesNo(x.auto_size);
          // format is written only when set, matching StrOr on reading.
          if (!x.display_format.empty()) out += " format=" + text::Quote(x.display_format);
          out += "\n";
        } else if constexpr (std::is_same_v<T, Shape>) {
          out += "  shape name=" + text::Quote(x.name) + " type=rectangle" + BoxText(x.box) +
                 " pen=" + Colour(x.pen_colour) + " pen-width=" + text::Number(x.pen_width) +
                 " brush=" + Colour(x.brush_colour) + "\n";
        } else if constexpr (std::is_same_v<T, Line>) {
          out += "  line name=" + text::Quote(x.name) + BoxText(x.box) +
                 " edge=" + EdgeText(x.edge) + " weight=" + text::Number(x.weight) +
                 " colour=" + std::to_string(x.colour) + "\n";
        } else if constexpr (std::is_same_v<T, Image>) {
          out += "  image name=" + text::Quote(x.name) + BoxText(x.box) +
                 " type=jpeg stretch=" + YesNo(x.stretch) + " keep-aspect=" + YesNo(x.keep_aspect) +
                 " center=" + YesNo(x.center) + " bytes=" + std::to_string(x.jpeg.size()) + "\n";
          // Example: a 100-byte JPEG encodes to 136 characters, written as data lines of 76 and
          // 60.
          const std::string b64 = Base64Encode(x.jpeg);
          for (size_t i = 0; i < b64.size(); i += kBase64LineLength)
            out += "    data " + b64.substr(i, kBase64LineLength) + "\n";
        }
      },
      e);
}

}  // namespace

// file_name is used only in error messages.
Layout ReadLayout(std::string_view text, const std::string& file_name) {
  return Reader(text, file_name).Read();
}

Layout ReadLayoutFile(const std::string& path) {
  std::string text;
  int err = 0;
  // A missing file or directory gets a short message; other read errors carry strerror's text.
  if (!TryReadWholeFile(path, &text, &err))
    throw LayoutFileError(
        path, 0,
        err == ENOENT || err == ENOTDIR
            ? std::string("arquivo não encontrado")
            : std::string("não foi possível ler o arquivo (") + std::strerror(err) + ")");
  return ReadLayout(text, path);
}

std::string WriteLayout(const Layout& l) {
  std::string out;
  // Comment lines, which Reader skips.
  out += "# Report layout. Positions and sizes in millimetres from the top left corner\n";
  out += "# of the band; font sizes and line widths in points; colours as\n";
  out += "# red + green*256 + blue*65536; pictures as JPEG in base64.\n";
  // The version line comes first, as Reader requires.
  out += "report-layout version=" + std::to_string(kVersion) + "\n";
  out += "report name=" + text::Quote(l.name);
  if (!l.pipeline.empty()) out += " pipeline=" + text::Quote(l.pipeline);
  out += " units=millimetres passes=" + std::to_string(l.passes) +
         " auto-stop=" + YesNo(l.auto_stop) + " columns=" + std::to_string(l.columns) +
         " column-width=" + text::Number(l.column_width) + "\n";
  const auto& p = l.printer;
  out += "printer name=" + text::Quote(p.printer_name) + " bin=" + text::Quote(p.bin_name) +
         " document=" + text::Quote(p.document_name) +
         " save-with-device=" + YesNo(p.save_with_device) + "\n";
  out += "paper name=" + text::Quote(p.paper.name) + " code=" + std::to_string(p.paper.code) +
         " width=" + text::Number(p.paper.width) + " height=" + text::Number(p.paper.height) +
         " orientation=" + (p.paper.landscape ? "landscape" : "portrait") + "\n";
  out += "margins top=" + text::Number(p.margins.top) +
         " bottom=" + text::Number(p.margins.bottom) + " left=" + text::Number(p.margins.left) +
         " right=" + text::Number(p.margins.right) + "\n";
  const auto& o = l.output;
  out += "output device=" + text::Quote(o.device_type) +
         " file-device=" + text::Quote(o.default_file_device);
  if (!o.text_file_name.empty()) out += " file=" + text::Quote(o.text_file_name);
  out += std::string(" print-to-file=") + YesNo(o.allow_print_to_file) +
         " print-dialog=" + YesNo(o.show_print_dialog) +
         " cancel-dialog=" + YesNo(o.show_cancel_dialog) +
         " modal-preview=" + YesNo(o.modal_preview) + " open-file=" + YesNo(o.open_file) + "\n";
  out += "pdf fonts=" + text::Quote(l.pdf.embed_fonts) +
         " font-encoding=" + text::Quote(l.pdf.font_encoding) +
         " image-compression=" + std::to_string(l.pdf.image_compression) +
         " encrypt=" + YesNo(l.pdf.encrypt) + "\n";
  out += std::string("outline enabled=") + YesNo(l.outline.enabled) +
         " visible=" + YesNo(l.outline.visible) + " report-node=" + YesNo(l.outline.report_node) +
         " page-nodes=" + YesNo(l.outline.page_nodes) + "\n";
  out += std::string("thumbnails enabled=") + YesNo(l.thumbnails.enabled) +
         " visible=" + YesNo(l.thumbnails.visible) + "\n";
  out += "layer name=" + text::Quote(l.layer_name) +
         " user-name=" + text::Quote(l.layer_user_name) + "\n";
  // template is written only when set; when it is absent, Reader keeps the empty default.
  if (!l.stored_template_file.empty())
    out += "template file=" + text::Quote(l.stored_template_file) + "\n";
  for (const auto& param : l.parameters) out += "parameter name=" + text::Quote(param) + "\n";
  for (const Band& b : l.bands) {
    // Each band is preceded by a blank line and closed by 'end', and its elements follow in list
    // order, which is their drawing order.
    out += "\nband kind=" + std::string(BandText(b.kind)) + " name=" + text::Quote(b.name) +
           " height=" + text::Number(b.height) + " background=" + Colour(b.background);
    if (b.kind == BandKind::GroupHeader) out += " group-field=" + text::Quote(b.group_field);
    out += "\n";
    for (const Element& e : b.elements) WriteElement(e, out);
    out += "end\n";
  }
  return out;
}

void WriteLayoutFile(const Layout& layout, const std::string& path) {
  // The whole text is built before the file is opened, so a throw while formatting leaves the file
  // untouched.
  const std::string text = WriteLayout(layout);
  AtomicFile file(path);
  file.Write(text);
  file.Commit();
}

}  // namespace report
