// The banded layout model: what a report prints and where.
//
// A layout is a page set-up (paper, margins; every position and size in
// millimetres from the top left corner of its band), a few report settings
// (device, PDF and outline options, the data pipeline's name) and a list of
// bands. A header band prints at the top of every page, a footer band at the
// bottom, a detail band once per pipeline record. A group header band prints
// before the first record of each run of records with the same value of its
// group field (a list per doctor), and again at the top of a page that
// continues a run. Each band holds elements
// drawn in their list order: labels (fixed captions), data texts (a field of
// the pipeline), rectangles (frames and stripes), lines and JPEG images.
// Colours are 24-bit values red + green*256 + blue*65536. Font sizes and line
// widths are in points.
// Plain values: copy freely, share read-only between threads.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace report {

struct Box {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Box&) const = default;
};

enum class Align { Left, Center, Right };

struct Font {
  std::string family = "Arial";
  double size = 8;  // points
  bool bold = false;
  bool italic = false;
  int colour = 0;
  bool operator==(const Font&) const = default;
};

// A fixed caption. With auto_size on, the element is as wide as its caption.
struct Label {
  std::string name;
  Box box;
  std::string caption;
  Font font;
  Align align = Align::Left;
  bool auto_size = true;
  bool operator==(const Label&) const = default;
};

// The value of a pipeline field. With auto_size on, the element grows to the
// width of its text; otherwise the text is cut to the element's width.
struct DataText {
  std::string name;
  Box box;
  std::string pipeline;  // user name of the data pipeline
  std::string field;
  Font font;
  Align align = Align::Left;
  bool auto_size = false;
  std::string display_format;  // see report/value.h; empty: the default form
  bool operator==(const DataText&) const = default;
};

// A rectangle: a frame has a pen and no brush, a stripe a brush and no pen.
struct Shape {
  std::string name;
  Box box;
  std::optional<int> pen_colour;    // none: no outline
  double pen_width = 0.75;          // points
  std::optional<int> brush_colour;  // none: no fill
  bool operator==(const Shape&) const = default;
};

// A straight line along one edge of its box.
enum class LineEdge { Left, Top, Right, Bottom };
struct Line {
  std::string name;
  Box box;
  LineEdge edge = LineEdge::Left;
  double weight = 0.75;  // points
  int colour = 0;
  bool operator==(const Line&) const = default;
};

// A JPEG picture, stored in the layout and in the PDF as the JPEG itself.
// Its natural size is its pixel size at 96 dots per inch.
struct Image {
  std::string name;
  Box box;
  std::string jpeg;          // the file's bytes
  bool stretch = true;       // scale the picture into the box
  bool keep_aspect = false;  // when stretching, keep the proportions
  bool center = true;        // centre the picture in the box
  bool operator==(const Image&) const = default;
};

using Element = std::variant<Label, DataText, Shape, Line, Image>;

enum class BandKind { Header, Detail, Footer, GroupHeader };

struct Band {
  BandKind kind = BandKind::Detail;
  std::string name;
  double height = 0;
  std::optional<int> background;  // none: transparent
  std::vector<Element> elements;
  std::string group_field;  // group header only: the field whose change starts a group
  bool operator==(const Band&) const = default;
};

struct Paper {
  std::string name = "A4";
  int code = 9;  // the printer driver's paper code (9 = A4)
  double width = 210;
  double height = 297;
  bool landscape = false;
  bool operator==(const Paper&) const = default;
};

struct Margins {
  double top = 6.35;
  double bottom = 6.35;
  double left = 6.35;
  double right = 6.35;
  bool operator==(const Margins&) const = default;
};

struct PrinterSetup {
  std::string printer_name = "Default";
  std::string bin_name = "Default";
  std::string document_name = "Report";  // also the PDF's title and outline root
  bool save_with_device = false;
  Paper paper;
  Margins margins;
  bool operator==(const PrinterSetup&) const = default;
};

// Output settings a report template carries; Report copies them into its
// DeviceType, TextFileName, ... properties when a layout is loaded.
struct OutputSettings {
  std::string device_type = "Screen";
  std::string default_file_device = "PDF";
  std::string text_file_name;
  bool allow_print_to_file = false;
  bool show_print_dialog = false;
  bool show_cancel_dialog = false;
  bool modal_preview = false;
  bool open_file = false;
  bool operator==(const OutputSettings&) const = default;
};

struct PdfSettings {
  std::string embed_fonts = "subset";  // the only form the PDF device writes
  std::string font_encoding = "ansi";
  int image_compression = 25;  // kept for the template; JPEGs are stored as they are
  bool encrypt = false;        // only "no" is supported
  bool operator==(const PdfSettings&) const = default;
};

struct OutlineSettings {
  bool enabled = true;
  bool visible = true;
  bool report_node = true;
  bool page_nodes = true;
  bool operator==(const OutlineSettings&) const = default;
};

struct ThumbnailSettings {
  bool enabled = true;
  bool visible = true;
  bool operator==(const ThumbnailSettings&) const = default;
};

struct Layout {
  std::string name = "Report";
  std::string pipeline;  // user name of the data pipeline the report walks
  int passes = 1;        // 1 or 2; a second pass only matters for page totals
  bool auto_stop = false;
  int columns = 1;
  double column_width = 0;
  PrinterSetup printer;
  OutputSettings output;
  PdfSettings pdf;
  OutlineSettings outline;
  ThumbnailSettings thumbnails;
  std::vector<std::string> parameters;
  std::string layer_name = "Layer1";
  std::string layer_user_name = "Foreground";
  std::string stored_template_file;  // where the designer kept the template
  std::vector<Band> bands;
  bool operator==(const Layout&) const = default;
};

// The element's name, whatever its kind.
const std::string& ElementName(const Element& e);

// Checks what the engine needs to print the layout (sizes, bands fitting the
// page, names); throws report::Error naming the faulty element.
void ValidateLayout(const Layout& layout);

}  // namespace report
