/*
 * Checks the layout text format in both directions. A layout written by WriteLayout and read by
 * ReadLayout must compare equal and write out the same text again, a file write replaces the file
 * whole, and the text stays line-based and readable. Each listed malformed input must raise
 * LayoutFileError naming the file and, where there is one, the line. kValid is the seven-line
 * baseline, and each error case changes it with one Replace, so the expected line numbers count
 * lines of kValid as edited. Base64, used for the image data lines, is checked separately at the
 * end.
 */
#include <gtest/gtest.h>

#include <string>

#include "printing_layout/record_sheet_layout.h"
#include "report/base64.h"
#include "report/error.h"
#include "report/layout_file.h"
#include "test_folder.h"

namespace {

using report::LayoutFileError;

// A small valid layout; the error cases below change one thing in it.
const std::string kValid =
    "report-layout version=1\n"
    "report name=R pipeline=P units=millimetres passes=1 auto-stop=no columns=1 column-width=0\n"
    "paper name=A4 code=9 width=210 height=297 orientation=portrait\n"
    "margins top=10 bottom=10 left=10 right=10\n"
    "band kind=detail name=D height=20 background=none\n"
    "  label name=L1 left=1 top=2 width=10 height=4 caption=\"Olá\" font=Arial size=8 style=bold "
    "colour=0 align=left auto-size=yes\n"
    "end\n";

// Replaces only the first occurrence. A missing `from` records a failure naming it, so an edit
// that silently did nothing cannot pass as an error case.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Sets what the record sheet leaves at defaults: two passes, a printer name, Letter paper,
// fractional margins, output settings, parameters and a stored template path. It also uses each
// element kind seen here (label, line, data text, shape, image), so the round trip covers every
// writer and reader branch they need.
report::Layout RichLayout() {
  report::Layout l;
  l.name = "Ficha \"teste\"";
  l.pipeline = "Dados";
  l.passes = 2;
  l.auto_stop = true;
  l.printer.printer_name = "HP LaserJet";
  l.printer.document_name = "Ficha";
  l.printer.paper = report::Paper{"Letter", 1, 215.9, 279.4, true};
  l.printer.margins = report::Margins{5, 6.5, 7.25, 8};
  l.output.device_type = "PDF";
  l.output.text_file_name = "C:\\pasta com espaço\\saída.pdf";
  l.output.allow_print_to_file = true;
  l.outline.page_nodes = false;
  l.thumbnails.enabled = false;
  l.parameters = {"Inicio", "Fim"};
  l.stored_template_file = "modelos/ficha.rtm";
  report::Band header{report::BandKind::Header, "Cabecalho", 20, 0xF0F0F0, {}};
  report::Label label;
  label.name = "Titulo";
  label.box = {1.5, 2.25, 50, 6};
  // A quote, a backslash, a tab, a newline and non-ASCII letters in one caption exercise every
  // escape inside quoted values.
  label.caption = "Linha \"um\"\\dois\tcom tabulação\nfim";
  label.font = report::Font{"Liberation Serif", 14.5, true, true, 0x123456};
  label.align = report::Align::Center;
  label.auto_size = false;
  header.elements.push_back(label);
  report::Line rule{"Regua", {0, 19, 180, 1}, report::LineEdge::Bottom, 1.5, 255};
  header.elements.push_back(rule);
  // The header has a background colour and the detail and footer have none, so both forms of the
  // background attribute round-trip.
  report::Band detail{report::BandKind::Detail, "Detalhe", 10, std::nullopt, {}};
  report::DataText value;
  value.name = "Hora";
  value.box = {10, 1, 20, 4};
  value.pipeline = "Dados";
  value.field = "HORA";
  value.align = report::Align::Right;
  value.auto_size = true;
  value.display_format = "h:nn";
  detail.elements.push_back(value);
  report::Shape stripe{"Faixa", {0, 0, 180, 4}, std::nullopt, 0.75, 16250871};
  detail.elements.push_back(stripe);
  report::Image picture;
  picture.name = "Logo";
  picture.box = {100, 0, 40, 9};
  picture.jpeg = std::string(printing::ClinicLogoJpeg());
  picture.keep_aspect = true;
  picture.center = false;
  detail.elements.push_back(picture);
  report::Band footer{report::BandKind::Footer, "Rodape", 8, std::nullopt, {}};
  l.bands = {header, detail, footer};
  return l;
}

TEST(LayoutFile, RoundTripKeepsEveryDetail) {
  // The second check, writing the read-back layout again, requires byte-identical text, so the
  // output depends only on the layout.
  for (const report::Layout& layout : {printing::RecordSheetLayout(), RichLayout()}) {
    const std::string text = report::WriteLayout(layout);
    const report::Layout back = report::ReadLayout(text, "memória");
    EXPECT_TRUE(back == layout);
    EXPECT_EQ(report::WriteLayout(back), text);
  }
}

// After two writes to the same path the folder holds only modelo.rtm, so no temporary file is left
// behind and the second layout fully replaced the first.
TEST(LayoutFile, WritesThroughATemporaryFileAndReadsBack) {
  report_test::TempDir dir;
  const std::string path = dir / "modelo.rtm";
  report::WriteLayoutFile(RichLayout(), path);
  report::WriteLayoutFile(printing::RecordSheetLayout(), path);  // replaces the first
  EXPECT_TRUE(report::ReadLayoutFile(path) == printing::RecordSheetLayout());
  EXPECT_EQ(report_test::ListFolder(dir.path()), std::vector<std::string>{"modelo.rtm"});
}

TEST(LayoutFile, TextIsReadableInADiff) {
  const std::string text = report::WriteLayout(printing::RecordSheetLayout());
  // Exact lines pin the format: two-space indent for elements, coordinates in millimetres with up
  // to three decimals, and quoted captions and display formats.
  EXPECT_NE(text.find("\n  label name=ppLabel2 left=100.013 top=11.642 width=15.346 height=3.704 "
                      "caption=\"Prontuário\" font=Arial size=8 style=bold colour=0 align=left "
                      "auto-size=yes\n"),
            std::string::npos);
  EXPECT_NE(
      text.find(
          "\n  text name=ppDBText3 left=165.629 top=15.875 width=7.144 height=3.704 "
          "pipeline=PipeReport field=HORA font=Arial size=8 style=regular colour=0 align=left "
          "auto-size=yes format=\"h:nn\"\n"),
      std::string::npos);
  // In C++ source "\\\\" is two characters, so a single backslash in the caption is written
  // doubled.
  EXPECT_NE(text.find("caption=\"Receitado\\\\Indicado\""), std::string::npos);
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    // rfind with position 0 tests whether the line starts with "    data ", meaning it is an image
    // data line.
    if (line.rfind("    data ", 0) == 0) {
      // The prefix "    data " is 9 characters, so each line carries at most 76 base64 characters.
      EXPECT_LE(line.size(), 9u + 76u);
    }
  }
}

