/*
 * Pins every property of the record sheet layout built in code: page setup, the two bands and
 * their element counts, the shape and line styles, label fonts and captions, the data fields and
 * their columns, the embedded logo, and the shipped template file. BandOf and All pull one band by
 * kind and the elements of one type out of a band's variant list, in band order. Exact values are
 * compared throughout, so any edit to the layout surfaces here and must be matched by updating the
 * shipped template.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "printing_layout/record_sheet_layout.h"
#include "report/atomic_file.h"
#include "report/jpeg.h"
#include "report/layout_file.h"

namespace {

// The source tree root comes from the build as a compile definition, and is used to read the
// shipped files.
const std::string kRoot = REPORT_SOURCE_ROOT;

// Returns the first band of the given kind and throws if there is none, which fails the calling
// test.
const report::Band& BandOf(const report::Layout& l, report::BandKind kind) {
  for (const auto& b : l.bands)
    if (b.kind == kind) return b;
  throw std::runtime_error("band missing");
}

template <typename T>
std::vector<T> All(const report::Band& b) {
  std::vector<T> out;
  for (const auto& e : b.elements)
    if (const T* x = std::get_if<T>(&e)) out.push_back(*x);
  return out;
}

TEST(RecordSheetLayout, PageAndBands) {
  const report::Layout l = printing::RecordSheetLayout();
  EXPECT_EQ(l.pipeline, "PipeReport");
  EXPECT_EQ(l.printer.paper.code, 9);
  EXPECT_EQ(l.printer.paper.width, 210);
  EXPECT_EQ(l.printer.paper.height, 297);
  EXPECT_FALSE(l.printer.paper.landscape);
  EXPECT_TRUE((l.printer.margins == report::Margins{6.35, 6.35, 6.35, 6.35}));
  EXPECT_EQ(l.passes, 2);
  EXPECT_FALSE(l.auto_stop);
  EXPECT_EQ(l.printer.document_name, "Report");
  EXPECT_EQ(l.output.device_type, "Screen");
  EXPECT_EQ(l.output.default_file_device, "PDF");
  EXPECT_FALSE(l.output.show_print_dialog);
  EXPECT_EQ(l.pdf.image_compression, 25);
  EXPECT_TRUE(l.outline.enabled && l.outline.report_node && l.outline.page_nodes);
  EXPECT_EQ(l.layer_user_name, "Foreground");
  EXPECT_TRUE(l.parameters.empty());
  ASSERT_EQ(l.bands.size(), 2u);
  const auto& header = BandOf(l, report::BandKind::Header);
  const auto& detail = BandOf(l, report::BandKind::Detail);
  EXPECT_EQ(header.name, "ppHeaderBand1");
  EXPECT_DOUBLE_EQ(header.height, 23.813);
  EXPECT_EQ(detail.name, "ppDetailBand1");
  EXPECT_DOUBLE_EQ(detail.height, 259.821);
  EXPECT_FALSE(header.background || detail.background);
  // Both bands must fit the page height less the top and bottom margins: 23.813 + 259.821 =
  // 283.634, which is within 297 - 12.7 = 284.3.
  EXPECT_LE(header.height + detail.height, 297 - 2 * 6.35);
  EXPECT_EQ(header.elements.size(), 15u);
  EXPECT_EQ(detail.elements.size(), 41u + 90u);
  // Besides the counts above, the layout must pass the library's own validation.
  EXPECT_NO_THROW(report::ValidateLayout(l));
}

TEST(RecordSheetLayout, ShapesAreFramesStripesAndRules) {
  const report::Layout l = printing::RecordSheetLayout();
  int frames = 0, stripes = 0, rules = 0;
  for (const auto& band : l.bands) {
    for (const auto& s : All<report::Shape>(band)) {
      // Shapes with a pen colour are frames with no brush; shapes without one are filled stripes.
      // value_or(-1) turns a missing brush into a mismatch.
      if (s.pen_colour) {
        ++frames;
        EXPECT_EQ(*s.pen_colour, 12961221) << s.name;
        EXPECT_FALSE(s.brush_colour) << s.name;
      } else {
        ++stripes;
        EXPECT_EQ(s.brush_colour.value_or(-1), 16250871) << s.name;
      }
    }
    for (const auto& r : All<report::Line>(band)) {
      ++rules;
      EXPECT_EQ(r.colour, 12961221);
      EXPECT_EQ(r.weight, 0.75);
      EXPECT_EQ(r.edge, report::LineEdge::Left);
    }
  }
  // 15 frames plus 27 stripes make 42 shapes, plus 3 rules, all drawn in the same colour.
  EXPECT_EQ(frames, 15);
  EXPECT_EQ(stripes, 27);
  EXPECT_EQ(rules, 3);
  // Each band's frame comes first, so stripes and text lie over it.
  for (const auto& band : l.bands)
    EXPECT_EQ(report::ElementName(band.elements[0]).substr(0, 7), "ppShape");
  // Element names are checked exactly because the template file stores them.
  EXPECT_EQ(report::ElementName(l.bands[0].elements[0]), "ppShape41");
  EXPECT_EQ(report::ElementName(l.bands[1].elements[0]), "ppShape42");
}

TEST(RecordSheetLayout, TextsUseArial8AndTheSheetCaptions) {
  const report::Layout l = printing::RecordSheetLayout();
  std::map<std::string, int> caption_count;
  for (const auto& band : l.bands) {
    // Every label is auto-sized Arial 8 in colour 0; captions are tallied so the table below can
    // check each one.
    for (const auto& lb : All<report::Label>(band)) {
      EXPECT_EQ(lb.font.family, "Arial");
      EXPECT_EQ(lb.font.size, 8);
      EXPECT_EQ(lb.font.colour, 0);
      EXPECT_TRUE(lb.auto_size);
      ++caption_count[lb.caption];
    }
  }
  // Caption, its length in characters, how many times it appears.
  struct Caption {
    const char* text;
    long length;
    int count;
  };
  const Caption captions[] = {
      {"Nome", 4, 1},
      {"Prontuário", 10, 1},
      {"Idade", 5, 1},
      {"Data", 4, 1},
      {"as:", 3, 1},
      {"Convênio:", 9, 1},
      {"Profissão", 9, 1},
      {"Empresa", 7, 1},
      {"Naturalidade", 12, 1},
      {"Data Nasc", 9, 1},
      {"Sexo:", 5, 1},
      {"Endereço", 8, 1},
      {"Bairro", 6, 1},
      {"Cidade", 6, 1},
      {"Estado", 6, 1},
      {"Cep", 3, 1},
      {"Fone Res:", 9, 1},
      {"Celular:", 8, 1},
      {"E-Mail", 6, 1},
      {"Indicado Por", 12, 1},
      {"Acompanhante", 12, 1},
      {"Filiação", 8, 1},
      {"Cônjuge", 7, 1},
      {"L.C.", 4, 1},
      {"Doenças Oculares", 16, 1},
      {"Doença Atual", 12, 1},
      {"Alergia", 7, 1},
      {"Cirurgia", 8, 1},
      {"Med.Uso", 7, 1},
      {"ANAMNESE:", 9, 1},
      {"OD. Ultima refração", 19, 1},
      {"OD. Ref. Dinamica", 17, 1},
      {"OD. Ref. Ciclo", 14, 1},
      {"OE. Ultima refração", 19, 1},
      {"OE. Ref. Dinamica", 17, 1},
      {"OE. Ref. Ciclo", 14, 1},
      {"20/", 3, 6},
      {"Esf:", 4, 6},
      {"C/Cil:", 6, 6},
      {"Eixo:", 5, 6},
      {"Ceratometria", 12, 1},
      {"Tonometria", 10, 1},
      {"Adição", 6, 1},
      {"Cover", 5, 1},
      {"OD:", 3, 5},
      {"OE:", 3, 5},
      {"Biomicroscopia", 14, 1},
      {"Fundoscopia", 11, 1},
      {"Diagnostico", 11, 1},
      {"Receitado\\Indicado", 18, 1},
      {"Exames solicitados", 18, 1},
  };
  int total = 0;
  for (const auto& c : captions) {
    // Lengths count UTF-8 characters, not bytes: Prontuário is 10 characters but 11 bytes. The
    // doubled backslash in the C++ string is one character.
    EXPECT_EQ(g_utf8_strlen(c.text, -1), c.length) << c.text;
    // operator[] inserts a zero count for a caption that is absent, which fails this check without
    // changing the total below.
    EXPECT_EQ(caption_count[c.text], c.count) << c.text;
    total += c.count;
  }
  // The table's total must equal the number of labels, so no label has a caption the table leaves
  // out.
  EXPECT_EQ(static_cast<size_t>(total), [&] {
    size_t n = 0;
    for (const auto& [k, v] : caption_count) n += static_cast<size_t>(v);
    return n;
  }());
}

TEST(RecordSheetLayout, DataElementsReadThePipelineColumns) {
  const report::Layout l = printing::RecordSheetLayout();
  std::set<std::string> fields;
  std::map<std::string, report::DataText> by_field;
  for (const auto& band : l.bands) {
    // Every data element reads PipeReport in a regular weight; by_field keeps the last element
    // seen for each field.
    for (const auto& t : All<report::DataText>(band)) {
      EXPECT_EQ(t.pipeline, "PipeReport");
      EXPECT_FALSE(t.font.bold);
      fields.insert(t.field);
      by_field[t.field] = t;
    }
  }
  const auto& columns = printing::RecordSheetColumns();
  // The fields used must be exactly the 21 columns the query provides, with none extra and none
  // missing.
  EXPECT_EQ(fields, std::set<std::string>(columns.begin(), columns.end()));
  EXPECT_EQ(columns.size(), 21u);
  EXPECT_EQ(by_field["HORA"].display_format, "h:nn");
  for (const char* f : {"NOME", "IDADE", "DATA", "HORA", "CONVENIO", "DATANASC", "FONE", "CELULAR"})
    EXPECT_TRUE(by_field[f].auto_size) << f;
  for (const char* f : {"PRONTUARIO", "PROFISSAO", "NATURALIDADE", "SEXO", "CIDADE", "UF", "CEP",
                        "EMAIL", "INDICADOPOR", "ACOMPANHANTE", "PAI", "MAE", "CONJUGE"})
    EXPECT_FALSE(by_field[f].auto_size) << f;
  const auto& name = by_field["NOME"];
  // Compared exactly, since the box is written to the template as given.
  EXPECT_TRUE((name.box == report::Box{110.594, 7.938, 24.871, 3.704}));
}

TEST(RecordSheetLayout, LogoIsTheShippedJpeg) {
  const std::string shipped = report::ReadWholeFile(kRoot + "/files/relatorios/logo.jpg");
  // The logo built into the code must be byte-for-byte the shipped logo.jpg, whose pixel size is
  // read from the JPEG itself.
  EXPECT_EQ(std::string(printing::ClinicLogoJpeg()), shipped);
  const auto size = report::ReadJpegSize(shipped);
  EXPECT_EQ(size.width, 370);
  EXPECT_EQ(size.height, 82);
  const report::Layout l = printing::RecordSheetLayout();
  const auto images = All<report::Image>(l.bands[0]);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].name, "ppImage1");
  // 370 x 82 pixels at 96 dpi.
  EXPECT_NEAR(images[0].box.width, 370 * 25.4 / 96, 0.001);
  EXPECT_NEAR(images[0].box.height, 82 * 25.4 / 96, 0.001);
  EXPECT_TRUE(images[0].stretch && images[0].center && !images[0].keep_aspect);
}

TEST(RecordSheetLayout, ShippedTemplateFileIsTheBuiltInLayout) {
  const std::string path = kRoot + "/files/relatorios/prontuario.rtm";
  // The shipped file must equal the serialised layout byte-for-byte, and reading it back must give
  // an equal layout, so writing and reading stay consistent.
  EXPECT_EQ(report::ReadWholeFile(path), report::WriteLayout(printing::RecordSheetLayout()))
      << "files/relatorios/prontuario.rtm is out of date: build the target "
         "record-sheet-assets-update";
  EXPECT_TRUE(report::ReadLayoutFile(path) == printing::RecordSheetLayout());
}

}  // namespace
