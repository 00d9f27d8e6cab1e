# The shared start of the screenshot scripts, sourced by them after they have
# set $root and $build. start_screenshot_session TARGET... builds the targets,
# starts a virtual display, and makes the screenshot prefix ($prefix, a 64-bit
# one below the build folder) ready in the Wine environment; the display and
# the prefix's programs end with the script.
start_screenshot_session() {
  [ "$(id -u)" = 0 ] && "$root/tools/setup-machine.sh" >/dev/null
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$(nproc)" --target "$@" >/dev/null
  source "$root/tools/lib/xvfb.sh"
  start_virtual_display
  source "$root/tools/lib/wine-env.sh"
  prefix=$build/wine/screenshots
  export WINEPREFIX=$prefix
  export XDG_DATA_HOME=$build/testhome/data XDG_CONFIG_HOME=$build/testhome/config XDG_CACHE_HOME=$build/testhome/cache
  trap 'wineserver -k 2>/dev/null || true; stop_virtual_display' EXIT
  "$root/tools/lib/make-prefix.sh" "$prefix" win64 >/dev/null
}