// `line` is the line the error must report, with 0 for errors not tied to one line. `fragment` is
// text the message must contain.
struct BadCase {
  const char* what;
  std::string text;
  int line;
  const char* fragment;
};

TEST(LayoutFile, LoaderErrorsNameFileAndLine) {
  const std::string label_line =
      "  label name=L1 left=1 top=2 width=10 height=4 caption=\"Olá\" font=Arial size=8 style=bold "
      "colour=0 align=left auto-size=yes";
  auto image = [&](const std::string& bytes, const std::string& data) {
    return Replace(
        kValid, "end\n",
        "  image name=I left=0 top=0 width=10 height=5 type=jpeg stretch=yes keep-aspect=no "
        "center=yes bytes=" +
            bytes + "\n    data " + data + "\nend\n");
  };
  const BadCase cases[] = {
      {"not a layout", "olá mundo\n", 1, "report-layout"},
      {"empty file", "", 0, "report-layout"},
      {"newer version", Replace(kValid, "version=1", "version=2"), 1, "versão 2"},
      {"unknown keyword", Replace(kValid, "margins", "color x=1\nmargins"), 4,
       "palavra-chave desconhecida 'color'"},
      {"unknown attribute", Replace(kValid, "auto-size=yes", "auto-size=yes foo=1"), 6,
       "atributo desconhecido foo"},
      {"missing attribute", Replace(kValid, " caption=\"Olá\"", ""), 6, "falta o atributo caption"},
      {"repeated attribute", Replace(kValid, "left=1 ", "left=1 left=2 "), 6, "left repetido"},
      {"not a number", Replace(kValid, "top=2 ", "top=dois "), 6, "top deve ser um número"},
      {"unclosed quote", Replace(kValid, "\"Olá\"", "\"Olá"), 6, "aspas sem fechamento"},
      {"bad escape", Replace(kValid, "\"Olá\"", "\"O\\qlá\""), 6, "escape"},
      {"bad yes/no", Replace(kValid, "auto-size=yes", "auto-size=talvez"), 6, "yes ou no"},
      {"colour out of range", Replace(kValid, "colour=0", "colour=16777216"), 6, "cor"},
      {"bad style", Replace(kValid, "style=bold", "style=heavy"), 6,
       "regular, bold, italic, bold-italic"},
      {"band without end", Replace(kValid, "end\n", ""), 5, "não tem 'end'"},
      {"end without band", kValid + "end\n", 8, "'end' sem banda"},
      {"band inside band",
       Replace(kValid, "end\n", "band kind=header name=H height=5 background=none\nend\n"), 7,
       "falta 'end'"},
      {"element outside band", kValid + label_line + "\n", 8, "palavra-chave desconhecida 'label'"},
      {"data outside image", Replace(kValid, "end\n", "  data AAAA\nend\n"), 7,
       "fora de uma imagem"},
      {"image not base64", image("3", "@@@@"), 7, "base64"},
      {"image size differs", image("5", "AAAA"), 7, "3 bytes, mas a linha diz 5"},
      {"image not a jpeg", image("3", "AAAA"), 7, "JPEG"},
      {"image truncated",
       image("39", report::Base64Encode(printing::ClinicLogoJpeg().substr(0, 39))), 7, "JPEG"},
      {"repeated section",
       Replace(kValid, "margins",
               "paper name=A4 code=9 width=210 height=297 orientation=portrait\nmargins"),
       4, "duas vezes"},
      {"missing margins", Replace(kValid, "margins top=10 bottom=10 left=10 right=10\n", ""), 0,
       "falta a linha 'margins'"},
      {"bands taller than the page", Replace(kValid, "height=20", "height=300"), 0, "não cabem"},
      {"wrong pipeline",
       Replace(
           kValid, label_line,
           "  text name=T1 left=1 top=2 width=10 height=4 pipeline=Q field=NOME font=Arial size=8 "
           "style=regular colour=0 align=left auto-size=no"),
       0, "T1"},
      {"other units", Replace(kValid, "millimetres", "inches"), 2, "millimetres"},
      {"not UTF-8", Replace(kValid, "Olá", "Ol\xe1"), 0, "UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      report::ReadLayout(c.text, "/pasta/prontuario.rtm");
      ADD_FAILURE() << "no error";
    } catch (const LayoutFileError& e) {
      EXPECT_EQ(e.file(), "/pasta/prontuario.rtm");
      EXPECT_EQ(e.line(), c.line) << e.what();
      const std::string what = e.what();
      EXPECT_NE(what.find("/pasta/prontuario.rtm"), std::string::npos) << what;
      // The ", linha N:" part is only checked when a line is expected.
      if (c.line > 0) {
        EXPECT_NE(what.find(", linha " + std::to_string(c.line) + ":"), std::string::npos) << what;
      }
      EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
    }
  }
}

