// web/page/template_processor.h: the page's template processor component and
// the parsed-template cache behind it.
//
// A page's template file is <application folder>/Templates/<class name
// without its leading T or t>.html (TemplateFileName overrides the name).
// Tags are {%NAME%}; a name is compared with the page's control names without
// case. A tag that names no control goes to OnUnknownTag(AName, VValue) with
// VValue empty; what the handler leaves in VValue replaces the tag (nothing
// when there is no handler). The processor also injects the UTF-8 meta tag,
// /css/iw.css, /lib/jquery/jquery.min.js and /js/iw.js at the start of the
// head, wraps the body content in the page's submit form, and rewrites
// attribute values that begin with "../files/" to "/files/".
//
// Parsed templates are cached per file and re-read when the file's time or
// size changes. The cache is shared by all sessions and guarded by a mutex;
// the component itself is used only on the worker thread that holds the
// session's lock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web/page/component.h"

namespace web {

class TIWTemplateProcessorHTML : public TComponent {
 public:
  TIWTemplateProcessorHTML(TIWAppForm* AOwner, const std::string& AName)
      : TComponent(AOwner, AName) {}
  // Replaces a tag that names no control; VValue arrives empty.
  std::function<void(const std::string& AName, std::string& VValue)> OnUnknownTag;
  // File name inside the Templates folder; empty: the naming rule.
  std::string TemplateFileName;
  bool RenderStyles = false;  // the processor adds no style sheet of its own

 protected:
  ~TIWTemplateProcessorHTML() override = default;
};

// ---- the parsed form of a template file (framework side) ----
struct TemplateSegment {
  enum Kind { kText, kTag, kHeadInject, kFormOpen, kFormClose, kTitle, kTitleEnd } kind;
  std::string text;   // kText: literal HTML; kTag: the name as written; kTitle: the title
  std::string upper;  // kTag: the name in capitals
};

struct ParsedTemplate {
  std::vector<TemplateSegment> segments;
  std::size_t literal_size = 0;  // bytes of literal text, to reserve output
};

// Parses template text (pure; any thread).
std::shared_ptr<const ParsedTemplate> ParseTemplate(const std::string& html);

// The parsed template of a file, from the cache when the file is unchanged;
// nullptr when the file does not exist. Throws when it exists but cannot be
// read. Any thread.
std::shared_ptr<const ParsedTemplate> LoadTemplate(const std::string& path);

// The template file name for a page class name: "Tfprincipal" -> "fprincipal.html".
std::string TemplateFileNameFor(const std::string& class_name);

}  // namespace web
