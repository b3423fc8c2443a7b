/*
 * Ties a Report's layout, pipeline and devices together. SetLayout and CurrentLayout move the
 * output settings between the layout and the public fields. PrintReport and PrintToDevices both
 * end in Run, which checks and opens the pipeline, then passes the folded layout to a device.
 */
#include "report/report.h"

#include "report/error.h"
#include "report/layout_file.h"
#include "report/pdf_device.h"
#include "rtl/strings.h"

namespace report {
namespace {

// Closes the pipeline when the report is done with it, whatever happened.
class CloseWhenDone {
 public:
  // Keeps the pipeline only when one is given and its CloseDataSource is set; otherwise the
  // destructor does nothing.
  explicit CloseWhenDone(DataPipeline* p) : p_(p && p->CloseDataSource ? p : nullptr) {}
  CloseWhenDone(const CloseWhenDone&) = delete;
  CloseWhenDone& operator=(const CloseWhenDone&) = delete;
  ~CloseWhenDone() {
    if (!p_) return;
    try {
      p_->Close();
    } catch (...) {
      // A failure to close must not hide the report's own outcome.
    }
  }

 private:
  DataPipeline* p_;
};

}  // namespace

void PdfFileDevice::Print(const Layout& layout, DataPipeline* pipeline) {
  PrintPdf(layout, pipeline, path_);
}

void ReportTemplate::LoadFromFile() {
  if (FileName.empty()) throw Error("Nenhum arquivo de modelo de relatório foi indicado.");
  owner_->SetLayout(ReadLayoutFile(FileName));
}

void ReportTemplate::SaveToFile() const {
  if (FileName.empty()) throw Error("Nenhum arquivo de modelo de relatório foi indicado.");
  WriteLayoutFile(owner_->CurrentLayout(), FileName);
}

Report::Report(Layout layout) {
  SetLayout(std::move(layout));
}

void Report::SetLayout(Layout layout) {
  layout_ = std::move(layout);
  DeviceType = layout_.output.device_type;
  TextFileName = layout_.output.text_file_name;
  AllowPrintToFile = layout_.output.allow_print_to_file;
  ShowPrintDialog = layout_.output.show_print_dialog;
  // A file name already set on the template wins over the one stored in the layout; the stored one
  // only fills an empty name.
  if (Template.FileName.empty()) Template.FileName = layout_.stored_template_file;
}

Layout Report::CurrentLayout() const {
  Layout l = layout_;
  l.output.device_type = DeviceType;
  l.output.text_file_name = TextFileName;
  l.output.allow_print_to_file = AllowPrintToFile;
  l.output.show_print_dialog = ShowPrintDialog;
  return l;
}

void Report::AttachDevice(std::unique_ptr<OutputDevice> device) {
  if (device) devices_.push_back(std::move(device));
}

void Report::PrintToDevices() {
  // Devices run in attachment order; an Error from one propagates and the later ones are not
  // printed.
  for (auto& d : devices_) Run(*d);
}

void Report::PrintReport() {
  if (ShowPrintDialog)
    throw Error(
        "O relatório pede o diálogo de impressão, que não existe no servidor "
        "(ShowPrintDialog deve ficar desligado).");
  // The match ignores case, so "PDF" passes. The checks run in this order, so a report with the
  // dialog on fails on that even when its device is also wrong.
  const std::string device = rtl::LowerAscii(DeviceType);
  if (device != "pdf")
    throw Error("Dispositivo de impressão \"" + DeviceType +
                "\" não disponível: este servidor só gera arquivos PDF.");
  if (!AllowPrintToFile)
    throw Error(
        "O relatório não tem permissão de imprimir em arquivo (AllowPrintToFile desligado).");
  if (TextFileName.empty()) throw Error("Falta o nome do arquivo PDF (TextFileName).");
  PdfFileDevice pdf(TextFileName);
  Run(pdf);
}

void Report::Run(OutputDevice& device) {
  DataPipeline* pipeline = nullptr;
  // A layout that names no pipeline prints with a null one even when the report has one set, and
  // that one is neither opened nor closed.
  if (!layout_.pipeline.empty()) {
    if (!pipeline_)
      throw Error("O relatório \"" + layout_.name + "\" lê os dados \"" + layout_.pipeline +
                  "\", mas nenhum dado foi ligado a ele.");
    if (pipeline_->UserName() != layout_.pipeline)
      throw Error("O modelo do relatório lê os dados \"" + layout_.pipeline +
                  "\", mas o relatório está ligado a \"" + pipeline_->UserName() + "\".");
    pipeline = pipeline_;
  }
  // The closer is built before Open, so a pipeline whose Open throws is still closed when
  // CloseDataSource is on.
  CloseWhenDone closer(pipeline);
  if (pipeline) pipeline->Open();
  device.Print(CurrentLayout(), pipeline);
}

}  // namespace report
