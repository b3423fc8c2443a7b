/*
 * Describes the record sheet as two constant tables per band, one of texts and one of shapes, and
 * turns each row into a report element. MakeText gives a Label or a DataText; MakeShape gives a
 * frame, stripe, rule or the logo picture. MakeBand adds a band's shapes before its texts.
 * RecordSheetLayout fills in the page, printer, output and PDF settings and adds the header and
 * detail bands. RecordSheetColumns and RecordSheetStatement give the fields the data texts read
 * and the query that supplies them.
 */
#include "printing_layout/record_sheet_layout.h"

namespace printing {
namespace {

using report::Band;
using report::BandKind;
using report::Box;
using report::DataText;
using report::Element;
using report::Label;
using report::Layout;
using report::Shape;

// Kind picks the element MakeText builds: a fixed caption (Label) or a field of the record-sheet
// pipeline (DataText).
enum Kind { kLabel, kData };
// Weight only switches the font's bold flag; every text is 8-point Arial.
enum Weight { kRegular, kBold };
// Size maps to auto_size: kAuto rows set it, while kFixed rows keep the width written in their
// row.
enum Size { kFixed, kAuto };

// One text element. Left, top, width and height are millimetres from the band's top-left corner
// and are copied unchanged into the element's box.
struct TextRow {
  const char* name;
  Kind kind;
  double left, top, width, height;
  const char* text;  // the caption of a label, the column of a data element
  Weight weight;
  Size size;
  // Display format for data texts, empty for all but HORA; MakeText does not use it for labels.
  const char* format;
};

// Header: name, record number and age, date and time.
constexpr TextRow kHeaderTexts[] = {
    {"ppLabel1", kLabel, 100.013, 7.938, 8.466, 3.704, "Nome", kBold, kAuto, ""},
    {"ppDBText5", kData, 110.594, 7.938, 24.871, 3.704, "NOME", kRegular, kAuto, ""},
    {"ppLabel2", kLabel, 100.013, 11.642, 15.346, 3.704, "Prontuário", kBold, kAuto, ""},
    {"ppDBText2", kData, 118.522, 11.642, 16.669, 3.704, "PRONTUARIO", kRegular, kFixed, ""},
    {"ppLabel4", kLabel, 165.629, 11.642, 7.938, 3.704, "Idade", kBold, kAuto, ""},
    {"ppDBText6", kData, 175.948, 11.642, 3.175, 3.704, "IDADE", kRegular, kAuto, ""},
    {"ppLabel3", kLabel, 100.013, 15.875, 6.085, 3.704, "Data", kBold, kAuto, ""},
    {"ppDBText4", kData, 110.067, 15.875, 14.287, 3.704, "DATA", kRegular, kAuto, ""},
    {"ppLabel5", kLabel, 157.163, 15.875, 4.233, 3.704, "as:", kBold, kAuto, ""},
    {"ppDBText3", kData, 165.629, 15.875, 7.144, 3.704, "HORA", kRegular, kAuto, "h:nn"},
};

// Detail: registration data, clinical captions, then the boxes' captions.
constexpr TextRow kDetailTexts[] = {
    {"ppLabel6", kLabel, 1.058, 0.794, 14.552, 3.704, "Convênio:", kBold, kAuto, ""},
    {"ppDBText1", kData, 17.726, 0.794, 9.261, 3.704, "CONVENIO", kRegular, kAuto, ""},
    {"ppLabel7", kLabel, 80.433, 0.794, 14.023, 3.704, "Profissão", kBold, kAuto, ""},
    {"ppDBText16", kData, 95.776, 0.794, 51.329, 3.704, "PROFISSAO", kRegular, kFixed, ""},
    {"ppLabel8", kLabel, 147.109, 0.794, 12.964, 3.704, "Empresa", kBold, kAuto, ""},
    {"ppLabel11", kLabel, 1.058, 5.027, 17.992, 3.704, "Naturalidade", kBold, kAuto, ""},
    {"ppDBText15", kData, 20.108, 5.028, 57.415, 3.704, "NATURALIDADE", kRegular, kFixed, ""},
    {"ppLabel10", kLabel, 80.433, 5.027, 13.759, 3.704, "Data Nasc", kBold, kAuto, ""},
    {"ppDBText14", kData, 97.896, 5.028, 14.288, 3.704, "DATANASC", kRegular, kAuto, ""},
    {"ppLabel9", kLabel, 147.109, 5.028, 7.937, 3.704, "Sexo:", kBold, kAuto, ""},
    {"ppDBText13", kData, 157.692, 5.027, 17.198, 4.498, "SEXO", kRegular, kFixed, ""},
    {"ppLabel14", kLabel, 1.058, 8.996, 13.759, 3.704, "Endereço", kBold, kAuto, ""},
    {"ppLabel13", kLabel, 122.767, 8.996, 8.731, 3.704, "Bairro", kBold, kAuto, ""},
    {"ppLabel16", kLabel, 1.058, 13.230, 10.055, 3.704, "Cidade", kBold, kAuto, ""},
    {"ppDBText18", kData, 16.140, 13.230, 61.383, 3.704, "CIDADE", kRegular, kFixed, ""},
    {"ppLabel15", kLabel, 80.433, 13.230, 9.790, 3.704, "Estado", kBold, kAuto, ""},
    {"ppDBText19", kData, 91.811, 12.965, 14.023, 4.498, "UF", kRegular, kFixed, ""},
    {"ppLabel12", kLabel, 147.109, 13.230, 5.820, 3.704, "Cep", kBold, kAuto, ""},
    {"ppDBText17", kData, 154.782, 13.230, 21.960, 3.704, "CEP", kRegular, kFixed, ""},
    {"ppLabel18", kLabel, 1.058, 17.993, 14.288, 3.704, "Fone Res:", kBold, kAuto, ""},
    {"ppDBText8", kData, 17.992, 17.993, 11.112, 3.704, "FONE", kRegular, kAuto, ""},
    {"ppLabel19", kLabel, 48.948, 17.993, 11.113, 3.704, "Celular:", kBold, kAuto, ""},
    {"ppDBText9", kData, 61.119, 17.993, 0.529, 3.704, "CELULAR", kRegular, kAuto, ""},
    {"ppLabel17", kLabel, 91.017, 17.993, 8.467, 3.704, "E-Mail", kBold, kAuto, ""},
    {"ppDBText7", kData, 101.593, 17.992, 90.752, 3.704, "EMAIL", kRegular, kFixed, ""},
    {"ppLabel20", kLabel, 1.058, 22.226, 17.992, 3.704, "Indicado Por", kBold, kAuto, ""},
    {"ppDBText20", kData, 20.108, 22.226, 67.733, 3.704, "INDICADOPOR", kRegular, kFixed, ""},
    {"ppLabel21", kLabel, 90.752, 22.225, 21.961, 3.704, "Acompanhante", kBold, kAuto, ""},
    {"ppDBText21", kData, 115.625, 22.226, 76.988, 3.704, "ACOMPANHANTE", kRegular, kFixed, ""},
    {"ppLabel22", kLabel, 1.058, 26.194, 10.584, 3.704, "Filiação", kBold, kAuto, ""},
    {"ppDBText10", kData, 16.140, 26.725, 79.904, 3.704, "PAI", kRegular, kFixed, ""},
    {"ppDBText11", kData, 110.067, 26.724, 79.904, 3.704, "MAE", kRegular, kFixed, ""},
    {"ppLabel23", kLabel, 1.058, 31.221, 12.171, 3.704, "Cônjuge", kBold, kAuto, ""},
    {"ppDBText12", kData, 16.666, 31.491, 101.336, 3.704, "CONJUGE", kRegular, kFixed, ""},
    {"ppLabel24", kLabel, 1.058, 34.926, 5.557, 3.704, "L.C.", kBold, kAuto, ""},
    {"ppLabel25", kLabel, 82.021, 35.456, 26.194, 3.704, "Doenças Oculares", kBold, kAuto, ""},
    {"ppLabel27", kLabel, 1.058, 39.690, 18.786, 3.704, "Doença Atual", kBold, kAuto, ""},
    {"ppLabel26", kLabel, 82.286, 39.955, 10.318, 3.704, "Alergia", kBold, kAuto, ""},
    {"ppLabel28", kLabel, 1.058, 44.982, 11.642, 3.704, "Cirurgia", kBold, kAuto, ""},
    {"ppLabel29", kLabel, 82.286, 44.718, 12.700, 3.704, "Med.Uso", kBold, kAuto, ""},
    {"ppLabel30", kLabel, 1.058, 50.009, 16.405, 3.704, "ANAMNESE:", kBold, kAuto, ""},
    {"ppLabel40", kLabel, 1.058, 98.425, 27.517, 3.704, "OD. Ultima refração", kBold, kAuto, ""},
    {"ppLabel41", kLabel, 67.204, 98.425, 24.871, 3.704, "OD. Ref. Dinamica", kBold, kAuto, ""},
    {"ppLabel42", kLabel, 132.821, 98.425, 19.050, 3.704, "OD. Ref. Ciclo", kBold, kAuto, ""},
    {"ppLabel46", kLabel, 1.058, 102.130, 3.969, 3.704, "20/", kRegular, kAuto, ""},
    {"ppLabel47", kLabel, 24.342, 102.130, 5.027, 3.704, "Esf:", kRegular, kAuto, ""},
    {"ppLabel51", kLabel, 67.735, 102.130, 3.969, 3.704, "20/", kRegular, kAuto, ""},
    {"ppLabel50", kLabel, 91.018, 102.130, 5.027, 3.704, "Esf:", kRegular, kAuto, ""},
    {"ppLabel55", kLabel, 133.353, 102.130, 3.969, 3.704, "20/", kRegular, kAuto, ""},
    {"ppLabel54", kLabel, 156.637, 102.130, 5.027, 3.704, "Esf:", kRegular, kAuto, ""},
    {"ppLabel48", kLabel, 1.058, 106.363, 6.350, 3.704, "C/Cil:", kRegular, kAuto, ""},
    {"ppLabel52", kLabel, 67.735, 106.363, 6.350, 3.704, "C/Cil:", kRegular, kAuto, ""},
    {"ppLabel56", kLabel, 133.353, 106.363, 6.350, 3.704, "C/Cil:", kRegular, kAuto, ""},
    {"ppLabel49", kLabel, 1.058, 111.390, 6.085, 3.704, "Eixo:", kRegular, kAuto, ""},
    {"ppLabel53", kLabel, 67.735, 110.861, 6.085, 3.704, "Eixo:", kRegular, kAuto, ""},
    {"ppLabel57", kLabel, 133.353, 110.861, 6.085, 3.704, "Eixo:", kRegular, kAuto, ""},
    {"ppLabel45", kLabel, 1.058, 114.829, 27.252, 3.705, "OE. Ultima refração", kBold, kAuto, ""},
    {"ppLabel44", kLabel, 67.204, 115.094, 24.607, 3.704, "OE. Ref. Dinamica", kBold, kAuto, ""},
    {"ppLabel43", kLabel, 132.821, 115.094, 18.786, 3.704, "OE. Ref. Ciclo", kBold, kAuto, ""},
    {"ppLabel64", kLabel, 1.058, 119.062, 3.969, 3.704, "20/", kRegular, kAuto, ""},
    {"ppLabel65", kLabel, 24.342, 119.062, 5.027, 3.704, "Esf:", kRegular, kAuto, ""},
    {"ppLabel66", kLabel, 67.733, 119.062, 3.969, 3.704, "20/", kRegular, kAuto, ""},
    {"ppLabel67", kLabel, 91.017, 119.062, 5.027, 3.704, "Esf:", kRegular, kAuto, ""},
    {"ppLabel68", kLabel, 133.350, 119.062, 3.969, 3.704, "20/", kRegular, kAuto, ""},
    {"ppLabel69", kLabel, 156.634, 119.062, 5.027, 3.704, "Esf:", kRegular, kAuto, ""},
    {"ppLabel63", kLabel, 1.058, 123.296, 6.350, 3.704, "C/Cil:", kRegular, kAuto, ""},
    {"ppLabel62", kLabel, 67.733, 123.296, 6.350, 3.704, "C/Cil:", kRegular, kAuto, ""},
    {"ppLabel61", kLabel, 133.350, 123.296, 6.350, 3.704, "C/Cil:", kRegular, kAuto, ""},
    {"ppLabel60", kLabel, 1.058, 128.323, 6.085, 3.704, "Eixo:", kRegular, kAuto, ""},
    {"ppLabel59", kLabel, 67.733, 127.794, 6.085, 3.704, "Eixo:", kRegular, kAuto, ""},
    {"ppLabel58", kLabel, 133.350, 127.794, 6.085, 3.704, "Eixo:", kRegular, kAuto, ""},
    {"ppLabel36", kLabel, 1.058, 132.027, 19.315, 3.705, "Ceratometria", kBold, kAuto, ""},
    {"ppLabel37", kLabel, 67.204, 132.292, 16.934, 3.704, "Tonometria", kBold, kAuto, ""},
    {"ppLabel38", kLabel, 114.829, 132.292, 9.790, 3.704, "Adição", kBold, kAuto, ""},
    {"ppLabel39", kLabel, 159.544, 132.292, 8.731, 3.704, "Cover", kBold, kAuto, ""},
    {"ppLabel73", kLabel, 67.735, 135.996, 4.763, 3.704, "OD:", kRegular, kAuto, ""},
    {"ppLabel74", kLabel, 115.093, 135.467, 4.763, 3.704, "OD:", kRegular, kAuto, ""},
    {"ppLabel70", kLabel, 1.058, 136.526, 4.763, 3.704, "OD:", kRegular, kAuto, ""},
    {"ppLabel72", kLabel, 67.735, 140.494, 4.498, 3.704, "OE:", kRegular, kAuto, ""},
    {"ppLabel75", kLabel, 115.093, 139.965, 4.498, 3.704, "OE:", kRegular, kAuto, ""},
    {"ppLabel71", kLabel, 1.059, 141.023, 4.498, 3.704, "OE:", kRegular, kAuto, ""},
    {"ppLabel34", kLabel, 1.058, 145.521, 22.490, 3.704, "Biomicroscopia", kBold, kAuto, ""},
    {"ppLabel35", kLabel, 100.540, 145.521, 18.521, 3.704, "Fundoscopia", kBold, kAuto, ""},
    {"ppLabel76", kLabel, 1.053, 149.226, 4.763, 3.704, "OD:", kRegular, kAuto, ""},
    {"ppLabel79", kLabel, 100.017, 148.961, 4.763, 3.704, "OD:", kRegular, kAuto, ""},
    {"ppLabel77", kLabel, 1.053, 162.192, 4.498, 3.704, "OE:", kRegular, kAuto, ""},
    {"ppLabel78", kLabel, 100.017, 161.926, 4.498, 3.704, "OE:", kRegular, kAuto, ""},
    {"ppLabel31", kLabel, 1.058, 179.652, 16.934, 3.705, "Diagnostico", kBold, kAuto, ""},
    {"ppLabel32", kLabel, 1.058, 196.321, 27.252, 3.704, "Receitado\\Indicado", kBold, kAuto, ""},
    {"ppLabel33", kLabel, 129.382, 196.321, 28.045, 3.704, "Exames solicitados", kBold, kAuto, ""},
};

// Each kind yields a different element in MakeShape; a value not listed there falls through
// default into the picture branch.
enum ShapeKind { kFrame, kStripe, kRule, kPicture };

// A shape's box in millimetres within its band; the kind alone decides pen, brush, weight and
// colour.
struct ShapeRow {
  const char* name;
  ShapeKind kind;
  double left, top, width, height;
};

// Shapes, rules and the picture, in drawing order: each band's frame first,
// the stripes before the texts.
constexpr ShapeRow kHeaderShapes[] = {
    {"ppShape41", kFrame, 0.000, 0.000, 196.321, 23.813},
    {"ppLine1", kRule, 98.690, 0.000, 1.587, 23.830},
    {"ppImage1", kPicture, 0.795, 0.795, 97.896, 21.696},
    {"ppShape1", kStripe, 98.690, 7.673, 97.631, 4.233},
    {"ppShape3", kStripe, 98.692, 15.611, 97.631, 4.233},
};

// The outer frame spans the whole 196.321 mm. The refraction boxes split that width in three
// (65.352 + 65.352 + 65.617 = 196.321). Keratometry and tonometry split it in two (65.352 +
// 130.969), with two rules dividing the wider box into Tonometria, Adição and Cover. The last two
// frames start at 195.791 and are 64.029 tall, ending at 259.820, at the band's 259.821 height.
constexpr ShapeRow kDetailShapes[] = {
    {"ppShape42", kFrame, 0.000, 0.000, 196.321, 97.896},
    {"ppShape2", kStripe, 0.265, 0.000, 196.056, 4.498},
    {"ppShape4", kStripe, 0.265, 8.732, 196.056, 4.233},
    {"ppShape5", kStripe, 0.265, 17.463, 196.056, 4.233},
    {"ppShape6", kStripe, 0.265, 26.460, 196.056, 4.233},
    {"ppShape7", kStripe, 0.265, 35.456, 196.056, 4.233},
    {"ppShape8", kStripe, 0.265, 44.453, 196.056, 4.233},
    {"ppShape15", kStripe, 0.000, 97.897, 196.321, 4.233},
    {"ppShape28", kFrame, 0.000, 97.897, 65.352, 17.198},
    {"ppShape29", kFrame, 65.352, 97.897, 65.352, 17.198},
    {"ppShape30", kFrame, 130.704, 97.897, 65.617, 17.198},
    {"ppShape16", kStripe, 0.000, 106.364, 196.321, 4.233},
    {"ppShape17", kStripe, 0.000, 114.831, 196.321, 4.233},
    {"ppShape33", kFrame, 0.000, 115.095, 65.352, 17.198},
    {"ppShape32", kFrame, 65.352, 115.095, 65.352, 17.198},
    {"ppShape31", kFrame, 130.704, 115.095, 65.617, 17.198},
    {"ppShape18", kStripe, 0.000, 123.562, 196.321, 4.233},
    {"ppShape19", kStripe, 0.000, 132.029, 196.321, 4.233},
    {"ppShape35", kFrame, 0.000, 132.293, 65.352, 12.435},
    {"ppShape34", kFrame, 65.352, 132.293, 130.969, 12.435},
    {"ppLine2", kRule, 112.977, 132.293, 2.117, 12.435},
    {"ppLine3", kRule, 157.957, 132.293, 2.117, 12.435},
    {"ppShape20", kStripe, 0.000, 140.495, 196.321, 4.233},
    {"ppShape36", kFrame, 0.000, 144.729, 98.161, 33.602},
    {"ppShape37", kFrame, 98.161, 144.729, 98.161, 33.602},
    {"ppShape9", kStripe, 0.000, 149.227, 196.321, 4.233},
    {"ppShape10", kStripe, 0.000, 157.693, 196.321, 4.233},
    {"ppShape11", kStripe, 0.000, 166.160, 196.321, 4.233},
    {"ppShape12", kStripe, 0.000, 174.891, 196.321, 4.233},
    {"ppShape38", kFrame, 0.000, 178.331, 196.321, 17.463},
    {"ppShape13", kStripe, 0.000, 183.358, 196.321, 4.233},
    {"ppShape14", kStripe, 0.000, 191.825, 196.321, 4.233},
    {"ppShape39", kFrame, 0.000, 195.791, 128.059, 64.029},
    {"ppShape40", kFrame, 128.059, 195.791, 68.263, 64.029},
    {"ppShape21", kStripe, 0.000, 200.556, 196.321, 4.233},
    {"ppShape22", kStripe, 0.000, 209.023, 196.321, 4.233},
    {"ppShape23", kStripe, 0.000, 217.489, 196.321, 4.233},
    {"ppShape24", kStripe, 0.000, 226.485, 196.321, 4.233},
    {"ppShape25", kStripe, 0.000, 234.952, 196.321, 4.233},
    {"ppShape26", kStripe, 0.000, 243.419, 196.321, 4.233},
    {"ppShape27", kStripe, 0.000, 251.885, 196.321, 4.233},
};

// Used only by frames.
constexpr double kPenWidth = 0.75;    // points: one screen pixel
// Used only by the vertical rules.
constexpr double kRuleWeight = 0.75;  // points

// Every text on the sheet goes through this font, so a change here restyles the whole sheet.
report::Font SheetFont(Weight w) {
  report::Font f;
  f.family = "Arial";
  f.size = 8;
  f.bold = w == kBold;
  f.colour = 0;
  return f;
}

// The box is built once from the row. Labels take the text as their caption and ignore format.
// Data texts take it as a field name of kRecordSheetPipeline and carry format as display_format.
Element MakeText(const TextRow& r) {
  const Box box{r.left, r.top, r.width, r.height};
  if (r.kind == kLabel) {
    Label l;
    l.name = r.name;
    l.box = box;
    l.caption = r.text;
    l.font = SheetFont(r.weight);
    l.auto_size = r.size == kAuto;
    return l;
  }
  DataText t;
  t.name = r.name;
  t.box = box;
  t.pipeline = kRecordSheetPipeline;
  t.field = r.text;
  t.font = SheetFont(r.weight);
  t.auto_size = r.size == kAuto;
  t.display_format = r.format;
  return t;
}

// Frames get the frame colour as an outline at kPenWidth, with no brush set here. Stripes clear
// the pen colour and set only the stripe colour as a brush. Rules become lines in the frame
// colour.
Element MakeShape(const ShapeRow& r) {
  const Box box{r.left, r.top, r.width, r.height};
  switch (r.kind) {
    case kFrame: {
      Shape s;
      s.name = r.name;
      s.box = box;
      s.pen_colour = kFrameColour;
      s.pen_width = kPenWidth;
      return s;
    }
    case kStripe: {
      Shape s;
      s.name = r.name;
      s.box = box;
      // Cleared explicitly, whatever Shape's default pen colour is.
      s.pen_colour.reset();
      s.brush_colour = kStripeColour;
      return s;
    }
    case kRule: {
      report::Line l;
      l.name = r.name;
      l.box = box;
      // With LineEdge::Left the line belongs to the box's left side, the row's left value. For
      // example, ppLine1 at 98.690 mm lies between the logo and the header texts.
      l.edge = report::LineEdge::Left;
      l.weight = kRuleWeight;
      l.colour = kFrameColour;
      return l;
    }
    case kPicture:
    default: {
      // The logo bytes are copied into the element's own string on each call. The box is the
      // header's left half, 97.896 by 21.696 mm inside the 23.813 mm frame.
      report::Image im;
      im.name = r.name;
      im.box = box;
      im.jpeg = std::string(ClinicLogoJpeg());
      im.stretch = true;
      im.keep_aspect = false;
      im.center = true;
      return im;
    }
  }
}

// Takes both tables as references to arrays, so their sizes come from the type. Shapes go in
// before texts, so in each band's element list every text follows every shape, the stripes
// included.
template <size_t NS, size_t NT>
Band MakeBand(BandKind kind, const char* name, double height, const ShapeRow (&shapes)[NS],
              const TextRow (&texts)[NT]) {
  Band b;
  b.kind = kind;
  b.name = name;
  b.height = height;
  for (const auto& s : shapes) b.elements.push_back(MakeShape(s));
  for (const auto& t : texts) b.elements.push_back(MakeText(t));
  return b;
}

}  // namespace

// Sets the layout, printer, output and PDF settings first, then pushes the header band before the
// detail band.
Layout RecordSheetLayout() {
  Layout l;
  l.name = "Report";
  l.pipeline = kRecordSheetPipeline;
  l.passes = 2;
  l.auto_stop = false;
  l.columns = 1;
  l.column_width = 0;
  l.printer.printer_name = "Default";
  l.printer.bin_name = "Default";
  l.printer.document_name = "Report";
  l.printer.save_with_device = false;
  // A4 is 210 by 297 mm. With 6.35 mm on each side the printable width is 210 - 12.7 = 197.3 mm,
  // enough for the 196.321 mm frames. The printable height is 297 - 12.7 = 284.3 mm, which holds
  // both bands, 23.813 + 259.821 = 283.634 mm, on one page.
  l.printer.paper = report::Paper{"A4", 9, 210, 297, false};
  l.printer.margins = report::Margins{6.35, 6.35, 6.35, 6.35};
  l.output.device_type = "Screen";
  l.output.default_file_device = "PDF";
  l.output.text_file_name = "($MyDocuments)\\Report.pdf";
  l.output.allow_print_to_file = false;
  l.output.show_print_dialog = false;
  l.output.show_cancel_dialog = false;
  l.output.modal_preview = false;
  l.output.open_file = false;
  l.pdf.embed_fonts = "subset";
  l.pdf.font_encoding = "ansi";
  l.pdf.image_compression = 25;
  l.pdf.encrypt = false;
  l.outline = report::OutlineSettings{true, true, true, true};
  l.thumbnails = report::ThumbnailSettings{true, true};
  l.layer_name = "ppDesignLayer1";
  l.layer_user_name = "Foreground";
  // Only recorded in the layout; this function does not read the file.
  l.stored_template_file = "files/relatorios/prontuario.rtm";
  // The header band is exactly as tall as its outer frame ppShape41, 23.813 mm.
  l.bands.push_back(
      MakeBand(BandKind::Header, "ppHeaderBand1", 23.813, kHeaderShapes, kHeaderTexts));
  l.bands.push_back(
      MakeBand(BandKind::Detail, "ppDetailBand1", 259.821, kDetailShapes, kDetailTexts));
  return l;
}

// The 21 data fields, in the order the data texts appear in the header table (5) and then the
// detail table (16); a field added to a table must also be added here to be listed.
const std::vector<std::string>& RecordSheetColumns() {
  // Built once on the first call; every caller shares the same vector.
  static const std::vector<std::string> columns = {
      "NOME",         "PRONTUARIO", "IDADE",       "DATA",         "HORA", "CONVENIO", "PROFISSAO",
      "NATURALIDADE", "DATANASC",   "SEXO",        "CIDADE",       "UF",   "CEP",      "FONE",
      "CELULAR",      "EMAIL",      "INDICADOPOR", "ACOMPANHANTE", "PAI",  "MAE",      "CONJUGE"};
  return columns;
}

// The lines carry no trailing spaces, so whoever joins them must put a separator between them. The
// first element is several adjacent literals that the compiler joins into one string. Only
// agendamento is an inner join, so a slot without an agendamento row yields nothing. The LEFT
// joins keep the row, with nulls, when the doctor, plan, kind, patient, city or state is missing.
const std::vector<std::string>& RecordSheetStatement() {
  // IDADE: whole years since the birth date (days / 365), and null when the
  // birth date is null, so a sheet without a birth date prints no age.
  static const std::vector<std::string> lines = {
      "SELECT hr.*, a.data, m.nome medico, c.descricao convenio, p.*, t.descricao tipo, "
      "CASE WHEN P.datanasc IS NULL THEN NULL "
      "ELSE CAST(((current_date - P.datanasc) / 365) as INTEGER) END IDADE, "
      "CD.NOME CIDADE, UF.SIGLA UF  FROM horasagendamento HR",
      " join agendamento a on a.codagendamento=hr.codagendamento",
      "LEFT join medicos m on m.codmedico=a.codmedico",
      "LEFT join convenios c on c.codconvenio=hr.codconvenio",
      "LEFT join tipoatendimento t on t.codtipoatendimento=hr.codtipoatendimento",
      "LEFT join pacientes p on p.codpaciente=hr.codpaciente",
      "LEFT JOIN CIDADES CD ON CD.CODCIDADE=P.CODCIDADE",
      "LEFT JOIN UF ON UF.CODUF=CD.CODUF",
      "where codhoraagendamento=:CODHORAAGENDAMENTO",
  };
  // The aliases convenio, IDADE, CIDADE and UF give the names the layout's data texts read.
  return lines;
}

}  // namespace printing
