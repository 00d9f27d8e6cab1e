# The walk through the installer's windows after its start-up checks, sourced
# by tools/demo.sh (which provides `drive`, `shot` and $installer): the licence
# page, the settings page, the progress window, the closing message and the
# started program, each left as a screenshot.
licence='подтверждаю, что соглашение прочитано полностью, все его положения приняты.'
drive find Quonel "$licence" 20000 || { echo "the wizard did not open" >&2; exit 1; }
shot licence-page
drive press Quonel "$licence" >/dev/null
shot licence-accepted
drive press Quonel 'Далее' >/dev/null
shot settings-page
drive press Quonel 'Далее' >/dev/null
drive wait-window PlainWindow 20000 >/dev/null && shot progress
drive read-box 60000 >/dev/null
shot closing-message
drive answer-box 'ОК' >/dev/null
drive wait-window TVQMainForm 20000 >/dev/null && shot program-started
