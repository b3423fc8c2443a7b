/*
 * Builds the server's own answers in Portuguese: HTML pages and JSON replies. Every page goes
 * through Page, which puts a title and an HTML body into one fixed document with an inline style.
 * Texts from callers are escaped before they go into a body: HtmlEscape for HTML, JsonString for
 * JSON. HtmlResponse and JsonErrorResponse set Cache-Control to no-store on each answer.
 * DatabaseStuck and StillWaiting share DatabaseMessage, which answers a page's event in JSON and
 * any other request with a page.
 */
#include "web/common/error_pages.h"

#include <algorithm>

#include "web/common/escape.h"

namespace web::error_pages {

namespace {

// Both title and body_html go in as given, with no escaping, so callers pass fixed text or text
// they have already escaped. The 600 reserved bytes cover the fixed markup around the body, so one
// allocation usually suffices.
std::string Page(std::string_view title, std::string_view body_html) {
  std::string html;
  html.reserve(600 + body_html.size());
  html += "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  html += title;
  html +=
      "</title>\n<style>body{font-family:Arial,Helvetica,sans-serif;margin:3em;color:#333}"
      "h1{font-size:1.4em}a{color:#2a6496}</style>\n</head>\n<body>\n";
  html += body_html;
  html += "\n</body>\n</html>\n";
  return html;
}

}  // namespace

std::string SessionExpired() {
  return Page(
      "Sessão encerrada",
      "<h1>Sua sessão expirou</h1>\n"
      "<p>A sessão foi encerrada por falta de uso ou porque o servidor foi reiniciado.</p>\n"
      "<p id=\"nao-salvo\" hidden></p>\n<script src=\"/js/sessao.js\"></script>\n"
      "<p><a id=\"nova-sessao\" href=\"/\">Iniciar uma nova sessão</a></p>");
}

std::string ServerFull() {
  return Page("Servidor cheio",
              "<h1>Servidor cheio</h1>\n"
              "<p id=\"motivo\">O servidor da agenda está atendendo o número máximo de sessões "
              "abertas e não pode abrir uma nova agora.</p>\n"
              "<p>Feche as abas da agenda que não estiver usando ou aguarde alguns minutos e "
              "tente de novo.</p>\n<p><a href=\"/\">Tentar novamente</a></p>");
}

// The message is escaped, so a '<' in a database error shows as text inside the strong element
// with id motivo.
std::string SessionStartFailed(std::string_view message) {
  std::string body =
      "<h1>Não foi possível iniciar a sessão</h1>\n"
      "<p>O sistema não conseguiu preparar a sua sessão:</p>\n<p><strong id=\"motivo\">";
  body += HtmlEscape(message);
  body +=
      "</strong></p>\n<p>Verifique se o banco de dados está disponível e tente novamente.</p>\n"
      "<p><a href=\"/\">Tentar novamente</a></p>";
  return Page("Erro ao iniciar a sessão", body);
}

std::string RequestFailed(std::string_view message) {
  std::string body = "<h1>Erro ao processar a requisição</h1>\n<p><strong id=\"motivo\">";
  body += HtmlEscape(message);
  body += "</strong></p>\n<p><a href=\"/\">Voltar ao início</a></p>";
  return Page("Erro", body);
}

// content_type keeps Response's default, text/html with utf-8.
Response HtmlResponse(int status, std::string body) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  r.headers["Cache-Control"] = "no-store";
  return r;
}

Response FailureResponse(int status, std::string_view message) {
  return HtmlResponse(status, RequestFailed(message));
}

// JsonString adds the quotes and escapes the message, so Erro "x" becomes {"error":"Erro \"x\""}.
Response JsonErrorResponse(int status, std::string_view message) {
  Response r;
  r.status = status;
  r.content_type = "application/json; charset=utf-8";
  r.body = "{\"error\":" + web::JsonString(message) + "}";
  r.headers["Cache-Control"] = "no-store";
  return r;
}

