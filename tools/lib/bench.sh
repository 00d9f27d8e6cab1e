# The benchmarks' part of the shared start (tools/lib/start.sh, sourced here),
# sourced by the benchmark scripts after they have set $root: their usual
# payload, the configuration of a benchmark build with a stand-in payload of
# given sizes, and the payload's file names as that build's payload table
# lists them.
source "$root/tools/lib/start.sh"

# The benchmarks' usual payload: one package of 240 MiB and twelve of 14 MiB,
# all incompressible, 408 MiB with the other three files.
BENCH_VQF_BYTES=251658240
BENCH_PAK_BYTES=14680064

# bench_configure BUILD VQF_BYTES PAK_BYTES [further cmake arguments]
bench_configure() {
  local build=$1 vqf=$2 pak=$3
  shift 3
  vq_configure "$build" -DVQ_VQF_SIZE="$vqf" -DVQ_PAK_SIZE="$pak" "$@"
}

# payload_files BUILD: the sixteen file names, from the table the configured
# build wrote.
payload_files() { awk '{print $1}' "$1/payload-table.txt"; }
