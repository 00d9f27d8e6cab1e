# The shared start of the project's scripts, sourced by them after they have
# set $root (the checkout). It brings the Wine environment (winpath) and the
# virtual displays, and the steps of a start, which a script takes in this
# order, each only when it needs it:
#   vq_machine                       as root: installs what the machine lacks
#   vq_configure BUILD [CMAKE ARG..] a Release configuration of BUILD
#   vq_build BUILD [TARGET...]       builds the targets (everything without any)
#   vq_display                       one more virtual display, as $DISPLAY
#   vq_prefix DIR ARCH               the Wine prefix DIR (made when new) as
#                                    $WINEPREFIX, its server running
# vq_start BUILD PREFIX TARGET... takes them all for the common case: a
# 64-bit prefix on a virtual display of its own.
# However the script ends, the Wine programs of its prefixes (and of every
# prefix below a folder named to vq_end_wine_below) end, and its virtual
# displays stop.
source "$root/tools/lib/wine-env.sh"
source "$root/tools/lib/xvfb.sh"

VQ_PREFIXES=()
VQ_PREFIX_ROOTS=()

vq_machine() {
  if [ "$(id -u)" = 0 ]; then
    "$root/tools/setup-machine.sh" >/dev/null
  fi
}

vq_configure() {
  local build=$1
  shift
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@"
}

vq_build() {
  local build=$1
  shift
  if [ $# -gt 0 ]; then
    cmake --build "$build" -j "$(nproc)" --target "$@"
  else
    cmake --build "$build" -j "$(nproc)"
  fi
}

vq_display() { start_virtual_display; }

# The desktop's data that Wine writes for the prefix's programs (menus, file
# types) stays in a folder beside the prefix, not in the user's home.
vq_prefix() {
  local dir=$1 arch=$2 home=${1%/}.home
  VQ_PREFIXES+=("$dir")
  export WINEPREFIX=$dir
  export XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
  "$root/tools/lib/make-prefix.sh" "$dir" "$arch" >/dev/null
}

vq_end_wine_below() { VQ_PREFIX_ROOTS+=("$1"); }

vq_start() {
  local build=$1 prefix=$2
  shift 2
  vq_machine
  vq_configure "$build" >/dev/null
  vq_build "$build" "$@" >/dev/null
  vq_display
  vq_prefix "$prefix" win64
}

vq_finish() {
  local p below
  for below in "${VQ_PREFIX_ROOTS[@]}"; do
    for p in "$below"/*/; do
      [ -d "$p" ] && VQ_PREFIXES+=("$p")
    done
  done
  for p in "${VQ_PREFIXES[@]}"; do
    WINEPREFIX=$p wineserver -k 2>/dev/null || true
  done
  stop_virtual_display
}
trap vq_finish EXIT