// Any status without its own case gets the plain "Erro", for example 502.
std::string_view StatusText(int status) {
  switch (status) {
    case 400: return "Requisição inválida";
    case 403: return "Acesso negado";
    case 404: return "Arquivo não encontrado";
    case 405: return "Método não permitido";
    case 408: return "Tempo esgotado";
    case 413: return "Conteúdo grande demais";
    case 414: return "Endereço grande demais";
    case 421: return "Nome de servidor desconhecido";
    case 431: return "Cabeçalhos grandes demais";
    case 500: return "Erro interno do servidor";
    case 503: return "Servidor indisponível";
    default: return "Erro";
  }
}

// Integer division truncates: the default limit of 1048576 bytes reads "1024 KB", and a limit
// under 1024 bytes reads "0 KB". The empty updates list leaves the page as it is, apart from the
// alert.
std::string TooLargeEventReply(std::uint64_t limit) {
  return "{\"updates\":[],\"alert\":" +
         web::JsonString("O que foi digitado é grande demais para enviar (o limite é " +
                         std::to_string(limit / 1024) +
                         " KB). Nada foi gravado e tudo continua na tela: encurte o texto e "
                         "tente de novo.") +
         "}";
}

namespace {

// A message about the database for `request`: JSON for a page's event, a
// page otherwise. A submit left its page for this one; `typed` is what the
// page says about what was typed (the tab keeps it: iw.js), in HTML.
Response DatabaseMessage(const Request& request, const std::string& text, std::string_view typed) {
  // IsEventPath excludes the submit path, so only script events get JSON. A submit or "/" gets a
  // whole page, and only a submit gets the typed note, because only a submit left a page behind.
  if (IsEventPath(request.path)) return JsonErrorResponse(503, text);
  std::string body =
      "<h1>Banco de dados sem resposta</h1>\n<p id=\"motivo\">" + HtmlEscape(text) + "</p>\n";
  if (request.path == kSubmitPath) body += typed;
  body += "<p><a id=\"voltar\" href=\"/\">Voltar à agenda</a></p>";
  return HtmlResponse(503, Page("Banco de dados sem resposta", body));
}

}  // namespace

// A stuck submit ends on its own: failed, its page comes back with what was
// typed as after any refused submit; done, there is nothing to put back.
Response DatabaseStuck(const Request& request, std::chrono::milliseconds limit) {
  // Rounds the limit to the nearest whole second, with at least 1: 1499 ms gives (1499+500)/1000 =
  // 1, 1500 ms gives 2, and 200 ms gives 0, which max raises to 1.
  const auto seconds = std::max<long long>(1, (limit.count() + 500) / 1000);
  return DatabaseMessage(request,
                         "O banco de dados não respondeu em " + std::to_string(seconds) +
                             " s. A operação continua aguardando e pode ainda ser "
                             "concluída: confira a agenda antes de repeti-la.",
                         "<p id=\"digitado\">Se a operação não for concluída, o que foi digitado "
                         "volta para a tela quando a agenda abrir de novo.</p>\n");
}

// A submit answered so was not done: the page's script (js/banco_sem_resposta.js)
// marks what the tab sent to be put back when the same page opens again.
Response StillWaiting(const Request& request) {
  // Unlike DatabaseStuck's note, this digitado paragraph starts hidden and is followed by the
  // banco_sem_resposta.js script.
  return DatabaseMessage(request,
                         "A operação anterior ainda está aguardando o banco de dados, e este "
                         "pedido não foi feito. Aguarde um pouco e tente de novo.",
                         "<p id=\"digitado\" hidden>O que foi digitado ficou guardado e volta "
                         "para a tela quando a agenda abrir de novo.</p>\n"
                         "<script src=\"/js/banco_sem_resposta.js\"></script>\n");
}

// The same text, for example "404 Arquivo não encontrado", serves as both the document title and
// the heading. It comes from StatusText and is not escaped.
std::string HttpError(int status) {
  std::string title = std::to_string(status) + " " + std::string(StatusText(status));
  return Page(title, "<h1>" + title + "</h1>");
}

}  // namespace web::error_pages
