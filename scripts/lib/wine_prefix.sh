# Shared by the scripts that run the Windows programs under Wine (sourced): the
# GUI tests, the screenshots and the tray benchmark.

# new_wine_prefix PREFIX LOG: a fresh Wine prefix, exported as WINEPREFIX, with
# Wine's own output sent to LOG (its services would keep a pipe open), no
# Gecko or Mono prompts and no menu entries of the host for what is installed.
new_wine_prefix() {
  rm -rf "$1"
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
  wineboot -i >"$2" 2>&1 </dev/null || true
  wineserver -w
}

# restart_wine_server LOG: Wine reads its ports and drives when its server
# starts; the new server is kept running, its output sent to LOG.
restart_wine_server() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  wineserver -p 2>>"$1" </dev/null >>"$1"
}