TEST(LayoutFile, ValidTextLoads) {
  const report::Layout l = report::ReadLayout(kValid, "x.rtm");
  ASSERT_EQ(l.bands.size(), 1u);
  ASSERT_EQ(l.bands[0].elements.size(), 1u);
  EXPECT_EQ(std::get<report::Label>(l.bands[0].elements[0]).caption, "Olá");
}

// The folder relatorios is never created, so the read fails on a missing file, and the message
// must be exactly this text.
TEST(LayoutFile, MissingFileErrorNamesTheFile) {
  report_test::TempDir dir;
  const std::string path = dir / "relatorios/prontuario.rtm";
  try {
    report::ReadLayoutFile(path);
    FAIL() << "no error";
  } catch (const LayoutFileError& e) {
    EXPECT_EQ(e.file(), path);
    EXPECT_EQ(std::string(e.what()), "Modelo de relatório " + path + ": arquivo não encontrado");
  }
}

TEST(Base64, RoundTripsAndRejectsJunk) {
  // Lengths 0 to 4 put every padding count into the encoded text.
  for (std::string s : {"", "a", "ab", "abc", "abcd", "\xff\x00\x10 bytes"}) {
    const auto back = report::Base64Decode(report::Base64Encode(s));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s);
  }
  EXPECT_EQ(report::Base64Encode("Olá"), "T2zDoQ==");
  // Each input is refused: "abc" is not a multiple of four characters, "ab=c" has padding before
  // data, "a===" has three padding characters, "ab\ncd" holds a newline, and "AB=A" has data after
  // padding.
  for (const char* bad : {"abc", "ab=c", "a===", "ab\ncd", "AB=A"})
    EXPECT_FALSE(report::Base64Decode(bad)) << bad;
}

}  // namespace
