#!/usr/bin/env bash
# Lays out a web site that serves Webgate's pages through lighttpd (mod_cgi, or mod_fastcgi with
# --fastcgi) and writes its lighttpd configuration.
# Run lighttpd on it with:  lighttpd -D -f SITE/lighttpd.conf
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: lighttpd_site.sh --site DIR --port PORT --webgate PATH [options]

Makes (or refreshes) the site folder DIR:
  DIR/lighttpd.conf   the server configuration
  DIR/web/            document root and the CGI's working folder: the request files data.qrl,
                      setv.qrl, settings.qrl, values.qrl, metrics.qrl and overview.qrl (empty:
                      lighttpd gives their path to Webgate: as first argument of a
                      CGI run, as SCRIPT_FILENAME of a FastCGI request)
                      and www/, the page templates
  DIR/run/            with --fastcgi, the sockets lighttpd gives its Webgate processes (only
                      the server's user may enter it)
  DIR/log/            lighttpd's error log (Webgate's stderr is lighttpd's own: the terminal, or
                      the system journal when lighttpd -D runs as a service)
  DIR/<NAME>.id       the equipment kind marker, with --marker (any earlier *.id is removed)

Options:
  --site DIR          the site folder (created when missing)
  --port PORT         TCP port to listen on
  --webgate PATH      the Webgate program (absolute path)
  --bind ADDR         address to listen on (default 127.0.0.1: only this PC; open it wider only
                      behind an access control, since setv.qrl writes variables)
  --www DIR           templates to copy into DIR/web/www (default: the www/ folder of the project)
  --uplot DIR         uPlot's dist/ folder, copied into DIR/web for the trends (default: the
                      project's node_modules/uplot/dist, installed by ./quorrel deps)
  --marker NAME       equipment kind marker file, e.g. Pch200.id, PcChoc.id, Station.id
  --instance NAME     QR_INSTANCE given to Webgate (default: this shell's QR_INSTANCE, if any)
  --runtime-dir DIR   QR_RUNTIME_DIR given to Webgate (default: this shell's, if any)
  --user NAME         user lighttpd switches to after binding (when started as root), with
                      that user's own groups (its primary group and those it joined)
  --group NAME        the instance group (QR_GROUP given to Webgate): the suite runs with
                      QR_GROUP=NAME and --user is a member, so Webgate may use the table
  --fastcgi           serve the same URLs through mod_fastcgi: lighttpd starts Webgate
                      processes that each answer request after request (instead of one run of
                      Webgate per request through mod_cgi)
  --procs N           with --fastcgi, how many Webgate processes lighttpd keeps (default 4,
                      1-64): as many requests are answered at once
  -h, --help          this text

lighttpd gives a CGI program none of its own environment, so the instance variables (and TZ
and QR_COMPUTERNAME, when set here) are written into the configuration for Webgate; the FastCGI
processes get the same ones (and PATH), nothing else of lighttpd's environment.
USAGE
}

die() { echo "lighttpd_site.sh: $*" >&2; exit 2; }

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
site="" port="" webgate="" bind="127.0.0.1" www="$here/../www" marker="" user=""
uplot="$here/../node_modules/uplot/dist" fastcgi="" procs=4
instance=${QR_INSTANCE:-} runtime=${QR_RUNTIME_DIR:-} group=${QR_GROUP:-}
while [ $# -gt 0 ]; do
  case "$1" in
    --site) site=${2:?}; shift 2 ;;
    --port) port=${2:?}; shift 2 ;;
    --webgate) webgate=${2:?}; shift 2 ;;
    --bind) bind=${2:?}; shift 2 ;;
    --www) www=${2:?}; shift 2 ;;
    --uplot) uplot=${2:?}; shift 2 ;;
    --marker) marker=${2:?}; shift 2 ;;
    --instance) instance=${2:?}; shift 2 ;;
    --runtime-dir) runtime=${2:?}; shift 2 ;;
    --user) user=${2:?}; shift 2 ;;
    --group) group=${2:?}; shift 2 ;;
    --fastcgi) fastcgi=1; shift ;;
    --procs) procs=${2:?}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; die "unknown option '$1'" ;;
  esac
done

