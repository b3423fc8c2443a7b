#!/usr/bin/env bash
# Copies the pinned browser libraries from node_modules into wwwroot/lib, the
# folder the server serves at /lib/. Templates refer to these paths:
#   /lib/jquery/jquery.min.js
#   /lib/bootstrap/css/bootstrap.min.css   /lib/bootstrap/js/bootstrap.min.js   /lib/bootstrap/fonts/*
#   /lib/moment/moment.min.js
#   /lib/fullcalendar/fullcalendar.min.js  /lib/fullcalendar/fullcalendar.min.css
#   /lib/fullcalendar/locale/pt-br.js
#   /lib/datatables/jquery.dataTables.min.js  /lib/datatables/dataTables.bootstrap.min.js
#   /lib/datatables/dataTables.bootstrap.min.css
#   /lib/datatables/pt-BR.js (the package's Portuguese texts made the tables' default language)
#   /lib/sweetalert/sweetalert.min.js      /lib/sweetalert/sweetalert.css
#   /lib/font-awesome/css/font-awesome.min.css  /lib/font-awesome/fonts/*
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
nm="$root/node_modules"
lib="$root/wwwroot/lib"
stamp="$lib/.stamp"
if [ -f "$stamp" ] && [ "$stamp" -nt "$root/package-lock.json" ]; then
  exit 0
fi
rm -rf "$lib"
mkdir -p "$lib"/{jquery,bootstrap,moment,fullcalendar/locale,datatables,sweetalert,font-awesome}
cp "$nm/jquery/dist/jquery.min.js" "$lib/jquery/"
cp -r "$nm/bootstrap/dist/css" "$nm/bootstrap/dist/js" "$nm/bootstrap/dist/fonts" "$lib/bootstrap/"
cp "$nm/moment/min/moment.min.js" "$lib/moment/"
cp "$nm/fullcalendar/dist/fullcalendar.min.js" "$nm/fullcalendar/dist/fullcalendar.min.css" \
   "$nm/fullcalendar/dist/fullcalendar.print.min.css" "$lib/fullcalendar/"
cp "$nm/fullcalendar/dist/locale/pt-br.js" "$lib/fullcalendar/locale/"
cp "$nm/datatables.net/js/jquery.dataTables.min.js" "$nm/datatables.net-bs/js/dataTables.bootstrap.min.js" \
   "$nm/datatables.net-bs/css/dataTables.bootstrap.min.css" "$lib/datatables/"
# DataTables' Brazilian Portuguese texts (datatables.net-plugins' i18n file),
# wrapped so that loading the file makes them every table's default.
{
  printf '(function ($) {\n  if (!$ || !$.fn || !$.fn.dataTable) return;\n'
  printf '  $.extend(true, $.fn.dataTable.defaults, { language: '
  cat "$nm/datatables.net-plugins/i18n/pt-BR.json"
  printf ' });\n}(window.jQuery));\n'
} > "$lib/datatables/pt-BR.js"
cp "$nm/sweetalert/dist/sweetalert.min.js" "$nm/sweetalert/dist/sweetalert.css" "$lib/sweetalert/"
cp -r "$nm/font-awesome/css" "$nm/font-awesome/fonts" "$lib/font-awesome/"
touch "$stamp"
