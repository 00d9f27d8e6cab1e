# The Wine environment of the project's scripts, sourced by them and by
# tools/lib/wine-on-display.sh, through which CTest runs every Windows program.
# Wine's own messages are off, the Mono and Gecko installers are skipped, and
# Wine's menu builder, which reads every new shell link and holds it open for a
# moment, does not run. The prefix (WINEPREFIX) is each caller's own.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

# winpath PATH: a path of this machine as the Windows programs under Wine name
# it (the root of the file system is drive Z:).
winpath() { printf 'Z:%s\n' "${1//\//\\}"; }
