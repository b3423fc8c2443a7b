/*
 * Builds the day sheet layout in code. Small helpers make one-line captions, data texts and
 * full-width rules. A table of eight columns drives both the captions in the doctor group header
 * and the values in the detail line, so each caption sits exactly over its value. DaySheetLayout
 * adds four bands in order: header, doctor group, detail and footer. DaySheetColumns lists the
 * twelve fields those bands read.
 */
#include "printing_layout/day_sheet_layout.h"

#include "printing_layout/record_sheet_layout.h"

namespace printing {
namespace {

using report::Align;
using report::Band;
using report::BandKind;
using report::Box;
using report::DataText;
using report::Font;
using report::Label;
using report::Layout;
using report::Line;
using report::LineEdge;

// 277 mm: the 297 mm long side of A4 minus two 10 mm margins, the same margins DaySheetLayout
// sets; the rules and the last column end here.
constexpr double kWidth = 297 - 2 * 10.0;  // between the margins, landscape
// Height of the detail band: values start 0.6 mm down and end at 0.6 + 3.704 = 4.304 mm, and the
// row's rule sits at kRow - 0.4 = 4.4 mm, just below them.
constexpr double kRow = 4.8;               // a detail line

// The defaults give the 8-point regular face of the detail line; the header, group and footer pass
// other sizes or bold.
Font TextFont(double size = 8, bool bold = false) {
  Font f;
  f.size = size;
  f.bold = bold;
  return f;
}

// What a caption and a value share: a box one text line high, of a fixed
// width (a long text is cut at its column).
template <typename Text>
Text OneLine(const char* name, double left, double top, double width, Font font) {
  // Serves both Label and DataText because each has name, box, font and auto_size; auto_size stays
  // off so the width given here is kept.
  Text t;
  t.name = name;
  t.box = {left, top, width, 3.704};
  t.font = font;
  t.auto_size = false;
  return t;
}

// Caption and Value differ only in what they add to OneLine: a fixed caption text, or a pipeline
// field with an alignment.
Label Caption(const char* name, double left, double top, double width, const char* caption,
              Font font) {
  Label l = OneLine<Label>(name, left, top, width, font);
  l.caption = caption;
  return l;
}

DataText Value(const char* name, double left, double top, double width, const char* field,
               Font font, Align align = Align::Left) {
  DataText t = OneLine<DataText>(name, left, top, width, font);
  // Every data text reads the day-sheet pipeline, the same one the layout itself names.
  t.pipeline = kDaySheetPipeline;
  t.field = field;
  t.align = align;
  return t;
}

// A line across the full 277 mm on the bottom edge of a box that starts at top and is height tall,
// so the rule lands at top + height, e.g. the header's at 0 + 13 = 13 mm.
Line Rule(const char* name, double top, double height, int colour, double weight) {
  Line l;
  l.name = name;
  l.box = {0, top, kWidth, height};
  l.edge = LineEdge::Bottom;
  l.weight = weight;
  l.colour = colour;
  return l;
}

// The list's columns: caption, field, left and width in millimetres.
struct Column {
  // The two names give each column one Label in the group header and one DataText in the detail
  // band, both with the same left and width.
  const char* caption_name;
  const char* value_name;
  const char* caption;
  const char* field;
  double left, width;
  Align align;
};
// Columns run left to right with a 1 mm gap, 2 mm after Idade. Observações takes the rest, 277 -
// 209 = 68 mm, so it ends at the right margin. Idade is right-aligned in both caption and value.
constexpr Column kColumns[] = {
    {"lbHora", "dbHora", "Hora", "HORA", 0, 11, Align::Left},
    {"lbPaciente", "dbPaciente", "Paciente", "PACIENTE", 12, 58, Align::Left},
    {"lbIdade", "dbIdade", "Idade", "IDADE", 71, 8, Align::Right},
    {"lbFone", "dbFone", "Telefone", "FONE", 81, 46, Align::Left},
    {"lbConvenio", "dbConvenio", "Convênio", "CONVENIO", 128, 28, Align::Left},
    {"lbTipo", "dbTipo", "Tipo", "TIPO", 157, 28, Align::Left},
    {"lbEstado", "dbEstado", "Situação", "ESTADO", 186, 22, Align::Left},
    {"lbObs", "dbObs", "Observações", "OBS", 209, kWidth - 209, Align::Left},
};

}  // namespace

// Bands are pushed in the order header, group header, detail, footer; each band's height leaves
// room for its rule below its last text.
report::Layout DaySheetLayout() {
  Layout l;
  l.name = "AgendaDia";
  l.pipeline = kDaySheetPipeline;
  l.passes = 1;
  l.printer.document_name = "Agenda do dia";
  l.printer.paper.landscape = true;
  l.printer.margins = {10, 10, 10, 10};
  l.output.device_type = "PDF";
  l.layer_name = "ppDesignLayer1";
  l.stored_template_file = "files/relatorios/agendadia.rtm";

  Band header;
  header.kind = BandKind::Header;
  header.name = "bandCabecalho";
  header.height = 14;
  header.elements.push_back(Value("dbClinica", 0, 0, kWidth, "CLINICA", TextFont(9)));
  // The title keeps the one-line width but gets a 6 mm box for its 13-point bold face; it ends at
  // 4.5 + 6 = 10.5 mm, above the rule at 13.
  DataText title = Value("dbTitulo", 0, 4.5, kWidth, "TITULO", TextFont(13, true));
  title.box.height = 6;
  header.elements.push_back(title);
  header.elements.push_back(Rule("lnCabecalho", 0, 13, kFrameColour, 0.75));
  l.bands.push_back(std::move(header));

  Band group;
  group.kind = BandKind::GroupHeader;
  group.name = "bandMedico";
  group.height = 11;
  // The band is keyed on MEDICO, the same field its dbMedico text prints.
  group.group_field = "MEDICO";
  DataText doctor = Value("dbMedico", 0, 1.5, kWidth, "MEDICO", TextFont(10.5, true));
  doctor.box.height = 4.5;
  group.elements.push_back(doctor);
  for (const Column& c : kColumns) {
    // Captions take each column's left and width from the same table as the detail values, so they
    // line up; alignment is copied separately because Caption takes none.
    Label caption = Caption(c.caption_name, c.left, 6.6, c.width, c.caption, TextFont(8, true));
    caption.align = c.align;
    group.elements.push_back(caption);
  }
  // Rule at 10.6 mm, below the captions that end at 6.6 + 3.704 = 10.304 mm and inside the band's
  // 11 mm.
  group.elements.push_back(Rule("lnMedico", 0, 10.6, 0, 0.5));
  l.bands.push_back(std::move(group));

  Band detail;
  detail.kind = BandKind::Detail;
  detail.name = "bandHorario";
  detail.height = kRow;
  for (const Column& c : kColumns)
    detail.elements.push_back(
        Value(c.value_name, c.left, 0.6, c.width, c.field, TextFont(), c.align));
  detail.elements.push_back(Rule("lnHorario", 0, kRow - 0.4, kFrameColour, 0.4));
  l.bands.push_back(std::move(detail));

  Band footer;
  footer.kind = BandKind::Footer;
  footer.name = "bandRodape";
  footer.height = 6;
  // Right-aligned across the full width, so the IMPRESSO text ends at the right margin.
  footer.elements.push_back(
      Value("dbImpresso", 0, 2, kWidth, "IMPRESSO", TextFont(7), Align::Right));
  l.bands.push_back(std::move(footer));
  return l;
}

const std::vector<std::string>& DaySheetColumns() {
  // A function-local static, built once on the first call with thread-safe initialisation; every
  // call returns the same vector. Each field the layout reads appears exactly once: CLINICA,
  // TITULO and MEDICO from the headers, eight column fields, and IMPRESSO from the footer.
  static const std::vector<std::string> columns = {"CLINICA",  "TITULO", "MEDICO", "HORA",
                                                   "PACIENTE", "IDADE",  "FONE",   "CONVENIO",
                                                   "TIPO",     "ESTADO", "OBS",    "IMPRESSO"};
  return columns;
}

}  // namespace printing
