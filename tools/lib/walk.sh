# One walk through the installer's windows, for tools/demo.sh and
# tools/screenshots.sh, sourced by them after the shared start
# (tools/lib/start.sh) has made $build and the prefix ready. Every step leaves
# a screenshot of what it shows in $shots, numbered in the order taken.
#   walk_begin SHOTS    empties SHOTS and starts $build/VQSetup.exe
#   walk_language       outside a Cyrillic locale: the language question, answered Да
#   walk_licence        the licence page, then with its box ticked
#   walk_settings       Next: the settings page
#   walk_folder_picker  "...": the folder picker, closed again
#   walk_install        Next: the question about a folder others can change (answered Yes),
#                       the progress window, the closing message, the program started
#   walk_cancel         Cancel on the wizard
#   walk_end            waits until the installer has ended
walk_licence_box='подтверждаю, что соглашение прочитано полностью, все его положения приняты.'

drive() { wine "$build/testdriver/vqdrive.exe" "$@" >/dev/null; }

# shot NAME: the screen, once the window has been drawn, cut to the windows
# shown (the virtual screen is black around them).
walk_count=0
shot() {
  walk_count=$((walk_count + 1))
  local file
  file=$shots/$(printf '%02d' "$walk_count")-$1.png
  sleep 1
  import -window root -trim +repage "$file"
  echo "screenshot: $file"
}

walk_begin() {
  shots=$1
  walk_count=0
  rm -rf "$shots"
  mkdir -p "$shots"
  wine "$build/VQSetup.exe" &
  walk_installer=$!
}

walk_language() {
  case ${LC_ALL:-${LANG:-}} in
    ru_RU*|kk_KZ*) return 0 ;;  # Cyrillic locales: no question
  esac
  drive wait-window '#32770' 20000
  shot language-question
  drive answer-box 'Да'
}

walk_licence() {
  drive wait-window TSetupForm 20000 || { echo "the wizard did not open" >&2; return 1; }
  shot licence-page
  drive click TSetupForm "$walk_licence_box"
  shot licence-accepted
}

walk_settings() {
  drive click TSetupForm 'Далее'
  shot settings-page
}

walk_folder_picker() {
  # The button shows "...", and holds the name a screen reader reads.
  local browse='Browse…'
  case ${LC_ALL:-${LANG:-}} in
    ru_RU*|kk_KZ*) browse='Обзор…' ;;
  esac
  drive click TSetupForm "$browse"
  drive wait-window '#32770' 20000
  shot folder-picker
  drive close '#32770'
  drive wait-window TSetupForm 20000
}

walk_install() {
  drive click TSetupForm 'Далее'
  # Under Wine, which keeps no security descriptors, every folder reads as
  # its user's own: the installer asks whether to go on into a folder others
  # can change, and the walk goes on (Yes, the first button).
  if drive wait-window '#32770' 5000; then
    shot folder-question
    drive answer-box-first
  fi
  drive wait-window PlainWindow 20000 && shot progress
  drive read-box 60000
  shot closing-message
  drive answer-box 'ОК'
  drive wait-window TVQMainForm 20000 && shot program-started
}

walk_cancel() { drive click TSetupForm 'Отмена'; }

walk_end() { wait "$walk_installer" || true; }
