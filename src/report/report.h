// The report component: a layout, its data pipeline and its output devices.
//
// A Report carries a layout (the one given at construction until a template
// file replaces it) and prints it over its data pipeline:
//
//   report.Template.FileName = folder + "/prontuario.rtm";
//   report.Template.LoadFromFile();    // replaces the layout; errors name file and line
//   report.DeviceType = "pdf";         // device names match without regard to case
//   report.AllowPrintToFile = true;
//   report.ShowPrintDialog = false;
//   report.TextFileName = folder + "/consulta-12.pdf";
//   report.PrintToDevices();           // prints to attached devices (none: nothing)
//   report.PrintReport();              // prints through DeviceType into TextFileName
//
// Loading a template also takes over the output settings it stores
// (DeviceType, TextFileName, AllowPrintToFile, ShowPrintDialog); set them after
// loading to override them. The only device of this engine is "PDF": any other
// device type, a print dialog (no one sits at the server to answer it), a file
// device without AllowPrintToFile or without TextFileName are errors. Every
// failure is a report::Error; the file at TextFileName is replaced whole or
// not at all. When the pipeline's CloseDataSource is on, the pipeline is
// closed after printing, also after a failure.
// A Report belongs to one thread at a time (a session's request); it is not
// copyable and keeps a pointer to its pipeline, which must outlive it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "report/data_pipeline.h"
#include "report/layout.h"

namespace report {

// An output attached to a report for PrintToDevices.
class OutputDevice {
 public:
  OutputDevice() = default;
  OutputDevice(const OutputDevice&) = delete;
  OutputDevice& operator=(const OutputDevice&) = delete;
  virtual ~OutputDevice() = default;
  virtual void Print(const Layout& layout, DataPipeline* pipeline) = 0;
};

// Writes the report into a PDF file (see report/pdf_device.h).
class PdfFileDevice : public OutputDevice {
 public:
  explicit PdfFileDevice(std::string path) : path_(std::move(path)) {}
  void Print(const Layout& layout, DataPipeline* pipeline) override;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class Report;

// The report's template: the layout file it loads and saves.
class ReportTemplate {
 public:
  ReportTemplate(const ReportTemplate&) = delete;
  ReportTemplate& operator=(const ReportTemplate&) = delete;

  std::string FileName;

  // Replaces the report's layout with the one in FileName. On any error the
  // report keeps its layout; the error names the file (and the line).
  void LoadFromFile();
  // Writes the report's layout, with its current output settings, to FileName.
  void SaveToFile() const;

 private:
  friend class Report;
  explicit ReportTemplate(Report* owner) : owner_(owner) {}
  Report* owner_;
};

class Report {
 public:
  explicit Report(Layout layout = Layout{});
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  ReportTemplate Template{this};
  std::string DeviceType;
  bool AllowPrintToFile = false;
  bool ShowPrintDialog = false;
  std::string TextFileName;

  // The pipeline the report walks; not owned. Its UserName must be the one
  // the layout names.
  void SetDataPipeline(DataPipeline* pipeline) { pipeline_ = pipeline; }
  DataPipeline* GetDataPipeline() const { return pipeline_; }

  void AttachDevice(std::unique_ptr<OutputDevice> device);
  void DetachDevices() { devices_.clear(); }

  // Prints to every attached device; with none attached nothing happens.
  void PrintToDevices();
  // Prints through the device named by DeviceType.
  void PrintReport();

  // The layout with the current output settings folded in.
  Layout CurrentLayout() const;
  const Layout& layout() const { return layout_; }
  // Replaces the layout and takes over its output settings.
  void SetLayout(Layout layout);

 private:
  void Run(OutputDevice& device);

  Layout layout_;
  DataPipeline* pipeline_ = nullptr;
  std::vector<std::unique_ptr<OutputDevice>> devices_;
};

}  // namespace report