[ -n "$site" ] || die "--site is needed"
[[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || die "--port needs 1-65535"
[[ "$webgate" = /* ]] && [ -x "$webgate" ] || die "--webgate needs the absolute path of Webgate"
[ -d "$www" ] || die "no template folder $www"
if [ -n "$user" ]; then
  # lighttpd keeps root's groups unless it is given one: name the user's own primary group.
  user_group=$(id -gn -- "$user" 2>/dev/null) || die "no user '$user'"
  # The runtime folder is private to its user: Webgate under another user makes its own.
  runtime=""
fi
[[ "$procs" =~ ^[0-9]+$ ]] && [ "$procs" -ge 1 ] && [ "$procs" -le 64 ] || die "--procs needs 1-64"
# lighttpd splits bin-path at blanks into the program and its arguments.
[[ -z "$fastcgi" || "$webgate" != *[[:space:]]* ]] || die "--fastcgi needs a Webgate path without blanks"
[[ -z "$marker" || "$marker" =~ ^[A-Za-z0-9_.-]+\.[iI][dD]$ ]] || die "--marker needs a name like Pch200.id"

mkdir -p "$site"
site=$(cd "$site" && pwd)

# Texts go into the configuration between double quotes: refuse what would end them.
quoted() {
  case "$1" in *'"'*|*'\'*|*$'\n'*) die "unsupported character in '$1'" ;; esac
  printf '"%s"' "$1"
}

mkdir -p "$site/web/www" "$site/log" "$site/tmp"
cp -f "$www"/*.html "$site/web/www/"
cp -f "$www"/*.css "$www"/*.js "$site/web/" 2>/dev/null || true
# uPlot draws the data pages' trends; without it they show their values alone.
if [ -f "$uplot/uPlot.iife.min.js" ]; then
  # Lower-case names: the server looks files up in lower case.
  cp -f "$uplot/uPlot.iife.min.js" "$site/web/uplot.iife.min.js"
  cp -f "$uplot/uPlot.min.css" "$site/web/uplot.min.css"
else
  echo "lighttpd_site.sh: no uPlot in $uplot (./quorrel deps installs it): no trends" >&2
fi
for request in data setv settings values metrics overview; do : > "$site/web/$request.qrl"; done
# lighttpd opens its log and upload folders as the user it switched to.
[ -z "$user" ] || chown "$user:$user_group" "$site/log" "$site/tmp" || die "cannot give $site/log to $user"
if [ -n "$fastcgi" ]; then
  # The sockets take requests that lighttpd has not checked: no one else may connect to them.
  mkdir -p "$site/run"
  chmod 700 "$site/run"
  [ -z "$user" ] || chown "$user:$user_group" "$site/run" || die "cannot give $site/run to $user"
  socket="$site/run/webgate.sock"
  # A socket path holds at most 107 bytes; lighttpd adds "-N" for each process.
  [ ${#socket} -le 100 ] || die "the site folder's path is too long for its FastCGI sockets"
fi
if [ -n "$marker" ]; then
  rm -f "$site"/*.[iI][dD]
  : > "$site/$marker"
fi

env_items=()
[ -n "$instance" ] && env_items+=("$(quoted QR_INSTANCE) => $(quoted "$instance")")
[ -n "$runtime" ] && env_items+=("$(quoted QR_RUNTIME_DIR) => $(quoted "$runtime")")
[ -n "$group" ] && env_items+=("$(quoted QR_GROUP) => $(quoted "$group")")
[ -n "${TZ:-}" ] && env_items+=("$(quoted TZ) => $(quoted "$TZ")")
[ -n "${QR_COMPUTERNAME:-}" ] && env_items+=("$(quoted QR_COMPUTERNAME) => $(quoted "$QR_COMPUTERNAME")")
env_list=$(IFS=,; echo "${env_items[*]:-}")

{
  echo "# Written by lighttpd_site.sh; run: lighttpd -D -f $site/lighttpd.conf"
  if [ -n "$fastcgi" ]; then
    echo 'server.modules = ("mod_access", "mod_setenv", "mod_fastcgi")'
  else
    echo 'server.modules = ("mod_access", "mod_setenv", "mod_cgi")'
  fi
  echo "server.document-root = $(quoted "$site/web")"
  echo "server.bind = $(quoted "$bind")"
  echo "server.port = $port"
  echo "server.errorlog = $(quoted "$site/log/error.log")"
  echo "server.upload-dirs = ($(quoted "$site/tmp"))"
  echo 'server.tag = "Quorrel"'
  if [ -n "$user" ]; then
    echo "server.username = $(quoted "$user")"
    echo "server.groupname = $(quoted "$user_group")"
  fi
  echo '# Request names compare without case, as on the Windows servers the pages came from.'
  echo 'server.force-lowercase-filenames = "enable"'
  echo 'index-file.names = ("data.qrl")'
  echo 'mimetype.assign = (".html" => "text/html; charset=windows-1252", ".css" => "text/css",'
  echo '                   ".js" => "text/javascript",'
  echo '                   ".png" => "image/png", "" => "application/octet-stream")'
  if [ -n "$fastcgi" ]; then
    echo '# Webgate processes that lighttpd starts with the listening socket on standard input.'
    echo "fastcgi.server = (\".qrl\" => ((\"socket\" => $(quoted "$socket"), \"bin-path\" => $(quoted "$webgate"),"
    echo "                               \"max-procs\" => $procs, \"bin-copy-environment\" => (\"PATH\"),"
    echo "                               \"bin-environment\" => ($env_list))))"
  else
    echo "cgi.assign = (\".qrl\" => $(quoted "$webgate"))"
    echo "setenv.add-environment = ($env_list)"
  fi
  echo '# The raw templates are not pages.'
  echo '$HTTP["url"] =~ "(?i)^/www/" { url.access-deny = ("") }'
} > "$site/lighttpd.conf"

echo "$site/lighttpd.conf"
